// The procedurally drawn pictures of the built-in catalogue, at their catalogued sizes.
// Pictures are drawn large at the proportions they are shown with and shrunk to the texture
// size, which gives them their anti-aliasing. The game modulates most textures with 0x80
// grey (half brightness), so the colours here are kept bright.
#include "tools/assetgen/pictures.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/assetgen/font.h"

constexpr float PI = 3.14159265f;

static Rgba clampc(Rgba c) {
  return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
          std::clamp(c.a, 0.0f, 1.0f)};
}

static Rgba opaque(Rgba c) { return {c.r, c.g, c.b, 1}; }

// Rounded rectangle: a rectangle with corners cut by circles of radius r.
static void shade_round_rect(Canvas& c, float x0, float y0, float x1, float y1, float r,
                             const Shader& shader) {
  shade_rect(c, x0, y0, x1, y1, [&](float x, float y) {
    float dx = std::max({x0 + r - x, 0.0f, x - (x1 - r)});
    float dy = std::max({y0 + r - y, 0.0f, y - (y1 - r)});
    if (dx * dx + dy * dy > r * r) return Rgba{0, 0, 0, 0};
    return shader(x, y);
  });
}

static void fill_round_rect(Canvas& c, float x0, float y0, float x1, float y1, float r, Rgba col) {
  shade_round_rect(c, x0, y0, x1, y1, r, [&](float, float) { return col; });
}

// Brushed or bevelled metal: a vertical gradient with fine horizontal streaks.
static Rgba metal(float y, float y0, float y1, Rgba tint, float x, int seed) {
  float t = (y - y0) / std::max(1.0f, y1 - y0);
  float band = 0.75f + 0.35f * std::cos(t * PI * 1.6f - 0.6f);
  float streak = 0.9f + 0.12f * value_noise(x * 0.02f, y * 0.9f, seed);
  return clampc(opaque(scale(tint, band * streak)));
}

// Text with a dark outline and a vertical gradient fill, centred on x.
static void outlined_text(Canvas& c, const char* font, int size, const char* text, float x,
                          float baseline, float outline, Rgba edge, Rgba top, Rgba bottom) {
  for (int k = 0; k < 16; ++k) {
    float a = k * PI / 8;
    draw_text_ft(c, font, size, text, x + std::cos(a) * outline, baseline + std::sin(a) * outline,
                 true, [&](float, float) { return edge; });
  }
  float y_top = baseline - size * 0.75f;
  draw_text_ft(c, font, size, text, x, baseline, true, [&](float, float y) {
    float t = std::clamp((y - y_top) / (size * 0.75f), 0.0f, 1.0f);
    return mix(top, bottom, t);
  });
}

// The largest pixel size up to max_size at which text is no wider than max_width.
static int fit_text_size(const char* font, const char* text, float max_width, int max_size) {
  int size = max_size;
  while (size > 8 && measure_text_ft(font, size, text) > max_width) --size;
  return size;
}

static std::vector<float> star_points(float cx, float cy, float r_out, float r_in, int points,
                                      float turn) {
  std::vector<float> xy;
  for (int i = 0; i < points * 2; ++i) {
    float a = turn + i * PI / points;
    float r = (i % 2 == 0) ? r_out : r_in;
    xy.push_back(cx + std::sin(a) * r);
    xy.push_back(cy - std::cos(a) * r);
  }
  return xy;
}

// A guitar pick: a rounded triangle pointing down.
static std::vector<float> pick_points(float cx, float cy, float size) {
  std::vector<float> xy;
  for (int i = 0; i < 72; ++i) {
    float a = i * 2 * PI / 72;
    // Superellipse stretched towards the bottom tip.
    float s = std::sin(a), co = std::cos(a);
    float r = size * (0.86f + 0.14f * std::cos(3 * a));
    float y = -co * r;
    if (y > 0) y *= 1.18f;
    xy.push_back(cx + s * r * 0.96f);
    xy.push_back(cy + y);
  }
  return xy;
}

static void lightning(Canvas& c, float cx, float cy, float s, Rgba col) {
  std::vector<float> bolt{0.15f, -1.0f, -0.45f, 0.12f, -0.02f, 0.12f, -0.22f, 1.0f,
                          0.48f, -0.2f, 0.04f,  -0.2f, 0.35f,  -1.0f};
  for (size_t i = 0; i < bolt.size(); i += 2) {
    bolt[i] = cx + bolt[i] * s;
    bolt[i + 1] = cy + bolt[i + 1] * s;
  }
  fill_polygon(c, bolt, col);
}

Canvas draw_window_icon() {
  Canvas c = canvas_make(256, 256, rgb(0x10081C));
  shade_round_rect(c, 8, 8, 248, 248, 40, [](float, float y) {
    return mix(rgb(0x3A1060), rgb(0x12041E), y / 256);
  });
  std::vector<float> pick = pick_points(128, 118, 96);
  shade_polygon(c, pick, [](float x, float y) {
    return mix(rgb(0xFFE070), rgb(0xF04010), std::clamp((y - 30 + x * 0.2f) / 220, 0.0f, 1.0f));
  });
  lightning(c, 128, 122, 74, rgb(0x1A0A24));
  lightning(c, 122, 116, 66, rgb(0xFFFFFF));
  return resample(c, 32, 32);
}

Canvas draw_emblem_art() {
  Canvas c = canvas_make(512, 512, {0, 0, 0, 0});
  fill_ellipse(c, 256, 256, 250, 250, rgb(0x101018));
  fill_ring(c, 256, 256, 222, 244, rgb(0xE8B030));
  fill_ring(c, 256, 256, 212, 222, rgb(0x703010));
  shade_ellipse(c, 256, 256, 212, 212, [](float x, float y) {
    float d = std::hypot(x - 200, y - 190) / 320;
    return mix(rgb(0x5020A0), rgb(0x180828), std::clamp(d, 0.0f, 1.0f));
  });
  // Twelve studs around the rim.
  for (int i = 0; i < 12; ++i) {
    float a = i * PI / 6;
    fill_ellipse(c, 256 + std::sin(a) * 233, 256 - std::cos(a) * 233, 8, 8, rgb(0xFFF0C0));
  }
  std::vector<float> pick = pick_points(256, 236, 150);
  std::vector<float> shadow = pick;
  for (size_t i = 0; i < shadow.size(); i += 2) {
    shadow[i] += 10;
    shadow[i + 1] += 12;
  }
  fill_polygon(c, shadow, rgb(0x08040C));
  shade_polygon(c, pick, [](float x, float y) {
    float t = std::clamp((y - 100 + (x - 256) * 0.3f) / 330, 0.0f, 1.0f);
    return mix(rgb(0xFFF090), rgb(0xE03018), t);
  });
  lightning(c, 262, 244, 118, rgb(0x201028));
  lightning(c, 254, 236, 106, rgb(0xFFFFFF));
  for (float s : {1.0f, -1.0f}) {
    fill_polygon(c, star_points(256 + s * 150, 120, 26, 10, 5, 0), rgb(0xFFE060));
  }
  return c;
}

Canvas draw_emblem() { return resample(draw_emblem_art(), 128, 128); }

