// The game-state records of an online song: packing this machine's player, checking and applying the partner's.
#include "online/game_state_exchange.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "chart/chart.h"
#include "gameplay/judge.h"
#include "gameplay/play_requests.h"
#include "gameplay/scoring.h"
#include "input/controller_words.h"
#include "online/net_link.h"

// Carries player state between two machines as fixed-size records. Sending packs the own player
// into send_scratch and queues it; receiving fills receive_scratch from the link or a playback
// source, shows it to the watch, then writes it into the partner's slot. Applying a record clears
// its kind, so a scratch that gets no new record only repeats the last whammy value.
// clear_game_state_buffers resets both records and the partner values between songs.
int32_t partner_whammy = 0;
int32_t partner_input_device = NO_INPUT_DEVICE;

namespace {

constexpr int32_t INPUT_DEVICE_KINDS = 5;   // settings.input_device 0..4
constexpr int32_t PAUSED_BY_PARTNER = 4;    // session.paused while the partner holds the pause
constexpr int32_t ROW_SIXTEENTHS = 16;      // chart_row_frac is 0..15
constexpr uint8_t MISS_SOUND_COUNT = 3;     // miss sound indices 0..2
constexpr uint8_t FRET_LOOK_BITS = FRET_LOOK_HELD | FRET_LOOK_LIT;  // all a look carries

// The records of one frame, main thread only: what was last sent and last taken.
GameStateRecord send_scratch;
GameStateRecord receive_scratch;

// Takes 64 bits so that callers can add row offsets to any 32-bit position without overflow.
bool in_chart(int64_t row) { return row >= 0 && row <= CHART_LAST_ROW; }

// The partner's position, when it lies inside the chart; returns whether it was taken.
bool apply_position(PlayerState& pl, const GameStateRecord& r) {
  // Row and fraction are taken together or not at all, so the position never mixes two records.
  if (!in_chart(r.chart_row) || r.chart_row_frac < 0 || r.chart_row_frac >= ROW_SIXTEENTHS) return false;
  pl.chart_row = r.chart_row;
  pl.chart_row_frac = r.chart_row_frac;
  return true;
}

void apply_frets(int32_t p, const GameStateRecord& r) {
  PlayerState& pl = players[p];
  for (int32_t f = 0; f < FRET_BUTTONS; ++f) {
    pl.fret_look[f] = r.fret_look[f] & FRET_LOOK_BITS;
    pl.fret_light[f] = std::clamp<int32_t>(r.fret_light[f], 0, FRET_LIGHT_FRAMES);
  }
  pl.dead_mask = r.dead_mask;
  pl.guitar_muted = r.guitar_muted;
  // Runs for each applied record that has the mute set, not just when the mute begins.
  if (r.guitar_muted != 0) on_note_missed(p);
}

void apply_phrase(PlayerState& pl, const GameStateRecord& r) {
  // An index outside the table leaves the notes-left count unchanged too, as it belongs to that
  // phrase.
  if (r.phrase_index < 0 || r.phrase_index >= PHRASE_COUNT) return;
  pl.phrase_index = r.phrase_index;
  pl.phrase_notes_left = r.phrase_notes_left;
}

// The partner's miss sound plays here too, and its pause holds this game until it resumes.
void apply_sound_and_pause(const GameStateRecord& r) {
  // Taken only while miss_sound is at or above MISS_SOUND_IDLE, so a lower value already set here
  // is not overwritten.
  if (r.miss_sound < MISS_SOUND_COUNT && miss_sound.load() >= MISS_SOUND_IDLE) miss_sound = r.miss_sound;
  const int32_t paused = session.paused.load();
  if (paused == PAUSED_BY_PARTNER && r.paused == 0) {
    // Only a pause taken from the partner is lifted here; a pause with another value stays until
    // something else clears it.
    session.paused = 0;
  } else if (paused == 0 && r.paused != 0 && r.paused != PAUSED_BY_PARTNER) {
    // A received 4 is this machine's own pause coming back. If we pause with 1 and resume, the
    // partner may still send 4 for a while; taking it would pause us again and the two sides could
    // hold each other.
    session.paused = PAUSED_BY_PARTNER;
  }
}

void apply_scores(PlayerState& pl, const GameStateRecord& r) {
  pl.score = r.score;
  pl.bonus = r.bonus;
  pl.multiplier_progress = r.multiplier_progress;
  pl.multiplier = r.multiplier;
  pl.rock_meter = r.rock_meter;
  pl.longest_streak = r.longest_streak;
  pl.notes_total = r.notes_total;
  pl.notes_hit = r.notes_hit;
}

// Rows K-4..K-2 of the partner's new position K, when all three lie inside the chart.
void apply_rows(int32_t p, const GameStateRecord& r) {
  // K = 10 writes rows 6, 7 and 8; K = 3 starts at row -1, so none of the three is written.
  const int64_t first = int64_t{r.chart_row} + GAME_STATE_FIRST_ROW;
  if (!in_chart(first) || !in_chart(first + GAME_STATE_ROWS - 1)) return;
  for (int32_t i = 0; i < GAME_STATE_ROWS; ++i) charts[p].rows[first + i] = r.rows[i];
}

}  // namespace

