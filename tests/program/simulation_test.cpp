// Whole songs on the virtual clock: the scripted player's plans (perfect, every fifth note
// missed, nothing, Training, battle, cooperative) on the generated short song, every demo song
// the build makes and the shared fixture songs when present, played through the game's update
// step and the worker's end rules without waiting, against what the plans make by the game's
// rules; then the plan shifted against the chart by the song's delay and the player's offsets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/results_screen.h"
#include "program/play_simulation.h"
#include "tests/player/chart_model.h"
#include "tests/player/midi_notes.h"
#include "tests/player/note_plan.h"
#include "tests/player/score_rules.h"
#include "tests/player/short_songs.h"
#include "tests/support/phrase_generator.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The plan's key symbols are the bit numbers of the keyboard word: frets 1..5, then Pick.
constexpr PlayerKeys WORD_BITS = {{0, 1, 2, 3, 4}, 5};
constexpr const char* SHORT_SONG = "short";
const fs::path FIXTURE_PACK = fs::path(STRUMDECK_SOURCE_DIR) / "../shared/fixtures/songs/pack-muldjord";

struct ShortSong {
  TempFolder temp;
  fs::path folder = temp.path / "spaced";
  bool written = write_short_song(folder.string());
};

const ShortSong& short_song() {
  static const ShortSong song;
  return song;
}

// A song of the table: the generated short song, or a folder of the build's or the fixtures'.
struct SongChoice {
  std::string name;
  fs::path folder;  // empty for the short song
};

fs::path song_folder(const SongChoice& song) { return song.folder.empty() ? short_song().folder : song.folder; }

// Every folder below top that holds a chart, named after its path there.
void add_songs(const fs::path& top, const std::string& prefix, std::vector<SongChoice>& songs) {
  if (!fs::is_directory(top)) return;
  std::vector<fs::path> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top))
    if (entry.path().filename() == "notes.mid") found.push_back(entry.path().parent_path());
  std::sort(found.begin(), found.end());
  for (const fs::path& folder : found) {
    std::string name = prefix + fs::relative(folder, top).string();
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    songs.push_back({name, fs::canonical(folder)});
  }
}

std::vector<SongChoice> table_songs() {
  std::vector<SongChoice> songs = {{SHORT_SONG, {}}};
#ifdef STRUMDECK_DEMO_SONGS_DIR
  add_songs(STRUMDECK_DEMO_SONGS_DIR, "demo_", songs);
#endif
  add_songs(FIXTURE_PACK, "fixture_", songs);
  return songs;
}

enum class Lineup { ONE, BATTLE, COOPERATIVE };

// How the song is played: the scripted player's styles, as the real-time runs played them.
// every_song: on every song of the table, else on the short song alone; its notes are single
// and well apart, and the player's model does not know what the game makes of a chord struck
// with one fret left out, or of two players' strums on a chart of chords.
struct Scenario {
  const char* name;
  Lineup players;
  Playing playing[2];
  bool training;
  bool every_song;
};

const Scenario SCENARIOS[] = {
    {"perfect", Lineup::ONE, {{}, {}}, false, true},
    {"every_fifth_missed", Lineup::ONE, {{Style::MISS_EVERY, 5}, {}}, false, false},
    {"nothing", Lineup::ONE, {{Style::NOTHING, 0}, {}}, false, true},
    {"training_empty_strums", Lineup::ONE, {{Style::EMPTY_STRUMS, 1}, {}}, true, true},
    {"training_nothing", Lineup::ONE, {{Style::NOTHING, 0}, {}}, true, true},
    {"battle", Lineup::BATTLE, {{Style::MISS_EVERY, 5}, {}}, false, false},
    {"cooperative", Lineup::COOPERATIVE, {{}, {}}, false, false},
};

struct PlannedRun {
  KeyPlan plan;
  int players = 1;
  Outcome expected[2];
  int32_t phrases[2] = {};
};

