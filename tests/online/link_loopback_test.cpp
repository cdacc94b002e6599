// A real server and a real client on loopback, each in its own process as in a real game: they
// join, agree on a song, start together, exchange their state, end a song, join again, and one
// gives up. The test drives both frame clocks; the client process is this program run again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

#include "tests/online/link_test_support.h"

extern char** environ;

namespace {

constexpr char CLIENT_PORT_VARIABLE[] = "STRUMDECK_LINK_CLIENT_PORT";
constexpr uint8_t SERVER_MARK = 0x53;
constexpr uint8_t CLIENT_MARK = 0x43;
constexpr int64_t STEP_LIMIT_MS = 20000;

// A game-state record as the link carries it: opaque bytes but for its kind, valid byte and mark.
void queue_marked_record(uint8_t mark, uint8_t frame) {
  uint8_t record[STATE_RECORD_SIZE] = {};
  set_packet_kind(record, PKT_STATE_RING);
  record[4] = frame;
  record[56] = 1;
  record[58] = mark;
  net_queue_state(record);
}

bool took_partner_record(uint8_t partner_mark) {
  uint8_t record[STATE_RECORD_SIZE];
  net_next_state(record);
  return packet_kind(record) == PKT_STATE_RING && record[56] == 1 && record[58] == partner_mark;
}

// One frame of an online song on either side: the own record queued, the partner's taken.
struct SongFrames {
  uint8_t own_mark, partner_mark;
  uint8_t frame = 0;
  int received = 0;
  bool play_one() {
    queue_marked_record(own_mark, frame++);
    if (took_partner_record(partner_mark)) ++received;
    return false;
  }
  bool play_until_received(int n) {
    return tick_until([&] { return play_one() || received >= n; }, STEP_LIMIT_MS);
  }
};

// Ticks for a while with nothing to wait for.
void keep_ticking(int64_t ms, SongFrames* song = nullptr) {
  tick_until([&] { return song ? song->play_one() : false; }, ms);
}

struct ClientProcess {
  pid_t pid = -1;
  explicit ClientProcess(uint16_t port) {
    std::string variable = std::string(CLIENT_PORT_VARIABLE) + "=" + std::to_string(port);
    std::vector<char*> environment;
    for (char** e = environ; *e; ++e) environment.push_back(*e);
    environment.push_back(variable.data());
    environment.push_back(nullptr);
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=LoopbackClient.*";
    char* argv[] = {program.data(), filter.data(), nullptr};
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environment.data()) != 0) pid = -1;
  }
  // The client's exit status, or -1 when it did not end within limit_ms (it is then ended).
  int wait_exit(int64_t limit_ms) {
    auto start = std::chrono::steady_clock::now();
    int status = 0;
    while (elapsed_ms(start) < limit_ms) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      Sleep(20);
    }
    return -1;
  }
  ~ClientProcess() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

void expect_peer_name(int32_t is_server, const char* expected) {
  char name[PLAYER_NAME_SIZE];
  net_peer_name(is_server, name);
  EXPECT_STREQ(name, expected);
}

