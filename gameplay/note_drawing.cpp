// Gems, sustain tails, chord bars, the sparkle, and the walk over the view rows that draws them.
#include <algorithm>

#include "chart/chart.h"
#include "gameplay/judge.h"
#include "gameplay/play_screen.h"
#include "gameplay/neck_drawing.h"

namespace {

constexpr Colour32 GEM_COLOURS[FRET_COUNT] = {0xFF00B000, 0xFF0000B0, 0xFF00B0B0, 0xFFB07000,
                                              0xFF0070B0};
constexpr Colour32 TAIL_COLOURS[FRET_COUNT] = {0xFF009000, 0xFF000090, 0xFF009090, 0xFF905000,
                                               0xFF005090};
constexpr Colour32 DEAD_COLOUR = 0xFF909090;
constexpr Colour32 WHITE = 0xFFFFFFFF;
constexpr Colour32 HIGHLIGHT = 0xFFC0C0C0;
constexpr Colour32 CHORD_BAR_COLOUR = 0x40800080;
constexpr Colour32 SPARKLE_COLOUR = 0x00B0F0F0;
constexpr uint32_t TAIL_BODY_ALPHA = 0xE0;

constexpr int GEM_RING_POINTS = 13;  // twelve steps of pi/6, closed
constexpr float GEM_STEP = 0.5236f;
constexpr float GEM_TURN = 6.283f;
constexpr int GEM_HIGHLIGHT_POINTS[] = {0, 6, GEM_RING_POINTS - 1};
constexpr float TRAIL_PER_UNIT = 140.0f;  // whammy level per unit of extra tail half-width

constexpr uint16_t ROW_CELLS = 0x7FFF;  // the five fret cells of a row word
constexpr int32_t VIEW_STRIKE_ROW = 11;  // view row of chart row K - 1
constexpr int32_t TOP_VIEW_OFFSET = 10;  // view row 0 is chart row K + 10
constexpr int32_t HALF_ROW_DISTANCE = 8; // a note in the second half of its row
constexpr int32_t SPARKLE_LIFE = 512;    // frames
constexpr int32_t SPARKLE_SHOWN = 127;   // frames it is drawn

// The unit ring of this frame's gem angle, shared by every gem of the frame.
Ring gem_ring;

float note_z(int32_t d) { return std::max(d * 0.25f + 19.0f, 0.0f); }

void refresh_gem_ring() {
  if (!gem_rings_dirty) return;
  const uint32_t ticks = static_cast<uint32_t>(session.play_ticks.load());
  gem_angle = static_cast<float>((ticks / 4) % 32) * GEM_TURN / 32;
  make_ring(gem_ring, GEM_RING_POINTS, gem_angle, GEM_STEP);
  gem_rings_dirty = 0;
}

bool is_head(int32_t cell) { return cell == CELL_HOLD_HEAD || cell == CELL_STRUM_HEAD; }
// A head, played or not: what ends a tail on either side.
bool head_or_played(int32_t cell) { return cell >= CELL_PLAYED; }

int32_t trail_entry(int32_t p, int32_t i) {
  return players[p].whammy_trail[((i % WHAMMY_TRAIL_LENGTH) + WHAMMY_TRAIL_LENGTH) %
                                 WHAMMY_TRAIL_LENGTH];
}

void draw_tail(int32_t code, int32_t d, int32_t p) {
  const int32_t fret = code & 7;
  const float x = lane_x(fret, p);
  const float z = note_z(d);
  float near_width = 0.5f;
  float far_width = 0.5f;
  float y = 0.0f;
  Colour32 colour = TAIL_COLOURS[fret - 1];
  if (code & NOTE_LIT) {
    // The trail runs up the tail from the strike line, one entry per row.
    const int32_t strike_row_d = 16 * (16 - VIEW_STRIKE_ROW) - neck_position(0).frac;
    const int32_t i = (d - strike_row_d) / 16;
    near_width = (code & NOTE_BELOW_LINE) ? 0.7f : trail_entry(p, i) / TRAIL_PER_UNIT + 0.9f;
    far_width = trail_entry(p, i + 1) / TRAIL_PER_UNIT + 0.9f;
    colour = GEM_COLOURS[fret - 1];
  }
  if (code & NOTE_DEAD) {
    near_width = far_width = 0.7f;
    colour = DEAD_COLOUR;
    y = 0.3f;
  }
  const float near = (code & NOTE_TAIL_FROM_HEAD) && !(code & NOTE_BELOW_LINE) ? -5.0f : -2.0f;
  const float far = (code & NOTE_TAIL_END) ? 1.0f : 2.0f;
  const float top = (code & NOTE_TOP_ROW) ? 6.0f : 0.0f;
  const float z_near = z + near;
  const float z_far = z + far + top;
  add_quad(x - 0.5f, y, z_near, colour, x + 0.5f, y, z_near, colour, x - 0.5f, y, z_far, colour,
           x + 0.5f, y, z_far, colour);
  const Colour32 body = with_alpha(colour, TAIL_BODY_ALPHA);
  if (code & NOTE_TAIL_END) {
    const float cap_near = z + 1.0f + top;
    const float cap_far = z + 2.0f + top;
    const float cap_width = near_width * 0.5f;
    add_quad(x - far_width, y, cap_near, body, x + far_width, y, cap_near, body,
             x - cap_width, y, cap_far, body, x + cap_width, y, cap_far, body);
  }
  add_quad(x - near_width, y, z_near, body, x + near_width, y, z_near, body, x - far_width, y,
           z_far, body, x + far_width, y, z_far, body);
}

void draw_plain_gem(float x, float z, Colour32 gem, Colour32 centre) {
  BatchVertex* cone = add_ring_band(gem_ring, x, z, {0.9f, 0.9f, 1.0f, 0.0f, gem},
                                    {1.8f, 1.8f, 0.1f, 0.0f, gem});
  if (cone) {
    for (int n : GEM_HIGHLIGHT_POINTS) cone[2 * n].colour = cone[2 * n + 1].colour = HIGHLIGHT;
  }
  add_ring_band(gem_ring, x, z, {0.7f, 0.7f, 1.0f, 0.0f, WHITE}, {0.9f, 0.9f, 1.0f, 0.0f, WHITE});
  add_ring_band(gem_ring, x, z, {0.0f, 0.0f, 1.0f, 0.0f, centre},
                {0.7f, 0.7f, 1.0f, 0.0f, centre});
}

void draw_star_gem(float x, float z, Colour32 gem) {
  add_ring_band(gem_ring, x, z, {1.6f, 0.9f, 0.1f, 0.0f, WHITE}, {2.0f, 1.3f, 0.1f, 0.0f, WHITE});
  add_ring_band(gem_ring, x, z, {0.7f, 0.7f, 1.0f, 0.0f, gem}, {1.6f, 0.9f, 0.0f, 0.0f, gem});
  add_ring_band(gem_ring, x, z, {0.0f, 0.0f, 1.0f, 0.0f, WHITE}, {0.7f, 0.7f, 1.0f, 0.0f, WHITE});
}

void draw_gem(int32_t code, int32_t d, int32_t p) {
  refresh_gem_ring();
  const int32_t fret = code & 7;
  const float x = lane_x(fret, p);
  const float z = note_z(d);
  const Colour32 gem = (code & NOTE_DEAD) ? DEAD_COLOUR : GEM_COLOURS[fret - 1];
  if (code & NOTE_BONUS) {
    draw_star_gem(x, z, gem);
  } else {
    draw_plain_gem(x, z, gem, (code & NOTE_HOLD) ? gem : WHITE);
  }
}

uint16_t with_cell(uint16_t row, int32_t fret, int32_t cell) {
  return static_cast<uint16_t>((row & ~(CELL_MASK << (3 * fret))) | (cell << (3 * fret)));
}

// Walks a fret's tail up from chart row K - 1 (view row 11) to the top view row: sustain
// cells take the lit look (lit) or swap lit and normal (dead); played cells are passed over;
// an empty cell or a head ends the tail.
void mark_tail(uint16_t* view_rows, int32_t fret, bool lit) {
  for (int32_t m = VIEW_STRIKE_ROW; m >= 0; --m) {
    const int32_t cell = row_cell(view_rows[m], fret);
    if (cell == CELL_PLAYED) continue;
    if (cell != CELL_SUSTAIN && cell != CELL_SUSTAIN_LIT) return;
    view_rows[m] = with_cell(view_rows[m], fret, lit ? CELL_SUSTAIN_LIT : cell ^ 1);
  }
}

// What a view cell shows: r = 0 for nothing, else the cell code it is drawn as, at dist.
struct CellLook {
  int32_t r;
  int32_t dist;
};

CellLook cell_look(const PlayerState& player, const uint16_t* rows, int32_t m, int32_t f, int32_t c,
                   int32_t dist, int32_t frac_offset) {
  CellLook look{c, dist};
  if (c == CELL_EMPTY || c == CELL_PLAYED) {
    look.r = 0;
  } else if (!player.guitar_muted.load() && c <= CELL_SUSTAIN) {
    if (m == VIEW_STRIKE_ROW && frac_offset >= -8) look.dist = dist - frac_offset - 2;
    if (m > VIEW_STRIKE_ROW) {
      // Below the strike line a tail shows only while its fret is not lit (the flame covers it)
      // and the tail goes on at the strike line.
      const int32_t at_line = row_cell(rows[VIEW_STRIKE_ROW], f);
      const bool lit = (player.fret_look[f] & FRET_LOOK_LIT) != 0;
      look.r = !lit && (at_line == CELL_SUSTAIN_LIT || at_line == CELL_SUSTAIN) ? CELL_SUSTAIN : 0;
    }
  }
  if (((player.dead_mask >> f) & 1) && look.r == CELL_SUSTAIN_LIT) look.r = CELL_SUSTAIN;
  return look;
}

// The draw code of a cell shown as r; w is the row's running mute word, next and prev the
// cells of the rows nearer and farther away.
int32_t note_code(int32_t f, int32_t r, int32_t c, int32_t m, int32_t w, int32_t next,
                  int32_t prev, uint16_t row) {
  const bool sustain = c <= CELL_SUSTAIN;
  int32_t code = f + 1;
  if (r == CELL_HOLD_HEAD) code += NOTE_HOLD;
  if (r == CELL_SUSTAIN) code += NOTE_TAIL;
  if (r == CELL_SUSTAIN_LIT) code += NOTE_TAIL | NOTE_LIT;
  if ((m > VIEW_STRIKE_ROW && w != 0) || (w == 2 && sustain)) code += NOTE_DEAD;
  if (head_or_played(next) && sustain) code += NOTE_TAIL_FROM_HEAD;
  if (head_or_played(prev) && sustain) code += NOTE_TAIL_END;
  if (m >= VIEW_STRIKE_ROW && w == 0 && c <= CELL_PLAYED) code += NOTE_BELOW_LINE;
  if (row & ROW_BONUS_MARK) code += NOTE_BONUS;
  if (m == 0) code += NOTE_TOP_ROW;
  return code;
}

// A strum head passing view row 4 (even ticks) or 2 (odd ticks) starts the sparkle when none
// is alive and its row showed no chord bar.
void maybe_start_sparkle(int32_t m, int32_t f, int32_t c, int32_t dist) {
  const bool odd_tick = (session.play_ticks.load() & 1) != 0;
  if (c != CELL_STRUM_HEAD || m != (odd_tick ? 2 : 4) || sparkle_fret >= 0 || chord_bar_shown) {
    return;
  }
  sparkle_fret = f + 1;
  sparkle_distance = dist;
  sparkle_age = 0;
}

// View row m of a player: its chord bar, then its cells.
void draw_view_row(int32_t p, const uint16_t* rows, int32_t m, int32_t row_d, int32_t frac_offset) {
  const PlayerState& player = players[p];
  const uint16_t row = rows[m];
  const uint8_t half = player.view_half[m];
  const int32_t muted_word = player.guitar_muted.load();
  if (m <= VIEW_STRIKE_ROW && (muted_word || m != VIEW_STRIKE_ROW || frac_offset < -4)) {
    draw_chord_bar(row, row_d + ((half & HALF_ROW_CHORD) ? HALF_ROW_DISTANCE : 0), p);
  }
  int32_t w = muted_word;
  for (int32_t f = 0; f < FRET_COUNT; ++f) {
    const int32_t c = row_cell(row, f);
    // The row beyond the last view row is not copied: it counts as empty.
    const int32_t next = m + 1 < VIEW_ROW_COUNT ? row_cell(rows[m + 1], f) : 0;
    // The row farther away; an empty one ends the tail like a head.
    int32_t prev = m == 0 ? 0 : row_cell(rows[m - 1], f);
    if (m > 0 && prev == CELL_EMPTY) prev = CELL_PLAYED;
    const int32_t dist = row_d + (((half >> f) & 1) ? HALF_ROW_DISTANCE : 0);
    const CellLook look = cell_look(player, rows, m, f, c, dist, frac_offset);
    maybe_start_sparkle(m, f, c, look.dist);
    if (look.r != 0) draw_note_cell(note_code(f, look.r, c, m, w, next, prev, row), look.dist, p);
    if (w != 0 && c == CELL_SUSTAIN_LIT) w = 2;
  }
}


}  // namespace

