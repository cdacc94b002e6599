// Child processes, Xvfb, window captures and XTest key presses for tests of the real programs.
#include "tests/support/x_session.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

// Xlib last: its macros (None, Bool, Status) clash with names in other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Xlib's default handler ends the process on an error. Returning instead lets the failed call
// report through its result, such as the null image that capture_window checks for.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// libXext keeps, for the whole process and without a lock of its own, the list of connections
// that use generic events: a connection joins it with its first XTest request and leaves it as it
// closes, and the last to leave frees the list. Two lanes doing either at once on their own
// threads corrupt the heap (a double free as both lanes close at a test's end), so every XTest
// request and every close takes this lock.
std::mutex extension_lists;

}  // namespace

// Returns the first match in PATH order. With "/usr/bin:/bin" the entries end at 8 and 13, then
// start becomes 14, past the size of 13, and the loop stops.
std::string find_on_path(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// True means only that fork succeeded. A failed chdir or execve shows later, as exit status 126 or
// 127 from wait_exit.
bool Child::start(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& env, const std::string& folder,
                  const std::string& output, int keep_fd) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    // Linux sends this signal when the thread that forked ends, not only when the process does, so
    // start the child from a thread that outlives its use.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Opened before chdir, so a relative output path is taken from the parent's current folder and
    // not from folder.
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    // Descriptors inherited from the parent, such as X connections and pipe ends, would otherwise
    // stay open in the child. This also closes out, whose copies at 1 and 2 remain.
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != keep_fd) ::close(fd);
    // _exit skips the exit handlers and the stdio buffers copied from the parent, which exit would
    // run and flush a second time.
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  return pid_ > 0;
}

bool Child::running() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

// Polls every 20 ms and looks at the child before the clock, so a timeout of 0 still checks once.
// Reaping clears pid_, so the destructor cannot signal a number the system has since given to
// another process.
int Child::wait_exit(int timeout_ms) {
  for (auto end = Clock::now() + std::chrono::milliseconds(timeout_ms); pid_ > 0;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (Clock::now() > end) return -1;
    sleep_ms(20);
  }
  return -1;
}

// The wait has no time limit, so the signal must be one that ends the child. Clearing pid_ makes a
// second call, such as the destructor's, do nothing.
void Child::signal_and_reap(int signal) {
  if (pid_ <= 0) return;
  kill(pid_, signal);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

bool Xvfb::start(const std::string& log, const std::string& screen) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const std::string program = find_on_path("Xvfb");
  const bool started =
      !program.empty() && server_.start(program,
                                        {"-displayfd", std::to_string(fds[1]), "-screen", "0",
                                         screen, "-nolisten", "tcp", "-noreset"},
                                        {"PATH=/usr/bin:/bin"}, "", log, fds[1]);
  ::close(fds[1]);
  // The parent's write end is closed by now, so a server that dies gives end of file here instead
  // of a hang. The 20 s limit applies to each byte, and only a newline proves the number complete:
  // "7\n" becomes ":7".
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c;
  while (started && number.find('\n') == std::string::npos && poll(&p, 1, 20000) == 1 &&
         read(fds[0], &c, 1) == 1)
    number += c;
  ::close(fds[0]);
  if (number.find('\n') == std::string::npos) return false;
  name_ = ":" + number.substr(0, number.find('\n'));
  return true;
}

// A point outside the picture matches no colour. With the tolerance of 8, a wanted 200 accepts 192
// to 208 in that channel.
bool Capture::is(int x, int y, Rgb c) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
  return std::abs(p[0] - c.r) <= TOLERANCE && std::abs(p[1] - c.g) <= TOLERANCE &&
         std::abs(p[2] - c.b) <= TOLERANCE;
}

// The end coordinates are exclusive, so {0, 0, 10, 2} tests 20 pixels. Parts of r beyond the
// picture add nothing.
int Capture::count(Rect r, Rgb c) const {
  int n = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) n += is(x, y, c);
  return n;
}

bool Capture::save_ppm(const std::string& path) const {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", width, height);
  const bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
  // Buffered bytes may fail to reach the disk only at fclose, so its result counts too. It comes
  // first in the condition so that the file is closed even after a short write.
  return std::fclose(f) == 0 && ok;
}

bool XSide::open(const std::string& display) {
  display_ = XOpenDisplay(display.c_str());
  // The library is never unloaded, which keeps fake_key_ valid for the life of the object.
  if (void* library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL))
    fake_key_ = reinterpret_cast<decltype(fake_key_)>(dlsym(library, "XTestFakeKeyEvent"));
  if (!display_ || !fake_key_) return false;
  XAutoRepeatOff(display_);
  XSync(display_, False);
  return true;
}

void XSide::close() {
  const std::lock_guard<std::mutex> lock(extension_lists);
  if (display_) XCloseDisplay(display_);
  display_ = nullptr;
}

bool XSide::find_window(int timeout_ms) {
  for (auto end = Clock::now() + std::chrono::milliseconds(timeout_ms); !locate();) {
    if (Clock::now() > end) return false;
    sleep_ms(100);
  }
  return true;
}

void XSide::key(unsigned long keysym, bool down) {
  const std::lock_guard<std::mutex> lock(extension_lists);
  // XTest takes keycodes, which depend on the server's keyboard map, so the keysym is looked up on
  // this connection.
  fake_key_(display_, XKeysymToKeycode(display_, keysym), down ? 1 : 0, CurrentTime);
  // Xlib buffers requests; without the flush a press could wait until some later call sends it.
  XFlush(display_);
}

