// The scripted player's own chart reading, song list order and scoring rules, on the game's
// documented cases, without a window: a fault here would make every real run mis-predict.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/chart/midi_writer.h"
#include "tests/player/chart_model.h"
#include "tests/player/menu_route.h"
#include "tests/player/note_plan.h"
#include "tests/player/score_rules.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

PartRows rows_from(const std::vector<std::string>& written) {
  PartRows p;
  for (const std::string& row : written) {
    RowCells cells{};
    for (int f = 0; f < FRETS; ++f) cells[f] = static_cast<uint8_t>(row[f] - '0');
    p.cells.push_back(cells);
  }
  p.last_row = static_cast<int32_t>(written.size());
  return p;
}

TEST(PlayerChart, HeadsRightAfterAnotherFretsHeadAreHoldHeads) {
  // Rows 70000 70000 07000 77000 00700 00000 73000 37000: row 4 (fret 3) and row 7 (fret 2)
  // become hold heads; the rest stay strum heads.
  PhraseSeed seed;
  const PartChart chart =
      build_part(rows_from({"70000", "70000", "07000", "77000", "00700", "00000", "73000", "37000"}), 8, seed);
  ASSERT_EQ(chart.heads.size(), 7u);
  const int32_t hold_rows[] = {4, 7};
  for (const HeadRow& h : chart.heads) {
    const bool hold = h.row == hold_rows[0] || h.row == hold_rows[1];
    EXPECT_EQ(h.strum, !hold) << "row " << h.row;
  }
  EXPECT_EQ(chart.heads[5].sustain_end[1], -1);  // row 6's fret 2 is a body without a head of its own
}

TEST(PlayerChart, PhrasesStartThirtySecondsApartAndNotNearTheEnd) {
  // A strum head every 10 rows from row 0, frets 1 and 3 by turns: phrases at rows 120 and 420.
  std::vector<std::string> rows(700, "00000");
  for (int r = 0; r < 700; r += 10) rows[r] = (r / 10) % 2 ? "00700" : "70000";
  PhraseSeed seed;
  const PartChart chart = build_part(rows_from(rows), 691, seed);
  EXPECT_EQ(chart.phrases, 2);
  EXPECT_EQ(seed.next(), 18155) << "two values drawn before: 56211 and 3282, then this one";
}

TEST(PlayerMidi, TimesFollowTempoAndMetronomeAndSustainsNeedTwoRows) {
  constexpr uint16_t DIVISION = 480;  // 500 ms per quarter by default: 480 ticks = 500 ms
  MidiEvents tempo, lead;
  put_time_signature(tempo, 960, 36);  // from 1000 ms on, times stretch by 36 / 24
  put_note(lead, 480, 96, 144);        // 500 ms, 150 ms long: a head only
  put_note(lead, 1920, 97, 240);       // 1000 + 1.5 x 1000 = 2500 ms, 375 ms long: three rows
  TempFolder folder;
  ASSERT_TRUE(write_bytes(folder.file("notes.mid"), midi_file(DIVISION, {tempo, lead})));
  const MidiNotes notes = read_midi_notes(folder.file("notes.mid"), 0x3);
  ASSERT_EQ(notes.notes.size(), 2u);
  EXPECT_EQ(notes.notes[0].start_ms, 500);
  EXPECT_EQ(notes.notes[1].start_ms, 2500);
  EXPECT_EQ(notes.notes[1].length_ms, 375);
  EXPECT_EQ(difficulty_mask(read_midi_notes(folder.file("notes.mid"), 0x7)), 1u << EXPERT);
  PhraseSeed seed;
  const PartRows rows = lay_out_part(notes, EXPERT, 0x3);
  const PartChart chart = build_part(rows, rows.last_row, seed);
  ASSERT_EQ(chart.heads.size(), 2u);
  EXPECT_EQ(chart.heads[0].row, 55);
  EXPECT_EQ(chart.heads[0].sustain_end[0], -1);
  EXPECT_EQ(chart.heads[1].row, 75);
  EXPECT_EQ(chart.heads[1].sustain_end[1], 77);
}

// Chart notes (on a difficulty's five frets) of one part as (number, start) pairs, in the order read.
std::vector<std::pair<int, int32_t>> part_notes(const MidiNotes& notes, int part) {
  std::vector<std::pair<int, int32_t>> out;
  for (const MidiNote& n : notes.notes)
    if (n.track == part && n.number >= 60 && n.number < 101 && (n.number - 60) % 12 < FRETS)
      out.push_back({n.number, n.start_ms});
  return out;
}

