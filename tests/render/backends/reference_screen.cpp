// One program per build: opens the window as the game does, draws the reference scene (or, with
// "text" as second argument, the loading screen and a line in each text size), and writes the
// frame it presents as a PPM file (argument: the file; default reference.ppm).
#include <SDL/SDL.h>

#include <cstdio>
#include <cstring>

#include "core/game_state.h"
#include "frontend/window_size.h"
#include "program/startup.h"
#include "render/text.h"
#include "tests/render/backends/frame_image.h"
#include "tests/render/backends/reference_scene.h"

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "reference.ppm";
  if (SDL_Init(SDL_INIT_VIDEO) < 0) {
    std::printf("SDL_Init failed: %s\n", SDL_GetError());
    return 1;
  }
  bool text_screen = argc > 2 && std::strcmp(argv[2], "text") == 0;
  settings.video_flags = text_screen ? 0 : 1;  // the 640 or the 720 x 480 window
  set_video_mode();
  if (text_screen) {
    build_font_texture(0);
    draw_loading_screen();
    draw_text_sizes();
  } else {
    draw_reference_scene((renderer_window_flags() & SDL_OPENGL) != 0);
  }
  flush_batch();

  FrameImage image;
  image.width = text_screen ? VIRTUAL_WIDTH : SCENE_WINDOW_WIDTH;
  image.height = SCENE_WINDOW_HEIGHT;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  int result = renderer_read_frame(image.pixels.data(), image.width, image.height);
  present_frame();
  renderer_shutdown();
  SDL_Quit();
  if (result != 0 || write_ppm(path, image) != 0) {
    std::printf("reference screen: cannot read or write the frame\n");
    return 1;
  }
  return 0;
}
