// The software rasterizer under the Direct3D backend on a 640 x 480 frame shaped like a play
// frame, whole and in parts: where the milliseconds of one frame go.
#include <benchmark/benchmark.h>

#include <SDL/SDL.h>

#include <cmath>
#include <cstdlib>

#include "render/frame_repeat.h"
#include "render/renderer.h"

namespace {

constexpr int SLOT_BACKGROUND = 1;
constexpr int SLOT_NECK = 2;
constexpr int NECK_TRIANGLES = 300;    // textured, blended, depth-tested, about 540 pixels each
constexpr int SMALL_TRIANGLES = 3000;  // Gouraud, depth-tested, about 18 pixels each

Colour32 background_pixels[256 * 256];
Colour32 neck_pixels[128 * 128];

void draw_background();

bool open_window() {
  static bool open = false;
  if (open) return true;
  // Present copies into the SDL surface; the dummy driver gives one without a display.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_VIDEO) < 0 || !SDL_SetVideoMode(640, 480, 32, SDL_SWSURFACE)) return false;
  renderer_init();
  for (int i = 0; i < 256 * 256; ++i) {
    background_pixels[i] = 0xFF000000u | static_cast<Colour32>(i * 2654435761u >> 8 & 0x3F3F3F);
  }
  for (int i = 0; i < 128 * 128; ++i) {
    neck_pixels[i] = 0xC0000000u | static_cast<Colour32>(i * 40503u & 0xFFFFFF);
  }
  create_texture(SLOT_BACKGROUND, 256, 256, background_pixels, 32);
  create_texture(SLOT_NECK, 128, 128, neck_pixels, 32);
  // A device that did not come up would time nothing.
  draw_background();
  Colour32 corner = 0;
  open = renderer_read_frame(&corner, 1, 1) == 0 && corner != 0xFF000000u;
  return open;
}

void draw_background() {
  set_viewport(0, 0, 640, 480);
  clear_screen(0xFF000000);
  set_depth_test(0);
  set_blend(0);
  bind_texture(SLOT_BACKGROUND);
  draw_rect_uv(0xFFFFFFFF, 0, 0, 0.0f, 0.0f, 640, 480, 2.5f, 1.875f, 0);
  flush_batch();
}

// The neck: rows of textured quads in perspective, two triangles each, as strips.
void draw_neck() {
  set_depth_test(1);
  set_blend(1);
  set_smooth_shading(1);
  bind_texture(SLOT_NECK);
  int rows = NECK_TRIANGLES / 10;
  for (int r = 0; r < rows; ++r) {
    int y0 = 60 + r * 14, y1 = y0 + 14;
    int half0 = 120 + r * 5, half1 = half0 + 5;
    TexturedVertex a{0xFFFFFFFF, 320 - half0, y0, 40000 - r * 100, 0.0f, r * 0.1f};
    TexturedVertex b{0xFFFFFFFF, 320 - half1, y1, 40000 - r * 100 - 100, 0.0f, r * 0.1f + 0.1f};
    TexturedVertex c{0xFFFFFFFF, 320 - half0 + 2 * half0 / 5, y0, 40000 - r * 100, 0.2f, r * 0.1f};
    strip_begin_textured(a, b, c);
    for (int k = 1; k <= 5; ++k) {
      strip_add_textured({0xFFFFFFFF, 320 - half1 + k * 2 * half1 / 5, y1, 40000 - r * 100 - 100,
                          k * 0.2f, r * 0.1f + 0.1f});
      if (k < 5) {
        strip_add_textured({0xFFFFFFFF, 320 - half0 + (k + 1) * 2 * half0 / 5, y0, 40000 - r * 100,
                            (k + 1) * 0.2f, r * 0.1f});
      }
    }
    strip_end();
  }
}

// Gems, sparks and HUD bits: many small Gouraud triangles over the whole screen.
void draw_small_triangles() {
  set_depth_test(1);
  set_blend(0);
  for (int i = 0; i < SMALL_TRIANGLES; ++i) {
    int x = (i * 97) % 630, y = (i * 57) % 470, depth = 20000 + (i % 200) * 10;
    draw_triangle({0xFF2060E0, x, y, depth}, {0xFFE06020, x + 6, y, depth},
                  {0xFF20E060, x, y + 6, depth});
  }
  flush_batch();
}

void BM_PlayFrame(benchmark::State& state) {
  if (!open_window()) {
    state.SkipWithError("no Direct3D device on an SDL surface");
    return;
  }
  for (auto _ : state) {
    redraw_next_frame();  // the same frame every time: drawn and presented all the same
    draw_background();
    draw_neck();
    draw_small_triangles();
    present_frame();
  }
}

void BM_BackgroundOnly(benchmark::State& state) {
  if (!open_window()) {
    state.SkipWithError("no Direct3D device on an SDL surface");
    return;
  }
  for (auto _ : state) {
    redraw_next_frame();
    draw_background();
  }
}

void BM_NeckOnly(benchmark::State& state) {
  if (!open_window()) {
    state.SkipWithError("no Direct3D device on an SDL surface");
    return;
  }
  for (auto _ : state) {
    redraw_next_frame();
    clear_depth();
    draw_neck();
    flush_batch();
  }
}

void BM_SmallTrianglesOnly(benchmark::State& state) {
  if (!open_window()) {
    state.SkipWithError("no Direct3D device on an SDL surface");
    return;
  }
  for (auto _ : state) {
    redraw_next_frame();
    clear_depth();
    draw_small_triangles();
  }
}

void BM_PresentOnly(benchmark::State& state) {
  if (!open_window()) {
    state.SkipWithError("no Direct3D device on an SDL surface");
    return;
  }
  for (auto _ : state) {
    redraw_next_frame();
    present_frame();
  }
}

BENCHMARK(BM_PlayFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackgroundOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NeckOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallTrianglesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentOnly)->Unit(benchmark::kMillisecond);

}  // namespace
