// Test helpers that decode Ogg tracks as the song worker does: one read at a time, streamed.
#pragma once
#include <tremor/ivorbisfile.h>

#include <cstdint>
#include <vector>

#include "audio/track_stream.h"
#include "platform/os_threads.h"

// One ov_read of up to 4096 bytes appended to out; false at the end of the track.
inline bool decode_step(OggVorbis_File& vf, std::vector<int16_t>& out) {
  char scratch[4096];
  int bitstream = 0;
  long got = ov_read(&vf, scratch, sizeof scratch, &bitstream);
  if (got <= 0) return false;
  const auto* samples = reinterpret_cast<const int16_t*>(scratch);
  out.insert(out.end(), samples, samples + got / 2);
  return true;
}

// A real-time player stays well ahead of the disk: waits (at most 2 s) for 64 KB of look-ahead
// or the end of the track, as audio would.
inline void wait_for_look_ahead(const TrackStream& s) {
  for (int i = 0; i < 2000; ++i) {
    if (s.filled.load() - s.position.load() >= 65536 || s.filled.load() >= s.length.load()) return;
    Sleep(1);
  }
}
