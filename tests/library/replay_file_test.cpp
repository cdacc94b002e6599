// Replay files: a round trip through the file in every version, every cut, foreign and damaged
// file refused, and the check of a run's figures against the recorded ones.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "library/crc32.h"
#include "library/replay_file.h"
#include "tests/support/temp_folder.h"

namespace {

// Builds replays in memory, turns them into bytes and checks what the reader makes of them, whole
// or damaged. sample_replay gives a full offline run for two players; online_run adds partner
// records to it, and version_one and version_two strip it to what the older formats hold. The
// tests change either the replay or its bytes, and resealed then corrects the checksum so that the
// reader gets as far as the changed field. Fields vary from frame to frame, so a frame read from
// the wrong place shows up in a comparison.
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
  r.header.phrase_seed = 0xBEEF;
  for (uint32_t i = 0; i < frames; ++i) {
    ReplayFrame f{};
    f.song_ms = static_cast<int32_t>(20 * i);
    f.audio_level = static_cast<int32_t>(i % 101);
    // Runs from -1 down to -16 and starts over every 16 frames.
    f.frac_offset[0] = -static_cast<int32_t>(i % 16) - 1;
    f.frac_offset[1] = -16;
    f.controls[0] = {1, 2, 0, i & 0x3F, i & 0x7FF, 0};
    f.controls[1] = {1, 1, 0, (i * 7) & 0x1FF, (i * 3) & 0x1FF, static_cast<int32_t>(i % 100)};
    r.frames.push_back(f);
  }
  r.results.players[0] = {12345, 120, 60, 4};
  r.results.players[1] = {54321, 121, 61, 5};
  r.multiplier[0] = 4;
  r.multiplier[1] = 2;
  // One reading for every 100 frames begun: 3 frames give 1, 101 give 2 and 500 give 5. The two
  // players' readings move apart from 64 and stay within 5 to 123, so swapped traces differ from
  // the second reading on.
  for (uint32_t i = 0; i < replay_trace_length(frames); ++i) {
    r.meter_trace[0].push_back(static_cast<int32_t>(64 + i % 60));
    r.meter_trace[1].push_back(static_cast<int32_t>(64 - i % 60));
  }
  return r;
}

// The same run as a version-1 file holds it: no multipliers, no meter traces.
Replay version_one(Replay r) {
  // The phrase seed stays set in the returned struct; it is the writing of a version-1 header that
  // drops it.
  r.header.version = 1;
  r.multiplier[0] = r.multiplier[1] = 0;
  r.meter_trace[0].clear();
  r.meter_trace[1].clear();
  return r;
}

// The same run played online on the client's machine: the server's records in three frames and
// two of the song's end.
Replay online_run(uint32_t frames) {
  Replay r = sample_replay(frames);
  r.header.online = 1;
  r.header.judged_player = 1;
  // A record's frame may equal the frame count, which stands for the song's end, and may repeat,
  // but must not go backwards. For 3 frames the list is 0, 1, 2, 3, 3. It needs at least 2 frames:
  // with 1 it would be 0, 1, 0, 1, 1.
  for (uint32_t frame : {0u, 1u, frames - 1, frames, frames}) {
    ReplayPartnerRecord record{frame, {}};
    // The cast keeps the low 8 bits, so the records for frame 3 begin at 93 and those for frame
    // 120 at 136. The two records of the song's end are alike.
    for (uint32_t i = 0; i < REPLAY_STATE_RECORD_BYTES; ++i) record.record[i] = static_cast<uint8_t>(frame * 31 + i);
    r.partner_records.push_back(record);
  }
  return r;
}

// The same run as a version-2 file holds it: offline, without the partner's records.
Replay version_two(Replay r) {
  r.header.version = 2;
  // The online fields go together with the records, since a header saying online would not fit a
  // file without them.
  r.header.online = r.header.judged_player = 0;
  r.partner_records.clear();
  return r;
}

// The bytes with the checksum made right again after a change.
std::vector<uint8_t> resealed(std::vector<uint8_t> bytes) {
  // The checksum is the last 4 bytes and covers everything before it, so the input must be at
  // least 4 bytes long.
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
  // sample_replay never sets the count; writing takes it from the number of frames.
  EXPECT_EQ(read.header.frame_count, 500u);
  EXPECT_EQ(read.header.chart_delay_ms, -120);
  ASSERT_EQ(read.frames.size(), written.frames.size());
  EXPECT_EQ(std::memcmp(read.frames.data(), written.frames.data(), written.frames.size() * sizeof(ReplayFrame)), 0);
  EXPECT_EQ(std::memcmp(&read.results, &written.results, sizeof read.results), 0);
  EXPECT_EQ(read.header.version, REPLAY_VERSION);
  EXPECT_EQ(read.header.phrase_seed, 0xBEEF);
  EXPECT_EQ(read.multiplier[0], 4);
  EXPECT_EQ(read.multiplier[1], 2);
  ASSERT_EQ(read.meter_trace[0].size(), 5u) << "frames 0, 100, 200, 300 and 400";
  EXPECT_EQ(read.meter_trace[0], written.meter_trace[0]);
  EXPECT_EQ(read.meter_trace[1], written.meter_trace[1]);
  // Comparing the written bytes also covers the fields that have no check of their own above.
  EXPECT_EQ(replay_bytes(read), replay_bytes(written));
}

