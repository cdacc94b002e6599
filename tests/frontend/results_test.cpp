// The results screen and the hall of fame stepped frame by frame: stars, battle outcome, the
// input lock, which results reach the hall, places and the name entry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/game_state.h"
#include "frontend/hall_of_fame.h"
#include "frontend/results_screen.h"
#include "input/controller_reading.h"
#include "library/save_files.h"
#include "library/song_library.h"
#include "tests/input/scripted_input_source.h"
#include "tests/support/key_symbols.h"
#include "tests/render/draw/recording_renderer.h"
#include "tests/support/screen_steps.h"

namespace {


constexpr int32_t PAD_BUTTON_FRET1 = 0;  // joystick 1, bound one to one

// The screens work on globals (session, players, song_table, scores_image, last_hof_name), so each
// test starts from the state SetUp writes, and the helpers below change those same globals.
class Results : public ::testing::Test {
 protected:
  void SetUp() override {
    start_screen_test(true);
    init_save_images();
    // The name entry starts from last_hof_name and keep_entered_name() writes to it, so it is put
    // back here; otherwise the letters expected by one test would depend on the test run before
    // it.
    std::strcpy(last_hof_name, "AAA");
    song_table[0] = SongEntry{};
    // Title and artist must match the pair hall_with() claims, because open_hall_of_fame() is
    // given only the index 0 of this song.
    std::strcpy(song_table[0].name, "Song");
    std::strcpy(song_table[0].artist, "Artist");
    song_count = 1;
    session.two_players = 0;
    session.cooperative = 0;
    // Four quarters is normal speed; a run at 3 is kept out of the hall.
    session.speed_quarters = 4;
    session.difficulty = DIFFICULTY_HARD;
    session.selected_song = 0;
  }

  static void set_player(int p, int32_t hit, int32_t total, int32_t score, int32_t meter) {
    players[p].notes_hit = hit;
    players[p].notes_total = total;
    players[p].score = score;
    players[p].rock_meter = meter;
  }

  // The song's hall of fame for HARD and 4 stars, with the given places already stored.
  static HallOfFame hall_with(uint32_t score, const uint32_t (&stored)[HALL_PLACES]) {
    // Every place is overwritten before the hall opens, so a second call in one test does not see
    // the score the first call inserted. Opening then inserts the new score: 900 against 1000,
    // 500, 200 lands on place 1 and pushes 500 down to place 2.
    const int entry = claim_score_entry("Song", "Artist");
    for (int k = 0; k < HALL_PLACES; ++k) {
      scores_image.entries[entry].scores[DIFFICULTY_HARD][1][k] = {stored[k], "OLD"};
    }
    HallOfFame hall;
    EXPECT_TRUE(open_hall_of_fame(hall, 0, DIFFICULTY_HARD, 4, score));
    return hall;
  }

  static const HallPlace& place(const HallOfFame& hall, int k) {
    return scores_image.entries[hall.entry].scores[DIFFICULTY_HARD][1][k];
  }

  // Takes the full fixed length, so a trailing space counts as a letter and "BA " differs from
  // "BA".
  static std::string name_of(const HallPlace& p) { return std::string(p.name, HALL_NAME_LENGTH); }

