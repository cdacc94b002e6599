// Start-up in creation order, the "Loading..." screen and shutdown in reverse.
#include "program/startup.h"

#include <SDL/SDL.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "assets/builtin_assets.h"
#include "audio/audio_device.h"
#include "audio/mixer.h"
#include "audio/track_stream.h"
#include "core/events.h"
#include "core/frame_clock.h"
#include "core/game_state.h"
#include "core/play_sync.h"
#include "frontend/modal_frame.h"
#include "frontend/title_screen.h"
#include "frontend/window_size.h"
#include "input/input_source.h"
#include "library/options_file.h"
#include "online/online_game.h"
#include "platform/os_timer.h"
#include "program/frame_tick.h"
#include "program/song_worker.h"
#include "render/frame_script.h"
#include "render/images.h"
#include "render/projection.h"
#include "render/text.h"

int32_t startup_stage = 0;

namespace {

// Audio, video and joystick. The frame clock runs on our own timer (platform/os_timer.h):
// SDL's timer thread would wake every millisecond.
constexpr uint32_t SDL_INIT_GAME = 0x230;
constexpr int WORKER_STACK_BYTES = 1048576;
// Longest wait of shutdown for each of the two threads (both end within a few ms otherwise).
// Both only ever open regular files, so no open waits; a read that hangs all the same (a
// stalled network mount) costs this much, and then the process ends around it.
constexpr DWORD SHUTDOWN_THREAD_WAIT_MS = 1000;

HANDLE worker_thread = nullptr;
std::thread::id main_thread_id;  // set once by start_program

int accept_every_event(const SDL_Event*) { return 1; }

}  // namespace

void write_run_counters() {
  const char* path = std::getenv("STRUMDECK_COUNTERS_FILE");
  if (!path || !*path) return;
  // Written beside and renamed over, so that a reader never sees half a file.
  const std::string partial = std::string(path) + ".partial";
  std::FILE* file = std::fopen(partial.c_str(), "w");
  if (!file) return;
  std::fprintf(file, "ticks_served %d\nticks_lost %d\naudio_underruns %d\n", ticks_served.load(),
               ticks_lost.load(), audio_underruns.load());
  if (std::fclose(file) == 0) std::rename(partial.c_str(), path);
}

void draw_loading_screen() {
  set_depth_test(0);
  clear_background(0xFF000000);
  set_depth_test(0);
  set_smooth_shading(1);
  text_size = 1;
  text_colour = 0xFFFFFFFF;
  text_cursor_x = 160;
  text_cursor_y = (VIRTUAL_HEIGHT - 32) / 2;
  text_printf("Loading...");
  text_size = 2;
  flush_batch();
}

void show_loading_screen() {
  draw_loading_screen();
  end_frame();
}

void start_program() {
  main_thread_id = std::this_thread::get_id();
  load_background_bitmap();
  load_neck_bitmap();
  reset_effect_voices();
  register_builtin_effects();

  SDL_Init(SDL_INIT_GAME);
  std::atexit(shutdown_program);
  startup_stage = 1;
  install_quit_signals();

  open_joysticks();
  SDL_EnableKeyRepeat(0, 0);
  load_options_file();
  window_size_now = launch_window_size >= 0 ? launch_window_size : more_settings.window_size;

  set_video_mode();
  startup_stage = 2;

  set_song_running(0);
  SDL_SetEventFilter(accept_every_event);

  event_lock = CreateSemaphore(1, 1);
  loader_start = CreateSemaphore(0, 1);
  frame_tick = CreateSemaphore(0, 1);
  worker_thread = CreateThread(WORKER_STACK_BYTES, song_worker, nullptr);
  if (!event_lock || !loader_start || !frame_tick || !worker_thread) std::exit(1);
  startup_stage = 6;

  if (start_stream_reader() != 0) std::exit(1);
  startup_stage = 7;

  frame_script_active();  // decided before the timer thread reads it
  if (set_periodic_timer(FRAME_INTERVAL_MS, frame_clock_tick) != 0) std::exit(1);
  startup_stage = 8;

  audio_buffer_samples = 8192;
  open_audio(44100, 2);
  build_frontend_textures(0);
  show_title();
  close_audio();
}

void shutdown_program() {
  if (std::this_thread::get_id() != main_thread_id) {
    // A fatal exit on another thread (the worker cannot open the device at the song's rate).
    // The main thread still runs and owns the window, the threads and the semaphores it may be
    // waiting on: tearing them down here would wait on this very thread or pull them from under
    // the main thread, so only the timer stops before the process ends.
    if (startup_stage > 7) set_periodic_timer(0, nullptr);
    std::puts("End Of Program");
    std::fflush(stdout);
    return;
  }
  std::free(custom_background);
  std::free(custom_neck);
  custom_background = custom_neck = nullptr;
  net_shutdown();
  reset_effect_voices();
  if (startup_stage > 7) set_periodic_timer(0, nullptr);
  if (startup_stage > 1) renderer_shutdown();
  release_window_icon();

  session.worker_alive = 0;
  wake_song_worker();
  if (loader_start) ReleaseSemaphore(loader_start, 1);
  bool threads_ended = stop_stream_reader(SHUTDOWN_THREAD_WAIT_MS);
  if (worker_thread) {
    if (WaitForSingleObject(worker_thread, SHUTDOWN_THREAD_WAIT_MS) == WAIT_OBJECT_0) {
      CloseHandle(worker_thread);
      worker_thread = nullptr;
    } else {
      threads_ended = false;
    }
  }
  // A thread still inside a read may yet use the semaphores or the audio device: they are left
  // to the process's end.
  if (threads_ended) {
    for (HANDLE* s : {&loader_start, &frame_tick, &event_lock}) {
      if (*s) CloseHandle(*s);
      *s = nullptr;
    }
  }
  close_joysticks();
  if (startup_stage > 0 && threads_ended) SDL_Quit();
  free_trig_tables();
  write_run_counters();
  std::puts("End Of Program");
  std::fflush(stdout);
}
