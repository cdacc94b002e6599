// The event record, the quit and resize requests that events leave, and the end of the program.
#include "core/events.h"

#include <SDL/SDL.h>
#include <csignal>
#include <cstdlib>

std::atomic<int32_t> quit_requested{0};
SharedWord window_resize_request{0};

namespace {
SDL_Event last_event;  // main thread only

void on_quit_signal(int) { quit_requested.store(1); }
}  // namespace

void install_quit_signals() {
#ifdef _WIN32
  // The C run-time raises both for a console's Ctrl+C and Ctrl+Break.
  std::signal(SIGINT, on_quit_signal);
  std::signal(SIGTERM, on_quit_signal);
#else
  struct sigaction action {};
  action.sa_handler = on_quit_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
#endif
}

void poll_into_event_record() {
  if (!SDL_PollEvent(&last_event)) return;
  if (last_event.type == SDL_QUIT) quit_requested.store(1);
  note_window_event(last_event);
}

void note_window_event(const SDL_Event& event) {
  if (event.type != SDL_VIDEORESIZE || event.resize.w < 1 || event.resize.h < 1 ||
      event.resize.w > 0x7FFF || event.resize.h > 0xFFFF) {
    return;
  }
  window_resize_request.store(static_cast<int32_t>((static_cast<uint32_t>(event.resize.w) << 16) |
                                                   static_cast<uint32_t>(event.resize.h)));
}

const SDL_Event& shared_event_record() { return last_event; }

void quit_program() { std::exit(0); }
