// The global records every subsystem works on: settings, launch options, session and players.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/key_symbols.h"

// A word shared between threads. Each field's comment names the thread that writes it.
using SharedWord = std::atomic<int32_t>;
static_assert(sizeof(SharedWord) == 4 && SharedWord::is_always_lock_free);

constexpr int PLAYER_COUNT = 2;
constexpr int KEY_BINDING_COUNT = 10;
constexpr int PAD_BUTTON_BINDING_COUNT = 9;
constexpr int PAD_AXIS_BINDING_COUNT = 3;
constexpr int INPUT_KEYBOARD = 2;
constexpr int FRET_BUTTONS = 5;
constexpr int WHAMMY_TRAIL_LENGTH = 32;
constexpr int VIEW_ROW_COUNT = 16;

constexpr int PROGRAM_FOLDER_SIZE = 260;
constexpr int SONGS_FOLDER_SIZE = 288;

// User settings; only the main thread writes them (menus and the settings file).
struct Settings {
  SharedWord pcm_volume{100};            // percent; main thread writes, worker reads for the mix
  SharedWord effects_volume{70};         // percent; main thread writes, worker reads
  SharedWord track1_volume_divider{1};   // 1 halves track 1; main thread writes, worker cuts to bit 0
  SharedWord track2_volume_divider{1};   // 1 halves track 2; main thread writes, worker cuts to bit 0
  int32_t audio_loop = 2;                // 1 "Slow" (8192-value buffer), 2 "Fast" (4096)
  float gamma = 1.0f;                    // 0.5..4.0
  int32_t video_flags = 0;               // bit 0 wide (720 x 480), bit 1 full screen
  int32_t input_device[PLAYER_COUNT] = {INPUT_KEYBOARD, INPUT_KEYBOARD};
  int32_t left_handed[PLAYER_COUNT] = {0, 0};
  // Keys #1 to #5, Pick, Esc, Up, Down, Overdriver.
  int32_t key_bindings[PLAYER_COUNT][KEY_BINDING_COUNT] = {
      {SYM_F1, SYM_F2, SYM_F3, SYM_F4, SYM_F5, SYM_RETURN, SYM_ESCAPE, SYM_UP, SYM_DOWN, SYM_BACKSPACE},
      {SYM_F1, SYM_F2, SYM_F3, SYM_F4, SYM_F5, SYM_RETURN, SYM_ESCAPE, SYM_UP, SYM_DOWN, SYM_BACKSPACE}};
  int32_t pad_button_bindings[PLAYER_COUNT][PAD_BUTTON_BINDING_COUNT] = {
      {-1, -1, -1, -1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1, -1, -1, -1}};
  int32_t pad_axis_bindings[PLAYER_COUNT][PAD_AXIS_BINDING_COUNT] = {{-1, -1, -1}, {-1, -1, -1}};
};

// Set once from the command line by the main thread before any other thread starts.
struct LaunchOptions {
  int32_t realtime_priority = 1;  // 0 with "-normal"
  int32_t xbox360_layout = 0;     // set by "-xbox360"
  char program_folder[PROGRAM_FOLDER_SIZE] = {};  // with a trailing separator, or empty
  char songs_folder[SONGS_FOLDER_SIZE] = {};      // with a trailing separator
  char path_separator = '/';
};

constexpr int32_t PLAY_STATE_IDLE = 255;
constexpr int32_t PLAY_STATE_PLAYING = 2;
constexpr int32_t PLAY_STATE_ABANDONED = 1;
constexpr int32_t PLAY_STATE_RESULTS = 0;
constexpr int32_t PLAY_STATE_OPEN_FAILED = -1;

constexpr int32_t SAVE_DATA_MISSING = 2;  // bit 1 of session.save_data_missing

constexpr int32_t DIFFICULTY_EASY = 0;
constexpr int32_t DIFFICULTY_MEDIUM = 1;
constexpr int32_t DIFFICULTY_HARD = 2;
constexpr int32_t DIFFICULTY_EXPERT = 3;
constexpr int32_t DIFFICULTY_THREE_KEYS = 4;

