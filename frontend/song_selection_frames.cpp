// The song selection frames: the list window, the choices, their input and their drawing.
#include "frontend/song_selection.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "chart/midi_reader.h"
#include "core/file_reading.h"
#include "frontend/modal_frame.h"
#include "frontend/notice.h"
#include "frontend/panel.h"
#include "input/controller_words.h"
#include "library/song_library.h"
#include "online/online_game.h"
#include "render/renderer.h"
#include "render/text.h"

namespace {

constexpr uint32_t PAD_FIX_SONG = 0x004;  // fret 3, as F3
constexpr Colour32 HINT_FIX_BOX = 0xFF00F0F0;
constexpr Colour32 LIST_HEADING_COLOUR = 0xFFFF9090;
constexpr Colour32 TITLE_COLOUR = 0xFF00F0F0;
constexpr Colour32 ARTIST_COLOUR = 0xFFA0A0A0;
constexpr Colour32 ARTIST_SELECTED_COLOUR = 0xFFFFFF00;
constexpr Colour32 ROW_COLOUR = 0xFFC0C0C0;
constexpr Colour32 PLAYING_COLOUR = 0xFF00FFFF;
// Difficulty marks after a song's artist: one small square per step (0..6 gives 1..7).
constexpr Colour32 LEAD_MARK_COLOUR = 0xFF40C0FF;
constexpr Colour32 RHYTHM_MARK_COLOUR = 0xFFFFA040;
constexpr int MARK_SIZE = 6;
constexpr int MARK_STEP = 9;
constexpr int MARK_TOP = 5;     // below the line's top, in virtual pixels
constexpr int MARK_GAP = 12;    // before each row of marks
constexpr int MARK_RIGHT = 640; // marks stop at the screen's right edge
constexpr int LIST_TOP = 16;
// The eight lines of the window start at y 16, 66, 116 and so on to 366, each holding a title and
// an artist row 20 below it.
constexpr int LIST_LINE_HEIGHT = 50;
constexpr int ROWS_X = 100;
constexpr int ROWS_TOP = 126;
constexpr int ROW_HEIGHT = 30;  // instrument and difficulty rows
// In quarters of normal speed: song_select_enter sets 4, so training plays at 3/4.
constexpr int32_t TRAINING_SPEED = 3;

// Indexed by the difficulty value itself, not by a row of the list, so the order must follow the
// DIFFICULTY_ values.
const char* const DIFFICULTY_NAMES[DIFFICULTY_ROWS_MAX] = {"EASY", "MEDIUM", "HARD", "EXPERT",
                                                           "3 KEYS SPECIAL"};

// One menu source's presses and held moves for this screen.
struct Buttons {
  // Both readers below fill these by position, so a new or moved field must be changed in
  // keyboard_buttons and pad_buttons as well.
  bool up, down, tab, confirm, back, fix;
  bool up_held, down_held;
};

// Polls first and then reads, so each call is a new look at the keyboard. The pressed bits drive
// single actions, the held bits only the repeat of Up and Down.
Buttons keyboard_buttons() {
  poll_keyboard(KEYS_MENU);
  const uint32_t p = keys_pressed[0].load();
  const uint32_t h = keys_held[0];
  return {(p & MENU_UP) != 0,      (p & MENU_DOWN) != 0,   (p & MENU_TAB) != 0,
          (p & KEYS_CONFIRM) != 0, (p & KEYS_GO_BACK) != 0, (p & MENU_F3) != 0,
          (h & MENU_UP) != 0,      (h & MENU_DOWN) != 0};
}

Buttons pad_buttons() {
  poll_pads(PADS_MENU);
  const uint32_t p = pad_pressed[0].load();
  const uint32_t h = pad_held[0];
  return {(p & PAD_PICK_UP) != 0,  (p & PAD_PICK_DOWN) != 0, (p & PAD_SELECT) != 0,
          (p & PAD_CONFIRM) != 0,  (p & PAD_GO_BACK) != 0,   (p & PAD_FIX_SONG) != 0,
          (h & PAD_PICK_UP) != 0,  (h & PAD_PICK_DOWN) != 0};
}

Buttons read_source(int32_t source) {
  return source == SOURCE_KEYBOARD ? keyboard_buttons() : pad_buttons();
}

// There is no bounds check here: the list must not be empty and selected_song must lie inside it.
// song_select_frame_begin puts a stray index back to 0 and move_highlight clamps its own.
const SongEntry& highlighted(const SongSelect& screen) {
  return screen.list[session.selected_song.load()];
}

bool song_file_opens(const char* folder, const char* name) {
  char path[SONG_FOLDER_SIZE + 16];
  std::snprintf(path, sizeof path, "%s%s", folder, name);
  std::FILE* file = open_regular_file(path);
  if (!file) return false;
  std::fclose(file);
  return true;
}

// Needs a list of at least one song, or the clamp's upper bound falls below its lower one. At
// either end the highlight stays where it is, yet the sizes still go stale and the preview wait
// starts again.
void move_highlight(SongSelect& screen, int32_t step) {
  const int32_t selected = std::clamp(session.selected_song.load() + step, 0, screen.list_count - 1);
  session.selected_song = selected;
  screen.sizes_stale = 1;
  screen.preview_wait = PREVIEW_WAIT_FRAMES;
}

// A new press moves at once and starts the long wait; a held key moves again whenever the
// counter has run out. Returns whether Up or Down moved.
bool repeat_moves(SongSelect& screen, const Buttons& b, int32_t& counter) {
  bool moved = false;
  // With Up and Down both held as the counter runs out, Up moves and reloads the counter, so the
  // test for Down fails and only one move is made.
  if (b.up || (counter == 0 && b.up_held)) {
    counter = b.up ? REPEAT_FIRST_FRAMES : REPEAT_NEXT_FRAMES;
    move_highlight(screen, -1);
    moved = true;
  }
  if (b.down || (counter == 0 && b.down_held)) {
    counter = b.down ? REPEAT_FIRST_FRAMES : REPEAT_NEXT_FRAMES;
    move_highlight(screen, 1);
    moved = true;
  }
  // Counts in the frame of the press too: a press leaves 24, the held key moves again 25 frames
  // after it and then every 5 frames. At 0 the counter rests until the next move.
  if (counter != 0) --counter;
  return moved;
}

// The scan mask of a song's notes.mid: 0 when it holds no notes of any part or does not read.
int32_t chart_mask(const SongEntry& song) {
  char path[SONG_FOLDER_SIZE + 16];
  std::snprintf(path, sizeof path, "%snotes.mid", song.folder);
  const int32_t mask = read_midi_notes(path, MIDI_SCAN);
  return mask < 0 ? 0 : mask;
}

// Confirm on a song: its rhythm track and chart scan decide the next choices. A song without
// notes stays in the list with the notice; false then.
bool choose_song(SongSelect& screen) {
  const SongEntry& song = highlighted(screen);
  // The presence of rhythm.ogg decides whether there is an instrument list at all. Without it the
  // screen goes straight to the difficulties with choice 0, the lead part.
  const bool rhythm = song_file_opens(song.folder, "rhythm.ogg");
  session.rhythm_part = rhythm ? 1 : 0;
  screen.part_mask = chart_mask(song);
  if (screen.part_mask == 0) {
    screen.notice = NOTICE_NO_CHART;
    return false;
  }
  screen.choice = 0;
  screen.difficulty_row = 0;
  screen.lead_in = 0;
  screen.view = rhythm ? SELECT_INSTRUMENT : SELECT_DIFFICULTY;
  return true;
}

// Confirm on a song in the list; online the server then offers it to the client. False when
// the client did not acknowledge it: the rest of the frame's input is skipped.
bool confirm_song(SongSelect& screen) {
  if (!choose_song(screen)) return true;
  return !online_server() || offer_online_choice(highlighted(screen), 0);
}

// Row 1 means two things. For one player it is the rhythm part, and choice stays 1 so that the
// difficulty list shows that part's levels. For two players it is cooperative play, and choice
// goes back to 0 because the levels are then taken from the lead part.
void confirm_instrument(SongSelect& screen) {
  screen.view = SELECT_DIFFICULTY;
  if (session.two_players.load()) {
    session.cooperative = screen.choice == 1 ? 1 : 0;
    session.rhythm_part = 0;
    screen.choice = 0;
  } else {
    session.rhythm_part = screen.choice == 1 ? 1 : 0;
  }
  if (online_server()) offer_online_choice(highlighted(screen), session.cooperative.load());
}

// The move comes before the confirm, so Down and confirm in the same frame choose the song just
// moved to. Confirm also wins over back.
SelectStep act_browse(SongSelect& screen, const Buttons& b, int32_t& counter, bool* input_over) {
  repeat_moves(screen, b, counter);
  if (b.confirm) {
    *input_over = !confirm_song(screen);
  } else if (b.back) {
    return SELECT_LEAVE;
  }
  return SELECT_STAY;
}

SelectStep act_instrument(SongSelect& screen, const Buttons& b) {
  if (b.up) screen.choice = 0;
  if (b.down) screen.choice = 1;
  if (b.confirm) {
    confirm_instrument(screen);
  } else if (b.back) {
    song_select_back_to_list(screen);
  }
  return SELECT_STAY;
}

// The row is a position in the list of levels present, not a level. With only EASY and EXPERT in
// the chart, row 1 is EXPERT and row 2 the three-key level. The list has at least that last row,
// so the clamp is valid. SELECT_PLAY only fills the session; song_select then loads the chart.
SelectStep act_difficulty(SongSelect& screen, const Buttons& b) {
  int32_t rows[DIFFICULTY_ROWS_MAX];
  const int32_t count = difficulty_rows(screen.part_mask, screen.choice, rows);
  if (b.up && screen.difficulty_row > 0) --screen.difficulty_row;
  if (b.down && screen.difficulty_row < count - 1) ++screen.difficulty_row;
  if (b.tab) session.speed_quarters = TRAINING_SPEED;
  if (b.tab || b.confirm) {
    screen.chosen_difficulty = rows[std::clamp(screen.difficulty_row, 0, count - 1)];
    session.difficulty = screen.chosen_difficulty;
    session.three_key = screen.chosen_difficulty == DIFFICULTY_THREE_KEYS ? 1 : 0;
    return SELECT_PLAY;
  }
  if (b.back) song_select_back_to_list(screen);
  return SELECT_STAY;
}

SelectStep act(SongSelect& screen, int32_t source, bool* input_over) {
  const Buttons b = read_source(source);
  // The source has been polled by now even when the list is empty. The actions below index the
  // list, so they need at least one song.
  if (screen.list_count < 1) return SELECT_STAY;
  switch (screen.view) {
    case SELECT_BROWSE: return act_browse(screen, b, screen.repeat[source], input_over);
    case SELECT_INSTRUMENT: return act_instrument(screen, b);
    default: return act_difficulty(screen, b);
  }
}

void place_text(int x, int y, Colour32 colour) {
  text_colour = colour;
  text_cursor_x = x;
  text_cursor_y = y;
}

// A row of difficulty + 1 marks from x on the line at y; returns where the row ends.
int draw_marks(int32_t difficulty, Colour32 colour, int x, int y) {
  // A missing difficulty takes no room, not even the gap. Otherwise difficulty 2 from x 100 puts
  // marks at 112, 121 and 130 and returns 139, where the next row adds its own gap.
  if (difficulty == SONG_KEY_MISSING) return x;
  x += MARK_GAP;
  for (int32_t m = 0; m <= difficulty && x + MARK_SIZE <= MARK_RIGHT; ++m, x += MARK_STEP)
    fill_rect(colour, x, y + MARK_TOP, x + MARK_SIZE, y + MARK_TOP + MARK_SIZE, 0);
  flush_batch();
  return x;
}

void draw_browse(const SongSelect& screen) {
  draw_hint_key(HINT_CONFIRM_BOX, 0, "F1", 4);
  int x = draw_hint_label(48, "Play");
  x = draw_hint_key(HINT_BACK_BOX, x + 16, "F2", 2);
  x = draw_hint_label(x + 16, "Exit");
  x = draw_hint_key(HINT_FIX_BOX, x + 16, "F3", 2);
  // marked_index belongs to the last song whose sizes were looked up, so after a move the label
  // follows at the end of the next lead-in. On a server every listed song is fixed.
  draw_hint_label(x + 16, screen.marked_index || online_server() ? "Unfix Online Song" : "Fix Online Song");

  ListLine lines[LIST_LINES];
  const int32_t count = list_window_lines(screen, session.selected_song.load(), lines);
  for (int32_t k = 0; k < count; ++k) {
    const int y = LIST_TOP + LIST_LINE_HEIGHT * k;
    const SongEntry& song = screen.list[lines[k].song];
    switch (lines[k].kind) {
      case LINE_DEVICE:
        place_text(0, y + 16, LIST_HEADING_COLOUR);
        text_printf(" ------------ DISK Device -------------");
        break;
      case LINE_GROUP:
        place_text(0, y + 16, LIST_HEADING_COLOUR);
        text_printf(" %.31s", song.pack_title);
        break;
      case LINE_SONG: {
        const bool lit = lines[k].song == session.selected_song.load();
        place_text(0, y, lit ? MENU_SELECTED_COLOUR : TITLE_COLOUR);
        text_printf("%c%.63s", song_marked(screen, lines[k].song) ? '*' : ' ', song.name);
        place_text(0, y + 20, lit ? ARTIST_SELECTED_COLOUR : ARTIST_COLOUR);
        text_printf(" %.63s", song.artist);
        // The inner call runs first: lead marks start where the artist's text ended, and the
        // rhythm marks follow from the x it returns.
        draw_marks(song.keys.rhythm_difficulty, RHYTHM_MARK_COLOUR,
                   draw_marks(song.keys.lead_difficulty, LEAD_MARK_COLOUR, text_cursor_x, y + 20), y + 20);
        break;
      }
    }
  }
}

// The server's list after a song was fixed or unfixed.
void list_online_songs(SongSelect& screen) {
  // Unfixing can shorten this list; song_select_frame_begin then moves a highlight that fell
  // outside back to the first song.
  build_online_song_list();
  screen.list = online_songs;
  screen.list_count = online_songs_count;
}

void draw_rows(const char* const* names, int32_t count, int32_t lit) {
  for (int32_t row = 0; row < count; ++row) {
    place_text(ROWS_X, ROWS_TOP + ROW_HEIGHT * row, row == lit ? MENU_SELECTED_COLOUR : ROW_COLOUR);
    text_printf("%s", names[row]);
  }
}

void draw_instrument(const SongSelect& screen) {
  draw_hint_bar("Continue", nullptr);
  static const char* const ONE_PLAYER[2] = {"GUITAR", "RHYTHM"};
  static const char* const TWO_PLAYERS[2] = {"Guitar Battle", "Cooperative"};
  draw_rows(session.two_players.load() ? TWO_PLAYERS : ONE_PLAYER, 2, screen.choice);
}

void draw_difficulty(const SongSelect& screen) {
  draw_hint_bar("Continue", "Exit  SEL/TAB - Training");
  int32_t rows[DIFFICULTY_ROWS_MAX];
  // The same call as in act_difficulty, so that the row drawn as lit is the level a confirm picks.
  const int32_t count = difficulty_rows(screen.part_mask, screen.choice, rows);
  const char* names[DIFFICULTY_ROWS_MAX];
  for (int32_t row = 0; row < count; ++row) names[row] = DIFFICULTY_NAMES[rows[row]];
  draw_rows(names, count, screen.difficulty_row);
}

void draw_screen(const SongSelect& screen) {
  draw_panel();
  text_size = 2;
  text_background = 0;
  switch (screen.view) {
    case SELECT_BROWSE: draw_browse(screen); break;
    case SELECT_INSTRUMENT: draw_instrument(screen); break;
    default: draw_difficulty(screen); break;
  }
}

// Drawn on top of draw_screen's image and relies on the text size and background set there.
void draw_playing() {
  place_text(480, 0, PLAYING_COLOUR);
  text_printf("Playing...");
}

}  // namespace

