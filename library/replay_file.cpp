// Reading and writing replay files, with their checks.
#include "library/replay_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "library/crc32.h"
#include "library/save_files.h"

namespace {

// Turns a Replay into one checksummed block of bytes and back, and compares a recorded run with a
// played one. The size functions describe the layout of each version, and both writer and reader
// rely on them, so a change to one part must be made in all three places. Parts that came with a
// later version are written and read only from that version on. Loading goes from load_replay_file
// through replay_from_bytes, saving from write_replay_file through replay_bytes. replay_check_line
// works on two replays in memory and touches no file.
constexpr int32_t OFFSET_LIMIT_MS = 300;
constexpr int32_t CHART_DELAY_LIMIT_MS = 600000;  // ten minutes either way
constexpr int32_t PHRASE_SEED_LIMIT = 0xFFFF;      // the generator's 16 bits

// A version-1 header ends before the phrase seed, a version-2 one before the online fields.
constexpr uint16_t header_bytes_of(uint16_t version) {
  // An older header is the front part of ReplayHeader, so copying this many bytes is enough to
  // read or write it. A new field has to go at the end, or the older files would no longer line
  // up.
  return version < REPLAY_VERSION_TRACED  ? REPLAY_HEADER_V1_BYTES
         : version < REPLAY_VERSION_ONLINE ? REPLAY_HEADER_V2_BYTES
                                           : uint16_t{sizeof(ReplayHeader)};
}

constexpr size_t MULTIPLIERS_BYTES = REPLAY_PLAYERS * sizeof(int32_t);

// The bytes of the multipliers and meter traces of a replay of the version and frame count.
constexpr size_t traced_bytes(uint16_t version, uint32_t frame_count) {
  // Version 1 has neither part. Later ones hold one multiplier per player, then one trace per
  // player, whose length follows from the frame count and is not stored.
  return version < REPLAY_VERSION_TRACED
             ? 0
             : MULTIPLIERS_BYTES + size_t{REPLAY_PLAYERS} * replay_trace_length(frame_count) * sizeof(int32_t);
}

// The bytes before the partner's records (their count included from version 3).
constexpr size_t fixed_bytes(uint16_t version, uint32_t frame_count) {
  // The parts in file order: header, frames, results, multipliers with traces, then the partner's
  // record count. The count must stay last, as the reader finds it by stepping back from this
  // total.
  return header_bytes_of(version) + size_t{frame_count} * sizeof(ReplayFrame) + sizeof(ReplayResults) +
         traced_bytes(version, frame_count) + (version < REPLAY_VERSION_ONLINE ? 0 : sizeof(uint32_t));
}

// The whole file's bytes, the checksum included.
constexpr size_t whole_bytes(uint16_t version, uint32_t frame_count, uint32_t partner_records) {
  return fixed_bytes(version, frame_count) + size_t{partner_records} * sizeof(ReplayPartnerRecord) + sizeof(uint32_t);
}

// The longest file of the newest version. Older versions have fewer parts, so this bounds them
// too.
constexpr size_t FILE_BYTES_MAX = whole_bytes(REPLAY_VERSION, REPLAY_FRAMES_MAX, REPLAY_PARTNER_RECORDS_MAX);

// The search stays inside the field, so text without its closing zero is found out without reading
// beyond it.
bool terminated(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }
bool flag(int32_t v) { return v == 0 || v == 1; }
bool within(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
bool known_version(uint16_t version) { return version >= 1 && version <= REPLAY_VERSION; }

// The header's fields say a run this game can have made.
bool sound_header(const ReplayHeader& h) {
  // Fields that an older header lacks are skipped by the version tests. The judged player's upper
  // limit is the online flag itself, already known to be 0 or 1: an offline run allows only player
  // 0, an online one 0 or 1.
  return terminated(h.writer, sizeof h.writer) && terminated(h.folder, sizeof h.folder) &&
         terminated(h.name, sizeof h.name) && terminated(h.artist, sizeof h.artist) &&
         within(h.difficulty, 0, 4) && flag(h.rhythm_part) && flag(h.two_players) && flag(h.cooperative) &&
         within(h.speed_quarters, 3, 4) && flag(h.left_handed[0]) && flag(h.left_handed[1]) &&
         within(h.audio_offset_ms, -OFFSET_LIMIT_MS, OFFSET_LIMIT_MS) &&
         within(h.video_offset_ms, -OFFSET_LIMIT_MS, OFFSET_LIMIT_MS) &&
         within(h.chart_delay_ms, -CHART_DELAY_LIMIT_MS, CHART_DELAY_LIMIT_MS) &&
         (h.version < REPLAY_VERSION_TRACED || within(h.phrase_seed, 0, PHRASE_SEED_LIMIT)) &&
         (h.version < REPLAY_VERSION_ONLINE || (flag(h.online) && within(h.judged_player, 0, h.online)));
}

// Offline runs hold no partner's records; online ones hold them in frame order, each in a play
// frame or after the last (frame_count).
bool sound_partner_records(const ReplayHeader& h, const std::vector<ReplayPartnerRecord>& records) {
  if (!h.online) return records.empty();
  uint32_t last = 0;
  for (const ReplayPartnerRecord& r : records) {
    // Equal frames are allowed. With 100 frames, records at 5, 5 and 100 pass, while 5 then 4
    // fails, and so does 101.
    if (r.frame < last || r.frame > h.frame_count) return false;
    last = r.frame;
  }
  return true;
}

}  // namespace

ReplayHeader new_replay_header() {
  ReplayHeader h{};
  h.magic = REPLAY_MAGIC;
  h.version = REPLAY_VERSION;
  h.header_bytes = header_bytes_of(REPLAY_VERSION);
  std::snprintf(h.writer, sizeof h.writer, "%s", REPLAY_WRITER);
  // The other fields may stay zero, but sound_header accepts only 3 or 4 here, so a header left at
  // zero would be refused on reading.
  h.speed_quarters = 4;
  return h;
}

// Sizes the buffer once with whole_bytes, then copies the parts in file order through a moving
// pointer. What is put must add up to that size exactly, or the copies would run past the end. The
// header's version decides which parts go in, so a replay of an older version keeps its own
// layout.
std::vector<uint8_t> replay_bytes(const Replay& replay) {
  ReplayHeader header = replay.header;
  // Counted from the vector, so the stored number matches the frames written whatever the caller's
  // header says. Only the local copy changes.
  header.frame_count = static_cast<uint32_t>(replay.frames.size());
  header.header_bytes = header_bytes_of(header.version);
  const bool online_version = header.version >= REPLAY_VERSION_ONLINE;
  const uint32_t partner_records = online_version ? static_cast<uint32_t>(replay.partner_records.size()) : 0;
  std::vector<uint8_t> bytes(whole_bytes(header.version, header.frame_count, partner_records));
  uint8_t* at = bytes.data();
  const auto put = [&at](const void* data, size_t size) {
    // An empty vector may give a null pointer, which memcpy does not accept even for zero bytes.
    if (size) std::memcpy(at, data, size);
    at += size;
  };
  put(&header, header_bytes_of(header.version));
  put(replay.frames.data(), replay.frames.size() * sizeof(ReplayFrame));
  put(&replay.results, sizeof replay.results);
  if (header.version >= REPLAY_VERSION_TRACED) {
    put(replay.multiplier, MULTIPLIERS_BYTES);
    for (const std::vector<int32_t>& trace : replay.meter_trace) {
      std::vector<int32_t> sized = trace;
      // The reader works out the trace length from the frame count, so a trace of another length
      // is cut or filled up with zeros to keep the later parts in place.
      sized.resize(replay_trace_length(header.frame_count));
      put(sized.data(), sized.size() * sizeof(int32_t));
    }
  }
  if (online_version) {
    put(&partner_records, sizeof partner_records);
    put(replay.partner_records.data(), partner_records * sizeof(ReplayPartnerRecord));
  }
  // Here at stands just behind the last part, with four bytes left for the checksum.
  const uint32_t checksum = crc32_of(bytes.data(), static_cast<size_t>(at - bytes.data()));
  std::memcpy(at, &checksum, sizeof checksum);
  return bytes;
}

// Tests each length before reading the bytes it covers. Input that ends early is TRUNCATED, a
// wrong magic or version FOREIGN, and other contradictions are CORRUPT. *out stays untouched until
// the checksum and the header have passed; if the partner's records then fail, it is left empty.
ReplayRead replay_from_bytes(const uint8_t* bytes, size_t length, Replay* out) {
  // Zeroed so that fields beyond an older, shorter header read as 0, which makes versions 1 and 2
  // offline runs.
  ReplayHeader header{};
  if (length < sizeof header.magic) return ReplayRead::TRUNCATED;
  std::memcpy(&header.magic, bytes, sizeof header.magic);
  if (header.magic != REPLAY_MAGIC) return ReplayRead::FOREIGN;
  if (length < offsetof(ReplayHeader, header_bytes)) return ReplayRead::TRUNCATED;
  std::memcpy(&header.version, bytes + offsetof(ReplayHeader, version), sizeof header.version);
  // Must come before header_bytes_of, which would give an unknown version the newest header size.
  if (!known_version(header.version)) return ReplayRead::FOREIGN;
  const uint16_t header_bytes = header_bytes_of(header.version);
  if (length < header_bytes) return ReplayRead::TRUNCATED;
  std::memcpy(&header, bytes, header_bytes);
  // The frame count is limited before any size or allocation is worked out from it.
  if (header.header_bytes != header_bytes || header.frame_count > REPLAY_FRAMES_MAX) return ReplayRead::CORRUPT;
  const size_t frames_bytes = size_t{header.frame_count} * sizeof(ReplayFrame);
  const size_t fixed = fixed_bytes(header.version, header.frame_count);
  if (length < fixed) return ReplayRead::TRUNCATED;
  uint32_t partner_records = 0;
  if (header.version >= REPLAY_VERSION_ONLINE) {
    // The count is the last four bytes of the fixed part, and the file's full length cannot be
    // known without it.
    std::memcpy(&partner_records, bytes + fixed - sizeof partner_records, sizeof partner_records);
    if (partner_records > REPLAY_PARTNER_RECORDS_MAX) return ReplayRead::CORRUPT;
  }
  const size_t whole = whole_bytes(header.version, header.frame_count, partner_records);
  if (length < whole) return ReplayRead::TRUNCATED;
  // Extra bytes after the checksum are refused as well, so a file has exactly one valid length.
  if (length > whole) return ReplayRead::CORRUPT;
  uint32_t checksum;
  std::memcpy(&checksum, bytes + whole - sizeof checksum, sizeof checksum);
  if (checksum != crc32_of(bytes, whole - sizeof checksum) || !sound_header(header)) return ReplayRead::CORRUPT;
  const uint8_t* at = bytes + header_bytes;
  const auto take = [&at](void* data, size_t size) {
    if (size) std::memcpy(data, at, size);
    at += size;
  };
  *out = Replay{};
  out->header = header;
  out->frames.resize(header.frame_count);
  take(out->frames.data(), frames_bytes);
  take(&out->results, sizeof out->results);
  if (header.version >= REPLAY_VERSION_TRACED) {
    take(out->multiplier, MULTIPLIERS_BYTES);
    for (std::vector<int32_t>& trace : out->meter_trace) {
      trace.resize(replay_trace_length(header.frame_count));
      take(trace.data(), trace.size() * sizeof(int32_t));
    }
  }
  if (header.version >= REPLAY_VERSION_ONLINE) {
    // The count was read above; this only steps over it to the first record.
    at += sizeof partner_records;
    out->partner_records.resize(partner_records);
    take(out->partner_records.data(), partner_records * sizeof(ReplayPartnerRecord));
    // The records can be checked only once they are copied out, which is why a failure here has to
    // clear *out again.
    if (!sound_partner_records(header, out->partner_records)) {
      *out = Replay{};
      return ReplayRead::CORRUPT;
    }
  }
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
  // A file beyond this size would be refused by load_replay_file, so nothing is written.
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
    // The last chunk may carry the size well past the limit. The test after the loop then gives
    // CORRUPT without parsing anything.
    while (bytes.size() <= FILE_BYTES_MAX) {
      file.read(chunk, sizeof chunk);
      // The final read usually falls short and sets the stream's fail state, yet its bytes count;
      // so gcount decides, not the stream.
      if (file.gcount() <= 0) break;
      bytes.insert(bytes.end(), chunk, chunk + file.gcount());
    }
    read = bytes.size() > FILE_BYTES_MAX ? ReplayRead::CORRUPT : replay_from_bytes(bytes.data(), bytes.size(), out);
  }
  if (read != ReplayRead::READ) std::printf("%s\n", replay_refusal(path, read).c_str());
  return read;
}

