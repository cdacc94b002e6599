// The results screen: one or two players' figures and stars, the battle outcome or the
// cooperative sum, and the way on to the hall of fame.
#include "frontend/results_screen.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <iterator>
#include <tuple>

#include "core/game_state.h"
#include "frontend/hall_of_fame.h"
#include "frontend/memory_card.h"
#include "frontend/modal_frame.h"
#include "frontend/panel.h"
#include "gameplay/play_screen.h"
#include "input/controller_words.h"
#include "render/text.h"

namespace {

// Turns the figures play left in the player records into a results screen and decides what follows
// it. show_results loops results_frame, which redraws everything from the shared records and polls
// keyboard and pads, until a way out is taken. A replay request returns to the caller at once;
// otherwise a good enough single-player result goes through the hall of fame, name entry and save.
// Drawing is not free of side effects: it zeroes a failed single player's score, so at least one
// frame must run before that score is read.
constexpr Colour32 STAR_COLOUR = 0xFFFFFFFF;
constexpr Colour32 FAILED_COLOUR = 0xFF0000F0;
constexpr Colour32 OUTCOME_COLOUR = 0xFF00F010;
constexpr int STAR_Y = 272;

const char* const DIFFICULTY_TEXTS[] = {"EASY LEVEL", "MEDIUM LEVEL", "HARD LEVEL",
                                        "EXPERT LEVEL", "3 KEYS SPECIAL LEVEL"};

int32_t player_accuracy(int32_t p) {
  return accuracy_percent(players[p].notes_hit.load(), players[p].notes_total.load());
}

int32_t player_stars(int32_t p, bool two_players) {
  return star_rating(player_accuracy(p), two_players, players[p].rock_meter.load());
}

BattleFigures battle_figures(int32_t p) {
  return {player_accuracy(p), players[p].score.load(), players[p].longest_streak.load()};
}

void print_at(int x, int y, Colour32 colour, const char* text) {
  text_colour = colour;
  text_cursor_x = x;
  text_cursor_y = y;
  text_printf("%s", text);
}

// Centred text at y in the given size; centring is off again afterwards.
void print_centred(int y, int size, Colour32 colour, const char* text) {
  text_size = size;
  text_centred = 1;
  print_at(0, y, colour, text);
  text_centred = 0;
  // The size goes back to 2 whatever it was before; the figures drawn after the title set no size
  // of their own and depend on this.
  text_size = 2;
}

// n large stars centred on centre_x.
void draw_stars(int centre_x, int32_t n) {
  // For n = 3 around 320 the stars go to x 260, 300 and 340, a row of three 40 pixel steps from
  // 260 to 380.
  for (int32_t i = 0; i < n; ++i) draw_star_large(centre_x - 20 * n + 40 * i, STAR_Y, STAR_COLOUR);
}

void draw_title() {
  // With two players the title is the same even if one failed; that player's failure shows as a
  // row without stars.
  if (players[0].rock_meter.load() > 0 || session.two_players.load() != 0) {
    print_centred(16, 1, MENU_NOTICE_COLOUR, "Song Finished");
  } else {
    print_centred(16, 1, FAILED_COLOUR, "Song Failed!!!");
    // Written ahead of draw_one_player in the same frame, so the score line shows 0 from the first
    // frame on.
    players[0].score = 0;
  }
}

void draw_one_player() {
  text_colour = MENU_TEXT_COLOUR;
  text_cursor_x = 216;
  text_cursor_y = 176;
  text_printf("Score: %i", players[0].score.load());
  text_cursor_x = 216;
  text_cursor_y = 224;
  text_printf("Accuracy: %i%%", player_accuracy(0));
  draw_stars(320, player_stars(0, false));
  text_cursor_x = 120;
  text_cursor_y = 320;
  text_printf("Longest note sequence: %i", players[0].longest_streak.load());
  if (const char* level = difficulty_text(session.difficulty.load()))
    print_centred(368, 1, MENU_TEXT_COLOUR, level);
}

const char* outcome_text() {
  switch (battle_outcome(battle_figures(0), battle_figures(1))) {
    case BattleOutcome::PLAYER1_WINS: return "*** PLAYER 1 WINS ***";
    case BattleOutcome::PLAYER2_WINS: return "*** PLAYER 2 WINS ***";
    default: return "TIE? This is incredible!!!";
  }
}

void draw_two_players() {
  print_at(72, 128, MENU_NOTICE_COLOUR, "Player 1");
  print_at(424, 128, MENU_NOTICE_COLOUR, "Player 2");
  const int column_x[PLAYER_COUNT] = {40, 392};
  const int star_centre_x[PLAYER_COUNT] = {140, 492};
  // print_at left the notice colour set, and the figures below do not choose their own.
  text_colour = MENU_TEXT_COLOUR;
  for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
    text_cursor_x = column_x[p];
    text_cursor_y = 176;
    text_printf("Score: %i", players[p].score.load());
    text_cursor_x = column_x[p];
    text_cursor_y = 224;
    text_printf("Accuracy: %i%%", player_accuracy(p));
    draw_stars(star_centre_x[p], player_stars(p, true));
  }
  text_colour = MENU_TEXT_COLOUR;
  text_cursor_x = 60;
  text_cursor_y = 320;
  text_printf("Longest note sequence: %i %i ", players[0].longest_streak.load(),
              players[1].longest_streak.load());
  if (session.cooperative.load() != 0) {
    char total[40];
    std::snprintf(total, sizeof total, "Full Score: %i",
                  players[0].score.load() + players[1].score.load());
    print_centred(368, 2, OUTCOME_COLOUR, total);
  } else {
    print_centred(368, 1, OUTCOME_COLOUR, outcome_text());
  }
}