void draw_note_cell(int32_t code, int32_t d, int32_t p) {
  const int32_t fret = code & 7;
  if (fret < 1 || fret > FRET_COUNT) return;
  if (code & NOTE_TAIL) {
    draw_tail(code, d, p);
  } else {
    draw_gem(code, d, p);
  }
}

void draw_chord_bar(uint16_t row_word, int32_t d, int32_t p) {
  int32_t lowest = -1;
  int32_t highest = -1;
  for (int32_t f = 0; f < FRET_COUNT; ++f) {
    if (!is_head(row_cell(row_word, f))) continue;
    if (lowest < 0) lowest = f;
    highest = f;
  }
  chord_bar_shown = lowest >= 0 && lowest < highest ? 1 : 0;
  if (!chord_bar_shown) return;
  const float x0 = lane_x(lowest + 1, p);
  const float x1 = lane_x(highest + 1, p);
  const float z = note_z(d);
  const Colour32 c = CHORD_BAR_COLOUR;
  add_quad(x0, -0.5f, z - 0.7f, c, x1, -0.5f, z - 0.7f, c, x0, -0.5f, z + 0.7f, c, x1, -0.5f,
           z + 0.7f, c);
}

void draw_sparkle(int32_t p) {
  if (sparkle_fret < 0) return;
  const int32_t a = sparkle_age;
  const float sway = ((a / 4) % 4) * 0.5f / 3.0f;
  const float x = lane_x(sparkle_fret, p) + ((a & 16) ? sway : -sway);
  sparkle_age = a + 1;
  if (sparkle_age >= SPARKLE_LIFE) sparkle_fret = -1;
  if (a + 1 > SPARKLE_SHOWN) return;
  const float z = sparkle_distance * 0.25f + 20.0f;
  const float h = static_cast<float>(a / 8) * 0.75f + 2.4f;
  const Colour32 c = with_alpha(SPARKLE_COLOUR, static_cast<uint32_t>((0x6000 - a * 192) / 128));
  add_triangle(x, h - 1.4f, z, x - 0.7f, h, z, x + 0.7f, h, z, c);
  add_triangle(x, h + 0.5f, z, x - 0.7f, h - 0.9f, z, x + 0.7f, h - 0.9f, z, c);
}


void draw_note_rows(int32_t p, const int32_t d[VIEW_ROW_COUNT + 1], int32_t frac_offset) {
  const PlayerState& player = players[p];
  // The tails' looks are marked in the drawing's own copy of the view rows.
  uint16_t rows[VIEW_ROW_COUNT];
  std::copy(player.view_rows, player.view_rows + VIEW_ROW_COUNT, rows);
  for (int32_t f = 0; f < FRET_COUNT; ++f) {
    if (player.fret_look[f] & FRET_LOOK_LIT) mark_tail(rows, f, true);
  }
  for (int32_t f = 0; f < FRET_COUNT; ++f) {
    if ((player.dead_mask >> f) & 1) mark_tail(rows, f, false);
  }
  const int32_t top_row = neck_position(p).row + TOP_VIEW_OFFSET;
  for (int32_t m = 0; m < VIEW_ROW_COUNT; ++m) {
    if (top_row - m > CHART_LAST_ROW || !(rows[m] & ROW_CELLS)) continue;
    draw_view_row(p, rows, m, d[m], frac_offset);
  }
}
