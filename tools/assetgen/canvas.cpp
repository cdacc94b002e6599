// Float RGBA drawing surface of the asset generator: shapes, noise, resampling and palettes.
#include "tools/assetgen/canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

// Draws into a grid of float pixels and reduces finished pictures to palettes. The shape routines
// clip a bounding box to the canvas, test pixel centres inside it and hand the hits to blend,
// which composites them; add_glow writes pixels directly instead. Text goes through blend too,
// with glyph coverage from FreeType faces that stay open for reuse by later calls. The noise
// functions rest on one integer hash, so equal coordinates and seeds repeat. median_cut and
// nearest_index both compare colours in the 8-bit form that pack_rgb makes.
Rgba rgb(uint32_t hex, float alpha) {
  return {((hex >> 16) & 255) / 255.0f, ((hex >> 8) & 255) / 255.0f, (hex & 255) / 255.0f, alpha};
}

Rgba mix(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

Rgba scale(Rgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

Canvas canvas_make(int w, int h, Rgba fill) {
  Canvas c;
  c.w = w;
  c.h = h;
  c.px.assign(static_cast<size_t>(w) * h, fill);
  return c;
}

// Pixels outside the canvas are dropped here, so callers such as the text code may run past an
// edge without clipping.
void blend(Canvas& c, int x, int y, Rgba s, float coverage) {
  if (x < 0 || y < 0 || x >= c.w || y >= c.h) return;
  float sa = std::clamp(s.a * coverage, 0.0f, 1.0f);
  if (sa <= 0) return;
  Rgba& d = c.at(x, y);
  float oa = sa + d.a * (1 - sa);
  if (oa <= 0) {
    d = {0, 0, 0, 0};
    return;
  }
  // Both colours are weighted by their alpha, then divided by the new alpha to return to straight
  // colour. White at coverage 0.5 over a clear pixel gives sa = oa = 0.5 and stays pure white at
  // alpha 0.5; over opaque black it gives 0.5 grey at alpha 1.
  d.r = (s.r * sa + d.r * d.a * (1 - sa)) / oa;
  d.g = (s.g * sa + d.g * d.a * (1 - sa)) / oa;
  d.b = (s.b * sa + d.b * d.a * (1 - sa)) / oa;
  d.a = oa;
}

void shade_rect(Canvas& c, float x0, float y0, float x1, float y1, const Shader& shader) {
  int ix0 = std::max(0, static_cast<int>(std::floor(x0)));
  int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
  int ix1 = std::min(c.w, static_cast<int>(std::ceil(x1)));
  int iy1 = std::min(c.h, static_cast<int>(std::ceil(y1)));
  for (int y = iy0; y < iy1; ++y) {
    float py = y + 0.5f;
    // The floor and ceil bounds only pick candidates; this half-open test decides, so rectangles
    // that share an edge do not both paint the same pixel. With x from 1.5 to 3.5, pixel 1 (centre
    // 1.5) is in and pixel 3 (centre 3.5) is out.
    if (py < y0 || py >= y1) continue;
    for (int x = ix0; x < ix1; ++x) {
      float px = x + 0.5f;
      if (px < x0 || px >= x1) continue;
      blend(c, x, y, shader(px, py));
    }
  }
}

void fill_rect(Canvas& c, float x0, float y0, float x1, float y1, Rgba colour) {
  shade_rect(c, x0, y0, x1, y1, [&](float, float) { return colour; });
}

void shade_ellipse(Canvas& c, float cx, float cy, float rx, float ry, const Shader& shader) {
  // The radii are divisors below, so an empty ellipse has to leave before the loop.
  if (rx <= 0 || ry <= 0) return;
  int ix0 = std::max(0, static_cast<int>(std::floor(cx - rx)));
  int iy0 = std::max(0, static_cast<int>(std::floor(cy - ry)));
  int ix1 = std::min(c.w, static_cast<int>(std::ceil(cx + rx)) + 1);
  int iy1 = std::min(c.h, static_cast<int>(std::ceil(cy + ry)) + 1);
  for (int y = iy0; y < iy1; ++y) {
    for (int x = ix0; x < ix1; ++x) {
      float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
      if (dx * dx + dy * dy <= 1.0f) blend(c, x, y, shader(x + 0.5f, y + 0.5f));
    }
  }
}

void fill_ellipse(Canvas& c, float cx, float cy, float rx, float ry, Rgba colour) {
  shade_ellipse(c, cx, cy, rx, ry, [&](float, float) { return colour; });
}

void fill_ring(Canvas& c, float cx, float cy, float r_in, float r_out, Rgba colour) {
  int ix0 = std::max(0, static_cast<int>(std::floor(cx - r_out)));
  int iy0 = std::max(0, static_cast<int>(std::floor(cy - r_out)));
  int ix1 = std::min(c.w, static_cast<int>(std::ceil(cx + r_out)) + 1);
  int iy1 = std::min(c.h, static_cast<int>(std::ceil(cy + r_out)) + 1);
  for (int y = iy0; y < iy1; ++y) {
    for (int x = ix0; x < ix1; ++x) {
      float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
      float d = std::sqrt(dx * dx + dy * dy);
      // Both limits are inclusive, and an inner radius of 0 gives a full disc.
      if (d >= r_in && d <= r_out) blend(c, x, y, colour);
    }
  }
}

void shade_polygon(Canvas& c, const std::vector<float>& xy, const Shader& shader) {
  // Points are x, y pairs; an odd trailing value is ignored.
  size_t n = xy.size() / 2;
  if (n < 3) return;
  float minx = xy[0], maxx = xy[0], miny = xy[1], maxy = xy[1];
  for (size_t i = 0; i < n; ++i) {
    minx = std::min(minx, xy[2 * i]);
    maxx = std::max(maxx, xy[2 * i]);
    miny = std::min(miny, xy[2 * i + 1]);
    maxy = std::max(maxy, xy[2 * i + 1]);
  }
  int iy0 = std::max(0, static_cast<int>(std::floor(miny)));
  int iy1 = std::min(c.h, static_cast<int>(std::ceil(maxy)) + 1);
  int ix0 = std::max(0, static_cast<int>(std::floor(minx)));
  int ix1 = std::min(c.w, static_cast<int>(std::ceil(maxx)) + 1);
  for (int y = iy0; y < iy1; ++y) {
    float py = y + 0.5f;
    for (int x = ix0; x < ix1; ++x) {
      float px = x + 0.5f;
      bool inside = false;
      // j trails i and starts at the last vertex, so the closing edge is tested without repeating
      // the first point in the list.
      for (size_t i = 0, j = n - 1; i < n; j = i++) {
        float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
        // Even-odd rule: each edge crossed to the right of the centre flips the state, so doubly
        // covered areas become holes. Comparing both ends with the same strict test counts a
        // vertex lying on the scan line once and skips horizontal edges, which also keeps yj - yi
        // from being zero in the division.
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
      }
      if (inside) blend(c, x, y, shader(px, py));
    }
  }
}

void fill_polygon(Canvas& c, const std::vector<float>& xy, Rgba colour) {
  shade_polygon(c, xy, [&](float, float) { return colour; });
}

void draw_line(Canvas& c, float x0, float y0, float x1, float y1, float width, Rgba colour) {
  float r = width / 2;
  int ix0 = std::max(0, static_cast<int>(std::floor(std::min(x0, x1) - r)));
  int iy0 = std::max(0, static_cast<int>(std::floor(std::min(y0, y1) - r)));
  int ix1 = std::min(c.w, static_cast<int>(std::ceil(std::max(x0, x1) + r)) + 1);
  int iy1 = std::min(c.h, static_cast<int>(std::ceil(std::max(y0, y1) + r)) + 1);
  float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  for (int y = iy0; y < iy1; ++y) {
    for (int x = ix0; x < ix1; ++x) {
      float px = x + 0.5f - x0, py = y + 0.5f - y0;
      // t is the nearest point along the segment. Clamping it to 0..1 gives round ends, and a
      // zero-length line becomes a dot of the given width. For a line from (0, 0) to (10, 0), a
      // centre at (12, 0.5) has t = 1.2, clamped to 1, and is measured from the end point.
      float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0.0f;
      float ex = px - t * dx, ey = py - t * dy;
      if (ex * ex + ey * ey <= r * r) blend(c, x, y, colour);
    }
  }
}

void add_glow(Canvas& c, float cx, float cy, float radius, Rgba colour, float strength) {
  int ix0 = std::max(0, static_cast<int>(cx - radius)), iy0 = std::max(0, static_cast<int>(cy - radius));
  int ix1 = std::min(c.w, static_cast<int>(cx + radius) + 1);
  int iy1 = std::min(c.h, static_cast<int>(cy + radius) + 1);
  for (int y = iy0; y < iy1; ++y) {
    for (int x = ix0; x < ix1; ++x) {
      float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
      float d = std::sqrt(dx * dx + dy * dy) / radius;
      if (d >= 1) continue;
      // At half the radius with strength 1 this is 0.25. The alpha of the glow colour plays no
      // part.
      float k = (1 - d) * (1 - d) * strength;
      Rgba& p = c.at(x, y);
      p.r = std::min(1.0f, p.r + colour.r * k);
      p.g = std::min(1.0f, p.g + colour.g * k);
      p.b = std::min(1.0f, p.b + colour.b * k);
      // Alpha rises along with the colour, so a glow also shows on a transparent canvas.
      p.a = std::min(1.0f, p.a + k);
    }
  }
}

float hash01(int x, int y, int seed) {
  // The casts to unsigned make negative coordinates valid input and let the products wrap with
  // defined behaviour.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // 24 bits fit a float exactly, so the largest result stays just below 1 instead of rounding up
  // to it.
  return (h & 0xFFFFFF) / 16777216.0f;
}

float value_noise(float x, float y, int seed) {
  // floor, not a plain cast, keeps the cells even across zero: -0.3 belongs to cell -1 with
  // fraction 0.7.
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float fx = x - xi, fy = y - yi;
  // Smoothstep flattens the slope at the cell borders, which hides the lattice; a fraction of 0.25
  // becomes 0.15625.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = hash01(xi, yi, seed), b = hash01(xi + 1, yi, seed);
  float c = hash01(xi, yi + 1, seed), d = hash01(xi + 1, yi + 1, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

float fbm(float x, float y, int octaves, int seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    // The seed shifts per octave so that the layers do not repeat one pattern at different sizes.
    sum += value_noise(x, y, seed + i * 17) * amp;
    norm += amp;
    x *= 2.03f;
    y *= 2.03f;
    amp *= 0.5f;
  }
  // Dividing by the summed amplitudes keeps the range of value_noise: three octaves add up to
  // 0.875. There must be at least one octave, or this is 0 / 0.
  return sum / norm;
}

Canvas resample(const Canvas& src, int w, int h) {
  Canvas out = canvas_make(w, h, {0, 0, 0, 0});
  // Source pixels per output pixel. Shrinking 3 columns to 2 gives 1.5, so output column 0 takes
  // source column 0 with weight 1 and column 1 with weight 0.5.
  float sx = static_cast<float>(src.w) / w, sy = static_cast<float>(src.h) / h;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Box of the source covered by this output pixel, with fractional edge weights.
      float fx0 = x * sx, fx1 = (x + 1) * sx, fy0 = y * sy, fy1 = (y + 1) * sy;
      double r = 0, g = 0, b = 0, a = 0, wsum = 0;
      for (int yy = static_cast<int>(fy0); yy < src.h && yy < fy1; ++yy) {
        float wy = std::min(fy1, yy + 1.0f) - std::max(fy0, static_cast<float>(yy));
        if (wy <= 0) continue;
        for (int xx = static_cast<int>(fx0); xx < src.w && xx < fx1; ++xx) {
          float wx = std::min(fx1, xx + 1.0f) - std::max(fx0, static_cast<float>(xx));
          if (wx <= 0) continue;
          const Rgba& p = src.at(xx, yy);
          double k = wx * wy;
          r += p.r * p.a * k;
          g += p.g * p.a * k;
          b += p.b * p.a * k;
          a += p.a * k;
          wsum += k;
        }
      }
      // A fully transparent box keeps the clear fill of canvas_make, and the division by a is
      // avoided.
      if (wsum <= 0 || a <= 0) continue;
      // Colour is divided by the alpha sum and alpha by the area. Half opaque red and half clear
      // gives r = 0.5, a = 0.5, wsum = 1: pure red at alpha 0.5.
      out.at(x, y) = {static_cast<float>(r / a), static_cast<float>(g / a),
                      static_cast<float>(b / a), static_cast<float>(a / wsum)};
    }
  }
  return out;
}

static FT_Library ft_library() {
  static FT_Library lib = nullptr;
  if (!lib && FT_Init_FreeType(&lib) != 0) {
    std::fprintf(stderr, "assetgen: FreeType does not start\n");
    std::exit(1);
  }
  return lib;
}

// Returns a face cached by file path. The cache keeps ownership, so callers must not free it.
static FT_Face ft_face(const char* file, int pixel_height) {
  static std::vector<std::pair<std::string, FT_Face>> faces;
  FT_Face face = nullptr;
  for (auto& f : faces)
    if (f.first == file) face = f.second;
  if (!face) {
    if (FT_New_Face(ft_library(), file, 0, &face) != 0) {
      std::fprintf(stderr, "assetgen: cannot open font %s\n", file);
      std::exit(1);
    }
    faces.emplace_back(file, face);
  }
  // The size is state of the shared face, so it is set on cache hits too; another height may have
  // been used since.
  FT_Set_Pixel_Sizes(face, 0, pixel_height);
  return face;
}

float measure_text_ft(const char* font_file, int pixel_height, const char* text) {
  FT_Face face = ft_face(font_file, pixel_height);
  float pen = 0;
  for (const char* p = text; *p; ++p) {
    // One byte is one character code. The cast keeps bytes above 127 from turning negative.
    if (FT_Load_Char(face, static_cast<unsigned char>(*p), FT_LOAD_DEFAULT) != 0) continue;
    // Advances come in 1/64 pixel, so 544 means 8.5 pixels.
    pen += face->glyph->advance.x / 64.0f;
  }
  return pen;
}

float draw_text_ft(Canvas& c, const char* font_file, int pixel_height, const char* text, float x,
                   float baseline, bool centred, const Shader& shader) {
  float width = measure_text_ft(font_file, pixel_height, text);
  FT_Face face = ft_face(font_file, pixel_height);
  float pen = centred ? x - width / 2 : x;
  for (const char* p = text; *p; ++p) {
    if (FT_Load_Char(face, static_cast<unsigned char>(*p), FT_LOAD_RENDER) != 0) continue;
    FT_GlyphSlot g = face->glyph;
    // Only the drawing position is rounded; pen keeps its fraction, so rounding errors do not add
    // up along the string.
    int left = static_cast<int>(std::lround(pen)) + g->bitmap_left;
    // bitmap_top counts upwards from the baseline while canvas rows count downwards, hence the
    // subtraction.
    int top = static_cast<int>(std::lround(baseline)) - g->bitmap_top;
    for (unsigned row = 0; row < g->bitmap.rows; ++row) {
      for (unsigned col = 0; col < g->bitmap.width; ++col) {
        float cov = g->bitmap.buffer[row * g->bitmap.pitch + col] / 255.0f;
        if (cov <= 0) continue;
        int px = left + static_cast<int>(col), py = top + static_cast<int>(row);
        blend(c, px, py, shader(px + 0.5f, py + 0.5f), cov);
      }
    }
    pen += g->advance.x / 64.0f;
  }
  return width;
}

uint32_t pack_rgb(Rgba c) {
  // Clamping comes first so that an out-of-range channel cannot spill into its neighbour's bits.
  auto ch = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

int nearest_index(const std::vector<uint32_t>& palette, int first, Rgba colour) {
  uint32_t c = pack_rgb(colour);
  int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
  int best = first;
  // -1 marks that nothing has been compared yet. Later entries must be strictly closer, so the
  // lowest index wins among duplicates such as padding entries.
  long best_d = -1;
  for (int i = first; i < static_cast<int>(palette.size()); ++i) {
    int pr = (palette[i] >> 16) & 255, pg = (palette[i] >> 8) & 255, pb = palette[i] & 255;
    // Weighted distance: the eye is most sensitive to green, least to blue.
    long d = 3L * (pr - r) * (pr - r) + 4L * (pg - g) * (pg - g) + 2L * (pb - b) * (pb - b);
    if (best_d < 0 || d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

std::vector<uint32_t> median_cut(const std::vector<const Canvas*>& images, int count) {
  // Histogram over 5 bits per channel, weighted by pixel count.
  std::vector<uint32_t> hist(32768, 0);
  for (const Canvas* img : images)
    for (const Rgba& p : img->px) {
      // The encoders use the same 0.5 threshold for the transparent index, so pixels that end up
      // there take no share of the palette.
      if (p.a < 0.5f) continue;
      uint32_t c = pack_rgb(p);
      // The top five bits of each channel form a 15-bit key: 0xFF8040 becomes 31, 16, 8, which is
      // key 32264.
      ++hist[((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31)];
    }
  struct Box {
    std::vector<uint32_t> keys;
  };
  // Boxes are never empty from here on, which the averages at the end depend on.
  std::vector<Box> boxes(1);
  for (uint32_t k = 0; k < 32768; ++k)
    if (hist[k]) boxes[0].keys.push_back(k);
  if (boxes[0].keys.empty()) return {};
  auto channel = [](uint32_t k, int ch) { return static_cast<int>((k >> (10 - 5 * ch)) & 31); };
  while (static_cast<int>(boxes.size()) < count) {
    // Split the box with the widest channel range times its weight.
    int best = -1, best_ch = 0;
    double best_score = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].keys.size() < 2) continue;
      uint64_t weight = 0;
      for (uint32_t k : boxes[i].keys) weight += hist[k];
      for (int ch = 0; ch < 3; ++ch) {
        int lo = 31, hi = 0;
        for (uint32_t k : boxes[i].keys) {
          lo = std::min(lo, channel(k, ch));
          hi = std::max(hi, channel(k, ch));
        }
        // The square root damps the pixel count: range 10 over 100 pixels scores 100, range 4 over
        // 900 pixels scores 120 and is split first.
        double score = (hi - lo) * std::sqrt(static_cast<double>(weight));
        if (score > best_score) {
          best_score = score;
          best = static_cast<int>(i);
          best_ch = ch;
        }
      }
    }
    // Distinct keys differ in some channel and score above zero, so this happens only when each
    // box is down to one key. The palette is then shorter than count.
    if (best < 0) break;
    // A copy is needed because the box is overwritten below, and push_back may move the boxes in
    // memory.
    std::vector<uint32_t> keys = boxes[best].keys;
    std::stable_sort(keys.begin(), keys.end(), [&](uint32_t a, uint32_t b) {
      return channel(a, best_ch) < channel(b, best_ch);
    });
    uint64_t total = 0, run = 0;
    for (uint32_t k : keys) total += hist[k];
    size_t cut = 1;
    // Finds the weighted median. Stopping before the last key leaves at least one for the second
    // half; weights 10, 1, 1 cut after the first key, since 10 * 2 >= 12.
    for (size_t i = 0; i < keys.size() - 1; ++i) {
      run += hist[keys[i]];
      cut = i + 1;
      if (run * 2 >= total) break;
    }
    boxes[best].keys.assign(keys.begin(), keys.begin() + cut);
    boxes.push_back({std::vector<uint32_t>(keys.begin() + cut, keys.end())});
  }
  std::vector<uint32_t> palette;
  for (const Box& b : boxes) {
    double r = 0, g = 0, bl = 0, n = 0;
    for (uint32_t k : b.keys) {
      r += channel(k, 0) * hist[k];
      g += channel(k, 1) * hist[k];
      bl += channel(k, 2) * hist[k];
      n += hist[k];
    }
    // Stretches the 5-bit mean so that 31 maps to 255; a mean of 16 becomes 132.
    auto to8 = [](double v) { return static_cast<uint32_t>(std::lround(v * 255.0 / 31.0)); };
    palette.push_back(to8(r / n) << 16 | to8(g / n) << 8 | to8(bl / n));
  }
  std::sort(palette.begin(), palette.end());
  return palette;
}
