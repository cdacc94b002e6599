// The neck segments, beat bars, strings, strike buttons and flames, and the batch helpers.
#include "gameplay/neck_drawing.h"
