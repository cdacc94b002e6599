// Judging against the song clock with the audio and video offsets and the song's chart delay:
// which chart row a strum at a given song time plays, through the play frame's two positions.
#include <gtest/gtest.h>

#include <string>

#include "core/frame_clock.h"
#include "tests/gameplay/judge_frames.h"

namespace {

constexpr int32_t EARLY_ROW = 100;  // fret 1 heads; at normal speed a row is 100 ms of song
constexpr int32_t LATE_ROW = 104;
constexpr int32_t FRAMES = 650;     // 20 ms each, 13 s: both rows pass the strike line
constexpr int32_t NORMAL_SPEED = 4;
constexpr int32_t MISS = -1;

struct Verdict {
  int32_t row;     // the row the strum played, or MISS
  int32_t misses;  // notes_hit short of the two heads, as the meter shows: passed or bad
};

// A player holding fret 1 throughout strums once, in the frame at song time strum_ms.
Verdict strum_at(int32_t strum_ms, const TimingOffsets& offsets) {
  start_clean_song();
  place_note(0, EARLY_ROW, 0, CELL_STRUM_HEAD);
  place_note(0, LATE_ROW, 0, CELL_STRUM_HEAD);
  show_position(0, 0);
  for (int32_t frame = 0; frame < FRAMES; ++frame) {
    const int32_t time_ms = frame * static_cast<int32_t>(FRAME_INTERVAL_MS);
    FrameInput input;
    const bool strum = time_ms == strum_ms;
    input.players[0] = {true, INPUT_KEYBOARD, strum ? B_F1 | B_PICK : 0, B_F1 | (strum ? B_PICK : 0), 0};
    input.frac_offset[0] = p1_frac_offset;
    apply_judge_requests(judge_frame(input));
    const PlayTiming timing = play_timing(time_ms, NORMAL_SPEED, offsets);
    neck_lead = timing.neck_lead;
    show_position(timing.judged.row, timing.judged.frac);
  }
  neck_lead = 0;
  Verdict v{MISS, 2 - players[0].notes_hit.load()};
  for (int32_t row : {EARLY_ROW, LATE_ROW})
    if (row_cell(charts[0].rows[row], 0) == CELL_PLAYED) v.row = row;
  return v;
}

struct StrumCase {
  const char* name;
  int32_t strum_ms;
  TimingOffsets offsets;  // audio, video, chart delay
  int32_t row;            // the row played, or MISS
};

// With every offset 0 a head at row 100 (10 000 ms of song) takes strums from 10 080 to 10 360
// ms, one at row 104 from 10 500. The audio offset and the chart delay move both windows later
// by their sum; the video offset leaves judging alone.
const StrumCase STRUM_CASES[] = {
    {"NoOffsetsJustEarly", 10060, {0, 0, 0}, MISS},
    {"NoOffsetsFirstFrame", 10080, {0, 0, 0}, EARLY_ROW},
    {"NoOffsetsLastFrame", 10360, {0, 0, 0}, EARLY_ROW},
    {"NoOffsetsJustLate", 10380, {0, 0, 0}, MISS},
    {"NoOffsetsNextHead", 10500, {0, 0, 0}, LATE_ROW},
    {"LateHearingJustEarly", 10180, {120, 0, 0}, MISS},
    {"LateHearingFirstFrame", 10200, {120, 0, 0}, EARLY_ROW},
    {"LateHearingLastFrame", 10480, {120, 0, 0}, EARLY_ROW},
    {"LateHearingJustLate", 10500, {120, 0, 0}, MISS},
    {"LateHearingOnTimeStrumIsEarly", 10080, {120, 0, 0}, MISS},
    {"EarlyHearingFirstFrame", 9980, {-100, 0, 0}, EARLY_ROW},
    {"EarlyHearingJustEarly", 9960, {-100, 0, 0}, MISS},
    {"EarlyHearingJustLate", 10280, {-100, 0, 0}, MISS},
    {"EarlyHearingNextHead", 10400, {-100, 0, 0}, LATE_ROW},
    {"DelayedChartJustEarly", 10260, {0, 0, 200}, MISS},
    {"DelayedChartFirstFrame", 10280, {0, 0, 200}, EARLY_ROW},
    {"DelayedChartLastFrame", 10560, {0, 0, 200}, EARLY_ROW},
    {"DelayedChartJustLate", 10580, {0, 0, 200}, MISS},
    {"NegativeDelayFirstFrame", 10020, {0, 0, -60}, EARLY_ROW},
    {"NegativeDelayJustEarly", 10000, {0, 0, -60}, MISS},
    {"DelayCancelsAudioOffset", 10080, {100, 0, -100}, EARLY_ROW},
    {"DelayCancelsAudioOffsetJustEarly", 10060, {100, 0, -100}, MISS},
    {"VideoOffsetLeavesJudgingFirstFrame", 10080, {0, 250, 0}, EARLY_ROW},
    {"VideoOffsetLeavesJudgingJustLate", 10380, {0, -300, 0}, MISS},
    {"BothOffsetsAtTheirMaximum", 10380, {300, 300, 0}, EARLY_ROW},
    {"BothOffsetsAtTheirMaximumJustEarly", 10360, {300, 300, 0}, MISS},
};

class StrumTiming : public testing::TestWithParam<StrumCase> {};

TEST_P(StrumTiming, PlaysTheRowItFalls) {
  const StrumCase& c = GetParam();
  const Verdict v = strum_at(c.strum_ms, c.offsets);
  EXPECT_EQ(v.row, c.row);
  // A hit leaves the other head passed unplayed; a miss leaves both (and adds a bad strum).
  EXPECT_EQ(v.misses, c.row == MISS ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Table, StrumTiming, testing::ValuesIn(STRUM_CASES),
                         [](const testing::TestParamInfo<StrumCase>& info) { return info.param.name; });

// The neck shows the rows of song time plus the video offset less the audio offset and the
// delay, while the judge's pointers stay at the judged position.
TEST(NeckTiming, NeckLeadsTheJudgedPositionByTheVideoOffset) {
  struct NeckCase {
    TimingOffsets offsets;
    int32_t time_ms;
    int32_t judged_row, neck_row;  // chart row K of each at that time
  };
  // At normal speed a row is 100 ms, and positions are rounded down to 1024 chart units (23 ms).
  const NeckCase cases[] = {
      {{0, 0, 0}, 20000, 199, 199},      {{0, 100, 0}, 20000, 199, 200},
      {{0, -300, 0}, 20000, 199, 196},   {{150, 150, 0}, 20000, 198, 199},
      {{-200, 0, 0}, 20000, 201, 201},   {{0, 0, 500}, 20000, 194, 194},
      {{0, 300, -300}, 20000, 202, 205},
  };
  for (const NeckCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offsets.audio_ms << " " << c.offsets.video_ms << " "
                                    << c.offsets.chart_delay_ms);
    start_clean_song();
    for (int32_t row = 150; row < 260; ++row) charts[0].rows[row] = static_cast<uint16_t>(row);
    const PlayTiming timing = play_timing(c.time_ms, NORMAL_SPEED, c.offsets);
    EXPECT_EQ(timing.judged.row, c.judged_row);
    neck_lead = timing.neck_lead;
    show_position(timing.judged.row, timing.judged.frac);
    EXPECT_EQ(neck_position(0).row, c.neck_row);
    EXPECT_EQ(players[0].view_rows[10], c.neck_row) << "view row 10 is the neck's row K";
    EXPECT_EQ(players[0].judge_rows, &charts[0].rows[c.judged_row - 3]);
    if (c.offsets.video_ms == 0) EXPECT_EQ(timing.neck_lead, 0);
    neck_lead = 0;
  }
}

}  // namespace
