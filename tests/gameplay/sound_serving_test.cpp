// The worker's rules without a device: stereo conversion, the mix shape (dividers, muting,
// whammy) for every play style, the mix arithmetic, and the effect requests.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "audio/song_tracks.h"
#include "audio/track_mix.h"
#include "audio/track_stream.h"
#include "chart/chart.h"
#include "chart/midi_reader.h"
#include "chart/song_preparation.h"
#include "gameplay/play_requests.h"
#include "gameplay/sound_serving.h"
#include "input/controller_words.h"
#include "tests/chart/midi_writer.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(ConvertToStereo, DoublesMonoCopiesStereoAndDropsOthers) {
  const int16_t source[4] = {100, -200, 300, 32767};
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(source);
  struct Case {
    int32_t byte_count, channels, result;
    std::vector<int16_t> written;
  } cases[] = {
      {6, 1, 6, {100, 100, -200, -200, 300, 300}},
      {7, 1, 6, {100, 100, -200, -200, 300, 300}},  // the odd byte is not a sample
      {8, 2, 4, {100, -200, 300, 32767}},
      {7, 2, 3, {100, -200, 300}},
      {8, 6, 0, {}},
      {0, 2, 0, {}},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> out(10, 7);
    EXPECT_EQ(convert_to_stereo(out.data(), bytes, c.byte_count, c.channels), c.result)
        << c.byte_count << " bytes, " << c.channels << " channels";
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i], i < c.written.size() ? c.written[i] : 7) << "value " << i;
    }
  }
}

struct ShapeCase {
  const char* name;
  int32_t two_players, cooperative, muted1, muted2, wah1, wah2, divider1, divider2;
  MixShape shape;
};

const ShapeCase SHAPE_CASES[] = {
    {"single plain", 0, 0, 0, 0, 0, 0, 1, 1, {{1, 1, 1}, {0, 0, 0}}},
    {"single third track follows divider 2", 0, 0, 0, 0, 0, 0, 0, 1, {{0, 1, 1}, {0, 0, 0}}},
    {"dividers keep their lowest bit", 0, 0, 0, 0, 0, 0, 3, 2, {{1, 0, 0}, {0, 0, 0}}},
    {"single muted", 0, 0, 1, 0, 0, 0, 0, 1, {{16, 1, 1}, {0, 0, 0}}},
    {"single whammy", 0, 0, 0, 0, 100, 0, 0, 1, {{0, 1, 1}, {99, 0, 0}}},
    {"single full whammy", 0, 0, 0, 0, 127, 0, 0, 1, {{0, 1, 1}, {126, 0, 0}}},
    {"two players: third track follows divider 1", 1, 0, 0, 0, 0, 0, 0, 1, {{0, 1, 0}, {0, 0, 0}}},
    {"battle: one miss keeps the shared part", 1, 0, 1, 0, 0, 0, 0, 1, {{0, 1, 0}, {0, 0, 0}}},
    {"battle: the other's miss too", 1, 0, 0, 1, 0, 0, 0, 1, {{0, 1, 0}, {0, 0, 0}}},
    {"battle: both missed", 1, 0, 1, 1, 0, 0, 0, 1, {{16, 1, 0}, {0, 0, 0}}},
    {"battle: the larger whammy bends", 1, 0, 0, 0, 50, 100, 0, 1, {{0, 1, 0}, {99, 0, 0}}},
    {"coop: player 1 mutes track 1", 1, 1, 1, 0, 0, 0, 0, 1, {{16, 1, 0}, {0, 0, 0}}},
    {"coop: player 2 mutes track 3", 1, 1, 0, 1, 0, 0, 0, 1, {{0, 1, 16}, {0, 0, 0}}},
    {"coop: each bends their own part", 1, 1, 0, 0, 50, 100, 0, 1, {{0, 1, 0}, {49, 0, 99}}},
};

