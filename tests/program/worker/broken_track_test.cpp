// Tracks that break during a song: cut short, overwritten in the middle, zeros to the end.
// The song ends when a track's decodable sound ends, with results, and plays what was decodable.
#include <gtest/gtest.h>

#include <algorithm>

#include "audio/song_tracks.h"
#include "audio/track_mix.h"
#include "chart/song_preparation.h"
#include "input/controller_words.h"
#include "worker_harness.h"

namespace {

// Long enough for about ten Ogg pages of sound: a damage in the middle spares pages on both sides.
const Tone LEAD{440, 0.4, 10.0};
const Tone BACKING{660, 0.3, 10.0};

enum class Damage { CUT_IN_HALF, GARBAGE_IN_THE_MIDDLE, ZEROS_FROM_THE_MIDDLE };

// The file's bytes after the damage.
std::string damaged(const std::string& bytes, Damage damage) {
  const size_t middle = bytes.size() / 2;
  switch (damage) {
    case Damage::CUT_IN_HALF: return bytes.substr(0, middle);
    case Damage::GARBAGE_IN_THE_MIDDLE: {
      std::string out = bytes;
      for (size_t i = middle; i < middle + 3000 && i < out.size(); ++i) out[i] = static_cast<char>(i * 37 + 11);
      return out;
    }
    case Damage::ZEROS_FROM_THE_MIDDLE: {
      std::string out = bytes;
      std::fill(out.begin() + static_cast<long>(middle), out.end(), '\0');
      return out;
    }
  }
  return bytes;
}

// The track as the worker hears it: read front to back without seeking (the worker's streams
// cannot seek), so a damaged end does not keep the decoder from opening it.
std::vector<int16_t> decode_unseekable(const std::string& ogg) {
  std::vector<int16_t> out;
  FILE* f = std::fopen(ogg.c_str(), "rb");
  if (!f) return out;
  auto read = [](void* dst, size_t size, size_t count, void* file) {
    return std::fread(dst, size, count, static_cast<FILE*>(file));
  };
  auto close = [](void* file) { return std::fclose(static_cast<FILE*>(file)); };
  const ov_callbacks callbacks = {read, nullptr, close, nullptr};
  OggVorbis_File vf;
  if (ov_open_callbacks(f, &vf, nullptr, 0, callbacks) < 0) {
    std::fclose(f);
    return out;
  }
  const int channels = ov_info(&vf, -1)->channels;
  char scratch[DECODE_READ_BYTES];
  int16_t stereo[DECODE_READ_BYTES];
  int bitstream = 0;
  for (long got; (got = ov_read(&vf, scratch, sizeof scratch, &bitstream)) != 0;) {
    if (got == OV_HOLE) continue;
    if (got < 0) break;
    const int32_t n = convert_to_stereo(stereo, reinterpret_cast<uint8_t*>(scratch), static_cast<int32_t>(got), channels);
    out.insert(out.end(), stereo, stereo + n);
  }
  ov_clear(&vf);
  return out;
}

struct BrokenCase {
  const char* name;
  const char* track;  // the damaged file
  Damage damage;
  bool decodes_past_the_damage;  // the sound after the damaged bytes is still heard
};

class BrokenTrackTest : public ::testing::TestWithParam<BrokenCase> {
 protected:
  TempFolder songs;
  WorkerRun run;

  void SetUp() override {
    WorkerRun::quiet_requests();
    settings.track1_volume_divider = 0;
    settings.track2_volume_divider = 1;
    settings.input_device[0] = INPUT_KEYBOARD;
    run.start(songs.file("out.raw"), "10");
  }
};

TEST_P(BrokenTrackTest, SongEndsWithResultsAfterWhatCouldBeDecoded) {
  const BrokenCase& c = GetParam();
  ASSERT_TRUE(encode_tone(songs.file("guitar.ogg"), LEAD)) << "oggenc (vorbis-tools) is needed";
  ASSERT_TRUE(encode_tone(songs.file("song.ogg"), BACKING));
  const std::vector<int16_t> intact = decode_stereo(songs.file(c.track));
  const std::vector<uint8_t> bytes = read_bytes(songs.file(c.track));
  const std::string broken = damaged(std::string(bytes.begin(), bytes.end()), c.damage);
  ASSERT_TRUE(write_bytes(songs.file(c.track), broken.data(), broken.size()));

  const std::vector<int16_t> lead = decode_unseekable(songs.file("guitar.ogg"));
  const std::vector<int16_t> backing = decode_unseekable(songs.file("song.ogg"));
  const std::vector<int16_t>& damaged_track = std::string(c.track) == "guitar.ogg" ? lead : backing;
  ASSERT_FALSE(damaged_track.empty());
  EXPECT_EQ(damaged_track.size() > intact.size() * 6 / 10, c.decodes_past_the_damage)
      << "a fixture that shows the damage";

  std::string folder = songs.folder();
  prepare_song({folder.c_str(), 0, DIFFICULTY_EXPERT, 4});
  testing::internal::CaptureStdout();
  const int32_t state = run.play_to_end(60000);
  const std::string messages = testing::internal::GetCapturedStdout();
  EXPECT_EQ(state, PLAY_STATE_RESULTS);
  EXPECT_EQ(messages, "");
  EXPECT_EQ(session.song_running.load(), 0);
  run.stop();

  // Everything decodable was played, and after the shorter track's end only the silence that
  // makes the device's last buffer whole.
  const size_t length = std::min(lead.size(), backing.size());
  std::vector<int16_t> mix(length);
  for (size_t i = 0; i < length; ++i) mix[i] = clamp16(lead[i] + (backing[i] >> 1));
  const Playback played = read_playback(run.output, DEVICE_BUFFER);
  expect_music(played, mix);
  const size_t music = length - first_sound(mix);
  EXPECT_LT(played.music.size(), music + DEVICE_BUFFER);
  EXPECT_TRUE(std::all_of(played.music.begin() + std::min(music, played.music.size()), played.music.end(),
                          [](int16_t v) { return v == 0; }));
}

INSTANTIATE_TEST_SUITE_P(
    Damages, BrokenTrackTest,
    ::testing::Values(BrokenCase{"BackingCutInHalf", "song.ogg", Damage::CUT_IN_HALF, false},
                      BrokenCase{"LeadCutInHalf", "guitar.ogg", Damage::CUT_IN_HALF, false},
                      BrokenCase{"LeadGarbageInTheMiddle", "guitar.ogg", Damage::GARBAGE_IN_THE_MIDDLE, true},
                      BrokenCase{"BackingZerosFromTheMiddle", "song.ogg", Damage::ZEROS_FROM_THE_MIDDLE, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
