// Controller polling for play frames: keyboard and joystick words into the judge's input record.
#include "gameplay/frame_input_reading.h"

#include "audio/mixer.h"
#include "gameplay/play_screen.h"
#include "input/controller_reading.h"

namespace {

// An unknown device kind matches neither branch and returns with read still false, so
// read_controls treats it as pressing nothing.
PlayerInput read_player(int32_t p) {
  PlayerInput in;
  in.device = settings.input_device[p];
  if (is_keyboard(in.device)) {
    in.read = poll_keyboard(p == 0 ? KEYS_PLAYER1 : KEYS_PLAYER2) != 0;
    in.pressed = static_cast<uint32_t>(keys_pressed[p]);
    // The new presses are merged in so that a fret pressed in the same frame as the strum already
    // counts as held: apply_strum marks only held frets.
    in.held = in.pressed | keys_prev[p];
  } else if (is_guitar(in.device) || is_pad(in.device)) {
    int32_t which = (p == 0 ? PADS_PLAYER1 : PADS_PLAYER2) | (reads_other_stick(in.device) ? PADS_SWAP : 0);
    in.read = poll_pads(which) != 0;
    in.whammy = wah_level[p];
    in.pressed = static_cast<uint32_t>(pad_pressed[p]);
    in.held = in.pressed | pad_held[p];
  }
  return in;
}

}  // namespace

FrameInput read_frame_input() {
  FrameInput input;
  // The default record has read false for both players and both offsets at -16.
  if (playing != 1) return input;
  input.audio_level = pop_audio_level();
  for (int32_t p = 0; p < PLAYER_COUNT; ++p)
    if (judged_here(p)) input.players[p] = read_player(p);
  input.frac_offset[0] = p1_frac_offset;
  input.frac_offset[1] = p2_frac_offset;
  return input;
}
