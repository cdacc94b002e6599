// A partner frozen in the middle of an online song, first the server, then the client: the
// other program gets past its results while the partner is stopped, the partner does once it
// runs again and the two play on together. Then the server is killed mid-song and the client
// finds its way back to the main menu.
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/online/two_programs_support.h"

namespace {

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One program frozen in the middle of a song; the other must get back to its menus and past
// its results while the partner stays stopped. Then the frozen one runs again and must get
// back to its own results. The partner's time-outs only reset the link: the song ends at the
// end of its tracks.
void freeze_mid_song(Program& server, Program& client, bool freeze_server) {
  Program& frozen = freeze_server ? server : client;
  Program& other = freeze_server ? client : server;
  ASSERT_TRUE(server_starts_song(server, client));
  // The song's notes start 5 s after its first frame and run for about 8 s.
  sleep_ms(7000);
  ASSERT_TRUE(frozen.process().running() && other.process().running());

  kill(frozen.process().pid(), SIGSTOP);
  const auto stopped = Clock::now();
  const bool back = other.wait_for(results_screen, "results_alone", 45000);
  std::printf("%s at its results %.1f s after its partner froze\n", other.name().c_str(), seconds_since(stopped));
  const Probe past_results = [](const Capture& s) { return !s.empty() && !results_screen(s); };
  const bool past = back && other.press(XK_Return, past_results, "past_results_alone");
  other.keep("past_results_alone");
  kill(frozen.process().pid(), SIGCONT);
  ASSERT_TRUE(back && past);

  const auto resumed = Clock::now();
  ASSERT_TRUE(frozen.wait_for(results_screen, "results_after_freeze", 45000));
  std::printf("%s at its results %.1f s after it ran again\n", frozen.name().c_str(), seconds_since(resumed));
  std::fflush(stdout);
  ASSERT_TRUE(frozen.press(XK_Return, past_results, "past_results_after_freeze"));
}

TEST(PartnerLoss, FrozenServerFrozenClientThenKilledServerMidSong) {
  const std::string out = std::string(PARTNER_LOSS_OUTPUT_DIR);
  std::error_code ignored;
  fs::remove_all(out, ignored);
  fs::create_directories(out);
  ASSERT_TRUE(init_x_threads());
  ignore_x_errors();  // a capture of a window being remapped is retried

  Program server("strumdeck-gl", out), client("strumdeck-d3d", out);
  ASSERT_TRUE(start_and_join(server, client));
  freeze_mid_song(server, client, true);
  // The link comes back by itself: the next song can be played together.
  ASSERT_TRUE(both(server, online_song_list, client, status_dialog(true), "joined_again", 60000));
  freeze_mid_song(server, client, false);
  ASSERT_TRUE(both(server, online_song_list, client, status_dialog(true), "joined_at_last", 60000));

  // A third song, and the server dies in the middle of it: the client gets to its results,
  // past them to the dialog waiting for the server, and out to the main menu.
  ASSERT_TRUE(server_starts_song(server, client));
  sleep_ms(7000);
  kill(server.process().pid(), SIGKILL);
  const auto killed = Clock::now();
  ASSERT_TRUE(client.wait_for(results_screen, "results_server_killed", 45000));
  std::printf("client at its results %.1f s after the server was killed\n", seconds_since(killed));
  std::fflush(stdout);
  ASSERT_TRUE(client.press(XK_Return, status_dialog(false), "waiting_for_the_killed_server"));
  ASSERT_TRUE(client.press(XK_Escape, any_main_menu, "main_menu_after_the_server_died"));
  kill(client.process().pid(), SIGTERM);
  EXPECT_EQ(client.process().wait_exit(15000), 0) << "the client did not end cleanly on SIGTERM";
}

}  // namespace
