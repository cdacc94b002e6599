// libFuzzer entry for song.ini reading, built by scripts/fuzz.sh: the input is the whole file,
// read into a fresh song table entry.
#include <cstring>

#include "library/song_library.h"
#include "tests/support/temp_folder.h"

namespace {

// A text of the table: terminated inside its field, zero after the terminator, and free of
// the control characters that end a line.
void require_clean_text(const char* field, size_t size) {
  const size_t n = strnlen(field, size);
  if (n == size) __builtin_trap();
  for (size_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(field[i]) < ' ') __builtin_trap();
  for (size_t i = n; i < size; ++i)
    if (field[i] != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TempFolder folder;
  static const std::string path = folder.file("song.ini");
  if (!write_bytes(path, data, size)) __builtin_trap();

  // The scan zeroes an entry before reading into it; the fields the reader does not own carry
  // a pattern that must survive.
  SongEntry entry;
  std::memset(&entry, 0, sizeof entry);
  std::memset(entry.folder, 0x5A, sizeof entry.folder);
  std::memset(entry.pack_title, 0xA5, sizeof entry.pack_title);
  if (read_song_ini(path.c_str(), &entry) != 0) __builtin_trap();
  require_clean_text(entry.name, sizeof entry.name);
  require_clean_text(entry.artist, sizeof entry.artist);
  for (unsigned char c : entry.folder)
    if (c != 0x5A) __builtin_trap();
  for (unsigned char c : entry.pack_title)
    if (c != 0xA5) __builtin_trap();
  return 0;
}
