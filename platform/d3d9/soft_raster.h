// The software rasterizer under our Direct3D 9 layer: pre-transformed triangles into a 32-bit
// colour buffer and a 16-bit depth buffer.
#pragma once
#include <cstdint>

// Texture as the sampler reads it: ARGB words, power-of-two sides, row after row.
struct RasterTexture {
  int width = 0;
  int height = 0;
  const uint32_t* texels = nullptr;
};

// Colour words are 0x00RRGGBB; depth 0 is nearest, 65535 farthest.
struct RasterTarget {
  int width = 0;
  int height = 0;
  uint32_t* colour = nullptr;
  uint16_t* depth = nullptr;
};

// Everything a triangle needs besides its vertices. The clip rectangle is in pixels, end
// exclusive, and must lie inside the target.
struct RasterState {
  int clip_x0 = 0, clip_y0 = 0, clip_x1 = 0, clip_y1 = 0;
  bool depth_test = false;   // less-or-equal; otherwise every fragment passes
  bool depth_write = false;
  bool gouraud = true;       // false: the flat colour given with each triangle
  bool blend = false;        // source alpha / inverse source alpha
  const RasterTexture* texture = nullptr;  // modulated with the diffuse colour; null: diffuse
};

// The pre-transformed vertex: window pixels (centres at integers), z 0..1, rhw (1 for all
// our geometry, so attributes are interpolated affinely), diffuse 0xAARRGGBB, texture u, v.
struct RasterVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(RasterVertex) == 28);

// Vertices farther than this from the origin (pixels), or not finite, drop their triangle.
constexpr float RASTER_GUARD_BAND = 8192.0f;

// Fills the pixels whose centres lie inside a, b, c under the top-left rule. flat_diffuse is
// the colour of the whole triangle when shading is flat.
void raster_triangle(const RasterTarget& target, const RasterState& state, const RasterVertex& a,
                     const RasterVertex& b, const RasterVertex& c, uint32_t flat_diffuse);

// Fills x0..x1, y0..y1 (end exclusive, inside the target) with colour (ARGB, alpha dropped)
// and/or depth (0..65535).
void raster_clear(const RasterTarget& target, int x0, int y0, int x1, int y1, bool clear_colour,
                  uint32_t colour, bool clear_depth, uint16_t depth);
