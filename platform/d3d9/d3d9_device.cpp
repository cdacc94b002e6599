// The Direct3D 9 objects of our layer: validation and state around the software rasterizer, and
// Present into the SDL 1.2 window surface.
#include <SDL/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/present_scale.h"
#include "platform/d3d9/soft_raster.h"

namespace {

// Draws Direct3D 9 calls in software and shows the result in the SDL window. Direct3DCreate9 gives
// the factory, whose CreateDevice allocates the colour and depth buffers that drawing, clearing,
// locking and Present all share. DrawPrimitiveUP turns the stored render states, viewport and
// texture into a RasterState and passes each triangle to the rasterizer. Requests outside the
// supported subset fail with an error instead of being approximated. A draw needs SetFVF and an
// open scene, and Present needs the scene closed.
constexpr UINT MAX_TEXTURE_SIDE = 4096;
constexpr UINT MAX_BACK_BUFFER_SIDE = 4096;
constexpr DWORD VERTEX_FORMAT = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// Primitives of one DrawPrimitiveUP call; far beyond any batch, it keeps the vertex count sane.
constexpr UINT MAX_PRIMITIVES = 1u << 24;
// Texture rows are padded to whole cache lines.
constexpr int TEXTURE_ROW_ALIGN = 64;

// Subtracting one flips the lowest set bit and those below it, so only a single-bit number gives
// zero: 64 & 63 is 0, but 96 & 95 is 64. Zero would pass that test and is excluded separately.
bool power_of_two(UINT n) { return n != 0 && (n & (n - 1)) == 0; }

// Repeating the top bits at the bottom stretches 0..31 over the full 0..255: 31 gives 248 | 7 =
// 255, and 16 gives 128 | 4 = 132. A plain shift would leave white at 248.
uint32_t expand_5(uint32_t v) { return (v << 3) | (v >> 2); }

// The single alpha bit becomes 0 or 255, so 0xFC00 (alpha set, red 31) turns into 0xFFFF0000.
uint32_t argb_from_a1r5g5b5(uint16_t p) {
  uint32_t a = (p & 0x8000) ? 0xFF000000u : 0;
  return a | (expand_5((p >> 10) & 31) << 16) | (expand_5((p >> 5) & 31) << 8) | expand_5(p & 31);
}

// A texture keeps its pixels twice: lock_bits in the format the caller writes, and texels as the
// ARGB words given to the rasterizer. UnlockRect carries the first over to the second. The object
// is counted: its creator holds one reference and the device adds one while the texture is set, so
// it deletes itself only when both have let go.
struct SoftTexture final : IDirect3DTexture9 {
  ULONG references = 1;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  int pitch = 0;
  bool locked = false;
  uint8_t* lock_bits = nullptr;  // the pixels in their own format, pitch bytes per row
  uint32_t* texels = nullptr;    // the same as ARGB words for the sampler
  RasterTexture raster;

  ~SoftTexture() {
    delete[] lock_bits;
    delete[] texels;
  }

  void add_reference() { ++references; }

  ULONG Release() override {
    ULONG left = --references;
    if (left == 0) delete this;
    return left;
  }

  HRESULT LockRect(UINT level, D3DLOCKED_RECT* out, const RECT* rect, DWORD) override {
    // Only the whole of level 0 can be locked, and not twice at once. The flags are ignored, so
    // even a read-only lock is converted again on unlock.
    if (level != 0 || !out || rect || locked) return D3DERR_INVALIDCALL;
    locked = true;
    out->Pitch = pitch;
    out->pBits = lock_bits;
    return D3D_OK;
  }

