// The Direct3D 9 backend of the renderer contract: pre-transformed vertices batched in system
// memory and drawn with DrawPrimitiveUP, the virtual screen placed by a per-vertex offset, and
// the frame scaled into the window's picture at present.
#include <SDL/SDL.h>
#include <SDL/SDL_syswm.h>

#include <cstdint>
#include <cstring>

#ifdef _WIN32
#include <d3d9.h>
#else
#include "platform/d3d9/d3d9.h"
#endif
#include "render/frame_repeat.h"
#include "render/frame_script.h"
#include "render/renderer.h"
#include "render/texture_slots.h"
#include "render/window_mapping.h"

namespace {

// Kinds of the open primitive. Rectangles are two-triangle strips closed at once, kept apart
// from strips so that a rectangle never joins an open strip.
constexpr int KIND_NONE = 0;
constexpr int KIND_RECT = 1;
constexpr int KIND_TRIANGLES = 2;
constexpr int KIND_STRIP = 3;
// A triangle list uses at most 1023 places, 341 triangles, because reserve(3) draws the batch
// before a triangle would be split.
constexpr int BATCH_VERTICES = 1024;
// XYZRHW marks positions that are already in back buffer pixels, so Direct3D applies no transform
// or lighting to them. The field order of D3DVertex has to match these flags.
constexpr DWORD VERTEX_FORMAT = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct D3DVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  float u, v;
};
// This size is the stride given to DrawPrimitiveUP; padding or a new field without a matching
// format flag would shift every vertex after the first.
static_assert(sizeof(D3DVertex) == 28);

// All state of the backend. The drawing functions append to batch, and flush or draw_batch hands
// it to the device. While open_kind is KIND_NONE the batch is empty. Except during renderer_init,
// device_ready tells whether device and d3d may be used.
struct D3DBackend {
  IDirect3D9* d3d;
  IDirect3DDevice9* device;
  int device_ready;
  int scene_open;
  IDirect3DTexture9* textures[TEXTURE_SLOT_COUNT];
  SlotSize slot_size[TEXTURE_SLOT_COUNT];
  int current_slot;
  // 1 while the texture of current_slot is set on the device. The slot number is kept while this
  // is 0, so that open_primitive can set the texture again.
  int texturing_on;
  int open_kind;
  D3DVertex batch[BATCH_VERTICES];
  // The next free place in batch. It is tracked apart from batch_count, since a strip of n
  // triangles holds n + 2 vertices and a list 3n.
  D3DVertex* batch_write;
  int batch_count;  // primitives of the open primitive
  int x_offset, y_offset;
  D3DVIEWPORT9 viewport;
  int frame_width, frame_height;  // back buffer size
};

// Static storage starts zeroed, so device_ready is 0 before the first renderer_init, and the
// renderer_shutdown it begins with returns without touching a null device.
D3DBackend d3d_backend;

