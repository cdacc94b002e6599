// Opening the window: the mode table and the fall back from full screen to the 640 x 480 window.
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include "core/game_state.h"
#include "frontend/window_size.h"
#include "render/renderer.h"
#include "tests/support/private_display.h"

namespace {

struct ModeCase {
  const char* screen;     // Xvfb screen of the private display
  int32_t asked_flags;
  int32_t final_flags;
  int width;
};

TEST(VideoMode, ModesAndFullScreenFallback) {
  const ModeCase cases[] = {
      {"1024x768x24", 0, 0, 640},
      {"1024x768x24", 1, 1, 720},
      {"1024x768x24", 7, 0, 640},   // out of range: back to mode 0
      {"1024x768x24", -1, 0, 640},  // a negative word from an old settings file
      {"640x400x24", 3, 0, 640},    // no full-screen mode fits: ends in the 640 x 480 window
      {"640x400x24", 2, 0, 640},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen << " flags " << c.asked_flags);
    ASSERT_TRUE(start_private_display(c.screen));
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    settings.video_flags = c.asked_flags;
    video_ready = 0;
    set_video_mode();
    EXPECT_EQ(settings.video_flags, c.final_flags);
    SDL_Surface* screen = SDL_GetVideoSurface();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->w, c.width);
    EXPECT_EQ(screen->h, 480);
    EXPECT_EQ(video_ready, 1);
    renderer_shutdown();
    SDL_Quit();
    stop_private_display();
  }
}

}  // namespace
