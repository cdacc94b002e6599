// The outer loop: menus, song selection, one song's play, results, and back.
#include <SDL/SDL.h>

#include "core/game_state.h"
#include "core/startup.h"
#include "frontend/main_menu.h"
#include "platform/os_threads.h"

void run_outer_loop() {
  for (;;) {
    set_song_running(0);
    SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
    set_viewport(0, 0, (settings.video_flags & 1) ? 720 : 640, 480);
    clear_screen(0xFF000000);
    present_frame();
    clear_screen(0xFF000000);

    set_depth_test(1);
    session.online_aborted = 0;
    release_all_textures();
    run_main_menu();
  }
}
