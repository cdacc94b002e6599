// The play frame in its order: judge, crowd timers, background, tempo toggle, stage, view rows, necks, notes, strike buttons, HUD.
#include "gameplay/play_screen.h"
