// The stage behind the neck and the twelve stage lights.
#include <algorithm>

#include "chart/chart.h"
#include "gameplay/neck_drawing.h"
#include "gameplay/play_screen.h"

namespace {

constexpr int32_t BAND_START_ROW = 50;  // the end of the 5 s lead-in
constexpr int32_t ROWS_PER_BAND_STEP = 4;
constexpr int8_t CENTRE_FRAMES[32] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 0, 1,
                                      0, 1, 0, 1, 0, 1, 0, 1, 2, 1, 2, 1, 2, 3, 0, 1};
constexpr int8_t LEFT_FRAMES[16] = {0, 3, 0, 3, 0, 3, 1, 2, 0, 3, 0, 1, 2, 3, 2, 3};
// Step 11 repeats the left player's frame at that step (1).
constexpr int8_t RIGHT_FRAMES[32] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1,
                                     0, 1, 0, 1, 2, 3, 0, 1, 0, 1, 0, 1, 0, 3, 0, 1};

constexpr int SLOT_LEFT_PLAYER = 1;
constexpr int SLOT_CENTRE_FIGURE = 5;
constexpr int SLOT_RIGHT_PLAYER = 9;
constexpr int SLOT_LAMP = 13;
constexpr int SLOT_AMPLIFIER = 14;
constexpr int SLOT_BANNER = 15;
constexpr int SLOT_CROWD = 16;
constexpr int SLOT_CROWD_CHEERING = 17;
constexpr int SLOT_FLOOR = 18;

constexpr int32_t FADE_FULL = 128;
constexpr uint32_t LAMP_SHIFT_TICK = 16;
constexpr uint32_t CROWD_CHEER_TICK = 32;
constexpr Colour32 CROWD_COLOUR = 0xFF204050;  // 0xFF404050 with the blue channel halved
constexpr Colour32 CROWD_FLOOR = 0xFF010101;

// How the stage looks on this frame: the fade after the last note row and the band frames.
struct StageLook {
  int32_t keep;        // of FADE_FULL, for the stage and the band
  int32_t crowd_keep;  // of FADE_FULL; the crowd fades twice as fast
  int32_t centre_frame, left_frame, right_frame;
};

StageLook stage_look(int32_t row) {
  StageLook look{FADE_FULL, FADE_FULL, 0, 0, 0};
  const int32_t end_row = chart_end_row.load();
  if (row >= end_row) {
    const int32_t past = std::min(row - end_row, FADE_FULL);
    look.keep = FADE_FULL - std::min(3 * past, FADE_FULL);
    look.crowd_keep = FADE_FULL - std::min(6 * past, FADE_FULL);
    return look;  // the band freezes on its first frame
  }
  const int32_t step = row >= BAND_START_ROW ? (row - BAND_START_ROW) / ROWS_PER_BAND_STEP : 0;
  look.centre_frame = CENTRE_FRAMES[step % 32];
  look.left_frame = LEFT_FRAMES[step % 16];
  look.right_frame = RIGHT_FRAMES[step % 32];
  return look;
}

Colour32 faded(Colour32 colour, int32_t keep) {
  const uint32_t r = (colour & 0xFF) * keep / FADE_FULL;
  const uint32_t g = ((colour >> 8) & 0xFF) * keep / FADE_FULL;
  const uint32_t b = ((colour >> 16) & 0xFF) * keep / FADE_FULL;
  return (colour & 0xFF000000u) | b << 16 | g << 8 | r;
}

void flush_layer(float bias) {
  depth_bias = bias;
  flush_3d_batch(0);
}

// An upright picture facing the viewer: u0..u1 left to right, v0..v1 top to bottom.
void add_picture(float x0, float x1, float top, float bottom, float z, float u0, float u1,
                 float v0, float v1, Colour32 c) {
  add_textured_quad(x0, top, z, u0, v0, c, x1, top, z, u1, v0, c, x0, bottom, z, u0, v1, c, x1,
                    bottom, z, u1, v1, c);
}

void draw_floor(float zb, int32_t keep) {
  bind_texture(SLOT_FLOOR);
  const Colour32 floor = faded(0xFF806080, keep);
  add_textured_quad(-50, -5, zb, 0, 0, floor, 50, -5, zb, 1, 0, floor, -50, -5, zb + 109, 0, 1,
                    floor, 50, -5, zb + 109, 1, 1, floor);
  const Colour32 top = faded(0xFF402060, keep);
  const Colour32 bottom = faded(0xFF201030, keep);
  add_textured_quad(-50, -5, zb, 0, 0, top, 50, -5, zb, 1, 0, top, -50, -18, zb, 0, 1, bottom, 50,
                    -18, zb, 1, 1, bottom);
  flush_layer(0.0f);
}

