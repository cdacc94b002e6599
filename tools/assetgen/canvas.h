// Float RGBA drawing surface of the asset generator: shapes, noise, resampling and palettes.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

struct Rgba {
  float r, g, b, a;  // straight (not premultiplied) colour, each 0..1
};

struct Canvas {
  int w = 0, h = 0;
  std::vector<Rgba> px;
  Rgba& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
  const Rgba& at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

Rgba rgb(uint32_t hex, float alpha = 1.0f);  // 0xRRGGBB
Rgba mix(Rgba a, Rgba b, float t);
Rgba scale(Rgba c, float k);  // multiplies r, g, b and keeps alpha

Canvas canvas_make(int w, int h, Rgba fill);
// Alpha-composites colour over the pixel with the given coverage (0..1).
void blend(Canvas& c, int x, int y, Rgba colour, float coverage = 1.0f);

// Shapes are sampled at pixel centres; drawing large and shrinking gives the anti-aliasing.
using Shader = std::function<Rgba(float x, float y)>;
void fill_rect(Canvas& c, float x0, float y0, float x1, float y1, Rgba colour);
void shade_rect(Canvas& c, float x0, float y0, float x1, float y1, const Shader& shader);
void fill_ellipse(Canvas& c, float cx, float cy, float rx, float ry, Rgba colour);
void shade_ellipse(Canvas& c, float cx, float cy, float rx, float ry, const Shader& shader);
void fill_ring(Canvas& c, float cx, float cy, float r_in, float r_out, Rgba colour);
void fill_polygon(Canvas& c, const std::vector<float>& xy, Rgba colour);
void shade_polygon(Canvas& c, const std::vector<float>& xy, const Shader& shader);
void draw_line(Canvas& c, float x0, float y0, float x1, float y1, float width, Rgba colour);
// A soft additive glow: colour × strength × (1 − d / radius)^2 added inside the radius.
void add_glow(Canvas& c, float cx, float cy, float radius, Rgba colour, float strength);

// Deterministic value noise in 0..1 and its fractal sum.
float hash01(int x, int y, int seed);
float value_noise(float x, float y, int seed);
float fbm(float x, float y, int octaves, int seed);

// Area-average resampling to any size (premultiplied, so transparent edges do not darken).
Canvas resample(const Canvas& src, int w, int h);

// Text through FreeType: anti-aliased coverage of a string, drawn with a shader per pixel.
// Returns the advance width in pixels; centred = x is the centre of the string.
float draw_text_ft(Canvas& c, const char* font_file, int pixel_height, const char* text,
                   float x, float baseline, bool centred, const Shader& shader);
float measure_text_ft(const char* font_file, int pixel_height, const char* text);

// Palettes: up to `count` representative colours (median cut over the opaque pixels).
std::vector<uint32_t> median_cut(const std::vector<const Canvas*>& images, int count);
// Index of the nearest palette entry among [first, palette.size()).
int nearest_index(const std::vector<uint32_t>& palette, int first, Rgba colour);
uint32_t pack_rgb(Rgba c);  // 0xRRGGBB, rounded and clamped
