// Frames as files (binary PPM writing and reading) and the comparison of two builds' frames.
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

// Colour levels two builds may differ by: the OpenGL colour table's 0.9945 and rounding.
constexpr int FRAME_LEVEL_TOLERANCE = 6;

// Pixel (x, y) of a matches b there up to the tolerance and to a sub-pixel shift: each channel
// lies within the range b spans over the 3 x 3 pixels around it, widened by a quarter of that
// range. Direct3D puts pixel centres at integer positions and OpenGL half a pixel further, which
// moves edges and samples by half a pixel; flat and smooth areas are held to the tolerance.
bool frame_pixel_matches(const FrameImage& a, const FrameImage& b, int x, int y);

// Pixels of x0..x1, y0..y1 (end exclusive, inside both images) where either image fails to match
// the other.
int frame_differing_pixels(const FrameImage& a, const FrameImage& b, int x0, int y0, int x1,
                           int y1);
