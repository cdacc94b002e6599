// Test helpers for whole-program runs: the game's window on the X display and a child's output.
#include "tests/support/game_window.h"

#include <unistd.h>

// Finds the game's window by polling the direct children of the root window for its title, and
// collects a child process's output from a descriptor.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

Window find_game_window(Display* display) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    Window root_return, parent, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count);
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      if (XFetchName(display, children[i], &name) && name) {
        if (std::string(name) == "Strumdeck PC") found = children[i];
        // Xlib allocates both the name and the list of children, and the caller must free them.
        XFree(name);
      }
    }
    if (children) XFree(children);
    if (found) return found;
    usleep(100000);
  }
  return 0;
}

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  // Reached at the end of input and equally on a read error, which returns the text so far.
  close(fd);
  return text;
}
