// The "memory card" frames around the save files: the retry of a missing settings file and
// the save with its failure notice.
#pragma once
#include <cstdint>

// When the settings file could not be read: one "Reading the Memory Card" frame, then the
// settings file (and on success the scores) again.
void read_memory_card_if_missing();

// One "Writing the Memory Card" frame, then save_all; a failure is shown on black for
// error_ms. Returns save_all's result.
int write_memory_card(uint32_t error_ms);
