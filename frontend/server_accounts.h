// The server accounts screen: create this machine's server or connect to one of eight accounts,
// and edit their names, addresses and ports.
#pragma once
#include <cstdint>

#include "library/save_files.h"

// The account being edited while this machine's own server entry is: its working copy,
// accounts[SERVER_ACCOUNT_COUNT].
constexpr int32_t OWN_SERVER_EDIT = SERVER_ACCOUNT_COUNT;

// The highlighted account, 0..7 (OWN_SERVER_EDIT while the own server is edited); kept between
// visits. Main thread.
extern int32_t account_cursor;

enum AccountsView : int32_t { ACCOUNTS_MENU, ACCOUNTS_LIST, ACCOUNTS_EDIT, ACCOUNTS_TYPING };
enum AccountField : int32_t { FIELD_NAME, FIELD_IP, FIELD_PORT };
constexpr int32_t ACCOUNT_FIELDS = 3;
constexpr int32_t MENU_CREATE_SERVER = 0;
constexpr int32_t MENU_CONNECT = 1;

constexpr int32_t NAME_CHARACTERS = 9;
constexpr int32_t IP_OCTETS = 4;
// Held Up and Down step again 26 frames after the press, then every third frame.
constexpr int32_t HOLD_FIRST_FRAMES = 25;
constexpr int32_t HOLD_NEXT_FRAMES = 2;
constexpr int32_t PORT_REPEAT_STEP = 10;  // a repeated step moves the port this far

// Hold-repeat state of one menu source's Up (0) and Down (1).
struct HoldRepeat {
  int32_t frames[2] = {HOLD_FIRST_FRAMES, HOLD_FIRST_FRAMES};
  bool repeating[2] = {false, false};  // the next press of the key is a repeated step
};

// One visit of the screen; main thread only. The edited data are own_server and accounts.
struct ServerAccounts {
  int32_t view = ACCOUNTS_MENU;
  int32_t menu_row = MENU_CREATE_SERVER;
  int32_t field = FIELD_NAME;
  int32_t cursor = 0;                // character (0..8) or octet (0..3) of the typed field
  int32_t remembered_cursor = 0;     // account_cursor while the own server is edited
  HoldRepeat keyboard_hold;
  HoldRepeat pad_hold;
  int32_t blink = 0;                 // frames; the typing cursor shows while bit 4 is 0
};

enum class AccountsStep { STAY, LEAVE, CREATE_SERVER, CONNECT };

// A new visit: the menu view, and the own server's address cleared (it is never used).
void server_accounts_enter(ServerAccounts& screen);
// One frame without its end: draw, both polls with the hold repeat, the moves and edits (each
// edit marks the online.dat image changed) and what the loop is to do next.
AccountsStep server_accounts_frame(ServerAccounts& screen);

// Runs the screen: 1 once this machine's server was started (CREATE_SERVER) or a connection
// to the highlighted account was started (CONNECT), 0 when left. Writes online.dat first
// when it was changed.
int32_t server_accounts();
