// Song folders laid out as other games lay them out, played whole on the virtual clock on both
// parts: the band-split demo song (named tracks, three stems, no song.ogg) and, with the shared
// fixtures, a fixture song made over by hand (made_over_fixture.h), each as the scripted
// player's perfect plan makes it, and the run kept as a replay plays back the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "program/play_simulation.h"
#include "library/replay_file.h"
#include "tests/player/band_split_songs.h"
#include "tests/player/made_over_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The game draws every chart's phrases from one generator per program run, two charts a song
// (player 2's, alone, a copy of player 1's part): the runs in this process draw them in turn.
PhraseSeed& phrases_in_process() {
  static PhraseSeed seed;
  return seed;
}

void expect_as_planned(const PlayerResult& r, const PlannedRun& run) {
  const Outcome& e = run.expected;
  EXPECT_EQ(r.notes_total, e.notes_total);
  EXPECT_EQ(r.notes_hit, e.hits);
  EXPECT_EQ(r.accuracy, e.accuracy);
  EXPECT_EQ(r.multiplier, 4);
  EXPECT_EQ(r.stars, 5);
  const int64_t least = e.strum_score + run.phrases * PHRASE_BONUS;
  EXPECT_LE(r.score, shown_score(least + e.sustain_bound));
  EXPECT_GE(r.score, shown_score(least));
  EXPECT_EQ(r.longest_streak, e.longest_streak);
  std::printf("%d of %d notes, longest streak %d (planned %d), score %d\n", r.notes_hit, r.notes_total,
              r.longest_streak, e.longest_streak, r.score);
}

struct SongPart {
  const char* name;
  bool rhythm;
};
constexpr SongPart PARTS[] = {{"lead", false}, {"rhythm", true}};

// Each part whole: as the perfect plan makes it (the demo song 100 %; the fixture's chart has
// notes that share a head with another of their fret and row, which no strum can hit apart),
// and the replay kept of it, through its file, plays back the same notes, streak and meter.
TEST(BandSplitVirtual, BothPartsPlayAsPlannedAndReplayTheSame) {
  if (!fs::exists(BAND_SPLIT_SONG / "notes.mid")) GTEST_SKIP() << "no band-split demo song in " << BAND_SPLIT_SONG;
  std::vector<std::pair<std::string, fs::path>> songs = {{"band-split demo song", BAND_SPLIT_SONG}};
  if (have_fixtures()) {
    const MadeOver whole = write_made_over_song(fs::path(MADE_OVER_SONGS_DIR) / "chaos_god_named", MADE_OVER_WHOLE);
    ASSERT_EQ(whole.failure, "") << "the made-over fixture song";
    songs.push_back({"made-over fixture song", whole.folder});
  }
  TempFolder temp;
  for (const auto& [name, song] : songs) {
    for (const SongPart& part : PARTS) {
      SCOPED_TRACE(name + ", " + part.name);
      const PlannedRun run = perfect_plan(song, part.rhythm, phrases_in_process());
      if (song == BAND_SPLIT_SONG) {
        EXPECT_EQ(run.expected.accuracy, 100);
      }
      EXPECT_GE(run.expected.accuracy, 97);
      Replay kept;
      const SimulationResult r = simulate_song(run.plan, &kept);
      EXPECT_EQ(r.end, SimulationEnd::COMPLETED);
      expect_as_planned(r.players[0], run);

      EXPECT_EQ(kept.frames.size(), static_cast<size_t>(r.frames));
      EXPECT_EQ(kept.header.folder, run.plan.folder);
      EXPECT_NE(std::string(kept.header.name), "");
      EXPECT_EQ(kept.header.rhythm_part, part.rhythm ? 1 : 0);
      EXPECT_EQ(kept.results.players[0].score, r.players[0].score);
      EXPECT_EQ(kept.results.players[0].stars, 5);
      const std::string file = temp.file("kept.sdr");
      ASSERT_EQ(write_replay_file(file, kept), 0);
      Replay read;
      ASSERT_EQ(load_replay_file(file, &read), ReplayRead::READ);
      const SimulationResult again = simulate_replay(read);
      perfect_plan(song, part.rhythm, phrases_in_process());  // the replayed song's charts drew theirs
      EXPECT_EQ(again.end, SimulationEnd::COMPLETED);
      EXPECT_EQ(again.frames, r.frames);
      EXPECT_EQ(again.players[0].notes_hit, r.players[0].notes_hit);
      EXPECT_EQ(again.players[0].longest_streak, r.players[0].longest_streak);
      EXPECT_EQ(again.players[0].meter_trace, r.players[0].meter_trace);
    }
  }
  if (!have_fixtures()) std::printf("no fixture songs: the made-over fixture song was left out\n");
}

// `--simulate PLAN --keep-replay FILE` keeps nothing where it cannot write, nor of a replay: exit
// code 1 each time.
TEST(BandSplitVirtual, KeepReplayRefusesWhatItCannotKeep) {
  if (!fs::exists(BAND_SPLIT_SONG / "notes.mid")) GTEST_SKIP() << "no band-split demo song in " << BAND_SPLIT_SONG;
  TempFolder temp;
  const std::string plan = temp.file("perfect.plan"), kept = temp.file("kept.sdr");
  ASSERT_TRUE(write_plan_file(plan, perfect_plan(BAND_SPLIT_SONG, false, phrases_in_process()).plan));
  EXPECT_EQ(run_simulate_command(plan.c_str(), (temp.path / "no_folder" / "kept.sdr").c_str()), 1);
  EXPECT_FALSE(fs::exists(temp.path / "no_folder"));
  ASSERT_EQ(write_replay_file(kept, Replay{new_replay_header(), {}, {}}), 0);
  EXPECT_EQ(run_simulate_command(kept.c_str(), plan.c_str()), 1);
  KeyPlan read;
  std::string error;
  EXPECT_TRUE(read_key_plan(plan.c_str(), &read, &error)) << "the plan was written over: " << error;
}

}  // namespace
