// The play screen's animation (the strike buttons' flames, the stage lights, the sparkle): the
// update step advances it once per play frame, and the drawing only reads it.
#pragma once
#include <cstdint>

#include "core/game_state.h"

constexpr int32_t STAGE_LIGHT_COUNT = 16;  // 12 used

// Lights 4 to 7 follow the notes of row K.
inline bool is_note_light(int i) { return i >= 4 && i <= 7; }

// The sparkle rising from a strum head: fret 1..5, or -1 for none.
struct Sparkle {
  int32_t fret = -1;
  int32_t distance = 0;  // sixteenths of a row where it started
  int32_t age = 0;       // frames
};

// Animation state, main thread only; written by update_play_animation alone.
extern float flame_angle;  // radians, 0..6.283, after the frame's last strike button; carries over between songs
extern float button_flames[PLAYER_COUNT][FRET_BUTTONS];  // each strike button's flame angle this frame
extern int32_t light_timers[STAGE_LIGHT_COUNT];  // frames left per stage light; reset per song
extern int32_t light_phase;      // 0/1 from the play ticks: where the note lights stand, the light colours
extern uint32_t lights_shown;    // bit i: stage light i is drawn this frame
extern Sparkle sparkle;          // the live sparkle; not reset between songs
extern Sparkle sparkle_shown[PLAYER_COUNT];  // the sparkle as each player's neck draws it this frame

// One play frame's step of the animation, from the records the frame's update left: the flames
// turn unless paused, the stage lights run (until the last note row), and the sparkle starts on
// a strum head and ages once per neck shown.
void update_play_animation();
// The stage lights out, for a new song.
void reset_play_animation();
