// The recording of each run played: its song, choices and every play frame's input, written to
// replays/ beside the save files when the song is over. Main thread.
#pragma once
#include <cstdint>

#include "gameplay/judge.h"

struct ReplayFrame;
// The input record a replay frame holds, for playing it back.
FrameInput input_of_replay_frame(const ReplayFrame& frame);

// At the play loop's start: a new recording of the song the session plays (none online, and
// none of a replay played back).
void begin_replay_recording();
// Each play frame: the song time it used and the input record the judge took.
void record_replay_frame(int64_t song_ms, const FrameInput& input);
// After the song, its scores settled: the results go in, the file is written and the oldest
// runs beyond the newest REPLAYS_KEPT are removed.
void finish_replay_recording();
