// Recording set_gamma and scratch folders for the library tests.
#include "tests/library/library_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "render/renderer.h"

// Takes the place of the renderer's gamma call by storing its argument and counting, and makes
// throwaway folders and files on the real file system.
float recorded_gamma = 0.0f;
int gamma_calls = 0;

void set_gamma(float scale) {
  recorded_gamma = scale;
  ++gamma_calls;
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sd_library_XXXXXX").string();
  // mkdtemp fills in the X's in place; if it fails, path stays empty and the destructor removes
  // nothing.
  if (mkdtemp(pattern.data())) path = pattern + "/";
}

ScratchFolder::~ScratchFolder() {
  if (path.empty()) return;
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path, ignored);
}

void write_test_file(const std::string& path, const std::string& bytes) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder);
  std::ofstream(path, std::ios::binary) << bytes;
}