// Colour32 keeps red in the lowest byte and D3DCOLOR keeps blue there: 0xFF0000FF becomes
// 0xFFFF0000. The swap is its own inverse, which is why renderer_read_frame uses it for the way
// back.
D3DCOLOR diffuse_of(Colour32 colour) {
  return (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
}

// Red and blue fields exchanged: Pixel16 to A1R5G5B5.
uint16_t a1r5g5b5_of(Pixel16 p) {
  // The mask 0x83E0 keeps the alpha bit and green in place; 0x001F becomes 0x7C00.
  return static_cast<uint16_t>((p & 0x83E0u) | ((p & 0x1Fu) << 10) | ((p >> 10) & 0x1Fu));
}

// The scene is begun by the first batch that needs it and stays open until present_frame. If it
// cannot be begun, the batch is dropped so that the buffer never overruns. open_kind is left
// alone, which lets reserve go on with the same primitive.
void draw_batch() {
  D3DBackend& b = d3d_backend;
  if (!b.scene_open) {
    if (FAILED(b.device->BeginScene())) {
      b.batch_write = b.batch;
      b.batch_count = 0;
      return;
    }
    b.scene_open = 1;
  }
  b.device->SetFVF(VERTEX_FORMAT);
  // Strips and rectangles share the strip type; only separate triangles are drawn as a list.
  D3DPRIMITIVETYPE type = b.open_kind == KIND_TRIANGLES ? D3DPT_TRIANGLELIST : D3DPT_TRIANGLESTRIP;
  b.device->DrawPrimitiveUP(type, b.batch_count, b.batch, sizeof(D3DVertex));
  b.batch_write = b.batch;
  b.batch_count = 0;
}

// Draws what is pending and closes the primitive. Vertices are drawn with the device state at the
// time of the draw, not of their batching, so a texture change has to come after this call.
void flush() {
  D3DBackend& b = d3d_backend;
  if (b.open_kind != KIND_NONE && b.batch_count > 0) draw_batch();
  b.batch_write = b.batch;
  b.batch_count = 0;
  b.open_kind = KIND_NONE;
}

// Makes room for `count` more vertices. A full batch is drawn and the primitive goes on in a new
// one; a strip carries its last two vertices over so that no triangle is lost.
void reserve(int count) {
  D3DBackend& b = d3d_backend;
  if (b.batch_write + count <= b.batch + BATCH_VERTICES) return;
  D3DVertex carried[2];
  bool strip = b.open_kind == KIND_STRIP;
  // An open strip has at least three vertices in its first batch and two carried ones in a later
  // batch, so reading two back stays inside the array. The carried pair counts as no triangle by
  // itself; the next vertex completes one. Culling is off, so the restart cannot hide a triangle
  // by its winding.
  if (strip) std::memcpy(carried, b.batch_write - 2, sizeof(carried));
  draw_batch();
  if (strip) {
    std::memcpy(b.batch, carried, sizeof(carried));
    b.batch_write = b.batch + 2;
  }
}

void open_primitive(int kind, int textured) {
  D3DBackend& b = d3d_backend;
  // Every change of texturing_on closes the open primitive first, so an open primitive is
  // always textured exactly when texturing_on is set.
  if (b.open_kind == kind && b.texturing_on == textured) return;
  // Has to come before SetTexture, or the vertices waiting in the batch would be drawn with the
  // new texture.
  if (b.open_kind != KIND_NONE) flush();
  if (textured != b.texturing_on) {
    b.device->SetTexture(0, textured ? b.textures[b.current_slot] : nullptr);
    b.texturing_on = textured;
  }
  b.open_kind = kind;
}

// Does not check for room: callers go through reserve or start from an empty batch. Depth is
// turned round on the way, a depth of 65535 becoming z 0, the near end of the viewport's range.
void put_vertex(Colour32 colour, int x, int y, int depth, float u, float v) {
  D3DBackend& b = d3d_backend;
  // In 64 bits and floats: no position or depth the game passes can overflow here.
  *b.batch_write++ = {static_cast<float>(static_cast<int64_t>(x) + b.x_offset),
                      static_cast<float>(static_cast<int64_t>(y) + b.y_offset),
                      (65535.0f - static_cast<float>(depth)) * DEPTH_SCALE, 1.0f,
                      diffuse_of(colour), u, v};
}

void put(const ScreenVertex& v) { put_vertex(v.colour, v.x, v.y, v.depth, 0.0f, 0.0f); }
void put(const TexturedVertex& v) { put_vertex(v.colour, v.x, v.y, v.depth, v.u, v.v); }

// The corners go left top, left bottom, right top, right bottom, so that the two triangles of the
// strip share a diagonal. No reserve is needed: no rectangle is ever left open, so open_primitive
// always starts an empty batch here.
void strip_rect(Colour32 colour, int x0, int y0, float u0, float v0, int x1, int y1, float u1,
                float v1, int depth, int textured) {
  open_primitive(KIND_RECT, textured);
  put_vertex(colour, x0, y0, depth, u0, v0);
  put_vertex(colour, x0, y1, depth, u0, v1);
  put_vertex(colour, x1, y0, depth, u1, v0);
  put_vertex(colour, x1, y1, depth, u1, v1);
  d3d_backend.batch_count += 2;
  flush();
}

// Writes the pixels at the pitch the lock reports; false when the lock fails.
bool fill_texture(IDirect3DTexture9* texture, int width, int height, const void* pixels, int bits) {
  D3DLOCKED_RECT locked;
  if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) return false;
  auto* out = static_cast<uint8_t*>(locked.pBits);
  // The source rows are tightly packed, but the locked rows may be longer than the picture, so the
  // output advances by Pitch and not by the width.
  for (int y = 0; y < height; ++y, out += locked.Pitch) {
    if (bits == 16) {
      const Pixel16* in = static_cast<const Pixel16*>(pixels) + static_cast<size_t>(y) * width;
      auto* row = reinterpret_cast<uint16_t*>(out);
      for (int x = 0; x < width; ++x) row[x] = a1r5g5b5_of(in[x]);
    } else {
      const Colour32* in = static_cast<const Colour32*>(pixels) + static_cast<size_t>(y) * width;
      auto* row = reinterpret_cast<D3DCOLOR*>(out);
      for (int x = 0; x < width; ++x) row[x] = diffuse_of(in[x]);
    }
  }
  texture->UnlockRect(0);
  return true;
}

