// Times what loading a chart costs: the scan and EXPERT build of notes.mid, then the chart builder.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/fixture_charts.h"
#include "chart/chart.h"
#include "chart/midi_reader.h"
#include "tests/chart/midi_shapes.h"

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

// Huge charts: the chart bomb (input 0) and each fuzzer seed's shape grown to the given size in
// MB, scanned, built under the seed's part, style and difficulty byte, and prepared. The time
// per byte stays the same from 5 to 50 MB: reading is linear in the file's size.
void huge_chart(benchmark::State& state) {
  static const std::vector<MidiSeed> seeds = midi_fuzz_seeds(STRUMDECK_SOURCE_DIR "/tests/fuzz_seeds/midi_notes");
  const size_t input = size_t(state.range(0));
  const size_t size = size_t(state.range(1)) << 20;
  if (input > seeds.size()) {
    state.SkipWithError("no such seed");
    return;
  }
  const uint8_t mode = input == 0 ? 0 : seeds[input - 1].bytes[0];
  const Bytes file = input == 0 ? chart_bomb(size)
                                : grown_chart(Bytes(seeds[input - 1].bytes.begin() + 1, seeds[input - 1].bytes.end()), size);
  apply_fuzz_mode(mode);
  for (auto _ : state) {
    std::memset(charts, 0, sizeof charts);
    players[0].notes_total = 0;
    players[1].notes_total = 0;
    benchmark::DoNotOptimize(parse_midi_notes(file.data(), file.size(), MIDI_SCAN));
    benchmark::DoNotOptimize(parse_midi_notes(file.data(), file.size(), fuzz_mode_difficulty(mode)));
    build_chart();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
  state.SetLabel(input == 0 ? "chart bomb" : seeds[input - 1].name);
}
BENCHMARK(huge_chart)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 11, 1), {5, 50}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
