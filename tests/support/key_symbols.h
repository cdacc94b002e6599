// SDL 1.2 key symbols that tests press through the scripted input source: the game's own and
// the letters the tests type.
#pragma once
#include <cstdint>

#include "core/key_symbols.h"

constexpr int32_t SYM_A = 97;
constexpr int32_t SYM_B = 98;
