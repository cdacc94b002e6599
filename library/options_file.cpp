// Reading and writing strumdeck_options.dat, with its checks and the ranges of its fields.
#include "library/options_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "library/crc32.h"
#include "library/save_files.h"

// Holds the extra settings in more_settings and moves them to and from a checksummed record on
// disk. Saving builds the image with options_image_of and hands it whole to write_file. Loading
// sets the defaults, reads the bytes and lets options_from_bytes check them and bring the values
// into range. Parsing fills a separate record, which replaces the defaults only when every check
// has passed.
MoreSettings more_settings;

namespace {

// The largest file read: any bigger one is not ours.
constexpr int32_t OPTIONS_READ_LIMIT = 4096;

// Body bytes of each version, index = version.
constexpr uint16_t BODY_BYTES_OF_VERSION[OPTIONS_VERSION + 1] = {0, sizeof(OptionsBody)};

int32_t sound_window_size(int32_t size) {
  // Sizes 0 to 3 pass. Others give 1 rather than the nearest limit, so -1 does not turn into the
  // desktop size.
  return size >= WINDOW_SIZE_DESKTOP && size <= WINDOW_SIZE_MAX_SCALE ? size : 1;
}

int32_t sound_offset(int32_t ms) { return std::clamp(ms, OFFSET_MS_MIN, OFFSET_MS_MAX); }

const char* read_problem(OptionsRead result) {
  switch (result) {
    case OptionsRead::MISSING: return "missing";
    case OptionsRead::SHORT: return "short";
    case OptionsRead::UNKNOWN_VERSION: return "of an unknown version";
    default: return "corrupt";
  }
}

}  // namespace

OptionsImage options_image_of(const MoreSettings& s) {
  OptionsImage image{};
  image.header = {OPTIONS_MAGIC, OPTIONS_VERSION, sizeof(OptionsBody)};
  image.body = {s.window_size, s.audio_offset_ms, s.video_offset_ms};
  // Covers the first 20 of the 24 packed bytes, so header and body must be filled before this.
  image.checksum = crc32_of(reinterpret_cast<const uint8_t*>(&image), offsetof(OptionsImage, checksum));
  return image;
}

OptionsRead options_from_bytes(const uint8_t* bytes, size_t length, MoreSettings* out) {
  OptionsHeader header;
  if (length < sizeof header) return OptionsRead::SHORT;
  std::memcpy(&header, bytes, sizeof header);
  if (header.magic != OPTIONS_MAGIC) return OptionsRead::CORRUPT;
  // This also keeps the version inside BODY_BYTES_OF_VERSION, which it indexes below.
  if (header.version == 0 || header.version > OPTIONS_VERSION) return OptionsRead::UNKNOWN_VERSION;
  // For version 1 this is 8 + 12 + 4 = 24 bytes.
  const size_t whole = sizeof header + header.body_bytes + sizeof(uint32_t);
  // Tested before the length, so a wrong size field reads as CORRUPT and not as SHORT.
  if (header.body_bytes != BODY_BYTES_OF_VERSION[header.version]) return OptionsRead::CORRUPT;
  if (length < whole) return OptionsRead::SHORT;
  if (length > whole) return OptionsRead::CORRUPT;
  uint32_t checksum;
  std::memcpy(&checksum, bytes + whole - sizeof checksum, sizeof checksum);
  // The last check that can fail; *out is written only after it.
  if (checksum != crc32_of(bytes, whole - sizeof checksum)) return OptionsRead::CORRUPT;
  OptionsBody body;
  std::memcpy(&body, bytes + sizeof header, sizeof body);
  out->window_size = sound_window_size(body.window_size);
  out->audio_offset_ms = sound_offset(body.audio_offset_ms);
  out->video_offset_ms = sound_offset(body.video_offset_ms);
  return OptionsRead::READ;
}

OptionsRead load_options_file() {
  more_settings = MoreSettings{};
  static uint8_t bytes[OPTIONS_READ_LIMIT];
  // Goes in as the buffer's size and is used afterwards as the number of bytes read.
  int32_t length = OPTIONS_READ_LIMIT;
  const int status = read_file(OPTIONS_FILE_NAME, bytes, &length);
  OptionsRead result = OptionsRead::CORRUPT;
  // Only -1 means missing; another non-zero status leaves the result at CORRUPT.
  if (status == -1) {
    result = OptionsRead::MISSING;
  } else if (status == 0) {
    MoreSettings read;
    result = options_from_bytes(bytes, static_cast<size_t>(length), &read);
    if (result == OptionsRead::READ) more_settings = read;
  }
  if (result != OptionsRead::READ)
    std::printf("%s: %s, default options used\n", OPTIONS_FILE_NAME, read_problem(result));
  return result;
}

int save_options_file() {
  const OptionsImage image = options_image_of(more_settings);
  return write_file(OPTIONS_FILE_NAME, &image, sizeof image) == 0 ? 0 : -1;
}
