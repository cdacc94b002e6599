// The band's decoded sources and their saturating sum into track 2.
#include "audio/band_sources.h"

#include <algorithm>
#include <cstring>

// Mixes decoded sources into one track: band_source_to_read picks the source that limits the sum,
// and sum_band consumes equal spans from all, keeping them aligned.
SongTrack band_tracks[BAND_SOURCES_MAX];

void sum_band(SongTrack* sources, int32_t count, SongTrack& out, int32_t* sum) {
  int32_t n = TRACK_PCM_SAMPLES - out.fill;
  // An empty source, even an ended one, makes n 0, so nothing moves.
  for (int32_t i = 0; i < count; ++i) n = std::min(n, sources[i].fill);
  std::fill(sum, sum + n, 0);
  for (int32_t i = 0; i < count; ++i) {
    SongTrack& t = sources[i];
    for (int32_t k = 0; k < n; ++k) sum[k] += t.pcm[k];
    t.fill -= n;
    std::memmove(t.pcm, t.pcm + n, static_cast<size_t>(t.fill) * sizeof(int16_t));
    if (t.ended && t.fill == 0) out.ended = 1;
  }
  // Clamping only the finished sum keeps 30000 + 10000 - 15000 at 25000; clamping each step would
  // give 17767.
  for (int32_t k = 0; k < n; ++k) out.pcm[out.fill + k] = static_cast<int16_t>(std::clamp(sum[k], -32768, 32767));
  out.fill += n;
}

int32_t band_source_to_read(const SongTrack* sources, int32_t count) {
  int32_t lowest = -1;
  for (int32_t i = 0; i < count; ++i) {
    const SongTrack& t = sources[i];
    // On equal fills the lower index wins.
    if (!t.ended && t.fill < TRACK_LOW_WATER && (lowest < 0 || t.fill < sources[lowest].fill)) lowest = i;
  }
  return lowest;
}
