// The options file: its round trip, every bad form falling back to the defaults with one line,
// values brought into range, and strumdeck.dat unchanged by it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "library/options_file.h"
#include "library/save_files.h"
#include "tests/library/library_support.h"
#include "tests/support/default_settings.h"

namespace {

// Checks the options file on disk and the global more_settings against each other. The fixture
// moves into a scratch folder, because the save and the load use the bare file name, and it resets
// more_settings before and after each test. Its load helper fills more_settings with other values
// first, then checks the outcome and hands back what was printed. file_bytes and image_bytes turn
// a file and an image into strings, so a test can damage, write or compare whole files.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Relies on the file being the image's bytes exactly as they lie in memory.
std::string image_bytes(const OptionsImage& image) {
  return std::string(reinterpret_cast<const char*>(&image), sizeof image);
}

class OptionsFile : public ::testing::Test {
 protected:
  ScratchFolder dir;
  // Taken while the fixture is constructed, before SetUp changes the working folder; afterwards
  // the old path could no longer be asked for.
  std::filesystem::path previous = std::filesystem::current_path();

  void SetUp() override {
    std::filesystem::current_path(dir.path);
    restore_default_settings();
    init_save_images();
    more_settings = MoreSettings{};
  }
  void TearDown() override {
    more_settings = MoreSettings{};
    // Has to happen before dir's destructor removes the scratch folder, which would otherwise
    // still be the working folder.
    std::filesystem::current_path(previous);
  }

