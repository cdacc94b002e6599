// The silent Ogg Vorbis stream that stands in for missing song tracks.
#include "tools/assetgen/silent_track.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/assetgen/vorbis_stream.h"

constexpr int SILENT_RATE = 44100;
constexpr int SILENT_FRAMES = SILENT_RATE / 2;  // 500 ms: a seek to 200 ms lands inside
constexpr int SILENT_SERIAL = 0x5D5D0001;

// One encoding with a comment tag of `pad` characters; pages counts the Ogg pages written.
static Bytes encode_once(int pad, int& pages) {
  VorbisSpec spec{SILENT_RATE, -0.1f, SILENT_SERIAL, {{"TITLE", "Silence"}}};
  if (pad > 0) spec.tags.push_back({"COMMENT", std::string(static_cast<size_t>(pad), '.')});
  return encode_vorbis(spec, {std::vector<float>(SILENT_FRAMES, 0.0f)}, &pages);
}

Bytes encode_silent_track(size_t size) {
  for (int pad = 0; pad < 4096; ++pad) {
    int pages = 0;
    Bytes out = encode_once(pad, pages);
    if (pages == 3 && out.size() == size) return out;
    if (out.size() > size) break;
  }
  std::fprintf(stderr, "assetgen: no comment length gives a %zu-byte silent track\n", size);
  std::exit(1);
}
