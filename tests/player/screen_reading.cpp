// Screen recognition, digit reading, stars and the play screen's multiplier.
#include "tests/player/screen_reading.h"

#include <algorithm>
// The key names only (macros).
#include <X11/keysym.h>

namespace {

constexpr Rgb STAR = {255, 255, 255};
constexpr int MIN_INK = 8;         // fewer lit pixels: an empty cell
// The gap between the third and fourth rows is 64 pixels instead of 28, so these tops are listed
// and not computed from a step as in the other menus.
constexpr int INPUT_OPTION_ROWS[] = {144, 172, 200, 264, 292, 320, 348};

// The mask is row by row, w entries a row, and a pixel counts only where Capture::is accepts it as
// the ink colour. Masks are comparable only when cut at the same size.
std::vector<bool> cell(const Capture& s, int x, int y, int w, int h, Rgb ink) {
  std::vector<bool> c(static_cast<size_t>(w) * h);
  for (int py = 0; py < h; ++py)
    for (int px = 0; px < w; ++px) c[py * w + px] = s.is(x + px, y + py, ink);
  return c;
}

int ink(const std::vector<bool>& c) { return static_cast<int>(std::count(c.begin(), c.end(), true)); }

// Only the common length is compared, so an empty mask differs from everything by 0. Callers must
// skip digits not yet learnt, or those would win each match.
int mismatch(const std::vector<bool>& a, const std::vector<bool>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n;
}

// A glyph of width 16 and any height on the font's 16 x 16 grid.
std::vector<bool> on_font_grid(const std::vector<bool>& c, int height) {
  std::vector<bool> g(16 * 16);
  for (int gy = 0; gy < 16; ++gy) {
    // Samples the middle of each of 16 equal bands: at height 32, grid row 0 takes pixel row 1 and
    // grid row 15 takes pixel row 31.
    const int y = std::min(height - 1, static_cast<int>((gy + 0.5) * height / 16));
    for (int gx = 0; gx < 16; ++gx) g[gy * 16 + gx] = c[y * 16 + gx];
  }
  return g;
}

}  // namespace

// The red box is tested both ways: with red_box false, a bar that has the box is refused, which
// separates screens otherwise alike.
bool hint_bar(const Capture& s, bool red_box) {
  return s.count({0, 432, 32, 480}, HINT_GREEN) > 600 && (s.count({32, 432, 640, 480}, HINT_RED) > 600) == red_box;
}

Probe main_menu(int item) {
  return [item](const Capture& s) {
    if (!hint_bar(s, false)) return false;
    // All nine rows are checked, so a capture with a second row still highlighted does not pass.
    for (int k = 0; k < 9; ++k)
      if ((k == item) != (s.count({80, 120 + 32 * k, 400, 144 + 32 * k}, SELECTED) > 40)) return false;
    return true;
  };
}

Probe sound_options(int row) {
  return [row](const Capture& s) {
    return hint_bar(s, true) && s.count({80, 144 + 40 * row, 600, 168 + 40 * row}, SELECTED) > 40;
  };
}

bool calibration_phase(const Capture& s) {
  return s.count({160, 336, 480, 380}, {128, 128, 128}) + s.count({160, 336, 480, 380}, {255, 255, 255}) > 3000;
}

// This box lies inside the one sound_options(row) counts, so a capture that passes here passes
// there too. Only the caller's place in the menus tells the two apart.
Probe calibration_result(int row) {
  return [row](const Capture& s) {
    return hint_bar(s, true) && s.count({80, 144 + 40 * row, 400, 168 + 40 * row}, SELECTED) > 40;
  };
}

bool strike_line_lit(const Capture& s) { return s.count({170, 338, 470, 350}, {255, 255, 255}) > 2000; }

Probe input_options(int row) {
  return [row](const Capture& s) {
    if (!hint_bar(s, false)) return false;
    for (int k = 0; k < 7; ++k) {
      const int y = INPUT_OPTION_ROWS[k];
      if ((k == row) != (s.count({80, y, 560, y + 24}, SELECTED) > 40)) return false;
    }
    return true;
  };
}

// Any screen with the red box passes, so this marks a step only when the screen before it has
// none.
bool keyboard_definition_confirm(const Capture& s) { return hint_bar(s, true); }