TEST(MixShape, FollowsDividersMutingAndWhammyOfEachPlayStyle) {
  for (const ShapeCase& c : SHAPE_CASES) {
    session.two_players = c.two_players;
    session.cooperative = c.cooperative;
    players[0].guitar_muted = c.muted1;
    players[1].guitar_muted = c.muted2;
    wah_level[0] = c.wah1;
    wah_level[1] = c.wah2;
    settings.track1_volume_divider = c.divider1;
    settings.track2_volume_divider = c.divider2;
    MixShape got = mix_shape();
    for (int t = 0; t < TRACK_COUNT; ++t) {
      EXPECT_EQ(got.shift[t], c.shape.shift[t]) << c.name << ": shift of track " << t + 1;
      EXPECT_EQ(got.whammy[t], c.shape.whammy[t]) << c.name << ": whammy of track " << t + 1;
    }
  }
  session.two_players = 0;
  session.cooperative = 0;
}

// Dividers of 7 or 255 come from a settings file: the settings keep only their lowest bit,
// so what the sound options show and the save holds is what plays.
TEST(MixShape, CutsTheSettingsDividersToTheirLowestBit) {
  session.two_players = 0;
  session.cooperative = 0;
  players[0].guitar_muted = players[1].guitar_muted = 0;
  struct Case {
    int32_t stored1, stored2, cut1, cut2;
  } cases[] = {{7, 255, 1, 1}, {254, 6, 0, 0}, {1, 0, 1, 0}};
  for (const Case& c : cases) {
    settings.track1_volume_divider = c.stored1;
    settings.track2_volume_divider = c.stored2;
    const MixShape got = mix_shape();
    EXPECT_EQ(settings.track1_volume_divider.load(), c.cut1) << c.stored1;
    EXPECT_EQ(settings.track2_volume_divider.load(), c.cut2) << c.stored2;
    EXPECT_EQ(got.shift[0], c.cut1);
    EXPECT_EQ(got.shift[1], c.cut2);
  }
}

TEST(MixSamples, ShiftsBoostsSumsAndClamps) {
  const int16_t t1[] = {1000, 20000, -20000, -3, 256};
  const int16_t t2[] = {1000, 20000, -20000, 0, 0};
  const int16_t t3[] = {400, 0, -20000, 0, 256};
  struct Case {
    MixShape shape;
    std::vector<int16_t> out;
  } cases[] = {
      {{{0, 1, 1}, {0, 0, 0}}, {1700, 30000, -32768, -3, 384}},
      {{{0, 1, 1}, {99, 0, 0}}, {2086, 32767, -32768, -5, 483}},  // t1 + t1 * 99 >> 8
      {{{16, 1, 16}, {0, 0, 0}}, {500, 10000, -10002, -1, 0}},   // silent, but for the sign
      {{{0, 0, 0}, {0, 0, 128}}, {2600, 32767, -32768, -3, 640}},
  };
  for (const Case& c : cases) {
    int16_t out[5];
    mix_samples(out, t1, t2, t3, 5, c.shape);
    EXPECT_EQ(std::vector<int16_t>(out, out + 5), c.out);
  }
}

// Each effect index gets a sample of its own length, so a voice's frame count tells which
// effect started at which rate: frames = 44100 * length / rate.
class EffectRequests : public ::testing::Test {
 protected:
  int8_t samples[11][1100] = {};
  void SetUp() override {
    for (int32_t i = 0; i <= 10; ++i) {
      for (int8_t& s : samples[i]) s = 40;
      register_effect(i, samples[i], length(i));
    }
    prepare_audio(44100, 2);
    reset_effect_voices();
    settings.effects_volume = 100;
    sfx_requests = 0;
    miss_sound = MISS_SOUND_IDLE;
    crowd_cheer_ms = crowd_excite_ms = crowd_boo_ms = 0;
  }
  void TearDown() override { reset_effect_voices(); }
  static int32_t length(int32_t effect) { return 100 * (effect + 1); }
  static int32_t frames(int32_t effect, int32_t rate) { return 44100 * length(effect) / rate; }
  // (frames, delay) of every busy voice, in voice order.
  static std::vector<std::pair<int32_t, int32_t>> voices() {
    std::vector<std::pair<int32_t, int32_t>> v;
    for (const EffectVoice& e : effect_voices) {
      if (e.remaining_frames > 0) v.push_back({e.remaining_frames.load(), e.delay_frames.load()});
    }
    return v;
  }
};

