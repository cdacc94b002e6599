// The main thread's poll of one event: a quit request saves and ends the program, then the
// window follows a pending resize and Alt+Return.
#pragma once

// Polls one SDL event into the shared event record (main thread, outside songs); a quit
// request (window close, SIGINT, SIGTERM) ends the program through save_and_quit. Then the
// window follows a pending resize and Alt+Return.
void poll_one_event();

// The same while a song is loaded: the poll is made under event_lock, which is given back before
// the program may end, so the worker can always finish.
void poll_one_event_locked();

// The end "Program Exit" makes: the save files written, then quit_program.
[[noreturn]] void save_and_quit();