// Periodic value noise along y (period in noise cells), so neck textures tile as they scroll.
static float noise_wrap_y(float x, float y, int period, int seed) {
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float fx = x - xi, fy = y - yi;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  auto h = [&](int a, int b) { return hash01(a, ((b % period) + period) % period, seed); };
  float a = h(xi, yi), b = h(xi + 1, yi), c = h(xi, yi + 1), d = h(xi + 1, yi + 1);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

struct NeckLook {
  Rgba wood_light, wood_dark;  // grain colours
  Rgba fret, fret_shine;       // fret wire
  Rgba inlay, inlay_glow;      // position markers
  Rgba binding;                // edge strip
  float grain;                 // strength of the grain
  int seed;
};

// Design space: 320 x 1024 (the neck is 20 world units wide and 64 long), shrunk to 64 x 256.
// The image repeats every 256 texels and is mirrored left to right every 16 rows, so the grain
// is symmetric about the centre line and tiles vertically. Frets sit every 128 design pixels
// (two chart rows); `frame` brightens the markers and moves the fret shine for the animation.
static Canvas neck_canvas(const NeckLook& look, int frame, int marker_kind) {
  const int W = 320, H = 1024;
  Canvas c = canvas_make(W, H, opaque(look.wood_dark));
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      float u = std::fabs(x + 0.5f - W / 2.0f);
      float g = noise_wrap_y(u * 0.09f, y * 0.01f, 10, look.seed);
      float fine = noise_wrap_y(u * 0.5f, y * 0.04f, 40, look.seed + 5);
      float t = std::clamp(0.5f + (g - 0.5f) * look.grain * 2 + (fine - 0.5f) * 0.35f, 0.0f, 1.0f);
      c.at(x, y) = opaque(mix(look.wood_dark, look.wood_light, t));
    }
  }
  // Binding strips along both edges.
  fill_rect(c, 0, 0, 14, H, look.binding);
  fill_rect(c, W - 14, 0, W, H, look.binding);
  fill_rect(c, 14, 0, 18, H, scale(look.binding, 0.55f));
  fill_rect(c, W - 18, 0, W - 14, H, scale(look.binding, 0.55f));
  for (int f = 0; f < 8; ++f) {
    float y = f * 128.0f + 64;
    // Position markers halfway between frets on alternating spaces.
    float my = y - 64;
    if (f % 2 == 1) {
      Rgba col = mix(look.inlay, look.inlay_glow, frame * 0.5f);
      if (frame > 0) {
        for (float mx : {W / 2.0f - 56, W / 2.0f + 56}) add_glow(c, mx, my, 56, look.inlay_glow, 0.35f * frame);
      }
      for (float mx : {W / 2.0f - 56, W / 2.0f + 56}) {
        if (marker_kind == 0) {
          fill_ellipse(c, mx, my, 20, 20, col);
          fill_ellipse(c, mx - 5, my - 6, 7, 6, mix(col, rgb(0xFFFFFF), 0.6f));
        } else if (marker_kind == 1) {
          fill_polygon(c, {mx - 26, my + 22, mx + 26, my + 22, mx, my - 26}, col);
        } else {
          fill_polygon(c, {mx, my - 28, mx + 22, my, mx, my + 28, mx - 22, my}, col);
        }
      }
    }
    // Fret wire: a bright bar with a shine that moves across between frames.
    fill_rect(c, 14, y - 9, W - 14, y + 9, scale(look.fret, 0.55f));
    shade_rect(c, 14, y - 7, W - 14, y + 7, [&](float x, float yy) {
      float rim = 1 - std::fabs(yy - y) / 7;
      float shine_at = W * (0.25f + 0.25f * frame);
      float s = std::exp(-std::pow((x - shine_at) / 50, 2));
      return clampc(opaque(mix(scale(look.fret, 0.6f + 0.4f * rim), look.fret_shine, s * rim)));
    });
  }
  // Lane guides: faint lines where the strings lie.
  for (int lane = 0; lane < 5; ++lane) {
    float x = 32 + lane * 64.0f;
    fill_rect(c, x - 2, 0, x + 2, H, {0, 0, 0, 0.18f});
  }
  return c;
}

Canvas draw_neck(int style, int frame) {
  NeckLook look{};
  int marker = 0;
  switch (style) {
    case 0:  // rosewood, pearl dots
      look = {rgb(0xC07A48), rgb(0x6A3418), rgb(0xC8C8D0), rgb(0xFFFFFF),
              rgb(0xF0ECE0), rgb(0xA0F0FF), rgb(0xF4E8C8), 0.9f, 11};
      break;
    case 1:  // maple, black dots
      look = {rgb(0xFFE4A0), rgb(0xE0A860), rgb(0xB8B8C0), rgb(0xFFFFFF),
              rgb(0x201810), rgb(0xFF6020), rgb(0x302018), 0.6f, 23};
      break;
    case 2:  // ebony with glowing blue markers
      look = {rgb(0x484050), rgb(0x18141C), rgb(0xB0B8D0), rgb(0xFFFFFF),
              rgb(0x40C0FF), rgb(0xC0F8FF), rgb(0x2060C0), 0.5f, 37};
      marker = 1;
      break;
    default:  // brushed steel with red diamonds
      look = {rgb(0xE0E4EC), rgb(0x8A909C), rgb(0x303038), rgb(0x707080),
              rgb(0xF02020), rgb(0xFF8040), rgb(0x404048), 0.35f, 53};
      marker = 2;
      break;
  }
  Canvas c = neck_canvas(look, frame, marker);
  return resample(c, 64, 256);
}

// Crowd: rows of heads and shoulders lit from the stage, seen from behind. Design 1024 x 512.
// The top (texels 4..80) is drawn with the alpha test, so the sky is transparent; the band
// from texel 80 down is repeated below it and is solid.
Canvas draw_crowd(int pose) {
  const int W = 1024, H = 512;
  Canvas c = canvas_make(W, H, {0, 0, 0, 0});
  static const uint32_t LIGHTS[] = {0xFF40C0, 0x40C0FF, 0xFFB040, 0xA060FF, 0x60FF90};
  // Solid lower band: a dense mass of shoulders.
  shade_rect(c, 0, 300, W, H, [](float x, float y) {
    float n = fbm(x * 0.02f, y * 0.03f, 3, 91);
    return opaque(mix(rgb(0x100818), rgb(0x382848), n * 0.8f));
  });
  for (int row = 0; row < 4; ++row) {
    float base_y = 150 + row * 95.0f;
    float size = 34 + row * 8.0f;
    int count = 15 - row * 2;
    for (int i = 0; i < count + 1; ++i) {
      float jitter = hash01(i, row, 7) - 0.5f;
      float cx = (i + 0.5f * (row % 2)) * W / count + jitter * 30;
      // In the second pose part of the crowd is caught mid-jump.
      float jump = (pose == 1 && hash01(i, row, 13) < 0.5f) ? size * 0.35f : 0.0f;
      float cy = base_y + jitter * 18 - jump;
      Rgba light = rgb(LIGHTS[(i + row * 2) % 5]);
      Rgba body = mix(rgb(0x1A1024), rgb(0x403050), hash01(i, row, 3));
      bool arms_up = hash01(i, row, pose + 11) < (pose == 0 ? 0.25f : 0.6f);
      if (arms_up) {
        float side = hash01(i, row, 5) < 0.5f ? -1.0f : 1.0f;
        float reach = pose == 0 ? 1.7f : 2.4f;
        float hx = cx + side * size * 0.9f, hy = cy - size * reach;
        float ex = cx + side * size * 1.2f, ey = cy - size * 0.2f;  // elbow
        draw_line(c, cx + side * size * 0.7f, cy + size * 0.7f, ex, ey, size * 0.5f, body);
        draw_line(c, ex, ey, hx, hy, size * 0.42f, body);
        fill_ellipse(c, hx, hy, size * 0.3f, size * 0.34f, mix(body, light, 0.55f));
        if (hash01(i, row, 9) < 0.3f) {  // a lighter held up
          add_glow(c, hx, hy - size * 0.45f, size * 0.5f, rgb(0xFFD080), 0.9f);
          fill_ellipse(c, hx, hy - size * 0.4f, 3, 6, rgb(0xFFF0C0));
        }
      }
      // Shoulders, then the head with a rim of stage light.
      fill_ellipse(c, cx, cy + size * 1.25f, size * 1.15f, size * 0.8f, body);
      fill_ellipse(c, cx, cy, size * 0.55f, size * 0.62f, mix(light, body, 0.15f));
      fill_ellipse(c, cx, cy + size * 0.08f, size * 0.5f, size * 0.55f, body);
      fill_rect(c, cx - size * 1.15f, cy + size * 1.25f, cx + size * 1.15f, H, body);
      draw_line(c, cx - size * 0.9f, cy + size * 0.7f, cx + size * 0.9f, cy + size * 0.7f, 4,
                mix(body, light, 0.6f));
    }
  }
  // Haze of stage light over the crowd.
  for (int i = 0; i < 6; ++i) add_glow(c, i * 200.0f + 60, 120, 160, rgb(LIGHTS[i % 5]), 0.12f);
  for (Rgba& p : c.px)
    if (p.a < 0.5f) p = {0, 0, 0, 0};
  return resample(c, 256, 128);
}

