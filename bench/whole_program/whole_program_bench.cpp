// Whole-program figures of both games, each on its own Xvfb with the disk audio driver and
// played by the scripted player: start-up to the first presented frame, CPU while the main
// menu is shown, CPU per minute of play, frames per second and 20 ms ticks served and lost,
// audio underruns and peak resident memory; printed as a Markdown table with the budgets.
//   whole_program_bench [--quick] [--song FOLDER] [--program NAME] [--env NAME=VALUE]... [--size 2|3|desktop]
// --quick plays a short generated song and shortens the menu window; the default plays the
// fixture song with the largest chart. --program measures one of the two only. Exits 1 when a
// run could not be completed or the song was failed. --size runs the programs on a 1920 x 1080
// screen with the window at that size (2x, 3x, or the desktop's full screen).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/fixture_charts.h"
#include "bench/whole_program/game_run.h"
#include "bench/whole_program/scripted_play.h"
#include "tests/player/screen_reading.h"
#include "tests/player/short_songs.h"

namespace fs = std::filesystem;

namespace {

constexpr int MAIN_MENU_TIMEOUT_MS = 90000;  // start-up, the title and the song scan
// Compared with the median of the presented times, not with the time before main, which is
// reported only as a part of it.
constexpr double STARTUP_BUDGET_MS = 100;
constexpr double MENU_BUDGET_PERCENT = 5;       // strumdeck-d3d
constexpr double PLAY_BUDGET_CPU_S = 26;        // per minute of play, strumdeck-d3d
// Doubles as the tick rate: print_figures scales it by the share of ticks served to get the frames
// per second.
constexpr double FRAMES_BUDGET = 50;
// At 0, a single lost tick already puts the row over budget.
constexpr double LOST_TICKS_BUDGET_PERCENT = 0;

// The name is the executable's file name in the binary folder, the value --program is matched
// against and the label of the table rows. The d3d and gl special cases below compare it as text,
// so a rename has to reach them too.
struct Program {
  const char* name;
  double peak_budget_mb;
};
constexpr Program PROGRAMS[] = {{"strumdeck-d3d", 60}, {"strumdeck-gl", 100}};

// Results of one program. complete is set only at the very end of measure, so an early return
// leaves it false and main prints no rows from the partly filled values.
struct Figures {
  std::vector<double> startup_ms, loaded_ms;
  CpuTicks menu;
  double menu_seconds = 0;
  SongPlay play;
  PlayCounters counters;
  bool complete = false;
};

struct Mode {
  bool quick = false;
  fs::path song;
  std::string program;  // "": both
  std::vector<std::string> env;
  int menu_seconds = 10;
  int extra_starts = 4;  // start-up samples besides the measured run's own
  std::string size;      // --size: "" the 1x window on the usual screen
};

// The run's screen, the program's window size option and where its picture lands.
void apply_size(const Mode& mode, GameOptions* o) {
  if (mode.size.empty()) return;
  o->screen = "1920x1080x24";
  if (mode.size == "desktop") {
    o->args = {"-desktop"};
    o->picture = {240, 0, 1680, 1080};
  } else {
    const int k = mode.size[0] - '0';
    o->args = {"-scale", mode.size};
    o->picture = {0, 0, 640 * k, 480 * k};
  }
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

GameOptions options_for(const Program& p, const Mode& mode, const std::string& artefacts) {
  GameOptions o;
  o.program = std::string(STRUMDECK_BINARY_DIR) + "/" + p.name;
  o.songs = {mode.song};
  o.first_present_probe = FIRST_PRESENT_PROBE;
  o.artefacts = artefacts;
  o.extra_env = mode.env;
  apply_size(mode, &o);
  return o;
}

// Start, main menu, the menu window, one song played perfectly, the results, SIGTERM.
Figures measure(const Program& p, const Mode& mode, const std::string& out) {
  Figures f;
  {
    // The inner block ends this run's lifetime before the extra starts below, so the two never
    // overlap.
    GameRun run(options_for(p, mode, out + "/" + p.name));
    if (!run.start()) return f;
    const GameRun::Startup times = run.startup(10000);
    f.startup_ms.push_back(times.presented_ms);
    f.loaded_ms.push_back(times.loaded_ms);
    if (!run.wait_for(main_menu(0), "main_menu", MAIN_MENU_TIMEOUT_MS)) return f;
    sleep_ms(1000);  // the menu's first frames build its textures
    // CPU use is the difference of two readings around the sleep, which keeps start-up and the
    // wait for the menu out of the menu figure.
    const CpuTicks before = run.cpu();
    sleep_ms(mode.menu_seconds * 1000);
    f.menu = run.cpu() - before;
    f.menu_seconds = mode.menu_seconds;
    ScriptedPlayer player(run);
    // The player expects the main menu on screen, which the wait above has established. With
    // training false, the song runs at full speed.
    f.play = player.play(mode.song, Playing{Style::PERFECT, 0}, false);
    if (!f.play.finished) return f;
    if (run.stop(30000) != 0) {
      run.fail("did not end cleanly on SIGTERM");
      return f;
    }
    // Read after the program has been stopped, and only when it ended with status 0.
    f.counters = run.counters();
    if (!f.counters.read) {
      run.fail("wrote no counters");
      return f;
    }
  }
  for (int i = 0; i < mode.extra_starts; ++i) {
    // A separate artefacts folder keeps these starts from mixing with the output of the measured
    // run.
    GameRun run(options_for(p, mode, out + "/" + p.name + "_start"));
    if (!run.start()) return f;
    const GameRun::Startup times = run.startup(10000);
    f.startup_ms.push_back(times.presented_ms);
    f.loaded_ms.push_back(times.loaded_ms);
    // The exit status is ignored here: these runs contribute start-up samples and nothing else.
    run.stop(30000);
  }
  // A negative time marks a start without a presented frame, and one such sample makes the whole
  // measurement incomplete. The list is never empty here, since the measured run has added its own
  // sample.
  f.complete = std::none_of(f.startup_ms.begin(), f.startup_ms.end(), [](double ms) { return ms < 0; });
  return f;
}

// Takes a copy, so sorting leaves the caller's sample order alone. With an even count the upper
// middle value is returned: 90, 95, 105, 120 gives index 2, so 105. An empty list gives -1.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

// Start-up and peak memory of a bare SDL OpenGL window: what no OpenGL program here goes below.
struct Floor {
  std::vector<double> startup_ms;
  long peak_kb = -1;
  long mesa_kb = -1;  // of it, the pages of Mesa's libraries
};

Floor measure_gl_floor(const Mode& mode, const std::string& out) {
  Floor f;
  GameOptions o;
  o.program = BARE_GL_WINDOW;
  o.first_present_probe = FIRST_PRESENT_PROBE;
  o.artefacts = out + "/bare_gl_window";
  o.extra_env = mode.env;
  // The same number of starts as for each program, so the medians rest on equally many samples.
  for (int i = 0; i < 1 + mode.extra_starts; ++i) {
    GameRun run(o);
    if (!run.start()) return f;
    f.startup_ms.push_back(run.startup(10000).presented_ms);
    sleep_ms(2000);  // a hundred frames presented
    // The peak is the largest over all starts, while mesa_kb on the next line keeps the last
    // start's value.
    f.peak_kb = std::max(f.peak_kb, run.status_kb("VmHWM"));
    f.mesa_kb = run.mapped_rss_kb({"libLLVM", "/dri/"});
    run.stop(10000);
  }
  return f;
}

void print_gl_floor(const Floor& f) {
  std::printf("| bare SDL OpenGL window | start-up to the first presented frame (median of %zu); peak resident "
              "memory after 100 frames (%.1f MB of it Mesa's libraries' pages) | %.1f ms; %.1f MB | - | Mesa's floor under "
              "strumdeck-gl |\n",
              f.startup_ms.size(), f.mesa_kb / 1024.0, median(f.startup_ms), f.peak_kb / 1024.0);
  std::fflush(stdout);
}

// For example, 0.5 CPU seconds over a 10 s window is 5 %. Threads busy on several cores can take
// it above 100 %.
double percent_of_core(long ticks, double seconds) { return 100.0 * ticks_to_seconds(ticks) / seconds; }

// CPU seconds scaled to one minute of wall time: 65 CPU seconds over 150 s of play give 26.
double per_minute(long ticks, double seconds) { return 60.0 * ticks_to_seconds(ticks) / seconds; }

const char* verdict(bool within) { return within ? "within" : "**over**"; }

void print_figures(const Program& p, const Figures& f) {
  const double startup = median(f.startup_ms);
  // total() less ours() is what the rows print as llvmpipe's share.
  const double menu_all = percent_of_core(f.menu.total(), f.menu_seconds);
  const double menu_ours = percent_of_core(f.menu.ours(), f.menu_seconds);
  const double play_all = per_minute(f.play.cpu.total(), f.play.seconds);
  const double play_ours = per_minute(f.play.cpu.ours(), f.play.seconds);
  const long ticks = f.counters.ticks_served + f.counters.ticks_lost;
  // With 2940 ticks served and 60 lost, 2 % are lost and the next line gives 49 frames per second.
  // No ticks at all count as 100 % lost, which avoids a division by zero and keeps an empty count
  // from passing the budget.
  const double lost_percent = ticks > 0 ? 100.0 * f.counters.ticks_lost / ticks : 100;
  const double fps = ticks > 0 ? FRAMES_BUDGET * f.counters.ticks_served / ticks : 0;
  const double peak_mb = f.play.peak_kb / 1024.0;
  // Only this program is judged on CPU; the other's CPU rows say "report" and carry no verdict.
  const bool d3d = std::strcmp(p.name, "strumdeck-d3d") == 0;
  std::printf("| %s | start-up to the first presented frame (median of %zu; %.1f ms of it before main: exec and "
              "dynamic linking) | %.1f ms | %.0f ms | %s |\n",
              p.name, f.startup_ms.size(), median(f.loaded_ms), startup, STARTUP_BUDGET_MS,
              verdict(startup <= STARTUP_BUDGET_MS));
  std::printf("| %s | CPU with the main menu shown (ours %.1f %%: main thread %.1f %%, others %.1f %%; llvmpipe %.1f %%) "
              "| %.1f %% of a core | %s | %s |\n",
              p.name, menu_ours, percent_of_core(f.menu.main, f.menu_seconds),
              percent_of_core(f.menu.others, f.menu_seconds), menu_all - menu_ours, menu_all, d3d ? "5 %" : "report",
              d3d ? verdict(menu_all <= MENU_BUDGET_PERCENT) : "-");
  std::printf("| %s | CPU per minute of play (ours %.1f s: main thread %.1f s, others %.1f s; llvmpipe %.1f s) "
              "| %.1f CPU-s | %s | %s |\n",
              p.name, play_ours, per_minute(f.play.cpu.main, f.play.seconds),
              per_minute(f.play.cpu.others, f.play.seconds), play_all - play_ours, play_all,
              d3d ? "26 CPU-s" : "report", d3d ? verdict(play_all <= PLAY_BUDGET_CPU_S) : "-");
  std::printf("| %s | frames per second while playing; ticks served / lost | %.2f; %ld / %ld (%.2f %% lost) | "
              "50, every tick | %s |\n",
              p.name, fps, f.counters.ticks_served, f.counters.ticks_lost, lost_percent,
              verdict(lost_percent <= LOST_TICKS_BUDGET_PERCENT));
  std::printf("| %s | the scripted player's perfect play | %s after %.0f s | finished | %s |\n", p.name,
              f.play.failed ? "failed" : "finished", f.play.seconds, verdict(!f.play.failed));
  std::printf("| %s | audio underruns while playing | %ld | 0 | %s |\n", p.name, f.counters.audio_underruns,
              verdict(f.counters.audio_underruns == 0));
  // Stays empty when no Mesa pages were found or measured, which drops the remark from the row.
  char mesa[64] = "";
  if (f.play.mesa_kb > 0) std::snprintf(mesa, sizeof mesa, "; at the end %.1f MB of it Mesa's libraries' pages", f.play.mesa_kb / 1024.0);
  std::printf("| %s | peak resident memory while playing (VmHWM%s) | %.1f MB | %.0f MB | %s |\n", p.name, mesa, peak_mb,
              p.peak_budget_mb, verdict(peak_mb <= p.peak_budget_mb));
  // Shows the finished rows at once, even through a pipe, instead of after the next long
  // measurement.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Mode mode;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      mode.quick = true;
    } else if (std::strcmp(argv[i], "--song") == 0 && i + 1 < argc) {
      mode.song = fs::absolute(argv[++i]);
    } else if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc) {
      mode.program = argv[++i];
    } else if (std::strcmp(argv[i], "--env") == 0 && i + 1 < argc && std::strchr(argv[i + 1], '=')) {
      mode.env.push_back(argv[++i]);
    } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc &&
               (std::strcmp(argv[i + 1], "2") == 0 || std::strcmp(argv[i + 1], "3") == 0 ||
                std::strcmp(argv[i + 1], "desktop") == 0)) {
      mode.size = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--quick] [--song FOLDER] [--program NAME] [--env NAME=VALUE]... [--size 2|3|desktop]\n", argv[0]);
      return 2;
    }
  }
  if (!init_x_threads()) return 1;
  ignore_x_errors();
  const std::string out = WHOLE_PROGRAM_OUTPUT_DIR;
  std::error_code ignored;
  fs::remove_all(out, ignored);
  fs::create_directories(out);
  if (mode.quick) {
    mode.menu_seconds = 3;
    mode.extra_starts = 0;
  }
  if (mode.song.empty()) {
    if (mode.quick || largest_fixture_chart().empty()) {
      mode.song = fs::path(out) / "songs" / "short";
      if (!write_short_song(mode.song.string())) {
        std::fprintf(stderr, "cannot write the short song\n");
        return 1;
      }
    } else {
      mode.song = fs::path(largest_fixture_chart()).parent_path();
    }
  }
  std::printf("whole-program figures on %s%s", mode.song.filename().c_str(), mode.quick ? " (quick)" : "");
  if (!mode.size.empty()) std::printf(", window size %s on a 1920 x 1080 screen", mode.size.c_str());
  for (const std::string& e : mode.env) std::printf(" %s", e.c_str());
  std::printf("\n\n");
  std::printf("| program | figure | measured | budget | |\n|---|---|---|---|---|\n");
  std::fflush(stdout);
  bool complete = true;
  for (const Program& p : PROGRAMS) {
    if (!mode.program.empty() && mode.program != p.name) continue;
    const Figures f = measure(p, mode, out);
    if (f.complete)
      print_figures(p, f);
    else
      complete = false;
    if (std::strcmp(p.name, "strumdeck-gl") == 0) print_gl_floor(measure_gl_floor(mode, out));
  }
  return complete ? 0 : 1;
}
