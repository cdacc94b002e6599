// The fixed use of the texture slots: the front-end set and the per-song play set.
#include <cstring>
#include <initializer_list>

#include "assets/builtin_assets.h"
#include "render/frame_script.h"
#include "render/images.h"
#include "render/text.h"

// Fills the texture slots with one of two sets, the front-end pictures or those of a song, both
// numbered from slot 1 up. Built-in bitmaps are decoded to 16-bit pixels and handed to
// create_texture, while sprite packs go frame by frame through load_sprite_frame. The three
// counters here outlive a build: each play build flips the note pack and steps the theme and,
// without a custom neck, the neck style, so consecutive builds use different pictures.
int32_t neck_style = 0;
int32_t theme_index = 0;
int32_t note_pack_toggle = 0;

namespace {

constexpr int NECK_PIXELS = NECK_WIDTH * NECK_HEIGHT;
constexpr int NOTE_FRAMES = 12;
constexpr int DIGIT_FRAMES = 10;
constexpr int FIRST_DIGIT_SLOT = 22;
constexpr int FIRST_DIGIT_FRAME = 7;
constexpr int FIRST_NECK_SLOT = 32;
constexpr int NECK_STYLE_CUSTOM = 4;

int frontend_builds = 0;
// Working copies: choose_necks refills all three on each play build, so the in-place edge
// darkening starts from fresh pixels and does not add up.
Pixel16 neck_images[3][NECK_PIXELS];

struct BuiltinBitmap {
  const uint8_t* bytes;
  size_t length;
};

// Decodes a built-in bitmap of the expected size into out; a bitmap that does not decode to
// that size leaves a transparent image rather than stale pixels.
void decode_builtin(BuiltinBitmap bmp, int index0_transparent, Pixel16* out, int width,
                    int height) {
  const size_t pixels = static_cast<size_t>(width) * height;
  int w = 0;
  int h = 0;
  if (decode_bmp(bmp.bytes, bmp.length, out, pixels, index0_transparent, &w, &h) != BMP_OK ||
      w != width || h != height) {
    // Zero is transparent because Pixel16 keeps its alpha in bit 15.
    std::memset(out, 0, pixels * sizeof(Pixel16));
  }
}

void create_builtin_texture(int slot, BuiltinBitmap bmp, int width, int height) {
  // image_scratch is overwritten by the next call and must hold the largest picture sent here, 256
  // x 128 pixels.
  decode_builtin(bmp, 1, image_scratch.pixel16, width, height);
  create_texture(slot, width, height, image_scratch.pixel16, 16);
}

// Halves each colour channel (alpha kept) of the first and last column: the neck's edges.
void darken_neck_edges(Pixel16* image) {
  for (int y = 0; y < NECK_HEIGHT; ++y) {
    for (int x : {0, NECK_WIDTH - 1}) {
      Pixel16& p = image[y * NECK_WIDTH + x];
      // The shift pushes alpha and the low bits of blue and green into the top bit of the channel
      // below; 0x3DEF clears those bits (14, 9 and 4). Opaque white 0xFFFF becomes 0xBDEF, each
      // colour channel going from 31 to 15.
      p = static_cast<Pixel16>((p & 0x8000) | ((p >> 1) & 0x3DEF));
    }
  }
}

void choose_necks() {
  if (custom_neck) {
    for (Pixel16* image : neck_images) std::memcpy(image, custom_neck, sizeof neck_images[0]);
    // If a later build has no custom neck, 4 takes the default case: that build shows neck_bmp_n3
    // and the cycle restarts at 0.
    neck_style = NECK_STYLE_CUSTOM;
    return;
  }
  BuiltinBitmap set[3];
  switch (neck_style) {
    case 0:
      set[0] = {neck_bmp_n0a, NECK_BMP8_SIZE};
      set[1] = {neck_bmp_n0b, NECK_BMP8_SIZE};
      set[2] = {neck_bmp_n0c, NECK_BMP8_SIZE};
      break;
    case 1:
      set[0] = {neck_bmp_n1a, NECK_BMP4_SIZE};
      set[1] = {neck_bmp_n1b, NECK_BMP4_SIZE};
      set[2] = {neck_bmp_n1c, NECK_BMP4_SIZE};
      break;
    case 2:
      set[0] = {neck_bmp_n2a, NECK_BMP24_SIZE};
      set[1] = {neck_bmp_n2b, NECK_BMP24_SIZE};
      set[2] = {neck_bmp_n2b, NECK_BMP24_SIZE};
      break;
    default:
      set[0] = set[1] = set[2] = {neck_bmp_n3, NECK_BMP4_SIZE};
      break;
  }
  // Stepped after the choice, so neck_style holds the style of the next build, not of the one just
  // loaded.
  neck_style = (neck_style >= 0 && neck_style < 3) ? neck_style + 1 : 0;
  for (int i = 0; i < 3; ++i) decode_builtin(set[i], 0, neck_images[i], NECK_WIDTH, NECK_HEIGHT);
}

}  // namespace

