// Tests of the MIDI note file reader: timing, note rules, track roles, scan bits and bad files.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/chart/chart_test_support.h"
#include "tests/chart/midi_shapes.h"
#include "tests/chart/midi_writer.h"
#include "tests/support/temp_folder.h"

namespace {

// At 500 ticks per quarter and the default 500000 us per quarter, one tick is one millisecond.
constexpr uint16_t MS_DIVISION = 500;
// The easy range runs from note 60 to 64, one note per fret, so EASY_FRET1 + n is fret n + 1.
constexpr uint8_t EASY_FRET1 = 60;

// Takes frets counted from 1, as the tests name them, while row_cell counts from 0.
int32_t cell(int32_t player, int32_t row, int32_t fret) {
  return row_cell(charts[player].rows[row], fret - 1);
}

int32_t parse(const Bytes& file, int32_t difficulty_bit = MIDI_EASY) {
  return parse_midi_notes(file.data(), file.size(), difficulty_bit);
}

// Parses from a heap block of exactly the file's size, so that AddressSanitizer sees any overread.
int32_t parse_exact(const Bytes& file, size_t size, int32_t difficulty_bit) {
  // The size may be smaller than the file, which is how truncated files are made, but must not be
  // larger, since the copy reads that many bytes from it. An empty block skips the copy.
  std::unique_ptr<uint8_t[]> block(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(block.get(), file.data(), size);
  return parse_midi_notes(block.get(), size, difficulty_bit);
}

class MidiReader : public ::testing::Test {
 protected:
  // The reader ORs notes into the charts and adds to the note totals without clearing them first,
  // so leftovers of an earlier test would count.
  void SetUp() override { clear_chart_state(); }
};

TEST_F(MidiReader, NoteLengthGivesHeadAndSustainRows) {
  struct Case {
    uint32_t length_ms;
    int32_t body_rows;
  };
  // A row is 100 ms and the chart starts 5000 ms before the song, so a note at 1000 ms is in row
  // (1000 + 5000) / 100 = 60. The head takes the first full 100 ms of the length and each further
  // full 100 ms adds a sustain row: 199 ms adds none, 250 ms one and 1000 ms nine.
  for (Case c : {Case{150, 0}, Case{199, 0}, Case{200, 1}, Case{250, 1}, Case{1000, 9}}) {
    SCOPED_TRACE(c.length_ms);
    clear_chart_state();
    MidiEvents t;
    put_note(t, 1000, EASY_FRET1, c.length_ms);
    ASSERT_EQ(parse(midi_file(MS_DIVISION, {t})), 0);
    EXPECT_EQ(cell(0, 60, 1), CELL_STRUM_HEAD);
    for (int32_t r = 61; r <= 60 + c.body_rows; r++) EXPECT_EQ(cell(0, r, 1), CELL_SUSTAIN) << r;
    // The row after the last sustain must be empty, and the end row is the last row used, not one
    // past it.
    EXPECT_EQ(charts[0].rows[61 + c.body_rows], 0);
    EXPECT_EQ(chart_end_row.load(), 60 + c.body_rows);
    EXPECT_EQ(players[0].notes_total.load(), 1);
  }
}

TEST_F(MidiReader, SecondHalfStartSetsHalfRowFlagOnHeadAndFirstBody) {
  struct Case {
    uint32_t start_ms;
    int32_t row;
    uint8_t flag;
  };
  // With the 5000 ms lead-in, 1049 ms is 49 ms into row 60 and 1050 ms is 50 ms into it, where the
  // second half begins. At 1100 ms the note is at the start of row 61 and the flag is clear again.
  // The flag 0x04 is the bit of fret 3.
  for (Case c : {Case{1049, 60, 0}, Case{1050, 60, 0x04}, Case{1099, 60, 0x04}, Case{1100, 61, 0}}) {
    SCOPED_TRACE(c.start_ms);
    clear_chart_state();
    MidiEvents t;
    put_note(t, c.start_ms, EASY_FRET1 + 2, 300);  // fret 3: head and two body rows
    ASSERT_EQ(parse(midi_file(MS_DIVISION, {t})), 0);
    EXPECT_EQ(cell(0, c.row, 3), CELL_STRUM_HEAD);
    EXPECT_EQ(charts[0].half_row[c.row], c.flag);
    EXPECT_EQ(charts[0].half_row[c.row + 1], c.flag);
    // The flag reaches the head and the first sustain row only, so the second sustain row stays
    // clear even for a late start.
    EXPECT_EQ(charts[0].half_row[c.row + 2], 0);
  }
}

TEST_F(MidiReader, VelocityZeroNoteOnEndsNoteWithStatusOrRunningStatus) {
  const Bytes with_status{0x90, EASY_FRET1, 0};
  const Bytes running_status{EASY_FRET1, 0};
  for (const Bytes& end : {with_status, running_status}) {
    clear_chart_state();
    // The note lasts 300 ms, which gives a head in row 60 and sustain in rows 61 and 62. Had the
    // second event been taken for a new note, the total would not be 1.
    MidiEvents t{{1000, {0x90, EASY_FRET1, 100}}, {1300, end}};
    ASSERT_EQ(parse(midi_file(MS_DIVISION, {t})), 0);
    EXPECT_EQ(cell(0, 60, 1), CELL_STRUM_HEAD);
    EXPECT_EQ(cell(0, 62, 1), CELL_SUSTAIN);
    EXPECT_EQ(cell(0, 63, 1), CELL_EMPTY);
    EXPECT_EQ(players[0].notes_total.load(), 1);
  }
}

TEST_F(MidiReader, RunningStatusCarriesNoteOnsAcrossMetaEvents) {
  // A chord written as one status byte followed by data pairs, with a text event in between.
  MidiEvents t{{1000, {0x90, EASY_FRET1, 100}},
               {1000, {0xFF, 0x01, 2, 'h', 'i'}},
               {1000, {EASY_FRET1 + 1, 100}},
               {1100, {EASY_FRET1, 0}},
               {1100, {EASY_FRET1 + 1, 0}}};
  ASSERT_EQ(parse(midi_file(MS_DIVISION, {t})), 0);
  // Both heads land in one row word, fret 2 three bits above fret 1. This needs the 0x90 status to
  // survive the text event, as the second pair of data bytes has no status of its own.
  EXPECT_EQ(charts[0].rows[60], CELL_STRUM_HEAD | CELL_STRUM_HEAD << 3);
  EXPECT_EQ(players[0].notes_total.load(), 2);
}

TEST_F(MidiReader, TimeSignatureClocksPerClickScalesLaterTimes) {
  struct Case {
    uint8_t clocks_per_click;
    int32_t row;
    int32_t body_rows;
  };
  // Note at tick 2000 for 400 ticks, time signature at tick 1000.
  for (Case c : {Case{24, 70, 3}, Case{36, 75, 5}, Case{12, 65, 1}}) {
    SCOPED_TRACE(int(c.clocks_per_click));
    clear_chart_state();
    MidiEvents t;
    put_time_signature(t, 1000, c.clocks_per_click);
    put_note(t, 2000, EASY_FRET1, 400);
    ASSERT_EQ(parse(midi_file(MS_DIVISION, {t})), 0);
    EXPECT_EQ(cell(0, c.row, 1), CELL_STRUM_HEAD);
    EXPECT_EQ(chart_end_row.load(), c.row + c.body_rows);
  }
}

TEST_F(MidiReader, TempoMapOfTrackZeroTimesNotesOfOtherTracks) {
  MidiEvents tempo_map, guitar;
  put_tempo(tempo_map, 2000, 250000);  // twice as fast from 2000 ms on
  put_note(guitar, 1000, EASY_FRET1, 100);
  put_note(guitar, 3000, EASY_FRET1 + 1, 1000);  // 2000 + 1000 / 2 = 2500 ms, 500 ms long
  put_note(guitar, 4000, EASY_FRET1 + 2, 100);   // 3000 ms, same tempo: no new mark
  // A stale position, which the build has to set back to 0 together with the new marks.
  tempo_mark_index = 7;
  ASSERT_EQ(parse(midi_file(MS_DIVISION, {tempo_map, guitar})), 0);
  EXPECT_EQ(cell(0, 60, 1), CELL_STRUM_HEAD);
  EXPECT_EQ(cell(0, 75, 2), CELL_STRUM_HEAD);
  EXPECT_EQ(cell(0, 79, 2), CELL_SUSTAIN);
  EXPECT_EQ(cell(0, 80, 2), CELL_EMPTY);
  EXPECT_EQ(cell(0, 80, 3), CELL_STRUM_HEAD);
  // The last index, not a count: two marks are in use, though three notes were read.
  EXPECT_EQ(tempo_mark_last, 1);
  EXPECT_EQ(tempo_marks[0].time_ms, 6000);
  EXPECT_EQ(tempo_marks[0].tempo, 5);
  // A mark carries the time of the first note at the new tempo, 2500 + 5000 = 7500, not 7000 where
  // the tempo event itself falls. Its tempo is in whole tenths of a second per quarter, so 250000
  // us gives 2.
  EXPECT_EQ(tempo_marks[1].time_ms, 7500);
  EXPECT_EQ(tempo_marks[1].tempo, 2);
  EXPECT_EQ(tempo_mark_index.load(), 0);
}

TEST_F(MidiReader, TempoMarksStopAtTheLastEntry) {
  MidiEvents t;
  for (uint32_t i = 0; i < TEMPO_MARK_COUNT + 10; i++) {
    put_tempo(t, i * 10, i % 2 ? 300000 : 400000);
    // Marks are taken when a note is added, so each tempo change needs a note of its own. Even
    // entries get tempo 4 and odd entries 3.
    put_note(t, i * 10, EASY_FRET1, 1);
  }
  ASSERT_EQ(parse(midi_file(MS_DIVISION, {t})), 0);
  EXPECT_EQ(tempo_mark_last, TEMPO_MARK_COUNT - 1);
  EXPECT_EQ(tempo_marks[TEMPO_MARK_COUNT - 1].tempo, 3);  // the 2048th change, no later one
}

// Track 0 holds fret 1 at row 60, track 1 fret 2 at row 70, track 2 fret 3 at row 80.
std::vector<MidiEvents> three_parts() {
  // A different fret and row for each track, so that a filled cell tells which track it came from.
  std::vector<MidiEvents> tracks(3);
  put_note(tracks[0], 1000, EASY_FRET1, 100);
  put_note(tracks[1], 2000, EASY_FRET1 + 1, 100);
  put_note(tracks[2], 3000, EASY_FRET1 + 2, 100);
  return tracks;
}

TEST_F(MidiReader, PartAndStyleChooseTracksAndPlayerTwoCopy) {
  struct Case {
    const char* name;
    int32_t rhythm_part, two_players, cooperative;
    bool p1_lead, p1_rhythm, p2_lead, p2_rhythm;
    int32_t p1_total, p2_total;
  };
  // Except in cooperative play, player 2 gets a copy of player 1's chart, total included. In
  // cooperative play player 2 is given track 2 alone, without the note of track 0, so the total is
  // 1.
  const Case cases[] = {
      {"lead", 0, 0, 0, true, false, true, false, 2, 2},
      {"rhythm", 1, 0, 0, false, true, false, true, 2, 2},
      {"battle", 0, 1, 0, true, false, true, false, 2, 2},
      {"cooperative", 0, 1, 1, true, false, false, true, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_chart_state();
    session.rhythm_part = c.rhythm_part;
    session.two_players = c.two_players;
    session.cooperative = c.cooperative;
    ASSERT_EQ(parse(midi_file(MS_DIVISION, three_parts())), 0);
    EXPECT_EQ(cell(0, 60, 1), CELL_STRUM_HEAD);  // track 0 always plays for player 1
    EXPECT_EQ(cell(1, 60, 1), c.cooperative ? CELL_EMPTY : CELL_STRUM_HEAD);
    EXPECT_EQ(cell(0, 70, 2) != 0, c.p1_lead);
    EXPECT_EQ(cell(0, 80, 3) != 0, c.p1_rhythm);
    EXPECT_EQ(cell(1, 70, 2) != 0, c.p2_lead);
    EXPECT_EQ(cell(1, 80, 3) != 0, c.p2_rhythm);
    EXPECT_EQ(players[0].notes_total.load(), c.p1_total);
    EXPECT_EQ(players[1].notes_total.load(), c.p2_total);
    // With track 2 present, the chosen part must not be changed by the build.
    EXPECT_EQ(session.rhythm_part.load(), c.rhythm_part);
  }
}

// One track per name ("-" for none), track i holding one EASY note at (i + 1) s, on row 60 + 10 i,
// and the notes such files use for other things (forced heads, solo and bonus phrase marks, the
// extra lanes), which no build reads.
Bytes named_tracks_file(const std::vector<std::string>& names) {
  std::vector<MidiEvents> tracks(names.size());
  for (size_t i = 0; i < names.size(); i++) {
    if (names[i] != "-") put_track_name(tracks[i], 0, names[i]);
    const uint32_t tick = uint32_t(1000 * (i + 1));
    put_note(tracks[i], tick, uint8_t(EASY_FRET1 + i % FRET_COUNT), 100);
    for (uint8_t other : {65, 66, 67, 103, 108, 116, 124}) put_note(tracks[i], tick, other, 100);
  }
  return midi_file(MS_DIVISION, tracks);
}

// The tracks whose notes a player's chart holds, by their index in named_tracks_file.
std::vector<int32_t> tracks_read(int32_t player) {
  std::vector<int32_t> out;
  for (int32_t r = 0; r < CHART_ROWS; r++) {
    if (charts[player].rows[r] != 0) out.push_back((r - 60) / 10);
  }
  return out;
}

struct NamedCase {
  const char* name;
  std::vector<std::string> tracks;
  std::vector<int32_t> lead, rhythm;  // tracks read for each part; an empty rhythm: no rhythm part
};

void expect_parts(const NamedCase& c) {
  SCOPED_TRACE(c.name);
  const Bytes file = named_tracks_file(c.tracks);
  clear_chart_state();
  const int32_t mask = (c.lead.empty() ? 0 : MIDI_EASY) |
                       (c.rhythm.empty() ? 0 : MIDI_EASY << MIDI_SCAN_RHYTHM_SHIFT);
  EXPECT_EQ(parse(file, MIDI_SCAN), mask);
  ASSERT_EQ(parse(file), 0);
  EXPECT_EQ(tracks_read(0), c.lead);
  EXPECT_EQ(players[0].notes_total.load(), int32_t(c.lead.size()));
  clear_chart_state();
  session.rhythm_part = 1;
  ASSERT_EQ(parse(file), 0);
  EXPECT_EQ(session.rhythm_part.load(), c.rhythm.empty() ? 0 : 1);
  EXPECT_EQ(tracks_read(0), c.rhythm.empty() ? c.lead : c.rhythm);
  clear_chart_state();
  session.two_players = 1;
  session.cooperative = 1;
  ASSERT_EQ(parse(file), 0);
  EXPECT_EQ(tracks_read(0), c.lead);
  std::vector<int32_t> second = c.rhythm;
  // By position the tempo track's notes are the lead's, never player 2's.
  if (!second.empty() && second[0] == 0 && !c.lead.empty() && c.lead[0] == 0) second.erase(second.begin());
  EXPECT_EQ(tracks_read(1), second);
}

// Names are matched with trailing spaces and NUL bytes dropped and in any case: padding and case
// carry no meaning in these names, and files edited by hand have both. A leading space or other
// words make another name.
TEST_F(MidiReader, InstrumentNamesChooseTheLeadAndRhythmTracks) {
  const NamedCase cases[] = {
      {"no names: by position", {"-", "-", "-"}, {0, 1}, {0, 2}},
      {"names of no instrument: by position", {"Song", "GUITAR", "RHYTHM", "EVENTS"}, {0, 1}, {0, 2}},
      {"named in order", {"Song", "PART GUITAR", "PART RHYTHM"}, {1}, {2}},
      {"drums and events between", {"Song", "EVENTS", "PART DRUMS", "PART RHYTHM", "VENUE", "PART GUITAR", "PART VOCALS"}, {5}, {3}},
      {"T1 GEMS only", {"Song", "T1 GEMS"}, {1}, {}},
      {"PART GUITAR before T1 GEMS", {"Song", "T1 GEMS", "PART GUITAR"}, {2}, {}},
      {"PART BASS as the rhythm part", {"Song", "PART BASS", "PART GUITAR"}, {2}, {1}},
      {"PART RHYTHM before PART BASS", {"Song", "PART BASS", "PART RHYTHM", "PART GUITAR"}, {3}, {2}},
      {"unnamed tracks are not read", {"Song", "-", "PART GUITAR", "-"}, {2}, {}},
      {"no lead named", {"Song", "PART DRUMS", "PART RHYTHM"}, {}, {2}},
      {"lead named on the tempo track", {"PART GUITAR", "-", "-"}, {0}, {}},
      {"rhythm named on the tempo track", {"PART RHYTHM", "PART GUITAR"}, {1}, {0}},
      {"two of one name: the first", {"Song", "PART GUITAR", "PART GUITAR", "PART RHYTHM", "PART RHYTHM"}, {1}, {3}},
      {"trailing spaces, NUL and case", {"Song", "part guitar  ", std::string("Part Rhythm\0", 12)}, {1}, {2}},
      {"leading space or more words", {"Song", " PART GUITAR", "PART GUITAR 2", "PART BASS"}, {}, {3}},
  };
  for (const NamedCase& c : cases) expect_parts(c);
  // Every order of the instruments after the tempo track.
  std::vector<std::string> order = {"EVENTS", "PART BASS", "PART DRUMS", "PART GUITAR", "PART RHYTHM"};
  do {
    std::vector<std::string> names{"Song"};
    names.insert(names.end(), order.begin(), order.end());
    const auto at = [&](const char* n) {
      return int32_t(std::find(names.begin(), names.end(), n) - names.begin());
    };
    expect_parts({"every order", names, {at("PART GUITAR")}, {at("PART RHYTHM")}});
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(MidiReader, RhythmPartOfTwoTrackFileFallsBackToLead) {
  std::vector<MidiEvents> tracks = three_parts();
  tracks.pop_back();
  Bytes two_tracks = midi_file(MS_DIVISION, tracks);
  Bytes third_chunk_missing = two_tracks;
  // Byte 11 is the low byte of the header's track count, so the count alone grows while no chunk
  // is added.
  third_chunk_missing[11] = 3;  // the header promises a third track that is not there
  for (const Bytes& file : {two_tracks, third_chunk_missing}) {
    clear_chart_state();
    session.rhythm_part = 1;
    ASSERT_EQ(parse(file), 0);
    // The fallback is written back to the session, so anything that reads the part after the build
    // sees lead. The notes then come from track 1 in place of the absent track 2.
    EXPECT_EQ(session.rhythm_part.load(), 0);
    EXPECT_EQ(cell(0, 70, 2), CELL_STRUM_HEAD);
    EXPECT_EQ(players[0].notes_total.load(), 2);
  }
}

TEST_F(MidiReader, CooperativeBuildWithoutTrackTwoLeavesPlayerTwoEmpty) {
  std::vector<MidiEvents> tracks = three_parts();
  tracks.pop_back();
  session.two_players = 1;
  session.cooperative = 1;
  ASSERT_EQ(parse(midi_file(MS_DIVISION, tracks)), 0);
  EXPECT_EQ(players[0].notes_total.load(), 2);
  // Cooperative play makes no copy of player 1, so without track 2 nothing fills the second chart.
  EXPECT_EQ(players[1].notes_total.load(), 0);
  for (int32_t r = 0; r < CHART_ROWS; r++) ASSERT_EQ(charts[1].rows[r], 0) << r;
}

TEST_F(MidiReader, ScanReportsDifficultiesPerTrackAndChangesNoChart) {
  std::vector<MidiEvents> tracks(3);
  put_note(tracks[0], 1000, 60, 100);   // EASY, fret 1
  put_note(tracks[1], 1000, 100, 100);  // EXPERT, fret 5
  put_note(tracks[2], 1000, 76, 100);   // MEDIUM, fret 5
  put_note(tracks[2], 1000, 84, 100);   // HARD, fret 1
  // Notes that lie outside the four ranges of five notes, most of them right next to one; they
  // must set no bit in the mask.
  for (uint8_t outside : {59, 65, 71, 77, 89, 95, 101, 108})
    put_note(tracks[1], 2000, outside, 100);
  session.rhythm_part = 0;
  // A stale mask with bits such as 0x100 and 0x080 that no note here sets, so the check fails if
  // the scan adds to the old mask rather than replacing it.
  chart_part_mask = 0x5A5;
  // The notes of tracks 0 and 1 show in the low four bits, as 0x001 and 0x008, and those of track
  // 2 eight bits higher, as 0x200 and 0x400.
  EXPECT_EQ(parse(midi_file(MS_DIVISION, tracks), MIDI_SCAN), 0x001 | 0x008 | 0x200 | 0x400);
  EXPECT_EQ(chart_part_mask, 0x001 | 0x008 | 0x200 | 0x400);
  EXPECT_EQ(chart_end_row.load(), 0);
  EXPECT_EQ(players[0].notes_total.load(), 0);
  EXPECT_EQ(charts[0].rows[60], 0);
  // A build leaves the mask of the scan alone.
  EXPECT_EQ(parse(midi_file(MS_DIVISION, tracks), MIDI_HARD), 0);
  EXPECT_EQ(chart_part_mask, 0x001 | 0x008 | 0x200 | 0x400);
}

TEST_F(MidiReader, DifficultyArgumentPicksNoteRange) {
  struct Case {
    int32_t bit;
    uint8_t base;
  };
  // The last case passes 3, which is not a single difficulty bit, and gets the easy range.
  for (Case c : {Case{MIDI_EASY, 60}, Case{MIDI_MEDIUM, 72}, Case{MIDI_HARD, 84},
                 Case{MIDI_EXPERT, 96}, Case{3, 60}}) {
    SCOPED_TRACE(c.bit);
    clear_chart_state();
    MidiEvents t;
    // Each range has its fret 5 note at a time of its own, so the row shows which range was read:
    // base 60 starts at 7000 ms, row 120, and base 72 at 8200 ms, row 132.
    for (uint8_t base : {60, 72, 84, 96}) put_note(t, 1000 + base * 100, uint8_t(base + 4), 100);
    ASSERT_EQ(parse(midi_file(MS_DIVISION, {t}), c.bit), 0);
    EXPECT_EQ(players[0].notes_total.load(), 1);
    EXPECT_EQ(cell(0, (1000 + c.base * 100 + 5000) / 100, 5), CELL_STRUM_HEAD);
  }
}

TEST_F(MidiReader, NoteEndWithoutStartIsIgnored) {
  MidiEvents t{{1000, {0x80, EASY_FRET1, 0}}, {1100, {0x90, EASY_FRET1 + 1, 0}}};
  ASSERT_EQ(parse(midi_file(MS_DIVISION, {t})), 0);
  EXPECT_EQ(players[0].notes_total.load(), 0);
  // Row 49 is where a start time of -1 ms would fall: (5000 - 1) / 100 = 49.
  EXPECT_EQ(charts[0].rows[49], 0);
  EXPECT_EQ(chart_end_row.load(), 0);
}

// The rows, half-row bytes and counts a parse leaves for player 1.
struct ChartResult {
  std::vector<uint16_t> rows;
  std::vector<uint8_t> half_row;
  int32_t notes;
  int32_t end_row;
  bool operator==(const ChartResult&) const = default;
};

ChartResult parsed(const Bytes& file) {
  clear_chart_state();
  EXPECT_EQ(parse(file), 0);
  return {{charts[0].rows, charts[0].rows + CHART_ROWS},
          {charts[0].half_row, charts[0].half_row + CHART_ROWS},
          players[0].notes_total.load(),
          chart_end_row.load()};
}

// An end closes its note: a repeated end, or the second end of two starts of one fret, adds
// nothing, while a start after it begins a note again.
TEST_F(MidiReader, RepeatedNoteEndsAddNothing) {
  const Bytes bomb = chart_bomb(3000);
  const ChartResult one_end = parsed(chart_bomb(0));
  EXPECT_EQ(one_end.notes, 1);
  EXPECT_GT(one_end.end_row, 130000);  // the sustain runs to the end of the 13000 s
  EXPECT_EQ(parsed(bomb), one_end) << "1000 repeated ends";

  MidiEvents overlapping{{1000, {0x90, EASY_FRET1, 100}}, {1500, {0x90, EASY_FRET1, 100}},
                         {2000, {0x80, EASY_FRET1, 0}},   {2600, {0x80, EASY_FRET1, 0}},
                         {3000, {0x90, EASY_FRET1, 100}}, {3300, {0x80, EASY_FRET1, 0}},
                         {3400, {0x80, EASY_FRET1, 0}}};
  MidiEvents plain;
  put_note(plain, 1500, EASY_FRET1, 500);
  put_note(plain, 3000, EASY_FRET1, 300);
  const ChartResult two_notes = parsed(midi_file(MS_DIVISION, {plain}));
  EXPECT_EQ(two_notes.notes, 2);
  EXPECT_EQ(parsed(midi_file(MS_DIVISION, {overlapping})), two_notes);
}

// Reading and building a chart costs work in proportion to its size: the chart bomb and a
// 50 MB chart of each shape the fuzzer's seeds hold, under their own part, style and
// difficulty, handle at most one event per byte and write at most one cell per event beyond
// the rows every fret of every track may fill once.
TEST_F(MidiReader, WorkGrowsWithTheFileAndNoFaster) {
  constexpr size_t SIZE = 50u << 20;
  constexpr int64_t EVERY_ROW_OF_EVERY_FRET = int64_t{3} * FRET_COUNT * CHART_ROWS;
  std::vector<MidiSeed> inputs = midi_fuzz_seeds(STRUMDECK_SOURCE_DIR "/tests/fuzz_seeds/midi_notes");
  ASSERT_FALSE(inputs.empty());
  inputs.push_back({"chart bomb", {}});
  for (const MidiSeed& input : inputs) {
    SCOPED_TRACE(input.name);
    const bool bomb = input.bytes.empty();
    const uint8_t mode = bomb ? 0 : input.bytes[0];
    const Bytes file = bomb ? chart_bomb(SIZE) : grown_chart(Bytes(input.bytes.begin() + 1, input.bytes.end()), SIZE);
    ASSERT_GE(file.size(), SIZE / 2);
    clear_chart_state();
    apply_fuzz_mode(mode);
    for (int32_t bit : {MIDI_SCAN, fuzz_mode_difficulty(mode)}) {
      parse(file, bit);
      EXPECT_LE(midi_work.events, int64_t(file.size()));
      EXPECT_LE(midi_work.names_scanned, int64_t(file.size()));
      EXPECT_LE(midi_work.cells, midi_work.events + EVERY_ROW_OF_EVERY_FRET);
    }
    build_chart();
  }
}

TEST_F(MidiReader, LongMetaAndSystemExclusiveLengthsAreVariableLength) {
  // Each length byte carries seven bits, and the top bit says that another follows: 0x81 0x48 is 1
  // * 128 + 72 = 200, and 0x81 0x00 is 128. A reader that took only the first byte would go on in
  // the middle of the payload and miss the note.
  Bytes text{0xFF, 0x05, 0x81, 0x48};  // lyric of 200 bytes
  text.resize(text.size() + 200, 'x');
  Bytes sysex{0xF0, 0x81, 0x00};  // 128 bytes
  sysex.resize(sysex.size() + 128, 0x7F);
  for (const Bytes& event : {text, sysex}) {
    clear_chart_state();
    MidiEvents t{{500, event}};
    put_note(t, 1000, EASY_FRET1, 100);
    ASSERT_EQ(parse(midi_file(MS_DIVISION, {t})), 0);
    EXPECT_EQ(cell(0, 60, 1), CELL_STRUM_HEAD);
    EXPECT_EQ(players[0].notes_total.load(), 1);
  }
}

TEST_F(MidiReader, FileWithoutHeaderStillCopiesPlayerOne) {
  // A chart and a total set by hand, since the file adds no notes: what shows up for player 2 can
  // only be the copy made at the end of the build.
  charts[0].rows[55] = CELL_STRUM_HEAD;
  players[0].notes_total = 3;
  const Bytes not_midi{'R', 'I', 'F', 'F', 0, 0, 0, 0};
  EXPECT_EQ(parse(not_midi), 0);
  EXPECT_EQ(charts[1].rows[55], CELL_STRUM_HEAD);
  EXPECT_EQ(players[1].notes_total.load(), 3);
  EXPECT_EQ(parse(not_midi, MIDI_SCAN), 0);
}

TEST_F(MidiReader, FileErrorsReturnMinusOneWithTheirMessage) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(read_midi_notes("no-such-folder/notes.mid", MIDI_EASY), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "MIDI: open fail\n");

  TempFolder temp;
  std::string empty = temp.file("empty.mid");
  ASSERT_TRUE(write_bytes(empty, Bytes{}));
  testing::internal::CaptureStdout();
  // An empty file fails like a missing one but prints nothing, so the message is tied to opening
  // alone.
  EXPECT_EQ(read_midi_notes(empty.c_str(), MIDI_SCAN), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  MidiEvents t;
  put_note(t, 1000, 72, 100);
  std::string good = temp.file("good.mid");
  ASSERT_TRUE(write_bytes(good, midi_file(MS_DIVISION, {t})));
  testing::internal::CaptureStdout();
  // Note 72 is fret 1 of the medium range. A scan returns the mask and a build returns 0, so for a
  // build only -1 means failure.
  EXPECT_EQ(read_midi_notes(good.c_str(), MIDI_SCAN), 0x002);
  EXPECT_EQ(read_midi_notes(good.c_str(), MIDI_MEDIUM), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(cell(0, 60, 1), CELL_STRUM_HEAD);
}

// A format 1 file whose track 0 is sound and whose track 1 is the bad part under test.
Bytes sound_then(const Bytes& bad_chunk) {
  MidiEvents t;
  put_note(t, 1000, EASY_FRET1, 100);
  // The header counts two tracks, so the reader goes on to the bad chunk after the good one.
  Bytes file = header_chunk(MS_DIVISION, 2);
  Bytes good = track_chunk(track_data(t));
  file.insert(file.end(), good.begin(), good.end());
  file.insert(file.end(), bad_chunk.begin(), bad_chunk.end());
  return file;
}

// The declared length is written big-endian as given and need not match the data, which lets a
// case claim more bytes than it has.
Bytes raw_chunk(uint32_t declared, const Bytes& data) {
  Bytes chunk{'M', 'T', 'r', 'k', uint8_t(declared >> 24), uint8_t(declared >> 16),
              uint8_t(declared >> 8), uint8_t(declared)};
  chunk.insert(chunk.end(), data.begin(), data.end());
  return chunk;
}

TEST_F(MidiReader, BadTrackEndsThatTrackAndKeepsTheRest) {
  struct Case {
    const char* name;
    Bytes chunk;
  };
  // A delta time may have at most four bytes, which is why the five-byte one ends its track. The
  // sysex claims 127 bytes and has two, and the meta event claims 16 and has two. The huge delta,
  // FF FF FF 7F, is 0x0FFFFFFF, the largest that four bytes can hold.
  const Case cases[] = {
      {"inside a delta time", raw_chunk(2, {0x00, 0x81})},
      {"delta time of five bytes", raw_chunk(7, {0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60})},
      {"inside an event", raw_chunk(3, {0x00, 0x90, 0x3D})},
      {"inside a meta event", raw_chunk(6, {0x00, 0xFF, 0x01, 0x10, 'a', 'b'})},
      {"inside a meta length", raw_chunk(4, {0x00, 0xFF, 0x01, 0x81})},
      {"inside a sysex", raw_chunk(5, {0x00, 0xF0, 0x7F, 0x01, 0x02})},
      {"length beyond the file", raw_chunk(0xFFFFFFF0, {0x00, 0x90, 0x3D, 0x64, 0x10, 0x3D, 0x00})},
      {"chunk header cut", Bytes{'M', 'T', 'r', 'k', 0, 0}},
      {"huge delta time",
       raw_chunk(16, {0x00, 0x90, 0x3D, 0x64, 0x7F, 0x3D, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x90,
                      0x3D, 0x64, 0x00, 0x3D})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_chart_state();
    Bytes file = sound_then(c.chunk);
    ASSERT_EQ(parse_exact(file, file.size(), MIDI_EASY), 0);
    EXPECT_EQ(cell(0, 60, 1), CELL_STRUM_HEAD);
    EXPECT_LE(chart_end_row.load(), CHART_LAST_ROW);
    // Some of the bad tracks hold a readable easy note, 0x3D = 61, before they break off, and the
    // mask is still 0x001.
    EXPECT_EQ(parse_exact(file, file.size(), MIDI_SCAN), 0x001);
  }
}

TEST_F(MidiReader, DivisionZeroTimesByTheDefaultDivision) {
  MidiEvents t;
  put_note(t, 192, EASY_FRET1, 96);  // two quarters of 500 ms at 96 ticks per quarter
  ASSERT_EQ(parse(midi_file(0, {t})), 0);
  EXPECT_EQ(cell(0, 60, 1), CELL_STRUM_HEAD);
  // 96 ticks make one quarter of 500 ms, so the note has a head in row 60 and four sustain rows,
  // up to row 64.
  EXPECT_EQ(chart_end_row.load(), 64);
}

TEST_F(MidiReader, HugeDeltaTimeDropsTheLateNoteOnly) {
  MidiEvents t;
  put_note(t, 1000, EASY_FRET1, 200);
  put_note(t, 0x0FFFFFFF, EASY_FRET1 + 1, 100);  // about 74 hours: beyond the last row
  ASSERT_EQ(parse(midi_file(MS_DIVISION, {t})), 0);
  EXPECT_EQ(players[0].notes_total.load(), 1);
  // The 200 ms note ends in row 61, and the dropped note must not move the end row or count in the
  // total.
  EXPECT_EQ(chart_end_row.load(), 61);
}

TEST_F(MidiReader, EveryTruncationOfAFileIsSafe) {
  std::vector<MidiEvents> tracks = three_parts();
  put_tempo(tracks[0], 1500, 400000);
  put_time_signature(tracks[0], 1600, 36);
  tracks[1].push_back({1700, {0xFF, 0x03, 4, 'l', 'e', 'a', 'd'}});
  tracks[1].push_back({1800, {0xB0, 7, 100}});
  tracks[2].push_back({1900, {0xC0, 5}});
  const Bytes file = midi_file(MS_DIVISION, tracks);
  // The three styles are single play, battle and cooperative, each of which builds the second
  // chart from other tracks.
  for (int32_t style = 0; style < 3; style++) {
    session.two_players = style != 0;
    session.cooperative = style == 2;
    for (size_t n = 0; n <= file.size(); n++) {
      // Set again for each length, because a build of a file cut before its third track puts the
      // part back to lead.
      session.rhythm_part = 1;
      parse_exact(file, n, MIDI_SCAN);
      parse_exact(file, n, MIDI_EASY);
      ASSERT_LE(chart_end_row.load(), CHART_LAST_ROW) << n;
    }
  }
  EXPECT_EQ(cell(0, 60, 1), CELL_STRUM_HEAD);
}

TEST_F(MidiReader, AddNoteDropsRowsBeyondTheChart) {
  // The start is chosen to fall in the last row exactly, so the head is kept while the nine
  // sustain rows of the 1000 ms length are dropped and the end row stays within the chart.
  add_note(0, 1, (CHART_LAST_ROW * 100) - 5000, 1000, 500000);
  EXPECT_EQ(cell(0, CHART_LAST_ROW, 1), CELL_STRUM_HEAD);
  EXPECT_EQ(chart_end_row.load(), CHART_LAST_ROW);
  // This start falls in row CHART_ROWS, one past the array, and the next in row (-6000 + 5000) /
  // 100 = -10. Neither note may be written or counted.
  add_note(0, 2, CHART_ROWS * 100 - 5000, 100, 500000);
  add_note(1, 3, -6000, 100, 500000);
  EXPECT_EQ(players[0].notes_total.load(), 1);
  EXPECT_EQ(players[1].notes_total.load(), 0);
  // A head and a body of the same fret in one row OR to a head.
  add_note(1, 4, 1000, 300, 500000);
  add_note(1, 4, 1100, 100, 500000);
  EXPECT_EQ(cell(1, 61, 4), CELL_STRUM_HEAD);
  EXPECT_EQ(cell(1, 62, 4), CELL_SUSTAIN);
}

}  // namespace
