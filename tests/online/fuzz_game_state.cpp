// libFuzzer entry for the partner's game-state records: a hostile ring taken record by record
// and applied to the partner's player and chart. Built by scripts/fuzz.sh. Byte 0 sets
// the machine's role, pause and sounds; the rest is the 256-byte ring as received.
#include <algorithm>
#include <cstring>
#include <new>

#include "chart/chart.h"
#include "gameplay/judge.h"
#include "gameplay/play_requests.h"
#include "online/game_state_exchange.h"
#include "online/net_link.h"
#include "tests/online/fuzz_link_support.h"

namespace {

constexpr uint8_t MISS_SOUNDS[4] = {MISS_SOUND_IDLE, 0, 0xFF, 2};
constexpr int32_t PHRASE_FIRST_ROW = 100;  // the pristine charts' phrases: rows 100.., 3 each
constexpr int32_t PHRASES_USED = 4;
constexpr int32_t ROW_BLOCK = 256;

// The charts as the builder left them; a fuzz input may change only what a record names.
Chart pristine;

void build_pristine_chart() {
  for (int32_t r = 0; r < CHART_ROWS; ++r) {
    pristine.rows[r] = static_cast<uint16_t>(r & 0x7FFF);
    pristine.half_row[r] = static_cast<uint8_t>(r);
  }
  for (auto& phrase : pristine.phrases)
    for (int32_t& slot : phrase) slot = PHRASE_END;
  for (int32_t i = 0; i < PHRASES_USED; ++i) {
    for (int32_t n = 0; n < 3; ++n) {
      const int32_t row = PHRASE_FIRST_ROW + 3 * i + n;
      pristine.phrases[i][n] = row;
      pristine.rows[row] |= ROW_BONUS_MARK;
    }
  }
}

bool valid_position(const GameStateRecord& r) {
  return r.kind == GAME_STATE_KIND && r.valid == GAME_STATE_VALID && r.chart_row >= 0 &&
         r.chart_row <= CHART_LAST_ROW && r.chart_row_frac >= 0 && r.chart_row_frac < 16;
}

// The partner's rows a record may write: K-4..K-2 of a position it may take.
bool row_named(const GameStateRecord* records, int32_t row) {
  for (int32_t i = 0; i < STATE_RING_RECORDS; ++i) {
    const GameStateRecord& r = records[i];
    if (valid_position(r) && row >= r.chart_row - 4 && row <= r.chart_row - 2) return true;
  }
  return false;
}

bool phrase_row(int32_t row) {
  return row >= PHRASE_FIRST_ROW && row < PHRASE_FIRST_ROW + 3 * PHRASES_USED;
}

// The own chart untouched; the partner's changed only in rows a record named or in a bonus
// mark a broken phrase took away.
void require_charts_within_bounds(int32_t own, const GameStateRecord* records) {
  if (std::memcmp(&charts[own], &pristine, sizeof pristine) != 0) __builtin_trap();
  const Chart& c = charts[1 - own];
  if (c.guard[0] | c.guard[1] | c.guard[2]) __builtin_trap();
  if (std::memcmp(c.half_row, pristine.half_row, sizeof c.half_row) != 0) __builtin_trap();
  if (std::memcmp(c.phrases, pristine.phrases, sizeof c.phrases) != 0) __builtin_trap();
  // Block by block, so that the fuzzer's comparison tracing sees a few hundred comparisons
  // rather than one per row.
  for (int32_t block = 0; block < CHART_ROWS; block += ROW_BLOCK) {
    if (std::memcmp(c.rows + block, pristine.rows + block, ROW_BLOCK * sizeof c.rows[0]) == 0) continue;
    for (int32_t row = block; row < block + ROW_BLOCK; ++row) {
      if (c.rows[row] == pristine.rows[row] || row_named(records, row)) continue;
      if (phrase_row(row) && c.rows[row] == (pristine.rows[row] & ~ROW_BONUS_MARK)) continue;
      __builtin_trap();
    }
  }
}

void require_partner_in_range(int32_t partner, int32_t paused_before, uint8_t miss_before) {
  const PlayerState& pl = players[partner];
  if (pl.chart_row < 0 || pl.chart_row > CHART_LAST_ROW) __builtin_trap();
  if (pl.chart_row_frac < 0 || pl.chart_row_frac >= 16) __builtin_trap();
  if (pl.phrase_index < 0 || pl.phrase_index >= PHRASE_COUNT) __builtin_trap();
  for (int32_t f = 0; f < FRET_BUTTONS; ++f) {
    if (pl.fret_light[f] < 0 || pl.fret_light[f] > FRET_LIGHT_FRAMES) __builtin_trap();
    if (pl.fret_look[f] & ~0xC0) __builtin_trap();
  }
  if (partner_input_device < NO_INPUT_DEVICE || partner_input_device > 4) __builtin_trap();
  const int32_t sound = miss_sound.load();
  if (sound != miss_before && (sound < 0 || sound > 2)) __builtin_trap();
  const int32_t paused = session.paused.load();
  if (paused != paused_before && paused != 0 && paused != 4) __builtin_trap();
}

void reset_players() {
  for (PlayerState& pl : players) {
    pl.~PlayerState();
    new (&pl) PlayerState();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  build_pristine_chart();
  for (Chart& c : charts) c = pristine;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t setup = data[0];
  fresh_link_state();
  reset_players();
  clear_game_state_buffers();
  session.online = 1;
  session.is_server = setup & 1;
  session.paused = (setup >> 1) & 7;
  session.two_players = (setup >> 6) & 1;
  miss_sound = MISS_SOUNDS[(setup >> 4) & 3];
  const int32_t own = own_player();
  const int32_t partner = partner_player();
  if (setup >> 7) players[partner].phrase_notes_left = 3;  // a phrase under way, to be broken
  const int32_t paused_before = session.paused.load();
  const uint8_t miss_before = static_cast<uint8_t>(miss_sound.load());

  GameStateRecord records[STATE_RING_RECORDS] = {};
  std::memcpy(records, data + 1, std::min(size - 1, sizeof records));
  link_state.in_ring.store_whole(records);
  link_state.in_index = 0;

  alignas(PlayerState) unsigned char own_before[sizeof(PlayerState)];
  std::memcpy(own_before, static_cast<void*>(&players[own]), sizeof own_before);
  for (int32_t i = 0; i < STATE_RING_RECORDS; ++i) {
    receive_game_state();
    require_partner_in_range(partner, paused_before, miss_before);
  }
  // A fifth take finds nothing: the partner keeps its state.
  const int32_t score = players[partner].score.load();
  const int32_t row = players[partner].chart_row.load();
  receive_game_state();
  if (players[partner].score.load() != score || players[partner].chart_row.load() != row) __builtin_trap();
  if (std::memcmp(own_before, static_cast<void*>(&players[own]), sizeof own_before) != 0) __builtin_trap();
  require_charts_within_bounds(own, records);
  charts[partner] = pristine;
  return 0;
}
