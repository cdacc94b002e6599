// Wall time of a whole song on the virtual clock: the largest fixture chart's song, played
// perfectly by the scripted player's plan, through simulate_song.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "bench/fixture_charts.h"
#include "program/play_simulation.h"
#include "tests/player/chart_model.h"
#include "tests/player/midi_notes.h"
#include "tests/player/note_plan.h"

namespace {

constexpr PlayerKeys WORD_BITS = {{0, 1, 2, 3, 4}, 5};  // key symbols as keyboard word bits

KeyPlan perfect_plan(const std::filesystem::path& notes) {
  KeyPlan plan;
  plan.folder = notes.parent_path().string() + "/";
  PhraseSeed seed;
  const MidiNotes midi = read_midi_notes(notes.string(), 0x3);
  const PartRows rows = lay_out_part(midi, EXPERT, 0x3);
  const Plan part = plan_part(build_part(rows, rows.last_row, seed), WORD_BITS, Playing{}, 1.0, 0, PlanClock::VIRTUAL);
  uint32_t held = 0;
  for (const KeyAction& a : part.actions) {
    held = a.down ? held | (1u << a.keysym) : held & ~(1u << a.keysym);
    plan.steps.push_back({std::llround(a.at_ms), 0, held});
  }
  return plan;
}

void BM_SimulateLongestFixtureSong(benchmark::State& state) {
  const std::string notes = largest_fixture_chart();
  if (notes.empty()) {
    state.SkipWithError("no fixture songs beside the source tree");
    return;
  }
  const KeyPlan plan = perfect_plan(notes);
  SimulationResult result;
  for (auto _ : state) result = simulate_song(plan);
  state.counters["frames"] = result.frames;
  state.counters["accuracy"] = result.players[0].accuracy;
  state.SetLabel(std::filesystem::path(notes).parent_path().filename().string());
}
BENCHMARK(BM_SimulateLongestFixtureSong)->Unit(benchmark::kMillisecond);

}  // namespace
