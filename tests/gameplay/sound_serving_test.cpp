// The sound the players' play asks for, without a device: the mix shape (dividers, muting,
// whammy) for every play style, and the effect requests.
#include <gtest/gtest.h>

#include <vector>

#include "audio/mixer.h"
#include "audio/track_mix.h"
#include "gameplay/play_requests.h"
#include "gameplay/sound_serving.h"
#include "input/controller_words.h"

namespace {

// Each row fills the global session, player and settings state and names the mix that mix_shape()
// must derive from it. The effect tests work the same way: they write request globals, call
// serve_effect_requests() once, then read back the busy voices and what the requests have become.
// All this state outlives a test, so each test sets what it depends on.
struct ShapeCase {
  const char* name;
  int32_t two_players, cooperative, muted1, muted2, wah1, wah2, divider1, divider2;
  // A track's shift is its divider's lowest bit, or 16 when muted. Whammy is one less than the
  // player's level, with 0 staying 0: level 100 gives 99.
  MixShape shape;
};

// In battle both players share track 1, so it is muted only when both have missed, and levels 50
// and 100 bend it by 99. In coop player 1 has track 1 and player 2 track 3, so the same levels
// give 49 and 99.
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
    // Every input is written for every row, so none inherits a mute or whammy from the row before.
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
  // The play style is global, so it goes back to single player for the tests that follow.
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
    // The call itself must write the cut values back: 7 and 255 both become 1, 254 and 6 become 0.
    // The settings are read only after it for that reason.
    const MixShape got = mix_shape();
    EXPECT_EQ(settings.track1_volume_divider.load(), c.cut1) << c.stored1;
    EXPECT_EQ(settings.track2_volume_divider.load(), c.cut2) << c.stored2;
    EXPECT_EQ(got.shift[0], c.cut1);
    EXPECT_EQ(got.shift[1], c.cut2);
  }
}

// Each effect index gets a sample of its own length, so a voice's frame count tells which
// effect started at which rate: frames = 44100 * length / rate.
class EffectRequests : public ::testing::Test {
 protected:
  // The longest effect, index 10, needs all 1100 samples.
  int8_t samples[11][1100] = {};
  void SetUp() override {
    for (int32_t i = 0; i <= 10; ++i) {
      for (int8_t& s : samples[i]) s = 40;
      register_effect(i, samples[i], length(i));
    }
    // The output rate must match the 44100 in frames(), or the expected counts no longer hold.
    prepare_audio(44100, 2);
    reset_effect_voices();
    settings.effects_volume = 100;
    sfx_requests = 0;
    miss_sound = MISS_SOUND_IDLE;
    crowd_cheer_ms = crowd_excite_ms = crowd_boo_ms = 0;
  }
  // Voices are cleared before the fixture and its samples are destroyed, so no later test finds
  // one of these effects busy.
  void TearDown() override { reset_effect_voices(); }
  static int32_t length(int32_t effect) { return 100 * (effect + 1); }
  // The division rounds down: effect 8 at rate 8000 is 44100 * 900 / 8000 = 4961. The largest
  // product, 44100 * 1100, still fits in 32 bits.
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
    // A miss value of 0x80 starts nothing and stays. 1 plays effect 1 and leaves 0x82, while 2
    // plays effect 2 and leaves 0x80.
    int32_t sfx, miss, cheer, excite, boo;
    // Delays are in output frames, so 11025 is a quarter of a second and 22050 half a second.
    std::vector<std::pair<int32_t, int32_t>> voices;
    // A served crowd request turns into a time, such as 17900 for the excited crowd. A time
    // already there, like a cheer of 2000, starts no voice and is left as it was.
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
    // Without this, voices from the row before would still be busy and be counted here.
    reset_effect_voices();
    sfx_requests = c.sfx;
    miss_sound = c.miss;
    crowd_cheer_ms = c.cheer;
    crowd_excite_ms = c.excite;
    crowd_boo_ms = c.boo;
    serve_effect_requests();
    // The comparison includes order, so a pair of sounds must also take its voices in the order
    // listed.
    EXPECT_EQ(voices(), c.voices) << c.name;
    EXPECT_EQ(sfx_requests.load(), c.sfx_after) << c.name;
    EXPECT_EQ(miss_sound.load(), c.miss_after) << c.name;
    EXPECT_EQ(crowd_cheer_ms.load(), c.cheer_after) << c.name;
    EXPECT_EQ(crowd_excite_ms.load(), c.excite_after) << c.name;
    EXPECT_EQ(crowd_boo_ms.load(), c.boo_after) << c.name;
  }
}

}  // namespace
