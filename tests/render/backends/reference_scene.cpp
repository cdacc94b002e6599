// The reference scene: rectangles, strips and triangles, textured and not, blended and not, with
// depth, in a 720-wide window, drawn through the renderer contract only.
#include "tests/render/backends/reference_scene.h"

#include <cmath>
#include <cstdint>

#include "render/text.h"

namespace {

// Draws fixed pictures through the renderer's public calls, so that programs built on different
// backends can be compared pixel by pixel. The scene clears, uploads three generated textures,
// then draws region by region. Blending, depth test, shading and the bound texture carry over from
// one region to the next, so moving a block changes what later ones show. A second picture prints
// sample lines through the text module's global size, colour and cursor.
constexpr int SLOT_OPAQUE32 = 3;
constexpr int SLOT_ALPHA32 = 4;
constexpr int SLOT_PATTERN16 = 7;

Colour32 texture_opaque32[16 * 16];
Colour32 texture_alpha32[16 * 16];
Pixel16 texture_pattern16[32 * 32];

// Smooth and periodic over the texture, so that wrapping and the builds' half-pixel offsets
// between them change little.
int wave(int i, int period, int phase) {
  // Stays within 0..255 and repeats after period steps; phase shifts the start. With period 16, i
  // + phase = 4 gives 255, 12 gives 0 and 0 gives 128.
  return static_cast<int>(std::lround(127.5 + 127.5 * std::sin(6.283185307 * (i + phase) / period)));
}

// Arguments must lie in 0..255, or they spill into the neighbouring channel. rgba(255, 128, 64,
// 128) is 0x804080FF.
Colour32 rgba(int r, int g, int b, int a) {
  return static_cast<Colour32>(r) | static_cast<Colour32>(g) << 8 | static_cast<Colour32>(b) << 16 |
         static_cast<Colour32>(a) << 24;
}

void build_textures() {
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      texture_opaque32[y * 16 + x] = rgba(wave(x, 16, 0), wave(y, 16, 4), wave(x + y, 16, 8), 255);
      texture_alpha32[y * 16 + x] = rgba(255, wave(x, 16, 2), 64, wave(y, 16, 0));
    }
  }
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Dropping three bits turns 0..255 into the 0..31 that a five-bit channel holds.
      int r = wave(x, 32, 0) >> 3, g = wave(y, 32, 8) >> 3, b = wave(x, 32, 16) >> 3;
      // A checkerboard of 8 x 8 cells: even cells are fully opaque, odd ones only in their columns
      // 2 to 5. On row 0, x = 8 is transparent and x = 10 opaque.
      int opaque = (x / 8 + y / 8) % 2 == 0 || (x % 8 > 1 && x % 8 < 6) ? 1 : 0;
      texture_pattern16[y * 32 + x] = static_cast<Pixel16>(opaque << 15 | b << 10 | g << 5 | r);
    }
  }
  create_texture(SLOT_OPAQUE32, 16, 16, texture_opaque32, 32);
  create_texture(SLOT_ALPHA32, 16, 16, texture_alpha32, 32);
  create_texture(SLOT_PATTERN16, 32, 32, texture_pattern16, 16);
}

ScreenVertex at(Colour32 colour, int x, int y, int depth) { return {colour, x, y, depth}; }

}  // namespace

