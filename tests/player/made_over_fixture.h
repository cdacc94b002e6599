// A fixture song folder made over by hand as other games' folders are laid out: its chart's
// tracks named and reordered among drum and text tracks, with a rhythm part; its audio split,
// with no song.ogg; whole, or cut to the chart's first stretch.
#pragma once
#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>

// EXPERT notes of the fixture's lead kept for a short stretch: about 27 s of song.
constexpr size_t MADE_OVER_STRETCH_NOTES = 80;
constexpr size_t MADE_OVER_WHOLE = std::numeric_limits<size_t>::max();

// Writes the folder from the fixture song's folder: notes.mid laid out by name
// (named_tracks_layout, with the lead's notes copied as "PART BASS") with its first
// expert_notes EXPERT notes; guitar.ogg's left channel as a mono guitar.ogg and its right as a
// mono rhythm.ogg; song.ogg split by band into bass.ogg (below about 250 Hz) and drums.ogg (the
// rest, so that the two sum to song.ogg); every track
// ending 3 s after the last note or with the fixture's tracks; a "[song]"
// song.ini with CRLF and the fixture's readme.txt. name and artist go into song.ini. Returns
// what failed, or "".
std::string write_made_over_fixture(const std::filesystem::path& fixture, const std::filesystem::path& folder,
                                    const std::string& name, const std::string& artist, size_t expert_notes);
