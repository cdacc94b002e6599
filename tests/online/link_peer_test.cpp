// The real server and client threads against a peer the test scripts packet by packet: the
// reply rules, and peers that send nothing, garbage, wrong checksums or misleading packets,
// none of which may hold up the game's own calls or its shutdown.
#include <gtest/gtest.h>

#include <thread>

#include "tests/online/link_test_support.h"

namespace {

// Runs one real end of the link per fixture while the test plays the other end over loopback TCP.
// The client sends requests and the server answers each sound one with a single reply, whose size
// follows from the request, so both ends must agree on how many bytes come next. Ticks sent by the
// test pace the network threads and their time-outs. Results are read through the game's own calls
// and the shared link_state. Each SetUp resets the link before configuring and starting it, and
// TearDown stops the threads.
constexpr int64_t PROMPT_MS = 1000;  // far above a prompt return, far below a hang

// Ticks without waiting: the link's time-outs count ticks, not time.
void run_ticks(int n) {
  for (int i = 0; i < n; ++i) tick();
}

class ServerAgainstRawClient : public ::testing::Test {
 protected:
  uint16_t port = free_loopback_port();
  void SetUp() override {
    // Has to come first: it stops the threads and rebuilds link_state, which would wipe link
    // settings made earlier.
    fresh_link(1);
    net_set_listen_port(port);
    ASSERT_EQ(net_start_server(), 0);
    net_set_local_name(1, "Server");
    // Without this wait a test could connect before the server listens and be refused.
    ASSERT_TRUE(tick_until([] { return link_state.server_state.load() == SERVER_LISTENING; }));
  }
  void TearDown() override { end_link(); }

  // The reply to a short request; kind 0xFFFF when none came.
  static uint16_t reply_kind(RawPeer& peer, const ShortPacket& request, int32_t reply_size = 64,
                             uint8_t* reply = nullptr) {
    // A ring is the largest packet, so this holds a reply of whatever size the caller expects.
    uint8_t buffer[STATE_RING_SIZE];
    if (!reply) reply = buffer;
    if (!peer.send(&request, sizeof request) || !peer.receive(reply, reply_size, 2000)) return 0xFFFF;
    EXPECT_TRUE(packet_sealed(reply, reply_size));
    return packet_kind(reply);
  }

