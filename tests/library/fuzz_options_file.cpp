// libFuzzer entry for the options file's loader, built by scripts/fuzz.sh. Bit 0 of byte 0 asks
// for the file's checksum to be put right (so changed fields get past it to their ranges), bit 1
// for the file to be cut or zero-padded to the record's 24 bytes; the rest is the file. The
// start-up load runs from a program folder, then a save and a second load of what it wrote.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "library/options_file.h"
#include "library/save_files.h"
#include "render/renderer.h"
#include "tests/support/temp_folder.h"

// The renderer is not part of this program.
void set_gamma(float) {}

namespace {

constexpr size_t READ_LIMIT = 4096;  // the loader's largest file

bool same(const MoreSettings& a, const MoreSettings& b) {
  return a.window_size == b.window_size && a.audio_offset_ms == b.audio_offset_ms &&
         a.video_offset_ms == b.video_offset_ms;
}

bool in_range(const MoreSettings& s) {
  return s.window_size >= WINDOW_SIZE_DESKTOP && s.window_size <= WINDOW_SIZE_MAX_SCALE &&
         s.audio_offset_ms >= OFFSET_MS_MIN && s.audio_offset_ms <= OFFSET_MS_MAX &&
         s.video_offset_ms >= OFFSET_MS_MIN && s.video_offset_ms <= OFFSET_MS_MAX;
}

// A 24-byte file with the current header gets the checksum of its header and body.
void put_checksum_right(std::vector<uint8_t>& bytes) {
  if (bytes.size() != sizeof(OptionsImage)) return;
  OptionsImage image;
  std::memcpy(&image, bytes.data(), sizeof image);
  const OptionsImage fixed = options_image_of(
      {image.body.window_size, image.body.audio_offset_ms, image.body.video_offset_ms});
  image.checksum = fixed.checksum;
  if (std::memcmp(&image.header, &fixed.header, sizeof image.header) == 0)
    std::memcpy(bytes.data(), &image, sizeof image);
}

// Runs step with folder as the working folder, where the loader and the save look.
template <typename Step>
auto in_folder(const TempFolder& folder, Step step) {
  const int back = open(".", O_RDONLY | O_DIRECTORY);
  if (back < 0 || chdir(folder.path.c_str()) != 0) __builtin_trap();
  const auto result = step();
  if (fchdir(back) != 0) __builtin_trap();
  close(back);
  return result;
}

// Loads the options file in folder; its outcome, and what it left in more_settings.
OptionsRead load_in(const TempFolder& folder) {
  more_settings = {2, 77, -77};  // anything but the defaults: the load must set every field
  return in_folder(folder, load_options_file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TempFolder folder;
  if (size == 0) return 0;
  const uint8_t select = data[0];
  std::vector<uint8_t> bytes(data + 1, data + size);
  if (select & 2) bytes.resize(sizeof(OptionsImage));
  if (select & 1) put_checksum_right(bytes);
  std::remove(folder.file(OPTIONS_FILE_NAME).c_str());
  if (!write_bytes(folder.file(OPTIONS_FILE_NAME), bytes)) __builtin_trap();

  const OptionsRead result = load_in(folder);
  MoreSettings direct{};
  const OptionsRead direct_result = options_from_bytes(bytes.data(), bytes.size(), &direct);
  // Past 4 KB the file is not read at all; below, the file says what the bytes say.
  if (bytes.size() <= READ_LIMIT && result != direct_result) __builtin_trap();
  if (result != OptionsRead::READ && !same(more_settings, MoreSettings{})) __builtin_trap();
  if (!in_range(more_settings)) __builtin_trap();
  if (result == OptionsRead::READ && !same(more_settings, direct)) __builtin_trap();
  // A sound file whose fields were in range is the image of what it gave.
  if (result == OptionsRead::READ) {
    OptionsImage raw;
    std::memcpy(&raw, bytes.data(), sizeof raw);
    const MoreSettings raw_fields{raw.body.window_size, raw.body.audio_offset_ms, raw.body.video_offset_ms};
    const OptionsImage image = options_image_of(more_settings);
    if (same(raw_fields, more_settings) && std::memcmp(&image, bytes.data(), sizeof image) != 0) __builtin_trap();
  }

  // What the game saves from it reads back the same.
  const MoreSettings loaded = more_settings;
  if (in_folder(folder, save_options_file) != 0) __builtin_trap();
  if (load_in(folder) != OptionsRead::READ || !same(more_settings, loaded)) __builtin_trap();
  return 0;
}
