// SDL 1.2 key symbols of the keys the game names: the fixed menu keys and the keyboard
// players' default bindings (the settings record's key_bindings).
#pragma once
#include <cstdint>

constexpr int32_t SYM_BACKSPACE = 8;
constexpr int32_t SYM_TAB = 9;
constexpr int32_t SYM_RETURN = 13;
constexpr int32_t SYM_ESCAPE = 27;
constexpr int32_t SYM_KP_ENTER = 271;
constexpr int32_t SYM_UP = 273;
constexpr int32_t SYM_DOWN = 274;
constexpr int32_t SYM_RIGHT = 275;
constexpr int32_t SYM_LEFT = 276;
constexpr int32_t SYM_F1 = 282;
constexpr int32_t SYM_F2 = 283;
constexpr int32_t SYM_F3 = 284;
constexpr int32_t SYM_F4 = 285;
constexpr int32_t SYM_F5 = 286;