// The scripted player's plans for the song, timed for the virtual clock, into a key plan.
// The phrases are drawn as in a program that has built no chart yet.
PlannedRun plan_run(const fs::path& folder, const Scenario& s) {
  PlannedRun run;
  PhraseSeed seed;
  const bool cooperative = s.players == Lineup::COOPERATIVE;
  const MidiNotes notes = read_midi_notes((folder / "notes.mid").string(), cooperative ? 0x7 : 0x3);
  PartRows rows[2] = {lay_out_part(notes, EXPERT, 0x3), lay_out_part(notes, EXPERT, cooperative ? 0x4 : 0x3)};
  const int32_t end_row = cooperative ? std::max(rows[0].last_row, rows[1].last_row) : rows[0].last_row;
  const PartChart charts[2] = {build_part(rows[0], end_row, seed), build_part(rows[1], end_row, seed)};
  run.players = s.players == Lineup::ONE ? 1 : 2;
  Plan plans[2];
  for (int p = 0; p < run.players; ++p) {
    plans[p] = plan_part(charts[p], WORD_BITS, s.playing[p], s.training ? 0.75 : 1.0, p, PlanClock::VIRTUAL);
    run.expected[p] = judge_outcome(plans[p].judged, charts[p].notes_total, s.training);
    run.phrases[p] = charts[p].phrases;
  }
  run.plan.folder = folder.string() + "/";
  run.plan.speed_quarters = s.training ? 3 : 4;
  run.plan.two_players = run.players == 2;
  run.plan.cooperative = cooperative;
  uint32_t held[2] = {};
  for (const KeyAction& a : run.players == 2 ? merge_actions(plans[0], plans[1]) : plans[0].actions) {
    const uint32_t bit = 1u << a.keysym;
    held[a.player] = a.down ? held[a.player] | bit : held[a.player] & ~bit;
    run.plan.steps.push_back({std::llround(a.at_ms), a.player, held[a.player]});
  }
  return run;
}

// The plan played by a program that has built no chart yet, as plan_run draws the phrases.
SimulationResult play(const KeyPlan& plan) {
  restart_phrase_generator();
  return simulate_song(plan);
}

bool fails(const PlannedRun& run) {
  return std::any_of(run.expected, run.expected + run.players, [](const Outcome& e) { return e.fails_at_chart_ms >= 0; });
}

// What every run must show of the player's score model: hits, streaks, the multiplier, stars
// and the score, whose least is the strums (and, played perfectly, every phrase completed) and
// whose most adds every phrase and what sustains can add.
void expect_model(const SimulationResult& r, const PlannedRun& run, const Scenario& s) {
  const bool failed = fails(run);
  EXPECT_EQ(r.end, failed ? SimulationEnd::FAILED : SimulationEnd::COMPLETED);
  for (int p = 0; p < run.players; ++p) {
    SCOPED_TRACE("player " + std::to_string(p + 1));
    const PlayerResult& got = r.players[p];
    const Outcome& e = run.expected[p];
    EXPECT_EQ(got.notes_total, e.notes_total);
    EXPECT_EQ(got.notes_hit, e.hits);
    EXPECT_EQ(got.accuracy, e.accuracy);
    EXPECT_EQ(got.longest_streak, e.longest_streak);
    EXPECT_EQ(got.multiplier, e.final_multiplier);
    EXPECT_EQ(got.stars, failed ? 0 : stars_for(e.accuracy, run.players));
    const int64_t phrases = int64_t{run.phrases[p]} * PHRASE_BONUS;
    const bool perfect = s.playing[p].style == Style::PERFECT;
    EXPECT_GE(got.score, shown_score(e.strum_score + (perfect ? phrases : 0)));
    EXPECT_LE(got.score, shown_score(e.strum_score + phrases + e.sustain_bound));
    ASSERT_FALSE(got.meter_trace.empty());
    EXPECT_EQ(got.meter_trace.front(), 64);
  }
}