// Colour and depth are cleared together, depth to 1.0, the far end. With no rectangles given,
// Direct3D limits the clear to the current viewport.
void clear_target(Colour32 colour) {
  if (!d3d_backend.device_ready) return;
  d3d_backend.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, diffuse_of(colour),
                            1.0f, 0);
}

// A new strip never joins an open one.
void open_strip(int textured) {
  // Without this, open_primitive would find the same kind already open and return, and the new
  // vertices would be joined to the old strip by stray triangles.
  if (d3d_backend.open_kind == KIND_STRIP) flush();
  open_primitive(KIND_STRIP, textured);
}

}  // namespace

// Drops any earlier device and starts afresh. Each failure returns with device_ready still 0, and
// the drawing functions then do nothing, so the caller gets no error from here.
void renderer_init() {
  renderer_shutdown();
  D3DBackend& b = d3d_backend;
  b.batch_write = b.batch;
  b.batch_count = 0;
  b.open_kind = KIND_NONE;
  b.scene_open = 0;
  b.current_slot = 0;
  b.texturing_on = 0;
  b.x_offset = 0;
  b.y_offset = 0;
  for (int i = 0; i < TEXTURE_SLOT_COUNT; ++i) {
    b.textures[i] = nullptr;
    b.slot_size[i] = {0, 0};
  }
  SDL_Surface* screen = SDL_GetVideoSurface();
  if (!screen) return;
  b.d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!b.d3d) return;
  D3DDISPLAYMODE mode;
  SDL_SysWMinfo info;
  // SDL fills the structure only when the version in it has been set beforehand.
  SDL_VERSION(&info.version);
  HWND window = nullptr;
#ifdef _WIN32
  if (SDL_GetWMInfo(&info) > 0) window = info.window;
#else
  if (SDL_GetWMInfo(&info) > 0) window = reinterpret_cast<HWND>(info.info.x11.window);
#endif
  D3DPRESENT_PARAMETERS parameters{};
  // The game's own window: a larger window gets the frame scaled at present.
  const bool scaled = !mapping_is_identity(window_mapping);
  parameters.BackBufferWidth = static_cast<UINT>(scaled ? window_mapping.game_width : screen->w);
  parameters.BackBufferHeight = static_cast<UINT>(scaled ? window_mapping.game_height : screen->h);
  parameters.BackBufferCount = 1;
  parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
  parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters.hDeviceWindow = window;
  parameters.Windowed = (screen->flags & SDL_FULLSCREEN) ? 0 : 1;
  parameters.EnableAutoDepthStencil = 1;
  parameters.AutoDepthStencilFormat = D3DFMT_D16;
  // renderer_read_frame reads the back buffer (captures, the reference screens).
  parameters.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  parameters.FullScreen_RefreshRateInHz = 0;
  // Present does not wait for the vertical retrace, so it does not pace the frames.
  parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  // The comma expression puts the desktop format into the parameters between the two calls:
  // CreateDevice needs it, and it is known only once GetAdapterDisplayMode has succeeded.
  if (FAILED(b.d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)) ||
      (parameters.BackBufferFormat = mode.Format,
       FAILED(b.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                  D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &b.device)))) {
    b.d3d->Release();
    b.d3d = nullptr;
    b.device = nullptr;
    return;
  }
  b.viewport = {0, 0, parameters.BackBufferWidth, parameters.BackBufferHeight, 0.0f, 1.0f};
  b.frame_width = static_cast<int>(parameters.BackBufferWidth);
  b.frame_height = static_cast<int>(parameters.BackBufferHeight);
  IDirect3DDevice9* d = b.device;
  d->SetTexture(0, nullptr);
  // Texture and vertex colour are multiplied, alpha included, so a white vertex shows the texture
  // unchanged and a lower vertex alpha fades it.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  d->SetRenderState(D3DRS_LIGHTING, 0);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ZENABLE, 1);
  d->SetRenderState(D3DRS_ZWRITEENABLE, 1);
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Blending starts on and the alpha test off with its default comparison, which discards
  // nothing, as in the OpenGL build: the screens rely on blending staying on across
  // set_alpha_test.
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
  // Set last, since it opens the way to the device for every function below.
  b.device_ready = 1;
}

