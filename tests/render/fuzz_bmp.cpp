// libFuzzer entry for the bitmap decoder and the resampling of a decoded picture, built by
// scripts/fuzz.sh. Byte 0 bit 0 asks for index-0 transparency, bytes 1 and 2 are the scaled
// width and height less one; the rest is the .bmp file. Every buffer is allocated to its exact
// size, so a write or read past it is caught.
#include <vector>

#include "render/images.h"

namespace {

constexpr size_t HEADER_BYTES = 3;
constexpr Pixel16 UNTOUCHED = 0x7A5A;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < HEADER_BYTES) return 0;
  const int index0_transparent = data[0] & 1;
  const int scaled_width = data[1] + 1;
  const int scaled_height = data[2] + 1;
  // libFuzzer's copy of the input ends where the file ends, so a read past it is caught.
  const uint8_t* file = data + HEADER_BYTES;
  const size_t length = size - HEADER_BYTES;

  BmpInfo info;
  const int checked = read_bmp_info(file, length, &info);
  if (checked != BMP_OK) {
    Pixel16 out[4] = {UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED};
    if (decode_bmp(file, length, out, 4, index0_transparent, nullptr, nullptr) != checked)
      __builtin_trap();
    for (Pixel16 p : out)
      if (p != UNTOUCHED) __builtin_trap();
    return 0;
  }
  const size_t pixels = static_cast<size_t>(info.width) * static_cast<size_t>(info.height);

  // One word short: refused before any write.
  std::vector<Pixel16> small(pixels - 1, UNTOUCHED);
  if (decode_bmp(file, length, small.data(), small.size(), index0_transparent, nullptr,
                 nullptr) != BMP_NO_ROOM)
    __builtin_trap();
  for (Pixel16 p : small)
    if (p != UNTOUCHED) __builtin_trap();

  std::vector<Pixel16> decoded(pixels);
  int width = 0;
  int height = 0;
  if (decode_bmp(file, length, decoded.data(), pixels, index0_transparent, &width,
                 &height) != BMP_OK ||
      width != info.width || height != info.height)
    __builtin_trap();
  std::vector<Pixel16> scaled(static_cast<size_t>(scaled_width) * scaled_height);
  resample_nearest(decoded.data(), width, height, scaled.data(), scaled_width, scaled_height);
  return 0;
}
