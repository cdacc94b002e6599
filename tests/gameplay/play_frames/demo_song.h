// A small generated song for whole-play tests and screenshots: single notes, chords and
// sustains on every fret (EXPERT), with two tone tracks encoded by oggenc.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t DEMO_SONG_NOTES = 18;       // heads in the EXPERT chart
constexpr int32_t DEMO_SONG_HELD_ROW = 80;    // the sustained chord of frets 2 and 4 is held
                                              // and a chord of frets 1, 3 and 5 is in view
constexpr int32_t DEMO_SONG_LAST_ROW = 125;   // the last note's row

// Writes song.ini, notes.mid, guitar.ogg and song.ogg into folder (created if missing).
// Returns false when a file cannot be written or encoded.
bool write_demo_song(const std::string& folder);
