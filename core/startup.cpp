// Start-up in creation order, the video mode, the "Loading..." screen and shutdown in reverse.
#include "core/startup.h"

#include <SDL/SDL.h>
#include <SDL/SDL_syswm.h>
#include <cstdio>
#include <cstdlib>

#include "core/events.h"
#include "core/game_state.h"
#include "core/play_sync.h"
#include "input/joysticks.h"

// Brings up SDL, the window, the semaphores and the song worker in a fixed order, and takes them
// down again at exit. startup_stage and the null handles record how far start-up came, so
// shutdown_program can also run after a start-up that stopped halfway. set_video_mode serves both
// the first opening and a later change of mode.
int32_t startup_stage = 0;
int32_t video_ready = 0;
Colour32 play_clear_colour = 0xFF000010;

HANDLE event_lock = nullptr;
HANDLE frame_tick = nullptr;
HANDLE loader_start = nullptr;
SharedWord force_tick{0};

namespace {

constexpr uint32_t SDL_INIT_GAME = 0x231;  // timer, audio, video, joystick
constexpr int WORKER_STACK_BYTES = 1048576;

HANDLE worker_thread = nullptr;

int accept_every_event(const SDL_Event*) { return 1; }

int window_width() { return (settings.video_flags & 1) ? 720 : 640; }

// Modes 0 and 1 are windowed and end the program when they fail; only a full-screen failure
// returns false. That bounds the retry loop in set_video_mode: 2 goes to 3, then to 0. The GL
// attributes have to be set before the SDL_SetVideoMode call they apply to.
bool try_mode(int mode) {
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  int width = (mode & 1) ? 720 : 640;
  uint32_t flags = SDL_HWSURFACE | renderer_window_flags();
  if (mode < 2) {
    if (SDL_SetVideoMode(width, 480, 0, flags)) return true;
    std::puts("SetVideoMode failed!");
    std::exit(1);
  }
  flags |= SDL_FULLSCREEN | SDL_NOFRAME;
  return SDL_SetVideoMode(width, 480, 32, flags) || SDL_SetVideoMode(width, 480, 16, flags);
}

// The worker sleeps on loader_start until a song is requested or the program ends.
DWORD song_worker_thread(void*) {
  while (session.worker_alive.load()) {
    WaitForSingleObject(loader_start, INFINITE);
  }
  return 0;
}

}  // namespace

void set_song_running(int32_t value) { session.song_running = value; }

void set_video_mode() {
  if (video_ready) {
    renderer_shutdown();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_InitSubSystem(SDL_INIT_VIDEO);
  }
  SDL_WM_SetCaption("Strumdeck PC", "Strumdeck PC");
  if (settings.video_flags > 3) settings.video_flags = 0;
  while (!try_mode(settings.video_flags)) settings.video_flags = (settings.video_flags + 1) & 3;

  SDL_ShowCursor(0);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  SDL_GetWMInfo(&info);
  renderer_init();
  set_gamma(settings.gamma);
  set_viewport(0, 0, window_width(), 480);
  clear_screen(0xFF000000);
  video_ready = 1;
}

void show_loading_screen() {
  set_depth_test(0);
  clear_background(0xFF000000);
  set_depth_test(0);
  set_smooth_shading(1);
  SDL_Delay(20);
  poll_one_event();
  present_frame();
}

void start_program() {
  SDL_Init(SDL_INIT_GAME);
  // Registered before the later steps, so a std::exit from any of them still runs the shutdown.
  std::atexit(shutdown_program);
  startup_stage = 1;
  install_quit_signals();

  open_joysticks();
  SDL_EnableKeyRepeat(0, 0);

  set_video_mode();
  startup_stage = 2;

  set_song_running(0);
  SDL_SetEventFilter(accept_every_event);

  event_lock = CreateSemaphore(1, 1);
  loader_start = CreateSemaphore(0, 1);
  frame_tick = CreateSemaphore(0, 1);
  worker_thread = CreateThread(WORKER_STACK_BYTES, song_worker_thread, nullptr);
  if (!event_lock || !loader_start || !frame_tick || !worker_thread) std::exit(1);
  startup_stage = 6;
}

// worker_alive is cleared before the release, so the worker wakes, sees 0 and returns; in the
// other order it could go back to sleep and the wait would never end. The semaphores are closed
// only after the worker has been joined, since it waits on one of them.
void shutdown_program() {
  if (startup_stage > 1) renderer_shutdown();

  session.worker_alive = 0;
  if (loader_start) ReleaseSemaphore(loader_start, 1);
  if (worker_thread) {
    WaitForSingleObject(worker_thread, INFINITE);
    CloseHandle(worker_thread);
    worker_thread = nullptr;
  }
  for (HANDLE* s : {&loader_start, &frame_tick, &event_lock}) {
    if (*s) CloseHandle(*s);
    *s = nullptr;
  }
  close_joysticks();
  if (startup_stage > 0) SDL_Quit();
  std::puts("End Of Program");
  std::fflush(stdout);
}