  // The kernel can complete a TCP connection before the server thread accepts it, hence the wait
  // for SERVER_CONNECTED. A failed ASSERT here leaves this helper, not the calling test.
  void connect(RawPeer& peer) {
    ASSERT_TRUE(peer.connect_to(port));
    ASSERT_TRUE(tick_until([] { return link_state.server_state.load() == SERVER_CONNECTED; }));
  }
};

TEST_F(ServerAgainstRawClient, StopsUntilTheClientAcknowledgesThenJoins) {
  RawPeer peer;
  connect(peer);
  EXPECT_EQ(reply_kind(peer, short_packet(PKT_IDLE)), PKT_STOP);
  SongMessage handed_out = song_message("Title", "Artist");
  // Even with a start message handed out, the stop goes first until the client has acknowledged
  // it.
  net_send_start(&handed_out);
  uint8_t song_reply[SONG_MESSAGE_SIZE];
  EXPECT_EQ(reply_kind(peer, short_packet(PKT_SONG_REQUEST), SONG_MESSAGE_SIZE, song_reply), PKT_STOP)
      << "a song request's stop keeps its 176 bytes";
  // Offset 4 holds the name in a short packet but the phrase seed in a song message, so finding
  // the name here shows which layout was sent.
  EXPECT_STREQ(reinterpret_cast<const char*>(song_reply) + 4, "Server") << "a plain stop, not the message";
  net_withdraw_message();
  EXPECT_NE(net_server_wait_client(), 0);
  // The client acknowledges the stop by sending the same kind back, and its name arrives in that
  // packet.
  EXPECT_EQ(reply_kind(peer, short_packet(PKT_STOP, "Client")), PKT_IDLE);
  EXPECT_EQ(net_server_wait_client(), 0) << "joined";
  char name[PLAYER_NAME_SIZE];
  net_peer_name(1, name);
  EXPECT_STREQ(name, "Client");
  EXPECT_EQ(net_link_status(1), LINK_ONLINE);

  EXPECT_EQ(reply_kind(peer, short_packet(PKT_CLIENT_READY)), PKT_SERVER_NOT_READY);
  // The server's own readiness is not enough to go: this returns 0, and the go is sent as the
  // reply to the client's next ready request.
  EXPECT_EQ(net_server_ready(), 0);
  EXPECT_EQ(reply_kind(peer, short_packet(PKT_CLIENT_READY)), PKT_SERVER_GO);
  EXPECT_EQ(link_state.server_start_state.load(), START_GO_SENT);

  EXPECT_EQ(net_partner_gone(1), 0);
  EXPECT_EQ(reply_kind(peer, short_packet(PKT_IDLE)), PKT_IDLE);
  EXPECT_EQ(net_partner_gone(1), 1) << "an idle request means the client is not in the game";
}

TEST_F(ServerAgainstRawClient, WrongChecksumsAndGarbageGetNoReplyAndDoNotKeepTheLinkAlive) {
  RawPeer peer;
  connect(peer);
  EXPECT_NE(net_server_wait_client(), 0);  // arms the wait's time-out
  // One tick beyond the online span without a packet turns the status from online to busy, so a
  // packet wrongly counted as heard would show.
  run_ticks(LINK_ONLINE_TICKS + 1);
  ASSERT_EQ(net_link_status(1), LINK_BUSY);
  // No tick and no wait call runs before the comparison below, so a different value could only
  // come from the packets sent in between.
  int32_t timeout_left = link_state.server_timeout.load();

  ShortPacket wrong = short_packet(PKT_STOP);
  // Changed after sealing, so the kind is a valid one and the checksum alone is wrong.
  wrong.checksum ^= 1;
  uint8_t reply[STATE_RING_SIZE];
  ASSERT_TRUE(peer.send(&wrong, sizeof wrong));
  EXPECT_FALSE(peer.receive(reply, 64, 400)) << "no reply to a wrong checksum";

  StateRingPacket ring{};
  set_packet_kind(&ring, PKT_STATE_RING);
  seal_packet(&ring, STATE_RING_SIZE);
  // This is byte 3 * 64 + 63 = 255, the ring's last. The server has to read all 256 bytes to
  // reject it, or the rest would be taken for further packets.
  ring.records[3][63] ^= 1;
  ASSERT_TRUE(peer.send(&ring, sizeof ring));
  EXPECT_FALSE(peer.receive(reply, 64, 400)) << "no reply to a ring with a wrong checksum";

  // Whole multiples of 64 keep the stream in step. The low kind bytes cycle through 85, 149, 213
  // and 21, while the ring's kind has 102 there.
  uint8_t garbage[64 * 8];  // no 64-byte piece of it has the ring's kind
  for (size_t i = 0; i < sizeof garbage; ++i) garbage[i] = static_cast<uint8_t>(i * 37 + 11);
  ASSERT_TRUE(peer.send(garbage, sizeof garbage));
  EXPECT_FALSE(peer.receive(reply, 64, 400));

  EXPECT_EQ(net_link_status(1), LINK_BUSY) << "none of it counts as hearing from the client";
  EXPECT_EQ(link_state.server_timeout.load(), timeout_left) << "nor keeps the peer from timing out";
  auto start = std::chrono::steady_clock::now();
  EXPECT_NE(net_server_wait_client(), 0);
  EXPECT_LT(elapsed_ms(start), PROMPT_MS);

  // The stream is still in step: a sound packet gets its reply.
  EXPECT_EQ(reply_kind(peer, short_packet(PKT_STOP)), PKT_IDLE);
  EXPECT_EQ(net_link_status(1), LINK_ONLINE);
}

TEST_F(ServerAgainstRawClient, SilentPeerIsDroppedByTheWaitsTimeOutAndShutdownIsPrompt) {
  RawPeer silent;
  connect(silent);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 50; ++i) EXPECT_NE(net_server_wait_client(), 0);
  EXPECT_LT(elapsed_ms(start), PROMPT_MS) << "the game's calls never wait for the peer";

