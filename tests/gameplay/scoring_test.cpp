// Scoring rules: multiplier, meter, boo and cheer requests, crowd timers and bonus phrases.
#include <gtest/gtest.h>

#include <vector>

#include "gameplay/play_requests.h"
#include "gameplay/scoring.h"
#include "tests/gameplay/judge_frames.h"

namespace {

// One hit, its requests raised as the update step raises a judging step's.
void hit_note(int32_t p) {
  // on_note_hit only notes in this object what it wants raised; the crowd timers and sounds change
  // when it is served. A fresh object for each call makes every hit a judging step of its own.
  ScoreRequests requests;
  on_note_hit(p, requests);
  serve_score_requests(requests);
}

// One frame's bonus counting with its tick sound raised.
void count_bonus_frame(int32_t p) {
  ScoreRequests requests;
  count_bonus(p, requests);
  serve_score_requests(requests);
}

// The scoring state is global, so each test starts from a clean song and does not depend on the
// order in which the tests run.
class Scoring : public testing::Test {
 protected:
  void SetUp() override { start_clean_song(); }
};

TEST_F(Scoring, MultiplierStepsEveryTenHitsUpToFour) {
  struct After {
    int32_t hits, multiplier, progress;
  };
  // Progress goes back to 0 at hits 10 and 20, but at hit 30 the multiplier has reached its top of
  // 4 and progress stays at 10.
  const std::vector<After> marks = {{9, 1, 9}, {10, 2, 0}, {20, 3, 0}, {29, 3, 9}, {30, 4, 10}, {31, 4, 10}};
  size_t next = 0;
  for (int32_t hit = 1; hit <= 31; ++hit) {
    // Cleared before each hit, so the check sees this hit's sound alone and not one left from an
    // earlier step.
    sfx_requests = 0;
    hit_note(0);
    bool step = hit == 10 || hit == 20 || hit == 30;
    EXPECT_EQ(sfx_requests, step ? SFX_MULTIPLIER_UP : 0) << "hit " << hit;
    if (next < marks.size() && marks[next].hits == hit) {
      EXPECT_EQ(players[0].multiplier, marks[next].multiplier) << "hit " << hit;
      EXPECT_EQ(players[0].multiplier_progress, marks[next].progress) << "hit " << hit;
      ++next;
    }
  }
  EXPECT_EQ(players[0].streak, 31);
  on_note_missed(0);
  EXPECT_EQ(players[0].multiplier, 1);
  EXPECT_EQ(players[0].multiplier_progress, 0);
  EXPECT_EQ(players[0].streak, 0);
  // The miss ends the streak but leaves the record of 31 standing.
  EXPECT_EQ(players[0].longest_streak, 31);
}

TEST_F(Scoring, FactorFollowsMeterAndAHitCanRaiseIt) {
  // Both sides of each limit are tried: factor 1 up to meter 32, 2 from 33 to 48, and 3 from 49.
  const int32_t cases[][2] = {{0, 1}, {32, 1}, {33, 2}, {48, 2}, {49, 3}, {128, 3}};
  for (const auto& [meter, factor] : cases) {
    players[0].rock_meter = meter;
    EXPECT_EQ(note_score_factor(0), factor) << "meter " << meter;
  }
  // The hit itself lifts the meter from 48 to 49, so a factor read after the hit is already 3.
  players[0].rock_meter = 48;
  hit_note(0);
  EXPECT_EQ(players[0].rock_meter, 49);
  EXPECT_EQ(note_score_factor(0), 3);
}

// Speed, meter and boo time are set before one hit, the last two are expected after it. A speed of
// 4 quarters is normal play, 3 is training.
struct HitCase {
  const char* name;
  int32_t speed, meter, boo_ms;
  int32_t meter_after, excite_after;
};

class HitMeter : public testing::TestWithParam<HitCase> {};

TEST_P(HitMeter, RaisesMeterAndExcitesCrowdAbove95) {
  const HitCase& c = GetParam();
  // This suite does not derive from Scoring, so it has to clean the song itself.
  start_clean_song();
  session.speed_quarters = c.speed;
  players[0].rock_meter = c.meter;
  crowd_boo_ms = c.boo_ms;
  hit_note(0);
  EXPECT_EQ(players[0].rock_meter, c.meter_after);
  EXPECT_EQ(crowd_excite_ms, c.excite_after);
}

// The meter after the hit decides: 94 becomes 95 and the crowd stays calm, 95 becomes 96 and it is
// excited. A running boo holds the request back though the meter still rises, and training changes
// neither.
INSTANTIATE_TEST_SUITE_P(
    Cases, HitMeter,
    testing::Values(HitCase{"Below95", 4, 94, 0, 95, 0}, HitCase{"Above95", 4, 95, 0, 96, CROWD_REQUEST},
                    HitCase{"CappedAt128", 4, 128, 0, 128, CROWD_REQUEST},
                    HitCase{"NotWhileBooing", 4, 100, 500, 101, 0},
                    HitCase{"TrainingKeepsMeter", 3, 64, 0, 64, 0}),
    [](const testing::TestParamInfo<HitCase>& info) { return info.param.name; });

// Player 1 misses once. The other player's meter matters because in battle style it can hold back
// the boo.
struct MissCase {
  const char* name;
  int32_t two_players, cooperative, speed;
  int32_t meter, other_meter, boo_before;
  int32_t meter_after, boo_after, ms_since_hit_after;
};

class MissMeter : public testing::TestWithParam<MissCase> {};

TEST_P(MissMeter, LowersMeterAndBoosByStyle) {
  const MissCase& c = GetParam();
  start_clean_song();
  session.two_players = c.two_players;
  session.cooperative = c.cooperative;
  session.speed_quarters = c.speed;
  players[0].rock_meter = c.meter;
  players[1].rock_meter = c.other_meter;
  crowd_boo_ms = c.boo_before;
  on_note_missed(0);
  EXPECT_EQ(players[0].rock_meter, c.meter_after);
  EXPECT_EQ(crowd_boo_ms, c.boo_after);
  EXPECT_EQ(ms_since_hit, c.ms_since_hit_after);
  // A miss must cost only the player who made it, in cooperative style too.
  EXPECT_EQ(players[1].rock_meter, c.other_meter);
}

constexpr int32_t R = CROWD_REQUEST;
// Above meter 32 a miss costs 4, so 33 drops to 29; from 32 down it costs 1 and asks for a boo. In
// battle style the other player must be low as well, while cooperative style boos even with the
// other at 60. A boo already sounding keeps its 5000 ms instead of starting again. The wait since
// the last hit starts at 1 for a single player and stays 0 with two.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissMeter,
    testing::Values(MissCase{"Single33", 0, 0, 4, 33, 64, 0, 29, 0, 1},
                    MissCase{"Single32Boos", 0, 0, 4, 32, 64, 0, 31, R, 1},
                    MissCase{"SingleClampsAtZero", 0, 0, 4, 0, 64, 0, 0, R, 1},
                    MissCase{"BooAlreadySounding", 0, 0, 4, 20, 64, 5000, 19, 5000, 1},
                    MissCase{"BattleOtherHigh", 1, 0, 4, 20, 60, 0, 19, 0, 0},
                    MissCase{"BattleOtherLow", 1, 0, 4, 20, 32, 0, 19, R, 0},
                    MissCase{"CooperativeOtherHigh", 1, 1, 4, 20, 60, 0, 19, R, 0},
                    MissCase{"TrainingKeepsMeter", 0, 0, 3, 20, 64, 0, 20, 0, 1}),
    [](const testing::TestParamInfo<MissCase>& info) { return info.param.name; });

