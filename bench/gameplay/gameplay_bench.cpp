// Budget: 0.5 ms for the busiest play frame of the largest chart, judged and drawn down to the
// renderer calls (a counting renderer: no rasterization), and no allocation in a play frame.
#include <benchmark/benchmark.h>

#include "bench/gameplay/busiest_frame.h"
#include "core/game_state.h"
#include "tests/support/allocation_count.h"

extern long long counted_vertices;  // the counting renderer's

namespace {

// One frame per iteration: the chart rows put back, a fresh strum of the judged row, then the
// judge, the stage, necks, notes, buttons and HUD, projected and handed to the renderer.
// Counters per frame: allocations (in all frames), renderer vertices, notes hit by player 1.
void BM_BusiestPlayFrame(benchmark::State& state) {
  const BusiestFrame frame = prepare_busiest_frame(static_cast<int32_t>(state.range(0)));
  if (allocation_count == 0) {
    state.SkipWithError("the allocation count missed the set-up's allocations");
    return;
  }
  counted_vertices = 0;
  const int32_t hits_before = players[0].notes_hit.load();
  const int before = allocation_count;
  for (auto _ : state) {
    rewind_busiest_frame(frame);
    run_play_frame();
  }
  const int during = allocation_count - before;
  if (during != 0) state.SkipWithError("a play frame allocated");
  state.counters["allocations"] = during;
  state.counters["vertices"] =
      static_cast<double>(counted_vertices) / static_cast<double>(state.iterations());
  state.counters["hits"] = static_cast<double>(players[0].notes_hit.load() - hits_before) /
                          static_cast<double>(state.iterations());
  state.counters["row"] = frame.row;
  state.counters["view_weight"] = frame.weight;
  state.SetLabel(frame.chart);
}
BENCHMARK(BM_BusiestPlayFrame)->ArgName("players")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
