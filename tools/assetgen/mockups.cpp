// Mock screens for the contact sheet: the main menu panel and a play frame composed from the
// built-in assets the way the game places them, so the set can be judged as a whole.
#include "tools/assetgen/mockups.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Paints each mock frame in software onto a 640 x 480 canvas. There is no depth buffer, so later
// drawing covers earlier drawing and the screen functions work from back to front. Textured planes
// in the world are found by casting a ray through each pixel, while strings, buttons and gems
// project single points through the same camera. Menus, HUD pieces and text are placed directly in
// pixels. Textured drawing follows one path: sample a texel, optionally reject it by alpha,
// multiply it by a colour and blend it.
struct Vec3 {
  float x, y, z;
};

Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 mul(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 norm(Vec3 a) { return mul(a, 1 / std::sqrt(dot(a, a))); }

// The game's fixed camera: eye (0, 2, 0) looking at (0, 0, 6) after a world shift of
// (0, -25, 0); screen x = 640 cx / cz + 320, y = -480 cy / cz + 240.
struct Camera {
  // The three axes are unit length and perpendicular to each other; project relies on this when it
  // reads coordinates off with plain dot products.
  Vec3 origin, right, up, forward;
};

Camera game_camera() {
  Vec3 eye{0, 2, 0}, target{0, 0, 6}, up{0, 1.3162278f, 0.94868326f};
  Vec3 n = norm(sub(target, eye));
  // The given up vector is not perpendicular to the view direction, so its part along n is removed
  // first, leaving about (0, 0.949, 0.316).
  Vec3 u = norm(sub(up, mul(n, dot(up, n))));
  // Instead of moving the world down by 25, the eye is raised from 2 to 27, so callers pass
  // unshifted coordinates. The order cross(u, n) gives +x as right; swapping it would mirror the
  // picture.
  return {{0, 27, 0}, cross(u, n), u, n};
}

// Inverse of project. The result is not normalized: its forward component is 1, which is enough
// because callers only scale it to reach a plane.
Vec3 ray_for(const Camera& cam, float sx, float sy) {
  float dx = (sx - 320) / 640, dy = -(sy - 240) / 480;
  return add(add(mul(cam.right, dx), mul(cam.up, dy)), cam.forward);
}

Rgba sample(const Canvas& t, float u, float v) {
  // Coordinates wrap, so 1.0 reads the first texel again. A tiny negative value can round up to
  // exactly 1 here, which is why the index below is also clamped.
  u -= std::floor(u);
  v -= std::floor(v);
  int x = std::min(t.w - 1, static_cast<int>(u * t.w)), y = std::min(t.h - 1, static_cast<int>(v * t.h));
  return t.at(x, y);
}

Rgba modulate(Rgba t, Rgba c) { return {t.r * c.r, t.g * c.g, t.b * c.b, t.a * c.a}; }

// A colour given as the game's Colour32 0xAABBGGRR.
Rgba colour32(uint32_t c) {
  return {(c & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, ((c >> 16) & 255) / 255.0f, (c >> 24) / 255.0f};
}

// A textured quad standing at depth z (x0..x1, y0 top .. y1 bottom in world units), drawn by
// casting the pixel's ray onto its plane; u0..u1 and v0..v1 span the texture; rotate turns the
// texture by 90 degrees.
void wall_quad(Canvas& screen, const Camera& cam, const Canvas& tex, float x0, float x1, float y_top,
               float y_bottom, float z, Rgba colour, float u0 = 0, float u1 = 1, float v0 = 0,
               float v1 = 1, bool rotate = false) {
  for (int sy = 0; sy < screen.h; ++sy) {
    for (int sx = 0; sx < screen.w; ++sx) {
      Vec3 d = ray_for(cam, sx + 0.5f, sy + 0.5f);
      if (d.z <= 0) continue;
      // The wall's plane has constant z, so the z component alone gives the distance along the
      // ray.
      float t = (z - cam.origin.z) / d.z;
      Vec3 p = add(cam.origin, mul(d, t));
      // One edge of each axis is excluded, so adjoining tiles never blend the same pixel twice.
      if (p.x < x0 || p.x >= x1 || p.y > y_top || p.y <= y_bottom) continue;
      float fu = (p.x - x0) / (x1 - x0), fv = (y_top - p.y) / (y_top - y_bottom);
      // With rotate set, the whole texture is used and u0..v1 are ignored.
      Rgba texel = rotate ? sample(tex, fv, 1 - fu) : sample(tex, u0 + fu * (u1 - u0), v0 + fv * (v1 - v0));
      // The test looks at the texture's own alpha, before the colour's alpha is multiplied in.
      if (texel.a < 0.5f) continue;
      blend(screen, sx, sy, modulate(texel, colour));
    }
  }
}

// A textured quad lying flat at height y from z0 (near) to z1 (far).
void floor_quad(Canvas& screen, const Camera& cam, const Canvas& tex, float x0, float x1, float y, float z0,
                float z1, Rgba near_colour, Rgba far_colour, float v_near, float v_far) {
  for (int sy = 0; sy < screen.h; ++sy) {
    for (int sx = 0; sx < screen.w; ++sx) {
      Vec3 d = ray_for(cam, sx + 0.5f, sy + 0.5f);
      // Rays level with or above the horizon cannot meet a floor below the eye. With this camera
      // the horizon is at y = 80, so the rows above it are skipped.
      if (d.y >= 0) continue;
      float t = (y - cam.origin.y) / d.y;
      Vec3 p = add(cam.origin, mul(d, t));
      if (p.x < x0 || p.x >= x1 || p.z < z0 || p.z >= z1) continue;
      float f = (p.z - z0) / (z1 - z0);
      Rgba texel = sample(tex, (p.x - x0) / (x1 - x0), v_near + f * (v_far - v_near));
      if (texel.a < 0.5f) continue;
      blend(screen, sx, sy, modulate(texel, mix(near_colour, far_colour, f)));
    }
  }
}

// Returns false and leaves sx and sy unset for points level with or behind the eye, so callers
// must check before using them. For example, (-8, 0, 35) has depth 41.7 and lands near (197, 407).
bool project(const Camera& cam, Vec3 p, float& sx, float& sy) {
  Vec3 q = sub(p, cam.origin);
  float cz = dot(q, cam.forward);
  if (cz <= 0) return false;
  sx = 640 * dot(q, cam.right) / cz + 320;
  sy = -480 * dot(q, cam.up) / cz + 240;
  return true;
}

void screen_rect(Canvas& screen, const Canvas& tex, float x0, float y0, float x1, float y1, Rgba colour,
                 float tu1, float tv1, bool alpha_test) {
  // Only the loop is clipped to the canvas; texture coordinates still count from the unclipped
  // corner. A banner starting at y = -16 therefore loses its top rows instead of being squeezed.
  for (int sy = std::max(0, static_cast<int>(y0)); sy < std::min(screen.h, static_cast<int>(y1)); ++sy) {
    for (int sx = std::max(0, static_cast<int>(x0)); sx < std::min(screen.w, static_cast<int>(x1)); ++sx) {
      Rgba t = sample(tex, (sx + 0.5f - x0) / (x1 - x0) * tu1, (sy + 0.5f - y0) / (y1 - y0) * tv1);
      if (alpha_test && t.a < 0.5f) continue;
      blend(screen, sx, sy, modulate(t, colour));
    }
  }
}

// Text in the built-in font, one block per glyph pixel (the game smooths it into trapezoids).
void mock_text(Canvas& screen, const FontRows& font, const char* text, float x, float y, float cw, float ch,
               Rgba colour) {
  for (const char* p = text; *p; ++p, x += cw) {
    // The unsigned cast keeps codes above 127 from becoming negative indices. Spaces draw nothing,
    // but the loop header still advances x.
    int code = static_cast<unsigned char>(*p);
    if (code <= 32) continue;
    // Bit 15 is the leftmost column. Each block is drawn half a pixel oversize to close gaps at
    // fractional cell sizes.
    for (int r = 0; r < 16; ++r)
      for (int col = 0; col < 16; ++col)
        if (font[(code - 32) * 16 + r] & (0x8000 >> col))
          fill_rect(screen, x + col * cw / 16, y + r * ch / 16, x + (col + 1) * cw / 16 + 0.5f,
                    y + (r + 1) * ch / 16 + 0.5f, colour);
  }
}

}  // namespace

Canvas mock_menu_screen(const std::vector<Canvas>& pack_a, const Canvas& emblem, const FontRows& font) {
  Canvas s = canvas_make(640, 480, rgb(0x000000));
  screen_rect(s, pack_a[1], 0, 0, 640, 480, colour32(0xFF204070), 1, 1, false);
  screen_rect(s, pack_a[0], 224, 50, 416, 146, colour32(0xFF808080), 1, 1, true);
  fill_ring(s, 320, 240, 100, 120, colour32(0xFF0000A0));
  screen_rect(s, emblem, 256, 176, 384, 304, colour32(0xFF606060), 1, 1, true);
  const char* items[] = {"Single Player", "Two Players", "Online", "Sound Options"};
  for (int i = 0; i < 4; ++i) {
    // Characters are 16 pixels wide, so the 13 of "Single Player" take 208 and start at x = 216.
    float w = std::strlen(items[i]) * 16.0f;
    mock_text(s, font, items[i], (640 - w) / 2, 330 + i * 30.0f, 16, 24,
              colour32(i == 0 ? 0xFF00FF00 : 0xFFF0F0F0));
  }
  return s;
}

Canvas mock_title_screen(const std::vector<Canvas>& pack_a, const std::vector<Canvas>& pack_b) {
  Canvas s = canvas_make(640, 480, rgb(0x000000));
  screen_rect(s, pack_a[1], 0, 0, 640, 480, colour32(0xFF204070), 1, 1, false);
  screen_rect(s, pack_b[0], 0, 112, 640, 240, colour32(0xFF808080), 1, 1, true);
  screen_rect(s, pack_b[1], 0, 240, 640, 368, colour32(0xFF808080), 1, 1, true);
  return s;
}

// f selects one of four frames per player and must be 0..3, since the players' frames lie back to
// back in the pack.
Canvas mock_play_screen(const PlayMockAssets& a, const FontRows& font, int f) {
  Canvas s = canvas_make(640, 480, colour32(0xFF000010));
  Camera cam = game_camera();
  const float zb = 118;
  const std::vector<Canvas>& d = a.decoration;
  Rgba grey = colour32(0xFF808080);
  floor_quad(s, cam, d[4], -50, 50, -5, zb, zb + 109, colour32(0xFF806080), colour32(0xFF806080), 0, 1);
  // wall_quad takes a single colour, so the average of the two stands in for a vertical gradient.
  wall_quad(s, cam, d[4], -50, 50, -5, -18, zb, mix(colour32(0xFF402060), colour32(0xFF201030), 0.5f));
  wall_quad(s, cam, d[0], -45, 45, 39, 15, zb + 50, grey);
  wall_quad(s, cam, a.band[4 + f], -20, 20, 38, -10, zb + 45, colour32(0xFFD0D0D0));
  for (int side = 0; side < 2; ++side) {
    float x0 = side == 0 ? -50 : 42;
    // The left stack stops at y = 43, under the top row that starts at x = -50. That row ends at
    // 43.24, so the right stack has a seventh tile to fill the corner up to 51.
    for (int i = 0; i < (side == 0 ? 6 : 7); ++i) wall_quad(s, cam, d[3], x0, x0 + 8, 3 + i * 8.0f, -5 + i * 8.0f, zb + 25, grey);
  }
  for (int i = 0; i < 9; ++i) {
    float cx = -44.82f + i * 10.36f;
    wall_quad(s, cam, d[3], cx - 5.18f, cx + 5.18f, 51, 43, zb + 25, grey, 0, 1, 0, 1, true);
  }
  for (float x : {-40.0f, 40.0f}) wall_quad(s, cam, d[2], x - 12, x + 12, 19, -5, zb + 24, grey);
  wall_quad(s, cam, a.band[0 + f], -39, -11, 27, -5, zb + 15, colour32(0xFFB0B0B0), 0, 0.99f, 0.1f, 0.99f);
  wall_quad(s, cam, a.band[8 + f], 11, 39, 27, -5, zb + 15, colour32(0xFFB0B0B0), 0, 0.99f, 0.1f, 0.99f);
  // The crowd in 2D, then the neck in 3D over it.
  fill_rect(s, 0, 280, 640, 480, rgb(0x010101));
  Rgba crowd_colour{0x50 / 255.0f, 0x40 / 255.0f, 0x20 / 255.0f, 1};
  for (float x0 : {0.0f, 390.0f}) {
    screen_rect(s, a.crowd, x0, 216, x0 + 250, 320, crowd_colour, 1, 1, true);
    // The last strip runs to y = 512 and is cut off at the canvas edge.
    for (float y : {320.0f, 384.0f, 448.0f}) {
      // Copies crowd rows 80..127 with alpha forced to 1, so texels decoded as transparent still
      // cover the background. The crowd image must be at least 128 rows high.
      Canvas band = canvas_make(a.crowd.w, 48, {0, 0, 0, 1});
      for (int yy = 0; yy < 48; ++yy)
        for (int xx = 0; xx < a.crowd.w; ++xx) band.at(xx, yy) = Rgba{a.crowd.at(xx, 80 + yy).r, a.crowd.at(xx, 80 + yy).g, a.crowd.at(xx, 80 + yy).b, 1};
      screen_rect(s, band, x0, y, x0 + 250, y + 64, crowd_colour, 1, 1, false);
    }
  }
  float nb = a.neck_brightness;
  // v runs from 1 to 0, putting the bottom of the neck image nearest the viewer.
  floor_quad(s, cam, a.neck, -10, 10, -1.1f, 26.5f, 90.5f, Rgba{nb, nb, nb, 1}, Rgba{nb * 0.9f, nb * 0.9f, nb * 0.9f, 1},
             1, 0);
  // Strings, a few gems and the five strike buttons at the strike line (z = 35).
  const uint32_t gem[5] = {0xFF00B000, 0xFF0000B0, 0xFF00B0B0, 0xFFB07000, 0xFF0070B0};
  // Read as 0xAABBGGRR, the lanes are green, red, yellow, blue and orange, darker here than the
  // gems.
  const uint32_t button[5] = {0xFF008000, 0xFF000080, 0xFF008080, 0xFF804000, 0xFF004080};
  for (int lane = 0; lane < 5; ++lane) {
    float x = 4.0f * lane - 8, ax, ay, bx, by;
    if (project(cam, {x, 0, 20}, ax, ay) && project(cam, {x, 0, 88}, bx, by)) draw_line(s, ax, ay, bx, by, 1.5f, colour32(0xFFB0B0B0));
    float sx, sy;
    if (project(cam, {x, 0, 35}, sx, sy)) {
      fill_ellipse(s, sx, sy, 13, 6, colour32(0xFFA0A0A0));
      fill_ellipse(s, sx, sy, 10, 4.5f, colour32(button[lane]));
      fill_ellipse(s, sx, sy - 1, 3.5f, 1.8f, colour32(0xFF404040));
    }
    // Multiplying by 7 modulo 5 gives each lane its own depth: 45, 63, 81, 54 and 72, all beyond
    // the strike line.
    float gz = 45 + ((lane * 7) % 5) * 9.0f;
    if (project(cam, {x, 0.6f, gz}, sx, sy)) {
      // Approximates perspective: the scale is 0.81 at z = 45 and 0.44 at z = 81.
      float k = 35 / (gz - 2);
      fill_ellipse(s, sx, sy, 11 * k, 5 * k, colour32(gem[lane]));
      fill_ellipse(s, sx, sy - 1, 4.5f * k, 2 * k, rgb(0xFFFFFF));
    }
  }
  // HUD: top banner, score panel with digits, lamps and multiplier, and the meter dial.
  screen_rect(s, d[1], 224, -16, 416, 80, grey, 1, 1, true);
  screen_rect(s, d[5], 0, 348, 128, 452, grey, 1, 1, false);
  const char* score = "12480";
  // Digit images start at frame 7, so score may hold only decimal digits. The i + 1 leaves the
  // first of the panel's six places empty.
  for (int i = 0; i < 5; ++i) screen_rect(s, d[7 + (score[i] - '0')], 20 + 16 * (i + 1), 360, 36 + 16 * (i + 1), 392, grey, 1, 1, true);
  const uint32_t lamps[10] = {0x80000060, 0x80000080, 0x800060A0, 0x800080C0, 0x8000A0A0,
                              0x8000C0C0, 0x8000D0D0, 0x8000A000, 0x8000C000, 0x8000E000};
  // The table's alpha is 0x80; OR-ing in 0xFF000000 makes the six lit lamps opaque.
  for (int i = 0; i < 10; ++i) fill_rect(s, 14 + 10 * i, 408, 19 + 10 * i, 414, i < 6 ? colour32(lamps[i] | 0xFF000000) : colour32(0xFF606060));
  mock_text(s, font, "x2", 40, 420, 32, 32, colour32(0xFFFF0000));
  screen_rect(s, d[6], 512, 348, 640, 452, grey, 1, 1, false);
  // Angles count 256 units to a half turn, so 192 is 135 degrees, the empty end. Taking off 90
  // leaves 102 units, about 72 degrees, just right of upright. The pivot is the panel corner plus
  // (64, 72).
  float angle = (192 - 90) * 3.1416f / 256, cx = 576, cy = 420;
  fill_polygon(s, {cx + std::cos(angle) * a.dial_radius, cy - std::sin(angle) * 64, cx - 6, cy, cx + 6, cy},
               colour32(0xFFFF0000));
  mock_text(s, font, " Song Title", 0, 64, 16, 24, colour32(0xFFF0F0F0));
  mock_text(s, font, " Artist", 0, 84, 16, 24, colour32(0xFF00F0F0));
  return s;
}
