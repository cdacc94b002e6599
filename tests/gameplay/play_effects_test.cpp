// Whole play frames through the play loop's frame step: the sequence of sound requests, crowd
// timers, scores and pause states they leave, frame by frame, against a recorded trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>
#include <sstream>
#include <string>

#include "audio/mixer.h"
#include "chart/midi_reader.h"
#include "core/frame_clock.h"
#include "gameplay/play_animation.h"
#include "gameplay/frame_input_reading.h"
#include "gameplay/play_requests.h"
#include "gameplay/play_screen.h"
#include "gameplay/play_update.h"
#include "gameplay/scoring.h"
#include "program/startup.h"
#include "render/renderer.h"
#include "tests/gameplay/judge_frames.h"
#include "tests/gameplay/play_frames/autoplay.h"

namespace {

constexpr int32_t FIRST_NOTE_ROW = 60;
constexpr int32_t LAST_NOTE_ROW = 300;
constexpr int32_t END_ROW = LAST_NOTE_ROW + 8;
constexpr int32_t FRAMES = 1900;  // 20 ms frames, 5 to a row: past the end row and the fade
constexpr int32_t SOUND_MS = 480;  // what the worker sets a requested crowd timer to

// Single heads every 6 rows on frets 1..5 in turn, a chord every fifth, a hold with sustain rows
// every 40th, and one bonus phrase of four heads.
void write_chart(int32_t p) {
  int32_t n = 0;
  for (int32_t row = FIRST_NOTE_ROW; row <= LAST_NOTE_ROW; row += 6, ++n) {
    int32_t fret = n % 5;
    if (n % 7 == 3) {
      place_note(p, row, fret, CELL_HOLD_HEAD);
      for (int32_t s = 1; s <= 4; ++s) place_note(p, row + s, fret, CELL_SUSTAIN);
      continue;
    }
    place_note(p, row, fret, CELL_STRUM_HEAD);
    if (n % 5 == 4) place_note(p, row, (fret + 2) % 5, CELL_STRUM_HEAD);
  }
  int32_t phrase_first = FIRST_NOTE_ROW + 6 * 18;  // four strum rows, a chord among them
  for (int32_t i = 0; i < 4; ++i) {
    int32_t row = phrase_first + 6 * i;
    charts[p].phrases[0][i] = row;
    charts[p].rows[row] |= ROW_BONUS_MARK;
  }
  charts[p].phrases[0][4] = PHRASE_END;
  charts[p].phrases[1][0] = PHRASE_END;
}

// The worker's side of the request words: it serves every sound asked for.
void serve_requests() {
  sfx_requests = 0;
  miss_sound |= MISS_SOUND_IDLE;
  for (SharedWord* timer : {&crowd_cheer_ms, &crowd_excite_ms, &crowd_boo_ms})
    if (timer->load() == CROWD_REQUEST) *timer = SOUND_MS;
}

std::string player_line(const PlayerState& pl) {
  char text[160];
  std::snprintf(text, sizeof text, " | s%d h%d k%d m%d x%d b%d q%d", pl.score.load(), pl.notes_hit.load(),
                pl.streak.load(), pl.rock_meter.load(), pl.multiplier.load(), pl.bonus.load(),
                pl.phrase_notes_left.load());
  return text;
}

// The play loop's frame: positions from the audio clock, the update, the drawing.
void loop_frame(int32_t) { draw_play_frame(); }

// One line per frame whose effects differ from the frame before.
std::string run_frames(const std::function<void(int32_t)>& frame_step = loop_frame) {
  std::ostringstream trace;
  std::string last;
  resync_period_ms = FRAME_INTERVAL_MS;  // each frame its own resync block: song time = audio position
  for (int32_t frame = 0; frame < FRAMES; ++frame) {
    audio_position_ms = frame * static_cast<int32_t>(FRAME_INTERVAL_MS);
    frame_step(frame);
    session.play_ticks.fetch_add(1);
    char head[160];
    std::snprintf(head, sizeof head, "sfx%x miss%d cheer%d excite%d boo%d cd%d off%d pause%d", sfx_requests.load(),
                  (miss_sound.load() & MISS_SOUND_IDLE) ? 0 : 1, crowd_cheer_ms.load(), crowd_excite_ms.load(),
                  crowd_boo_ms.load(), countdown_shown, other_part_off.load(), session.paused.load());
    std::string line = head + player_line(players[0]) + player_line(players[1]);
    if (line != last) trace << frame << ' ' << line << '\n';
    last = line;
    serve_requests();
  }
  return trace.str();
}

struct PlayRun {
  const char* name;
  bool two_players;
  bool cooperative;
  int32_t autoplayed;  // the player on the keyboard, -1: nobody plays
};

constexpr int32_t ABSENT_GUITAR = 0;  // no joystick is open: that player presses nothing

class PlayEffects : public testing::TestWithParam<PlayRun> {};

void start_run(const PlayRun& run) {
  start_clean_song();
  session.two_players = run.two_players;
  session.cooperative = run.cooperative;
  for (int32_t p = 0; p < PLAYER_COUNT; ++p) settings.input_device[p] = p == run.autoplayed ? INPUT_KEYBOARD : ABSENT_GUITAR;
  crowd_cheer_ms = 0;
  crowd_excite_ms = 0;
  crowd_boo_ms = 0;
  other_part_off = 0;
  for (int32_t p = 0; p < PLAYER_COUNT; ++p) write_chart(p);
  chart_end_row = END_ROW;
  if (run.autoplayed >= 0) autoplay_start(run.autoplayed);
}

TEST_P(PlayEffects, FramesLeaveTheRecordedSequence) {
  const PlayRun& run = GetParam();
  start_run(run);
  std::string trace = run_frames();
  autoplay_stop();

  std::string path = std::string(PLAY_EFFECTS_TRACES) + "/" + run.name + ".trace";
  std::ifstream recorded(path);
  std::stringstream expected;
  expected << recorded.rdbuf();
  if (trace != expected.str()) {
    std::ofstream(std::string(run.name) + ".actual.trace") << trace;
    FAIL() << "frames differ from " << path << "; this run's sequence is in " << run.name << ".actual.trace";
  }
}

// Every record a frame may change, as bytes.
std::vector<unsigned char> game_records() {
  std::vector<unsigned char> bytes;
  auto add = [&bytes](const void* data, size_t size) {
    const unsigned char* b = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), b, b + size);
  };
  add(players, sizeof players);
  add(charts, sizeof charts);
  add(&session, sizeof session);
  for (const SharedWord* w : {&sfx_requests, &miss_sound, &pause_cursor, &other_part_off, &crowd_cheer_ms,
                              &crowd_excite_ms, &crowd_boo_ms, &tempo_mark_index, &chart_end_row})
    add(w, sizeof *w);
  for (const void* v : {static_cast<const void*>(&playing), static_cast<const void*>(&p1_frac_offset),
                        static_cast<const void*>(&p2_frac_offset), static_cast<const void*>(&tempo_toggle),
                        static_cast<const void*>(&countdown_shown), static_cast<const void*>(&ms_since_hit)})
    add(v, sizeof(int32_t));
  add(&play_clear_colour, sizeof play_clear_colour);
  add(&stage_lights_row, sizeof stage_lights_row);
  add(&whammy_shift_due, sizeof whammy_shift_due);
  // The play screen's animation: flames, stage lights and sparkle.
  add(&flame_angle, sizeof flame_angle);
  add(button_flames, sizeof button_flames);
  add(light_timers, sizeof light_timers);
  add(&light_phase, sizeof light_phase);
  add(&lights_shown, sizeof lights_shown);
  add(&sparkle, sizeof sparkle);
  add(sparkle_shown, sizeof sparkle_shown);
  return bytes;
}

