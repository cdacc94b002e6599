// The timing calibration without a window: its rule on strum sequences, the device clock, the
// click music, and whole visits stepped on a simulated clock with scripted keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include "frontend/calibration.h"
#include "library/options_file.h"
#include "tests/support/screen_steps.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int32_t SYM_RIGHT = 275;
constexpr int32_t SYM_LEFT = 276;
constexpr int32_t FRAME_MS = 20, POLL_MS = 2;
constexpr int32_t LATE_MS = 150;

TEST(CalibrationRule, MedianOfTheStrumsWithTheFirstAndTheOutliersDropped) {
  struct Case {
    const char* what;
    std::vector<int32_t> lateness;
    bool measured;
    int32_t offset;
  };
  const std::vector<int32_t> steady(12, 150);
  auto after_four = [](std::vector<int32_t> rest) {
    rest.insert(rest.begin(), {-200, 299, 0, 999});
    return rest;
  };
  const Case cases[] = {
      {"sixteen alike", std::vector<int32_t>(16, 150), true, 150},
      {"the first four wild", after_four(steady), true, 150},
      {"four strums only", {150, 150, 150, 150}, false, 0},
      {"none", {}, false, 0},
      {"one after the first four", after_four({-37}), true, -37},
      // Median 100.5, deviations' median 1.5: 160 is beyond 4.5 and leaves, 98..102 give 100.
      {"an outlier leaves", after_four({100, 102, 98, 101, 99, 160}), true, 100},
      // Median 125, deviations' median 5: both 200s are beyond 15, the rest give 120.
      {"outliers on one side", after_four({120, 120, 120, 130, 200, 200}), true, 120},
      // Nothing beyond 3 deviations: the even count's middle pair, rounded away from zero.
      {"even count, halves round out", after_four({100, 101}), true, 101},
      {"negative halves", after_four({-100, -101}), true, -101},
      // Every value alike but one: no deviation at all, and the odd one leaves.
      {"deviation 0", after_four({80, 80, 80, 80, 81}), true, 80},
      {"late and early mixed", after_four({-20, 10, -10, 0, 20, 5, -5}), true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t offset = 0;
    EXPECT_EQ(calibration_offset(c.lateness.data(), static_cast<int32_t>(c.lateness.size()), &offset), c.measured);
    EXPECT_EQ(offset, c.offset);
  }
}

TEST(CalibrationClock, FollowsTheDeviceAndCarriesOnByAtMostOneBuffer) {
  constexpr int32_t BUFFER = 2048;  // 46.4 ms
  DeviceClock clock;
  EXPECT_EQ(device_clock_ms(clock, 0, BUFFER, 500), 0) << "nothing taken: the wall clock carries nothing";
  EXPECT_EQ(device_clock_ms(clock, 44100, BUFFER, 1000), 1000);
  EXPECT_EQ(device_clock_ms(clock, 44100, BUFFER, 1030), 1030);
  EXPECT_EQ(device_clock_ms(clock, 44100, BUFFER, 1200), 1046) << "a stalled device holds the clock";
  EXPECT_EQ(device_clock_ms(clock, 44100 + BUFFER, BUFFER, 1210), 1046);
  EXPECT_EQ(device_clock_ms(clock, 44100 + BUFFER, BUFFER, 1215), 1051);
}

TEST(CalibrationMusic, ClicksSitOnTheirFramesAtTheMusicVolume) {
  const int8_t click[] = {10, -10, 20, -20, 127, -128};  // three frames
  Calibration c;
  calibration_start(c, 200, 0, 0);
  const uint32_t first_click = (200 + CALIBRATION_LEAD_MS) * CALIBRATION_RATE / 1000;
  const uint32_t beat = CALIBRATION_BEAT_MS * CALIBRATION_RATE / 1000;
  std::vector<int16_t> out(2 * 10, 99);
  calibration_music(c, out.data(), first_click - 5, 10, click, 3, 50);
  const std::vector<int16_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 640, -640, 1280, -1280, 8128, -8192, 0, 0, 0, 0};
  EXPECT_EQ(out, expected);

  // Over a span of several beats, in pieces or whole: the same music, the last click at beat 15.
  const uint32_t span = 16 * beat + 10;
  std::vector<int16_t> whole(2 * span), pieces(2 * span);
  calibration_music(c, whole.data(), first_click - 2, static_cast<int32_t>(span), click, 3, 100);
  for (uint32_t at = 0; at < span; at += 777) {
    const int32_t n = static_cast<int32_t>(std::min<uint32_t>(777, span - at));
    calibration_music(c, pieces.data() + 2 * at, first_click - 2 + at, n, click, 3, 100);
  }
  EXPECT_EQ(whole, pieces);
  int32_t clicks = 0;
  for (uint32_t f = 0; f < span; ++f) clicks += whole[2 * f] == 1280;
  EXPECT_EQ(clicks, CALIBRATION_BEATS);
  EXPECT_EQ(whole[2 * (2 + 15 * beat)], 1280);
}

