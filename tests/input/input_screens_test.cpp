// The input configuration screens stepped frame by frame with scripted controllers: device
// cycling, the keyboard definition and the joystick capture, automatic and manual.
#include <gtest/gtest.h>

#include <vector>

#include "core/game_state.h"
#include "input/controller_reading.h"
#include "input/input_options.h"
#include "input/joystick_definition.h"
#include "input/keyboard_definition.h"
#include "tests/input/scripted_input_source.h"
#include "tests/render/draw/recording_renderer.h"
#include "tests/support/screen_steps.h"

namespace {


// Steps the input options, keyboard definition and joystick definition screens one frame per call
// while scripted controls change between calls. A screen keeps its progress in its own structure,
// and the tests read the row, item or captured codes from there. Joystick captures become bindings
// only through write_joystick_bindings(), and one test then polls the pad to show that they work.
// A press needs a later frame with the control released before it can count again, which is why
// the helpers run frames in pairs.
constexpr int32_t HAT_DOWN = 4;
constexpr int32_t STICK = 0;  // joystick 1

class InputScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    start_screen_test(false);
    // One test turns this flag on in the shared launch options, so it is put back before each
    // test.
    launch.xbox360_layout = 0;
  }

  // Joystick 1 with the given controls, opened by the screen and snapshotted at rest.
  static JoystickDefinition joystick_screen(int32_t buttons, int32_t hats, int32_t axes) {
    // The joystick must be open and have its controls before the screen starts, since an absent or
    // buttonless one is refused. The snapshot comes last and records the resting state that later
    // captures are measured against.
    scripted_set_stick_open(STICK, true);
    scripted_set_stick_controls(STICK, buttons, hats, axes);
    JoystickDefinition screen;
    EXPECT_TRUE(start_joystick_definition(screen, 1));
    take_control_snapshot(screen);
    return screen;
  }

  static DefinitionStep press_button(JoystickDefinition& screen, int32_t button) {
    scripted_set_button(STICK, button, true);
    const DefinitionStep step = joystick_definition_frame(screen);
    scripted_set_button(STICK, button, false);
    // This frame sees the button released, so the next press is a new one. The step returned is
    // that of the press frame.
    joystick_definition_frame(screen);
    return step;
  }

  static void tap_screen_key(JoystickDefinition& screen, int32_t symbol) {
    tap_key(symbol, [&] { joystick_definition_frame(screen); });
  }

  static void capture_frets(JoystickDefinition& screen) {
    for (int32_t b = 0; b < DEFINITION_FRETS; ++b) press_button(screen, b);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(screen.item, PICK_DOWN_ITEM);
  }

  // The pad word player 1 reads from joystick 1 after one poll.
  static uint32_t player1_pads() {
    poll_pads(PADS_PLAYER1);
    return pad_held[0];
  }
};

TEST_F(InputScreens, ConfirmCyclesTheDeviceAndDefineOpensTheJoystickItReads) {
  InputOptions screen;
  screen.row = 1;  // player 1's device
  std::vector<int32_t> seen;
  // Starting from device 2, the keyboard, five confirms run through 3, 4, 0 and 1 and end at 2
  // again.
  for (int i = 0; i < 5; ++i) {
    tap_key(SYM_RETURN, [&] { input_options_frame(screen); });
    seen.push_back(settings.input_device[0]);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{3, 4, 0, 1, 2})) << "five confirms come back to the keyboard";

  settings.input_device[1] = 9;  // out of range, from an old settings file
  // An out-of-range device goes to the first one instead of counting on to 10.
  EXPECT_EQ(next_input_device(9), 0);

  struct Case {
    int32_t player, device, keyboard, joystick;
  };
  // Devices 0 and 1 open the player's own joystick, 2 the keyboard, 3 and 4 the other player's
  // joystick. For player 2, device 0 therefore opens joystick 2 and device 3 opens joystick 1,
  // while the unknown device 9 opens nothing.
  for (Case c : {Case{1, 0, 0, 1}, Case{1, 1, 0, 1}, Case{1, 2, 1, 0}, Case{1, 3, 0, 2},
                 Case{1, 4, 0, 2}, Case{2, 0, 0, 2}, Case{2, 2, 2, 0}, Case{2, 3, 0, 1},
                 Case{2, 9, 0, 0}}) {
    settings.input_device[c.player - 1] = c.device;
    InputOptions options;
    options.row = c.player == 1 ? 2 : 5;
    // The key is held by hand instead of tapped, because the step returned by the press frame is
    // what the checks need. The second frame sees the release, so Return is a new press in the
    // next case.
    scripted_set_key(SYM_RETURN, true);
    const InputOptionsStep step = input_options_frame(options);
    scripted_set_key(SYM_RETURN, false);
    input_options_frame(options);
    EXPECT_EQ(step.define_keyboard, c.keyboard) << c.player << " " << c.device;
    EXPECT_EQ(step.define_joystick, c.joystick) << c.player << " " << c.device;
    EXPECT_FALSE(step.leave);
  }
}

