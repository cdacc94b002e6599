// The recording renderer of the frame recorder: the calls of a frame into a call stream.
#pragma once
#include "bench/gameplay/call_stream.h"

extern CallStream recorded_calls;  // what was drawn while recording_calls was set
extern bool recording_calls;
extern int unrecorded_calls;       // texture, release and present calls made while recording
// The depth convention the stream is drawn for, that of the backend replaying it
// (renderer_depth_reversed): 1 for the Direct3D build, 0 for the OpenGL one.
extern int recorded_depth_reversed;
