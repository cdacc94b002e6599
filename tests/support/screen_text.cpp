// Menu-size text read off screen images, cell by cell, by the nearest glyph of the font.
#include "tests/support/screen_text.h"

#include "render/text.h"
#include "tests/render/draw/recording_renderer.h"
#include "tests/support/recorded_screen.h"

namespace {

constexpr int FIRST_CODE = 33;
constexpr int LAST_CODE = 255;
constexpr int REFERENCE_X = 16, REFERENCE_Y = 16;
constexpr Colour32 REFERENCE_INK = 0xFFFFFFFF;
constexpr Rgb REFERENCE_RGB = {255, 255, 255};

}  // namespace

// Building a reader replaces the current recording, so construct it before recording the frame to
// be read.
ScreenText::ScreenText() {
  for (int code = FIRST_CODE; code <= LAST_CODE; ++code) {
    start_recording();
    draw_glyph(code, REFERENCE_INK, REFERENCE_X, REFERENCE_Y, CELL_W, CELL_H, TEXT_DEPTH);
    std::vector<bool> cell = cell_ink(recorded_screen(), REFERENCE_X, REFERENCE_Y, REFERENCE_RGB);
    bool inked = false;
    for (bool b : cell) inked = inked || b;
    // An entry is added even for an empty glyph, because the index must stay code - 33.
    glyphs_.push_back(inked ? cell : std::vector<bool>());  // codes without a glyph never match
  }
  // Drops the last reference glyph, which would otherwise show up in the next recorded screen.
  start_recording();
}

std::vector<bool> ScreenText::cell_ink(const Capture& s, int x, int y, Rgb ink) const {
  std::vector<bool> cell(CELL_W * CELL_H);
  for (int row = 0; row < CELL_H; ++row)
    for (int column = 0; column < CELL_W; ++column) cell[row * CELL_W + column] = s.is(x + column, y + row, ink);
  return cell;
}

std::string ScreenText::read(const Capture& s, int x, int y, Rgb ink, int count) const {
  std::string text;
  for (int k = 0; k < count; ++k) {
    const std::vector<bool> cell = cell_ink(s, x + CELL_W * k, y, ink);
    bool blank = true;
    for (bool b : cell) blank = blank && !b;
    if (blank) {
      text += ' ';
      continue;
    }
    int best = 0;
    // One more than the 384 pixels of a cell, so the first inked glyph is always taken. Later ones
    // must be strictly better, so a tie goes to the lower code.
    int best_mismatch = CELL_W * CELL_H + 1;
    for (size_t g = 0; g < glyphs_.size(); ++g) {
      if (glyphs_[g].empty()) continue;
      int mismatch = 0;
      for (size_t p = 0; p < cell.size(); ++p) mismatch += cell[p] != glyphs_[g][p];
      if (mismatch < best_mismatch) {
        best_mismatch = mismatch;
        best = static_cast<int>(g);
      }
    }
    // Index 32 gives code 65, the letter A.
    text += static_cast<char>(FIRST_CODE + best);
  }
  return text;
}

std::string ScreenText::read_centred(const Capture& s, int y, Rgb ink) const {
  int left = -1, right = -1;
  for (int x = 0; x < s.width; ++x) {
    if (s.count({x, y, x + 1, y + CELL_H}, ink) == 0) continue;
    if (left < 0) left = x;
    right = x;
  }
  if (left < 0) return "";
  // Centred lines start at (640 - 16 n) / 2: the count whose first cell holds the leftmost ink
  // and whose last cell the rightmost.
  for (int n = 1; n <= VIRTUAL_WIDTH / CELL_W; ++n) {
    // For n = 3 the line starts at 296: the leftmost ink must lie in 296 to 311 and the rightmost
    // in 328 to 343. A line that begins or ends with a space therefore does not match its true
    // length.
    const int x0 = (VIRTUAL_WIDTH - CELL_W * n) / 2;
    if (left >= x0 && left < x0 + CELL_W && right >= x0 + CELL_W * (n - 1) && right < x0 + CELL_W * n)
      return read(s, x0, y, ink, n);
  }
  // Ink that fits no centred line gives the same empty result as no ink.
  return "";
}

std::string latin1_to_utf8(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Codes from 0x80 take two bytes: 0xE9 becomes 0xC3 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}
