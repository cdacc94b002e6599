// Both programs play whole songs through a real sound server: a private PulseAudio daemon with a
// null sink per program, reached by SDL's PulseAudio driver and by its ALSA driver through ALSA's
// pulse plugin. The sinks' monitors are recorded and compared with the decoded tracks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "core/game_state.h"
#include "library/save_files.h"
#include "library/settings_image.h"
#include "tests/chart/midi_writer.h"
#include "tests/support/play_counters.h"
#include "tests/support/sound_server.h"

namespace {

namespace fs = std::filesystem;

const char* const PROGRAMS[2] = {"strumdeck-gl", "strumdeck-d3d"};
const char* const SINKS[2] = {"strumdeck_gl", "strumdeck_d3d"};
constexpr int FRAMES_PER_100_MS = 100 / ENVELOPE_MS;
// Each run's recording of its sink (44100 Hz 16-bit stereo, raw); removed when the run passes.
// The least correlation of heard and decoded envelopes: music at any other speed, or with gaps,
// leaves next to none.
constexpr double MATCH = 0.9;
const fs::path RECORDINGS = fs::path(STRUMDECK_BINARY_DIR) / "tests/audio/sound_server_output";

// Tone bursts in 250 ms slots, on or off at random, loud to the last slot: the envelope shows
// any change of speed at once and the end of the music to 10 ms.
std::vector<int16_t> burst_track(double seconds, double hz, unsigned seed) {
  std::mt19937 rng(seed);
  const int frames = static_cast<int>(seconds * 44100);
  const int slot = 44100 / 4;
  std::vector<int16_t> pcm;
  bool on = true;
  for (int f = 0; f < frames; ++f) {
    if (f % slot == 0) on = f + 2 * slot >= frames || rng() % 2 == 0;
    const double v = on ? 12000 * std::sin(2 * M_PI * hz * f / 44100) : 0;
    pcm.push_back(static_cast<int16_t>(v));
    pcm.push_back(static_cast<int16_t>(v));
  }
  return pcm;
}

bool encode(const fs::path& ogg, const std::vector<int16_t>& pcm) {
  const std::string raw = ogg.string() + ".raw";
  if (!write_bytes(raw, pcm.data(), pcm.size() * 2)) return false;
  const std::string command = "oggenc -Q -r -R 44100 -C 2 -B 16 -q 4 -o '" + ogg.string() + "' '" + raw + "'";
  const bool ok = std::system(command.c_str()) == 0;
  fs::remove(raw);
  return ok;
}

// A chart whose one note lies beyond the music: nothing is judged, so no miss mutes the guitar
// and no effect sounds over the music.
bool write_late_chart(const fs::path& folder, double seconds) {
  MidiEvents notes;
  put_note(notes, static_cast<uint32_t>((seconds + 30) * 960), 96, 120);  // 960 ticks a second at 120 bpm
  Bytes midi = midi_file(480, {notes});
  const std::string ini = "[song]\nname = Sound Server\nartist = Test\n";
  return write_bytes((folder / "notes.mid").string(), midi.data(), midi.size()) &&
         write_bytes((folder / "song.ini").string(), ini.data(), ini.size());
}

// The mix the worker makes of the two tracks with the default dividers (each halved).
std::vector<int16_t> band_mix(const fs::path& song) {
  std::vector<int16_t> a = decode_ogg((song / "song.ogg").string());
  std::vector<int16_t> b = decode_ogg((song / "guitar.ogg").string());
  std::vector<int16_t> mix(std::min(a.size(), b.size()));
  for (size_t i = 0; i < mix.size(); ++i) mix[i] = static_cast<int16_t>((a[i] >> 1) + (b[i] >> 1));
  return mix;
}

// A settings file's bytes with the effects silent, so that the sink hears the music alone, and
// the device's buffer (audio_loop 1 "Slow", 2 "Fast").
std::vector<uint8_t> settings_file(int32_t audio_loop) {
  settings.effects_volume = 0;
  settings.audio_loop = audio_loop;
  capture_settings();
  const auto* bytes = reinterpret_cast<const uint8_t*>(&settings_image);
  return {bytes, bytes + sizeof settings_image};
}

struct Played {
  std::string name;           // program, driver and song
  bool ended = false;         // the program reached the song's end
  PlayCounters counters;      // written at the song's end
  std::vector<double> heard;  // the sink's monitor, as an envelope
  std::string output;         // the program's standard output
};

// Plays the song in the program with --play, recording its sink, until the song's end has been
// heard and a second more.
Played play_song(const SoundServer& server, int program, const fs::path& song, const std::string& driver,
                 double seconds, const std::string& setup, const std::vector<uint8_t>& settings_bytes) {
  Played p;
  p.name = std::string(PROGRAMS[program]) + "_" + setup + "_" + song.filename().string();
  TempFolder work;
  if (!write_bytes(work.file(SETTINGS_FILE_NAME), settings_bytes.data(), settings_bytes.size())) return p;
  const std::string counters = work.file("counters.txt");
  MonitorRecording recording;
  if (!recording.start(server, SINKS[program], work.file("monitor.raw"))) return p;
  std::vector<std::string> env = server.client_env(SINKS[program]);
  const char* display = std::getenv("DISPLAY");
  env.insert(env.end(), {std::string("DISPLAY=") + (display ? display : ""), "SDL_VIDEODRIVER=x11",
                         "SDL_AUDIODRIVER=" + driver, "STRUMDECK_COUNTERS_FILE=" + counters, "PATH=/usr/bin:/bin",
                         "LP_NUM_THREADS=2"});
  Child game;
  const std::string binary = std::string(STRUMDECK_BINARY_DIR) + "/" + PROGRAMS[program];
  if (!game.start(binary, {"--play", song.string() + "/", "-normal"}, env, work.path.string(),
                  work.file("output.txt")))
    return p;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000) + 60000);
  while (!fs::exists(counters) && game.running() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  p.ended = fs::exists(counters);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  recording.stop();
  p.counters = read_play_counters(counters);
  game.signal_and_reap(SIGTERM);
  std::vector<uint8_t> out = read_bytes(work.file("output.txt"));
  p.output.assign(out.begin(), out.end());
  p.heard = envelope(read_raw_samples(work.file("monitor.raw")));
  // Kept until the check has passed, for the maintainer to listen to.
  fs::create_directories(RECORDINGS);
  fs::copy_file(work.file("monitor.raw"), RECORDINGS / (p.name + ".raw"), fs::copy_options::overwrite_existing);
  return p;
}

