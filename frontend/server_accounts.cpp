// The server accounts screen: its views, the field editing with hold repeat, and the start of the link.
#include "frontend/server_accounts.h"

#include "core/game_state.h"
#include "frontend/modal_frame.h"
#include "frontend/panel.h"
#include "input/controller_reading.h"
#include "input/controller_words.h"
#include "online/net_link.h"
#include "render/text.h"

// Runs four views, menu, list, edit and typing, over the shared account records and then starts
// the link as server or client. Each frame draws first and then lets the keyboard and the pads act
// in turn, so a change becomes visible in the next frame. The player's own server is edited
// through the slot OWN_SERVER_EDIT: it is copied in on opening and back on leaving, with
// account_cursor pointing at it meanwhile, so the same field code serves both kinds of record.
// Saving is left until the screen ends.
int32_t account_cursor = 0;

namespace {

constexpr uint32_t PAD_F3 = 0x004;  // fret 3
constexpr Colour32 HINT_F3_BOX = 0xFF00F0F0;
constexpr Colour32 HEADING_COLOUR = 0xFF00FFFF;
constexpr Colour32 NAME_BOX_COLOUR = 0x40008000;
constexpr Colour32 UNUSED_LABEL_COLOUR = 0xFF606060;
constexpr Colour32 TYPING_CURSOR_COLOUR = 0xFF0000C0;
constexpr int32_t BLINK_OFF_BIT = 0x10;

constexpr int32_t UP = 0;
constexpr int32_t DOWN = 1;

// One menu source's presses and held moves for this screen.
struct Buttons {
  bool pressed[2];  // UP, DOWN
  bool held[2];
  bool confirm, back, f3;
};

Buttons keyboard_buttons() {
  poll_keyboard(KEYS_MENU);
  const uint32_t p = keys_pressed[0].load();
  const uint32_t h = keys_held[0];
  return {{(p & MENU_UP) != 0, (p & MENU_DOWN) != 0},
          {(h & MENU_UP) != 0, (h & MENU_DOWN) != 0},
          (p & KEYS_CONFIRM) != 0, (p & KEYS_GO_BACK) != 0, (p & MENU_F3) != 0};
}

Buttons pad_buttons() {
  poll_pads(PADS_MENU);
  const uint32_t p = pad_pressed[0].load();
  const uint32_t h = pad_held[0];
  return {{(p & PAD_PICK_UP) != 0, (p & PAD_PICK_DOWN) != 0},
          {(h & PAD_PICK_UP) != 0, (h & PAD_PICK_DOWN) != 0},
          (p & PAD_CONFIRM) != 0, (p & PAD_GO_BACK) != 0, (p & PAD_F3) != 0};
}

// A held key whose wait ran out is taken out of the last poll's word, so that the next poll
// reports it newly pressed: a repeated step.
void forget_held_key(bool keyboard, int32_t direction) {
  // The keyboard keeps its last poll in a word of its own, while for the pads the held word plays
  // that part.
  if (keyboard) {
    keys_prev[0] &= ~(direction == UP ? MENU_UP : MENU_DOWN);
  } else {
    const uint32_t bit = direction == UP ? PAD_PICK_UP : PAD_PICK_DOWN;
    pad_held[0] &= ~bit;
    pad_held[1] &= ~bit;  // the menu poll compares joystick 2 with the merged word
  }
}

void update_hold(HoldRepeat& hold, const Buttons& b, bool keyboard) {
  for (int32_t d : {UP, DOWN}) {
    if (!b.held[d]) {
      hold.frames[d] = HOLD_FIRST_FRAMES;
      hold.repeating[d] = false;
      continue;
    }
    // The test is for below zero, so the first repeat is prepared on held poll HOLD_FIRST_FRAMES +
    // 1 and later ones every HOLD_NEXT_FRAMES + 1 polls. The step itself follows one poll later,
    // when the forgotten key is reported as pressed. Releasing the key resets both values above.
    if (--hold.frames[d] < 0) {
      hold.frames[d] = HOLD_NEXT_FRAMES;
      hold.repeating[d] = true;
      forget_held_key(keyboard, d);
    }
  }
}

bool editing_own_server() { return account_cursor == OWN_SERVER_EDIT; }
ServerAccount& edited_account() { return accounts[account_cursor]; }
void mark_changed() { online_image.magic = 0; }

// Character 0 of a name: a capital letter.
char step_capital(char c, int32_t step) {
  // The sum stays an int until the range checks are done. Z steps forward to A and A back to Z,
  // and a character from outside the capitals is brought into the range as well.
  const int32_t next = c + step;
  if (next < 'A') return 'Z';
  if (next > 'Z') return 'A';
  return static_cast<char>(next);
}

// Characters 1..8 of a name run through space, the digits and the small letters.
char step_name_character(char c, int32_t step) {
  // The order is space, 0 to 9, a to z and round again. Whole ranges are tested, not single
  // characters, so one from a gap also lands on a valid neighbour: '9' and 'M' both step forward
  // to 'a'.
  if (step > 0) {
    if (c >= ' ' && c <= '.') return '0';
    if (c >= '9' && c <= '_') return 'a';
    if (c == 'z') return ' ';
    return static_cast<char>(c + 1);
  }
  if (c <= ' ') return 'z';
  // Going backwards mirrors the order above: 'a' gives '9', '0' gives a space, and a space gives
  // 'z'.
  if (c >= ';' && c <= 'a') return '9';
  if (c >= '"' && c <= '0') return ' ';
  return static_cast<char>(c - 1);
}

// Octet 0 is the leftmost one and sits in the highest byte, so the four shifts are 24, 16, 8 and
// 0.
int32_t octet_shift(int32_t octet) { return 8 * (IP_OCTETS - 1 - octet); }

// Down (step 1) changes the item under the cursor forwards, Up (step -1) backwards.
void change_item(const ServerAccounts& screen, int32_t step, bool repeated) {
  ServerAccount& a = edited_account();
  switch (screen.field) {
    case FIELD_NAME:
      a.name[screen.cursor] = screen.cursor == 0 ? step_capital(a.name[0], step)
                                                 : step_name_character(a.name[screen.cursor], step);
      break;
    case FIELD_IP: {
      const int32_t shift = octet_shift(screen.cursor);
      // A step of -1 becomes a large unsigned number, and the mask keeps only the low byte of the
      // sum: 0 goes to 255 and 255 to 0. No carry reaches the neighbouring octets.
      const uint32_t octet = ((a.ip >> shift) + static_cast<uint32_t>(step)) & 0xFF;
      a.ip = (a.ip & ~(0xFFu << shift)) | (octet << shift);
      break;
    }
    default:
      // The cast wraps the port within 16 bits, so one step forward from 65535 gives 0. A held key
      // moves in steps of PORT_REPEAT_STEP, which makes distant ports reachable.
      a.port = static_cast<uint16_t>(a.port + step * (repeated ? PORT_REPEAT_STEP : 1));
      break;
  }
  mark_changed();
}

void clear_name_to_end(const ServerAccounts& screen) {
  ServerAccount& a = edited_account();
  // The character under the cursor stays. The rest becomes spaces, not a terminator, since a name
  // is handled as a fixed run of NAME_CHARACTERS.
  for (int32_t i = screen.cursor + 1; i < NAME_CHARACTERS; ++i) a.name[i] = ' ';
  mark_changed();
}

int32_t next_field(int32_t field, int32_t step) {
  do {
    // Adding ACCOUNT_FIELDS keeps the left side of % from going negative when stepping back from
    // field 0, which leads to the last field.
    field = (field + step + ACCOUNT_FIELDS) % ACCOUNT_FIELDS;
  } while (editing_own_server() && field == FIELD_IP);  // the own server's address is not used
  return field;
}

void open_edit(ServerAccounts& screen) {
  screen.view = ACCOUNTS_EDIT;
  screen.field = FIELD_NAME;
  screen.cursor = 0;
}

AccountsStep act_menu(ServerAccounts& screen, const Buttons& b) {
  // Up and Down pick a fixed row instead of moving by one, so there is no wrapping. The move is
  // applied before confirm is tested, so both in one poll act on the new row.
  if (b.pressed[UP]) screen.menu_row = MENU_CREATE_SERVER;
  if (b.pressed[DOWN]) screen.menu_row = MENU_CONNECT;
  if (b.confirm) {
    if (screen.menu_row == MENU_CREATE_SERVER) return AccountsStep::CREATE_SERVER;
    screen.view = ACCOUNTS_LIST;
  } else if (b.back) {
    return AccountsStep::LEAVE;
  } else if (b.f3 && screen.menu_row == MENU_CREATE_SERVER) {
    // The record is copied before the cursor moves to the slot, and the old cursor is kept so that
    // the list selection survives the detour.
    accounts[OWN_SERVER_EDIT] = own_server;
    screen.remembered_cursor = account_cursor;
    account_cursor = OWN_SERVER_EDIT;
    open_edit(screen);
  }
  return AccountsStep::STAY;
}

AccountsStep act_list(ServerAccounts& screen, const Buttons& b) {
  // Adding the count less one steps back without a negative operand: from row 0 it leads to the
  // last row.
  if (b.pressed[UP]) account_cursor = (account_cursor + SERVER_ACCOUNT_COUNT - 1) % SERVER_ACCOUNT_COUNT;
  if (b.pressed[DOWN]) account_cursor = (account_cursor + 1) % SERVER_ACCOUNT_COUNT;
  if (b.confirm) return AccountsStep::CONNECT;
  if (b.back) {
    screen.view = ACCOUNTS_MENU;
  } else if (b.f3) {
    open_edit(screen);
  }
  return AccountsStep::STAY;
}

void act_edit(ServerAccounts& screen, const Buttons& b) {
  if (b.pressed[UP]) screen.field = next_field(screen.field, -1);
  if (b.pressed[DOWN]) screen.field = next_field(screen.field, 1);
  if (b.confirm) {
    screen.view = ACCOUNTS_TYPING;
    // The name and the address share this cursor, so it restarts at 0; a position late in the name
    // could lie beyond the last octet.
    screen.cursor = 0;
  } else if (b.back && editing_own_server()) {
    // Going back keeps what was typed, as there is no way to discard it. The copy is made before
    // the cursor leaves the slot. Listed accounts need no copy because they are edited in place.
    own_server = accounts[OWN_SERVER_EDIT];
    account_cursor = screen.remembered_cursor;
    screen.view = ACCOUNTS_MENU;
  } else if (b.back) {
    screen.view = ACCOUNTS_LIST;
  }
}

void act_typing(ServerAccounts& screen, const Buttons& b, const HoldRepeat& hold) {
  if (b.pressed[UP]) change_item(screen, -1, hold.repeating[UP]);
  if (b.pressed[DOWN]) change_item(screen, 1, hold.repeating[DOWN]);
  if (b.confirm) {
    // Confirm moves to the next item and wraps after the last. The port is a single item, so
    // confirm does nothing there.
    if (screen.field == FIELD_NAME) screen.cursor = (screen.cursor + 1) % NAME_CHARACTERS;
    if (screen.field == FIELD_IP) screen.cursor = (screen.cursor + 1) % IP_OCTETS;
  } else if (b.back) {
    screen.view = ACCOUNTS_EDIT;
  } else if (b.f3 && screen.field == FIELD_NAME) {
    clear_name_to_end(screen);
  }
}

// One source's poll: the typing view's hold repeat decides whether this press is a repeated
// step and prepares the next one; elsewhere the counters rest.
AccountsStep act(ServerAccounts& screen, bool keyboard) {
  const Buttons b = keyboard ? keyboard_buttons() : pad_buttons();
  HoldRepeat& hold = keyboard ? screen.keyboard_hold : screen.pad_hold;
  // A repeat is prepared in one poll and its press arrives in the next, so the press is judged by
  // the state before this poll's update. Using the updated state could mark a press by what
  // belongs to the following one.
  const HoldRepeat before = hold;
  if (screen.view == ACCOUNTS_TYPING) {
    update_hold(hold, b, keyboard);
  } else {
    // Time spent holding a key in another view does not count towards a repeat once typing starts.
    hold = HoldRepeat{};
  }
  switch (screen.view) {
    case ACCOUNTS_MENU: return act_menu(screen, b);
    case ACCOUNTS_LIST: return act_list(screen, b);
    case ACCOUNTS_EDIT: act_edit(screen, b); break;
    default: act_typing(screen, b, before); break;
  }
  return AccountsStep::STAY;
}

void place_text(int x, int y, Colour32 colour) {
  text_colour = colour;
  text_cursor_x = x;
  text_cursor_y = y;
}

// F1 and F2 with their labels, then the F3 box and label when f3_label is given.
void draw_hints(const char* confirm_label, const char* back_label, const char* f3_label) {
  draw_hint_key(HINT_CONFIRM_BOX, 0, "F1", 4);
  int x = draw_hint_label(48, confirm_label);
  x = draw_hint_key(HINT_BACK_BOX, x + 16, "F2", 2);
  x = draw_hint_label(x + 16, back_label);
  if (!f3_label) return;
  x = draw_hint_key(HINT_F3_BOX, x + 16, "F3", 2);
  draw_hint_label(x + 16, f3_label);
}

void draw_heading(int x, const char* text) {
  text_size = 1;
  place_text(x, 76, HEADING_COLOUR);
  text_printf("%s", text);
  text_size = 2;
}

void draw_menu(const ServerAccounts& screen) {
  const bool create = screen.menu_row == MENU_CREATE_SERVER;
  draw_hints("Enter", "Exit", create ? "Edit Server" : nullptr);
  place_text(120, 160, create ? MENU_SELECTED_COLOUR : MENU_TEXT_COLOUR);
  text_printf("Create Server");
  place_text(120, 192, create ? MENU_TEXT_COLOUR : MENU_SELECTED_COLOUR);
  text_printf("Connect to Server");
}

void draw_list() {
  draw_hints("Enter", "Exit", "Edit Account");
  draw_heading(100, "Server Accounts");
  for (int32_t i = 0; i < SERVER_ACCOUNT_COUNT; ++i) {
    const int y = 140 + 32 * i;
    const Colour32 colour = i == account_cursor ? MENU_SELECTED_COLOUR : MENU_TEXT_COLOUR;
    place_text(248, y, colour);
    // The box is printed as padding of full name width first, so its size does not depend on the
    // name. The cursor then returns to the same place for the name itself.
    text_background = NAME_BOX_COLOUR;
    text_printf("%*s", NAME_CHARACTERS, "");
    text_background = 0;
    place_text(248, y, colour);
    // The precision limits how many characters are read, so a name filling all its positions needs
    // no terminator.
    text_printf("%.*s", NAME_CHARACTERS, accounts[i].name);
  }
}

// The typing cursor's text background, while the blink is on and the item is under it.
void cursor_background(const ServerAccounts& screen, int32_t field, int32_t item) {
  // The counter grows by one per frame and bit 0x10 changes every 16 frames, so the highlight is
  // on for 16 frames and off for 16, about a third of a second each. The port ignores the item
  // position because it is highlighted as a whole.
  const bool on = screen.view == ACCOUNTS_TYPING && screen.field == field &&
                  (field == FIELD_PORT || screen.cursor == item) && (screen.blink & BLINK_OFF_BIT) == 0;
  text_background = on ? TYPING_CURSOR_COLOUR : 0;
}

Colour32 label_colour(const ServerAccounts& screen, int32_t field) {
  if (screen.field == field) return MENU_SELECTED_COLOUR;
  return field == FIELD_IP && editing_own_server() ? UNUSED_LABEL_COLOUR : MENU_TEXT_COLOUR;
}

void draw_fields(const ServerAccounts& screen) {
  const ServerAccount& a = edited_account();
  draw_heading(128, "Edit Account");

  place_text(160, 140, label_colour(screen, FIELD_NAME));
  text_printf("Name: ");
  for (int32_t i = 0; i < NAME_CHARACTERS; ++i) {
    cursor_background(screen, FIELD_NAME, i);
    const char c = a.name[i];
    // A zero or control character is drawn as a space, so each position keeps its cell and the
    // cursor highlight stays visible.
    text_printf("%c", c > ' ' ? c : ' ');
  }
  text_background = 0;

  place_text(160, 204, label_colour(screen, FIELD_IP));
  text_printf("IP: ");
  for (int32_t octet = 0; octet < IP_OCTETS; ++octet) {
    if (octet > 0) text_printf(".");
    cursor_background(screen, FIELD_IP, octet);
    // Three digits with leading zeros, such as 007, keep the later octets in place while one is
    // being changed.
    text_printf("%3.3u", (a.ip >> octet_shift(octet)) & 0xFF);
    text_background = 0;
  }

  place_text(160, 268, label_colour(screen, FIELD_PORT));
  text_printf("Port: ");
  cursor_background(screen, FIELD_PORT, 0);
  text_printf("%u", static_cast<unsigned>(a.port));
  text_background = 0;
}

void draw_screen(const ServerAccounts& screen) {
  draw_panel();
  text_size = 2;
  text_background = 0;
  switch (screen.view) {
    case ACCOUNTS_MENU: draw_menu(screen); break;
    case ACCOUNTS_LIST: draw_list(); break;
    case ACCOUNTS_EDIT:
      draw_hints("Enter", "Exit", nullptr);
      draw_fields(screen);
      break;
    default:
      draw_hints("Next", "End", screen.field == FIELD_NAME ? "Clear to the end" : nullptr);
      draw_fields(screen);
      break;
  }
}

}  // namespace

