// The OpenGL 1.1 backend of the renderer contract: immediate mode on the SDL 1.2 OpenGL window,
// positions mapped to device coordinates through precomputed tables and the viewport onto the
// window's picture (drawn at the window's resolution), and the image of the frame before its
// first depth-tested call kept for the frames that repeat those calls.
#include <SDL/SDL.h>
#include <SDL/SDL_opengl.h>
#ifdef _WIN32
// Windows' own header stops at OpenGL 1.1; the drivers behind it take the 1.2 pixel types.
#include <GL/glext.h>
#endif

#include <cstdint>
#include <cstring>
#include <vector>

#include "render/frame_repeat.h"
#include "render/frame_script.h"
#include "render/renderer.h"
#include "render/texture_slots.h"
#include "render/window_mapping.h"

namespace {

// Kinds of the open primitive.
constexpr int KIND_NONE = 0;
constexpr int KIND_QUADS = 1;
constexpr int KIND_TRIANGLES = 2;
constexpr int KIND_STRIP = 3;
constexpr int POSITION_TABLE_SIZE = 2048;
// Positions -512..1535 index the tables directly; others wrap around.
constexpr int POSITION_TABLE_BIAS = 512;
// The frame image's texture at the game's own window sizes; larger pictures get their own size.
constexpr int IMAGE_WIDTH = 1024;
constexpr int IMAGE_HEIGHT = 512;

struct GlBackend {
  GLuint gl_texture_names[TEXTURE_SLOT_COUNT];
  int gl_texture_live[TEXTURE_SLOT_COUNT];
  SlotSize slot_size[TEXTURE_SLOT_COUNT];
  int slot_bits[TEXTURE_SLOT_COUNT];  // 16 or 32 as created; 0 for a slot never created
  int open_kind;
  int texturing_on;
  int current_slot;
  float colour_table[256];                  // i x 0.0039: 255 gives 0.9945, not 1.0
  float x_table[POSITION_TABLE_SIZE];       // (i - 832) / 320
  float y_table[POSITION_TABLE_SIZE];       // (i - 752) / -240
  // The frame image: the picture's pixels before the first call that turns the depth test on,
  // taken when no depth-tested primitive was drawn since the last clear. The depth buffer
  // then holds only the clear, so drawing the image and the calls' state stands for the calls.
  GLuint image_texture;
  int depth_test_on;
  int cleared;          // a clear since the frame began
  int depth_written;    // a primitive drawn with the depth test on since the last clear
  int image_replacing;  // the held calls the image stands for are being applied: draw nothing
  int image_width, image_height;  // the image texture's size
  PixelRect viewport;   // the last set_viewport, in the game's window
  // The game's state as last set, for a new context to start from.
  int blend_on, alpha_test_on, smooth_on;
  float gamma;
};

// A slot's texels read back from a context about to end, as create_texture takes them.
struct KeptTexture {
  int slot, width, height, bits;
  std::vector<uint8_t> texels;
};

GlBackend gl_backend;

void close_primitive() {
  if (gl_backend.open_kind != KIND_NONE) glEnd();
  gl_backend.open_kind = KIND_NONE;
}

// False while the frame image stands for the calls: nothing is drawn.
bool open_primitive(int kind, int textured) {
  GlBackend& b = gl_backend;
  if (b.image_replacing) return false;
  if (b.depth_test_on) b.depth_written = 1;
  if (b.open_kind != kind) close_primitive();
  if (textured != b.texturing_on) {
    close_primitive();
    if (textured) {
      glEnable(GL_TEXTURE_2D);
    } else {
      glDisable(GL_TEXTURE_2D);
    }
    b.texturing_on = textured;
  }
  if (b.open_kind != KIND_NONE) return true;
  b.open_kind = kind;
  glBegin(kind == KIND_QUADS ? GL_QUADS : kind == KIND_TRIANGLES ? GL_TRIANGLES : GL_TRIANGLE_STRIP);
  return true;
}

void put_colour(Colour32 colour) {
  const float* t = gl_backend.colour_table;
  glColor4f(t[colour & 255], t[(colour >> 8) & 255], t[(colour >> 16) & 255], t[colour >> 24]);
}

void put_position(int x, int y, int depth) {
  const GlBackend& b = gl_backend;
  float z = static_cast<float>(static_cast<double>(depth) * static_cast<double>(DEPTH_SCALE));
  // Unsigned, so that wrapping any int around the table is defined.
  constexpr uint32_t MASK = POSITION_TABLE_SIZE - 1;
  glVertex3f(b.x_table[(static_cast<uint32_t>(x) + POSITION_TABLE_BIAS) & MASK],
             b.y_table[(static_cast<uint32_t>(y) + POSITION_TABLE_BIAS) & MASK], z);
}

void put(const ScreenVertex& v) {
  put_colour(v.colour);
  put_position(v.x, v.y, v.depth);
}

void put(const TexturedVertex& v) {
  put_colour(v.colour);
  glTexCoord2f(v.u, v.v);
  put_position(v.x, v.y, v.depth);
}

void shade_model(int smooth) {
  close_primitive();
  gl_backend.smooth_on = smooth != 0;
  glShadeModel(smooth ? GL_SMOOTH : GL_FLAT);
}

// A new strip never joins an open one.
bool open_strip(int textured) {
  if (gl_backend.open_kind == KIND_STRIP) close_primitive();
  return open_primitive(KIND_STRIP, textured);
}

void textured_rect(Colour32 colour, int x0, int y0, float u0, float v0, int x1, int y1, float u1,
                   float v1, int depth) {
  if (!open_primitive(KIND_QUADS, 1)) return;
  put(TexturedVertex{colour, x0, y0, depth, u0, v0});
  put(TexturedVertex{colour, x1, y0, depth, u1, v0});
  put(TexturedVertex{colour, x1, y1, depth, u1, v1});
  put(TexturedVertex{colour, x0, y1, depth, u0, v1});
  close_primitive();
}

// The viewport in window pixels (OpenGL's rows count from the bottom). At the game's own size
// the game's rectangle is passed as it is.
void apply_viewport() {
  const PixelRect& v = gl_backend.viewport;
  if (mapping_is_identity(window_mapping)) {
    glViewport(v.x, v.y, v.width, v.height);
    return;
  }
  const PixelRect r = map_game_rect(window_mapping, v);
  glViewport(r.x, window_mapping.window_height - r.y - r.height, r.width, r.height);
}

// A clear of the picture only, and of the bars around it to black, when there are bars.
void clear_picture(GLbitfield buffers) {
  if (mapping_is_identity(window_mapping)) {
    glClear(buffers);
    return;
  }
  GLfloat colour[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glClearColor(colour[0], colour[1], colour[2], colour[3]);
  const PixelRect& p = window_mapping.picture;
  glScissor(p.x, window_mapping.window_height - p.y - p.height, p.width, p.height);
  glEnable(GL_SCISSOR_TEST);
  glClear(buffers);
  glDisable(GL_SCISSOR_TEST);
}

void note_clear() {
  gl_backend.cleared = 1;
  gl_backend.depth_written = 0;
}

// The picture's rectangle in OpenGL's window coordinates (rows from the bottom): the frame
// image holds it alone, since the bars around it are cleared black with every frame.
PixelRect picture_from_bottom() {
  const PixelRect& p = window_mapping.picture;
  return {p.x, window_mapping.window_height - p.y - p.height, p.width, p.height};
}

// At the frame's first call that turns the depth test on, when nothing was drawn under the
// depth test since the last clear: the picture's pixels so far into the image texture, without
// the gamma's pixel transfer scale.
void keep_frame_image() {
  GlBackend& b = gl_backend;
  const size_t at = frame_call_offset();
  const PixelRect p = picture_from_bottom();
  if (at == NO_FRAME_OFFSET || frame_image_offset() != NO_FRAME_OFFSET || !b.cleared ||
      b.depth_written || p.width > b.image_width || p.height > b.image_height) {
    return;
  }
  close_primitive();
  glPushAttrib(GL_PIXEL_MODE_BIT | GL_TEXTURE_BIT);
  glPixelTransferf(GL_RED_SCALE, 1);
  glPixelTransferf(GL_GREEN_SCALE, 1);
  glPixelTransferf(GL_BLUE_SCALE, 1);
  glReadBuffer(GL_BACK);
  glBindTexture(GL_TEXTURE_2D, b.image_texture);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p.x, p.y, p.width, p.height);
  glPopAttrib();
  note_frame_image(at);
}

void begin_image_replacing() {
  close_primitive();
  gl_backend.image_replacing = 1;
}

// The image over the picture, texel for pixel, leaving every state as the calls set it.
void end_image_replacing() {
  GlBackend& b = gl_backend;
  b.image_replacing = 0;
  const PixelRect p = picture_from_bottom();
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glViewport(p.x, p.y, p.width, p.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, b.image_texture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  const float u = static_cast<float>(p.width) / b.image_width;
  const float v = static_cast<float>(p.height) / b.image_height;
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(-1, -1);
  glTexCoord2f(u, 0);
  glVertex2f(1, -1);
  glTexCoord2f(u, v);
  glVertex2f(1, 1);
  glTexCoord2f(0, v);
  glVertex2f(-1, 1);
  glEnd();
  glPopAttrib();
}

// The smallest side of at least `need`: a power of two unless the library takes any size;
// 0 past the library's largest texture (the frames are then drawn whole every time).
int image_side(int need, int least) {
  if (need <= least) return least;
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  int side = need;
  if (!extensions || !std::strstr(extensions, "GL_ARB_texture_non_power_of_two")) {
    side = least;
    while (side < need) side *= 2;
  }
  return side <= largest ? side : 0;
}

void create_image_texture() {
  GlBackend& b = gl_backend;
  b.image_width = image_side(window_mapping.picture.width, IMAGE_WIDTH);
  b.image_height = image_side(window_mapping.picture.height, IMAGE_HEIGHT);
  glGenTextures(1, &b.image_texture);
  glBindTexture(GL_TEXTURE_2D, b.image_texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  if (b.image_width > 0 && b.image_height > 0) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, b.image_width, b.image_height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
  }
  b.cleared = 0;
  b.depth_written = 0;
  b.image_replacing = 0;
  set_frame_image_hooks({begin_image_replacing, end_image_replacing});
}

// The fixed state of a new context, every slot named and empty, and the frame image's texture.
void start_context() {
  GlBackend& b = gl_backend;
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_DEPTH_TEST);
  glShadeModel(GL_SMOOTH);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glShadeModel(GL_FLAT);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glColor4f(1, 1, 1, 1);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_TEXTURE_2D);
  glGenTextures(TEXTURE_SLOT_COUNT, b.gl_texture_names);
  for (int i = 0; i < TEXTURE_SLOT_COUNT; ++i) {
    b.gl_texture_live[i] = 1;
    b.slot_size[i] = {0, 0};
    b.slot_bits[i] = 0;
  }
  create_image_texture();
  glDisable(GL_TEXTURE_2D);
  b.texturing_on = 0;
  b.open_kind = KIND_NONE;
  b.current_slot = 0;
  b.depth_test_on = 1;
  b.blend_on = 1;
  b.alpha_test_on = 0;
  b.smooth_on = 0;
  b.gamma = 1;
}

