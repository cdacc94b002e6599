// Text bytes as the font draws them: UTF-8 decoded to the font's Latin-1 codes.
#pragma once
#include <cstdint>

constexpr int32_t UTF8_INVALID = -1;  // a byte that starts no well-formed UTF-8 character
constexpr int32_t UTF8_CUT = -2;      // the text ends inside a character's bytes

// The character at text[*pos] (with *pos below length): its code point, UTF8_INVALID for a
// stray continuation byte, a lead byte not followed by its continuation bytes, an overlong
// form, a surrogate or a code beyond U+10FFFF (only the first byte is taken), or UTF8_CUT when
// the text ends first (the rest is taken). Advances *pos past the bytes taken.
int32_t utf8_next(const uint8_t* text, int32_t length, int32_t* pos);

// The font's code of a code point: U+0000..U+007F and U+00A0..U+00FF are their own code,
// anything else (the C1 controls, every code above U+00FF) is '?'.
uint8_t font_code_of(int32_t code_point);

// What text_draw lays out for length bytes of text, written to out (at most length codes):
// a text whose characters are all well formed UTF-8 as their font codes, where the last one
// may be cut by the text's end (a field cut in the middle of a character) and is then '?'
// when a whole multi-byte character came before it; any other text byte for byte. Returns the
// number of codes. The text itself is never changed.
int32_t text_for_drawing(const char* text, int32_t length, uint8_t* out);