void song_select_back_to_list(SongSelect& screen) {
  screen.view = SELECT_BROWSE;
  session.three_key = 0;
  // The countdown also runs while the choices are shown and may have set this to 1. Clearing it
  // keeps the preview from starting on the first frame back in the list.
  screen.preview_wanted = 0;
}

bool song_marked(const SongSelect& screen, int32_t i) {
  return screen.list != song_table || (i >= 0 && i < SONG_TABLE_SIZE && screen.marked[i] != 0);
}

void find_marked_songs(SongSelect& screen) {
  std::fill(std::begin(screen.marked), std::end(screen.marked), 0);
  for (int32_t i = 0; i < song_count && i < SONG_TABLE_SIZE; ++i) {
    const SongEntry& song = song_table[i];
    // The title test comes first so that file sizes are looked up only for songs that could match
    // a fixed entry.
    if (fixed_title_matches(song))
      screen.marked[i] = find_fixed_song(song, song_file_sizes(song.folder)) != 0;
  }
}

// Song 2 gives a window from 0, song 10 one from 6. Near the end the window is not pulled back: in
// a list of 12 with song 11 highlighted it starts at 7 and holds five songs.
int32_t list_window_start(int32_t selected) { return std::max(0, selected - LIST_LINES_ABOVE); }

