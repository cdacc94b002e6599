// Process CPU and effect-request latency while the worker plays 30 s of a three-track 44.1 kHz
// fixture song through SDL's disk audio driver at real-time pace, without stems and with six
// stems summed into the backing track (the argument).
#include <SDL/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/mixer.h"
#include "audio/song_tracks.h"
#include "audio/track_stream.h"
#include "chart/song_preparation.h"
#include "core/game_state.h"
#include "core/play_sync.h"
#include "gameplay/play_requests.h"
#include "platform/os_threads.h"
#include "program/song_worker.h"

namespace {

namespace fs = std::filesystem;

constexpr int MEASURE_SECONDS = 30;
constexpr int EFFECT_REQUEST_EVERY_MS = 250;

double cpu_seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU of the whole process but this measuring thread: the worker, the disk reader, SDL's
// audio thread.
double song_cpu_seconds() {
  return cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
}

// A song folder of the fixture song with its guitar track also serving as rhythm track, and
// the first `stems` stems of the band, each the fixture's song.ogg.
bool make_three_track_song(const fs::path& song, const fs::path& folder, int stems) {
  std::error_code e;
  fs::create_directories(folder, e);
  fs::create_symlink(song / "guitar.ogg", folder / "guitar.ogg", e);
  fs::create_symlink(song / "song.ogg", folder / "song.ogg", e);
  fs::create_symlink(song / "guitar.ogg", folder / "rhythm.ogg", e);
  fs::create_symlink(song / "notes.mid", folder / "notes.mid", e);
  for (int i = 0; i < stems; ++i) fs::create_symlink(song / "song.ogg", folder / STEM_FILES[i], e);
  return fs::exists(folder / "rhythm.ogg") && (stems == 0 || fs::exists(folder / STEM_FILES[stems - 1]));
}

void worker_cpu_while_playing(benchmark::State& state) {
  fs::path song = fs::path(STRUMDECK_SOURCE_DIR) / "../shared/fixtures/songs/pack-muldjord/chaos_god";
  if (!fs::exists(song / "song.ogg")) {
    state.SkipWithError("the fixture songs are absent");
    return;
  }
  fs::path folder = fs::temp_directory_path() / ("strumdeck-bench-" + std::to_string(getpid()));
  const int stems = static_cast<int>(state.range(0));
  if (!make_three_track_song(song, folder, stems)) {
    state.SkipWithError("cannot make the song folder");
    return;
  }
  std::string output = (folder / "out.raw").string();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "93", 1);  // one 4096-frame buffer at 44100 Hz
  SDL_Init(SDL_INIT_AUDIO);
  register_builtin_effects();
  event_lock = CreateSemaphore(1, 1);
  loader_start = CreateSemaphore(0, 1);
  session.worker_alive = 1;
  start_stream_reader();
  HANDLE worker = CreateThread(1048576, song_worker, nullptr);

  std::string path = folder.string() + "/";
  prepare_song({path.c_str(), 0, DIFFICULTY_EXPERT, 4});
  audio_buffer_samples = MUSIC_BUFFER_SAMPLES;
  settings.effects_volume = 70;
  start_song();
  while (session.song_running.load() != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  // The main thread's side: a play frame every 20 ms ends by waking the worker.
  std::atomic<int32_t> frames_running{1};  // written by this measuring thread
  std::thread frames([&frames_running] {
    while (frames_running.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      wake_song_worker();
    }
  });

  std::vector<double> latencies_us;
  for (auto _ : state) {
    double cpu0 = song_cpu_seconds();
    auto wall0 = std::chrono::steady_clock::now();
    auto end = wall0 + std::chrono::seconds(MEASURE_SECONDS);
    while (std::chrono::steady_clock::now() < end && session.play_state.load() == PLAY_STATE_PLAYING) {
      auto asked = std::chrono::steady_clock::now();
      sfx_requests.fetch_or(SFX_COUNTDOWN);
      wake_song_worker();  // the frame that raises a request wakes the worker at its end
      while ((sfx_requests.load() & SFX_COUNTDOWN) && session.play_state.load() == PLAY_STATE_PLAYING)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      latencies_us.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - asked).count());
      std::this_thread::sleep_until(asked + std::chrono::milliseconds(EFFECT_REQUEST_EVERY_MS));
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    double cpu = song_cpu_seconds() - cpu0;
    state.SetIterationTime(wall);
    state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
  }
  std::sort(latencies_us.begin(), latencies_us.end());
  if (!latencies_us.empty()) {
    state.counters["effect_latency_median_us"] = latencies_us[latencies_us.size() / 2];
    state.counters["effect_latency_max_us"] = latencies_us.back();
  }
  state.counters["still_playing"] = session.play_state.load() == PLAY_STATE_PLAYING;
  state.counters["band_sources"] = band_sources.load();

  frames_running = 0;
  frames.join();
  session.worker_alive = 0;
  wake_song_worker();
  ReleaseSemaphore(loader_start, 1);
  WaitForSingleObject(worker, INFINITE);
  CloseHandle(worker);
  stop_stream_reader();
  SDL_Quit();
  std::error_code e;
  fs::remove_all(folder, e);
}

BENCHMARK(worker_cpu_while_playing)->Arg(0)->Arg(6)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
