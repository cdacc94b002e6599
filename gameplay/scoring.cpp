// Scoring, streaks, the rock meter, bonus phrases and the crowd requests.
#include "gameplay/scoring.h"

int32_t ms_since_hit = 0;

void reset_scoring_state() { ms_since_hit = 0; }
