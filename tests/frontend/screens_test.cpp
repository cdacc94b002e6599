// Front-end screens stepped frame by frame: menu moves, video options, gamma repeat, text
// pages, sound options, the panel's ring and the built-in pages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/main_menu.h"
#include "frontend/page_texts.h"
#include "frontend/panel.h"
#include "frontend/sound_options.h"
#include "frontend/text_page.h"
#include "frontend/video_options.h"
#include "input/controller_reading.h"
#include "render/projection.h"
#include "tests/input/scripted_input_source.h"
#include "tests/render/draw/recording_renderer.h"
#include "tests/support/screen_steps.h"

namespace {

// Drives the main menu, the video and sound options and the text pages by setting scripted keys or
// pad buttons and calling a screen's frame function, then checks the returned step, the screen's
// own fields and the global settings. The scripted input and the settings are globals, so tests
// that run several cases call SetUp again between them. Tests of held buttons call the frame
// function in a loop and note the frames on which a value changed. The last tests check output
// instead: recorded strips, the vertex batch and the text of the built-in pages.
constexpr int32_t NO_KEY = -1;

// Pad buttons bound one to one on joystick 1 (button i = pad bit i).
constexpr int32_t PAD_BUTTON_FRET2 = 1;
constexpr int32_t PAD_BUTTON_PICK_UP = 6;

class Screens : public ::testing::Test {
 protected:
  void SetUp() override { start_screen_test(true); }
};

TEST_F(Screens, MainMenuMovesWrapAroundAndOnlyEscapeEndsTheProgram) {
  // A case uses either a key or a pad button; the unused one holds -1 and its tap is skipped.
  struct Case {
    int32_t start;
    int32_t key;
    int32_t button;
    int32_t expected;
  };
  // The list wraps at both ends: Up on the first item gives ITEM_PROGRAM_EXIT, and Down from there
  // gives the first item again. The last case repeats the first move with the pad's pick, so both
  // inputs must agree.
  for (Case c : {Case{ITEM_SINGLE_PLAYER, SYM_UP, -1, ITEM_PROGRAM_EXIT},
                 Case{ITEM_PROGRAM_EXIT, SYM_DOWN, -1, ITEM_SINGLE_PLAYER},
                 Case{ITEM_GREETS, SYM_DOWN, -1, ITEM_LICENCE},
                 Case{ITEM_SINGLE_PLAYER, NO_KEY, PAD_BUTTON_PICK_UP, ITEM_PROGRAM_EXIT}}) {
    MainMenu menu;
    menu.selected = c.start;
    // Checked on the frames of the tap itself, so a move that also confirmed an item or ended the
    // program fails here.
    auto step = [&] {
      const MainMenuStep s = main_menu_frame(menu);
      EXPECT_FALSE(s.escape);
      EXPECT_EQ(s.item, NO_ITEM);
    };
    if (c.key != NO_KEY) tap_key(c.key, step);
    if (c.button >= 0) tap_button(c.button, step);
    EXPECT_EQ(menu.selected, c.expected) << "from " << c.start;
  }

  MainMenu menu;
  // Fret 2 leaves the text pages, but here it must not end the program. It stays down while Escape
  // is pressed, so the two results differ by the key alone.
  scripted_set_button(0, PAD_BUTTON_FRET2, true);
  EXPECT_FALSE(main_menu_frame(menu).escape);
  scripted_set_key(SYM_ESCAPE, true);
  EXPECT_TRUE(main_menu_frame(menu).escape);
}

TEST_F(Screens, MainMenuConfirmActsOnTheSelectedItem) {
  MainMenu menu;
  menu.selected = ITEM_ONLINE;
  scripted_set_key(SYM_RETURN, true);
  const MainMenuStep s = main_menu_frame(menu);
  EXPECT_EQ(s.item, ITEM_ONLINE);
  EXPECT_FALSE(s.open_video);
}

TEST_F(Screens, VideoOptionsEscapeLeavesAndF2LowersGammaOnlyOnItsRow) {
  struct Case {
    int32_t row;
    int32_t key;
    float gamma;
    VideoStep expected_step;
    float expected_gamma;
  };
  // The same key means different things by row. On the gamma row F2 lowers the value and stays; on
  // row 1 it leaves. Gamma is held within 0.5 and 4.0: F2 at 0.5 and F1 at 4.0 stay on the screen
  // and change nothing.
  for (Case c : {Case{VIDEO_GAMMA_ROW, SYM_ESCAPE, 1.0f, VideoStep::LEAVE, 1.0f},
                 Case{VIDEO_GAMMA_ROW, SYM_F2, 1.0f, VideoStep::STAY, 1.0f - GAMMA_STEP},
                 Case{VIDEO_GAMMA_ROW, SYM_F2, 0.5f, VideoStep::STAY, 0.5f},
                 Case{VIDEO_GAMMA_ROW, SYM_F1, 4.0f, VideoStep::STAY, 4.0f},
                 Case{1, SYM_F2, 1.0f, VideoStep::LEAVE, 1.0f},
                 Case{2, SYM_ESCAPE, 1.0f, VideoStep::LEAVE, 1.0f},
                 Case{3, SYM_RETURN, 1.0f, VideoStep::APPLY_MODE, 1.0f},
                 Case{VIDEO_EXIT_ROW, SYM_F1, 1.0f, VideoStep::LEAVE, 1.0f}}) {
    // The key of the previous case is still down, so the input has to start afresh; gamma is set
    // after this call so that the restart cannot replace it.
    SetUp();
    settings.gamma = c.gamma;
    VideoOptions screen;
    screen.row = c.row;
    scripted_set_key(c.key, true);
    EXPECT_EQ(video_options_frame(screen), c.expected_step) << "row " << c.row << " key " << c.key;
    EXPECT_FLOAT_EQ(settings.gamma, c.expected_gamma) << "row " << c.row << " key " << c.key;
    EXPECT_EQ(screen.row, c.row);
  }
}

TEST_F(Screens, VideoOptionsRowsWrapAround) {
  VideoOptions screen;
  // A new screen starts on row 0, so Up goes to the last row and Down comes back to 0.
  tap_key(SYM_UP, [&] { video_options_frame(screen); });
  EXPECT_EQ(screen.row, VIDEO_EXIT_ROW);
  tap_key(SYM_DOWN, [&] { video_options_frame(screen); });
  EXPECT_EQ(screen.row, 0);
}

// The frames (1 = the press) on which holding a gamma button changed the gamma.
std::vector<int> gamma_change_frames(int32_t symbol, int32_t button, float start, int frames) {
  // The final gamma stays in settings for the caller to check. The button is not released either,
  // so a caller needs SetUp before the next run.
  settings.gamma = start;
  VideoOptions screen;
  screen.row = VIDEO_GAMMA_ROW;
  if (symbol != NO_KEY) scripted_set_key(symbol, true);
  if (button >= 0) scripted_set_button(0, button, true);
  std::vector<int> changed;
  for (int frame = 1; frame <= frames; ++frame) {
    const float before = settings.gamma;
    start_recording();
    EXPECT_EQ(video_options_frame(screen), VideoStep::STAY);
    // Compares the value, not the repeat itself: once gamma sits at a limit, further repeats are
    // not listed.
    if (settings.gamma != before) changed.push_back(frame);
  }
  return changed;
}

TEST_F(Screens, HeldGammaButtonsRepeatAfterASecondThenEvery120Ms) {
  // Counted from 1: the press, then a wait of 50 frames, then a change every 6 frames. With 6
  // frames for 120 ms a frame lasts 20 ms, and 50 of them make the second.
  const std::vector<int> repeat = {1, 51, 57, 63, 69, 75, 81, 87, 93, 99};
  EXPECT_EQ(gamma_change_frames(SYM_RETURN, -1, 1.0f, 100), repeat);
  // Ten changes of 0.025 give 1.0 + 0.25. The sums are rounded at each step, hence the tolerance.
  EXPECT_NEAR(settings.gamma, 1.25f, 1e-4f);

  SetUp();
  EXPECT_EQ(gamma_change_frames(NO_KEY, PAD_BUTTON_FRET2, 2.0f, 100), repeat);
  EXPECT_NEAR(settings.gamma, 1.75f, 1e-4f);

  SetUp();
  // From 3.9 four steps reach 4.0, so the repeats from frame 69 on change nothing and are missing
  // from the list.
  EXPECT_EQ(gamma_change_frames(SYM_F1, -1, 3.9f, 100), (std::vector<int>{1, 51, 57, 63}));
  EXPECT_FLOAT_EQ(settings.gamma, GAMMA_MAX);

  // Releasing starts the count again.
  SetUp();
  settings.gamma = 1.0f;
  VideoOptions screen;
  screen.row = VIDEO_GAMMA_ROW;
  // The key is down on frames 0 to 38, up on 39 and down again from 40. Neither hold lasts the 50
  // frames before a repeat; if the release did not reset the count, a repeat would come at frame
  // 50 and add a third step.
  for (int frame = 0; frame < 60; ++frame) {
    scripted_set_key(SYM_RETURN, frame % 40 != 39);
    video_options_frame(screen);
  }
  EXPECT_NEAR(settings.gamma, 1.0f + 2 * GAMMA_STEP, 1e-4f);  // presses on frames 0 and 40
}

TEST_F(Screens, SoundOptionsVolumesStopAtTheirLimits) {
  struct Case {
    int32_t start;
    int32_t key;
    int32_t expected;
  };
  // The volumes move by 10 and stay within 20 and 100: 95 goes up to 100, 25 down to 20, and a 5
  // from outside the range is brought to 20. Escape on these rows lowers the value as F2 does, so
  // 50 becomes 40.
  for (Case c : {Case{100, SYM_F1, 100}, Case{95, SYM_RETURN, 100}, Case{20, SYM_F2, 20},
                 Case{25, SYM_F2, 20}, Case{5, SYM_F2, 20}, Case{50, SYM_ESCAPE, 40}}) {
    for (int32_t row : {0, 1}) {
      SetUp();
      // Refers to the setting that the row edits, so one set of cases serves both volumes.
      SharedWord& volume = row == 0 ? settings.pcm_volume : settings.effects_volume;
      volume = c.start;
      SoundOptions screen;
      screen.row = row;
      scripted_set_key(c.key, true);
      EXPECT_EQ(sound_options_frame(screen), 0) << "Escape on a value row stays";
      EXPECT_EQ(volume.load(), c.expected) << "row " << row << " from " << c.start;
    }
  }
}

TEST_F(Screens, SoundOptionsDividersAudioLoopAndExit) {
  SoundOptions screen;
  screen.row = 2;
  tap_key(SYM_F1, [&] { sound_options_frame(screen); });
  EXPECT_EQ(settings.track1_volume_divider.load(), 1);
  tap_key(SYM_F2, [&] { sound_options_frame(screen); });
  EXPECT_EQ(settings.track1_volume_divider.load(), 0);

  screen.row = 4;
  settings.audio_loop = 0;
  // Unlike on the divider row, F2 does not lower this value: it takes 0 to 1, and F1 then takes 1
  // to 2.
  tap_key(SYM_F2, [&] { sound_options_frame(screen); });
  EXPECT_EQ(settings.audio_loop, 1);
  tap_key(SYM_F1, [&] { sound_options_frame(screen); });
  EXPECT_EQ(settings.audio_loop, 2);

  // The calibration row after the others: confirm asks for its screen, back does nothing.
  tap_key(SYM_DOWN, [&] { sound_options_frame(screen); });
  EXPECT_EQ(screen.row, SOUND_CALIBRATION_ROW);
  // Set by hand instead of through tap_key, because the step returned by the press frame is what
  // counts.
  scripted_set_key(SYM_F2, true);
  EXPECT_EQ(sound_options_frame(screen), SOUND_STAY);
  scripted_set_key(SYM_F2, false);
  EXPECT_EQ(settings.audio_loop, 2);
  scripted_set_key(SYM_RETURN, true);
  EXPECT_EQ(sound_options_frame(screen), SOUND_CALIBRATE);
  scripted_set_key(SYM_RETURN, false);

  tap_key(SYM_DOWN, [&] { sound_options_frame(screen); });
  EXPECT_EQ(screen.row, SOUND_EXIT_ROW);
  // Escape lowers a value on the volume rows, but on the exit row it leaves the screen.
  scripted_set_key(SYM_ESCAPE, true);
  EXPECT_EQ(sound_options_frame(screen), SOUND_LEAVE);
}

std::string numbered_lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "Line " + std::to_string(i) + "\r\n";
  return text;
}