// Row bytes as glGetTexImage packs them and glTexImage2D unpacks them: both keep the default
// alignment of 4.
size_t texture_row_bytes(int width, int bits) {
  return (static_cast<size_t>(width) * (bits / 8) + 3) & ~size_t{3};
}

// Every created slot's texels, without the gamma's pixel transfer scale: they were scaled
// once when they were first created.
std::vector<KeptTexture> read_back_textures() {
  GlBackend& b = gl_backend;
  std::vector<KeptTexture> kept;
  glPushAttrib(GL_PIXEL_MODE_BIT | GL_TEXTURE_BIT);
  glPixelTransferf(GL_RED_SCALE, 1);
  glPixelTransferf(GL_GREEN_SCALE, 1);
  glPixelTransferf(GL_BLUE_SCALE, 1);
  for (int slot = 0; slot < TEXTURE_SLOT_COUNT; ++slot) {
    const SlotSize size = b.slot_size[slot];
    const int bits = b.slot_bits[slot];
    if (!b.gl_texture_live[slot] || bits == 0 || size.width <= 0 || size.height <= 0) continue;
    KeptTexture& k = kept.emplace_back(KeptTexture{slot, size.width, size.height, bits, {}});
    k.texels.resize(texture_row_bytes(size.width, bits) * static_cast<size_t>(size.height));
    glBindTexture(GL_TEXTURE_2D, b.gl_texture_names[slot]);
    if (bits == 16) {
      glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV, k.texels.data());
    } else {
      glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, k.texels.data());
    }
  }
  glPopAttrib();
  return kept;
}

