// The online operations and the link's own words without a connection: ticks and time-outs,
// the link status, the state ring hand-over, and the operations' answers while nothing arrives.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/online/link_test_support.h"

namespace {

// Runs the net_ operations on the test's own thread with neither role's network side started. Each
// test writes into link_state the words a connection would have left there, calls one operation
// and reads back its answer and the words it changed.
class LinkWords : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_link(1);
    link_state.server_idle = 0;  // the server role is the one in use, as after its start
  }
  void TearDown() override { end_link(); }
};

TEST_F(LinkWords, TicksCountTimeOutsDownToExpiredAndWakeOnlyTheGivenRole) {
  LinkState& s = link_state;
  // Created with a count of 0, so a zero-length wait succeeds only if a tick has posted a wake.
  // That wait also uses the wake up, which lets the later check show that no second one came.
  s.server_parking.wake = CreateSemaphore(0, 1);
  s.client_parking.wake = CreateSemaphore(0, 1);
  // Three ticks take this 3 to 2, then to 1, which is the expired value, and the third leaves it
  // there.
  s.server_timeout = 3;
  s.client_timeout = LINK_TIMEOUT_OFF;
  s.server_parking.waiting = 1;
  s.client_parking.waiting = 1;

  net_tick(1);
  EXPECT_EQ(s.server_timeout.load(), 2);
  EXPECT_EQ(s.client_timeout.load(), LINK_TIMEOUT_OFF) << "an off time-out stays off";
  // The tick clears the waiting flag as it wakes the role, so the two ticks further down find
  // nobody parked and post nothing.
  EXPECT_EQ(s.server_parking.waiting.load(), 0);
  EXPECT_EQ(WaitForSingleObject(s.server_parking.wake, 0), WAIT_OBJECT_0);
  EXPECT_EQ(s.client_parking.waiting.load(), 1) << "the other role is not woken";
  EXPECT_EQ(WaitForSingleObject(s.client_parking.wake, 0), WAIT_TIMEOUT);

  net_tick(1);
  net_tick(1);
  EXPECT_EQ(s.server_timeout.load(), LINK_TIMEOUT_EXPIRED) << "an expired time-out stays at 1";
  EXPECT_EQ(WaitForSingleObject(s.server_parking.wake, 0), WAIT_TIMEOUT) << "no wake without a park";
  // Silence is counted for both roles on every tick, whichever role the tick was given.
  EXPECT_EQ(s.server_rx_ticks.load(), 3);
  EXPECT_EQ(s.client_rx_ticks.load(), 3);

  CloseHandle(s.server_parking.wake);
  CloseHandle(s.client_parking.wake);
  s.server_parking.wake = s.client_parking.wake = nullptr;
}

TEST_F(LinkWords, StatusIsOnlineUpTo60TicksOfSilenceThenBusy) {
  LinkState& s = link_state;
  EXPECT_EQ(net_link_status(1), LINK_OFFLINE);
  s.server_state = SERVER_CONNECTED;
  // 60 is the last count that still reads as online; the tick below makes it 61 and the status
  // turns busy.
  s.server_rx_ticks = 60;
  EXPECT_EQ(net_link_status(1), LINK_ONLINE);
  net_tick(1);
  EXPECT_EQ(net_link_status(1), LINK_BUSY);
  EXPECT_EQ(net_link_status(0), LINK_OFFLINE) << "the client is not connected";
  s.client_state = CLIENT_CONNECTED;
  s.client_rx_ticks = 0;
  EXPECT_EQ(net_link_status(0), LINK_ONLINE);
}

TEST_F(LinkWords, OutgoingRingTakesFourRecordsAndDropsTheFifth) {
  uint8_t record[STATE_RECORD_SIZE];
  for (int i = 0; i < 5; ++i) {
    // Each record is filled with its own byte, 0x10 to 0x14, so a fifth record that overwrote a
    // slot would show up as 0x14.
    std::memset(record, 0x10 + i, sizeof record);
    net_queue_state(record);
  }
  EXPECT_EQ(link_state.out_count.load(), 4);
  uint8_t ring[STATE_RING_SIZE];
  link_state.out_ring.load(0, ring, STATE_RING_SIZE);
  // Reads the last byte of each 64-byte record: for i = 2 that is ring[191], which must be 0x12.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ring[i * 64 + 63], 0x10 + i) << "record " << i;
  EXPECT_EQ(link_state.server_timeout.load(), LINK_TIMEOUT_TICKS) << "queueing arms the time-out";
}

TEST_F(LinkWords, IncomingRingHandsOutFourRecordsThenZeros) {
  uint8_t record[STATE_RECORD_SIZE];
  // The non-zero fill proves that the call itself writes zeros when there is no ring to take from.
  std::memset(record, 0xAB, sizeof record);
  net_next_state(record);
  EXPECT_EQ(record[10], 0) << "nothing before the first ring";

  uint8_t ring[STATE_RING_SIZE];
  // Bytes 0 to 63 hold 1, bytes 64 to 127 hold 2, and so on. The kind set next overwrites the
  // start of the first record, so that record is recognised by its byte 63 instead of byte 0.
  for (int i = 0; i < STATE_RING_SIZE; ++i) ring[i] = static_cast<uint8_t>(i / 64 + 1);
  set_packet_kind(ring, PKT_STATE_RING);
  link_state.in_ring.store_whole(ring);
  // Index 0 makes the stored ring available from its first record, so it is set after the bytes
  // are in place.
  link_state.in_index = 0;

  net_next_state(record);
  EXPECT_EQ(packet_kind(record), PKT_STATE_RING) << "the first record keeps the ring's header";
  EXPECT_EQ(record[63], 1);
  for (int i = 2; i <= 4; ++i) {
    net_next_state(record);
    EXPECT_EQ(record[0], i);
  }
  uint8_t header[4];
  link_state.in_ring.load(0, header, 4);
  EXPECT_EQ(header[0] | header[1] | header[2] | header[3], 0) << "the ring's header is cleared once taken";
  net_next_state(record);
  EXPECT_EQ(record[0] | record[63], 0) << "all four taken";
}

