// utime + stime of each of a process's threads, read from /proc/<pid>/task/*/stat.
#include "tests/support/process_cpu.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// utime + stime of a stat file, in clock ticks; the name in parentheses may hold spaces.
long stat_ticks(const fs::path& stat_file) {
  const std::string text = read_text(stat_file);
  const size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return 0;
  std::istringstream fields(text.substr(name_end + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)  // field 3 is the state
    if (i == 14 || i == 15) ticks += std::stol(field);
  return ticks;
}

}  // namespace

CpuTicks process_cpu_ticks(pid_t pid) {
  CpuTicks split;
  const std::string own = std::to_string(pid);
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + own + "/task", error)) {
    const long ticks = stat_ticks(task.path() / "stat");
    if (task.path().filename() == own)
      split.main += ticks;
    else
      (read_text(task.path() / "comm").rfind("llvmpipe", 0) == 0 ? split.renderer : split.others) += ticks;
  }
  return split;
}

double ticks_to_seconds(long ticks) { return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)); }
