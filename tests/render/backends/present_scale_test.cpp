// The present step's scale: whole multiples repeat pixels, other sizes keep colours and keep
// edges one pixel soft, nothing is written outside the target; and Present into a rectangle of
// a larger window leaves the rest of it black.
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/present_scale.h"
#include "tests/support/d3d9_parameters.h"

namespace {

constexpr uint32_t GUARD = 0xDEADBEEF;

struct Window {
  int width, height;
  std::vector<uint32_t> pixels;
  Window(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, GUARD) {}
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

std::vector<uint32_t> numbered_image(int w, int h) {
  std::vector<uint32_t> image(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  return image;
}

// Scales into the middle of a window 8 pixels larger on each side; checks the border is untouched.
Window scale_into(const std::vector<uint32_t>& image, int w, int h, int tw, int th, FrameScaler& scaler) {
  Window window(tw + 16, th + 16);
  scale_frame(scaler, {image.data(), w, h, w}, {window.pixels.data() + 8 * window.width + 8, tw, th, window.width});
  for (int y = 0; y < window.height; ++y) {
    for (int x = 0; x < window.width; ++x) {
      const bool inside = x >= 8 && y >= 8 && x < 8 + tw && y < 8 + th;
      if (!inside) {
        EXPECT_EQ(window.at(x, y), GUARD) << x << "," << y;
      }
    }
  }
  return window;
}

TEST(PresentScale, WholeMultiplesRepeatEachPixel) {
  const std::vector<uint32_t> image = numbered_image(64, 48);
  for (int k : {1, 2, 3}) {
    FrameScaler scaler;
    const Window window = scale_into(image, 64, 48, 64 * k, 48 * k, scaler);
    for (int y = 0; y < 48 * k; ++y) {
      for (int x = 0; x < 64 * k; ++x) ASSERT_EQ(window.at(8 + x, 8 + y), image[(y / k) * 64 + x / k]) << k;
    }
  }
}

// A flat image stays flat; a black-and-white edge stays where it was, one pixel soft, at every
// filtered size (growing and shrinking), and the same scaler reused gives the same frame.
TEST(PresentScale, FilteredSizesKeepColoursAndEdges) {
  struct Size {
    int width, height;
  };
  const std::vector<uint32_t> flat(640 * 480, 0x00336699);
  std::vector<uint32_t> edge(640 * 480);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) edge[y * 640 + x] = x < 320 ? 0 : 0x00FFFFFF;
  }
  for (Size size : {Size{1440, 1080}, Size{1024, 768}, Size{2880, 2160}, Size{800, 600}, Size{1000, 480},
                    Size{320, 240}, Size{533, 400}}) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    FrameScaler scaler;
    const Window plain = scale_into(flat, 640, 480, size.width, size.height, scaler);
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) ASSERT_EQ(plain.at(8 + x, 8 + y) & 0xFFFFFF, 0x00336699u);
    }
    const Window sharp = scale_into(edge, 640, 480, size.width, size.height, scaler);
    const Window again = scale_into(edge, 640, 480, size.width, size.height, scaler);
    EXPECT_EQ(sharp.pixels, again.pixels);
    const int middle = size.width / 2;
    for (int y = 0; y < size.height; y += 7) {
      int grey = 0;
      for (int x = 0; x < size.width; ++x) {
        const uint32_t p = sharp.at(8 + x, 8 + y) & 0xFFFFFF;
        if (x < middle - 1) {
          ASSERT_EQ(p, 0u) << x;
        }
        if (x > middle + 1) {
          ASSERT_EQ(p, 0xFFFFFFu) << x;
        }
        grey += p != 0 && p != 0xFFFFFF;
      }
      EXPECT_LE(grey, size.width > 640 ? 1 : 2);
    }
  }
}

// Present with a destination rectangle: the back buffer scaled into it, the rest black.
TEST(PresentScale, PresentFillsTheRestOfTheWindowBlack) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
  SDL_Surface* screen = SDL_SetVideoMode(1000, 600, 32, SDL_SWSURFACE);
  ASSERT_NE(screen, nullptr);
  SDL_FillRect(screen, nullptr, 0x00FF00FF);  // stale pixels where the bars go
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS p = windowed_parameters(640, 480);
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, 0, &p, &device), D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00204080, 1.0f, 0), D3D_OK);
  const RECT outside{100, 0, 1001, 600};
  EXPECT_EQ(device->Present(nullptr, &outside, nullptr, nullptr), D3DERR_INVALIDCALL);
  const RECT dest{100, 0, 900, 600};
  ASSERT_EQ(device->Present(nullptr, &dest, nullptr, nullptr), D3D_OK);
  const auto* pixels = static_cast<const uint32_t*>(screen->pixels);
  const int pitch = screen->pitch / 4;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 1000; ++x) {
      const uint32_t expected = x >= 100 && x < 900 ? 0x00204080u : 0u;
      ASSERT_EQ(pixels[y * pitch + x] & 0xFFFFFF, expected) << x << "," << y;
    }
  }
  device->Release();
  d3d->Release();
  SDL_Quit();
}

}  // namespace
