// The last event taken from SDL's queue, the quit request and the window resize request that
// events leave for the main thread, and the end of the program.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/game_state.h"

union SDL_Event;

// Set by the signal handler, or by any thread that took SDL_QUIT from the queue; the main
// thread acts on it at its next event poll.
extern std::atomic<int32_t> quit_requested;

// SIGINT and SIGTERM set quit_requested.
void install_quit_signals();

// A new window size (width in the high 16 bits, height in the low) that the window manager
// asked for; 0 when none is pending. Written by the thread that took the SDL_VIDEORESIZE event
// (the main thread, or the song worker while a song is loaded), taken by the main thread.
extern SharedWord window_resize_request;

// A resize of the window (SDL_VIDEORESIZE) taken from the queue by any thread is left for the
// main thread's next poll, which applies it (frontend/window_size.h).
void note_window_event(const SDL_Event& event);

// Polls one SDL event into the shared event record and notes a quit request or a resize
// (main thread; under event_lock while a song is loaded).
void poll_into_event_record();

// The record every main-thread poll fills: the last event taken, kept until the next one.
const SDL_Event& shared_event_record();

// Ends the program with status 0 through the atexit path.
[[noreturn]] void quit_program();