// The music was heard whole, at its own speed, to its end and no further.
void check_heard(const Played& p, const std::vector<double>& band, const std::string& what) {
  SCOPED_TRACE(what + "; its output:\n" + p.output);
  ASSERT_TRUE(p.ended) << "the song did not end";
  EXPECT_EQ(p.counters.audio_underruns, 0);
  ASSERT_GT(band.size(), 600u);
  // Where the first 20 s of the music sit in the recording (start-up and the 5 s lead-in first).
  const std::vector<double> opening(band.begin(), band.begin() + std::min<size_t>(band.size(), 2000));
  double opening_match = 0;
  const int lag = best_lag(p.heard, opening, 3000, &opening_match);
  EXPECT_GT(opening_match, MATCH) << "the opening is not in the recording";
  EXPECT_GT(correlation(p.heard, band, lag), MATCH) << "the whole song does not match its tracks at 1.00x";
  // The last 5 s sit where the song's length puts them, to 100 ms: the speed is 1.00x throughout.
  const std::vector<double> closing(band.end() - 500, band.end());
  const int closing_at = lag + static_cast<int>(band.size()) - 500;
  double closing_match = 0;
  const int closing_lag = best_lag(p.heard, closing, closing_at + FRAMES_PER_100_MS, &closing_match, closing_at - FRAMES_PER_100_MS);
  EXPECT_GT(closing_match, MATCH) << "the last 5 s are not within 100 ms of where the song's length puts them";
  // To the end and no further: the last 500 ms of the music are heard, and from 100 ms after
  // its end there is silence, for the device closed with the song.
  const int end = lag + static_cast<int>(band.size());
  double loud = 0, tail_expected = 0, tail_heard = 0, after = 0;
  for (double v : band) loud = std::max(loud, v);
  for (int i = 1; i <= 50; ++i) {
    tail_expected += band[band.size() - i];
    tail_heard += end - i < static_cast<int>(p.heard.size()) ? p.heard[end - i] : 0;
  }
  for (int i = end + FRAMES_PER_100_MS; i < std::min<int>(p.heard.size(), end + 60); ++i) after = std::max(after, p.heard[i]);
  EXPECT_GT(tail_heard, 0.8 * tail_expected) << "the last 500 ms of the music were not heard";
  EXPECT_LT(after, 0.01 * loud) << "sound goes on after the music's end";
  std::printf("%s: music from %d ms (match %.3f), its last 5 s %+d ms off (match %.3f), last 500 ms heard at %.0f %%, "
              "%ld underruns\n", what.c_str(), lag * ENVELOPE_MS, opening_match, (closing_lag - closing_at) * ENVELOPE_MS,
              closing_match, tail_expected > 0 ? 100 * tail_heard / tail_expected : 100.0, p.counters.audio_underruns);
}

