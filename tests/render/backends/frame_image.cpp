// Binary PPM (P6, 8-bit) frames.
#include "tests/render/backends/frame_image.h"

#include <algorithm>
#include <cstdio>

namespace {
// Stores frames as PPM files, loads them and counts the pixels where two frames disagree. Colour32
// is taken as red in the low byte, then green and blue; alpha is dropped on writing and set to 255
// on reading. The side limit stops a bad header from asking for a huge buffer.
constexpr int MAX_SIDE = 8192;
}

int write_ppm(const char* path, const FrameImage& image) {
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return -1;
  std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
  for (Colour32 p : image.pixels) {
    unsigned char rgb[3] = {static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 8),
                            static_cast<unsigned char>(p >> 16)};
    std::fwrite(rgb, 1, 3, file);
  }
  // fclose flushes the buffered rest, so a write error can first show here.
  return std::fclose(file) == 0 ? 0 : -1;
}

int read_ppm(const char* path, FrameImage& image) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return -1;
  int width = 0, height = 0, maximum = 0;
  // The fgetc takes the single whitespace byte after 255; left unread, it would shift every
  // channel by one byte.
  bool ok = std::fscanf(file, "P6 %d %d %d", &width, &height, &maximum) == 3 && maximum == 255 &&
            width > 0 && height > 0 && width <= MAX_SIDE && height <= MAX_SIDE &&
            std::fgetc(file) != EOF;
  if (ok) {
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height, 0);
    for (Colour32& p : image.pixels) {
      unsigned char rgb[3];
      if (std::fread(rgb, 1, 3, file) != 3) {
        ok = false;
        break;
      }
      p = 0xFF000000u | rgb[0] | static_cast<Colour32>(rgb[1]) << 8 |
          static_cast<Colour32>(rgb[2]) << 16;
    }
  }
  std::fclose(file);
  return ok ? 0 : -1;
}

bool frame_pixel_matches(const FrameImage& a, const FrameImage& b, int x, int y) {
  auto channel = [](Colour32 p, int c) { return static_cast<int>((p >> (8 * c)) & 255); };
  for (int c = 0; c < 3; ++c) {
    int low = 255, high = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= b.width || ny >= b.height) continue;
        int v = channel(b.pixels[ny * b.width + nx], c);
        low = std::min(low, v);
        high = std::max(high, v);
      }
    }
    int v = channel(a.pixels[y * a.width + x], c);
    // A neighbourhood spanning 100 to 140 gives a margin of 6 + 10, so 84 to 156 passes.
    int margin = FRAME_LEVEL_TOLERANCE + (high - low) / 4;
    if (v < low - margin || v > high + margin) return false;
  }
  return true;
}

int frame_differing_pixels(const FrameImage& a, const FrameImage& b, int x0, int y0, int x1,
                           int y1) {
  int differing = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      // Both directions are needed: black a against one white pixel in b passes, since b's range
      // reaches 0, but the reverse fails.
      differing += !frame_pixel_matches(a, b, x, y) || !frame_pixel_matches(b, a, x, y);
    }
  }
  return differing;
}