namespace {

// "player1 score 1200 (recorded 1180)" when the figures differ.
void add_difference(std::string& out, int32_t player, const char* what, int32_t played, int32_t recorded) {
  // Equal figures add nothing, so an empty string at the end means that all of them matched.
  if (played == recorded) return;
  if (!out.empty()) out += ", ";
  out += "player" + std::to_string(player + 1) + " " + what + " " + std::to_string(played) + " (recorded " +
         std::to_string(recorded) + ")";
}

// The first reading where the traces differ, or their lengths.
void add_trace_difference(std::string& out, int32_t player, const std::vector<int32_t>& played,
                          const std::vector<int32_t>& recorded) {
  const size_t common = std::min(played.size(), recorded.size());
  // Stops at the first reading that differs, so a trace adds at most one entry however far the
  // runs drift apart.
  for (size_t i = 0; i < common; ++i) {
    if (played[i] == recorded[i]) continue;
    // Readings lie REPLAY_METER_FRAMES apart, so index 3 is reported as frame 3 *
    // REPLAY_METER_FRAMES.
    const std::string what = "meter at frame " + std::to_string(i * REPLAY_METER_FRAMES);
    add_difference(out, player, what.c_str(), played[i], recorded[i]);
    return;
  }
  // Reached only when the shared readings are equal; it adds an entry only if one trace is longer.
  add_difference(out, player, "meter readings", static_cast<int32_t>(played.size()),
                 static_cast<int32_t>(recorded.size()));
}

}  // namespace

