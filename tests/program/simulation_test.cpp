// Whole songs on the virtual clock: the scripted player's plans (perfect, every fifth note
// missed, nothing, Training, battle, cooperative) played through the game's update step and the
// worker's end rules without waiting, against what the plans make by the game's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "frontend/results_screen.h"
#include "program/play_simulation.h"
#include "tests/player/chart_model.h"
#include "tests/player/midi_notes.h"
#include "tests/player/note_plan.h"
#include "tests/player/score_rules.h"
#include "tests/player/short_songs.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The plan's key symbols are the bit numbers of the keyboard word: frets 1..5, then Pick.
constexpr PlayerKeys WORD_BITS = {{0, 1, 2, 3, 4}, 5};

struct Song {
  TempFolder temp;
  fs::path folder = temp.path / "spaced";
  bool written = write_short_song(folder.string());
};

const Song& short_song() {
  static const Song song;
  return song;
}

// The game draws every chart's phrases from one generator per program run, two charts a song.
PhraseSeed& phrase_seed() {
  static PhraseSeed seed;
  return seed;
}

enum class Lineup { ONE, BATTLE, COOPERATIVE };

struct PlannedRun {
  KeyPlan plan;
  Outcome expected[2];
  int32_t phrases[2] = {};
};

// The scripted player's plans for the song, as the real-time runs build them, into a key plan.
PlannedRun plan_run(Lineup players, const Playing (&playing)[2], bool training) {
  PlannedRun run;
  const fs::path folder = short_song().folder;
  const bool cooperative = players == Lineup::COOPERATIVE;
  const MidiNotes notes = read_midi_notes((folder / "notes.mid").string(), cooperative ? 0x7 : 0x3);
  PartRows rows[2] = {lay_out_part(notes, EXPERT, 0x3), lay_out_part(notes, EXPERT, cooperative ? 0x4 : 0x3)};
  const int32_t end_row = cooperative ? std::max(rows[0].last_row, rows[1].last_row) : rows[0].last_row;
  const PartChart charts[2] = {build_part(rows[0], end_row, phrase_seed()),
                               build_part(rows[1], end_row, phrase_seed())};
  const int count = players == Lineup::ONE ? 1 : 2;
  Plan plans[2];
  for (int p = 0; p < count; ++p) {
    plans[p] = plan_part(charts[p], WORD_BITS, playing[p], training ? 0.75 : 1.0, p);
    run.expected[p] = judge_outcome(plans[p].judged, charts[p].notes_total, training);
    run.phrases[p] = charts[p].phrases;
  }
  run.plan.folder = folder.string() + "/";
  run.plan.speed_quarters = training ? 3 : 4;
  run.plan.two_players = count == 2;
  run.plan.cooperative = cooperative;
  uint32_t held[2] = {};
  for (const KeyAction& a : count == 2 ? merge_actions(plans[0], plans[1]) : plans[0].actions) {
    const uint32_t bit = 1u << a.keysym;
    held[a.player] = a.down ? held[a.player] | bit : held[a.player] & ~bit;
    run.plan.steps.push_back({std::llround(a.at_ms), a.player, held[a.player]});
  }
  return run;
}

class VirtualPlay : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(short_song().written) << "oggenc (vorbis-tools) is needed"; }
};

// A perfect run scores its strums and completed phrases, plus at most what sustains can add.
void expect_score_of(const PlayerResult& r, const Outcome& e, int32_t phrases) {
  const int64_t least = e.strum_score + phrases * PHRASE_BONUS;
  EXPECT_GE(r.score, shown_score(least));
  EXPECT_LE(r.score, shown_score(least + e.sustain_bound));
}

TEST_F(VirtualPlay, PerfectRunHitsEveryNote) {
  const PlannedRun run = plan_run(Lineup::ONE, {Playing{}, Playing{}}, false);
  const SimulationResult r = simulate_song(run.plan);
  const Outcome& e = run.expected[0];
  EXPECT_EQ(r.end, SimulationEnd::COMPLETED);
  EXPECT_EQ(r.players[0].notes_hit, e.hits);
  EXPECT_EQ(r.players[0].notes_total, e.notes_total);
  EXPECT_EQ(r.players[0].accuracy, 100);
  EXPECT_EQ(r.players[0].stars, 5);
  EXPECT_EQ(r.players[0].longest_streak, e.hits);
  EXPECT_EQ(r.players[0].multiplier, 4);
  expect_score_of(r.players[0], e, run.phrases[0]);
}

// song.ini's delay runs the chart that much later against the music: the perfect plan moved by
// the delay stays perfect, and unmoved it misses most notes.
TEST_F(VirtualPlay, TheSongsDelayRunsTheChartLater) {
  constexpr int64_t DELAY_MS = 300;
  TempFolder temp;
  const fs::path delayed = temp.path / "delayed";
  fs::copy(short_song().folder, delayed, fs::copy_options::recursive);
  std::ofstream(delayed / "song.ini", std::ios::app) << "delay = " << DELAY_MS << "\n";
  PlannedRun run = plan_run(Lineup::ONE, {Playing{}, Playing{}}, false);
  run.plan.folder = delayed.string() + "/";
  const SimulationResult unmoved = simulate_song(run.plan);
  for (PlanStep& step : run.plan.steps) step.song_ms += DELAY_MS;
  const SimulationResult moved = simulate_song(run.plan);
  EXPECT_EQ(moved.end, SimulationEnd::COMPLETED);
  EXPECT_EQ(moved.players[0].notes_hit, run.expected[0].hits);
  EXPECT_EQ(moved.players[0].accuracy, 100);
  EXPECT_LT(unmoved.players[0].accuracy, 50);
}

