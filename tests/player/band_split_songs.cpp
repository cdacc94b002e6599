// The band-split tests' songs and the perfect plan as a key plan.
#include "tests/player/band_split_songs.h"

#include <cmath>
#include <fstream>

#include "tests/player/made_over_fixture.h"
#include "tests/player/midi_notes.h"
#include "tests/player/note_plan.h"

namespace fs = std::filesystem;

const fs::path BAND_SPLIT_SONG = fs::path(STRUMDECK_BINARY_DIR) / "songs" / "named_tracks_shuffle";

namespace {

const fs::path FIXTURE_SONG = fs::path(STRUMDECK_SOURCE_DIR) / "../shared/fixtures/songs/pack-muldjord/chaos_god";
const char* const MADE_OVER_NAME = "Chaos God (Named Tracks)";
const char* const MADE_OVER_ARTIST = "Muldjord - www.muldjord.com";  // the fixture's licence asks for the credit

// The plan's key symbols are the bit numbers of the keyboard word: frets 1..5, then Pick.
constexpr PlayerKeys WORD_BITS = {{0, 1, 2, 3, 4}, 5};

}  // namespace

bool have_fixtures() { return fs::exists(FIXTURE_SONG / "notes.mid"); }

MadeOver write_made_over_song(const fs::path& folder, size_t expert_notes) {
  return {folder, write_made_over_fixture(FIXTURE_SONG, folder, MADE_OVER_NAME, MADE_OVER_ARTIST, expert_notes)};
}

PlannedRun perfect_plan(const fs::path& song, bool rhythm, PhraseSeed& seed) {
  PlannedRun run;
  // The rhythm part is read with the first track's own notes, as the lead is.
  const unsigned part = rhythm ? 0x5 : 0x3;
  const MidiNotes notes = read_midi_notes((song / "notes.mid").string(), part);
  const PartRows rows = lay_out_part(notes, EXPERT, part);
  const PartChart chart = build_part(rows, rows.last_row, seed);
  build_part(rows, rows.last_row, seed);
  const Plan plan = plan_part(chart, WORD_BITS, Playing{}, 1.0, 0, PlanClock::VIRTUAL);
  run.expected = judge_outcome(plan.judged, chart.notes_total, false);
  run.phrases = chart.phrases;
  run.plan.folder = song.string() + "/";
  run.plan.rhythm_part = rhythm ? 1 : 0;
  uint32_t held = 0;
  for (const KeyAction& a : plan.actions) {
    const uint32_t bit = 1u << a.keysym;
    held = a.down ? held | bit : held & ~bit;
    run.plan.steps.push_back({std::llround(a.at_ms), 0, held});
  }
  return run;
}

bool write_plan_file(const fs::path& path, const KeyPlan& plan) {
  std::ofstream file(path);
  file << "strumdeck-plan 1\nsong " << plan.folder << "\npart " << plan.rhythm_part << "\n";
  for (const PlanStep& s : plan.steps) file << s.song_ms << " 1 " << std::hex << s.held << std::dec << "\n";
  return static_cast<bool>(file.flush());
}
