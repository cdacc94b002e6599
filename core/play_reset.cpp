// The reset at the start of every song: the players, the session's play fields and the
// request words gameplay shares with the worker.
#include "core/game_state.h"
#include "gameplay/play_requests.h"

void reset_play_state() {
  for (PlayerState& p : players) {
    p.score = 0;
    p.notes_hit = 0;
    p.streak = 0;
    p.longest_streak = 0;
    p.multiplier_progress = 0;
    p.bonus = 0;
    p.chart_row = 0;
    p.chart_row_frac = 0;
    p.guitar_muted = 0;
    p.multiplier = 1;
    p.rock_meter = 64;
  }
  session.paused = 0;
  session.play_ticks = 0;
  sfx_requests = 0;
  crowd_cheer_ms = 0;
  crowd_excite_ms = 0;
  crowd_boo_ms = 0;
  miss_sound = MISS_SOUND_IDLE;
  other_part_off = 0;
}
