// Note judging, frame by frame on small charts from input records: hits, misses, strums, holds,
// sustains, pause.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "gameplay/judge.h"
#include "gameplay/play_requests.h"
#include "input/controller_words.h"
#include "tests/gameplay/judge_frames.h"

namespace {

constexpr int32_t GUITAR = 0;
constexpr int32_t PAD = 1;
constexpr int32_t KEYBOARD = 2;
constexpr uint32_t B_LATCH = KEY_OVERDRIVER_LATCH;  // the keyboard reports the Overdriver latch on

// The judge frame by frame on input records: each frame's buttons as the player's device reports
// them, the new presses against the frame before, the requests applied, then the frame's view.
class Frames {
 public:
  explicit Frames(int32_t device) : device_(device) {}
  void play(uint32_t buttons, int32_t row, int32_t frac, int32_t level = 0) {
    FrameInput input;
    // A keyboard's latch is a state the input layer reports with every reading.
    uint32_t kept = is_keyboard(device_) ? B_LATCH : 0;
    input.players[0] = {true, device_, buttons & ~(previous_ & ~kept), buttons, 0};
    input.players[1] = {true, GUITAR, 0, 0, 0};  // player 2's joystick reads nothing
    input.audio_level = level;
    input.frac_offset[0] = input.frac_offset[1] = offset_;
    JudgeRequests requests = judge_frame(input);
    press_taken_ = press_taken_ || requests.pad_press_taken[0];
    apply_judge_requests(requests);
    show_position(row, frac);
    previous_ = buttons;
    offset_ = frac - 16;
  }
  bool press_taken() const { return press_taken_; }

