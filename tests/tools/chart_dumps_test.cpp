// Chart dumps of the demo songs and the fixture songs, held against digests recorded before the
// reader learnt to choose tracks by name: a file without instrument names reads as it always did.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "chart/chart.h"
#include "chart/midi_reader.h"
#include "core/game_state.h"
#include "tests/chart/chart_test_support.h"
#include "tests/support/named_tracks_layout.h"

namespace {

namespace fs = std::filesystem;

// FNV-1a, 64 bits.
struct Digest {
  uint64_t value = 0xcbf29ce484222325ull;
  void add(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 0x100000001b3ull;
  }
  void add_word(int32_t w) { add(&w, sizeof w); }
};

struct Style {
  int32_t rhythm, two_players, cooperative;
};
constexpr Style STYLES[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {1, 1, 1}, {0, 1, 0}, {1, 1, 0}};
constexpr int32_t BUILDS[] = {MIDI_SCAN, MIDI_EASY, MIDI_MEDIUM, MIDI_HARD, MIDI_EXPERT};

// Everything a read leaves behind, for every style and every build of one file: rows, half-row
// flags, note counts, end row, tempo marks, the part mask and the part the session keeps.
uint64_t dump_digest(const std::string& path) {
  Digest d;
  for (Style s : STYLES) {
    for (int32_t build : BUILDS) {
      clear_chart_state();
      session.rhythm_part = s.rhythm;
      session.two_players = s.two_players;
      session.cooperative = s.cooperative;
      d.add_word(read_midi_notes(path.c_str(), build));
      d.add_word(session.rhythm_part.load());
      d.add_word(chart_part_mask);
      d.add_word(chart_end_row.load());
      d.add_word(tempo_mark_last);
      d.add(tempo_marks, sizeof(TempoMark) * size_t(tempo_mark_last + 1));
      for (int p = 0; p < PLAYER_COUNT; ++p) {
        d.add_word(players[p].notes_total.load());
        d.add(charts[p].rows, sizeof charts[p].rows);
        d.add(charts[p].half_row, sizeof charts[p].half_row);
      }
    }
  }
  return d.value;
}

uint64_t file_digest(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  Digest d;
  d.add(bytes.data(), bytes.size());
  return d.value;
}

// The recorded digests: file digest -> dump digest.
std::map<uint64_t, uint64_t> recorded_dumps() {
  std::map<uint64_t, uint64_t> out;
  std::ifstream in(STRUMDECK_SOURCE_DIR "/tests/tools/chart_dump_digests.txt");
  std::string line;
  while (std::getline(in, line)) {
    unsigned long long file = 0, dump = 0;
    if (std::sscanf(line.c_str(), "%llx %llx", &file, &dump) == 2) out[file] = dump;
  }
  return out;
}

std::vector<std::string> charts_below(const fs::path& root) {
  std::vector<std::string> out;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return out;
  for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
    if (entry.is_regular_file() && entry.path().filename() == "notes.mid")
      out.push_back(entry.path().string());
  }
  return out;
}

void expect_recorded(const std::vector<std::string>& paths) {
  const std::map<uint64_t, uint64_t> recorded = recorded_dumps();
  ASSERT_FALSE(recorded.empty());
  for (const std::string& path : paths) {
    const uint64_t file = file_digest(path);
    char line[64];
    std::snprintf(line, sizeof line, "%016llx %016llx", (unsigned long long)file,
                  (unsigned long long)dump_digest(path));
    auto it = recorded.find(file);
    if (it == recorded.end()) {
      ADD_FAILURE() << "no recorded dump for " << path << ": " << line;
      continue;
    }
    char want[64];
    std::snprintf(want, sizeof want, "%016llx %016llx", (unsigned long long)file,
                  (unsigned long long)it->second);
    EXPECT_STREQ(line, want) << path;
  }
}

// The demo songs written by position (the one in the other games' layout names its tracks).
TEST(ChartDumps, DemoSongsWithoutNamesReadAsRecorded) {
  std::vector<std::string> by_position;
  for (const std::string& path : charts_below(STRUMDECK_DEMO_SONGS_DIR)) {
    if (path.find("named_tracks") == std::string::npos) by_position.push_back(path);
  }
  ASSERT_EQ(by_position.size(), 3u);
  expect_recorded(by_position);
}

// The band-split demo song is the shuffle's arrangement with its tracks named and reordered
// among a drum track (on the EXPERT range) and text tracks: it reads as the shuffle does.
TEST(ChartDumps, NamedTracksReadAsTheSameChartsByPosition) {
  const std::string demo = STRUMDECK_DEMO_SONGS_DIR;
  EXPECT_EQ(dump_digest(demo + "/named_tracks_shuffle/notes.mid"), dump_digest(demo + "/open_road_shuffle/notes.mid"));
  EXPECT_NE(file_digest(demo + "/named_tracks_shuffle/notes.mid"), file_digest(demo + "/open_road_shuffle/notes.mid"));
}

