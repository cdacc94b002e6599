// Timed key actions that play one part: frets held for each head row and its sustains, a strum
// on every row, and the faults asked for (every n-th note missed, strums into empty space).
#pragma once
#include <cstdint>
#include <vector>

#include "tests/player/chart_model.h"

// A head is struck this far into its row, on the song clock the tool follows. The judge takes a
// head whose row began 100 to 350 ms before its song position, rounded down to 23 ms: at least
// 123 to 350 ms. It judges a key on the position of the last frame before the key, and that
// position trails the followed clock by up to 40 ms: the frame that resyncs comes up to one
// 20 ms tick after the file grew, and the position steps by whole ticks. So a key lands 0 to
// 40 ms earlier into its row, and 20 ms more for each tick the game lost since the resync.
// Struck at 270 ms, a key lands 230 to 270 ms into its row: 107 ms (five lost ticks) to spare
// early, 80 ms late.
constexpr double STRIKE_MS = 270;
constexpr double FRET_LEAD_MS = 30;   // frets go down this long before the strum
constexpr double PICK_HOLD_MS = 50;   // the strum key is held for more than two 20 ms frames
constexpr double NOTE_RELEASE_MS = 120;     // a head without sustain lets its frets go after this
constexpr double SUSTAIN_TAIL_MS = 400;     // after the last body row's start, it has left the window
constexpr double EMPTY_GAP_MS = 450;        // the least gap between strums that holds an empty strum
constexpr double EMPTY_STRUM_FREE_MS = 60;  // no fret is held this long before an empty strum

struct PlayerKeys {
  unsigned long frets[FRETS];
  unsigned long pick;
};

enum class Style { PERFECT, MISS_EVERY, EMPTY_STRUMS, NOTHING };

struct Playing {
  Style style = Style::PERFECT;
  int every = 0;  // n of "every n-th note" or "every n-th gap"
};

struct KeyAction {
  double at_ms;  // on the song clock (the audio's time, which Training slows to 75 %)
  unsigned long keysym;
  bool down;
  int player;    // 0 or 1
  int32_t row;   // the chart row it plays, -1 for empty strums
};

// What the judge is expected to see, in the order it sees it.
struct Judged {
  double chart_ms;
  int hits = 0;          // notes hit at this moment (the frets of one strum)
  bool miss = false;     // a row passing with an unhit head, or a strum into empty space
  int32_t sustain_rows = 0;  // rows of sustain the hit notes carry, for the sustain bound
};

struct Plan {
  std::vector<KeyAction> actions;  // in time order
  std::vector<Judged> judged;      // in time order
};

// speed: 1 normally, 0.75 in Training (song time = chart time / speed).
Plan plan_part(const PartChart& chart, const PlayerKeys& keys, const Playing& playing, double speed, int player);

// Both players' actions in one time order.
std::vector<KeyAction> merge_actions(const Plan& a, const Plan& b);