 private:
  int32_t device_;
  uint32_t previous_ = 0;
  int32_t offset_ = -16;
  bool press_taken_ = false;
};

// Used both ways: as a note to place before play and as a cell to check after it. The code must
// fit in 3 bits, since place_note shifts it in unmasked and a larger value would spill into the
// next fret.
struct Cell {
  int32_t row;
  int32_t fret;  // 0 = fret 1
  int32_t code;
};

// One play frame: the buttons the judge reads, then the position the frame shows.
struct Step {
  // These are all the buttons held, not a change: hold_buttons sets every binding, so a step of {}
  // releases whatever the step before held.
  uint32_t buttons = 0;
  // The position takes effect one step late. play_frame judges first and moves the view
  // afterwards, so this step's buttons are judged at the previous step's row and frac. In the
  // partly hit chord scenario the third step names row 101 but is still judged at row 100; the
  // fourth is the first one judged at 101.
  int32_t row = 100;
  int32_t frac = 0;
  // Zero leaves the audio level globals alone, so the judge finds no new level in that frame.
  int32_t level = 0;
};

// Player 1 after the last frame. The defaults are an untouched song start.
struct Outcome {
  int32_t score = 0;
  std::array<int32_t, 5> lights{};
  std::array<int32_t, 5> states{};
  uint32_t hold_mask = 0;
  uint32_t dead_mask = 0;
  int32_t sfx = 0;
  bool bad_strum_sound = false;
  int32_t notes_hit = 0;
  int32_t streak = 0;
  int32_t meter = 64;
  int32_t muted = 0;
  int32_t empty_strum = 0;
  int32_t paused = 0;
  int32_t cursor = 0;
  int32_t other_part_off = 0;
  int32_t wah = 0;
  int32_t trail0 = 0;
  bool press_taken = false;      // the Start press that opened the pause was used up
  // Unlike the other fields, cells are checked only where listed; a change anywhere else in the
  // chart goes unnoticed.
  std::vector<Cell> cells = {};  // chart cells after play
};

struct Scenario {
  // Also becomes the last part of the test's name, so it has to be unique and made of letters,
  // digits and underscores only.
  const char* name;
  int32_t device = KEYBOARD;
  bool two_players = false;
  std::vector<Cell> notes = {};  // player 1's chart
  // Shown before the first step without being judged, so it is the position at which the first
  // step's buttons are judged.
  int32_t start_row = 100;  // the first, unjudged frame
  std::vector<Step> steps = {};
  Outcome expect;
};

// At row 100, fraction 0, the window is rows 97-99 and row 96 is passing. Meter 64 gives
// factor 3, so a note is worth 45 and a sustain slot 3.
const Scenario SCENARIOS[] = {
    {.name = "StrumHitAndAbsorbedSecondStrum",
     .notes = {{98, 0, CELL_STRUM_HEAD}},
     .steps = {{B_F1}, {B_F1 | B_PICK}, {B_F1}, {B_F1 | B_PICK}},
     .expect = {.score = 45, .lights = {5}, .states = {1}, .notes_hit = 1, .streak = 1,
                .meter = 65, .cells = {{98, 0, CELL_PLAYED}}}},
    {.name = "SecondPendingFretBecomesBadStrumInHoldPass",
     .notes = {{98, 0, CELL_STRUM_HEAD}},
     .steps = {{B_F1 | B_F2}, {B_F1 | B_F2 | B_PICK}},
     .expect = {.score = 45, .states = {1, 1}, .dead_mask = 0x1F, .bad_strum_sound = true,
                .notes_hit = 1, .meter = 61, .muted = 1, .cells = {{98, 0, CELL_PLAYED}}}},
    {.name = "OneStrumTakesOneHeadPerSlot",
     .notes = {{97, 0, CELL_STRUM_HEAD}, {98, 0, CELL_STRUM_HEAD}},
     .steps = {{B_F1 | B_PICK}},
     .expect = {.score = 90, .lights = {7}, .states = {1}, .notes_hit = 2, .streak = 2,
                .meter = 66, .cells = {{97, 0, CELL_PLAYED}, {98, 0, CELL_PLAYED}}}},
    // With one slot, fret 1's empty slot is the one the hold pass passes over.
    {.name = "OneSlotFretOneStrumStaysPending",
     .steps = {{0, 100, 8}, {B_F1 | B_PICK, 100, 8}},
     .expect = {.states = {3}}},
    {.name = "OneSlotSecondFretStrumIsBadAtOnce",
     .steps = {{0, 100, 8}, {B_F2 | B_PICK, 100, 8}},
     .expect = {.states = {0, 1}, .dead_mask = 0x1F, .bad_strum_sound = true, .meter = 60,
                .muted = 1}},
    {.name = "StrumWaitsForFretPressedTwoFramesLater",
     .notes = {{98, 0, CELL_STRUM_HEAD}},
     .steps = {{B_PICK}, {}, {B_F1}},
     .expect = {.score = 45, .lights = {7}, .states = {1}, .notes_hit = 1, .streak = 1,
                .meter = 65, .cells = {{98, 0, CELL_PLAYED}}}},
    {.name = "StrumWithoutFretWaitsThreeMoreFrames",
     .steps = {{B_PICK}, {}, {}, {}},
     .expect = {.empty_strum = 4}},
    {.name = "StrumWithoutFretIsBadOnFourthFrameAfter",
     .steps = {{B_PICK}, {}, {}, {}, {}},
     .expect = {.dead_mask = 0x1F, .bad_strum_sound = true, .meter = 60, .muted = 1}},
    {.name = "PartlyHitChordPassingCountsOneMissAndIsErased",
     .notes = {{97, 0, CELL_STRUM_HEAD}, {97, 1, CELL_STRUM_HEAD}, {97, 2, CELL_STRUM_HEAD}},
     .steps = {{B_F2}, {B_F2 | B_PICK}, {B_F2, 101}, {B_F2, 101}, {B_F2, 101}},
     .expect = {.score = 45, .states = {0, 1}, .dead_mask = 0x01, .sfx = SFX_NOTE_MISSED,
                .notes_hit = 1, .meter = 61, .muted = 1,
                .cells = {{97, 0, CELL_EMPTY}, {97, 1, CELL_EMPTY}, {97, 2, CELL_EMPTY}}}},
    {.name = "HoldHitsWithoutStrumKeepLightsOfHeldHoldFrets",
     .notes = {{98, 0, CELL_HOLD_HEAD}, {98, 2, CELL_HOLD_HEAD}},
     .steps = {{B_F1 | B_F3}, {B_F1}},
     // A released fret meeting its played head counts as held for the rest of the frame.
     .expect = {.score = 96, .lights = {6}, .states = {1, 0, 1}, .hold_mask = 0x01, .notes_hit = 2,
                .streak = 2, .meter = 66,
                .cells = {{98, 0, CELL_PLAYED}, {98, 2, CELL_PLAYED}}}},
    {.name = "SustainScoresPerSlotAndBreaksOnRepress",
     .notes = {{97, 1, CELL_STRUM_HEAD}, {98, 1, CELL_SUSTAIN}, {99, 1, CELL_SUSTAIN},
               {100, 1, CELL_SUSTAIN}},
     .steps = {{B_F2 | B_PICK}, {B_F2, 100, 8}, {B_F2, 100, 8}, {0, 100, 8}, {B_F2, 100, 8}},
     .expect = {.score = 45 + 6 + 6 + 3, .states = {0, 1}, .dead_mask = 0x1F, .notes_hit = 1,
                .streak = 1, .meter = 65, .cells = {{97, 1, CELL_PLAYED}}}},
    // Fret 3's strum finds nothing: a bad strum, but no second miss in the frame.
    {.name = "MissFrameUsesUpStrummedHeadWithoutScoreAndCountsOneMiss",
     .notes = {{96, 0, CELL_STRUM_HEAD}, {98, 1, CELL_STRUM_HEAD}},
     .steps = {{B_F2 | B_F3 | B_PICK}},
     .expect = {.states = {0, 1, 1}, .dead_mask = 0x1F, .sfx = SFX_NOTE_MISSED,
                .bad_strum_sound = true, .meter = 60, .muted = 1,
                .cells = {{96, 0, CELL_EMPTY}, {98, 1, CELL_PLAYED}}}},
    {.name = "MissFrameHoldHeadOnMissedFretBreaksInstead",
     .notes = {{96, 0, CELL_STRUM_HEAD}, {98, 0, CELL_HOLD_HEAD}},
     .steps = {{B_F1}},
     .expect = {.states = {1}, .dead_mask = 0x1F, .sfx = SFX_NOTE_MISSED, .meter = 60,
                .muted = 1, .cells = {{96, 0, CELL_EMPTY}, {98, 0, CELL_PLAYED}}}},
    {.name = "OverdriverLatchTrailFollowsOutputLevel",
     .steps = {{}, {.buttons = B_OVERDRIVER | B_LATCH, .level = 37}, {.buttons = B_LATCH, .level = 21}},
     .expect = {.wah = 100, .trail0 = 21}},
    {.name = "OverdriverSecondPressEndsLatch",
     .steps = {{}, {.buttons = B_OVERDRIVER | B_LATCH, .level = 37}, {.buttons = B_LATCH, .level = 21},
               {.buttons = B_OVERDRIVER, .level = 9}},
     .expect = {}},
    {.name = "PadPressIsTheStrumOfItsFret",
     .device = PAD,
     .notes = {{98, 0, CELL_STRUM_HEAD}},
     .steps = {{B_F1}, {B_F1}},
     .expect = {.score = 45, .lights = {6}, .states = {1}, .notes_hit = 1, .streak = 1,
                .meter = 65, .cells = {{98, 0, CELL_PLAYED}}}},
    {.name = "GuitarStartWithoutFourFretsDoesNotPause",
     .device = GUITAR,
     .steps = {{B_START}, {}, {B_F1 | B_F2 | B_F3 | B_START}, {}},
     .expect = {}},
    {.name = "GuitarStartWithFretsOneToFourPauses",
     .device = GUITAR,
     .steps = {{B_F1 | B_F2 | B_F3 | B_F4}, {B_F1 | B_F2 | B_F3 | B_F4 | B_START}},
     .expect = {.states = {1, 1, 1, 1}, .paused = 1, .press_taken = true}},
    {.name = "LeadInFretFiveStrumSilencesOtherPart",
     .start_row = 30,
     .steps = {{B_F5 | B_PICK, 30}},
     .expect = {.states = {0, 0, 0, 0, 1}, .other_part_off = 1}},
    {.name = "LeadInFretFiveStrumWithTwoPlayersOnlyUsesUpStrum",
     .two_players = true,
     .start_row = 30,
     .steps = {{B_F5 | B_PICK, 30}},
     .expect = {.states = {0, 0, 0, 0, 1}}},
    {.name = "NothingMovesWhilePausedButTheCursor",
     .notes = {{98, 0, CELL_STRUM_HEAD}, {99, 1, CELL_STRUM_HEAD}},
     .steps = {{B_F1 | B_PICK}, {B_F1 | B_ESC}, {B_F2 | B_DOWN, 103}, {0, 103}},
     .expect = {.score = 45, .lights = {7}, .states = {1}, .notes_hit = 1, .streak = 1,
                .meter = 65, .paused = 1, .cursor = 1,
                .cells = {{98, 0, CELL_PLAYED}, {99, 1, CELL_STRUM_HEAD}}}},
};

// Holds no state of its own: the game state is global and outlives a test, so the test body starts
// by resetting it.
class JudgeScenario : public testing::TestWithParam<Scenario> {};

TEST_P(JudgeScenario, LeavesPlayerAndChartAsExpected) {
  const Scenario& s = GetParam();
  start_clean_song();
  settings.input_device[0] = s.device;
  settings.input_device[1] = GUITAR;
  session.two_players = s.two_players;
  for (const Cell& n : s.notes) place_note(0, n.row, n.fret, n.code);
  show_position(s.start_row, 0);
  Frames frames(s.device);
  for (const Step& step : s.steps) frames.play(step.buttons, step.row, step.frac, step.level);

  const Outcome& e = s.expect;
  const PlayerState& pl = players[0];
  EXPECT_EQ(pl.score, e.score);
  for (int32_t f = 0; f < FRET_BUTTONS; ++f) {
    EXPECT_EQ(pl.fret_light[f], e.lights[f]) << "light of fret " << f + 1;
    EXPECT_EQ(pl.fret_state[f], e.states[f]) << "state of fret " << f + 1;
  }
  EXPECT_EQ(pl.hold_hit_mask, e.hold_mask);
  EXPECT_EQ(pl.dead_mask, e.dead_mask);
  EXPECT_EQ(sfx_requests, e.sfx);
  EXPECT_EQ((miss_sound & MISS_SOUND_IDLE) == 0, e.bad_strum_sound);
  EXPECT_EQ(pl.notes_hit, e.notes_hit);
  EXPECT_EQ(pl.streak, e.streak);
  EXPECT_EQ(pl.rock_meter, e.meter);
  EXPECT_EQ(pl.guitar_muted, e.muted);
  EXPECT_EQ(pl.empty_strum_frames, e.empty_strum);
  EXPECT_EQ(session.paused, e.paused);
  EXPECT_EQ(pause_cursor, e.cursor);
  EXPECT_EQ(other_part_off, e.other_part_off);
  EXPECT_EQ(wah_level[0], e.wah);
  EXPECT_EQ(pl.whammy_trail[0], e.trail0);
  EXPECT_EQ(frames.press_taken(), e.press_taken);
  for (const Cell& c : e.cells) {
    EXPECT_EQ(row_cell(charts[0].rows[c.row], c.fret), c.code) << "row " << c.row << " fret " << c.fret + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Frames, JudgeScenario, testing::ValuesIn(SCENARIOS),
                         [](const testing::TestParamInfo<Scenario>& info) { return info.param.name; });

// The window begins three rows behind the shown row and the passed row lies one further back, so
// row 4 gives rows 1 and 0. The cases step over both chart ends, where one pointer is already null
// while the other is still valid.
TEST(JudgeRows, PointersOnlyInsideChart) {
  start_clean_song();
  struct Case {
    // Null is written as -1 because 0 is a real row, the first one of the chart.
    int32_t row, judge_row, passed_row;  // -1: null
  };
  const Case cases[] = {{2, -1, -1},
                        {3, 0, -1},
                        {4, 1, 0},
                        {CHART_LAST_ROW + 3, CHART_LAST_ROW, CHART_LAST_ROW - 1},
                        {CHART_LAST_ROW + 4, -1, CHART_LAST_ROW},
                        {CHART_LAST_ROW + 5, -1, -1}};
  for (const Case& c : cases) {
    show_position(c.row, 0);
    const PlayerState& pl = players[0];
    // The sign is tested before the address is formed, so &rows[-1] is never evaluated.
    EXPECT_EQ(pl.judge_rows, c.judge_row < 0 ? nullptr : &charts[0].rows[c.judge_row]) << c.row;
    EXPECT_EQ(pl.passed_row, c.passed_row < 0 ? nullptr : &charts[0].rows[c.passed_row]) << c.row;
  }
}

// Beyond the last row lie the half-row bytes; read as a row they would be a phantom chord.
TEST(JudgeRows, WindowStopsAtLastChartRow) {
  start_clean_song();
  place_note(0, CHART_LAST_ROW, 0, CELL_STRUM_HEAD);
  charts[0].half_row[0] = 0xFF;
  charts[0].half_row[1] = 0xFF;
  show_position(CHART_LAST_ROW + 2, 0);
  Frames(KEYBOARD).play(B_F1 | B_PICK, CHART_LAST_ROW + 2, 0);
  EXPECT_EQ(players[0].notes_hit, 1);
  EXPECT_EQ(row_cell(charts[0].rows[CHART_LAST_ROW], 0), CELL_PLAYED);
  EXPECT_EQ(charts[0].half_row[0], 0xFF);
}

// A row the player has played loses its bonus mark when it passes, without counting a miss.
TEST(JudgeRows, PassedRowLosesBonusMark) {
  start_clean_song();
  place_note(0, 97, 0, CELL_PLAYED);
  charts[0].rows[97] |= ROW_BONUS_MARK;
  show_position(100, 0);
  Frames frames(KEYBOARD);
  frames.play(0, 101, 0);
  frames.play(0, 101, 0);
  EXPECT_EQ(charts[0].rows[97], CELL_PLAYED);
  EXPECT_EQ(players[0].guitar_muted, 0);
  EXPECT_EQ(sfx_requests, 0);
}

}  // namespace