TEST(ChartDumps, FixtureSongsReadAsRecorded) {
  const std::vector<std::string> paths = charts_below(STRUMDECK_SOURCE_DIR "/../shared/fixtures/songs");
  if (paths.empty()) GTEST_SKIP() << "fixture songs not present";
  expect_recorded(paths);
}

// A fixture song's chart made over by hand as other games lay it out: its one track (tempo map
// and lead) named "PART GUITAR", with a drum track of EASY and EXPERT notes and a text track
// after it. It reads as the fixture does, every part and style: by position the drum track
// would be a second lead.
TEST(ChartDumps, FixtureSongWithNamedTracksReadsAsItDid) {
  const std::vector<std::string> paths = charts_below(STRUMDECK_SOURCE_DIR "/../shared/fixtures/songs");
  if (paths.empty()) GTEST_SKIP() << "fixture songs not present";
  std::ifstream in(paths.front(), std::ios::binary);
  std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  ASSERT_GT(file.size(), 22u);
  const auto be32 = [&](size_t at) {
    return (uint32_t(file[at]) << 24) | (uint32_t(file[at + 1]) << 16) | (uint32_t(file[at + 2]) << 8) | file[at + 3];
  };
  const size_t track = 8 + be32(4);
  ASSERT_EQ(std::memcmp(file.data() + track, "MTrk", 4), 0);
  const uint32_t length = be32(track + 4);
  ASSERT_LE(track + 8 + length, file.size());
  const std::string name = "PART GUITAR";
  std::vector<uint8_t> out(file.begin(), file.begin() + std::ptrdiff_t(track));
  out[10] = 0;
  out[11] = 3;  // three tracks
  const uint32_t renamed = length + 4 + uint32_t(name.size());
  out.insert(out.end(), {'M', 'T', 'r', 'k', uint8_t(renamed >> 24), uint8_t(renamed >> 16), uint8_t(renamed >> 8),
                         uint8_t(renamed), 0x00, 0xFF, 0x03, uint8_t(name.size())});
  out.insert(out.end(), name.begin(), name.end());
  out.insert(out.end(), file.begin() + std::ptrdiff_t(track + 8), file.begin() + std::ptrdiff_t(track + 8 + length));
  std::vector<uint8_t> drums = {0x00, 0xFF, 0x03, 10, 'P', 'A', 'R', 'T', ' ', 'D', 'R', 'U', 'M', 'S'};
  for (uint8_t fret = 0; fret < 5; ++fret) {
    drums.insert(drums.end(), {0x83, 0x60, 0x90, uint8_t(96 + fret), 100, 0x60, 0x80, uint8_t(96 + fret), 0});
    drums.insert(drums.end(), {0x00, 0x90, uint8_t(60 + fret), 100, 0x60, 0x80, uint8_t(60 + fret), 0});
  }
  const std::vector<uint8_t> events = {0x00, 0xFF, 0x03, 6, 'E', 'V', 'E', 'N', 'T', 'S', 0x00, 0xFF, 0x01, 5, '[', 'e', 'n', 'd', ']'};
  for (std::vector<uint8_t> data : {drums, events}) {
    data.insert(data.end(), {0x00, 0xFF, 0x2F, 0x00});
    const uint32_t n = uint32_t(data.size());
    out.insert(out.end(), {'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    out.insert(out.end(), data.begin(), data.end());
  }
  const fs::path made = fs::temp_directory_path() / ("strumdeck-named-fixture-" + std::to_string(getpid()) + ".mid");
  {
    std::ofstream write(made, std::ios::binary);
    write.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  }
  EXPECT_EQ(dump_digest(made.string()), dump_digest(paths.front()));
  std::error_code ignored;
  fs::remove(made, ignored);
}

// A fixture song's chart made over as other games lay theirs out: the tempo map alone in the
// first track, a drum track (on the EXPERT and EASY ranges) and a text track, then its notes
// as "PART GUITAR". It reads as the fixture does, every part and style.
TEST(ChartDumps, FixtureSongMadeOverByNameReadsAsItDid) {
  const fs::path fixture = STRUMDECK_SOURCE_DIR "/../shared/fixtures/songs/pack-muldjord/chaos_god/notes.mid";
  if (!fs::exists(fixture)) GTEST_SKIP() << "fixture songs not present";
  std::ifstream in(fixture, std::ios::binary);
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  const std::vector<uint8_t> made = named_tracks_layout(file, {});
  ASSERT_FALSE(made.empty());
  const fs::path written = fs::temp_directory_path() / ("strumdeck-made-over-" + std::to_string(getpid()) + ".mid");
  {
    std::ofstream write(written, std::ios::binary);
    write.write(reinterpret_cast<const char*>(made.data()), std::streamsize(made.size()));
  }
  EXPECT_EQ(dump_digest(written.string()), dump_digest(fixture.string()));
  std::error_code ignored;
  fs::remove(written, ignored);
}

}  // namespace
