// The optional pictures of the bitmaps folder: the menu background and the cycling neck.
#include <cstdio>
#include <cstdlib>

#include "core/file_reading.h"
#include "core/game_state.h"
#include "render/images.h"

Pixel16* custom_background = nullptr;
Pixel16* custom_neck = nullptr;
int32_t neck_file_number = 0;

namespace {

constexpr int PATH_SIZE = PROGRAM_FOLDER_SIZE + 32;
// Larger files or pictures are not ones we show: treated as missing.
constexpr long BITMAP_FILE_LIMIT = 64L * 1024 * 1024;
constexpr size_t BITMAP_PIXEL_LIMIT = 4096 * 4096;

// Decodes a bitmap file and scales it to width x height into *target (allocated on first
// success). False, with *target unchanged, when the file is missing or fails the checks.
bool load_scaled_bitmap(const char* path, Pixel16** target, int width, int height) {
  WholeFile file;
  if (read_whole_file(path, BITMAP_FILE_LIMIT, &file) != WHOLE_FILE_READ) return false;
  bool ok = false;
  BmpInfo info;
  if (read_bmp_info(file.bytes, file.length, &info) == BMP_OK &&
      static_cast<size_t>(info.width) * info.height <= BITMAP_PIXEL_LIMIT) {
    const size_t pixels = static_cast<size_t>(info.width) * info.height;
    Pixel16* decoded = static_cast<Pixel16*>(std::malloc(pixels * sizeof(Pixel16)));
    if (decoded && decode_bmp(file.bytes, file.length, decoded, pixels, 0, nullptr, nullptr) ==
                       BMP_OK) {
      if (!*target) {
        *target = static_cast<Pixel16*>(
            std::malloc(static_cast<size_t>(width) * height * sizeof(Pixel16)));
      }
      if (*target) {
        resample_nearest(decoded, info.width, info.height, *target, width, height);
        ok = true;
      }
    }
    std::free(decoded);
  }
  release_whole_file(&file);
  return ok;
}

// "<program folder>bitmaps<separator><name>"; false when the path does not fit.
bool bitmap_path(char* path, const char* name) {
  const int n = std::snprintf(path, PATH_SIZE, "%sbitmaps%c%s", launch.program_folder,
                              launch.path_separator, name);
  return n > 0 && n < PATH_SIZE;
}

}  // namespace

void load_background_bitmap() {
  char path[PATH_SIZE];
  if (!bitmap_path(path, "background.bmp")) return;
  load_scaled_bitmap(path, &custom_background, CUSTOM_BACKGROUND_SIZE, CUSTOM_BACKGROUND_SIZE);
}

void load_neck_bitmap() {
  char name[32];
  char path[PATH_SIZE];
  std::snprintf(name, sizeof name, "neck%i.bmp", static_cast<int>(neck_file_number));
  if (bitmap_path(path, name) && load_scaled_bitmap(path, &custom_neck, NECK_WIDTH, NECK_HEIGHT)) {
    ++neck_file_number;
    return;
  }
  // The numbered file is the first gap (or unusable): start the cycle again.
  neck_file_number = 0;
  for (const char* fallback : {"neck0.bmp", "neck.bmp"}) {
    if (bitmap_path(path, fallback) &&
        load_scaled_bitmap(path, &custom_neck, NECK_WIDTH, NECK_HEIGHT)) {
      ++neck_file_number;
      return;
    }
  }
}
