// Our Direct3D 9 layer's rasterizer: fill rule and coverage, depth, blending, shading, bilinear
// wrap, clears, viewport clipping, Present into SDL surfaces, and calls it refuses.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/soft_raster.h"
#include "tests/support/allocation_count.h"
#include "tests/support/d3d9_parameters.h"

namespace {

// Draws small pretransformed primitives through a device of the Direct3D 9 layer, then reads the
// back buffer and compares it with values worked out by hand. The fixture gives each test its own
// device, already inside a scene, with culling off and the alpha blend factors chosen but blending
// not yet enabled. Vertices go from the helper functions through draw into DrawPrimitiveUP, and
// the result returns through frame or pixel, which copy the locked surface. Render states persist
// between draws, so the order of steps within a test matters. A test that ends the scene begins it
// again before it returns.
constexpr DWORD FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

RasterVertex vertex(float x, float y, D3DCOLOR diffuse = 0xFFFFFFFF, float z = 0.5f, float u = 0,
                    float v = 0) {
  // The fourth value is the reciprocal w of a pretransformed vertex. At 1 for all corners, colour
  // and texture coordinates vary linearly across the screen.
  return {x, y, z, 1.0f, diffuse, u, v};
}

// The four corners of a rectangle as a two-triangle strip.
std::vector<RasterVertex> rect(float x0, float y0, float x1, float y1, D3DCOLOR diffuse,
                               float z = 0.5f, float u0 = 0, float v0 = 0, float u1 = 1,
                               float v1 = 1) {
  // The order is top left, bottom left, top right, bottom right. The strip's triangles are
  // therefore corners 0, 1, 2 and 1, 2, 3, which share the diagonal from bottom left to top right.
  return {vertex(x0, y0, diffuse, z, u0, v0), vertex(x0, y1, diffuse, z, u0, v1),
          vertex(x1, y0, diffuse, z, u1, v0), vertex(x1, y1, diffuse, z, u1, v1)};
}

class D3DLayer : public ::testing::Test {
 protected:
  static constexpr int W = 64, H = 48;

  void SetUp() override {
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS p = windowed_parameters(W, H);
    p.hDeviceWindow = reinterpret_cast<HWND>(uintptr_t{1});  // as the game passes its window
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
              D3D_OK);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    ASSERT_EQ(device->SetFVF(FVF), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
  }

  void TearDown() override {
    // TearDown runs even after a fatal failure in SetUp, so either pointer may still be null.
    if (device) device->Release();
    if (d3d) d3d->Release();
  }

  HRESULT draw(D3DPRIMITIVETYPE type, const std::vector<RasterVertex>& v) {
    // A strip of n vertices holds n - 2 triangles and a list n / 3, so rect's four corners give 2.
    // A strip must have at least three vertices, since the subtraction is unsigned.
    UINT count = type == D3DPT_TRIANGLESTRIP ? UINT(v.size() - 2) : UINT(v.size() / 3);
    return device->DrawPrimitiveUP(type, count, v.data(), sizeof(RasterVertex));
  }

  // The back buffer, 0x00RRGGBB per pixel.
  std::vector<uint32_t> frame() {
    IDirect3DSurface9* surface = nullptr;
    EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The unused top byte is copied as it stands, so exact comparisons such as 0xFF0000 also
    // require the layer to leave it zero.
    std::vector<uint32_t> out(W * H);
    for (int y = 0; y < H; ++y) {
      // Rows are copied one at a time because the surface's pitch may be larger than W * 4.
      std::memcpy(&out[y * W], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, W * 4);
    }
    surface->UnlockRect();
    // GetBackBuffer hands out a reference of its own, which has to be given back on each call.
    surface->Release();
    return out;
  }

  // Each call locks and copies the whole frame. That suits a few probes; loops over the full
  // picture take one frame and index it.
  uint32_t pixel(int x, int y) { return frame()[y * W + x]; }

