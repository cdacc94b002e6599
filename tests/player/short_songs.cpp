// The short song's chart and tone tracks (encoded by oggenc).
#include "tests/player/short_songs.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tests/chart/midi_writer.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr uint16_t DIVISION = 480;  // ticks per quarter note at the default 500 ms tempo
constexpr uint8_t EXPERT_FRET_1 = 96;
constexpr uint32_t FIRST_NOTE_MS = 1000;
constexpr uint32_t NOTE_SPACING_MS = 400;   // four rows: no hold heads, no head shares a window
constexpr uint32_t RHYTHM_OFFSET_MS = 200;  // the rhythm part plays between the lead's notes
constexpr uint32_t SHORT_MS = 120;          // below two rows: no sustain
constexpr uint32_t SUSTAIN_MS = 300;        // a head and two body rows
constexpr int SUSTAIN_EVERY = 7;
constexpr double TAIL_SECONDS = 3.0;  // after the last note, for the last looks at the play screen
constexpr int RATE = 44100;

uint32_t ticks(uint32_t ms) { return ms * DIVISION / 500; }

MidiEvents part(uint32_t offset_ms, int fret_step, int count) {
  MidiEvents notes;
  for (int i = 0; i < count; ++i) {
    const uint32_t length = i % SUSTAIN_EVERY == SUSTAIN_EVERY - 1 ? SUSTAIN_MS : SHORT_MS;
    const auto fret = static_cast<uint8_t>(EXPERT_FRET_1 + (i * fret_step) % 5);
    put_note(notes, ticks(FIRST_NOTE_MS + offset_ms + NOTE_SPACING_MS * i), fret, ticks(length));
  }
  return notes;
}

bool encode_tone(const std::string& ogg, double hz, double seconds) {
  std::vector<int16_t> pcm;
  const int frames = static_cast<int>(seconds * RATE);
  for (int i = 0; i < frames; ++i) {
    const double phase = 2 * M_PI * hz * i / RATE;
    pcm.push_back(static_cast<int16_t>(6000 * std::sin(phase)));
    pcm.push_back(static_cast<int16_t>(6000 * std::cos(phase)));
  }
  const std::string raw = ogg + ".raw";
  if (!write_bytes(raw, pcm.data(), pcm.size() * 2)) return false;
  const std::string command = "oggenc -Q -r -R " + std::to_string(RATE) + " -C 2 -B 16 -q 0 -o '" + ogg + "' '" + raw + "'";
  const bool ok = std::system(command.c_str()) == 0;
  std::remove(raw.c_str());
  return ok;
}

}  // namespace

bool write_short_song(const std::string& folder, int notes) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::string ini = std::string("[song]\nname=") + SHORT_SONG_NAME + "\nartist=The Scripted Player\n";
  const double seconds =
      (FIRST_NOTE_MS + RHYTHM_OFFSET_MS + NOTE_SPACING_MS * notes) / 1000.0 + TAIL_SECONDS;
  const std::string base = folder + "/";
  return write_bytes(base + "song.ini", ini.data(), ini.size()) &&
         write_bytes(base + "notes.mid", midi_file(DIVISION, {MidiEvents{}, part(0, 1, notes), part(RHYTHM_OFFSET_MS, 2, notes)})) &&
         encode_tone(base + "guitar.ogg", 440, seconds) && encode_tone(base + "song.ogg", 220, seconds) &&
         encode_tone(base + "rhythm.ogg", 330, seconds);
}
