// Frames that repeat the last one: what is held, when it is drawn, which frames are skipped.
// The stand-in backend logs what it draws and presents.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/frame_repeat.h"

namespace {

// Drives the frame-repeat layer with a small backend whose fill, flush and present write to one
// log, so a test sees what was really drawn. Each drawing function first offers its call to
// hold_call, and a held call leaves no entry until something makes the frame differ from the last
// one. Present then logs only if the frame may not be skipped. The fixtures record a known frame
// and clear the log before each test.
std::vector<std::string> drawn;
bool replacing = false;  // a kept image stands for the held calls being drawn

void fill(int colour, float x) {
  // The function passes itself, so a held call can be made later with the same arguments; it then
  // comes through here again, is not held and reaches the log.
  if (hold_call<fill>(colour, x)) return;
  // signbit tells -0.0f from 0.0f, which compare equal.
  const std::string text = "fill " + std::to_string(colour) + (std::signbit(x) ? " minus" : "");
  drawn.push_back(replacing ? "(" + text + ")" : text);
}

void flush() {
  if (hold_call<flush>()) return;
  drawn.push_back("flush");
}

void present() {
  if (!skip_repeated_present()) drawn.push_back("present");
}

void fills(const std::vector<int>& colours) {
  for (int colour : colours) fill(colour, 0.0f);
}

// Draws and presents one frame of fills.
void frame(const std::vector<int>& colours) {
  fills(colours);
  present();
}

using Log = std::vector<std::string>;

class FrameRepeat : public ::testing::Test {
 protected:
  void SetUp() override {
    // The frame in which the last one is forgotten is not recorded itself, so present ends it
    // first; fills 1 and 2 then become the frame that the tests repeat.
    redraw_next_frame();
    present();
    frame({1, 2});
    drawn.clear();
  }
};

TEST_F(FrameRepeat, ARepeatedFrameIsNeitherDrawnNorPresented) {
  frame({1, 2});
  frame({1, 2});
  EXPECT_EQ(drawn, Log{});
}

TEST_F(FrameRepeat, TheFirstDifferentCallDrawsTheHeldOnesBeforeIt) {
  fills({1});
  EXPECT_EQ(drawn, Log{});
  fill(2, -0.0f);  // the same value in other bytes
  EXPECT_EQ(drawn, (Log{"fill 1", "fill 2 minus"}));
  flush();
  present();
  EXPECT_EQ(drawn, (Log{"fill 1", "fill 2 minus", "flush", "present"}));
  drawn.clear();
  // Had drawing the held fill 1 recorded it a second time, this same sequence would no longer
  // match.
  fills({1});
  fill(2, -0.0f);
  flush();
  present();
  EXPECT_EQ(drawn, Log{}) << "the drawn frame was recorded once, as it was called";
}

TEST_F(FrameRepeat, AFrameThatStopsEarlyOrGoesOnIsDrawn) {
  // Fill 1 matches and is held, but present comes where the last frame had fill 2, so the frame is
  // drawn after all.
  frame({1});
  EXPECT_EQ(drawn, (Log{"fill 1", "present"}));
  drawn.clear();
  frame({1, 2});
  EXPECT_EQ(drawn, (Log{"fill 1", "fill 2", "present"}));
}

TEST_F(FrameRepeat, AnUploadDrawsTheHeldCallsAndItsFrameDoesNotRepeat) {
  fills({1});
  // The held fill has to be drawn with the textures as they were before the upload.
  note_texture_upload();
  EXPECT_EQ(drawn, Log{"fill 1"});
  fills({2});
  present();
  EXPECT_EQ(drawn, (Log{"fill 1", "fill 2", "present"}));
  drawn.clear();
  frame({1, 2});
  EXPECT_EQ(drawn, (Log{"fill 1", "fill 2", "present"})) << "the textures changed since";
  drawn.clear();
  frame({1, 2});
  EXPECT_EQ(drawn, Log{});
}

TEST_F(FrameRepeat, AFrameReadBackIsDrawnAndPresentedAndMayRepeat) {
  fills({1, 2});
  // Unlike an upload, this leaves the frame recorded, so the next one can repeat it.
  draw_held_calls();
  EXPECT_EQ(drawn, (Log{"fill 1", "fill 2"}));
  present();
  EXPECT_EQ(drawn, (Log{"fill 1", "fill 2", "present"}));
  drawn.clear();
  frame({1, 2});
  EXPECT_EQ(drawn, Log{});
}

TEST_F(FrameRepeat, ForgettingTheLastFrameDrawsTheNextOneWhole) {
  redraw_next_frame();
  frame({1, 2});
  EXPECT_EQ(drawn, (Log{"fill 1", "fill 2", "present"}));
}

TEST_F(FrameRepeat, OneRepeatASecondIsDrawnAnyway) {
  int drawn_frames = 0;
  for (int i = 0; i < 100; ++i) {
    drawn.clear();
    frame({1, 2});
    if (!drawn.empty()) {
      EXPECT_EQ(drawn, (Log{"fill 1", "fill 2", "present"}));
      // Frames 0 to 48 are skipped and 49 is drawn, then 50 to 98 are skipped and 99 is drawn.
      EXPECT_EQ(i % 50, 49);
      ++drawn_frames;
    }
  }
  EXPECT_EQ(drawn_frames, 2);
}

// A backend keeping an image at each mark: held fills the image stands for are applied in
// parentheses, drawing nothing.

void mark() {
  if (hold_call<mark>()) return;
  // Takes no image when one already exists, as when a held mark is called later, or when the
  // current frame is not being recorded and so has no offset to tie it to.
  if (frame_image_offset() != NO_FRAME_OFFSET || frame_call_offset() == NO_FRAME_OFFSET) return;
  note_frame_image(frame_call_offset());
  drawn.push_back("image taken");
}

class FrameImage : public FrameRepeat {
 protected:
  void SetUp() override {
    set_frame_image_hooks({[] { replacing = true, drawn.push_back("image begin"); },
                           [] { replacing = false, drawn.push_back("image end"); }});
    FrameRepeat::SetUp();
  }
  // The hooks are global and would otherwise stay set for tests that keep no image.
  void TearDown() override { set_frame_image_hooks({nullptr, nullptr}); }