int32_t list_window_lines(const SongSelect& screen, int32_t selected, ListLine (&lines)[LIST_LINES]) {
  int32_t used = 0;
  for (int32_t i = list_window_start(selected); i < screen.list_count && used < LIST_LINES; ++i) {
    const SongEntry& song = screen.list[i];
    if (screen.list == song_table && i == 0) lines[used++] = {LINE_DEVICE, i};
    // Compared with the song before it in the list even when that one lies above the window, so a
    // window starting inside a pack has no group line at its top. The first song gets one only if
    // its pack has a title.
    const bool new_group = i == 0 ? song.pack_title[0] != 0
                                  : std::strncmp(song.pack_title, screen.list[i - 1].pack_title,
                                                 PACK_TITLE_SIZE) != 0;
    // One song can add up to three lines while the loop only checks for one, so each further line
    // checks again. A group line may take the last place and leave its song out.
    if (new_group && used < LIST_LINES) lines[used++] = {LINE_GROUP, i};
    if (used < LIST_LINES) lines[used++] = {LINE_SONG, i};
  }
  return used;
}

// The rhythm part's bits sit MIDI_SCAN_RHYTHM_SHIFT above the lead's, with one bit per level
// upwards from MIDI_EASY. Four levels and the three-key row just fill DIFFICULTY_ROWS_MAX.
int32_t difficulty_rows(int32_t part_mask, int32_t part, int32_t (&rows)[DIFFICULTY_ROWS_MAX]) {
  const int32_t bits = part_mask >> (MIDI_SCAN_RHYTHM_SHIFT * (part == 1 ? 1 : 0));
  int32_t count = 0;
  for (int32_t difficulty = DIFFICULTY_EASY; difficulty <= DIFFICULTY_EXPERT; ++difficulty) {
    if (bits & (MIDI_EASY << difficulty)) rows[count++] = difficulty;
  }
  rows[count++] = DIFFICULTY_THREE_KEYS;
  return count;
}

