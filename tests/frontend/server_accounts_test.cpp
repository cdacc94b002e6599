// The server accounts screen stepped frame by frame with scripted controllers: its views, the
// editing of names, addresses and ports, and the hold repeat of Up and Down.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/server_accounts.h"
#include "input/controller_reading.h"
#include "input/controller_words.h"
#include "library/save_files.h"
#include "tests/input/scripted_input_source.h"
#include "tests/render/draw/recording_renderer.h"
#include "tests/support/screen_steps.h"

namespace {


// Pad buttons bound one to one on joystick 1 (button i = pad bit i).
constexpr int32_t PAD_BUTTON_FRET1 = 0;
constexpr int32_t PAD_BUTTON_PICK_DOWN = 5;

class ServerAccountsScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    start_screen_test(true);
    init_save_images();
    online_image.magic = ONLINE_MAGIC;
    account_cursor = 0;
    server_accounts_enter(screen);
  }

  AccountsStep frame() {
    start_recording();
    return server_accounts_frame(screen);
  }
  // Holds the key down for one frame, then releases it for one more; returns the first step.
  AccountsStep tap(int32_t symbol) {
    scripted_set_key(symbol, true);
    const AccountsStep step = frame();
    scripted_set_key(symbol, false);
    frame();
    return step;
  }
  void taps(int32_t symbol, int n) {
    for (int i = 0; i < n; ++i) tap(symbol);
  }
  // From the menu to the typing view of the highlighted account's field.
  void type_account_field(int32_t field) {
    tap(SYM_DOWN);
    tap(SYM_RETURN);
    tap(SYM_F3);
    taps(SYM_DOWN, field);
    tap(SYM_RETURN);
    ASSERT_EQ(screen.view, ACCOUNTS_TYPING);
    ASSERT_EQ(screen.field, field);
  }

  ServerAccounts screen;
};

TEST_F(ServerAccountsScreen, ViewsAndWhatEachLeavesWith) {
  own_server.ip = 0x01020304;
  server_accounts_enter(screen);
  EXPECT_EQ(own_server.ip, 0u);  // never used, cleared on entry
  EXPECT_EQ(tap(SYM_RETURN), AccountsStep::CREATE_SERVER);

  SetUp();
  EXPECT_EQ(tap(SYM_ESCAPE), AccountsStep::LEAVE);

  SetUp();
  tap(SYM_DOWN);
  EXPECT_EQ(tap(SYM_RETURN), AccountsStep::STAY);
  EXPECT_EQ(screen.view, ACCOUNTS_LIST);
  tap(SYM_UP);
  EXPECT_EQ(account_cursor, SERVER_ACCOUNT_COUNT - 1);  // wraps around
  tap(SYM_DOWN);
  tap(SYM_DOWN);
  EXPECT_EQ(account_cursor, 1);
  tap(SYM_F3);
  EXPECT_EQ(screen.view, ACCOUNTS_EDIT);
  tap(SYM_ESCAPE);
  EXPECT_EQ(screen.view, ACCOUNTS_LIST);
  EXPECT_EQ(tap(SYM_RETURN), AccountsStep::CONNECT);
  EXPECT_EQ(account_cursor, 1);

  // Pads: pick down to "Connect to Server", fret 1 into the list.
  SetUp();
  scripted_set_button(0, PAD_BUTTON_PICK_DOWN, true);
  frame();
  scripted_set_button(0, PAD_BUTTON_PICK_DOWN, false);
  scripted_set_button(0, PAD_BUTTON_FRET1, true);
  frame();
  EXPECT_EQ(screen.view, ACCOUNTS_LIST);

  // F3 edits the own server only from "Create Server".
  SetUp();
  tap(SYM_DOWN);
  tap(SYM_F3);
  EXPECT_EQ(screen.view, ACCOUNTS_MENU);
  EXPECT_EQ(online_image.magic, ONLINE_MAGIC);  // moving around changes nothing
}

TEST_F(ServerAccountsScreen, TheOwnServerIsEditedOnACopyWithoutItsAddress) {
  account_cursor = 5;
  server_accounts_enter(screen);
  tap(SYM_F3);
  ASSERT_EQ(screen.view, ACCOUNTS_EDIT);
  EXPECT_EQ(account_cursor, OWN_SERVER_EDIT);
  tap(SYM_DOWN);
  EXPECT_EQ(screen.field, FIELD_PORT);  // the address is skipped both ways
  tap(SYM_UP);
  EXPECT_EQ(screen.field, FIELD_NAME);
  tap(SYM_UP);
  EXPECT_EQ(screen.field, FIELD_PORT);

  tap(SYM_RETURN);
  tap(SYM_DOWN);
  EXPECT_EQ(own_server.port, DEFAULT_SERVER_PORT);  // the copy changes, not the entry
  EXPECT_EQ(accounts[OWN_SERVER_EDIT].port, DEFAULT_SERVER_PORT + 1);
  EXPECT_EQ(online_image.magic, 0);
  tap(SYM_ESCAPE);
  tap(SYM_ESCAPE);
  EXPECT_EQ(screen.view, ACCOUNTS_MENU);
  EXPECT_EQ(own_server.port, DEFAULT_SERVER_PORT + 1);  // leaving the view keeps the changes
  EXPECT_EQ(account_cursor, 5);
}

