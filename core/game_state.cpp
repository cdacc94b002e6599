// Storage of the global records and the per-song reset.
#include "core/game_state.h"

Settings settings;
LaunchOptions launch;
Session session;
PlayerState players[PLAYER_COUNT];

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
}
