// Scoring, streaks, the rock meter, bonus phrases and the crowd requests.
#include "gameplay/scoring.h"

#include <algorithm>

#include "chart/chart.h"
#include "gameplay/play_requests.h"

int32_t ms_since_hit = 0;

namespace {

constexpr int32_t TRAINING_SPEED = 3;     // session.speed_quarters in Training: meters stand still
constexpr int32_t METER_LOW = 32;         // at or below: factor 1, misses cost 1 and boo
constexpr int32_t METER_FACTOR_3 = 49;    // at or above: factor 3
constexpr int32_t METER_EXCITED = 95;     // a hit above this excites the crowd
constexpr int32_t MISS_METER_COST = 4;    // above METER_LOW
constexpr int32_t CROWD_TICK_MS = 16;     // what one play frame takes off a crowd timer
constexpr int32_t LONELY_MISS_MS = 3000;  // a single player's unanswered miss longer than this is booed

// Set once the song-end boo was requested, so it sounds once per song rather than every frame.
bool end_boo_requested = false;

bool meters_move() { return session.speed_quarters != TRAINING_SPEED; }

// First row of phrase i, or PHRASE_END for an index outside the table (a full table has no end mark).
int32_t phrase_first_row(int32_t p, int64_t i) {
  return i >= 0 && i < PHRASE_COUNT ? charts[p].phrases[i][0] : PHRASE_END;
}

int32_t phrase_length(int32_t p, int32_t i) {
  if (i < 0 || i >= PHRASE_COUNT) return 0;
  int32_t n = 0;
  while (n < PHRASE_SLOTS && charts[p].phrases[i][n] != PHRASE_END) ++n;
  return n;
}

// The broken phrase's rows lose their marks; its successor becomes current.
void break_phrase(int32_t p) {
  PlayerState& pl = players[p];
  pl.phrase_notes_left = 0;
  int32_t i = pl.phrase_index;
  for (int32_t n = 0; n < phrase_length(p, i); ++n) {
    int32_t row = charts[p].phrases[i][n];
    if (row >= 0 && row < CHART_ROWS) charts[p].rows[row] &= static_cast<uint16_t>(~ROW_BONUS_MARK);
  }
  if (phrase_first_row(p, i) != PHRASE_END) pl.phrase_index = i + 1;
}

void request_boo() {
  if (crowd_boo_ms <= 0) crowd_boo_ms = CROWD_REQUEST;
}

// Counts a sounding crowd timer down; requests (and the values in keep) wait for the worker.
void count_down(SharedWord& timer, int32_t keep) {
  int32_t value = timer;
  if (value > 0 && value != CROWD_REQUEST && value != keep) {
    timer.compare_exchange_strong(value, value - CROWD_TICK_MS);
  }
}

}  // namespace

int32_t note_score_factor(int32_t p) {
  int32_t meter = players[p].rock_meter;
  if (meter >= METER_FACTOR_3) return 3;
  return meter > METER_LOW ? 2 : 1;
}

void on_note_hit(int32_t p) {
  PlayerState& pl = players[p];
  ms_since_hit = 0;
  pl.streak += 1;
  pl.longest_streak = std::max(pl.longest_streak.load(), pl.streak.load());
  if (pl.multiplier_progress < HITS_PER_STEP) pl.multiplier_progress += 1;
  if (pl.multiplier_progress >= HITS_PER_STEP && pl.multiplier < MULTIPLIER_MAX) {
    sfx_requests |= SFX_MULTIPLIER_UP;
    pl.multiplier += 1;
    if (pl.multiplier < MULTIPLIER_MAX) pl.multiplier_progress = 0;
  }
  if (meters_move()) pl.rock_meter += 1;
  if (pl.rock_meter > METER_EXCITED) request_excited_crowd();
  pl.rock_meter = std::min(pl.rock_meter.load(), METER_MAX);
}

void on_note_missed(int32_t p) {
  PlayerState& pl = players[p];
  pl.multiplier = 1;
  pl.multiplier_progress = 0;
  pl.streak = 0;
  if (ms_since_hit == 0 && !session.two_players) ms_since_hit = 1;
  if (meters_move()) {
    if (pl.rock_meter > METER_LOW) {
      pl.rock_meter -= MISS_METER_COST;
    } else {
      bool battle = session.two_players && !session.cooperative;
      if (!battle || players[1 - p].rock_meter <= METER_LOW) request_boo();
      pl.rock_meter -= 1;
    }
    pl.rock_meter = std::max(pl.rock_meter.load(), 0);
  }
  if (pl.phrase_notes_left != 0) break_phrase(p);
}

void count_bonus(int32_t p) {
  PlayerState& pl = players[p];
  int32_t bonus = pl.bonus;
  if (bonus <= 0) return;
  int32_t step = std::min(bonus, BONUS_PER_FRAME);
  pl.bonus = bonus - step;
  pl.score += step;
  if (session.play_ticks & 1) sfx_requests |= SFX_BONUS_TICK;
}

void update_crowd_timers() {
  count_down(crowd_cheer_ms, CROWD_END_CHEER);
  count_down(crowd_excite_ms, CROWD_REQUEST);
  count_down(crowd_boo_ms, CROWD_REQUEST);
  if (ms_since_hit > 0) {
    ms_since_hit += CROWD_TICK_MS;
    if (ms_since_hit > LONELY_MISS_MS && crowd_boo_ms < 1) crowd_boo_ms = CROWD_REQUEST;
  }
  if (players[0].chart_row >= chart_end_row) {
    ms_since_hit = 0;
    crowd_boo_ms = 0;
  }
}

void check_song_end_crowd() {
  if (players[0].rock_meter <= METER_LOW && players[1].rock_meter <= METER_LOW) {
    if (!end_boo_requested) request_boo();
    end_boo_requested = true;
  } else if (crowd_cheer_ms < 1 && crowd_boo_ms < 1) {
    crowd_cheer_ms = CROWD_END_CHEER;
  }
}

void activate_phrases(int32_t p, int32_t row) {
  PlayerState& pl = players[p];
  int32_t current = phrase_first_row(p, pl.phrase_index);
  if (current >= 0 && current < row && phrase_first_row(p, int64_t{pl.phrase_index} + 1) == row) {
    pl.phrase_index += 1;
    pl.phrase_notes_left = 0;
  }
  if (pl.phrase_notes_left == 0 && row >= 0 && row == phrase_first_row(p, pl.phrase_index)) {
    pl.phrase_notes_left = phrase_length(p, pl.phrase_index);
  }
}

void request_excited_crowd() {
  if (crowd_excite_ms < 1 && crowd_boo_ms < 1) crowd_excite_ms = CROWD_REQUEST;
}

void settle_song_scores() {
  for (PlayerState& p : players) p.score = static_cast<int32_t>(static_cast<uint32_t>(p.score.load()) >> 1);
}

void reset_scoring_state() {
  ms_since_hit = 0;
  end_boo_requested = false;
}