// What each style must show whatever the song, beyond the model.
void expect_scenario(const SimulationResult& r, const PlannedRun& run, const Scenario& s) {
  const PlayerResult& one = r.players[0];
  const Outcome& e = run.expected[0];
  switch (s.playing[0].style) {
    case Style::PERFECT:
      EXPECT_EQ(e.longest_streak, e.hits) << "the perfect plan misses a note";
      EXPECT_EQ(one.multiplier, 4);
      EXPECT_GE(one.accuracy, 90);
      break;
    case Style::MISS_EVERY:
      EXPECT_GE(one.longest_streak, 1);
      EXPECT_LE(one.longest_streak, 4);
      EXPECT_EQ(one.multiplier, 1);
      break;
    case Style::NOTHING:
      EXPECT_EQ(one.notes_hit, 0);
      EXPECT_EQ(one.score, 0);
      if (!s.training) {
        EXPECT_EQ(r.end, SimulationEnd::FAILED);
        // The song ends in the frame the meter empties: before the music and the notes do.
        EXPECT_LT(int64_t{r.frames} * 20, static_cast<int64_t>(e.fails_at_chart_ms) + 1000);
      }
      break;
    case Style::EMPTY_STRUMS:
      break;
  }
  if (s.training) {
    EXPECT_EQ(r.end, SimulationEnd::COMPLETED);
    for (int32_t m : one.meter_trace) ASSERT_EQ(m, 64) << "Training moved the meter";
  }
  if (s.players == Lineup::BATTLE) {
    const auto figures = [&r](int p) {
      return BattleFigures{r.players[p].accuracy, r.players[p].score, r.players[p].longest_streak};
    };
    EXPECT_EQ(battle_outcome(figures(0), figures(1)), BattleOutcome::PLAYER2_WINS);
  }
  if (s.players == Lineup::COOPERATIVE) {
    for (int p = 0; p < 2; ++p) EXPECT_GT(r.players[p].score, 0) << "player " << p + 1;
  }
}

struct Case {
  SongChoice song;
  const Scenario* scenario;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.song.name << " " << c.scenario->name; }

std::vector<Case> table() {
  std::vector<Case> cases;
  for (const SongChoice& song : table_songs())
    for (const Scenario& s : SCENARIOS)
      if (s.every_song || song.name == SHORT_SONG) cases.push_back({song, &s});
  return cases;
}

class VirtualPlay : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override { ASSERT_TRUE(short_song().written) << "oggenc (vorbis-tools) is needed"; }
};

TEST_P(VirtualPlay, PlaysAsThePlayersScoreModelSays) {
  const Scenario& s = *GetParam().scenario;
  const PlannedRun run = plan_run(song_folder(GetParam().song), s);
  for (int p = 0; p < run.players; ++p)
    if (run.expected[p].notes_total == 0) GTEST_SKIP() << "no notes for player " << p + 1 << " in this song";
  const SimulationResult r = play(run.plan);
  expect_model(r, run, s);
  expect_scenario(r, run, s);
}

INSTANTIATE_TEST_SUITE_P(SongsAndStyles, VirtualPlay, testing::ValuesIn(table()),
                         [](const testing::TestParamInfo<Case>& info) {
                           return info.param.song.name + "_" + info.param.scenario->name;
                         });

class PlanTiming : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(short_song().written) << "oggenc (vorbis-tools) is needed"; }
};