TEST_F(InputScreens, RowsWrapAndHandednessTogglesAndBackLeaves) {
  InputOptions screen;
  // Up from row 0 wraps to the exit row. The first of the four Downs wraps back to 0 and the other
  // three reach row 3, player 2's handedness.
  tap_key(SYM_UP, [&] { input_options_frame(screen); });
  EXPECT_EQ(screen.row, INPUT_OPTIONS_EXIT_ROW);
  tap_key(SYM_DOWN, [&] { input_options_frame(screen); });
  tap_key(SYM_DOWN, [&] { input_options_frame(screen); });
  tap_key(SYM_DOWN, [&] { input_options_frame(screen); });
  tap_key(SYM_DOWN, [&] { input_options_frame(screen); });
  EXPECT_EQ(screen.row, 3);
  tap_key(SYM_RETURN, [&] { input_options_frame(screen); });
  EXPECT_EQ(settings.left_handed[1], 1);
  EXPECT_EQ(settings.left_handed[0], 0);
  scripted_set_key(SYM_F2, true);
  EXPECT_TRUE(input_options_frame(screen).leave);
}

TEST_F(InputScreens, KeyboardDefinitionIgnoresAKeyTakenBefore) {
  // Escape and F2 are keys like any other until the last step; A a second time is ignored.
  const std::vector<int32_t> presses = {SYM_A, SYM_A, SYM_ESCAPE, SYM_F2, 98, SYM_A, 99, 100,
                                        101, 102, 103, 104};
  for (int32_t key : presses) {
    // Each press queues a down and an up event and a frame takes one event, hence two frames per
    // press in the loop below.
    scripted_queue_key_event(SOURCE_KEY_DOWN, key);
    scripted_queue_key_event(SOURCE_KEY_UP, key);
  }
  KeyboardDefinition screen;
  for (size_t frame = 0; frame < 2 * presses.size(); ++frame)
    ASSERT_EQ(keyboard_definition_frame(screen), DefinitionStep::GOING_ON) << frame;
  // Twelve presses less the two repeats of A fill the ten items.
  EXPECT_EQ(screen.item, DEFINITION_ITEMS);
  EXPECT_EQ(std::vector<int32_t>(screen.keys, screen.keys + DEFINITION_ITEMS),
            (std::vector<int32_t>{SYM_A, SYM_ESCAPE, SYM_F2, 98, 99, 100, 101, 102, 103, 104}));

  // Once the items are filled, F1 is no longer recorded as a key but confirms the definition.
  scripted_set_key(SYM_F1, true);
  EXPECT_EQ(keyboard_definition_frame(screen), DefinitionStep::CONFIRMED);
}