  // The caller owns the returned reference and must release it. The argb vector must hold width *
  // height texels, row by row without padding.
  IDirect3DTexture9* texture32(int width, int height, const std::vector<uint32_t>& argb) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(device->CreateTexture(width, height, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &t, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < height; ++y) {
      std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, &argb[y * width],
                  width * 4);
    }
    t->UnlockRect(0);
    return t;
  }

  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
};

int red(uint32_t p) { return (p >> 16) & 255; }
int green(uint32_t p) { return (p >> 8) & 255; }
int blue(uint32_t p) { return p & 255; }

TEST_F(D3DLayer, PixelCentresAtIntegersWithTheTopLeftRule) {
  // With depth testing off, coverage alone decides which pixels change.
  device->SetRenderState(D3DRS_ZENABLE, 0);
  // Rectangle 2..6 x 2..5: centres 2..5 and 2..4 inside; right and bottom edges exclusive.
  ASSERT_EQ(draw(D3DPT_TRIANGLESTRIP, rect(2, 2, 6, 5, 0xFFFFFFFF)), D3D_OK);
  // Triangle (20,0) (24,0) (20,4): the top and left edges count, the slanted right one not.
  ASSERT_EQ(draw(D3DPT_TRIANGLELIST, {vertex(20, 0), vertex(24, 0), vertex(20, 4)}), D3D_OK);
  std::vector<uint32_t> f = frame();
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      bool in_rect = x >= 2 && x <= 5 && y >= 2 && y <= 4;
      // The slanted edge is the line x + y = 24. Pixel (22, 2) lies exactly on it and must stay
      // black, while (21, 2) is inside.
      bool in_triangle = x >= 20 && y >= 0 && (x - 20) + y < 4;
      // Nothing has been cleared, so this also relies on a new device starting with a black back
      // buffer. The sweep covers the whole frame to catch stray pixels as well as missing ones.
      EXPECT_EQ(f[y * W + x] != 0, in_rect || in_triangle) << x << "," << y;
    }
  }
}

TEST_F(D3DLayer, SharedEdgesCoverEachPixelExactlyOnce) {
  // Half-transparent white over black: a pixel drawn twice comes out brighter.
  device->SetRenderState(D3DRS_ZENABLE, 0);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  // Alpha 0x80 is about 0.502, so one layer of white over black gives 128 and a second would give
  // about 192, far outside the tolerance.
  const D3DCOLOR half = 0x80FFFFFF;
  // Two rectangles sharing x = 20, then a fan around an off-grid point covering 30..60 x 5..40.
  draw(D3DPT_TRIANGLESTRIP, rect(4, 4, 20, 30, half));
  draw(D3DPT_TRIANGLESTRIP, rect(20, 4, 28, 30, half));
  // The fractional centre makes the inner edges cross the pixel grid at uneven positions, where
  // rounding differences between neighbouring triangles would show as gaps or double hits.
  const float cx = 43.37f, cy = 21.61f;
  const float ring[][2] = {{30, 5}, {47.5f, 5}, {60, 5}, {60, 17.25f}, {60, 40},
                           {41.8f, 40}, {30, 40}, {30, 23.5f}};
  std::vector<RasterVertex> fan;
  for (int i = 0; i < 8; ++i) {
    const float* a = ring[i];
    // The modulo joins the last ring point to the first, closing the fan.
    const float* b = ring[(i + 1) % 8];
    fan.push_back(vertex(cx, cy, half));
    fan.push_back(vertex(a[0], a[1], half));
    fan.push_back(vertex(b[0], b[1], half));
  }
  draw(D3DPT_TRIANGLELIST, fan);
  std::vector<uint32_t> f = frame();
  // The reference pixel is well inside the first rectangle, away from its diagonal at about y = 20
  // for x = 10. Checking it against 128 first matters: a frame blended twice everywhere would
  // otherwise match itself.
  const uint32_t once = f[10 * W + 10];
  EXPECT_NEAR(red(once), 128, 1);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      // The ranges are half open, as the fill rule demands. Columns 28 and 29 separate the two
      // shapes and must remain black.
      bool inside = (x >= 4 && x < 28 && y >= 4 && y < 30) || (x >= 30 && x < 60 && y >= 5 && y < 40);
      EXPECT_EQ(f[y * W + x], inside ? once : 0u) << x << "," << y;
    }
  }
}

