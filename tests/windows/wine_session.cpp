// The Wine prefix and environment of the Windows program tests.
#include "tests/windows/wine_session.h"

#include <cstdlib>
#include <filesystem>

#include "tests/support/x_session.h"

std::string wine_prefix(const std::string& folder) {
  const std::string prefix = folder + "/wineprefix";
  if (std::filesystem::exists(prefix + "/system.reg")) return prefix;
  std::filesystem::create_directories(folder);
  // No display: the prefix needs none, and wineserver -w waits until it is written out.
  const std::string command = "WINEPREFIX='" + prefix + "' WINEDEBUG=-all DISPLAY= wineboot -i >'" + folder +
                              "/wineboot.log' 2>&1 && WINEPREFIX='" + prefix + "' wineserver -w";
  return std::system(command.c_str()) == 0 ? prefix : std::string();
}

std::string wine_program() { return find_on_path("wine"); }

std::vector<std::string> wine_environment(const std::string& prefix) {
  return {"WINEPREFIX=" + prefix, "WINEDEBUG=-all", "SDL_VIDEODRIVER=windib", "SDL_STDIO_REDIRECT=0"};
}