TEST_F(EffectRequests, EachRequestStartsItsSoundsAndIsAnswered) {
  struct Case {
    const char* name;
    int32_t sfx, miss, cheer, excite, boo;
    std::vector<std::pair<int32_t, int32_t>> voices;
    int32_t sfx_after, miss_after, cheer_after, excite_after, boo_after;
  } cases[] = {
      {"note missed", SFX_NOTE_MISSED, 0x80, 0, 0, 0, {{frames(4, 44100), 0}}, 0, 0x80, 0, 0, 0},
      {"bad strum 1", 0, 1, 0, 0, 0, {{frames(1, 44100), 0}}, 0, 0x82, 0, 0, 0},
      {"bad strum 2 wraps", 0, 2, 0, 0, 0, {{frames(2, 44100), 0}}, 0, 0x80, 0, 0, 0},
      {"countdown", SFX_COUNTDOWN, 0x80, 0, 0, 0, {{frames(6, 22050), 0}}, 0, 0x80, 0, 0, 0},
      {"multiplier up", SFX_MULTIPLIER_UP, 0x80, 0, 0, 0,
       {{frames(6, 5512), 0}, {frames(6, 4500), 11025}}, 0, 0x80, 0, 0, 0},
      {"bonus tick asks the cheer", SFX_BONUS_TICK, 0x80, 0, 0, 0,
       {{frames(7, 14000), 0}, {frames(8, 8000), 0}, {frames(8, 8000), 22050}}, 0, 0x80, 3999, 0, 0},
      {"bonus tick during a boo", SFX_BONUS_TICK, 0x80, 0, 0, 500, {{frames(7, 14000), 0}}, 0, 0x80, 0, 0, 500},
      {"song-end cheer", 0, 0x80, CROWD_END_CHEER, 0, 0,
       {{frames(8, 8000), 0}, {frames(8, 8000), 22050}}, 0, 0x80, 65535, 0, 0},
      {"excited crowd", 0, 0x80, 0, CROWD_REQUEST, 0, {{frames(9, 8000), 0}}, 0, 0x80, 0, 17900, 0},
      {"boo", 0, 0x80, 0, 0, CROWD_REQUEST, {{frames(10, 8000), 0}, {frames(10, 8000), 882}}, 0, 0x80, 0, 0, 10499},
      {"a cheer already playing", 0, 0x80, 2000, 0, 0, {}, 0, 0x80, 2000, 0, 0},
  };
  for (const Case& c : cases) {
    reset_effect_voices();
    sfx_requests = c.sfx;
    miss_sound = c.miss;
    crowd_cheer_ms = c.cheer;
    crowd_excite_ms = c.excite;
    crowd_boo_ms = c.boo;
    serve_effect_requests();
    EXPECT_EQ(voices(), c.voices) << c.name;
    EXPECT_EQ(sfx_requests.load(), c.sfx_after) << c.name;
    EXPECT_EQ(miss_sound.load(), c.miss_after) << c.name;
    EXPECT_EQ(crowd_cheer_ms.load(), c.cheer_after) << c.name;
    EXPECT_EQ(crowd_excite_ms.load(), c.excite_after) << c.name;
    EXPECT_EQ(crowd_boo_ms.load(), c.boo_after) << c.name;
  }
}

}  // namespace