TEST(Loopback, ServerAndClientJoinChooseStartPlayEndAndGiveUp) {
  fresh_link(1);
  uint16_t port = free_loopback_port();
  net_set_listen_port(port);
  ASSERT_EQ(net_start_server(), 0);
  net_set_local_name(1, "Server");
  ClientProcess client(port);
  ASSERT_GT(client.pid, 0);

  // Joining: stops until the client acknowledges one.
  ASSERT_TRUE(tick_until([] { return net_server_wait_client() == 0; }, STEP_LIMIT_MS));
  expect_peer_name(1, "Client");
  EXPECT_EQ(net_partner_gone(1), 0) << "joining is not leaving";

  // Agreeing on the song: only a song the client has is acknowledged.
  SongMessage unknown = song_message("Unknown Song", "Nobody");
  EXPECT_EQ(net_send_choice(&unknown), 0);
  SongMessage known = song_message("Known Song", "The Artist");
  known.cooperative = 1;
  EXPECT_EQ(net_send_choice(&known), 1);
  known.chart = 8;
  known.difficulty = 3;
  known.phrase_seed = 4321;
  net_send_start(&known);

  // Starting together, then a song's worth of state each way.
  net_server_reset_start();
  ASSERT_TRUE(tick_until([] { return net_server_ready() == 1; }, STEP_LIMIT_MS));
  SongFrames song{SERVER_MARK, CLIENT_MARK};
  ASSERT_TRUE(song.play_until_received(8));
  EXPECT_EQ(net_link_status(1), LINK_ONLINE);

  // The client ends its song: that is not leaving either.
  keep_ticking(1000, &song);
  EXPECT_EQ(net_partner_gone(1), 0);

  // The next song: the wait starts over, and this time the server gives up during play.
  net_server_restart_wait();
  net_set_local_name(1, "Server");
  ASSERT_TRUE(tick_until([] { return net_server_wait_client() == 0; }, STEP_LIMIT_MS));
  net_send_start(&known);
  net_server_reset_start();
  ASSERT_TRUE(tick_until([] { return net_server_ready() == 1; }, STEP_LIMIT_MS));
  SongFrames second{SERVER_MARK, CLIENT_MARK};
  ASSERT_TRUE(second.play_until_received(4));
  net_server_give_up();
  ASSERT_TRUE(tick_until([&] { return second.play_one() || net_partner_gone(1) != 0; }, STEP_LIMIT_MS))
      << "the client sees the stop and quits";

  EXPECT_EQ(client.wait_exit(STEP_LIMIT_MS), 0) << "the client's side of the game failed";
  auto start = std::chrono::steady_clock::now();
  end_link();
  EXPECT_LT(elapsed_ms(start), 1000);
}

// The client's side, run only in the process the test above starts.
TEST(LoopbackClient, PlaysItsSideOfTheGame) {
  const char* port_text = std::getenv(CLIENT_PORT_VARIABLE);
  if (!port_text) GTEST_SKIP() << "run by Loopback.ServerAndClientJoinChooseStartPlayEndAndGiveUp";
  fresh_link(0);
  set_song_table("Known Song", "The Artist");
  net_set_remote_address(LOOPBACK, static_cast<uint16_t>(std::atoi(port_text)));
  ASSERT_EQ(net_start_client(), 0);
  net_set_local_name(0, "Client");

  SongMessage start{};
  ASSERT_TRUE(tick_until([&] { return net_client_wait_start(&start) == 1; }, STEP_LIMIT_MS));
  EXPECT_STREQ(start.title, "Known Song");
  EXPECT_STREQ(start.artist, "The Artist");
  EXPECT_EQ(start.chart, 8);
  EXPECT_EQ(start.difficulty, 3);
  EXPECT_EQ(start.cooperative, 1);
  EXPECT_EQ(start.phrase_seed, 4321);
  EXPECT_STREQ(start.name, "Server");
  SongMessage shown{};
  net_announced_choice(&shown);
  EXPECT_STREQ(shown.title, "Known Song") << "the acknowledged choice is the one shown";
  expect_peer_name(0, "Server");

  net_client_announce_ready();
  ASSERT_TRUE(tick_until([] { return net_client_started() == 1; }, STEP_LIMIT_MS));
  SongFrames song{CLIENT_MARK, SERVER_MARK};
  ASSERT_TRUE(song.play_until_received(8));
  net_client_song_over();
  keep_ticking(1500);

  net_client_restart_wait();
  net_set_local_name(0, "Client");
  ASSERT_TRUE(tick_until([&] { return net_client_wait_start(&start) == 1; }, STEP_LIMIT_MS));
  net_client_announce_ready();
  ASSERT_TRUE(tick_until([] { return net_client_started() == 1; }, STEP_LIMIT_MS));
  SongFrames second{CLIENT_MARK, SERVER_MARK};
  ASSERT_TRUE(tick_until([&] { return second.play_one() || net_partner_gone(0) != 0; }, STEP_LIMIT_MS))
      << "the server's give-up arrives as a stop";
  EXPECT_GE(second.received, 1);
  net_client_give_up();
  ASSERT_TRUE(tick_until([] { return link_state.client_request.load() == REQUEST_IDLE; }, STEP_LIMIT_MS))
      << "the server echoed the quit";
  end_link();
}

}  // namespace
