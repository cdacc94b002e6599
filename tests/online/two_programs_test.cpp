// Two real programs online on loopback, each on its own Xvfb and driven by XTest key presses:
// the OpenGL build creates the server, the software build connects, both play a song to the
// results, then the client is killed in the middle of a second song and the server must come
// back to its menus, answer a key and end on SIGTERM.
//
// Screens are read with XGetImage; the last screen of a failed wait and a few milestones are
// kept as PPM in two_programs_output/ under the build tree (remade on every run). The CPU use
// of both programs while connected and idle is logged, never judged.
#include <signal.h>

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
