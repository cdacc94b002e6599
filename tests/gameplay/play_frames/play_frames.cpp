// One program per build: plays a song through the real worker, frame clock and play frames with
// SDL's disk audio driver and the perfect scripted player, and writes the frame drawn when
// player 1 reaches a chosen chart row as a PPM file.
//
//   play_frames_<build> frame.ppm [--row N] [--song FOLDER] [--size 1|2|3|desktop] [--menu menu.ppm]
//
// Without --song it plays the generated demo song (captured by default at the row where its
// sustained chord is held). It runs its own copy of the play loop up to the capture, then
// leaves the song through the pause menu in the game's own loop. With --size the window opens
// at that size and the frames written are the window's pixels as presented (read from the X
// server), bars included; --menu also writes one main menu frame, shown before the song.
#include <SDL/SDL.h>
#include <SDL/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "chart/song_preparation.h"
#include "core/frame_clock.h"
#include "core/game_state.h"
#include "core/play_sync.h"
#include "frontend/event_polling.h"
#include "frontend/main_menu.h"
#include "frontend/modal_frame.h"
#include "frontend/window_size.h"
#include "gameplay/neck_drawing.h"
#include "library/options_file.h"
#include "platform/os_threads.h"
#include "program/startup.h"
#include "tests/gameplay/play_frames/autoplay.h"
#include "tests/gameplay/play_frames/demo_song.h"
#include "tests/input/scripted_input_source.h"
#include "tests/render/backends/frame_image.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int32_t TICKS_PER_ROW = 5;  // 20 ms ticks per 100 ms row at normal speed

struct Options {
  std::string frame_path;
  std::string song_folder;  // empty: the demo song
  int32_t row = DEMO_SONG_HELD_ROW;
  int32_t size = -1;       // --size: the window size; -1 reads the game's 640 x 480 frame back
  std::string menu_path;   // --menu: where the main menu frame goes
};

bool read_size(const std::string& value, int32_t* size) {
  if (value == "desktop") {
    *size = WINDOW_SIZE_DESKTOP;
    return true;
  }
  *size = std::atoi(value.c_str());
  return *size >= 1 && *size <= WINDOW_SIZE_MAX_SCALE;
}

bool read_options(int argc, char** argv, Options* options) {
  if (argc < 2) return false;
  options->frame_path = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) return false;
    if (arg == "--row") {
      options->row = std::atoi(argv[++i]);
    } else if (arg == "--song") {
      options->song_folder = argv[++i];
    } else if (arg == "--size") {
      if (!read_size(argv[++i], &options->size)) return false;
    } else if (arg == "--menu") {
      options->menu_path = argv[++i];
    } else {
      return false;
    }
  }
  return options->row > 0;
}

// SDL's disk driver paced at one 2048-frame buffer (the "Fast" audio loop) per 46 ms, so the
// song clock runs in real time; its output goes into the work folder.
void use_disk_audio(const std::string& work) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", (work + "/device.raw").c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "46", 1);
}

bool capture_frame(const std::string& path) {
  FrameImage image;
  image.width = VIRTUAL_WIDTH;
  image.height = VIRTUAL_HEIGHT;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  return renderer_read_frame(image.pixels.data(), image.width, image.height) == 0 &&
         write_ppm(path.c_str(), image) == 0;
}

// The game window's pixels as the X server shows them, after the present.
bool capture_window(const std::string& path) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  const SDL_Surface* screen = SDL_GetVideoSurface();
  if (SDL_GetWMInfo(&info) <= 0 || !screen) return false;
  info.info.x11.lock_func();
  Display* display = info.info.x11.display;
  XSync(display, False);
  XImage* shot = XGetImage(display, info.info.x11.window, 0, 0, static_cast<unsigned>(screen->w),
                           static_cast<unsigned>(screen->h), AllPlanes, ZPixmap);
  FrameImage image;
  if (shot) {
    image.width = shot->width;
    image.height = shot->height;
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const unsigned long p = XGetPixel(shot, x, y);
        image.pixels[static_cast<size_t>(y) * image.width + x] =
            0xFF000000u | ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
      }
    }
    XDestroyImage(shot);
  }
  info.info.x11.unlock_func();
  return !image.pixels.empty() && write_ppm(path.c_str(), image) == 0;
}

// One main menu frame, presented twice (a repeated frame is not presented again, so the first
// present is the one that counts), then the window's pixels.
bool capture_menu(const std::string& path) {
  MainMenu menu;
  main_menu_frame(menu);
  end_frame();
  return capture_window(path);
}