TEST_F(InputScreens, KeyboardDefinitionAbortsFromThePadOrAtTheLastStep) {
  scripted_set_stick_open(STICK, true);
  settings.pad_button_bindings[0][1] = 1;  // fret 2
  KeyboardDefinition screen;
  // A pad button bound to a fret aborts even at the first item, where keyboard keys are only
  // recorded.
  scripted_set_button(STICK, 1, true);
  EXPECT_EQ(keyboard_definition_frame(screen), DefinitionStep::ABORTED);

  // Jumps to the last step, where Escape aborts instead of being taken as a key.
  screen.item = DEFINITION_ITEMS;
  scripted_set_button(STICK, 1, false);
  scripted_set_key(SYM_ESCAPE, true);
  EXPECT_EQ(keyboard_definition_frame(screen), DefinitionStep::ABORTED);
}

TEST_F(InputScreens, HatOnPickDownFillsPickUpAndMovesOnToSelect) {
  JoystickDefinition screen = joystick_screen(10, 1, 4);
  capture_frets(screen);
  // A hat has both directions, so this one capture fills both Pick items and the screen goes
  // straight on to Select.
  scripted_set_hat(STICK, 0, HAT_DOWN);
  joystick_definition_frame(screen);
  scripted_set_hat(STICK, 0, 0);
  EXPECT_EQ(screen.codes[PICK_DOWN_ITEM], CAPTURE_HAT);
  EXPECT_EQ(screen.codes[PICK_UP_ITEM], CAPTURE_HAT);
  EXPECT_EQ(screen.item, PICK_UP_ITEM + 1);

  press_button(screen, 6);
  press_button(screen, 7);
  // Return without a captured control marks the item as unused, which the bindings below show as
  // -1.
  tap_screen_key(screen, SYM_RETURN);  // Wah-Wah unused
  ASSERT_EQ(screen.item, DEFINITION_ITEMS);
  scripted_set_key(SYM_RETURN, true);
  ASSERT_EQ(joystick_definition_frame(screen), DefinitionStep::CONFIRMED);
  write_joystick_bindings(screen);
  // The hat code becomes 256 in both Pick entries, and buttons 6 and 7 land in the Select and
  // Start entries.
  EXPECT_EQ(std::vector<int32_t>(settings.pad_button_bindings[0], settings.pad_button_bindings[0] + 9),
            (std::vector<int32_t>{0, 1, 2, 3, 4, 256, 256, 6, 7}));
  EXPECT_EQ(std::vector<int32_t>(settings.pad_axis_bindings[0], settings.pad_axis_bindings[0] + 3),
            (std::vector<int32_t>{-1, -1, -1}));
}

TEST_F(InputScreens, StickOnPickDownGivesPickUpTheOtherSide) {
  JoystickDefinition screen = joystick_screen(10, 1, 4);
  capture_frets(screen);
  scripted_set_axis(STICK, 1, -20000);
  joystick_definition_frame(screen);
  scripted_set_axis(STICK, 1, 0);
  // The code is CAPTURE_AXIS + 2 * axis + side. Axis 1 pushed to its negative side gives 2, and
  // Pick Up gets the opposite side, 3, without being asked for.
  EXPECT_EQ(screen.codes[PICK_DOWN_ITEM], CAPTURE_AXIS + 2);
  EXPECT_EQ(screen.codes[PICK_UP_ITEM], CAPTURE_AXIS + 3);
  EXPECT_EQ(screen.item, PICK_UP_ITEM + 1);
  for (int32_t item = screen.item; item < DEFINITION_ITEMS; ++item) tap_screen_key(screen, SYM_RETURN);
  write_joystick_bindings(screen);
  // The Pick button entries must be -1 here, since a bound button would hide the axis when the pad
  // is read.
  EXPECT_EQ(settings.pad_button_bindings[0][5], -1);
  EXPECT_EQ(settings.pad_button_bindings[0][6], -1);
  EXPECT_EQ(settings.pad_axis_bindings[0][0], 2);
  EXPECT_EQ(settings.pad_axis_bindings[0][1], 3);

  // Goes the whole way round: the bindings just written are read back by a real pad poll, one Pick
  // for each side of the axis.
  scripted_set_axis(STICK, 1, -20000);
  EXPECT_EQ(player1_pads(), PAD_PICK_DOWN);
  scripted_set_axis(STICK, 1, 20000);
  EXPECT_EQ(player1_pads(), PAD_PICK_UP);
}

