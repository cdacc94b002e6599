// The dead ends as a new player meets them in the real programs, each on its own Xvfb with
// XTest key presses: a missing songs folder, a song without a chart, and hosting online with
// no song fixed for online play. Each notice is read off the window cell by cell and found on
// standard output, and the screen after it is the one the menus lead to. Failed screens are
// kept in dead_ends_output/ of this build folder.
#include <fstream>
#include <sstream>

#include "tests/online/two_programs_support.h"
#include "tests/support/screen_text.h"

namespace {

constexpr Rgb NOTICE_INK = {240, 240, 0};  // 0xFF00F0F0
constexpr int NOTICE_TOP = 228;
constexpr int LINE_CHARS = 40;              // a line of the menu size
constexpr const char* NO_SONGS = "No songs found in ";

const ScreenText& reader() {
  static const ScreenText text;
  return text;
}

Probe notice(const std::string& text) {
  return [text](const Capture& s) { return reader().read_centred(s, NOTICE_TOP, NOTICE_INK) == text; };
}

// The song list with its first song (below the device line) highlighted.
Probe song_list_with(const std::string& title) {
  return [title](const Capture& s) {
    return hint_boxes(s, true, true) && reader().read(s, 0, 66, SELECTED, 1 + static_cast<int>(title.size())) == " " + title;
  };
}

// The folder as the notice shows it: cut at its front behind "..." to fit the line.
std::string no_songs_line(const std::string& folder) {
  const size_t room = LINE_CHARS - std::string(NO_SONGS).size();
  return NO_SONGS + (folder.size() <= room ? folder : "..." + folder.substr(folder.size() - (room - 3)));
}

bool printed(const Program& p, const std::string& line) {
  std::ifstream file(p.output_file());
  std::stringstream all;
  all << file.rdbuf();
  return all.str().find(line + "\n") != std::string::npos;
}

std::string out_dir() {
  const std::string out = std::string(DEAD_ENDS_OUTPUT_DIR);
  std::error_code ignored;
  fs::create_directories(out, ignored);
  return out;
}

class DeadEndPrograms : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(init_x_threads());
    ignore_x_errors();  // a capture of a window being remapped is retried
  }
};

// No songs folder: "Single Player" tells it and the main menu comes back. Then a song without
// notes.mid appears: the list shows it, choosing it tells "No chart in this song" and the list
// stays.
TEST_P(DeadEndPrograms, NoSongsThenNoChartAreToldAndTheMenusGoOn) {
  Program game(GetParam(), out_dir());
  ASSERT_FALSE(game.folder().empty());
  fs::create_directories(game.folder() / "run");
  ASSERT_TRUE(game.start());
  ASSERT_TRUE(game.wait_for(main_menu(0), "main_menu", 120000));

  const std::string line = no_songs_line((game.folder() / "songs").string() + "/");
  ASSERT_TRUE(game.press(XK_Return, notice(line), "no_songs_notice"));
  EXPECT_TRUE(printed(game, line)) << game.output_file();
  ASSERT_TRUE(game.wait_for(main_menu(0), "main_menu_after_no_songs", 10000));

  const fs::path song = game.folder() / "songs" / "lonely";
  fs::create_directories(song);
  const std::string ini = "name=Lonely\nartist=Band\n";
  ASSERT_TRUE(write_bytes((song / "song.ini").string(), ini.data(), ini.size()));
  ASSERT_TRUE(game.press(XK_Return, song_list_with("Lonely"), "song_list"));
  ASSERT_TRUE(game.press(XK_Return, notice("No chart in this song"), "no_chart_notice"));
  EXPECT_TRUE(printed(game, "No chart in this song")) << game.output_file();
  ASSERT_TRUE(game.wait_for(song_list_with("Lonely"), "song_list_after_no_chart", 10000));
  ASSERT_TRUE(game.press(XK_Escape, main_menu(0), "main_menu_after_song_list"));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, DeadEndPrograms, ::testing::Values("strumdeck-gl", "strumdeck-d3d"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(std::string("strumdeck-").size());
                         });

// A server with songs but none fixed for online play: once the client has joined it says so
// and goes back to its main menu.
TEST(DeadEndOnline, HostingWithNoFixedSongTellsHowAndTheMenuFollows) {
  ASSERT_TRUE(init_x_threads());
  ignore_x_errors();
  Program server("strumdeck-gl", out_dir()), client("strumdeck-d3d", out_dir());
  const uint16_t port = free_loopback_port();
  ASSERT_NE(port, 0);
  for (Program* p : {&server, &client}) {
    ASSERT_FALSE(p->folder().empty());
    fs::create_directories(p->folder() / "run");
    ASSERT_TRUE(write_demo_song((p->folder() / "songs" / "demo").string()));
  }
  ASSERT_TRUE(write_online_file(server.folder(), "Host", port, false));
  ASSERT_TRUE(write_online_file(client.folder(), "Guest", port));
  ASSERT_TRUE(server.start() && client.start());
  ASSERT_TRUE(both(server, main_menu(0), client, main_menu(0), "main_menu", 120000));
  for (Program* p : {&server, &client}) {
    ASSERT_TRUE(p->press(XK_Down, main_menu(1), "main_menu_1") && p->press(XK_Down, main_menu(2), "main_menu_online") &&
                p->press(XK_Return, accounts_menu(0), "accounts_menu"));
  }
  ASSERT_TRUE(server.press(XK_Return, status_dialog(false), "waiting_for_client"));
  ASSERT_TRUE(client.press(XK_Down, accounts_menu(1), "accounts_connect") &&
              client.press(XK_Return, account_list, "account_list"));
  const std::string line = "Mark songs for online play with F3 first";
  client.tap(XK_Return);
  ASSERT_TRUE(server.wait_for(notice(line), "mark_songs_notice", 30000));
  EXPECT_TRUE(printed(server, line)) << server.output_file();
  ASSERT_TRUE(server.wait_for(main_menu(0), "main_menu_after_mark_songs", 10000));
}

}  // namespace