  // The ticks use up the time-out, and the wait call after each tick is what acts on its expiry.
  for (int i = 0; i < LINK_TIMEOUT_TICKS; ++i) {
    tick();
    net_server_wait_client();
  }
  EXPECT_TRUE(silent.closed_by_other_end(3000)) << "the expired wait dropped the silent peer";
  ASSERT_TRUE(tick_until([] { return link_state.server_state.load() == SERVER_LISTENING; }));

  RawPeer half_ring;  // a ring's first 64 bytes, then nothing: the server waits for 192 more
  connect(half_ring);
  StateRingPacket ring{};
  set_packet_kind(&ring, PKT_STATE_RING);
  ASSERT_TRUE(half_ring.send(&ring, SHORT_PACKET_SIZE));
  // Gives the server thread time to take the first 64 bytes and block on the rest, so that
  // shutdown meets it inside that second read.
  Sleep(100);
  start = std::chrono::steady_clock::now();
  net_shutdown();
  EXPECT_LT(elapsed_ms(start), PROMPT_MS) << "closing the socket wakes the blocked server thread";
  EXPECT_TRUE(half_ring.closed_by_other_end(1000));
}

TEST_F(ServerAgainstRawClient, AnAcknowledgementOfAReplacedChoiceAcknowledgesNothing) {
  RawPeer peer;
  connect(peer);
  ASSERT_EQ(reply_kind(peer, short_packet(PKT_STOP)), PKT_IDLE);

  SongMessage first = song_message("First", "Artist");
  int32_t acknowledged = -1;
  // The call does not return 1 until the acknowledgement is in, and this thread has to play the
  // client meanwhile. The result is read only after join, so the two threads do not race on it.
  std::thread choosing([&] { acknowledged = net_send_choice(&first); });
  uint8_t choice[SONG_MESSAGE_SIZE];
  // The first requests may arrive before the other thread has put out its choice, so the request
  // is repeated until a reply carries it.
  ASSERT_TRUE(tick_until([&] {
    return reply_kind(peer, short_packet(PKT_SONG_REQUEST), SONG_MESSAGE_SIZE, choice) == PKT_CHOICE;
  }));
  const auto* message = reinterpret_cast<const SongMessage*>(choice);
  EXPECT_STREQ(message->title, "First");
  EXPECT_STREQ(message->name, "Server");
  ShortPacket ack;
  // The acknowledgement is the choice's first 64 bytes under another kind, which include the seed
  // and the start of the title. The kind is covered by the checksum, so the packet is sealed
  // again.
  std::memcpy(&ack, choice, sizeof ack);
  ack.kind = PKT_CHOICE_ACK;
  seal_packet(&ack, sizeof ack);
  EXPECT_EQ(reply_kind(peer, ack), PKT_IDLE);
  choosing.join();
  EXPECT_EQ(acknowledged, 1);

  SongMessage second = song_message("Second", "Artist");
  std::thread choosing_again([&] { acknowledged = net_send_choice(&second); });
  // Lets the second choice replace the first before the old acknowledgement arrives; otherwise it
  // would not be tested against the new one.
  Sleep(50);
  EXPECT_EQ(reply_kind(peer, ack), PKT_IDLE) << "the first choice's acknowledgement again";
  choosing_again.join();
  // The server still replies to the old acknowledgement, but its contents name "First", so the
  // second call reports 0.
  EXPECT_EQ(acknowledged, 0);
}

TEST_F(ServerAgainstRawClient, PeerNamesAreKeptTerminated) {
  RawPeer peer;
  connect(peer);
  ShortPacket p{};
  p.kind = PKT_STOP;
  // All ten bytes are letters, so the expected length of 9 shows that the last one was replaced by
  // a terminator.
  std::memset(p.name, 'N', sizeof p.name);  // no terminator
  seal_packet(&p, sizeof p);
  ASSERT_EQ(reply_kind(peer, p), PKT_IDLE);
  char name[PLAYER_NAME_SIZE];
  net_peer_name(1, name);
  EXPECT_EQ(strnlen(name, sizeof name), 9u);
}

