// The main thread's event poll with its quit path and the window's changes.
#include "frontend/event_polling.h"

#include "core/events.h"
#include "core/play_sync.h"
#include "frontend/window_size.h"
#include "library/save_files.h"

void poll_one_event() {
  poll_into_event_record();
  if (quit_requested.load()) save_and_quit();
  follow_window_changes(false);
}

void poll_one_event_locked() {
  WaitForSingleObject(event_lock, INFINITE);
  poll_into_event_record();
  ReleaseSemaphore(event_lock, 1);
  if (quit_requested.load()) save_and_quit();
  follow_window_changes(true);
}

void save_and_quit() {
  save_all();
  quit_program();
}