TEST_F(D3DLayer, DepthLessOrEqualAlwaysAndWrites) {
  // The rows depend on one another: each draws over the colour and depth left by the one before.
  // The stored depth stays 0.5 until the sixth row writes 0.9, so reordering them changes the
  // expected colours.
  struct Step {
    DWORD zfunc, zwrite;
    float z;
    D3DCOLOR colour;
    uint32_t expected;  // at the test pixel afterwards
  } steps[] = {
      {D3DCMP_LESSEQUAL, 1, 0.5f, 0xFF0000FF, 0x0000FF},  // first: passes the cleared depth
      {D3DCMP_LESSEQUAL, 1, 0.5f, 0xFF00FF00, 0x00FF00},  // equal passes
      {D3DCMP_LESSEQUAL, 1, 0.6f, 0xFFFF0000, 0x00FF00},  // farther fails
      {D3DCMP_ALWAYS, 0, 0.9f, 0xFFFF0000, 0xFF0000},     // always passes, writes nothing
      {D3DCMP_LESSEQUAL, 1, 0.55f, 0xFF0000FF, 0xFF0000}, // still behind the 0.5
      {D3DCMP_ALWAYS, 1, 0.9f, 0xFFFFFFFF, 0xFFFFFF},     // always, and now writes 0.9
      {D3DCMP_LESSEQUAL, 1, 0.8f, 0xFF00FF00, 0x00FF00},  // nearer than 0.9
  };
  for (const Step& s : steps) {
    device->SetRenderState(D3DRS_ZFUNC, s.zfunc);
    device->SetRenderState(D3DRS_ZWRITEENABLE, s.zwrite);
    draw(D3DPT_TRIANGLESTRIP, rect(0, 0, 8, 8, s.colour, s.z));
    EXPECT_EQ(pixel(4, 4), s.expected) << s.z;
  }
  // Depth interpolates across a triangle: a sloped quad is cut by a flat one at mid depth.
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  draw(D3DPT_TRIANGLESTRIP, {vertex(0, 0, 0xFFFF0000, 0.0f), vertex(0, 8, 0xFFFF0000, 0.0f),
                             vertex(40, 0, 0xFFFF0000, 1.0f), vertex(40, 8, 0xFFFF0000, 1.0f)});
  draw(D3DPT_TRIANGLESTRIP, rect(0, 0, 40, 8, 0xFF0000FF, 0.5f));
  // The sloped quad's depth is x / 40. At x = 10 it is 0.25, nearer than the flat 0.5, so red
  // stays; at x = 30 it is 0.75 and blue wins.
  EXPECT_EQ(pixel(10, 4), 0xFF0000u);
  EXPECT_EQ(pixel(30, 4), 0x0000FFu);
}