  // One frame with the key down and one with it up, so that the next tap of the same key is a new
  // press and not a hold. The results are added: 1 means exactly one of the two frames asked to
  // leave.
  static int32_t tap_key(HallOfFame& hall, int32_t symbol) {
    scripted_set_key(symbol, true);
    const int32_t left = hall_of_fame_frame(hall);
    scripted_set_key(symbol, false);
    return left + hall_of_fame_frame(hall);
  }
};

TEST_F(Results, StarTablesForOneAndTwoPlayers) {
  struct Case {
    int32_t accuracy;
    int32_t one_player;
    int32_t two_players;
  };
  // The values sit on both sides of each limit: 95, 85, 66 and 25 are the lowest accuracies for 5,
  // 4, 3 and 2 stars. Only accuracy 0 tells the tables apart, with one star alone and none for two
  // players. The 64 is a rock meter above zero, so the player has not failed.
  for (Case c : {Case{100, 5, 5}, Case{95, 5, 5}, Case{94, 4, 4}, Case{85, 4, 4}, Case{66, 3, 3},
                 Case{65, 2, 2}, Case{25, 2, 2}, Case{24, 1, 1}, Case{1, 1, 1}, Case{0, 1, 0}}) {
    EXPECT_EQ(star_rating(c.accuracy, false, 64), c.one_player) << c.accuracy;
    EXPECT_EQ(star_rating(c.accuracy, true, 64), c.two_players) << c.accuracy;
  }
  EXPECT_EQ(star_rating(100, false, 0), 0) << "a failed player gets no stars";
  EXPECT_EQ(star_rating(100, true, -1), 0);
  EXPECT_EQ(accuracy_percent(0, 0), 0) << "a song without notes";
  // 99.5 is cut, not rounded, so 100 percent needs every note hit.
  EXPECT_EQ(accuracy_percent(199, 200), 99);
  // The product is 3,000,000,000, above the 2,147,483,647 a signed 32-bit integer holds.
  EXPECT_EQ(accuracy_percent(30000000, 30000000), 100) << "no overflow in notes_hit * 100";
}

TEST_F(Results, BattleIsDecidedByAccuracyThenScoreThenLongestStreak) {
  struct Case {
    BattleFigures p1, p2;
    BattleOutcome outcome;
  };
  // The figures are accuracy, score and longest streak. In the decisive rows the later figures
  // often favour the loser, which proves the order: 90 beats 80 despite 100 points against 900.
  // Swapped pairs check that neither side is preferred.
  const Case cases[] = {
      {{90, 100, 5}, {80, 900, 50}, BattleOutcome::PLAYER1_WINS},
      {{80, 900, 50}, {90, 100, 5}, BattleOutcome::PLAYER2_WINS},
      {{80, 500, 5}, {80, 400, 50}, BattleOutcome::PLAYER1_WINS},
      {{80, 400, 50}, {80, 500, 5}, BattleOutcome::PLAYER2_WINS},
      {{80, 500, 10}, {80, 500, 11}, BattleOutcome::PLAYER2_WINS},
      {{80, 500, 12}, {80, 500, 11}, BattleOutcome::PLAYER1_WINS},
      {{80, 500, 11}, {80, 500, 11}, BattleOutcome::TIE},
      {{90, 0, 50}, {10, 20, 1}, BattleOutcome::PLAYER2_WINS},  // score 0 counts as accuracy 0
      {{90, 0, 50}, {0, 0, 50}, BattleOutcome::TIE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(battle_outcome(c.p1, c.p2), c.outcome)
        << c.p1.accuracy << "/" << c.p1.score << "/" << c.p1.longest_streak << " vs "
        << c.p2.accuracy << "/" << c.p2.score << "/" << c.p2.longest_streak;
  }
}

TEST_F(Results, InputIsLockedFor45FramesAndAFailedSongLosesItsScore) {
  set_player(0, 50, 100, 1234, 0);
  ResultsScreen screen;
  for (int frame = 1; frame <= 45; ++frame) {
    // Down on odd frames and up on even ones makes 23 separate presses, so the lock has to swallow
    // new presses and not just one long hold.
    scripted_set_key(SYM_RETURN, frame % 2 == 1);
    EXPECT_EQ(results_frame(screen), 0) << "frame " << frame;
  }
  EXPECT_EQ(players[0].score.load(), 0) << "Song Failed!!! leaves no score";
  // Frame 45 left the key down; it is released so that the pad button alone accounts for the exit.
  scripted_set_key(SYM_RETURN, false);
  scripted_set_button(0, PAD_BUTTON_FRET1, true);
  EXPECT_EQ(results_frame(screen), 1) << "the first press after the lock leaves";
}

// SEL/TAB watches the run only when a replay of it is ready, and only after the lock.
TEST_F(Results, TabWatchesTheRunWhenItsReplayIsReady) {
  set_player(0, 50, 100, 1234, 64);
  for (bool ready : {false, true}) {
    ResultsScreen screen;
    screen.replay_ready = ready;
    for (int frame = 1; frame <= 45; ++frame) {
      // Down on even frames, so Tab is up in frame 45 and the press in frame 46 is a new one.
      scripted_set_key(SYM_TAB, frame % 2 == 0);
      EXPECT_EQ(results_frame(screen), RESULTS_STAY) << "frame " << frame;
    }
    scripted_set_key(SYM_TAB, true);
    EXPECT_EQ(results_frame(screen), ready ? RESULTS_WATCH : RESULTS_STAY) << "ready " << ready;
    scripted_set_key(SYM_TAB, false);
    scripted_set_key(SYM_RETURN, true);
    EXPECT_EQ(results_frame(screen), RESULTS_LEAVE);
    scripted_set_key(SYM_RETURN, false);
    // A frame with every key up lets the release of Return be seen before the next pass begins
    // with a new screen.
    results_frame(screen);
  }
}

TEST_F(Results, OnlyAGoodSinglePlayerResultAtNormalSpeedReachesTheHall) {
  struct Case {
    int32_t two_players, speed_quarters, meter, hit;
    bool enters;
  };
  // The first two rows mark the accuracy limit, 66 in and 65 out. The others hit all 100 notes, so
  // that speed, a failed meter or a second player is the only reason left to refuse them.
  for (Case c : {Case{0, 4, 64, 66, true}, Case{0, 4, 64, 65, false}, Case{0, 3, 64, 100, false},
                 Case{0, 4, 0, 100, false}, Case{1, 4, 64, 100, false}}) {
    session.two_players = c.two_players;
    session.speed_quarters = c.speed_quarters;
    set_player(0, c.hit, 100, 1000, c.meter);
    EXPECT_EQ(result_enters_hall_of_fame(), c.enters)
        << c.two_players << " " << c.speed_quarters << " " << c.meter << " " << c.hit;
  }
}

TEST_F(Results, EqualScoreGoesBelowAndALowScoreTakesNoPlace) {
  // The new 1000 ties with the stored one and goes below it, then 500 moves to the last place and
  // 200 is lost.
  HallOfFame hall = hall_with(1000, {1000, 500, 200});
  EXPECT_EQ(hall.place, 1);
  EXPECT_EQ(place(hall, 0).score, 1000u);
  EXPECT_EQ(name_of(place(hall, 0)), "OLD");
  EXPECT_EQ(place(hall, 1).score, 1000u);
  EXPECT_EQ(name_of(place(hall, 1)), "AAA");
  EXPECT_EQ(place(hall, 2).score, 500u) << "the last place drops out";

  hall = hall_with(100, {1000, 500, 200});
  EXPECT_EQ(hall.place, HALL_NO_PLACE);
  EXPECT_EQ(tap_key(hall, SYM_RETURN), 1) << "without a place, confirm only continues";
  EXPECT_EQ(keep_entered_name(hall), 0) << "nothing to save";
}

TEST_F(Results, NameRingRunsThroughSpaceAndTheLetters) {
  struct Case {
    char from;
    int32_t step;
    char to;
  };
  // The ring has 27 positions, the space lying between Z and A. The last two rows start outside
  // it: a zero byte and a lowercase letter both step as the space would.
  for (Case c : {Case{'A', -1, ' '}, Case{' ', -1, 'Z'}, Case{'Z', 1, ' '}, Case{' ', 1, 'A'},
                 Case{'M', 1, 'N'}, Case{'M', -1, 'L'}, Case{'\0', 1, 'A'}, Case{'a', -1, 'Z'}}) {
    EXPECT_EQ(name_ring_step(c.from, c.step), c.to) << int(c.from) << " " << c.step;
  }
}

TEST_F(Results, HeldKeyStepsTheLetterAfter25FramesThenEvery5) {
  HallOfFame hall = hall_with(900, {1000, 500, 200});
  ASSERT_EQ(hall.place, 1);
  scripted_set_key(SYM_UP, true);
  std::string letters;
  // The letter is read after each frame, so character n of the string belongs to frame n, counted
  // from 1. Frame 36 is the first to show a third repeat.
  for (int frame = 1; frame <= 36; ++frame) {
    hall_of_fame_frame(hall);
    letters += place(hall, 1).name[0];
  }
  // A new press steps at once (A to space), the hold again at frames 26, 31 and 36.
  EXPECT_EQ(letters, std::string(1, ' ') + std::string(24, ' ') + std::string(5, 'Z') +
                         std::string(5, 'Y') + "X");
}

TEST_F(Results, EnteredNameIsKeptForTheNextScore) {
  HallOfFame hall = hall_with(900, {1000, 500, 200});
  // Down goes forward in the ring, A to B, and Up goes back, A to space. Each Return before the
  // last moves on to the next letter, so the middle A stays untouched.
  EXPECT_EQ(tap_key(hall, SYM_DOWN), 0);
  EXPECT_EQ(tap_key(hall, SYM_RETURN), 0);
  EXPECT_EQ(tap_key(hall, SYM_RETURN), 0);
  EXPECT_EQ(tap_key(hall, SYM_UP), 0);
  EXPECT_EQ(tap_key(hall, SYM_RETURN), 1) << "confirm on the third letter leaves";
  EXPECT_EQ(name_of(place(hall, 1)), "BA ");
  EXPECT_EQ(keep_entered_name(hall), 1);
  EXPECT_STREQ(last_hof_name, "BA ");

  hall = hall_with(950, {1000, 500, 200});
  EXPECT_EQ(name_of(place(hall, 1)), "BA ") << "the next new score starts with it";
}

TEST_F(Results, LeavingWithANewPlaceMakesTheEntryTheNewest) {
  claim_score_entry("Song", "Artist");
  const int other = claim_score_entry("Other", "Band");  // the song's entry is now one older
  HallOfFame hall = hall_with(900, {1000, 500, 200});
  // The first two taps move to the next letter and the third leaves, with AAA unchanged.
  for (int i = 0; i < 3; ++i) tap_key(hall, SYM_RETURN);
  ASSERT_EQ(keep_entered_name(hall), 1);
  EXPECT_STREQ(last_hof_name, "AAA") << "Enter three times keeps the default name";
  const uint32_t ours = static_cast<uint32_t>(scores_image.entries[hall.entry].entry_flags);
  const uint32_t theirs = static_cast<uint32_t>(scores_image.entries[other].entry_flags);
  // The whole word is compared, so a leftover age or any additional flag would fail here, while
  // the other entry is masked down to its age.
  EXPECT_EQ(ours, SCORE_ENTRY_DIRTY) << "age 0, changed";
  EXPECT_EQ(theirs & SCORE_ENTRY_AGE, 1u) << "the others grow one older";
}

}  // namespace