// For a title at y 116, the highlight must lie in 116 to 136, with none in 16 to 116 or 140 to
// 416. A highlight on another line therefore refuses the capture.
Probe song_list(int title_y) {
  return [title_y](const Capture& s) {
    return hint_bar(s, true) && s.count({0, title_y, 640, title_y + 20}, SELECTED) > 40 &&
           s.count({0, 16, 640, title_y}, SELECTED) == 0 && s.count({0, title_y + 24, 640, 416}, SELECTED) == 0;
  };
}

Probe instrument_list(int choice) {
  return [choice](const Capture& s) {
    // Choice 0 expects the highlight at 126 and grey at 156; choice 1 swaps them.
    const int lit = 126 + 30 * choice, other = 156 - 30 * choice;
    return hint_bar(s, false) && s.count({100, lit, 400, lit + 24}, SELECTED) > 40 &&
           s.count({100, other, 400, other + 24}, GREY_ROW) > 40;
  };
}

Probe difficulty_list(int row) {
  return [row](const Capture& s) {
    // Row 1 gives y 156, and the list must be free of highlight from 126 to 156 and 180 to 306.
    // The row must be 0 or more, so a -1 from difficulty_row has to be caught earlier.
    const int y = 126 + 30 * row;
    return hint_bar(s, true) && s.count({100, y, 400, y + 24}, SELECTED) > 40 &&
           s.count({100, 126, 400, y}, SELECTED) == 0 && s.count({100, y + 24, 400, 306}, SELECTED) == 0 &&
           s.count({0, 16, 640, 56}, SELECTED) == 0;
  };
}

// The heading may have either colour. With enough HINT_RED, song_failed passes on the same
// capture, so the order in which a caller asks matters.
bool results_one_player(const Capture& s) {
  return hint_bar(s, true) &&
         (s.count({0, 16, 640, 48}, NOTICE) > 200 || s.count({0, 16, 640, 48}, HINT_RED) > 200) &&
         s.count({216, 176, 328, 200}, TEXT) > 60;
}

bool results_two_players(const Capture& s) {
  return hint_bar(s, true) && s.count({72, 128, 200, 152}, NOTICE) > 40 && s.count({424, 128, 552, 152}, NOTICE) > 40;
}

bool song_failed(const Capture& s) { return s.count({0, 16, 640, 48}, HINT_RED) > 200; }

int new_place_y(const Capture& s) {
  constexpr int PLACES = 3, FIRST_Y = 176, PLACE_STEP = 48;
  for (int place = 0; place < PLACES; ++place) {
    const int y = FIRST_Y + place * PLACE_STEP;
    if (s.count({80, y, 144, y + 24}, NEW_PLACE) > 40) return y;
  }
  return -1;
}

// A table without a newly entered place is not recognised, because new_place_y then gives -1.
bool hall_of_fame(const Capture& s) {
  return hint_bar(s, true) && s.count({224, 16, 416, 40}, NOTICE) > 60 && new_place_y(s) >= 0;
}

void Digits::learn(int digit, const Capture& s, int x, int y, Rgb ink_colour) {
  glyph_[digit] = cell(s, x, y, CELL_W, CELL_H, ink_colour);
}

// A digit never learnt has an empty mask and so no ink, which fails here just as one learnt from a
// blank cell does.
bool Digits::complete() const {
  return std::all_of(glyph_, glyph_ + 10, [](const std::vector<bool>& g) { return ink(g) >= MIN_INK; });
}

// Reads rightwards until a blank or unmatched cell, so the result may be only the leading digits,
// and an empty string can mean either case.
std::string Digits::read(const Capture& s, int x, int y, Rgb ink_colour) const {
  std::string out;
  for (;; x += CELL_W) {
    const std::vector<bool> c = cell(s, x, y, CELL_W, CELL_H, ink_colour);
    if (ink(c) < MIN_INK) break;
    // Starting one above the limit lets a digit that differs by exactly MAX_MISMATCH still match;
    // on a tie the lower digit stays.
    int best = -1, best_mismatch = MAX_MISMATCH + 1;
    for (int d = 0; d < 10; ++d) {
      if (glyph_[d].empty()) continue;
      const int m = mismatch(c, glyph_[d]);
      if (m < best_mismatch) best = d, best_mismatch = m;
    }
    if (best < 0) break;
    out += static_cast<char>('0' + best);
  }
  return out;
}