void build_frontend_textures(int with_results_slot) {
  frame_script_new_phase();
  // The first call skips the release. Later calls drop the font's slot 0 too, so
  // build_font_texture has to come after this.
  if (frontend_builds++ > 0) release_all_textures();
  build_font_texture(1);
  if (custom_background) {
    create_texture(1, CUSTOM_BACKGROUND_SIZE, CUSTOM_BACKGROUND_SIZE, custom_background, 16);
  } else {
    load_sprite_frame(1, frontend_pack_a, FRONTEND_PACK_A_SIZE, 1);
  }
  create_builtin_texture(2, {emblem_bmp, EMBLEM_BMP_SIZE}, 128, 128);
  load_sprite_frame(3, frontend_pack_a, FRONTEND_PACK_A_SIZE, 0);
  load_sprite_frame(4, frontend_pack_b, FRONTEND_PACK_B_SIZE, 0);
  if (with_results_slot) load_sprite_frame(35, frontend_pack_a, FRONTEND_PACK_A_SIZE, 3);
}

void build_play_textures() {
  frame_script_new_phase();
  const uint8_t* notes = note_pack_toggle == 0 ? note_pack_1 : note_pack_2;
  for (int frame = 0; frame < NOTE_FRAMES; ++frame) {
    load_sprite_frame(1 + frame, notes, NOTE_PACK_SIZE, frame);
  }
  note_pack_toggle = note_pack_toggle == 0 ? 1 : 0;

  // Stepped before use, unlike neck_style: from the initial 0, successive builds take packs d2, d3
  // and d1, then start again.
  theme_index = (theme_index >= 0 && theme_index < 2) ? theme_index + 1 : 0;
  const uint8_t* theme = theme_index == 1   ? decoration_pack_d2
                         : theme_index == 2 ? decoration_pack_d3
                                            : decoration_pack_d1;
  // Slot, frame pairs of the decoration pack (stage, band, panels), then the wide bitmaps.
  static constexpr int DECORATION_SLOTS[][2] = {{13, 2}, {14, 3}, {15, 0}, {18, 4},
                                                {19, 5}, {20, 6}, {21, 1}};
  for (int i = 0; i < 3; ++i) {
    load_sprite_frame(DECORATION_SLOTS[i][0], theme, DECORATION_PACK_SIZE, DECORATION_SLOTS[i][1]);
  }
  create_builtin_texture(16, {wide_bmp_w1, WIDE_BMP_SIZE}, 256, 128);
  create_builtin_texture(17, {wide_bmp_w2, WIDE_BMP_SIZE}, 256, 128);
  for (int i = 3; i < 7; ++i) {
    load_sprite_frame(DECORATION_SLOTS[i][0], theme, DECORATION_PACK_SIZE, DECORATION_SLOTS[i][1]);
  }
  // Frames 7 to 16 fill slots 22 to 31, ending just below the first neck slot, 32.
  for (int digit = 0; digit < DIGIT_FRAMES; ++digit) {
    load_sprite_frame(FIRST_DIGIT_SLOT + digit, theme, DECORATION_PACK_SIZE,
                      FIRST_DIGIT_FRAME + digit);
  }

  choose_necks();
  for (int i = 0; i < 3; ++i) {
    darken_neck_edges(neck_images[i]);
    create_texture(FIRST_NECK_SLOT + i, NECK_WIDTH, NECK_HEIGHT, neck_images[i], 16);
  }
}
