// Text drawn from UTF-8: the font codes laid out for stored bytes, and the glyphs on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "render/text.h"
#include "render/text_encoding.h"
#include "tests/render/draw/recording_renderer.h"
#include "tests/support/recorded_screen.h"
#include "tests/support/screen_text.h"

namespace {

constexpr Rgb WHITE = {255, 255, 255};
constexpr int LINE_CHARS = VIRTUAL_WIDTH / ScreenText::CELL_W;  // what one line of size 2 holds

std::string repeat(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

struct DrawCase {
  const char* what;
  std::string stored;  // the bytes of the field
  std::string drawn;   // the font codes (Latin-1) on the screen
};

// Literals such as "\xC3\x9C" "ber" are split because a hex escape takes every hex digit after it,
// so the b and e would join the number. One invalid sequence makes the whole string be drawn byte
// by byte: in the stray-byte case even the valid \xC3\xA9 stays two codes. A sequence merely cut
// at the end becomes a single '?' however many of its bytes remain, as three do in \xF0\x9F\x8E.
const DrawCase DRAW_CASES[] = {
    {"valid UTF-8", "Caf\xC3\xA9 \xC3\x9C" "ber", "Caf\xE9 \xDC" "ber"},
    {"plain ASCII", "left-handed", "left-handed"},
    {"characters without a Latin-1 glyph", "\xE2\x82\xAC" "5 \xE6\x97\xA5 \xC2\x85!", "?5 ? ?!"},
    {"Latin-1 bytes, not UTF-8", "Caf\xE9 \xDC" "ber", "Caf\xE9 \xDC" "ber"},
    {"UTF-8 mixed with a stray Latin-1 byte", "Caf\xC3\xA9 \xE9t\xE9", "Caf\xC3\xA9 \xE9t\xE9"},
    {"Latin-1 ending in a letter that leads UTF-8", "Caf\xE9", "Caf\xE9"},
    {"an overlong form", "a\xC0\xAF" "b", "a\xC0\xAF" "b"},
    // Codes 0x80..0xA0 have no glyph: the raw bytes leave blank cells, as ever.
    {"a surrogate", "a\xED\xA0\x80" "b", "a\xED  b"},
    {"a sequence cut at the field's end", "Caf\xC3\xA9 \xC3", "Caf\xE9 ?"},
    {"a four-byte sequence cut at the field's end", "\xC3\x9C" "b\xF0\x9F\x8E", "\xDC" "b?"},
    {"longer than the line once decoded", repeat("\xC3\xA9", LINE_CHARS + 5),
     repeat("\xE9", LINE_CHARS)},
};

TEST(TextEncoding, StoredBytesAreDrawnAsTheirFontCodesAndStayAsStored) {
  const ScreenText reader;
  for (const DrawCase& c : DRAW_CASES) {
    SCOPED_TRACE(c.what);
    // Kept to show that drawing does not decode the field in place.
    const std::string before = c.stored;
    start_recording();
    reset_text_state();
    text_printf("%s", c.stored.c_str());
    // Reads the full line from the top left corner, so cells after the expected text are covered
    // too.
    const std::string read = reader.read(recorded_screen(), 0, 0, WHITE, LINE_CHARS);
    EXPECT_EQ(read.substr(0, c.drawn.size()), c.drawn);
    // When the text fills the line the search starts at the end of the string and finds nothing,
    // so the check still holds.
    EXPECT_EQ(read.find_first_not_of(' ', c.drawn.size()), std::string::npos) << "nothing drawn after it";
    EXPECT_EQ(c.stored, before);
  }
  start_recording();
}

TEST(TextEncoding, EachCharacterIsTakenWholeOrByItsFirstByte) {
  struct Step {
    const char* bytes;
    int32_t code;
    int32_t taken;
  };
  // \xC3( gives up only its first byte, leaving the bracket to be read next. \xE0\x80\x80 is
  // overlong, and \xF4\x90\x80\x80 would be 0x110000, just past the last code point 0x10FFFF.
  // \xE2\x82 is a good start that runs out of bytes, so both are taken.
  const Step steps[] = {
      {"A", 'A', 1},           {"\xC3\xA9", 0xE9, 2},     {"\xE2\x82\xAC", 0x20AC, 3},
      {"\xF0\x9F\x8E\xB8", 0x1F3B8, 4}, {"\x80", UTF8_INVALID, 1}, {"\xC3(", UTF8_INVALID, 1},
      {"\xE0\x80\x80", UTF8_INVALID, 1}, {"\xF4\x90\x80\x80", UTF8_INVALID, 1},
      {"\xFF", UTF8_INVALID, 1}, {"\xE2\x82", UTF8_CUT, 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.bytes);
    const int32_t length = static_cast<int32_t>(std::string(s.bytes).size());
    int32_t pos = 0;
    EXPECT_EQ(utf8_next(reinterpret_cast<const uint8_t*>(s.bytes), length, &pos), s.code);
    EXPECT_EQ(pos, s.taken);
  }
}

// Pixel rows of a glyph drawn in the menu cell that hold a run of at least `run` inked pixels.
int rows_with_run(int code, int run) {
  start_recording();
  draw_glyph(code, 0xFFFFFFFF, 0, 0, ScreenText::CELL_W, ScreenText::CELL_H, TEXT_DEPTH);
  const Capture s = recorded_screen();
  int rows = 0;
  for (int y = 0; y < ScreenText::CELL_H; ++y) {
    int longest = 0;
    // The run restarts at zero in each row and at each pixel without ink, so separate strokes do
    // not add up.
    for (int x = 0, n = 0; x < ScreenText::CELL_W; ++x) {
      n = s.is(x, y, WHITE) ? n + 1 : 0;
      longest = std::max(longest, n);
    }
    rows += longest >= run;
  }
  return rows;
}

TEST(TextEncoding, HyphenAndSoftHyphenAreBarsNotDots) {
  for (int code : {0x2D, 0xAD}) {
    SCOPED_TRACE(code);
    EXPECT_GE(rows_with_run(code, 8), 2) << "a bar at least 8 pixels long and 2 high";
  }
  // Even one row with five inked pixels side by side would fail this.
  EXPECT_EQ(rows_with_run('.', 5), 0) << "the full stop stays a dot";
  start_recording();
}

}  // namespace
