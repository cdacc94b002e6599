// The play loop's reading of the controllers into the frame's input record for the judge.
#pragma once

#include "gameplay/judge.h"

// Polls the devices of the players judged here, takes the latest output level and the fraction
// offsets the frame before saved; an empty record before the song's second frame, when the
// judge does not run yet (main thread).
FrameInput read_frame_input();