// The perfect plan against the chart: the song's delay runs the chart that much later against
// the music, and a player whose strums all come late (as on a machine whose sound reaches him
// late) is judged right with the audio offset at his lateness; the video offset moves only the
// drawing. Each row: the song's delay or none, how late every key is, the offsets, and whether
// the run is perfect (else it misses most notes).
TEST_F(PlanTiming, DelayAndOffsetsMoveTheJudging) {
  constexpr int32_t DELAY_MS = 300, LATE_MS = 150;
  struct Row {
    const char* what;
    bool delayed_song;  // song.ini's delay at DELAY_MS
    int64_t late_ms;
    int32_t audio_offset_ms, video_offset_ms;
    bool perfect;
  } rows[] = {
      {"on time", false, 0, 0, 0, true},
      {"the song's delay, the plan unmoved", true, 0, 0, 0, false},
      {"the song's delay, the plan moved by it", true, DELAY_MS, 0, 0, true},
      {"late, offsets at 0", false, LATE_MS, 0, 0, false},
      {"late, the audio offset at the lateness", false, LATE_MS, LATE_MS, 0, true},
      {"late, the video offset alone at the lateness", false, LATE_MS, 0, LATE_MS, false},
      {"late, both offsets at the lateness", false, LATE_MS, LATE_MS, LATE_MS, true},
      {"on time, the audio offset at minus the lateness", false, 0, -LATE_MS, 0, false},
  };
  const Scenario& perfect = SCENARIOS[0];
  TempFolder temp;
  const fs::path delayed = temp.path / "delayed";
  fs::copy(short_song().folder, delayed, fs::copy_options::recursive);
  std::ofstream(delayed / "song.ini", std::ios::app) << "delay = " << DELAY_MS << "\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path folder = row.delayed_song ? delayed : short_song().folder;
    PlannedRun run = plan_run(folder, perfect);
    for (PlanStep& step : run.plan.steps) step.song_ms += row.late_ms;
    run.plan.audio_offset_ms = row.audio_offset_ms;
    run.plan.video_offset_ms = row.video_offset_ms;
    const SimulationResult r = play(run.plan);
    const PlayerResult& one = r.players[0];
    if (row.perfect) {
      EXPECT_EQ(r.end, SimulationEnd::COMPLETED);
      EXPECT_EQ(one.notes_hit, run.expected[0].hits);
      EXPECT_EQ(one.accuracy, 100);
      EXPECT_EQ(one.stars, 5);
    } else {
      EXPECT_LT(one.accuracy, 50);
    }
  }
}

// The plan file: a plan written out reads back to the same run, and a broken one is refused.
TEST_F(PlanTiming, PlanFileReadsBackAndRefusesBrokenLines) {
  PlannedRun run = plan_run(short_song().folder, SCENARIOS[1]);
  for (PlanStep& step : run.plan.steps) step.song_ms += 150;
  run.plan.audio_offset_ms = 150;
  run.plan.video_offset_ms = -20;
  const fs::path path = short_song().temp.path / "run.plan";
  {
    std::ofstream out(path);
    out << "strumdeck-plan 1\n# every fifth note missed, 150 ms late\nsong " << run.plan.folder
        << "\nspeed 4\nplayers 1\noffsets 150 -20\n";
    for (const PlanStep& s : run.plan.steps) out << s.song_ms << ' ' << s.player + 1 << ' ' << std::hex << s.held << std::dec << '\n';
  }
  KeyPlan read;
  std::string error;
  ASSERT_TRUE(read_key_plan(path.c_str(), &read, &error)) << error;
  EXPECT_EQ(read.audio_offset_ms, 150);
  EXPECT_EQ(read.video_offset_ms, -20);
  const SimulationResult a = play(run.plan);
  const SimulationResult b = play(read);
  EXPECT_EQ(a.players[0].notes_hit, run.expected[0].hits);
  EXPECT_EQ(a.players[0].notes_hit, b.players[0].notes_hit);
  EXPECT_EQ(a.players[0].meter_trace, b.players[0].meter_trace);

  const char* broken[] = {"", "strumdeck-plan 2\nsong x\n", "strumdeck-plan 1\n", "strumdeck-plan 1\nsong x\nspeed 5\n",
                          "strumdeck-plan 1\nsong x\n100 1 1\n50 1 0\n", "strumdeck-plan 1\nsong x\n100 3 1\n",
                          "strumdeck-plan 1\nsong x\n100 1 zz\n", "strumdeck-plan 1\nsong x\noffsets 301 0\n",
                          "strumdeck-plan 1\nsong x\noffsets 0 -301\n", "strumdeck-plan 1\nsong x\noffsets 10\n"};
  for (const char* text : broken) {
    std::ofstream(path) << text;
    EXPECT_FALSE(read_key_plan(path.c_str(), &read, &error)) << text;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 0) << "one line: " << error;
  }
}

}  // namespace