// Files that name their instruments are read by name, as the game reads them: the lead from
// PART GUITAR (else T1 GEMS), the rhythm part from PART RHYTHM (else PART BASS), the first track
// for the tempo map only unless it carries one of those names; drum, event and other tracks
// are not read, though their notes lie on the EXPERT range.
TEST(PlayerMidi, NamedTracksAreReadByTheirNames) {
  constexpr uint16_t DIVISION = 480;  // 500 ms per quarter: 480 ticks = 500 ms
  auto track = [](const std::string& name, uint8_t note, uint32_t tick) {
    MidiEvents t;
    if (!name.empty()) put_track_name(t, 0, name);
    put_note(t, tick, note, 120);
    return t;
  };
  MidiEvents tempo;
  put_tempo(tempo, 0, 250000);  // 250 ms per quarter: tick 480 is 250 ms
  struct Case {
    const char* name;
    std::vector<MidiEvents> tracks;
    std::vector<std::pair<int, int32_t>> lead, rhythm;  // (note, ms)
  };
  const Case cases[] = {
      {"rhythm before lead, drums and events between",
       {tempo, track("PART RHYTHM", 97, 480), track("PART DRUMS", 96, 480), track("EVENTS", 99, 960),
        track("PART GUITAR", 98, 960)},
       {{98, 500}},
       {{97, 250}}},
      {"T1 GEMS and PART BASS, other case and trailing spaces",
       {tempo, track("part bass  ", 97, 480), track("T1 Gems", 98, 960)},
       {{98, 500}},
       {{97, 250}}},
      {"the lead's name on the tempo track",
       {[&] {
          MidiEvents t = tempo;
          put_track_name(t, 0, "PART GUITAR");
          put_note(t, 480, 100, 120);
          return t;
        }(),
        track("PART DRUMS", 96, 480), track("", 99, 480)},
       {{100, 250}},
       {}},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(write_bytes(folder.file("notes.mid"), midi_file(DIVISION, c.tracks)));
    EXPECT_EQ(part_notes(read_midi_notes(folder.file("notes.mid"), 0x3), 1), c.lead);
    const MidiNotes rhythm = read_midi_notes(folder.file("notes.mid"), 0x5);
    EXPECT_EQ(part_notes(rhythm, 2), c.rhythm);
    EXPECT_TRUE(part_notes(rhythm, 0).empty()) << "the tempo track's notes are read by position only";
  }
}

// The band-split demo song is the shuffle with its tracks named and reordered: the player reads
// the same notes of each part from both.
TEST(PlayerMidi, BandSplitDemoSongReadsAsTheShuffle) {
  const fs::path songs = fs::path(STRUMDECK_BINARY_DIR) / "songs";
  if (!fs::exists(songs / "named_tracks_shuffle")) GTEST_SKIP() << "no demo songs in " << songs;
  for (unsigned mask : {0x3u, 0x5u, 0x7u}) {
    const MidiNotes named = read_midi_notes((songs / "named_tracks_shuffle" / "notes.mid").string(), mask);
    const MidiNotes by_position = read_midi_notes((songs / "open_road_shuffle" / "notes.mid").string(), mask);
    ASSERT_FALSE(by_position.notes.empty());
    for (int part = 0; part < MIDI_TRACKS_READ; ++part)
      EXPECT_EQ(part_notes(named, part), part_notes(by_position, part)) << "mask " << mask << ", part " << part;
  }
}

void song(const fs::path& folder, const std::string& name) {
  fs::create_directories(folder);
  const std::string ini = "[song]\nname=" + name + "\nartist=Tester\n";
  ASSERT_TRUE(write_bytes((folder / "song.ini").string(), ini.data(), ini.size()));
}

TEST(PlayerMenus, SongListOrderAndTitleLines) {
  // Packs first by title, loose songs last, each by name: z, y, a, b.
  TempFolder songs;
  song(songs.path / "loose_b", "b");
  song(songs.path / "loose_a", "a");
  song(songs.path / "pack_one" / "z", "z");
  song(songs.path / "pack_two" / "y", "y");
  ASSERT_TRUE(write_bytes((songs.path / "pack_one" / "title.txt").string(), "P1\n", 3));
  ASSERT_TRUE(write_bytes((songs.path / "pack_two" / "title.txt").string(), "P2\n", 3));
  const std::vector<ListedSong> list = list_songs(songs.path);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].name + list[1].name + list[2].name + list[3].name, "zyab");
  // Device line, "P1", z, "P2", y, an empty group line for the loose songs, a.
  EXPECT_EQ(title_line_y(list, 0), 16 + 50 * 2);
  EXPECT_EQ(title_line_y(list, 1), 16 + 50 * 4);
  EXPECT_EQ(title_line_y(list, 2), 16 + 50 * 6);
  EXPECT_EQ(difficulty_row(0x0C, 0, EXPERT), 1);  // HARD, EXPERT, 3 KEYS SPECIAL
  EXPECT_EQ(difficulty_row(0x0C, 0, EASY), -1);
}

