// The recording of each run played: its song, choices and every play frame's input, written to
// replays/ beside the save files when the song is over. Main thread.
#pragma once
#include <cstdint>
#include <string>

#include "gameplay/judge.h"

struct Replay;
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

// A hall-of-fame place: the score entry, difficulty 0..4, stars 3..5 and place 0..2.
struct HallReplayPlace {
  int32_t entry, difficulty, stars, place;
};
// replays/hall-<entry>-<difficulty>-<stars>-<place>.sdr: kept apart from the newest runs and
// never removed by their pruning.
std::string hall_of_fame_replay_path(const HallReplayPlace& place);
// The run took that place: the replays of the places below it move down one (the last place's
// goes) and the run is written at its own.
void keep_hall_of_fame_replay(const Replay& run, const HallReplayPlace& place);