  // Converts every row, whatever the caller changed. Until this runs, draws still sample the
  // texels of the previous unlock.
  HRESULT UnlockRect(UINT level) override {
    if (level != 0 || !locked) return D3DERR_INVALIDCALL;
    locked = false;
    for (int y = 0; y < raster.height; ++y) {
      // Source rows are pitch bytes apart, padding included, while texel rows are packed to the
      // width. A 16-pixel row in the 16-bit format steps 64 bytes here but 16 words there.
      const uint8_t* row = lock_bits + static_cast<size_t>(y) * pitch;
      uint32_t* out = texels + static_cast<size_t>(y) * raster.width;
      for (int x = 0; x < raster.width; ++x) {
        if (format == D3DFMT_A1R5G5B5) {
          uint16_t p;
          std::memcpy(&p, row + 2 * x, 2);
          out[x] = argb_from_a1r5g5b5(p);
        } else {
          std::memcpy(&out[x], row + 4 * x, 4);
        }
      }
    }
    return D3D_OK;
  }
};

// The device's back buffer as a surface; the device owns its memory.
struct BackBufferSurface final : IDirect3DSurface9 {
  RasterTarget* target = nullptr;
  ULONG references = 0;
  bool lockable = false;  // D3DPRESENTFLAG_LOCKABLE_BACKBUFFER at the device's creation
  bool locked = false;

  // Nothing is deleted at zero, because the surface is a member of the device. The count stops at
  // zero instead of wrapping round on an extra release.
  ULONG Release() override { return references > 0 ? --references : 0; }

  HRESULT LockRect(D3DLOCKED_RECT* out, const RECT* rect, DWORD) override {
    if (!out || rect || locked || !lockable) return D3DERR_INVALIDCALL;
    locked = true;
    // The caller gets the live colour buffer, not a copy, so writes through it show in the next
    // Present. Rows are packed: a width of 640 gives a pitch of 2560 bytes.
    out->Pitch = target->width * 4;
    out->pBits = target->colour;
    return D3D_OK;
  }

  HRESULT UnlockRect() override {
    if (!locked) return D3DERR_INVALIDCALL;
    locked = false;
    return D3D_OK;
  }
};

// Lists the values DrawPrimitiveUP can translate. A new value needs support there and in the
// rasterizer before it is accepted here, since the draw code compares against these constants and
// would take an unknown one for the other choice.
bool render_state_valid(D3DRENDERSTATETYPE state, DWORD value) {
  switch (state) {
    case D3DRS_ZENABLE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_LIGHTING:  // pre-transformed vertices are never lit
    case D3DRS_ALPHATESTENABLE:
      return value <= 1;
    case D3DRS_ALPHAFUNC:
      // The default comparison, the only one the rasterizer has: an enabled test discards nothing.
      return value == D3DCMP_ALWAYS;
    case D3DRS_ZFUNC:
      return value == D3DCMP_LESSEQUAL || value == D3DCMP_ALWAYS;
    case D3DRS_SHADEMODE:
      return value == D3DSHADE_FLAT || value == D3DSHADE_GOURAUD;
    case D3DRS_SRCBLEND:
      return value == D3DBLEND_ONE || value == D3DBLEND_SRCALPHA;
    case D3DRS_DESTBLEND:
      return value == D3DBLEND_ZERO || value == D3DBLEND_INVSRCALPHA;
    case D3DRS_CULLMODE:
      return value == D3DCULL_NONE || value == D3DCULL_CW || value == D3DCULL_CCW;
    default:
      return false;
  }
}

// Stage 0 does texture x diffuse for colour and alpha, the one combine the rasterizer has.
bool stage_state_valid(D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  switch (type) {
    case D3DTSS_COLOROP:
    case D3DTSS_ALPHAOP:
      return value == D3DTOP_MODULATE;
    case D3DTSS_COLORARG1:
      return value == D3DTA_TEXTURE;
    case D3DTSS_COLORARG2:
      return value == D3DTA_DIFFUSE;
    default:
      return false;
  }
}

bool sampler_state_valid(D3DSAMPLERSTATETYPE type, DWORD value) {
  switch (type) {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV:
      return value == D3DTADDRESS_WRAP;
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER:
      return value == D3DTEXF_LINEAR;
    default:
      return false;
  }
}

// One back-buffer word 0x00RRGGBB in the surface's pixel format.
uint32_t map_pixel(const SDL_PixelFormat& f, uint32_t p) {
  // Each channel loses its low bits and moves to its place; the top byte of the input is ignored.
  // With losses 3, 2, 3 and shifts 11, 5, 0, the word 0x00FF8000 becomes 0xF800 | 0x0400 = 0xFC00.
  uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
  return ((r >> f.Rloss) << f.Rshift) | ((g >> f.Gloss) << f.Gshift) | ((b >> f.Bloss) << f.Bshift);
}

// The device owns the colour and depth arrays and one reference to the texture that is set.
// back_buffer points into target, so a surface from GetBackBuffer must not be used after the
// device's last Release, whatever its own count says.
struct SoftDevice final : IDirect3DDevice9 {
  ULONG references = 1;
  RasterTarget target;
  BackBufferSurface back_buffer;
  DWORD render_states[D3DRS_STATE_COUNT] = {};
  SoftTexture* stage_texture = nullptr;
  DWORD fvf = 0;
  bool in_scene = false;
  D3DVIEWPORT9 viewport{};
  FrameScaler scaler;            // Present's tables for the window's size
  std::vector<uint32_t> scaled;  // the scaled frame, for a surface not in our pixel layout
  // The surface and rectangle the bars were last painted for.
  struct BarsPainted {
    void* pixels;
    int width, height, pitch;
    LONG left, top, right, bottom;
    bool operator==(const BarsPainted&) const = default;
  } bars_painted{};

