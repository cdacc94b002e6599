// Tests of the chart builder: hold linking, chord alignment, three-key fold and bonus phrases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/chart/chart_test_support.h"

namespace {

// A row written as its five cell codes, fret 1 first, e.g. "73000".
uint16_t row_word(const std::string& cells) {
  uint16_t word = 0;
  // Each cell takes three bits, fret 1 lowest, so "73000" gives 7 | 3 << 3 = 31. The text must
  // have at least FRET_COUNT digits from 0 to 7, as a larger digit would spill into the next
  // fret's bits.
  for (int32_t f = 0; f < FRET_COUNT; f++) word |= uint16_t((cells[f] - '0') << (3 * f));
  return word;
}

// Reads back the five cells only, so two rows that differ in the bit above them give the same
// text; the bonus mark is therefore tested on the word itself.
std::string row_text(uint16_t word) {
  std::string out;
  for (int32_t f = 0; f < FRET_COUNT; f++) out += char('0' + row_cell(word, f));
  return out;
}

// Writes rows from first on and makes them the whole chart.
void set_rows(int32_t player, int32_t first, const std::vector<std::string>& rows) {
  for (size_t i = 0; i < rows.size(); i++) charts[player].rows[first + i] = row_word(rows[i]);
  // The end row is one past the last row written and is shared by both charts, so a later call for
  // the other player replaces it. Rows outside the written range keep what they held.
  chart_end_row = first + int32_t(rows.size());
}

std::vector<std::string> rows_text(int32_t player, int32_t first, size_t count) {
  std::vector<std::string> out;
  for (size_t i = 0; i < count; i++) out.push_back(row_text(charts[player].rows[first + i]));
  return out;
}

std::vector<int32_t> phrase(int32_t player, int32_t index) {
  std::vector<int32_t> out;
  // The slot bound is tested before the slot is read, so a phrase that fills all its slots without
  // an end mark stops there. An empty phrase gives an empty vector.
  for (int32_t s = 0; s < PHRASE_SLOTS && charts[player].phrases[index][s] != PHRASE_END; s++)
    out.push_back(charts[player].phrases[index][s]);
  return out;
}

class ChartBuilder : public ::testing::Test {
 protected:
  // The charts, players, session and seed are globals that outlive a test, so each test has to
  // start by clearing them.
  void SetUp() override { clear_chart_state(); }
};

TEST_F(ChartBuilder, HeadAfterHeadOnAnotherFretBecomesHoldHead) {
  // Row 104 becomes a hold head because fret 3 was not played in the chord before it. Row 101
  // repeats fret 1 and the chord in row 103 shares fret 2 with row 102, so both stay strummed. In
  // row 107 only the new head on fret 2 goes from 7 to 6, while the sustain on fret 1 stays 3.
  set_rows(0, 100, {"70000", "70000", "07000", "77000", "00700", "00000", "73000", "37000"});
  build_chart();
  EXPECT_EQ(rows_text(0, 100, 8),
            (std::vector<std::string>{"70000", "70000", "07000", "77000", "00600", "00000",
                                      "73000", "36000"}));
}

TEST_F(ChartBuilder, ChordOfLateStrumHeadsIsAligned) {
  // Bit f - 1 of a half-row byte belongs to fret f, and 0x80 marks an aligned chord. In the second
  // case 0x05 has frets 1 and 3 late, so fret 2 joins them: 0x07 | 0x80 = 0x87. The row after it
  // takes the bit only for frets that sustain there, hence 0x01 for "30000" and 0x06 for "03300".
  struct Case {
    const char* prev;
    const char* row;
    uint8_t half;
    const char* next;
    uint8_t half_after;
    uint8_t next_half_after;
  };
  const Case cases[] = {
      {"00000", "77000", 0x03, "00000", 0x83, 0x00},
      {"00000", "77700", 0x05, "30000", 0x87, 0x01},
      {"00000", "77700", 0x05, "03300", 0x87, 0x06},
      {"00000", "77000", 0x01, "30000", 0x01, 0x00},  // one late head: nothing to align
      {"00000", "77000", 0x81, "33000", 0x83, 0x03},  // already marked: every strum head joins
      {"00700", "77000", 0x03, "00000", 0x03, 0x00},  // linked into hold heads: no strum chord
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prev) + " " + c.row);
    clear_chart_state();
    // The row before the chord is written too, because it decides whether the chord is linked into
    // hold heads before alignment looks for strum heads.
    set_rows(0, 99, {c.prev, c.row, c.next, "00000"});
    charts[0].half_row[100] = c.half;
    build_chart();
    EXPECT_EQ(charts[0].half_row[100], c.half_after);
    EXPECT_EQ(charts[0].half_row[101], c.next_half_after);
  }
}

