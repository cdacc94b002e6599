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

enum class CrowdCall : int32_t { NONE, EXCITE, BOO };

// What the scoring rules ask of the sounds and the crowd in one step; the rules change only the
// player and chart records, and serve_score_requests raises these afterwards.
struct ScoreRequests {
  int32_t sfx = 0;  // sfx_requests bits
  // The first excite and the first boo asked, in the order asked: a repeat finds its own
  // request standing and changes nothing, and a boo standing holds back an excite.
  CrowdCall crowd[2] = {CrowdCall::NONE, CrowdCall::NONE};
  bool hit = false;          // a hit answered any miss waiting (ms_since_hit to 0)
  bool miss_waits = false;   // a miss came after the step's last hit, or in a step without one
};

// Player indices p are 0 (player 1) and 1 (player 2) everywhere.
// 3 at a meter of 49 or more, 2 at 33..48, 1 at 32 or less.
int32_t note_score_factor(int32_t p);
// After a hit's points were added: streak, multiplier, meter; asks for the multiplier sound and
// the excited crowd.
void on_note_hit(int32_t p, ScoreRequests& out);
// A passed note or a bad strum: streak and multiplier reset, meter, phrase break; asks for the
// boo and starts the lonely-miss wait.
void on_note_missed(int32_t p, ScoreRequests& out);
// The same, with its requests raised at once (the partner's miss as the online receive applies it).
void on_note_missed(int32_t p);
// Raises a step's requests into the request words, the crowd calls in the order asked. Main thread.
void serve_score_requests(const ScoreRequests& requests);
// Counts 25 of the player's bonus into the score (every frame, paused or not); asks for the tick.
void count_bonus(int32_t p, ScoreRequests& out);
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
