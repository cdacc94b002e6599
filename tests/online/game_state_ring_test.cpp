// The game-state records through the link's rings: four frames queued on one side come out on
// the other in frame order, and a ring once taken changes nothing more.
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "chart/chart.h"
#include "online/game_state_exchange.h"
#include "online/link_state.h"
#include "tests/support/default_settings.h"

namespace {

void fresh_players() {
  for (PlayerState& p : players) {
    p.~PlayerState();
    new (&p) PlayerState();
  }
}

// The server's player 1 at frame f of its song.
void play_frame(int32_t f) {
  players[0].chart_row = 200 + f;
  players[0].score = 1000 * f;
  players[0].rock_meter = 60 + f;
}

// What the server's thread sends and the client's thread stores: the queued ring, sealed.
void carry_ring_to_partner() {
  uint8_t ring[STATE_RING_SIZE];
  link_state.out_ring.load(0, ring, STATE_RING_SIZE);
  seal_packet(ring, STATE_RING_SIZE);
  link_state.in_ring.store_whole(ring);
  link_state.in_index = 0;
}

TEST(GameStateRing, FramesArriveInOrderAndAFifthTakeChangesNothing) {
  restore_default_settings();
  link_state.~LinkState();
  new (&link_state) LinkState();
  std::memset(static_cast<void*>(charts), 0, sizeof charts);
  fresh_players();
  clear_game_state_buffers();
  session.online = 1;
  session.paused = 0;

  session.is_server = 1;
  for (int32_t f = 0; f < 5; ++f) {  // the fifth frame finds the ring full and is dropped
    play_frame(f);
    send_game_state();
  }
  carry_ring_to_partner();

  // The client: player 1 is now the partner, mirrored from the records.
  session.is_server = 0;
  fresh_players();
  for (int32_t f = 0; f < 4; ++f) {
    receive_game_state();
    EXPECT_EQ(players[0].chart_row.load(), 200 + f) << "record " << f;
    EXPECT_EQ(players[0].score.load(), 1000 * f) << "record " << f;
    EXPECT_EQ(players[0].rock_meter.load(), 60 + f) << "record " << f;
  }
  receive_game_state();
  EXPECT_EQ(players[0].chart_row.load(), 203) << "the dropped fifth frame never arrives";
  EXPECT_EQ(players[0].score.load(), 3000);
}

}  // namespace