class ClientAgainstRawServer : public ::testing::Test {
 protected:
  // Built before SetUp runs, so the port is already listening when the client is pointed at it.
  RawListener listener;
  void SetUp() override {
    fresh_link(0);
    // The client acknowledges a choice only for a song in its table, and this puts exactly one
    // there.
    set_song_table("Known Song", "The Artist");
    net_set_remote_address(LOOPBACK, listener.port);
    ASSERT_EQ(net_start_client(), 0);
    net_set_local_name(0, "Client");
  }
  void TearDown() override {
    end_link();
    song_count = 0;
  }

  // Ticks until the client connects; the server's end of the connection.
  SOCKET accept_client() {
    SOCKET s = INVALID_SOCKET;
    tick_until([&] {
      // A limit of 0 only polls, so the loop keeps ticking while the client is on its way. If none
      // arrives, INVALID_SOCKET is returned and the caller has to check for it.
      s = listener.accept_within(0);
      return s != INVALID_SOCKET;
    });
    return s;
  }

  // The client's next request, ticking while it comes; 0xFFFF when none came.
  static uint16_t next_request(RawPeer& server) {
    ShortPacket request{};
    // At most 100 rounds of one tick and up to 50 ms of waiting, about 5 seconds in all.
    for (int i = 0; i < 100; ++i) {
      tick();
      if (server.receive(&request, sizeof request, 50)) {
        EXPECT_TRUE(packet_sealed(&request, sizeof request));
        return request.kind;
      }
    }
    return 0xFFFF;
  }

  // The client's wait asks for the song: its next request after this reply is a song request.
  static void ask_for_song() {
    SongMessage ignored;
    net_client_wait_start(&ignored);
  }

  static bool reply(RawPeer& server, const void* packet, int32_t n) { return server.send(packet, n); }
};

TEST_F(ClientAgainstRawServer, StartOnlyCountsAtItsSizeWithSoundOptionsAndTerminatedTexts) {
  RawPeer server(accept_client());
  ASSERT_NE(server.socket, INVALID_SOCKET);
  ASSERT_EQ(next_request(server), PKT_IDLE);
  ask_for_song();

  // A 64-byte reply claiming to be a start message: the client reads 64 bytes and takes nothing.
  ShortPacket fake = short_packet(PKT_START, "Server");
  // This answers the idle request read above, so the client expects 64 bytes whatever kind the
  // reply names.
  ASSERT_TRUE(reply(server, &fake, sizeof fake));
  ASSERT_EQ(next_request(server), PKT_SONG_REQUEST) << "still in step after the short fake";
  EXPECT_EQ(link_state.client_start_kind.load(), PKT_IDLE);

  SongMessage start = song_message("Known Song", "The Artist");
  start.kind = PKT_START;
  start.chart = 8;
  start.difficulty = 9;  // no such difficulty
  // Sealed with the bad difficulty in place, so the checksum passes and the option check alone can
  // reject the message.
  seal_packet(&start, sizeof start);
  ASSERT_TRUE(reply(server, &start, sizeof start));
  ASSERT_EQ(next_request(server), PKT_SONG_REQUEST);
  EXPECT_EQ(link_state.client_start_kind.load(), PKT_IDLE) << "a start with a wrong option is dropped";

  start.difficulty = 3;
  std::memset(start.title, 'T', sizeof start.title);
  std::memset(start.name, 'S', sizeof start.name);
  // The option is now valid but title and name have no terminator. Sealing must follow these
  // changes, or the checksum would reject the message first.
  seal_packet(&start, sizeof start);
  ASSERT_TRUE(reply(server, &start, sizeof start));
  SongMessage received{};
  ASSERT_TRUE(tick_until([&] { return net_client_wait_start(&received) == 1; }));
  EXPECT_EQ(strnlen(received.title, sizeof received.title), 63u);
  EXPECT_EQ(received.difficulty, 3);
  char name[PLAYER_NAME_SIZE];
  net_peer_name(0, name);
  EXPECT_EQ(strnlen(name, sizeof name), 9u);
  // Once the start has been taken, the client reports that it has it instead of asking for the
  // song again.
  EXPECT_EQ(next_request(server), PKT_HAVE_START);
}

