// The play screen's 2D HUD: count-in, labels, score panels, lamps, bonus, meter dial, pause menu, digits and stars.
#include "gameplay/play_screen.h"
