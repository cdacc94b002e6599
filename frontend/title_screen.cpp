// The title screen: the background fades in, the banners slide away, the crest fades in.
#include "frontend/title_screen.h"

#include "assets/builtin_assets.h"
#include "audio/sound_cues.h"
#include "frontend/modal_frame.h"
#include "frontend/panel.h"
#include "render/images.h"
#include "render/text.h"

namespace {

constexpr int TITLE_LINE_COUNT = 3;
const char* const TITLE_LINES[TITLE_LINE_COUNT] = {"Strumdeck PC 1.0", "Strumdeck Team",
                                                   "Font: DejaVu Sans Mono"};
constexpr int TITLE_LINE_X[TITLE_LINE_COUNT] = {200, 192, 120};
constexpr int TITLE_LINE_Y[TITLE_LINE_COUNT] = {140, 172, 204};
// The top byte of these colours stays zero, because with_alpha ORs the alpha into it.
constexpr Colour32 PICTURE_RGB = 0x808080;
constexpr Colour32 TEXT_RGB = 0xF0F0F0;
constexpr Colour32 TEXT_BACKGROUND_RGB = 0xF00000;
constexpr Colour32 RING_RGB = 0x0000A0;

Colour32 with_alpha(int alpha, Colour32 rgb) {
  // Values outside 0..255 would lose bits in the shift by 24: 256 would come out as alpha 0.
  if (alpha > 255) alpha = 255;
  if (alpha < 0) alpha = 0;
  return (static_cast<Colour32>(alpha) << 24) | rgb;
}

Colour32 background_rgb() { return custom_background ? PICTURE_RGB : 0x204070; }

void draw_background(int alpha) {
  bind_texture(1);
  draw_rect_uv(with_alpha(alpha, background_rgb()), 0, 0, 0.0f, 0.0f, VIRTUAL_WIDTH,
               VIRTUAL_HEIGHT, 1.0f, 1.0f, 0);
  flush_batch();
}

// The two banner slots stacked from top: slot 4 128 pixels high, slot 5 below it.
void draw_banners(int top, Colour32 colour) {
  bind_texture(4);
  draw_rect_uv(colour, 0, top, 0.0f, 0.0f, VIRTUAL_WIDTH, top + 128, 1.0f, 1.0f, 0);
  flush_batch();
  bind_texture(5);
  draw_rect_uv(colour, 0, top + 128, 0.0f, 0.0f, VIRTUAL_WIDTH, top + 256, 1.0f, 1.0f, 0);
  flush_batch();
}

void draw_title_lines(int shift, Colour32 colour, Colour32 background) {
  text_size = 2;
  text_colour = colour;
  text_background = background;
  for (int line = 0; line < TITLE_LINE_COUNT; ++line) {
    text_cursor_x = TITLE_LINE_X[line];
    text_cursor_y = TITLE_LINE_Y[line] + shift;
    text_printf("%s", TITLE_LINES[line]);
  }
  // The background colour is shared text state; left set, it would carry over to later text.
  text_background = 0;
}

// The cues at 200 and 225 fall after TITLE_SHOWN_FRAMES, so they are played while no new picture
// is presented.
void play_title_effects(int32_t i) {
  if (i == 30 || i == 90 || i == 150) play_cue(CUE_TITLE_STRUM, 100);
  if (i == 175 || i == 200 || i == 225) play_cue(CUE_TITLE_CROWD, 100);
}

}  // namespace

void title_frame(int32_t i) {
  set_depth_test(0);
  set_smooth_shading(1);
  clear_background(0xFF000000);
  if (i < 60) {
    // Integer steps: frame 30 gives 127 and frame 59 gives 250; the next phase draws the
    // background at the full 255.
    const int a = 255 * i / 60;
    set_alpha_test(0);
    draw_background(a);
    set_alpha_test(1);
    draw_banners(112, with_alpha(a, PICTURE_RGB));
  } else if (i < 120) {
    // Runs from 16 at frame 60 to 236 at frame 119; the next phase draws the lines at 255.
    const int t1 = 224 * (i - 60) / 60 + 16;
    draw_background(255);
    draw_title_lines(0, with_alpha(t1, TEXT_RGB), with_alpha(t1, TEXT_BACKGROUND_RGB));
    // Starts at 112, where the fade-in held the banners, and reaches 230 at frame 119, just short
    // of the 232 at which the next phase holds them.
    draw_banners(2 * i - 8, with_alpha(255, PICTURE_RGB));
  } else if (i < 180) {
    const int t2 = 224 * (i - 120) / 60 + 16;
    const int t3 = 255 * (180 - i) / 60;
    draw_background(255);
    draw_crest(with_alpha(t2, PICTURE_RGB), with_alpha(t2, RING_RGB), with_alpha(t2, PICTURE_RGB));
    // The shift is 0 at frame 120, so the lines set off from where they stood, and 236 at frame
    // 179.
    draw_title_lines(4 * i - 480, with_alpha(255, TEXT_RGB), with_alpha(255, TEXT_BACKGROUND_RGB));
    draw_banners(232, with_alpha(t3, PICTURE_RGB));
  }
  set_alpha_test(0);
  play_title_effects(i);
}

void show_title() {
  background_colour = 0xFF000000;
  load_sprite_frame(5, frontend_pack_b, FRONTEND_PACK_B_SIZE, 1);
  for (int32_t i = 0;; ++i) {
    title_frame(i);
    // Breaks before end_frame, so title_frame runs 281 times but end_frame 280 times.
    if (i == TITLE_LAST_FRAME) break;
    end_frame(EventPoll::PLAIN,
              i < TITLE_SHOWN_FRAMES ? FrameShown::PRESENT : FrameShown::KEEP_SHOWN);
  }
  reset_text_state();
}