void enable(GLenum capability, int on) {
  if (on) {
    glEnable(capability);
  } else {
    glDisable(capability);
  }
}

}  // namespace

void renderer_init() {
  redraw_next_frame();
  GlBackend& b = gl_backend;
  start_context();
  for (int i = 0; i < 256; ++i) {
    b.colour_table[i] = static_cast<float>(i * static_cast<long double>(0.0039f));
  }
  for (int i = 0; i < POSITION_TABLE_SIZE; ++i) {
    b.x_table[i] = static_cast<float>((i - 832) / 320.0L);
    b.y_table[i] = static_cast<float>((i - 752) / -240.0L);
  }
  glLoadIdentity();
}

void renderer_reopen_window(void (*open_window)()) {
  redraw_next_frame();  // the held calls drawn: the context holds the game's state
  close_primitive();
  GlBackend& b = gl_backend;
  const GlBackend before = b;
  const std::vector<KeptTexture> kept = read_back_textures();
  // Freed here in case SDL keeps the context (a window of the same kind).
  release_all_textures();
  glDeleteTextures(1, &b.image_texture);
  open_window();
  start_context();
  glLoadIdentity();
  // Uploaded before the gamma is set again, which would scale them a second time.
  for (const KeptTexture& k : kept) create_texture(k.slot, k.width, k.height, k.texels.data(), k.bits);
  b.current_slot = before.current_slot;
  glBindTexture(GL_TEXTURE_2D, b.gl_texture_names[b.current_slot]);
  b.texturing_on = before.texturing_on;
  enable(GL_TEXTURE_2D, b.texturing_on);
  b.depth_test_on = before.depth_test_on;
  enable(GL_DEPTH_TEST, b.depth_test_on);
  b.blend_on = before.blend_on;
  enable(GL_BLEND, b.blend_on);
  b.alpha_test_on = before.alpha_test_on;
  enable(GL_ALPHA_TEST, b.alpha_test_on);
  b.smooth_on = before.smooth_on;
  glShadeModel(b.smooth_on ? GL_SMOOTH : GL_FLAT);
  b.gamma = before.gamma;
  glPixelTransferf(GL_RED_SCALE, b.gamma);
  glPixelTransferf(GL_GREEN_SCALE, b.gamma);
  glPixelTransferf(GL_BLUE_SCALE, b.gamma);
  b.viewport = before.viewport;
  apply_viewport();
  redraw_next_frame();
}