TEST_F(D3DLayer, BlendingMixesBySourceAlpha) {
  device->SetRenderState(D3DRS_ZENABLE, 0);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  struct Case {
    D3DCOLOR source;
    int r, g, b;
  } cases[] = {{0x40FF0000, 64, 0, 191}, {0xFF00FF00, 0, 255, 0}, {0x00FFFFFF, 0, 0, 255},
               {0xC0FFFFFF, 192, 192, 255}};
  int x = 0;
  for (const Case& c : cases) {
    draw(D3DPT_TRIANGLESTRIP, rect(x, 0, x + 4, 4, c.source));
    uint32_t p = pixel(x + 1, 1);
    EXPECT_NEAR(red(p), c.r, 1) << std::hex << c.source;
    EXPECT_NEAR(green(p), c.g, 1) << std::hex << c.source;
    EXPECT_NEAR(blue(p), c.b, 1) << std::hex << c.source;
    x += 8;
  }
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  draw(D3DPT_TRIANGLESTRIP, rect(0, 10, 4, 14, 0x40FF0000));
  EXPECT_EQ(pixel(1, 11), 0xFF0000u);
  // The alpha test is a state of its own: under its default comparison it discards nothing and
  // leaves blending as it was, on or off.
  EXPECT_EQ(device->SetRenderState(D3DRS_ALPHATESTENABLE, 1), D3D_OK);
  EXPECT_EQ(device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS), D3D_OK);
  EXPECT_EQ(device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESSEQUAL), D3DERR_INVALIDCALL);
  draw(D3DPT_TRIANGLESTRIP, rect(8, 10, 12, 14, 0x00FFFFFF));
  EXPECT_EQ(pixel(9, 11), 0xFFFFFFu);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  draw(D3DPT_TRIANGLESTRIP, rect(16, 10, 20, 14, 0x40FF0000));
  EXPECT_NEAR(red(pixel(17, 11)), 64, 1);
  EXPECT_NEAR(blue(pixel(17, 11)), 191, 1);
}

TEST_F(D3DLayer, FlatShadingTakesEachTrianglesFirstVertexGouraudInterpolates) {
  device->SetRenderState(D3DRS_ZENABLE, 0);
  // A strip of two triangles over 0..32 x 0..16 with four different corner colours.
  std::vector<RasterVertex> strip = {vertex(0, 0, 0xFFFF0000), vertex(0, 16, 0xFF00FF00),
                                     vertex(32, 0, 0xFF0000FF), vertex(32, 16, 0xFFFFFFFF)};
  device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  draw(D3DPT_TRIANGLESTRIP, strip);
  EXPECT_EQ(pixel(2, 2), 0xFF0000u);   // first triangle: vertex 0
  EXPECT_EQ(pixel(30, 14), 0x00FF00u);  // second triangle: vertex 1

  // The second draw covers the same pixels with depth and blending off, so it replaces the flat
  // picture without a clear.
  device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  draw(D3DPT_TRIANGLESTRIP, strip);
  // Half way along the top edge: red and blue mixed; the left edge's middle: red and green.
  uint32_t top = pixel(16, 0), left = pixel(0, 8);
  EXPECT_NEAR(red(top), 128, 2);
  EXPECT_NEAR(blue(top), 128, 2);
  // Row 0 lies exactly on the edge between the red and blue corners, where the green corner has no
  // weight.
  EXPECT_EQ(green(top), 0);
  EXPECT_NEAR(red(left), 128, 2);
  EXPECT_NEAR(green(left), 128, 2);
}

