// The demo song's chart and tracks.
#include "tests/gameplay/play_frames/demo_song.h"

#include <filesystem>

#include "tests/chart/midi_writer.h"
#include "tests/program/worker/worker_harness.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr uint16_t DIVISION = 480;       // ticks per quarter note; the default tempo is 500 ms
constexpr uint8_t EXPERT_FRET_1 = 96;    // EXPERT notes are 96..100 for frets 1..5
constexpr uint32_t SHORT_MS = 120;       // shorter than two rows: no sustain
constexpr double TRACK_SECONDS = 8.5;

struct DemoNote {
  uint32_t start_ms;  // from the chart's time 0, which is row 50 after the lead-in
  uint32_t frets;     // bit f: fret f + 1
  uint32_t length_ms;
};

// Rows 50 + start / 100. The sustained chord ends (row 81) before the next strum, so a
// perfect player never strums with a sustain held.
constexpr DemoNote DEMO_NOTES[] = {
    {0, 0x01, SHORT_MS},     {500, 0x02, SHORT_MS},   {1000, 0x04, SHORT_MS},
    {1500, 0x05, SHORT_MS},  {2000, 0x10, SHORT_MS},  {2400, 0x0A, 800},
    {3600, 0x15, SHORT_MS},  {3800, 0x02, SHORT_MS},  {4000, 0x04, 800},
    {5000, 0x08, SHORT_MS},  {5500, 0x06, SHORT_MS},  {6000, 0x01, 1000},
    {7500, 0x10, SHORT_MS},
};

uint32_t ticks(uint32_t ms) { return ms * DIVISION / 500; }

}  // namespace

bool write_demo_song(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  MidiEvents notes;
  for (const DemoNote& n : DEMO_NOTES)
    for (int f = 0; f < 5; ++f)
      if (n.frets & (1u << f)) put_note(notes, ticks(n.start_ms), static_cast<uint8_t>(EXPERT_FRET_1 + f), ticks(n.length_ms));
  const char ini[] = "[song]\nname=Demo Session\nartist=The Scripted Player\n";
  std::string base = folder + "/";
  return write_bytes(base + "song.ini", ini, sizeof ini - 1) &&
         write_bytes(base + "notes.mid", midi_file(DIVISION, {notes})) &&
         encode_tone(base + "guitar.ogg", {440, 0.2, TRACK_SECONDS}) &&
         encode_tone(base + "song.ogg", {220, 0.2, TRACK_SECONDS});
}