// Two columns of tiles at the sides and a top row of wider tiles turned by 90 degrees.
void draw_amplifiers(float zb, Colour32 c) {
  bind_texture(SLOT_AMPLIFIER);
  const float z = zb + 25;
  for (int i = 0; i < 7; ++i) {
    const float bottom = -5.0f + 8 * i;
    if (i < 6) add_picture(-50, -42, bottom + 8, bottom, z, 0, 1, 0, 1, c);
    add_picture(42, 50, bottom + 8, bottom, z, 0, 1, 0, 1, c);
  }
  constexpr float TOP_TILE_WIDTH = 10.36f;
  for (int i = 0; i < 9; ++i) {
    const float centre = -44.82f + TOP_TILE_WIDTH * i;
    const float x0 = centre - TOP_TILE_WIDTH / 2;
    const float x1 = centre + TOP_TILE_WIDTH / 2;
    add_textured_quad(x0, 51, z, 0, 1, c, x1, 51, z, 0, 0, c, x0, 43, z, 1, 1, c, x1, 43, z, 1, 0,
                      c);
  }
  flush_layer(0.0f);
}

void draw_lamps(float zb, int32_t row, Colour32 c) {
  bind_texture(SLOT_LAMP);
  const bool shifted = row >= BAND_START_ROW &&
                       (static_cast<uint32_t>(session.play_ticks.load()) & LAMP_SHIFT_TICK) != 0;
  const float inset = shifted ? 0.2f : 0.0f;
  const float lift = shifted ? 0.01f : 0.0f;
  for (const float centre : {-40.0f + inset, 40.0f - inset}) {
    add_picture(centre - 12, centre + 12, 19 + lift, -5 + lift, zb + 24, 0, 1, 0, 1, c);
  }
  flush_layer(0.0f);
}

// The crowd is flat on the screen's lower part: a blended top band over three opaque
// bands per block.
void draw_crowd(int32_t row, int32_t keep) {
  set_alpha_test(1);
  set_depth_test(0);
  const bool cheering = row >= BAND_START_ROW && row < chart_end_row.load() &&
                        (static_cast<uint32_t>(session.play_ticks.load()) & CROWD_CHEER_TICK) != 0;
  bind_texture(cheering ? SLOT_CROWD_CHEERING : SLOT_CROWD);
  fill_rect(CROWD_FLOOR, 0, 280, 640, 480, 0);
  struct Block {
    int x0, x1, width;
  };
  constexpr Block SINGLE[] = {{0, 250, 256}, {390, 640, 256}};
  constexpr Block DOUBLE[] = {{0, 98, 128}, {542, 640, 128}, {222, 418, 256}};
  const bool two = session.two_players.load() != 0;
  const Block* blocks = two ? DOUBLE : SINGLE;
  const int count = two ? 3 : 2;
  const Colour32 c = faded(CROWD_COLOUR, keep);
  // Each band is flushed before the state changes: the OpenGL build applies a state change
  // only between primitives, so rectangles still batched would be drawn with the new state.
  for (int i = 0; i < count; ++i) {
    const Block& b = blocks[i];
    set_blend(1);
    set_alpha_test(1);
    draw_rect_texels(c, b.x0, 216, 0, 4, b.x1, 320, b.width, 128, 0);
    flush_batch();
    set_alpha_test(0);
    set_blend(0);
    for (int y = 320; y < 480; y += 64) {
      draw_rect_texels(c, b.x0, y, 0, 80, b.x1, y + 64, b.width, 128, 0);
    }
    flush_batch();
  }
  set_blend(1);
  set_alpha_test(1);
}

// Stage lights: a disc on the floor and a translucent cone up to a point above the stage.
constexpr int LIGHT_COUNT = 12;
constexpr int32_t LIGHT_FRAMES = 31;
constexpr float PI = 3.14159265f;
constexpr int LIGHT_RING_POINTS = 13;
constexpr float LIGHT_RADIUS = 5.0f;
constexpr uint32_t LIGHT_PHASE_BIT = 9;
constexpr uint32_t LIGHT_BEAT_TICK = 64;

// The four colour words of the light table (entry e is word e mod 4) per light_phase.
constexpr Colour32 LIGHT_WORDS[2][4] = {{0x080080FF, 0x200080FF, 0x08B0FFFF, 0x10B0FFFF},
                                        {0x08CFFFFF, 0x2080FFFF, 0x080080FF, 0x200080FF}};
// While the tempo toggle is set: even and odd table lights.
constexpr Colour32 TEMPO_EVEN[2] = {0x086FAFAF, 0x108FFFFF};
constexpr Colour32 TEMPO_ODD[2] = {0x08AF8F00, 0x10FFAF00};
// Lights 4 to 7 follow the notes of row K.
constexpr Colour32 NOTE_LIGHT_PURPLE[2] = {0x088F008F, 0x10AF00AF};
constexpr Colour32 NOTE_LIGHT_RED[2] = {0x080000FF, 0x100000FF};
constexpr uint32_t NOTE_LIGHT_FRETS[4] = {0b00001, 0b01010, 0b10100, 0b10101};

bool is_note_light(int i) { return i >= 4 && i <= 7; }
bool is_beat_light(int i) { return i == 1 || i == 3 || i == 9 || i == 11; }

