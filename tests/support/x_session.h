// Real programs under test on displays of their own: child processes, an Xvfb per run, the
// window's pixels, and key presses through the XTest extension.
#pragma once
#include <sys/types.h>

#include <csignal>

#include <cstdint>
#include <string>
#include <vector>

// The first executable of that name on PATH, or "".
std::string find_on_path(const char* name);

// A child process, killed when its owner ends first. The arguments and environment are built
// before fork, since another thread may hold the allocator's lock at that moment.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  ~Child() { signal_and_reap(SIGKILL); }

  // Runs program in folder (the current one when empty) with only env as its environment,
  // standard output and error into output; keep_fd stays open in the child.
  bool start(const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::string>& env, const std::string& folder,
             const std::string& output, int keep_fd = -1);
  pid_t pid() const { return pid_; }
  bool running();
  // The exit status; -1 when still running after timeout_ms or ended by a signal.
  int wait_exit(int timeout_ms);
  void signal_and_reap(int signal);

 private:
  pid_t pid_ = -1;
};

// Xvfb on a display number it picks itself (-displayfd), so parallel runs never share one.
class Xvfb {
 public:
  // screen: Xvfb's "WIDTHxHEIGHTxDEPTH".
  bool start(const std::string& log, const std::string& screen = "1024x768x24");
  const std::string& name() const { return name_; }

 private:
  Child server_;
  std::string name_;
};

struct Rgb {
  int r, g, b;
};

struct Rect {
  int x0, y0, x1, y1;
};

// A window's pixels, 8-bit RGB, top row first.
struct Capture {
  static constexpr int TOLERANCE = 8;  // per channel; the two builds differ by a few levels
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;

  bool empty() const { return rgb.empty(); }
  bool is(int x, int y, Rgb c) const;
  int count(Rect r, Rgb c) const;
  bool save_ppm(const std::string& path) const;
};

struct _XDisplay;

// One X connection to a display with the window titled "Strumdeck PC" on it.
class XSide {
 public:
  XSide() = default;
  XSide(const XSide&) = delete;
  ~XSide() { close(); }

  // Connects, loads XTest from the client library xdotool brings (there are no headers for
  // it on the test machines) and turns key repeat off, so that a held fret stays one press.
  bool open(const std::string& display);
  void close();
  // Waits for the window, then gives it the pointer and the keyboard focus.
  bool find_window(int timeout_ms);
  void key(unsigned long keysym, bool down);
  // Held for several frames: the game samples the key state once per 20 ms frame.
  void tap(unsigned long keysym, int hold_ms = 120);
  // The window's pixels; empty while it cannot be read. SDL may replace its window when it
  // sets a video mode, so a failed read looks for the window again.
  Capture capture();
  // Only the pixels inside area (the rest stays black): a small area costs the X server, and
  // with it the game's presents, far less than the whole window.
  Capture capture(Rect area);
  // From now on captures read the game's 640 x 480 picture at picture (window pixels, end
  // exclusive) in a larger window, nearest pixel, as if the window were 640 x 480; areas are
  // in those 640 x 480 pixels. An empty rectangle reads the window as it is again.
  void read_picture_at(Rect picture) { picture_ = picture; }

 private:
  bool locate();
  Capture capture_window(Rect area);

  Rect picture_{0, 0, 0, 0};

  _XDisplay* display_ = nullptr;
  int (*fake_key_)(_XDisplay*, unsigned int, int, unsigned long) = nullptr;
  unsigned long window_ = 0;
};

// Lets several threads use Xlib, each with its own connection; once, before any connection.
bool init_x_threads();
// Ignores X errors, such as a capture of a window that is being replaced (then retried).
void ignore_x_errors();
