// The song selection screen: list, preview, instrument and difficulty choices, chart load.
#pragma once
#include <cstdint>

#include "core/game_state.h"
#include "frontend/fixed_songs.h"
#include "frontend/modal_frame.h"
#include "online/link_packets.h"

// song_select results.
constexpr int32_t SONG_SELECT_BACK = 0;  // left without a song
constexpr int32_t SONG_SELECT_PLAY = 1;  // a chart is loaded and the session says how to play it

enum SelectView : int32_t { SELECT_BROWSE, SELECT_INSTRUMENT, SELECT_DIFFICULTY };

constexpr int32_t LIST_LINES = 8;             // lines of the song list window
constexpr int32_t LIST_LINES_ABOVE = 4;       // songs shown above the highlighted one
constexpr int32_t PREVIEW_WAIT_FRAMES = 50;   // after a change, before the preview is wanted again
constexpr int32_t REPEAT_FIRST_FRAMES = 25;   // a held Up or Down moves again after this
constexpr int32_t REPEAT_NEXT_FRAMES = 5;     // and then every this many frames
constexpr int32_t REPEAT_IDLE_FRAMES = 100;   // the counters' start: no repeat for this long
constexpr int32_t DIFFICULTY_ROWS_MAX = 5;    // EASY, MEDIUM, HARD, EXPERT, 3 KEYS SPECIAL

constexpr int32_t PREVIEW_LEAVING = -1;  // preview_wanted: back was pressed during the preview

// Repeat counters of the two menu sources.
constexpr int32_t SOURCE_KEYBOARD = 0;
constexpr int32_t SOURCE_PADS = 1;

// One visit of the screen; main thread only.
struct SongSelect {
  const SongEntry* list = nullptr;  // the songs shown: the song table, online_songs on a server
  int32_t list_count = 0;
  int32_t view = SELECT_BROWSE;
  int32_t choice = 0;             // instrument row; from the difficulty list on, the part (1 rhythm)
  int32_t difficulty_row = 0;
  int32_t part_mask = 0;          // scan of the chosen song's notes.mid, 0 when it does not read
  int32_t chosen_difficulty = DIFFICULTY_EASY;
  int32_t marked_index = 0;       // 1 + fixed entry of the highlighted song, 0 for none
  SongFileSizes sizes = {};       // of the highlighted song, found with marked_index
  int32_t sizes_stale = 1;
  int32_t preview_wanted = 1;     // 1 may start, 0 waiting, PREVIEW_LEAVING
  int32_t preview_wait = PREVIEW_WAIT_FRAMES;
  int32_t lead_in = 0;            // 0, or 1..3 while a preview or a size look-up is being started
  int32_t repeat[2] = {REPEAT_IDLE_FRAMES, REPEAT_IDLE_FRAMES};  // SOURCE_KEYBOARD, SOURCE_PADS
  int32_t last_error_song = -1;   // song of the last preview failure that was printed
  const char* notice = nullptr;   // a notice the loop shows before the next frame, or none
  uint8_t marked[SONG_TABLE_SIZE] = {};  // 1 for a song of the song table fixed for online play
};

// What a frame asks its loop to do next.
enum SelectStep : int32_t { SELECT_STAY, SELECT_RUN_PREVIEW, SELECT_PLAY, SELECT_LEAVE };

// A line of the song list window.
enum ListLineKind : int32_t { LINE_DEVICE, LINE_GROUP, LINE_SONG };
struct ListLine {
  int32_t kind;
  int32_t song;  // index into the list
};

// Whether song i of the list is shown as fixed for online play: on the server's list every
// song is, in the song table those found fixed when the list was entered or since changed.
bool song_marked(const SongSelect& screen, int32_t i);
// Finds which songs of the song table are fixed (their files' sizes looked up when any
// entry is in use).
void find_marked_songs(SongSelect& screen);

// The first song of the window around the highlighted one.
int32_t list_window_start(int32_t selected);
// The lines of the window, top first: the device line above the table's first song, a group
// line wherever the pack title changes, and the songs, at most LIST_LINES in all. Returns the
// number of lines.
int32_t list_window_lines(const SongSelect& screen, int32_t selected, ListLine (&lines)[LIST_LINES]);