namespace {

TEST(PrimeDecoders, LeavesEveryStreamSlotEmptyInMemoryMode) {
  stream_mode = STREAM_STREAMING;
  prime_decoders();
  EXPECT_EQ(stream_mode.load(), STREAM_MEMORY);
  for (const TrackStream& s : track_streams) {
    EXPECT_EQ(s.buffer, nullptr);
    EXPECT_EQ(s.length.load(), 0);
  }
}

}  // namespace

namespace {

// The three-fret level plays the part's medium chart, else hard, else expert, else easy, and
// reads notes.mid once: a missing file reports its failure once.
TEST(PrepareSong, ThreeKeysPicksTheChartFromOneRead) {
  struct Case {
    std::vector<uint8_t> base_notes;  // one note at each of these note numbers
    int32_t want_fret_row;            // row of the chosen difficulty's note
  } cases[] = {
      {{60, 72, 84, 96}, 60},  // medium present: at 1 s
      {{60, 84, 96}, 70},      // hard next: at 2 s
      {{60, 96}, 80},          // expert next: at 3 s
      {{60}, 50},              // easy last: at 0 s
  };
  TempFolder temp;
  std::string folder = temp.folder();
  for (const Case& c : cases) {
    MidiEvents notes;
    for (uint8_t n : c.base_notes) {
      // 1000 ticks per second at division 500 and the default tempo; each level its own time.
      uint32_t second = n == 60 ? 0 : n == 72 ? 1 : n == 84 ? 2 : 3;
      put_note(notes, 1000 * second, n, 100);
    }
    ASSERT_TRUE(write_bytes(temp.file("notes.mid"), midi_file(500, {notes})));
    ASSERT_EQ(prepare_song({folder.c_str(), 0, DIFFICULTY_THREE_KEYS, 4}), 0);
    EXPECT_EQ(session.three_key.load(), 1);
    EXPECT_EQ(row_cell(charts[0].rows[c.want_fret_row], 0), CELL_STRUM_HEAD)
        << "first note " << int(c.base_notes.back());
    EXPECT_EQ(players[0].notes_total.load(), 1);
  }

  std::remove(temp.file("notes.mid").c_str());
  testing::internal::CaptureStdout();
  EXPECT_EQ(prepare_song({folder.c_str(), 0, DIFFICULTY_THREE_KEYS, 4}), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "MIDI: open fail\n");
}

// The chart named by the choice (the song selection's, or an online start message's chart
// byte) is loaded whatever the level; an empty one is told apart from a file that reads.
TEST(PrepareSong, LoadsTheChartTheChoiceNamesAndTellsAnEmptyOne) {
  TempFolder temp;
  const std::string folder = temp.folder();
  MidiEvents notes;
  put_note(notes, 1000, 72, 100);  // MEDIUM at 1 s
  put_note(notes, 2000, 84, 100);  // HARD at 2 s
  put_note(notes, 2500, 85, 100);
  ASSERT_TRUE(write_bytes(temp.file("notes.mid"), midi_file(500, {notes})));
  struct Case {
    int32_t difficulty, chart, result, notes;
  } cases[] = {
      {DIFFICULTY_THREE_KEYS, CHART_OF_LEVEL, 0, 1},    // the level's rule: MEDIUM
      {DIFFICULTY_THREE_KEYS, MIDI_HARD, 0, 2},         // the chart byte wins
      {DIFFICULTY_EASY, MIDI_HARD, 0, 2},
      {DIFFICULTY_HARD, MIDI_EXPERT, PREPARE_NO_NOTES, 0},
      {DIFFICULTY_EASY, CHART_OF_LEVEL, PREPARE_NO_NOTES, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prepare_song({folder.c_str(), 0, c.difficulty, 4, c.chart}), c.result) << c.chart;
    EXPECT_EQ(players[0].notes_total.load(), c.notes) << c.chart;
    EXPECT_EQ(session.difficulty.load(), c.difficulty);
  }
}

}  // namespace
