// The song's end rules over the players, the session, the pause menu and the online link.
#include "gameplay/song_end_rules.h"

#include "core/game_state.h"
#include "gameplay/play_requests.h"
#include "input/controller_words.h"
#include "online/online_game.h"

namespace {

constexpr int32_t PAD_EXIT_BITS = 0x10D;  // fret 1, fret 3, fret 4, Start
constexpr int32_t KEYS_EXIT_BITS = 0x21;  // fret 1, Pick

// Any player in the game can confirm, and the cursor counts only while paused, so a leftover 1
// does nothing during play.
bool exit_confirmed() {
  if (!session.paused || pause_cursor != 1) return false;
  int32_t count = session.two_players ? PLAYER_COUNT : 1;
  for (int32_t p = 0; p < count; ++p) {
    bool keyboard = settings.input_device[p] == INPUT_KEYBOARD;
    // One button of the mask is enough: 0x100 & 0x10D is nonzero.
    if (keyboard ? (keys_pressed[p] & KEYS_EXIT_BITS) : (pad_pressed[p] & PAD_EXIT_BITS)) return true;
  }
  return false;
}

}  // namespace

// Offline play stops at the first test and never asks about a partner.
bool online_abandoned() {
  return session.online && (session.online_aborted || net_partner_gone(session.is_server));
}

// The order decides the result: an empty meter outranks a confirmed exit in the same pass.
int32_t song_end_check() {
  if (!session.worker_alive) return PLAY_STATE_ABANDONED;
  int32_t count = session.two_players ? PLAYER_COUNT : 1;
  for (int32_t p = 0; p < count; ++p) {
    // The first empty meter returns at once, so with both empty only player 1's score is zeroed.
    if (players[p].rock_meter < 1) {
      players[p].rock_meter = 0;
      players[p].score = 0;
      return PLAY_STATE_RESULTS;
    }
  }
  if (exit_confirmed()) {
    if (session.online) {
      if (session.is_server) net_server_give_up();
      else net_client_give_up();
    }
    return PLAY_STATE_ABANDONED;
  }
  if (online_abandoned()) return PLAY_STATE_ABANDONED;
  return SONG_PLAYS_ON;
}
