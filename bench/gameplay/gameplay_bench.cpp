// Budget: 0.5 ms for the busiest play frame of the largest chart, judged and drawn down to the
// renderer calls (a counting renderer: no rasterization), and no allocation in a play frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include "bench/gameplay/busiest_frame.h"
#include "core/game_state.h"

extern long long counted_vertices;  // the counting renderer's

// Every allocation of this program is counted. All forms of new and delete are replaced
// together so that they pair up under any allocator.
int allocations = 0;

void* allocate(size_t bytes) {
  ++allocations;
  return std::malloc(bytes ? bytes : 1);
}
// Out of line, so that the compiler never pairs a new expression with free().
__attribute__((noinline)) void release(void* p) { std::free(p); }

void* operator new(size_t bytes) {
  if (void* p = allocate(bytes)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t bytes) { return operator new(bytes); }
void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return allocate(bytes); }
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept { return allocate(bytes); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace {

// One frame per iteration: the chart rows put back, a fresh strum of the judged row, then the
// judge, the stage, necks, notes, buttons and HUD, projected and handed to the renderer.
// Counters per frame: allocations (in all frames), renderer vertices, notes hit by player 1.
void BM_BusiestPlayFrame(benchmark::State& state) {
  const BusiestFrame frame = prepare_busiest_frame(static_cast<int32_t>(state.range(0)));
  if (allocations == 0) {
    state.SkipWithError("the allocation count missed the set-up's allocations");
    return;
  }
  counted_vertices = 0;
  const int32_t hits_before = players[0].notes_hit.load();
  const int before = allocations;
  for (auto _ : state) {
    rewind_busiest_frame(frame);
    run_play_frame();
  }
  const int during = allocations - before;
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