// Hits and misses of one judging step, in their order ('h' player 1 hits at meter 100, 'm'
// player 2 misses at meter 20), then their requests raised together.
struct StepCase {
  const char* name;
  const char* events;
  int32_t two_players;
  int32_t waited_before;  // ms_since_hit before the step
  int32_t excite_after, boo_after, waited_after;
};

class ScoringStep : public testing::TestWithParam<StepCase> {};

TEST_P(ScoringStep, RequestsAreRaisedAsIfInTheOrderAsked) {
  const StepCase& c = GetParam();
  start_clean_song();
  session.two_players = c.two_players;
  // Cooperative style lets player 2's miss at meter 20 boo although player 1 stands at 100.
  session.cooperative = 1;
  ms_since_hit = c.waited_before;
  players[0].rock_meter = 100;
  players[1].rock_meter = 20;
  ScoreRequests requests;
  for (const char* e = c.events; *e; ++e) {
    if (*e == 'h') on_note_hit(0, requests);
    // With one player the misses fall on player 1 at meter 100, too high for a boo, so those cases
    // test the wait alone.
    if (*e == 'm') on_note_missed(c.two_players ? 1 : 0, requests);
  }
  EXPECT_EQ(crowd_excite_ms, 0) << "nothing is raised before the step's requests are served";
  EXPECT_EQ(ms_since_hit, c.waited_before);
  serve_score_requests(requests);
  EXPECT_EQ(crowd_excite_ms, c.excite_after);
  EXPECT_EQ(crowd_boo_ms, c.boo_after);
  EXPECT_EQ(ms_since_hit, c.waited_after);
}

