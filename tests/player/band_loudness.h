// How loud the band is in what the game played: the disk audio file over a window of the song,
// against the song's own tracks decoded and mixed as one player hears them, with the band's
// stems and without them.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/player/song_clock.h"

// The whole track as the game hears it: 16-bit stereo, mono doubled; empty when it does not decode.
std::vector<int16_t> decode_stereo(const std::filesystem::path& ogg);

struct BandLoudness {
  std::string failure;       // empty when measured
  long music_start = -1;     // the file's frame where the tracks begin
  long mismatched = -1;      // values unlike the mix with the stems in 50 ms at the window's start
  double window_s = 0;       // the window: the middle half of the song
  // RMS over the window, full scale 32767.
  double recorded = 0;       // the disk audio file
  double with_stems = 0;     // the tracks' mix, the band being song.ogg and every stem summed
  double song_alone = 0;     // the same with song.ogg alone as the band (silence without it)
};

// The tracks of the song folder as the game mixes them for one player (rhythm: on the rhythm
// part) with both volume dividers halving and the effects silent, measured against audio_file.
BandLoudness measure_band(const std::string& audio_file, const std::filesystem::path& song, bool rhythm,
                          AudioDevice device);