// A visit stepped as the screen's loop steps it: a frame, then ten polls 2 ms apart, then the
// present; the player's keys are set from the clock before each poll.
class CalibrationVisit : public ::testing::Test {
 protected:
  TempFolder dir;
  std::filesystem::path previous = std::filesystem::current_path();
  Calibration c;
  int32_t now = 0;
  std::function<void(int32_t)> player = [](int32_t) {};

  void SetUp() override {
    std::filesystem::current_path(dir.path);
    start_screen_test(true);
    more_settings = MoreSettings{};
    more_settings.audio_offset_ms = 40;
    more_settings.video_offset_ms = -20;
    calibration_start(c, now, more_settings.audio_offset_ms, more_settings.video_offset_ms);
  }
  void TearDown() override {
    more_settings = MoreSettings{};
    std::filesystem::current_path(previous);
  }

  // One frame; true when the screen was left.
  bool frame() {
    player(now);
    if (calibration_frame(c, now) == CALIBRATION_LEAVE) return true;
    const bool measuring = c.step != CalibrationStep::RESULT;
    for (int32_t poll = 0; poll < FRAME_MS / POLL_MS; ++poll) {
      now += POLL_MS;
      player(now);
      if (measuring && calibration_poll(c, now) == CALIBRATION_LEAVE) return true;
    }
    calibration_presented(c, now);
    return false;
  }
  void frames_until_result() {
    for (int32_t guard = 0; c.step != CalibrationStep::RESULT && guard < 2000; ++guard) ASSERT_FALSE(frame());
    ASSERT_EQ(c.step, CalibrationStep::RESULT);
  }
  void tap(int32_t symbol) {
    scripted_set_key(symbol, true);
    frame();
    scripted_set_key(symbol, false);
    frame();
  }
};

// The player strums (Return, 40 ms down) 150 ms after each click is due and 150 ms after each
// flash is first shown: both offsets read 150; Left held steps the audio offset down by the
// hold repeat, and Accept stores both in the options file.
TEST_F(CalibrationVisit, LateStrumsOnClicksAndFlashesMeasureTheirLateness) {
  std::vector<int32_t> lit_frames;
  player = [this, &lit_frames](int32_t t) {
    std::vector<int32_t> beats;
    for (int32_t k = 0; k < CALIBRATION_BEATS; ++k) {
      if (c.step == CalibrationStep::AUDIO) beats.push_back(calibration_beat_ms(c, k));
      if (c.step == CalibrationStep::VIDEO && c.flash_shown_ms[k] >= 0) beats.push_back(c.flash_shown_ms[k]);
    }
    bool down = false;
    for (int32_t b : beats) down = down || (t >= b + LATE_MS && t < b + LATE_MS + 40);
    scripted_set_key(SYM_RETURN, down);
    if (c.step == CalibrationStep::VIDEO && c.lit_beat >= 0 &&
        (lit_frames.empty() || lit_frames.back() != c.lit_beat))
      lit_frames.push_back(c.lit_beat);
  };
  ASSERT_NO_FATAL_FAILURE(frames_until_result());
  player = [](int32_t) {};
  EXPECT_TRUE(c.audio_measured);
  EXPECT_TRUE(c.video_measured);
  EXPECT_EQ(c.audio_offset_ms, LATE_MS);
  EXPECT_EQ(c.video_offset_ms, LATE_MS);
  EXPECT_EQ(lit_frames.size(), static_cast<size_t>(CALIBRATION_BEATS)) << "each flash shown once";

  // Left held for 31 frames: its press, then frames 25 and 30 of the hold.
  tap(SYM_UP);
  tap(SYM_UP);
  ASSERT_EQ(c.row, ROW_AUDIO_OFFSET);
  scripted_set_key(SYM_LEFT, true);
  for (int i = 0; i < 31; ++i) frame();
  scripted_set_key(SYM_LEFT, false);
  frame();
  EXPECT_EQ(c.audio_offset_ms, LATE_MS - 3);
  tap(SYM_DOWN);
  tap(SYM_RIGHT);
  EXPECT_EQ(c.video_offset_ms, LATE_MS + 1);
  EXPECT_EQ(more_settings.audio_offset_ms, 40) << "nothing stored before Accept";

  tap(SYM_DOWN);
  ASSERT_EQ(c.row, ROW_ACCEPT);
  scripted_set_key(SYM_RETURN, true);
  EXPECT_TRUE(frame());
  EXPECT_EQ(more_settings.audio_offset_ms, LATE_MS - 3);
  EXPECT_EQ(more_settings.video_offset_ms, LATE_MS + 1);
  more_settings = MoreSettings{};
  ASSERT_EQ(load_options_file(), OptionsRead::READ);
  EXPECT_EQ(more_settings.audio_offset_ms, LATE_MS - 3);
  EXPECT_EQ(more_settings.video_offset_ms, LATE_MS + 1);
}

