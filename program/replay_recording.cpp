// Replay recording: the header from the session, one frame record per play frame, the file.
#include "program/replay_recording.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "chart/chart.h"
#include "chart/song_preparation.h"
#include "core/game_state.h"
#include "frontend/results_screen.h"
#include "library/options_file.h"
#include "library/replay_file.h"
#include "library/song_library.h"
#include "online/game_state_exchange.h"
#include "program/replay_playback.h"

namespace {

namespace fs = std::filesystem;

bool recording = false;
// A replay played back: its figures are taken as the recording's, and checked at the end.
bool checking = false;
uint32_t run_frames = 0;  // play frames of the run so far
uint32_t partner_frame = 0;  // the frame a partner's record taken now belongs to (run_frames after the play loop)
int32_t chart_seed = 0;   // the bonus phrases' generator before the song's chart was built
// Never destroyed: a thread that ends the program with exit() (the worker, when the device
// cannot open) runs the static destructors while the main thread may still be recording.
Replay& replay = *new Replay;

// replays/ beside the save files, the player's own like them.
void make_replay_folder() {
  std::error_code error;
  if (fs::create_directory(REPLAY_FOLDER, error)) fs::permissions(REPLAY_FOLDER, fs::perms::owner_all, error);
}

}  // namespace

ReplayHeader replay_header_of_session() {
  ReplayHeader h = new_replay_header();
  std::snprintf(h.folder, sizeof h.folder, "%s", play_song_folder);
  const int32_t song = session.selected_song.load();
  if (song >= 0 && song < song_count && song < SONG_TABLE_SIZE) {
    std::snprintf(h.name, sizeof h.name, "%s", song_table[song].name);
    std::snprintf(h.artist, sizeof h.artist, "%s", song_table[song].artist);
  }
  h.difficulty = session.difficulty.load();
  h.rhythm_part = session.rhythm_part.load();
  h.two_players = session.two_players.load();
  h.cooperative = session.cooperative.load();
  h.speed_quarters = session.speed_quarters.load();
  for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
    h.devices[p] = settings.input_device[p];
    h.left_handed[p] = settings.left_handed[p] ? 1 : 0;
  }
  h.audio_offset_ms = more_settings.audio_offset_ms;
  h.video_offset_ms = more_settings.video_offset_ms;
  h.chart_delay_ms = session.chart_delay_ms.load();
  h.phrase_seed = chart_seed & 0xFFFF;  // the generator's 16 bits
  h.online = session.online.load() != 0 ? 1 : 0;
  h.judged_player = h.online ? own_player() : 0;
  return h;
}

namespace {

static_assert(sizeof(GameStateRecord) == REPLAY_STATE_RECORD_BYTES);

// A record that carries the partner's state is kept; the others only repeat its whammy, as an
// empty one does in playback.
void keep_partner_record(const GameStateRecord& record) {
  if (record.kind != GAME_STATE_KIND || record.valid != GAME_STATE_VALID) return;
  if (replay.partner_records.size() >= REPLAY_PARTNER_RECORDS_MAX) return;
  ReplayPartnerRecord kept{partner_frame, {}};
  std::memcpy(kept.record, &record, sizeof kept.record);
  replay.partner_records.push_back(kept);
}

ReplayControls controls_of(const PlayerInput& in) {
  return {static_cast<uint8_t>(in.read ? 1 : 0), static_cast<int8_t>(in.device), 0, in.pressed, in.held, in.whammy};
}

// replays/<date>-<time>-<n>.sdr in UTC, n one past the highest of the runs that ended in the
// same second, so that the names sort as the runs ended.
std::string new_replay_path() {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S-", &utc);
  int highest = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(REPLAY_FOLDER, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(stamp, 0) == 0) highest = std::max(highest, std::atoi(name.c_str() + std::strlen(stamp)));
  }
  char path[64];
  std::snprintf(path, sizeof path, "%s/%s%03d.sdr", REPLAY_FOLDER, stamp, highest + 1);
  return path;
}

constexpr const char* HALL_PREFIX = "hall-";
constexpr int32_t HALL_PLACES = 3;

