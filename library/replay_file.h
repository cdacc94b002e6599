// Replay files: one run's song, choices and every play frame's song position and input record,
// in a small versioned file beside the save files, written with their atomic whole-file write.
//
// Layout, little-endian, packed: ReplayHeader (version 1 ends before phrase_seed, version 2 before
// online), then frame_count ReplayFrame records, then one ReplayResults; from version 2 each
// player's last multiplier (int32) and the rock meter traces (int32, player 1's, then player 2's,
// replay_trace_length(frame_count) each); from version 3 the partner's records of an online run
// (uint32 count, then that many ReplayPartnerRecord in frame order); then a CRC-32 of everything
// before it. A reader checks the magic, the version and the sizes before it reads a
// frame, and the checksum before it keeps any of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t REPLAY_MAGIC = 0x50524453;  // the bytes "SDRP"
constexpr uint16_t REPLAY_VERSION = 3;   // versions 1 (no multipliers, no meter traces) and 2 (offline only) still read
constexpr uint16_t REPLAY_VERSION_TRACED = 2;  // the first version with multipliers and meter traces
constexpr uint16_t REPLAY_VERSION_ONLINE = 3;  // the first version with online runs and the partner's records
constexpr char REPLAY_WRITER[] = "strumdeck 1";  // the game version the header names
constexpr uint32_t REPLAY_FRAMES_MAX = 1u << 22;  // 23 hours of 20 ms frames
constexpr const char* REPLAY_FOLDER = "replays";
constexpr int32_t REPLAYS_KEPT = 20;              // the newest runs kept besides the hall of fame's
constexpr uint32_t REPLAY_METER_FRAMES = 100;     // the rock meter is traced before every this many frames
constexpr int32_t REPLAY_PLAYERS = 2;
constexpr uint32_t REPLAY_STATE_RECORD_BYTES = 64;  // one game-state record as the link carries it
// The partner's records a run may hold: one each play frame, and those of the song's end.
constexpr uint32_t REPLAY_PARTNER_RECORDS_MAX = 2 * REPLAY_FRAMES_MAX;

#pragma pack(push, 1)
struct ReplayHeader {
  uint32_t magic;
  uint16_t version;
  uint16_t header_bytes;  // sizeof(ReplayHeader) of the version
  char writer[16];        // REPLAY_WRITER of the program that wrote it
  char folder[256];       // the song folder, with its trailing separator
  char name[64];
  char artist[64];
  int32_t difficulty;     // 0..4
  int32_t rhythm_part;    // 0 or 1
  int32_t two_players;    // 0 or 1
  int32_t cooperative;    // 0 or 1
  int32_t speed_quarters; // 3 or 4
  int32_t devices[2];     // input devices 0..4 (or another value: that player pressed nothing)
  int32_t left_handed[2];
  int32_t audio_offset_ms;
  int32_t video_offset_ms;
  int32_t chart_delay_ms;
  uint32_t frame_count;
  // Version 2 on (a version-1 header ends before it): the bonus phrases' generator as the song's
  // chart was built from it, 0..65535.
  int32_t phrase_seed;
  // Version 3 on (version 1 and 2 headers end before it): 1 for a run played online, when
  // judged_player (0 or 1) was the one player this machine judged; 0 and 0 offline.
  int32_t online;
  int32_t judged_player;
};
// One player's controls in a frame, as the judge took them.
struct ReplayControls {
  uint8_t read;
  int8_t device;
  uint16_t unused;
  uint32_t pressed;
  uint32_t held;
  int32_t whammy;
};
struct ReplayFrame {
  int32_t song_ms;        // the song time the frame used
  int32_t audio_level;
  int32_t frac_offset[2];
  ReplayControls controls[2];
};
struct ReplayPlayerResult {
  int32_t score;
  int32_t notes_hit;
  int32_t longest_streak;
  int32_t stars;
};
struct ReplayResults {
  ReplayPlayerResult players[2];
};
// A game-state record of the partner as this machine applied it: in the update step of play
// frame `frame`, or after the play loop (the song's end exchange) when frame is frame_count.
struct ReplayPartnerRecord {
  uint32_t frame;
  uint8_t record[REPLAY_STATE_RECORD_BYTES];
};
#pragma pack(pop)
static_assert(sizeof(ReplayHeader) == 472);
constexpr uint16_t REPLAY_HEADER_V1_BYTES = offsetof(ReplayHeader, phrase_seed);
constexpr uint16_t REPLAY_HEADER_V2_BYTES = offsetof(ReplayHeader, online);
static_assert(REPLAY_HEADER_V1_BYTES == 460 && REPLAY_HEADER_V2_BYTES == 464);
static_assert(sizeof(ReplayPartnerRecord) == 68);
static_assert(sizeof(ReplayFrame) == 48);
static_assert(sizeof(ReplayResults) == 32);

struct Replay {
  ReplayHeader header{};  // its version says the layout the replay is written in
  std::vector<ReplayFrame> frames;
  ReplayResults results{};
  // From version 2 (zero and empty in a version-1 file): each player's multiplier at the end,
  // and the rock meter before frames 0, REPLAY_METER_FRAMES, 2 * REPLAY_METER_FRAMES, ...
  int32_t multiplier[REPLAY_PLAYERS] = {};
  std::vector<int32_t> meter_trace[REPLAY_PLAYERS];
  // From version 3 (empty before, and offline): the partner's records in the order applied.
  std::vector<ReplayPartnerRecord> partner_records;
};

// The meter readings a traced replay of frame_count frames holds for each player.
constexpr uint32_t replay_trace_length(uint32_t frame_count) {
  return (frame_count + REPLAY_METER_FRAMES - 1) / REPLAY_METER_FRAMES;
}

// How a read went; anything but READ keeps nothing.
enum class ReplayRead { READ, MISSING, TRUNCATED, FOREIGN, CORRUPT };

// A header for the current version with the magic, sizes and writer filled in.
ReplayHeader new_replay_header();
// The file's bytes for a replay in its header's version (frame_count follows frames; each meter
// trace is cut or filled with zeros to the frames' length).
std::vector<uint8_t> replay_bytes(const Replay& replay);
// Reads bytes into *out when they are a whole, sound replay of a known version.
ReplayRead replay_from_bytes(const uint8_t* bytes, size_t length, Replay* out);
// One line saying why a file was refused, naming it.
std::string replay_refusal(const std::string& path, ReplayRead read);

// Writes the replay with the save files' atomic whole-file write; 0 written, else -1.
int write_replay_file(const std::string& path, const Replay& replay);
// Reads the file; anything but READ printed as one line.
ReplayRead load_replay_file(const std::string& path, Replay* out);

// The check of a run's figures (results, multipliers and meter traces in `played`) against the
// recorded replay's, for its first `players` players, as one line: "recorded match", or
// "recorded differ " and each difference as "player1 score 1200 (recorded 1180)", joined by
// ", " (a meter trace by its first differing reading). A version-1 replay is checked on its
// results alone.
std::string replay_check_line(const Replay& recorded, const Replay& played, int32_t players);