// The strike line is lit on the frames shown inside a flash only, and never in the audio phase.
TEST_F(CalibrationVisit, FlashesLightTheStrikeLineInTheVideoPhaseOnly) {
  auto lit_now = [] {
    const auto rects = calls_of(Op::FILL_RECT);
    return std::any_of(rects.begin(), rects.end(), [](const Call* call) { return call->colour == 0xFFFFFFFF; });
  };
  int32_t lit_in_audio = 0, lit_in_video = 0, lit_drawn_unlit = 0;
  for (int32_t guard = 0; c.step != CalibrationStep::RESULT && guard < 2000; ++guard) {
    start_recording();
    const CalibrationStep step = c.step;
    const int32_t drawn_at = now;
    ASSERT_FALSE(frame());
    if (c.step != step) continue;  // the phase changed inside the frame
    const bool lit = lit_now();
    if (step == CalibrationStep::AUDIO) lit_in_audio += lit;
    if (step == CalibrationStep::VIDEO) lit_in_video += lit;
    if (lit != (calibration_flash_beat(c, drawn_at + FRAME_MS) >= 0)) ++lit_drawn_unlit;
  }
  EXPECT_EQ(lit_in_audio, 0);
  EXPECT_EQ(lit_in_video, CALIBRATION_BEATS * CALIBRATION_FLASH_MS / FRAME_MS);
  EXPECT_EQ(lit_drawn_unlit, 0);
}

// No strums: the stored offsets are shown and kept; Retry measures again; back leaves storing
// nothing, and so does the player's Escape during a phase.
TEST_F(CalibrationVisit, WithoutStrumsTheStoredOffsetsStayAndBackStoresNothing) {
  ASSERT_NO_FATAL_FAILURE(frames_until_result());
  EXPECT_FALSE(c.audio_measured);
  EXPECT_FALSE(c.video_measured);
  EXPECT_EQ(c.audio_offset_ms, 40);
  EXPECT_EQ(c.video_offset_ms, -20);
  tap(SYM_DOWN);
  ASSERT_EQ(c.row, ROW_RETRY);
  scripted_set_key(SYM_F1, true);
  EXPECT_FALSE(frame());
  scripted_set_key(SYM_F1, false);
  EXPECT_EQ(c.step, CalibrationStep::AUDIO);
  EXPECT_EQ(c.phase_start_ms, c.audio_start_ms);
  ASSERT_NO_FATAL_FAILURE(frames_until_result());
  scripted_set_key(SYM_F2, true);
  EXPECT_TRUE(frame());
  scripted_set_key(SYM_F2, false);
  EXPECT_FALSE(std::filesystem::exists(dir.file(OPTIONS_FILE_NAME)));

  calibration_start(c, now, 0, 0);
  frame();
  scripted_set_key(SYM_ESCAPE, true);
  EXPECT_TRUE(frame());
  EXPECT_EQ(more_settings.audio_offset_ms, 40);
  EXPECT_FALSE(std::filesystem::exists(dir.file(OPTIONS_FILE_NAME)));
}

}  // namespace