TEST_F(LinkWords, ExpiredStateTimeOutDropsTheConnectionAndRearms) {
  link_state.server_state = SERVER_CONNECTED;
  // The operation itself acts on the expiry: it takes the state back from connected, arms a full
  // time-out and still queues the record.
  link_state.server_timeout = LINK_TIMEOUT_EXPIRED;
  uint8_t record[STATE_RECORD_SIZE] = {};
  net_queue_state(record);
  EXPECT_EQ(link_state.server_state.load(), SERVER_WINSOCK);
  EXPECT_EQ(link_state.server_timeout.load(), LINK_TIMEOUT_TICKS);
  EXPECT_EQ(link_state.out_count.load(), 1) << "the record is queued all the same";
}

TEST_F(LinkWords, ChoiceNobodyAcknowledgesIsRefusedAfterItsWait) {
  SongMessage m = song_message("Title", "Artist");
  auto start = std::chrono::steady_clock::now();
  // Blocks the caller while it waits for an acknowledgement. The kind and the seal are written
  // into the caller's own message, as the checks on m show.
  EXPECT_EQ(net_send_choice(&m), 0);
  EXPECT_GE(elapsed_ms(start), 450);
  EXPECT_EQ(m.kind, PKT_CHOICE);
  EXPECT_TRUE(packet_sealed(&m, SONG_MESSAGE_SIZE));
  EXPECT_EQ(link_state.server_song_kind.load(), PKT_CHOICE);
  EXPECT_EQ(link_state.server_timeout.load(), LINK_TIMEOUT_TICKS);
  // A refused choice stays on offer until it is withdrawn.
  net_withdraw_message();
  EXPECT_EQ(link_state.server_song_kind.load(), PKT_IDLE);
}

TEST_F(LinkWords, ClientWaitIgnoresAStartWhileARequestIsUnderWay) {
  SongMessage start = song_message("Title", "Artist");
  start.kind = PKT_START;
  link_state.client_start_message.store(&start);
  link_state.client_start_kind = PKT_START;
  SongMessage out{};
  // A start is stored throughout this loop, so only the request word can be what holds it back.
  for (int32_t request : {REQUEST_SONG, REQUEST_STOP}) {
    link_state.client_request = request;
    EXPECT_EQ(net_client_wait_start(&out), 0) << request;
  }
  link_state.client_request = REQUEST_HAVE_START;
  EXPECT_EQ(net_client_wait_start(&out), 1);
  EXPECT_STREQ(out.title, "Title");

  link_state.client_start_kind = PKT_IDLE;
  EXPECT_EQ(net_client_wait_start(&out), 0);
  EXPECT_EQ(link_state.client_request.load(), REQUEST_SONG) << "nothing stored: ask for the song";
}

TEST_F(LinkWords, ServerReadyWaitsForTheClientsConfirmation) {
  net_server_reset_start();
  // Asking repeatedly must not move the start forward; only the client's confirmation, written by
  // hand below, does. The successful call then uses it up and returns the word to START_NONE.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(net_server_ready(), 0);
  EXPECT_EQ(link_state.server_start_state.load(), START_SERVER_READY);
  link_state.server_start_state = START_CLIENT_CONFIRMED;
  EXPECT_EQ(net_server_ready(), 1);
  EXPECT_EQ(link_state.server_start_state.load(), START_NONE);
}

TEST_F(LinkWords, ClientStartWaitReconnectsAfterItsTimeOut) {
  // SetUp puts only the server role in use, so the client's is switched on here.
  link_state.client_idle = 0;
  link_state.client_state = CLIENT_CONNECTED;
  net_client_announce_ready();
  EXPECT_EQ(net_client_started(), 0);
  // The call that meets the expiry still answers 0. It drops the connection but keeps
  // REQUEST_READY, so the announcement is not lost, and it turns the time-out off where queueing a
  // state record would arm it again.
  link_state.client_timeout = LINK_TIMEOUT_EXPIRED;
  EXPECT_EQ(net_client_started(), 0);
  EXPECT_EQ(link_state.client_state.load(), CLIENT_WINSOCK);
  EXPECT_EQ(link_state.client_request.load(), REQUEST_READY);
  EXPECT_EQ(link_state.client_timeout.load(), LINK_TIMEOUT_OFF);
  // A request word that has moved on to the state ring is what counts as started.
  link_state.client_request = REQUEST_STATE_RING;
  EXPECT_EQ(net_client_started(), 1);
}

TEST_F(LinkWords, LocalNamesAreCutToNineCharacters) {
  // 13 characters go in and 9 come out, still terminated. The second, shorter name shows that one
  // is kept whole and that each role has its own.
  net_set_local_name(1, "Averylongname");
  net_set_local_name(0, "Bob");
  char name[PLAYER_NAME_SIZE];
  link_state.server_local_name.load(name);
  EXPECT_STREQ(name, "Averylong");
  link_state.client_local_name.load(name);
  EXPECT_STREQ(name, "Bob");
}

}  // namespace
