// The present step's scale: samples per size, each source row scaled across once, rows mixed
// down with byte averages in vector lanes, and rows that fall on one source row copied.
#include "platform/d3d9/present_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr int VECTOR_BYTES = 16;
constexpr int VECTOR_PIXELS = VECTOR_BYTES / 4;
using Bytes = uint8_t __attribute__((vector_size(VECTOR_BYTES)));

// The rounded-up mean of two byte vectors, as a byte average instruction computes it.
Bytes average(Bytes a, Bytes b) { return (a | b) - ((a ^ b) >> 1); }

// a and b mixed with b's share in quarters (1 to 3).
Bytes mix(Bytes a, Bytes b, int32_t quarters) {
  const Bytes half = average(a, b);
  return quarters == 2 ? half : quarters == 1 ? average(a, half) : average(half, b);
}

// The window's rows are written once a frame and not read again here: on x86 the stores bypass
// the cache, which keeps the rasterizer's buffers and textures in it.
void store(uint32_t* out, Bytes value) {
#ifdef __SSE2__
  if ((reinterpret_cast<uintptr_t>(out) & (VECTOR_BYTES - 1)) == 0) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(out), reinterpret_cast<__m128i>(value));
    return;
  }
#endif
  std::memcpy(out, &value, sizeof value);
}

// Stores made with the cache bypassed are seen by other threads (the X connection's) once
// fenced.
void end_stores() {
#ifdef __SSE2__
  _mm_sfence();
#endif
}

void copy_row(uint32_t* out, const uint32_t* in, int width) {
  int x = 0;
  for (; x + VECTOR_PIXELS <= width; x += VECTOR_PIXELS) {
    Bytes v;
    std::memcpy(&v, in + x, sizeof v);
    store(out + x, v);
  }
  for (; x < width; ++x) out[x] = in[x];
}

// The same on the four bytes of one pixel.
uint32_t average(uint32_t a, uint32_t b) { return (a | b) - (((a ^ b) & 0xFEFEFEFEu) >> 1); }

uint32_t mix(uint32_t a, uint32_t b, int32_t quarters) {
  const uint32_t half = average(a, b);
  return quarters == 2 ? half : quarters == 1 ? average(a, half) : average(half, b);
}

// Output position t of target samples source at (t + 0.5) / scale - 0.5 in source pixels.
// Enlarging, the fraction is steepened by the scale around the middle of the two pixels
// (sharp bilinear): only outputs that straddle a source pixel's edge mix two pixels.
std::vector<ScaleSample> samples(int source, int target) {
  std::vector<ScaleSample> out(static_cast<size_t>(target));
  const double scale = static_cast<double>(target) / source;
  for (int t = 0; t < target; ++t) {
    const double at = std::clamp((t + 0.5) / scale - 0.5, 0.0, source - 1.0);
    int i = static_cast<int>(at);
    double share = at - i;
    if (scale > 1) share = std::clamp((share - 0.5) * scale + 0.5, 0.0, 1.0);
    int quarters = static_cast<int>(std::lround(share * 4));
    if (quarters == 4) {
      ++i;
      quarters = 0;
    }
    if (i >= source - 1) {
      i = source - 1;
      quarters = 0;
    }
    out[static_cast<size_t>(t)] = {i, quarters};
  }
  return out;
}

void prepare(FrameScaler& s, const ScaleImage& image, const ScaleTarget& target) {
  if (s.source_width == image.width && s.source_height == image.height &&
      s.target_width == target.width && s.target_height == target.height) {
    return;
  }
  s.source_width = image.width;
  s.source_height = image.height;
  s.target_width = target.width;
  s.target_height = target.height;
  const int k = target.width / image.width;
  s.whole_multiple = k >= 1 && target.width == k * image.width && target.height == k * image.height ? k : 0;
  s.columns = samples(image.width, target.width);
  s.rows = samples(image.height, target.height);
  const size_t padded = (static_cast<size_t>(target.width) + VECTOR_PIXELS - 1) / VECTOR_PIXELS * VECTOR_PIXELS;
  for (auto& row : s.across) row.assign(padded, 0);
}

// Each pixel K times across, then the row K times down.
template <int K>
void repeat_pixels(const ScaleImage& image, const ScaleTarget& target) {
  for (int y = 0; y < image.height; ++y) {
    const uint32_t* in = image.pixels + static_cast<size_t>(y) * image.pitch;
    uint32_t* out = target.pixels + static_cast<size_t>(y) * K * target.pitch;
    for (int x = 0; x < image.width; ++x) {
      for (int i = 0; i < K; ++i) out[K * x + i] = in[x];
    }
    for (int r = 1; r < K; ++r) copy_row(out + static_cast<size_t>(r) * target.pitch, out, target.width);
  }
}

void scale_across(const FrameScaler& s, const uint32_t* in, uint32_t* out) {
  const ScaleSample* columns = s.columns.data();
  for (int x = 0; x < s.target_width; ++x) {
    const ScaleSample c = columns[x];
    out[x] = c.quarters == 0 ? in[c.source] : mix(in[c.source], in[c.source + 1], c.quarters);
  }
}

// Source row y scaled across, from the two kept: rows go down the image, so the one not
// needed by the current pair is the one replaced.
const uint32_t* across_row(FrameScaler& s, const ScaleImage& image, int y) {
  for (int k = 0; k < 2; ++k) {
    if (s.across_row[k] == y) return s.across[k].data();
  }
  const int k = s.across_row[0] < s.across_row[1] ? 0 : 1;
  scale_across(s, image.pixels + static_cast<size_t>(y) * image.pitch, s.across[k].data());
  s.across_row[k] = y;
  return s.across[k].data();
}

// Whole vectors: the rows are padded, the target row may not be, so the last part is copied.
void mix_rows(const uint32_t* upper, const uint32_t* lower, int32_t quarters, uint32_t* out, int width) {
  const int whole = width / VECTOR_PIXELS * VECTOR_PIXELS;
  for (int x = 0; x < whole; x += VECTOR_PIXELS) {
    Bytes a, b;
    std::memcpy(&a, upper + x, sizeof a);
    std::memcpy(&b, lower + x, sizeof b);
    store(out + x, mix(a, b, quarters));
  }
  for (int x = whole; x < width; ++x) out[x] = mix(upper[x], lower[x], quarters);
}

void filter(FrameScaler& s, const ScaleImage& image, const ScaleTarget& target) {
  s.across_row[0] = s.across_row[1] = -1;  // the rows of the last frame are stale
  for (int y = 0; y < target.height; ++y) {
    const ScaleSample r = s.rows[static_cast<size_t>(y)];
    uint32_t* out = target.pixels + static_cast<size_t>(y) * target.pitch;
    const uint32_t* upper = across_row(s, image, r.source);
    if (r.quarters == 0) {
      copy_row(out, upper, target.width);
    } else {
      mix_rows(upper, across_row(s, image, r.source + 1), r.quarters, out, target.width);
    }
  }
}

}  // namespace

void scale_frame(FrameScaler& scaler, const ScaleImage& image, const ScaleTarget& target) {
  if (image.width < 1 || image.height < 1 || target.width < 1 || target.height < 1) return;
  prepare(scaler, image, target);
  switch (scaler.whole_multiple) {
    case 1: repeat_pixels<1>(image, target); break;
    case 2: repeat_pixels<2>(image, target); break;
    case 3: repeat_pixels<3>(image, target); break;
    default: filter(scaler, image, target);
  }
  end_stores();
}
