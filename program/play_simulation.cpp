// The virtual-clock play of a whole song from a key plan, the plan file, and "--simulate".
#include "program/play_simulation.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "chart/chart.h"
#include "chart/song_preparation.h"
#include "core/frame_clock.h"
#include "frontend/results_screen.h"
#include "gameplay/judge.h"
#include "gameplay/play_reset.h"
#include "gameplay/play_screen.h"
#include "gameplay/play_update.h"
#include "gameplay/scoring.h"
#include "gameplay/song_end_rules.h"
#include "gameplay/sound_serving.h"
#include "input/controller_reading.h"
#include "library/options_file.h"
#include "library/replay_file.h"
#include "library/song_library.h"
#include "online/game_state_exchange.h"
#include "program/partner_record_playback.h"
#include "program/replay_recording.h"

namespace {

constexpr int64_t PLAY_OUT_DRAIN_MS = 400;      // the worker's wait after the music was heard
constexpr int64_t PAUSED_FRAMES_MAX = 30000;    // 10 minutes in the pause menu abandon the run
constexpr const char* PLAN_MAGIC = "strumdeck-plan 1";

// The music's length in ms of its own time, or -1 when the file does not open as Ogg Vorbis.
int64_t track_length_ms(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return -1;
  OggVorbis_File vorbis;
  if (ov_open(file, &vorbis, nullptr, 0) < 0) {
    std::fclose(file);
    return -1;
  }
  int64_t length = ov_time_total(&vorbis, -1);
  ov_clear(&vorbis);  // closes the file
  return length >= 0 ? length : -1;
}

// The worker plays until its first track ends: the shortest of the part's tracks present.
int64_t music_length_ms(const std::string& folder, bool rhythm) {
  int64_t shortest = -1;
  for (const char* name : {rhythm ? "rhythm.ogg" : "guitar.ogg", "song.ogg", rhythm ? "guitar.ogg" : "rhythm.ogg"}) {
    int64_t length = track_length_ms(folder + name);
    if (length >= 0) shortest = shortest < 0 ? length : std::min(shortest, length);
  }
  return shortest;
}

// The buttons in force at song_ms, from the plan's steps, and what the devices report as new.
class PlanInput {
 public:
  explicit PlanInput(const KeyPlan& plan) : plan_(plan) {}
  FrameInput frame_input(int64_t song_ms) {
    FrameInput input;
    if (playing != 1) return input;
    while (next_ < plan_.steps.size() && plan_.steps[next_].song_ms <= song_ms) {
      const PlanStep& step = plan_.steps[next_++];
      if (step.player >= 0 && step.player < PLAYER_COUNT) held_[step.player] = step.held;
    }
    for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
      if (!judged_here(p)) continue;
      int32_t device = settings.input_device[p];
      // A keyboard's latch is a state reported with every reading, not a press.
      uint32_t kept = is_keyboard(device) ? KEY_OVERDRIVER_LATCH : 0;
      input.players[p] = {true, device, held_[p] & ~(reported_[p] & ~kept), held_[p], 0};
      reported_[p] = held_[p];
    }
    input.frac_offset[0] = p1_frac_offset;
    input.frac_offset[1] = p2_frac_offset;
    return input;
  }

 private:
  const KeyPlan& plan_;
  size_t next_ = 0;
  uint32_t held_[PLAYER_COUNT] = {};
  uint32_t reported_[PLAYER_COUNT] = {};
};

// Online the partner's position comes with its records.
void set_positions(int64_t song_ms, const TimingOffsets& offsets) {
  const PlayTiming timing = play_timing(song_ms, session.speed_quarters.load(), offsets);
  const bool online = session.online.load() != 0;
  for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
    if (online && p == partner_player()) continue;
    players[p].chart_row = timing.judged.row;
    players[p].chart_row_frac = timing.judged.frac;
  }
  neck_lead = timing.neck_lead;
}

void trace_meters(SimulationResult& result) {
  for (int32_t p = 0; p < PLAYER_COUNT; ++p) result.players[p].meter_trace.push_back(players[p].rock_meter.load());
}

void take_results(SimulationResult& result, bool two_players) {
  for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
    const PlayerState& pl = players[p];
    PlayerResult& r = result.players[p];
    r.score = pl.score.load();
    r.notes_hit = pl.notes_hit.load();
    r.notes_total = pl.notes_total.load();
    r.longest_streak = pl.longest_streak.load();
    r.multiplier = pl.multiplier.load();
    r.accuracy = accuracy_percent(r.notes_hit, r.notes_total);
    r.stars = star_rating(r.accuracy, two_players, pl.rock_meter.load());
  }
}