// Front-end pack A: 0 the logo (128 x 64, shown 192 x 96), 1 the menu background (128 x 64,
// stretched over the whole screen and tinted warm), 2 a star (32 x 32), 3 the results plate.
static Canvas draw_logo() {
  Canvas c = canvas_make(512, 256, {0, 0, 0, 0});
  // A flash behind the name and a neck-shaped underline.
  std::vector<float> swoosh{30, 190, 482, 160, 470, 182, 40, 212};
  fill_polygon(c, swoosh, rgb(0x200810));
  shade_polygon(c, {40, 186, 476, 164, 466, 178, 48, 204},
                [](float x, float) { return mix(rgb(0xFF3010), rgb(0xFFD040), x / 512); });
  for (int i = 0; i < 9; ++i) {
    float x = 70 + i * 46.0f;
    float y = 184 - (x - 40) * 0.05f;
    fill_rect(c, x, y - 9, x + 4, y + 9, rgb(0xFFF8E0));
  }
  int size = fit_text_size(BOLD_FONT_FILE, "STRUMDECK", 470, 120);
  outlined_text(c, BOLD_FONT_FILE, size, "STRUMDECK", 256, 150, 9, rgb(0x180610), rgb(0xFFF6A0),
                rgb(0xF04010));
  // A bright edge on the upper half of the letters.
  draw_text_ft(c, BOLD_FONT_FILE, size, "STRUMDECK", 256, 150, true, [&](float, float y) {
    return Rgba{1, 1, 1, y < 150 - size * 0.42f ? 0.35f : 0.0f};
  });
  fill_round_rect(c, 404, 196, 478, 244, 10, rgb(0x180610));
  fill_round_rect(c, 409, 201, 473, 239, 8, rgb(0x30A0F0));
  draw_text_ft(c, BOLD_FONT_FILE, 34, "PC", 441, 233, true, [](float, float) { return rgb(0xFFFFFF); });
  return resample(c, 128, 64);
}

// Shown stretched over the whole 640 x 480 screen and tinted warm (0x204070), so it is kept
// soft and nearly grey: light beams and haze over a crowd with raised hands.
static Canvas draw_menu_background() {
  const int W = 512, H = 384;
  Canvas c = canvas_make(W, H, rgb(0x000000));
  shade_rect(c, 0, 0, W, H, [&](float x, float y) {
    float smoke = fbm(x * 0.008f, y * 0.012f, 4, 301);
    float glow = std::exp(-std::pow((x - W / 2.0f) / 220, 2) - std::pow((y - 170) / 170, 2));
    float v = 0.16f + 0.3f * smoke + 0.45f * glow;
    return Rgba{v, v * 0.96f, v * 0.9f, 1};
  });
  for (int i = 0; i < 6; ++i) {
    float x0 = 20 + i * 94.0f, spread = (i - 2.5f) * 60.0f;
    shade_polygon(c, {x0 - 8, 0, x0 + 8, 0, x0 + spread + 80, H * 1.0f, x0 + spread - 80, H * 1.0f},
                  [&](float, float y) { return Rgba{1, 1, 1, 0.22f * (1 - y / H)}; });
    add_glow(c, x0, 0, 50, rgb(0xFFFFFF), 0.9f);
  }
  // The crowd: heads and raised hands in silhouette along the bottom.
  Rgba dark = rgb(0x0A0A0A);
  for (int i = 0; i < 26; ++i) {
    float x = i * 20.0f + hash01(i, 0, 5) * 10, y = 330 + hash01(i, 1, 5) * 22;
    fill_ellipse(c, x, y, 11, 13, dark);
    fill_ellipse(c, x, y + 34, 20, 24, dark);
    if (hash01(i, 2, 5) < 0.45f) {
      float hx = x + (hash01(i, 3, 5) - 0.5f) * 26, hy = y - 40 - hash01(i, 4, 5) * 30;
      draw_line(c, x + 6, y + 14, hx, hy, 6, dark);
      fill_ellipse(c, hx, hy, 5, 6, dark);
    }
  }
  fill_rect(c, 0, 364, W, H, dark);
  return resample(c, 128, 64);
}

static Canvas draw_star_icon() {
  Canvas c = canvas_make(128, 128, {0, 0, 0, 0});
  fill_polygon(c, star_points(64, 68, 62, 26, 5, 0), rgb(0x301000));
  shade_polygon(c, star_points(64, 66, 54, 22, 5, 0),
                [](float, float y) { return mix(rgb(0xFFF8A0), rgb(0xFF9010), y / 128); });
  return resample(c, 32, 32);
}

static Canvas draw_results_plate() {
  Canvas c = canvas_make(512, 256, {0, 0, 0, 0});
  fill_round_rect(c, 8, 40, 504, 216, 28, rgb(0x100818));
  shade_round_rect(c, 18, 50, 494, 206, 22, [](float x, float y) { return metal(y, 50, 206, rgb(0xC09030), x, 5); });
  shade_round_rect(c, 34, 66, 478, 190, 16, [](float, float y) { return mix(rgb(0x401070), rgb(0x100420), (y - 66) / 124); });
  for (int i = 0; i < 5; ++i) fill_polygon(c, star_points(96 + i * 80.0f, 16 + (i % 2) * 10.0f, 22, 9, 5, 0), rgb(0xFFE060));
  outlined_text(c, BOLD_FONT_FILE, 92, "ENCORE!", 256, 164, 6, rgb(0x180610), rgb(0xFFFFFF), rgb(0xFFB030));
  return resample(c, 128, 64);
}

std::vector<Canvas> draw_frontend_pack_a() {
  return {draw_logo(), draw_menu_background(), draw_star_icon(), draw_results_plate()};
}

