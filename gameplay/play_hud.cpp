// The play screen's 2D HUD: count-in, labels, score panels, lamps, bonus, meter dial, pause menu, digits and stars.
#include "gameplay/play_screen.h"

#include <algorithm>
#include <cstdio>

#include "core/game_state.h"
#include "gameplay/play_requests.h"
#include "gameplay/play_update.h"
#include "library/song_library.h"
#include "online/game_state_exchange.h"
#include "render/images.h"
#include "render/projection.h"
#include "render/text.h"

namespace {

constexpr int SLOT_SCORE_PANEL = 19;
constexpr int SLOT_METER_DIAL = 20;
constexpr int SLOT_BANNER = 21;
constexpr int SLOT_DIGIT_0 = 22;  // slots 22..31 hold the glyphs 0..9
constexpr Colour32 TEXTURE_PLAIN = 0xFF808080;  // a texture shown in its own colours

constexpr int COUNT_IN_TEXT_SIZE = 7;     // 128 x 192 cells
// Indexed by the count-in step, so the digits 5 down to 1 each have their own colour.
constexpr Colour32 COUNT_IN_COLOURS[5] = {0xFFFFFFFF, 0xFF00FFFF, 0xFF00FF00, 0xFF008FFF, 0xFF0000FF};

constexpr int DIGIT_CELL = 16;
constexpr int32_t SEVEN_DIGITS = 1000000;
// The seven-cell field shows at most this; larger scores stay at it.
constexpr int32_t SCORE_DISPLAY_MAX = 9999999;

constexpr int LAMP_COUNT = 10;
constexpr Colour32 LAMP_COLOURS[LAMP_COUNT] = {0x80000060, 0x80000080, 0x800060A0, 0x800080C0,
                                               0x8000A0A0, 0x8000C0C0, 0x8000D0D0, 0x8000A000,
                                               0x8000C000, 0x8000E000};
constexpr Colour32 LAMP_OFF = 0xFF606060;

constexpr Colour32 BONUS_COLOUR = 0xFF00FFFF;
// Needle angle (NEEDLE_ZERO - meter) x NEEDLE_TURN: meter 0 points left at 135 degrees, 64
// straight up, 128 right at 45 degrees.
constexpr int32_t NEEDLE_ZERO = 192;
constexpr float NEEDLE_TURN = 3.1416f / 256;

struct DeviceLabel {
  int x;
  const char* text;
};
constexpr int DEVICE_COUNT = 5;
constexpr DeviceLabel PLAYER1_DEVICES[DEVICE_COUNT] = {
    {216, "Input1: Guitar1"}, {184, "Input1: Pad 1"}, {200, "Input1: Keyboard"},
    {208, "Input1: Guitar2"}, {208, "Input1: Pad 2"}};
constexpr DeviceLabel PLAYER2_DEVICES[DEVICE_COUNT] = {
    {216, "Input2: Guitar2"}, {184, "Input2: Pad 2"}, {200, "Input2: Keyboard"},
    {208, "Input2: Guitar1"}, {208, "Input2: Pad 1"}};

// Where one player's score panel and meter dial sit.
struct PanelPlace {
  int panel_x, panel_y;
  int digits_x, digits_y;
  int lamps_x, lamps_y;
  int multiplier_x, multiplier_y;
  Colour32 multiplier_1_colour;
  int bonus_x, bonus_y;
  int dial_x, dial_y;
  int needle_x, needle_y;
};

// The single panel's rows all derive from this y. All three layouts keep the same offsets: digits
// at +20, +12 from the panel corner, lamps at +14, +60, the multiplier at +40, +72, and the
// needle's pivot at +64, +72 from the dial corner. Move a panel or dial together with its parts.
constexpr int SINGLE_PANEL_Y = 348;
constexpr PanelPlace SINGLE_PLAYER_PANEL = {0,   SINGLE_PANEL_Y,      20,  SINGLE_PANEL_Y + 12,
                                            14,  SINGLE_PANEL_Y + 60, 40,  SINGLE_PANEL_Y + 72,
                                            0xFF101030,               528, SINGLE_PANEL_Y - 32,
                                            512, SINGLE_PANEL_Y,      576, SINGLE_PANEL_Y + 72};
constexpr PanelPlace PLAYER1_CORNER_PANEL = {0,  0,  20, 12, 14, 60, 40, 72, 0xFF101030,
                                             16, 216, 0, 104, 64, 176};
constexpr PanelPlace PLAYER2_CORNER_PANEL = {512, 0,   532, 12,  526, 60,  552, 72, 0xFF000000,
                                             528, 216, 512, 104, 576, 176};

// Leaves text_size alone, so callers set it first. The text goes through "%s" so that a percent
// sign in a song name is printed and not read as a format.
void print_at(int x, int y, Colour32 colour, const char* text) {
  text_cursor_x = x;
  text_cursor_y = y;
  text_colour = colour;
  text_printf("%s", text);
}

// Flushes at once, so the rectangle is drawn while its own slot is still bound; the next call may
// bind another.
void draw_textured_rect(int slot, int x0, int y0, int x1, int y1, int texels_u, int texels_v) {
  bind_texture(slot);
  draw_rect_texels(TEXTURE_PLAIN, x0, y0, 0, 0, x1, y1, texels_u, texels_v, 0);
  flush_batch();
}

// Needs k1 in the lead-in range: step indexes five colours and is subtracted from '5', so it must
// stay within 0..4. Step 0 shows a 5, step 4 a 1.
void draw_count_in(int32_t k1) {
  int32_t step = k1 / COUNT_IN_STEP_ROWS;
  const char digit[2] = {static_cast<char>('5' - step), 0};
  text_size = COUNT_IN_TEXT_SIZE;
  print_at(256, 144, COUNT_IN_COLOURS[step], digit);
  text_size = 2;
}

void draw_banner(bool two_players) {
  bind_texture(SLOT_BANNER);
  set_alpha_test(1);
  draw_rect_texels(TEXTURE_PLAIN, 224, -16, 0, 0, 416, 80, 128, 64, 0);
  flush_batch();
  if (!two_players) return;
  text_size = 3;
  // The titles' colours have an alpha of only 0x0F, so blending is switched for them alone and put
  // back to 1 afterwards.
  set_blend(0);
  if (session.cooperative.load())
    print_at(296, 44, 0x0FF0FFFF, "Cooperative");
  else
    print_at(360, 44, 0x0FF0FFFF, "Battle");
  set_blend(1);
  text_size = 2;
}

void draw_device_label(const DeviceLabel (&labels)[DEVICE_COUNT], int32_t device, int y, Colour32 colour) {
  // An unknown device number, which the partner's report could hold, draws no label instead of
  // indexing past the table.
  if (device < 0 || device >= DEVICE_COUNT) return;
  print_at(labels[device].x, y, colour, labels[device].text);
}

// Online, the partner's player shows the device the partner reported.
int32_t shown_device(int32_t p) {
  if (session.online.load() && p == partner_player()) return partner_input_device;
  return settings.input_device[p];
}

void draw_lead_in_labels(bool two_players) {
  text_size = 2;
  int32_t song = session.selected_song.load();
  // The title and artist appear for a single player only, and the index is checked against both
  // the loaded count and the table's size before it is used.
  if (!two_players && song >= 0 && song < song_count && song < SONG_TABLE_SIZE) {
    // One char more than SONG_TEXT_SIZE makes room for the leading space; snprintf cuts anything
    // longer.
    char line[SONG_TEXT_SIZE + 1];
    std::snprintf(line, sizeof line, " %s", song_table[song].name);
    print_at(0, 64, 0xFFF0F0F0, line);
    std::snprintf(line, sizeof line, " %s", song_table[song].artist);
    print_at(0, 84, 0xFF00F0F0, line);
  }
  // This notice takes the line at y 432 where player 1's device label would go, so the labels are
  // skipped.
  if (other_part_off.load()) {
    print_at(240, 432, 0xFF00FFFF, session.rhythm_part.load() == 1 ? "Guitar Off" : "Rhythm Off");
    return;
  }
  draw_device_label(PLAYER1_DEVICES, shown_device(0), 432, 0xFF00FFFF);
  if (two_players) draw_device_label(PLAYER2_DEVICES, shown_device(1), 456, 0xFF00FF3F);
}

Colour32 multiplier_colour(int32_t multiplier, Colour32 for_one) {
  switch (multiplier) {
    case 2: return 0xFFFF0000;
    case 3: return 0xFFB000B0;
    case 4: return 0xFF0000FF;
    default: return for_one;
  }
}

// The tip lies on an ellipse around (cx, cy), subtracted in y because screen y grows downwards.
// Meter 64 gives a quarter turn and a tip 64 pixels straight above the pivot; meter 0 gives 135
// degrees and, with a reach of 64, a tip 45 left and 45 up. Theme 0 only stretches the sideways
// reach. The meter is not clamped here.
void draw_meter_needle(int32_t meter, int cx, int cy) {
  float angle = static_cast<float>(NEEDLE_ZERO - meter) * NEEDLE_TURN;
  float reach = theme_index == 0 ? 72.0f : 64.0f;
  int tip_x = cx + static_cast<int>(table_cos(angle) * reach);
  int tip_y = cy - static_cast<int>(table_sin(angle) * 64.0f);
  draw_triangle({0xFFFF0000, tip_x, tip_y, 0}, {0xFFFF0000, cx - 6, cy, 0}, {0xFFFF0000, cx + 6, cy, 0});
  // The darker triangle has a narrower base and is drawn second, leaving the brighter one as a
  // rim.
  draw_triangle({0xFF8F0000, tip_x, tip_y, 0}, {0xFF8F0000, cx - 4, cy, 0}, {0xFF8F0000, cx + 4, cy, 0});
  flush_batch();
}

void draw_score_panel(int32_t p, const PanelPlace& place) {
  const PlayerState& pl = players[p];
  set_alpha_test(0);
  draw_textured_rect(SLOT_SCORE_PANEL, place.panel_x, place.panel_y, place.panel_x + 128,
                     place.panel_y + 104, 128, 64);
  set_alpha_test(1);

  // The panel shows half the stored score, rounded down: 101 appears as 50.
  draw_score_digits(place.digits_x, place.digits_y, pl.score.load() / 2);
  for (int i = 0; i < LAMP_COUNT; ++i) {
    // Progress 3 lights lamps 0 to 2; 10 or more lights the whole row.
    Colour32 colour = i < pl.multiplier_progress.load() ? LAMP_COLOURS[i] : LAMP_OFF;
    int x = place.lamps_x + 10 * i;
    fill_rect(colour, x, place.lamps_y, x + 5, place.lamps_y + 6, 0);
  }
  flush_batch();
  char text[16];
  std::snprintf(text, sizeof text, "x%i", pl.multiplier.load());
  text_size = 1;
  print_at(place.multiplier_x, place.multiplier_y,
           multiplier_colour(pl.multiplier.load(), place.multiplier_1_colour), text);
  text_size = 2;
  set_alpha_test(0);

  // Read once, so the zero test and the printed number agree even if the value changes meanwhile.
  int32_t bonus = pl.bonus.load();
  if (bonus != 0) {
    draw_star_small(place.bonus_x, place.bonus_y, BONUS_COLOUR);
    std::snprintf(text, sizeof text, "%i", bonus);
    print_at(place.bonus_x + 32, place.bonus_y, BONUS_COLOUR, text);
  }

  draw_textured_rect(SLOT_METER_DIAL, place.dial_x, place.dial_y, place.dial_x + 128,
                     place.dial_y + 104, 128, 64);
  // Comes after the dial so that the needle lies on top of it.
  draw_meter_needle(pl.rock_meter.load(), place.needle_x, place.needle_y);
}

void draw_pause_menu() {
  text_size = 2;
  // One read serves both entries, so they can't both be highlighted.
  int32_t cursor = pause_cursor.load();
  print_at(208, 216, cursor == 0 ? 0xFF00F000 : 0xFFF0F0F0, "Return to Game");
  print_at(144, 264, cursor == 1 ? 0xFF00F000 : 0xFFF0F0F0, "Exit to Song Selection");
}

}  // namespace

