// A renderer that only counts what it is given, so the benchmarks time the drawing code.
#include "render/renderer.h"

// Stands in for a drawing backend by adding up the vertices it is handed and dropping the rest, so
// a caller's own work dominates the time measured. The total runs on across calls and is never
// cleared here; whoever reads it zeroes it first.
long long counted_vertices = 0;

void renderer_init() {}
void renderer_shutdown() {}
void release_all_textures() {}
void set_depth_test(int) {}
void set_smooth_shading(int) {}
void set_blend(int) {}
void set_alpha_test(int) {}
void clear_screen(Colour32) {}
void clear_background(Colour32 colour) { background_colour = colour; }
void create_texture(int, int, int, const void*, int) {}
void bind_texture(int) {}
void strip_begin(ScreenVertex, ScreenVertex, ScreenVertex) { counted_vertices += 3; }
void strip_begin_textured(TexturedVertex, TexturedVertex, TexturedVertex) {
  counted_vertices += 3;
}
// One vertex extends the strip by a triangle: a quad sent as strip_begin and one strip_add counts
// 3 + 1 = 4.
void strip_add(ScreenVertex) { counted_vertices += 1; }
void strip_add_textured(TexturedVertex) { counted_vertices += 1; }
void strip_end() {}
void draw_triangle(ScreenVertex, ScreenVertex, ScreenVertex) { counted_vertices += 3; }
void fill_rect(Colour32, int, int, int, int, int) { counted_vertices += 4; }
// Neither textured rectangle call changes the total, unlike fill_rect with its 4 corners.
void draw_rect_uv(Colour32, int, int, float, float, int, int, float, float, int) {}
void draw_rect_texels(Colour32, int, int, int, int, int, int, int, int, int) {}
void flush_batch() {}
void set_gamma(float) {}
void set_viewport(int, int, int, int) {}
void clear_depth() {}
void present_frame() {}
void renderer_window_changed() {}
void renderer_reopen_window(void (*open_window)()) { open_window(); }
uint32_t renderer_window_flags() { return 0; }
int renderer_depth_reversed() { return 0; }
int renderer_read_frame(Colour32*, int, int) { return -1; }
