// Replay playback: the recorded frames handed to the play loop one per play frame.
#include "program/replay_playback.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/game_state.h"
#include "library/replay_file.h"
#include "program/partner_record_playback.h"
#include "program/replay_recording.h"
#include "program/startup.h"

namespace {

// Stays true after the last frame has been handed out; only end_replay_playback clears it. Running
// out of frames shows as next_frame reaching playback.frames.size().
bool playing_back = false;
// Never destroyed, as the recording's record: a thread ending the program with exit() would run
// its destructor under the main thread's reads.
Replay& playback = *new Replay;
size_t next_frame = 0;
std::unique_ptr<PartnerRecordPlayback> partner;  // an online run's, from begin_replay_link
bool have_last_run = false;
Replay last;

}  // namespace

// Copies the replay twice, into last for the results screen and into playback for the play loop,
// so the caller's object need not outlive the call.
void start_replay_playback(const Replay& replay) {
  remember_last_run(replay);
  playback = replay;
  next_frame = 0;
  playing_back = true;
}

// The file is loaded into a local first, so a refused one leaves the requested song, the session
// and a running playback untouched.
bool request_replay(const char* path) {
  Replay replay;
  if (load_replay_file(path, &replay) != ReplayRead::READ) return false;
  const ReplayHeader& h = replay.header;
  std::snprintf(requested_song.folder, sizeof requested_song.folder, "%s", h.folder);
  requested_song.difficulty = h.difficulty;
  requested_song.rhythm_part = h.rhythm_part;
  requested_song.speed_quarters = h.speed_quarters;
  requested_song.pending = 1;
  session.two_players = h.two_players;
  session.cooperative = h.cooperative;
  start_replay_playback(replay);
  return true;
}

// With a pace of 20 ms, a live time of 1000 and waiting frames at 970, 975, 980 and 985, the
// answer is 3: 980 + 20 reaches 1000, 985 + 20 does not.
int32_t replay_frames_due(int64_t live_song_ms) {
  if (!playing_back || next_frame >= playback.frames.size()) return 0;
  if (playback.frames[next_frame].song_ms >= live_song_ms + REPLAY_PACE_MS) return 0;
  // The next frame counts even when it is not late, so normal play advances by one; the loop adds
  // only frames a full pace behind.
  size_t due = next_frame + 1;
  while (due < playback.frames.size() && playback.frames[due].song_ms + REPLAY_PACE_MS <= live_song_ms) ++due;
  return static_cast<int32_t>(due - next_frame);
}

bool next_replay_frame(int64_t* song_ms, FrameInput* input, TimingOffsets* offsets) {
  if (!playing_back || next_frame >= playback.frames.size()) return false;
  // Set before next_frame moves on, so the partner's records are matched to the frame being handed
  // out.
  if (partner) partner->set_frame(static_cast<uint32_t>(next_frame));
  const ReplayFrame& frame = playback.frames[next_frame++];
  *song_ms = frame.song_ms;
  *input = input_of_replay_frame(frame);
  *offsets = {playback.header.audio_offset_ms, playback.header.video_offset_ms, playback.header.chart_delay_ms};
  return true;
}

void begin_replay_link() {
  const ReplayHeader& h = playback.header;
  // Files older than REPLAY_VERSION_ONLINE are played as offline, whatever their online field
  // holds.
  if (!playing_back || h.version < REPLAY_VERSION_ONLINE || !h.online) return;
  session.online = 1;
  session.is_server = h.judged_player == 0 ? 1 : 0;
  partner = std::make_unique<PartnerRecordPlayback>(playback);
}

void finish_replay_link() {
  if (partner) partner->apply_song_end();
}

bool replay_playback_active() { return playing_back; }

const Replay* replay_played_back() { return playing_back ? &playback : nullptr; }

void check_played_replay(const Replay& played) {
  if (!playing_back) return;
  // The song may outlast its recorded frames by a few live ones: their readings are not the record's.
  Replay run = played;
  // Only surplus readings are cut: 13 against a recorded 12 become 12, while a shorter trace stays
  // short.
  for (int32_t p = 0; p < PLAYER_COUNT; ++p)
    if (run.meter_trace[p].size() > playback.meter_trace[p].size())
      run.meter_trace[p].resize(playback.meter_trace[p].size());
  std::printf("%s\n", replay_check_line(playback, run, playback.header.two_players ? 2 : 1).c_str());
}

void end_replay_playback() {
  // The online flags are reset only if begin_replay_link set them, and the partner goes before the
  // playback it was built from is emptied.
  if (partner) {
    partner.reset();
    session.online = 0;
    session.is_server = 0;
  }
  playing_back = false;
  playback = Replay{};
  next_frame = 0;
}

void remember_last_run(const Replay& replay) {
  // Replaying the run last_run returned passes last itself, which needs no copy.
  if (&replay == &last) return;
  last = replay;
  have_last_run = true;
}

const Replay* last_run() { return have_last_run ? &last : nullptr; }
