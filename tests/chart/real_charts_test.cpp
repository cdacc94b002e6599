// Tests against the real charts of the fixture songs, when they are present.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/chart/chart_test_support.h"

namespace {

namespace fs = std::filesystem;

// Checks the MIDI reader against whole songs, with a second and simpler note counter as the
// reference. For each path from fixture_charts the test scans for difficulties, then reads each
// level from cleared state and compares both players' note totals with count_note_starts before it
// builds the chart. Without fixture songs the list is empty and the test is skipped.
std::vector<std::string> fixture_charts() {
  std::vector<std::string> out;
  const fs::path root = STRUMDECK_SOURCE_DIR "/../shared/fixtures/songs";
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return out;
  for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
    if (entry.is_regular_file() && entry.path().filename() == "notes.mid")
      out.push_back(entry.path().string());
  }
  return out;
}

// Counts the notes of base..base+4 in the first track chunk, walking the events one by one: a
// note end closes the last start of its note, and an end with no start open adds nothing.
// Only for well-formed files.
int32_t count_notes(const std::vector<uint8_t>& d, int32_t base) {
  size_t header_end = 8 + ((size_t(d[4]) << 24) | (d[5] << 16) | (d[6] << 8) | d[7]);
  size_t p = header_end + 8;
  size_t end = p + ((size_t(d[p - 4]) << 24) | (d[p - 3] << 16) | (d[p - 2] << 8) | d[p - 1]);
  auto number = [&] {
    size_t v = 0;
    while (d[p] & 0x80) v = (v << 7) | (d[p++] & 0x7F);
    return (v << 7) | d[p++];
  };
  int32_t count = 0;
  bool open[5] = {};
  uint8_t status = 0;
  while (p < end) {
    number();
    if (d[p] == 0xFF) {
      p += 2;
      p += number();
      continue;
    }
    if (d[p] == 0xF0 || d[p] == 0xF7) {
      p++;
      p += number();
      continue;
    }
    if (d[p] & 0x80) status = d[p++];
    int32_t kind = status >> 4;
    if (kind == 0xC || kind == 0xD) {
      p += 1;
      continue;
    }
    if ((kind == 0x8 || kind == 0x9) && d[p] >= base && d[p] < base + 5) {
      bool& started = open[d[p] - base];
      if (kind == 0x9 && d[p + 1] > 0) {
        started = true;
      } else if (started) {
        started = false;
        count++;
      }
    }
    p += 2;
  }
  return count;
}

TEST(RealCharts, ScanFindsFourDifficultiesAndBuildsCountEveryNote) {
  const std::vector<std::string> paths = fixture_charts();
  if (paths.empty()) GTEST_SKIP() << "fixture songs not present";
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GT(file.size(), 22u);
    clear_chart_state();
    EXPECT_EQ(read_midi_notes(path.c_str(), MIDI_SCAN), 0x00F);
    struct Level {
      int32_t bit;
      int32_t base;
    };
    for (Level level : {Level{MIDI_EASY, 60}, Level{MIDI_MEDIUM, 72}, Level{MIDI_HARD, 84},
                        Level{MIDI_EXPERT, 96}}) {
      SCOPED_TRACE(level.bit);
      clear_chart_state();
      ASSERT_EQ(read_midi_notes(path.c_str(), level.bit), 0);
      const int32_t expected = count_notes(file, level.base);
      EXPECT_GT(expected, 0);
      EXPECT_EQ(players[0].notes_total.load(), expected);
      EXPECT_EQ(players[1].notes_total.load(), expected);
      EXPECT_GT(chart_end_row.load(), 50);
      build_chart();
      EXPECT_NE(charts[0].phrases[0][0], PHRASE_END);  // every real song is long enough
    }
  }
}

}  // namespace
