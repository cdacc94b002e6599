// The play screen's 3D drawing: where gems, tails, bars and buttons land in the batch, and what
// the stage and its lights hand to the renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "chart/chart.h"
#include "gameplay/neck_drawing.h"
#include "gameplay/play_screen.h"
#include "render/images.h"
#include "tests/render/draw/recording_renderer.h"

namespace {

using Distances = std::array<int32_t, VIEW_ROW_COUNT + 1>;

// Builds the distance table that draw_note_rows takes: view row m lies 16 units beyond row m + 1,
// and frac pulls the whole table nearer. With frac 0, d[5] is 176 and d[12] is 64; with frac 8,
// d[12] is 56. There is one entry more than there are view rows, hence the inclusive bound.
Distances distances(int32_t frac) {
  Distances d{};
  for (int32_t m = 0; m <= VIEW_ROW_COUNT; ++m) d[m] = 16 * (16 - m) - frac;
  return d;
}

// Puts both players at the same position with blank view rows, then empties the batch and starts a
// new recording. It overwrites meter, ticks, handedness and trails, so a test must call it before
// setting those for its case. It leaves chart_end_row and stage_lights_row alone; tests that
// depend on them set them themselves.
void reset_scene(int32_t row, int32_t frac) {
  for (PlayerState& p : players) {
    p.chart_row = row;
    p.chart_row_frac = frac;
    p.rock_meter = 64;
    p.guitar_muted = 0;
    p.bonus = 0;
    p.dead_mask = 0;
    std::memset(p.view_rows, 0, sizeof p.view_rows);
    std::memset(p.view_half, 0, sizeof p.view_half);
    std::memset(p.fret_look, 0, sizeof p.fret_look);
    std::memset(p.whammy_trail, 0, sizeof p.whammy_trail);
  }
  settings.left_handed[0] = settings.left_handed[1] = 0;
  session.play_ticks = 0;
  session.paused = 0;
  session.two_players = 0;
  neck_style = 0;
  batch_count = 0;
  sparkle_fret = -1;
  chord_bar_shown = 0;
  std::memset(light_timers, 0, sizeof light_timers);
  start_recording();
}

// A row word from the five cells, fret 1 first.
uint16_t row_of(std::array<int32_t, FRET_COUNT> cells) {
  // Each cell takes three bits, so a code must stay within 0..7 or it would spill into the next
  // fret. For example {7, 0, 7, 0, 7} becomes 7 + 448 + 28672 = 0x71C7.
  uint16_t row = 0;
  for (int32_t f = 0; f < FRET_COUNT; ++f) row |= static_cast<uint16_t>(cells[f] << (3 * f));
  return row;
}

// Returns a copy, so the vertices stay usable after batch_count is set back to 0 or the scene is
// reset.
std::vector<BatchVertex> batch() { return {vertex_batch, vertex_batch + batch_count}; }

// Compares each axis on its own within 1e-4, because the positions are computed floats. One
// matching vertex anywhere in the batch is enough.
bool has_point(const std::vector<BatchVertex>& vs, float x, float y, float z) {
  return std::any_of(vs.begin(), vs.end(), [&](const BatchVertex& v) {
    return std::abs(v.x - x) < 1e-4f && std::abs(v.y - y) < 1e-4f && std::abs(v.z - z) < 1e-4f;
  });
}

// The expected mapping from distance to depth: 16 units, one row, make 4 units of z. The strike
// line's 64 gives 16 + 19 = 35.
float note_z(int32_t d) { return d * 0.25f + 19.0f; }

// Ties two separate drawing paths to one spot: the gem of a head in view row 12 and the strike
// button must share x and z. With frac 8 the distance falls from 64 to 56, so the gem moves from z
// 35 to 33.
TEST(NoteRows, HeadTwoRowsBehindMeetsTheStrikeButtons) {
  struct FracCase {
    int32_t frac;
    float z;
  };
  for (const FracCase& c : {FracCase{0, 35.0f}, FracCase{8, 33.0f}}) {
    SCOPED_TRACE(c.frac);
    reset_scene(100, c.frac);
    players[0].view_rows[12] = row_of({CELL_STRUM_HEAD, 0, 0, 0, 0});  // chart row K - 2
    const Distances d = distances(c.frac);
    draw_note_rows(0, d.data(), c.frac - 16);
    const auto gem = batch();
    ASSERT_FALSE(gem.empty());
    EXPECT_TRUE(has_point(gem, -8.0f, 1.0f, c.z)) << "the gem's centre";
    for (const BatchVertex& v : gem) {
      // Measures in the x-z plane only, so the gem's height does not count; its outline must stay
      // within 1.8 of the lane's centre.
      EXPECT_LE(std::hypot(v.x + 8.0f, v.z - c.z), 1.8f + 1e-4f);
    }
  }
  reset_scene(100, 0);
  draw_strike_button(1, STRIKE_DISTANCE, 0);
  EXPECT_TRUE(has_point(batch(), -8.0f, 0.5f, 35.0f)) << "the button's centre";
}

// Unclamped, distance -200 would give z = -50 + 19 = -31. The clamp applies to the cell's centre
// and not to each vertex, which is why the tail's near edge may still lie at -2.
TEST(NoteCell, DistanceBeforeTheViewerClampsToZero) {
  reset_scene(100, 0);
  draw_note_cell(3, -200, 0);
  EXPECT_TRUE(has_point(batch(), 0.0f, 1.0f, 0.0f));
  // Emptying the batch makes the tail's first quad start at index 0, so the fixed indices below
  // address it: 0 is on the near edge and 2 on the far one.
  batch_count = 0;
  draw_note_cell(NOTE_TAIL | 3, -200, 0);
  const auto tail = batch();
  ASSERT_GE(tail.size(), 4u);
  EXPECT_FLOAT_EQ(tail[0].z, -2.0f) << "near edge 2 units before z = 0";
  EXPECT_FLOAT_EQ(tail[2].z, 2.0f);
}

TEST(Lanes, LeftHandedMirrorsNotesButNotStringsOrNeck) {
  // Collects the neck's texture coordinates from both passes, so that they can be compared once
  // the loop has drawn each handedness.
  float neck_u[2][4];
  for (int32_t lefty : {0, 1}) {
    SCOPED_TRACE(lefty);
    reset_scene(100, 0);
    // Must follow reset_scene, which sets both players back to right-handed. Only player 1 is
    // changed, so player 2's lane 1 has to stay at -8.
    settings.left_handed[0] = lefty;
    EXPECT_FLOAT_EQ(lane_x(1, 0), lefty ? 8.0f : -8.0f);
    EXPECT_FLOAT_EQ(lane_x(5, 0), lefty ? -8.0f : 8.0f);
    EXPECT_FLOAT_EQ(lane_x(1, 1), -8.0f) << "player 2 keeps his own setting";
    draw_note_cell(1, STRIKE_DISTANCE, 0);
    EXPECT_TRUE(has_point(batch(), lefty ? 8.0f : -8.0f, 1.0f, 35.0f));
    batch_count = 0;
    draw_fret_string(1, 272, 0);
    ASSERT_EQ(batch_count, 4);
    // The string is a thin quad, so its place is the mean of its two near vertices. It stays by x
    // = -8 in both passes, while the note of fret 1 moves to 8.
    EXPECT_NEAR((vertex_batch[0].x + vertex_batch[1].x) / 2, -8.001f, 1e-4f);
    batch_count = 0;
    draw_neck_segment(0, 64, 100, 0, 5);
    ASSERT_EQ(batch_count, 4);
    for (int i = 0; i < 4; ++i) neck_u[lefty][i] = vertex_batch[i].u;
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(neck_u[0][i], neck_u[1][i]);
}

// The texture is laid over blocks of 16 rows, and u flips from one block to the next so that the
// blocks join as mirror images. Rows 15 and 16 lie on either side of such a border, and player 2
// starts with the opposite side.
TEST(NeckSegment, MirroredEvery16RowsAndOppositeForPlayer2) {
  struct MirrorCase {
    int32_t p, row;
    float left_u;
  };
  const MirrorCase cases[] = {{0, 15, 0.0f}, {0, 16, 1.0f}, {1, 15, 1.0f}, {1, 16, 0.0f}};
  for (const MirrorCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "player " << c.p + 1 << " row " << c.row);
    reset_scene(100, 0);
    draw_neck_segment(c.p, 64, c.row, 0, 2);
    ASSERT_EQ(batch_count, 4);
    EXPECT_FLOAT_EQ(vertex_batch[0].x, -10.0f);
    EXPECT_FLOAT_EQ(vertex_batch[0].u, c.left_u);
    // Inverting the low four bits makes v run downwards as rows go up. Row 15 gives band 0, so v
    // spans 0.0625 to 0; row 16 gives band 240, so v spans 1 to 0.9375.
    const float band = static_cast<float>(~c.row & 15) * 16;
    EXPECT_FLOAT_EQ(vertex_batch[0].v, (band + 16) / 256) << "near edge";
    EXPECT_FLOAT_EQ(vertex_batch[2].v, band / 256) << "far edge";
    EXPECT_FLOAT_EQ(vertex_batch[0].y, c.p == 0 ? -1.1f : -1.0f);
  }
}

// Played cells, code 5, do not count as ends of the bar. With {5, 0, 7, 0, 7} it therefore runs
// from fret 3 at x = 0 to fret 5 at x = 8, and with a single head left there is no bar.
TEST(ChordBar, JoinsTheLowestAndHighestRemainingHeads) {
  struct ChordCase {
    const char* name;
    std::array<int32_t, FRET_COUNT> cells;
    bool bar;
    float x0, x1;
  };
  const ChordCase cases[] = {
      {"three heads", {7, 0, 7, 0, 7}, true, -8.0f, 8.0f},
      {"lowest played", {5, 0, 7, 0, 7}, true, 0.0f, 8.0f},
      {"hold and strum heads", {6, 7, 0, 0, 0}, true, -8.0f, -4.0f},
      {"one head left", {5, 0, 5, 0, 7}, false, 0, 0},
  };
  // The bar is picked out of the batch by this colour alone, since the gems of the same row are
  // drawn into the same batch.
  constexpr Colour32 PURPLE = 0x40800080;
  for (const ChordCase& c : cases) {
    SCOPED_TRACE(c.name);
    reset_scene(100, 0);
    players[0].view_rows[5] = row_of(c.cells);
    const Distances d = distances(0);
    draw_note_rows(0, d.data(), -16);
    std::vector<BatchVertex> bar;
    for (const BatchVertex& v : batch()) {
      if (v.colour == PURPLE) bar.push_back(v);
    }
    EXPECT_EQ(chord_bar_shown, c.bar ? 1 : 0);
    if (!c.bar) {
      EXPECT_TRUE(bar.empty());
      continue;
    }
    ASSERT_EQ(bar.size(), 4u) << "one bar";
    const auto [lo, hi] = std::minmax_element(bar.begin(), bar.end(),
        [](const BatchVertex& a, const BatchVertex& b) { return a.x < b.x; });
    EXPECT_FLOAT_EQ(lo->x, c.x0);
    EXPECT_FLOAT_EQ(hi->x, c.x1);
    for (const BatchVertex& v : bar) {
      EXPECT_FLOAT_EQ(v.y, -0.5f);
      // View row 5 has distance 176, so its centre is at z = 63 and the bar's edges are at 62.3
      // and 63.7.
      EXPECT_NEAR(std::abs(v.z - note_z(d[5])), 0.7f, 1e-4f);
    }
  }
}

// The body quad of the tail cell at distance d: its colour and near edge at z(d) - 2.
const BatchVertex* tail_body(const std::vector<BatchVertex>& vs, Colour32 colour, int32_t d) {
  // Steps through whole quads, so the shapes ahead of the tail must add up to a multiple of four
  // vertices. The result points into vs, which the caller has to keep alive; the bound on i + 3
  // makes all four corners readable.
  for (size_t i = 0; i + 3 < vs.size(); i += 4) {
    if (vs[i].colour == colour && std::abs(vs[i].z - (note_z(d) - 2.0f)) < 1e-4f) return &vs[i];
  }
  return nullptr;
}

// Checks the half-width of each tail cell at both ends. A lit tail is 0.9 plus trail / 140, an
// unlit one 0.5 throughout.
TEST(SustainTail, LitTailFollowsTheWhammyTrail) {
  struct TrailCase {
    const char* name;
    int32_t look;   // fret 1's fret_look
    int32_t step;   // whammy_trail[i] = step * i
  };
  const TrailCase cases[] = {
      {"lit, trail rising", 192, 140},
      {"lit, trail flat", 192, 0},
      {"not lit", 0, 140},
  };
  for (const TrailCase& c : cases) {
    SCOPED_TRACE(c.name);
    reset_scene(100, 0);
    PlayerState& p = players[0];
    p.fret_look[0] = c.look;
    for (int32_t i = 0; i < WHAMMY_TRAIL_LENGTH; ++i) p.whammy_trail[i] = c.step * i;
    for (int32_t m = 5; m <= 11; ++m) p.view_rows[m] = row_of({CELL_SUSTAIN, 0, 0, 0, 0});
    p.view_rows[12] = row_of({CELL_PLAYED, 0, 0, 0, 0});  // the head just hit
    p.view_rows[13] = row_of({CELL_SUSTAIN, 0, 0, 0, 0});
    const Distances d = distances(0);
    draw_note_rows(0, d.data(), -16);
    const bool lit = c.look != 0;
    const Colour32 body = lit ? 0xE000B000 : 0xE0009000;
    const auto tails = batch();
    for (int32_t m = 5; m <= 11; ++m) {
      SCOPED_TRACE(m);
      EXPECT_EQ(row_cell(p.view_rows[m], 0), CELL_SUSTAIN) << "the drawing marks a copy of its own";
      const BatchVertex* q = tail_body(tails, body, d[m]);
      ASSERT_NE(q, nullptr);
      // One trail entry per row above the strike line; the near edge at the line stays put.
      const float i = static_cast<float>(11 - m);
      // With step 140, row 10 has i = 1, so its near half-width is 1.9 and its far one 2.9. Row
      // 11's far half-width is also 1.9, so neighbouring cells meet without a step; only row 11's
      // near edge has the fixed 0.7.
      const float near = !lit ? 0.5f : m == 11 ? 0.7f : c.step * i / 140 + 0.9f;
      const float far = !lit ? 0.5f : c.step * (i + 1) / 140 + 0.9f;
      EXPECT_NEAR((q[1].x - q[0].x) / 2, near, 1e-4f);
      EXPECT_NEAR((q[3].x - q[2].x) / 2, far, 1e-4f);
    }
    // Below the strike line a lit tail is hidden under the flame.
    EXPECT_EQ(tail_body(tails, 0xE0009000, d[13]) == nullptr, lit);
  }
}

TEST(NeckSegment, LowMeterFlashesNeckAndBeatBars) {
  struct FlashCase {
    int32_t meter;
    int32_t ticks;
    bool flash;
  };
  // The cases sit on both sides of each limit: meter 15 flashes and 16 does not. Ticks 32 and 96
  // have the bit of value 32 set, while 31 does not.
  const FlashCase cases[] = {{15, 32, true}, {0, 96, true}, {15, 31, false}, {16, 32, false}};
  for (const FlashCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "meter " << c.meter << " ticks " << c.ticks);
    reset_scene(100, 0);
    players[0].rock_meter = c.meter;
    session.play_ticks = c.ticks;
    draw_neck_segment(0, 64, 100, 0, 3);
    draw_beat_bar(64, 0);
    // The neck segment is drawn first and fills vertices 0 to 3; the beat bar follows in 4 to 7.
    // The colour checks rely on that order.
    ASSERT_EQ(batch_count, 8);
    for (int i = 0; i < 4; ++i) {
      if (c.flash) {
        EXPECT_EQ(vertex_batch[i].colour, 0xFF101040u);
        EXPECT_EQ(vertex_batch[4 + i].colour, 0xFF000060u);
      } else {
        EXPECT_EQ(vertex_batch[i].colour, 0xFF585858u) << "11 x 128 / 16";
        EXPECT_EQ(vertex_batch[4 + i].colour, 0x60606060u);
      }
    }
  }
}

