// A songs folder full of damaged files, and pipes, folders and devices where files belong,
// scanned and walked through by the song selection: the songs that the list shows, the
// messages of the preview and of the chart, and what is loaded.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "assets/builtin_assets.h"
#include "frontend/notice.h"
#include "frontend/song_preview.h"
#include "frontend/song_selection.h"
#include "library/save_files.h"
#include "library/song_library.h"
#include "tests/chart/midi_writer.h"
#include "tests/support/odd_files.h"
#include "tests/support/screen_steps.h"
#include "tests/support/temp_folder.h"

namespace {

// Writes one song folder per table row, scans them through the song selection, and takes the
// listed songs through preview, choice and chart load. SetUp turns marker strings in the table
// into unreadable files, folders, pipes or device links, and the test reads the result without
// root's rights. The scan's order is not assumed: a map from folder to table index joins the songs
// found to their rows. For a song, standard output is captured across all three stages, so the
// expected text also fixes the order of the messages. A row with 0 notes ends at the notice
// instead of being played.
constexpr uint16_t MS_DIVISION = 500;  // one tick is one millisecond at the default tempo
// The usual user id of nobody on Linux, which ReadAsNobody takes on.
constexpr uid_t NOBODY = 65534;
// Compared as a whole with the table's contents; the leading control character keeps it apart from
// real file text.
constexpr char UNREADABLE[] = "\x01unreadable";  // contents that mark a file to be made unreadable
constexpr char FOLDER[] = "\x01folder";          // and a folder in place of the file
constexpr char PIPE[] = "\x01pipe";              // a named pipe without a writer
// Written as two literals because "d" and "e" are hexadecimal digits and would otherwise be read
// as part of the escape.
constexpr char DEVICE[] = "\x01" "device";       // a symbolic link to /dev/zero

// A chart with ten EASY notes on the lead part.
std::string good_chart() {
  MidiEvents lead;
  // Notes start every 500 ms from 1000 to 5500 and run through the pitches 60 to 64 twice.
  for (uint32_t k = 0; k < 10; ++k) put_note(lead, 1000 + 500 * k, 60 + k % 5, 100);
  const std::vector<uint8_t> bytes = midi_file(MS_DIVISION, {lead});
  // Returned as a string, zero bytes included, so that the table can cut it with substr or append
  // noise.
  return {bytes.begin(), bytes.end()};
}

std::string noise(size_t size, unsigned seed) {
  // A fixed seed gives the same bytes on every run, so the outcome expected for a noise file stays
  // valid.
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

const std::string INI = "name=Song\nartist=Band\n";
// Built with its size, since Ogg data contains zero bytes that would end a plain C string.
const std::string SILENT(reinterpret_cast<const char*>(silent_track_ogg), SILENT_TRACK_SIZE);

// The text pointers are null for songs that must not be listed; those rows are left before the
// pointers are used. A listed song may have a null artist, which is then not compared, as after
// noise in song.ini.
struct SongCase {
  const char* folder;  // below the songs folder
  std::map<std::string, std::string> files;  // name: contents, or UNREADABLE
  bool listed;
  const char* name;
  const char* artist;
  const char* pack_title;
  const char* printed;   // by the preview, the chart scan and the chart load, in that order
  int32_t notes;         // loaded for EASY; 0: the song is not played, "No chart" is told
};

const std::vector<SongCase>& cases() {
  // A song is listed when its song.ini can be read, even if that is empty. A notes.mid that opens
  // but holds no usable notes prints nothing and gives 0 notes, while one that does not open adds
  // "MIDI: open fail". A chart cut at 60 bytes keeps the 4 notes before the cut. Broken audio
  // costs just a message, and the chart still loads its 10 notes. Without a usable title.txt the
  // pack is named after its folder, as with "pack_empty".
  static const std::vector<SongCase> all = {
      // song.ini
      {"ini_empty", {{"song.ini", ""}, {"notes.mid", good_chart()}}, true, "", "", "",
       "Track #1: open fail\n", 10},
      {"ini_unreadable", {{"song.ini", UNREADABLE}}, false, nullptr, nullptr, nullptr, nullptr, 0},
      {"ini_noise", {{"song.ini", "name=Noisy\n" + noise(3000, 1)}, {"notes.mid", good_chart()}}, true,
       "Noisy", nullptr, "", "Track #1: open fail\n", 10},
      {"ini_folder", {{"song.ini", FOLDER}}, false, nullptr, nullptr, nullptr, nullptr, 0},
      {"ini_pipe", {{"song.ini", PIPE}}, false, nullptr, nullptr, nullptr, nullptr, 0},
      {"ini_device", {{"song.ini", DEVICE}}, false, nullptr, nullptr, nullptr, nullptr, 0},
      {"ini_cut", {{"song.ini", "artist=Band\nname=Cut Sh"}, {"notes.mid", good_chart()}}, true, "Cut Sh",
       "Band", "", "Track #1: open fail\n", 10},
      // notes.mid
      {"midi_missing", {{"song.ini", INI}}, true, "Song", "Band", "",
       "Track #1: open fail\nMIDI: open fail\n", 0},
      {"midi_unreadable", {{"song.ini", INI}, {"notes.mid", UNREADABLE}}, true, "Song", "Band", "",
       "Track #1: open fail\nMIDI: open fail\n", 0},
      {"midi_folder", {{"song.ini", INI}, {"notes.mid", FOLDER}}, true, "Song", "Band", "",
       "Track #1: open fail\nMIDI: open fail\n", 0},
      {"midi_pipe", {{"song.ini", INI}, {"notes.mid", PIPE}}, true, "Song", "Band", "",
       "Track #1: open fail\nMIDI: open fail\n", 0},
      {"midi_device", {{"song.ini", INI}, {"notes.mid", DEVICE}}, true, "Song", "Band", "",
       "Track #1: open fail\nMIDI: open fail\n", 0},
      {"midi_empty", {{"song.ini", INI}, {"notes.mid", ""}}, true, "Song", "Band", "", "Track #1: open fail\n", 0},
      {"midi_cut", {{"song.ini", INI}, {"notes.mid", good_chart().substr(0, 60)}}, true, "Song", "Band", "",
       "Track #1: open fail\n", 4},
      {"midi_noise", {{"song.ini", INI}, {"notes.mid", noise(5000, 2)}}, true, "Song", "Band", "",
       "Track #1: open fail\n", 0},
      {"midi_header_only", {{"song.ini", INI}, {"notes.mid", good_chart().substr(0, 14) + noise(500, 3)}}, true,
       "Song", "Band", "", "Track #1: open fail\n", 0},
      // the Ogg tracks
      {"ogg_unreadable", {{"song.ini", INI}, {"notes.mid", good_chart()}, {"guitar.ogg", UNREADABLE},
                          {"song.ogg", UNREADABLE}},
       true, "Song", "Band", "", "Track #1: open fail\n", 10},
      {"ogg_folders", {{"song.ini", INI}, {"notes.mid", good_chart()}, {"guitar.ogg", FOLDER}, {"song.ogg", FOLDER}},
       true, "Song", "Band", "", "Track #1: open fail\n", 10},
      {"ogg_pipes", {{"song.ini", INI}, {"notes.mid", good_chart()}, {"guitar.ogg", PIPE}, {"song.ogg", PIPE}},
       true, "Song", "Band", "", "Track #1: open fail\n", 10},
      {"ogg_devices", {{"song.ini", INI}, {"notes.mid", good_chart()}, {"guitar.ogg", DEVICE}, {"song.ogg", DEVICE}},
       true, "Song", "Band", "", "Track #1: open fail\n", 10},
      {"ogg_empty", {{"song.ini", INI}, {"notes.mid", good_chart()}, {"guitar.ogg", ""}, {"song.ogg", SILENT}},
       true, "Song", "Band", "", "Track #1: ov_open fail\n", 10},
      {"ogg_cut", {{"song.ini", INI}, {"notes.mid", good_chart()}, {"guitar.ogg", SILENT},
                   {"song.ogg", SILENT.substr(0, SILENT.size() / 2)}},
       true, "Song", "Band", "", "Track #2: ov_open fail\n", 10},
      {"ogg_noise", {{"song.ini", INI}, {"notes.mid", good_chart()}, {"guitar.ogg", "OggS" + noise(8000, 4)}}, true,
       "Song", "Band", "", "Track #1: ov_open fail\n", 10},
      // title.txt of a pack
      {"pack_empty/one", {{"../title.txt", ""}, {"song.ini", INI}, {"notes.mid", good_chart()}}, true, "Song",
       "Band", "pack_empty", "Track #1: open fail\n", 10},
      {"pack_unreadable/one", {{"../title.txt", UNREADABLE}, {"song.ini", INI}, {"notes.mid", good_chart()}}, true,
       "Song", "Band", "pack_unreadable", "Track #1: open fail\n", 10},
      {"pack_folder/one", {{"../title.txt", FOLDER}, {"song.ini", INI}, {"notes.mid", good_chart()}}, true,
       "Song", "Band", "pack_folder", "Track #1: open fail\n", 10},
      {"pack_pipe/one", {{"../title.txt", PIPE}, {"song.ini", INI}, {"notes.mid", good_chart()}}, true,
       "Song", "Band", "pack_pipe", "Track #1: open fail\n", 10},
      {"pack_device/one", {{"../title.txt", DEVICE}, {"song.ini", INI}, {"notes.mid", good_chart()}}, true,
       "Song", "Band", "pack_device", "Track #1: open fail\n", 10},
      {"pack_control/one", {{"../title.txt", "\x02Title"}, {"song.ini", INI}, {"notes.mid", good_chart()}}, true,
       "Song", "Band", "pack_control", "Track #1: open fail\n", 10},
      {"pack_cut/one", {{"../title.txt", "Cut title without a line end"}, {"song.ini", INI},
                        {"notes.mid", good_chart()}},
       true, "Song", "Band", "Cut title without a line end", "Track #1: open fail\n", 10},
      {"pack_noise/one", {{"../title.txt", std::string("Noise\0", 6) + noise(100, 5)}, {"song.ini", INI},
                          {"notes.mid", good_chart()}},
       true, "Song", "Band", "Noise", "Track #1: open fail\n", 10},
  };
  return all;
}

// Reads the folder as a user without the right to read the files marked unreadable; root reads
// everything, so a test run by root reads as nobody.
class ReadAsNobody {
 public:
  // Changes the effective id alone, so root can be taken back later. For another user, or if the
  // change fails, dropped_ stays false and the destructor does nothing.
  ReadAsNobody() { dropped_ = geteuid() == 0 && seteuid(NOBODY) == 0; }
  ~ReadAsNobody() {
    // Carrying on as nobody would spoil later tests and the removal of the files, so a failed
    // return ends the program.
    if (dropped_ && seteuid(0) != 0) std::abort();
  }

 private:
  bool dropped_ = false;
};

// The fixture outlives the test body, so the temporary folder is removed after ReadAsNobody has
// given root back.
class SongFaults : public ::testing::Test {
 protected:
  TempFolder songs;

  void SetUp() override {
    start_screen_test(false);
    init_save_images();
    session.two_players = 0;
    session.selected_song = 0;
    song_count = 0;
    // Nobody has to be able to enter and list the folder; otherwise a run by root would find no
    // songs.
    chmod(songs.path.c_str(), 0755);  // for nobody
    for (const SongCase& c : cases()) {
      const std::filesystem::path folder = songs.path / c.folder;
      // Creates both levels for pack rows such as "pack_cut/one".
      std::filesystem::create_directories(folder);
      for (const auto& [name, contents] : c.files) {
        // Resolves the "..": "pack_cut/one/../title.txt" becomes "pack_cut/title.txt", beside the
        // song's folder.
        const std::string path = (folder / name).lexically_normal().string();
        // These markers must be caught before the write below, which would otherwise store the
        // marker as an ordinary file.
        if (contents == FOLDER || contents == PIPE || contents == DEVICE) {
          const OddFile kind = contents == FOLDER ? OddFile::FOLDER
                               : contents == PIPE ? OddFile::NAMED_PIPE
                                                  : OddFile::DEVICE_LINK;
          ASSERT_TRUE(make_odd_file(path, kind)) << path;
          continue;
        }
        ASSERT_TRUE(write_bytes(path, contents.data(), contents.size()));
        // The rights go after the write, as an ordinary user could not open a file of mode 0 to
        // fill it.
        if (contents == UNREADABLE) chmod(path.c_str(), 0);
      }
    }
    // The scan takes its folder from launch, so this has to be set before song_select_find_songs.
    std::snprintf(launch.songs_folder, sizeof launch.songs_folder, "%s", songs.folder().c_str());
  }

  // Steps one frame with the key down and one with it up. The second frame runs in either case, so
  // the release is seen before the next tap.
  static SelectStep tap(SongSelect& screen, int32_t symbol) {
    scripted_set_key(symbol, true);
    start_recording();
    song_select_frame_begin(screen);
    SelectStep step = song_select_frame_end(screen);
    scripted_set_key(symbol, false);
    start_recording();
    song_select_frame_begin(screen);
    const SelectStep second = song_select_frame_end(screen);
    // A result of the press frame wins; otherwise the release frame's step is returned.
    return step == SELECT_STAY ? second : step;
  }
};

TEST_F(SongFaults, EverySongThatReadsIsListedAndPlaysWithTheMessagesOfItsFiles) {
  // Declared first, so the scan, the previews and the chart loads below all read as nobody.
  ReadAsNobody reader;
  SongSelect screen;
  song_select_enter(screen);
  ASSERT_TRUE(song_select_find_songs(screen));
  std::map<std::string, int32_t> listed;  // by folder below the songs folder
  for (int32_t i = 0; i < song_count; ++i) {
    std::string folder = song_table[i].folder;
    // Removes the songs folder in front, leaving for example "pack_cut/one/"; the next line drops
    // the final slash to match the table's spelling.
    folder = folder.substr(songs.folder().size());
    listed[folder.substr(0, folder.size() - 1)] = i;
  }

  for (const SongCase& c : cases()) {
    SCOPED_TRACE(c.folder);
    const auto found = listed.find(c.folder);
    // Fails both ways: for a song that is missing and for one that should have been left out.
    ASSERT_EQ(found != listed.end(), c.listed);
    if (!c.listed) continue;
    const SongEntry& song = song_table[found->second];
    EXPECT_STREQ(song.name, c.name);
    if (c.artist) {
      EXPECT_STREQ(song.artist, c.artist);
    }
    EXPECT_STREQ(song.pack_title, c.pack_title);

    // Enters again for each song, so that no view, notice or preview state is carried over from
    // the one before.
    song_select_enter(screen);
    session.selected_song = found->second;
    // Starts before the preview and ends after the load, or after the refused choice, so that the
    // text covers the stages in the order they run.
    testing::internal::CaptureStdout();
    run_song_preview(screen);
    screen.preview_wanted = 0;  // no second preview while the choices are made
    // Stays in the song selection with or without a chart; the view tells the two apart.
    ASSERT_EQ(tap(screen, SYM_F1), SELECT_STAY);
    if (c.notes == 0) {
      EXPECT_EQ(screen.view, SELECT_BROWSE);
      EXPECT_STREQ(screen.notice, NOTICE_NO_CHART);
      // Collected on this path as well, because Google Test allows one capture at a time and the
      // next song starts its own.
      EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
      continue;
    }
    ASSERT_EQ(screen.view, SELECT_DIFFICULTY);
    // The first difficulty row is EASY here, the one level that good_chart writes.
    ASSERT_EQ(tap(screen, SYM_F1), SELECT_PLAY);
    EXPECT_EQ(load_chosen_song(screen), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(players[0].notes_total.load(), c.notes);
  }
}

}  // namespace