int Digits::read_large(const Capture& s, int x, int y, Rgb ink_colour, const std::vector<int>& candidates) const {
  constexpr int LARGE_H = 32;
  const std::vector<bool> seen = on_font_grid(cell(s, x, y, CELL_W, LARGE_H, ink_colour), LARGE_H);
  if (ink(seen) < MIN_INK) return -1;
  // 257 exceeds the largest possible difference of 256, so the nearest learnt candidate is taken
  // however poor the match. Candidates should hold just the digits that can appear there.
  int best = -1, best_mismatch = 16 * 16 + 1;
  for (int d : candidates) {
    if (glyph_[d].empty()) continue;
    const int m = mismatch(seen, on_font_grid(glyph_[d], CELL_H));
    if (m < best_mismatch) best = d, best_mismatch = m;
  }
  return best;
}

bool cell_blank(const Capture& s, int x, int y, Rgb ink_colour) {
  return ink(cell(s, x, y, Digits::CELL_W, Digits::CELL_H, ink_colour)) < MIN_INK;
}

int cell_mismatch(const Capture& a, const Capture& b, int x, int y, Rgb ink_colour) {
  return mismatch(cell(a, x, y, Digits::CELL_W, Digits::CELL_H, ink_colour),
                  cell(b, x, y, Digits::CELL_W, Digits::CELL_H, ink_colour));
}

// The entered capture must show volume 100, which supplies 1 and 0. Eight presses then go through
// 90 to 20 and supply 9 to 2, leaving the volume at 20. On a failed press, the digits learnt so
// far remain.
bool learn_volume_digits(Digits& digits, const Capture& entered, const PressFor& press) {
  digits.learn(1, entered, PCM_DIGITS_X, PCM_DIGITS_Y, SELECTED);
  digits.learn(0, entered, PCM_DIGITS_X + Digits::CELL_W, PCM_DIGITS_Y, SELECTED);
  Capture shown = entered;
  for (int volume = 90; volume >= 20; volume -= 10) {
    // A copy is needed because press writes the new capture into shown while the probe still
    // compares against the old one.
    const Capture before = shown;
    const Probe lowered = [&before](const Capture& s) {
      // The blank third cell rules out 100, and the changed first cell proves the press took
      // effect, so an old digit is not learnt under the next one's number.
      return sound_options(0)(s) && cell_blank(s, PCM_DIGITS_X + 2 * Digits::CELL_W, PCM_DIGITS_Y, SELECTED) &&
             cell_mismatch(s, before, PCM_DIGITS_X, PCM_DIGITS_Y, SELECTED) > Digits::MAX_MISMATCH;
    };
    if (!press(XK_F2, lowered, "sound_options_" + std::to_string(volume), &shown)) return false;
    // The digit comes from the loop's count, not from the screen, so each press must lower the
    // volume by exactly 10.
    digits.learn(volume / 10, shown, PCM_DIGITS_X, PCM_DIGITS_Y, SELECTED);
  }
  return true;
}

int count_stars(const Capture& s, int centre_x) {
  constexpr int Y = 272, SIZE = 32, MIN_STAR_PIXELS = 150, STRAY = 20;
  const int all = s.count({centre_x - 110, Y, centre_x + 110, Y + SIZE}, STAR);
  for (int n = 5; n >= 1; --n) {
    int inside = 0;
    bool every = true;
    for (int i = 0; i < n; ++i) {
      // Stars stand 40 apart around the centre: with centre 160, two start at 120 and 160, three
      // at 100, 140 and 180.
      const int x = centre_x - 20 * n + 40 * i;
      const int c = s.count({x, Y, x + SIZE, Y + SIZE}, STAR);
      every = every && c >= MIN_STAR_PIXELS;
      inside += c;
    }
    // The places for three stars are also filled when five are shown, so white left outside the
    // tested places rules out a smaller count.
    if (every && all - inside < STRAY) return n;
  }
  // -1 means white pixels that fit no row of stars, such as a star only partly drawn; 0 means
  // practically none.
  return all < STRAY ? 0 : -1;
}

// The colour alone decides and the digit's shape is not read; 0 means no colour has more than 30
// pixels.
int shown_multiplier(const Capture& s) {
  // "x%i" at (40, 420) in the multiplier's colour: 1 0xFF101030, 2 0xFFFF0000, 3 0xFFB000B0, 4 0xFF0000FF.
  constexpr Rgb COLOURS[4] = {{48, 16, 16}, {0, 0, 255}, {176, 0, 176}, {255, 0, 0}};
  constexpr int MIN_PIXELS = 30;
  int best = 0, best_count = MIN_PIXELS;
  for (int m = 0; m < 4; ++m) {
    const int c = s.count({40, 420, 104, 452}, COLOURS[m]);
    if (c > best_count) best = m + 1, best_count = c;
  }
  return best;
}
