// The 3D part of the play screen: stage, stage lights, neck, beat bars, strings, gems, tails,
// chord bars, the sparkle and the strike buttons, built in the world-space vertex batch.
#pragma once
#include <cstdint>

#include "core/game_state.h"
#include "gameplay/play_animation.h"
#include "render/projection.h"
#include "render/renderer.h"

constexpr int32_t STRIKE_DISTANCE = 64;  // sixteenths of a row: row K-2 at fraction 0
constexpr int32_t STAGE_DISTANCE = 400;
constexpr int32_t STAGE_LIGHTS_DISTANCE = 432;

// draw_note_cell code bits; bits 0-2 are the fret 1..5.
constexpr int32_t NOTE_TAIL = 0x40;
constexpr int32_t NOTE_LIT = 0x20;
constexpr int32_t NOTE_DEAD = 0x80;
constexpr int32_t NOTE_BONUS = 0x100;
constexpr int32_t NOTE_HOLD = 0x200;
constexpr int32_t NOTE_TAIL_FROM_HEAD = 0x400;
constexpr int32_t NOTE_TAIL_END = 0x800;
constexpr int32_t NOTE_BELOW_LINE = 0x4000;
constexpr int32_t NOTE_TOP_ROW = 0x10000;

// Directions of the points of a ring around a centre in the x-z plane; the last point repeats
// the first, so a band over all points closes.
constexpr int RING_POINTS_MAX = 13;
struct Ring {
  int count;
  float cos[RING_POINTS_MAX];
  float sin[RING_POINTS_MAX];
};
// count points (2..RING_POINTS_MAX) at start + n * step radians, from the table sine and cosine.
void make_ring(Ring& ring, int count, float start, float step);
// The unit ring every gem of a frame is built on, turned by the play ticks.
Ring gem_ring(uint32_t play_ticks);

// One edge of a ring band: even points at radius_even, odd points at radius_odd (a star
// alternates them), at height y, the centre moved by z_shift along z.
struct RingEdge {
  float radius_even, radius_odd;
  float y;
  float z_shift;
  Colour32 colour;
};

// The colour with its alpha byte replaced.
constexpr Colour32 with_alpha(Colour32 colour, uint32_t alpha) {
  return (colour & 0x00FFFFFFu) | (alpha << 24);
}

// Player indices p are 0 (player 1) and 1 (player 2). Distances d are in sixteenths of a row.
// Lane x of fret 1..5, mirrored for a left-handed player.
float lane_x(int32_t fret, int32_t p);

// Batch helpers: one strip of two triangles (0-1-2, 1-2-3).
void add_textured_quad(float x0, float y0, float z0, float u0, float v0, Colour32 c0,
                       float x1, float y1, float z1, float u1, float v1, Colour32 c1,
                       float x2, float y2, float z2, float u2, float v2, Colour32 c2,
                       float x3, float y3, float z3, float u3, float v3, Colour32 c3);
void add_quad(float x0, float y0, float z0, Colour32 c0, float x1, float y1, float z1, Colour32 c1,
              float x2, float y2, float z2, Colour32 c2, float x3, float y3, float z3, Colour32 c3);

// The batch never grows past VERTEX_BATCH_SIZE: a shape that does not fit whole is dropped.
// Reserves count vertices at the end of the batch, or null when they do not fit.
BatchVertex* reserve_batch(int count);
// One untextured strip of vertex pairs (inner point n, outer point n) around (cx, cz); returns
// the first of its 2 x ring.count vertices, or null when dropped.
BatchVertex* add_ring_band(const Ring& ring, float cx, float cz, const RingEdge& inner,
                           const RingEdge& outer);
// One untextured triangle.
void add_triangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                  float z2, Colour32 colour);

// The backdrop (binds and flushes its own layers, view 0) and the stage lights lights_shown
// names (view 0).
void draw_stage(int32_t s);
void draw_stage_lights(int32_t s);
// Binds neck slot 32, 33 or 34 by neck_style and the play ticks.
void bind_neck_texture();
void draw_neck_segment(int32_t p, int32_t d, int32_t row, int32_t extra, int32_t k);
void draw_beat_bar(int32_t d, int32_t p);
void draw_fret_string(int32_t f, int32_t d_far, int32_t d_near);
void draw_note_cell(int32_t code, int32_t d, int32_t p, const Ring& gems);
// A bar across the row's heads when it holds two or more.
void draw_chord_bar(uint16_t row_word, int32_t d, int32_t p);
// The sparkle as sparkle_shown[p] holds it.
void draw_sparkle(int32_t p);
// A strike button, with the flame at flame radians when it is held and lit.
void draw_strike_button(int32_t look, int32_t d, int32_t p, float flame);

// The player's notes from the view copies: the lit- and dead-tail walks, chord bars and the
// cells. d[m] is the distance of view row m (0..16), frac_offset the player's
// chart_row_frac - 16. The caller then draws the sparkle and flushes.
void draw_note_rows(int32_t p, const int32_t d[VIEW_ROW_COUNT + 1], int32_t frac_offset);
