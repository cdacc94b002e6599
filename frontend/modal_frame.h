// The frame step every front-end screen shares, and the program's end from a screen.
//
// Each screen has a per-frame function that draws (from the common panel on), polls the
// keyboard (KEYS_MENU) and the pads (PADS_MENU) and acts; it touches the machine only through
// the renderer contract and the controller reading, so tests step it without a window. The
// screen's loop then calls end_frame: one SDL event, SDL_Delay(20), present.
#pragma once
#include <cstdint>

#include "frontend/event_polling.h"
#include "input/controller_reading.h"

// The convention's key and pad tests: confirm reads keyboard F1/Return and pad fret 1 alike.
constexpr uint32_t KEYS_CONFIRM = 0x21;
constexpr uint32_t KEYS_GO_BACK = MENU_BACK | MENU_ESC;
constexpr uint32_t PAD_CONFIRM = 0x01;  // fret 1
constexpr uint32_t PAD_GO_BACK = 0x02;  // fret 2

// The event poll of a frame: PLAIN in the menus, LOCKED (under event_lock) while a song is loaded.
enum class EventPoll { PLAIN, LOCKED };
// PRESENT shows the frame; KEEP_SHOWN leaves the last presented image on the screen.
enum class FrameShown { PRESENT, KEEP_SHOWN };

// Ends a screen's frame: polls one SDL event (a quit request ends the program through
// save_and_quit), waits 20 ms and presents.
void end_frame(EventPoll poll = EventPoll::PLAIN, FrameShown shown = FrameShown::PRESENT);

// One frame of the songs folder scan's progress screen, then one SDL event, so that a window
// close or SIGTERM during a long scan (20 ms a folder) ends the program as in any screen.
void scan_progress_frame(const char* text, int percent);

// Clears player 1's pressed words, so a press that closed a screen is not seen again.
void clear_menu_presses();

