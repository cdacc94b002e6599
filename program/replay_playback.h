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
// A play frame during playback takes the replay's frames by the music: none while the next lies
// REPLAY_PACE_MS or more ahead of the live song time, else that one and every later one lying
// REPLAY_PACE_MS or more behind it. A program that loses ticks (or a run recorded on one that
// did) so keeps the replay on its music, and every frame is taken before the music ends.
constexpr int64_t REPLAY_PACE_MS = 2 * FRAME_INTERVAL_MS;
// How many frames a play frame at live_song_ms takes; 0 when no replay is playing.
int32_t replay_frames_due(int64_t live_song_ms);
// The frame the replay holds next: its song time, input and the offsets it was played with;
// false when no replay is playing or its frames have run out (the live clock and controllers
// go on).
bool next_replay_frame(int64_t* song_ms, FrameInput* input, TimingOffsets* offsets);
// At the play loop's start: a replay of an online run judges the player its machine judged, as
// online, and its partner's records stand in for the link (nothing sent, no handshake, no waits).
void begin_replay_link();
// After the play loop: the partner's records of the song's end exchange, applied.
void finish_replay_link();
// True from start_replay_playback to end_replay_playback.
bool replay_playback_active();
// The replay being played back, or null.
const Replay* replay_played_back();
// Before its end: the played-back run's figures (results, multipliers, meter traces) against
// the recorded ones, printed as one line ("recorded match" or "recorded differ ...").
void check_played_replay(const Replay& played);
// At the song's end: the playback is over (and an online run's stand-in link with it).
void end_replay_playback();

// The run just played, recorded or played back, for the results screen's replay; null before
// the first run.
void remember_last_run(const Replay& replay);
const Replay* last_run();
