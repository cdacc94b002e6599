// The software rasterizer: exact fixed-point edge walking, one specialised span loop per state set.
#include "platform/d3d9/soft_raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Vertex positions are snapped to 1/256 pixel.
constexpr int SUBPIXEL = 256;
// Fixed-point scales of the span attributes.
constexpr double DEPTH_FIXED = 65535.0 * 32768.0;  // z 0..1 to 16-bit depth in 16.15
constexpr double COLOUR_FIXED = 65536.0;           // channel 0..255 in 8.16
constexpr double TEXEL_FIXED = 65536.0;            // texel coordinate in 16.16
// Texel coordinates are clamped to this many texels past the triangle's first wrap.
constexpr double TEXEL_LIMIT = 30000.0;

// Pixels in 16-bit channels, so that products of two channels fit: lanes 0-3 hold one ARGB word
// in memory order (blue, green, red, alpha), lanes 4-7 a second one or nothing. The compiler
// maps these onto SSE2 or NEON; widening is an interleave with zero bytes.
using Channels = uint16_t __attribute__((vector_size(16)));
using Bytes = uint8_t __attribute__((vector_size(16)));
using Fixed4 = int32_t __attribute__((vector_size(16)));
using Words2 = uint64_t __attribute__((vector_size(16)));

// Two ARGB words, the first in the low half.
inline Channels widen(uint64_t words) {
  Bytes bytes = reinterpret_cast<Bytes>(Words2{words, 0});
  Bytes zero = {};
  return reinterpret_cast<Channels>(__builtin_shufflevector(
      bytes, zero, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
}

// Texels x0 and x1 of a row: one load when they sit side by side, two where the row wraps.
inline uint64_t texel_pair(const uint32_t* row, int x0, int x1) {
  uint64_t words;
  if (x1 == x0 + 1) {
    std::memcpy(&words, row + x0, 8);
  } else {
    words = row[x0] | static_cast<uint64_t>(row[x1]) << 32;
  }
  return words;
}

// Lanes 0-3 back to an ARGB word; they hold 0..255.
inline uint32_t narrow(Channels channels) {
  using Narrow = uint8_t __attribute__((vector_size(8)));
  Narrow bytes = __builtin_convertvector(channels, Narrow);
  uint32_t word;
  std::memcpy(&word, &bytes, 4);
  return word;
}

struct Span {
  uint32_t* colour;
  uint16_t* depth;
  int count;
  int32_t z, dz;
  Fixed4 shade, shade_step;  // blue, green, red, alpha in 8.16
  int32_t u, v, du, dv;
  uint32_t flat;
  const RasterTexture* texture;
};

using SpanFunction = void (*)(const Span&);

// The texture as the span loop keeps it in registers.
struct Sampler {
  const uint32_t* texels;
  int width_shift, mask_x, mask_y;
};

Sampler sampler_of(const RasterTexture& texture) {
  return {texture.texels, __builtin_ctz(static_cast<unsigned>(texture.width)), texture.width - 1,
          texture.height - 1};
}

// (from x (256 - weight) + to x weight) / 256 for weights 0..256, with one product: the sum
// (from << 8) + (to - from) x weight is that numerator, which lies in 0..65280, so the
// wrapping 16-bit lanes end on it exactly.
inline Channels mix(Channels from, Channels to, Channels weight) {
  return ((from << 8) + (to - from) * weight) >> 8;
}

// Bilinear sample at u, v (16.16 texel units, already moved back half a texel to put texel
// centres on integers). wx and wy hold the fractions 0..255 in every lane.
inline Channels sample_bilinear(const Sampler& t, int32_t su, int32_t sv, Channels wx,
                                Channels wy) {
  int ix = su >> 16;
  int iy = sv >> 16;
  int x0 = ix & t.mask_x;
  int x1 = (ix + 1) & t.mask_x;
  const uint32_t* row0 = t.texels + ((iy & t.mask_y) << t.width_shift);
  const uint32_t* row1 = t.texels + (((iy + 1) & t.mask_y) << t.width_shift);
  // The top and bottom texels of both columns mix vertically at once, then the two columns
  // horizontally.
  Channels columns = mix(widen(texel_pair(row0, x0, x1)), widen(texel_pair(row1, x0, x1)), wy);
  Channels right = __builtin_shufflevector(columns, columns, 4, 5, 6, 7, 0, 1, 2, 3);
  return mix(columns, right, wx);
}

// The low 16 bits of a texel coordinate in every lane: its fraction, in bits 8-15, steps along
// a span by the low 16 bits of the step (the carries belong to the integer part).
inline Channels fraction_lanes(int32_t value) {
  return Channels{} + static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFF);
}

// Two pixels side by side: lanes 0-3 the first, lanes 4-7 the second.
inline Channels pixel_pair(uint64_t first, uint64_t second) {
  return reinterpret_cast<Channels>(Words2{first, second});
}

// The low 16 bits of two texel coordinates, each in its pixel's four lanes.
inline Channels fraction_pair(uint32_t first, uint32_t second) {
  constexpr uint64_t EVERY_LANE = 0x0001000100010001ull;
  return pixel_pair((first & 0xFFFF) * EVERY_LANE, (second & 0xFFFF) * EVERY_LANE);
}

// The Gouraud colours of two pixels (8.16 fixed point, 0..255) in 16-bit lanes.
inline Channels shade_pair(Fixed4 first, Fixed4 second) {
  return __builtin_shufflevector(reinterpret_cast<Channels>(first >> 16),
                                 reinterpret_cast<Channels>(second >> 16), 0, 2, 4, 6, 8, 10, 12,
                                 14);
}

// Lanes 0-7 back to two ARGB words, alpha dropped; they hold 0..255.
inline uint64_t narrow_pair(Channels channels) {
  using Narrow = uint8_t __attribute__((vector_size(8)));
  const Channels colour_lanes = {0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0};
  Narrow bytes = __builtin_convertvector(channels & colour_lanes, Narrow);
  uint64_t words;
  std::memcpy(&words, &bytes, 8);
  return words;
}

// Depth of a span that writes depth without testing it, in its own loop that the compiler runs
// in vector lanes.
inline void write_depth(uint16_t* row, int32_t z, int32_t dz, int count) {
  for (int i = 0; i < count; ++i, z += dz) {
    row[i] = static_cast<uint16_t>(static_cast<uint32_t>(z) >> 15);
  }
}

// Texel columns a mixed row holds.
constexpr int ROW_COLUMNS = 1024;

// The texel columns a span of constant v (every upright rectangle's) reads, the two texel rows
// already mixed by v's fraction, which leaves one horizontal mix per pixel. The arithmetic is
// the bilinear sample's, so the pixels are the same.
struct MixedRow {
  int first;                          // unwrapped texel column of entry 0
  uint64_t columns[ROW_COLUMNS + 1];  // 16-bit channels
};

// False when the span reads over twice as many columns as it has pixels (mixing a column costs
// about half a pixel's horizontal mix) or more than a row holds.
bool mix_row(const Span& s, MixedRow& row) {
  const int32_t u = s.u - 32768;  // texel centres sit at half texels
  const int32_t u_last = u + s.du * (s.count - 1);
  row.first = std::min(u, u_last) >> 16;
  const int columns = (std::max(u, u_last) >> 16) - row.first + 2;
  if (columns > 2 * s.count + 2 || columns > ROW_COLUMNS) return false;
  const Sampler texture = sampler_of(*s.texture);
  const int32_t v = s.v - 32768;
  const Channels wy = fraction_lanes(v) >> 8;
  const uint32_t* row0 = texture.texels + (((v >> 16) & texture.mask_y) << texture.width_shift);
  const uint32_t* row1 =
      texture.texels + ((((v >> 16) + 1) & texture.mask_y) << texture.width_shift);
  for (int k = 0; k < columns; k += 2) {
    int x0 = (row.first + k) & texture.mask_x, x1 = (row.first + k + 1) & texture.mask_x;
    Channels pair = mix(widen(texel_pair(row0, x0, x1)), widen(texel_pair(row1, x0, x1)), wy);
    std::memcpy(&row.columns[k], &pair, sizeof pair);
  }
  return true;
}

// Untextured spans, and textured ones on a mixed row, two pixels per step: lanes 0-3 pixel i,
// lanes 4-7 pixel i + 1. MODULATE is off for textures under an opaque white flat colour, where
// texel x diffuse is the texel. Everything is copied to locals first: the colour stores could
// otherwise alias the span's fields and force reloads per pixel.
template <bool TEXTURED, bool GOURAUD, bool BLEND, bool DEPTH_TEST, bool DEPTH_WRITE,
          bool MODULATE>
void fill_pairs(const Span& s, const MixedRow* row) {
  const int count = s.count;
  const int32_t du = s.du;
  int32_t u = s.u - 32768;
  int32_t z = s.z;
  const int32_t dz = s.dz;
  Fixed4 shade = s.shade;
  const Fixed4 shade_step = s.shade_step;
  const uint64_t flat_word = s.flat & 0xFFFFFFFFu;
  const Channels flat = widen(flat_word | flat_word << 32);
  uint32_t* const colour = s.colour;
  uint16_t* const depth_row = s.depth;
  // The fractions of u at pixels i and i + 1, stepping two pixels at a time (the carries out
  // of the low 16 bits belong to the integer part).
  // Two steps in unsigned words: past the span's end, u may leave the int32 range.
  const uint32_t two_steps = 2 * static_cast<uint32_t>(du);
  Channels u_fractions = fraction_pair(u, u + du);
  const Channels u_fraction_step = fraction_pair(two_steps, two_steps);
  // Pixels i and i + 1 (i alone in both halves unless both is set) as two words, i's low.
  auto shade_two = [&](int i, bool both) {
    Channels out = flat;
    if constexpr (GOURAUD) out = shade_pair(shade, both ? shade + shade_step : shade);
    if constexpr (TEXTURED) {
      int32_t u_second = both ? u + du : u;
      int k0 = (u >> 16) - row->first, k1 = (u_second >> 16) - row->first;
      Channels left = pixel_pair(row->columns[k0], row->columns[k1]);
      Channels right = pixel_pair(row->columns[k0 + 1], row->columns[k1 + 1]);
      Channels fractions = both ? u_fractions : fraction_pair(u, u);
      Channels texel = mix(left, right, fractions >> 8);
      // Texel x (diffuse + 1) / 256 keeps a white diffuse exact.
      out = MODULATE ? (texel * (out + 1)) >> 8 : texel;
    }
    if constexpr (BLEND) {
      uint64_t behind = colour[i];
      if (both) {
        std::memcpy(&behind, colour + i, 8);
      } else {
        behind |= behind << 32;
      }
      Channels alpha = __builtin_shufflevector(out, out, 3, 3, 3, 3, 7, 7, 7, 7);
      out = mix(widen(behind), out, alpha + (alpha >> 7));  // weight 0..256
    }
    return narrow_pair(out);
  };
  // Pixel i's colour word and depth, as the depth test decides.
  auto put = [&](int i, uint32_t word) {
    bool visible = true;
    if constexpr (DEPTH_TEST) {
      uint16_t depth = static_cast<uint16_t>(static_cast<uint32_t>(z) >> 15);
      visible = depth <= depth_row[i];
      if constexpr (DEPTH_WRITE) depth_row[i] = visible ? depth : depth_row[i];
      z += dz;
    }
    colour[i] = visible ? word : colour[i];
  };
  if constexpr (DEPTH_WRITE && !DEPTH_TEST) write_depth(depth_row, z, dz, count);
  int i = 0;
  for (; i + 1 < count; i += 2) {
    uint64_t words = shade_two(i, true);
    if constexpr (DEPTH_TEST) {
      put(i, static_cast<uint32_t>(words));
      put(i + 1, static_cast<uint32_t>(words >> 32));
    } else {
      std::memcpy(colour + i, &words, 8);
    }
    if constexpr (TEXTURED) {
      u = static_cast<int32_t>(static_cast<uint32_t>(u) + two_steps);
      u_fractions += u_fraction_step;
    }
    if constexpr (GOURAUD) shade += shade_step + shade_step;
  }
  if (i < count) put(i, static_cast<uint32_t>(shade_two(i, false)));
}

// Textured spans along which v changes, or that read many columns: one bilinear sample of both
// rows per pixel. The same locals and arithmetic as fill_pairs.
template <bool GOURAUD, bool BLEND, bool DEPTH_TEST, bool DEPTH_WRITE, bool MODULATE>
void fill_texels(const Span& s) {
  int32_t z = s.z, u = s.u - 32768, v = s.v - 32768;
  const int32_t dz = s.dz, du = s.du, dv = s.dv;
  Channels u_fraction = fraction_lanes(u), v_fraction = fraction_lanes(v);
  const Channels du_fraction = fraction_lanes(du), dv_fraction = fraction_lanes(dv);
  Fixed4 shade = s.shade;
  const Fixed4 shade_step = s.shade_step;
  uint32_t* const colour = s.colour;
  uint16_t* const depth_row = s.depth;
  const int count = s.count;
  const Sampler texture = sampler_of(*s.texture);
  const Channels flat = widen(s.flat);
  if constexpr (DEPTH_WRITE && !DEPTH_TEST) write_depth(depth_row, z, dz, count);
  for (int i = 0; i < count; ++i) {
    bool visible = true;
    if constexpr (DEPTH_TEST) {
      uint16_t depth = static_cast<uint16_t>(static_cast<uint32_t>(z) >> 15);
      visible = depth <= depth_row[i];
      if constexpr (DEPTH_WRITE) depth_row[i] = visible ? depth : depth_row[i];
    }
    Channels out = flat;
    if constexpr (GOURAUD) {
      Channels halves = reinterpret_cast<Channels>(shade >> 16);  // each channel, then zero
      out = __builtin_shufflevector(halves, halves, 0, 2, 4, 6, 1, 3, 5, 7);
    }
    Channels texel = sample_bilinear(texture, u, v, u_fraction >> 8, v_fraction >> 8);
    out = MODULATE ? (texel * (out + 1)) >> 8 : texel;
    if constexpr (BLEND) {
      Channels alpha = __builtin_shufflevector(out, out, 3, 3, 3, 3, 3, 3, 3, 3);
      out = mix(widen(colour[i]), out, alpha + (alpha >> 7));  // weight 0..256
    }
    uint32_t word = narrow(out) & 0xFFFFFFu;
    colour[i] = visible ? word : colour[i];
    if constexpr (DEPTH_TEST) z += dz;
    if constexpr (GOURAUD) shade += shade_step;
    u += du, v += dv;
    u_fraction += du_fraction, v_fraction += dv_fraction;
  }
}

// One span of one state set.
template <bool TEXTURED, bool GOURAUD, bool BLEND, bool DEPTH_TEST, bool DEPTH_WRITE,
          bool MODULATE>
void fill_span(const Span& s) {
  if constexpr (TEXTURED) {
    MixedRow row;
    if (s.dv == 0 && mix_row(s, row)) {
      fill_pairs<true, GOURAUD, BLEND, DEPTH_TEST, DEPTH_WRITE, MODULATE>(s, &row);
    } else {
      fill_texels<GOURAUD, BLEND, DEPTH_TEST, DEPTH_WRITE, MODULATE>(s);
    }
  } else {
    fill_pairs<false, GOURAUD, BLEND, DEPTH_TEST, DEPTH_WRITE, MODULATE>(s, nullptr);
  }
}

template <int FLAGS>
constexpr SpanFunction span_for() {
  return fill_span<(FLAGS & 1) != 0, (FLAGS & 2) != 0, (FLAGS & 4) != 0, (FLAGS & 8) != 0,
                   (FLAGS & 16) != 0, (FLAGS & 32) != 0>;
}

template <int... FLAGS>
constexpr auto make_span_table(std::integer_sequence<int, FLAGS...>) {
  return std::array<SpanFunction, sizeof...(FLAGS)>{span_for<FLAGS>()...};
}

// Indexed by textured | gouraud << 1 | blend << 2 | depth test << 3 | depth write << 4 |
// modulate << 5.
constexpr auto SPAN_TABLE = make_span_table(std::make_integer_sequence<int, 64>{});

int64_t ceil_div(int64_t numerator, int64_t denominator) {  // denominator > 0
  return numerator >= 0 ? (numerator + denominator - 1) / denominator
                        : -((-numerator) / denominator);
}

int64_t floor_div(int64_t numerator, int64_t denominator) {  // denominator > 0
  return numerator >= 0 ? numerator / denominator : -((-numerator + denominator - 1) / denominator);
}

struct Edge {
  int64_t x0, y0, dx, dy;  // subpixels, dy > 0 wherever the edge is walked
};

// Walks an edge down the scanlines, keeping the first pixel column whose centre lies on or right
// of it exact with a remainder instead of a division per scanline.
struct EdgeWalker {
  int64_t column;     // ceil(x) on the current scanline
  int64_t remainder;  // column * denominator - numerator, in 0..denominator - 1
  int64_t denominator, step_columns, step_remainder;
};

EdgeWalker walk_from(const Edge& e, int64_t y_sub) {
  int64_t denominator = e.dy * SUBPIXEL;
  int64_t numerator = e.x0 * e.dy + (y_sub - e.y0) * e.dx;
  int64_t column = ceil_div(numerator, denominator);
  int64_t step = SUBPIXEL * e.dx;  // numerator change per scanline
  int64_t step_columns = floor_div(step, denominator);
  return {column, column * denominator - numerator, denominator, step_columns,
          step - step_columns * denominator};
}

void advance(EdgeWalker& w) {
  w.column += w.step_columns;
  w.remainder -= w.step_remainder;
  if (w.remainder < 0) {
    w.remainder += w.denominator;
    w.column += 1;
  }
}

using Float4 = float __attribute__((vector_size(16)));

// The four colour planes side by side (blue, green, red, alpha), so that each span starts its
// colours with a few vector operations.
struct ColourPlanes {
  Float4 at_origin, per_x, per_y;
  Fixed4 step;
};

// a + dx * x + dy * y over the triangle, in the attribute's fixed-point units; step is dx
// rounded, the change from one pixel to the next along a span.
struct Plane {
  double at_origin, per_x, per_y;
  int32_t step;
  double at(double x, double y) const { return at_origin + per_x * x + per_y * y; }
};

struct Snapped {
  int64_t x, y;
  const RasterVertex* vertex;
};

bool usable(const RasterVertex& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::fabs(v.x) < RASTER_GUARD_BAND &&
         std::fabs(v.y) < RASTER_GUARD_BAND;
}

double finite_or_zero(float value) { return std::isfinite(value) ? value : 0.0; }

int32_t clamp_fixed(double value, double low, double high) {
  return static_cast<int32_t>(std::clamp(value, low, high));
}

// The per-pixel step of an attribute across a span: the plane's own, unless it would leave
// low..high before the span ends, then one that ends on the bound.
int32_t span_step(int32_t start, int32_t step, int count, double low, double high) {
  double end = static_cast<double>(start) + static_cast<double>(step) * (count - 1);
  if (end >= low && end <= high) return step;
  double bound = end < low ? low : high;
  return static_cast<int32_t>((static_cast<int64_t>(bound) - start) / (count - 1));
}

}  // namespace