  ~SoftDevice() {
    if (stage_texture) stage_texture->Release();
    delete[] target.colour;
    delete[] target.depth;
  }

  ULONG Release() override {
    ULONG left = --references;
    if (left == 0) delete this;
    return left;
  }

  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    // The check also guards the index below: a state outside the listed ones falls into its
    // default case and never reaches the array.
    if (!render_state_valid(state, value)) return D3DERR_INVALIDCALL;
    render_states[state] = value;
    return D3D_OK;
  }

  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
    // Accepted values are not stored. Each setting has just one legal value, so a valid call has
    // nothing to change.
    return stage == 0 && stage_state_valid(type, value) ? D3D_OK : D3DERR_INVALIDCALL;
  }

  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override {
    return sampler == 0 && sampler_state_valid(type, value) ? D3D_OK : D3DERR_INVALIDCALL;
  }

  HRESULT SetTexture(DWORD stage, IDirect3DTexture9* texture) override {
    if (stage != 0) return D3DERR_INVALIDCALL;
    // Every texture this device sees was made by its CreateTexture.
    auto* soft = static_cast<SoftTexture*>(texture);
    // The new reference is taken before the old one is dropped. If the texture already set is set
    // again and the device holds its only reference, the count goes 1, 2, 1; the other order would
    // delete it in between.
    if (soft) soft->add_reference();
    if (stage_texture) stage_texture->Release();
    stage_texture = soft;
    return D3D_OK;
  }

  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                DWORD) override {
    // Only the whole viewport can be cleared, and a stencil flag is refused because there is no
    // such buffer.
    if (count != 0 || rects || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER)) != 0) {
      return D3DERR_INVALIDCALL;
    }
    // NaN and infinities become the far plane, since lrint has no defined result for them. The
    // clamped value is then scaled to 16 bits: 0.25 gives 16384 and 1.0 gives 65535.
    double depth = std::isfinite(z) ? std::clamp(static_cast<double>(z), 0.0, 1.0) : 1.0;
    raster_clear(target, viewport.X, viewport.Y, viewport.X + viewport.Width,
                 viewport.Y + viewport.Height, (flags & D3DCLEAR_TARGET) != 0, colour,
                 (flags & D3DCLEAR_ZBUFFER) != 0, static_cast<uint16_t>(std::lrint(depth * 65535)));
    return D3D_OK;
  }

  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, IDirect3DTexture9** out, HANDLE* shared) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Both sides must be powers of two up to 4096. Exactly one level has to be asked for; a count
    // of 0, which in Direct3D requests a full mipmap chain, is refused too.
    if (!power_of_two(width) || !power_of_two(height) || width > MAX_TEXTURE_SIDE ||
        height > MAX_TEXTURE_SIDE || levels != 1 || (usage & ~D3DUSAGE_DYNAMIC) != 0 ||
        pool != D3DPOOL_DEFAULT || shared ||
        (format != D3DFMT_A1R5G5B5 && format != D3DFMT_A8R8G8B8)) {
      return D3DERR_INVALIDCALL;
    }
    int bytes = format == D3DFMT_A1R5G5B5 ? 2 : 4;
    // Rounds the row up to a multiple of 64 bytes: 16 pixels of 2 bytes make 32, and (32 + 63) /
    // 64 * 64 is 64. A row of 256 bytes stays 256.
    int pitch = (static_cast<int>(width) * bytes + TEXTURE_ROW_ALIGN - 1) / TEXTURE_ROW_ALIGN *
                TEXTURE_ROW_ALIGN;
    auto* texture = new (std::nothrow) SoftTexture;
    if (!texture) return D3DERR_OUTOFVIDEOMEMORY;
    texture->format = format;
    texture->pitch = pitch;
    // Both arrays start zeroed, so a texture drawn before its first lock is transparent black.
    texture->lock_bits = new (std::nothrow) uint8_t[static_cast<size_t>(pitch) * height]();
    texture->texels = new (std::nothrow) uint32_t[static_cast<size_t>(width) * height]();
    if (!texture->lock_bits || !texture->texels) {
      // The count is still 1, so this runs the destructor, which frees whichever array was
      // obtained; deleting the null one does nothing.
      texture->Release();
      return D3DERR_OUTOFVIDEOMEMORY;
    }
    texture->raster = {static_cast<int>(width), static_cast<int>(height), texture->texels};
    *out = texture;
    return D3D_OK;
  }

  HRESULT SetFVF(DWORD format) override {
    // The layout must be the one RasterVertex has. fvf starts at 0, so draws fail until this has
    // succeeded once.
    if (format != VERTEX_FORMAT) return D3DERR_INVALIDCALL;
    fvf = format;
    return D3D_OK;
  }

  // The vertices are read straight from the caller's memory: a list needs 3 * count of them and a
  // strip count + 2. The length cannot be checked here. The limit on count keeps 3 * count at or
  // below 50331648, well within 32 bits.
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data,
                          UINT stride) override {
    if (!in_scene || fvf != VERTEX_FORMAT || stride != sizeof(RasterVertex) || !data ||
        count == 0 || count > MAX_PRIMITIVES ||
        (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP)) {
      return D3DERR_INVALIDCALL;
    }
    bool blend = render_states[D3DRS_ALPHABLENDENABLE] != 0;
    bool source_alpha = render_states[D3DRS_SRCBLEND] == D3DBLEND_SRCALPHA;
    bool inverse_alpha = render_states[D3DRS_DESTBLEND] == D3DBLEND_INVSRCALPHA;
    // Only the two pairs the rasterizer has: alpha blending, and one / zero (a plain write).
    if (blend && source_alpha != inverse_alpha) return D3DERR_INVALIDCALL;

    bool depth_on = render_states[D3DRS_ZENABLE] != 0;
    RasterState state;
    state.clip_x0 = static_cast<int>(viewport.X);
    state.clip_y0 = static_cast<int>(viewport.Y);
    state.clip_x1 = static_cast<int>(viewport.X + viewport.Width);
    state.clip_y1 = static_cast<int>(viewport.Y + viewport.Height);
    // With D3DCMP_ALWAYS the test is off but depth may still be written. Turning D3DRS_ZENABLE off
    // stops both, whatever D3DRS_ZWRITEENABLE holds.
    state.depth_test = depth_on && render_states[D3DRS_ZFUNC] == D3DCMP_LESSEQUAL;
    state.depth_write = depth_on && render_states[D3DRS_ZWRITEENABLE] != 0;
    state.gouraud = render_states[D3DRS_SHADEMODE] == D3DSHADE_GOURAUD;
    state.blend = blend && source_alpha;
    state.texture = stage_texture ? &stage_texture->raster : nullptr;
    DWORD cull = render_states[D3DRS_CULLMODE];

    const auto* v = static_cast<const RasterVertex*>(data);
    for (UINT i = 0; i < count; ++i) {
      bool list = type == D3DPT_TRIANGLELIST;
      // A strip shares vertices between neighbours: triangle 0 takes vertices 0, 1, 2 and triangle
      // 1 takes 1, 2, 3.
      const RasterVertex& a = list ? v[3 * i] : v[i];
      const RasterVertex& b = list ? v[3 * i + 1] : v[i + 1];
      const RasterVertex& c = list ? v[3 * i + 2] : v[i + 2];
      if (cull != D3DCULL_NONE) {
        // Positive on screen (y down) is clockwise; every other strip triangle is reversed.
        float turn = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        // For the strip (0,0), (10,0), (0,10), (10,10) the first turn is 100 and the second -100.
        // Flipping the odd one makes both clockwise, so D3DCULL_CCW keeps the whole quad and
        // D3DCULL_CW drops it.
        bool clockwise = (turn > 0) != (!list && (i & 1) != 0);
        if (clockwise == (cull == D3DCULL_CW)) continue;
      }
      // The first vertex's colour goes along separately because flat shading in Direct3D takes a
      // triangle's colour from that vertex.
      raster_triangle(target, state, a, b, c, a.diffuse);
    }
    return D3D_OK;
  }

  HRESULT BeginScene() override {
    if (in_scene) return D3DERR_INVALIDCALL;
    in_scene = true;
    return D3D_OK;
  }

  HRESULT EndScene() override {
    if (!in_scene) return D3DERR_INVALIDCALL;
    in_scene = false;
    return D3D_OK;
  }

  HRESULT Present(const RECT* source, const RECT* dest, HWND window,
                  const RGNDATA* dirty) override {
    // The whole back buffer goes to the one SDL surface, so a source part, another window or a
    // dirty region is refused, as is a scene still open.
    if (source || window || dirty || in_scene) return D3DERR_INVALIDCALL;
    SDL_Surface* screen = SDL_GetVideoSurface();
    if (!screen || (screen->format->BytesPerPixel != 2 && screen->format->BytesPerPixel != 4)) {
      return D3DERR_INVALIDCALL;
    }
    // The rectangle must be non-empty and lie wholly on the surface: the writers below compute
    // addresses from it without clipping.
    if (dest && (dest->left < 0 || dest->top < 0 || dest->left >= dest->right ||
                 dest->top >= dest->bottom || dest->right > screen->w || dest->bottom > screen->h)) {
      return D3DERR_INVALIDCALL;
    }
    if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) < 0) return D3DERR_INVALIDCALL;
    if (dest) {
      present_scaled(*screen, *dest);
    } else {
      // Sizes that differ are cut, not scaled: a 640 x 480 frame on a 320 x 240 surface shows its
      // top left quarter.
      copy_rows(*screen, target.colour, target.width, std::min(screen->w, target.width),
                std::min(screen->h, target.height), 0, 0);
    }
    // The surface has to be unlocked before the flip; SDL does not allow flipping a locked one.
    if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
    SDL_Flip(screen);
    return D3D_OK;
  }

  // width x height pixels of rows `pitch` words apart into the surface at (x, y), converted to
  // its pixel format.
  static void copy_rows(SDL_Surface& screen, const uint32_t* pixels, int pitch, int width,
                        int height, int x, int y) {
    const SDL_PixelFormat& f = *screen.format;
    // With 8 bits per channel in the same places, rows can be copied as they are. Any other layout
    // goes through map_pixel for each pixel.
    bool same_layout = f.BytesPerPixel == 4 && f.Rshift == 16 && f.Gshift == 8 && f.Bshift == 0 &&
                       f.Rloss == 0 && f.Gloss == 0 && f.Bloss == 0;
    for (int r = 0; r < height; ++r) {
      const uint32_t* in = pixels + static_cast<size_t>(r) * pitch;
      // The surface's pitch counts bytes, while the pitch parameter counts words; mixing them up
      // would skew the picture.
      auto* row = static_cast<uint8_t*>(screen.pixels) + static_cast<size_t>(y + r) * screen.pitch +
                  static_cast<size_t>(x) * f.BytesPerPixel;
      if (same_layout) {
        std::memcpy(row, in, static_cast<size_t>(width) * 4);
      } else if (f.BytesPerPixel == 4) {
        auto* out = reinterpret_cast<uint32_t*>(row);
        for (int i = 0; i < width; ++i) out[i] = map_pixel(f, in[i]);
      } else {
        auto* out = reinterpret_cast<uint16_t*>(row);
        for (int i = 0; i < width; ++i) out[i] = static_cast<uint16_t>(map_pixel(f, in[i]));
      }
    }
  }

  // The back buffer scaled into dest, the rest of the surface black: the window shows nothing
  // but the game. A surface of our own layout is written in place, any other through a copy.
  void present_scaled(SDL_Surface& screen, const RECT& dest) {
    const SDL_PixelFormat& f = *screen.format;
    auto* base = static_cast<uint8_t*>(screen.pixels);
    const size_t bpp = f.BytesPerPixel;
    // The surface keeps its pixels from one present to the next (and a new one starts black),
    // so the bars are painted only when the surface or the rectangle changes.
    const BarsPainted now{screen.pixels, screen.w, screen.h, screen.pitch, dest.left, dest.top, dest.right, dest.bottom};
    // bars_painted starts all zero and a valid rectangle has a right edge above 0, so the first
    // scaled present always paints.
    if (!(now == bars_painted)) paint_bars(screen, dest);
    bars_painted = now;
    const int width = dest.right - dest.left, height = dest.bottom - dest.top;
    const ScaleImage image{target.colour, target.width, target.height, target.width};
    // The scaler takes its row step in words, so a surface whose pitch is not a multiple of 4
    // bytes also has to go through the copy.
    bool same_layout = bpp == 4 && f.Rshift == 16 && f.Gshift == 8 && f.Bshift == 0 &&
                       f.Rloss == 0 && f.Gloss == 0 && f.Bloss == 0 && screen.pitch % 4 == 0;
    if (same_layout) {
      auto* at = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(dest.top) * screen.pitch) + dest.left;
      scale_frame(scaler, image, {at, width, height, screen.pitch / 4});
      return;
    }
    // The vector keeps its storage between frames, so presenting again at the same size allocates
    // nothing.
    scaled.resize(static_cast<size_t>(width) * height);
    scale_frame(scaler, image, {scaled.data(), width, height, width});
    copy_rows(screen, scaled.data(), width, width, height, dest.left, dest.top);
  }

  static void paint_bars(SDL_Surface& screen, const RECT& dest) {
    auto* base = static_cast<uint8_t*>(screen.pixels);
    const size_t bpp = screen.format->BytesPerPixel;
    for (int y = 0; y < screen.h; ++y) {
      uint8_t* row = base + static_cast<size_t>(y) * screen.pitch;
      // Rows above and below the rectangle are blacked whole, the others only beside it. With a
      // surface 1920 wide and a rectangle from 240 to 1680, each such row clears 240 pixels on
      // either side.
      if (y < dest.top || y >= dest.bottom) {
        std::memset(row, 0, static_cast<size_t>(screen.w) * bpp);
      } else {
        std::memset(row, 0, static_cast<size_t>(dest.left) * bpp);
        std::memset(row + static_cast<size_t>(dest.right) * bpp, 0, static_cast<size_t>(screen.w - dest.right) * bpp);
      }
    }
  }

  HRESULT SetViewport(const D3DVIEWPORT9* v) override {
    // Draws and clears take their bounds from the viewport, so it must stay inside the target.
    // Subtracting X, already known to be below the width, avoids a sum that could wrap: at X = 600
    // in a width of 640, at most 40 is allowed. The negated depth comparisons also refuse NaN, for
    // which a plain test for a bad range would be false.
    if (!v || v->Width == 0 || v->Height == 0 || v->X >= static_cast<DWORD>(target.width) ||
        v->Y >= static_cast<DWORD>(target.height) ||
        v->Width > static_cast<DWORD>(target.width) - v->X ||
        v->Height > static_cast<DWORD>(target.height) - v->Y || !(v->MinZ >= 0.0f) ||
        !(v->MaxZ <= 1.0f) || !(v->MinZ <= v->MaxZ)) {
      return D3DERR_INVALIDCALL;
    }
    viewport = *v;
    return D3D_OK;
  }

  HRESULT GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE type,
                        IDirect3DSurface9** out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (swap_chain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO) return D3DERR_INVALIDCALL;
    // Each successful call hands out the same surface and adds one reference, which the caller
    // gives back with Release.
    ++back_buffer.references;
    *out = &back_buffer;
    return D3D_OK;
  }
};