TEST_F(D3DLayer, BilinearFilteringWrapsAtTheTextureEdges) {
  // 4 x 2 texture: red 0, 80, 160, 240 across, rows equal.
  std::vector<uint32_t> texels;
  // Equal rows make the vertical coordinate irrelevant, so the expected values depend on u alone.
  // No sampler state is set in this test, so filtering and wrapping come from the device's initial
  // state.
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) texels.push_back(0xFF000000u | uint32_t(x * 80) << 16);
  }
  IDirect3DTexture9* t = texture32(4, 2, texels);
  ASSERT_EQ(device->SetTexture(0, t), D3D_OK);
  device->SetRenderState(D3DRS_ZENABLE, 0);
  // One pixel per texel: pixel x samples u = x / 4, a texel corner, so it mixes two texels;
  // pixel 0 mixes the last texel with the first.
  draw(D3DPT_TRIANGLESTRIP, rect(0, 0, 4, 2, 0xFFFFFFFF, 0.5f, 0, 0, 1, 1));
  // Pixel x lies half way between texels x - 1 and x. Pixel 0 gives (240 + 0) / 2 = 120 through
  // the wrap, pixel 1 gives (0 + 80) / 2 = 40, and pixel 3 gives (160 + 240) / 2 = 200.
  const int want[4] = {120, 40, 120, 200};
  for (int x = 0; x < 4; ++x) EXPECT_NEAR(red(pixel(x, 1)), want[x], 1) << x;
  // Beyond 0..1 the texture repeats: u 1..2 gives the same picture.
  draw(D3DPT_TRIANGLESTRIP, rect(0, 4, 4, 6, 0xFFFFFFFF, 0.5f, 1, 0, 2, 1));
  for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel(x, 5), pixel(x, 1)) << x;
  // Magnified 4 times: texel centres sample exactly, half way between two mixes evenly.
  draw(D3DPT_TRIANGLESTRIP, rect(0, 10, 16, 18, 0xFFFFFFFF, 0.5f, 0, 0, 1, 1));
  // The position in texels is x / 4 - 0.5. Pixel 2 gives 0 and pixel 6 gives 1, both exact texels;
  // pixel 8 gives 1.5, the even mix of 80 and 160.
  EXPECT_NEAR(red(pixel(2, 12)), 0, 1);
  EXPECT_NEAR(red(pixel(6, 12)), 80, 1);
  EXPECT_NEAR(red(pixel(8, 12)), 120, 1);
  EXPECT_NEAR(red(pixel(14, 12)), 240, 1);
  device->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(D3DLayer, SixteenBitTexturesModulateColourAndAlpha) {
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(device->CreateTexture(2, 2, 1, D3DUSAGE_DYNAMIC, D3DFMT_A1R5G5B5, D3DPOOL_DEFAULT, &t,
                                  nullptr),
            D3D_OK);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
  EXPECT_GE(locked.Pitch, 4);
  // Opaque white everywhere but one transparent texel, each row at the reported pitch.
  const uint16_t rows[2][2] = {{0xFFFF, 0xFFFF}, {0xFFFF, 0x7FFF}};
  for (int y = 0; y < 2; ++y) std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, rows[y], 4);
  ASSERT_EQ(t->UnlockRect(0), D3D_OK);
  device->SetTexture(0, t);
  t->Release();  // the stage keeps it alive
  device->SetRenderState(D3DRS_ZENABLE, 0);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  // Magnified 16 times: the middle of texel (0, 0) is opaque, of texel (1, 1) transparent.
  draw(D3DPT_TRIANGLESTRIP, rect(0, 0, 32, 32, 0xFF8040FF));
  // Exact equality also needs the five-bit maximum of 31 to expand to a full 255; a smaller white
  // would darken the product.
  EXPECT_EQ(pixel(8, 8), 0x8040FFu);  // texture white x diffuse
  EXPECT_EQ(pixel(24, 24), 0u);
  // Diffuse alpha multiplies texture alpha.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  draw(D3DPT_TRIANGLESTRIP, rect(0, 0, 32, 32, 0x80FFFFFF));
  EXPECT_NEAR(red(pixel(8, 8)), 128, 1);
  device->SetTexture(0, nullptr);
}

