// Playing a replay back in the real program: the play loop takes each recorded frame's song time
// and input record in place of the song clock and the controllers, with the music playing.
// Main thread.
#pragma once
#include <cstdint>

#include "core/frame_clock.h"
#include "gameplay/judge.h"

struct Replay;

// From the next song on, its play frames come from the replay, until its frames run out.
void start_replay_playback(const Replay& replay);
// "--replay FILE": reads the file (a refused one prints its line and changes nothing), requests
// its song as "--play" does and starts the playback. False when the file was refused.
bool request_replay(const char* path);
// The frame the replay holds next: its song time, input and the offsets it was played with;
// false when no replay is playing or its frames have run out (the live clock and controllers
// go on).
bool next_replay_frame(int64_t* song_ms, FrameInput* input, TimingOffsets* offsets);
// True from start_replay_playback to end_replay_playback.
bool replay_playback_active();
// At the song's end: the playback is over.
void end_replay_playback();

// The run just played, recorded or played back, for the results screen's replay; null before
// the first run.
void remember_last_run(const Replay& replay);
const Replay* last_run();