void renderer_shutdown() {
  redraw_next_frame();
  close_primitive();
  release_all_textures();
  set_frame_image_hooks({nullptr, nullptr});
  glDeleteTextures(1, &gl_backend.image_texture);
  gl_backend.image_texture = 0;
}

void release_all_textures() {
  redraw_next_frame();
  GlBackend& b = gl_backend;
  glDeleteTextures(TEXTURE_SLOT_COUNT, b.gl_texture_names);
  for (int i = 0; i < TEXTURE_SLOT_COUNT; ++i) {
    b.gl_texture_names[i] = 0;
    b.gl_texture_live[i] = 0;
  }
}

void set_depth_test(int on) {
  if (hold_call<set_depth_test>(on)) return;
  if (on) keep_frame_image();
  gl_backend.depth_test_on = on != 0;
  if (on) {
    glEnable(GL_DEPTH_TEST);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
}

void set_smooth_shading(int on) {
  if (hold_call<set_smooth_shading>(on)) return;
  shade_model(on);
}

void set_blend(int on) {
  if (hold_call<set_blend>(on)) return;
  gl_backend.blend_on = on != 0;
  if (on) {
    glEnable(GL_BLEND);
  } else {
    glDisable(GL_BLEND);
  }
}

void set_alpha_test(int on) {
  if (hold_call<set_alpha_test>(on)) return;
  gl_backend.alpha_test_on = on != 0;
  if (on) {
    glEnable(GL_ALPHA_TEST);
  } else {
    glDisable(GL_ALPHA_TEST);
  }
}

void clear_screen(Colour32 colour) {
  if (hold_call<clear_screen>(colour)) return;
  glClearColor((colour & 255) / 255.0f, ((colour >> 8) & 255) / 255.0f,
               ((colour >> 16) & 255) / 255.0f, 1);
  glClearDepth(1);
  clear_picture(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  note_clear();
}

void clear_background(Colour32 colour) {
  background_colour = colour;  // the screens read it even when the clear is held
  if (hold_call<clear_background>(colour)) return;
  shade_model(0);
  const float* t = gl_backend.colour_table;
  glClearColor(t[colour & 255], t[(colour >> 8) & 255], t[(colour >> 16) & 255], 1);
  clear_picture(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  note_clear();
}

void create_texture(int slot, int width, int height, const void* pixels, int bits) {
  note_texture_upload();
  GlBackend& b = gl_backend;
  if (!texture_slot_valid(slot) || width <= 0 || height <= 0 || !pixels) return;
  close_primitive();
  if (b.gl_texture_live[slot]) glDeleteTextures(1, &b.gl_texture_names[slot]);
  b.gl_texture_live[slot] = 1;
  glGenTextures(1, &b.gl_texture_names[slot]);
  glBindTexture(GL_TEXTURE_2D, b.gl_texture_names[slot]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  if (bits == 16) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB5_A1, width, height, 0, GL_RGBA,
                 GL_UNSIGNED_SHORT_1_5_5_5_REV, pixels);
  } else if (bits == 32) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  }
  b.slot_size[slot] = {width, height};
  b.slot_bits[slot] = bits == 16 || bits == 32 ? bits : 0;
  // Drawing goes on with the current slot, whatever slot was just created.
  glBindTexture(GL_TEXTURE_2D, b.gl_texture_names[b.current_slot]);
}

void bind_texture(int slot) {
  if (hold_call<bind_texture>(slot)) return;
  GlBackend& b = gl_backend;
  if (!texture_slot_valid(slot)) return;
  close_primitive();
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, b.gl_texture_names[slot]);
  b.current_slot = slot;
  b.texturing_on = 1;
}