// The order within a step counts. In "hmhm" the first hit excites the crowd before the boo, so
// both are raised; in "mhmh" the boo comes first and holds the excitement back. For the wait, "hm"
// goes from 500 to 0 by the hit and to 1 by the miss, while "mh" leaves 500 running and the hit
// then ends it at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScoringStep,
    testing::Values(StepCase{"ExciteThenBoo", "hmhm", 1, 0, CROWD_REQUEST, CROWD_REQUEST, 0},
                    StepCase{"BooHoldsBackExcite", "mhmh", 1, 0, 0, CROWD_REQUEST, 0},
                    StepCase{"HitThenMissStartsTheWait", "hm", 0, 500, CROWD_REQUEST, 0, 1},
                    StepCase{"MissThenHitAnswersIt", "mh", 0, 500, CROWD_REQUEST, 0, 0},
                    StepCase{"MissKeepsARunningWait", "m", 0, 500, 0, 0, 500},
                    StepCase{"MissStartsTheWait", "mm", 0, 0, 0, 0, 1}),
    [](const testing::TestParamInfo<StepCase>& info) { return info.param.name; });

TEST_F(Scoring, TrainingNeverFailsTheSong) {
  session.speed_quarters = 3;
  // Far more misses than it would take to empty a meter of 64 at normal speed.
  for (int32_t i = 0; i < 200; ++i) on_note_missed(0);
  EXPECT_EQ(players[0].rock_meter, 64);
}

TEST_F(Scoring, CrowdTimersCountDownButRequestsWaitForTheWorker) {
  crowd_cheer_ms = 3999;
  crowd_excite_ms = CROWD_REQUEST;
  crowd_boo_ms = 10;
  update_crowd_timers();
  // One frame takes 16 ms off a running timer, and nothing stops it at zero: 10 becomes -6.
  // CROWD_REQUEST and CROWD_END_CHEER are marks and not times, so they must not be counted down
  // before they are taken.
  EXPECT_EQ(crowd_cheer_ms, 3983);
  EXPECT_EQ(crowd_excite_ms, CROWD_REQUEST);
  EXPECT_EQ(crowd_boo_ms, -6);
  crowd_cheer_ms = CROWD_END_CHEER;
  crowd_excite_ms = 17900;
  crowd_boo_ms = CROWD_REQUEST;
  update_crowd_timers();
  EXPECT_EQ(crowd_cheer_ms, CROWD_END_CHEER);
  EXPECT_EQ(crowd_excite_ms, 17884);
  EXPECT_EQ(crowd_boo_ms, CROWD_REQUEST);
}

TEST_F(Scoring, UnansweredMissOfSinglePlayerIsBooedAfter3000Ms) {
  on_note_missed(0);  // meter 64: this miss itself does not boo
  int32_t frames = 0;
  // The limit of 500 frames ends the loop with a failed check if the boo never comes.
  while (crowd_boo_ms != CROWD_REQUEST && frames < 500) {
    update_crowd_timers();
    ++frames;
  }
  EXPECT_EQ(frames, 188);  // 1 + 16 * 188 is the first count above 3000

  start_clean_song();
  session.two_players = 1;
  on_note_missed(0);
  for (int32_t i = 0; i < 500; ++i) update_crowd_timers();
  EXPECT_EQ(crowd_boo_ms, 0) << "no lonely-miss boo with two players";

  start_clean_song();
  on_note_missed(0);
  // 100 frames bring the wait to 1601 ms, still short of 3000, so the hit comes in time. The 500
  // frames after it would be long enough for a boo if the wait had gone on.
  for (int32_t i = 0; i < 100; ++i) update_crowd_timers();
  hit_note(0);
  for (int32_t i = 0; i < 500; ++i) update_crowd_timers();
  EXPECT_EQ(crowd_boo_ms, 0) << "a hit answers the miss";
}

// The play frame's order from the last note row on; the worker takes a boo request once.
int32_t end_boo_requests(int32_t frames) {
  int32_t requests = 0;
  for (int32_t i = 0; i < frames; ++i) {
    update_crowd_timers();
    check_song_end_crowd();
    // Declared inside the loop because a failed exchange overwrites it with the current timer. A
    // successful one swaps the request for a playing time, as the worker would, so the same
    // request is not counted twice.
    int32_t request = CROWD_REQUEST;
    if (crowd_boo_ms.compare_exchange_strong(request, 10499)) ++requests;
  }
  return requests;
}

