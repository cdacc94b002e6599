// Private Xvfb servers for tests: started on a free display number, stopped by the test.
#include "tests/support/private_display.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Runs one private X server at a time, its process kept here between start and stop; DISPLAY is
// set only once the server answers a probe.
pid_t server_pid = -1;

bool display_free(int n) {
  struct stat st;
  std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
  std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
  return stat(lock.c_str(), &st) != 0 && stat(sock.c_str(), &st) != 0;
}
}  // namespace

bool start_private_display(const std::string& screen) {
  // The process number spreads the starting points of parallel test programs: 1234 begins at
  // display 184.
  for (int n = 150 + getpid() % 50; n < 260; ++n) {
    if (!display_free(n)) continue;
    std::string display = ":" + std::to_string(n);
    server_pid = fork();
    if (server_pid == 0) {
      freopen("/dev/null", "w", stderr);
      execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      // If Xvfb cannot be run, the child must end here rather than carry on as a second copy of
      // the test.
      _exit(127);
    }
    std::string probe = "DISPLAY=" + display + " xdpyinfo >/dev/null 2>&1";
    for (int i = 0; i < 100; ++i) {
      if (std::system(probe.c_str()) == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        return true;
      }
      usleep(100000);
    }
    stop_private_display();
  }
  return false;
}

void stop_private_display() {
  // The check matters because kill with -1 would signal every process it may.
  if (server_pid > 0) {
    kill(server_pid, SIGTERM);
    waitpid(server_pid, nullptr, 0);
  }
  server_pid = -1;
}
