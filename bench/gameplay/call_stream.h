// A recorded stream of renderer calls, replayed through whichever backend the program links.
// File: "SDC1", the call count (uint32), then per call its op byte and its fixed-size payload.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "render/renderer.h"

enum CallOp : uint8_t {
  CALL_SET_DEPTH_TEST,
  CALL_SET_SMOOTH_SHADING,
  CALL_SET_BLEND,
  CALL_SET_ALPHA_TEST,
  CALL_CLEAR_SCREEN,
  CALL_CLEAR_BACKGROUND,
  CALL_BIND_TEXTURE,
  CALL_STRIP_BEGIN,
  CALL_STRIP_BEGIN_TEXTURED,
  CALL_STRIP_ADD,
  CALL_STRIP_ADD_TEXTURED,
  CALL_STRIP_END,
  CALL_DRAW_TRIANGLE,
  CALL_FILL_RECT,
  CALL_DRAW_RECT_UV,
  CALL_DRAW_RECT_TEXELS,
  CALL_FLUSH_BATCH,
  CALL_SET_GAMMA,
  CALL_SET_VIEWPORT,
  CALL_CLEAR_DEPTH,
  CALL_OP_COUNT
};

struct FillRectCall {
  Colour32 colour;
  int x0, y0, x1, y1, depth;
};
struct RectUvCall {
  Colour32 colour;
  int x0, y0;
  float u0, v0;
  int x1, y1;
  float u1, v1;
  int depth;
};
struct RectTexelsCall {
  Colour32 colour;
  int x0, y0, tu0, tv0, x1, y1, tu1, tv1, depth;
};
struct ViewportCall {
  int x, y, width, height;
};

// A stream being recorded or read back.
struct CallStream {
  std::vector<uint8_t> bytes;  // the calls, without the file header
  uint32_t count = 0;
};

// Payload bytes of each op (the argument structs above, vertices, or one int, colour or float).
size_t call_payload_size(CallOp op);
void append_call(CallStream& stream, CallOp op, const void* payload);

// 0, or -1 when the file cannot be written.
int write_call_stream(const std::string& path, const CallStream& stream);
// 0, or -1 when the file does not open or is not a complete, well-formed stream.
int read_call_stream(const std::string& path, CallStream& stream);

// Issues the calls to the renderer. The stream was checked when it was read.
void replay_calls(const CallStream& stream);
