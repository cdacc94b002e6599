// The song selection stepped frame by frame with scripted controllers, down to the loaded chart.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assets/builtin_assets.h"
#include "chart/midi_reader.h"
#include "frontend/song_preview.h"
#include "frontend/song_selection.h"
#include "input/controller_reading.h"
#include "library/save_files.h"
#include "library/song_library.h"
#include "tests/chart/midi_writer.h"
#include "tests/input/scripted_input_source.h"
#include "tests/program/worker/worker_harness.h"
#include "tests/render/draw/recording_renderer.h"
#include "tests/support/screen_steps.h"
#include "tests/support/temp_folder.h"

namespace {


// Pad buttons bound one to one on joystick 1 (button i = pad bit i).
constexpr int32_t PAD_BUTTON_PICK_DOWN = 5;
constexpr int32_t PAD_BUTTON_SELECT = 7;

// By the MIDI default a quarter note lasts 500000 microseconds; over 500 ticks that is 1000
// microseconds a tick, so the times given to put_note read as milliseconds.
constexpr uint16_t MS_DIVISION = 500;  // one tick is one millisecond at the default tempo

// Fills a table entry without a scan. A folder passed here ends in a slash, because file names are
// appended to it directly.
void put_song(int32_t index, const char* name, const char* pack, const std::string& folder = "") {
  SongEntry& song = song_table[index];
  // Clears the entry first: the table is global, and an earlier test may have left difficulties or
  // a preview start in its keys.
  song = SongEntry{};
  std::snprintf(song.folder, sizeof song.folder, "%s", folder.c_str());
  std::snprintf(song.name, sizeof song.name, "%s", name);
  std::snprintf(song.artist, sizeof song.artist, "Artist of %s", name);
  std::snprintf(song.pack_title, sizeof song.pack_title, "%s", pack);
}

// Songs with an empty pack title and no folder, for tests that need just a list to move in.
void put_loose_songs(int32_t count) {
  for (int32_t i = 0; i < count; ++i) put_song(i, ("Song " + std::to_string(i)).c_str(), "");
  song_count = count;
}

// A frame is song_select_frame_begin followed by song_select_frame_end, whose step tells the
// caller what to do next. On SELECT_RUN_PREVIEW the caller runs the preview and then reports back
// through song_preview_over; most tests here skip the preview and report at once. The session,
// song_table, song_count and online_image are shared globals, so SetUp resets the session fields
// and the count before a test fills in its own songs.
class SongSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    start_screen_test(true);
    init_save_images();
    session.selected_song = 0;
    session.two_players = 0;
    song_count = 0;
  }

  // The recording starts before the frame, so after this call the recorded calls belong to this
  // frame.
  static SelectStep frame(SongSelect& screen) {
    start_recording();
    song_select_frame_begin(screen);
    return song_select_frame_end(screen);
  }

  // A new visit through its first lead-in (sizes) and second (the preview, which stops at once).
  static void enter_and_settle(SongSelect& screen) {
    // Input is ignored while a lead-in runs, so a test that presses keys has to get past it first.
    // The helper returns nothing because the ASSERT macros need a void function.
    song_select_enter(screen);
    for (int32_t f = 0; f < 3; ++f) ASSERT_EQ(frame(screen), SELECT_STAY) << f;
    ASSERT_EQ(frame(screen), SELECT_RUN_PREVIEW);
    ASSERT_EQ(song_preview_over(screen), SELECT_STAY);
  }

  // One frame with the key down and one with it up; the step of the first.
  static SelectStep tap(SongSelect& screen, int32_t symbol) {
    scripted_set_key(symbol, true);
    SelectStep step = frame(screen);
    scripted_set_key(symbol, false);
    // If the press frame stays, the release frame runs and its step is returned. After any other
    // step no release frame is run, so the screen has not yet seen the key go up.
    if (step == SELECT_STAY) step = frame(screen);
    return step;
  }
};

