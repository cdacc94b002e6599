// The recording renderer's calls painted into a screen image, so that what the screen readers
// read off a program's window they also read off a frame a test stepped without one.
#pragma once
#include "tests/support/x_session.h"

// A 640 x 480 image of the calls recorded since start_recording, in their order over black:
// filled rectangles and strips (each triangle in its first vertex's colour; textured strips
// and textured rectangles, which the recording keeps no pixels of, are left out). A pixel is
// covered when its centre lies inside.
Capture recorded_screen();
