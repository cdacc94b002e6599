// The Direct3D build's present step at window sizes: the scale alone (whole multiples and
// filtered) and the whole Present into an SDL surface of the desktop's size, bars included.
#include <benchmark/benchmark.h>

#include <SDL/SDL.h>

#include <cstdlib>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/present_scale.h"
#include "tests/support/d3d9_parameters.h"

namespace {

constexpr int FRAME_WIDTH = 640;
constexpr int FRAME_HEIGHT = 480;

// A frame with detail in every pixel, so that no row is cheaper than another.
std::vector<uint32_t> test_frame() {
  std::vector<uint32_t> frame(FRAME_WIDTH * FRAME_HEIGHT);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  return frame;
}

// Args: the target's width and height, and the row pitch of the window it lies in.
void BM_Scale(benchmark::State& state) {
  const std::vector<uint32_t> frame = test_frame();
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  const int pitch = static_cast<int>(state.range(2));
  std::vector<uint32_t> window(static_cast<size_t>(pitch) * height);
  FrameScaler scaler;
  const ScaleImage image{frame.data(), FRAME_WIDTH, FRAME_HEIGHT, FRAME_WIDTH};
  const ScaleTarget target{window.data() + (pitch - width) / 2, width, height, pitch};
  for (auto _ : state) {
    scale_frame(scaler, image, target);
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Scale)
    ->ArgNames({"w", "h", "pitch"})
    ->Args({1280, 960, 1280})   // 2x window: nearest
    ->Args({1920, 1440, 1920})  // 3x window: nearest
    ->Args({1440, 1080, 1920})  // 1920 x 1080 desktop: filtered
    ->Args({1024, 768, 1366})   // 1366 x 768 desktop: filtered
    ->Args({2880, 2160, 3840})  // 3840 x 2160 desktop: filtered
    ->Unit(benchmark::kMillisecond);

// The whole Present of a 640 x 480 back buffer into a 1920 x 1080 surface: bars, filtered
// scale, and the dummy video driver's flip (which copies nothing).
void BM_PresentDesktop(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_VIDEO) < 0 || !SDL_SetVideoMode(1920, 1080, 32, SDL_SWSURFACE)) {
    state.SkipWithError("no SDL surface");
    return;
  }
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS p = windowed_parameters(FRAME_WIDTH, FRAME_HEIGHT);
  IDirect3DDevice9* device = nullptr;
  if (!d3d || FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, 0, &p, &device))) {
    state.SkipWithError("no device");
    return;
  }
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00406080, 1.0f, 0);
  const RECT dest{240, 0, 1680, 1080};
  for (auto _ : state) device->Present(nullptr, &dest, nullptr, nullptr);
  device->Release();
  d3d->Release();
  SDL_Quit();
}
BENCHMARK(BM_PresentDesktop)->Unit(benchmark::kMillisecond);

}  // namespace