TEST_F(SongSelection, ListWindowShowsDeviceAndGroupLinesWithinEightLines) {
  put_song(0, "a", "P1");
  put_song(1, "b", "P1");
  put_song(2, "c", "P2");
  for (int32_t i = 3; i < 12; ++i) put_song(i, "loose", "");
  song_count = 12;
  SongSelect screen;
  song_select_enter(screen);
  struct Case {
    int32_t selected, start;
    const char* lines;  // kind letter and song index per line
  };
  // Lines read as kind and song index. At selection 6 the window starts at song 2: the device line
  // is gone, and the two group lines leave room for songs 2 to 7. At selection 10 it starts at 6,
  // in the middle of the loose group, so no group line is shown, and the list ends at song 11
  // after six lines.
  const Case cases[] = {
      {0, 0, "D0 G0 S0 S1 G2 S2 G3 S3"},
      {2, 0, "D0 G0 S0 S1 G2 S2 G3 S3"},
      {6, 2, "G2 S2 G3 S3 S4 S5 S6 S7"},
      {10, 6, "S6 S7 S8 S9 S10 S11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    EXPECT_EQ(list_window_start(c.selected), c.start);
    ListLine lines[LIST_LINES];
    const int32_t count = list_window_lines(screen, c.selected, lines);
    std::string shown;
    for (int32_t k = 0; k < count; ++k) {
      if (k) shown += ' ';
      // The kind indexes the string: 0 gives D for a device line, 1 G for a group line, 2 S for a
      // song.
      shown += "DGS"[lines[k].kind] + std::to_string(lines[k].song);
    }
    EXPECT_EQ(shown, c.lines);
  }
}

TEST_F(SongSelection, LeadInPresentsPlayingThenLooksUpSizesThenAsksForThePreview) {
  put_loose_songs(3);
  SongSelect screen;
  song_select_enter(screen);
  scripted_set_key(SYM_DOWN, true);  // ignored while a lead-in runs
  // Two lead-ins of two frames each: a presented frame, then one that keeps the picture while the
  // slow work is done. The first pair ends with the file sizes looked up, the second with the
  // request for the preview.
  const FrameShown shown[] = {FrameShown::PRESENT, FrameShown::KEEP_SHOWN, FrameShown::PRESENT,
                              FrameShown::KEEP_SHOWN};
  const SelectStep steps[] = {SELECT_STAY, SELECT_STAY, SELECT_STAY, SELECT_RUN_PREVIEW};
  for (int32_t f = 0; f < 4; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(song_select_frame_begin(screen), shown[f]);
    EXPECT_EQ(song_select_frame_end(screen), steps[f]);
    // The sizes are stale after frame 0 and known from frame 1 on, before the preview is asked
    // for.
    EXPECT_EQ(screen.sizes_stale, f == 0 ? 1 : 0);
  }
  // Down was held through all four frames, yet neither the selection nor the keyboard's repeat
  // count has moved.
  EXPECT_EQ(session.selected_song.load(), 0);
  EXPECT_EQ(screen.repeat[SOURCE_KEYBOARD], REPEAT_IDLE_FRAMES);
  // Once the preview is over the list waits 50 frames before the next one.
  EXPECT_EQ(song_preview_over(screen), SELECT_STAY);
  // Released before the wait is counted, since the list reacts to keys again from here on.
  scripted_set_key(SYM_DOWN, false);
  for (int32_t f = 0; f < PREVIEW_WAIT_FRAMES; ++f) ASSERT_EQ(frame(screen), SELECT_STAY) << f;
  EXPECT_EQ(screen.preview_wanted, 0);
  // The frame after the 50 waited ones presents the picture and starts the lead-in of the next
  // preview.
  EXPECT_EQ(song_select_frame_begin(screen), FrameShown::PRESENT);
  EXPECT_EQ(screen.preview_wanted, 1);
  EXPECT_EQ(screen.lead_in, 1);
}

// song.ini's diff_guitar and diff_rhythm: difficulty + 1 small marks after the artist, on that
// song's second line, the lead's before the rhythm part's; preview_start_time: the preview's start.
TEST_F(SongSelection, SongIniDifficultyMarksAndPreviewStart) {
  put_loose_songs(3);
  // Song 0 gets a lead value alone: 3 gives four marks, and the unset rhythm part draws none. On
  // song 1 a lead of 0 still gives one mark, and a rhythm part of 6 gives seven.
  song_table[0].keys.lead_difficulty = 3;
  song_table[1].keys.lead_difficulty = 0;
  song_table[1].keys.rhythm_difficulty = 6;
  song_table[1].keys.preview_start_ms = 1234;
  SongSelect screen;
  enter_and_settle(screen);
  // Draws the settled list once more, so the marks are read from one complete frame.
  frame(screen);
  struct Mark {
    int x, y;
    Colour32 colour;
  };
  std::vector<Mark> marks;
  for (const Call* c : calls_of(Op::FILL_RECT)) {
    const RecordedVertex& a = c->vertices[0];
    const RecordedVertex& b = c->vertices[1];
    // A mark is recognised by its size of 6 by 6 pixels; other filled rectangles of the screen are
    // passed over.
    if (b.x - a.x == 6 && b.y - a.y == 6) marks.push_back({a.x, a.y, c->colour});
  }
  // Stops the test on a wrong count, because the checks below use fixed indices.
  ASSERT_EQ(marks.size(), 4u + 1u + 7u);
  // Song 0's line, then song 1's, below it: each row goes left to right after the artist text.
  for (size_t i = 1; i < marks.size(); ++i) {
    // Index 4 is song 1's first mark. It starts a new row, so it has to be lower than the first
    // row but may lie anywhere across.
    if (i == 4) {
      EXPECT_GT(marks[i].y, marks[0].y);
      continue;
    }
    EXPECT_EQ(marks[i].y, marks[i - 1].y) << i;
    EXPECT_GT(marks[i].x, marks[i - 1].x) << i;
  }
  EXPECT_GT(marks[0].x, 8 * 16);  // after " Artist of Song 0"
  // Marks 0 and 4 both belong to a lead part and share a colour; mark 5 is the first of the rhythm
  // part and differs.
  EXPECT_EQ(marks[0].colour, marks[4].colour);
  EXPECT_NE(marks[5].colour, marks[4].colour);
  EXPECT_EQ(song_select_preview_start(screen), PREVIEW_START_MS);
  session.selected_song = 1;
  EXPECT_EQ(song_select_preview_start(screen), 1234);
}

// The track from ms on as the preview decodes it, made stereo.
std::vector<int16_t> decode_stereo_from(const std::string& ogg, int32_t ms) {
  std::vector<int16_t> out;
  FILE* f = std::fopen(ogg.c_str(), "rb");
  OggVorbis_File vf;
  // If ov_open fails the file still belongs to the caller and is closed here; after success
  // ov_clear closes it. Either failure gives an empty result.
  if (!f || ov_open(f, &vf, nullptr, 0) < 0) {
    if (f) std::fclose(f);
    return out;
  }
  // This is the integer Vorbis decoder, whose seek takes milliseconds; its ov_read has no
  // arguments for word size or byte order.
  ov_time_seek(&vf, ms);
  const int channels = ov_info(&vf, -1)->channels;
  char scratch[DECODE_READ_BYTES];
  // As many values as scratch has bytes: N bytes of mono are N/2 samples, which become N values
  // once doubled to stereo.
  int16_t stereo[DECODE_READ_BYTES];
  int bitstream = 0;
  for (long got; (got = ov_read(&vf, scratch, sizeof scratch, &bitstream)) != 0;) {
    // A negative result reports a gap or damage in the data, so reading goes on; 0 is the end.
    if (got < 0) continue;
    const int32_t n = convert_to_stereo(stereo, reinterpret_cast<uint8_t*>(scratch), static_cast<int32_t>(got), channels);
    out.insert(out.end(), stereo, stereo + n);
  }
  ov_clear(&vf);
  return out;
}

// A folder with the band's stems: the preview plays guitar.ogg over song.ogg (when there) and
// every stem that opens, summed with saturation, from the preview start on, as the song does; a
// stem that does not open is left out with its line.
TEST_F(SongSelection, PreviewPlaysTheStemsSummedWithTheSong) {
  // Encodes tones, works out the expected mix from the decoded tracks and compares it value by
  // value with what the preview played into a file. The second case has no song.ogg, so the stems
  // alone make up the band.
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, Tone>> band;  // song.ogg and stems, besides guitar.ogg
    const char* broken_stem;                         // bytes that are no Ogg stream, or null
    const char* printed;
  };
  const Tone guitar{440, 0.3, 1.6};
  const Case cases[] = {
      {"song_and_stems", {{"song.ogg", {660, 0.3, 1.6}}, {"drums.ogg", {110, 0.7, 1.6}}, {"bass.ogg", {82.5, 0.6, 1.6, 44100, 1}}},
       "keys.ogg", "Stem keys.ogg: ov_open fail\n"},
      {"stems_only", {{"drums_1.ogg", {110, 0.7, 1.6}}, {"crowd.ogg", {550, 0.35, 1.2}}}, nullptr, ""},
  };
  constexpr int32_t START_MS = 400;
  TempFolder dir;
  // SDL's disk driver writes the played samples to a file in place of a sound device, and the
  // delay sets its pause between buffers. Both variables must be set before the audio subsystem
  // starts.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIODELAY", "5", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir.folder() + c.name + "/";
    std::filesystem::create_directory(folder);
    ASSERT_TRUE(encode_tone(folder + "guitar.ogg", guitar)) << "oggenc (vorbis-tools) is needed";
    std::vector<std::vector<int16_t>> band;
    for (const auto& [name, tone] : c.band) {
      ASSERT_TRUE(encode_tone(folder + name, tone));
      band.push_back(decode_stereo_from(folder + name, START_MS));
    }
    // The file exists and begins like an Ogg page, so opening it works and it is ov_open that
    // fails.
    if (c.broken_stem) write_bytes(folder + c.broken_stem, std::vector<uint8_t>{'O', 'g', 'g', 'S', 0, 0});
    put_song(0, c.name, "", folder);
    song_table[0].keys.preview_start_ms = START_MS;
    song_count = 1;
    const std::string output = dir.folder() + c.name + ".raw";
    // Set anew before the audio starts, so that each case plays into its own file.
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    audio_buffer_samples = DEVICE_BUFFER;
    SongSelect screen;
    song_select_enter(screen);
    testing::internal::CaptureStdout();
    run_song_preview(screen);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    // Shuts the audio down before the output is read, so that the file is closed and complete.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);

    const std::vector<int16_t> lead = decode_stereo_from(folder + "guitar.ogg", START_MS);
    size_t n = lead.size();
    // The shortest track sets the length, since the preview stops when one of them ends.
    for (const auto& t : band) n = std::min(n, t.size());
    std::vector<int16_t> expected(n);
    for (size_t i = 0; i < n; ++i) {
      int32_t sum = 0;
      for (const auto& t : band) sum += t[i];
      // The band is clamped before it is halved. A band sum of 40000 becomes 32767 and then 16383;
      // with a lead of 20000, halved to 10000, the result is 26383. Halving first would give
      // 30000.
      expected[i] = clamp16((lead[i] >> 1) + (clamp16(sum) >> 1));  // both dividers halve
    }
    const Playback played = read_playback(output, DEVICE_BUFFER);
    // The comparison starts at the first sound, so silence in front of the music does not shift
    // the values.
    const size_t start = first_sound(expected);
    // The preview stops once a track has ended, with up to a track buffer and a chunk unplayed.
    ASSERT_GE(played.music.size() + TRACK_PCM_SAMPLES + MIX_CHUNK, n - start);
    // Besides ruling out extra sound, this keeps expected[start + i] inside the vector in the loop
    // below.
    ASSERT_LE(played.music.size(), n - start);
    for (size_t i = 0; i < played.music.size(); ++i)
      ASSERT_EQ(played.music[i], expected[start + i]) << "first difference at value " << i;
  }
}

