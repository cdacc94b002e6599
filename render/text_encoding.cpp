// UTF-8 decoding for drawing: one character at a time, and a whole text to font codes.
#include "render/text_encoding.h"

#include <cstring>

namespace {

constexpr int32_t LAST_CODE_POINT = 0x10FFFF;
constexpr int32_t SURROGATES_FIRST = 0xD800;
constexpr int32_t SURROGATES_LAST = 0xDFFF;
constexpr uint8_t NO_GLYPH = '?';

bool continuation(uint8_t c) { return (c & 0xC0) == 0x80; }

}  // namespace

int32_t utf8_next(const uint8_t* text, int32_t length, int32_t* pos) {
  const uint8_t lead = text[(*pos)++];
  if (lead < 0x80) return lead;
  // Continuation bytes that follow, and the smallest code point of that length.
  int32_t trailing;
  int32_t smallest;
  if ((lead & 0xE0) == 0xC0) {
    trailing = 1;
    smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    trailing = 2;
    smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    trailing = 3;
    smallest = 0x10000;
  } else {
    return UTF8_INVALID;
  }
  const int32_t start = *pos;
  int32_t code = lead & (0x3F >> trailing);
  for (int32_t k = 0; k < trailing; ++k) {
    if (start + k >= length) {
      *pos = length;
      return UTF8_CUT;
    }
    if (!continuation(text[start + k])) return UTF8_INVALID;
    code = (code << 6) | (text[start + k] & 0x3F);
  }
  if (code < smallest || code > LAST_CODE_POINT ||
      (code >= SURROGATES_FIRST && code <= SURROGATES_LAST))
    return UTF8_INVALID;
  *pos = start + trailing;
  return code;
}

uint8_t font_code_of(int32_t code_point) {
  if (code_point >= 0 && code_point < 0x80) return static_cast<uint8_t>(code_point);
  if (code_point >= 0xA0 && code_point <= 0xFF) return static_cast<uint8_t>(code_point);
  return NO_GLYPH;
}

int32_t text_for_drawing(const char* text, int32_t length, uint8_t* out) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
  int32_t count = 0;
  bool multi_byte = false;
  for (int32_t pos = 0; pos < length;) {
    const int32_t start = pos;
    const int32_t code = utf8_next(bytes, length, &pos);
    // A cut character only ends a text that has shown itself UTF-8 before: a lone last byte
    // such as Latin-1's "\xE9" of "Caf\xE9" is no evidence of it.
    if (code == UTF8_INVALID || (code == UTF8_CUT && !multi_byte)) {
      std::memcpy(out, text, static_cast<size_t>(length));
      return length;
    }
    multi_byte = multi_byte || pos - start > 1;
    out[count++] = code == UTF8_CUT ? NO_GLYPH : font_code_of(code);
  }
  return count;
}