TEST_F(Scoring, SongEndCheersSinglePlayerEvenAtLowMeter) {
  chart_end_row = 200;
  // The song counts as ended once the player's row reaches chart_end_row. From there the timers
  // drop the wait and the running boo to 0 at once, where a normal frame would leave the boo at
  // 884.
  players[0].chart_row = 200;
  players[0].rock_meter = 10;
  ms_since_hit = 2000;
  crowd_boo_ms = 900;
  update_crowd_timers();
  EXPECT_EQ(ms_since_hit, 0);
  EXPECT_EQ(crowd_boo_ms, 0);
  check_song_end_crowd();
  EXPECT_EQ(crowd_cheer_ms, CROWD_END_CHEER);
}

TEST_F(Scoring, SongEndBooIsRequestedOncePerSong) {
  session.two_players = 1;
  chart_end_row = 200;
  players[0].chart_row = 200;
  // With both players at 32 or lower the song ends in a boo and no cheer.
  players[0].rock_meter = 20;
  players[1].rock_meter = 32;
  EXPECT_EQ(end_boo_requests(50), 1);
  EXPECT_EQ(crowd_cheer_ms, 0);
  // The reset allows the request again; without it the second song would end with no boo.
  reset_scoring_state();  // the next song
  EXPECT_EQ(end_boo_requests(50), 1);
}

// A table of 256 phrases has no end mark: the index may reach 256 but never reads beyond.
TEST_F(Scoring, PhraseIndexStaysInsideFullTable) {
  // Every slot gets a row number, so no end mark is left anywhere to stop a search through the
  // table.
  for (int32_t i = 0; i < PHRASE_COUNT; ++i) {
    for (int32_t n = 0; n < PHRASE_SLOTS; ++n) charts[0].phrases[i][n] = 1000 + 8 * i + n;
  }
  players[0].phrase_index = PHRASE_COUNT - 1;
  players[0].phrase_notes_left = 3;
  // Breaking the last phrase moves the index from 255 to 256, one past the table.
  on_note_missed(0);
  EXPECT_EQ(players[0].phrase_index, PHRASE_COUNT);
  // These rows include those of the last phrase, which start at 1000 + 8 * 255 = 3040, so a lookup
  // with the index at 256 has something to trip over.
  for (int32_t row = 3000; row < 3100; ++row) activate_phrases(0, row);
  // A state forced by hand: notes left while the index is past the table. The miss must clear them
  // without moving the index further.
  players[0].phrase_notes_left = 1;
  on_note_missed(0);
  EXPECT_EQ(players[0].phrase_index, PHRASE_COUNT);
  EXPECT_EQ(players[0].phrase_notes_left, 0);
}

// Phrases played through whole frames: a keyboard player holding `frets` all along, strumming
// each phrase row two rows after it reaches row K (the head then lies in row K-2).
class BonusPhrase : public Scoring {
 protected:
  // One phrase per list, each row a strum head on `frets`.
  void chart(const std::vector<std::vector<int32_t>>& phrases, uint32_t frets) {
    // Writes notes, bonus marks and the phrase table together, as the scoring needs all three to
    // agree. Each list must be shorter than PHRASE_SLOTS, since its end mark takes one more slot.
    for (size_t i = 0; i < phrases.size(); ++i) {
      size_t slot = 0;
      for (int32_t row : phrases[i]) {
        for (int32_t f = 0; f < 5; ++f) {
          if (frets & (1u << f)) place_note(0, row, f, CELL_STRUM_HEAD);
        }
        charts[0].rows[row] |= ROW_BONUS_MARK;
        charts[0].phrases[i][slot++] = row;
        heads_.push_back(row);
      }
      charts[0].phrases[i][slot] = PHRASE_END;
    }
    charts[0].phrases[phrases.size()][0] = PHRASE_END;
    frets_ = frets;
    // Row 85 puts the top view row at 95, so a phrase from row 100 on is not yet in sight.
    show_position(85, 0);
  }

  // Walks the strike line one row per frame from `first` up to `last`, strumming every head
  // but `skip`.
  void walk(int32_t first, int32_t last, int32_t skip = -1) {
    // Starts at first + 1, so walks can be chained, as in walk(85, 89) and walk(89, 90), without
    // playing a row twice.
    for (int32_t row = first + 1; row <= last; ++row) {
      uint32_t buttons = frets_;
      for (int32_t head : heads_) {
        // A frame judges the position shown by the frame before it. The head in row 100 is
        // strummed in frame 103, judged at K = 102, where it lies in row K-2. The pick is down for
        // that one frame, so the next head gets a new press.
        if (head != skip && row == head + 3) buttons |= B_PICK;
      }
      hold_buttons(0, buttons);
      play_frame(row, 0);
    }
  }