bool back_buffer_format_valid(D3DFORMAT format) {
  return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5;
}

struct SoftDirect3D final : IDirect3D9 {
  ULONG references = 1;

  ULONG Release() override {
    ULONG left = --references;
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    if (adapter != D3DADAPTER_DEFAULT || !mode) return D3DERR_INVALIDCALL;
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    if (!info || !info->vfmt) return D3DERR_NOTAVAILABLE;
    const SDL_PixelFormat& f = *info->vfmt;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    // The desktop depth picks the nearest listed format. At 16 bits the green mask decides, since
    // 0x07E0 is six bits wide and so means 5-6-5. Depths such as 8 bits match nothing and are
    // reported as not available.
    if (f.BitsPerPixel == 32 || f.BitsPerPixel == 24) format = D3DFMT_X8R8G8B8;
    if (f.BitsPerPixel == 16) format = f.Gmask == 0x07E0 ? D3DFMT_R5G6B5 : D3DFMT_X1R5G5B5;
    if (f.BitsPerPixel == 15) format = D3DFMT_X1R5G5B5;
    if (format == D3DFMT_UNKNOWN) return D3DERR_NOTAVAILABLE;
    *mode = {static_cast<UINT>(std::max(info->current_w, 0)),
             static_cast<UINT>(std::max(info->current_h, 0)), 0, format};
    return D3D_OK;
  }

