// No budget yet: the renderer calls of the busiest play frame (recorded at build time by the
// frame recorder) replayed through the backend this program links, with the present and with
// only a wait for the frame to be drawn. gameplay_replay_bench links the Direct3D build (its
// software rasterizer, on SDL's dummy video driver); gameplay_replay_gl_bench links the OpenGL
// build and needs an X display (Mesa's software renderer under Xvfb in the test command).
#include <benchmark/benchmark.h>

#include <SDL/SDL.h>

#include <cstdlib>

#include "bench/gameplay/call_stream.h"
#include "render/frame_repeat.h"
#include "render/images.h"
#include "render/renderer.h"
#include "render/text.h"

namespace {

CallStream frame_calls;

// The window, the play textures the frame samples (built as the recorder built them) and the
// stream; false when any of them is missing.
bool ready() {
  static int state = -1;
  if (state >= 0) return state == 1;
  state = 0;
  // The Direct3D build presents into the SDL surface, which the dummy driver gives without a
  // display; the OpenGL build needs a real window, on the display the environment names.
  const uint32_t window_flags = renderer_window_flags();
  if (window_flags == 0) setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_VIDEO) < 0) return false;
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (!SDL_SetVideoMode(640, 480, 32, SDL_SWSURFACE | window_flags)) return false;
  renderer_init();
  build_font_texture(0);
  build_play_textures();
  if (read_call_stream(GAMEPLAY_CALL_STREAM, frame_calls) != 0) return false;
  state = 1;
  return true;
}

void replay(benchmark::State& state, bool present) {
  if (!ready()) {
    state.SkipWithError("no window for the backend, or no call stream at " GAMEPLAY_CALL_STREAM);
    return;
  }
  for (auto _ : state) {
    redraw_next_frame();  // the same frame every time: drawn and presented all the same
    replay_calls(frame_calls);
    if (present) {
      present_frame();
    } else {
      // A backend may queue its drawing (the OpenGL one does); reading a pixel waits for it.
      Colour32 pixel;
      renderer_read_frame(&pixel, 1, 1);
    }
  }
  state.counters["calls"] = frame_calls.count;
}

void BM_ReplayBusiestFrame(benchmark::State& state) { replay(state, true); }
void BM_ReplayBusiestFrameWithoutPresent(benchmark::State& state) { replay(state, false); }

BENCHMARK(BM_ReplayBusiestFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayBusiestFrameWithoutPresent)->Unit(benchmark::kMillisecond);

}  // namespace
