// Two real programs online on loopback, each on its own Xvfb and driven by XTest key presses:
// the OpenGL build creates the server, the software build connects, both play a song to the
// results, and each program's replay of it plays back on the virtual clock of both programs to
// the figures it showed; then the client is killed in the middle of a second song and the server
// must come back to its menus, answer a key and end on SIGTERM.
//
// Screens are read with XGetImage; the last screen of a failed wait and a few milestones are
// kept as PPM in two_programs_output/ under the build tree (remade on every run). The CPU use
// of both programs while connected and idle is logged, never judged.
#include <signal.h>

#include <fstream>

#include "library/replay_file.h"

#include "tests/online/two_programs_support.h"
#include "tests/support/process_cpu.h"

namespace {

// Percent of one core each program used over `seconds`, split into the main thread (the
// screens), the software renderer's threads and the others (network, audio, timer, loader).
void report_idle_cpu(Program& server, Program& client, int seconds) {
  Program* programs[2] = {&server, &client};
  CpuTicks before[2], after[2];
  for (int i = 0; i < 2; ++i) before[i] = process_cpu_ticks(programs[i]->process().pid());
  sleep_ms(seconds * 1000);
  for (int i = 0; i < 2; ++i) after[i] = process_cpu_ticks(programs[i]->process().pid());
  const double scale = 100.0 / (static_cast<double>(sysconf(_SC_CLK_TCK)) * seconds);
  for (int i = 0; i < 2; ++i) {
    const double main = (after[i].main - before[i].main) * scale;
    const double renderer = (after[i].renderer - before[i].renderer) * scale;
    const double others = (after[i].others - before[i].others) * scale;
    std::printf("idle-connected CPU over %d s, %s %s: %.1f %% of one core (main thread %.1f %%, "
                "renderer threads %.1f %%, others %.1f %%)\n",
                seconds, i == 0 ? "server" : "client", programs[i]->name().c_str(), main + renderer + others, main,
                renderer, others);
  }
  std::fflush(stdout);
}

// The replays program wrote in its folder.
std::vector<fs::path> replay_files(Program& program) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(program.folder() / "run" / REPLAY_FOLDER, error))
    if (entry.path().extension() == ".sdr") files.push_back(entry.path());
  return files;
}

// "--simulate FILE" of binary, no network, no window: what it printed (kept as
// <binary>_simulate_<name>.txt), or "" when it failed.
std::string simulate(const std::string& binary, const fs::path& replay, const std::string& name,
                     const std::string& out) {
  Child run;
  const std::string output = out + "/" + binary + "_simulate_" + name + ".txt";
  if (!run.start(std::string(STRUMDECK_BINARY_DIR) + "/" + binary, {"--simulate", replay.string()},
                 {"PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"}, replay.parent_path().string(), output) ||
      run.wait_exit(60000) != 0)
    return "";
  std::ifstream in(output);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The song's one replay that program recorded names it online and the player it judged, holds
// the partner's records, and plays back in both programs, without the partner, to both
// players' recorded figures (the results it showed) and their meter traces. The replay is kept
// as <program>_run.sdr.
void expect_online_replay_plays_back(Program& program, int32_t judged_player, const std::string& out) {
  SCOPED_TRACE(program.name());
  const std::vector<fs::path> replays = replay_files(program);
  ASSERT_EQ(replays.size(), 1u);
  std::error_code ignored;
  fs::copy_file(replays[0], out + "/" + program.name() + "_run.sdr", ignored);
  Replay replay;
  ASSERT_EQ(load_replay_file(replays[0].string(), &replay), ReplayRead::READ);
  EXPECT_EQ(replay.header.online, 1);
  EXPECT_EQ(replay.header.judged_player, judged_player);
  EXPECT_GT(replay.partner_records.size(), replay.frames.size() / 2) << "the partner's state came in most frames";
  for (const char* binary : {"strumdeck-gl", "strumdeck-d3d"}) {
    SCOPED_TRACE(binary);
    const std::string printed = simulate(binary, replays[0], program.name(), out);
    EXPECT_NE(printed.find("\nrecorded match\n"), std::string::npos) << printed;
    for (int32_t p = 0; p < REPLAY_PLAYERS; ++p) {
      const ReplayPlayerResult& r = replay.results.players[p];
      const std::string player = "player" + std::to_string(p + 1);
      EXPECT_NE(printed.find(player + " score " + std::to_string(r.score) + "\n"), std::string::npos) << printed;
      EXPECT_NE(printed.find(player + " longest_streak " + std::to_string(r.longest_streak) + "\n"), std::string::npos);
      EXPECT_NE(printed.find(player + " stars " + std::to_string(r.stars) + "\n"), std::string::npos);
    }
  }
}

class TwoProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = std::string(TWO_PROGRAMS_OUTPUT_DIR);
    std::error_code ignored;
    fs::remove_all(out_, ignored);
    fs::create_directories(out_);
    ASSERT_TRUE(init_x_threads());
    ignore_x_errors();  // a capture of a window being remapped is retried
  }

  std::string out_;
};

