// A whole song on a virtual clock: a key plan played through the update step, with the frame
// clock, the song clock and the worker's end rules stepped without waiting; no window, no audio.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "library/replay_file.h"

// From song_ms on (song time, as the audio plays it), player's buttons are exactly held: the
// button word its device reports (keyboard: frets, Pick, Esc, Up, Down, Overdriver and the
// Overdriver latch; pads: the pad word).
struct PlanStep {
  int64_t song_ms;
  int32_t player;
  uint32_t held;
};

// The song, how it is played, and the key plan (steps in time order).
struct KeyPlan {
  std::string folder;  // the song folder, with a trailing separator
  int32_t difficulty = DIFFICULTY_EXPERT;
  int32_t rhythm_part = 0;
  int32_t speed_quarters = 4;  // 4 normal, 3 Training
  int32_t two_players = 0;
  int32_t cooperative = 0;
  int32_t devices[PLAYER_COUNT] = {INPUT_KEYBOARD, INPUT_KEYBOARD};
  // ms, OFFSET_MS_MIN..OFFSET_MS_MAX: the player's timing offsets, as the calibration stores them.
  int32_t audio_offset_ms = 0;
  int32_t video_offset_ms = 0;
  std::vector<PlanStep> steps;
};

enum class SimulationEnd { COMPLETED, FAILED, ABANDONED, NOT_PLAYABLE };

struct PlayerResult {
  int32_t score = 0;  // points, halved at the song's end as the play loop does
  int32_t notes_hit = 0;
  int32_t notes_total = 0;
  int32_t longest_streak = 0;
  int32_t multiplier = 1;
  int32_t accuracy = 0;  // percent
  int32_t stars = 0;
  std::vector<int32_t> meter_trace;  // rock meter at frames 0, 100, 200, ...
};

struct SimulationResult {
  SimulationEnd end = SimulationEnd::NOT_PLAYABLE;
  int32_t frames = 0;  // play frames run, paused ones included
  PlayerResult players[PLAYER_COUNT];
};

struct Replay;
// Plays the plan's song to its end: the music's end, a failed meter, or the pause menu's exit.
// Main thread; the song worker must not be playing. Uses the song's chart delay and the plan's offsets.
// With kept, the run is also kept there as a replay, as the program records one it plays
// (header, every frame, results), for --replay to play in real time.
SimulationResult simulate_song(const KeyPlan& plan, Replay* kept = nullptr);

// Plays a recorded run's frames again: the song time and input record each frame used.
SimulationResult simulate_replay(const Replay& replay);

// Reads a key plan file; false with one line in *error when it is not a sound plan.
// Lines: "strumdeck-plan 1" first; then "song <folder>", "difficulty <0..4>", "part <0|1>",
// "speed <3|4>", "players <1|2>", "cooperative <0|1>", "device <player> <0..4>",
// "offsets <audio ms> <video ms>" (each -300..300), and steps
// "<song ms> <player 1|2> <held word in hex>" in time order; "#" starts a comment line.
bool read_key_plan(const char* path, KeyPlan* plan, std::string* error);

// The results as lines of "key value" for people and scripts.
void print_simulation(const SimulationResult& result, bool two_players, FILE* out);

// "--simulate FILE [--keep-replay OUT]": reads the replay or the key plan, plays it and prints the
// results (of a replay, and then its check against the recorded figures: replay_check_line); with
// keep_path, a key plan's run is written there as a replay file. The program's exit code (0 played
// and kept, 1 not).
int run_simulate_command(const char* path, const char* keep_path);
