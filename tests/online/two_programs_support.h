// Two real programs online on loopback, each on its own Xvfb with XTest key presses: the
// screens told apart by their colours, one program's run, and the steps from the main menus to
// a song played together.
#pragma once
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "library/save_files.h"
#include "tests/gameplay/play_frames/demo_song.h"
#include "tests/support/loopback_port.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_session.h"
// The key names only (macros); the X connection is the support file's.
#include <X11/keysym.h>

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

inline constexpr char SONG_TITLE[] = "Demo Session";
inline constexpr char SONG_ARTIST[] = "The Scripted Player";
inline constexpr uint32_t LOOPBACK = 0x7F000001;

inline void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Colours as the programs put them on the screen (Colour32 0xAABBGGRR of the front end).
inline constexpr Rgb SELECTED = {0, 255, 0};     // 0xFF00FF00, a highlighted menu line
inline constexpr Rgb HINT_GREEN = {0, 240, 0};   // 0xFF00F000, the F1 box; a song title
inline constexpr Rgb HINT_RED = {240, 0, 0};     // 0xFF0000F0, the F2 box
inline constexpr Rgb NOTICE = {240, 240, 0};     // 0xFF00F0F0, the status dialog's text, headings
inline constexpr Rgb PEER = {128, 128, 240};     // 0xFFF08080, the partner's name in the dialog
using Probe = std::function<bool(const Capture&)>;

inline bool hint_boxes(const Capture& s, bool green, bool red) {
  return (s.count({0, 432, 32, 480}, HINT_GREEN) > 600) == green &&
         (s.count({0, 432, 640, 480}, HINT_RED) > 600) == red;
}

// Item k of the nine at y = 120 + 32 k is highlighted.
inline Probe main_menu(int item) {
  return [item](const Capture& s) {
    if (!hint_boxes(s, true, false)) return false;
    for (int k = 0; k < 9; ++k)
      if ((k == item) != (s.count({80, 120 + 32 * k, 400, 144 + 32 * k}, SELECTED) > 40)) return false;
    return true;
  };
}

// The main menu, whichever item is highlighted.
inline bool any_main_menu(const Capture& s) {
  for (int k = 0; k < 9; ++k)
    if (main_menu(k)(s)) return true;
  return false;
}

// The accounts screen's menu: "Create Server" (row 0) or "Connect to Server" (row 1) lit.
inline Probe accounts_menu(int row) {
  return [row](const Capture& s) {
    return hint_boxes(s, true, true) && s.count({120, 160 + 32 * row, 420, 184 + 32 * row}, SELECTED) > 40 &&
           s.count({120, 192 - 32 * row, 420, 216 - 32 * row}, SELECTED) == 0;
  };
}

// The account list with the first account lit.
inline bool account_list(const Capture& s) {
  return hint_boxes(s, true, true) && s.count({248, 140, 400, 164}, SELECTED) > 40 &&
         s.count({120, 160, 240, 216}, SELECTED) == 0;
}

// The status dialog (only the F2 box); `online` also asks for a partner's name of at most 9
// characters in place of "< Unknown >", centred in the same colour at y = 328, or 96 pixels
// higher while a song choice is shown below it.
inline Probe status_dialog(bool online) {
  return [online](const Capture& s) {
    if (!hint_boxes(s, false, true) || s.count({0, 120, 640, 360}, NOTICE) < 100) return false;
    if (!online) return true;
    for (int y : {328, 232})
      if (s.count({248, y, 392, y + 24}, PEER) > 40 && s.count({200, y, 244, y + 24}, PEER) == 0 &&
          s.count({396, y, 440, y + 24}, PEER) == 0)
        return true;
    return false;
  };
}

// The client's dialog showing the server's choice: the song's title in green below the status.
inline bool dialog_with_choice(const Capture& s) {
  return hint_boxes(s, false, true) && s.count({0, 150, 640, 400}, HINT_GREEN) > 60;
}

// The server's online list: its one song lit on the first line.
inline bool online_song_list(const Capture& s) {
  return hint_boxes(s, true, true) && s.count({0, 16, 640, 40}, SELECTED) > 40;
}

// "EXPERT" lit on the first row of the difficulty list, no song list above it.
inline bool difficulty_list(const Capture& s) {
  return hint_boxes(s, true, true) && s.count({100, 126, 400, 150}, SELECTED) > 40 &&
         s.count({0, 16, 640, 40}, SELECTED) == 0;
}