void song_select_enter(SongSelect& screen) {
  session.three_key = 0;
  session.rhythm_part = 0;
  session.speed_quarters = 4;
  session.cooperative = 0;
  // Resets the whole visit, so the list and marks must be set after it. selected_song is not
  // touched, which keeps the highlight from the last visit.
  screen = SongSelect{};
  screen.list = song_table;
  screen.list_count = song_count;
  find_marked_songs(screen);
}

bool song_select_find_songs(SongSelect& screen) {
  if (screen.list == song_table) {
    if (song_count == 0) {
      scan_song_folder(scan_progress_frame);
      sort_song_list(song_table, song_count);
      // Marks are kept by table index, so they have to be found again after the sort.
      find_marked_songs(screen);
    }
    screen.list_count = song_count;
  }
  return screen.list_count >= 1;
}

FrameShown song_select_frame_begin(SongSelect& screen) {
  // Counts only while waiting: from 50 the preview is wanted on the 51st frame unless a move
  // restarts the wait.
  if (screen.preview_wanted == 0 && --screen.preview_wait < 0) {
    screen.preview_wanted = 1;
    screen.preview_wait = PREVIEW_WAIT_FRAMES;
  }
  const int32_t selected = session.selected_song.load();
  if (selected < 0 || selected >= screen.list_count) session.selected_song = 0;
  draw_screen(screen);
  if (screen.lead_in == 0 && screen.preview_wanted == 1 && screen.list_count > 0 &&
      screen.view == SELECT_BROWSE) {
    draw_playing();
    screen.lead_in = 1;
  }
  // Later lead-in frames are drawn without "Playing...", so presenting them would wipe it off the
  // screen.
  return screen.lead_in >= 2 ? FrameShown::KEEP_SHOWN : FrameShown::PRESENT;
}

