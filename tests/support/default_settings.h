// Test helper: puts the live settings record back to the game's defaults.
#pragma once
#include <new>

#include "core/game_state.h"

// The record holds atomics, so it is rebuilt in place rather than assigned.
inline void restore_default_settings() {
  settings.~Settings();
  new (&settings) Settings();
}