TEST_F(ClientAgainstRawServer, ChoiceOfAKnownSongIsAcknowledgedAtOnce) {
  RawPeer server(accept_client());
  ASSERT_EQ(next_request(server), PKT_IDLE);
  ask_for_song();
  ShortPacket idle = short_packet(PKT_IDLE, "Server");
  ASSERT_TRUE(reply(server, &idle, sizeof idle));
  ASSERT_EQ(next_request(server), PKT_SONG_REQUEST);

  SongMessage choice = song_message("Known Song", "The Artist");
  choice.kind = PKT_CHOICE;
  choice.phrase_seed = 77;
  seal_packet(&choice, sizeof choice);
  ASSERT_TRUE(reply(server, &choice, sizeof choice));
  ShortPacket ack{};
  // Received without a tick in between, which shows that the acknowledgement does not wait for the
  // next paced request.
  ASSERT_TRUE(server.receive(&ack, sizeof ack));
  EXPECT_EQ(ack.kind, PKT_CHOICE_ACK);
  EXPECT_TRUE(packet_sealed(&ack, sizeof ack));
  // Starts at byte 4 because checksum and kind differ between the two packets; the other 60 bytes
  // must be equal.
  EXPECT_EQ(std::memcmp(reinterpret_cast<uint8_t*>(&ack) + 4, reinterpret_cast<uint8_t*>(&choice) + 4, 60), 0)
      << "the acknowledgement carries the choice's first 64 bytes";
  // The acknowledgement is a request too, so it needs its own reply before the client sends the
  // next one.
  ASSERT_TRUE(reply(server, &idle, sizeof idle));
  SongMessage shown{};
  net_announced_choice(&shown);
  EXPECT_STREQ(shown.title, "Known Song");

  ASSERT_EQ(next_request(server), PKT_SONG_REQUEST);
  SongMessage unknown = song_message("Unknown Song", "The Artist");
  unknown.kind = PKT_CHOICE;
  seal_packet(&unknown, sizeof unknown);
  ASSERT_TRUE(reply(server, &unknown, sizeof unknown));
  EXPECT_EQ(next_request(server), PKT_SONG_REQUEST) << "no acknowledgement for a song it lacks";
}

TEST_F(ClientAgainstRawServer, AddressZeroIsNoDestination) {
  RawPeer first(accept_client());
  ASSERT_NE(first.socket, INVALID_SOCKET);
  net_set_remote_address(0, listener.port);  // started again, now towards 0.0.0.0
  ASSERT_EQ(net_start_client(), 0);
  for (int i = 0; i < 20; ++i) {
    tick();
    Sleep(5);
    EXPECT_EQ(listener.accept_within(0), INVALID_SOCKET) << "0.0.0.0 must not reach this machine";
  }
  EXPECT_EQ(net_link_status(0), LINK_OFFLINE);
}

TEST_F(ClientAgainstRawServer, SilentServerNeitherBlocksTheWaitNorShutdown) {
  RawPeer first(accept_client());
  ASSERT_EQ(next_request(first), PKT_IDLE);
  ask_for_song();
  ShortPacket idle = short_packet(PKT_IDLE, "Server");
  ASSERT_TRUE(reply(first, &idle, sizeof idle));
  ASSERT_EQ(next_request(first), PKT_SONG_REQUEST);

  // From here the server never answers.
  SongMessage ignored;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 50; ++i) EXPECT_EQ(net_client_wait_start(&ignored), 0);
  EXPECT_LT(elapsed_ms(start), PROMPT_MS);
  for (int i = 0; i < LINK_TIMEOUT_TICKS; ++i) {
    tick();
    net_client_wait_start(&ignored);
  }
  EXPECT_TRUE(first.closed_by_other_end(3000)) << "the expired wait dropped the connection";
  RawPeer second(accept_client());
  ASSERT_NE(second.socket, INVALID_SOCKET) << "and the client connected again";
  // The client is still waiting for a start, so the new connection opens with a song request
  // rather than an idle one.
  ASSERT_EQ(next_request(second), PKT_SONG_REQUEST);

  // That last request stays unanswered, so the client thread is blocked in its read when shutdown
  // begins.
  start = std::chrono::steady_clock::now();
  net_shutdown();
  EXPECT_LT(elapsed_ms(start), PROMPT_MS) << "closing the socket wakes the blocked client thread";
}

}  // namespace
