// A joystick that goes away with buttons held: nothing stays pressed in play or in the menus,
// and the menus go on from the keyboard.
#include <gtest/gtest.h>

#include "frontend/main_menu.h"
#include "tests/gameplay/judge_frames.h"
#include "tests/support/screen_steps.h"

namespace {

constexpr int32_t GUITAR = 0;
constexpr int32_t WHAMMY_ENTRY = 2;          // pad_axis_bindings index of the whammy bar
constexpr int32_t PAD_BUTTON_PICK_DOWN = 5;  // joystick 1, bound one to one

TEST(JoystickLoss, PlayReleasesTheHeldFretAndTheWhammy) {
  start_clean_song();
  settings.input_device[0] = GUITAR;
  settings.pad_axis_bindings[0][WHAMMY_ENTRY] = 0;  // axis 0
  place_note(0, 97, 1, CELL_STRUM_HEAD);
  for (int32_t row = 98; row < 120; ++row) place_note(0, row, 1, CELL_SUSTAIN);
  show_position(100, 0);
  hold_buttons(0, B_F2 | B_PICK);
  play_frame(100, 8);
  hold_buttons(0, B_F2);
  scripted_set_axis(0, 0, 32767);
  play_frame(100, 8);
  play_frame(101, 8);
  const PlayerState& pl = players[0];
  ASSERT_EQ(pl.notes_hit.load(), 1);
  ASSERT_EQ(pl.fret_state[1] & FRET_HELD, FRET_HELD);
  ASSERT_GT(wah_level[0].load(), 0);

  // Gone with fret 2 and the whammy still down.
  scripted_set_stick_open(0, false);
  play_frame(102, 8);
  EXPECT_EQ(pad_held[0], 0u);
  EXPECT_EQ(pl.fret_state[1] & FRET_HELD, 0);
  EXPECT_EQ(wah_level[0].load(), 0);
  EXPECT_EQ(pl.whammy_trail[0], 0);
  const int32_t score = pl.score;
  for (int32_t row = 103; row < 125; ++row) play_frame(row, 8);
  EXPECT_EQ(pl.score.load(), score) << "the sustain went on scoring";
}

TEST(JoystickLoss, MenuStopsSeeingTheButtonAndTakesTheKeyboard) {
  start_screen_test(true);
  MainMenu menu;
  auto frame = [&menu] {
    start_recording();
    return main_menu_frame(menu);
  };
  scripted_set_button(0, PAD_BUTTON_PICK_DOWN, true);
  EXPECT_EQ(frame().item, NO_ITEM);
  ASSERT_EQ(menu.selected, ITEM_MULTIPLAYER);

  scripted_set_stick_open(0, false);  // Pick Down still held as it goes
  for (int32_t f = 0; f < 3; ++f) EXPECT_EQ(frame().item, NO_ITEM);
  EXPECT_EQ(menu.selected, ITEM_MULTIPLAYER);
  EXPECT_EQ(pad_held[0], 0u);
  EXPECT_EQ(pad_pressed[0].load(), 0);

  tap_key(SYM_DOWN, frame);
  EXPECT_EQ(menu.selected, ITEM_ONLINE);
  scripted_set_key(SYM_RETURN, true);
  EXPECT_EQ(frame().item, ITEM_ONLINE);
}

}  // namespace
