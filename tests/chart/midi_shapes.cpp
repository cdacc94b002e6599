// Test helper: the chart bomb, charts grown from a small file's shape, and the fuzzer's seeds.
#include "tests/chart/midi_shapes.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

constexpr size_t CHUNK_HEADER = 8;
const Bytes END_OF_TRACK = {0x00, 0xFF, 0x2F, 0x00};

// Does no bounds check: the caller must know that four bytes exist from at.
uint32_t read_be32(const Bytes& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

void put_be32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (24 - 8 * k));
}

// Appends whole copies only, so the result may pass size by up to one stem less a byte: 3 bytes
// repeated to 3001 give 3003.
Bytes repeated(const Bytes& stem, size_t size) {
  Bytes out;
  // An empty stem would never reach size and the loop would not end.
  if (stem.empty()) return out;
  out.reserve(size + stem.size());
  while (out.size() < size) out.insert(out.end(), stem.begin(), stem.end());
  return out;
}

}  // namespace

Bytes chart_bomb(size_t size) {
  Bytes data = {0x00, 0x90, 60, 100};
  const Bytes late = vlq(13000000);  // ms at 500 ticks per quarter and the default tempo
  data.insert(data.end(), late.begin(), late.end());
  // The 0x80 status stays in force for the repeats below, which carry only a delta of zero, the
  // note and the velocity.
  data.insert(data.end(), {0x80, 60, 64});
  const Bytes ends = repeated({0x00, 60, 64}, size);
  data.insert(data.end(), ends.begin(), ends.end());
  data.insert(data.end(), END_OF_TRACK.begin(), END_OF_TRACK.end());
  Bytes file = header_chunk(500, 1);
  const Bytes chunk = track_chunk(data);
  file.insert(file.end(), chunk.begin(), chunk.end());
  return file;
}

Bytes grown_chart(const Bytes& image, size_t size) {
  if (image.size() < 14 || std::memcmp(image.data(), "MThd", 4) != 0) return repeated(image, size);
  // A declared length under 6 counts as 6; one beyond the image leaves no tracks to find, and the
  // copy into out is clamped.
  const size_t header_end = CHUNK_HEADER + std::max<size_t>(6, read_be32(image, 4));
  struct Track {
    Bytes stem;
    bool cut;  // the file ends inside the chunk
  };
  std::vector<Track> tracks;
  size_t pos = header_end;
  while (pos + CHUNK_HEADER <= image.size() && std::memcmp(&image[pos], "MTrk", 4) == 0) {
    const size_t declared = read_be32(image, pos + 4);
    const size_t start = pos + CHUNK_HEADER;
    const size_t end = std::min(image.size(), start + declared);
    Bytes stem(image.begin() + long(start), image.begin() + long(end));
    const bool ends_track =
        stem.size() >= 4 && std::equal(END_OF_TRACK.begin(), END_OF_TRACK.end(), stem.end() - 4);
    // The end of track comes off the stem, since otherwise the first copy would end the track and
    // hide the others.
    if (ends_track) stem.resize(stem.size() - 4);
    tracks.push_back({stem, start + declared > image.size()});
    // For a cut chunk this lands past the image and ends the loop, so only the last track can be
    // cut.
    pos = start + declared;
  }
  Bytes out(image.begin(), image.begin() + long(std::min(header_end, image.size())));
  if (tracks.empty()) {
    // Grown by its header, whose bytes beyond the first six the reader skips.
    const size_t grown = std::max(size, out.size());
    out.resize(grown, 0);
    // The declared length must cover the added zeros, or they would lie outside the header chunk.
    if (out.size() >= 8) put_be32(out, 4, uint32_t(grown - CHUNK_HEADER));
    return out;
  }
  // Tracks get equal shares whatever their original sizes.
  const size_t share = size / tracks.size();
  for (const Track& t : tracks) {
    Bytes data = repeated(t.stem, share);
    if (!t.cut) data.insert(data.end(), END_OF_TRACK.begin(), END_OF_TRACK.end());
    Bytes chunk = track_chunk(data);
    // Declares twice the bytes present, so the chunk again runs past the end of the file; it must
    // stay last for that to hold.
    if (t.cut) put_be32(chunk, 4, uint32_t(2 * data.size()));
    out.insert(out.end(), chunk.begin(), chunk.end());
    if (t.cut) break;
  }
  return out;
}

std::vector<MidiSeed> midi_fuzz_seeds(const std::string& folder) {
  std::vector<MidiSeed> seeds;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::ifstream in(entry.path(), std::ios::binary);
    seeds.push_back({entry.path().filename().string(), Bytes(std::istreambuf_iterator<char>(in), {})});
  }
  // Directory order is unspecified; sorting by name keeps runs alike.
  std::sort(seeds.begin(), seeds.end(), [](const MidiSeed& a, const MidiSeed& b) { return a.name < b.name; });
  return seeds;
}
