// A short generated song for the runs whose point is not length: a lead and a rhythm part
// of single notes well apart (some sustained) on EXPERT, with the three tracks as tones.
#pragma once
#include <string>

constexpr const char* SHORT_SONG_NAME = "Spaced Notes";
constexpr int SHORT_SONG_NOTES = 50;  // per part: more misses in a row than a full meter takes

// Writes song.ini, notes.mid, guitar.ogg, song.ogg and rhythm.ogg into folder, with notes
// notes in each part (fewer make a shorter song).
bool write_short_song(const std::string& folder, int notes = SHORT_SONG_NOTES);
