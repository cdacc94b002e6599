// Note judging: the controls of each local player against the chart rows around the strike line.
#pragma once
#include <cstdint>

#include "core/game_state.h"

constexpr int32_t FRET_HELD = 1;            // fret_state bit 0: the fret button is down
constexpr int32_t FRET_STRUM_PENDING = 2;   // fret_state bit 1: a strum waits to be judged
constexpr int32_t FRET_LIGHT_FRAMES = 8;
constexpr int32_t LEAD_IN_ROWS = 50;
// fret_look bits, read by the strike-button drawing.
constexpr int32_t FRET_LOOK_HELD = 64;
constexpr int32_t FRET_LOOK_LIT = 128;        // the 5 s before the first possible note
constexpr int32_t JUDGE_VIEW_ROW = 13;      // view row of chart row K-3, where judge_rows points
constexpr int32_t PASSED_VIEW_ROW = 14;     // view row of chart row K-4, where passed_row points

// Device kinds of settings.input_device.
constexpr int32_t DEVICE_GUITAR = 0;
constexpr int32_t DEVICE_PAD = 1;
constexpr int32_t DEVICE_OTHER_GUITAR = 3;
constexpr int32_t DEVICE_OTHER_PAD = 4;
inline bool is_keyboard(int32_t device) { return device == INPUT_KEYBOARD; }
inline bool is_guitar(int32_t device) { return device == DEVICE_GUITAR || device == DEVICE_OTHER_GUITAR; }
inline bool is_pad(int32_t device) { return device == DEVICE_PAD || device == DEVICE_OTHER_PAD; }
// The device of the other player's joystick.
inline bool reads_other_stick(int32_t device) { return device == DEVICE_OTHER_GUITAR || device == DEVICE_OTHER_PAD; }

// One player's controls in one frame, as the play loop read them.
struct PlayerInput {
  bool read = false;     // the device gave a reading (a player not judged here is never read)
  int32_t device = -1;   // the input_device setting; outside 0..4 nothing is pressed
  uint32_t pressed = 0;  // keyboard: new presses and the Overdriver latch; pads: new presses
  uint32_t held = 0;     // every button down, the pressed ones included
  int32_t whammy = 0;    // joysticks: the whammy level read (0..100)
};

// The frame's whole input to judging.
struct FrameInput {
  PlayerInput players[PLAYER_COUNT];
  int32_t audio_level = 0;  // the output level a latched keyboard's whammy trail takes
  int32_t frac_offset[PLAYER_COUNT] = {-16, -16};  // chart_row_frac - 16 as the frame before saved it
};

// What a judging step asks of the rest of the program; the judge itself writes only the player
// and chart records (and, through scoring, the crowd and multiplier requests).
struct JudgeRequests {
  int32_t paused = 0;        // session.paused after the step
  int32_t pause_cursor = 0;  // the pause menu's cursor after the step
  int32_t sfx = 0;           // sfx_requests bits to raise
  bool bad_strum_sound = false;
  bool other_part_off = false;              // the lead-in gesture silences the other part
  int32_t keyboard_wah[PLAYER_COUNT] = {-1, -1};  // wah_level a keyboard's latch sets; -1 unchanged
  bool pad_press_taken[PLAYER_COUNT] = {};  // the pause-opening Start press is used up
  bool send_state = false;                  // online: the judged player's step goes to the partner
};

// True when player p (0 or 1) is judged on this machine.
bool judged_here(int32_t p);
// One judging step for every player judged here (main thread), on the frame's input and the
// pause state in the session; updates the players and charts and returns the requests.
JudgeRequests judge_frame(const FrameInput& input);

// The play frame's view of the charts (main thread). Drops both players' judge pointers.
void clear_judge_pointers();
// Copies each shown player's view rows K+10 down to K-5 (K = the neck's row), activates bonus
// phrases as they come into view, and points judge_rows at row J-3 and passed_row at J-4 (J =
// chart_row, the judged position).
void prepare_view_rows();