void strip_begin(ScreenVertex a, ScreenVertex b, ScreenVertex c) {
  if (hold_call<strip_begin>(a, b, c)) return;
  if (open_strip(0)) put(a), put(b), put(c);
}

void strip_begin_textured(TexturedVertex a, TexturedVertex b, TexturedVertex c) {
  if (hold_call<strip_begin_textured>(a, b, c)) return;
  if (open_strip(1)) put(a), put(b), put(c);
}

void strip_add(ScreenVertex v) {
  if (hold_call<strip_add>(v)) return;
  if (gl_backend.open_kind == KIND_STRIP) put(v);
}

void strip_add_textured(TexturedVertex v) {
  if (hold_call<strip_add_textured>(v)) return;
  if (gl_backend.open_kind == KIND_STRIP) put(v);
}

void strip_end() {
  if (hold_call<strip_end>()) return;
  close_primitive();
}

void draw_triangle(ScreenVertex a, ScreenVertex b, ScreenVertex c) {
  if (hold_call<draw_triangle>(a, b, c)) return;
  if (open_primitive(KIND_TRIANGLES, 0)) put(a), put(b), put(c);
}

void fill_rect(Colour32 colour, int x0, int y0, int x1, int y1, int depth) {
  if (hold_call<fill_rect>(colour, x0, y0, x1, y1, depth)) return;
  if (!open_primitive(KIND_QUADS, 0)) return;
  put_colour(colour);
  put_position(x0, y0, depth);
  put_position(x1, y0, depth);
  put_position(x1, y1, depth);
  put_position(x0, y1, depth);
  close_primitive();
}

