// Storage of the play frame's state, and its per-song reset.
#include "gameplay/play_animation.h"
#include "gameplay/play_screen.h"

int32_t playing = 0;
int32_t p1_frac_offset = -16;
int32_t p2_frac_offset = -16;
int32_t tempo_toggle = 0;
int32_t countdown_shown = -1;
Colour32 play_clear_colour = 0xFF000010;
uint16_t stage_lights_row = 0;
bool whammy_shift_due = false;
int32_t neck_lead = 0;

void reset_play_screen_state() {
  playing = 0;
  p1_frac_offset = -16;
  p2_frac_offset = -16;
  tempo_toggle = 0;
  countdown_shown = -1;
  stage_lights_row = 0;
  whammy_shift_due = false;
  reset_play_animation();
}
