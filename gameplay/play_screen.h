// One play frame's drawing from the records update_play_frame left: the stage, the necks and notes, and the HUD.
#pragma once
#include <cstdint>

#include "render/renderer.h"

// Frame state, main thread only; reset for each song by reset_play_state except where said.
extern int32_t playing;            // 1 from the end of the song's first frame: judging runs
extern int32_t p1_frac_offset;     // chart_row_frac - 16 of each player, for the next judge
extern int32_t p2_frac_offset;
extern int32_t tempo_toggle;       // bit 0 flips with each new tempo section; bit 7: flip done
extern int32_t countdown_shown;    // last count-in step shown, -1 at song start
extern Colour32 play_clear_colour; // the play frame's clear colour (not reset per song)
extern uint16_t stage_lights_row;  // player 1's view row K as the frame before left it, for the lights
extern bool whammy_shift_due;      // the trails step at the next update: the frame drawn was unpaused
// Sixteenths of a row the necks are drawn ahead of the judged position (the video offset); the
// play loop sets it each frame, 0 by default.
extern int32_t neck_lead;

// Where player p's neck is drawn: the judged chart position plus neck_lead.
struct NeckPosition {
  int32_t row;
  int32_t frac;  // sixteenths, 0..15 whenever neck_lead is not 0
};
NeckPosition neck_position(int32_t p);

// Draws the frame; writes no game record (the decoration state below neck_drawing.h is its own).
void draw_play_screen();
// The frame's last step: count-in, banner and labels, score panels, meter dials, pause menu.
void draw_play_hud();
// Right-aligned score digits from slots 22-31: 6 cells from x, or 7 from x - 8 at 1,000,000 up;
// values beyond the field show 9,999,999, negative ones 0.
void draw_score_digits(int x, int y, int32_t value);
void draw_star_small(int x, int y, Colour32 colour);
void draw_star_large(int x, int y, Colour32 colour);
// Clears the frame state for a new song (called by reset_play_state).
void reset_play_screen_state();
