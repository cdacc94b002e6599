// The song worker end to end: track choice, failure messages, preroll, mix, pause, muting,
// Training rate and the ways a song ends, through SDL's disk audio driver.
#include <gtest/gtest.h>

#include <map>

#include "audio/mixer.h"
#include "audio/song_tracks.h"
#include "audio/track_mix.h"
#include "chart/song_preparation.h"
#include "gameplay/play_requests.h"
#include "input/controller_words.h"
#include "worker_harness.h"

namespace {

// Each test puts encoded tones or raw bytes into a temporary song folder, prepares the song, and
// lets the worker thread play it into a file through the disk driver. Tests of the sound then
// compare that file, value by value, with a mix computed here from the same decoded tracks; the
// others look at the printed messages and the play state. The order matters: the fixture starts
// the worker first, the files must exist before the song is prepared, and the worker must have
// stopped before its output is read. Settings, session and players are globals shared with the
// worker thread.
const Tone TONE_A{440, 0.4, 1.5};
const Tone TONE_B{660, 0.3, 1.5};
const Tone TONE_C{550, 0.35, 1.5};

class SongWorkerTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so after a failed assertion the run still stops its
  // worker before the folder object goes.
  TempFolder songs;
  WorkerRun run;
  // Keyed by file name. Looking up a name that was not added creates an empty track, which
  // expect_music rejects because it has no sound.
  std::map<std::string, std::vector<int16_t>> decoded;

  // The settings are in place before the worker thread exists. Dividers 0 and 1 are the shifts
  // single_player_mix assumes. A buffer of 8192 values lasts about 93 ms at 44100 Hz, so a delay
  // of 10 ms plays roughly nine times faster than real time.
  void SetUp() override {
    WorkerRun::quiet_requests();
    settings.track1_volume_divider = 0;
    settings.track2_volume_divider = 1;
    settings.input_device[0] = INPUT_KEYBOARD;
    run.start(songs.file("out.raw"), "10");
  }

  // The expected samples are decoded from the encoded file, not taken from the sine, because
  // Vorbis is lossy. A failed assertion leaves only this helper; the test itself goes on.
  void add_tone(const char* name, const Tone& tone) {
    ASSERT_TRUE(encode_tone(songs.file(name), tone)) << "oggenc (vorbis-tools) is needed";
    decoded[name] = decode_stereo(songs.file(name));
  }

  void add_bytes(const char* name, const std::string& bytes) {
    ASSERT_TRUE(write_bytes(songs.file(name), bytes.data(), bytes.size()));
  }

  // Speed is counted in quarters: 4 is the full rate, 3 is three quarters of it.
  void prepare(int32_t rhythm_part = 0, int32_t speed_quarters = 4) {
    std::string folder = songs.folder();
    prepare_song({folder.c_str(), rhythm_part, DIFFICULTY_EXPERT, speed_quarters});
  }

  // Stopping joins the worker and shuts SDL down before the file is read. The destructor's later
  // stop then finds no thread and does nothing.
  Playback stop_and_read() {
    run.stop();
    return read_playback(run.output, DEVICE_BUFFER);
  }
};

// The expected single-player mix: track 1 shifted by divider 1 (0 here), tracks 2 and 3 by
// divider 2 (1 here).
std::vector<int16_t> single_player_mix(const std::vector<int16_t>& t1, const std::vector<int16_t>& t2,
                                       const std::vector<int16_t>* t3, int32_t shift1 = 0) {
  // The mix is as long as its shortest track, because the song ends there.
  size_t n = std::min(t1.size(), t2.size());
  if (t3) n = std::min(n, t3->size());
  std::vector<int16_t> out(n);
  for (size_t i = 0; i < n; ++i) {
    // Spelled out for a silent track: GCC 12 at -O3 vectorizes this shift of a 16-bit value in
    // 16-bit lanes and shifts by 16 as by 0.
    const int32_t first = shift1 >= 16 ? (t1[i] < 0 ? -1 : 0) : t1[i] >> shift1;
    // Each track is shifted before the sum, and the sum is clamped last, in 32 bits: 30000 and
    // 10000 give 30000 + 5000 = 35000, stored as 32767.
    int32_t v = first + (t2[i] >> 1) + (t3 ? (*t3)[i] >> 1 : 0);
    out[i] = clamp16(v);
  }
  return out;
}