// Front-end pack B: the title screen's two strips, always shown stacked at 640 x 128 each: the
// lighting rig (128 x 32) above the band on stage (128 x 64). Both come from one 1280 x 512
// design, split in the middle.
static Canvas draw_title_scene() {
  const int W = 1280, H = 512;
  Canvas c = canvas_make(W, H, rgb(0x000000));
  shade_rect(c, 0, 0, W, H, [](float x, float y) {
    float haze = fbm(x * 0.004f, y * 0.008f, 3, 77);
    Rgba sky = mix(rgb(0x2A1058), rgb(0x682848), y / 512);
    return opaque(mix(sky, rgb(0x603070), haze * 0.35f));
  });
  static const uint32_t BEAMS[] = {0xFF3060, 0x40A0FF, 0xFFD040, 0xB050FF, 0x40FFB0, 0xFF8030};
  for (int i = 0; i < 12; ++i) {
    float x = 53 + i * 106.7f;
    Rgba col = rgb(BEAMS[i % 6]);
    float lean = (i % 2 == 0 ? -1.0f : 1.0f) * (120 + 30 * (i % 3));
    shade_polygon(c, {x - 12, 50, x + 12, 50, x + lean + 110, 470, x + lean - 110, 470},
                  [&](float, float y) { return Rgba{col.r, col.g, col.b, 0.5f * (1 - (y - 50) / 600)}; });
  }
  // The truss: two tubes with diagonal bracing, and its lamps.
  fill_rect(c, 0, 8, W, 18, rgb(0xC8C8D8));
  fill_rect(c, 0, 34, W, 44, rgb(0xC8C8D8));
  for (int i = 0; i < 40; ++i) draw_line(c, i * 32.0f, 13, i * 32.0f + 32, 39, 5, rgb(0x9090A8));
  for (int i = 0; i < 12; ++i) {
    float x = 53 + i * 106.7f;
    fill_round_rect(c, x - 22, 30, x + 22, 66, 6, rgb(0x202028));
    fill_ellipse(c, x, 60, 17, 9, rgb(0xFFFFFF));
    add_glow(c, x, 62, 52, rgb(BEAMS[i % 6]), 0.9f);
  }
  Rgba black = rgb(0x06040A);
  // Amplifier walls at both sides.
  for (int side = 0; side < 2; ++side) {
    for (int col = 0; col < 3; ++col) {
      for (int row = 0; row < 3; ++row) {
        float x = side == 0 ? 16 + col * 86.0f : W - 16 - (col + 1) * 86.0f;
        float y = 200 + row * 82.0f;
        fill_round_rect(c, x, y, x + 82, y + 78, 6, rgb(0x1A1620));
        fill_ellipse(c, x + 41, y + 39, 28, 28, rgb(0x2E2838));
        fill_ring(c, x + 41, y + 39, 26, 29, rgb(0x6A6078));
      }
    }
  }
  // Drum riser and kit in the middle.
  fill_rect(c, 470, 400, 810, 450, rgb(0x241C28));
  fill_rect(c, 470, 400, 810, 406, rgb(0xA08060));
  fill_ellipse(c, 640, 230, 30, 32, black);
  fill_polygon(c, {600, 258, 680, 258, 690, 350, 590, 350}, black);
  draw_line(c, 604, 270, 548, 220, 16, black);
  draw_line(c, 676, 270, 732, 210, 16, black);
  draw_line(c, 548, 220, 520, 160, 6, rgb(0xF0D8A0));
  draw_line(c, 732, 210, 770, 158, 6, rgb(0xF0D8A0));
  fill_polygon(c, {470, 250, 580, 262, 574, 270, 476, 262}, rgb(0xF0C040));
  fill_polygon(c, {700, 246, 810, 240, 806, 250, 704, 256}, rgb(0xF0C040));
  fill_ellipse(c, 640, 360, 62, 62, rgb(0x901820));
  fill_ellipse(c, 640, 360, 52, 52, rgb(0xF0E8E0));
  lightning(c, 640, 360, 38, rgb(0xE04020));
  fill_rect(c, 548, 300, 606, 340, rgb(0x901820));
  fill_rect(c, 674, 300, 732, 340, rgb(0x901820));
  fill_ellipse(c, 577, 300, 29, 9, rgb(0xF0E8E0));
  fill_ellipse(c, 703, 300, 29, 9, rgb(0xF0E8E0));
  // Guitarist and bassist in silhouette, rim-lit, with coloured guitars.
  for (int k = 0; k < 2; ++k) {
    float x = k == 0 ? 380.0f : 900.0f;
    Rgba rim = rgb(k == 0 ? 0xFF60A0 : 0x60C0FF);
    Rgba guitar = rgb(k == 0 ? 0xE02030 : 0x2060E0);
    fill_ellipse(c, x, 212, 30, 34, rim);
    fill_ellipse(c, x + 3, 214, 27, 31, black);
    fill_polygon(c, {x - 46, 250, x + 46, 250, x + 36, 360, x - 36, 360}, black);
    fill_polygon(c, {x - 34, 356, x - 6, 356, x - 44, 450, x - 74, 450}, black);
    fill_polygon(c, {x + 6, 356, x + 34, 356, x + 74, 450, x + 44, 450}, black);
    draw_line(c, x - 40, 258, x - 40, 340, 3, rim);
    float flip = k == 0 ? 1.0f : -1.0f;
    draw_line(c, x + flip * 20, 320, x + flip * 170, 236, 12, rgb(0x3A2414));
    fill_ellipse(c, x + flip * 4, 330, 52, 36, scale(guitar, 0.7f));
    fill_ellipse(c, x + flip * 4, 328, 46, 31, guitar);
    draw_line(c, x - flip * 40, 262, x - flip * 8, 326, 16, black);
    draw_line(c, x + flip * 40, 262, x + flip * 120, 270, 15, black);
  }
  // Stage front with foot lights, and raised hands of the front row.
  fill_rect(c, 0, 446, W, H, rgb(0x0E0A10));
  fill_rect(c, 0, 446, W, 452, rgb(0x707080));
  for (int i = 0; i < 16; ++i) add_glow(c, 40 + i * 80.0f, 452, 40, rgb(0xFFC060), 0.85f);
  for (int i = 0; i < 22; ++i) {
    float x = 30 + i * 58.0f + hash01(i, 0, 41) * 20;
    float top = 462 + hash01(i, 1, 41) * 30;
    draw_line(c, x, H + 10.0f, x + (hash01(i, 2, 41) - 0.5f) * 30, top, 14, black);
    fill_ellipse(c, x + (hash01(i, 2, 41) - 0.5f) * 30, top - 4, 9, 11, black);
  }
  return c;
}

static Canvas crop(const Canvas& src, int x0, int y0, int w, int h) {
  Canvas out = canvas_make(w, h, {0, 0, 0, 0});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.at(x, y) = src.at(x0 + x, y0 + y);
  return out;
}

std::vector<Canvas> draw_frontend_pack_b() {
  Canvas scene = draw_title_scene();
  return {resample(crop(scene, 0, 0, 1280, 256), 128, 32), resample(crop(scene, 0, 256, 1280, 256), 128, 64)};
}

// A dark rim around everything drawn, so figures read against the dark stage.
static void add_outline(Canvas& c, int radius, Rgba colour) {
  Canvas src = c;
  for (int y = 0; y < c.h; ++y) {
    for (int x = 0; x < c.w; ++x) {
      if (src.at(x, y).a >= 0.5f) continue;
      bool near = false;
      for (int dy = -radius; dy <= radius && !near; ++dy)
        for (int dx = -radius; dx <= radius && !near; ++dx) {
          int xx = x + dx, yy = y + dy;
          if (dx * dx + dy * dy > radius * radius || xx < 0 || yy < 0 || xx >= c.w || yy >= c.h) continue;
          near = src.at(xx, yy).a >= 0.5f;
        }
      if (near) c.at(x, y) = colour;
    }
  }
}

// Band figures. Side players are drawn on a 400 x 509 design canvas (the proportions of their
// stage quads, which show texture rows 13..127), the drummer on 400 x 480.
struct Musician {
  Rgba skin, hair, shirt, jacket, pants, shoes, body, body_edge, neck;
  int hair_style;  // 0 long, 1 spiky, 2 mohawk
  bool bass;       // longer neck, four strings
  bool has_jacket;
};

struct Pose {
  float lift;        // whole figure raised (jump)
  float crouch;      // knees bent, hips lowered
  float lean;        // torso lean in design pixels at the shoulders (+ = towards the neck side)
  float head_dip;    // head forward and down (head-bang)
  float neck_angle;  // instrument neck angle in radians above horizontal
  float strum;       // strumming hand height relative to the strings (- up, + down)
  float stance;      // feet apart
};

static void limb(Canvas& c, float x0, float y0, float x1, float y1, float x2, float y2, float w,
                 Rgba col) {
  draw_line(c, x0, y0, x1, y1, w, col);
  draw_line(c, x1, y1, x2, y2, w * 0.9f, col);
  fill_ellipse(c, x1, y1, w * 0.48f, w * 0.48f, col);
}