  // Filled by chart() and read by walk(), so chart() must come first; otherwise walk() holds no
  // fret and never strums.
  uint32_t frets_ = 0;
  std::vector<int32_t> heads_;
};

TEST_F(BonusPhrase, FullPhrasePays5000Over200Frames) {
  chart({{100, 104, 108, 112}}, B_F1);
  walk(85, 89);
  EXPECT_EQ(players[0].phrase_notes_left, 0);
  walk(89, 90);  // row 100 reaches the top view row
  EXPECT_EQ(players[0].phrase_notes_left, 4);
  walk(90, 120);
  EXPECT_EQ(players[0].notes_hit, 4);
  EXPECT_EQ(players[0].phrase_notes_left, 0);
  ASSERT_EQ(players[0].bonus, BONUS_POINTS);
  for (int32_t row : heads_) EXPECT_FALSE(charts[0].rows[row] & ROW_BONUS_MARK) << row;

  int32_t score = players[0].score;
  // Each frame moves 25 of the 5000 points into the score, so 200 frames empty the bonus. The tick
  // sounds on odd play ticks only, and one more frame afterwards must add nothing.
  for (int32_t tick = 0; tick < 200; ++tick) {
    session.play_ticks = tick;
    sfx_requests = 0;
    count_bonus_frame(0);
    EXPECT_EQ(sfx_requests, tick % 2 ? SFX_BONUS_TICK : 0) << "tick " << tick;
  }
  EXPECT_EQ(players[0].score, score + BONUS_POINTS);
  EXPECT_EQ(players[0].bonus, 0);
  session.play_ticks = 201;
  count_bonus_frame(0);
  EXPECT_EQ(players[0].score, score + BONUS_POINTS);
}

TEST_F(BonusPhrase, MissBreaksPhraseAndClearsItsMarks) {
  chart({{100, 104, 108, 112}}, B_F1);
  // The walk stops at 113, before frame 115 in which row 112 is strummed. The mark on row 112 is
  // thus gone because the phrase broke and not because the note was hit.
  walk(85, 113, 108);  // row 108 passes row K-4 unhit in the frame that judges row 112
  EXPECT_EQ(players[0].phrase_notes_left, 0);
  EXPECT_EQ(players[0].phrase_index, 1);
  EXPECT_FALSE(charts[0].rows[112] & ROW_BONUS_MARK);
  walk(113, 120, 108);
  // Rows 100, 104 and 112 still count as hits; only the bonus is lost.
  EXPECT_EQ(players[0].notes_hit, 3);
  EXPECT_EQ(players[0].bonus, 0);
}

TEST_F(BonusPhrase, ChordRowCountsOnce) {
  chart({{100, 104}}, B_F1 | B_F2 | B_F3);
  // Up to frame 104 only row 100 has been strummed, in frame 103. Its three heads give three hits
  // but take one off the two phrase rows.
  walk(85, 104);
  EXPECT_EQ(players[0].notes_hit, 3);
  EXPECT_EQ(players[0].phrase_notes_left, 1);
  EXPECT_EQ(players[0].bonus, 0);
  walk(104, 110);
  EXPECT_EQ(players[0].notes_hit, 6);
  EXPECT_EQ(players[0].bonus, BONUS_POINTS);
}

TEST_F(BonusPhrase, NextPhraseActivatesAfterCompletedOne) {
  chart({{100, 104}, {300, 304}}, B_F1);
  walk(85, 289);
  EXPECT_EQ(players[0].bonus, BONUS_POINTS);
  // Completing a phrase leaves the index where it is; it moves on when the first row of the next
  // phrase comes into view, at K = 290 for row 300.
  EXPECT_EQ(players[0].phrase_index, 0);
  // The walks do not count the bonus down, so it is cleared here to show that the second phrase
  // pays by itself.
  players[0].bonus = 0;
  walk(289, 290);  // row 300 reaches the top view row
  EXPECT_EQ(players[0].phrase_index, 1);
  EXPECT_EQ(players[0].phrase_notes_left, 2);
  walk(290, 310);
  EXPECT_EQ(players[0].bonus, BONUS_POINTS);
}

}  // namespace
