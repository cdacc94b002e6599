// Timed key actions that play one part: frets held for each head row and its sustains, a strum
// on every row, and the faults asked for (every n-th note missed, strums into empty space).
#pragma once
#include <cstdint>
#include <vector>

#include "tests/player/chart_model.h"

// A head is struck this far into its row. The judge takes a head whose row began 100 to
// 350 ms before its song position, rounded down to 23 ms: at least 123 to 350 ms. It judges a
// key on the position of the frame before the one that sees it, up to 20 ms old, and that
// position lags the audio by up to 66 ms more: the song clock is set to the audio's position
// rounded down to 20 ms at each 2 s resync, and this tool's clock runs up to one buffer ahead
// of the device's count. So a key at audio time t lands 0 to 86 ms earlier on the song clock,
// and 20 ms more for each tick the game lost since the resync. Struck at 270 ms, a key lands
// 184 to 270 ms into its row: 61 ms (three lost ticks) to spare early, 80 ms late.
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
  double at_ms;  // audio time since the song's device opened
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

// speed: 1 normally, 0.75 in Training (audio time = chart time / speed).
Plan plan_part(const PartChart& chart, const PlayerKeys& keys, const Playing& playing, double speed, int player);

// Both players' actions in one time order.
std::vector<KeyAction> merge_actions(const Plan& a, const Plan& b);