TEST_F(Screens, TextPageStepsDownOnlyWithAFullPageAndUpByThreeLineFeeds) {
  const std::string text = numbered_lines(30);
  TextPage page;
  // The page gets a pointer and a length, so the string has to outlive it.
  page.text = text.data();
  page.length = static_cast<int32_t>(text.size());
  auto frame = [&] { EXPECT_EQ(text_page_frame(page), 0); };

  tap_key(SYM_UP, frame);
  EXPECT_EQ(page.view_start, 0);

  tap_key(SYM_DOWN, frame);
  const int32_t third_line_feed = static_cast<int32_t>(text.find("Line 3")) - 1;
  EXPECT_EQ(page.view_start, third_line_feed);
  EXPECT_EQ(text[page.view_start], '\n');

  tap_key(SYM_UP, frame);
  // Three line feeds back from 23, counting that one, are 23, 15 and 7; the view then starts at 8,
  // not at the 0 it came from.
  EXPECT_EQ(page.view_start, static_cast<int32_t>(text.find("Line 1")));

  // Nineteen rows do not fill a page, so Down has nothing further to show and the view stays at 0.
  const std::string short_text = numbered_lines(19);
  TextPage short_page;
  short_page.text = short_text.data();
  short_page.length = static_cast<int32_t>(short_text.size());
  tap_key(SYM_DOWN, [&] { text_page_frame(short_page); });
  EXPECT_EQ(short_page.rows_laid_out, 19);
  EXPECT_EQ(short_page.view_start, 0);
}

