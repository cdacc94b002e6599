// Every screen of both programs, each on its own Xvfb display, driven by one frame script: the
// same keys at the same frame numbers, and the frames captured by the programs themselves at
// the same frame numbers (so blinking cursors, fades and play frames are caught at the same
// moment), then compared pixel by pixel. The builds may differ only along edges, by their
// half-pixel offset; a bound on the differing pixels of each screen holds that. The frames are
// kept as PNG in screen_compare_output/<program>/ of the test's build folder.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/chart/midi_writer.h"
#include "tests/program/worker/worker_harness.h"
#include "tests/render/backends/frame_image.h"
#include "tests/support/key_symbols.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_session.h"

namespace {

namespace fs = std::filesystem;

// ---- The songs ----------------------------------------------------------------------------

constexpr uint16_t DIVISION = 480;  // ticks per quarter note at the default 500 ms tempo
constexpr uint8_t EXPERT_FRET_1 = 96;
constexpr int NOTE_LENGTH_MS = 100;  // shorter than two rows: no sustain

struct Note {
  int ms;  // chart time after the lead-in
  int fret;  // 0..4
};

// A song with all three tracks, so that two players choose a style and one player a part.
bool write_song(const fs::path& folder, const char* title, double seconds,
                const std::vector<Note>& notes) {
  fs::create_directories(folder);
  MidiEvents events;
  for (const Note& n : notes)
    put_note(events, static_cast<uint32_t>(n.ms) * DIVISION / 500,
             static_cast<uint8_t>(EXPERT_FRET_1 + n.fret), NOTE_LENGTH_MS * DIVISION / 500);
  const std::string ini = std::string("[song]\nname=") + title + "\nartist=Screen Tester\n";
  return write_bytes((folder / "song.ini").string(), ini.data(), ini.size()) &&
         write_bytes((folder / "notes.mid").string(), midi_file(DIVISION, {events})) &&
         encode_tone((folder / "guitar.ogg").string(), {440, 0.2, seconds}) &&
         encode_tone((folder / "song.ogg").string(), {220, 0.2, seconds}) &&
         encode_tone((folder / "rhythm.ogg").string(), {330, 0.2, seconds});
}

// Chords and single notes across the neck from the end of the lead-in on.
std::vector<Note> busy_chart() {
  std::vector<Note> notes;
  for (int i = 0; i < 40; ++i) {
    notes.push_back({300 + 250 * i, i % 5});
    if (i % 4 == 0) notes.push_back({300 + 250 * i, (i + 2) % 5});
  }
  return notes;
}

// Four notes of fret 1, struck by the route for the hall of fame, in a song that soon ends.
constexpr int HALL_SONG_NOTES[] = {600, 1200, 1800, 2400};
constexpr double HALL_SONG_SECONDS = 10.0;  // ends well after the strums even on a slow host

std::vector<Note> hall_chart() {
  std::vector<Note> notes;
  for (int ms : HALL_SONG_NOTES) notes.push_back({ms, 0});
  return notes;
}

// ---- The route ----------------------------------------------------------------------------

// Frames are counted from the start of each phase (a texture set built); see render/frame_script.h.
constexpr int HOLD_FRAMES = 3;     // a key stays down for three polls
constexpr int SETTLE_FRAMES = 10;  // then up while the screen answers
constexpr int ROW_FRAMES = 5;      // play frames of 20 ms per chart row of 100 ms
// A song's phase begins with two loading screens; the play frame after them draws row 0.
constexpr int LOADING_FRAMES = 2;
constexpr int PLAY_ROW = 56;  // the count-in is over, the first notes near the strike line
constexpr int RESULTS_LOCK_FRAMES = 50;  // the results screen reads no keys for its first 45

int play_frame_at_row(int row) { return LOADING_FRAMES + ROW_FRAMES * row; }

// A part of a captured frame and the differing pixels allowed in it. Text and picture edges
// move by half a pixel between the builds: some hundred pixels of a menu, a few thousand of a
// play frame, whose neck and stage hold many edges and slivers under a pixel thick.
struct Area {
  const char* what;
  Rect rect;
  int bound;
};

constexpr Area WHOLE_MENU = {"the frame", {0, 0, 640, 480}, 300};
constexpr Area WHOLE_PLAY = {"the frame", {0, 0, 640, 480}, 3200};
// The two-player style label under the banner, drawn with blending off.
constexpr Area MODE_LABEL = {"the mode label", {280, 40, 440, 64}, 40};

struct Screen {
  std::string name;
  std::vector<Area> areas;
};

// The frame script of the walk, built step by step; every program gets the same file.
class Route {
 public:
  void tap(int32_t symbol) {
    key(symbol, true);
    frame_ += HOLD_FRAMES;
    key(symbol, false);
    frame_ += SETTLE_FRAMES;
  }
  void taps(int32_t symbol, int count) {
    for (int i = 0; i < count; ++i) tap(symbol);
  }
  void wait(int frames) { frame_ += frames; }
  void wait_until(int frame) { frame_ = frame; }
  void capture(const std::string& name, std::vector<Area> areas = {WHOLE_MENU}) {
    lines_ << phase_ << ' ' << frame_ << " capture %DIR%/" << name << ".ppm\n";
    screens_.push_back({name, std::move(areas)});
    ++frame_;
  }
  void next_phase() {
    ++phase_;
    frame_ = 0;
  }
  // The script with the programs' output folder filled in.
  std::string text(const std::string& folder) const {
    std::string s = lines_.str();
    for (size_t at; (at = s.find("%DIR%")) != std::string::npos;) s.replace(at, 5, folder);
    return s;
  }
  const std::vector<Screen>& screens() const { return screens_; }
  void key(int32_t symbol, bool down) {
    lines_ << phase_ << ' ' << frame_ << " key " << symbol << ' ' << (down ? 1 : 0) << '\n';
  }


