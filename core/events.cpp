// Event polling on the main thread and the quit path shared by the window close and signals.
#include "core/events.h"

#include "core/play_sync.h"
#include "library/save_files.h"

#include <SDL/SDL.h>
#include <csignal>
#include <cstdlib>

std::atomic<int32_t> quit_requested{0};

namespace {
SDL_Event last_event;  // main thread only

void on_quit_signal(int) { quit_requested.store(1); }
}  // namespace

void install_quit_signals() {
  struct sigaction action {};
  action.sa_handler = on_quit_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

namespace {
void poll_into_record() {
  if (SDL_PollEvent(&last_event) && last_event.type == SDL_QUIT) quit_requested.store(1);
}
}  // namespace

void poll_one_event() {
  poll_into_record();
  if (quit_requested.load()) save_and_quit();
}

const SDL_Event& shared_event_record() { return last_event; }

void poll_one_event_locked() {
  WaitForSingleObject(event_lock, INFINITE);
  poll_into_record();
  ReleaseSemaphore(event_lock, 1);
  if (quit_requested.load()) save_and_quit();
}

void quit_program() { std::exit(0); }

void save_and_quit() {
  save_all();
  quit_program();
}