void raster_triangle(const RasterTarget& target, const RasterState& state, const RasterVertex& a,
                     const RasterVertex& b, const RasterVertex& c, uint32_t flat_diffuse) {
  if (!usable(a) || !usable(b) || !usable(c)) return;
  Snapped v[3];
  const RasterVertex* source[3] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    v[i] = {std::lrint(source[i]->x * SUBPIXEL), std::lrint(source[i]->y * SUBPIXEL), source[i]};
  }
  // Top to bottom.
  if (v[1].y < v[0].y) std::swap(v[0], v[1]);
  if (v[2].y < v[1].y) std::swap(v[1], v[2]);
  if (v[1].y < v[0].y) std::swap(v[0], v[1]);
  int64_t cross = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
  if (cross == 0) return;

  int y_begin = static_cast<int>(std::max<int64_t>(ceil_div(v[0].y, SUBPIXEL), state.clip_y0));
  int y_end = static_cast<int>(std::min<int64_t>(ceil_div(v[2].y, SUBPIXEL), state.clip_y1));
  if (y_begin >= y_end) return;

  // Attribute planes over the snapped positions, relative to the top vertex.
  double x0 = static_cast<double>(v[0].x) / SUBPIXEL, y0 = static_cast<double>(v[0].y) / SUBPIXEL;
  double ex1 = static_cast<double>(v[1].x) / SUBPIXEL - x0;
  double ey1 = static_cast<double>(v[1].y) / SUBPIXEL - y0;
  double ex2 = static_cast<double>(v[2].x) / SUBPIXEL - x0;
  double ey2 = static_cast<double>(v[2].y) / SUBPIXEL - y0;
  double inverse_area = 1.0 / (ex1 * ey2 - ex2 * ey1);
  auto plane = [&](double f0, double f1, double f2) {
    double d1 = f1 - f0, d2 = f2 - f0;
    double per_x = (d1 * ey2 - d2 * ey1) * inverse_area;
    // Clamped so that a needle-thin triangle's huge gradient still converts.
    return Plane{f0, per_x, (d2 * ex1 - d1 * ex2) * inverse_area,
                 static_cast<int32_t>(std::clamp(per_x, -2147483647.0, 2147483647.0))};
  };
  auto channel = [&](int shift) {
    auto value = [&](int i) { return ((v[i].vertex->diffuse >> shift) & 255) * COLOUR_FIXED; };
    return plane(value(0), value(1), value(2));
  };
  auto depth_of = [&](int i) {
    double z = finite_or_zero(v[i].vertex->z);
    return std::clamp(z, 0.0, 1.0) * DEPTH_FIXED;
  };
  Plane z_plane{};
  if (state.depth_test || state.depth_write) z_plane = plane(depth_of(0), depth_of(1), depth_of(2));
  // One colour on all three vertices interpolates to itself: take the cheaper flat loop.
  bool gouraud = state.gouraud && !(a.diffuse == b.diffuse && b.diffuse == c.diffuse);
  if (state.gouraud && !gouraud) flat_diffuse = a.diffuse;
  ColourPlanes colour_planes{};
  for (int lane = 0; gouraud && lane < 4; ++lane) {
    Plane p = channel(8 * lane);
    colour_planes.at_origin[lane] = static_cast<float>(p.at_origin + 32768.0);  // rounded
    colour_planes.per_x[lane] = static_cast<float>(p.per_x);
    colour_planes.per_y[lane] = static_cast<float>(p.per_y);
    colour_planes.step[lane] = p.step;
  }
  Plane u_plane{}, v_plane{};
  const RasterTexture* texture = state.texture;
  if (texture) {
    // Wrapping repeats every whole texture, so shift u and v to start inside the first copy.
    auto texel_plane = [&](float RasterVertex::*field, int size) {
      double t[3];
      for (int i = 0; i < 3; ++i) t[i] = finite_or_zero(v[i].vertex->*field);
      double base = std::floor(std::min({t[0], t[1], t[2]}));
      for (double& value : t) value = std::min((value - base) * size, TEXEL_LIMIT) * TEXEL_FIXED;
      return plane(t[0], t[1], t[2]);
    };
    u_plane = texel_plane(&RasterVertex::u, texture->width);
    v_plane = texel_plane(&RasterVertex::v, texture->height);
  }

  int flags = (texture ? 1 : 0) | (gouraud ? 2 : 0) | (state.blend ? 4 : 0) |
              (state.depth_test ? 8 : 0) | (state.depth_write ? 16 : 0) |
              (gouraud || flat_diffuse != 0xFFFFFFFFu ? 32 : 0);
  SpanFunction fill = SPAN_TABLE[flags];
  bool middle_right = cross > 0;
  Edge long_edge{v[0].x, v[0].y, v[2].x - v[0].x, v[2].y - v[0].y};
  Edge upper{v[0].x, v[0].y, v[1].x - v[0].x, v[1].y - v[0].y};
  Edge lower{v[1].x, v[1].y, v[2].x - v[1].x, v[2].y - v[1].y};

  Span span{};
  span.texture = texture;
  span.flat = flat_diffuse;
  // Flat rectangles and strips keep one depth: their spans share its start and a zero step.
  bool depth_varies = false;
  if (state.depth_test || state.depth_write) {
    depth_varies = z_plane.per_x != 0.0 || z_plane.per_y != 0.0;
    span.z = clamp_fixed(z_plane.at_origin + 16384.0, 0.0, DEPTH_FIXED);
  }
  int64_t first_sub = static_cast<int64_t>(y_begin) * SUBPIXEL;
  EdgeWalker long_walk = walk_from(long_edge, first_sub);
  bool on_upper = first_sub < v[1].y;
  EdgeWalker short_walk = walk_from(on_upper ? upper : lower, first_sub);
  for (int y = y_begin; y < y_end; ++y, advance(long_walk), advance(short_walk)) {
    int64_t y_sub = static_cast<int64_t>(y) * SUBPIXEL;
    if (on_upper && y_sub >= v[1].y) {
      on_upper = false;
      short_walk = walk_from(lower, y_sub);
    }
    int64_t left = middle_right ? long_walk.column : short_walk.column;
    int64_t right = middle_right ? short_walk.column : long_walk.column;
    int64_t x_begin = std::max<int64_t>(left, state.clip_x0);
    int64_t x_end = std::min<int64_t>(right, state.clip_x1);
    if (x_begin >= x_end) continue;

    int count = static_cast<int>(x_end - x_begin);
    double px0 = static_cast<double>(x_begin) - x0;
    double py = y - y0;
    // A plane that does not change along x (depth down a neck in perspective, v across an
    // upright rectangle) needs neither its x term, which adds a zero, nor a step.
    auto setup = [&](const Plane& p, double low, double high, double round, int32_t& start,
                     int32_t& step) __attribute__((always_inline)) {
      if (p.per_x == 0.0) {
        start = clamp_fixed(p.at_origin + p.per_y * py + round, low, high);
        step = 0;
        return;
      }
      start = clamp_fixed(p.at(px0, py) + round, low, high);
      step = count > 1 ? span_step(start, p.step, count, low, high) : 0;
    };
    if (depth_varies) setup(z_plane, 0.0, DEPTH_FIXED, 16384.0, span.z, span.dz);
    if (gouraud) {
      const float top = 255.0f * 65536.0f + 65535.0f;
      const ColourPlanes& cp = colour_planes;
      Float4 start = cp.at_origin + cp.per_x * static_cast<float>(px0) +
                     cp.per_y * static_cast<float>(py);
      start = start < 0.0f ? 0.0f : start;
      start = start > top ? top : start;
      span.shade = __builtin_convertvector(start, Fixed4);
      span.shade_step = cp.step;
      if (count > 1) {
        Float4 end = start + cp.per_x * static_cast<float>(count - 1);
        Fixed4 outside = (end < 0.0f) | (end > top);  // all ones in lanes that leave the range
        if (outside[0] | outside[1] | outside[2] | outside[3]) {
          for (int lane = 0; lane < 4; ++lane) {
            span.shade_step[lane] =
                span_step(span.shade[lane], cp.step[lane], count, 0.0, static_cast<double>(top));
          }
        }
      } else {
        span.shade_step = Fixed4{};
      }
    }
    if (texture) {
      double top = TEXEL_LIMIT * TEXEL_FIXED;
      setup(u_plane, -TEXEL_FIXED, top, 0.0, span.u, span.du);
      setup(v_plane, -TEXEL_FIXED, top, 0.0, span.v, span.dv);
    }
    span.colour = target.colour + static_cast<int64_t>(y) * target.width + x_begin;
    span.depth = target.depth + static_cast<int64_t>(y) * target.width + x_begin;
    // The next scanline's pixels are usually a cache miss away; start fetching them now.
    if (y + 1 < y_end) {
      __builtin_prefetch(span.colour + target.width, 1);
      if (state.depth_test || state.depth_write) __builtin_prefetch(span.depth + target.width, 1);
    }
    span.count = count;
    fill(span);
  }
}

void raster_clear(const RasterTarget& target, int x0, int y0, int x1, int y1, bool clear_colour,
                  uint32_t colour, bool clear_depth, uint16_t depth) {
  if (x0 >= x1 || y0 >= y1) return;
  // The first row is filled word by word, the others copied from it at memory speed.
  size_t width = static_cast<size_t>(x1 - x0);
  uint32_t* colour_row = target.colour + static_cast<int64_t>(y0) * target.width + x0;
  uint16_t* depth_row = target.depth + static_cast<int64_t>(y0) * target.width + x0;
  if (clear_colour) std::fill(colour_row, colour_row + width, colour & 0xFFFFFFu);
  if (clear_depth) std::fill(depth_row, depth_row + width, depth);
  for (int y = y0 + 1; y < y1; ++y) {
    int64_t offset = static_cast<int64_t>(y - y0) * target.width;
    if (clear_colour) std::memcpy(colour_row + offset, colour_row, width * sizeof(uint32_t));
    if (clear_depth) std::memcpy(depth_row + offset, depth_row, width * sizeof(uint16_t));
  }
}