TEST(PlayerScoring, MultiplierStepsAndTheMeterEmptying) {
  std::vector<Judged> hits(31, Judged{0, 1, false, 0});
  const Outcome perfect = judge_outcome(hits, 31, false);
  EXPECT_EQ(perfect.final_multiplier, 4);
  // 10 hits at x1, 10 at x2, 10 at x3, one at x4, 15 half-points times factor 3 each.
  EXPECT_EQ(perfect.strum_score, 45 * (10 + 20 + 30 + 4));
  std::vector<Judged> misses(50, Judged{0, 0, true, 0});
  for (size_t i = 0; i < misses.size(); ++i) misses[i].chart_ms = static_cast<double>(i);
  EXPECT_EQ(judge_outcome(misses, 50, false).fails_at_chart_ms, 39) << "8 misses to 32, then 32 more";
  EXPECT_LT(judge_outcome(misses, 50, true).fails_at_chart_ms, 0) << "Training never fails";
  EXPECT_EQ(stars_for(95, 1), 5);
  EXPECT_EQ(stars_for(65, 1), 2);
  EXPECT_EQ(stars_for(0, 2), 0);
}

// The chart rows a strum meets on the virtual clock: it is read by the first 20 ms frame at or
// after it and judged on the position of the frame before, in chart units (44100 a second at
// normal speed) rounded down to 1024; rows K-2 and K-1, and K-3 while the row's sixteenth is below 8.
struct StrumWindow {
  int32_t first_row, last_row;
};
StrumWindow virtual_window(double at_song_ms, int speed_quarters) {
  const int64_t judged_ms = (std::llround(at_song_ms) + 19) / 20 * 20 - 20;
  const int64_t units = (judged_ms * speed_quarters * 11025 / 1000) & ~int64_t{1023};
  const int32_t k = static_cast<int32_t>(units / 4410);
  const bool both_slots = (units - int64_t{k} * 4410) * 16 / 4410 < 8;
  return {both_slots ? k - 3 : k - 2, k - 1};
}

// On the virtual clock every strum holds its row's frets and meets its row with no later head of
// those frets: two heads on one fret a row apart (rows 10 to 12), such a pair after a head and a
// hold head (20 to 22, the rows before the pair struck with it), and heads two rows apart (30, 32).
TEST(PlayerPlan, OnTheVirtualClockEachStrumTakesItsOwnHeadAlone) {
  std::vector<std::string> written(40, "00000");
  for (auto [row, frets] : {std::pair{10, "70000"}, {11, "70000"}, {12, "77000"}, {20, "70000"}, {21, "07000"},
                            {22, "07000"}, {30, "00700"}, {32, "00700"}})
    written[row] = frets;
  PhraseSeed seed;
  const PartChart chart = build_part(rows_from(written), 40, seed);
  const PlayerKeys keys{{1, 2, 3, 4, 5}, 9};
  for (int quarters : {4, 3}) {
    SCOPED_TRACE(quarters == 4 ? "normal speed" : "Training");
    const Plan plan = plan_part(chart, keys, Playing{}, quarters / 4.0, 0, PlanClock::VIRTUAL);
    uint32_t held = 0;
    std::vector<int32_t> struck;
    for (const KeyAction& a : plan.actions) {
      for (int f = 0; f < FRETS; ++f)
        if (a.keysym == keys.frets[f]) held = a.down ? held | (1u << f) : held & ~(1u << f);
      if (a.keysym != keys.pick || !a.down) continue;
      struck.push_back(a.row);
      const auto own = std::find_if(chart.heads.begin(), chart.heads.end(), [&a](const HeadRow& h) { return h.row == a.row; });
      ASSERT_NE(own, chart.heads.end());
      EXPECT_EQ(held, own->frets) << "row " << a.row;
      const StrumWindow w = virtual_window(a.at_ms, quarters);
      EXPECT_TRUE(a.row >= w.first_row && a.row <= w.last_row) << "row " << a.row << " outside rows " << w.first_row << ".." << w.last_row;
      for (const HeadRow& h : chart.heads)
        EXPECT_FALSE(h.row > a.row && h.row <= w.last_row && (h.frets & own->frets)) << "row " << a.row << " takes row " << h.row;
    }
    EXPECT_EQ(struck, (std::vector<int32_t>{10, 11, 12, 20, 22, 30, 32})) << "row 21 is played by fretting alone";
  }
}

}  // namespace