TEST_F(ServerAccountsScreen, NameCharactersStayWithinTheirSets) {
  struct Case {
    int32_t cursor;
    char from;
    int32_t key;
    char expected;
  };
  for (Case c : {Case{0, 'Z', SYM_DOWN, 'A'}, Case{0, 'A', SYM_UP, 'Z'}, Case{0, 'a', SYM_DOWN, 'A'},
                 Case{0, 'M', SYM_DOWN, 'N'}, Case{1, ' ', SYM_DOWN, '0'}, Case{1, '.', SYM_DOWN, '0'},
                 Case{1, '9', SYM_DOWN, 'a'}, Case{1, 'Q', SYM_DOWN, 'a'}, Case{1, 'z', SYM_DOWN, ' '},
                 Case{1, 'c', SYM_DOWN, 'd'}, Case{1, ' ', SYM_UP, 'z'}, Case{1, 'a', SYM_UP, '9'},
                 Case{1, 'B', SYM_UP, '9'}, Case{1, '0', SYM_UP, ' '}, Case{8, '5', SYM_UP, '4'}}) {
    SetUp();
    type_account_field(FIELD_NAME);
    ServerAccount& account = accounts[0];
    account.name[c.cursor] = c.from;
    taps(SYM_RETURN, c.cursor);  // "Next" moves the cursor right
    ASSERT_EQ(screen.cursor, c.cursor);
    tap(c.key);
    EXPECT_EQ(account.name[c.cursor], c.expected) << "cursor " << c.cursor << " from '" << c.from << "'";
    EXPECT_EQ(online_image.magic, 0);
  }

  // "Next" wraps over the nine characters; "Clear to the end" blanks those after the cursor.
  SetUp();
  type_account_field(FIELD_NAME);
  taps(SYM_RETURN, 12);
  EXPECT_EQ(screen.cursor, 3);
  tap(SYM_F3);
  EXPECT_EQ(std::string(accounts[0].name), "Acco     ");
  EXPECT_EQ(accounts[0].name[9], 0);
}

TEST_F(ServerAccountsScreen, AddressOctetsWrapAlone) {
  type_account_field(FIELD_IP);
  accounts[0].ip = 0xC0A8FF07;  // 192.168.255.7
  taps(SYM_RETURN, 2);
  tap(SYM_DOWN);
  EXPECT_EQ(accounts[0].ip, 0xC0A80007u);
  tap(SYM_UP);
  tap(SYM_UP);
  EXPECT_EQ(accounts[0].ip, 0xC0A8FE07u);
  taps(SYM_RETURN, 2);  // wraps to the first octet
  EXPECT_EQ(screen.cursor, 0);
  accounts[0].ip = 0x00000000;
  tap(SYM_UP);
  EXPECT_EQ(accounts[0].ip, 0xFF000000u);
  tap(SYM_ESCAPE);
  EXPECT_EQ(screen.view, ACCOUNTS_EDIT);
}

// The port after each frame of holding Down (keyboard or pad) in the port's typing view.
std::vector<int32_t> held_port_frames(ServerAccounts& screen, bool pad, int frames) {
  std::vector<int32_t> changed;
  uint16_t last = accounts[0].port;
  if (pad) {
    scripted_set_button(0, PAD_BUTTON_PICK_DOWN, true);
  } else {
    scripted_set_key(SYM_DOWN, true);
  }
  for (int frame = 0; frame < frames; ++frame) {
    start_recording();
    server_accounts_frame(screen);
    if (accounts[0].port != last) changed.push_back(frame);
    last = accounts[0].port;
  }
  scripted_set_key(SYM_DOWN, false);
  scripted_set_button(0, PAD_BUTTON_PICK_DOWN, false);
  return changed;
}

TEST_F(ServerAccountsScreen, HeldUpAndDownRepeatAfter26FramesThenEveryThird) {
  const std::vector<int32_t> expected = {0, 26, 29, 32, 35, 38, 41, 44, 47};
  type_account_field(FIELD_PORT);
  accounts[0].port = 65530;
  EXPECT_EQ(held_port_frames(screen, false, 50), expected);
  // One second held: 1 at the press, then 10 per repeat, wrapping past 65535.
  EXPECT_EQ(accounts[0].port, static_cast<uint16_t>(65530 + 1 + 8 * PORT_REPEAT_STEP));

  // A release starts the wait again; the pads count on their own.
  frame();
  accounts[0].port = 100;
  EXPECT_EQ(held_port_frames(screen, true, 30), (std::vector<int32_t>{0, 26, 29}));
  EXPECT_EQ(accounts[0].port, 100 + 1 + 2 * PORT_REPEAT_STEP);

  // The repeat serves every field: a held Up walks the name's first letter back.
  SetUp();
  type_account_field(FIELD_NAME);
  scripted_set_key(SYM_UP, true);
  for (int frame = 0; frame < 30; ++frame) server_accounts_frame(screen);
  EXPECT_EQ(accounts[0].name[0], 'A' - 3 + 26);  // 'A' then two repeats: 'Z', 'Y', 'X'
}

}  // namespace
