// The main thread's side of a song: one play frame per tick, the online start, the song's end.
#include "program/play_loop.h"

#include <SDL/SDL.h>

#include "audio/mixer.h"
#include "core/frame_clock.h"
#include "core/play_sync.h"
#include "frontend/event_polling.h"
#include "frontend/online_status_dialog.h"
#include "gameplay/frame_input_reading.h"
#include "gameplay/play_screen.h"
#include "gameplay/play_update.h"
#include "gameplay/scoring.h"
#include "library/options_file.h"
#include "online/game_state_exchange.h"
#include "online/online_game.h"
#include "program/replay_playback.h"
#include "program/replay_recording.h"
#include "program/startup.h"
#include "render/frame_script.h"

namespace {

// One pass of the online start handshake; true once both machines may start.
bool online_start_ready(bool* abandon) {
  session.paused = 1;
  if (session.is_server.load()) {
    if (online_status_dialog(0, "Waiting to the client (2)", nullptr) == 1 || net_partner_gone(1)) {
      net_server_give_up();
      *abandon = true;
      return false;
    }
    return net_server_ready() != 0;
  }
  if (online_start_phase == 1) {
    net_client_announce_ready();
    online_start_phase = 2;
  }
  if (online_status_dialog(0, "Waiting to the server (2)", nullptr) == 1 || net_partner_gone(0)) {
    net_client_give_up();
    *abandon = true;
    return false;
  }
  return net_client_started() != 0;
}

void abandon_online_start() {
  session.paused = 0;
  session.play_state = PLAY_STATE_RESULTS;
  session.online_aborted = 1;
  frame_flags = FRAME_DRAWING;
}

void exchange_final_state() {
  for (int i = 1; i <= 32; ++i) {
    exchange_game_state();
    if (i % 4 == 0) SDL_Delay(200);
  }
  if (!session.is_server.load()) net_client_song_over();
}

// The song time of this frame. Under a frame script the song clock is the unpaused play
// frames, 20 ms each, so that a frame number names a chart position in every run and build.
int64_t frame_song_time_ms() {
  if (frame_script_active()) return int64_t{session.play_ticks.load()} * FRAME_INTERVAL_MS;
  return song_time_from_audio(audio_position_ms.load(), resync_period_ms.load());
}

// One judged frame: the local players' chart positions at its song time, then the update step.
void update_frame_at(int64_t song_ms, const FrameInput& input, const TimingOffsets& offsets) {
  const PlayTiming timing = play_timing(song_ms, session.speed_quarters.load(), offsets);
  neck_lead = timing.neck_lead;
  bool online = session.online.load() == 1;
  bool server = session.is_server.load() == 1;
  for (int p = 0; p < PLAYER_COUNT; ++p) {
    bool local = !online || (p == 0 ? server : !server);
    if (!local) continue;
    players[p].chart_row = timing.judged.row;
    players[p].chart_row_frac = timing.judged.frac;
  }
  record_replay_frame(song_ms, input);
  update_play_frame(input);
}

}  // namespace

void draw_play_frame() {
  if (settings.video_flags & 1) {
    set_viewport(0, 0, 720, 480);
    clear_screen(play_clear_colour);
    set_viewport(40, 0, 640, 480);
  } else {
    set_viewport(0, 0, 640, 480);
    clear_screen(play_clear_colour);
  }
  const int64_t live_ms = frame_song_time_ms();
  if (replay_playback_active()) {
    for (int32_t due = replay_frames_due(live_ms); due > 0; --due) {
      int64_t song_ms = 0;
      FrameInput input;
      TimingOffsets offsets{};
      next_replay_frame(&song_ms, &input, &offsets);
      update_frame_at(song_ms, input, offsets);
    }
  } else {
    const TimingOffsets offsets{more_settings.audio_offset_ms, more_settings.video_offset_ms,
                                session.chart_delay_ms.load()};
    update_frame_at(live_ms, read_frame_input(), offsets);
  }
  draw_play_screen();
  flush_batch();
  if (frame_script_active() && session.paused.load() == 0) session.play_ticks.fetch_add(1);
}

void show_play_frame() {
  present_frame();
  wake_song_worker();
}

void play_frame() {
  draw_play_frame();
  show_play_frame();
}

void run_play_loop() {
  begin_replay_link();
  begin_replay_recording();
  while (session.play_state.load() == PLAY_STATE_PLAYING) {
    frame_flags = (frame_flags.load() & FRAME_ONLINE_WAIT) | FRAME_WAITING;
    WaitForSingleObject(frame_tick, INFINITE);
    bool online = session.online.load() == 1;
    if (!((frame_flags.load() & FRAME_ONLINE_WAIT) && online)) {
      poll_one_event_locked();
      if (session.play_state.load() != PLAY_STATE_PLAYING) break;
      if (session.song_running.load() != 1) continue;
    }
    if (online && online_start_phase != 0) {
      bool abandon = false;
      bool ready = online_start_ready(&abandon);
      if (abandon) {
        abandon_online_start();
        break;
      }
      if (!ready) {
        frame_flags = FRAME_ONLINE_WAIT;
        continue;
      }
      online_start_phase = 0;
      session.paused = 0;
    }
    frame_flags = FRAME_DRAWING;
    play_frame();
  }

  finish_play_frames();
  settle_song_scores();
  end_replay_frames();
  // Over a link the partner's figures arrive in the exchanges below and the one after the loop,
  // and the run's record ends with them (finish_chosen_song); a replay's come from its record.
  finish_replay_link();
  if (session.online.load() == 0 || replay_playback_active()) finish_replay_recording();
  end_replay_playback();
  if (session.online.load()) exchange_final_state();
  SDL_Delay(100);
  while (session.song_running.load() == 1) {
    poll_one_event_locked();
    force_tick = 1;
    WaitForSingleObject(frame_tick, INFINITE);
    if (session.online.load()) exchange_game_state();
  }
  set_song_running(0);
}