TEST_F(Screens, TextPageHeldDownStepsAfter25FramesThenEvery5) {
  // Long enough that the view still has a full page below it after the four steps.
  const std::string text = numbered_lines(200);
  TextPage page;
  page.text = text.data();
  page.length = static_cast<int32_t>(text.size());
  scripted_set_key(SYM_DOWN, true);
  std::vector<int> steps;
  for (int frame = 0; frame < 40; ++frame) {
    const int32_t before = page.view_start;
    start_recording();
    text_page_frame(page);
    if (page.view_start != before) steps.push_back(frame);
  }
  // The press on frame 0, a wait of 25 frames, then every 5; the next step would fall on frame 40,
  // just after the loop.
  EXPECT_EQ(steps, (std::vector<int>{0, 25, 30, 35}));
}

TEST_F(Screens, TextPageLeavesOnConfirmBackEscapeAndPadFret2) {
  const std::string text = numbered_lines(3);
  for (int32_t key : {SYM_F1, SYM_RETURN, SYM_F2, SYM_ESCAPE}) {
    SetUp();
    TextPage page;
    page.text = text.data();
    page.length = static_cast<int32_t>(text.size());
    scripted_set_key(key, true);
    EXPECT_EQ(text_page_frame(page), 1) << key;
  }
  TextPage page;
  page.text = text.data();
  page.length = static_cast<int32_t>(text.size());
  scripted_set_button(0, PAD_BUTTON_FRET2, true);
  EXPECT_EQ(text_page_frame(page), 1);
}