constexpr int32_t PAUSE_FIRST = 700, PAUSE_LAST = 709;

// Drawing a frame, twice, on the records its update left changes none of them, its animation
// included: count-in, hits, lit and broken sustains, the bonus counting, the pause and the
// song's end alike.
TEST_P(PlayEffects, DrawingWritesNoGameRecord) {
  const PlayRun& run = GetParam();
  start_run(run);
  run_frames([](int32_t frame) {
    session.paused = frame >= PAUSE_FIRST && frame < PAUSE_LAST ? 1 : 0;
    const PlayTiming timing = play_timing(int64_t{frame} * FRAME_INTERVAL_MS, session.speed_quarters.load(), {0, 0, 0});
    for (PlayerState& pl : players) {
      pl.chart_row = timing.judged.row;
      pl.chart_row_frac = timing.judged.frac;
    }
    update_play_frame(read_frame_input());
    std::vector<unsigned char> before = game_records();
    for (int i = 0; i < 2; ++i) {
      draw_play_screen();
      flush_batch();
    }
    EXPECT_TRUE(game_records() == before) << "frame " << frame;
  });
  autoplay_stop();
}

INSTANTIATE_TEST_SUITE_P(Runs, PlayEffects,
                         testing::Values(PlayRun{"single_perfect", false, false, 0},
                                         PlayRun{"single_nothing", false, false, -1},
                                         PlayRun{"battle_one_plays", true, false, 0},
                                         PlayRun{"cooperative_second_plays", true, true, 1}),
                         [](const testing::TestParamInfo<PlayRun>& info) { return info.param.name; });

}  // namespace
