// The present step's scale: the finished back buffer (0x00RRGGBB words) into a rectangle of
// the window, pixel for pixel, nearest-neighbour for whole multiples, bilinear otherwise.
#pragma once
#include <cstdint>
#include <vector>

struct ScaleImage {
  const uint32_t* pixels;
  int width, height;
  int pitch;  // pixels from one row to the next
};

struct ScaleTarget {
  uint32_t* pixels;  // the rectangle's top-left pixel
  int width, height;
  int pitch;  // pixels from one row to the next
};

// The per-size work hoisted out of the rows: each output column's source column and weight,
// each output row's likewise, and the rows' working buffers. Rebuilt when a size changes.
struct FrameScaler {
  int source_width = 0, source_height = 0, target_width = 0, target_height = 0;
  int whole_multiple = 0;              // k when the target is exactly k times the source, else 0
  std::vector<int32_t> column_source;  // per output column: the left source column
  std::vector<uint16_t> column_weight; // per output column: the right column's share, of 256
  std::vector<int32_t> row_source;     // per output row: the upper source row
  std::vector<uint16_t> row_weight;    // per output row: the lower row's share, of 256
  // Two source rows scaled across, 16 bits a channel; which source rows they hold.
  std::vector<uint16_t> across[2];
  int across_row[2] = {-1, -1};
};

// Scales image into target (any sizes of at least one pixel). Upscaling by a whole multiple
// repeats each pixel; any other size samples bilinearly between pixel centres, edges clamped.
void scale_frame(FrameScaler& scaler, const ScaleImage& image, const ScaleTarget& target);