// What is being played and how far play has come.
struct Session {
  SharedWord online{0};          // main thread (main menu)
  SharedWord is_server{0};       // main thread (server accounts screen)
  SharedWord link_started{0};    // main thread (server accounts screen)
  SharedWord two_players{0};     // main thread (front end)
  SharedWord cooperative{0};     // main thread (song selection)
  SharedWord rhythm_part{0};     // main thread (song selection); 0 whenever two_players is 1
  SharedWord difficulty{0};      // main thread (song selection), 0..4
  SharedWord three_key{0};       // main thread (song selection), 1 when difficulty is 4
  SharedWord speed_quarters{4};  // main thread (song selection): 4 normal, 3 Training
  SharedWord selected_song{0};   // main thread (song selection), song table index
  SharedWord play_state{PLAY_STATE_IDLE};  // main thread before a song and on abandon; worker at its end
  SharedWord song_running{0};    // worker when audio starts and stops; main thread between songs
  SharedWord paused{0};          // main thread (pause menu, handshake, partner state)
  SharedWord song_clock_ms{-20}; // timer thread while playing; main thread at resyncs; worker at start
  // Timer thread (the main thread under a frame script); worker resets it with the player state.
  SharedWord play_ticks{0};
  SharedWord online_aborted{0};  // main thread
  SharedWord worker_alive{1};    // main thread (shutdown)
  SharedWord save_data_missing{0};  // main thread; bit 1 = SAVE_DATA_MISSING
  // Main thread (song preparation): the song's own shift of its chart against the music, ms, from
  // song.ini's "delay" (negative allowed, 0 when missing); a later chart is a positive delay.
  SharedWord chart_delay_ms{0};
};

// One player's running state. The main thread judges and scores; the worker resets the
// records at song start and reads the meter and the mute word; the network threads send them.
struct PlayerState {
  SharedWord score{0};               // half points while playing
  SharedWord notes_hit{0};
  SharedWord notes_total{0};         // worker (chart reader)
  SharedWord streak{0};
  SharedWord longest_streak{0};
  SharedWord multiplier{1};          // 1..4
  SharedWord multiplier_progress{0};
  SharedWord rock_meter{64};         // 0..128; 0 fails the song
  SharedWord chart_row{0};           // main thread each frame, or the partner's packet
  SharedWord chart_row_frac{0};      // sixteenths of a row
  SharedWord guitar_muted{0};        // main thread (judge); worker reads it for the mix
  SharedWord phrase_index{0};
  SharedWord phrase_notes_left{0};
  SharedWord bonus{0};               // half points still to be counted into score

  // The judge's working fields; main thread only, cleared by reset_play_state.
  int32_t fret_state[FRET_BUTTONS] = {};   // FRET_HELD | FRET_STRUM_PENDING per fret
  int32_t fret_light[FRET_BUTTONS] = {};   // frames of hit light left, 0..8
  int32_t fret_look[FRET_BUTTONS] = {};    // strike-button look: 0, 64 held, 128 lit, 192 both
  uint32_t hold_hit_mask = 0;              // frets whose last hit was a hold hit since the last strum
  uint32_t dead_mask = 0;                  // frets whose sustain is broken
  int32_t empty_strum_frames = 0;          // frames since a strum that found no fret, 0..4
  int32_t whammy_trail[WHAMMY_TRAIL_LENGTH] = {};  // whammy history, entry 0 newest
  // Set by the play screen each frame from the previous frame's position K; null outside the chart.
  uint16_t* judge_rows = nullptr;          // chart row K-3
  uint16_t* passed_row = nullptr;          // chart row K-4
  uint16_t view_rows[VIEW_ROW_COUNT] = {}; // copies of chart rows K+10 down to K-5, for drawing
  uint8_t view_half[VIEW_ROW_COUNT] = {};  // their half-row bytes
};

extern Settings settings;
extern LaunchOptions launch;
extern Session session;
extern PlayerState players[PLAYER_COUNT];

// session.song_running: set by the worker when the device takes the first chunk, cleared by
// whichever thread ends or abandons the song.
void set_song_running(int32_t value);