float light_x(int i) {
  constexpr float X[LIGHT_COUNT] = {-20, -10, 20, 10, 0, 0, 0, 0, -40, -30, 40, 30};
  switch (i) {
    case 4: return light_phase ? -10 : -20;
    case 5: return light_phase ? -20 : -10;
    case 6: return light_phase ? 10 : 20;
    case 7: return light_phase ? 20 : 10;
    default: return X[i];
  }
}

// The light's (first, second) colours, alpha bytes still to be replaced.
void light_colours(int i, Colour32 out[2]) {
  if (is_note_light(i)) {
    const Colour32* pair = (i == 4 || i == 7) ? NOTE_LIGHT_PURPLE : NOTE_LIGHT_RED;
    out[0] = pair[0];
    out[1] = pair[1];
    return;
  }
  const bool odd = (i & 1) != 0;
  if (tempo_toggle & 1) {
    out[0] = odd ? TEMPO_ODD[0] : TEMPO_EVEN[0];
    out[1] = odd ? TEMPO_ODD[1] : TEMPO_EVEN[1];
    return;
  }
  const int table = i < 4 ? i : i - 4;  // lights 0-3 and 8-11 take entries 2t and 2t + 1
  out[0] = LIGHT_WORDS[light_phase][(2 * table) % 4];
  out[1] = LIGHT_WORDS[light_phase][(2 * table + 1) % 4];
}

// The disc, then a flush (which also draws the previous light's cone), then the cone.
void draw_light(int i, const Ring& ring, float z) {
  const float x = light_x(i);
  Colour32 colours[2];
  light_colours(i, colours);
  const Colour32 ring_colour = with_alpha(colours[0], 0x10);
  const Colour32 glow = with_alpha(colours[1], 0x20);
  add_ring_band(ring, x, z, {0, 0, -5, 0, glow}, {LIGHT_RADIUS, LIGHT_RADIUS, -5, 0, glow});
  depth_bias = 1.2f;
  flush_3d_batch(0);
  add_ring_band(ring, x, z, {LIGHT_RADIUS, LIGHT_RADIUS, -5, 0, ring_colour},
                {0, 0, 50, -8, glow});
}

bool note_light_has_head(int i, uint16_t row) {
  for (int32_t f = 0; f < FRET_COUNT; ++f) {
    if (((NOTE_LIGHT_FRETS[i - 4] >> f) & 1) && row_cell(row, f) >= CELL_PLAYED) return true;
  }
  return false;
}

}  // namespace

void draw_stage(int32_t s) {
  const float zb = s * 0.25f + 18.0f;
  const int32_t row = neck_position(0).row;
  const StageLook look = stage_look(row);
  draw_floor(zb, look.keep);
  bind_texture(SLOT_BANNER);
  add_picture(-45, 45, 39, 15, zb + 50, 0, 1, 0, 1, faded(0xFF808080, look.keep));
  flush_layer(0.0f);
  bind_texture(SLOT_CENTRE_FIGURE + look.centre_frame);
  add_picture(-20, 20, 38, -10, zb + 45, 0, 1, 0, 1, faded(0xFFD0D0D0, look.keep));
  flush_layer(1.1f);
  draw_amplifiers(zb, faded(0xFF808080, look.keep));
  draw_lamps(zb, row, faded(0xFF808080, look.keep));
  const Colour32 band = faded(0xFFB0B0B0, look.keep);
  bind_texture(SLOT_LEFT_PLAYER + look.left_frame);
  add_picture(-39, -11, 27, -5, zb + 15, 0, 0.99f, 0.1f, 0.99f, band);
  flush_layer(0.0f);
  bind_texture(SLOT_RIGHT_PLAYER + look.right_frame);
  add_picture(11, 39, 27, -5, zb + 15, 0, 0.99f, 0.1f, 0.99f, band);
  flush_layer(0.0f);
  draw_crowd(row, look.crowd_keep);
}

void draw_stage_lights(int32_t s) {
  const uint32_t ticks = static_cast<uint32_t>(session.play_ticks.load());
  light_phase = static_cast<int32_t>((ticks >> LIGHT_PHASE_BIT) & 1);
  const float z = (s + 32) * 0.25f + 20.0f;
  const uint16_t row_k = stage_lights_row;
  const int32_t beat = ((row_k & 0x7FFF) ? 1 : 0) | ((ticks & LIGHT_BEAT_TICK) ? 2 : 0);
  Ring ring;
  make_ring(ring, LIGHT_RING_POINTS, 0.0f, PI / 6);
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    if (light_timers[i] > 0) {
      --light_timers[i];
      draw_light(i, ring, z);
      continue;
    }
    if (is_beat_light(i) != (beat == 2)) continue;
    light_timers[0] = light_timers[2] = light_timers[8] = light_timers[10] = 0;
    if (is_note_light(i) && !note_light_has_head(i, row_k)) continue;
    light_timers[i] = LIGHT_FRAMES;
    draw_light(i, ring, z);
  }
  flush_layer(0.0f);
}
