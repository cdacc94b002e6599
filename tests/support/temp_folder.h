// Test helpers: a private temporary folder removed with everything in it, and whole-file bytes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Keeps a test's files in a uniquely named folder that lasts as long as the object, and moves
// whole files to and from memory. The constructor sets path just when mkdtemp succeeds, so an
// empty path tells the destructor to remove nothing. The byte helpers are independent of the
// folder and take complete names, such as those file() builds.
struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "strumdeck-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string file(const char* name) const { return (path / name).string(); }
  std::string folder() const { return path.string() + "/"; }  // with a trailing separator
};

inline bool write_bytes(const std::string& name, const void* data, size_t size) {
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return false;
  // Size 0 skips fwrite, since an empty vector's data() may be null.
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  // fclose comes first so that it runs even after a short write; it also reports errors from
  // flushing buffered bytes.
  return std::fclose(f) == 0 && ok;
}

inline bool write_bytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  return write_bytes(name, bytes.data(), bytes.size());
}

inline std::vector<uint8_t> read_bytes(const std::string& name) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(name.c_str(), "rb");
  // A file that cannot be opened gives the same empty result as an empty file.
  if (!f) return bytes;
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(f);
  return bytes;
}