// The two-player results: "Player 1" and "Player 2" headings.
inline bool results_screen(const Capture& s) {
  return hint_boxes(s, true, true) && s.count({72, 128, 200, 152}, NOTICE) > 40 &&
         s.count({424, 128, 552, 152}, NOTICE) > 40;
}

// Both necks of a two-player song, told by their unlit green and red fret buttons.
inline bool play_screen(const Capture& s) {
  constexpr Rgb FRET_GREEN = {0, 128, 0}, FRET_RED = {128, 0, 0};
  return s.count({30, 395, 70, 415}, FRET_GREEN) > 50 && s.count({85, 395, 125, 415}, FRET_RED) > 50 &&
         s.count({350, 395, 390, 415}, FRET_GREEN) > 50 && s.count({405, 395, 445, 415}, FRET_RED) > 50;
}

// One program with its own Xvfb, working folder and X connection.
class Program {
 public:
  Program(std::string binary, std::string out) : binary_(std::move(binary)), out_(std::move(out)) {}
  // A Windows program under Wine: the .exe, `wine` and the Wine environment (prefix, SDL's
  // Windows video driver) it runs with.
  Program(const fs::path& exe, std::string out, std::string wine, std::vector<std::string> wine_env)
      : binary_(exe.filename().string()), out_(std::move(out)), exe_(exe.string()), wine_(std::move(wine)),
        wine_env_(std::move(wine_env)) {}

  const std::string& name() const { return binary_; }
  const fs::path& folder() const { return work_.path; }
  Child& process() { return game_; }

  bool start() {
    if (work_.path.empty() || !xvfb_.start(out_ + "/" + binary_ + "_xvfb.txt")) return fail("no Xvfb");
    const std::string& display = xvfb_.name();
    std::vector<std::string> env = {
        "DISPLAY=" + display, "SDL_AUDIODRIVER=disk",
        "SDL_DISKAUDIOFILE=" + work_.file("audio.raw"), "SDL_DISKAUDIODELAY=46",
        "HOME=" + work_.folder(), "PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"};
    std::vector<std::string> args = {(work_.path / "songs").string() + "/"};
    std::string program = std::string(STRUMDECK_BINARY_DIR) + "/" + binary_;
    if (wine_.empty()) {
      env.push_back("SDL_VIDEODRIVER=x11");
    } else {
      env.insert(env.end(), wine_env_.begin(), wine_env_.end());
      args.insert(args.begin(), exe_);
      program = wine_;
    }
    if (!game_.start(program, args, env, (work_.path / "run").string(), out_ + "/" + binary_ + "_output.txt"))
      return fail("cannot start " + program);
    if (!x_.open(display)) return fail("no X connection or no XTest");
    if (!x_.find_window(30000)) return fail("no window titled \"Strumdeck PC\"");
    return true;
  }

  // Captures until probe holds; a miss keeps the last screen as <program>_<what>.ppm.
  bool wait_for(const Probe& probe, const std::string& what, int timeout_ms) {
    Capture s;
    for (auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);;) {
      s = x_.capture();
      if (!s.empty() && probe(s)) return true;
      if (Clock::now() > end || !game_.running()) break;
      sleep_ms(100);
    }
    s.save_ppm(out_ + "/" + binary_ + "_" + what + ".ppm");
    return fail("no " + what + " screen" + (game_.running() ? "" : " (the program ended)"));
  }

  // What the program printed on standard output (and standard error).
  std::string output_file() const { return out_ + "/" + binary_ + "_output.txt"; }
  // Keeps the screen as <program>_<what>.ppm.
  void keep(const std::string& what) { x_.capture().save_ppm(out_ + "/" + binary_ + "_" + what + ".ppm"); }

  // A press the screen must answer with probe; a press that falls into frames that read no
  // keys is made once more after 3 s.
  bool press(unsigned long keysym, const Probe& probe, const std::string& what) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      tap(keysym);
      for (auto end = Clock::now() + std::chrono::seconds(3); Clock::now() < end; sleep_ms(100)) {
        const Capture s = x_.capture();
        if (!s.empty() && probe(s)) return true;
      }
    }
    return wait_for(probe, what, 1);
  }

  void tap(unsigned long keysym) { x_.tap(keysym); }

 private:
  bool fail(const std::string& what) {
    ADD_FAILURE() << binary_ << ": " << what << " (output in " << out_ << ")";
    return false;
  }

  std::string binary_, out_;
  std::string exe_, wine_;
  std::vector<std::string> wine_env_;
  TempFolder work_;
  Xvfb xvfb_;
  Child game_;
  XSide x_;  // closed first, while its server still runs
};