TEST_F(SongSelection, HeldMoveRepeatsAfter25FramesThenEvery5AndStopsAtTheEnds) {
  put_loose_songs(10);
  struct Case {
    const char* name;
    bool pad;
    int32_t from, expect_after_40;
  };
  // From song 0 the four moves within 40 frames end on song 4. From song 8 the first move reaches
  // 9, the last of ten, and the repeats after it stay there.
  const Case cases[] = {{"keyboard", false, 0, 4}, {"pad", true, 0, 4}, {"last song", false, 8, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SongSelect screen;
    enter_and_settle(screen);
    session.selected_song = c.from;
    std::vector<int32_t> moves;
    if (c.pad) {
      scripted_set_button(0, PAD_BUTTON_PICK_DOWN, true);
    } else {
      scripted_set_key(SYM_DOWN, true);
    }
    for (int32_t f = 0; f < 40; ++f) {
      const int32_t before = session.selected_song.load();
      ASSERT_EQ(frame(screen), SELECT_STAY);
      if (session.selected_song.load() != before) moves.push_back(f);
    }
    scripted_set_button(0, PAD_BUTTON_PICK_DOWN, false);
    scripted_set_key(SYM_DOWN, false);
    // One frame with everything released, so the next case's button counts as a new press.
    frame(screen);
    EXPECT_EQ(session.selected_song.load(), c.expect_after_40);
    // The run from song 8 moves once, so its frames would say nothing about the repeat.
    if (c.from == 0) {
      EXPECT_EQ(moves, (std::vector<int32_t>{0, 25, 30, 35}));
    }
  }
  // Up on the first song stays there.
  SongSelect screen;
  enter_and_settle(screen);
  session.selected_song = 0;
  tap(screen, SYM_UP);
  EXPECT_EQ(session.selected_song.load(), 0);
}

TEST_F(SongSelection, DifficultyRowsListThePartsChartsThenThreeKeys) {
  struct Case {
    int32_t mask, part;
    std::vector<int32_t> rows;
  };
  // The lead part's levels are bits 0 to 3 of the mask, the rhythm part's bits 8 to 11. For part
  // 1, 0x30C shifted right by 8 leaves 3, which is EASY and MEDIUM; for part 0 the same mask would
  // give HARD and EXPERT. The three keys row is appended even when the part has no chart.
  const Case cases[] = {
      {0x00C, 0, {DIFFICULTY_HARD, DIFFICULTY_EXPERT, DIFFICULTY_THREE_KEYS}},
      {0x00F, 0, {0, 1, 2, 3, 4}},
      {0x30C, 1, {DIFFICULTY_EASY, DIFFICULTY_MEDIUM, DIFFICULTY_THREE_KEYS}},
      {0x300, 0, {DIFFICULTY_THREE_KEYS}},
      {0, 1, {DIFFICULTY_THREE_KEYS}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    int32_t rows[DIFFICULTY_ROWS_MAX];
    const int32_t count = difficulty_rows(c.mask, c.part, rows);
    // The returned count tells how much of the array is filled; the rest is not read.
    EXPECT_EQ(std::vector<int32_t>(rows, rows + count), c.rows);
  }
}

TEST_F(SongSelection, DifficultyConfirmPlaysTheHighlightedRowAndTabOrSelectPlaysItInTraining) {
  put_loose_songs(1);
  struct Case {
    const char* name;
    int32_t downs;
    int32_t key;      // or -1 for the pad's Select
    int32_t difficulty, speed, three_key;
  };
  // Confirm plays at 4 quarters of the speed, Tab and the pad's Select at 3. The rows are HARD,
  // EXPERT and three keys, so one move down gives EXPERT and two give three keys; six moves stop
  // on that last row instead of wrapping.
  const Case cases[] = {
      {"confirm", 1, SYM_F1, DIFFICULTY_EXPERT, 4, 0},
      {"tab", 1, SYM_TAB, DIFFICULTY_EXPERT, 3, 0},
      {"select", 0, -1, DIFFICULTY_HARD, 3, 0},
      {"three keys", 2, SYM_F1, DIFFICULTY_THREE_KEYS, 4, 1},
      {"past the last row", 6, SYM_TAB, DIFFICULTY_THREE_KEYS, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SongSelect screen;
    enter_and_settle(screen);
    // View and mask are set by hand, which skips the song choice and the reading of a chart.
    screen.view = SELECT_DIFFICULTY;
    screen.part_mask = 0x00C;  // HARD and EXPERT lead charts
    // If Up wrapped to the last row, the case without moves down would choose three keys instead
    // of HARD.
    tap(screen, SYM_UP);       // no row above the first
    for (int32_t d = 0; d < c.downs; ++d) ASSERT_EQ(tap(screen, SYM_DOWN), SELECT_STAY);
    SelectStep step;
    // The pad's step is taken from the press frame; the extra frame lets the release be seen
    // before the next case.
    if (c.key < 0) {
      scripted_set_button(0, PAD_BUTTON_SELECT, true);
      step = frame(screen);
      scripted_set_button(0, PAD_BUTTON_SELECT, false);
      frame(screen);
    } else {
      step = tap(screen, c.key);
    }
    EXPECT_EQ(step, SELECT_PLAY);
    EXPECT_EQ(screen.chosen_difficulty, c.difficulty);
    EXPECT_EQ(session.difficulty.load(), c.difficulty);
    EXPECT_EQ(session.speed_quarters.load(), c.speed);
    EXPECT_EQ(session.three_key.load(), c.three_key);
  }
}

TEST_F(SongSelection, BackStepsOutOfTheChoicesAndLeavesFromTheListOrThePreview) {
  put_loose_songs(2);
  SongSelect screen;
  enter_and_settle(screen);
  screen.view = SELECT_DIFFICULTY;
  session.three_key = 1;
  // The first Escape goes back to the list, drops the three keys choice and asks for no preview;
  // the second one leaves.
  EXPECT_EQ(tap(screen, SYM_ESCAPE), SELECT_STAY);
  EXPECT_EQ(screen.view, SELECT_BROWSE);
  EXPECT_EQ(session.three_key.load(), 0);
  EXPECT_EQ(screen.preview_wanted, 0);
  EXPECT_EQ(tap(screen, SYM_ESCAPE), SELECT_LEAVE);

  // The tap above ended on its press frame, so this call is the one that sees the key go up.
  // Without it the Escape below would not be a new press.
  EXPECT_FALSE(song_preview_input(screen));  // Escape released
  scripted_set_key(SYM_ESCAPE, true);
  EXPECT_TRUE(song_preview_input(screen));
  // The key stopped the preview, and song_preview_over turns that into leaving the screen.
  EXPECT_EQ(song_preview_over(screen), SELECT_LEAVE);
}

TEST_F(SongSelection, F3FixesAndUnfixesTheSongByItsSizesUntilEveryEntryIsTaken) {
  TempFolder dir;
  // The contents do not matter: the lead-in looks up just the sizes 10, 20 and 30, by which a
  // fixed song is recognised.
  write_bytes(dir.file("guitar.ogg"), std::vector<uint8_t>(10));
  write_bytes(dir.file("song.ogg"), std::vector<uint8_t>(20));
  write_bytes(dir.file("notes.mid"), std::vector<uint8_t>(30));
  put_song(0, "Gamma", "", dir.folder());
  song_count = 1;
  SongSelect screen;
  enter_and_settle(screen);
  EXPECT_EQ(screen.sizes.guitar, 10);
  EXPECT_EQ(screen.sizes.song, 20);
  EXPECT_EQ(screen.sizes.notes, 30);
  EXPECT_EQ(screen.marked_index, 0);

  // Shows the preview one frame with F3 up before pressing it, so that repeated calls count as
  // separate presses. The true returned for the press stops the preview.
  auto press_f3 = [&] {
    scripted_set_key(SYM_F3, false);
    EXPECT_FALSE(song_preview_input(screen));
    scripted_set_key(SYM_F3, true);
    return song_preview_input(screen);
  };
  online_image.fixed_songs[0].in_use = 1;  // taken by another song: the next entry is used
  EXPECT_TRUE(press_f3());
  // The mark is the entry's index plus one, and 0 stands for a song that is not fixed. Entry 0 is
  // taken, so entry 1 is filled and the mark is 2.
  EXPECT_EQ(screen.marked_index, 2);
  const FixedSong& fixed = online_image.fixed_songs[1];
  EXPECT_EQ(fixed.in_use, 1);
  EXPECT_EQ(fixed.guitar_size, 10);
  EXPECT_EQ(fixed.song_size, 20);
  EXPECT_EQ(fixed.notes_size, 30);
  EXPECT_STREQ(online_image.fixed_names[1], "Gamma");
  EXPECT_STREQ(online_image.fixed_artists[1], "Artist of Gamma");
  // A change to the image clears its magic. The test puts ONLINE_MAGIC back before the later
  // presses to see whether they changed anything.
  EXPECT_EQ(online_image.magic, 0);
  // A later visit finds the mark again, but not once notes.mid changed size.
  EXPECT_EQ(find_fixed_song(song_table[0], screen.sizes), 2);
  EXPECT_EQ(find_fixed_song(song_table[0], {10, 20, 31}), 0);

  online_image.magic = ONLINE_MAGIC;
  // The song is fixed already, so the same key now frees its entry.
  EXPECT_TRUE(press_f3());
  EXPECT_EQ(screen.marked_index, 0);
  EXPECT_EQ(online_image.fixed_songs[1].in_use, 0);
  EXPECT_EQ(online_image.magic, 0);

  online_image.magic = ONLINE_MAGIC;
  // With no free entry the press still stops the preview, but the song stays unmarked and the
  // untouched magic shows that nothing was written.
  for (FixedSong& f : online_image.fixed_songs) f.in_use = 1;
  EXPECT_TRUE(press_f3());
  EXPECT_EQ(screen.marked_index, 0);
  EXPECT_EQ(online_image.magic, ONLINE_MAGIC);
}

TEST_F(SongSelection, PreviewFailurePrintsOncePerSongAndWaits) {
  TempFolder dir;
  const std::vector<uint8_t> garbage(64, 0x55);
  const std::vector<uint8_t> silent(silent_track_ogg, silent_track_ogg + SILENT_TRACK_SIZE);
  struct Case {
    const char* name;
    std::vector<uint8_t> guitar, song;  // empty: no such file
    const char* printed;
  };
  // A missing guitar.ogg and one that is no Ogg stream print different lines. A song.ogg that is
  // absent causes no message, while a broken one is reported as track 2.
  const Case cases[] = {
      {"none", {}, {}, "Track #1: open fail\n"},
      {"bad guitar only", garbage, {}, "Track #1: ov_open fail\n"},
      {"bad song", silent, garbage, "Track #2: ov_open fail\n"},
  };
  int32_t index = 0;
  for (const Case& c : cases) {
    const std::string folder = dir.folder() + c.name + "/";
    std::filesystem::create_directory(folder);
    if (!c.guitar.empty()) write_bytes(folder + "guitar.ogg", c.guitar);
    if (!c.song.empty()) write_bytes(folder + "song.ogg", c.song);
    // The cases fill the table in order, so case i is song i in the loop below.
    put_song(index++, c.name, "", folder);
  }
  song_count = index;
  SongSelect screen;
  song_select_enter(screen);
  for (int32_t i = 0; i < index; ++i) {
    SCOPED_TRACE(cases[i].name);
    session.selected_song = i;
    testing::internal::CaptureStdout();
    run_song_preview(screen);
    // The second run on the same song must add nothing: the expected text holds the line once.
    run_song_preview(screen);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), cases[i].printed);
    EXPECT_EQ(song_preview_over(screen), SELECT_STAY);
    EXPECT_EQ(screen.preview_wanted, 0);
  }
}

// Writes a song folder: song.ini, a notes.mid whose lead part has two HARD notes and one
// EXPERT note and whose rhythm part has three EASY notes, and rhythm.ogg when asked.
void write_song(const TempFolder& songs, const char* name, bool rhythm) {
  const std::string folder = songs.folder() + name + "/";
  std::filesystem::create_directory(folder);
  const std::string ini = std::string("name=") + name + "\nartist=Band\n";
  write_bytes(folder + "song.ini", ini.data(), ini.size());
  // Track 0 carries the lead part and track 2 the rhythm part; track 1 stays empty. The pitch sets
  // the level: 60 is EASY, 84 and 85 are HARD, 96 is EXPERT.
  std::vector<MidiEvents> tracks(3);
  put_note(tracks[0], 1000, 84, 100);
  put_note(tracks[0], 2000, 85, 100);
  put_note(tracks[0], 3000, 96, 100);
  for (uint32_t t : {1000u, 1500u, 2500u}) put_note(tracks[2], t, 60, 100);
  write_bytes(folder + "notes.mid", midi_file(MS_DIVISION, tracks));
  // The file's presence is what offers the choice of a part. Its 16 zero bytes are not decoded, as
  // this test does not run the preview.
  if (rhythm) write_bytes(folder + "rhythm.ogg", std::vector<uint8_t>(16));
}

TEST_F(SongSelection, ChoiceOnAScannedFolderLoadsTheChosenChart) {
  TempFolder songs;
  // Written in reverse order, so that finding "Alpha" first shows that the list is sorted.
  write_song(songs, "Beta", true);
  write_song(songs, "Alpha", false);
  std::snprintf(launch.songs_folder, sizeof launch.songs_folder, "%s", songs.folder().c_str());
  struct Case {
    const char* name;
    bool two_players;
    std::vector<int32_t> keys;  // the last one chooses the difficulty
    const char* folder;
    int32_t difficulty, rhythm_part, cooperative, speed, three_key, notes;
  };
  // Alpha has no rhythm track, so F1 opens the difficulties at once, and one Down gives EXPERT
  // with its 1 note. For Beta a choice comes in between. Its first row is the guitar, where two
  // Downs reach three keys, loaded from the HARD chart with 2 notes. Its second row is the rhythm
  // part with 3 EASY notes, or cooperative play for two players, where the first player gets the 2
  // HARD lead notes.
  const Case cases[] = {
      {"no rhythm track: straight to the difficulties", false, {SYM_F1, SYM_DOWN, SYM_F1},
       "Alpha/", DIFFICULTY_EXPERT, 0, 0, 4, 0, 1},
      {"guitar, three keys on the hard chart", false,
       {SYM_DOWN, SYM_F1, SYM_F1, SYM_DOWN, SYM_DOWN, SYM_F1}, "Beta/", DIFFICULTY_THREE_KEYS, 0,
       0, 4, 1, 2},
      {"rhythm in training", false, {SYM_DOWN, SYM_F1, SYM_DOWN, SYM_F1, SYM_TAB}, "Beta/",
       DIFFICULTY_EASY, 1, 0, 3, 0, 3},
      {"two players cooperative", true, {SYM_DOWN, SYM_F1, SYM_DOWN, SYM_F1, SYM_F1}, "Beta/",
       DIFFICULTY_HARD, 0, 1, 4, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    song_count = 0;  // the screen scans the folder itself while the table is empty
    session.selected_song = 0;
    session.two_players = c.two_players;
    SongSelect screen;
    song_select_enter(screen);
    ASSERT_TRUE(song_select_find_songs(screen));
    ASSERT_EQ(screen.list_count, 2);
    EXPECT_STREQ(song_table[0].name, "Alpha");
    // Enters the screen a second time, now with the table filled, and gets past the lead-ins
    // before the keys are pressed.
    enter_and_settle(screen);
    // The keys before the last one just move or open the next choice, so a step other than
    // SELECT_STAY here means a view was skipped.
    for (size_t k = 0; k + 1 < c.keys.size(); ++k) ASSERT_EQ(tap(screen, c.keys[k]), SELECT_STAY) << k;
    ASSERT_EQ(tap(screen, c.keys.back()), SELECT_PLAY);

    EXPECT_EQ(song_select_folder(screen), songs.folder() + c.folder);
    EXPECT_EQ(screen.chosen_difficulty, c.difficulty);
    EXPECT_EQ(session.rhythm_part.load(), c.rhythm_part);
    EXPECT_EQ(session.cooperative.load(), c.cooperative);
    EXPECT_EQ(session.speed_quarters.load(), c.speed);
    ASSERT_EQ(load_chosen_song(screen), 0);
    // Read after the load, so these checks also show that loading the chart keeps the chosen mode
    // and difficulty.
    EXPECT_EQ(session.three_key.load(), c.three_key);
    EXPECT_EQ(session.difficulty.load(), c.difficulty);
    EXPECT_EQ(players[0].notes_total.load(), c.notes);
  }
}

}  // namespace
