// The per-frame game-state records of an online song: this machine's player sent, the partner's applied.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/game_state.h"
#include "online/link_packets.h"

static_assert(std::endian::native == std::endian::little);

constexpr uint16_t GAME_STATE_KIND = PKT_STATE_RING;
constexpr uint8_t GAME_STATE_VALID = 1;
constexpr int32_t GAME_STATE_ROWS = 3;        // chart rows K-4, K-3 and K-2 of the sender's row K
constexpr int32_t GAME_STATE_FIRST_ROW = -4;  // offset of the first of them from K
constexpr int32_t NO_INPUT_DEVICE = -1;       // partner_input_device before a record, or out of range

#pragma pack(push, 1)
// One frame of a player's state as it travels, little-endian. Four of them make a state ring.
struct GameStateRecord {
  uint16_t header;  // 0; the ring's checksum in a ring's first record
  uint16_t kind;    // GAME_STATE_KIND
  int32_t chart_row;
  int32_t chart_row_frac;
  int32_t score;
  int32_t phrase_index;
  uint16_t rows[GAME_STATE_ROWS];  // the judged chart rows K-4..K-2, 0 outside the chart
  int16_t bonus;                   // the fields below carry the low 16 bits of the player's value
  int16_t multiplier_progress;
  int16_t multiplier;
  int16_t rock_meter;
  int16_t longest_streak;
  int16_t notes_total;
  int16_t notes_hit;
  uint8_t phrase_notes_left;
  uint8_t fret_look[FRET_BUTTONS];
  int8_t fret_light[FRET_BUTTONS];
  uint8_t dead_mask;
  uint8_t guitar_muted;
  uint8_t miss_sound;     // the sender's miss_sound request byte
  uint8_t whammy;         // the sender's newest whammy sample
  uint8_t paused;         // the sender's session.paused
  uint8_t valid;          // GAME_STATE_VALID
  uint8_t input_device;   // the sender's settings.input_device
  uint8_t unused[6];
};
#pragma pack(pop)

static_assert(sizeof(GameStateRecord) == STATE_RECORD_SIZE);
static_assert(offsetof(GameStateRecord, header) == 0);
static_assert(offsetof(GameStateRecord, kind) == 2);
static_assert(offsetof(GameStateRecord, chart_row) == 4);
static_assert(offsetof(GameStateRecord, chart_row_frac) == 8);
static_assert(offsetof(GameStateRecord, score) == 12);
static_assert(offsetof(GameStateRecord, phrase_index) == 16);
static_assert(offsetof(GameStateRecord, rows) == 20);
static_assert(offsetof(GameStateRecord, bonus) == 26);
static_assert(offsetof(GameStateRecord, multiplier_progress) == 28);
static_assert(offsetof(GameStateRecord, multiplier) == 30);
static_assert(offsetof(GameStateRecord, rock_meter) == 32);
static_assert(offsetof(GameStateRecord, longest_streak) == 34);
static_assert(offsetof(GameStateRecord, notes_total) == 36);
static_assert(offsetof(GameStateRecord, notes_hit) == 38);
static_assert(offsetof(GameStateRecord, phrase_notes_left) == 40);
static_assert(offsetof(GameStateRecord, fret_look) == 41);
static_assert(offsetof(GameStateRecord, fret_light) == 46);
static_assert(offsetof(GameStateRecord, dead_mask) == 51);
static_assert(offsetof(GameStateRecord, guitar_muted) == 52);
static_assert(offsetof(GameStateRecord, miss_sound) == 53);
static_assert(offsetof(GameStateRecord, whammy) == 54);
static_assert(offsetof(GameStateRecord, paused) == 55);
static_assert(offsetof(GameStateRecord, valid) == 56);
static_assert(offsetof(GameStateRecord, input_device) == 57);
static_assert(offsetof(GameStateRecord, unused) == 58);

// Receiving side; main thread only. The last whammy byte received, repeated into the partner's
// whammy history while no record arrives, and the partner's input device (0..4, else
// NO_INPUT_DEVICE) for the play screen's label.
extern int32_t partner_whammy;
extern int32_t partner_input_device;

// The player this machine judges online (0 on the server, 1 on the client), and the other.
int32_t own_player();
int32_t partner_player();

// Fills record from this machine's player, as send_game_state sends it.
void pack_game_state(GameStateRecord* record);
// Writes a received record into the partner player. Every field is checked first: a record of
// another kind or not valid only repeats partner_whammy; a position outside the chart is not
// taken, and its rows are written only where K-4..K-2 lie inside the chart; a phrase index
// outside the phrase table, a miss sound other than 0..2 and an input device other than 0..4
// are not taken; fret lights are clamped to 0..FRET_LIGHT_FRAMES and fret looks keep only
// their held and lit bits.
void apply_game_state(GameStateRecord* record);

// Packs this machine's player and queues the record for the link (main thread, each frame of
// an online song after the own player's judging, and at the song's end).
void send_game_state();
// Takes the partner's next record from the link and applies it (main thread, each online frame).
void receive_game_state();
// send_game_state, then receive_game_state: the exchange of the song's end.
void exchange_game_state();
// A recorded online run played back stands in for the link: receive_game_state takes the
// partner's records from the source and send_game_state sends nothing; empty, the link again.
using PartnerRecordSource = std::function<void(GameStateRecord* record)>;
void set_partner_record_source(PartnerRecordSource source);
// Sees each record receive_game_state takes, before it is applied (a recording keeps it); empty, none.
using PartnerRecordWatch = std::function<void(const GameStateRecord& record)>;
void set_partner_record_watch(PartnerRecordWatch watch);

// Clears the send and receive scratch records (before and after each song).
void clear_game_state_buffers();
