// Replay files: one run's song, choices and every play frame's song position and input record,
// in a small versioned file beside the save files, written with their atomic whole-file write.
//
// Layout, little-endian, packed: ReplayHeader, then frame_count ReplayFrame records, then one
// ReplayResults, then a CRC-32 of everything before it. A reader checks the magic, the version
// and the sizes before it reads a frame, and the checksum before it keeps any of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t REPLAY_MAGIC = 0x50524453;  // the bytes "SDRP"
constexpr uint16_t REPLAY_VERSION = 1;
constexpr char REPLAY_WRITER[] = "strumdeck 1";  // the game version the header names
constexpr uint32_t REPLAY_FRAMES_MAX = 1u << 22;  // 23 hours of 20 ms frames
constexpr const char* REPLAY_FOLDER = "replays";
constexpr int32_t REPLAYS_KEPT = 20;              // the newest runs kept besides the hall of fame's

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
#pragma pack(pop)
static_assert(sizeof(ReplayHeader) == 460);
static_assert(sizeof(ReplayFrame) == 48);
static_assert(sizeof(ReplayResults) == 32);

struct Replay {
  ReplayHeader header{};
  std::vector<ReplayFrame> frames;
  ReplayResults results{};
};

// How a read went; anything but READ keeps nothing.
enum class ReplayRead { READ, MISSING, TRUNCATED, FOREIGN, CORRUPT };

// A header for the current version with the magic, sizes and writer filled in.
ReplayHeader new_replay_header();
// The file's bytes for a replay (frame_count follows frames).
std::vector<uint8_t> replay_bytes(const Replay& replay);
// Reads bytes into *out when they are a whole, sound replay of a known version.
ReplayRead replay_from_bytes(const uint8_t* bytes, size_t length, Replay* out);
// One line saying why a file was refused, naming it.
std::string replay_refusal(const std::string& path, ReplayRead read);

// Writes the replay with the save files' atomic whole-file write; 0 written, else -1.
int write_replay_file(const std::string& path, const Replay& replay);
// Reads the file; anything but READ printed as one line.
ReplayRead load_replay_file(const std::string& path, Replay* out);
