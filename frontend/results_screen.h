// The results of a song: accuracy, stars, the battle outcome, and the screen that shows them
// before the hall of fame.
#pragma once
#include <cstdint>

#include "frontend/hall_of_fame.h"

constexpr int32_t RESULTS_INPUT_LOCK = 90;  // counted down once by each poll of a frame

// notes_hit * 100 / notes_total in whole percent; 0 for a song without notes.
int32_t accuracy_percent(int32_t notes_hit, int32_t notes_total);

// The stars 0..5 of an accuracy, by the single-player table or the one each of two players
// gets; a player whose rock meter is 0 or below failed and gets none.
int32_t star_rating(int32_t accuracy, bool two_players, int32_t rock_meter);

// What decides a battle, in this order (a score of 0 makes the accuracy count as 0).
struct BattleFigures {
  int32_t accuracy;
  int32_t score;
  int32_t longest_streak;
};
enum class BattleOutcome { PLAYER1_WINS, PLAYER2_WINS, TIE };
BattleOutcome battle_outcome(BattleFigures player1, BattleFigures player2);

// "EASY LEVEL" to "3 KEYS SPECIAL LEVEL" for difficulty 0..4, null for any other value.
const char* difficulty_text(int32_t difficulty);

struct ResultsScreen {
  int32_t input_lock = RESULTS_INPUT_LOCK;
  bool replay_ready = false;  // the run just played can be watched (SEL/TAB, on the hint bar)
};

// What a results frame returns.
constexpr int32_t RESULTS_STAY = 0;
constexpr int32_t RESULTS_LEAVE = 1;
constexpr int32_t RESULTS_WATCH = 2;  // the player asked to watch the run just played

// One frame without its end: draw (a failed single player's score becomes 0 here), both polls
// and, once the lock has run out, the ways out.
int32_t results_frame(ResultsScreen& screen);

// True when the single player's result goes to the hall of fame: normal speed, not failed,
// three stars or more.
bool result_enters_hall_of_fame();

// Shown by the outer loop after a song whose session.play_state went to 0, unless an online
// start was abandoned; reads the player records as play left them (scores halved). The
// results, then for a hall-of-fame result the song's hall of fame, its name entry and the
// save of the new score. watch, before the hall of fame, when the player asked to watch the
// run (only offered with replay_ready): the caller plays it back and shows the results again.
struct ResultsOutcome {
  bool watch = false;
  HallOfFame hall;  // hall.place is a new place saved, else HALL_NO_PLACE
};
ResultsOutcome show_results(bool replay_ready = false);