static void draw_head(Canvas& c, const Musician& m, float hx, float hy, float dip, int frame) {
  float r = 34;
  // Hair behind the head.
  if (m.hair_style == 0) {
    float swing = dip * 0.9f;
    fill_polygon(c, {hx - r - 4, hy - 8, hx + r + 4, hy - 8, hx + r + 10 + swing, hy + 70 + dip,
                     hx - r - 10 + swing, hy + 70 + dip},
                 m.hair);
  }
  fill_rect(c, hx - 12, hy + 20, hx + 12, hy + 48, scale(m.skin, 0.85f));
  shade_ellipse(c, hx, hy, r * 0.86f, r, [&](float x, float) {
    return mix(m.skin, scale(m.skin, 0.7f), std::clamp((x - hx + r) / (2 * r), 0.0f, 1.0f) * 0.6f);
  });
  // Eyes (closed during a head-bang) and a shout when the head is down.
  if (dip < 10) {
    fill_ellipse(c, hx - 11, hy - 2, 4, 5, rgb(0x201010));
    fill_ellipse(c, hx + 11, hy - 2, 4, 5, rgb(0x201010));
    fill_rect(c, hx - 9, hy + 16, hx + 9, hy + 20, rgb(0x702020));
  } else {
    draw_line(c, hx - 16, hy + 2, hx - 6, hy + 2, 3, rgb(0x201010));
    draw_line(c, hx + 6, hy + 2, hx + 16, hy + 2, 3, rgb(0x201010));
    fill_ellipse(c, hx, hy + 18, 8, 7, rgb(0x501010));
  }
  // Hair on top.
  if (m.hair_style == 0) {
    fill_ellipse(c, hx, hy - r * 0.55f, r * 1.0f, r * 0.62f, m.hair);
    fill_polygon(c, {hx - r - 2, hy - 14, hx - r + 8, hy - 14, hx - r + 4 + dip * 0.8f, hy + 58 + dip,
                     hx - r - 12 + dip, hy + 58 + dip}, m.hair);
  } else if (m.hair_style == 1) {
    for (int i = 0; i < 7; ++i) {
      float x = hx - r + i * r / 3;
      float tip = (frame % 2 == 0) ? 0 : 4;
      fill_polygon(c, {x - 10, hy - r * 0.4f, x + 10, hy - r * 0.4f, x + (i - 3) * 3.0f, hy - r - 26 - tip}, m.hair);
    }
    fill_ellipse(c, hx, hy - r * 0.55f, r * 0.92f, r * 0.5f, m.hair);
  } else {
    fill_ellipse(c, hx, hy - r * 0.5f, r * 0.88f, r * 0.52f, scale(m.hair, 0.35f));
    for (int i = 0; i < 5; ++i) {
      float x = hx - 20 + i * 10.0f;
      fill_polygon(c, {x - 6, hy - r * 0.7f, x + 6, hy - r * 0.7f, x + 2, hy - r - 40 + std::fabs(i - 2.0f) * 8}, m.hair);
    }
  }
}

// Guitar or bass centred at (bx, by), neck pointing up to the right at `angle`.
static void draw_instrument(Canvas& c, const Musician& m, float bx, float by, float angle) {
  float len = m.bass ? 205 : 170;
  float dx = std::cos(angle), dy = -std::sin(angle);
  float nx0 = bx + dx * 40, ny0 = by + dy * 40, nx1 = bx + dx * len, ny1 = by + dy * len;
  draw_line(c, nx0, ny0, nx1, ny1, 16, m.neck);
  for (int i = 1; i < 9; ++i) {
    float t = 0.25f + i * 0.08f;
    float fx = bx + dx * len * t, fy = by + dy * len * t;
    draw_line(c, fx - dy * 7, fy + dx * 7, fx + dy * 7, fy - dx * 7, 2, rgb(0xE0E0E0));
  }
  // Headstock with tuning pegs.
  float hx = nx1 + dx * 18, hy = ny1 + dy * 18;
  draw_line(c, nx1, ny1, hx, hy, 26, scale(m.body, 0.8f));
  for (int i = -1; i <= 1; i += 2) fill_ellipse(c, hx - dy * 14 * i, hy + dx * 14 * i, 5, 5, rgb(0xF0F0F0));
  // Body: two lobes and a waist, rotated with the neck.
  auto rot = [&](float u, float v, float& x, float& y) {
    x = bx + u * dx - v * dy;
    y = by + u * dy + v * dx;
  };
  std::vector<float> outline;
  for (int i = 0; i < 64; ++i) {
    float a = i * 2 * PI / 64;
    float u = std::cos(a) * 62, v = std::sin(a) * 44;
    v *= 1.0f - 0.22f * std::exp(-std::pow(u / 16, 2));  // waist
    if (u < 0) v *= 1.12f;                               // lower bout is wider
    float x, y;
    rot(u - 6, v, x, y);
    outline.push_back(x);
    outline.push_back(y);
  }
  std::vector<float> edge = outline;
  for (size_t i = 0; i < edge.size(); i += 2) {
    edge[i] = bx + (edge[i] - bx) * 1.08f;
    edge[i + 1] = by + (edge[i + 1] - by) * 1.08f;
  }
  fill_polygon(c, edge, m.body_edge);
  shade_polygon(c, outline, [&](float x, float y) {
    float d = std::hypot(x - bx + 10, y - by + 10) / 70;
    return mix(mix(m.body, rgb(0xFFFFFF), 0.25f), scale(m.body, 0.75f), std::clamp(d, 0.0f, 1.0f));
  });
  // Pickups, bridge and strings.
  for (float u : {10.0f, -14.0f}) {
    float x, y;
    rot(u, 0, x, y);
    draw_line(c, x - dy * 16, y + dx * 16, x + dy * 16, y - dx * 16, 8, rgb(0x181818));
  }
  float brx, bry;
  rot(-36, 0, brx, bry);
  draw_line(c, brx - dy * 14, bry + dx * 14, brx + dy * 14, bry - dx * 14, 6, rgb(0xD0D0D0));
  int strings = m.bass ? 4 : 6;
  for (int k = 0; k < strings; ++k) {
    float off = (k - (strings - 1) / 2.0f) * 2.6f;
    draw_line(c, brx - dy * off, bry + dx * off, nx1 - dy * off * 0.6f, ny1 + dx * off * 0.6f, 1.2f,
              rgb(0xF0F0F0));
  }
}

static Canvas draw_side_player(const Musician& m, const Pose& p, int frame) {
  const int W = 400, H = 509;
  Canvas c = canvas_make(W, H, {0, 0, 0, 0});
  float ground = 500 - p.lift;
  float hip_y = ground - 185 + p.crouch;
  float hip_x = 180;
  float sh_y = hip_y - 150, sh_x = hip_x + p.lean;
  // Legs.
  float knee_out = 26 + p.crouch * 0.8f;
  limb(c, hip_x - 18, hip_y, hip_x - 28 - p.stance * 0.4f - knee_out * 0.3f, hip_y + 92, hip_x - 40 - p.stance,
       ground - 10, 34, m.pants);
  limb(c, hip_x + 18, hip_y, hip_x + 30 + p.stance * 0.4f + knee_out * 0.3f, hip_y + 92, hip_x + 42 + p.stance,
       ground - 10, 34, m.pants);
  fill_ellipse(c, hip_x - 48 - p.stance, ground - 6, 26, 11, m.shoes);
  fill_ellipse(c, hip_x + 50 + p.stance, ground - 6, 26, 11, m.shoes);
  // Torso.
  fill_polygon(c, {sh_x - 50, sh_y, sh_x + 50, sh_y, hip_x + 38, hip_y + 10, hip_x - 38, hip_y + 10}, m.shirt);
  if (m.has_jacket) {
    fill_polygon(c, {sh_x - 52, sh_y, sh_x - 14, sh_y, hip_x - 14, hip_y + 10, hip_x - 40, hip_y + 10}, m.jacket);
    fill_polygon(c, {sh_x + 14, sh_y, sh_x + 52, sh_y, hip_x + 40, hip_y + 10, hip_x + 14, hip_y + 10}, m.jacket);
  }
  fill_rect(c, hip_x - 40, hip_y - 4, hip_x + 40, hip_y + 12, rgb(0x181010));
  fill_rect(c, hip_x - 8, hip_y - 4, hip_x + 8, hip_y + 12, rgb(0xD0B040));
  // Instrument across the body; the strap over the shoulder.
  float bx = hip_x - 10, by = hip_y - 10;
  draw_line(c, sh_x - 40, sh_y + 4, bx + 30, by + 20, 7, rgb(0x201010));
  // Fretting arm reaches along the neck.
  float reach = m.bass ? 150 : 125;
  float fhx = bx + std::cos(p.neck_angle) * reach, fhy = by - std::sin(p.neck_angle) * reach;
  Rgba sleeve = m.has_jacket ? m.jacket : m.shirt;
  limb(c, sh_x + 44, sh_y + 14, (sh_x + 44 + fhx) / 2 + 10, (sh_y + fhy) / 2 + 40, fhx, fhy, 22, sleeve);
  draw_instrument(c, m, bx, by, p.neck_angle);
  fill_ellipse(c, fhx, fhy, 11, 11, m.skin);
  draw_head(c, m, sh_x + p.head_dip * 0.4f, sh_y - 52 + p.head_dip, p.head_dip, frame);
  // Strumming arm over the body.
  float shx = bx - 8, shy = by + p.strum;
  limb(c, sh_x - 46, sh_y + 14, sh_x - 70, (sh_y + shy) / 2 + 10, shx, shy, 24, sleeve);
  fill_ellipse(c, shx, shy, 13, 12, m.skin);
  if (p.strum < 0) draw_line(c, shx + 6, shy + 8, shx + 14, shy + 18, 3, rgb(0xFFFFFF));
  return c;
}

