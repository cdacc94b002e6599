// The reset at the start of every song: the players with the judge's working fields, the
// session's play fields, the request words gameplay shares with the worker, and the frame state.
#include <cstring>

#include "core/game_state.h"
#include "gameplay/play_requests.h"
#include "gameplay/play_screen.h"
#include "gameplay/scoring.h"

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
    std::memset(p.fret_state, 0, sizeof p.fret_state);
    std::memset(p.fret_light, 0, sizeof p.fret_light);
    std::memset(p.fret_look, 0, sizeof p.fret_look);
    p.hold_hit_mask = 0;
    p.dead_mask = 0;
    p.empty_strum_frames = 0;
    std::memset(p.whammy_trail, 0, sizeof p.whammy_trail);
    p.judge_rows = nullptr;
    p.passed_row = nullptr;
    std::memset(p.view_rows, 0, sizeof p.view_rows);
    std::memset(p.view_half, 0, sizeof p.view_half);
  }
  session.paused = 0;
  session.play_ticks = 0;
  sfx_requests = 0;
  crowd_cheer_ms = 0;
  crowd_excite_ms = 0;
  crowd_boo_ms = 0;
  miss_sound = MISS_SOUND_IDLE;
  other_part_off = 0;
  reset_scoring_state();
  reset_play_screen_state();
}
