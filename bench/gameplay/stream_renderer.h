// The recording renderer of the frame recorder: the calls of a frame into a call stream.
#pragma once
#include "bench/gameplay/call_stream.h"

extern CallStream recorded_calls;  // what was drawn while recording_calls was set
extern bool recording_calls;
extern int unrecorded_calls;       // texture, release and present calls made while recording
