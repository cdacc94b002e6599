// The software rasterizer: exact fixed-point edge walking, one specialised span loop per state set.
#include "platform/d3d9/soft_raster.h"

#include <algorithm>
#include <array>
#include <cmath>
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

struct Span {
  uint32_t* colour;
  uint16_t* depth;
  int count;
  int32_t z, dz;
  int32_t r, g, b, a, dr, dg, db, da;
  int32_t u, v, du, dv;
  uint32_t flat;
  const RasterTexture* texture;
};

using SpanFunction = void (*)(const Span&);

// Linear blend of two ARGB words, weight 0..255 towards b; two channels per multiply.
inline uint32_t lerp_argb(uint32_t a, uint32_t b, uint32_t weight) {
  uint32_t keep = 256 - weight;
  uint32_t rb = (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight) >> 8) & 0xFF00FFu;
  uint32_t ag = (((a >> 8) & 0xFF00FFu) * keep + ((b >> 8) & 0xFF00FFu) * weight) & 0xFF00FF00u;
  return rb | ag;
}

inline uint32_t sample_bilinear(const RasterTexture& texture, int32_t u_fixed, int32_t v_fixed) {
  int32_t su = u_fixed - 32768;  // texel centres sit at half texels
  int32_t sv = v_fixed - 32768;
  int ix = su >> 16;
  int iy = sv >> 16;
  uint32_t fx = (static_cast<uint32_t>(su) >> 8) & 255;
  uint32_t fy = (static_cast<uint32_t>(sv) >> 8) & 255;
  int mask_x = texture.width - 1;
  int mask_y = texture.height - 1;
  int x0 = ix & mask_x;
  int x1 = (ix + 1) & mask_x;
  const uint32_t* row0 = texture.texels + (iy & mask_y) * texture.width;
  const uint32_t* row1 = texture.texels + ((iy + 1) & mask_y) * texture.width;
  return lerp_argb(lerp_argb(row0[x0], row0[x1], fx), lerp_argb(row1[x0], row1[x1], fx), fy);
}

template <bool TEXTURED, bool GOURAUD, bool BLEND, bool DEPTH_TEST, bool DEPTH_WRITE>
void fill_span(const Span& s) {
  int32_t z = s.z, r = s.r, g = s.g, b = s.b, a = s.a, u = s.u, v = s.v;
  uint32_t flat_r = (s.flat >> 16) & 255, flat_g = (s.flat >> 8) & 255, flat_b = s.flat & 255;
  uint32_t flat_a = s.flat >> 24;
  for (int i = 0; i < s.count; ++i) {
    bool visible = true;
    if constexpr (DEPTH_TEST || DEPTH_WRITE) {
      uint16_t depth = static_cast<uint16_t>(static_cast<uint32_t>(z) >> 15);
      if constexpr (DEPTH_TEST) visible = depth <= s.depth[i];
      if constexpr (DEPTH_WRITE) {
        if (visible) s.depth[i] = depth;
      }
    }
    if (visible) {
      uint32_t cr, cg, cb, ca;
      if constexpr (GOURAUD) {
        cr = static_cast<uint32_t>(r) >> 16;
        cg = static_cast<uint32_t>(g) >> 16;
        cb = static_cast<uint32_t>(b) >> 16;
        ca = static_cast<uint32_t>(a) >> 16;
      } else {
        cr = flat_r, cg = flat_g, cb = flat_b, ca = flat_a;
      }
      if constexpr (TEXTURED) {
        uint32_t t = sample_bilinear(*s.texture, u, v);
        cr = (((t >> 16) & 255) * (cr + 1)) >> 8;
        cg = (((t >> 8) & 255) * (cg + 1)) >> 8;
        cb = ((t & 255) * (cb + 1)) >> 8;
        ca = ((t >> 24) * (ca + 1)) >> 8;
      }
      uint32_t out = (cr << 16) | (cg << 8) | cb;
      if constexpr (BLEND) out = lerp_argb(s.colour[i], out, ca + (ca >> 7)) & 0xFFFFFFu;
      s.colour[i] = out;
    }
    if constexpr (DEPTH_TEST || DEPTH_WRITE) z += s.dz;
    if constexpr (GOURAUD) r += s.dr, g += s.dg, b += s.db, a += s.da;
    if constexpr (TEXTURED) u += s.du, v += s.dv;
  }
}

template <int FLAGS>
constexpr SpanFunction span_for() {
  return fill_span<(FLAGS & 1) != 0, (FLAGS & 2) != 0, (FLAGS & 4) != 0, (FLAGS & 8) != 0,
                   (FLAGS & 16) != 0>;
}

template <int... FLAGS>
constexpr auto make_span_table(std::integer_sequence<int, FLAGS...>) {
  return std::array<SpanFunction, sizeof...(FLAGS)>{span_for<FLAGS>()...};
}

// Indexed by textured | gouraud << 1 | blend << 2 | depth test << 3 | depth write << 4.
constexpr auto SPAN_TABLE = make_span_table(std::make_integer_sequence<int, 32>{});

int64_t ceil_div(int64_t numerator, int64_t denominator) {  // denominator > 0
  return numerator >= 0 ? (numerator + denominator - 1) / denominator
                        : -((-numerator) / denominator);
}

struct Edge {
  int64_t x0, y0, dx, dy;  // subpixels, dy > 0 wherever the edge is walked
};

// First pixel column whose centre lies on or right of the edge at scanline centre y_sub.
int64_t edge_column(const Edge& e, int64_t y_sub) {
  return ceil_div(e.x0 * e.dy + (y_sub - e.y0) * e.dx, e.dy * SUBPIXEL);
}

