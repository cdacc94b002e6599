// SDL 1.2 key symbols that tests press through the scripted input source.
#pragma once
#include <cstdint>

constexpr int32_t SYM_BACKSPACE = 8;
constexpr int32_t SYM_TAB = 9;
constexpr int32_t SYM_RETURN = 13;
constexpr int32_t SYM_ESCAPE = 27;
constexpr int32_t SYM_A = 97;
constexpr int32_t SYM_B = 98;
constexpr int32_t SYM_KP_ENTER = 271;
constexpr int32_t SYM_UP = 273;
constexpr int32_t SYM_DOWN = 274;
constexpr int32_t SYM_F1 = 282;
constexpr int32_t SYM_F2 = 283;
constexpr int32_t SYM_F3 = 284;
