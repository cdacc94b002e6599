// The BMP subset (1, 4, 8, 24 bits, bottom-up, uncompressed) and nearest-neighbour resampling.
#include <cstring>

#include "render/images.h"

namespace {

// The file header takes 14 bytes and the information header 40, so the palette, or the pixels of a
// file without one, begins at offset 54.
constexpr size_t BMP_HEADER_BYTES = 54;
constexpr uint32_t BMP_INFO_HEADER_BYTES = 40;
constexpr Pixel16 ALPHA_BIT = 0x8000;
constexpr Pixel16 ONE_BIT_INK = 0xBDEF;  // opaque grey, 15 of 31 per channel

uint32_t read_u32(const uint8_t* p) {
  // The cast on the last byte matters: a value of 128 or more shifted left by 24 would not fit a
  // signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t read_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Each channel drops its low three bits; red lands in bits 0 to 4 and blue in bits 10 to 14. Blue
// 255, green 0, red 8 gives 0x7C01. Bit 15 stays clear, so the callers add ALPHA_BIT themselves.
Pixel16 pixel_from_bgr(unsigned blue, unsigned green, unsigned red) {
  return static_cast<Pixel16>(((blue >> 3) << 10) | ((green >> 3) << 5) | (red >> 3));
}

}  // namespace

// The length check comes first because the fields below are read without further tests. *info is
// written only after every check has passed, so a failed call leaves it as it was.
int read_bmp_info(const uint8_t* file, size_t file_length, BmpInfo* info) {
  if (!file || file_length < BMP_HEADER_BYTES) return BMP_BAD_HEADER;
  if (file[0] != 'B' || file[1] != 'M') return BMP_BAD_HEADER;
  // The palette is read at offset 54, which only holds with the 40-byte information header.
  if (read_u32(file + 14) != BMP_INFO_HEADER_BYTES) return BMP_BAD_HEADER;
  if (read_u32(file + 30) != 0) return BMP_BAD_HEADER;  // compressed pixel data
  // Read as signed, so a top-down bitmap, which stores a negative height, is refused as
  // BMP_BAD_SIZE.
  const int32_t width = static_cast<int32_t>(read_u32(file + 18));
  const int32_t height = static_cast<int32_t>(read_u32(file + 22));
  if (width < 1 || width > BMP_MAX_SIDE || height < 1 || height > BMP_MAX_SIDE) {
    return BMP_BAD_SIZE;
  }
  const int bits = read_u16(file + 28);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return BMP_BAD_DEPTH;
  uint32_t colours = read_u32(file + 46);
  // A stored count of 0 means the full palette, for example 16 entries at 4 bits. At 24 bits it
  // really means no palette.
  if (colours == 0 && bits != 24) colours = 1u << bits;
  // decode_bmp copies the entries into a table of 256, so this limit also protects that loop.
  if (colours > 256) return BMP_BAD_PALETTE;
  const size_t pixel_offset = BMP_HEADER_BYTES + 4 * static_cast<size_t>(colours);
  if (pixel_offset > file_length) return BMP_BAD_PALETTE;
  // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits need 15 bytes, and (120 + 31) /
  // 32 * 4 gives 16.
  const size_t row_bytes = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  // The subtraction cannot wrap, since pixel_offset was found to be within the file just above.
  if (row_bytes * static_cast<size_t>(height) > file_length - pixel_offset) return BMP_TRUNCATED;
  info->width = width;
  info->height = height;
  info->bits = bits;
  info->palette_count = static_cast<int>(colours);
  info->pixel_offset = pixel_offset;
  info->row_bytes = row_bytes;
  return BMP_OK;
}

// Writes w * h pixels, top row first and without padding between rows. On any error neither the
// pixels nor the sizes are touched.
int decode_bmp(const uint8_t* file, size_t file_length, Pixel16* out, size_t out_capacity,
               int index0_transparent, int* width, int* height) {
  BmpInfo info;
  const int result = read_bmp_info(file, file_length, &info);
  if (result != BMP_OK) return result;
  const size_t w = static_cast<size_t>(info.width);
  const size_t h = static_cast<size_t>(info.height);
  if (!out || w * h > out_capacity) return BMP_NO_ROOM;

  // Entries past the stored palette stay black, so any index reads inside the table.
  Pixel16 palette[256] = {};
  for (int i = 0; i < info.palette_count; ++i) {
    const uint8_t* entry = file + BMP_HEADER_BYTES + 4 * i;
    palette[i] = pixel_from_bgr(entry[0], entry[1], entry[2]);
  }
  for (size_t j = 0; j < h; ++j) {
    // The file stores the bottom row first, so output row 0 comes from stored row h - 1.
    const uint8_t* row = file + info.pixel_offset + (h - 1 - j) * info.row_bytes;
    Pixel16* dst = out + j * w;
    switch (info.bits) {
      case 1:
        for (size_t x = 0; x < w; ++x) {
          // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5. The
          // palette is not used; clear bits become transparent.
          dst[x] = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? ONE_BIT_INK : 0;
        }
        break;
      case 4:
        for (size_t x = 0; x < w; ++x) {
          // Two pixels share a byte, the even x in its upper half.
          const unsigned index = (x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4);
          const bool clear = index0_transparent && index == 0;
          dst[x] = palette[index] | (clear ? 0 : ALPHA_BIT);
        }
        break;
      case 8:
        for (size_t x = 0; x < w; ++x) dst[x] = palette[row[x]] | ALPHA_BIT;
        break;
      default:
        for (size_t x = 0; x < w; ++x) {
          const uint8_t* bgr = row + 3 * x;
          const Pixel16 colour = pixel_from_bgr(bgr[0], bgr[1], bgr[2]);
          // With no index to test, black counts as transparent. The test follows the reduction to
          // 5 bits, so 7, 7, 7 is clear as well.
          const bool clear = index0_transparent && colour == 0;
          dst[x] = colour | (clear ? 0 : ALPHA_BIT);
        }
        break;
    }
  }
  if (width) *width = info.width;
  if (height) *height = info.height;
  return BMP_OK;
}

void resample_nearest(const Pixel16* src, int src_width, int src_height, Pixel16* dst,
                      int dst_width, int dst_height) {
  if (!src || !dst || src_width < 1 || src_height < 1 || dst_width < 1 || dst_height < 1) return;
  // A digital differential analyser on each axis: steps = the larger of the two sizes, each
  // step advances the source and destination positions by their share.
  const int steps_y = src_height > dst_height ? src_height : dst_height;
  const int steps_x = src_width > dst_width ? src_width : dst_width;
  int sy = 0, dy = 0, ey = 0, fy = 0;
  int written_row = -1;
  for (int step_y = 0; step_y < steps_y; ++step_y) {
    // A destination row is filled at the first step that reaches it, and later source rows falling
    // on it are skipped. Shrinking 4 to 2 keeps source positions 0 and 2; growing 2 to 4 yields 0,
    // 0, 1, 1. The columns below work the same way.
    if (dy != written_row) {
      written_row = dy;
      const Pixel16* src_row = src + static_cast<size_t>(sy) * src_width;
      Pixel16* dst_row = dst + static_cast<size_t>(dy) * dst_width;
      int sx = 0, dx = 0, ex = 0, fx = 0;
      int written = -1;
      for (int step_x = 0; step_x < steps_x; ++step_x) {
        if (dx != written) {
          written = dx;
          dst_row[dx] = src_row[sx];
        }
        ex += src_width;
        if (ex >= steps_x) {
          ex -= steps_x;
          // The last step would carry the position to src_width, one past the end; the test holds
          // it on the last pixel.
          if (sx < src_width - 1) ++sx;
        }
        fx += dst_width;
        if (fx >= steps_x) {
          fx -= steps_x;
          if (dx < dst_width - 1) ++dx;
        }
      }
    }
    ey += src_height;
    if (ey >= steps_y) {
      ey -= steps_y;
      if (sy < src_height - 1) ++sy;
    }
    fy += dst_height;
    if (fy >= steps_y) {
      fy -= steps_y;
      if (dy < dst_height - 1) ++dy;
    }
  }
}