class SoundServerPlay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new SoundServer;
    if (!server_->start({SINKS[0], SINKS[1]})) GTEST_SKIP() << "no PulseAudio daemon could be started";
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  // Both programs at once, each into its own sink.
  // audio_loop: 1 "Slow", 2 "Fast".
  static void play_in_both(const fs::path& song, const std::string& driver, double seconds, int32_t audio_loop) {
    const std::vector<int16_t> mix = band_mix(song);
    fs::create_directories(RECORDINGS);
    write_bytes((RECORDINGS / (song.filename().string() + "_expected.raw")).string(), mix.data(), mix.size() * 2);
    const std::vector<double> band = envelope(mix);
    Played played[2];
    const std::vector<uint8_t> bytes = settings_file(audio_loop);
    const std::string setup = driver + (audio_loop == 1 ? "_slow" : "");
    std::thread gl([&] { played[0] = play_song(*server_, 0, song, driver, seconds, setup, bytes); });
    played[1] = play_song(*server_, 1, song, driver, seconds, setup, bytes);
    gl.join();
    for (const Played& p : played) {
      const bool failed_before = ::testing::Test::HasFailure();
      check_heard(p, band, p.name);
      if (!::testing::Test::HasFailure() || failed_before) fs::remove(RECORDINGS / (p.name + ".raw"));
    }
  }

  static SoundServer* server_;
};
SoundServer* SoundServerPlay::server_ = nullptr;

TEST_F(SoundServerPlay, ShortSongThroughPulseFastAndSlowAndAlsa) {
  TempFolder folder;
  const fs::path song = folder.path / "bursts";
  fs::create_directories(song);
  ASSERT_TRUE(encode(song / "song.ogg", burst_track(12, 440, 1)) && encode(song / "guitar.ogg", burst_track(12, 660, 2)) &&
              write_late_chart(song, 12));
  play_in_both(song, "pulse", 12, 2);
  play_in_both(song, "pulse", 12, 1);
  play_in_both(song, "alsa", 12, 2);
}

TEST_F(SoundServerPlay, FixtureSongThroughPulse) {
  const fs::path fixture = fs::path(STRUMDECK_SOURCE_DIR) / "../shared/fixtures/songs/pack-muldjord/chaos_god";
  if (!fs::exists(fixture / "song.ogg")) GTEST_SKIP() << "no fixture songs";
  TempFolder folder;
  const fs::path song = folder.path / "chaos_god";
  fs::create_directories(song);
  for (const char* track : {"song.ogg", "guitar.ogg"}) fs::create_symlink(fs::absolute(fixture / track), song / track);
  ASSERT_TRUE(write_late_chart(song, 190));
  play_in_both(song, "pulse", 190, 2);
}

}  // namespace
