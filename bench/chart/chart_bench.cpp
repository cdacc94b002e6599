// Times what loading a chart costs: the scan and EXPERT build of notes.mid, then the chart builder.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "bench/fixture_charts.h"
#include "chart/chart.h"
#include "chart/midi_reader.h"

namespace {

// Budget: 1 ms per iteration. The clearing of both charts that song selection does first is
// included.
void scan_build_and_prepare(benchmark::State& state) {
  const std::string path = largest_fixture_chart();
  if (path.empty()) {
    state.SkipWithError("fixture songs not present");
    return;
  }
  int64_t notes = 0;
  for (auto _ : state) {
    std::memset(charts, 0, sizeof charts);
    players[0].notes_total = 0;
    players[1].notes_total = 0;
    benchmark::DoNotOptimize(read_midi_notes(path.c_str(), MIDI_SCAN));
    benchmark::DoNotOptimize(read_midi_notes(path.c_str(), MIDI_EXPERT));
    build_chart();
    notes = players[0].notes_total;
    benchmark::ClobberMemory();
  }
  state.counters["notes"] = double(notes);
  state.SetLabel(std::filesystem::path(path).parent_path().filename().string());
}
BENCHMARK(scan_build_and_prepare)->Unit(benchmark::kMicrosecond);

}  // namespace
