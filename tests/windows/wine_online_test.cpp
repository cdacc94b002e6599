// An online game over loopback between the two systems: strumdeck-gl on Linux creates the
// server, strumdeck-d3d.exe under Wine joins it through Winsock, and both play a song to the
// results. Screens of a failed wait are kept in wine_online_output/ of this build folder.
#include "tests/online/two_programs_support.h"
#include "tests/windows/wine_session.h"

namespace {

TEST(WineOnline, LinuxServerAndWindowsClientPlayASongToTheResults) {
  const std::string out = WINE_ONLINE_OUTPUT_DIR;
  std::error_code ignored;
  fs::remove_all(out, ignored);
  fs::create_directories(out);
  ASSERT_TRUE(init_x_threads());
  ignore_x_errors();
  const std::string prefix = wine_prefix(WINE_PREFIX_FOLDER);
  ASSERT_FALSE(prefix.empty() || wine_program().empty()) << "no wine or no Wine prefix";

  Program server("strumdeck-gl", out);
  Program client(fs::path(STRUMDECK_WINDOWS_BUILD) / "strumdeck-windows" / "strumdeck-d3d.exe", out,
                 wine_program(), wine_environment(prefix));
  ASSERT_TRUE(start_and_join(server, client));
  // No strums: both programs play the song to its end and show the two players' results.
  ASSERT_TRUE(server_starts_song(server, client));
  ASSERT_TRUE(both(server, results_screen, client, results_screen, "results", 90000));
  server.keep("results");
  client.keep("results");
}

}  // namespace
