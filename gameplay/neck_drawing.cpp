// The neck segments, beat bars, strings, strike buttons and flames, and the batch helpers.
#include "gameplay/neck_drawing.h"

#include <algorithm>

#include "gameplay/judge.h"
#include "render/images.h"

namespace {

constexpr float NECK_HALF_WIDTH = 10.0f;
// Brightness in sixteenths, from the top of the neck down. Segment k shades its far edge with
// entry k and its near edge with entry k + 1, so neighbours meet in the same shade and the table
// needs one entry more than there are segments.
constexpr int32_t NECK_SHADE[VIEW_ROW_COUNT + 2] = {9, 10, 10, 11, 11, 10, 10, 9, 9,
                                                     8, 8,  8,  8,  8,  8,  8,  8, 8};
constexpr int32_t NECK_SEGMENT_LAST = VIEW_ROW_COUNT;  // segments k = 0 (top) .. 16
constexpr int32_t LOW_METER = 16;                      // below it the neck flashes
constexpr uint32_t LOW_METER_FLASH_TICK = 32;          // play-tick bit of the flash
constexpr Colour32 NECK_FLASH = 0xFF101040;
constexpr Colour32 BEAT_BAR_COLOUR = 0x60606060;
constexpr Colour32 BEAT_BAR_FLASH = 0xFF000060;
constexpr Colour32 STRING_COLOUR = 0xFFB0B0B0;
constexpr int STRING_SLOT = 18;
constexpr int NECK_SLOT_FIRST = 32;
constexpr int32_t NECK_STYLE_CUSTOM = 4;  // the neck from the bitmaps folder

constexpr Colour32 BUTTON_UP[FRET_BUTTONS] = {0xFF008000, 0xFF000080, 0xFF008080, 0xFF804000,
                                              0xFF004080};
constexpr Colour32 BUTTON_HELD[FRET_BUTTONS] = {0xFF00FF00, 0xFF0000FF, 0xFF00BFBF, 0xFFFF8000,
                                                0xFF0080FF};
constexpr float PI = 3.14159265f;
constexpr int BUTTON_POINTS = 6;  // five sides, closed

constexpr int FLAME_SPIKES = 16;
// Sixteen of these steps make 6.2832 radians, one full turn, so the last spike ends where the
// first begins.
constexpr float FLAME_SPIKE_ANGLE = 0.3927f;
constexpr Colour32 FLAME_COLOURS[2] = {0xC000B0FF, 0xC00010FF};
constexpr Colour32 BONUS_FLAME_COLOURS[2] = {0xC0FFD080, 0xC0FF8060};

void put_vertex(BatchVertex& v, float x, float y, float z, Colour32 colour, uint32_t flags,
                float u = 0.0f, float tex_v = 0.0f) {
  v = {x, y, z, 1.0f, colour, flags, u, tex_v};
}

// Levels outside 0..255 would spill into the neighbouring colour bytes, hence the clamp.
Colour32 grey(int32_t level) {
  const uint32_t g = static_cast<uint32_t>(std::clamp(level, 0, 255));
  return 0xFF000000u | g << 16 | g << 8 | g;
}

// Bit 32 of the tick count gives 32 ticks off and 32 on: ticks 0 to 31 look normal, 32 to 63
// flash.
bool low_meter_flash(int32_t p) {
  return players[p].rock_meter.load() < LOW_METER &&
         (static_cast<uint32_t>(session.play_ticks.load()) & LOW_METER_FLASH_TICK) != 0;
}

// Neck slot of the built-in styles 2 and 3: mostly the first image, with short flickers.
int flicker_slot(uint32_t u) {
  // u runs from 0 to 127. Steps 10, 11, 12 show the second, third and second image; 74 to 80 do
  // that twice, with the first image between them at 77.
  switch (u) {
    case 10: case 12: case 74: case 76: case 78: case 80: return NECK_SLOT_FIRST + 1;
    case 11: case 75: case 79: return NECK_SLOT_FIRST + 2;
    default: return NECK_SLOT_FIRST;
  }
}

// Sixteen units of d, one chart row, are 4 units of z. The floor of 0 takes effect below d = -76.
float note_z(int32_t d) { return std::max(d * 0.25f + 19.0f, 0.0f); }

// Sixteen spikes rising around (x, z) from angle radians on, each an outer and an inner triangle.
void draw_flame(float x, float z, float angle) {
  // Read once for the whole flame, so that the colours and the tip radius agree even if the bonus
  // changes meanwhile.
  const bool bonus = players[0].bonus.load() != 0;
  const Colour32* colours = bonus ? BONUS_FLAME_COLOURS : FLAME_COLOURS;
  const float tip_radius = bonus ? 2.0f : 1.5f;
  for (int n = 0; n < FLAME_SPIKES; ++n) {
    const float a = angle + n * FLAME_SPIKE_ANGLE;
    const float b = a + FLAME_SPIKE_ANGLE;
    const float mid = a + FLAME_SPIKE_ANGLE / 2;
    const float ca = table_cos(a), sa = table_sin(a);
    const float cb = table_cos(b), sb = table_sin(b);
    const float cm = table_cos(mid), sm = table_sin(mid);
    const Colour32 colour = colours[n & 1];
    add_triangle(x + 1.5f * ca, 0.5f, z + 1.5f * sa, x + 1.5f * cb, 0.5f, z + 1.5f * sb,
                 x + tip_radius * cm, 2.5f, z + tip_radius * sm, colour);
    add_triangle(x + ca, 0.5f, z + sa, x + cb, 0.5f, z + sb, x + 0.5f * cm, 4.0f, z + 0.5f * sm,
                 colour);
  }
}

}  // namespace

