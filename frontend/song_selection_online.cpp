// The song selection online: the server's wait and messages, the client's wait, look-up and announcement.
#include <SDL/SDL.h>

#include <cstring>

#include "chart/chart.h"
#include "chart/midi_reader.h"
#include "chart/song_preparation.h"
#include "frontend/modal_frame.h"
#include "frontend/online_status_dialog.h"
#include "frontend/panel.h"
#include "frontend/results_screen.h"
#include "frontend/song_selection.h"
#include "online/online_game.h"
#include "render/text.h"

namespace {

// Pairs two machines for an online song: the server waits for a client, offers its choices and
// sends a start message, and the client shows those choices until that message arrives. Songs
// cross as title and artist text, so the client looks the song up in its own song_table and plays
// its own copy. It then copies the level, style, three-key setting and phrase seed from the
// message into shared state before the song is prepared. The server must finish its wait before
// choosing, because the wait is what puts the online list into the screen.
constexpr uint32_t LEAVING_SEND_MS = 700;   // for the server's leaving message to reach the client
constexpr uint32_t GIVE_UP_SEND_MS = 500;   // for the client's quit request to go out
constexpr int32_t ANNOUNCE_FRAMES = 240;    // about 4.8 s
constexpr uint8_t STYLE_BATTLE = 0;
constexpr uint8_t STYLE_COOPERATIVE = 1;
constexpr Colour32 TITLE_COLOUR = 0xFF00F000;
constexpr Colour32 ARTIST_COLOUR = 0xFFFFFF00;

void find_songs_if_none() {
  if (song_count != 0) return;
  scan_song_folder(scan_progress_frame);
  sort_song_list(song_table, song_count);
}

// Copies a text of at most 63 characters into a message field, zero-filled.
void copy_text(char (&field)[MESSAGE_TEXT_SIZE], const char* text) {
  // Clearing the whole field first keeps a zero after the longest text, since the copy never
  // reaches the last byte.
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text, strnlen(text, MESSAGE_TEXT_SIZE - 1));
}

SongMessage song_message(const SongEntry& song) {
  SongMessage message{};
  copy_text(message.title, song.name);
  copy_text(message.artist, song.artist);
  return message;
}

// The song of the table with the message's title and artist, or -1.
int32_t find_message_song(const SongMessage& message) {
  if (message.title[0] == 0) return -1;
  // The index stays inside song_table even if song_count is larger, and the first match wins when
  // two songs share title and artist.
  for (int32_t i = 0; i < song_count && i < SONG_TABLE_SIZE; ++i) {
    if (std::strncmp(song_table[i].name, message.title, MESSAGE_TEXT_SIZE) == 0 &&
        std::strncmp(song_table[i].artist, message.artist, MESSAGE_TEXT_SIZE) == 0)
      return i;
  }
  return -1;
}

// A start message the client can play: a level 0..4, a style, and one of the four charts.
bool playable_message(const SongMessage& message) {
  const uint8_t chart = message.chart;
  const bool one_chart = chart == MIDI_EASY || chart == MIDI_MEDIUM || chart == MIDI_HARD || chart == MIDI_EXPERT;
  return one_chart && message.difficulty <= DIFFICULTY_THREE_KEYS &&
         (message.cooperative == STYLE_BATTLE || message.cooperative == STYLE_COOPERATIVE);
}

// Waits for the start message; false when the player left the dialog or the server is gone.
bool client_wait_start(SongMessage* start) {
  while (net_client_wait_start(start) == 0) {
    SongMessage choice{};
    net_announced_choice(&choice);
    if (online_status_dialog(1, "Waiting to the server", &choice) == 1 || net_partner_gone(0)) {
      net_client_give_up();
      SDL_Delay(GIVE_UP_SEND_MS);
      return false;
    }
  }
  return true;
}

// With the online flag cleared, online_server() is false from here on.
int32_t leave_online() {
  session.online = 0;
  return SONG_SELECT_BACK;
}

