// What a plan's hits and misses make by the game's rules: streaks, the multiplier, the rock
// meter and its failure, the score from strums and bonus phrases with the most sustains can
// add, and the stars of an accuracy.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/player/note_plan.h"

struct Outcome {
  int32_t hits = 0;
  int32_t notes_total = 0;
  int32_t accuracy = 0;  // percent, rounded down
  int32_t longest_streak = 0;
  int32_t final_multiplier = 1;
  double fails_at_chart_ms = -1;  // the miss that empties the meter, or -1
  int64_t strum_score = 0;        // half-points of the hits alone
  int64_t sustain_bound = 0;      // half-points sustains can add at most
};

// training: the meter never moves. Judged events after a failure are not counted.
Outcome judge_outcome(const std::vector<Judged>& judged, int32_t notes_total, bool training);

// The displayed score after the song: half of the half-points, bonus phrases counted in.
int64_t shown_score(int64_t half_points);
constexpr int64_t PHRASE_BONUS = 5000;  // half-points of one completed bonus phrase

// One player's stars for an accuracy; players_shown is 1 or 2.
int stars_for(int32_t accuracy, int players_shown);