void XSide::tap(unsigned long keysym, int hold_ms) {
  key(keysym, true);
  sleep_ms(hold_ms);
  key(keysym, false);
  // The pause spans four 20 ms frames, so the game sees the key up before another tap of it.
  sleep_ms(80);
}

Capture XSide::capture() { return capture({0, 0, 1 << 16, 1 << 16}); }

Capture XSide::capture(Rect area) {
  if (picture_.x1 <= picture_.x0 || picture_.y1 <= picture_.y0) return capture_window(area);
  const int width = picture_.x1 - picture_.x0, height = picture_.y1 - picture_.y0;
  // Samples at pixel centres. For a picture from 100 to 1380, x = 0 reads 100 + 1 = 101 and x =
  // 639 reads 100 + 1279 = 1379, still inside the exclusive end.
  auto window_x = [&](int x) { return picture_.x0 + static_cast<int>((x + 0.5) * width / 640); };
  auto window_y = [&](int y) { return picture_.y0 + static_cast<int>((y + 0.5) * height / 480); };
  const int x0 = std::clamp(area.x0, 0, 640), y0 = std::clamp(area.y0, 0, 480);
  const int x1 = std::clamp(area.x1, 0, 640), y1 = std::clamp(area.y1, 0, 480);
  Capture s;
  if (x1 <= x0 || y1 <= y0) return s;
  // Maps the last wanted pixel and then adds 1 for the exclusive end, so the area read covers
  // every pixel the loop below looks up.
  const Capture window = capture_window({window_x(x0), window_y(y0), window_x(x1 - 1) + 1, window_y(y1 - 1) + 1});
  // capture_window reports the whole window's size even for a small area, so this detects a window
  // too small to hold the picture, where the lookups would run past its pixels.
  if (window.empty() || window.width < picture_.x1 || window.height < picture_.y1) return s;
  s.width = 640;
  s.height = 480;
  s.rgb.assign(640 * 480 * 3, 0);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const uint8_t* in = &window.rgb[(static_cast<size_t>(window_y(y)) * window.width + window_x(x)) * 3];
      std::copy(in, in + 3, &s.rgb[(static_cast<size_t>(y) * 640 + x) * 3]);
    }
  }
  return s;
}

Capture XSide::capture_window(Rect area) {
  Capture s;
  XWindowAttributes a;
  XImage* image = nullptr;
  const bool located = window_ && XGetWindowAttributes(display_, window_, &a);
  const int x0 = std::max(area.x0, 0), y0 = std::max(area.y0, 0);
  // XGetImage fails for a rectangle reaching outside the window, so the area is clipped first.
  // Without a located window a is unset, and the zeros skip the read.
  const int x1 = located ? std::min(area.x1, a.width) : 0, y1 = located ? std::min(area.y1, a.height) : 0;
  if (located && x1 > x0 && y1 > y0)
    image = XGetImage(display_, window_, x0, y0, x1 - x0, y1 - y0, AllPlanes, ZPixmap);
  if (!image) {
    // Finds the window for the next call; this one still returns an empty capture.
    locate();
    return s;
  }
  s.width = a.width;
  s.height = a.height;
  s.rgb.resize(static_cast<size_t>(a.width) * a.height * 3);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      // The image starts at the corner of the area, while s keeps whole-window coordinates, hence
      // the subtraction only here.
      const unsigned long p = XGetPixel(image, x - x0, y - y0);
      uint8_t* out = &s.rgb[(static_cast<size_t>(y) * a.width + x) * 3];
      // The shifts rely on 8-bit channels with red in bits 16 to 23: 0xFF8040 gives 255, 128, 64.
      out[0] = static_cast<uint8_t>((p & image->red_mask) >> 16);
      out[1] = static_cast<uint8_t>((p & image->green_mask) >> 8);
      out[2] = static_cast<uint8_t>(p & image->blue_mask);
    }
  }
  XDestroyImage(image);
  return s;
}

namespace {

// The window titled "Strumdeck PC" among parent's children, or among theirs down to depth
// levels (a window manager puts its frame between the root and the window); 0 if none.
Window find_named(Display* display, Window parent, int depth) {
  Window root_return, parent_return, *children = nullptr, found = 0;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count)) return 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      if (std::string(name) == "Strumdeck PC") found = children[i];
      XFree(name);
    }
  }
  // Goes deeper only after no direct child matched, so the shallower window wins among siblings'
  // subtrees at this level.
  for (unsigned int i = 0; i < count && !found && depth > 1; ++i) found = find_named(display, children[i], depth - 1);
  if (children) XFree(children);
  return found;
}

}  // namespace

bool XSide::locate() {
  window_ = find_named(display_, DefaultRootWindow(display_), 3);
  if (!window_) return false;
  // Moves the pointer to the middle of a 640 x 480 window.
  XWarpPointer(display_, None, window_, 0, 0, 0, 0, 320, 240);
  // XTest keys go to the window with the focus. If that window is destroyed, the focus reverts to
  // the one under the pointer.
  XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
  XSync(display_, False);
  return true;
}

bool init_x_threads() { return XInitThreads() != 0; }

// The handler belongs to the process, not to a connection, so one call covers every XSide.
void ignore_x_errors() { XSetErrorHandler(ignore_x_error); }