TEST_F(SongWorkerTest, PlaysFiveSecondsOfSilenceThenTheMixWithTheDividers) {
  add_tone("guitar.ogg", TONE_A);
  add_tone("song.ogg", TONE_B);
  prepare();
  // On a timeout play_to_end returns the state as it stands, still playing, so this assertion also
  // catches a song that never ends.
  ASSERT_EQ(run.play_to_end(60000), PLAY_STATE_RESULTS);
  Playback played = stop_and_read();
  std::vector<int16_t> expected = single_player_mix(decoded["guitar.ogg"], decoded["song.ogg"], nullptr);
  // Before the first sound: whole buffers of device silence, the preroll, and the tracks' own
  // leading zeros.
  int32_t extra = played.silence_before - PREROLL_44100 - static_cast<int32_t>(first_sound(expected));
  // With two idle buffers and 10 leading zeros, silence_before is 16384 + 441000 + 10, which
  // leaves 16384 here, exactly two buffers. A preroll one value too long would leave a remainder
  // of 1.
  EXPECT_GE(extra, 0);
  EXPECT_EQ(extra % DEVICE_BUFFER, 0) << "the preroll is not exactly 5 s of 44100 Hz stereo";
  expect_music(played, expected);
}

// One file may fill two tracks. With song.ogg as both track 1 and track 2, a sample of 1000 is
// expected as 1000 + 500 = 1500.
struct FallbackCase {
  const char* name;
  std::vector<const char*> files;  // given TONE_A, TONE_B, TONE_C in this order
  int32_t rhythm_part;
  const char* track1;
  const char* track2;
  const char* track3;  // or null
};

// SongWorkerTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TrackTableTest : public SongWorkerTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(TrackTableTest, OpensTheTracksOfTheTable) {
  const FallbackCase& c = GetParam();
  const Tone* tones[] = {&TONE_A, &TONE_B, &TONE_C};
  // There are three tones, so a case may list at most three files. Different pitches make a
  // swapped track show up in the comparison.
  for (size_t i = 0; i < c.files.size(); ++i) add_tone(c.files[i], *tones[i]);
  prepare(c.rhythm_part);
  testing::internal::CaptureStdout();
  // The state is kept and asserted only after the capture has ended. An assertion leaving the test
  // in between would keep stdout captured for the tests that follow.
  int32_t state = run.play_to_end(60000);
  std::string messages = testing::internal::GetCapturedStdout();
  ASSERT_EQ(state, PLAY_STATE_RESULTS);
  EXPECT_EQ(messages.find("Track #"), std::string::npos) << messages;
  Playback played = stop_and_read();
  expect_music(played, single_player_mix(decoded[c.track1], decoded[c.track2],
                                         c.track3 ? &decoded[c.track3] : nullptr));
}

// The case names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Fallbacks, TrackTableTest,
    ::testing::Values(
        FallbackCase{"OnlySongPlaysOnBothTracks", {"song.ogg"}, 0, "song.ogg", "song.ogg", nullptr},
        FallbackCase{"GuitarWithoutSongServesAsBacking", {"guitar.ogg"}, 0, "guitar.ogg", "guitar.ogg", nullptr},
        FallbackCase{"LeadPartHearsRhythmAsThirdTrack", {"guitar.ogg", "song.ogg", "rhythm.ogg"}, 0,
                     "guitar.ogg", "song.ogg", "rhythm.ogg"},
        FallbackCase{"RhythmPartSwapsTracksOneAndThree", {"guitar.ogg", "song.ogg", "rhythm.ogg"}, 1,
                     "rhythm.ogg", "song.ogg", "guitar.ogg"},
        FallbackCase{"RhythmPartWithoutRhythmFallsBackToSong", {"guitar.ogg", "song.ogg"}, 1,
                     "song.ogg", "song.ogg", "guitar.ogg"}),
    [](const auto& info) { return std::string(info.param.name); });

