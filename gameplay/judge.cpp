// Note judging: controls, the strum rule, the passed row, the strum and hold passes, the fret looks.
#include "gameplay/judge.h"
