// Tests of controller reading: pad words, whammy, keyboard words, the menu word and key events.
#include <gtest/gtest.h>

#include <vector>

#include "input/controller_reading.h"
#include "tests/input/scripted_input_source.h"
#include "tests/support/default_settings.h"
#include "tests/support/key_symbols.h"

namespace {

// Polls the controller reader against a scripted input source and checks the global words it
// fills: held and pressed bits for pads and keys, and the whammy level. A test sets bindings in
// the settings, moves scripted controls, polls and then compares. Since pressed bits depend on
// what the previous poll found, the number and order of polls are part of what is tested. Player
// polls go through the bindings, while menu polls merge both joysticks or read fixed keys.
constexpr int32_t HAT_UP = 1, HAT_RIGHT = 2, HAT_DOWN = 4, HAT_LEFT = 8;

class ControllerReading : public ::testing::Test {
 protected:
  void SetUp() override {
    restore_default_settings();
    scripted_input_reset();
    // The reset poll clears the held keys, the latch and the last reported key; the pad words and
    // whammy levels below are zeroed by hand, so no test inherits a held button.
    poll_keyboard(KEYS_RESET);
    for (int p = 0; p < PLAYER_COUNT; ++p) {
      pad_held[p] = 0;
      pad_pressed[p] = 0;
      wah_level[p] = 0;
    }
  }

  static void open_both_sticks() {
    scripted_set_stick_open(0, true);
    scripted_set_stick_open(1, true);
  }

  // Player 1's pad word after one poll of joystick 1.
  static uint32_t player1_pad_word() {
    poll_pads(PADS_PLAYER1);
    return pad_held[0];
  }

