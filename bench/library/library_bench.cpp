// Speed of the songs folder scan (512 songs, no progress frames) and of the full-table sort.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/game_state.h"
#include "library/song_library.h"

namespace {

// Two packs of 256 songs, each song folder with a song.ini like the ones songs ship with.
std::string make_songs_folder() {
  std::string root = (std::filesystem::temp_directory_path() / "sd_library_bench_XXXXXX").string();
  if (!mkdtemp(root.data())) return {};
  root += "/";
  for (int p = 0; p < 2; ++p) {
    std::string pack = root + "pack" + std::to_string(p) + "/";
    std::filesystem::create_directories(pack);
    std::ofstream(pack + "title.txt") << "Pack " << p << "\r\n";
    for (int s = 0; s < 256; ++s) {
      std::string song = pack + "song" + std::to_string(s) + "/";
      std::filesystem::create_directories(song);
      std::ofstream(song + "song.ini") << "[song]\r\ncassettecolor = #111111\r\nname = Song " << s
                                       << "\r\nartist = Band " << p << "\r\nversion = 2\r\n";
    }
  }
  return root;
}

void BM_ScanSongFolder(benchmark::State& state) {
  std::string root = make_songs_folder();
  std::snprintf(launch.songs_folder, sizeof launch.songs_folder, "%s", root.c_str());
  for (auto _ : state) {
    scan_song_folder(nullptr);
    benchmark::DoNotOptimize(song_count);
  }
  if (song_count != SONG_TABLE_SIZE) state.SkipWithError("scan did not fill the table");
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_ScanSongFolder)->Unit(benchmark::kMillisecond);

// A full table of random names in three packs and the loose group; arg 1 starts it in
// reverse display order (the most exchanges).
void BM_SortSongList(benchmark::State& state) {
  static SongEntry start[SONG_TABLE_SIZE];
  std::mt19937 random(3);
  const char* packs[] = {"", "Classics", "Metal Pack", "Rarities"};
  for (SongEntry& e : start) {
    e = {};
    std::snprintf(e.name, sizeof e.name, "Song %08u", static_cast<unsigned>(random()));
    std::snprintf(e.pack_title, sizeof e.pack_title, "%s", packs[random() % 4]);
  }
  if (state.range(0)) {
    std::memcpy(song_table, start, sizeof start);
    sort_song_list(song_table, SONG_TABLE_SIZE);
    for (int i = 0; i < SONG_TABLE_SIZE; ++i) start[i] = song_table[SONG_TABLE_SIZE - 1 - i];
  }
  for (auto _ : state) {
    std::memcpy(song_table, start, sizeof start);
    sort_song_list(song_table, SONG_TABLE_SIZE);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SortSongList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
