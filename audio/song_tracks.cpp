// Storage of the decoded tracks and the worker's flags, and the priming of the decoders.
#include "audio/song_tracks.h"

#include <tremor/ivorbisfile.h>

#include "assets/builtin_assets.h"
#include "audio/stream_callbacks.h"
#include "audio/track_stream.h"

SharedWord loading_busy{0};
SharedWord tracks_closing{0};
SharedWord band_sources{0};
SongTrack song_tracks[TRACK_COUNT];

namespace {
constexpr int32_t SILENT_SEEK_MS = 200;
}  // namespace

void prime_decoders() {
  stream_mode = STREAM_MEMORY;
  for (int32_t slot : TRACK_STREAM_SLOT) {
    if (load_stream_memory(slot, silent_track_ogg, SILENT_TRACK_SIZE) != STREAM_PRIMED) continue;
    OggVorbis_File file;
    if (ov_open_callbacks(stream_handle(slot), &file, nullptr, 0, stream_callbacks) < 0) {
      stream_close(stream_handle(slot));
      continue;
    }
    ov_time_seek(&file, SILENT_SEEK_MS);
    ov_clear(&file);
  }
}