// The simulated figures in the form a replay records them.
Replay figures_of(const SimulationResult& result) {
  Replay figures;
  for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
    const PlayerResult& r = result.players[p];
    figures.results.players[p] = {r.score, r.notes_hit, r.longest_streak, r.stars};
    figures.multiplier[p] = r.multiplier;
    figures.meter_trace[p] = r.meter_trace;
  }
  return figures;
}

// A file that starts with the replay magic is read as a replay, anything else as a key plan.
bool is_replay_file(const char* path) {
  std::ifstream file(path, std::ios::binary);
  uint32_t magic = 0;
  return file.read(reinterpret_cast<char*>(&magic), sizeof magic) && magic == REPLAY_MAGIC;
}

const char* end_name(SimulationEnd end) {
  switch (end) {
    case SimulationEnd::COMPLETED: return "completed";
    case SimulationEnd::FAILED: return "failed";
    case SimulationEnd::ABANDONED: return "abandoned";
    default: return "not-playable";
  }
}

bool read_number(std::istringstream& line, int64_t lo, int64_t hi, int64_t* out) {
  int64_t value = 0;
  if (!(line >> value) || value < lo || value > hi) return false;
  *out = value;
  return true;
}

}  // namespace

namespace {

// What one virtual frame plays: its song time and its input; false once the run has no more.
using FrameSource = std::function<bool(int64_t ticks_ms, int64_t* song_ms, FrameInput* input)>;
// What follows the last frame once the scores are settled (an online run's end exchange).
using SongOver = std::function<void()>;

// How the run was played: offline, or online judging only judged_player (0 the server's, 1 the client's).
struct VirtualLink {
  bool online = false;
  int32_t judged_player = 0;
};

// The song the choice names, prepared and built as the worker builds it (its bonus phrases
// from the generator as it stands); false when it cannot be played.
bool start_virtual_song(const char* folder, int32_t rhythm_part, int32_t difficulty, int32_t speed_quarters,
                        bool two_players, bool cooperative, const int32_t (&devices)[PLAYER_COUNT],
                        int32_t chart_delay_ms, VirtualLink link = {}) {
  session.online = link.online ? 1 : 0;
  session.is_server = link.online && link.judged_player == 0 ? 1 : 0;
  session.two_players = two_players ? 1 : 0;
  session.cooperative = two_players && cooperative ? 1 : 0;
  for (int32_t p = 0; p < PLAYER_COUNT; ++p) settings.input_device[p] = devices[p];
  if (prepare_song({folder, rhythm_part, difficulty, speed_quarters, CHART_OF_LEVEL, chart_delay_ms}) != 0)
    return false;
  reset_play_state();
  build_chart();
  session.paused = 0;
  session.play_state = PLAY_STATE_PLAYING;
  return true;
}

// Frames until the worker's end rules or the source end the song; each frame kept in *kept
// when given.
SimulationResult run_virtual_frames(const FrameSource& source, const TimingOffsets& offsets, Replay* kept,
                                    const SongOver& song_over = nullptr) {
  SimulationResult result;
  int64_t paused_frames = 0;
  result.end = SimulationEnd::COMPLETED;
  for (;; ++result.frames) {
    const int32_t ended = song_end_check();
    if (ended != SONG_PLAYS_ON) {
      result.end = ended == PLAY_STATE_RESULTS ? SimulationEnd::FAILED : SimulationEnd::ABANDONED;
      break;
    }
    if (paused_frames > PAUSED_FRAMES_MAX) {
      result.end = SimulationEnd::ABANDONED;
      break;
    }
    int64_t song_ms = 0;
    FrameInput input;
    if (!source(int64_t{session.play_ticks.load()} * FRAME_INTERVAL_MS, &song_ms, &input)) break;
    if (kept && kept->frames.size() < REPLAY_FRAMES_MAX) kept->frames.push_back(replay_frame_of(song_ms, input));
    if (result.frames % REPLAY_METER_FRAMES == 0) trace_meters(result);
    set_positions(song_ms, offsets);
    update_play_frame(input);
    if (session.paused.load()) {
      ++paused_frames;
    } else {
      serve_effect_requests();
      session.play_ticks.fetch_add(1);
    }
  }
  finish_play_frames();
  settle_song_scores();
  if (song_over) song_over();
  session.play_state = result.end == SimulationEnd::ABANDONED ? PLAY_STATE_ABANDONED : PLAY_STATE_RESULTS;
  neck_lead = 0;
  take_results(result, session.two_players.load() != 0);
  if (kept) {
    for (int32_t p = 0; p < PLAYER_COUNT; ++p) {
      const PlayerResult& r = result.players[p];
      kept->results.players[p] = {r.score, r.notes_hit, r.longest_streak, r.stars};
      kept->multiplier[p] = r.multiplier;
      kept->meter_trace[p] = r.meter_trace;
    }
  }
  return result;
}

// The folder's song.ini as the song list reads it: name, artist and delay (0 without one).
SongEntry song_ini_entry(const std::string& folder) {
  SongEntry entry{};
  read_song_ini((folder + "song.ini").c_str(), &entry);
  return entry;
}

// The replay's header for the song the session was just given: its name and artist from
// song.ini, and the offsets the run plays with.
ReplayHeader virtual_run_header(const SongEntry& entry, const TimingOffsets& offsets) {
  ReplayHeader h = replay_header_of_session();
  std::snprintf(h.name, sizeof h.name, "%s", entry.name);
  std::snprintf(h.artist, sizeof h.artist, "%s", entry.artist);
  h.audio_offset_ms = offsets.audio_ms;
  h.video_offset_ms = offsets.video_ms;
  return h;
}

}  // namespace