// The band's stems beside song.ogg: track 2 is every source that opened, summed and clamped, as
// long as the shortest; a stem that does not open is left out with one line.
struct StemCase {
  const char* name;
  std::vector<std::pair<const char*, Tone>> stems;  // besides guitar.ogg (TONE_A)
  bool with_song;                                   // song.ogg (TONE_B) too
  const char* broken_stem;                          // written as bytes that are no Ogg stream, or null
  // The worker's entire output, newlines included; an empty string means that nothing may be
  // printed.
  const char* messages;
};

class StemTest : public SongWorkerTest, public ::testing::WithParamInterface<StemCase> {};

TEST_P(StemTest, SumsTheStemsIntoTheBackingTrack) {
  const StemCase& c = GetParam();
  add_tone("guitar.ogg", TONE_A);
  // Pointers into the map stay valid while further tracks are added, since std::map does not move
  // its elements.
  std::vector<const std::vector<int16_t>*> band;
  if (c.with_song) {
    add_tone("song.ogg", TONE_B);
    band.push_back(&decoded["song.ogg"]);
  }
  for (const auto& [name, tone] : c.stems) {
    add_tone(name, tone);
    band.push_back(&decoded[name]);
  }
  if (c.broken_stem) add_bytes(c.broken_stem, "OggS and nothing after it");
  prepare();
  testing::internal::CaptureStdout();
  int32_t state = run.play_to_end(60000);
  std::string messages = testing::internal::GetCapturedStdout();
  ASSERT_EQ(state, PLAY_STATE_RESULTS);
  EXPECT_EQ(messages, c.messages);
  // At least one source must be in the band, or this huge start value would become the vector's
  // size.
  size_t n = SIZE_MAX;
  for (const auto* t : band) n = std::min(n, t->size());
  std::vector<int16_t> summed(n);
  bool saturated = false;
  for (size_t i = 0; i < n; ++i) {
    int32_t v = 0;
    for (const auto* t : band) v += (*t)[i];
    // The band is clamped before the divider halves it: a sum of 40000 becomes 32767 and then
    // 16383, where halving first would give 20000.
    summed[i] = clamp16(v);
    saturated |= summed[i] != v;
  }
  EXPECT_TRUE(saturated);  // the sum is clamped, not wrapped
  Playback played = stop_and_read();
  expect_music(played, single_player_mix(decoded["guitar.ogg"], summed, nullptr));
  // The song ends with the shortest stem: nothing of the tracks plays past it.
  EXPECT_LE(played.music.size(), n + DEVICE_BUFFER);
}

// At one second this is the shortest stem in both cases, so it sets the song's length. With the
// other sources the amplitudes add up to 1.6 or more of full scale, enough to reach the clamp.
const Tone LOUD_DRUMS{110, 0.7, 1.0};
// A single channel, so the worker has to make this stem stereo before summing it.
const Tone MONO_BASS{82.5, 0.6, 1.5, 44100, 1};

