// Storage of the play frame's state and the decoration state, and their per-song reset.
#include <cstring>

#include "gameplay/neck_drawing.h"
#include "gameplay/play_screen.h"

int32_t playing = 0;
// Row fraction 0, since the offset is the fraction minus 16.
int32_t p1_frac_offset = -16;
int32_t p2_frac_offset = -16;
int32_t tempo_toggle = 0;
int32_t countdown_shown = -1;
Colour32 play_clear_colour = 0xFF000010;
uint16_t stage_lights_row = 0;
bool whammy_shift_due = false;
int32_t neck_lead = 0;

float gem_angle = 0.0f;
float flame_angle = 0.0f;
int32_t light_timers[STAGE_LIGHT_COUNT] = {};
int32_t light_phase = 0;
int32_t chord_bar_shown = 0;
int32_t sparkle_fret = -1;
int32_t sparkle_distance = 0;
int32_t sparkle_age = 0;
// Starts nonzero so that the first gem drawn builds the ring before using it.
int32_t gem_rings_dirty = 3;

// Clears the light timers so no light runs on into the next song; the flame angle and sparkle
// carry over.
void reset_play_screen_state() {
  playing = 0;
  p1_frac_offset = -16;
  p2_frac_offset = -16;
  tempo_toggle = 0;
  countdown_shown = -1;
  stage_lights_row = 0;
  whammy_shift_due = false;
  std::memset(light_timers, 0, sizeof light_timers);
}