SimulationResult simulate_song(const KeyPlan& plan, Replay* kept) {
  const SongEntry entry = song_ini_entry(plan.folder);
  const int32_t seed_before_chart = phrase_seed.load();  // the kept replay builds its chart from it
  if (!start_virtual_song(plan.folder.c_str(), plan.rhythm_part, plan.difficulty, plan.speed_quarters,
                          plan.two_players != 0, plan.cooperative != 0, plan.devices, entry.keys.delay_ms))
    return {};
  const int64_t music_ms = music_length_ms(plan.folder, session.rhythm_part.load() == 1);
  if (music_ms < 0) return {};
  // The worker plays 5 s of silence, then the music, at speed_quarters / 4 of their rate, and
  // ends the song once the last of it has been heard and drained.
  const int64_t end_ms = (CHART_LEAD_IN_MS + music_ms) * 4 / session.speed_quarters.load() + PLAY_OUT_DRAIN_MS;
  PlanInput plan_input(plan);
  const TimingOffsets offsets{plan.audio_offset_ms, plan.video_offset_ms, session.chart_delay_ms.load()};
  if (kept) {
    *kept = Replay{virtual_run_header(entry, offsets), {}, {}};
    kept->header.phrase_seed = seed_before_chart & 0xFFFF;
  }
  return run_virtual_frames(
      [&plan_input, end_ms](int64_t ticks_ms, int64_t* song_ms, FrameInput* input) {
        if (ticks_ms >= end_ms) return false;
        *song_ms = ticks_ms;
        *input = plan_input.frame_input(ticks_ms);
        return true;
      },
      offsets, kept);
}

SimulationResult simulate_replay(const Replay& replay) {
  const ReplayHeader& h = replay.header;
  const int32_t devices[PLAYER_COUNT] = {h.devices[0], h.devices[1]};
  if (h.version >= REPLAY_VERSION_TRACED) phrase_seed = h.phrase_seed;
  const VirtualLink link{h.version >= REPLAY_VERSION_ONLINE && h.online != 0, h.judged_player};
  if (!start_virtual_song(h.folder, h.rhythm_part, h.difficulty, h.speed_quarters, h.two_players != 0,
                          h.cooperative != 0, devices, h.chart_delay_ms, link))
    return {};
  size_t next = 0;
  PartnerRecordPlayback partner(replay);
  if (link.online) clear_game_state_buffers();
  const SimulationResult result = run_virtual_frames(
      [&replay, &next, &partner](int64_t, int64_t* song_ms, FrameInput* input) {
        if (next >= replay.frames.size()) return false;
        partner.set_frame(static_cast<uint32_t>(next));
        const ReplayFrame& frame = replay.frames[next++];
        *song_ms = frame.song_ms;
        *input = input_of_replay_frame(frame);
        return true;
      },
      {h.audio_offset_ms, h.video_offset_ms, h.chart_delay_ms}, nullptr,
      [&partner, link] {
        if (link.online) partner.apply_song_end();
      });
  session.online = 0;
  session.is_server = 0;
  return result;
}

