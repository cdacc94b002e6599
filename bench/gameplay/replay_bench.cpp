// No budget yet: the renderer calls of the busiest play frame (recorded at build time by the
// frame recorder) replayed through the Direct3D build's software rasterizer, with and without
// the present into the SDL surface.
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
  // Present copies into the SDL surface; the dummy driver gives one without a display.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_VIDEO) < 0 || !SDL_SetVideoMode(640, 480, 32, SDL_SWSURFACE)) return false;
  renderer_init();
  build_font_texture(0);
  build_play_textures();
  if (read_call_stream(GAMEPLAY_CALL_STREAM, frame_calls) != 0) return false;
  state = 1;
  return true;
}

void replay(benchmark::State& state, bool present) {
  if (!ready()) {
    state.SkipWithError("no Direct3D device on an SDL surface, or no call stream at "
                        GAMEPLAY_CALL_STREAM);
    return;
  }
  for (auto _ : state) {
    redraw_next_frame();  // the same frame every time: drawn and presented all the same
    replay_calls(frame_calls);
    if (present) present_frame();
  }
  state.counters["calls"] = frame_calls.count;
}

void BM_ReplayBusiestFrame(benchmark::State& state) { replay(state, true); }
void BM_ReplayBusiestFrameWithoutPresent(benchmark::State& state) { replay(state, false); }

BENCHMARK(BM_ReplayBusiestFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayBusiestFrameWithoutPresent)->Unit(benchmark::kMillisecond);

}  // namespace
