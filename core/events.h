// The main thread's event polling and the orderly end of the program on a quit request.
#pragma once
#include <atomic>
#include <cstdint>

union SDL_Event;

// Set by the signal handler, or by any thread that took SDL_QUIT from the queue; the main
// thread acts on it at its next event poll.
extern std::atomic<int32_t> quit_requested;

// SIGINT and SIGTERM set quit_requested.
void install_quit_signals();

// Polls one SDL event into the shared event record (main thread, outside songs); a quit
// request (window close, SIGINT, SIGTERM) ends the program through save_and_quit. Then the
// window follows a pending resize and Alt+Return.
void poll_one_event();

// A resize of the window (SDL_VIDEORESIZE) taken from the queue by any thread is left for the
// main thread's next poll, which applies it (program/window_size.h).
void note_window_event(const SDL_Event& event);

// The record every main-thread poll fills: the last event taken, kept until the next one.
const SDL_Event& shared_event_record();

// The same while a song is loaded: the poll is made under event_lock, which is given back before
// the program may end, so the worker can always finish.
void poll_one_event_locked();

// Ends the program with status 0 through the atexit path.
[[noreturn]] void quit_program();
// The end "Program Exit" makes: the save files written, then quit_program.
[[noreturn]] void save_and_quit();
