// The present step's scale: the finished back buffer (0x00RRGGBB words) into a rectangle of
// the window, pixel for pixel, nearest-neighbour for whole multiples, filtered otherwise.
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

// Where an output column or row samples: the source position before it and the next one's
// share in quarters (0 to 3).
struct ScaleSample {
  int32_t source;
  int32_t quarters;
};

// The per-size work hoisted out of the rows: each output column's and row's sample, and two
// source rows scaled across. Rebuilt when a size changes.
struct FrameScaler {
  int source_width = 0, source_height = 0, target_width = 0, target_height = 0;
  int whole_multiple = 0;  // k when the target is exactly k times the source, else 0
  std::vector<ScaleSample> columns, rows;
  std::vector<uint32_t> across[2];  // source rows scaled across, padded to whole vectors
  int across_row[2] = {-1, -1};     // which source rows they hold
};

// Scales image into target (any sizes of at least one pixel). Upscaling by a whole multiple
// repeats each pixel. Any other size is filtered: sharp bilinear (the image enlarged by
// repetition, then each output pixel the mean of what it covers), so that edges stay one pixel
// soft at any scale, with the shares rounded to quarters; a shrunk side is plain bilinear.
void scale_frame(FrameScaler& scaler, const ScaleImage& image, const ScaleTarget& target);