// A version-1 file still reads, without the multipliers and traces, and writes back as it was.
TEST(ReplayFile, VersionOneReadsWithoutTraces) {
  const Replay written = version_one(sample_replay(250));
  const std::vector<uint8_t> bytes = replay_bytes(written);
  // Header, frames, results and the 4-byte checksum, with nothing between results and checksum.
  EXPECT_EQ(bytes.size(), REPLAY_HEADER_V1_BYTES + 250 * sizeof(ReplayFrame) + sizeof(ReplayResults) + 4);
  Replay read;
  // Left-over readings that the reader has to clear, as a version-1 file has none to replace them.
  read.meter_trace[0] = {1, 2, 3};
  ASSERT_EQ(replay_from_bytes(bytes.data(), bytes.size(), &read), ReplayRead::READ);
  EXPECT_EQ(read.header.version, 1);
  EXPECT_EQ(read.header.phrase_seed, 0) << "a version-1 header ends before the seed";
  EXPECT_EQ(read.frames.size(), 250u);
  EXPECT_EQ(read.results.players[1].score, 54321);
  EXPECT_EQ(read.multiplier[0], 0);
  EXPECT_TRUE(read.meter_trace[0].empty() && read.meter_trace[1].empty());
  EXPECT_EQ(replay_bytes(read), bytes);
}

// An online run keeps who was judged here and the partner's records; a version-2 file still
// reads as the offline run it holds, and writes back as it was.
TEST(ReplayFile, OnlineRunsKeepThePartnersRecords) {
  const Replay written = online_run(120);
  const std::vector<uint8_t> bytes = replay_bytes(written);
  Replay read;
  ASSERT_EQ(replay_from_bytes(bytes.data(), bytes.size(), &read), ReplayRead::READ);
  EXPECT_EQ(read.header.online, 1);
  EXPECT_EQ(read.header.judged_player, 1);
  ASSERT_EQ(read.partner_records.size(), 5u);
  for (size_t i = 0; i < read.partner_records.size(); ++i) {
    EXPECT_EQ(read.partner_records[i].frame, written.partner_records[i].frame);
    EXPECT_EQ(std::memcmp(read.partner_records[i].record, written.partner_records[i].record, REPLAY_STATE_RECORD_BYTES), 0);
  }
  EXPECT_EQ(replay_bytes(read), bytes);

  // Read into the same replay as the online run above, so the empty partner_records below also
  // shows that old records are dropped.
  const std::vector<uint8_t> two = replay_bytes(version_two(sample_replay(120)));
  // After the results come 8 bytes for the two multipliers, then two players' traces of 2 readings
  // (frames 0 and 100) at 4 bytes each, then the checksum.
  EXPECT_EQ(two.size(), REPLAY_HEADER_V2_BYTES + 120 * sizeof(ReplayFrame) + sizeof(ReplayResults) + 8 + 2 * 2 * 4 + 4);
  ASSERT_EQ(replay_from_bytes(two.data(), two.size(), &read), ReplayRead::READ);
  EXPECT_EQ(read.header.version, 2);
  EXPECT_EQ(read.header.online, 0);
  EXPECT_TRUE(read.partner_records.empty());
  EXPECT_EQ(read.meter_trace[1], sample_replay(120).meter_trace[1]);
  EXPECT_EQ(replay_bytes(read), two);
}

// A trace of another length than the frames' is written at theirs.
TEST(ReplayFile, TracesAreWrittenAtTheFramesLength) {
  // 201 frames call for 3 readings, at frames 0, 100 and 200. The first trace is cut to 1 reading
  // and gets two zeros on writing; the second is stretched to 9 with sevens, and only its own
  // first 3 are written.
  Replay r = sample_replay(201);
  r.meter_trace[0].resize(1);
  r.meter_trace[1].resize(9, 7);
  const std::vector<uint8_t> bytes = replay_bytes(r);
  Replay read;
  ASSERT_EQ(replay_from_bytes(bytes.data(), bytes.size(), &read), ReplayRead::READ);
  EXPECT_EQ(read.meter_trace[0], (std::vector<int32_t>{64, 0, 0}));
  EXPECT_EQ(read.meter_trace[1], (std::vector<int32_t>{64, 63, 62}));
}

