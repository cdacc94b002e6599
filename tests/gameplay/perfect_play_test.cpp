// A perfect scripted player through the real program: start-up, the worker, the frame clock,
// the play loop, judging and drawing, with SDL's disk audio driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <unistd.h>

#include <vector>

#include "chart/chart.h"
#include "chart/song_preparation.h"
#include "core/game_state.h"
#include "gameplay/scoring.h"
#include "library/replay_file.h"
#include "program/play_simulation.h"
#include "program/replay_playback.h"
#include "program/startup.h"
#include "tests/chart/midi_writer.h"
#include "tests/gameplay/play_frames/autoplay.h"
#include "tests/input/scripted_input_source.h"
#include "tests/program/worker/worker_harness.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t DIVISION = 500;  // ticks per quarter note; at the default tempo 1 tick = 1 ms
constexpr uint8_t EXPERT_FRET_1 = 96;
constexpr uint32_t SHORT_TICKS = 120;  // shorter than two rows: no sustain to add points
constexpr int32_t NOTES = 24;

// 22 rows of short notes 300 ms apart, one of them a three-fret chord: 24 notes in all, with
// an empty row between any two so that every head is a strum head, and too short a chart for
// a bonus phrase. The tracks outlast the last note.
bool write_song(const fs::path& folder) {
  fs::create_directories(folder);
  MidiEvents notes;
  for (uint32_t i = 0; i < 22; ++i) {
    uint32_t tick = 300 * i;
    if (i == 12) {
      for (uint8_t f : {0, 2, 4}) put_note(notes, tick, EXPERT_FRET_1 + f, SHORT_TICKS);
      continue;
    }
    put_note(notes, tick, static_cast<uint8_t>(EXPERT_FRET_1 + i % 5), SHORT_TICKS);
  }
  const char ini[] = "[song]\nname=Perfect Run\nartist=Nobody\n";
  return write_bytes((folder / "song.ini").string(), ini, sizeof ini - 1) &&
         write_bytes((folder / "notes.mid").string(), midi_file(DIVISION, {notes})) &&
         encode_tone((folder / "guitar.ogg").string(), {440, 0.25, 8.0}) &&
         encode_tone((folder / "song.ogg").string(), {220, 0.25, 8.0});
}

// Half-points of hit k (1-based) at factor 3: the multiplier steps after the 10th, 20th and
// 30th hit, and a hit scores before its own step.
int32_t perfect_score(int32_t hits) {
  int32_t score = 0;
  for (int32_t k = 1; k <= hits; ++k) score += NOTE_POINTS * 3 * (1 + std::min((k - 1) / 10, 3));
  return score;
}

TEST(PerfectPlay, HitsEveryNoteAndEndsWithTheHalvedScore) {
  TempFolder temp;
  fs::path work = temp.path;
  ASSERT_TRUE(write_song(work / "song")) << "oggenc (vorbis-tools) is needed";
  ASSERT_EQ(chdir(work.c_str()), 0);  // the save files go to the current folder
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", (work / "device.raw").c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "46", 1);

  scripted_input_reset();
  set_program_folders("./strumdeck-gl");
  launch.realtime_priority = 0;
  start_program();
  std::string folder = (work / "song").string() + "/";
  ASSERT_EQ(prepare_song({folder.c_str(), 0, DIFFICULTY_EXPERT, 4}), 0);
  ASSERT_EQ(players[0].notes_total.load(), NOTES);

  autoplay_start(0);
  play_chosen_song();
  autoplay_stop();

  EXPECT_EQ(session.play_state.load(), PLAY_STATE_RESULTS);
  EXPECT_EQ(charts[0].phrases[0][0], PHRASE_END) << "a bonus would change the score";
  EXPECT_EQ(players[0].notes_hit.load(), NOTES);
  EXPECT_EQ(players[0].longest_streak.load(), NOTES);
  EXPECT_EQ(autoplay_strums(), 22);
  EXPECT_EQ(players[0].score.load(), perfect_score(NOTES) / 2);
  EXPECT_GT(players[0].rock_meter.load(), 64);

  // The run left its replay, with the results it showed; played again on the virtual clock,
  // the recorded frames give them again.
  std::vector<fs::path> replays;
  for (const auto& entry : fs::directory_iterator(work / REPLAY_FOLDER)) replays.push_back(entry.path());
  ASSERT_EQ(replays.size(), 1u);
  Replay replay;
  ASSERT_EQ(load_replay_file(replays[0].string(), &replay), ReplayRead::READ);
  EXPECT_EQ(replay.results.players[0].score, players[0].score.load());
  EXPECT_EQ(replay.results.players[0].notes_hit, NOTES);
  EXPECT_EQ(replay.results.players[0].stars, 5);
  const SimulationResult again = simulate_replay(replay);
  EXPECT_EQ(again.players[0].score, replay.results.players[0].score);
  EXPECT_EQ(again.players[0].notes_hit, replay.results.players[0].notes_hit);
  EXPECT_EQ(again.players[0].longest_streak, replay.results.players[0].longest_streak);
  EXPECT_EQ(again.players[0].stars, replay.results.players[0].stars);

  // Played back in the real program, with the music and no keys, the run ends as it did.
  start_replay_playback(replay);
  ASSERT_EQ(prepare_song({folder.c_str(), 0, DIFFICULTY_EXPERT, 4}), 0);
  play_chosen_song();
  EXPECT_EQ(session.play_state.load(), PLAY_STATE_RESULTS);
  EXPECT_EQ(players[0].score.load(), replay.results.players[0].score);
  EXPECT_EQ(players[0].notes_hit.load(), replay.results.players[0].notes_hit);
  EXPECT_EQ(players[0].longest_streak.load(), replay.results.players[0].longest_streak);
  EXPECT_EQ(std::distance(fs::directory_iterator(work / REPLAY_FOLDER), fs::directory_iterator()), 1)
      << "a replay played back is not recorded again";
}

}  // namespace