void server_accounts_enter(ServerAccounts& screen) {
  own_server.ip = 0;
  screen = ServerAccounts{};
  // The selection outlives the screen object, so the list opens again where it was left; a value
  // outside the list falls back to the first account.
  if (account_cursor < 0 || account_cursor >= SERVER_ACCOUNT_COUNT) account_cursor = 0;
}

AccountsStep server_accounts_frame(ServerAccounts& screen) {
  ++screen.blink;
  draw_screen(screen);
  const AccountsStep step = act(screen, true);
  // When the keyboard ends the screen, the pads are not polled. Otherwise they act in the same
  // frame, on the view the keyboard may just have switched to.
  if (step != AccountsStep::STAY) return step;
  return act(screen, false);
}

int32_t server_accounts() {
  ServerAccounts screen;
  server_accounts_enter(screen);
  for (;;) {
    const AccountsStep step = server_accounts_frame(screen);
    if (step == AccountsStep::STAY) {
      end_frame();
      continue;
    }
    // The last frame is presented directly, without the event poll and the wait that end_frame
    // would add.
    present_frame();
    save_online_if_changed();
    // Without this, the press that ended the screen could act again on the next one.
    clear_menu_presses();
    if (step == AccountsStep::LEAVE) return 0;
    if (step == AccountsStep::CREATE_SERVER) {
      // The port and the role are set before the start call, so they are in place when the link
      // begins; the client branch keeps the same order with the remote address.
      net_set_listen_port(own_server.port);
      session.is_server = 1;
      net_start_server();
    } else {
      net_set_remote_address(accounts[account_cursor].ip, accounts[account_cursor].port);
      session.is_server = 0;
      net_start_client();
    }
    session.link_started = 1;
    return 1;
  }
}