// online.dat for one program: its own server's name and port, the first account pointing at
// the server on loopback, and (unless fix_demo_song is false) the demo song marked for online
// play.
inline bool write_online_file(const fs::path& folder, const char* own_name, uint16_t port,
                              bool fix_demo_song = true) {
  OnlineImage image{};
  image.magic = ONLINE_MAGIC;
  image.server = {0, port, {}};
  std::snprintf(image.server.name, sizeof image.server.name, "%s", own_name);
  for (int i = 0; i < SERVER_ACCOUNT_COUNT; ++i) {
    image.accounts[i] = {0, port, {}};
    std::snprintf(image.accounts[i].name, sizeof image.accounts[i].name, "Account %d", i + 1);
  }
  image.accounts[0].ip = LOOPBACK;
  const fs::path song = folder / "songs" / "demo";
  if (!fix_demo_song) return write_bytes((folder / "run" / ONLINE_FILE_NAME).string(), &image, sizeof image);
  image.fixed_songs[0] = {1, static_cast<int32_t>(fs::file_size(song / "guitar.ogg")),
                          static_cast<int32_t>(fs::file_size(song / "song.ogg")),
                          static_cast<int32_t>(fs::file_size(song / "notes.mid"))};
  std::snprintf(image.fixed_names[0], sizeof image.fixed_names[0], "%s", SONG_TITLE);
  std::snprintf(image.fixed_artists[0], sizeof image.fixed_artists[0], "%s", SONG_ARTIST);
  return write_bytes((folder / "run" / ONLINE_FILE_NAME).string(), &image, sizeof image);
}

// Both probes must hold, each on its own program, waited for side by side.
inline bool both(Program& a, const Probe& pa, Program& b, const Probe& pb, const std::string& what, int timeout_ms) {
  bool b_ok = false;
  std::thread other([&] { b_ok = b.wait_for(pb, what, timeout_ms); });
  const bool a_ok = a.wait_for(pa, what, timeout_ms);
  other.join();
  return a_ok && b_ok;
}

// The server's player: from its online song list through the difficulty list to play.
inline bool server_starts_song(Program& server, Program& client) {
  if (!server.press(XK_Return, difficulty_list, "difficulty_list")) return false;
  if (!client.wait_for(dialog_with_choice, "client_sees_choice", 15000)) return false;
  const Probe chosen = [](const Capture& s) { return !s.empty() && !difficulty_list(s); };
  if (!server.press(XK_Return, chosen, "expert_chosen")) return false;
  return both(server, play_screen, client, play_screen, "play", 60000);
}

// Both programs started on their own folders with the demo song marked for online play, through
// their menus until the server shows its online list and the client the server's name.
inline bool start_and_join(Program& server, Program& client) {
  const uint16_t port = free_loopback_port();
  if (port == 0) return false;
  for (Program* p : {&server, &client}) {
    if (p->folder().empty()) return false;
    fs::create_directories(p->folder() / "run");
    if (!write_demo_song((p->folder() / "songs" / "demo").string())) return false;
  }
  if (!write_online_file(server.folder(), "Host", port) || !write_online_file(client.folder(), "Guest", port))
    return false;
  if (!server.start() || !client.start()) return false;
  // The title ends by itself; the menus follow.
  if (!both(server, main_menu(0), client, main_menu(0), "main_menu", 120000)) return false;
  for (Program* p : {&server, &client}) {
    if (!p->press(XK_Down, main_menu(1), "main_menu_1") || !p->press(XK_Down, main_menu(2), "main_menu_online") ||
        !p->press(XK_Return, accounts_menu(0), "accounts_menu"))
      return false;
  }
  return server.press(XK_Return, status_dialog(false), "waiting_for_client") &&
         client.press(XK_Down, accounts_menu(1), "accounts_connect") &&
         client.press(XK_Return, account_list, "account_list") &&
         client.press(XK_Return, status_dialog(false), "waiting_for_server") &&
         both(server, online_song_list, client, status_dialog(true), "joined", 30000);
}