struct Kit {
  Rgba shell, shell_dark, drummer_shirt, skin, hair;
  int hair_style;
};

static Canvas draw_drummer(const Kit& k, int frame) {
  const int W = 400, H = 480;
  Canvas c = canvas_make(W, H, {0, 0, 0, 0});
  Rgba brass = rgb(0xF0C040), chrome = rgb(0xD8D8E0);
  // Drummer behind the kit.
  Musician m{k.skin, k.hair, k.drummer_shirt, k.drummer_shirt, rgb(0x202028), rgb(0x101010),
             k.shell, k.shell, k.shell, k.hair_style, false, false};
  float bounce = frame == 1 ? 6.0f : 0.0f;
  fill_polygon(c, {140, 190 + bounce, 260, 190 + bounce, 250, 330, 150, 330}, k.drummer_shirt);
  draw_head(c, m, 200, 140 + bounce * 1.5f, frame == 3 ? 14.0f : 0.0f, frame);
  // Cymbal stands and cymbals.
  draw_line(c, 70, 120, 80, 420, 5, chrome);
  draw_line(c, 330, 100, 320, 420, 5, chrome);
  float crash_tilt = frame == 2 ? 14.0f : 0.0f;
  fill_polygon(c, {10, 118 - crash_tilt, 130, 122 + crash_tilt, 120, 134 + crash_tilt, 20, 130 - crash_tilt}, brass);
  fill_polygon(c, {270, 96, 390, 100, 380, 112, 280, 108}, brass);
  if (frame == 2) add_glow(c, 60, 124, 60, rgb(0xFFF0A0), 0.6f);
  // Toms, bass drum with the band's mark, snare and hi-hat.
  for (float x : {150.0f, 250.0f}) {
    fill_rect(c, x - 40, 240, x + 40, 290, k.shell);
    fill_ellipse(c, x, 240, 40, 14, rgb(0xF0ECE4));
    fill_ellipse(c, x, 290, 40, 12, k.shell_dark);
  }
  shade_ellipse(c, 200, 375, 98, 98, [&](float x, float y) {
    return mix(k.shell, k.shell_dark, std::clamp(std::hypot(x - 170, y - 340) / 150, 0.0f, 1.0f));
  });
  fill_ellipse(c, 200, 375, 82, 82, rgb(0xF4F0E8));
  fill_polygon(c, pick_points(200, 368, 48), k.shell);
  lightning(c, 200, 372, 38, rgb(0xFFFFFF));
  fill_rect(c, 60, 300, 130, 340, k.shell);
  fill_ellipse(c, 95, 300, 36, 12, rgb(0xF0ECE4));
  draw_line(c, 30, 210, 40, 440, 4, chrome);
  fill_ellipse(c, 34, 212, 44, 9, brass);
  fill_ellipse(c, 34, 222, 44, 9, scale(brass, 0.85f));
  // Arms and sticks by frame: 0 raised, 1 down on snare and hi-hat, 2 crash, 3 across the toms.
  float lhx, lhy, rhx, rhy, lsx, lsy, rsx, rsy;
  switch (frame) {
    case 0: lhx = 130; lhy = 200; rhx = 270; rhy = 200; lsx = 110; lsy = 120; rsx = 290; rsy = 120; break;
    case 1: lhx = 110; lhy = 270; rhx = 250; rhy = 250; lsx = 70; lsy = 300; rsx = 30; rsy = 220; break;
    case 2: lhx = 120; lhy = 270; rhx = 100; rhy = 160; lsx = 90; lsy = 300; rsx = 40; rsy = 122; break;
    default: lhx = 160; lhy = 245; rhx = 240; rhy = 245; lsx = 150; lsy = 232; rsx = 255; rsy = 232; break;
  }
  limb(c, 150, 205 + bounce, 120, 250, lhx, lhy, 20, k.drummer_shirt);
  limb(c, 250, 205 + bounce, 280, 250, rhx, rhy, 20, k.drummer_shirt);
  draw_line(c, lhx, lhy, lsx, lsy, 6, rgb(0xF0D8A0));
  draw_line(c, rhx, rhy, rsx, rsy, 6, rgb(0xF0D8A0));
  fill_ellipse(c, lhx, lhy, 11, 11, k.skin);
  fill_ellipse(c, rhx, rhy, 11, 11, k.skin);
  return c;
}

std::vector<Canvas> draw_band_pack(int lineup) {
  Musician guitarist, bassist;
  Kit kit;
  if (lineup == 0) {
    guitarist = {rgb(0xF0C8A0), rgb(0x5A3018), rgb(0xE03030), rgb(0x202024), rgb(0x3050A0),
                 rgb(0x181818), rgb(0xE02828), rgb(0xFFFFFF), rgb(0x8A5A30), 0, false, true};
    bassist = {rgb(0xE0B088), rgb(0xFFE060), rgb(0xF0F0F0), rgb(0xF0F0F0), rgb(0x202020),
               rgb(0xA02020), rgb(0x2060E0), rgb(0x101010), rgb(0x603818), 1, true, false};
    kit = {rgb(0xD02020), rgb(0x601010), rgb(0x303038), rgb(0xF0C8A0), rgb(0x301808), 1};
  } else {
    guitarist = {rgb(0xC89070), rgb(0x181818), rgb(0x8030C0), rgb(0x8030C0), rgb(0x202020),
                 rgb(0xE0E0E0), rgb(0xF4F4F4), rgb(0x202020), rgb(0x302010), 1, false, false};
    bassist = {rgb(0xF4D0B0), rgb(0xE04818), rgb(0x30A040), rgb(0x202020), rgb(0x606068),
               rgb(0x202020), rgb(0xD8A060), rgb(0x603010), rgb(0x8A5A30), 0, true, true};
    kit = {rgb(0x2050E0), rgb(0x101850), rgb(0xF0F0F0), rgb(0xC89070), rgb(0x101010), 0};
  }
  // Frame poses: the play screen steps them with the beat (see the stage drawing).
  const Pose guitar_poses[4] = {
      {0, 0, 0, 0, 0.45f, -34, 0},     // strum up
      {0, 10, 18, 38, 0.40f, 10, 8},   // head-bang
      {0, -4, -10, 0, 0.95f, 0, 22},   // neck raised
      {0, 12, 6, 8, 0.42f, 30, 4},     // strum down
  };
  const Pose bass_poses[4] = {
      {0, 0, 0, 0, 0.35f, -20, 0},     // pluck up
      {0, 10, 8, 14, 0.32f, 24, 6},    // pluck down
      {0, -4, -12, 0, 0.85f, 0, 24},   // neck raised
      {34, -10, 0, 6, 0.55f, 10, 30},  // jump
  };
  std::vector<Canvas> frames;
  Rgba rim = rgb(0x0A0610);
  auto finish = [&](Canvas c) {
    add_outline(c, 6, rim);
    return resample(c, 128, 128);
  };
  for (int f = 0; f < 4; ++f) frames.push_back(finish(draw_side_player(guitarist, guitar_poses[f], f)));
  for (int f = 0; f < 4; ++f) frames.push_back(finish(draw_drummer(kit, f)));
  for (int f = 0; f < 4; ++f) frames.push_back(finish(draw_side_player(bassist, bass_poses[f], f)));
  return frames;
}