TEST_F(TwoProgramsTest, PlayASongTogetherThenSurviveTheClientsDeath) {
  const auto started = Clock::now();
  Program server("strumdeck-gl", out_), client("strumdeck-d3d", out_);
  ASSERT_TRUE(start_and_join(server, client));
  server.keep("joined");
  client.keep("joined");

  report_idle_cpu(server, client, 5);

  // First song: no strums; both programs play it to the end and show the results.
  ASSERT_TRUE(server_starts_song(server, client));
  ASSERT_TRUE(both(server, results_screen, client, results_screen, "results", 90000));
  server.keep("results");
  client.keep("results");
  expect_online_replay_plays_back(server, 0, out_);
  expect_online_replay_plays_back(client, 1, out_);
  // The results read no keys for their first moments: pressed until they go.
  const Probe past_results = [](const Capture& s) { return !s.empty() && !results_screen(s); };
  ASSERT_TRUE(server.press(XK_Return, past_results, "server_past_results"));
  ASSERT_TRUE(client.press(XK_Return, past_results, "client_past_results"));
  ASSERT_TRUE(both(server, online_song_list, client, status_dialog(true), "joined_again", 60000));

  // Second song: the client dies in the middle of it.
  ASSERT_TRUE(server_starts_song(server, client));
  // The song's notes start 5 s after its first frame and run for about 8 s.
  sleep_ms(7000);
  ASSERT_TRUE(server.process().running() && client.process().running());
  client.process().signal_and_reap(SIGKILL);
  const auto killed = Clock::now();
  // Back in the menus: the dialog waiting for a client again, or the results of a song that
  // ended first; either way the server's player can leave it for the main menu.
  bool results = false;
  const Probe menus = [&](const Capture& s) {
    results = results_screen(s);
    return results || status_dialog(false)(s);
  };
  ASSERT_TRUE(server.wait_for(menus, "server_back_in_menus", 45000));
  server.keep("back_in_menus");
  std::printf("server back in its menus (%s) %.1f s after the client was killed\n",
              results ? "the results" : "waiting for a client",
              std::chrono::duration<double>(Clock::now() - killed).count());
  std::fflush(stdout);
  // Escape leaves the results for the dialog, and the dialog for the main menu.
  if (results) {
    ASSERT_TRUE(server.press(XK_Escape, status_dialog(false), "server_waiting_again"));
  }
  ASSERT_TRUE(server.press(XK_Escape, any_main_menu, "server_main_menu"));

  kill(server.process().pid(), SIGTERM);
  EXPECT_EQ(server.process().wait_exit(15000), 0) << "the server did not end cleanly on SIGTERM";
  std::printf("two programs online in %.1f s\n", std::chrono::duration<double>(Clock::now() - started).count());
}

}  // namespace