TEST_F(D3DLayer, ClearsFillTheViewportOnly) {
  // The viewport spans columns 8 to 23 and rows 4 to 11. The probes below sit on its inside
  // corners and just beyond its edges.
  D3DVIEWPORT9 inner = {8, 4, 16, 8, 0.0f, 1.0f};
  ASSERT_EQ(device->SetViewport(&inner), D3D_OK);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF123456, 0.25f, 0);
  EXPECT_EQ(pixel(8, 4), 0x123456u);
  EXPECT_EQ(pixel(23, 11), 0x123456u);
  EXPECT_EQ(pixel(7, 4), 0u);
  EXPECT_EQ(pixel(24, 11), 0u);
  EXPECT_EQ(pixel(8, 12), 0u);
  // The depth clear took 0.25: a quad at 0.3 stays hidden, one at 0.2 shows; drawing is
  // clipped to the viewport.
  draw(D3DPT_TRIANGLESTRIP, rect(-100, -100, 100, 100, 0xFFFF0000, 0.3f));
  EXPECT_EQ(pixel(10, 6), 0x123456u);
  draw(D3DPT_TRIANGLESTRIP, rect(-100, -100, 100, 100, 0xFF00FF00, 0.2f));
  EXPECT_EQ(pixel(10, 6), 0x00FF00u);
  EXPECT_EQ(pixel(30, 30), 0u);
  // Colour only, then depth only.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 0.0f, 0);
  draw(D3DPT_TRIANGLESTRIP, rect(0, 0, 64, 48, 0xFFFFFFFF, 0.22f));
  // 0.22 lies between the green quad's 0.2 and the earlier clear value of 0.25, so the quad stays
  // hidden only if the green one wrote its depth.
  EXPECT_EQ(pixel(10, 6), 0x0000FFu);  // depth still 0.2 from the green quad
  device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  draw(D3DPT_TRIANGLESTRIP, rect(0, 0, 64, 48, 0xFFFFFFFF, 0.22f));
  EXPECT_EQ(pixel(10, 6), 0xFFFFFFu);
}

TEST_F(D3DLayer, FramesAllocateNothing) {
  int at_start = allocation_count;
  IDirect3DTexture9* t = texture32(2, 2, {0xFF102030, 0x80FFFFFF, 0xFF000000, 0x00FFFFFF});
  EXPECT_GT(allocation_count, at_start);  // the count sees the layer's own allocations
  // The vertex vectors are built before the second count is taken, so their own allocations stay
  // out of it. The quad reaches past the viewport and repeats the texture three times, so clipping
  // and wrapping are exercised too.
  std::vector<RasterVertex> quad = rect(-4, -4, 70, 60, 0x80FF8040, 0.4f, 0, 0, 3, 3);
  std::vector<RasterVertex> list = {vertex(1, 1, 0xFF0000FF, 0.1f), vertex(30, 2, 0xFF00FF00),
                                    vertex(5, 40, 0xFFFF0000, 0.9f)};
  D3DVIEWPORT9 viewport = {2, 2, 50, 40, 0.0f, 1.0f};
  int before = allocation_count;
  // The frames alternate blending and shading to run different paths. Calling frame or pixel in
  // this loop would spoil the count, as both allocate a vector.
  for (int frame = 0; frame < 3; ++frame) {
    device->SetViewport(&viewport);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->SetTexture(0, t);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, frame & 1);
    draw(D3DPT_TRIANGLESTRIP, quad);
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_SHADEMODE, frame == 1 ? D3DSHADE_FLAT : D3DSHADE_GOURAUD);
    draw(D3DPT_TRIANGLELIST, list);
    device->EndScene();
    device->BeginScene();
  }
  // The difference is saved before the texture is released and before the test macro runs, so
  // neither can affect it.
  int during = allocation_count - before;
  t->Release();
  EXPECT_EQ(during, 0);
}