TEST_F(InputScreens, WhammyAxisCaptureBands) {
  struct Case {
    bool xbox360;
    int32_t axis, rest, value;
    int32_t code;  // CAPTURE_UNUSED: nothing captured
  };
  // Small values such as -4096 or 4095 capture nothing, while 5000 does. An axis resting at 30000
  // is not captured at 29000, only 1000 away, but is at -20000, on the negative side. With the
  // Xbox 360 layout axes 2 and 3 are ignored and axis 1 still counts.
  for (Case c : {Case{false, 0, 0, 5000, CAPTURE_AXIS + 1}, Case{false, 3, 0, -5000, CAPTURE_AXIS + 6},
                 Case{false, 0, 0, -4096, CAPTURE_UNUSED}, Case{false, 0, 0, -1, CAPTURE_UNUSED},
                 Case{false, 0, 0, 4095, CAPTURE_UNUSED}, Case{false, 0, 30000, 29000, CAPTURE_UNUSED},
                 Case{false, 0, 30000, -20000, CAPTURE_AXIS}, Case{true, 2, 0, 30000, CAPTURE_UNUSED},
                 Case{true, 3, 0, -30000, CAPTURE_UNUSED}, Case{true, 1, 0, 30000, CAPTURE_AXIS + 3}}) {
    scripted_input_reset();
    launch.xbox360_layout = c.xbox360 ? 1 : 0;
    // The resting value must be set before the screen opens, because the snapshot is taken in
    // joystick_screen().
    scripted_set_axis(STICK, c.axis, c.rest);
    JoystickDefinition screen = joystick_screen(10, 1, 4);
    screen.item = WHAMMY_ITEM;
    scripted_set_axis(STICK, c.axis, c.value);
    joystick_definition_frame(screen);
    // The whammy is the last item, so reaching DEFINITION_ITEMS shows that something was captured;
    // otherwise its code is not looked at.
    const int32_t code = screen.item == DEFINITION_ITEMS ? screen.codes[WHAMMY_ITEM] : CAPTURE_UNUSED;
    EXPECT_EQ(code, c.code) << "axis " << c.axis << " from " << c.rest << " to " << c.value
                            << (c.xbox360 ? " (xbox360)" : "");
  }
}

TEST_F(InputScreens, ButtonHeldOnEntryCountsOnlyAfterItsRelease) {
  // Pressed before the snapshot, so the button counts as held on entry and must not be captured
  // until it has been released and pressed again.
  scripted_set_button(STICK, 3, true);
  JoystickDefinition screen = joystick_screen(10, 0, 0);
  EXPECT_TRUE(any_button_held(screen));
  joystick_definition_frame(screen);
  EXPECT_EQ(screen.item, 0) << "still held from before";
  scripted_set_button(STICK, 3, false);
  joystick_definition_frame(screen);
  press_button(screen, 3);
  EXPECT_EQ(screen.item, 1);
  EXPECT_EQ(screen.codes[0], 3);
  press_button(screen, 3);
  EXPECT_EQ(screen.item, 1) << "a captured button stays taken";
}

