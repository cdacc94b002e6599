// The options file strumdeck_options.dat: the settings of our own that strumdeck.dat has no
// room for, in a small versioned record beside the other save files.
//
// Layout, little-endian: magic "SDOP" (u32), version (u16), body bytes (u16), the body's
// fields (int32 each, in the order of OptionsBody), then a CRC-32 of everything before it.
// A new setting is a new field at the end of the body under the next version; a reader keeps
// each version's body size, so the files of older versions still load and their missing
// fields take their defaults.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr char OPTIONS_FILE_NAME[] = "strumdeck_options.dat";
constexpr uint32_t OPTIONS_MAGIC = 0x504F4453;  // the bytes "SDOP"
constexpr uint16_t OPTIONS_VERSION = 1;

// Window sizes: whole multiples of the game's window, or the desktop's own size.
constexpr int32_t WINDOW_SIZE_DESKTOP = 0;
constexpr int32_t WINDOW_SIZE_MAX_SCALE = 3;

// Audio and video offsets in milliseconds, for the timing calibration.
constexpr int32_t OFFSET_MS_MIN = -300;
constexpr int32_t OFFSET_MS_MAX = 300;

// The settings the file holds; main thread only. The play code reads the offsets from here, as
// the timing calibration (frontend/calibration.h) stores them.
struct MoreSettings {
  int32_t window_size = 1;      // 1, 2, 3 times the game's window, or WINDOW_SIZE_DESKTOP
  // OFFSET_MS_MIN..OFFSET_MS_MAX: from the device taking a sample to the player hearing it, plus
  // the delay of his strum reaching the game.
  int32_t audio_offset_ms = 0;
  // OFFSET_MS_MIN..OFFSET_MS_MAX: from a frame being presented to the player seeing it.
  int32_t video_offset_ms = 0;
};
extern MoreSettings more_settings;

#pragma pack(push, 1)
struct OptionsHeader {
  uint32_t magic;
  uint16_t version;
  uint16_t body_bytes;
};
struct OptionsBody {  // version 1
  int32_t window_size;
  int32_t audio_offset_ms;
  int32_t video_offset_ms;
};
struct OptionsImage {
  OptionsHeader header;
  OptionsBody body;
  uint32_t checksum;  // CRC-32 of header and body
};
#pragma pack(pop)
static_assert(sizeof(OptionsHeader) == 8);
static_assert(sizeof(OptionsImage) == 24);

// How a read went; anything but OPTIONS_READ leaves the defaults.
enum class OptionsRead { READ, MISSING, SHORT, UNKNOWN_VERSION, CORRUPT };

// The defaults, then the file when it is whole and sound; every other outcome prints one
// line. Values out of range are brought into it (an unknown window size gives 1x).
OptionsRead load_options_file();
// Writes more_settings with the save files' atomic whole-file write; 0 written, else -1.
int save_options_file();

// The record's bytes for more_settings, and the reading of such bytes into a record
// (OptionsRead::READ only when they are a sound image); the file functions use them.
OptionsImage options_image_of(const MoreSettings& s);
OptionsRead options_from_bytes(const uint8_t* bytes, size_t length, MoreSettings* out);