// Stage themes of the three decoration packs.
struct Theme {
  Rgba primary, secondary, accent, deep;  // banner and trim colours
  Rgba tolex, grille, lamp;               // amplifier covering, speaker cloth, lamp colour
  const char* banner;                     // text of the back banner
  int floor_kind;                         // 0 dark planks, 1 diamond plate, 2 light boards
  float dial_radius;                      // horizontal needle reach on the meter dial
};

static Theme theme_of(int t) {
  if (t == 0)
    return {rgb(0xE02020), rgb(0xFFC030), rgb(0xFFF0C0), rgb(0x200404), rgb(0x1C1818), rgb(0x585048),
            rgb(0xFFB040), "ROCK CLUB", 0, 72};
  if (t == 1)
    return {rgb(0x20A0FF), rgb(0xFF40D0), rgb(0xE0FFFF), rgb(0x040C28), rgb(0x283040), rgb(0x9098A8),
            rgb(0x40E0FF), "ELECTRIC NIGHT", 1, 64};
  return {rgb(0xFF8020), rgb(0x9040C0), rgb(0xFFF0A0), rgb(0x281008), rgb(0xD8C8A0), rgb(0x705838),
          rgb(0xFFE070), "SUNSET FEST", 2, 64};
}

// 0: back banner, 128 x 32 shown 90 x 24 world units.
static Canvas draw_back_banner(const Theme& th) {
  const int W = 960, H = 256;
  Canvas c = canvas_make(W, H, opaque(th.deep));
  shade_rect(c, 0, 0, W, H, [&](float x, float y) {
    float cloth = 0.85f + 0.15f * std::sin(x * 0.05f + fbm(x * 0.01f, y * 0.02f, 2, 4) * 6);
    float vign = 1 - 0.5f * std::pow(std::fabs(x / W - 0.5f) * 2, 2);
    return opaque(scale(mix(th.deep, th.primary, 0.35f), cloth * vign));
  });
  fill_rect(c, 0, 0, W, 18, th.secondary);
  fill_rect(c, 0, H - 18, W, H, th.secondary);
  for (int i = 0; i < 12; ++i) fill_ring(c, 40 + i * 80.0f, 9, 4, 8, rgb(0x303030));
  for (float x : {70.0f, 890.0f}) {
    fill_polygon(c, star_points(x, 128, 52, 22, 5, 0), th.secondary);
    fill_polygon(c, star_points(x, 128, 32, 13, 5, 0), th.accent);
  }
  int size = fit_text_size(BOLD_FONT_FILE, th.banner, 690, 132);
  outlined_text(c, BOLD_FONT_FILE, size, th.banner, W / 2.0f, 128 + size * 0.36f, 8, rgb(0x080808),
                th.accent, th.secondary);
  return resample(c, 128, 32);
}

// 1: the play screen's top banner, 128 x 64 shown 192 x 96 with its top 16 pixels off screen;
// the mode text ("Cooperative", "Battle") sits on the dark strip in its lower part.
static Canvas draw_top_banner(const Theme& th) {
  const int W = 512, H = 256;
  Canvas c = canvas_make(W, H, {0, 0, 0, 0});
  std::vector<float> plate{8, 40, 504, 40, 470, 236, 42, 236};
  fill_polygon(c, plate, rgb(0x0C0C10));
  shade_polygon(c, {18, 48, 494, 48, 462, 228, 50, 228},
                [&](float x, float y) { return metal(y, 48, 228, mix(th.secondary, rgb(0xFFFFFF), 0.2f), x, 9); });
  shade_polygon(c, {34, 58, 478, 58, 456, 150, 56, 150},
                [&](float, float y) { return mix(th.deep, scale(th.primary, 0.6f), (y - 58) / 92); });
  outlined_text(c, BOLD_FONT_FILE, fit_text_size(BOLD_FONT_FILE, "STRUMDECK", 380, 74), "STRUMDECK",
                W / 2.0f, 130, 5, rgb(0x080808), th.accent, th.primary);
  fill_polygon(c, {60, 160, 452, 160, 444, 216, 68, 216}, rgb(0x101014));
  fill_rect(c, 68, 162, 444, 166, scale(th.primary, 0.8f));
  for (float x : {30.0f, 482.0f}) fill_ellipse(c, x, 60, 7, 7, rgb(0xE0E0E0));
  return resample(c, 128, 64);
}

// 2: lamps, 64 x 128 shown as a 24 x 24 square: a bank of six floor lights.
static Canvas draw_lamps(const Theme& th) {
  Canvas c = canvas_make(256, 256, {0, 0, 0, 0});
  fill_rect(c, 118, 200, 138, 256, rgb(0x303034));
  fill_rect(c, 70, 244, 186, 256, rgb(0x303034));
  fill_round_rect(c, 24, 30, 232, 206, 16, rgb(0x141418));
  fill_round_rect(c, 30, 36, 226, 200, 12, rgb(0x2A2A30));
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 3; ++col) {
      float x = 64 + col * 64.0f, y = 78 + row * 80.0f;
      fill_ellipse(c, x, y, 30, 30, rgb(0x0A0A0C));
      shade_ellipse(c, x, y, 25, 25, [&](float px, float py) {
        float d = std::hypot(px - x + 6, py - y + 6) / 30;
        return opaque(mix(rgb(0xFFFFFF), th.lamp, std::clamp(d, 0.0f, 1.0f)));
      });
      fill_ellipse(c, x - 8, y - 9, 7, 5, rgb(0xFFFFFF));
    }
  }
  for (int i = 0; i < 2; ++i) fill_rect(c, 28 + i * 190.0f, 20, 38 + i * 190.0f, 40, rgb(0x404048));
  return resample(c, 64, 128);
}

// 3: amplifier tile, 32 x 32 shown 8 x 8 world units (also turned by 90 degrees on the heads).
static Canvas draw_amp_tile(const Theme& th) {
  const int S = 256;
  Canvas c = canvas_make(S, S, opaque(th.tolex));
  shade_rect(c, 0, 0, S, S, [&](float x, float y) {
    return opaque(scale(th.tolex, 0.85f + 0.3f * hash01(static_cast<int>(x / 3), static_cast<int>(y / 3), 71)));
  });
  shade_rect(c, 22, 22, S - 22, S - 22, [&](float x, float y) {
    float weave = ((static_cast<int>(x / 4) + static_cast<int>(y / 4)) % 2) ? 1.0f : 0.82f;
    float d = std::hypot(x - S / 2.0f, y - S / 2.0f);
    float cone = d < 96 ? 0.55f + 0.2f * std::cos(d * 0.25f) : 1.0f;
    if (d < 26) cone = 0.9f;
    return opaque(scale(th.grille, weave * cone));
  });
  fill_ring(c, S / 2.0f, S / 2.0f, 94, 100, scale(th.grille, 0.4f));
  fill_rect(c, 16, 16, S - 16, 22, th.accent);
  fill_rect(c, 16, S - 22, S - 16, S - 16, th.accent);
  fill_rect(c, 16, 16, 22, S - 16, th.accent);
  fill_rect(c, S - 22, 16, S - 16, S - 16, th.accent);
  for (float x : {8.0f, S - 8.0f})
    for (float y : {8.0f, S - 8.0f}) fill_ellipse(c, x, y, 14, 14, rgb(0xC8C8D0));
  return resample(c, 32, 32);
}