// Frets count from 1. Fret 1 lies at x = -8 and fret 5 at x = 8; for a left-handed player fret 1
// gets lane 4 and so x = 8.
float lane_x(int32_t fret, int32_t p) {
  const int32_t lane = settings.left_handed[p] ? FRET_BUTTONS - fret : fret - 1;
  return 4.0f * lane - 8.0f;
}

// Takes room for a whole shape or none: when it does not fit, batch_count stays as it was and the
// callers drop the shape. The caller must fill all count vertices, as they are counted into the
// batch at once.
BatchVertex* reserve_batch(int count) {
  // Subtracting from the batch size, rather than adding to batch_count, keeps a huge count from
  // overflowing.
  if (count < 0 || batch_count > VERTEX_BATCH_SIZE - count) return nullptr;
  BatchVertex* first = &vertex_batch[batch_count];
  batch_count += count;
  return first;
}

void make_ring(Ring& ring, int count, float start, float step) {
  ring.count = std::clamp(count, 2, RING_POINTS_MAX);
  for (int n = 0; n + 1 < ring.count; ++n) {
    ring.cos[n] = table_cos(start + n * step);
    ring.sin[n] = table_sin(start + n * step);
  }
  // The last point is a copy of the first, not a computed angle, so the ring closes without a
  // rounding gap. A ring of five sides therefore needs count 6.
  ring.cos[ring.count - 1] = ring.cos[0];
  ring.sin[ring.count - 1] = ring.sin[0];
}

// Builds one strip that alternates inner and outer points, two vertices per ring point: 12 for a
// strike button's ring. Different even and odd radii give a zigzag edge. Only the final outer
// vertex carries VERTEX_LAST, which keeps the next shape from joining on. Returns the first
// vertex, or null when the batch is full.
BatchVertex* add_ring_band(const Ring& ring, float cx, float cz, const RingEdge& inner,
                           const RingEdge& outer) {
  BatchVertex* strip = reserve_batch(2 * ring.count);
  if (!strip) return nullptr;
  for (int n = 0; n < ring.count; ++n) {
    const bool odd = (n & 1) != 0;
    const float ri = odd ? inner.radius_odd : inner.radius_even;
    const float ro = odd ? outer.radius_odd : outer.radius_even;
    const uint32_t last = n + 1 == ring.count ? VERTEX_LAST : 0;
    put_vertex(strip[2 * n], cx + ri * ring.cos[n], inner.y,
               cz + inner.z_shift + ri * ring.sin[n], inner.colour, 0);
    put_vertex(strip[2 * n + 1], cx + ro * ring.cos[n], outer.y,
               cz + outer.z_shift + ro * ring.sin[n], outer.colour, last);
  }
  return strip;
}

