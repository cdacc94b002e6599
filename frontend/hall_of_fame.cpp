// The hall of fame of a song: its three places, the name entry of a new score and its keeping.
#include "frontend/hall_of_fame.h"

#include "frontend/modal_frame.h"
#include "frontend/panel.h"
#include "frontend/results_screen.h"
#include "gameplay/play_screen.h"
#include "input/controller_words.h"
#include "library/save_files.h"
#include "library/song_library.h"
#include "render/text.h"

// Shows the places for one song, difficulty and star count, and edits the name on a newly gained
// place. Opening inserts the score under the last used name; from then on the letters are changed
// directly in the scores image, with no separate edit buffer. Each frame draws, then applies the
// keyboard and, unless that already left, the pads. keep_entered_name comes after leaving, while
// the HallOfFame still points at the same place.
char last_hof_name[HALL_NAME_LENGTH + 1] = "AAA";

namespace {

constexpr Colour32 NEW_PLACE_COLOUR = 0xFF00F040;
constexpr Colour32 CURSOR_BACKGROUND = 0xFFF00000;
constexpr Colour32 STAR_COLOUR = 0xFFFFFFFF;
constexpr uint32_t BLINK_BIT = 16;

// The buttons one device uses in the hall of fame.
struct HallControls {
  uint32_t up, down;  // letter backwards, forwards
  uint32_t back;      // cursor left, or leave without a new place
  uint32_t confirm;   // cursor right, or leave on the last letter or without a new place
  uint32_t end;       // leave
};
constexpr HallControls KEY_CONTROLS = {MENU_UP, MENU_DOWN, MENU_BACK, KEYS_CONFIRM, MENU_ESC};
constexpr HallControls PAD_CONTROLS = {PAD_PICK_UP, PAD_PICK_DOWN, PAD_GO_BACK, PAD_CONFIRM,
                                       PAD_START};

bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }
char shown_char(char c) { return is_letter(c) ? c : ' '; }

HallPlace* places_of(const HallOfFame& hall) {
  // Star counts 3 to 5 become indexes 0 to 2. Call this only after open_hall_of_fame has
  // succeeded: the default entry of -1 and star count of 0 would index outside the arrays.
  return scores_image.entries[hall.entry].scores[hall.difficulty][hall.stars - HALL_MIN_STARS];
}

bool has_place(const HallOfFame& hall) { return hall.place != HALL_NO_PLACE; }

void draw_place(const HallOfFame& hall, int32_t k) {
  const HallPlace& place = places_of(hall)[k];
  const int y = 176 + 48 * k;
  // HALL_NO_PLACE is -1, which equals no row number, so nothing is highlighted when the score took
  // no place.
  const bool is_new = k == hall.place;
  text_colour = is_new ? NEW_PLACE_COLOUR : MENU_TEXT_COLOUR;
  text_cursor_x = 80;
  text_cursor_y = y;
  text_printf("%i.: %u ", k + 1, place.score);
  for (int32_t s = 0; s < hall.stars; ++s) draw_star_small(272 + 20 * s, y, STAR_COLOUR);
  // Blink values 0 to 14 add up to 1 to 15, with the bit clear, so the cursor shows; 15 to 30 give
  // 16 to 31 and hide it. After that it changes every 16 frames.
  const bool cursor_shown = ((hall.blink + 1) & BLINK_BIT) == 0;
  text_cursor_x = 404;
  for (int32_t c = 0; c < HALL_NAME_LENGTH; ++c) {
    text_background = is_new && c == hall.cursor && cursor_shown ? CURSOR_BACKGROUND : 0;
    text_cursor_y = y;
    text_printf("%c", shown_char(place.name[c]));
  }
  // The background is shared text state, so a cursor on the last letter would otherwise colour the
  // text drawn next.
  text_background = 0;
}

void draw_hall_of_fame(const HallOfFame& hall) {
  draw_panel();
  text_size = 2;
  text_background = 0;
  text_centred = 0;
  text_colour = MENU_NOTICE_COLOUR;
  text_cursor_x = 224;
  text_cursor_y = 16;
  text_printf("Hall Of Fame");
  if (has_place(hall)) {
    draw_hint_bar("Enter", "Back  START - End");
  } else {
    draw_hint_bar("Continue", nullptr);
  }
  for (int32_t k = 0; k < HALL_PLACES; ++k) draw_place(hall, k);
  if (const char* level = difficulty_text(hall.difficulty)) {
    text_size = 1;
    text_centred = 1;
    text_colour = 0xFFFFFFFF;
    text_cursor_y = 320;
    text_printf("%s", level);
    text_centred = 0;
    text_size = 2;
  }
}

