// The game-state records: each field at its offset, hostile records that must not write outside
// the partner's chart or tables, the partner's pause and miss sound, and two copies of the game
// exchanging their players over a real loopback link.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "chart/chart.h"
#include "gameplay/judge.h"
#include "gameplay/play_requests.h"
#include "input/controller_words.h"
#include "online/game_state_exchange.h"
#include "online/online_game.h"
#include "platform/os_sockets.h"
#include "platform/os_threads.h"
#include "tests/support/default_settings.h"
#include "tests/support/loopback_port.h"

namespace {

constexpr uint16_t CANARY_ROW = 0x0249;  // a strum head on frets 1 to 3 in every untouched row
constexpr uint8_t CANARY_HALF = 0x5A;

class GameStateExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    restore_default_settings();
    session.online = 1;
    session.is_server = 1;  // player 1 here, player 2 the partner
    session.two_players = 1;
    session.paused = 0;
    session.speed_quarters = 4;
    for (PlayerState& p : players) {
      p.~PlayerState();
      new (&p) PlayerState();
    }
    std::memset(static_cast<void*>(charts), 0, sizeof charts);
    for (Chart& chart : charts) {
      for (uint16_t& row : chart.rows) row = CANARY_ROW;
      std::memset(chart.half_row, CANARY_HALF, sizeof chart.half_row);
      for (auto& phrase : chart.phrases)
        for (int32_t& slot : phrase) slot = PHRASE_END;
    }
    miss_sound = MISS_SOUND_IDLE;
    clear_game_state_buffers();
  }

  // A record as the partner's own copy would send it.
  static GameStateRecord partner_record() {
    GameStateRecord r{};
    r.kind = GAME_STATE_KIND;
    r.valid = GAME_STATE_VALID;
    r.chart_row = 100;
    r.rock_meter = 64;
    r.multiplier = 1;
    r.input_device = 1;
    r.miss_sound = MISS_SOUND_IDLE;
    return r;
  }

  // Nothing outside the partner's chart rows moved: the guard words, the half-row bytes, the
  // phrase table and this machine's own chart.
  static void expect_nothing_outside_rows() {
    const Chart& partner = charts[1];
    for (uint16_t guard : partner.guard) EXPECT_EQ(guard, 0);
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(partner.half_row[i], CANARY_HALF);
    for (const auto& phrase : partner.phrases)
      for (int32_t slot : phrase) ASSERT_EQ(slot, PHRASE_END);
    for (uint16_t row : charts[0].rows) ASSERT_EQ(row, CANARY_ROW);
  }

  // Indices of the partner's rows that no longer hold the canary.
  static std::vector<int32_t> written_rows() {
    std::vector<int32_t> rows;
    for (int32_t i = 0; i < CHART_ROWS; ++i)
      if (charts[1].rows[i] != CANARY_ROW) rows.push_back(i);
    return rows;
  }
};

template <typename T>
T field_at(const GameStateRecord& r, int offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(&r) + offset, sizeof value);
  return value;
}

