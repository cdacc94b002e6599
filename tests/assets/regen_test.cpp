// The regeneration command reproduces the committed asset sources byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the comparison exact. A file that cannot be opened reads as an empty string,
// so it differs from a file with content.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The set puts names in sorted order, because directory iteration has no fixed order.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

TEST(AssetRegeneration, ReproducesTheCommittedSourcesByteForByte) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/strumdeck-assetgen-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  fs::path out = pattern;
  std::string command = std::string(STRUMDECK_ASSETGEN) + " " + out.string();
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  fs::path committed = fs::path(STRUMDECK_SOURCE_DIR) / "assets";
  for (const char* folder : {"generated", "icons"}) {
    // Comparing both name sets also catches a surplus file in the fresh output, which the loop
    // over committed names would pass by.
    EXPECT_EQ(names_in(out / folder), names_in(committed / folder));
    for (const std::string& name : names_in(committed / folder)) {
      EXPECT_TRUE(read_all(out / folder / name) == read_all(committed / folder / name))
          << folder << "/" << name << " differs from a fresh generation";
    }
  }
  EXPECT_TRUE(read_all(out / "contact_sheet.png") == read_all(committed / "contact_sheet.png"));
  // EXPECT failures do not stop the test, so the folder is removed after a mismatch too.
  fs::remove_all(out);
}

}  // namespace
