// Frames as files: binary PPM writing and reading for the reference screens and their test.
#pragma once
#include <vector>

#include "render/renderer.h"

struct FrameImage {
  int width = 0;
  int height = 0;
  std::vector<Colour32> pixels;  // top row first
};

// 0 on success, -1 when the file cannot be written.
int write_ppm(const char* path, const FrameImage& image);
// 0 on success, -1 when the file is missing or not a binary 8-bit PPM of a sane size.
int read_ppm(const char* path, FrameImage& image);
