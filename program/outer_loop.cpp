// The outer loop: menus, song selection, one song's play, results, and back.
#include <SDL/SDL.h>

#include <cstdio>

#include "audio/mixer.h"
#include "chart/song_preparation.h"
#include "core/frame_clock.h"
#include "core/game_state.h"
#include "core/play_sync.h"
#include "frontend/main_menu.h"
#include "frontend/results_screen.h"
#include "frontend/server_accounts.h"
#include "frontend/song_selection.h"
#include "frontend/window_size.h"
#include "gameplay/play_screen.h"
#include "input/controller_reading.h"
#include "library/replay_file.h"
#include "library/save_files.h"
#include "online/game_state_exchange.h"
#include "online/online_game.h"
#include "platform/os_threads.h"
#include "program/play_loop.h"
#include "program/replay_playback.h"
#include "program/replay_recording.h"
#include "program/startup.h"
#include "render/images.h"
#include "render/text.h"

namespace {

void enter_menus() {
  set_depth_test(1);
  session.online_aborted = 0;
  if (session.link_started.load() && session.is_server.load()) net_withdraw_message();
  reset_effect_voices();
  build_frontend_textures(0);  // releases the slots first
}

void prepare_play_textures() {
  reset_effect_voices();
  play_clear_colour = 0xFF000010;
  release_all_textures();
  build_font_texture(0);
  reset_text_state();
  build_play_textures();
}

static_assert(REQUESTED_FOLDER_SIZE == SONG_FOLDER_SIZE);

// The developer's "--play" song, once, in place of the main menu and the song selection; false
// when its chart cannot be read or is empty.
bool play_requested_song() {
  requested_song.pending = 0;
  SongChoice choice{requested_song.folder, requested_song.rhythm_part, requested_song.difficulty,
                    requested_song.speed_quarters};
  const int32_t prepared = prepare_song(choice);
  if (prepared != 0) {
    std::printf(prepared == PREPARE_NO_NOTES ? "--play: no notes in that chart of %snotes.mid\n"
                                             : "--play: cannot read %snotes.mid\n",
                requested_song.folder);
    return false;
  }
  select_requested_song();
  session.chart_delay_ms = song_table[0].keys.delay_ms;
  play_chosen_song();
  return true;
}

// The menus until a song is chosen; false when the menus are to be entered again. An online
// game that goes on waits for the partner again in the song selection; otherwise the main
// menu runs, and after "Online" the server accounts screen, whose leaving returns to it.
bool choose_song() {
  if (session.online.load()) {
    if (session.is_server.load())
      net_server_restart_wait();
    else
      net_client_restart_wait();
  } else {
    do {
      main_menu();
    } while (session.online.load() && server_accounts() == 0);
  }
  return song_select() == SONG_SELECT_PLAY;
}

// The results screen's replay: the run just played, its song read again with the recorded
// choices and played back with the music. True when it ended on the results again.
// What the results screen and the hall of fame read of one player.
struct RunFigures {
  int32_t score, notes_hit, notes_total, longest_streak, rock_meter;
};

bool watch_last_run() {
  const Replay* run = last_run();
  if (!run) return false;
  const ReplayHeader& h = run->header;
  // The played run's figures stay the ones shown and saved, whatever the watching gives.
  RunFigures played[PLAYER_COUNT];
  for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
    const PlayerState& pl = players[p];
    played[p] = {pl.score.load(), pl.notes_hit.load(), pl.notes_total.load(), pl.longest_streak.load(),
                 pl.rock_meter.load()};
  }
  const bool prepared =
      prepare_song({h.folder, h.rhythm_part, h.difficulty, h.speed_quarters, CHART_OF_LEVEL, h.chart_delay_ms}) == 0;
  if (prepared) {
    start_replay_playback(*run);
    play_chosen_song();
  }
  for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
    PlayerState& pl = players[p];
    pl.score = played[p].score;
    pl.notes_hit = played[p].notes_hit;
    pl.notes_total = played[p].notes_total;
    pl.longest_streak = played[p].longest_streak;
    pl.rock_meter = played[p].rock_meter;
  }
  return prepared && session.play_state.load() == PLAY_STATE_RESULTS;
}

// The results, and each replay of the run asked for there, until the player leaves; a new
// hall-of-fame place keeps the run's replay. An online run's is recorded but not offered here: the
// partner stays in the online game meanwhile.
void show_results_and_replays() {
  const bool replay_ready = session.online.load() == 0 && last_run() != nullptr;
  ResultsOutcome outcome = show_results(replay_ready);
  while (outcome.watch && watch_last_run()) outcome = show_results(replay_ready);
  const HallOfFame& hall = outcome.hall;
  if (replay_ready && hall.place != HALL_NO_PLACE)
    keep_hall_of_fame_replay(*last_run(), HallReplayPlace{hall.entry, hall.difficulty, hall.stars, hall.place});
}

}  // namespace

void begin_chosen_song() {
  save_online_if_changed();
  online_start_phase = 0;
  if (session.online.load()) {
    online_start_phase = 1;
    if (session.is_server.load()) net_server_reset_start();
  }
  set_song_running(0);
  if (launch.realtime_priority)
    SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS);
  else
    std::puts("Non realtime");
  settings.audio_loop = ((settings.audio_loop - 1) & 1) + 1;
  audio_buffer_samples = 8192 / settings.audio_loop;

  prepare_play_textures();
  show_loading_screen();
  show_loading_screen();
  clear_game_state_buffers();

  poll_keyboard(KEYS_RESET);
  seed_replay_chart();
  start_song();
}

void finish_chosen_song() {
  run_play_loop();
  write_run_counters();
  load_neck_bitmap();

  if (session.play_state.load() == PLAY_STATE_RESULTS) {
    build_frontend_textures(1);  // releases the slots first
    if (session.online.load()) exchange_game_state();
  }
  // An online run's record ends with the partner's last record, above; an offline one has ended.
  finish_replay_recording();
  clear_game_state_buffers();
}

void play_chosen_song() {
  begin_chosen_song();
  finish_chosen_song();
}

void run_outer_loop() {
  for (;;) {
    set_song_running(0);
    SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
    audio_buffer_samples = 8192;
    set_viewport(0, 0, window_width(settings.video_flags), 480);
    clear_screen(0xFF000000);
    present_frame();
    clear_screen(0xFF000000);

    enter_menus();
    if (requested_song.pending) {
      if (!play_requested_song()) continue;
    } else {
      if (!choose_song()) continue;
      play_chosen_song();
    }
    bool abandoned_online = session.online.load() && session.online_aborted.load();
    if (session.play_state.load() == PLAY_STATE_RESULTS && !abandoned_online) show_results_and_replays();
  }
}
