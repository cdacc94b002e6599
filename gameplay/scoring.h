// Scoring rules: points, streaks, the multiplier, the rock meter, bonus phrases and crowd requests.
#pragma once
#include <cstdint>

#include "core/game_state.h"

constexpr int32_t NOTE_POINTS = 15;  // half-points per note before factor and multiplier
constexpr int32_t BONUS_POINTS = 5000;
constexpr int32_t BONUS_PER_FRAME = 25;
constexpr int32_t MULTIPLIER_MAX = 4;
constexpr int32_t HITS_PER_STEP = 10;
constexpr int32_t METER_MAX = 128;
constexpr int32_t METER_START = 64;

// Single player: ms since a miss that no hit has answered yet, 0 when not counting. Main thread.
extern int32_t ms_since_hit;

// Player indices p are 0 (player 1) and 1 (player 2) everywhere.
// 3 at a meter of 49 or more, 2 at 33..48, 1 at 32 or less.
int32_t note_score_factor(int32_t p);
// After a hit's points were added: streak, multiplier, meter, excited crowd.
void on_note_hit(int32_t p);
// A passed note or a bad strum: streak and multiplier reset, meter, boo, phrase break.
void on_note_missed(int32_t p);
// Counts 25 of the player's bonus into the score (every frame, paused or not).
void count_bonus(int32_t p);
// Once per play frame after the judge: crowd timers count down, the lonely-miss boo.
void update_crowd_timers();
// Once per frame from the last note row on: the song-end cheer, or the boo (once per song).
void check_song_end_crowd();
// For each view row from the top down: the next phrase comes into view and becomes active.
void activate_phrases(int32_t p, int32_t row);
// Requests the excited crowd unless it or the boo is sounding (a hit above 95, the count-in's "1").
void request_excited_crowd();
// At the song's end: the scores go from half points to points.
void settle_song_scores();
// Clears the scoring's per-song state (called by reset_play_state).
void reset_scoring_state();