bool read_key_plan(const char* path, KeyPlan* plan, std::string* error) {
  std::ifstream file(path);
  std::string text;
  if (!file || !std::getline(file, text) || text != PLAN_MAGIC) {
    *error = std::string(path) + ": not a key plan (the first line is not \"" + PLAN_MAGIC + "\")";
    return false;
  }
  *plan = KeyPlan{};
  int64_t last_ms = 0;
  for (int32_t number = 2; std::getline(file, text); ++number) {
    std::istringstream line(text);
    std::string word;
    if (!(line >> word) || word[0] == '#') continue;
    int64_t a = 0, b = 0;
    bool sound = true;
    if (word == "song") {
      std::getline(line >> std::ws, plan->folder);
      if (!plan->folder.empty() && plan->folder.back() != '/') plan->folder += '/';
      sound = !plan->folder.empty();
    } else if (word == "difficulty") {
      sound = read_number(line, DIFFICULTY_EASY, DIFFICULTY_THREE_KEYS, &a);
      plan->difficulty = static_cast<int32_t>(a);
    } else if (word == "part") {
      sound = read_number(line, 0, 1, &a);
      plan->rhythm_part = static_cast<int32_t>(a);
    } else if (word == "speed") {
      sound = read_number(line, 3, 4, &a);
      plan->speed_quarters = static_cast<int32_t>(a);
    } else if (word == "players") {
      sound = read_number(line, 1, 2, &a);
      plan->two_players = a == 2;
    } else if (word == "cooperative") {
      sound = read_number(line, 0, 1, &a);
      plan->cooperative = static_cast<int32_t>(a);
    } else if (word == "device") {
      sound = read_number(line, 1, 2, &a) && read_number(line, 0, 4, &b);
      if (sound) plan->devices[a - 1] = static_cast<int32_t>(b);
    } else if (word == "offsets") {
      sound = read_number(line, OFFSET_MS_MIN, OFFSET_MS_MAX, &a) && read_number(line, OFFSET_MS_MIN, OFFSET_MS_MAX, &b);
      plan->audio_offset_ms = static_cast<int32_t>(a);
      plan->video_offset_ms = static_cast<int32_t>(b);
    } else {
      std::istringstream step(text);
      uint32_t held = 0;
      sound = read_number(step, last_ms, INT32_MAX, &a) && read_number(step, 1, 2, &b) &&
              static_cast<bool>(step >> std::hex >> held);
      if (sound) plan->steps.push_back({a, static_cast<int32_t>(b - 1), held});
      last_ms = a;
    }
    if (!sound) {
      *error = std::string(path) + ":" + std::to_string(number) + ": not understood: " + text;
      return false;
    }
  }
  if (plan->folder.empty()) {
    *error = std::string(path) + ": no \"song <folder>\" line";
    return false;
  }
  return true;
}

void print_simulation(const SimulationResult& result, bool two_players, FILE* out) {
  std::fprintf(out, "end %s\nframes %d\n", end_name(result.end), result.frames);
  for (int32_t p = 0; p < (two_players ? PLAYER_COUNT : 1); ++p) {
    const PlayerResult& r = result.players[p];
    std::fprintf(out, "player%d score %d\nplayer%d notes %d/%d\nplayer%d accuracy %d\n", p + 1, r.score, p + 1,
                 r.notes_hit, r.notes_total, p + 1, r.accuracy);
    std::fprintf(out, "player%d longest_streak %d\nplayer%d multiplier %d\nplayer%d stars %d\nplayer%d meter", p + 1,
                 r.longest_streak, p + 1, r.multiplier, p + 1, r.stars, p + 1);
    for (int32_t m : r.meter_trace) std::fprintf(out, " %d", m);
    std::fputc('\n', out);
  }
}

int run_simulate_command(const char* path, const char* keep_path) {
  if (is_replay_file(path)) {
    if (keep_path) {
      std::printf("--keep-replay: %s is a replay already\n", path);
      return 1;
    }
    Replay replay;
    if (load_replay_file(path, &replay) != ReplayRead::READ) return 1;
    const SimulationResult result = simulate_replay(replay);
    const bool two = replay.header.two_players != 0;
    print_simulation(result, two, stdout);
    std::printf("%s\n", replay_check_line(replay, figures_of(result), two ? 2 : 1).c_str());
    return result.end == SimulationEnd::NOT_PLAYABLE ? 1 : 0;
  }
  KeyPlan plan;
  std::string error;
  if (!read_key_plan(path, &plan, &error)) {
    std::printf("%s\n", error.c_str());
    return 1;
  }
  Replay kept;
  const SimulationResult result = simulate_song(plan, keep_path ? &kept : nullptr);
  print_simulation(result, plan.two_players != 0, stdout);
  if (result.end == SimulationEnd::NOT_PLAYABLE) return 1;
  if (keep_path && write_replay_file(keep_path, kept) != 0) {
    std::printf("Replay %s: not written\n", keep_path);
    return 1;
  }
  return 0;
}