// This frame's step of the letter from one device (-1, +1 or 0): a new press steps at once, a
// held button again each time its counter, which runs down every frame, reaches 0.
int32_t letter_step(uint32_t pressed, uint32_t held, const HallControls& c, int32_t& hold) {
  // The counter runs down even with no button held. A new press sets it to 25, so a held button
  // steps again 25 frames later and then every 5 frames. The starting value of 100 keeps a button
  // still held from the previous screen from changing the letter at once.
  if (hold > 0) --hold;
  const uint32_t newly = pressed & (c.up | c.down);
  if (newly) {
    hold = HALL_FIRST_REPEAT;
    // Up wins when both directions arrive in the same frame.
    return newly & c.up ? -1 : 1;
  }
  const uint32_t still = held & (c.up | c.down);
  if (still && hold == 0) {
    hold = HALL_NEXT_REPEAT;
    return still & c.up ? -1 : 1;
  }
  return 0;
}

// One device's part of a frame; true when it leaves the hall of fame.
bool act(HallOfFame& hall, uint32_t pressed, uint32_t held, const HallControls& c, int32_t& hold) {
  const bool editing = has_place(hall);
  // Without a new place, hall.place is -1 and must not be used as an index, so the letter code is
  // skipped altogether.
  if (editing) {
    const int32_t step = letter_step(pressed, held, c, hold);
    if (step != 0) {
      // A reference into the scores image: each step changes the stored name immediately, and
      // leaving early keeps the letters chosen so far.
      char& letter = places_of(hall)[hall.place].name[hall.cursor];
      letter = name_ring_step(letter, step);
    }
  }
  if (pressed & c.back) {
    if (!editing) return true;
    if (hall.cursor > 0) --hall.cursor;
  }
  if (pressed & c.confirm) {
    // Testing for the last letter before the increment keeps the cursor within 0 to 2.
    if (!editing || hall.cursor == HALL_NAME_LENGTH - 1) return true;
    ++hall.cursor;
  }
  return (pressed & c.end) != 0;
}

}  // namespace

char name_ring_step(char c, int32_t step) {
  if (step > 0) {
    if (!is_letter(c)) return 'A';
    return c == 'Z' ? ' ' : static_cast<char>(c + 1);
  }
  if (step < 0) {
    if (!is_letter(c)) return 'Z';
    return c == 'A' ? ' ' : static_cast<char>(c - 1);
  }
  return shown_char(c);
}

bool open_hall_of_fame(HallOfFame& hall, int32_t song, int32_t difficulty, int32_t stars,
                       uint32_t score) {
  // All three range checks come before the claim, because claiming ages the other entries and a
  // refused call must change nothing.
  if (song < 0 || song >= song_count || song >= SONG_TABLE_SIZE) return false;
  if (difficulty < 0 || difficulty >= HALL_DIFFICULTIES) return false;
  if (stars < HALL_MIN_STARS || stars >= HALL_MIN_STARS + HALL_STAR_LEVELS) return false;
  hall = HallOfFame{};
  hall.entry = claim_score_entry(song_table[song].name, song_table[song].artist);
  hall.difficulty = difficulty;
  hall.stars = stars;
  const int place = insert_score(hall.entry, difficulty, stars, score, last_hof_name);
  // Folds any negative result into the one value that has_place compares against.
  hall.place = place < 0 ? HALL_NO_PLACE : place;
  return true;
}

int32_t hall_of_fame_frame(HallOfFame& hall) {
  draw_hall_of_fame(hall);
  poll_keyboard(KEYS_MENU);
  bool leave = act(hall, keys_pressed[0], keys_held[0], KEY_CONTROLS, hall.key_hold);
  // When the keyboard has left, the pads are not polled, so a pad press in the same frame cannot
  // edit the name afterwards.
  if (!leave) {
    poll_pads(PADS_MENU);
    leave = act(hall, pad_pressed[0], pad_held[0], PAD_CONTROLS, hall.pad_hold);
  }
  ++hall.blink;
  return leave ? 1 : 0;
}

int32_t keep_entered_name(const HallOfFame& hall) {
  if (!has_place(hall)) return 0;
  const HallPlace& place = places_of(hall)[hall.place];
  // Bytes other than capitals become spaces here, so the next score starts from a name the ring
  // can step through.
  for (int32_t c = 0; c < HALL_NAME_LENGTH; ++c) last_hof_name[c] = shown_char(place.name[c]);
  last_hof_name[HALL_NAME_LENGTH] = '\0';
  renew_score_entry(hall.entry);
  return 1;
}