TEST_F(GameStateExchange, EveryFieldTravelsAtItsOffset) {
  PlayerState& me = players[0];
  me.chart_row = 1000;
  me.chart_row_frac = 13;
  me.score = 123456789;
  me.phrase_index = 7;
  charts[0].rows[996] = 0x1111;
  charts[0].rows[997] = 0x2222;
  charts[0].rows[998] = 0x8333;
  me.bonus = 0x12345;  // low 16 bits travel
  me.multiplier_progress = 9;
  me.multiplier = 3;
  me.rock_meter = 101;
  me.longest_streak = 321;
  me.notes_total = 654;
  me.notes_hit = 600;
  me.phrase_notes_left = 5;
  const int32_t looks[FRET_BUTTONS] = {0, 64, 128, 192, 64};
  const int32_t lights[FRET_BUTTONS] = {8, 7, 0, 1, 2};
  for (int f = 0; f < FRET_BUTTONS; ++f) {
    me.fret_look[f] = looks[f];
    me.fret_light[f] = lights[f];
  }
  me.dead_mask = 0x15;
  me.guitar_muted = 1;
  miss_sound = 2;
  settings.input_device[0] = 1;  // a pad: the whammy is the pad's level
  wah_level[0] = 77;
  me.whammy_trail[0] = 11;
  session.paused = 1;

  GameStateRecord r;
  pack_game_state(&r);
  EXPECT_EQ(field_at<uint16_t>(r, 0), 0);
  EXPECT_EQ(field_at<uint16_t>(r, 2), 1638);
  EXPECT_EQ(field_at<int32_t>(r, 4), 1000);
  EXPECT_EQ(field_at<int32_t>(r, 8), 13);
  EXPECT_EQ(field_at<int32_t>(r, 12), 123456789);
  EXPECT_EQ(field_at<int32_t>(r, 16), 7);
  EXPECT_EQ(field_at<uint16_t>(r, 20), 0x1111);
  EXPECT_EQ(field_at<uint16_t>(r, 22), 0x2222);
  EXPECT_EQ(field_at<uint16_t>(r, 24), 0x8333);
  EXPECT_EQ(field_at<uint16_t>(r, 26), 0x2345);
  EXPECT_EQ(field_at<int16_t>(r, 28), 9);
  EXPECT_EQ(field_at<int16_t>(r, 30), 3);
  EXPECT_EQ(field_at<int16_t>(r, 32), 101);
  EXPECT_EQ(field_at<int16_t>(r, 34), 321);
  EXPECT_EQ(field_at<int16_t>(r, 36), 654);
  EXPECT_EQ(field_at<int16_t>(r, 38), 600);
  EXPECT_EQ(field_at<uint8_t>(r, 40), 5);
  for (int f = 0; f < FRET_BUTTONS; ++f) {
    EXPECT_EQ(field_at<uint8_t>(r, 41 + f), looks[f]);
    EXPECT_EQ(field_at<int8_t>(r, 46 + f), lights[f]);
  }
  EXPECT_EQ(field_at<uint8_t>(r, 51), 0x15);
  EXPECT_EQ(field_at<uint8_t>(r, 52), 1);
  EXPECT_EQ(field_at<uint8_t>(r, 53), 2);
  EXPECT_EQ(field_at<uint8_t>(r, 54), 77);
  EXPECT_EQ(field_at<uint8_t>(r, 55), 1);
  EXPECT_EQ(field_at<uint8_t>(r, 56), 1);
  EXPECT_EQ(field_at<uint8_t>(r, 57), 1);
  for (int i = 58; i < 64; ++i) EXPECT_EQ(field_at<uint8_t>(r, i), 0);

  // With the keyboard the whammy is the newest history entry; near the start the rows before
  // the chart travel as empty.
  settings.input_device[0] = INPUT_KEYBOARD;
  me.chart_row = 2;
  pack_game_state(&r);
  EXPECT_EQ(r.whammy, 11);
  EXPECT_EQ(r.rows[0], 0);
  EXPECT_EQ(r.rows[1], 0);
  EXPECT_EQ(r.rows[2], CANARY_ROW);

  // The client packs player 2, and the server's copy takes it as its partner's.
  session.is_server = 0;
  players[1].score = 42;
  players[1].chart_row = 500;
  players[1].rock_meter = 12;
  pack_game_state(&r);
  players[1].score = 0;
  players[1].chart_row = 0;
  players[1].rock_meter = 0;
  session.is_server = 1;
  apply_game_state(&r);
  EXPECT_EQ(players[1].score.load(), 42);
  EXPECT_EQ(players[1].chart_row.load(), 500);
  EXPECT_EQ(players[1].rock_meter.load(), 12);
  EXPECT_EQ(r.kind, 0);  // the record is marked used
}

TEST_F(GameStateExchange, HostilePositionsWriteOnlyRowsInsideTheChart) {
  struct Case {
    int32_t chart_row;
    int32_t frac;
    bool position_taken;
    std::vector<int32_t> rows;
  };
  const std::vector<Case> cases = {
      {0, 0, true, {}},
      {3, 15, true, {}},
      {4, 0, true, {0, 1, 2}},
      {CHART_LAST_ROW, 0, true, {CHART_LAST_ROW - 4, CHART_LAST_ROW - 3, CHART_LAST_ROW - 2}},
      {CHART_ROWS, 0, false, {}},
      {CHART_ROWS + 1, 0, false, {}},
      {INT32_MAX, 0, false, {}},
      {-1, 0, false, {}},
      {INT32_MIN, 0, false, {}},
      {100, -1, false, {}},
      {100, 16, false, {}},
  };
  for (const Case& c : cases) {
    SetUp();
    players[1].chart_row = 50;
    GameStateRecord r = partner_record();
    r.chart_row = c.chart_row;
    r.chart_row_frac = c.frac;
    r.rows[0] = 0x0001;
    r.rows[1] = 0x0002;
    r.rows[2] = 0x0003;
    r.score = 77;
    apply_game_state(&r);
    EXPECT_EQ(players[1].chart_row.load(), c.position_taken ? c.chart_row : 50) << "row " << c.chart_row;
    EXPECT_EQ(written_rows(), c.rows) << "row " << c.chart_row;
    EXPECT_EQ(players[1].score.load(), 77) << "the other fields still count";
    expect_nothing_outside_rows();
  }
}