void renderer_shutdown() {
  redraw_next_frame();
  D3DBackend& b = d3d_backend;
  if (!b.device_ready) return;
  flush();
  // Has to run while device_ready is still 1, because release_all_textures returns at once without
  // it. The device goes next and the Direct3D object that created it last.
  release_all_textures();
  b.device_ready = 0;
  b.device->Release();
  b.device = nullptr;
  b.d3d->Release();
  b.d3d = nullptr;
}

void release_all_textures() {
  redraw_next_frame();
  D3DBackend& b = d3d_backend;
  if (!b.device_ready) return;
  // A reference to the array entry, so that the slot itself is set to null and no texture can be
  // released twice.
  for (IDirect3DTexture9*& texture : b.textures) {
    if (texture) texture->Release();
    texture = nullptr;
  }
}

void set_depth_test(int on) {
  // When hold_call returns true, the function ends before it touches the device. The state and
  // drawing functions below start with the same test.
  if (hold_call<set_depth_test>(on)) return;
  if (!d3d_backend.device_ready) return;
  // Off means that every pixel passes, not that the depth buffer is disabled: disabling it would
  // also stop the depth writes.
  d3d_backend.device->SetRenderState(D3DRS_ZFUNC, on ? D3DCMP_LESSEQUAL : D3DCMP_ALWAYS);
}

void set_smooth_shading(int on) {
  if (hold_call<set_smooth_shading>(on)) return;
  D3DBackend& b = d3d_backend;
  if (!b.device_ready) return;
  // Vertices already in the batch are drawn first, so they keep the shading they were sent with.
  flush();
  b.device->SetRenderState(D3DRS_SHADEMODE, on ? D3DSHADE_GOURAUD : D3DSHADE_FLAT);
}

void set_blend(int on) {
  if (hold_call<set_blend>(on)) return;
  if (!d3d_backend.device_ready) return;
  d3d_backend.device->SetRenderState(D3DRS_ALPHABLENDENABLE, on ? 1 : 0);
}

void set_alpha_test(int on) {
  if (hold_call<set_alpha_test>(on)) return;
  D3DBackend& b = d3d_backend;
  if (!b.device_ready) return;
  b.device->SetRenderState(D3DRS_ALPHATESTENABLE, on ? 1 : 0);
}

void clear_screen(Colour32 colour) {
  if (hold_call<clear_screen>(colour)) return;
  clear_target(colour);
}

void clear_background(Colour32 colour) {
  background_colour = colour;  // the screens read it even when the clear is held
  if (hold_call<clear_background>(colour)) return;
  clear_target(colour);
}

// Unlike the drawing calls this is not held: the pixels are converted and copied before it
// returns. The old texture is released before the new one is created, so a failure leaves the slot
// empty. A depth other than 16 or 32 bits also empties the slot but still records the size.
void create_texture(int slot, int width, int height, const void* pixels, int bits) {
  note_texture_upload();
  D3DBackend& b = d3d_backend;
  if (!b.device_ready || !texture_slot_valid(slot) || width <= 0 || height <= 0 || !pixels) return;
  // The open primitive may be using the texture that is about to be replaced.
  flush();
  if (b.textures[slot]) b.textures[slot]->Release();
  b.textures[slot] = nullptr;
  if (bits == 16 || bits == 32) {
    IDirect3DTexture9* texture = nullptr;
    D3DFORMAT format = bits == 16 ? D3DFMT_A1R5G5B5 : D3DFMT_A8R8G8B8;
    // Dynamic usage is what allows a texture in the default pool to be locked, as fill_texture
    // does.
    if (FAILED(b.device->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), 1,
                                       D3DUSAGE_DYNAMIC, format, D3DPOOL_DEFAULT, &texture,
                                       nullptr))) {
      return;
    }
    b.textures[slot] = texture;
    if (!fill_texture(texture, width, height, pixels, bits)) return;
  }
  b.slot_size[slot] = {width, height};
  // The current slot names its newest texture, as in the OpenGL build.
  if (slot == b.current_slot && b.texturing_on) b.device->SetTexture(0, b.textures[slot]);
}