// Gathers the differences of each player in turn into one line, the played figure first and the
// recorded one in brackets.
std::string replay_check_line(const Replay& recorded, const Replay& played, int32_t players) {
  std::string differences;
  // A larger count is cut to the players a replay holds; with zero players nothing is compared and
  // the line says "recorded match".
  for (int32_t p = 0; p < std::min(players, REPLAY_PLAYERS); ++p) {
    const ReplayPlayerResult& a = played.results.players[p];
    const ReplayPlayerResult& r = recorded.results.players[p];
    add_difference(differences, p, "score", a.score, r.score);
    add_difference(differences, p, "notes", a.notes_hit, r.notes_hit);
    add_difference(differences, p, "longest_streak", a.longest_streak, r.longest_streak);
    add_difference(differences, p, "stars", a.stars, r.stars);
    // A version-1 recording holds no multipliers or traces, so comparing them with a newer run
    // would report false differences. Its four result figures are still compared.
    if (recorded.header.version < REPLAY_VERSION_TRACED) continue;
    add_difference(differences, p, "multiplier", played.multiplier[p], recorded.multiplier[p]);
    add_trace_difference(differences, p, played.meter_trace[p], recorded.meter_trace[p]);
  }
  return differences.empty() ? "recorded match" : "recorded differ " + differences;
}
