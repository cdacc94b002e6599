// What the player reads off the game's window: which screen is up, the numbers and stars of
// the results and the multiplier shown during play.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tests/support/x_session.h"

using Probe = std::function<bool(const Capture&)>;

// Colours as the programs put them on the screen (Colour32 0xAABBGGRR of the front end).
constexpr Rgb SELECTED = {0, 255, 0};      // 0xFF00FF00, a highlighted line
constexpr Rgb HINT_GREEN = {0, 240, 0};    // 0xFF00F000, the F1 box; the pause menu's line
constexpr Rgb HINT_RED = {240, 0, 0};      // 0xFF0000F0, the F2 box; "Song Failed!!!"
constexpr Rgb TEXT = {240, 240, 240};      // 0xFFF0F0F0
constexpr Rgb NOTICE = {240, 240, 0};      // 0xFF00F0F0, screen titles
constexpr Rgb GREY_ROW = {192, 192, 192};  // 0xFFC0C0C0, the rows not highlighted
constexpr Rgb NEW_PLACE = {64, 240, 0};    // 0xFF00F040, a new hall of fame place
constexpr Rgb OUTCOME = {16, 240, 0};      // 0xFF00F010, the two-player outcome line

// ---- Screens ----------------------------------------------------------------------------

// The hint bar along the bottom: the F1 box, and the F2 box exactly when red_box.
bool hint_bar(const Capture& s, bool red_box);
Probe main_menu(int item);
Probe sound_options(int row);
// The timing calibration: a measuring phase (the still neck with its strike line) and the
// result view with the row highlighted (0 audio offset, 1 video offset, 2 Accept, 3 Retry).
bool calibration_phase(const Capture& s);
Probe calibration_result(int row);
// The calibration's strike line as it flashes: the area to capture, and whether it is lit.
constexpr Rect STRIKE_LINE_AREA = {160, 336, 480, 380};
bool strike_line_lit(const Capture& s);
Probe input_options(int row);
bool keyboard_definition_confirm(const Capture& s);  // all ten keys taken, F1 confirms
// The song list with the highlighted title drawn at y (see menu_route's list layout).
Probe song_list(int title_y);
Probe instrument_list(int choice);
Probe difficulty_list(int row);
bool results_one_player(const Capture& s);
bool results_two_players(const Capture& s);
bool song_failed(const Capture& s);  // the results' title in red
bool hall_of_fame(const Capture& s);  // with a new place
// The text row of the hall of fame's new place (its first place at 176, 48 pixels a place), or -1.
int new_place_y(const Capture& s);

// ---- Numbers ----------------------------------------------------------------------------

// Digits of the menu text size, learnt from a screen that shows them (16 x 24 cells).
class Digits {
 public:
  static constexpr int CELL_W = 16, CELL_H = 24;
  static constexpr int MAX_MISMATCH = 12;  // more differing pixels: not this digit
  void learn(int digit, const Capture& s, int x, int y, Rgb ink);
  bool complete() const;
  // The digits drawn from (x, y) on in ink, up to the first cell that is no digit.
  std::string read(const Capture& s, int x, int y, Rgb ink) const;
  // The digit of a large centred line (16 x 32 cells) at (x, y), of those in candidates.
  int read_large(const Capture& s, int x, int y, Rgb ink, const std::vector<int>& candidates) const;

 private:
  std::vector<bool> glyph_[10];
};

// Where the sound options draw the PCM volume's digits ("PCM Volume: %u %%"), and where the
// one-player results draw the accuracy's ("Accuracy: %d %%"), in the menu font.
constexpr int PCM_DIGITS_X = 80 + 12 * Digits::CELL_W, PCM_DIGITS_Y = 144;
constexpr int ACCURACY_DIGITS_X = 216 + 10 * Digits::CELL_W, ACCURACY_DIGITS_Y = 224;

// Taps the key and waits for the screen the probe knows (name says which, for a failure's
// record), which it gives in *shown; false when it did not come.
using PressFor = std::function<bool(unsigned long keysym, const Probe& probe, const std::string& name, Capture* shown)>;
// From the sound options' first row as entered (the volume at 100): F2 takes the volume down to
// 20, which shows every digit in the menu font, and each is learnt. False when a screen did not
// come; the volume is left at 20.
bool learn_volume_digits(Digits& digits, const Capture& entered, const PressFor& press);

// Whether the menu-size cell at (x, y) holds no ink, and how many of its pixels differ
// between two screens.
bool cell_blank(const Capture& s, int x, int y, Rgb ink);
int cell_mismatch(const Capture& a, const Capture& b, int x, int y, Rgb ink);

// The results' stars of one player: large stars centred on centre_x at y = 272.
int count_stars(const Capture& s, int centre_x);

// The multiplier shown beside the single player's score during play (1 to 4), 0 if unclear.
int shown_multiplier(const Capture& s);