  // The Overdriver key's new presses, one poll each, and player 1's latch after each.
  static std::vector<bool> latch_after(const std::vector<bool>& overdriver_down) {
    // One entry stands for one poll, so two neighbouring true entries are a single long press and
    // not two presses.
    std::vector<bool> latch;
    for (bool down : overdriver_down) {
      scripted_set_key(SYM_BACKSPACE, down);
      poll_keyboard(KEYS_PLAYER1);
      latch.push_back((keys_held[0] & KEY_OVERDRIVER_LATCH) != 0);
      // The latch bit is a level in the pressed word as well: it appears there on every poll while
      // the latch is on, not just on the poll that turned it on.
      EXPECT_EQ((keys_pressed[0] & KEY_OVERDRIVER_LATCH) != 0, latch.back());
    }
    return latch;
  }
};

TEST_F(ControllerReading, HatGivesPickBitsWhicheverEntryNamesIt) {
  scripted_set_stick_open(0, true);
  // A button entry of 256 + n names hat n, which keeps hats apart from real button numbers.
  settings.pad_button_bindings[0][5] = 256;  // both Picks on hat 0
  settings.pad_button_bindings[0][6] = 256;
  struct Case {
    int32_t bits;
    uint32_t word;
  };
  // Diagonals count by their vertical part: up with left is still Pick Up, while right alone gives
  // nothing.
  for (Case c : {Case{HAT_UP | HAT_LEFT, PAD_PICK_UP}, Case{HAT_DOWN, PAD_PICK_DOWN},
                 Case{HAT_DOWN | HAT_RIGHT, PAD_PICK_DOWN}, Case{HAT_RIGHT, 0u}, Case{0, 0u}}) {
    scripted_set_hat(0, 0, c.bits);
    EXPECT_EQ(player1_pad_word(), c.word) << "hat bits " << c.bits;
  }

  // An entry of -1 is unbound. With both Pick entries gone, only the fret entry still leads to a
  // hat.
  settings.pad_button_bindings[0][5] = -1;
  settings.pad_button_bindings[0][6] = -1;
  settings.pad_button_bindings[0][0] = 257;  // fret 1's entry names hat 1: still a Pick, never fret 1
  scripted_set_hat(0, 1, HAT_UP);
  EXPECT_EQ(player1_pad_word(), PAD_PICK_UP);
}

TEST_F(ControllerReading, PickAxisCountsOnlyBeyondItsThreshold) {
  scripted_set_stick_open(0, true);
  struct Case {
    int32_t axis_slot;  // 0 Pick Down, 1 Pick Up
    // The entry is 2 * axis + direction, so 7 is the positive side of axis 3 and 6 its negative
    // side.
    int32_t entry;      // axis 3, direction bit
    int32_t value;
    uint32_t word;
  };
  // The limit itself does not count: 4096 gives nothing and 4097 gives the Pick. A full deflection
  // to the other side gives nothing either.
  const Case cases[] = {
      {0, 7, 4096, 0u},  {0, 7, 4097, PAD_PICK_DOWN},  {0, 7, -32768, 0u},
      {0, 6, -4096, 0u}, {0, 6, -4097, PAD_PICK_DOWN}, {0, 6, 32767, 0u},
      {1, 7, 4096, 0u},  {1, 7, 4097, PAD_PICK_UP},    {1, 6, -4096, 0u},
      {1, 6, -4097, PAD_PICK_UP},
  };
  for (const Case& c : cases) {
    settings.pad_axis_bindings[0][0] = settings.pad_axis_bindings[0][1] = -1;
    settings.pad_axis_bindings[0][c.axis_slot] = c.entry;
    scripted_set_axis(0, 3, c.value);
    EXPECT_EQ(player1_pad_word(), c.word) << "slot " << c.axis_slot << " entry " << c.entry << " value " << c.value;
  }

  // The last case left axis 3 at -4097 with its Pick Up binding in place, so the word drops to 0
  // purely because a button is bound, even though button 9 is not pressed.
  settings.pad_button_bindings[0][6] = 9;  // a Pick Up button hides the Pick Up axis
  EXPECT_EQ(player1_pad_word(), 0u);
}

TEST_F(ControllerReading, WhammyLevelFromEitherSideOfItsAxis) {
  scripted_set_stick_open(0, true);
  settings.pad_axis_bindings[0][2] = 2 * 1 + 1;  // axis 1; the direction bit is ignored
  struct Case {
    int32_t value;
    int32_t level;
  };
  // The levels fit the distance from the centre divided by 128: 2048 gives 16 and 16383 gives 127.
  // Full deflection is held at 127, and below 2048 the level is 0, although 2047 / 128 would give
  // 15.
  for (Case c : {Case{0, 0}, Case{-2047, 0}, Case{-2048, 16}, Case{2048, 16}, Case{-16383, 127},
                 Case{-32768, 127}, Case{32767, 127}}) {
    scripted_set_axis(0, 1, c.value);
    poll_pads(PADS_PLAYER1);
    EXPECT_EQ(wah_level[0].load(), c.level) << "value " << c.value;
  }

  // The last case left the level at 127, so the 0 below shows that polling a closed joystick
  // clears it.
  scripted_set_stick_open(0, false);
  poll_pads(PADS_PLAYER1);
  EXPECT_EQ(wah_level[0].load(), 0);
}

TEST_F(ControllerReading, PressedOnlyOnThePollThatFindsTheButtonDown) {
  scripted_set_stick_open(0, true);
  settings.pad_button_bindings[0][0] = 3;
  settings.pad_button_bindings[0][8] = 7;
  struct Step {
    bool fret, start;
    uint32_t held, pressed;
  };
  // A bit is in pressed only when it was missing from held on the poll before. In the last step
  // Start stays down and the fret returns, so held has both bits but pressed just 0x001.
  const Step steps[] = {{true, false, 0x001, 0x001},  {true, false, 0x001, 0},
                        {true, true, PAD_START | 1, PAD_START}, {false, true, PAD_START, 0},
                        {true, true, PAD_START | 1, 0x001}};
  for (const Step& s : steps) {
    scripted_set_button(0, 3, s.fret);
    scripted_set_button(0, 7, s.start);
    EXPECT_EQ(poll_pads(PADS_PLAYER1), 1);
    EXPECT_EQ(pad_held[0], s.held);
    EXPECT_EQ(static_cast<uint32_t>(pad_pressed[0].load()), s.pressed);
  }
}

TEST_F(ControllerReading, SwapReadsTheOtherJoystickWithItsOwnBindings) {
  open_both_sticks();
  settings.pad_button_bindings[0][0] = 0;  // joystick 1: fret 1 = button 0
  settings.pad_button_bindings[1][1] = 5;  // joystick 2: fret 2 = button 5
  scripted_set_button(0, 5, true);         // button 5 on joystick 1 means nothing
  scripted_set_button(1, 0, true);         // button 0 on joystick 2 means nothing
  // With the swap flag player 1 reads joystick 2 through joystick 2's bindings: the table belongs
  // to the joystick, not to the player.
  poll_pads(PADS_PLAYER1 | PADS_SWAP);
  poll_pads(PADS_PLAYER2 | PADS_SWAP);
  EXPECT_EQ(pad_held[0], 0u);
  EXPECT_EQ(pad_held[1], 0u);

  scripted_set_button(1, 5, true);
  scripted_set_button(0, 0, true);
  poll_pads(PADS_PLAYER1 | PADS_SWAP);
  EXPECT_EQ(pad_held[0], 0x002u);
  EXPECT_EQ(pad_held[1], 0u);  // player 2's slot is not read
  poll_pads(PADS_PLAYER2 | PADS_SWAP);
  EXPECT_EQ(pad_held[1], 0x001u);

  // Player 1 depends on joystick 2 while swapped, so closing that one empties player 1's word.
  scripted_set_stick_open(1, false);
  poll_pads(PADS_PLAYER1 | PADS_SWAP);
  EXPECT_EQ(pad_held[0], 0u);
}

TEST_F(ControllerReading, MenuMergesBothJoysticksWithoutRetriggering) {
  open_both_sticks();
  settings.pad_button_bindings[0][0] = 0;
  settings.pad_button_bindings[1][0] = 2;
  struct Step {
    bool on_first, on_second;
    uint32_t pressed;
  };
  // A press is new only when neither joystick held the button before. Passing it from one to the
  // other, as in the first three steps, gives one press; it takes a poll with both released before
  // the next can count.
  const Step steps[] = {{true, false, 1},  {true, true, 0},  {false, true, 0}, {true, true, 0},
                        {false, false, 0}, {false, true, 1}, {false, false, 0}, {true, false, 1}};
  for (const Step& s : steps) {
    scripted_set_button(0, 0, s.on_first);
    scripted_set_button(1, 2, s.on_second);
    poll_pads(PADS_MENU);
    EXPECT_EQ(static_cast<uint32_t>(pad_pressed[0].load()), s.pressed) << s.on_first << s.on_second;
    // The merged word goes into both players' slots, so a menu may read either.
    const uint32_t held = s.on_first || s.on_second ? 1u : 0u;
    EXPECT_EQ(pad_held[0], held);
    EXPECT_EQ(pad_held[1], held);
  }
}

TEST_F(ControllerReading, OverdriverLatchFlipsOnEachNewPress) {
  // The key goes down anew at the second, fifth and eighth polls, so the latch turns on, off and
  // on again; the polls between neither repeat nor undo a flip.
  EXPECT_EQ(latch_after({false, true, true, false, true, false, false, true, true}),
            (std::vector<bool>{false, true, true, true, false, false, false, true, true}));
  EXPECT_EQ(static_cast<uint32_t>(keys_pressed[0].load()) & KEY_OVERDRIVER, 0u);  // held, not new

  poll_keyboard(KEYS_RESET);  // key still held: the latch starts off and stays off
  EXPECT_EQ(keys_held[0], 0u);
  // The first poll still sees the press from before the reset and is ignored. Only the release and
  // the new press after it turn the latch on.
  EXPECT_EQ(latch_after({true, false, true}), (std::vector<bool>{false, false, true}));
}

TEST_F(ControllerReading, EachKeyboardPlayerReadsItsOwnTable) {
  settings.key_bindings[0][0] = SYM_A;
  settings.key_bindings[1][0] = SYM_A;  // shared key
  settings.key_bindings[1][5] = SYM_B;  // player 2's Pick only
  scripted_set_key(SYM_A, true);
  scripted_set_key(SYM_B, true);
  EXPECT_EQ(poll_keyboard(KEYS_PLAYER1), 1);
  EXPECT_EQ(poll_keyboard(KEYS_PLAYER2), 1);
  EXPECT_EQ(keys_held[0], 0x001u);
  EXPECT_EQ(keys_held[1], 0x001u | KEY_PICK);
  EXPECT_EQ(static_cast<uint32_t>(keys_pressed[1].load()), 0x001u | KEY_PICK);

  scripted_set_key(SYM_RETURN, true);  // player 1's default Pick
  // Return belongs to player 1's table, so player 2's word must not change; with both of player
  // 2's keys still held, nothing is newly pressed either.
  poll_keyboard(KEYS_PLAYER2);
  EXPECT_EQ(keys_held[1], 0x001u | KEY_PICK);
  EXPECT_EQ(keys_pressed[1].load(), 0);
}

TEST_F(ControllerReading, BindingsOutsideTheKeyArrayAreNeverDown) {
  settings.key_bindings[0][0] = -1;
  settings.key_bindings[0][1] = KEY_STATE_SIZE;
  settings.key_bindings[0][2] = 100000;
  settings.key_bindings[0][3] = SYM_UP;  // beyond the count the array reports below
  // With every symbol down, a binding reads as up only because its index is refused.
  for (int32_t symbol = 0; symbol < KEY_STATE_SIZE; ++symbol) scripted_set_key(symbol, true);
  // A count of SYM_UP makes that symbol the first index outside the array.
  scripted_set_key_array(SYM_UP);
  poll_keyboard(KEYS_PLAYER1);
  EXPECT_EQ(keys_held[0] & KEY_FRETS, 0u);  // fret 5 keeps its default F5, also beyond the count
  scripted_set_key_array(SCRIPTED_KEY_COUNT);
  poll_keyboard(KEYS_PLAYER1);
  // The larger count brings frets 4 and 5 into range, 0x008 + 0x010 = 0x018, while -1,
  // KEY_STATE_SIZE and 100000 are still refused.
  EXPECT_EQ(keys_held[0] & KEY_FRETS, 0x018u);
}

TEST_F(ControllerReading, NoKeyArrayLeavesThePlayerWordsAlone) {
  scripted_set_key(SYM_F1, true);
  poll_keyboard(KEYS_PLAYER1);
  scripted_set_key_array(SCRIPTED_NO_KEY_ARRAY);
  // The key is released while the array is missing, so the word below keeps its old fret bit:
  // without an array the player poll changes nothing and returns 0.
  scripted_set_key(SYM_F1, false);
  EXPECT_EQ(poll_keyboard(KEYS_PLAYER1), 0);
  EXPECT_EQ(keys_held[0], 0x001u);
  EXPECT_EQ(poll_keyboard(KEYS_MENU), 0);
  EXPECT_EQ(keys_held[0], 0u);  // the menu poll clears the held words first
}

TEST_F(ControllerReading, MenuWordFromTheFixedKeys) {
  struct Case {
    int32_t symbol;
    uint32_t word;
  };
  for (Case c : {Case{SYM_ESCAPE, MENU_BACK | MENU_ESC}, Case{SYM_F2, MENU_BACK}, Case{SYM_F3, MENU_F3},
                 Case{SYM_TAB, MENU_TAB}, Case{SYM_RETURN, MENU_CONFIRM}, Case{SYM_KP_ENTER, MENU_CONFIRM},
                 Case{SYM_F1, MENU_CONFIRM}, Case{SYM_UP, MENU_UP}, Case{SYM_DOWN, MENU_DOWN},
                 Case{SYM_BACKSPACE, 0u}}) {
    scripted_set_key(c.symbol, true);
    EXPECT_EQ(poll_keyboard(KEYS_MENU), 1);
    EXPECT_EQ(keys_held[0], c.word) << "symbol " << c.symbol;
    EXPECT_EQ(static_cast<uint32_t>(keys_pressed[0].load()), c.word);
    // The second poll finds the key still down, so it must not count as a new press.
    poll_keyboard(KEYS_MENU);
    EXPECT_EQ(keys_pressed[0].load(), 0) << "symbol " << c.symbol << " held";
    // The release has to be polled before the next case, because neighbouring symbols share bits:
    // Escape and F2 both give MENU_BACK, and a bit still held would not be reported as pressed.
    scripted_set_key(c.symbol, false);
    poll_keyboard(KEYS_MENU);
  }
}

TEST_F(ControllerReading, MenuPollClearsTheLatchAndPlayerTwosWord) {
  poll_keyboard(KEYS_PLAYER1);  // the Overdriver key up once since the reset
  scripted_set_key(SYM_BACKSPACE, true);
  poll_keyboard(KEYS_PLAYER1);
  scripted_set_key(SYM_F1, true);
  poll_keyboard(KEYS_PLAYER2);
  // Makes sure the latch is really on; otherwise the checks after the menu poll would prove
  // nothing.
  ASSERT_NE(keys_held[0] & KEY_OVERDRIVER_LATCH, 0u);
  poll_keyboard(KEYS_MENU);
  EXPECT_EQ(keys_held[0], MENU_CONFIRM);
  EXPECT_EQ(static_cast<uint32_t>(keys_pressed[0].load()) & KEY_OVERDRIVER_LATCH, 0u);
  EXPECT_EQ(keys_held[1], 0u);
}

TEST_F(ControllerReading, Xbox360PresetRewritesOnlyJoystickOne) {
  // Marker values planted before the preset: the one for joystick 1 must be overwritten, the two
  // for joystick 2 must survive.
  settings.pad_axis_bindings[0][2] = 5;
  settings.pad_button_bindings[1][0] = 11;
  settings.pad_axis_bindings[1][1] = 4;
  apply_xbox360_layout();
  // Entries 5 and 6 put both Picks on hat 0; the last two make button 6 Select and button 7 Start.
  const int32_t buttons[PAD_BUTTON_BINDING_COUNT] = {0, 1, 2, 3, 4, 256, 256, 6, 7};
  for (int i = 0; i < PAD_BUTTON_BINDING_COUNT; ++i) EXPECT_EQ(settings.pad_button_bindings[0][i], buttons[i]);
  for (int i = 0; i < PAD_AXIS_BINDING_COUNT; ++i) EXPECT_EQ(settings.pad_axis_bindings[0][i], -1);
  EXPECT_EQ(settings.pad_button_bindings[1][0], 11);
  EXPECT_EQ(settings.pad_axis_bindings[1][1], 4);

  scripted_set_stick_open(0, true);
  scripted_set_hat(0, 0, HAT_DOWN);
  scripted_set_button(0, 6, true);
  scripted_set_button(0, 7, true);
  EXPECT_EQ(player1_pad_word(), PAD_PICK_DOWN | PAD_SELECT | PAD_START);
}

TEST_F(ControllerReading, NextKeyDownReportsEachHeldKeyOnce) {
  struct Step {
    // When nothing is queued, the source still shows the previous event, so the reader has to
    // remember which key it already reported.
    bool queue;  // else the record still holds the last event
    int32_t kind, symbol;
    int32_t result;
  };
  const Step steps[] = {
      {false, 0, 0, 0},                     // nothing taken yet
      {true, SOURCE_KEY_DOWN, SYM_A, SYM_A},
      {false, 0, 0, 0},                     // stale key-down of the same key
      {true, SOURCE_KEY_DOWN, SYM_B, SYM_B},  // a second key while the first is held
      {true, SOURCE_KEY_UP, SYM_A, 0},      // not the last key: B stays reported
      {false, 0, 0, 0},
      {true, SOURCE_KEY_UP, SYM_B, 0},
      {false, 0, 0, 0},                     // stale key-up
      {true, SOURCE_NO_KEY_EVENT, 0, 0},
      {true, SOURCE_KEY_DOWN, SYM_B, SYM_B},  // released, so reported again
  };
  int n = 0;
  for (const Step& s : steps) {
    if (s.queue) scripted_queue_key_event(s.kind, s.symbol);
    EXPECT_EQ(poll_keyboard(KEYS_NEXT_DOWN), s.result) << "step " << n;
    // Nothing may stay queued: a poll takes the waiting event even when it returns 0 for it.
    EXPECT_EQ(scripted_queued_key_events(), 0);
    ++n;
  }
  EXPECT_EQ(last_key_down, SYM_B);
  poll_keyboard(KEYS_RESET);
  EXPECT_EQ(last_key_down, 0);
}

}  // namespace