TEST_F(InputScreens, ManualListPositionsOnPickUp) {
  JoystickDefinition screen = joystick_screen(10, 1, 4);
  screen.item = PICK_UP_ITEM;
  // One unused entry, one hat, ten buttons and four axes make 16: position 0 is unused, 1 the hat,
  // 2 to 11 the buttons and 12 to 15 the axes.
  ASSERT_EQ(manual_list_length(screen), 16);
  EXPECT_EQ(manual_choice(screen, 0).kind, ChoiceKind::UNUSED);
  EXPECT_EQ(manual_choice(screen, 1).kind, ChoiceKind::HAT);
  EXPECT_EQ(manual_choice(screen, 1).number, 0);
  for (int32_t b = 0; b < 10; ++b) {
    EXPECT_EQ(manual_choice(screen, 2 + b).kind, ChoiceKind::BUTTON);
    EXPECT_EQ(manual_choice(screen, 2 + b).number, b);
  }
  for (int32_t a = 0; a < 4; ++a) {
    EXPECT_EQ(manual_choice(screen, 12 + a).kind, ChoiceKind::AXIS);
    EXPECT_EQ(manual_choice(screen, 12 + a).number, a);
  }
  screen.item = WHAMMY_ITEM;
  EXPECT_EQ(manual_list_length(screen), 5) << "the whammy lists only the axes";
  screen.item = 0;
  EXPECT_EQ(manual_list_length(screen), 11) << "a fret lists only the buttons";
}

TEST_F(InputScreens, ManualChoicesAreAssignedWithTheirSides) {
  JoystickDefinition screen = joystick_screen(10, 1, 4);
  screen.item = PICK_DOWN_ITEM;
  tap_screen_key(screen, SYM_DOWN);
  EXPECT_TRUE(screen.manual);
  EXPECT_EQ(screen.list_position, 0) << "the first arrow only switches to the list";
  tap_screen_key(screen, SYM_UP);
  EXPECT_EQ(screen.list_position, 15) << "up from 0 wraps to the last axis";
  tap_screen_key(screen, SYM_RETURN);
  // Position 15 is axis 3. Chosen from the list, Pick Down takes the positive side, code 7, and
  // Pick Up is given the negative side, 6.
  EXPECT_EQ(screen.codes[PICK_DOWN_ITEM], CAPTURE_AXIS + 2 * 3 + 1);
  EXPECT_EQ(screen.codes[PICK_UP_ITEM], CAPTURE_AXIS + 2 * 3);
  EXPECT_EQ(screen.item, PICK_UP_ITEM + 1);
  EXPECT_EQ(screen.list_position, 0);

  // The screen is still in list mode, so both arrows move: position 0 is unused, 1 is button 0 and
  // 2 is button 1.
  tap_screen_key(screen, SYM_DOWN);
  tap_screen_key(screen, SYM_DOWN);
  tap_screen_key(screen, SYM_RETURN);
  EXPECT_EQ(screen.codes[7], 1) << "Select: position 2 is button 1";
  // The list starts again at position 0 for each new item, so confirming at once leaves Start
  // unused.
  tap_screen_key(screen, SYM_RETURN);
  EXPECT_EQ(screen.codes[8], CAPTURE_UNUSED);
  // Up from 0 wraps to the last of the whammy's five entries, which is axis 3.
  tap_screen_key(screen, SYM_UP);
  tap_screen_key(screen, SYM_RETURN);
  EXPECT_EQ(screen.codes[WHAMMY_ITEM], CAPTURE_AXIS + 2 * 3) << "the whammy takes the negative side";
  scripted_set_key(SYM_ESCAPE, true);
  EXPECT_EQ(joystick_definition_frame(screen), DefinitionStep::ABORTED);
}

TEST_F(InputScreens, AbsentOrButtonlessJoystickIsNotDefined) {
  JoystickDefinition screen;
  EXPECT_FALSE(start_joystick_definition(screen, 1)) << "not open";
  scripted_set_stick_open(1, true);
  // A hat and two axes are present, so the missing buttons alone make the screen refuse the
  // joystick.
  scripted_set_stick_controls(1, 0, 1, 2);
  EXPECT_FALSE(start_joystick_definition(screen, 2)) << "no buttons";
  // Asks for more controls than the scripted joystick has; the screen must end up with the limited
  // button count, not 300.
  scripted_set_stick_controls(1, 300, 40, 40);
  ASSERT_TRUE(start_joystick_definition(screen, 2));
  EXPECT_EQ(screen.buttons, SCRIPTED_STICK_BUTTONS);
}

}  // namespace
