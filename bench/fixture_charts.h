// The largest notes.mid among the fixture songs beside the source tree, for benchmarks that
// measure on a real chart.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

// Empty when the fixture songs are absent.
inline std::string largest_fixture_chart() {
  namespace fs = std::filesystem;
  const fs::path root = STRUMDECK_SOURCE_DIR "/../shared/fixtures/songs";
  std::error_code ec;
  std::string best;
  uintmax_t best_size = 0;
  if (!fs::is_directory(root, ec)) return best;
  for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
    if (!entry.is_regular_file(ec) || entry.path().filename() != "notes.mid") continue;
    const uintmax_t size = entry.file_size(ec);
    if (!ec && size > best_size) {
      best_size = size;
      best = entry.path().string();
    }
  }
  return best;
}
