// The songs laid out as other games lay them out, for the band-split tests: the band-split demo
// song, the fixture song made over by hand (made_over_fixture.h), and the scripted player's
// perfect plan for one part of a song as a key plan.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "program/play_simulation.h"
#include "tests/player/chart_model.h"
#include "tests/player/score_rules.h"

extern const std::filesystem::path BAND_SPLIT_SONG;

// The shared fixture song the made-over song is made from is there.
bool have_fixtures();

// The made-over fixture song with its first expert_notes EXPERT notes, written into folder;
// failure says why it could not be, or is "".
struct MadeOver {
  std::filesystem::path folder;
  std::string failure;
};
MadeOver write_made_over_song(const std::filesystem::path& folder, size_t expert_notes);

struct PlannedRun {
  KeyPlan plan;
  Outcome expected;
  int32_t phrases = 0;
};

// The scripted player's perfect EXPERT plan for the lead or the rhythm part of the song, timed
// for the virtual clock, its phrases drawn from seed as the game draws them for the song's two
// charts.
PlannedRun perfect_plan(const std::filesystem::path& song, bool rhythm, PhraseSeed& seed);

// The plan as a plan file for `--simulate` (one player: song, part and steps); false when it
// cannot be written.
bool write_plan_file(const std::filesystem::path& path, const KeyPlan& plan);
