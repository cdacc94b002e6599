// The common panel, the ring shape and the key hint bars of the front-end screens.
#include "frontend/panel.h"

#include "render/images.h"
#include "render/projection.h"
#include "render/text.h"

namespace {

// Builds the shared backdrop and the key hints on top of global renderer and text state, so the
// order of calls matters. The panel covers the whole screen and has to come before a screen's own
// content. The crest flushes its pending drawing before each texture change and fills the vertex
// batch by hand for the ring. The hint functions return the x after their text, which lets a bar
// place each piece after the one before.
constexpr float RING_STEP = 0.19634375f;     // radians between vertex pairs, accumulated as float
constexpr float RING_LAST_ANGLE = 6.479344f;
constexpr float RING_CLOSED_ANGLE = 6.283f;  // from here on the pair is placed at angle 0
constexpr int RING_VERTICES = 66;
constexpr int HINT_TOP = 432;
constexpr int HINT_TEXT_Y = 456;
constexpr int HINT_BOX_WIDTH = 32;

void append_vertex(float x, float y, Colour32 colour) {
  vertex_batch[batch_count++] = {x, y, 0.0f, 1.0f, colour, 0, 0.0f, 0.0f};
}

}  // namespace

void draw_panel() {
  background_colour = 0xFF000000;
  set_depth_test(0);
  set_smooth_shading(1);
  bind_texture(1);
  set_alpha_test(0);
  draw_rect_uv(custom_background ? 0xFF808080 : 0xFF204070, 0, 0, 0.0f, 0.0f, VIRTUAL_WIDTH,
               VIRTUAL_HEIGHT, 1.0f, 1.0f, 0);
  flush_batch();
  draw_crest(0xFF808080, 0xFF0000A0, 0xFF606060);
  // draw_crest leaves the alpha test on, so it is switched off again for whatever follows the
  // panel.
  set_alpha_test(0);
}

void draw_crest(Colour32 logo, Colour32 ring, Colour32 emblem) {
  set_alpha_test(1);
  bind_texture(3);
  draw_rect_texels(logo, 224, 50, 0, 0, 416, 146, 128, 64, 0);
  flush_batch();
  // draw_ring appends at batch_count, so the count starts from 0 here to make the list hold the
  // ring alone.
  batch_count = 0;
  draw_ring(320.0f, 240.0f, 100.0f, 20.0f, ring);
  draw_vertex_list(vertex_batch, batch_count);
  flush_batch();
  batch_count = 0;
  bind_texture(2);
  draw_rect_texels(emblem, 256, 176, 0, 0, 384, 304, 128, 128, 0);
  flush_batch();
}

void draw_ring(float centre_x, float centre_y, float inner_radius, float width, Colour32 colour) {
  // Room for a whole ring is checked before the first append, so a refused ring leaves the batch
  // unchanged.
  if (batch_count < 0 || batch_count > VERTEX_BATCH_SIZE - RING_VERTICES) return;
  const float outer_radius = inner_radius + width;
  for (float a = 0.0f; a <= RING_LAST_ANGLE; a += RING_STEP) {
    // The summed steps reach about 6.283, not exactly a full turn. Using angle 0 there puts the
    // closing pair exactly on the first one, so the ring has no gap.
    const float angle = a >= RING_CLOSED_ANGLE ? 0.0f : a;
    const float s = table_sin(angle);
    const float c = table_cos(angle);
    append_vertex(centre_x + inner_radius * s, centre_y + inner_radius * c, colour);
    append_vertex(centre_x + outer_radius * s, centre_y + outer_radius * c, colour);
  }
  vertex_batch[batch_count - 1].flags = VERTEX_LAST;
}

int draw_hint_key(Colour32 box, int x, const char* key, int inset) {
  fill_rect(box, x, HINT_TOP, x + HINT_BOX_WIDTH, VIRTUAL_HEIGHT, 0);
  flush_batch();
  text_colour = HINT_KEY_COLOUR;
  text_cursor_x = x + inset;
  text_cursor_y = HINT_TEXT_Y;
  text_printf("%s", key);
  // Printing moves the cursor, so the returned x depends on the text size in force.
  return text_cursor_x;
}

int draw_hint_label(int x, const char* label) {
  text_colour = MENU_TEXT_COLOUR;
  text_cursor_x = x;
  text_cursor_y = HINT_TEXT_Y;
  text_printf("%s", label);
  return text_cursor_x;
}

void draw_hint_bar(const char* confirm_label, const char* back_label) {
  text_size = 2;
  text_background = 0;
  draw_hint_key(HINT_CONFIRM_BOX, 0, "F1", 4);
  const int end = draw_hint_label(48, confirm_label);
  if (!back_label) return;
  const int key_end = draw_hint_key(HINT_BACK_BOX, end + 16, "F2", 2);
  draw_hint_label(key_end + 16, back_label);
}