  static void marked_frame(int before, int after) {
    fill(before, 0.0f);
    mark();
    fill(after, 0.0f);
    present();
  }
};

TEST_F(FrameImage, TheImageStandsForTheHeldCallsBeforeItWhileFramesRepeatThem) {
  marked_frame(1, 2);
  EXPECT_EQ(drawn, (Log{"fill 1", "image taken", "fill 2", "present"}));
  drawn.clear();
  marked_frame(1, 3);
  EXPECT_EQ(drawn, (Log{"image begin", "(fill 1)", "image end", "fill 3", "present"}));
  drawn.clear();
  marked_frame(1, 3);
  marked_frame(1, 2);
  EXPECT_EQ(drawn, (Log{"image begin", "(fill 1)", "image end", "fill 2", "present"}))
      << "the image outlives a repeated frame";
  drawn.clear();
  marked_frame(4, 2);
  marked_frame(4, 5);
  EXPECT_EQ(drawn, (Log{"fill 4", "image taken", "fill 2", "present", "image begin", "(fill 4)",
                        "image end", "fill 5", "present"}))
      << "a frame that differs before the image takes its own";
}

TEST_F(FrameImage, NoImageOutlivesAnUploadOrAForgottenFrame) {
  for (void (*forget)() : {note_texture_upload, redraw_next_frame}) {
    // Leaves an image in place, so that there is one for the upload or the forgetting to discard.
    marked_frame(1, 2);
    marked_frame(1, 3);
    forget();
    drawn.clear();
    marked_frame(1, 2);
    EXPECT_EQ(drawn, (Log{"fill 1", "fill 2", "present"})) << "this frame is not recorded";
    drawn.clear();
    marked_frame(1, 3);
    EXPECT_EQ(drawn, (Log{"fill 1", "image taken", "fill 3", "present"}));
  }
}

}  // namespace