TEST(ReplayFile, EveryCutIsRefusedAsCutShort) {
  // One sample for each version, one with a second trace reading (101 frames) and one with partner
  // records, so that cuts fall inside every kind of section.
  for (const Replay& replay : {sample_replay(3), version_one(sample_replay(3)), version_two(sample_replay(3)),
                               sample_replay(101), online_run(3)}) {
    SCOPED_TRACE(testing::Message() << "version " << replay.header.version << ", " << replay.frames.size() << " frames");
    const std::vector<uint8_t> bytes = replay_bytes(replay);
    // Starts at 0, where the vector is empty and its data pointer may be null. Each cut lacks a
    // valid checksum as well, so TRUNCATED can come out only if the length is judged before the
    // checksum.
    for (size_t length = 0; length < bytes.size(); ++length) {
      Replay read;
      // A copy of exactly the cut length, so that a read past it is caught by the sanitizers.
      std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
      EXPECT_EQ(replay_from_bytes(cut.data(), cut.size(), &read), ReplayRead::TRUNCATED) << length;
    }
  }
}

TEST(ReplayFile, ForeignAndDamagedFilesAreRefused) {
  struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> apply;
    // With true the checksum is made right again, so the refusal has to come from the check of the
    // changed field. With false the stale checksum or the wrong length is itself what is tested.
    bool reseal;
    ReplayRead read;
  };
  auto header_field = [](size_t offset, int32_t value) {
    // Captures by value, because the returned function is called after header_field's own
    // parameters are gone. It writes 4 bytes, so it suits only 32-bit fields.
    return [offset, value](std::vector<uint8_t>& b) { std::memcpy(b.data() + offset, &value, 4); };
  };
  // These offsets and counts are meant for sample_replay(3). A frame count of 4 is believable but
  // needs more bytes than there are, so it reads as cut short, while 0x7FFFFFFF is refused as
  // corrupt.
  const Damage cases[] = {
      {"OtherMagic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, true, ReplayRead::FOREIGN},
      {"NextVersion", [](std::vector<uint8_t>& b) { b[4] = REPLAY_VERSION + 1; }, true, ReplayRead::FOREIGN},
      {"VersionZero", [](std::vector<uint8_t>& b) { b[4] = 0; }, true, ReplayRead::FOREIGN},
      // Version 1 of the same frames has no traces: the file is longer than it says.
      {"TracedBytesAsVersionOne", [](std::vector<uint8_t>& b) { b[4] = 1; }, true, ReplayRead::CORRUPT},
      {"FlippedTraceByte", [](std::vector<uint8_t>& b) { b[b.size() - 10] ^= 1; }, false, ReplayRead::CORRUPT},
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
      {"PhraseSeedBeyond16Bits", header_field(offsetof(ReplayHeader, phrase_seed), 0x10000), true, ReplayRead::CORRUPT},
  };
  // The online section: its count, the records' frames, and the header's online fields.
  const size_t records_at = replay_bytes(online_run(3)).size() - 4 - 5 * sizeof(ReplayPartnerRecord);
  // The five records lie directly before the 4-byte checksum, so records_at is counted back from
  // the end of the file; the 4 bytes in front of it hold the record count.
  auto record_frame = [records_at](size_t index, uint32_t frame) {
    return [records_at, index, frame](std::vector<uint8_t>& b) {
      std::memcpy(b.data() + records_at + index * sizeof(ReplayPartnerRecord), &frame, 4);
    };
  };
  // The true count is 5: 6 asks for a record that is not there and reads as cut short, while 4
  // leaves one over and is corrupt. Of the frames 0, 1, 2, 3, 3, setting the last to 4 passes the
  // song's end at 3, and setting the second to 3 puts it ahead of the third's 2.
  const Damage online_cases[] = {
      {"HugeRecordCount", [records_at](std::vector<uint8_t>& b) { std::memset(b.data() + records_at - 4, 0xFF, 4); },
       true, ReplayRead::CORRUPT},
      {"MoreRecordsThanBytes", [records_at](std::vector<uint8_t>& b) { b[records_at - 4] = 6; }, true,
       ReplayRead::TRUNCATED},
      {"FewerRecordsThanBytes", [records_at](std::vector<uint8_t>& b) { b[records_at - 4] = 4; }, true,
       ReplayRead::CORRUPT},
      {"RecordAfterTheSongsEnd", record_frame(4, 4), true, ReplayRead::CORRUPT},
      {"RecordsOutOfOrder", record_frame(1, 3), true, ReplayRead::CORRUPT},
      {"OfflineWithRecords", header_field(offsetof(ReplayHeader, online), 0), true, ReplayRead::CORRUPT},
      {"OnlineTwo", header_field(offsetof(ReplayHeader, online), 2), true, ReplayRead::CORRUPT},
      {"JudgedPlayerTwo", header_field(offsetof(ReplayHeader, judged_player), 2), true, ReplayRead::CORRUPT},
      {"FlippedRecordByte", [records_at](std::vector<uint8_t>& b) { b[records_at + 10] ^= 1; }, false,
       ReplayRead::CORRUPT},
  };
  const auto refused = [](const Damage& d, const Replay& sample) {
    SCOPED_TRACE(d.name);
    std::vector<uint8_t> bytes = replay_bytes(sample);
    d.apply(bytes);
    if (d.reseal) bytes = resealed(bytes);
    // A fresh replay for each case, so the emptiness check below cannot be met or broken by an
    // earlier one.
    Replay read;
    EXPECT_EQ(replay_from_bytes(bytes.data(), bytes.size(), &read), d.read);
    EXPECT_TRUE(read.frames.empty() && read.partner_records.empty()) << "a refused file keeps nothing";
  };
  // Must be the same run records_at was worked out from, or the changes would land on other bytes.
  for (const Damage& d : online_cases) refused(d, online_run(3));
  for (const Damage& d : cases) refused(d, sample_replay(3));
}