TEST_F(GameStateExchange, HostilePhrasesSoundsLightsAndDevicesStayInRange) {
  // A phrase index outside the table is not taken (nor its notes), so the next miss cannot
  // break a phrase through it.
  players[1].phrase_index = 3;
  for (int32_t index : {-1, PHRASE_COUNT, PHRASE_COUNT + 5, INT32_MAX, INT32_MIN}) {
    GameStateRecord r = partner_record();
    r.phrase_index = index;
    r.phrase_notes_left = 4;
    r.guitar_muted = 1;
    apply_game_state(&r);
    EXPECT_EQ(players[1].phrase_index.load(), 3) << index;
    EXPECT_EQ(players[1].phrase_notes_left.load(), 0) << index;
  }
  GameStateRecord inside = partner_record();
  inside.phrase_index = PHRASE_COUNT - 1;
  inside.phrase_notes_left = 4;
  apply_game_state(&inside);
  EXPECT_EQ(players[1].phrase_index.load(), PHRASE_COUNT - 1);
  inside = partner_record();
  inside.phrase_index = PHRASE_COUNT - 1;
  inside.guitar_muted = 1;  // the miss breaks the last phrase
  apply_game_state(&inside);
  expect_nothing_outside_rows();

  // Only 0..2 is a miss sound; bit 7 set means none is due.
  for (int32_t byte = 0; byte < 256; ++byte) {
    miss_sound = MISS_SOUND_IDLE;
    GameStateRecord r = partner_record();
    r.miss_sound = static_cast<uint8_t>(byte);
    apply_game_state(&r);
    EXPECT_EQ(miss_sound.load(), byte <= 2 ? byte : MISS_SOUND_IDLE) << byte;
  }
  miss_sound = 1;  // a sound of this machine's own is still due
  GameStateRecord r = partner_record();
  r.miss_sound = 0;
  apply_game_state(&r);
  EXPECT_EQ(miss_sound.load(), 1);

  r = partner_record();
  const int8_t lights[FRET_BUTTONS] = {-128, -1, 9, 127, 8};
  const int32_t clamped[FRET_BUTTONS] = {0, 0, FRET_LIGHT_FRAMES, FRET_LIGHT_FRAMES, 8};
  for (int f = 0; f < FRET_BUTTONS; ++f) {
    r.fret_light[f] = lights[f];
    r.fret_look[f] = 0xFF;
  }
  apply_game_state(&r);
  for (int f = 0; f < FRET_BUTTONS; ++f) {
    EXPECT_EQ(players[1].fret_light[f], clamped[f]) << f;
    EXPECT_EQ(players[1].fret_look[f], 192) << "a look is held and lit, nothing else";
  }

  for (int32_t device = 0; device < 256; ++device) {
    r = partner_record();
    r.input_device = static_cast<uint8_t>(device);
    apply_game_state(&r);
    EXPECT_EQ(partner_input_device, device <= 4 ? device : NO_INPUT_DEVICE) << device;
  }
}

TEST_F(GameStateExchange, ThePartnersPauseHoldsThisGameUntilItResumes) {
  GameStateRecord r = partner_record();
  r.paused = 1;
  apply_game_state(&r);
  EXPECT_EQ(session.paused.load(), 4);
  r = partner_record();
  r.paused = 4;  // the partner only mirrors this machine's pause: no change
  apply_game_state(&r);
  EXPECT_EQ(session.paused.load(), 4);
  r = partner_record();
  apply_game_state(&r);
  EXPECT_EQ(session.paused.load(), 0);

  session.paused = 1;  // a pause of this machine's own is not lifted by the partner
  r = partner_record();
  apply_game_state(&r);
  EXPECT_EQ(session.paused.load(), 1);
  r = partner_record();
  r.paused = 2;
  apply_game_state(&r);
  EXPECT_EQ(session.paused.load(), 1);
}

TEST_F(GameStateExchange, RecordsOfAnotherKindOrNotValidOnlyRepeatTheWhammy) {
  GameStateRecord r = partner_record();
  r.whammy = 90;
  apply_game_state(&r);
  EXPECT_EQ(partner_whammy, 90);
  players[1].whammy_trail[0] = 0;

  for (auto [kind, valid] : {std::pair<uint16_t, uint8_t>{GAME_STATE_KIND, 0},
                             std::pair<uint16_t, uint8_t>{0, GAME_STATE_VALID},
                             std::pair<uint16_t, uint8_t>{GAME_STATE_KIND, 2}}) {
    r = partner_record();
    r.kind = kind;
    r.valid = valid;
    r.score = 999;
    r.chart_row = 4000;
    r.paused = 1;
    apply_game_state(&r);
    EXPECT_EQ(players[1].score.load(), 0);
    EXPECT_EQ(players[1].chart_row.load(), 100);
    EXPECT_EQ(session.paused.load(), 0);
    EXPECT_EQ(players[1].whammy_trail[0], 90);
  }
}

