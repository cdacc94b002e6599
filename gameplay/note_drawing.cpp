// Gems, sustain tails, chord bars, the sparkle, and the walk over the view rows that draws them.
#include "gameplay/neck_drawing.h"