// The names of the runs sort by time: the oldest go first. The hall of fame's are not runs.
void remove_oldest_replays() {
  std::error_code error;
  std::vector<fs::path> runs;
  for (const auto& entry : fs::directory_iterator(REPLAY_FOLDER, error)) {
    const fs::path& path = entry.path();
    if (path.extension() == ".sdr" && path.filename().string().rfind(HALL_PREFIX, 0) != 0) runs.push_back(path);
  }
  std::sort(runs.begin(), runs.end());
  for (size_t i = 0; i + REPLAYS_KEPT < runs.size(); ++i) fs::remove(runs[i], error);
}

}  // namespace

FrameInput input_of_replay_frame(const ReplayFrame& frame) {
  FrameInput input;
  for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
    const ReplayControls& c = frame.controls[p];
    input.players[p] = {c.read != 0, c.device, c.pressed, c.held, c.whammy};
    input.frac_offset[p] = frame.frac_offset[p];
  }
  input.audio_level = frame.audio_level;
  return input;
}

void seed_replay_chart() {
  const Replay* played = replay_played_back();
  if (played && played->header.version >= REPLAY_VERSION_TRACED) phrase_seed = played->header.phrase_seed;
  chart_seed = phrase_seed.load();
}

void begin_replay_recording() {
  // A replay played back is not recorded again.
  const bool offline = session.online.load() == 0;
  recording = !replay_playback_active();
  checking = replay_playback_active();
  run_frames = 0;
  partner_frame = 0;
  replay = Replay{};
  if (recording) replay.header = replay_header_of_session();
  if (recording && !offline) set_partner_record_watch(keep_partner_record);
}

ReplayFrame replay_frame_of(int64_t song_ms, const FrameInput& input) {
  ReplayFrame frame{};
  frame.song_ms = static_cast<int32_t>(song_ms);
  frame.audio_level = input.audio_level;
  for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
    frame.frac_offset[p] = input.frac_offset[p];
    frame.controls[p] = controls_of(input.players[p]);
  }
  return frame;
}

void record_replay_frame(int64_t song_ms, const FrameInput& input) {
  if ((!recording && !checking) || run_frames >= REPLAY_FRAMES_MAX) return;
  partner_frame = run_frames;
  if (run_frames++ % REPLAY_METER_FRAMES == 0)
    for (int32_t p = 0; p < PLAYER_COUNT; ++p) replay.meter_trace[p].push_back(players[p].rock_meter.load());
  if (!recording) return;
  replay.frames.push_back(replay_frame_of(song_ms, input));
}

void end_replay_frames() { partner_frame = run_frames; }

void finish_replay_recording() {
  set_partner_record_watch(nullptr);
  if (!recording && !checking) return;
  const bool two = session.two_players.load() != 0;
  for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
    const PlayerState& pl = players[p];
    const int32_t accuracy = accuracy_percent(pl.notes_hit.load(), pl.notes_total.load());
    replay.results.players[p] = {pl.score.load(), pl.notes_hit.load(), pl.longest_streak.load(),
                                 star_rating(accuracy, two, pl.rock_meter.load())};
    replay.multiplier[p] = pl.multiplier.load();
  }
  if (checking) {
    checking = false;
    check_played_replay(replay);
    replay = Replay{};
    return;
  }
  recording = false;
  make_replay_folder();
  const std::string path = new_replay_path();
  if (write_replay_file(path, replay) != 0) std::printf("Replay %s: not written\n", path.c_str());
  remove_oldest_replays();
  remember_last_run(replay);
  replay = Replay{};
}

std::string hall_of_fame_replay_path(const HallReplayPlace& place) {
  char path[96];
  std::snprintf(path, sizeof path, "%s/%s%d-%d-%d-%d.sdr", REPLAY_FOLDER, HALL_PREFIX, place.entry, place.difficulty,
                place.stars, place.place);
  return path;
}

void keep_hall_of_fame_replay(const Replay& run, const HallReplayPlace& place) {
  if (place.place < 0 || place.place >= HALL_PLACES) return;
  std::error_code error;
  for (int32_t below = HALL_PLACES - 1; below > place.place; --below) {
    const std::string from = hall_of_fame_replay_path({place.entry, place.difficulty, place.stars, below - 1});
    const std::string to = hall_of_fame_replay_path({place.entry, place.difficulty, place.stars, below});
    fs::remove(to, error);
    if (fs::exists(from, error)) fs::rename(from, to, error);
  }
  make_replay_folder();
  const std::string path = hall_of_fame_replay_path(place);
  if (write_replay_file(path, run) != 0) std::printf("Replay %s: not written\n", path.c_str());
}
