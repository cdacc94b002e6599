// The recording of each run played: its song, choices and every play frame's input, written to
// replays/ beside the save files when the song is over. Main thread.
#pragma once
#include <cstdint>
#include <string>

#include "gameplay/judge.h"

struct Replay;
struct ReplayFrame;
struct ReplayHeader;
// The input record a replay frame holds, for playing it back; and the frame that holds one.
FrameInput input_of_replay_frame(const ReplayFrame& frame);
ReplayFrame replay_frame_of(int64_t song_ms, const FrameInput& input);
// The header of the song the session plays: its folder, choices, devices, offsets and delay, with
// the song list's name and artist of the selected song.
ReplayHeader replay_header_of_session();

// Before the song starts and its chart is built from the bonus phrases' generator: a replay
// played back sets the generator as it was recorded; a recording keeps its value.
void seed_replay_chart();
// At the play loop's start: a new recording of the song the session plays (none of a replay
// played back); online, with the partner's records as they are applied.
void begin_replay_recording();
// Each play frame, before its update: the song time it used and the input record the judge
// took; every REPLAY_METER_FRAMES frames the rock meters, of a replay played back too.
void record_replay_frame(int64_t song_ms, const FrameInput& input);
// After the play loop: the partner's records applied from now on are the song's end exchange.
void end_replay_frames();
// After the song, its scores settled (online, after the song's end exchange): the results and multipliers go in, the file is written
// and the oldest runs beyond the newest REPLAYS_KEPT are removed. Of a replay played back, the
// figures are checked against the recorded ones instead (check_played_replay).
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