// The colours of the glyph strips drawn in text row r of the page.
std::vector<Colour32> row_colours(int row) {
  std::vector<Colour32> colours;
  for (const Call* c : calls_of(Op::STRIP)) {
    const int y = c->vertices[0].y;
    // Rows are 16 pixels high and start at y = 80, so row 1 takes the strips whose first vertex
    // lies from 96 to 111.
    if (y >= 80 + 16 * row && y < 96 + 16 * row) colours.push_back(c->vertices[0].colour);
  }
  return colours;
}

TEST_F(Screens, TextPageHeadingsAreDrawnInTheirColourAndCutRowsStayHidden) {
  // Longer than one row may show; it still counts as one laid out row, with its end hidden.
  const std::string long_row(70, 'x');
  const std::string text = "Plain line\r\n[Heading]\r\nAfter it\r\n" + long_row + "\r\nEnd";
  TextPage page;
  page.text = text.data();
  page.length = static_cast<int32_t>(text.size());
  text_page_frame(page);
  EXPECT_EQ(page.rows_laid_out, 5);

  for (int row : {0, 1, 2, 3, 4}) {
    const std::vector<Colour32> colours = row_colours(row);
    // Without this check a row that drew nothing would pass the colour loop unnoticed.
    ASSERT_FALSE(colours.empty()) << "row " << row;
    const Colour32 expected = row == 1 ? TEXT_HEADING_COLOUR : TEXT_PAGE_COLOUR;
    for (Colour32 c : colours) EXPECT_EQ(c, expected) << "row " << row;
  }
  // The right edge holds for the whole page, the 70 character row included.
  for (const Call* c : calls_of(Op::STRIP)) {
    for (const RecordedVertex& v : c->vertices) EXPECT_LE(v.x, TEXT_PIECE_CHARS * 12);
  }
}