void draw_results(bool replay_ready) {
  draw_panel();
  text_background = 0;
  text_centred = 0;
  draw_title();
  draw_hint_bar("Continue", replay_ready ? "Exit  SEL/TAB - Replay" : "Exit");
  if (session.two_players.load() != 0) {
    draw_two_players();
  } else {
    draw_one_player();
  }
}

// A poll's share of the lock: counts it down while it runs, then lets a way out through.
bool unlocked_exit(ResultsScreen& screen, bool exit_pressed) {
  // Both polls of a frame count down, so 90 lasts 45 frames; presses seen meanwhile are dropped,
  // not kept for later.
  if (screen.input_lock > 0) {
    --screen.input_lock;
    return false;
  }
  return exit_pressed;
}

}  // namespace

int32_t accuracy_percent(int32_t notes_hit, int32_t notes_total) {
  if (notes_total <= 0) return 0;
  // The product is taken in 64 bits because notes_hit * 100 could overflow 32. The division
  // truncates: 2 of 3 notes give 66, and 199 of 200 give 99, not 100.
  return static_cast<int32_t>(static_cast<int64_t>(notes_hit) * 100 / notes_total);
}

int32_t star_rating(int32_t accuracy, bool two_players, int32_t rock_meter) {
  // Failure comes before any accuracy. The limits are exclusive: 94 gives 4 stars and 95 gives 5,
  // 65 gives 2 and 66 gives 3. Below 25 a single player still gets 1, while in a two-player game 0
  // percent gets none.
  if (rock_meter <= 0) return 0;
  if (accuracy > 94) return 5;
  if (accuracy > 84) return 4;
  if (accuracy > 65) return 3;
  if (!two_players) return accuracy < 25 ? 1 : 2;
  if (accuracy >= 25) return 2;
  return accuracy >= 1 ? 1 : 0;
}

BattleOutcome battle_outcome(BattleFigures player1, BattleFigures player2) {
  const auto key = [](BattleFigures f) {
    // Tuples compare from the left, so 90 percent with 5000 points beats 89 percent with 9000. The
    // score matters only at equal accuracy, the streak only when both are equal, and a tie needs
    // all three the same.
    return std::tuple{f.score != 0 ? f.accuracy : 0, f.score, f.longest_streak};
  };
  if (key(player1) > key(player2)) return BattleOutcome::PLAYER1_WINS;
  if (key(player2) > key(player1)) return BattleOutcome::PLAYER2_WINS;
  return BattleOutcome::TIE;
}

const char* difficulty_text(int32_t difficulty) {
  // The upper bound comes from the table's size; the caller must handle null, as draw_one_player
  // does by leaving the line out.
  return difficulty >= 0 && difficulty < static_cast<int32_t>(std::size(DIFFICULTY_TEXTS))
             ? DIFFICULTY_TEXTS[difficulty]
             : nullptr;
}

int32_t results_frame(ResultsScreen& screen) {
  draw_results(screen.replay_ready);
  // Without a replay the masks are 0, so Tab and Select drop out of both the exit test and the
  // choice of result.
  const uint32_t watch_key = screen.replay_ready ? MENU_TAB : 0;
  const uint32_t watch_pad = screen.replay_ready ? PAD_SELECT : 0;
  poll_keyboard(KEYS_MENU);
  const uint32_t keys = keys_pressed[0].load();
  // Watching wins when Tab and a leaving key arrive together. A return here skips the pad poll of
  // this frame.
  if (unlocked_exit(screen, keys & (KEYS_CONFIRM | MENU_BACK | MENU_ESC | watch_key)))
    return keys & watch_key ? RESULTS_WATCH : RESULTS_LEAVE;
  poll_pads(PADS_MENU);
  const uint32_t pads = pad_pressed[0].load();
  if (unlocked_exit(screen, pads & (PAD_CONFIRM | PAD_GO_BACK | watch_pad)))
    return pads & watch_pad ? RESULTS_WATCH : RESULTS_LEAVE;
  return RESULTS_STAY;
}

bool result_enters_hall_of_fame() {
  // Three stars already mean an accuracy of 66 or more.
  return session.two_players.load() == 0 && session.speed_quarters.load() == 4 &&
         players[0].rock_meter.load() > 0 && player_stars(0, false) >= 3;
}

ResultsOutcome show_results(bool replay_ready) {
  build_font_texture(1);
  read_memory_card_if_missing();
  pad_pressed[0] = 0;
  // Set before the first poll, together with the cleared pressed word: every button of player 1
  // starts out as held.
  pad_held[0] = 0xFFFFFFFF;

  ResultsScreen screen;
  screen.replay_ready = replay_ready;
  int32_t left = RESULTS_STAY;
  while (left == RESULTS_STAY) {
    left = results_frame(screen);
    end_frame();
  }
  ResultsOutcome outcome;
  outcome.watch = left == RESULTS_WATCH;
  // On this return the outcome's hall keeps its default, so the caller sees no new place.
  if (outcome.watch || !result_enters_hall_of_fame()) return outcome;

  HallOfFame hall;
  if (!open_hall_of_fame(hall, session.selected_song.load(), session.difficulty.load(),
                         player_stars(0, false), static_cast<uint32_t>(players[0].score.load())))
    return outcome;
  // The variable is reused as a plain flag here; the RESULTS_ values no longer apply.
  left = 0;
  while (!left) {
    left = hall_of_fame_frame(hall);
    end_frame();
  }
  const int32_t save = keep_entered_name(hall);
  SDL_Delay(HALL_LEAVE_MS);
  // With no name kept, nothing is written and the outcome goes back without the hall.
  if (!save) return outcome;
  write_memory_card(HALL_SAVE_ERROR_MS);
  outcome.hall = hall;
  return outcome;
}
