// Real decoding of an encoded tone through the stream callbacks, from a file and while streaming.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "audio/stream_callbacks.h"
#include "audio/track_stream.h"
#include "tests/support/temp_folder.h"
#include "tests/support/track_decoding.h"

namespace {

// The rate, the channel count of 2 and the little-endian 16-bit layout written by tone_pcm have to
// agree with the oggenc options in SetUp, because raw input carries no header to check them
// against.
constexpr int32_t TONE_RATE = 44100;
constexpr int32_t TONE_FRAMES = TONE_RATE * 12;
constexpr double TONE_HZ = 440.0;
constexpr double TONE_AMPLITUDE = 8000.0;

// Twelve seconds of a 440 Hz tone (right channel inverted) with noise, so the file spans
// more than two stream blocks.
std::vector<uint8_t> tone_pcm() {
  std::vector<uint8_t> pcm;
  pcm.reserve(TONE_FRAMES * 4);
  // The fixed seed makes the same input on each run.
  std::mt19937 noise(7);
  // Noise compresses badly, which keeps the encoded file large. The peak of 8000 + 3000 still fits
  // in 16 bits.
  std::uniform_int_distribution<int> jitter(-3000, 3000);
  for (int32_t i = 0; i < TONE_FRAMES; ++i) {
    int v = static_cast<int>(TONE_AMPLITUDE * std::sin(2 * M_PI * TONE_HZ * i / TONE_RATE)) + jitter(noise);
    for (int s : {v, -v}) {
      // Low byte first, then the high byte; four bytes make one stereo frame.
      pcm.push_back(static_cast<uint8_t>(s & 0xFF));
      pcm.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
  }
  return pcm;
}

// Decodes the whole track; before each read, wait_ahead may hold the decoder back.
template <typename Wait>
std::vector<int16_t> decode_all(OggVorbis_File& vf, Wait wait_ahead) {
  std::vector<int16_t> out;
  // The wait comes before each read, including the first, so the decoder does not reach the end of
  // the filled bytes while the reader is still behind.
  do wait_ahead();
  while (decode_step(vf, out));
  return out;
}

// Encodes the tone afresh for each test. The tests then decode it through stream_callbacks, which
// accept either an ordinary FILE or a stream handle; the global stream_mode decides whether
// seeking works.
class StreamDecodingTest : public ::testing::Test {
 protected:
  TempFolder folder;
  std::string ogg;
  int32_t ogg_bytes = 0;
  void SetUp() override {
    std::string raw = folder.file("tone.raw");
    ogg = folder.file("tone.ogg");
    ASSERT_TRUE(write_bytes(raw, tone_pcm()));
    std::string command = "oggenc -Q -r -R 44100 -C 2 -B 16 -q 10 -o '" + ogg + "' '" + raw + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "oggenc (vorbis-tools) is needed to encode the tone";
    ogg_bytes = static_cast<int32_t>(read_bytes(ogg).size());
    // The track must not fit into the stream buffer as a whole, or streaming would never have to
    // reuse a half.
    ASSERT_GT(ogg_bytes, STREAM_BUFFER_BYTES);
    stream_mode = STREAM_MEMORY;
  }
};

TEST_F(StreamDecodingTest, StreamedTrackDecodesLikeTheFileItCameFrom) {
  FILE* f = std::fopen(ogg.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  OggVorbis_File vf;
  ASSERT_EQ(ov_open_callbacks(f, &vf, nullptr, 0, stream_callbacks), 0);
  ASSERT_EQ(ov_info(&vf, -1)->rate, TONE_RATE);
  ASSERT_EQ(ov_info(&vf, -1)->channels, 2);
  // The plain file decoded without waiting is the reference for the streamed run.
  std::vector<int16_t> reference = decode_all(vf, [] {});
  ov_clear(&vf);
  ASSERT_EQ(reference.size(), static_cast<size_t>(TONE_FRAMES) * 2);
  // The tone is there: its correlation with a 440 Hz sine is half its amplitude.
  double left = 0;
  // Index 2 * i picks the left channel. The noise averages out, and the mean of a sine squared is
  // one half, so about 4000 is expected with a tolerance of 400.
  for (int32_t i = 0; i < TONE_FRAMES; ++i) left += reference[2 * i] * std::sin(2 * M_PI * TONE_HZ * i / TONE_RATE);
  EXPECT_NEAR(left / TONE_FRAMES, TONE_AMPLITUDE / 2, TONE_AMPLITUDE / 20);

  ASSERT_EQ(start_stream_reader(), 0);
  FILE* track = std::fopen(ogg.c_str(), "rb");
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(prime_stream(2, track, ogg_bytes), STREAM_PRIMED);
  // In this mode seek and tell fail, so the decoder opens the track as unseekable and does not
  // jump to its end, which is not in the buffer yet.
  stream_mode = STREAM_OPENING;
  ASSERT_EQ(ov_open_callbacks(stream_handle(2), &vf, nullptr, 0, stream_callbacks), 0);
  EXPECT_EQ(ov_seekable(&vf), 0);
  // Reads ask the reader thread for more data in this mode, so it has to be set before decoding
  // goes past the primed bytes.
  stream_mode = STREAM_STREAMING;
  TrackStream& s = track_streams[2];
  // A read at the filled mark returns 0, which the decoder would take for the end of the track.
  // Waiting for look-ahead prevents a shortened result.
  std::vector<int16_t> streamed = decode_all(vf, [&s] { wait_for_look_ahead(s); });
  EXPECT_EQ(ov_time_seek(&vf, 200), OV_ENOSEEK);
  ov_clear(&vf);
  EXPECT_EQ(s.buffer, nullptr);  // closing the decoder closed the stream
  stop_stream_reader();
  // The mode is global, so it is put back for whatever test runs next.
  stream_mode = STREAM_MEMORY;
  EXPECT_TRUE(streamed == reference) << "streamed " << streamed.size() << " samples, file " << reference.size();
}

TEST_F(StreamDecodingTest, MemoryStreamOpensAndDecodes) {
  std::vector<uint8_t> bytes = read_bytes(ogg);
  // The whole track goes into slot 1 at once, so decoding needs neither the reader thread nor
  // waiting.
  ASSERT_EQ(load_stream_memory(1, bytes.data(), ogg_bytes), STREAM_PRIMED);
  OggVorbis_File vf;
  ASSERT_EQ(ov_open_callbacks(stream_handle(1), &vf, nullptr, 0, stream_callbacks), 0);
  std::vector<int16_t> decoded = decode_all(vf, [] {});
  ov_clear(&vf);
  EXPECT_EQ(track_streams[1].buffer, nullptr);
  EXPECT_EQ(decoded.size(), static_cast<size_t>(TONE_FRAMES) * 2);
}

// A fixture song folder with both guitar.ogg and song.ogg, or empty.
std::filesystem::path fixture_song() {
  std::filesystem::path root = STRUMDECK_SOURCE_DIR "/../shared/fixtures/songs";
  std::error_code error;
  // The error code form makes a missing folder end the search with an empty path instead of an
  // exception, and the test is then skipped.
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory() && std::filesystem::exists(it->path() / "guitar.ogg") &&
        std::filesystem::exists(it->path() / "song.ogg"))
      return it->path();
  }
  return {};
}

// Two tracks of a real song stream side by side through slots 0 and 2, one read each per
// pass as the song loading worker does; the first minute must match decoding the files.
TEST(StreamDecodingFixture, TwoTracksStreamSideBySide) {
  std::filesystem::path song = fixture_song();
  if (song.empty()) GTEST_SKIP() << "no fixture songs";
  // Counts values, not frames: 60 s at 44100 Hz with two channels is 5292000.
  constexpr size_t MINUTE = 60 * 44100 * 2;
  const std::string names[2] = {(song / "guitar.ogg").string(), (song / "song.ogg").string()};
  const int32_t slots[2] = {0, 2};
  stream_mode = STREAM_MEMORY;
  std::vector<int16_t> reference[2], streamed[2];
  for (int t = 0; t < 2; ++t) {
    FILE* f = std::fopen(names[t].c_str(), "rb");
    ASSERT_NE(f, nullptr);
    OggVorbis_File vf;
    ASSERT_EQ(ov_open_callbacks(f, &vf, nullptr, 0, stream_callbacks), 0);
    // Stops at the first read that reaches MINUTE, so the result can run slightly over. The
    // streamed loop stops by the same rule, which lets the two vectors be compared whole.
    while (reference[t].size() < MINUTE && decode_step(vf, reference[t])) {
    }
    ov_clear(&vf);
  }

  ASSERT_EQ(start_stream_reader(), 0);
  stream_mode = STREAM_OPENING;
  OggVorbis_File vf[2];
  for (int t = 0; t < 2; ++t) {
    FILE* f = std::fopen(names[t].c_str(), "rb");
    ASSERT_NE(f, nullptr);
    auto size = static_cast<int32_t>(std::filesystem::file_size(names[t]));
    ASSERT_EQ(prime_stream(slots[t], f, size), STREAM_PRIMED);
    ASSERT_EQ(ov_open_callbacks(stream_handle(slots[t]), &vf[t], nullptr, 0, stream_callbacks), 0);
  }
  // Switched once both decoders are open, because the mode applies to all streams at once.
  stream_mode = STREAM_STREAMING;
  bool going[2] = {true, true};
  while (going[0] || going[1]) {
    for (int t = 0; t < 2; ++t) {
      if (!going[t]) continue;
      wait_for_look_ahead(track_streams[slots[t]]);
      // The size is tested first, so a track that already has its minute does not decode again. It
      // drops out while the other goes on.
      going[t] = streamed[t].size() < MINUTE && decode_step(vf[t], streamed[t]);
    }
  }
  // Closes both streams while the reader thread is still running, and the reader is stopped after
  // that.
  for (OggVorbis_File& v : vf) ov_clear(&v);
  stop_stream_reader();
  stream_mode = STREAM_MEMORY;
  for (int t = 0; t < 2; ++t) {
    // Guards the comparison below: two results that both ended early could otherwise match.
    EXPECT_GE(streamed[t].size(), MINUTE) << names[t];
    EXPECT_TRUE(streamed[t] == reference[t]) << names[t];
  }
}

}  // namespace
