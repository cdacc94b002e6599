// The busiest play frame of the largest chart, set up to be judged and drawn again and again.
#pragma once
#include <cstdint>
#include <string>

struct BusiestFrame {
  std::string chart;   // the song folder the chart came from, or "generated"
  int32_t row = 0;     // K: player 1's chart row of the frame
  int32_t weight = 0;  // vertices its gems and tail cells take in the batch, roughly
};

// Builds the EXPERT lead chart of the largest fixture notes.mid (a generated dense chart when
// the fixtures are absent) for one or two players, resets the players and the play screen, and
// places both at the row whose view holds the most gems and tails.
BusiestFrame prepare_busiest_frame(int32_t players_shown);

// Puts the chart rows around the strike line back as they were and strums the frets of the
// row being judged afresh, so that every frame judges and draws the same.
void rewind_busiest_frame(const BusiestFrame& frame);

// One play frame as the frame driver runs it: viewport, clear, draw_play_screen, flush.
void run_play_frame();

// Holds or releases a key of the benchmarks' keyboard (SDL key symbol).
void bench_hold_key(int32_t symbol, bool down);