TEST_F(Screens, RingIsOneClosedStripOf33Pairs) {
  batch_count = 0;
  draw_ring(320.0f, 240.0f, 100.0f, 20.0f, 0xFF0000A0);
  // 32 segments need 33 pairs, since the last pair repeats the first to close the ring.
  ASSERT_EQ(batch_count, 66);
  EXPECT_FLOAT_EQ(vertex_batch[64].x, vertex_batch[0].x);
  EXPECT_FLOAT_EQ(vertex_batch[65].y, vertex_batch[1].y);
  // The first pair's outer vertex lies straight below the centre: 240 + 100 + 20.
  EXPECT_FLOAT_EQ(vertex_batch[1].y, 360.0f);
  for (int i = 0; i < 65; ++i) EXPECT_EQ(vertex_batch[i].flags, 0u) << i;
  EXPECT_EQ(vertex_batch[65].flags, VERTEX_LAST);

  // Ten free places cannot hold 66 vertices, so the ring is dropped whole instead of being cut,
  // and the count stays.
  batch_count = VERTEX_BATCH_SIZE - 10;
  draw_ring(0.0f, 0.0f, 1.0f, 1.0f, 0);
  EXPECT_EQ(batch_count, VERTEX_BATCH_SIZE - 10);
  // The batch is global, so it is left empty for the code that draws next.
  batch_count = 0;
}

TEST_F(Screens, BuiltInPagesHaveShortCrLfRowsAndOnlyTheirOwnHeadings) {
  for (PageText page : {greetings_page(), licence_page()}) {
    const std::string text(page.text, static_cast<size_t>(page.length));
    ASSERT_GT(text.size(), 100u);
    size_t start = 0;
    while (start < text.size()) {
      const size_t end = text.find("\r\n", start);
      // Has to stop the test: with npos, end + 2 would wrap to 1 and the loop would start over
      // without end.
      ASSERT_NE(end, std::string::npos) << "every row ends in CR LF";
      const std::string row = text.substr(start, end - start);
      EXPECT_LE(row.size(), static_cast<size_t>(TEXT_PIECE_CHARS)) << row;
      EXPECT_EQ(row.find_first_of("\r\n\t"), std::string::npos) << row;
      // A leading bracket marks a heading, so a bracket further along a row is not allowed.
      if (row.find('[') != std::string::npos) {
        EXPECT_EQ(row.front(), '[') << row;
      }
      start = end + 2;
    }
  }
  const std::string licence(licence_page().text, static_cast<size_t>(licence_page().length));
  // Searching backwards from position 0 can match just at the start, so this tests for a prefix.
  EXPECT_EQ(licence.rfind("[License Agreement]\r\n", 0), 0u);
  EXPECT_NE(licence.find("[Third-party material]\r\n"), std::string::npos);
  EXPECT_NE(licence.find("Bitstream Vera"), std::string::npos);
}

}  // namespace