void draw_play_hud() {
  const int32_t k1 = players[0].chart_row.load();
  const bool two_players = session.two_players.load() != 0;
  // Player 1's row decides the lead-in for both players. The lower bound keeps a negative row from
  // reaching the count-in's colour table.
  const bool lead_in = k1 >= 0 && k1 <= LEAD_IN_LAST_ROW;
  if (lead_in) draw_count_in(k1);
  draw_banner(two_players);
  if (lead_in) draw_lead_in_labels(two_players);
  if (two_players) {
    draw_score_panel(0, PLAYER1_CORNER_PANEL);
    draw_score_panel(1, PLAYER2_CORNER_PANEL);
  } else {
    draw_score_panel(0, SINGLE_PLAYER_PANEL);
  }
  // Drawn last, so the menu covers the rest of the HUD.
  if (session.paused.load() != 0) draw_pause_menu();
}

// Peels digits off from the highest place and skips leading zeros. 5300 uses six cells: the first
// two stay blank and 5, 3, 0, 0 follow from x + 32.
void draw_score_digits(int x, int y, int32_t value) {
  // Keeps each digit within 0..9. Unclamped, 10000000 would give a first digit of 10 and bind slot
  // 32, which belongs to the neck.
  value = std::clamp(value, 0, SCORE_DISPLAY_MAX);
  int cells = 6;
  int32_t place = SEVEN_DIGITS / 10;
  if (value >= SEVEN_DIGITS) {
    cells = 7;
    place = SEVEN_DIGITS;
    // Half a cell to the left keeps the seven-digit field centred where the six-digit one was.
    x -= DIGIT_CELL / 2;
  }
  bool leading = true;
  for (int cell = 0; cell < cells; ++cell, place /= 10, x += DIGIT_CELL) {
    int32_t digit = value / place;
    value %= place;
    // The last cell always counts as significant, so a score of 0 still shows one 0.
    if (digit != 0 || cell == cells - 1) leading = false;
    // The loop header still moves x and place on, so a skipped zero keeps its width and the number
    // stays right-aligned.
    if (leading) continue;
    draw_textured_rect(SLOT_DIGIT_0 + digit, x, y, x + DIGIT_CELL, y + 2 * DIGIT_CELL, 16, 16);
  }
}

// Two overlapping triangles, one pointing down and one up, form a six-pointed star. It covers x to
// x + 15 and y + 4 to y + 19, so it sits slightly below the given y.
void draw_star_small(int x, int y, Colour32 colour) {
  draw_triangle({colour, x, y + 8, 0}, {colour, x + 15, y + 8, 0}, {colour, x + 7, y + 19, 0});
  draw_triangle({colour, x + 7, y + 4, 0}, {colour, x, y + 16, 0}, {colour, x + 15, y + 16, 0});
  flush_batch();
}

// The same shape about twice as large, but starting at y itself and reaching y + 31.
void draw_star_large(int x, int y, Colour32 colour) {
  draw_triangle({colour, x, y + 8, 0}, {colour, x + 31, y + 8, 0}, {colour, x + 15, y + 31, 0});
  draw_triangle({colour, x + 15, y, 0}, {colour, x, y + 24, 0}, {colour, x + 31, y + 24, 0});
  flush_batch();
}