void draw_rect_uv(Colour32 colour, int x0, int y0, float tex_u0, float tex_v0, int x1, int y1,
                  float tex_u1, float tex_v1, int depth) {
  if (hold_call<draw_rect_uv>(colour, x0, y0, tex_u0, tex_v0, x1, y1, tex_u1, tex_v1, depth)) {
    return;
  }
  textured_rect(colour, x0, y0, tex_u0, tex_v0, x1, y1, tex_u1, tex_v1, depth);
}

void draw_rect_texels(Colour32 colour, int x0, int y0, int tu0, int tv0, int x1, int y1, int tu1,
                      int tv1, int depth) {
  if (hold_call<draw_rect_texels>(colour, x0, y0, tu0, tv0, x1, y1, tu1, tv1, depth)) return;
  TexelRectUv t = texel_rect_uv(gl_backend.slot_size[gl_backend.current_slot], tu0, tv0, tu1, tv1);
  textured_rect(colour, x0, y0, t.u0, t.v0, x1, y1, t.u1, t.v1, depth);
}

void flush_batch() {
  if (hold_call<flush_batch>()) return;
  close_primitive();
}

void set_gamma(float scale) {
  if (hold_call<set_gamma>(scale)) return;
  gl_backend.gamma = scale;
  glPixelTransferf(GL_RED_SCALE, scale);
  glPixelTransferf(GL_GREEN_SCALE, scale);
  glPixelTransferf(GL_BLUE_SCALE, scale);
}

void set_viewport(int x, int y, int width, int height) {
  if (hold_call<set_viewport>(x, y, width, height)) return;
  gl_backend.viewport = {x, y, width, height};
  apply_viewport();
}

void clear_depth() {
  if (hold_call<clear_depth>()) return;
  glClearDepth(1);
  glClear(GL_DEPTH_BUFFER_BIT);
  gl_backend.depth_written = 0;
}

void renderer_window_changed() {
  close_primitive();
  glDeleteTextures(1, &gl_backend.image_texture);
  create_image_texture();
  glBindTexture(GL_TEXTURE_2D, gl_backend.gl_texture_names[gl_backend.current_slot]);
  apply_viewport();
  redraw_next_frame();
}

void present_frame() {
  frame_script_frame_presented();
  if (!skip_repeated_present()) SDL_GL_SwapBuffers();
  gl_backend.cleared = 0;
}

uint32_t renderer_window_flags() { return SDL_OPENGL; }
int renderer_depth_reversed() { return 0; }

int renderer_read_frame(Colour32* pixels, int width, int height) {
  draw_held_calls();
  SDL_Surface* screen = SDL_GetVideoSurface();
  if (!screen || !pixels || width <= 0 || height <= 0 || width > screen->w || height > screen->h) {
    return -1;
  }
  close_primitive();
  // Rows arrive bottom first.
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  for (int y = 0; y < height; ++y) {
    glReadPixels(0, screen->h - 1 - y, width, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels + static_cast<size_t>(y) * width);
  }
  for (int i = 0; i < width * height; ++i) pixels[i] |= 0xFF000000u;
  return 0;
}
