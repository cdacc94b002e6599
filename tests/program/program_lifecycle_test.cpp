// Both programs start, open their window, and end cleanly on SIGTERM, SIGINT or a window close.
#include <gtest/gtest.h>
// Xlib after GoogleTest: its macros (None, Bool) clash with GoogleTest names.
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/game_window.h"
#include "tests/support/private_display.h"

namespace {

enum class Ending { SIGTERM_SIGNAL, SIGINT_SIGNAL, WINDOW_CLOSE };

struct ChildRun {
  pid_t pid = -1;
  int out_fd = -1;
};

ChildRun start_program(const std::string& program, const std::string& folder) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string path = std::string(STRUMDECK_BINARY_DIR) + "/" + program;
    execl(path.c_str(), path.c_str(), "-normal", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  return {pid, fds[0]};
}

void send_window_close(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

class ProgramLifecycle : public testing::TestWithParam<std::tuple<const char*, Ending>> {
 protected:
  // A display of its own: the window is found by its caption, which every copy of the game
  // shares, so on a shared display the close could reach another test's program.
  static void SetUpTestSuite() { ASSERT_TRUE(start_private_display("1024x768x24")); }
  static void TearDownTestSuite() { stop_private_display(); }
};

TEST_P(ProgramLifecycle, StartsAndEndsCleanly) {
  auto [program, ending] = GetParam();
  char folder[] = "/tmp/strumdeck-lifecycle-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  ChildRun run = start_program(program, folder);
  ASSERT_GT(run.pid, 0);

  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XSetErrorHandler(ignore_x_error);
  Window window = find_game_window(display);
  EXPECT_NE(window, 0u) << "no window titled \"Strumdeck PC\"";
  usleep(300000);  // let the outer loop run a few frames
  auto send_ending = [&] {
    switch (ending) {
      case Ending::SIGTERM_SIGNAL: kill(run.pid, SIGTERM); break;
      case Ending::SIGINT_SIGNAL: kill(run.pid, SIGINT); break;
      case Ending::WINDOW_CLOSE: send_window_close(display, find_game_window(display)); break;
    }
  };
  int status = 0;
  pid_t ended = 0;
  for (int waited_ms = 0; waited_ms < 10000 && ended == 0; waited_ms += 50) {
    if (waited_ms % 2000 == 0) send_ending();  // again if the first came before the window was ready
    usleep(50000);
    ended = waitpid(run.pid, &status, WNOHANG);
  }
  if (ended == 0) {
    kill(run.pid, SIGKILL);
    waitpid(run.pid, &status, 0);
    ADD_FAILURE() << "the program did not end within 10 s";
  }
  std::string output = read_all(run.out_fd);
  XCloseDisplay(display);

  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(output.rfind("n_sticks 0\n", 0), 0u) << output;
  EXPECT_GE(output.size(), 15u);
  EXPECT_EQ(output.substr(output.size() - 15), "End Of Program\n") << output;
  std::string cleanup = std::string("rm -rf ") + folder;
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    BothPrograms, ProgramLifecycle,
    testing::Combine(testing::Values("strumdeck-gl", "strumdeck-d3d"),
                     testing::Values(Ending::SIGTERM_SIGNAL, Ending::SIGINT_SIGNAL,
                                     Ending::WINDOW_CLOSE)));

}  // namespace