// Both machines number the players alike: slot 0 is the server's player on either side.
int32_t own_player() { return session.is_server.load() ? 0 : 1; }
int32_t partner_player() { return 1 - own_player(); }

void pack_game_state(GameStateRecord* record) {
  const int32_t p = own_player();
  const PlayerState& pl = players[p];
  GameStateRecord& r = *record;
  // Zeroes the whole record first, so the header and unused bytes hold nothing from the previous
  // frame.
  r = GameStateRecord{};
  r.kind = GAME_STATE_KIND;
  r.chart_row = pl.chart_row;
  r.chart_row_frac = pl.chart_row_frac;
  r.score = pl.score;
  r.phrase_index = pl.phrase_index;
  for (int32_t i = 0; i < GAME_STATE_ROWS; ++i) {
    const int64_t row = int64_t{pl.chart_row} + GAME_STATE_FIRST_ROW + i;
    // Near the start some rows fall before the chart: K = 2 sends 0, 0 and row 0.
    r.rows[i] = in_chart(row) ? charts[p].rows[row] : 0;
  }
  r.bonus = static_cast<int16_t>(pl.bonus.load());
  r.multiplier_progress = static_cast<int16_t>(pl.multiplier_progress.load());
  r.multiplier = static_cast<int16_t>(pl.multiplier.load());
  r.rock_meter = static_cast<int16_t>(pl.rock_meter.load());
  r.longest_streak = static_cast<int16_t>(pl.longest_streak.load());
  r.notes_total = static_cast<int16_t>(pl.notes_total.load());
  r.notes_hit = static_cast<int16_t>(pl.notes_hit.load());
  r.phrase_notes_left = static_cast<uint8_t>(pl.phrase_notes_left.load());
  for (int32_t f = 0; f < FRET_BUTTONS; ++f) {
    r.fret_look[f] = static_cast<uint8_t>(pl.fret_look[f]);
    r.fret_light[f] = static_cast<int8_t>(pl.fret_light[f]);
  }
  r.dead_mask = static_cast<uint8_t>(pl.dead_mask);
  r.guitar_muted = static_cast<uint8_t>(pl.guitar_muted.load());
  r.miss_sound = static_cast<uint8_t>(miss_sound.load());
  // A keyboard player's whammy comes from the newest trail sample, other devices' from wah_level.
  const bool keyboard = settings.input_device[p] == INPUT_KEYBOARD;
  r.whammy = static_cast<uint8_t>(keyboard ? pl.whammy_trail[0] : wah_level[p].load());
  r.paused = static_cast<uint8_t>(session.paused.load());
  r.valid = GAME_STATE_VALID;
  r.input_device = static_cast<uint8_t>(settings.input_device[p]);
}

void apply_game_state(GameStateRecord* record) {
  const int32_t p = partner_player();
  PlayerState& pl = players[p];
  GameStateRecord& r = *record;
  if (r.kind != GAME_STATE_KIND || r.valid != GAME_STATE_VALID) {
    // Without a usable record the newest sample is still written, so the partner's whammy holds
    // its last value.
    pl.whammy_trail[0] = partner_whammy;
    return;
  }
  r.kind = 0;  // used: the same scratch record is never applied twice
  // The result is kept for the end: rows are placed relative to this position, so a refused
  // position also skips them.
  const bool position_taken = apply_position(pl, r);
  partner_input_device = r.input_device < INPUT_DEVICE_KINDS ? r.input_device : NO_INPUT_DEVICE;
  apply_frets(p, r);
  apply_phrase(pl, r);
  partner_whammy = r.whammy;
  pl.whammy_trail[0] = partner_whammy;
  apply_sound_and_pause(r);
  apply_scores(pl, r);
  if (position_taken) apply_rows(p, r);
}

namespace {
PartnerRecordSource partner_source;
PartnerRecordWatch partner_watch;
}  // namespace

void set_partner_record_source(PartnerRecordSource source) { partner_source = std::move(source); }
void set_partner_record_watch(PartnerRecordWatch watch) { partner_watch = std::move(watch); }

void send_game_state() {
  // During playback nothing is packed or queued; the source alone supplies records.
  if (partner_source) return;
  pack_game_state(&send_scratch);
  net_queue_state(reinterpret_cast<const uint8_t*>(&send_scratch));
}

void receive_game_state() {
  if (partner_source)
    partner_source(&receive_scratch);
  else
    net_next_state(reinterpret_cast<uint8_t*>(&receive_scratch));
  // Must come before the apply, which zeroes the kind: a record kept afterwards would no longer
  // count as valid.
  if (partner_watch) partner_watch(receive_scratch);
  apply_game_state(&receive_scratch);
}

void exchange_game_state() {
  send_game_state();
  receive_game_state();
}

// The source and watch stay installed; only record contents and the values derived from them are
// reset.
void clear_game_state_buffers() {
  send_scratch = GameStateRecord{};
  receive_scratch = GameStateRecord{};
  partner_whammy = 0;
  partner_input_device = NO_INPUT_DEVICE;
}