// A lead-in spans two frames without input: the first raises lead_in from 1 to 2 and stays, the
// second reaches 3 and goes on to the work. A newly highlighted song takes two lead-ins, one for
// the size look-up and one for the preview, since preview_wanted stays 1 in between.
SelectStep song_select_frame_end(SongSelect& screen) {
  if (screen.lead_in == 0) {
    bool input_over = false;
    for (int32_t source : {SOURCE_KEYBOARD, SOURCE_PADS}) {
      const SelectStep step = act(screen, source, &input_over);
      if (step != SELECT_STAY) return step;
      if (input_over) break;
    }
  } else {
    ++screen.lead_in;
  }
  if (screen.preview_wanted != 1 || screen.view != SELECT_BROWSE || screen.list_count < 1 ||
      screen.lead_in <= 2) {
    return SELECT_STAY;
  }
  screen.lead_in = 0;
  // A key still held from before would otherwise count as a repeat and stop the preview on its
  // first pass of input.
  screen.repeat[SOURCE_KEYBOARD] = screen.repeat[SOURCE_PADS] = REPEAT_IDLE_FRAMES;
  if (!screen.sizes_stale) return SELECT_RUN_PREVIEW;
  const SongEntry& song = highlighted(screen);
  screen.sizes = song_file_sizes(song.folder);
  screen.marked_index = find_fixed_song(song, screen.sizes);
  screen.marked[session.selected_song.load()] = screen.marked_index != 0;
  screen.sizes_stale = 0;
  return SELECT_STAY;
}