// Cells that meet on one fret are ORed: in "03037" fret 5's head lands on fret 2's sustain, 3 | 7
// = 7, and fret 4's sustain moves to the empty fret 3, which gives "07300".
TEST_F(ChartBuilder, ThreeKeyFoldMovesFretsFourAndFiveOntoThreeAndTwo) {
  struct Case {
    const char* row;
    uint8_t half;
    const char* folded;
    uint8_t half_after;
  };
  const Case cases[] = {
      {"70070", 0x00, "70700", 0x00},
      {"03037", 0x00, "07300", 0x00},
      {"00070", 0x08, "00700", 0x04},
      {"00770", 0x0C, "00700", 0x04},  // fret 3 already 7: keeps its own half-row bit
      {"00030", 0x04, "00300", 0x00},  // fret 4's clear bit replaces fret 3's
      {"00007", 0x12, "07000", 0x02},  // fret 5's bit is ORed onto fret 2's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    clear_chart_state();
    session.three_key = 1;
    set_rows(0, 100, {c.row});
    charts[0].half_row[100] = c.half;
    build_chart();
    EXPECT_EQ(row_text(charts[0].rows[100]), c.folded);
    EXPECT_EQ(charts[0].half_row[100], c.half_after);
  }
}

// One strum head every 10 rows from row 0, frets 1 and 3 alternating.
void sparse_chart(int32_t player, int32_t end_row) {
  // Nine empty rows between heads keep them from being linked, so they all stay strum heads. The
  // end row is exclusive: 700 puts the last head at row 690.
  for (int32_t r = 0; r < end_row; r += 10) charts[player].rows[r] = row_word((r / 10) % 2 ? "00700" : "70000");
  chart_end_row = end_row;
}

TEST_F(ChartBuilder, PhrasesFromTheStartSeed) {
  sparse_chart(0, 700);
  // Stale values, so that the zeros checked at the end can only come from the build.
  players[0].phrase_index = 4;
  players[1].phrase_notes_left = 2;
  build_chart();
  // The phrase lengths follow from the seed: 56211 & 3 = 3 gives 3 + 4 = 7 rows, then 3282 & 3 = 2
  // gives 6.
  EXPECT_EQ(phrase(0, 0), (std::vector<int32_t>{120, 130, 140, 150, 160, 170, 180}));
  EXPECT_EQ(phrase(0, 1), (std::vector<int32_t>{420, 430, 440, 450, 460, 470}));
  EXPECT_EQ(charts[0].phrases[2][0], PHRASE_END);
  for (int32_t r = 0; r < 700; r++) {
    bool listed = (r >= 120 && r <= 180) || (r >= 420 && r <= 470);
    ASSERT_EQ((charts[0].rows[r] & ROW_BONUS_MARK) != 0, listed && r % 10 == 0) << r;
  }
  // The second value of the sequence is still the seed, so one number was drawn for each phrase
  // and none for the empty chart.
  EXPECT_EQ(phrase_seed.load(), 3282);
  EXPECT_EQ(charts[1].phrases[0][0], PHRASE_END);  // the empty second chart has none
  for (const PlayerState& p : players) {
    EXPECT_EQ(p.phrase_index.load(), 0);
    EXPECT_EQ(p.phrase_notes_left.load(), 0);
  }
}

TEST_F(ChartBuilder, BothChartsPickPhrasesIndependentlyFromOneSeed) {
  sparse_chart(0, 700);
  sparse_chart(1, 700);
  build_chart();
  // Repeats the generator's arithmetic apart from the builder. The lengths come out as 7, 6, 7 and
  // 6, the same pair for both players, so it is the final seed that proves four draws were made.
  uint32_t seed = PHRASE_SEED_START;
  std::vector<size_t> lengths;
  for (int32_t i = 0; i < 4; i++) {
    seed = (seed * 26279 + 15853) & 0xFFFF;
    lengths.push_back((seed & 3) + 4);
  }
  // Player 1 draws the first two values, player 2 the next two; the rows are the same.
  EXPECT_EQ(phrase(0, 0).size(), lengths[0]);
  EXPECT_EQ(phrase(0, 1).size(), lengths[1]);
  EXPECT_EQ(phrase(1, 0).size(), lengths[2]);
  EXPECT_EQ(phrase(1, 1).size(), lengths[3]);
  EXPECT_EQ(phrase(1, 0)[0], 120);
  EXPECT_EQ(phrase(1, 1)[0], 420);
  EXPECT_EQ(uint32_t(phrase_seed.load()), seed);
}