INSTANTIATE_TEST_SUITE_P(
    Stems, StemTest,
    ::testing::Values(
        StemCase{"SongDrumsAndBassWithABrokenStemLeftOut", {{"drums.ogg", LOUD_DRUMS}, {"bass.ogg", MONO_BASS}},
                 true, "keys.ogg", "Stem keys.ogg: ov_open fail\n"},
        StemCase{"StemsWithoutSong", {{"drums_1.ogg", LOUD_DRUMS}, {"drums_2.ogg", TONE_C}, {"crowd.ogg", MONO_BASS}},
                 false, nullptr, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> files;  // name, "tone" or raw contents
  const char* message;
};

class TrackFailureTest : public SongWorkerTest, public ::testing::WithParamInterface<FailureCase> {};

// The output must equal the one message exactly, so a second failure line, or a later track
// reported as well, fails the test.
TEST_P(TrackFailureTest, PrintsTheMessageAndGivesUp) {
  const FailureCase& c = GetParam();
  for (auto& [name, contents] : c.files) {
    if (std::string(contents) == "tone") add_tone(name, TONE_A);
    else add_bytes(name, contents);
  }
  prepare();
  testing::internal::CaptureStdout();
  int32_t state = run.play_to_end(20000);
  std::string messages = testing::internal::GetCapturedStdout();
  EXPECT_EQ(state, PLAY_STATE_OPEN_FAILED);
  EXPECT_EQ(messages, std::string(c.message) + "\n");
  EXPECT_EQ(session.song_running.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, TrackFailureTest,
    ::testing::Values(
        FailureCase{"NoTrackAtAll", {}, "Track #1: open fail"},
        FailureCase{"EmptyOnlyTrack", {{"song.ogg", ""}}, "Track #1: ov_open fail"},
        FailureCase{"GarbageBacking", {{"guitar.ogg", "tone"}, {"song.ogg", "not an ogg stream"}},
                    "Track #2: ov_open fail"},
        FailureCase{"GarbageThirdTrack",
                    {{"guitar.ogg", "tone"}, {"song.ogg", "tone"}, {"rhythm.ogg", "OggS but no more"}},
                    "Track #3: ov_open fail"}),
    [](const auto& info) { return std::string(info.param.name); });

// Waits until the tracks themselves are being played, past the preroll.
bool wait_for_music() {
  // 5000 ms of preroll plus 300 ms of the tracks, so a song used with this must have more than 300
  // ms of sound.
  return wait_until([] { return session.song_running == 1 && audio_position_ms > 5300; }, 30000);
}

TEST_F(SongWorkerTest, PauseHoldsTheAudioAndResumesWhereItStopped) {
  add_tone("guitar.ogg", TONE_A);
  add_tone("song.ogg", TONE_B);
  prepare();
  start_song();
  ASSERT_TRUE(wait_for_music());
  session.paused = 1;
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the queued buffers play out
  // Taken only after the queued buffers have drained; earlier, the count would still be rising and
  // the comparison below would fail.
  int32_t held = audio_frames_played;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(audio_frames_played.load(), held) << "audio was queued while paused";
  EXPECT_EQ(session.play_state.load(), PLAY_STATE_PLAYING);
  session.paused = 0;
  ASSERT_TRUE(wait_until([] { return session.play_state != PLAY_STATE_PLAYING; }, 60000));
  Playback played = stop_and_read();
  // read_playback drops buffers that are wholly silent, so the pause leaves no gap in the music,
  // and a match shows that no sample was lost or repeated across it.
  expect_music(played, single_player_mix(decoded["guitar.ogg"], decoded["song.ogg"], nullptr));
}

TEST_F(SongWorkerTest, MutedPlayerSilencesTrackOne) {
  add_tone("guitar.ogg", TONE_A);
  add_tone("song.ogg", TONE_B);
  prepare();
  start_song();
  // The player state is reset when the song starts; the miss comes during the preroll.
  ASSERT_TRUE(wait_until([] { return session.song_running.load() == 1; }, 20000));
  // This has to land before the first track sample is mixed, or the start of the music would still
  // contain track 1.
  players[0].guitar_muted = 1;
  ASSERT_TRUE(wait_until([] { return session.play_state != PLAY_STATE_PLAYING; }, 60000));
  Playback played = stop_and_read();
  // A muted track is shifted, not skipped: with a shift of 16 or more a negative sample still adds
  // -1, so the result can differ by one from track 2 alone.
  expect_music(played, single_player_mix(decoded["guitar.ogg"], decoded["song.ogg"], nullptr, SILENT_SHIFT));
}

TEST_F(SongWorkerTest, TrainingPlaysA44100HzSongAt33075Hz) {
  add_tone("guitar.ogg", TONE_A);
  add_tone("song.ogg", TONE_B);
  prepare(0, 3);
  start_song();
  ASSERT_TRUE(wait_until([] { return session.song_running.load() == 1; }, 20000));
  // Three quarters of 44100 is 33075. SetUp left the buffer at 8192 values, so the 4096 below was
  // set since then. The song is still playing when the test returns, and the run's destructor
  // stops it.
  EXPECT_EQ(audio_rate.load(), 33075);
  EXPECT_EQ(audio_buffer_samples.load(), DEVICE_BUFFER / 2);
}

struct EndCase {
  const char* name;
  // Called on the test's thread while the worker is playing, so it acts only through the shared
  // globals.
  void (*trigger)();
  int32_t play_state;
  int32_t score;  // player 1's score afterwards, from 1234
};

class SongEndTest : public SongWorkerTest, public ::testing::WithParamInterface<EndCase> {};

// A long song, ended early by the trigger once the tracks play.
TEST_P(SongEndTest, EndsTheSongAtOnce) {
  const EndCase& c = GetParam();
  add_tone("guitar.ogg", {440, 0.4, 60});
  add_tone("song.ogg", {660, 0.3, 60});
  prepare();
  start_song();
  ASSERT_TRUE(wait_for_music());
  players[0].score = 1234;
  c.trigger();
  // Sixty seconds are about 646 buffers, over six seconds at 10 ms each, so a song that ignored
  // the trigger could not reach its own end within these two seconds.
  ASSERT_TRUE(wait_until([] { return session.play_state != PLAY_STATE_PLAYING; }, 2000));
  EXPECT_EQ(session.play_state.load(), c.play_state);
  EXPECT_EQ(players[0].score.load(), c.score);
  EXPECT_EQ(session.song_running.load(), 0);
  // Zero shows that the song was cut off and did not run out of track.
  EXPECT_EQ(song_tracks[0].ended, 0);
  EXPECT_EQ(song_tracks[1].ended, 0);
}

void empty_meter() { players[0].rock_meter = 0; }
void keyboard_exit() {
  settings.input_device[0] = INPUT_KEYBOARD;
  session.paused = 1;
  pause_cursor = 1;
  // The press is written last, so that the worker, running at the same time, meets it with the
  // game already paused and the cursor in place.
  keys_pressed[0] = 0x20;
}
// The same sequence with input device 0, whose presses arrive through pad_pressed; SetUp puts the
// keyboard back for the next test.
void pad_exit() {
  settings.input_device[0] = 0;
  session.paused = 1;
  pause_cursor = 1;
  pad_pressed[0] = 0x100;
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SongEndTest,
    ::testing::Values(EndCase{"EmptyMeterFailsWithScoreZero", empty_meter, PLAY_STATE_RESULTS, 0},
                      EndCase{"PauseMenuExitByKeyboard", keyboard_exit, PLAY_STATE_ABANDONED, 1234},
                      EndCase{"PauseMenuExitByPad", pad_exit, PLAY_STATE_ABANDONED, 1234}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SongWorkerTest, ShutdownStopsAPlayingSong) {
  add_tone("guitar.ogg", {440, 0.4, 60});
  add_tone("song.ogg", {660, 0.3, 60});
  prepare();
  start_song();
  ASSERT_TRUE(wait_for_music());
  // The join has no time limit, so a worker that failed to leave would hang the test here instead
  // of failing it.
  run.stop();  // returns once the worker thread has ended
  // A song that ends by itself leaves this state too; only the check on ended below tells the two
  // apart.
  EXPECT_EQ(session.play_state.load(), PLAY_STATE_RESULTS);
  EXPECT_EQ(song_tracks[0].ended, 0) << "the worker played the song to its end first";
}

}  // namespace

namespace {

// A real song from start to end: its chart, both of its tracks streamed from disk, the mix.
TEST_F(SongWorkerTest, FixtureSongPlaysFromStartToEnd) {
  std::string folder = std::string(STRUMDECK_SOURCE_DIR) + "/../shared/fixtures/songs/pack-muldjord/chaos_god/";
  if (!std::filesystem::exists(folder + "song.ogg")) GTEST_SKIP() << "the fixture songs are absent";
  std::vector<int16_t> guitar = decode_stereo(folder + "guitar.ogg");
  std::vector<int16_t> song = decode_stereo(folder + "song.ogg");
  // One minute of stereo, 5292000 values. It also rejects a file that could not be decoded, which
  // would come back empty.
  ASSERT_GT(guitar.size(), 44100u * 2 * 60);
  // Called directly because the fixture's prepare always uses the temporary folder; the played
  // output still goes there.
  EXPECT_EQ(prepare_song({folder.c_str(), 0, DIFFICULTY_EXPERT, 4}), 0);
  testing::internal::CaptureStdout();
  int32_t state = run.play_to_end(300000);
  std::string messages = testing::internal::GetCapturedStdout();
  EXPECT_EQ(state, PLAY_STATE_RESULTS);
  EXPECT_EQ(messages, "");
  // Shows that the chart was really loaded, which the comparison of the sound alone would not.
  EXPECT_GT(players[0].notes_total.load(), 100);
  Playback played = stop_and_read();
  expect_music(played, single_player_mix(guitar, song, nullptr));
}

}  // namespace