// Keeps the order of the bind calls, so comparing the result also checks the order in which the
// stage layers are drawn.
std::vector<int> bound_slots() {
  std::vector<int> slots;
  for (const Call* c : calls_of(Op::BIND_TEXTURE)) slots.push_back(c->slot);
  return slots;
}

// The first strip drawn after the given slot was bound.
const Call* strip_after_bind(int slot) {
  // Binding another slot clears the flag again, so a strip belonging to a later texture is not
  // taken for this one. The pointer refers into the recording and should be used before the next
  // reset_scene.
  bool bound = false;
  for (const Call& c : recording.calls) {
    if (c.op == Op::BIND_TEXTURE) bound = c.slot == slot;
    if (bound && c.op == Op::STRIP) return &c;
  }
  return nullptr;
}

TEST(Stage, FadesAndFreezesAfterTheLastNoteRow) {
  struct StageCase {
    const char* name;
    int32_t row;
    std::vector<int> slots;  // floor, banner, centre, amplifiers, lamps, left, right, crowd
    Colour32 banner;
  };
  // Rows 54 and 214 are the same step of the band's animation (1 and 41).
  const StageCase cases[] = {
      {"playing", 54, {18, 15, 6, 14, 13, 4, 10, 16}, 0xFF808080},
      {"10 rows after the end", 214, {18, 15, 5, 14, 13, 1, 9, 16}, 0xFF626262},
      {"43 rows after the end", 247, {18, 15, 5, 14, 13, 1, 9, 16}, 0xFF000000},
  };
  // The banner values fit a fade of 3 per row past this end: after 10 rows 128 - 30 = 98 = 0x62,
  // and after 43 rows 128 - 129 falls below zero and is held at black.
  chart_end_row = 204;
  for (const StageCase& c : cases) {
    SCOPED_TRACE(c.name);
    reset_scene(c.row, 0);
    draw_stage(STAGE_DISTANCE);
    EXPECT_EQ(bound_slots(), c.slots);
    const Call* banner = strip_after_bind(15);
    ASSERT_NE(banner, nullptr);
    for (const RecordedVertex& v : banner->vertices) EXPECT_EQ(v.colour, c.banner);
    if (c.banner == 0xFF000000) {
      for (const Call* s : calls_of(Op::STRIP)) {
        // Masks out alpha, since only the colour has to reach black.
        for (const RecordedVertex& v : s->vertices) EXPECT_EQ(v.colour & 0xFFFFFF, 0u);
      }
    }
    EXPECT_EQ(batch_count, 0) << "every layer flushed";
  }
  // reset_scene does not touch this value, so it is put back by hand for the tests that follow.
  chart_end_row = 0;
}