TEST_F(ChartBuilder, PhraseSkipsRowsWithOnlyHoldHeads) {
  sparse_chart(0, 700);
  charts[0].rows[131] = row_word("07000");  // follows row 130's fret 3 head: a hold head
  build_chart();
  EXPECT_EQ(row_text(charts[0].rows[131]), "06000");
  EXPECT_EQ(charts[0].rows[131] & ROW_BONUS_MARK, 0);
  // The same seven rows as without the extra head: row 131 is neither listed nor counted towards
  // the length.
  EXPECT_EQ(phrase(0, 0), (std::vector<int32_t>{120, 130, 140, 150, 160, 170, 180}));
}

TEST_F(ChartBuilder, NoPhraseTooCloseToTheEndOrBeforeTenHeadRows) {
  struct Case {
    const char* name;
    int32_t end_row;
    int32_t head_rows;
    // The row of the first phrase's first entry, or -1 where the chart gets no phrase and the
    // entry is the end mark.
    int32_t first_phrase;
  };
  const Case cases[] = {
      {"first start 200 rows before the end", 320, 32, -1},
      {"first start 201 rows before the end", 321, 33, 120},
      {"nine head rows", 700, 9, -1},
      {"ten head rows", 700, 10, -1},  // no strum head after the tenth
      {"eleven head rows", 700, 11, -1},  // row 100 is only 10 rows after row 90
      {"thirteen head rows", 700, 13, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_chart_state();
    for (int32_t i = 0; i < c.head_rows; i++) charts[0].rows[i * 10] = row_word("70000");
    chart_end_row = c.end_row;
    build_chart();
    EXPECT_EQ(charts[0].phrases[0][0], c.first_phrase);
  }
}

TEST_F(ChartBuilder, PhraseTableAlwaysEndsWithAnEmptyPhrase) {
  // Repeating one fret keeps every row a strum head, which gives more phrase starts than the table
  // can take. The last entry must stay empty, as it ends the table.
  for (int32_t r = 0; r < CHART_LAST_ROW; r++) charts[0].rows[r] = row_word("70000");
  chart_end_row = CHART_LAST_ROW;
  build_chart();
  EXPECT_NE(charts[0].phrases[PHRASE_COUNT - 2][0], PHRASE_END);
  EXPECT_EQ(charts[0].phrases[PHRASE_COUNT - 1][0], PHRASE_END);
  for (int32_t p = 0; p < PHRASE_COUNT - 1; p++) {
    std::vector<int32_t> rows = phrase(0, p);
    ASSERT_GE(rows.size(), 4u) << p;
    ASSERT_LE(rows.size(), 7u) << p;
  }
}

TEST_F(ChartBuilder, EmptyChartOnlyResetsPhrases) {
  for (Chart& c : charts) {
    // Stale phrase starts and a head show that an end row of 0 still resets the phrases but leaves
    // the rows and the seed untouched.
    c.phrases[0][0] = 5;
    c.phrases[1][0] = 9;
    c.rows[0] = row_word("07000");
  }
  players[0].phrase_notes_left = 3;
  build_chart();
  for (const Chart& c : charts) {
    EXPECT_EQ(c.phrases[0][0], PHRASE_END);
    EXPECT_EQ(c.phrases[1][0], PHRASE_END);
    EXPECT_EQ(row_text(c.rows[0]), "07000");
  }
  EXPECT_EQ(players[0].phrase_notes_left.load(), 0);
  EXPECT_EQ(phrase_seed.load(), PHRASE_SEED_START);
}

TEST_F(ChartBuilder, RandomSequenceFromTheStartSeed) {
  EXPECT_EQ(next_phrase_random(), 56211);
  EXPECT_EQ(next_phrase_random(), 3282);
  phrase_seed = 0x12345678;  // a seed from outside is cut to 16 bits
  EXPECT_EQ(next_phrase_random(), (0x5678 * 26279 + 15853) & 0xFFFF);
}

}  // namespace