 private:
  std::ostringstream lines_;
  std::vector<Screen> screens_;
  int phase_ = 0;
  int frame_ = 0;
};

// Captures from the play frame at PLAY_ROW on, then the pause menu and back to the menus through
// "Exit to Song Selection" (the song's end takes a varying time, the next phase does not care).
void play_and_pause(Route& r, const std::string& name, bool two_players) {
  std::vector<Area> areas = {WHOLE_PLAY};
  if (two_players) areas.push_back(MODE_LABEL);
  r.next_phase();
  r.wait_until(play_frame_at_row(PLAY_ROW));
  r.capture(name, areas);
  r.tap(SYM_ESCAPE);
  r.capture(name + "_paused", areas);
  r.tap(SYM_DOWN);
  r.tap(SYM_RETURN);
}

// The hall song on EXPERT with fret 1 held: three strums around each note, so that one falls in
// the judge's window (about 125 to 390 ms after the note on the song clock, which the frame
// script makes 20 ms a play frame). The song then ends by itself.
void play_hall_song(Route& r) {
  constexpr int STRUM_OFFSETS_MS[] = {200, 320, 440};
  constexpr int LEAD_IN_MS = 5000;
  r.next_phase();
  r.wait_until(play_frame_at_row(LEAD_IN_MS / 100));
  r.key(SYM_F1, true);
  for (int ms : HALL_SONG_NOTES) {
    for (int offset : STRUM_OFFSETS_MS) {
      r.wait_until(LOADING_FRAMES + (LEAD_IN_MS + ms + offset) / 20);
      r.tap(SYM_RETURN);
    }
  }
  r.key(SYM_F1, false);
}

// From the main menu (item 0 highlighted) through the song list and the style or part list
// (row `style`) to the difficulty list, EXPERT started.
void choose_song(Route& r, int menu_item, int song, int style, bool capture_lists) {
  r.taps(SYM_DOWN, menu_item);
  r.tap(SYM_RETURN);
  r.wait(30);  // the list shows "Playing..." and starts the preview
  if (capture_lists) r.capture("song_list");
  r.taps(SYM_DOWN, song);
  r.wait(30);
  r.tap(SYM_RETURN);
  r.taps(SYM_DOWN, style);
  r.tap(SYM_RETURN);
  if (capture_lists) r.capture("difficulty_list");
  r.tap(SYM_RETURN);
}

Route screens_route() {
  Route r;
  // The title: frames 180 to 279 are drawn but not shown, so the window keeps frame 179's image;
  // its frame 280 ends the screen without a frame step.
  for (int frame : {0, 60, 121, 150, 179, 200, 279}) {
    r.wait_until(frame);
    r.capture("title_" + std::to_string(frame));
  }
  r.next_phase();  // the menus
  r.wait(10);
  r.capture("main_menu");
  r.tap(SYM_TAB);
  r.capture("video_options");
  r.tap(SYM_F2);
  r.taps(SYM_DOWN, 5);
  r.tap(SYM_RETURN);
  r.capture("sound_options");
  r.tap(SYM_UP);  // to "Exit"
  r.tap(SYM_RETURN);
  r.tap(SYM_DOWN);  // "Greets"
  r.tap(SYM_RETURN);
  r.capture("text_page");
  r.tap(SYM_F2);
  r.taps(SYM_UP, 2);  // "Input Options"
  r.tap(SYM_RETURN);
  r.capture("input_options");
  r.tap(SYM_F2);
  r.taps(SYM_UP, 2);  // "Online"
  r.tap(SYM_RETURN);
  r.wait(10);
  r.capture("online_accounts");
  r.tap(SYM_F2);  // the main menu again, "Single Player" highlighted
  r.wait(10);
  choose_song(r, 0, 0, 0, true);
  play_and_pause(r, "play_one_player", false);
  r.next_phase();
  r.wait(10);
  choose_song(r, 1, 0, 0, false);  // "Multiplayer", "Guitar Battle"
  play_and_pause(r, "play_battle", true);
  r.next_phase();
  r.wait(10);
  choose_song(r, 1, 0, 1, false);  // "Cooperative"
  play_and_pause(r, "play_cooperative", true);
  r.next_phase();
  r.wait(10);
  choose_song(r, 0, 1, 0, false);
  play_hall_song(r);
  r.next_phase();  // the results
  r.wait(RESULTS_LOCK_FRAMES);
  r.capture("results");
  r.tap(SYM_RETURN);
  r.wait(10);
  // "AAA" becomes "ZAA": A, space, Z going up; the cursor then stands on the second letter.
  r.taps(SYM_UP, 2);
  r.tap(SYM_RETURN);
  r.capture("hall_of_fame_name");
  r.taps(SYM_RETURN, 2);  // the third letter leaves, and saves
  r.next_phase();
  r.wait(10);
  r.tap(SYM_ESCAPE);  // ends the program
  return r;
}

// ---- One program's run ----------------------------------------------------------------------

struct ProgramRun {
  std::string program;
  std::string out;  // its frames and output
};

void run_program(const fs::path& songs, const Route& route, ProgramRun& run) {
  run.out = std::string(SCREEN_COMPARE_OUTPUT_DIR) + "/" + run.program;
  std::error_code ignored;
  fs::remove_all(run.out, ignored);
  fs::create_directories(run.out);
  TempFolder work;
  if (work.path.empty()) return;
  const std::string script = work.file("frame_script.txt");
  std::ofstream(script) << route.text(run.out);
  Xvfb display;
  if (!display.start(run.out + "/xvfb.log")) {
    ADD_FAILURE() << run.program << ": Xvfb did not start";
    return;
  }
  const std::vector<std::string> env = {
      "DISPLAY=" + display.name(),      "SDL_VIDEODRIVER=x11",
      "SDL_AUDIODRIVER=disk",           "SDL_DISKAUDIOFILE=" + work.file("audio.raw"),
      "SDL_DISKAUDIODELAY=46",          "STRUMDECK_FRAME_SCRIPT=" + script,
      "HOME=" + work.folder(),          "PATH=/usr/bin:/bin",
      "ASAN_OPTIONS=detect_leaks=0"};
  Child game;
  const std::string program = std::string(STRUMDECK_BINARY_DIR) + "/" + run.program;
  if (!game.start(program, {songs.string() + "/"}, env, work.path.string(),
                  run.out + "/program_output.txt")) {
    ADD_FAILURE() << "cannot start " << program;
    return;
  }
  const int status = game.wait_exit(240000);
  EXPECT_EQ(status, 0) << run.program << " did not end through the main menu's Escape; see "
                       << run.out;
}

void keep_as_png(const std::string& ppm) {
  fs::path png = ppm;
  png.replace_extension(".png");
  const std::string command = "/usr/bin/convert '" + ppm + "' '" + png.string() + "'";
  if (std::system(command.c_str()) == 0) fs::remove(ppm);
}

TEST(ScreenCompare, BothProgramsDrawEveryScreenAlike) {
  TempFolder songs;
  ASSERT_FALSE(songs.path.empty());
  ASSERT_TRUE(write_song(songs.path / "alpha", "Alpha Screens", 30.0, busy_chart()));
  ASSERT_TRUE(write_song(songs.path / "beta", "Beta Screens", HALL_SONG_SECONDS, hall_chart()));
  const Route route = screens_route();
  ProgramRun gl{"strumdeck-gl", ""}, d3d{"strumdeck-d3d", ""};
  std::thread gl_run([&] { run_program(songs.path, route, gl); });
  run_program(songs.path, route, d3d);
  gl_run.join();

  // Title frames 180 to 279 are kept, not shown: the window, and so the capture, still holds
  // frame 179's image.
  for (const ProgramRun* run : {&gl, &d3d}) {
    FrameImage last_shown, kept;
    ASSERT_EQ(read_ppm((run->out + "/title_179.ppm").c_str(), last_shown), 0) << run->program;
    for (const char* name : {"/title_200.ppm", "/title_279.ppm"}) {
      ASSERT_EQ(read_ppm((run->out + name).c_str(), kept), 0) << run->program << name;
      EXPECT_TRUE(kept.pixels == last_shown.pixels) << run->program << name;
    }
  }

  for (const Screen& screen : route.screens()) {
    FrameImage images[2];
    const std::string paths[2] = {gl.out + "/" + screen.name + ".ppm",
                                  d3d.out + "/" + screen.name + ".ppm"};
    bool read = true;
    for (int i = 0; i < 2; ++i) read &= read_ppm(paths[i].c_str(), images[i]) == 0;
    if (!read) {
      ADD_FAILURE() << screen.name << ": not captured by both programs";
      continue;
    }
    for (const Area& area : screen.areas) {
      const Rect& a = area.rect;
      const int differing = frame_differing_pixels(images[0], images[1], a.x0, a.y0, a.x1, a.y1);
      std::printf("%-24s %-16s %6d differing pixels (at most %d)\n", screen.name.c_str(),
                  area.what, differing, area.bound);
      EXPECT_LE(differing, area.bound) << screen.name << ", " << area.what;
    }
    for (const std::string& path : paths) keep_as_png(path);
  }
}

}  // namespace
