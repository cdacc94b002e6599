// The present step's scale: tables per size, rows scaled across once, then blended down in
// 16-bit vector lanes.
#include "platform/d3d9/present_scale.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int CHANNELS = 4;  // B, G, R and the unused byte, in memory order
constexpr int LANES = 16;    // 16-bit lanes per vector: two 128-bit registers, or one 256-bit
using Lanes = uint16_t __attribute__((vector_size(LANES * sizeof(uint16_t))));

// For each output position the source position below it and the next one's share (of 256),
// sampling at pixel centres; the share is 0 past the last source position.
void sample_positions(int source, int target, std::vector<int32_t>* index, std::vector<uint16_t>* weight) {
  index->resize(static_cast<size_t>(target));
  weight->resize(static_cast<size_t>(target));
  for (int t = 0; t < target; ++t) {
    // Fixed point of 1/256 pixel: centre of t in source pixels, less half a pixel.
    int64_t at = ((2 * static_cast<int64_t>(t) + 1) * source * 256) / (2 * static_cast<int64_t>(target)) - 128;
    at = std::clamp<int64_t>(at, 0, (static_cast<int64_t>(source) - 1) * 256);
    int i = static_cast<int>(at >> 8);
    int w = static_cast<int>(at & 255);
    if (i >= source - 1) w = 0;
    (*index)[static_cast<size_t>(t)] = i;
    (*weight)[static_cast<size_t>(t)] = static_cast<uint16_t>(w);
  }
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
  sample_positions(image.width, target.width, &s.column_source, &s.column_weight);
  sample_positions(image.height, target.height, &s.row_source, &s.row_weight);
  // Rounded up to whole vectors, so the blend needs no tail.
  const size_t lanes = (static_cast<size_t>(target.width) * CHANNELS + LANES - 1) / LANES * LANES;
  for (auto& row : s.across) row.assign(lanes, 0);
  s.across_row[0] = s.across_row[1] = -1;
}

void repeat_pixels(const FrameScaler& s, const ScaleImage& image, const ScaleTarget& target) {
  const int k = s.whole_multiple;
  for (int y = 0; y < image.height; ++y) {
    const uint32_t* in = image.pixels + static_cast<size_t>(y) * image.pitch;
    uint32_t* out = target.pixels + static_cast<size_t>(y) * k * target.pitch;
    if (k == 1) {
      std::memcpy(out, in, static_cast<size_t>(image.width) * 4);
    } else {
      for (int x = 0; x < image.width; ++x) std::fill_n(out + static_cast<size_t>(x) * k, k, in[x]);
    }
    for (int r = 1; r < k; ++r) std::memcpy(out + static_cast<size_t>(r) * target.pitch, out, static_cast<size_t>(target.width) * 4);
  }
}

// One source row scaled across into 16-bit channels: left * (256 - w) + right * w, over 256.
void scale_across(const FrameScaler& s, const uint32_t* in, uint16_t* out) {
  const int last = s.source_width - 1;
  for (int x = 0; x < s.target_width; ++x) {
    const int i = s.column_source[static_cast<size_t>(x)];
    const uint32_t w = s.column_weight[static_cast<size_t>(x)];
    const uint32_t a = in[i], b = in[std::min(i + 1, last)];
    // Two channels at a time, eight bits apart in one word.
    const uint32_t even = (((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    const uint32_t odd = ((((a >> 8) & 0x00FF00FFu) * (256 - w) + ((b >> 8) & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    uint16_t* p = out + static_cast<size_t>(x) * CHANNELS;
    p[0] = static_cast<uint16_t>(even & 0xFF);
    p[1] = static_cast<uint16_t>(odd & 0xFF);
    p[2] = static_cast<uint16_t>(even >> 16);
    p[3] = 0;
  }
}

// The scaled-across row of source row y, from the two kept (upper and lower of the last pair).
const uint16_t* across_row(FrameScaler& s, const ScaleImage& image, int y) {
  for (int k = 0; k < 2; ++k) {
    if (s.across_row[k] == y) return s.across[k].data();
  }
  // Rows go down the image, so the one not needed by the current pair is replaced.
  const int k = s.across_row[0] < s.across_row[1] ? 0 : 1;
  scale_across(s, image.pixels + static_cast<size_t>(y) * image.pitch, s.across[k].data());
  s.across_row[k] = y;
  return s.across[k].data();
}

void blend_down(const uint16_t* upper, const uint16_t* lower, uint16_t weight, uint32_t* out, int width) {
  const size_t values = static_cast<size_t>(width) * CHANNELS;
  const Lanes w_lower = Lanes{} + weight;
  const Lanes w_upper = Lanes{} + static_cast<uint16_t>(256 - weight);
  alignas(32) uint16_t blended[LANES];
  uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
  for (size_t v = 0; v < values; v += LANES) {
    Lanes a, b;
    std::memcpy(&a, upper + v, sizeof a);
    std::memcpy(&b, lower + v, sizeof b);
    const Lanes mixed = (a * w_upper + b * w_lower) >> 8;
    using Bytes = uint8_t __attribute__((vector_size(LANES)));
    const Bytes narrow = __builtin_convertvector(mixed, Bytes);
    const size_t n = std::min<size_t>(LANES, values - v);
    if (n == LANES) {
      std::memcpy(bytes + v, &narrow, LANES);
    } else {
      std::memcpy(blended, &mixed, sizeof blended);
      for (size_t i = 0; i < n; ++i) bytes[v + i] = static_cast<uint8_t>(blended[i]);
    }
  }
}

void filter(FrameScaler& s, const ScaleImage& image, const ScaleTarget& target) {
  const int last = image.height - 1;
  s.across_row[0] = s.across_row[1] = -1;  // the rows of the last frame are stale
  for (int y = 0; y < target.height; ++y) {
    const int i = s.row_source[static_cast<size_t>(y)];
    const uint16_t* upper = across_row(s, image, i);
    const uint16_t* lower = across_row(s, image, std::min(i + 1, last));
    blend_down(upper, lower, s.row_weight[static_cast<size_t>(y)],
               target.pixels + static_cast<size_t>(y) * target.pitch, target.width);
  }
}

}  // namespace

void scale_frame(FrameScaler& scaler, const ScaleImage& image, const ScaleTarget& target) {
  if (image.width < 1 || image.height < 1 || target.width < 1 || target.height < 1) return;
  prepare(scaler, image, target);
  if (scaler.whole_multiple) {
    repeat_pixels(scaler, image, target);
  } else {
    filter(scaler, image, target);
  }
}