void bind_texture(int slot) {
  if (hold_call<bind_texture>(slot)) return;
  D3DBackend& b = d3d_backend;
  if (!b.device_ready || !texture_slot_valid(slot)) return;
  // The open primitive belongs to the previous texture. Binding also ends an open strip, even when
  // the slot is the same.
  flush();
  b.device->SetTexture(0, b.textures[slot]);
  b.current_slot = slot;
  b.texturing_on = 1;
}

void strip_begin(ScreenVertex a, ScreenVertex b, ScreenVertex c) {
  if (hold_call<strip_begin>(a, b, c)) return;
  if (!d3d_backend.device_ready) return;
  open_strip(0);
  // Three vertices make the first triangle, and each strip_add makes one more. open_strip has left
  // the batch empty, so there is room without reserve.
  put(a), put(b), put(c);
  d3d_backend.batch_count += 1;
}

void strip_begin_textured(TexturedVertex a, TexturedVertex b, TexturedVertex c) {
  if (hold_call<strip_begin_textured>(a, b, c)) return;
  if (!d3d_backend.device_ready) return;
  open_strip(1);
  put(a), put(b), put(c);
  d3d_backend.batch_count += 1;
}

void strip_add(ScreenVertex v) {
  if (hold_call<strip_add>(v)) return;
  // Any other primitive drawn since strip_begin has closed the strip; further vertices are then
  // ignored until a new strip begins.
  if (!d3d_backend.device_ready || d3d_backend.open_kind != KIND_STRIP) return;
  reserve(1);
  put(v);
  d3d_backend.batch_count += 1;
}

void strip_add_textured(TexturedVertex v) {
  if (hold_call<strip_add_textured>(v)) return;
  if (!d3d_backend.device_ready || d3d_backend.open_kind != KIND_STRIP) return;
  reserve(1);
  put(v);
  d3d_backend.batch_count += 1;
}

void strip_end() {
  if (hold_call<strip_end>()) return;
  if (d3d_backend.device_ready) flush();
}

void draw_triangle(ScreenVertex a, ScreenVertex b, ScreenVertex c) {
  if (hold_call<draw_triangle>(a, b, c)) return;
  if (!d3d_backend.device_ready) return;
  open_primitive(KIND_TRIANGLES, 0);
  // Comes after open_primitive, because a full batch is drawn as the kind that is open at that
  // moment. Consecutive triangles share a batch until then.
  reserve(3);
  put(a), put(b), put(c);
  d3d_backend.batch_count += 1;
}

void fill_rect(Colour32 colour, int x0, int y0, int x1, int y1, int depth) {
  if (hold_call<fill_rect>(colour, x0, y0, x1, y1, depth)) return;
  if (!d3d_backend.device_ready) return;
  strip_rect(colour, x0, y0, 0.0f, 0.0f, x1, y1, 0.0f, 0.0f, depth, 0);
}

void draw_rect_uv(Colour32 colour, int x0, int y0, float tex_u0, float tex_v0, int x1, int y1,
                  float tex_u1, float tex_v1, int depth) {
  if (hold_call<draw_rect_uv>(colour, x0, y0, tex_u0, tex_v0, x1, y1, tex_u1, tex_v1, depth)) {
    return;
  }
  if (!d3d_backend.device_ready) return;
  strip_rect(colour, x0, y0, tex_u0, tex_v0, x1, y1, tex_u1, tex_v1, depth, 1);
}

