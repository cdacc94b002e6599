// Opening the window in its mode and at its size, resizing it and Alt+Return.
#include "frontend/window_size.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>

#include "assets/builtin_assets.h"
#include "core/events.h"
#include "frontend/modal_frame.h"
#include "library/options_file.h"
#include "render/renderer.h"
#include "render/window_mapping.h"

int32_t video_ready = 0;
int32_t window_size_now = 1;

namespace {

constexpr int LARGEST_WINDOW_SIDE = 16384;

ScreenSize desktop{0, 0};
SDL_Surface* window_icon = nullptr;
bool return_was_down = false;  // Return with Alt at the last poll

bool full_screen_asked() {
  return (settings.video_flags & 2) != 0 || window_size_now == WINDOW_SIZE_DESKTOP;
}

uint32_t window_flags() { return SDL_HWSURFACE | renderer_window_flags(); }

// The mode switch of old: the game's own size in full screen, 32 then 16 bits.
bool try_display_mode(int mode) {
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  const int width = window_width(mode);
  uint32_t flags = window_flags();
  if (mode < 2) {
    if (SDL_SetVideoMode(width, 480, 0, flags | SDL_RESIZABLE)) return true;
    std::puts("SetVideoMode failed!");
    std::exit(1);
  }
  flags |= SDL_FULLSCREEN | SDL_NOFRAME;
  return SDL_SetVideoMode(width, 480, 32, flags) || SDL_SetVideoMode(width, 480, 16, flags);
}

// Borderless at the desktop's origin and size: no change of display mode.
bool open_desktop_window() {
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
#ifdef _WIN32
  _putenv("SDL_VIDEO_WINDOW_POS=0,0");
#else
  setenv("SDL_VIDEO_WINDOW_POS", "0,0", 1);
#endif
  const bool opened = SDL_SetVideoMode(desktop.width, desktop.height, 0, window_flags() | SDL_NOFRAME) != nullptr;
#ifdef _WIN32
  _putenv("SDL_VIDEO_WINDOW_POS=");  // an empty value removes it
#else
  unsetenv("SDL_VIDEO_WINDOW_POS");
#endif
  return opened;
}

void open_scaled_window(int scale) {
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  const int width = window_width(settings.video_flags) * scale;
  if (SDL_SetVideoMode(width, 480 * scale, 0, window_flags() | SDL_RESIZABLE)) return;
  std::puts("SetVideoMode failed!");
  std::exit(1);
}

void map_to_surface() {
  const SDL_Surface* screen = SDL_GetVideoSurface();
  window_mapping = map_window(screen->w, screen->h, window_width(settings.video_flags), 480);
}

void measure_desktop() {
  const SDL_VideoInfo* info = SDL_GetVideoInfo();
  desktop = info ? ScreenSize{info->current_w, info->current_h} : ScreenSize{0, 0};
}

// The window for settings.video_flags and window_size_now on the desktop measured last.
void open_window_for_size() {
  if (settings.video_flags < 0 || settings.video_flags > 3) settings.video_flags = 0;
  const int game_width = window_width(settings.video_flags);
  window_resize_request = 0;
  if (full_screen_asked() && desktop_holds_game(desktop, game_width) && open_desktop_window()) {
    map_to_surface();
    return;
  }
  if (window_size_now == WINDOW_SIZE_DESKTOP || (settings.video_flags & 2) == 0) {
    const int32_t size = fitting_window_size(window_size_now, desktop, game_width);
    open_scaled_window(size == WINDOW_SIZE_DESKTOP ? 1 : size);
  } else {
    while (!try_display_mode(settings.video_flags)) settings.video_flags = (settings.video_flags + 1) & 3;
  }
  map_to_surface();
}

void apply_resize(uint32_t packed) {
  SDL_Surface* screen = SDL_GetVideoSurface();
  const int width = static_cast<int>(packed >> 16), height = static_cast<int>(packed & 0xFFFF);
  if (!screen || (screen->flags & SDL_RESIZABLE) == 0 || width < 1 || height < 1 ||
      (width == screen->w && height == screen->h)) {
    return;
  }
  if (!SDL_SetVideoMode(width, height, 0, window_flags() | SDL_RESIZABLE)) {
    std::puts("SetVideoMode failed!");
    std::exit(1);
  }
  map_to_surface();
  renderer_window_changed();
}

// A window for the flags and size now in force, on the desktop as measured when the window
// first opened (SDL reports the window's own size once one is open).
void open_window_again() {
  open_window_for_size();
  SDL_ShowCursor(0);
}

// From full screen to the largest window of whole multiples that fits; from a window to full
// screen. The textures and the drawing state carry over, so this works in any screen and in
// the middle of a song: the timer's ticks meanwhile still advance the song clock (the main
// thread is between frames), only the frames they would have drawn are skipped.
void switch_full_screen(bool song_loaded) {
  if (full_screen_asked()) {
    settings.video_flags &= ~2;
    if (window_size_now == WINDOW_SIZE_DESKTOP)
      window_size_now = largest_fitting_scale(desktop, window_width(settings.video_flags));
  } else {
    settings.video_flags |= 2;
  }
  renderer_reopen_window(open_window_again);
  if (!song_loaded) clear_menu_presses();
}

bool alt_return_down() {
  int count = 0;
  const uint8_t* keys = SDL_GetKeyState(&count);
  return keys && SDLK_RETURN < count && keys[SDLK_RETURN] && (SDL_GetModState() & KMOD_ALT) != 0;
}

}  // namespace

