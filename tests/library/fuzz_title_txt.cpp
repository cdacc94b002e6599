// libFuzzer entry for the pack title reading of the songs folder scan, built by
// scripts/fuzz.sh: the input is a pack's title.txt, scanned with one song in the pack.
#include <cstring>

#include "core/game_state.h"
#include "library/song_library.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr char PACK_FOLDER[] = "pack_fuzz";

// A songs folder holding PACK_FOLDER with one song; its title.txt is rewritten per input.
struct SongsFolder {
  TempFolder root;
  std::string title_path;
  SongsFolder() {
    const std::filesystem::path song = root.path / PACK_FOLDER / "song";
    std::filesystem::create_directories(song);
    static const char ini[] = "name=Song\nartist=Band\n";
    if (!write_bytes((song / "song.ini").string(), ini, sizeof ini - 1)) __builtin_trap();
    title_path = (root.path / PACK_FOLDER / "title.txt").string();
    std::snprintf(launch.songs_folder, sizeof launch.songs_folder, "%s", root.folder().c_str());
    launch.path_separator = '/';
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const SongsFolder songs;
  if (!write_bytes(songs.title_path, data, size)) __builtin_trap();
  scan_song_folder(nullptr);
  if (song_count != 1) __builtin_trap();

  // The title: terminated in its field with zeros after it, and either the start of the file's
  // first line (tabs kept, no other control character) or the folder name.
  const char* title = song_table[0].pack_title;
  const size_t n = strnlen(title, PACK_TITLE_SIZE);
  if (n == 0 || n == PACK_TITLE_SIZE) __builtin_trap();
  for (size_t i = n; i < PACK_TITLE_SIZE; ++i)
    if (title[i] != 0) __builtin_trap();
  if (std::strcmp(title, PACK_FOLDER) == 0) return 0;
  if (n > size || std::memcmp(title, data, n) != 0) __builtin_trap();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(title[i]);
    if (c < ' ' && c != '\t') __builtin_trap();
  }
  return 0;
}