TEST_F(D3DLayer, RefusedCallsAndBadVerticesLeaveTheBufferAlone) {
  std::vector<RasterVertex> quad = rect(0, 0, 8, 8, 0xFFFFFFFF);
  // The vertex format takes 28 bytes: four floats of position, a 4-byte colour and two texture
  // floats. A stride of 32 does not match.
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad.data(), 32), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, nullptr, 28), D3DERR_INVALIDCALL);
  // The refused format must not replace the one set in SetUp, since the later draw of the bad
  // vertices still depends on it.
  EXPECT_EQ(device->SetFVF(D3DFVF_XYZRHW), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetRenderState(D3DRS_ZFUNC, 99), D3DERR_INVALIDCALL);
  IDirect3DTexture9* t = nullptr;
  // A width of 48 is not a power of two. The out pointer must stay null after the refusal.
  EXPECT_EQ(device->CreateTexture(48, 16, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                  &t, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(t, nullptr);
  // The right edge would be 60 + 16 = 76, past the 64-pixel buffer.
  D3DVIEWPORT9 outside = {60, 0, 16, 16, 0.0f, 1.0f};
  EXPECT_EQ(device->SetViewport(&outside), D3DERR_INVALIDCALL);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Three triangles: a NaN position, coordinates far out of range, and valid positions with NaN
  // depth and texture coordinates. The draw succeeds as a whole; the first two leave no pixels.
  std::vector<RasterVertex> bad = {vertex(nan, 0), vertex(8, 0), vertex(0, 8),
                                   vertex(-1e30f, 0), vertex(1e30f, 0), vertex(0, 1e30f),
                                   vertex(0, 0, 0xFFFFFFFF, nan, nan, nan), vertex(8, 0), vertex(0, 8)};
  device->SetRenderState(D3DRS_ZENABLE, 0);
  ASSERT_EQ(draw(D3DPT_TRIANGLELIST, bad), D3D_OK);
  std::vector<uint32_t> f = frame();
  EXPECT_EQ(f[1 * W + 1], 0xFFFFFFu);  // the last triangle: NaN depth and texture read as 0
  // The huge triangle would geometrically contain (20, 20), so black here shows that it was
  // skipped.
  EXPECT_EQ(f[20 * W + 20], 0u);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  EXPECT_EQ(draw(D3DPT_TRIANGLESTRIP, quad), D3DERR_INVALIDCALL);  // outside a scene
  EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
}

// As on Windows, only a back buffer asked for as lockable can be read back.
TEST_F(D3DLayer, BackBufferLocksOnlyWhenCreatedLockable) {
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = W;
  p.BackBufferHeight = H;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = 1;
  p.EnableAutoDepthStencil = 1;
  p.AutoDepthStencilFormat = D3DFMT_D16;
  IDirect3DDevice9* plain = nullptr;
  ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                              D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &plain),
            D3D_OK);
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(plain->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
  D3DLOCKED_RECT locked;
  EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3DERR_INVALIDCALL);
  surface->Release();
  plain->Release();
}

TEST_F(D3DLayer, PresentConvertsIntoThirtyTwoAndSixteenBitSurfaces) {
  // The dummy driver lets SDL open a video surface without a display. It must be chosen before
  // SDL_Init reads the variable.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF8040, 1.0f, 0);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  // Both passes present the same cleared picture, so the back buffer's contents must survive the
  // first Present.
  for (int bpp : {32, 16}) {
    SDL_Surface* screen = SDL_SetVideoMode(W, H, bpp, SDL_SWSURFACE);
    ASSERT_NE(screen, nullptr);
    // Without this check SDL could supply another depth and the 16-bit conversion would go
    // untested.
    ASSERT_EQ(screen->format->BitsPerPixel, bpp);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    Uint8 r, g, b;
    // Starting from zero matters at 16 bits, where the copy fills only two of the four bytes.
    uint32_t raw = 0;
    std::memcpy(&raw, static_cast<uint8_t*>(screen->pixels) + 5 * screen->pitch +
                          7 * screen->format->BytesPerPixel,
                screen->format->BytesPerPixel);
    SDL_GetRGB(raw, screen->format, &r, &g, &b);
    // A five-bit channel moves in steps of about 8, hence the tolerance.
    EXPECT_NEAR(r, 0xFF, 8) << bpp;
    EXPECT_NEAR(g, 0x80, 8) << bpp;
    EXPECT_NEAR(b, 0x40, 8) << bpp;
  }
  SDL_Quit();
  ASSERT_EQ(device->BeginScene(), D3D_OK);
}

}  // namespace