// Two processes, each one copy of the game: the server plays player 1, the client player 2.
constexpr uint32_t LOOPBACK = 0x7F000001;
constexpr int32_t PLAY_FRAMES = 120;
constexpr int32_t FRAME_MS = 20;
constexpr int64_t STAGE_LIMIT_MS = 15000;
constexpr int32_t SCORE_BASE[PLAYER_COUNT] = {1000000, 2000000};
constexpr int32_t FIRST_ROW = 100;

uint16_t row_pattern(int32_t player, int32_t row) {
  return static_cast<uint16_t>(((player + 1) << 12) | (row & 0x0FFF));
}

// Ticks the link every frame until done says yes; false after STAGE_LIMIT_MS.
bool frames_until(const std::function<bool()>& done) {
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(STAGE_LIMIT_MS)) {
    net_tick(session.is_server.load());
    if (done()) return true;
    Sleep(FRAME_MS);
  }
  return false;
}

// Joins the partner and starts the song together, as the song selection and the play loop do.
bool join_and_start(bool server, uint16_t port) {
  if (server) {
    net_set_listen_port(port);
    net_start_server();
    if (!frames_until([] { return net_server_wait_client() == 0; })) return false;
    SongMessage start{};
    std::strcpy(start.title, "Loopback");
    start.chart = 1;
    net_send_start(&start);
    net_server_reset_start();
    return frames_until([] { return net_server_ready() == 1; });
  }
  net_set_remote_address(LOOPBACK, port);
  net_start_client();
  SongMessage start{};
  if (!frames_until([&] { return net_client_wait_start(&start) == 1; })) return false;
  net_client_announce_ready();
  return frames_until([] { return net_client_started() == 1; });
}

// One copy of the game: its own player moves on each frame (score, position, judged rows)
// until PLAY_FRAMES, then holds; the partner's player must follow in order and end where the
// partner ended. Returns what went wrong, or nothing.
std::string play_one_side(bool server, uint16_t port) {
  session.online = 1;
  session.is_server = server ? 1 : 0;
  session.link_started = 1;
  session.two_players = 1;
  const int32_t me = own_player();
  const int32_t partner = partner_player();
  for (int32_t row = 0; row < CHART_ROWS; ++row) charts[me].rows[row] = row_pattern(me, row);
  clear_game_state_buffers();
  if (!join_and_start(server, port)) return "the partners did not start";

  int32_t frame = 0;
  int32_t last_seen = 0;
  std::string fault;
  const int32_t final_score = SCORE_BASE[partner] + PLAY_FRAMES;
  auto step = [&] {
    const int32_t moved = std::min(frame, PLAY_FRAMES);
    players[me].score = SCORE_BASE[me] + moved;
    players[me].chart_row = FIRST_ROW + moved;
    send_game_state();
    Sleep(FRAME_MS);
    receive_game_state();
    ++frame;
    const int32_t seen = players[partner].score.load();
    if (seen == 0) return;
    if (seen < last_seen || seen > final_score) fault = "the partner's score went " + std::to_string(seen);
    if (players[partner].chart_row.load() != FIRST_ROW + seen - SCORE_BASE[partner])
      fault = "a record mixed two frames";
    last_seen = seen;
  };
  const bool ended = frames_until([&] {
    step();
    return !fault.empty() || (frame >= PLAY_FRAMES && last_seen == final_score);
  });
  // More frames, so that the partner also sees this side's final state.
  for (int32_t extra = 0; extra < 40; ++extra) {
    net_tick(session.is_server.load());
    step();
  }
  net_shutdown();
  if (!fault.empty()) return fault;
  if (!ended) return "the partner's final score never came: " + std::to_string(last_seen);
  const int32_t k = players[partner].chart_row.load();
  for (int32_t i = 0; i < GAME_STATE_ROWS; ++i) {
    const int32_t row = k + GAME_STATE_FIRST_ROW + i;
    if (charts[partner].rows[row] != row_pattern(partner, row)) return "row " + std::to_string(row) + " differs";
  }
  return {};
}

TEST(GameStateLoopback, TwoCopiesOfTheGameFollowEachOtherOverARealLink) {
  const uint16_t port = free_loopback_port();
  std::fflush(nullptr);
  const pid_t client = fork();
  ASSERT_GE(client, 0);
  if (client == 0) {
    const std::string fault = play_one_side(false, port);
    if (!fault.empty()) std::fprintf(stderr, "client: %s\n", fault.c_str());
    std::fflush(nullptr);
    _exit(fault.empty() ? 0 : 1);
  }
  EXPECT_EQ(play_one_side(true, port), "");
  int status = 0;
  ASSERT_EQ(waitpid(client, &status, 0), client);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the client's side failed";
  session.online = 0;
  session.is_server = 0;
  session.link_started = 0;
}

}  // namespace
