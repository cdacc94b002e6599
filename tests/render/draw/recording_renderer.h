// A stand-in for the renderer contract that records the calls the drawing code makes.
#pragma once
#include <cstdint>
#include <vector>

#include "render/renderer.h"

enum class Op {
  CREATE_TEXTURE, BIND_TEXTURE, STRIP, FILL_RECT, FLUSH, ALPHA_TEST, RELEASE_ALL, OTHER
};

struct RecordedVertex {
  Colour32 colour;
  int x, y, depth;
  float u, v;
};

struct Call {
  Op op = Op::OTHER;
  int slot = 0, width = 0, height = 0, bits = 0;  // create_texture, bind_texture
  int on = 0;                                     // set_alpha_test
  bool textured = false;                          // strips
  std::vector<RecordedVertex> vertices;           // strip vertices; fill_rect corners
  std::vector<uint8_t> pixels;                    // create_texture data (16 or 32 bits)
  Colour32 colour = 0;
};

struct Recording {
  std::vector<Call> calls;
  bool strip_open = false;
  int depth_reversed = 0;  // what renderer_depth_reversed answers
};
extern Recording recording;

// Clears the recording (the depth convention stays).
void start_recording();
std::vector<const Call*> calls_of(Op op);
