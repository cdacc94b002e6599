// The chosen song's preparation: the chart its level names read from notes.mid, once.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "chart/chart.h"
#include "chart/midi_reader.h"
#include "chart/song_preparation.h"
#include "tests/chart/midi_writer.h"
#include "tests/support/temp_folder.h"

namespace {

// The three-fret level plays the part's medium chart, else hard, else expert, else easy, and
// reads notes.mid once: a missing file reports its failure once.
TEST(PrepareSong, ThreeKeysPicksTheChartFromOneRead) {
  struct Case {
    std::vector<uint8_t> base_notes;  // one note at each of these note numbers
    int32_t want_fret_row;            // row of the chosen difficulty's note
  } cases[] = {
      {{60, 72, 84, 96}, 60},  // medium present: at 1 s
      {{60, 84, 96}, 70},      // hard next: at 2 s
      {{60, 96}, 80},          // expert next: at 3 s
      {{60}, 50},              // easy last: at 0 s
  };
  TempFolder temp;
  std::string folder = temp.folder();
  for (const Case& c : cases) {
    MidiEvents notes;
    for (uint8_t n : c.base_notes) {
      // 1000 ticks per second at division 500 and the default tempo; each level its own time.
      uint32_t second = n == 60 ? 0 : n == 72 ? 1 : n == 84 ? 2 : 3;
      put_note(notes, 1000 * second, n, 100);
    }
    ASSERT_TRUE(write_bytes(temp.file("notes.mid"), midi_file(500, {notes})));
    ASSERT_EQ(prepare_song({folder.c_str(), 0, DIFFICULTY_THREE_KEYS, 4}), 0);
    EXPECT_EQ(session.three_key.load(), 1);
    EXPECT_EQ(row_cell(charts[0].rows[c.want_fret_row], 0), CELL_STRUM_HEAD)
        << "first note " << int(c.base_notes.back());
    EXPECT_EQ(players[0].notes_total.load(), 1);
  }

  std::remove(temp.file("notes.mid").c_str());
  testing::internal::CaptureStdout();
  EXPECT_EQ(prepare_song({folder.c_str(), 0, DIFFICULTY_THREE_KEYS, 4}), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "MIDI: open fail\n");
}

// The chart named by the choice (the song selection's, or an online start message's chart
// byte) is loaded whatever the level; an empty one is told apart from a file that reads.
TEST(PrepareSong, LoadsTheChartTheChoiceNamesAndTellsAnEmptyOne) {
  TempFolder temp;
  const std::string folder = temp.folder();
  MidiEvents notes;
  put_note(notes, 1000, 72, 100);  // MEDIUM at 1 s
  put_note(notes, 2000, 84, 100);  // HARD at 2 s
  put_note(notes, 2500, 85, 100);
  ASSERT_TRUE(write_bytes(temp.file("notes.mid"), midi_file(500, {notes})));
  struct Case {
    int32_t difficulty, chart, result, notes;
  } cases[] = {
      {DIFFICULTY_THREE_KEYS, CHART_OF_LEVEL, 0, 1},    // the level's rule: MEDIUM
      {DIFFICULTY_THREE_KEYS, MIDI_HARD, 0, 2},         // the chart byte wins
      {DIFFICULTY_EASY, MIDI_HARD, 0, 2},
      {DIFFICULTY_HARD, MIDI_EXPERT, PREPARE_NO_NOTES, 0},
      {DIFFICULTY_EASY, CHART_OF_LEVEL, PREPARE_NO_NOTES, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prepare_song({folder.c_str(), 0, c.difficulty, 4, c.chart}), c.result) << c.chart;
    EXPECT_EQ(players[0].notes_total.load(), c.notes) << c.chart;
    EXPECT_EQ(session.difficulty.load(), c.difficulty);
  }
}

}  // namespace
