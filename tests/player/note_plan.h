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
// On the virtual clock a key is read by the first 20 ms frame at or after it and judged on the
// position of the frame before, rounded down to 23.2 ms: it lands 0 to 43 ms before its time.
// Struck at STRIKE_MS, a key lands 227 to 270 ms into its row, where up to 250 ms both slots of
// the window are in use: a strum takes its head and a head of the same fret in the next row
// (one head per slot), and that row's own strum then finds none (a bad strum, the streak
// broken). Such a head is struck while its row is K-1, the window's last: at 170 ms it lands
// 127 to 170 ms in, 27 ms to spare early (before 100 its row is K) and 30 ms late (from 200 the
// next row is in the window).
constexpr double ALONE_STRIKE_MS = 170;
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

// The clock the plan's keys are timed for: the game in real time, every head struck at
// STRIKE_MS; or the virtual clock, where a head whose next row holds a head on one of its frets is
// struck at ALONE_STRIKE_MS, and so are the heads of the rows right before it, which would
// otherwise strike at the same moment.
enum class PlanClock { REAL_TIME, VIRTUAL };

// speed: 1 normally, 0.75 in Training (song time = chart time / speed).
Plan plan_part(const PartChart& chart, const PlayerKeys& keys, const Playing& playing, double speed, int player,
               PlanClock clock = PlanClock::REAL_TIME);

// Both players' actions in one time order.
std::vector<KeyAction> merge_actions(const Plan& a, const Plan& b);
