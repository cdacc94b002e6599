// The renderer contract: the only drawing operations the game calls. Each program links one backend.
#pragma once
#include <cstdint>

// 0xAABBGGRR: red in the low byte (bytes R, G, B, A in memory). 0xFF000000 is opaque black.
using Colour32 = uint32_t;
// Bit 15 alpha, then five bits each of blue, green and red (red lowest).
using Pixel16 = uint16_t;

constexpr int VIRTUAL_WIDTH = 640;
constexpr int VIRTUAL_HEIGHT = 480;
constexpr int TEXTURE_SLOT_COUNT = 40;
// Integer vertex depth 0..65535 to backend depth: GL depth * scale, D3D (65535 - depth) * scale.
constexpr float DEPTH_SCALE = 0.00001525f;

// A vertex in virtual-screen pixels with an integer depth.
struct ScreenVertex {
  Colour32 colour;
  int x, y, depth;
};

// A vertex with normalised texture coordinates (wrapping beyond 0..1).
struct TexturedVertex {
  Colour32 colour;
  int x, y, depth;
  float u, v;
};

// Remembered by clear_background; front-end screens paint panels with it and may set it.
extern Colour32 background_colour;

// The operations, in the order both backends define them.
void renderer_init();
void renderer_shutdown();
void release_all_textures();
void set_depth_test(int on);
void set_smooth_shading(int on);
void set_blend(int on);
void set_alpha_test(int on);
void clear_screen(Colour32 colour);
void clear_background(Colour32 colour);
void create_texture(int slot, int width, int height, const void* pixels, int bits);
void bind_texture(int slot);
void strip_begin(ScreenVertex a, ScreenVertex b, ScreenVertex c);
void strip_begin_textured(TexturedVertex a, TexturedVertex b, TexturedVertex c);
void strip_add(ScreenVertex v);
void strip_add_textured(TexturedVertex v);
void strip_end();
void draw_triangle(ScreenVertex a, ScreenVertex b, ScreenVertex c);
void fill_rect(Colour32 colour, int x0, int y0, int x1, int y1, int depth);
void draw_rect_uv(Colour32 colour, int x0, int y0, float tex_u0, float tex_v0, int x1, int y1,
                  float tex_u1, float tex_v1, int depth);
void draw_rect_texels(Colour32 colour, int x0, int y0, int tu0, int tv0, int x1, int y1, int tu1,
                      int tv1, int depth);
void flush_batch();
void set_gamma(float scale);
void set_viewport(int x, int y, int width, int height);
void clear_depth();
void present_frame();

// The window changed size and window_mapping holds its new mapping: the next frame is drawn
// and shown at it. (A new window from set_video_mode goes through renderer_init instead.)
void renderer_window_changed();
// Replaces the window in the middle of any screen, a song's included: open_window sets the new
// video mode and window_mapping, and SDL may make a new window for it (and with it a new
// OpenGL context), as it does between a framed and a borderless one. Every texture, the
// drawing state and the viewport carry over, so the next frame is drawn as the last one was.
// Main thread, between frames.
void renderer_reopen_window(void (*open_window)());

// Extra SDL_SetVideoMode flags the backend's window needs (SDL_OPENGL for the OpenGL build).
uint32_t renderer_window_flags();
// 1 when the backend maps a vertex depth d to (65535 - d) * DEPTH_SCALE (Direct3D build),
// 0 when it uses d * DEPTH_SCALE (OpenGL build). The 3D batch picks its depth values by it.
int renderer_depth_reversed();

// Both backends place the game's window (640 or 720 x 480) in the real window by
// window_mapping (render/window_mapping.h): the OpenGL one draws at the window's resolution,
// the Direct3D one at the game's and scales the frame at present.
//
// Copies the top-left width x height pixels of the frame drawn so far, the one present_frame
// shows next (top row first, alpha 255), for tests and screenshots: call it after the frame's
// last flush_batch. Returns 0, or -1 when not ready or the size exceeds the window.
int renderer_read_frame(Colour32* pixels, int width, int height);