// Depths are given for OpenGL and mirrored for the other case: depth(10000) is 10000 or 55535, so
// the same shape is in front in both.
void draw_reference_scene(bool opengl_depth) {
  // Nearer is smaller in OpenGL and larger in Direct3D.
  auto depth = [&](int nearness) { return opengl_depth ? nearness : 65535 - nearness; };

  set_viewport(0, 0, SCENE_WINDOW_WIDTH, SCENE_WINDOW_HEIGHT);
  clear_background(SCENE_BACKGROUND);
  build_textures();

  // The front-end band, in virtual pixels 0..640.
  set_depth_test(0);
  set_smooth_shading(1);
  // Strip order is top left, bottom left, top right, then bottom right, so consecutive triples
  // cover the whole band.
  strip_begin(at(0xFF0000FF, 0, 0, 0), at(0xFF0000FF, 0, 40, 0), at(0xFFFF8000, 640, 0, 0));
  strip_add(at(0xFFFF8000, 640, 40, 0));
  strip_end();

  // From here virtual x is offset by 40 pixels in the 720-wide window: the rectangle at 10 starts
  // at window x 50.
  set_viewport(40, 0, 640, 480);
  // No set_blend() may come before this in the scene: the rectangle shows the blending state the
  // renderer starts with.
  fill_rect(0x80FFFFFF, 10, 50, 110, 110, 0);  // SCENE_BLEND_AT_START
  flush_batch();

  // Translucent rectangles over a Gouraud background.
  set_blend(1);
  strip_begin(at(0xFF202080, 300, 50, 0), at(0xFF208020, 300, 170, 0),
              at(0xFF802020, 620, 50, 0));
  strip_add(at(0xFF808080, 620, 170, 0));
  strip_end();
  fill_rect(0x8000FFFF, 320, 60, 420, 160, 0);
  fill_rect(0x40FF00FF, 380, 90, 600, 150, 0);
  flush_batch();

  // Opaque textures, 32- and 16-bit, with blending off.
  set_blend(0);
  bind_texture(SLOT_OPAQUE32);
  draw_rect_uv(0xFFFFFFFF, 10, 130, 0.0f, 0.0f, 138, 258, 1.0f, 1.0f, 0);
  // Coordinates run from -0.25 to 0.75 and from 0.5 to 1.5, which exercises wrapping on both sides
  // of the texture.
  draw_rect_uv(0xFF80FFFF, 150, 130, -0.25f, 0.5f, 278, 258, 0.75f, 1.5f, 0);
  bind_texture(SLOT_PATTERN16);
  draw_rect_texels(0xFFFFFFFF, 10, 270, 0, 0, 266, 398, 32, 16, 0);
  flush_batch();

  set_alpha_test(1);
  // Blending was switched off above, so translucency here can only come from the alpha test
  // switching it on.
  fill_rect(0x80FFFFFF, 130, 50, 230, 110, 0);  // SCENE_ALPHA_TEST_BLEND
  flush_batch();
  set_alpha_test(0);

  // Blended textures: alpha from a 32-bit texture, transparent texels of a 16-bit one.
  set_blend(1);
  fill_rect(0xFF30C030, 290, 190, 630, 330, 0);
  bind_texture(SLOT_ALPHA32);
  draw_rect_uv(0xFFFFFFFF, 300, 200, 0.0f, 0.0f, 428, 320, 1.0f, 1.0f, 0);
  bind_texture(SLOT_PATTERN16);
  draw_rect_texels(0xC0FFFFFF, 440, 200, 0, 0, 620, 320, 16, 16, 0);
  flush_batch();

  // Triangles and strips with depth: the far ones drawn last stay behind.
  set_depth_test(1);
  // Gives the depth-tested shapes an empty buffer, so only their own depths decide what is hidden.
  clear_depth();
  draw_triangle(at(0xFF2020E0, 300, 350, depth(20000)), at(0xFF20E020, 470, 470, depth(20000)),
                at(0xFFE02020, 300, 470, depth(20000)));
  draw_triangle(at(0xFFE0E020, 330, 340, depth(40000)), at(0xFF20E0E0, 500, 340, depth(40000)),
                at(0xFFE020E0, 420, 465, depth(40000)));
  flush_batch();
  // The strip recedes from 10000 to 50000. Where it crosses the triangles, up to x = 500, it
  // reaches only about 21000, so it covers the one at 40000.
  strip_begin(at(0xFFFFFFFF, 450, 345, depth(10000)), at(0xFF000000, 450, 460, depth(10000)),
              at(0xFFFFFFFF, 540, 345, depth(30000)));
  strip_add(at(0xFF0000FF, 540, 460, depth(30000)));
  strip_add(at(0xFF00FF00, 630, 345, depth(50000)));
  strip_add(at(0xFFFF0000, 630, 460, depth(50000)));
  strip_end();
  set_smooth_shading(0);
  fill_rect(0xFF808080, 280, 380, 640, 396, depth(60000));
  set_smooth_shading(1);

  // A textured ribbon strip.
  set_depth_test(0);
  bind_texture(SLOT_OPAQUE32);
  // The u coordinate grows by 1 every 80 pixels, so the texture repeats once along the ribbon.
  strip_begin_textured({0xFFFFFFFF, 10, 410, 0, 0.0f, 0.0f}, {0xFF4040FF, 10, 470, 0, 0.0f, 1.0f},
                       {0xFFFFFFFF, 90, 420, 0, 1.0f, 0.0f});
  strip_add_textured({0xFFFF4040, 90, 470, 0, 1.0f, 1.0f});
  strip_add_textured({0xFFFFFFFF, 170, 405, 0, 2.0f, 0.0f});
  strip_add_textured({0xFF40FF40, 170, 465, 0, 2.0f, 1.0f});
  strip_end();
  flush_batch();
}

void draw_text_sizes() {
  struct Line {
    int size, x, y;
    Colour32 colour;
    const char* text;
  } lines[] = {
      {0, 0, 0, 0xFF40C0FF, "Strum"},
      {2, 0, 70, 0xFFFFFFFF, "Size 2: Hall Of Fame 0123"},
      {3, 0, 100, 0xFF00FFFF, "Size 3: Accuracy: 97% x4"},
      {4, 0, 122, 0xFFFF80FF, "Size 4: EXPERT GUITAR"},
      {5, 0, 142, 0xFF80FF80, "Size 5: Longest note sequence"},
      {6, 0, 170, 0xFFFFFF00, "Size 6: Options \xE9\xE0\xFC"},
      {7, 0, 270, 0xFF2020FF, "Q"},
  };
  for (const Line& line : lines) {
    text_size = line.size;
    text_colour = line.colour;
    text_cursor_x = line.x;
    text_cursor_y = line.y;
    // The text goes through "%s" because a line such as "97% x4" would otherwise be read as a
    // format.
    text_printf("%s", line.text);
  }
  text_size = 2;
  flush_batch();
}
