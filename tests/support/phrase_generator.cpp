// Test helper: restarts the game's bonus phrase generator.
#include "tests/support/phrase_generator.h"

#include "chart/chart.h"

void restart_phrase_generator() { phrase_seed = PHRASE_SEED_START; }
