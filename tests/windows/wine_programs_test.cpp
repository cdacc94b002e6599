// The Windows programs under Wine beside the Linux programs: the same frame script for both and
// the frames they capture compared, the reference scene through the system's Direct3D 9 against
// our rasterizer's, and the save files of one program read by the other.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/settings_image.h"
#include "tests/render/backends/frame_image.h"
#include "tests/support/key_symbols.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_session.h"
#include "tests/windows/wine_session.h"

namespace {

namespace fs = std::filesystem;

const std::string PACKAGE = std::string(STRUMDECK_WINDOWS_BUILD) + "/strumdeck-windows";
const std::string GAME_BUILD = std::string(STRUMDECK_WINDOWS_BUILD) + "/game";
const std::string OUTPUT = WINE_TEST_OUTPUT_DIR;
// online.dat is written only once its accounts change; the options file beside the three.
const char* const SAVE_FILES[] = {"strumdeck.dat", "songs_score.dat", "strumdeck_options.dat"};

constexpr int RUN_TIMEOUT_MS = 180000;

struct Program {
  std::string name;     // for messages and output folders
  std::string path;     // the Linux program or the .exe
  bool windows = false;
};

Program linux_program(const char* name) { return {name, std::string(STRUMDECK_BINARY_DIR) + "/" + name, false}; }
Program windows_program(const char* name, const std::string& folder = PACKAGE) {
  return {std::string(name) + ".exe", folder + "/" + name + ".exe", true};
}

// Runs the program on an Xvfb of its own in folder, with SDL's disk audio driver and the
// given extra environment, to its end. The exit status, or -1 when it did not end in time.
int run_program(const Program& program, const std::vector<std::string>& args, const std::string& folder,
                const std::string& out, const std::vector<std::string>& extra_env = {}) {
  fs::create_directories(out);
  Xvfb display;
  if (!display.start(out + "/xvfb.log")) {
    ADD_FAILURE() << program.name << ": Xvfb did not start";
    return -1;
  }
  std::vector<std::string> env = {"DISPLAY=" + display.name(), "SDL_AUDIODRIVER=disk",
                                  "SDL_DISKAUDIOFILE=" + folder + "/audio.raw", "SDL_DISKAUDIODELAY=46",
                                  "HOME=" + folder, "PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"};
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  std::string executable = program.path;
  std::vector<std::string> arguments = args;
  if (program.windows) {
    const std::string prefix = wine_prefix(OUTPUT);
    executable = wine_program();
    if (prefix.empty() || executable.empty()) {
      ADD_FAILURE() << "no wine, or no Wine prefix (see " << OUTPUT << "/wineboot.log)";
      return -1;
    }
    for (const std::string& e : wine_environment(prefix)) env.push_back(e);
    arguments.insert(arguments.begin(), program.path);
  } else {
    env.push_back("SDL_VIDEODRIVER=x11");
  }
  Child child;
  if (!child.start(executable, arguments, env, folder, out + "/program_output.txt")) {
    ADD_FAILURE() << "cannot start " << program.path;
    return -1;
  }
  return child.wait_exit(RUN_TIMEOUT_MS);
}

// A frame script: the title at some of its frames, the main menu, then Escape ends the program.
std::string title_and_menu_script(const std::string& out) {
  std::string script;
  for (int frame : {0, 60, 121, 150, 179})
    script += "0 " + std::to_string(frame) + " capture " + out + "/title_" + std::to_string(frame) + ".ppm\n";
  script += "1 10 capture " + out + "/main_menu.ppm\n";
  script += "1 12 key " + std::to_string(SYM_ESCAPE) + " 1\n";
  script += "1 15 key " + std::to_string(SYM_ESCAPE) + " 0\n";
  return script;
}

const char* const TITLE_AND_MENU[] = {"title_0", "title_60", "title_121", "title_150", "title_179", "main_menu"};
// Text and picture edges may move by half a pixel between the two renderers (as between the
// two Linux programs); the same bound holds them.
constexpr int MENU_BOUND = 300;

// Runs the Linux and the Windows build of one program through the title and the main menu in
// folders of their own, compares the frames, and leaves the save files each wrote in its folder.
void compare_title_and_menu(const char* name, const std::string& linux_folder,
                            const std::string& windows_folder) {
  const Program programs[2] = {linux_program(name), windows_program(name)};
  const std::string folders[2] = {linux_folder, windows_folder};
  std::string outs[2];
  for (int i = 0; i < 2; ++i) {
    outs[i] = OUTPUT + "/" + programs[i].name;
    fs::remove_all(outs[i]);
    fs::create_directories(outs[i]);
    const std::string script = folders[i] + "/frame_script.txt";
    std::ofstream(script) << title_and_menu_script(outs[i]);
    EXPECT_EQ(run_program(programs[i], {PACKAGE + "/songs/"}, folders[i], outs[i],
                          {"STRUMDECK_FRAME_SCRIPT=" + script}),
              0)
        << programs[i].name << " did not end through the main menu's Escape; see " << outs[i];
  }
  for (const char* screen : TITLE_AND_MENU) {
    FrameImage images[2];
    bool read = true;
    for (int i = 0; i < 2; ++i) read &= read_ppm((outs[i] + "/" + screen + ".ppm").c_str(), images[i]) == 0;
    if (!read) {
      ADD_FAILURE() << name << " " << screen << ": not captured by both builds";
      continue;
    }
    const int differing = frame_differing_pixels(images[0], images[1], 0, 0, 640, 480);
    std::printf("%-14s %-10s %6d differing pixels (at most %d)\n", name, screen, differing, MENU_BOUND);
    EXPECT_LE(differing, MENU_BOUND) << name << " " << screen;
  }
}

TEST(WinePrograms, TitleAndMainMenuMatchTheLinuxPrograms) {
  for (const char* name : {"strumdeck-gl", "strumdeck-d3d"}) {
    TempFolder linux_run, windows_run;
    ASSERT_FALSE(linux_run.path.empty() || windows_run.path.empty());
    compare_title_and_menu(name, linux_run.path.string(), windows_run.path.string());
  }
}

// A frame script: from the main menu down to "Program Exit", which saves before it ends.
std::string program_exit_script() {
  std::string script;
  auto tap = [&script, frame = 10](int32_t symbol) mutable {
    script += "1 " + std::to_string(frame) + " key " + std::to_string(symbol) + " 1\n";
    script += "1 " + std::to_string(frame + 3) + " key " + std::to_string(symbol) + " 0\n";
    frame += 13;
  };
  for (int i = 0; i < 8; ++i) tap(SYM_DOWN);
  tap(SYM_RETURN);
  return script;
}

// Runs the program from the main menu out through "Program Exit" in folder, which its save
// files are written to; the exit status.
int run_to_main_menu_and_out(const Program& program, const std::string& folder, const std::vector<std::string>& args) {
  const std::string out = OUTPUT + "/saves_" + program.name;
  const std::string script = folder + "/frame_script.txt";
  std::ofstream(script) << program_exit_script();
  return run_program(program, args, folder, out, {"STRUMDECK_FRAME_SCRIPT=" + script});
}

// Save files one build wrote (with the wide window chosen by -pan, which the settings keep) are
// read by the other build without a word of them lost: its own save at the end writes them
// again byte for byte, though it was started without -pan. Both ways round.
TEST(WinePrograms, SaveFilesCarryOverBetweenTheBuilds) {
  const Program builds[2] = {linux_program("strumdeck-gl"), windows_program("strumdeck-gl")};
  for (int writer = 0; writer < 2; ++writer) {
    const Program& first = builds[writer];
    const Program& second = builds[1 - writer];
    TempFolder written, carried;
    ASSERT_FALSE(written.path.empty() || carried.path.empty());
    ASSERT_EQ(run_to_main_menu_and_out(first, written.path.string(), {"-pan", PACKAGE + "/songs/"}), 0) << first.name;
    for (const char* name : SAVE_FILES) {
      ASSERT_TRUE(fs::exists(written.path / name)) << first.name << " wrote no " << name;
      fs::copy_file(written.path / name, carried.path / name);
    }
    const std::vector<uint8_t> settings = read_bytes(written.file("strumdeck.dat"));
    ASSERT_EQ(settings.size(), static_cast<size_t>(SETTINGS_FILE_SIZE));
    ASSERT_EQ(settings[offsetof(SettingsImage, video_flags)] & 1, 1) << "the wide window is not in " << first.name << "'s settings";
    ASSERT_EQ(run_to_main_menu_and_out(second, carried.path.string(), {PACKAGE + "/songs/"}), 0) << second.name;
    for (const char* name : SAVE_FILES) {
      EXPECT_TRUE(read_bytes(written.file(name)) == read_bytes(carried.file(name)))
          << name << " written by " << first.name << " changed when " << second.name << " saved it again";
    }
  }
}

// The reference scene drawn by the system's Direct3D 9 (Wine's, over Mesa) and by our layer's
// rasterizer: the same picture, pixel for pixel up to the tolerance of the two Linux builds.
TEST(WinePrograms, ReferenceSceneThroughDirect3DMatchesOurRasterizer) {
  TempFolder work;
  ASSERT_FALSE(work.path.empty());
  const Program programs[2] = {
      {"reference_screen_d3d9", std::string(STRUMDECK_BINARY_DIR) + "/tests/render/backends/reference_screen_d3d9", false},
      windows_program("reference_screen_d3d9", GAME_BUILD)};
  FrameImage images[2];
  for (int i = 0; i < 2; ++i) {
    const std::string image = work.file(i == 0 ? "linux.ppm" : "windows.ppm");
    ASSERT_EQ(run_program(programs[i], {image}, work.path.string(), OUTPUT + "/" + programs[i].name), 0)
        << programs[i].name;
    ASSERT_EQ(read_ppm(image.c_str(), images[i]), 0) << programs[i].name;
  }
  ASSERT_EQ(images[0].width, images[1].width);
  ASSERT_EQ(images[0].height, images[1].height);
  const int differing = frame_differing_pixels(images[0], images[1], 0, 0, images[0].width, images[0].height);
  std::printf("reference scene: %d differing pixels\n", differing);
  EXPECT_EQ(differing, 0);
}

}  // namespace