void add_triangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                  float z2, Colour32 colour) {
  BatchVertex* v = reserve_batch(3);
  if (!v) return;
  put_vertex(v[0], x0, y0, z0, colour, 0);
  put_vertex(v[1], x1, y1, z1, colour, 0);
  put_vertex(v[2], x2, y2, z2, colour, VERTEX_LAST);
}

void add_textured_quad(float x0, float y0, float z0, float u0, float v0, Colour32 c0,
                       float x1, float y1, float z1, float u1, float v1, Colour32 c1,
                       float x2, float y2, float z2, float u2, float v2, Colour32 c2,
                       float x3, float y3, float z3, float u3, float v3, Colour32 c3) {
  BatchVertex* v = reserve_batch(4);
  if (!v) return;
  put_vertex(v[0], x0, y0, z0, c0, VERTEX_TEXTURED, u0, v0);
  put_vertex(v[1], x1, y1, z1, c1, VERTEX_TEXTURED, u1, v1);
  put_vertex(v[2], x2, y2, z2, c2, VERTEX_TEXTURED, u2, v2);
  put_vertex(v[3], x3, y3, z3, c3, VERTEX_TEXTURED | VERTEX_LAST, u3, v3);
}

// The corners go in zigzag order, as in draw_neck_segment: near left, near right, far left, far
// right. Going round the outline instead would fold the strip over itself.
void add_quad(float x0, float y0, float z0, Colour32 c0, float x1, float y1, float z1,
              Colour32 c1, float x2, float y2, float z2, Colour32 c2, float x3, float y3,
              float z3, Colour32 c3) {
  BatchVertex* v = reserve_batch(4);
  if (!v) return;
  put_vertex(v[0], x0, y0, z0, c0, 0);
  put_vertex(v[1], x1, y1, z1, c1, 0);
  put_vertex(v[2], x2, y2, z2, c2, 0);
  put_vertex(v[3], x3, y3, z3, c3, VERTEX_LAST);
}

void bind_neck_texture() {
  constexpr int CYCLE[4] = {NECK_SLOT_FIRST, NECK_SLOT_FIRST + 1, NECK_SLOT_FIRST + 2,
                            NECK_SLOT_FIRST + 1};
  // Unsigned, so that the remainders below can't be negative and index outside CYCLE. At tick 40
  // style 0 takes entry 40 / 16 = 2, the third image; style 1 takes 40 / 8 = 5, then 5 % 4 = 1,
  // the second.
  const uint32_t t = static_cast<uint32_t>(session.play_ticks.load());
  switch (neck_style) {
    case 0: case NECK_STYLE_CUSTOM: bind_texture(CYCLE[(t / 16) % 4]); break;
    case 1: bind_texture(CYCLE[(t / 8) % 4]); break;
    case 2: case 3: bind_texture(flicker_slot((t / 2) % 128)); break;
    default: break;  // the slot stays as it was
  }
}

void draw_neck_segment(int32_t p, int32_t d, int32_t row, int32_t extra, int32_t k) {
  // The near edge reads NECK_SHADE[k + 1], so the last segment already uses the table's final
  // entry.
  if (k < 0 || k > NECK_SEGMENT_LAST) return;
  const int32_t brightness = neck_style == NECK_STYLE_CUSTOM ? 256 : neck_style == 0 ? 128 : 176;
  // In style 1, segment 0 has a far level of 9 * 176 / 16 = 99 and a near level of 110.
  Colour32 far = grey(std::min(NECK_SHADE[k], 16) * brightness / 16);
  Colour32 near = grey(NECK_SHADE[k + 1] * brightness / 16);
  if (low_meter_flash(p)) far = near = NECK_FLASH;
  // One 16-texel band of the 256-texel image per chart row, rising as the rows advance.
  const int32_t band = (~row & 15) * 16;
  // Row 0 takes texels 240 to 256 and row 1 takes 224 to 240, so row 1's near edge continues row
  // 0's far edge. The mask keeps the band in range for negative rows too.
  const float v_far = band / 256.0f;
  const float v_near = (band + 16) / 256.0f;
  // Mirrored every 16 rows; player 2's neck the other way round.
  const bool mirrored = (((row >> 4) & 1) != 0) != (p == 1);
  const float u_left = mirrored ? 1.0f : 0.0f;
  const float u_right = 1.0f - u_left;
  const float y = p == 0 ? -1.1f : -1.0f;
  const float z_near = d * 0.25f + 26.5f;
  // extra moves the far edge alone; with extra 0 a segment is 4 units of z long.
  const float z_far = (d + 16 + extra) * 0.25f + 26.5f;
  add_textured_quad(-NECK_HALF_WIDTH, y, z_near, u_left, v_near, near,
                    NECK_HALF_WIDTH, y, z_near, u_right, v_near, near,
                    -NECK_HALF_WIDTH, y, z_far, u_left, v_far, far,
                    NECK_HALF_WIDTH, y, z_far, u_right, v_far, far);
}

