// The player's own reading of a song's notes.mid: the guitar notes of each track, timed in ms.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int MIDI_TRACKS_READ = 3;  // tempo map (with lead notes), lead part, rhythm part
constexpr int FRETS = 5;

// Lowest note number of each difficulty's five frets.
enum Difficulty { EASY = 0, MEDIUM = 1, HARD = 2, EXPERT = 3 };
constexpr uint8_t difficulty_base_note(Difficulty d) { return static_cast<uint8_t>(60 + 12 * d); }

struct MidiNote {
  int track;         // the part it is read as: 0 the first track (by position: the tempo map's own
                     // notes, played with the lead's), 1 the lead, 2 the rhythm part
  uint8_t number;    // MIDI note number
  int32_t start_ms;  // from the start of the file, truncated
  int32_t length_ms;
};

struct MidiNotes {
  bool read = false;  // false: the file is missing, empty or not a MIDI file
  std::vector<MidiNote> notes;  // in the order their ends were read
};

// Reads the notes of the parts whose bit is set in track_mask (bit k = part k), from the first
// three tracks by position or, in a file that names its instruments, from the tracks of the
// lead's and the rhythm part's names. Tempo and time signature events count in the first track
// and in the tracks read: the timing follows the tracks a part is played from.
MidiNotes read_midi_notes(const std::string& path, unsigned track_mask);

// Bit d (tracks 0 and 1) or 8 + d (track 2) for every difficulty d with a note: the rows
// the difficulty list offers.
uint32_t difficulty_mask(const MidiNotes& all_tracks);