// A light can be drawn and still end with timer 0, so the lit list and the drawn count are checked
// separately. In the first case three timers remain at 31 although six lights were drawn, giving
// 12 strips.
TEST(StageLights, CandidatesByBeatAndHeadsInRowK) {
  struct LightCase {
    const char* name;
    std::array<int32_t, FRET_COUNT> row_k;
    int32_t ticks;
    std::vector<int> lit;  // timers at 31 afterwards
    size_t drawn;
  };
  const LightCase cases[] = {
      // Each of lights 0, 2, 8, 10 clears the others' timers: all four draw, 10 keeps its timer.
      {"head on fret 1", {7, 0, 0, 0, 0}, 0, {4, 7, 10}, 6},
      {"heads on frets 2 and 3", {0, 6, 5, 0, 0}, 0, {5, 6, 7, 10}, 7},
      {"empty row on the beat tick", {0, 0, 0, 0, 0}, 64, {1, 3, 9, 11}, 4},
      {"a note on the beat tick", {3, 0, 0, 0, 0}, 64, {10}, 4},
  };
  for (const LightCase& c : cases) {
    SCOPED_TRACE(c.name);
    reset_scene(100, 0);
    stage_lights_row = row_of(c.row_k);
    session.play_ticks = c.ticks;
    draw_stage_lights(STAGE_LIGHTS_DISTANCE);
    for (int i = 0; i < 12; ++i) {
      const bool lit = std::find(c.lit.begin(), c.lit.end(), i) != c.lit.end();
      EXPECT_EQ(light_timers[i], lit ? 31 : 0) << "light " << i;
    }
    EXPECT_EQ(calls_of(Op::STRIP).size(), 2 * c.drawn) << "a disc and a cone per light";
  }
  reset_scene(100, 0);
  // Set after the reset, which clears the timers. stage_lights_row is not set again here, so the
  // row given by the last case stays in use.
  light_timers[9] = 3;
  session.play_ticks = 64;
  draw_stage_lights(STAGE_LIGHTS_DISTANCE);
  EXPECT_EQ(light_timers[9], 2) << "a running light counts down";
}

