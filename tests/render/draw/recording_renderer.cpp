// Recording stand-in for the renderer contract: textures keep a copy of their pixels and
// strips their vertices, so tests check what reached the renderer.
#include "tests/render/draw/recording_renderer.h"

#include <cstring>

// One global shared by every test in the program, so a test calls start_recording before the code
// it checks; otherwise earlier calls are still listed.
Recording recording;

// Resetting strip_open keeps a strip left open earlier from counting as open here. Clearing also
// invalidates pointers obtained from calls_of.
void start_recording() {
  recording.calls.clear();
  recording.strip_open = false;
}

// The pointers lead into recording.calls, in call order. Recording another call can move the
// vector's contents, so use them before drawing more.
std::vector<const Call*> calls_of(Op op) {
  std::vector<const Call*> found;
  for (const Call& c : recording.calls) {
    if (c.op == op) found.push_back(&c);
  }
  return found;
}

namespace {

Call call(Op op) {
  Call c;
  c.op = op;
  return c;
}

// Keeps the call's place in the order and in the count but drops its arguments, so tests can see
// that something was called, not what.
void other() { recording.calls.push_back(call(Op::OTHER)); }

RecordedVertex plain(ScreenVertex v) { return {v.colour, v.x, v.y, v.depth, 0.0f, 0.0f}; }
RecordedVertex textured(TexturedVertex v) { return {v.colour, v.x, v.y, v.depth, v.u, v.v}; }

// A strip is one entry from its first three vertices on; later vertices join that entry. Starting
// a strip while another is open simply begins a new entry.
void open_strip(bool is_textured, std::initializer_list<RecordedVertex> first) {
  Call c = call(Op::STRIP);
  c.textured = is_textured;
  c.vertices = first;
  recording.calls.push_back(c);
  recording.strip_open = true;
}

// Appending outside an open strip is a fault of the caller: record it as a lone call so
// tests see it.
void append(RecordedVertex v) {
  // The strip must also be the latest entry: a bind_texture between strip_begin and strip_add
  // leaves strip_open true, yet the vertex is recorded as OTHER.
  if (!recording.strip_open || recording.calls.empty() ||
      recording.calls.back().op != Op::STRIP) {
    other();
    return;
  }
  recording.calls.back().vertices.push_back(v);
}

}  // namespace

void renderer_init() { other(); }
void renderer_shutdown() { other(); }
void release_all_textures() { recording.calls.push_back(call(Op::RELEASE_ALL)); }
void set_depth_test(int) { other(); }
void set_smooth_shading(int) { other(); }
void set_blend(int) { other(); }
void set_alpha_test(int on) {
  Call c = call(Op::ALPHA_TEST);
  c.on = on;
  recording.calls.push_back(c);
}
void clear_screen(Colour32) { other(); }
// Sets the shared background colour as its only effect and adds no entry, so tests look at the
// variable instead.
void clear_background(Colour32 colour) { background_colour = colour; }
void create_texture(int slot, int width, int height, const void* pixels, int bits) {
  Call c = call(Op::CREATE_TEXTURE);
  c.slot = slot;
  c.width = width;
  c.height = height;
  c.bits = bits;
  // The pixels are copied because the caller may reuse its buffer after the call. With null
  // pixels, another depth or an empty size the entry is still recorded, with no pixel data.
  if (pixels && (bits == 16 || bits == 32) && width > 0 && height > 0) {
    const size_t bytes = static_cast<size_t>(width) * height * (bits / 8);
    c.pixels.resize(bytes);
    std::memcpy(c.pixels.data(), pixels, bytes);
  }
  recording.calls.push_back(c);
}
void bind_texture(int slot) {
  Call c = call(Op::BIND_TEXTURE);
  c.slot = slot;
  recording.calls.push_back(c);
}
void strip_begin(ScreenVertex a, ScreenVertex b, ScreenVertex c) {
  open_strip(false, {plain(a), plain(b), plain(c)});
}
void strip_begin_textured(TexturedVertex a, TexturedVertex b, TexturedVertex c) {
  open_strip(true, {textured(a), textured(b), textured(c)});
}
void strip_add(ScreenVertex v) { append(plain(v)); }
void strip_add_textured(TexturedVertex v) { append(textured(v)); }
// Adds no entry; it only makes later strip_add calls count as outside a strip.
void strip_end() { recording.strip_open = false; }
void draw_triangle(ScreenVertex, ScreenVertex, ScreenVertex) { other(); }
void fill_rect(Colour32 colour, int x0, int y0, int x1, int y1, int depth) {
  Call c = call(Op::FILL_RECT);
  c.colour = colour;
  // Two opposite corners stand for the rectangle, in the order given and without sorting.
  c.vertices = {{colour, x0, y0, depth, 0, 0}, {colour, x1, y1, depth, 0, 0}};
  recording.calls.push_back(c);
}
void draw_rect_uv(Colour32, int, int, float, float, int, int, float, float, int) { other(); }
void draw_rect_texels(Colour32, int, int, int, int, int, int, int, int, int) { other(); }
void flush_batch() { recording.calls.push_back(call(Op::FLUSH)); }
void set_gamma(float) { other(); }
void set_viewport(int, int, int, int) { other(); }
void clear_depth() { other(); }
void present_frame() { other(); }
void renderer_window_changed() {}
// Runs the callback at once and records nothing, so whatever the callback does still happens in
// tests.
void renderer_reopen_window(void (*open_window)()) { open_window(); }
uint32_t renderer_window_flags() { return 0; }
int renderer_depth_reversed() { return recording.depth_reversed; }
int renderer_read_frame(Colour32*, int, int) { return -1; }  // nothing is drawn