  // The device is built completely before it is handed out, so on any failure the caller's pointer
  // stays null. The depth buffer is compulsory, because Clear and the rasterizer are given it
  // without a check.
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND, DWORD behaviour,
                       D3DPRESENT_PARAMETERS* p, IDirect3DDevice9** out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // The windows are not needed: Present always goes to the SDL video surface.
    if (adapter != D3DADAPTER_DEFAULT || type != D3DDEVTYPE_HAL || !p ||
        (behaviour & ~D3DCREATE_HARDWARE_VERTEXPROCESSING) != 0 || p->BackBufferWidth == 0 ||
        p->BackBufferHeight == 0 || p->BackBufferWidth > MAX_BACK_BUFFER_SIDE ||
        p->BackBufferHeight > MAX_BACK_BUFFER_SIDE || !back_buffer_format_valid(p->BackBufferFormat) ||
        p->BackBufferCount > 1 || p->MultiSampleType != D3DMULTISAMPLE_NONE ||
        p->SwapEffect != D3DSWAPEFFECT_DISCARD || !p->EnableAutoDepthStencil ||
        p->AutoDepthStencilFormat != D3DFMT_D16) {
      return D3DERR_INVALIDCALL;
    }
    auto* device = new (std::nothrow) SoftDevice;
    if (!device) return D3DERR_OUTOFVIDEOMEMORY;
    // With both sides at most 4096, this is at most 16777216 pixels.
    size_t pixels = static_cast<size_t>(p->BackBufferWidth) * p->BackBufferHeight;
    device->target.width = static_cast<int>(p->BackBufferWidth);
    device->target.height = static_cast<int>(p->BackBufferHeight);
    device->target.colour = new (std::nothrow) uint32_t[pixels]();
    device->target.depth = new (std::nothrow) uint16_t[pixels];
    if (!device->target.colour || !device->target.depth) {
      // The device's destructor frees whichever of the two arrays was obtained.
      device->Release();
      return D3DERR_OUTOFVIDEOMEMORY;
    }
    // Depth starts at the far plane, so that geometry drawn before the first Clear passes the
    // less-or-equal test.
    std::fill(device->target.depth, device->target.depth + pixels, uint16_t{65535});
    device->back_buffer.target = &device->target;
    device->back_buffer.lockable = (p->Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    device->viewport = {0, 0, p->BackBufferWidth, p->BackBufferHeight, 0.0f, 1.0f};
    DWORD* rs = device->render_states;
    // These are Direct3D's own starting values. They must be set one by one, as zero is no legal
    // value for states such as the cull mode or the blend factors.
    rs[D3DRS_ZENABLE] = 1;
    rs[D3DRS_ZWRITEENABLE] = 1;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ALPHABLENDENABLE] = 0;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_LIGHTING] = 1;
    rs[D3DRS_ALPHATESTENABLE] = 0;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    *out = device;
    return D3D_OK;
  }
};

}  // namespace

// The caller owns the single reference. Devices keep no pointer back to this object, so it may be
// released while they are still in use.
IDirect3D9* Direct3DCreate9(UINT sdk_version) {
  if (sdk_version != D3D_SDK_VERSION) return nullptr;
  return new (std::nothrow) SoftDirect3D;
}