// The difficulty list of a part (0 lead, 1 rhythm) from a notes.mid scan mask: the difficulties
// present, then always DIFFICULTY_THREE_KEYS. Returns the number of rows.
int32_t difficulty_rows(int32_t part_mask, int32_t part, int32_t (&rows)[DIFFICULTY_ROWS_MAX]);

// A new visit: the session's play fields back to one player's normal lead game and the screen
// on the song table as it is now.
void song_select_enter(SongSelect& screen);

// The start of every frame: offline the list is the song table, scanned (and sorted) again
// while it is empty. False when there are still no songs.
bool song_select_find_songs(SongSelect& screen);

// The first half of a frame: the preview countdown, the highlight kept in the list, the screen
// drawn from the common panel on and, when a preview is due, "Playing...". Returns whether the
// frame is to be presented (a lead-in frame keeps the shown image).
FrameShown song_select_frame_begin(SongSelect& screen);
// The second half, after the frame ended: both polls and their moves outside lead-in frames,
// then the size look-up or the preview once a lead-in has run.
SelectStep song_select_frame_end(SongSelect& screen);

// Back from the instrument or difficulty list to the song list: the three-fret level off and
// the preview waiting.
void song_select_back_to_list(SongSelect& screen);

// Redraws the list as the preview shows it, with "Playing...".
void draw_song_select_playing(const SongSelect& screen);
// One pass of input while the preview plays: a move, F3 (fix or unfix the song), a confirm or
// back stops it. Returns true to stop.
bool song_preview_input(SongSelect& screen);
// After the preview stopped or ended: SELECT_LEAVE when back was pressed during it, else
// SELECT_STAY with the preview waiting.
SelectStep song_preview_over(SongSelect& screen);

// The folder of the highlighted song, with a trailing separator.
const char* song_select_folder(const SongSelect& screen);

// Where the highlighted song's preview starts, in ms: its song.ini's preview_start_time, else
// PREVIEW_START_MS.
constexpr int32_t PREVIEW_START_MS = 30000;
int32_t song_select_preview_start(const SongSelect& screen);
// The highlighted song's song.ini delay, ms (0 when it has none).
int32_t song_select_delay(const SongSelect& screen);

// Prints and shows "No songs found in <folder>" for the songs folder.
void tell_no_songs();

// Fills the session from the choice (the highlighted song, session.rhythm_part and
// speed_quarters, chosen_difficulty) and reads chosen_chart() from the song's notes.mid. 0,
// PREPARE_NO_NOTES when that chart is empty, or -1 when notes.mid does not read (the charts
// are then empty).
int32_t load_chosen_song(const SongSelect& screen);

// The chart of the chosen difficulty of the part in the scan mask (chart_for_level).
int32_t chosen_chart(const SongSelect& screen);

// The online server's side of the screen (session.online set on the server). Each message is
// handed to the link, which the client asks for it.
bool online_server();
// Waits with the status dialog until the client has joined, then lists online_songs. False
// when the player left the dialog.
bool online_server_wait(SongSelect& screen);
// Offers the song as the current choice, the level still open; true once the client
// acknowledged it (it has the song), false after 500 ms without.
bool offer_online_choice(const SongEntry& song, int32_t cooperative);
// The start message of the loaded choice: title, artist, chart, level, style and phrase seed.
void send_online_start(const SongSelect& screen);
// The start message of a server that left the selection, then 700 ms for it to go out.
void send_online_leaving();

// The client's visit: waits with the status dialog (showing the server's choice) for the start
// message, finds its song by title and artist, announces it and loads the same level.
// SONG_SELECT_PLAY when loaded; SONG_SELECT_BACK (session.online 0) when the dialog was left,
// the server is gone, or the song is missing or the message names no valid level.
int32_t online_client_song_select();
// One frame of the client's announcement of the server's start message.
void announce_online_song(const SongMessage& message);

// Runs the screen on the song table (scanned first when empty), or online on the server's
// online_songs or as the client: SONG_SELECT_PLAY once the chosen chart is loaded and
// session.selected_song, difficulty, three_key, rhythm_part, cooperative and speed_quarters
// say what to play; SONG_SELECT_BACK when left (or there are no songs, or the partner is
// gone), with session.online 0.
int32_t song_select();