// a + dx * x + dy * y over the triangle, in the attribute's fixed-point units.
struct Plane {
  double at_origin, per_x, per_y;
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

int32_t span_step(int32_t start, int32_t end, int count) {
  return count > 1 ? static_cast<int32_t>((static_cast<int64_t>(end) - start) / (count - 1)) : 0;
}

}  // namespace

uint32_t raster_sample(const RasterTexture& texture, int32_t u_fixed, int32_t v_fixed) {
  return sample_bilinear(texture, u_fixed, v_fixed);
}

void raster_triangle(const RasterTarget& target, const RasterState& state, const RasterVertex& a,
                     const RasterVertex& b, const RasterVertex& c, uint32_t flat_diffuse) {
  if (!usable(a) || !usable(b) || !usable(c)) return;
  Snapped v[3];
  const RasterVertex* source[3] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    v[i] = {std::lrint(source[i]->x * SUBPIXEL), std::lrint(source[i]->y * SUBPIXEL), source[i]};
  }
  std::sort(v, v + 3, [](const Snapped& p, const Snapped& q) { return p.y < q.y; });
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
  double area = ex1 * ey2 - ex2 * ey1;
  auto plane = [&](double f0, double f1, double f2) {
    double d1 = f1 - f0, d2 = f2 - f0;
    return Plane{f0, (d1 * ey2 - d2 * ey1) / area, (d2 * ex1 - d1 * ex2) / area};
  };
  auto channel = [&](int shift) {
    auto value = [&](int i) { return ((v[i].vertex->diffuse >> shift) & 255) * COLOUR_FIXED; };
    return plane(value(0), value(1), value(2));
  };
  auto depth_of = [&](int i) {
    double z = finite_or_zero(v[i].vertex->z);
    return std::clamp(z, 0.0, 1.0) * DEPTH_FIXED;
  };
  Plane z_plane = plane(depth_of(0), depth_of(1), depth_of(2));
  Plane r_plane = channel(16), g_plane = channel(8), b_plane = channel(0), a_plane = channel(24);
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

  int flags = (texture ? 1 : 0) | (state.gouraud ? 2 : 0) | (state.blend ? 4 : 0) |
              (state.depth_test ? 8 : 0) | (state.depth_write ? 16 : 0);
  SpanFunction fill = SPAN_TABLE[flags];
  bool middle_right = cross > 0;
  Edge long_edge{v[0].x, v[0].y, v[2].x - v[0].x, v[2].y - v[0].y};
  Edge upper{v[0].x, v[0].y, v[1].x - v[0].x, v[1].y - v[0].y};
  Edge lower{v[1].x, v[1].y, v[2].x - v[1].x, v[2].y - v[1].y};

  Span span{};
  span.texture = texture;
  span.flat = flat_diffuse;
  for (int y = y_begin; y < y_end; ++y) {
    int64_t y_sub = static_cast<int64_t>(y) * SUBPIXEL;
    const Edge& short_edge = y_sub < v[1].y ? upper : lower;
    const Edge& left = middle_right ? long_edge : short_edge;
    const Edge& right = middle_right ? short_edge : long_edge;
    int64_t x_begin = std::max<int64_t>(edge_column(left, y_sub), state.clip_x0);
    int64_t x_end = std::min<int64_t>(edge_column(right, y_sub), state.clip_x1);
    if (x_begin >= x_end) continue;

    int count = static_cast<int>(x_end - x_begin);
    double px0 = static_cast<double>(x_begin) - x0, px1 = static_cast<double>(x_end - 1) - x0;
    double py = y - y0;
    auto setup = [&](const Plane& p, double low, double high, double round, int32_t& start,
                     int32_t& step) {
      start = clamp_fixed(p.at(px0, py) + round, low, high);
      step = span_step(start, clamp_fixed(p.at(px1, py) + round, low, high), count);
    };
    if (state.depth_test || state.depth_write) {
      setup(z_plane, 0.0, DEPTH_FIXED, 16384.0, span.z, span.dz);
    }
    if (state.gouraud) {
      double top = 255.0 * COLOUR_FIXED + 65535.0;
      setup(r_plane, 0.0, top, 32768.0, span.r, span.dr);
      setup(g_plane, 0.0, top, 32768.0, span.g, span.dg);
      setup(b_plane, 0.0, top, 32768.0, span.b, span.db);
      setup(a_plane, 0.0, top, 32768.0, span.a, span.da);
    }
    if (texture) {
      double top = TEXEL_LIMIT * TEXEL_FIXED;
      setup(u_plane, -TEXEL_FIXED, top, 0.0, span.u, span.du);
      setup(v_plane, -TEXEL_FIXED, top, 0.0, span.v, span.dv);
    }
    span.colour = target.colour + static_cast<int64_t>(y) * target.width + x_begin;
    span.depth = target.depth + static_cast<int64_t>(y) * target.width + x_begin;
    span.count = count;
    fill(span);
  }
}

void raster_clear(const RasterTarget& target, int x0, int y0, int x1, int y1, bool clear_colour,
                  uint32_t colour, bool clear_depth, uint16_t depth) {
  for (int y = y0; y < y1; ++y) {
    int64_t row = static_cast<int64_t>(y) * target.width;
    if (clear_colour) std::fill(target.colour + row + x0, target.colour + row + x1, colour & 0xFFFFFFu);
    if (clear_depth) std::fill(target.depth + row + x0, target.depth + row + x1, depth);
  }
}