// The figures of a run against the recorded ones: what differs, each named once, in one line.
TEST(ReplayFile, CheckLineNamesWhatDiffers) {
  const Replay recorded = sample_replay(500);
  struct Case {
    const char* name;
    std::function<void(Replay&)> change;
    // How many players are compared: with 1, a difference in player two's figures goes
    // unmentioned.
    int32_t players;
    // Reduces the recorded side, not the played one, to what version 1 holds.
    bool version_one;
    const char* line;
  };
  // Each line gives the played value first and the recorded one in brackets, and further
  // differences follow after a comma. Reading 2 of player two's trace belongs to frame 200,
  // recorded as 64 - 2 = 62. A trace of the wrong length is reported by its number of readings.
  const Case cases[] = {
      {"Same", [](Replay&) {}, 2, false, "recorded match"},
      {"Score", [](Replay& r) { r.results.players[0].score = 12000; }, 1, false,
       "recorded differ player1 score 12000 (recorded 12345)"},
      {"StreakAndStars",
       [](Replay& r) {
         r.results.players[1].longest_streak = 3;
         r.results.players[1].stars = 2;
       },
       2, false, "recorded differ player2 longest_streak 3 (recorded 61), player2 stars 2 (recorded 5)"},
      {"PlayerTwoOfOnePlayer", [](Replay& r) { r.results.players[1].notes_hit = 0; }, 1, false, "recorded match"},
      {"Multiplier", [](Replay& r) { r.multiplier[0] = 1; }, 1, false,
       "recorded differ player1 multiplier 1 (recorded 4)"},
      {"MeterReading", [](Replay& r) { r.meter_trace[1][2] = 10; }, 2, false,
       "recorded differ player2 meter at frame 200 10 (recorded 62)"},
      {"ShortTrace", [](Replay& r) { r.meter_trace[0].pop_back(); }, 1, false,
       "recorded differ player1 meter readings 4 (recorded 5)"},
      {"VersionOneHasNoTraces",
       [](Replay& r) {
         // The version-1 recording holds multiplier 0 and no readings, so both changes differ from
         // it and must still be passed over.
         r.multiplier[0] = 1;
         r.meter_trace[0].clear();
       },
       1, true, "recorded match"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Equal to the recorded run until changed, so the expected line names only what the case
    // altered.
    Replay played = sample_replay(500);
    c.change(played);
    EXPECT_EQ(replay_check_line(c.version_one ? version_one(recorded) : recorded, played, c.players), c.line);
  }
}

TEST(ReplayFile, RefusalsAreOneLineNamingTheFile) {
  TempFolder temp;
  const std::string path = (temp.path / "none.sdr").string();
  Replay read;
  // The folder is new and nothing was written to it, so the path cannot exist.
  EXPECT_EQ(load_replay_file(path, &read), ReplayRead::MISSING);
  // READ is left out because it is not a refusal.
  for (ReplayRead r : {ReplayRead::MISSING, ReplayRead::TRUNCATED, ReplayRead::FOREIGN, ReplayRead::CORRUPT}) {
    const std::string line = replay_refusal(path, r);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // rfind with position 0 tries only the start of the string, so 0 means that the line begins
    // with the path.
    EXPECT_EQ(line.rfind(path, 0), 0u);
  }
}

}  // namespace