int window_width(int32_t video_flags) { return (video_flags & 1) ? 720 : 640; }

void set_video_mode() {
  if (video_ready) {
    renderer_shutdown();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_InitSubSystem(SDL_INIT_VIDEO);
  }
  if (window_icon) SDL_FreeSurface(window_icon);
  window_icon = SDL_CreateRGBSurfaceFrom(const_cast<uint16_t*>(window_icon_pixels), 32, 32, 16, 64,
                                         0x001F, 0x03E0, 0x7C00, 0);
  SDL_WM_SetIcon(window_icon, nullptr);
  SDL_WM_SetCaption("Strumdeck PC", "Strumdeck PC");
  open_game_window();

  SDL_ShowCursor(0);
  renderer_init();
  set_gamma(settings.gamma);
  set_viewport(0, 0, window_width(settings.video_flags), 480);
  clear_screen(0xFF000000);
  video_ready = 1;
}

void release_window_icon() {
  if (window_icon) SDL_FreeSurface(window_icon);
  window_icon = nullptr;
}

int32_t largest_fitting_scale(ScreenSize screen, int game_width) {
  for (int32_t scale = WINDOW_SIZE_MAX_SCALE; scale > 1; --scale) {
    if (game_width * scale <= screen.width && 480 * scale <= screen.height) return scale;
  }
  return 1;
}

int32_t fitting_window_size(int32_t asked, ScreenSize screen, int game_width) {
  if (asked == WINDOW_SIZE_DESKTOP) return asked;
  const int32_t largest = largest_fitting_scale(screen, game_width);
  return asked > largest ? largest : asked < 1 ? 1 : asked;
}

bool desktop_holds_game(ScreenSize screen, int game_width) {
  return screen.width >= game_width && screen.height >= 480 && screen.width <= LARGEST_WINDOW_SIDE &&
         screen.height <= LARGEST_WINDOW_SIDE;
}

ScreenSize desktop_size() { return desktop; }

void open_game_window() {
  measure_desktop();
  open_window_for_size();
}

void follow_window_changes(bool song_loaded) {
  const uint32_t packed = static_cast<uint32_t>(window_resize_request.exchange(0));
  if (packed != 0) apply_resize(packed);
  const bool down = alt_return_down();
  const bool pressed = down && !return_was_down;
  return_was_down = down;
  if (pressed) switch_full_screen(song_loaded);
}
