// A renderer that records the drawing calls it is given into a call stream while asked to;
// textures and the window are not part of a stream.
#include "bench/gameplay/stream_renderer.h"

// Turns drawing calls into entries of recorded_calls, each an op and, where the call has
// arguments, a payload holding them. Nothing is drawn. While recording_calls is set, drawing and
// state calls pass through record into the stream in the order they are made, and calls the stream
// cannot hold only raise unrecorded_calls. While it is clear, both paths do nothing. Neither the
// stream nor the count is emptied here, so both grow over successive recordings until other code
// resets them.
CallStream recorded_calls;
bool recording_calls = false;
int unrecorded_calls = 0;
int recorded_depth_reversed = 1;

namespace {

// No size or type goes along, so op alone has to tell what payload points at. The pointer is to a
// caller's parameter or local, valid only until that drawing call returns; it is null for ops
// without arguments.
void record(CallOp op, const void* payload) {
  if (recording_calls) append_call(recorded_calls, op, payload);
}

void record_int(CallOp op, int value) { record(op, &value); }

// Calls a stream cannot hold, made while recording.
void outside_stream() {
  // Creating a texture, binding it and presenting while recording leaves one stream entry, the
  // bind, and a count of 2.
  if (recording_calls) ++unrecorded_calls;
}

}  // namespace

void renderer_init() {}
void renderer_shutdown() {}
void release_all_textures() { outside_stream(); }
void set_depth_test(int on) { record_int(CALL_SET_DEPTH_TEST, on); }
void set_smooth_shading(int on) { record_int(CALL_SET_SMOOTH_SHADING, on); }
void set_blend(int on) { record_int(CALL_SET_BLEND, on); }
void set_alpha_test(int on) { record_int(CALL_SET_ALPHA_TEST, on); }
void clear_screen(Colour32 colour) { record(CALL_CLEAR_SCREEN, &colour); }
void clear_background(Colour32 colour) {
  // Set even when not recording, as background_colour is shared state outside the stream.
  background_colour = colour;
  record(CALL_CLEAR_BACKGROUND, &colour);
}
void create_texture(int, int, int, const void*, int) { outside_stream(); }
void bind_texture(int slot) { record_int(CALL_BIND_TEXTURE, slot); }
void strip_begin(ScreenVertex a, ScreenVertex b, ScreenVertex c) {
  const ScreenVertex v[3] = {a, b, c};
  record(CALL_STRIP_BEGIN, v);
}
void strip_begin_textured(TexturedVertex a, TexturedVertex b, TexturedVertex c) {
  const TexturedVertex v[3] = {a, b, c};
  record(CALL_STRIP_BEGIN_TEXTURED, v);
}
void strip_add(ScreenVertex v) { record(CALL_STRIP_ADD, &v); }
void strip_add_textured(TexturedVertex v) { record(CALL_STRIP_ADD_TEXTURED, &v); }
void strip_end() { record(CALL_STRIP_END, nullptr); }
void draw_triangle(ScreenVertex a, ScreenVertex b, ScreenVertex c) {
  const ScreenVertex v[3] = {a, b, c};
  record(CALL_DRAW_TRIANGLE, v);
}
void fill_rect(Colour32 colour, int x0, int y0, int x1, int y1, int depth) {
  const FillRectCall r{colour, x0, y0, x1, y1, depth};
  record(CALL_FILL_RECT, &r);
}
void draw_rect_uv(Colour32 colour, int x0, int y0, float u0, float v0, int x1, int y1, float u1,
                  float v1, int depth) {
  const RectUvCall r{colour, x0, y0, u0, v0, x1, y1, u1, v1, depth};
  record(CALL_DRAW_RECT_UV, &r);
}
void draw_rect_texels(Colour32 colour, int x0, int y0, int tu0, int tv0, int x1, int y1, int tu1,
                      int tv1, int depth) {
  const RectTexelsCall r{colour, x0, y0, tu0, tv0, x1, y1, tu1, tv1, depth};
  record(CALL_DRAW_RECT_TEXELS, &r);
}
void flush_batch() { record(CALL_FLUSH_BATCH, nullptr); }
void set_gamma(float scale) { record(CALL_SET_GAMMA, &scale); }
void set_viewport(int x, int y, int width, int height) {
  const ViewportCall v{x, y, width, height};
  record(CALL_SET_VIEWPORT, &v);
}
void clear_depth() { record(CALL_CLEAR_DEPTH, nullptr); }
void present_frame() { outside_stream(); }
void renderer_window_changed() {}
void renderer_reopen_window(void (*open_window)()) { open_window(); }
uint32_t renderer_window_flags() { return 0; }
// Depths are recorded as given, so recorded_depth_reversed must be set before drawing code asks
// for it.
int renderer_depth_reversed() { return recorded_depth_reversed; }
int renderer_read_frame(Colour32*, int, int) { return -1; }
