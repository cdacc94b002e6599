// Test helpers for whole-program runs: the game's window on the X display and a child's output.
#pragma once
// Include after GoogleTest: Xlib's macros (None, Bool) clash with GoogleTest names.
#include <X11/Xlib.h>

#include <string>

// An X error handler that ignores every error: windows come and go while SDL sets its mode,
// and a request on a vanished one is not a failure.
int ignore_x_error(Display*, XErrorEvent*);

// The top-level window titled "Strumdeck PC", or 0 when none appears within ten seconds.
Window find_game_window(Display* display);

// Everything read from fd until its end; closes fd.
std::string read_all(int fd);