TEST_F(VirtualPlay, MissingEveryFifthNoteKeepsStreaksBelowFive) {
  const PlannedRun run = plan_run(Lineup::ONE, {Playing{Style::MISS_EVERY, 5}, Playing{}}, false);
  const SimulationResult r = simulate_song(run.plan);
  const Outcome& e = run.expected[0];
  EXPECT_EQ(r.end, SimulationEnd::COMPLETED);
  EXPECT_EQ(e.accuracy, 80);
  EXPECT_EQ(r.players[0].accuracy, e.accuracy);
  EXPECT_EQ(r.players[0].notes_hit, e.hits);
  EXPECT_EQ(r.players[0].longest_streak, e.longest_streak);
  EXPECT_EQ(r.players[0].multiplier, 1);
  EXPECT_EQ(r.players[0].stars, stars_for(e.accuracy, 1));
}

TEST_F(VirtualPlay, PlayingNothingFailsTheSong) {
  const PlannedRun run = plan_run(Lineup::ONE, {Playing{Style::NOTHING, 0}, Playing{}}, false);
  ASSERT_GT(run.expected[0].fails_at_chart_ms, 0);
  const SimulationResult r = simulate_song(run.plan);
  EXPECT_EQ(r.end, SimulationEnd::FAILED);
  EXPECT_EQ(r.players[0].score, 0);
  EXPECT_EQ(r.players[0].stars, 0);
  const std::vector<int32_t>& meter = r.players[0].meter_trace;
  ASSERT_FALSE(meter.empty());
  EXPECT_EQ(meter.front(), 64);
  // The song ends in the frame the meter empties: before the music and the notes do.
  EXPECT_LT(int64_t{r.frames} * 20, static_cast<int64_t>(run.expected[0].fails_at_chart_ms) + 1000);
}

TEST_F(VirtualPlay, TrainingFollowsTheSlowerSongAndNeverMovesTheMeter) {
  for (const Playing& playing : {Playing{Style::EMPTY_STRUMS, 1}, Playing{Style::NOTHING, 0}}) {
    SCOPED_TRACE(playing.style == Style::NOTHING ? "nothing" : "empty strums");
    const PlannedRun run = plan_run(Lineup::ONE, {playing, Playing{}}, true);
    const SimulationResult r = simulate_song(run.plan);
    EXPECT_EQ(r.end, SimulationEnd::COMPLETED);
    EXPECT_EQ(r.players[0].accuracy, run.expected[0].accuracy);
    for (int32_t m : r.players[0].meter_trace) EXPECT_EQ(m, 64);
  }
}

TEST_F(VirtualPlay, BattleGoesToThePerfectPlayer) {
  const PlannedRun run = plan_run(Lineup::BATTLE, {Playing{Style::MISS_EVERY, 5}, Playing{}}, false);
  const SimulationResult r = simulate_song(run.plan);
  EXPECT_EQ(r.end, SimulationEnd::COMPLETED);
  for (int p = 0; p < 2; ++p) EXPECT_EQ(r.players[p].accuracy, run.expected[p].accuracy) << "player " << p + 1;
  const auto figures = [&r](int p) {
    return BattleFigures{r.players[p].accuracy, r.players[p].score, r.players[p].longest_streak};
  };
  EXPECT_EQ(battle_outcome(figures(0), figures(1)), BattleOutcome::PLAYER2_WINS);
}

TEST_F(VirtualPlay, CooperativePlayersBothScore) {
  const PlannedRun run = plan_run(Lineup::COOPERATIVE, {Playing{}, Playing{}}, false);
  const SimulationResult r = simulate_song(run.plan);
  EXPECT_EQ(r.end, SimulationEnd::COMPLETED);
  for (int p = 0; p < 2; ++p) {
    EXPECT_EQ(r.players[p].accuracy, 100) << "player " << p + 1;
    expect_score_of(r.players[p], run.expected[p], run.phrases[p]);
  }
}

// The plan file: a plan written out reads back to the same run, and a broken one is refused.
TEST_F(VirtualPlay, PlanFileReadsBackAndRefusesBrokenLines) {
  const PlannedRun run = plan_run(Lineup::ONE, {Playing{Style::MISS_EVERY, 5}, Playing{}}, false);
  const fs::path path = short_song().temp.path / "run.plan";
  {
    std::ofstream out(path);
    out << "strumdeck-plan 1\n# every fifth note missed\nsong " << run.plan.folder << "\nspeed 4\nplayers 1\n";
    for (const PlanStep& s : run.plan.steps) out << s.song_ms << ' ' << s.player + 1 << ' ' << std::hex << s.held << std::dec << '\n';
  }
  KeyPlan read;
  std::string error;
  ASSERT_TRUE(read_key_plan(path.c_str(), &read, &error)) << error;
  const SimulationResult a = simulate_song(run.plan);
  const SimulationResult b = simulate_song(read);
  EXPECT_EQ(a.players[0].notes_hit, b.players[0].notes_hit);
  EXPECT_EQ(a.players[0].meter_trace, b.players[0].meter_trace);

  const char* broken[] = {"", "strumdeck-plan 2\nsong x\n", "strumdeck-plan 1\n", "strumdeck-plan 1\nsong x\nspeed 5\n",
                          "strumdeck-plan 1\nsong x\n100 1 1\n50 1 0\n", "strumdeck-plan 1\nsong x\n100 3 1\n",
                          "strumdeck-plan 1\nsong x\n100 1 zz\n"};
  for (const char* text : broken) {
    std::ofstream(path) << text;
    EXPECT_FALSE(read_key_plan(path.c_str(), &read, &error)) << text;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 0) << "one line: " << error;
  }
}

}  // namespace
