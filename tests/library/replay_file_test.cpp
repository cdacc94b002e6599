// Replay files: a round trip through the file, and every cut, foreign and damaged file refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "library/crc32.h"
#include "library/replay_file.h"
#include "tests/support/temp_folder.h"

namespace {

Replay sample_replay(uint32_t frames) {
  Replay r;
  r.header = new_replay_header();
  std::snprintf(r.header.folder, sizeof r.header.folder, "songs/pack/first_light/");
  std::snprintf(r.header.name, sizeof r.header.name, "First Light");
  std::snprintf(r.header.artist, sizeof r.header.artist, "Nobody");
  r.header.difficulty = 3;
  r.header.two_players = 1;
  r.header.cooperative = 1;
  r.header.devices[1] = 1;
  r.header.left_handed[1] = 1;
  r.header.audio_offset_ms = -40;
  r.header.video_offset_ms = 25;
  r.header.chart_delay_ms = -120;
  for (uint32_t i = 0; i < frames; ++i) {
    ReplayFrame f{};
    f.song_ms = static_cast<int32_t>(20 * i);
    f.audio_level = static_cast<int32_t>(i % 101);
    f.frac_offset[0] = -static_cast<int32_t>(i % 16) - 1;
    f.frac_offset[1] = -16;
    f.controls[0] = {1, 2, 0, i & 0x3F, i & 0x7FF, 0};
    f.controls[1] = {1, 1, 0, (i * 7) & 0x1FF, (i * 3) & 0x1FF, static_cast<int32_t>(i % 100)};
    r.frames.push_back(f);
  }
  r.results.players[0] = {12345, 120, 60, 4};
  r.results.players[1] = {54321, 121, 61, 5};
  return r;
}

// The bytes with the checksum made right again after a change.
std::vector<uint8_t> resealed(std::vector<uint8_t> bytes) {
  const uint32_t checksum = crc32_of(bytes.data(), bytes.size() - 4);
  std::memcpy(bytes.data() + bytes.size() - 4, &checksum, 4);
  return bytes;
}

TEST(ReplayFile, RoundTripsThroughTheFile) {
  TempFolder temp;
  const Replay written = sample_replay(500);
  const std::string path = (temp.path / "run.sdr").string();
  ASSERT_EQ(write_replay_file(path, written), 0);
  Replay read;
  ASSERT_EQ(load_replay_file(path, &read), ReplayRead::READ);
  EXPECT_EQ(std::memcmp(&read.header.folder, written.header.folder, sizeof written.header.folder), 0);
  EXPECT_EQ(read.header.frame_count, 500u);
  EXPECT_EQ(read.header.chart_delay_ms, -120);
  ASSERT_EQ(read.frames.size(), written.frames.size());
  EXPECT_EQ(std::memcmp(read.frames.data(), written.frames.data(), written.frames.size() * sizeof(ReplayFrame)), 0);
  EXPECT_EQ(std::memcmp(&read.results, &written.results, sizeof read.results), 0);
  EXPECT_EQ(replay_bytes(read), replay_bytes(written));
}

TEST(ReplayFile, EveryCutIsRefusedAsCutShort) {
  const std::vector<uint8_t> bytes = replay_bytes(sample_replay(3));
  for (size_t length = 0; length < bytes.size(); ++length) {
    Replay read;
    // A copy of exactly the cut length, so that a read past it is caught by the sanitizers.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_EQ(replay_from_bytes(cut.data(), cut.size(), &read), ReplayRead::TRUNCATED) << length;
  }
}

TEST(ReplayFile, ForeignAndDamagedFilesAreRefused) {
  struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
    bool reseal;
    ReplayRead read;
  };
  auto header_field = [](size_t offset, int32_t value) {
    return [offset, value](std::vector<uint8_t>& b) { std::memcpy(b.data() + offset, &value, 4); };
  };
  const Damage cases[] = {
      {"OtherMagic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, true, ReplayRead::FOREIGN},
      {"NextVersion", [](std::vector<uint8_t>& b) { b[4] = 2; }, true, ReplayRead::FOREIGN},
      {"HeaderSize", [](std::vector<uint8_t>& b) { b[6] += 4; }, true, ReplayRead::CORRUPT},
      {"FlippedFrameByte", [](std::vector<uint8_t>& b) { b[sizeof(ReplayHeader) + 5] ^= 1; }, false, ReplayRead::CORRUPT},
      {"FlippedChecksum", [](std::vector<uint8_t>& b) { b.back() ^= 0x80; }, false, ReplayRead::CORRUPT},
      {"ExtraByte", [](std::vector<uint8_t>& b) { b.push_back(0); }, false, ReplayRead::CORRUPT},
      {"HugeFrameCount", header_field(offsetof(ReplayHeader, frame_count), 0x7FFFFFFF), true, ReplayRead::CORRUPT},
      {"MoreFramesThanBytes", header_field(offsetof(ReplayHeader, frame_count), 4), true, ReplayRead::TRUNCATED},
      {"UnterminatedFolder",
       [](std::vector<uint8_t>& b) { std::memset(b.data() + offsetof(ReplayHeader, folder), 'a', 256); }, true,
       ReplayRead::CORRUPT},
      {"DifficultyFive", header_field(offsetof(ReplayHeader, difficulty), 5), true, ReplayRead::CORRUPT},
      {"SpeedTwo", header_field(offsetof(ReplayHeader, speed_quarters), 2), true, ReplayRead::CORRUPT},
      {"AudioOffsetOutOfRange", header_field(offsetof(ReplayHeader, audio_offset_ms), 301), true, ReplayRead::CORRUPT},
      {"CooperativeTwo", header_field(offsetof(ReplayHeader, cooperative), 2), true, ReplayRead::CORRUPT},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.name);
    std::vector<uint8_t> bytes = replay_bytes(sample_replay(3));
    d.apply(bytes);
    if (d.reseal) bytes = resealed(bytes);
    Replay read;
    EXPECT_EQ(replay_from_bytes(bytes.data(), bytes.size(), &read), d.read);
    EXPECT_TRUE(read.frames.empty()) << "a refused file keeps nothing";
  }
}

TEST(ReplayFile, RefusalsAreOneLineNamingTheFile) {
  TempFolder temp;
  const std::string path = (temp.path / "none.sdr").string();
  Replay read;
  EXPECT_EQ(load_replay_file(path, &read), ReplayRead::MISSING);
  for (ReplayRead r : {ReplayRead::MISSING, ReplayRead::TRUNCATED, ReplayRead::FOREIGN, ReplayRead::CORRUPT}) {
    const std::string line = replay_refusal(path, r);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.rfind(path, 0), 0u);
  }
}

}  // namespace