void draw_rect_texels(Colour32 colour, int x0, int y0, int tu0, int tv0, int x1, int y1, int tu1,
                      int tv1, int depth) {
  if (hold_call<draw_rect_texels>(colour, x0, y0, tu0, tv0, x1, y1, tu1, tv1, depth)) return;
  D3DBackend& b = d3d_backend;
  if (!b.device_ready) return;
  // Texel positions are turned into fractions of the current slot's size, so the right texture has
  // to be bound before this call.
  TexelRectUv t = texel_rect_uv(b.slot_size[b.current_slot], tu0, tv0, tu1, tv1);
  strip_rect(colour, x0, y0, t.u0, t.v0, x1, y1, t.u1, t.v1, depth, 1);
}

void flush_batch() {
  if (hold_call<flush_batch>()) return;
  if (d3d_backend.device_ready) flush();
}

// Gamma has no effect in this backend.
void set_gamma(float) {}

void set_viewport(int x, int y, int width, int height) {
  if (hold_call<set_viewport>(x, y, width, height)) return;
  D3DBackend& b = d3d_backend;
  if (!b.device_ready || x < 0 || y < 0 || width <= 0 || height <= 0) return;
  b.viewport = {static_cast<DWORD>(x), static_cast<DWORD>(y), static_cast<DWORD>(width),
                static_cast<DWORD>(height), 0.0f, 1.0f};
  // Pre-transformed vertices are not moved by the viewport, so put_vertex adds these offsets
  // itself. A viewport 200 pixels wider than VIRTUAL_WIDTH centres the virtual screen with an
  // offset of 100; a narrower or equal one uses x.
  b.x_offset = width > VIRTUAL_WIDTH ? (width - VIRTUAL_WIDTH) >> 1 : x;
  b.y_offset = y;
  b.device->SetViewport(&b.viewport);
}

void clear_depth() {
  if (hold_call<clear_depth>()) return;
  if (!d3d_backend.device_ready) return;
  d3d_backend.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}

void present_frame() {
  // Called before the skip test, so repeated frames are reported too.
  frame_script_frame_presented();
  if (skip_repeated_present()) return;
  D3DBackend& b = d3d_backend;
  if (!b.device_ready) return;
  // Has to come before the scene_open test, since drawing the last batch may itself begin the
  // scene. The scene must then be ended before Present.
  flush();
  if (b.scene_open) {
    b.device->EndScene();
    b.scene_open = 0;
  }
  if (mapping_is_identity(window_mapping)) {
    b.device->Present(nullptr, nullptr, nullptr, nullptr);
    return;
  }
  const PixelRect& p = window_mapping.picture;
  // RECT takes the right and bottom edges, not sizes: a picture at x 100 with width 800 ends at
  // 900.
  const RECT dest{p.x, p.y, p.x + p.width, p.y + p.height};
  b.device->Present(nullptr, &dest, nullptr, nullptr);
}

// The back buffer keeps the game's size; only the present's rectangle follows the window.
void renderer_window_changed() { redraw_next_frame(); }

// The device draws into its own back buffer of the game's size, keeps its textures in its own
// memory and presents into whatever the SDL video surface is at the time: a new window takes
// nothing from it, so no reset is needed.
void renderer_reopen_window(void (*open_window)()) {
  redraw_next_frame();
  if (d3d_backend.device_ready) flush();
  open_window();
  redraw_next_frame();
}

uint32_t renderer_window_flags() { return 0; }
int renderer_depth_reversed() { return 1; }

// Copies the top left width by height pixels of the back buffer, tightly packed, after the held
// calls have been drawn. Returns 0, or -1 with pixels untouched.
int renderer_read_frame(Colour32* pixels, int width, int height) {
  draw_held_calls();
  D3DBackend& b = d3d_backend;
  if (!b.device_ready || !pixels || width <= 0 || height <= 0 || width > b.frame_width ||
      height > b.frame_height) {
    return -1;
  }
  IDirect3DSurface9* surface = nullptr;
  if (FAILED(b.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface))) return -1;
  D3DLOCKED_RECT locked;
  if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    // GetBackBuffer added a reference to the surface, so each way out from here has to release it.
    surface->Release();
    return -1;
  }
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const D3DCOLOR*>(static_cast<const uint8_t*>(locked.pBits) +
                                                        static_cast<size_t>(y) * locked.Pitch);
    for (int x = 0; x < width; ++x) {
      // The alpha byte of the back buffer is replaced, so the result is opaque whatever blending
      // left there.
      pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | diffuse_of(row[x]);
    }
  }
  surface->UnlockRect();
  surface->Release();
  return 0;
}