TEST(Batch, ShapesThatDoNotFitAreDropped) {
  reset_scene(100, 0);
  // Leaves room for exactly three vertices: a quad needs four and must be dropped whole, leaving
  // the count as it was, while the triangle still fits and fills the batch.
  batch_count = VERTEX_BATCH_SIZE - 3;
  add_quad(0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0);
  EXPECT_EQ(batch_count, VERTEX_BATCH_SIZE - 3);
  add_triangle(0, 0, 0, 1, 0, 0, 0, 1, 0, 0);
  EXPECT_EQ(batch_count, VERTEX_BATCH_SIZE);
  // A full screen of chords on both players' necks stays inside the batch.
  reset_scene(100, 0);
  const Distances d = distances(0);
  for (PlayerState& p : players) {
    for (uint16_t& row : p.view_rows) row = row_of({7, 6, 7, 6, 7}) | ROW_BONUS_MARK;
  }
  // Draws player 1, player 2 and player 1 again without emptying the batch, so the vertices pile
  // up.
  for (int round = 0; round < 3; ++round) draw_note_rows(round & 1, d.data(), -16);
  EXPECT_LE(batch_count, VERTEX_BATCH_SIZE);
  // Shows that the batch really came close to full; otherwise the upper bound above would prove
  // little.
  EXPECT_GT(batch_count, VERTEX_BATCH_SIZE - 200);
}

}  // namespace