  // Loads and returns what standard output got.
  std::string load(OptionsRead expected) {
    more_settings = {3, 99, -99};  // anything but the defaults
    testing::internal::CaptureStdout();
    // A failed EXPECT carries on, so the capture begun above is always ended by the return.
    EXPECT_EQ(load_options_file(), expected);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(OptionsFile, RoundTrip) {
  // Covers both ends of the offset range and each window size: desktop, 1, 2 and 3.
  for (MoreSettings values : {MoreSettings{WINDOW_SIZE_DESKTOP, -300, 300}, MoreSettings{2, 17, -4},
                              MoreSettings{3, 0, 0}, MoreSettings{1, 0, 0}}) {
    more_settings = values;
    ASSERT_EQ(save_options_file(), 0);
    EXPECT_EQ(file_bytes(OPTIONS_FILE_NAME).size(), sizeof(OptionsImage));
    EXPECT_EQ(load(OptionsRead::READ), "");
    EXPECT_EQ(more_settings.window_size, values.window_size);
    EXPECT_EQ(more_settings.audio_offset_ms, values.audio_offset_ms);
    EXPECT_EQ(more_settings.video_offset_ms, values.video_offset_ms);
  }
  // The temporary name beside the real one must not be left behind by a save.
  EXPECT_FALSE(std::filesystem::exists(std::string(OPTIONS_FILE_NAME) + ".tmp"));
}

// Each bad form: the defaults, and exactly one line naming the file.
TEST_F(OptionsFile, BadFilesGiveTheDefaultsAndOneLine) {
  // The damaged copies below keep this image's checksum. The version cases still expect
  // UNKNOWN_VERSION, so the loader has to judge the version before the checksum.
  const std::string sound = image_bytes(options_image_of({2, 40, 50}));
  std::string wrong_magic = sound;
  wrong_magic[0] ^= 1;
  std::string flipped_body = sound;
  flipped_body[9] ^= 0x10;
  std::string flipped_checksum = sound;
  flipped_checksum[sizeof(OptionsImage) - 1] ^= 0x80;
  std::string body_size_lie = sound;
  body_size_lie[6] = 16;
  std::string later_version = sound;
  later_version[4] = 2;
  std::string version_zero = sound;
  version_zero[4] = 0;
  struct Case {
    const char* what;
    std::string bytes;
    OptionsRead expected;
  };
  const Case cases[] = {
      {"empty", "", OptionsRead::SHORT},
      {"header cut", sound.substr(0, 6), OptionsRead::SHORT},
      {"body cut", sound.substr(0, 14), OptionsRead::SHORT},
      {"checksum cut", sound.substr(0, sizeof(OptionsImage) - 1), OptionsRead::SHORT},
      {"trailing byte", sound + "x", OptionsRead::CORRUPT},
      {"wrong magic", wrong_magic, OptionsRead::CORRUPT},
      {"flipped body bit", flipped_body, OptionsRead::CORRUPT},
      {"flipped checksum bit", flipped_checksum, OptionsRead::CORRUPT},
      {"body size of no version", body_size_lie, OptionsRead::CORRUPT},
      {"a later version", later_version, OptionsRead::UNKNOWN_VERSION},
      {"version 0", version_zero, OptionsRead::UNKNOWN_VERSION},
      {"larger than any options file", std::string(8192, 'S'), OptionsRead::CORRUPT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_test_file(dir.path + OPTIONS_FILE_NAME, c.bytes);
    const std::string out = load(c.expected);
    // Counting newlines catches both silence and a second message.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find(OPTIONS_FILE_NAME), std::string::npos) << out;
    EXPECT_EQ(more_settings.window_size, 1);
    EXPECT_EQ(more_settings.audio_offset_ms, 0);
    EXPECT_EQ(more_settings.video_offset_ms, 0);
  }
  // Comes last because each case above writes the file again; a missing file must give the same
  // defaults and single line.
  std::filesystem::remove(dir.path + OPTIONS_FILE_NAME);
  const std::string out = load(OptionsRead::MISSING);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_EQ(more_settings.window_size, 1);
  EXPECT_EQ(more_settings.audio_offset_ms, 0);
  EXPECT_EQ(more_settings.video_offset_ms, 0);
}

// A sound file holding values out of range: sizes outside the cycle give 1x, offsets clamp.
TEST_F(OptionsFile, ValuesAreBroughtIntoRange) {
  // The stored values go into the image as they are, with a matching checksum, so the load reports
  // READ and prints nothing. Each field is handled on its own: {2, 301, -301} keeps size 2 and
  // loads as {2, 300, -300}, while size 4 becomes 1, not the nearest size 3.
  struct Case {
    MoreSettings stored, loaded;
  };
  const Case cases[] = {
      {{4, -301, 301}, {1, -300, 300}},
      {{-1, -100000, 100000}, {1, -300, 300}},
      {{WINDOW_SIZE_DESKTOP, -300, 300}, {WINDOW_SIZE_DESKTOP, -300, 300}},
      {{3, INT32_MIN, INT32_MAX}, {3, -300, 300}},
      {{2, 301, -301}, {2, 300, -300}},
      {{1, -299, 299}, {1, -299, 299}},
  };
  for (const Case& c : cases) {
    write_test_file(dir.path + OPTIONS_FILE_NAME, image_bytes(options_image_of(c.stored)));
    EXPECT_EQ(load(OptionsRead::READ), "");
    EXPECT_EQ(more_settings.window_size, c.loaded.window_size);
    EXPECT_EQ(more_settings.audio_offset_ms, c.loaded.audio_offset_ms);
    EXPECT_EQ(more_settings.video_offset_ms, c.loaded.video_offset_ms);
  }
}

// save_all writes the options beside the others; strumdeck.dat is the same 220 bytes whatever
// the options hold.
TEST_F(OptionsFile, SaveAllLeavesTheSettingsFileAsItWas) {
  ASSERT_EQ(save_all(), 0);
  const std::string settings_before = file_bytes(SETTINGS_FILE_NAME);
  ASSERT_EQ(settings_before.size(), static_cast<size_t>(SETTINGS_FILE_SIZE));
  // Differs from the defaults in every field, so an option leaking into the settings file would
  // change its bytes between the two saves.
  more_settings = {WINDOW_SIZE_DESKTOP, 120, -80};
  ASSERT_EQ(save_all(), 0);
  EXPECT_EQ(file_bytes(SETTINGS_FILE_NAME), settings_before);
  EXPECT_EQ(file_bytes(OPTIONS_FILE_NAME), image_bytes(options_image_of({WINDOW_SIZE_DESKTOP, 120, -80})));
}

}  // namespace
