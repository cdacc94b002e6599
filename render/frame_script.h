// The frame script, a seam for tests that drive a whole program by frame numbers: the file
// STRUMDECK_FRAME_SCRIPT names lists key changes and captures, each at a frame of a phase.
//
// A phase begins whenever a texture set is built (start-up, a new video mode, each switch
// between the front end and play), so a screen's frames count alike in every run and build
// however long a song's loading or ending took. Frames count as they end, presented or kept
// (drawn but not shown). Lines of the file, in any order:
//   <phase> <frame> key <SDL key symbol> <1 down | 0 up>   from that frame's poll on
//   <phase> <frame> capture <file>   the frame as the window shows it, binary PPM, 640 x 480
// Without the variable every function here returns at once and the program runs as always.
#pragma once
#include <cstdint>

// True when a script was read; decided at the first call, which start-up makes.
bool frame_script_active();
// The frame of the current phase being drawn, 0 first.
int32_t frame_script_frame();
// The texture set builders: a phase begins.
void frame_script_new_phase();
// Both backends, first in present_frame: the frame ends shown.
void frame_script_frame_presented();
// The frame ends without a present; the window keeps the last image.
void frame_script_frame_kept();