void draw_song_select_playing(const SongSelect& screen) {
  draw_screen(screen);
  draw_playing();
}

bool song_preview_input(SongSelect& screen) {
  // Only stops the preview; the loop in song_select finds the partner gone on its next frame and
  // leaves.
  if (online_server() && net_partner_gone(1)) return true;
  for (int32_t source : {SOURCE_KEYBOARD, SOURCE_PADS}) {
    const Buttons b = read_source(source);
    if (repeat_moves(screen, b, screen.repeat[source])) return true;
    if (b.fix) {
      screen.marked_index = toggle_fixed_song(highlighted(screen), screen.sizes, screen.marked_index);
      screen.marked[session.selected_song.load()] = screen.marked_index != 0;
      // Comes last because highlighted() and the index above refer to the list as it was before
      // the rebuild.
      if (online_server()) list_online_songs(screen);
      return true;
    }
    if (b.confirm) {
      // A song without notes is told once the preview has stopped.
      if (chart_mask(highlighted(screen)) == 0) {
        screen.notice = NOTICE_NO_CHART;
        return true;
      }
      // Online the client must have the song first; without it the preview goes on.
      if (online_server() && !offer_online_choice(highlighted(screen), 0)) return false;
      // The chart was just found to hold notes, so the result is not needed. This sets the view
      // that the loop shows once the preview has closed.
      choose_song(screen);
      return true;
    }
    if (b.back) {
      screen.preview_wanted = PREVIEW_LEAVING;
      return true;
    }
  }
  return false;
}

SelectStep song_preview_over(SongSelect& screen) {
  if (screen.preview_wanted == PREVIEW_LEAVING) return SELECT_LEAVE;
  // preview_wait is back at its full count by now, so a song left highlighted is played again
  // after the usual wait.
  screen.preview_wanted = 0;
  return SELECT_STAY;
}

const char* song_select_folder(const SongSelect& screen) { return highlighted(screen).folder; }

int32_t song_select_delay(const SongSelect& screen) { return highlighted(screen).keys.delay_ms; }

int32_t song_select_preview_start(const SongSelect& screen) {
  const int32_t start = highlighted(screen).keys.preview_start_ms;
  // Only a missing key takes the default; any other value is passed on unchanged.
  return start == SONG_KEY_MISSING ? PREVIEW_START_MS : start;
}
