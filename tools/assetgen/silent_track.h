// The silent Ogg Vorbis stream that stands in for missing song tracks.
#pragma once
#include <cstddef>

#include "tools/assetgen/formats.h"

// Half a second of mono silence at 44100 Hz in exactly three Ogg pages (identification;
// comment and setup; audio), its comment padded so that the stream is `size` bytes long.
Bytes encode_silent_track(size_t size);