void draw_beat_bar(int32_t d, int32_t p) {
  const float z = d * 0.25f + 20.0f;
  // Half the bar's depth: from d = 64 on a bar is 1.6 deep instead of 0.8.
  const float h = d > 63 ? 0.8f : 0.4f;
  const Colour32 c = low_meter_flash(p) ? BEAT_BAR_FLASH : BEAT_BAR_COLOUR;
  add_quad(-NECK_HALF_WIDTH, -1.0f, z - h, c, NECK_HALF_WIDTH, -1.0f, z - h, c,
           -NECK_HALF_WIDTH, -1.0f, z + h, c, NECK_HALF_WIDTH, -1.0f, z + h, c);
}

void draw_fret_string(int32_t f, int32_t d_far, int32_t d_near) {
  bind_texture(STRING_SLOT);
  // Strings keep their lanes for a left-handed player.
  const float x = 4.0f * (f - 1) - 8.0f - 0.001f;
  const float z_near = d_near * 0.25f + 20.0f;
  const float z_far = d_far * 0.25f + 20.0f;
  const Colour32 c = STRING_COLOUR;
  add_quad(x - 0.08f, 0.0f, z_near, c, x + 0.08f, 0.0f, z_near, c, x - 0.08f, 0.0f, z_far, c,
           x + 0.08f, 0.0f, z_far, c);
}

// look holds the fret number, 1 to 5, in its low three bits, together with the judge's look bits:
// 64 + 128 + 3 = 195 is fret 3, held and lit. Fret numbers 0, 6 and 7 draw nothing.
void draw_strike_button(int32_t look, int32_t d, int32_t p, float flame) {
  const int32_t fret = look & 7;
  if (fret < 1 || fret > FRET_BUTTONS) return;
  const bool held = (look & FRET_LOOK_HELD) != 0;
  const float x = lane_x(fret, p);
  const float z = note_z(d);
  const float e = held ? 0.25f : 0.0f;
  Ring ring;
  make_ring(ring, BUTTON_POINTS, PI / 5, 2 * PI / 5);
  const Colour32 rim = held ? 0xFFFFFFFF : 0xFFA0A0A0;
  const Colour32 body = held ? BUTTON_HELD[fret - 1] : BUTTON_UP[fret - 1];
  const Colour32 centre = held ? 0xFF606060 : 0xFF404040;
  // Rim, body and centre share their edge radii and heights, so they join without gaps. Holding
  // the fret adds e to each radius but the middle point's, which widens the button as a whole.
  add_ring_band(ring, x, z, {1.7f + e, 1.7f + e, 0.0f, 0.0f, rim},
                {2.0f + e, 2.0f + e, 0.0f, 0.0f, rim});
  add_ring_band(ring, x, z, {0.5f + e, 0.5f + e, 0.5f, 0.0f, body},
                {1.7f + e, 1.7f + e, 0.0f, 0.0f, body});
  add_ring_band(ring, x, z, {0.0f, 0.0f, 0.5f, 0.0f, centre},
                {0.5f + e, 0.5f + e, 0.5f, 0.0f, centre});
  // The judge keeps a light running for some frames after a hit, so a look can be lit without
  // being held; such a button gets no flame.
  if (held && (look & FRET_LOOK_LIT)) draw_flame(x, z - 0.5f, flame);
}
