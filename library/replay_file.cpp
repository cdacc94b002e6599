// Reading and writing replay files, with their checks.
#include "library/replay_file.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "library/crc32.h"
#include "library/save_files.h"

namespace {

constexpr int32_t OFFSET_LIMIT_MS = 300;
constexpr int32_t CHART_DELAY_LIMIT_MS = 600000;  // ten minutes either way
constexpr size_t FILE_BYTES_MAX =
    sizeof(ReplayHeader) + size_t{REPLAY_FRAMES_MAX} * sizeof(ReplayFrame) + sizeof(ReplayResults) + 4;

bool terminated(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }
bool flag(int32_t v) { return v == 0 || v == 1; }
bool within(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// The header's fields say a run this game can have made.
bool sound_header(const ReplayHeader& h) {
  return terminated(h.writer, sizeof h.writer) && terminated(h.folder, sizeof h.folder) &&
         terminated(h.name, sizeof h.name) && terminated(h.artist, sizeof h.artist) &&
         within(h.difficulty, 0, 4) && flag(h.rhythm_part) && flag(h.two_players) && flag(h.cooperative) &&
         within(h.speed_quarters, 3, 4) && flag(h.left_handed[0]) && flag(h.left_handed[1]) &&
         within(h.audio_offset_ms, -OFFSET_LIMIT_MS, OFFSET_LIMIT_MS) &&
         within(h.video_offset_ms, -OFFSET_LIMIT_MS, OFFSET_LIMIT_MS) &&
         within(h.chart_delay_ms, -CHART_DELAY_LIMIT_MS, CHART_DELAY_LIMIT_MS);
}

}  // namespace

ReplayHeader new_replay_header() {
  ReplayHeader h{};
  h.magic = REPLAY_MAGIC;
  h.version = REPLAY_VERSION;
  h.header_bytes = sizeof(ReplayHeader);
  std::snprintf(h.writer, sizeof h.writer, "%s", REPLAY_WRITER);
  h.speed_quarters = 4;
  return h;
}

std::vector<uint8_t> replay_bytes(const Replay& replay) {
  ReplayHeader header = replay.header;
  header.frame_count = static_cast<uint32_t>(replay.frames.size());
  std::vector<uint8_t> bytes(sizeof header + replay.frames.size() * sizeof(ReplayFrame) + sizeof(ReplayResults) + 4);
  uint8_t* at = bytes.data();
  std::memcpy(at, &header, sizeof header);
  at += sizeof header;
  if (!replay.frames.empty()) std::memcpy(at, replay.frames.data(), replay.frames.size() * sizeof(ReplayFrame));
  at += replay.frames.size() * sizeof(ReplayFrame);
  std::memcpy(at, &replay.results, sizeof replay.results);
  at += sizeof replay.results;
  const uint32_t checksum = crc32_of(bytes.data(), static_cast<size_t>(at - bytes.data()));
  std::memcpy(at, &checksum, sizeof checksum);
  return bytes;
}

ReplayRead replay_from_bytes(const uint8_t* bytes, size_t length, Replay* out) {
  ReplayHeader header;
  if (length < sizeof header.magic) return ReplayRead::TRUNCATED;
  std::memcpy(&header.magic, bytes, sizeof header.magic);
  if (header.magic != REPLAY_MAGIC) return ReplayRead::FOREIGN;
  if (length < sizeof header) return ReplayRead::TRUNCATED;
  std::memcpy(&header, bytes, sizeof header);
  if (header.version != REPLAY_VERSION) return ReplayRead::FOREIGN;
  if (header.header_bytes != sizeof header || header.frame_count > REPLAY_FRAMES_MAX) return ReplayRead::CORRUPT;
  const size_t frames_bytes = size_t{header.frame_count} * sizeof(ReplayFrame);
  const size_t whole = sizeof header + frames_bytes + sizeof(ReplayResults) + sizeof(uint32_t);
  if (length < whole) return ReplayRead::TRUNCATED;
  if (length > whole) return ReplayRead::CORRUPT;
  uint32_t checksum;
  std::memcpy(&checksum, bytes + whole - sizeof checksum, sizeof checksum);
  if (checksum != crc32_of(bytes, whole - sizeof checksum) || !sound_header(header)) return ReplayRead::CORRUPT;
  out->header = header;
  out->frames.resize(header.frame_count);
  if (frames_bytes) std::memcpy(out->frames.data(), bytes + sizeof header, frames_bytes);
  std::memcpy(&out->results, bytes + sizeof header + frames_bytes, sizeof out->results);
  return ReplayRead::READ;
}

std::string replay_refusal(const std::string& path, ReplayRead read) {
  switch (read) {
    case ReplayRead::READ: return path + ": replay read";
    case ReplayRead::MISSING: return path + ": no such replay file";
    case ReplayRead::TRUNCATED: return path + ": replay refused: the file is cut short";
    case ReplayRead::FOREIGN: return path + ": replay refused: not a replay of this game's version";
    default: return path + ": replay refused: the file is damaged";
  }
}

int write_replay_file(const std::string& path, const Replay& replay) {
  const std::vector<uint8_t> bytes = replay_bytes(replay);
  if (bytes.size() > FILE_BYTES_MAX) return -1;
  return write_file(path.c_str(), bytes.data(), static_cast<int32_t>(bytes.size())) == 0 ? 0 : -1;
}

ReplayRead load_replay_file(const std::string& path, Replay* out) {
  std::ifstream file(path, std::ios::binary);
  ReplayRead read = ReplayRead::MISSING;
  if (file) {
    // Read no more than the longest replay there can be, and one byte to tell a longer file.
    std::vector<uint8_t> bytes;
    char chunk[65536];
    while (bytes.size() <= FILE_BYTES_MAX) {
      file.read(chunk, sizeof chunk);
      if (file.gcount() <= 0) break;
      bytes.insert(bytes.end(), chunk, chunk + file.gcount());
    }
    read = bytes.size() > FILE_BYTES_MAX ? ReplayRead::CORRUPT : replay_from_bytes(bytes.data(), bytes.size(), out);
  }
  if (read != ReplayRead::READ) std::printf("%s\n", replay_refusal(path, read).c_str());
  return read;
}