// 4: stage floor, 128 x 128 spread over 100 x 109 world units (v runs away from the viewer).
static Canvas draw_floor(const Theme& th) {
  const int S = 512;
  Canvas c = canvas_make(S, S, rgb(0x000000));
  if (th.floor_kind == 1) {
    shade_rect(c, 0, 0, S, S, [&](float x, float y) {
      float base = 0.55f + 0.15f * fbm(x * 0.01f, y * 0.01f, 3, 17);
      float gx = std::fmod(x, 32.0f) - 16, gy = std::fmod(y, 32.0f) - 16;
      bool cell = static_cast<int>(x / 32 + y / 32) % 2 == 0;
      float u = cell ? gx + gy : gx - gy;
      float v = cell ? gx - gy : gx + gy;
      float bump = (std::fabs(u) < 14 && std::fabs(v) < 4) ? (v < 0 ? 1.35f : 0.7f) : 1.0f;
      return opaque(scale(rgb(0xC8D0E0), base * bump));
    });
  } else {
    Rgba light = th.floor_kind == 0 ? rgb(0x7A5030) : rgb(0xE0B078);
    Rgba dark = th.floor_kind == 0 ? rgb(0x3A2010) : rgb(0xA07040);
    shade_rect(c, 0, 0, S, S, [&](float x, float y) {
      int plank = static_cast<int>(x / 64);
      float offset = hash01(plank, 0, 3) * S;
      float yy = std::fmod(y + offset, static_cast<float>(S));
      float grain = fbm(x * 0.08f + plank * 10, yy * 0.006f, 4, 23 + plank);
      float seam = (std::fmod(x, 64.0f) < 3) ? 0.35f : 1.0f;
      float joint = (std::fabs(yy - 256) < 2) ? 0.4f : 1.0f;
      float tone = 0.85f + 0.3f * hash01(plank, 1, 5);
      return opaque(scale(mix(dark, light, grain), seam * joint * tone));
    });
  }
  // Tape marks where the players stand, and a worn centre line.
  for (float x : {120.0f, 392.0f}) {
    draw_line(c, x - 26, 300, x + 26, 352, 10, th.secondary);
    draw_line(c, x + 26, 300, x - 26, 352, 10, th.secondary);
  }
  fill_rect(c, 250, 0, 262, S, {1, 1, 1, 0.18f});
  return resample(c, 128, 128);
}

// 5: score panel, 128 x 64 shown 128 x 104 pixels: the score digits (x 20..116, y 12..44),
// the ten multiplier lamps (x 14..109, y 60..66) and the light plate under "x2".. "x4"
// (x 40.., y 72..104). Design coordinates are the shown pixels times 4.
static Canvas draw_score_panel(const Theme& th) {
  const int W = 512, H = 416;
  Canvas c = canvas_make(W, H, rgb(0x000000));
  shade_round_rect(c, 0, 0, W, H, 36, [&](float x, float y) { return metal(y, 0, H, mix(th.primary, rgb(0x808080), 0.5f), x, 13); });
  shade_round_rect(c, 12, 12, W - 12, H - 12, 28, [&](float, float y) {
    return opaque(mix(scale(th.primary, 0.55f), th.deep, y / H));
  });
  fill_round_rect(c, 56, 30, 480, 190, 14, rgb(0x303038));
  fill_round_rect(c, 64, 38, 472, 182, 10, rgb(0x06080A));
  shade_rect(c, 64, 38, 472, 60, [](float, float) { return Rgba{1, 1, 1, 0.08f}; });
  fill_round_rect(c, 40, 226, 452, 278, 10, rgb(0x08080A));
  for (int i = 0; i < 10; ++i) fill_round_rect(c, 54 + i * 40.0f, 238, 78 + i * 40.0f, 266, 4, rgb(0x202024));
  fill_round_rect(c, 140, 286, 440, 408, 18, rgb(0x202024));
  shade_round_rect(c, 148, 294, 432, 400, 14, [](float, float y) {
    return mix(rgb(0xFFFFF0), rgb(0xB0B0A8), (y - 294) / 106);
  });
  for (float x : {26.0f, W - 26.0f})
    for (float y : {26.0f, H - 26.0f}) fill_ellipse(c, x, y, 8, 8, rgb(0xE0E0E0));
  fill_polygon(c, star_points(80, 345, 36, 15, 5, 0), th.secondary);
  return resample(c, 128, 64);
}

// 6: rock meter dial, 128 x 64 shown 128 x 104: the needle turns about (64, 72) from 135
// degrees (meter empty, red) through straight up to 45 degrees (full, green); its tip runs on
// an ellipse of `dial_radius` across and 64 up.
static Canvas draw_meter_dial(const Theme& th) {
  const int W = 512, H = 416;
  const float cx = 64 * 4, cy = 72 * 4, rx = th.dial_radius * 4, ry = 64 * 4;
  Canvas c = canvas_make(W, H, rgb(0x000000));
  shade_round_rect(c, 0, 0, W, H, 36, [&](float x, float y) { return metal(y, 0, H, mix(th.primary, rgb(0x808080), 0.5f), x, 19); });
  shade_round_rect(c, 12, 12, W - 12, H - 12, 28, [&](float, float y) {
    return opaque(mix(rgb(0x202028), rgb(0x060608), y / H));
  });
  // Coloured scale: the band between 0.72 and 1.0 of the needle reach.
  shade_rect(c, 0, 0, W, H, [&](float x, float y) {
    float dx = (x - cx) / rx, dy = (cy - y) / ry;
    float r = std::hypot(dx, dy);
    float a = std::atan2(dy, dx);
    if (r < 0.74f || r > 1.0f || a < PI / 4 || a > 3 * PI / 4) return Rgba{0, 0, 0, 0};
    float t = (3 * PI / 4 - a) / (PI / 2);  // 0 at empty, 1 at full
    Rgba col = t < 0.33f ? rgb(0xFF2020) : (t < 0.6f ? rgb(0xFFE020) : rgb(0x30FF40));
    float lit = (r > 0.8f && r < 0.96f) ? 1.0f : 0.55f;
    return opaque(scale(col, lit));
  });
  for (int i = 0; i <= 8; ++i) {
    float a = 3 * PI / 4 - i * PI / 16;
    float x0 = cx + std::cos(a) * rx * 0.66f, y0 = cy - std::sin(a) * ry * 0.66f;
    float x1 = cx + std::cos(a) * rx * 0.74f, y1 = cy - std::sin(a) * ry * 0.74f;
    draw_line(c, x0, y0, x1, y1, i % 4 == 0 ? 10 : 5, rgb(0xF0F0F0));
  }
  draw_text_ft(c, BOLD_FONT_FILE, 44, "ROCK", cx, cy + 92, true, [&](float, float) { return th.accent; });
  fill_ellipse(c, cx, cy, 30, 30, rgb(0x101010));
  fill_ellipse(c, cx, cy, 22, 22, rgb(0xB0B0B8));
  return resample(c, 128, 64);
}

// 7..16: score digits 0..9, 16 x 16 shown 16 x 32 (drawn tall, shrunk to square texels).
static Canvas draw_digit(const Theme& th, int d) {
  Canvas c = canvas_make(64, 128, {0, 0, 0, 0});
  char text[2] = {static_cast<char>('0' + d), 0};
  outlined_text(c, CONDENSED_BOLD_FONT_FILE, 118, text, 32, 112, 6, rgb(0x000000),
                mix(th.accent, rgb(0xFFFFFF), 0.5f), th.secondary);
  Canvas out = resample(c, 16, 16);
  for (Rgba& p : out.px)
    if (p.a < 0.35f) p = {0, 0, 0, 0};
    else p.a = 1;
  return out;
}

std::vector<Canvas> draw_decoration_pack(int theme) {
  Theme th = theme_of(theme);
  std::vector<Canvas> frames{draw_back_banner(th), draw_top_banner(th), draw_lamps(th),
                             draw_amp_tile(th),    draw_floor(th),      draw_score_panel(th),
                             draw_meter_dial(th)};
  for (int d = 0; d < 10; ++d) frames.push_back(draw_digit(th, d));
  return frames;
}