// The text is an argument and not the format, so a percent sign in a received title is printed as
// it stands. Centring relies on the caller having set text_centred.
void print_centred(int y, Colour32 colour, const char* text) {
  text_colour = colour;
  text_cursor_x = 0;
  text_cursor_y = y;
  text_printf("%.63s", text);
}

}  // namespace

int32_t chosen_chart(const SongSelect& screen) {
  return chart_for_level(screen.part_mask, screen.choice, screen.chosen_difficulty);
}

bool online_server() { return session.online.load() != 0 && session.is_server.load() != 0; }

// Returns false when the player leaves the dialog, and screen.list is then left untouched.
bool online_server_wait(SongSelect& screen) {
  net_set_local_name(1, own_server.name);
  find_songs_if_none();
  while (net_server_wait_client() != 0) {
    if (online_status_dialog(1, "Waiting to the Client", nullptr) == 1) return false;
  }
  build_online_song_list();
  screen.list = online_songs;
  screen.list_count = online_songs_count;
  return true;
}

bool offer_online_choice(const SongEntry& song, int32_t cooperative) {
  SongMessage message = song_message(song);
  message.difficulty = MESSAGE_STILL_CHOOSING;
  message.cooperative = static_cast<uint8_t>(cooperative);
  return net_send_choice(&message) == 1;
}

// selected_song is an index into screen.list here but into song_table on the client, so the song
// has to travel as text and never as a number.
void send_online_start(const SongSelect& screen) {
  SongMessage message = song_message(screen.list[session.selected_song.load()]);
  message.chart = static_cast<uint8_t>(chosen_chart(screen));
  message.three_key = static_cast<uint8_t>(session.three_key.load());
  message.difficulty = static_cast<uint8_t>(session.difficulty.load());
  message.cooperative = static_cast<uint8_t>(session.cooperative.load());
  message.phrase_seed = phrase_seed.load();
  net_send_start(&message);
}

// Goes out through net_send_start, like a real start. It carries no title, so find_message_song
// returns -1 for it and the client backs out.
void send_online_leaving() {
  SongMessage message{};
  message.difficulty = MESSAGE_STILL_CHOOSING;
  message.cooperative = MESSAGE_SERVER_LEFT;
  message.phrase_seed = phrase_seed.load();
  net_send_start(&message);
  SDL_Delay(LEAVING_SEND_MS);
}

int32_t online_client_song_select() {
  net_set_local_name(0, own_server.name);
  find_songs_if_none();
  SongMessage start{};
  if (song_count == 0) {
    tell_no_songs();
    return leave_online();
  }
  if (!client_wait_start(&start)) return leave_online();
  const int32_t song = find_message_song(start);
  if (song < 0 || !playable_message(start)) return leave_online();

  session.three_key = start.three_key;
  session.difficulty = start.difficulty;
  session.cooperative = start.cooperative;
  phrase_seed = start.phrase_seed;
  session.selected_song = song;
  for (int32_t frame = 0; frame < ANNOUNCE_FRAMES; ++frame) announce_online_song(start);
  // The server's chart of the same notes.mid; the level only says how it is played.
  prepare_song({song_table[song].folder, 0, start.difficulty, session.speed_quarters.load(), start.chart,
                song_table[song].keys.delay_ms});
  return SONG_SELECT_PLAY;
}

// Draws and ends one whole frame, so the caller's loop needs no end_frame of its own.
void announce_online_song(const SongMessage& message) {
  draw_panel();
  text_size = 2;
  text_background = 0;
  text_centred = 1;
  print_centred(160, TITLE_COLOUR, message.title);
  print_centred(192, ARTIST_COLOUR, message.artist);
  print_centred(256, MENU_NOTICE_COLOUR, message.cooperative == STYLE_COOPERATIVE ? "Cooperative" : "Guitar Battle");
  const char* level = difficulty_text(message.difficulty);
  if (level) print_centred(320, MENU_TEXT_COLOUR, level);
  text_centred = 0;
  end_frame();
}
