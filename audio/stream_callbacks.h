// The track stream callbacks in the decoder's callback table, for ov_open_callbacks.
#pragma once
#include <tremor/ivorbisfile.h>

// Datasource: stream_handle(i) or an ordinary FILE*.
extern const ov_callbacks stream_callbacks;