// After the capture the scripted player leaves the song through the pause menu: Escape opens
// it, Down chooses "Exit to Song Selection", fret 1 confirms (pressed again until the worker
// has ended the song), each key held for one poll and let go for the next.
void leave_through_pause_menu() {
  static int32_t step = 0;
  step = 0;
  scripted_input_on_poll = [] {
    constexpr int32_t ESCAPE_BINDING = 6, DOWN_BINDING = 8, FRET_1_BINDING = 0;
    constexpr int32_t sequence[] = {ESCAPE_BINDING, DOWN_BINDING, FRET_1_BINDING};
    const int32_t* keys = settings.key_bindings[0];
    for (int32_t binding : sequence) scripted_set_key(keys[binding], false);
    int32_t press = std::min(step / 2, 2);
    if (step % 2 == 0) scripted_set_key(keys[sequence[press]], true);
    ++step;
  };
}

// From the row before the capture on, the clocks of the animations (the play ticks and the
// flames' angle) are held at values fixed by the row, so that both builds show the same moment
// however many ticks their frames took.
void hold_animation_clocks(int32_t row) {
  session.play_ticks = row * TICKS_PER_ROW;
  flame_angle = 0.0f;
}

// The play loop's offline path, with the frame read back once player 1 reaches row.
// Returns 0 after the capture, 1 when the song ended first or the frame could not be written.
int play_until_row(int32_t row, const std::string& path, bool window) {
  while (session.play_state.load() == PLAY_STATE_PLAYING) {
    frame_flags = (frame_flags.load() & FRAME_ONLINE_WAIT) | FRAME_WAITING;
    WaitForSingleObject(frame_tick, INFINITE);
    poll_one_event_locked();
    if (session.play_state.load() != PLAY_STATE_PLAYING) break;
    if (session.song_running.load() != 1) continue;
    frame_flags = FRAME_DRAWING;
    if (players[0].chart_row.load() >= row - 1) hold_animation_clocks(row);
    draw_play_frame();
    bool due = players[0].chart_row.load() >= row;
    bool written = due && !window && capture_frame(path);
    show_play_frame();
    if (due && window) written = capture_window(path);
    if (due) {
      std::printf("play_frames: row %d, fraction %d, play ticks %d, score %d, %d notes hit with %d strums\n",
                  players[0].chart_row.load(), players[0].chart_row_frac.load(),
                  session.play_ticks.load(), players[0].score.load() / 2, players[0].notes_hit.load(),
                  autoplay_strums());
      return written ? 0 : 1;
    }
  }
  std::printf("play_frames: the song ended before row %d\n", row);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!read_options(argc, argv, &options)) {
    std::printf("usage: %s frame.ppm [--row N] [--song FOLDER] [--size 1|2|3|desktop] [--menu menu.ppm]\n", argv[0]);
    return 2;
  }
  // The program works in its own folder: the paths given are made absolute first.
  std::error_code error;
  std::string frame_path = std::filesystem::absolute(options.frame_path, error).string();
  if (!options.menu_path.empty()) options.menu_path = std::filesystem::absolute(options.menu_path, error).string();
  TempFolder work;
  std::string song = options.song_folder.empty() ? std::string() : std::filesystem::absolute(options.song_folder, error).string();
  if (song.empty()) {
    song = work.file("song");
    if (!write_demo_song(song)) {
      std::printf("play_frames: cannot write the demo song\n");
      return 1;
    }
  }
  if (song.back() != '/') song += '/';
  if (song.size() >= sizeof requested_song.folder || chdir(work.path.c_str()) != 0) return 1;
  use_disk_audio(work.path.string());

  scripted_input_reset();
  set_program_folders("./strumdeck");
  launch.realtime_priority = 0;
  launch_window_size = options.size;
  start_program();
  if (!options.menu_path.empty() && !capture_menu(options.menu_path)) {
    std::printf("play_frames: cannot write the menu frame\n");
    return 1;
  }

  std::memcpy(requested_song.folder, song.c_str(), song.size() + 1);
  if (prepare_song({requested_song.folder, 0, DIFFICULTY_EXPERT, 4}) != 0) {
    std::printf("play_frames: cannot read %snotes.mid\n", requested_song.folder);
    return 1;
  }
  select_requested_song();
  autoplay_start(0);
  begin_chosen_song();
  int result = play_until_row(options.row, frame_path, options.size >= 0);
  autoplay_stop();
  leave_through_pause_menu();
  finish_chosen_song();
  return result;
}
