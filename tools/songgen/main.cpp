// strumdeck-songgen OUT_DIR LICENSE [JOBS]: writes the demo songs into the songs folder OUT_DIR,
// each a folder with song.ini, notes.mid, guitar.ogg, song.ogg, rhythm.ogg and a copy of the
// LICENSE file (the band-split song: drums.ogg, bass.ogg and keys.ogg for song.ogg), plus the
// demo pack's title.txt. JOBS tracks are synthesized and encoded at once
// (default 2). Other folders in OUT_DIR are left alone; every run of one generator version
// writes the same bytes.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tools/assetgen/vorbis_stream.h"
#include "tools/songgen/midi_file.h"
#include "tools/songgen/songs.h"
#include "tools/songgen/synth.h"

namespace {

namespace fs = std::filesystem;

constexpr char GENERATOR[] = "strumdeck-songgen 1";
constexpr char COPYRIGHT[] = "Copyright (c) 2026 the Strumdeck developers; MIT licence (see LICENSE)";
constexpr char LICENCE_NAME[] = "MIT";
constexpr float QUALITY = 0.0f;  // libvorbisenc VBR quality: about 64 kbit/s for dense stereo
constexpr int SERIAL_BASE = 0x5D5E0000;

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "songgen: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

void write_bytes(const fs::path& path, const Bytes& bytes) { write_bytes(path, std::string(bytes.begin(), bytes.end())); }

// Keys without spaces around '=': the game keeps such spaces in the value.
std::string song_ini(const Score& score) {
  return "[song]\nname=" + score.name + "\nartist=" + score.artist + "\nlicense=" + LICENCE_NAME +
         " (see LICENSE)\n";
}

// As other games write it: a "[song]" line, CRLF line ends, spaces around "=" for every key but
// name and artist, and the extra keys.
std::string band_split_song_ini(const Score& score) {
  return "[song]\r\nname=" + score.name + "\r\nartist=" + score.artist + "\r\ndelay = 0\r\n" +
         "preview_start_time = 12000\r\ndiff_guitar = 3\r\ndiff_rhythm = 2\r\nlicense = " + LICENCE_NAME +
         " (see LICENSE)\r\n";
}

StereoTrack render_drums(const Score& score) { return render_band_stems(score).drums; }
StereoTrack render_bass(const Score& score) { return render_band_stems(score).bass; }
StereoTrack render_keys(const Score& score) { return render_band_stems(score).keys; }

struct TrackJob {
  const Score* score;
  fs::path file;
  const char* part;  // shown in the TITLE tag
  StereoTrack (*render)(const Score&);
  int serial;
};

void run_track(const TrackJob& job) {
  StereoTrack t = job.render(*job.score);
  VorbisSpec spec{SAMPLE_RATE, QUALITY, job.serial,
                  {{"TITLE", job.score->name + " (" + job.part + ")"},
                   {"ARTIST", job.score->artist},
                   {"COPYRIGHT", COPYRIGHT},
                   {"LICENSE", LICENCE_NAME},
                   {"ENCODER", GENERATOR}}};
  write_bytes(job.file, encode_vorbis(spec, {t.left, t.right}));
}

// Runs the jobs on `workers` threads, each taking the next job not yet started.
void run_all(const std::vector<TrackJob>& jobs, int workers) {
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w) {
    threads.emplace_back([&] {
      for (size_t j; (j = next++) < jobs.size();) run_track(jobs[j]);
    });
  }
  for (std::thread& t : threads) t.join();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: strumdeck-songgen OUT_DIR LICENSE [JOBS]\n");
    return 2;
  }
  const fs::path out = argv[1], licence = argv[2];
  const int workers = argc == 4 ? std::atoi(argv[3]) : 2;
  if (workers < 1) {
    std::fprintf(stderr, "songgen: JOBS must be a positive number\n");
    return 2;
  }
  fs::create_directories(out / DEMO_PACK_FOLDER);
  write_bytes(out / DEMO_PACK_FOLDER / "title.txt", std::string(DEMO_PACK_TITLE) + "\n");

  std::vector<DemoSong> songs = demo_songs();
  std::vector<Score> scores;
  for (const DemoSong& song : songs) scores.push_back(arrange(song.arrangement));
  std::vector<TrackJob> jobs;
  for (size_t i = 0; i < songs.size(); ++i) {
    const fs::path folder = out / songs[i].folder;
    fs::create_directories(folder);
    const bool split = songs[i].band_split;
    write_bytes(folder / "song.ini", split ? band_split_song_ini(scores[i]) : song_ini(scores[i]));
    write_bytes(folder / "notes.mid", split ? named_chart_midi_file(scores[i], COPYRIGHT) : chart_midi_file(scores[i], COPYRIGHT));
    std::error_code error;
    fs::copy_file(licence, folder / "LICENSE", fs::copy_options::overwrite_existing, error);
    if (error) {
      std::fprintf(stderr, "songgen: cannot copy %s: %s\n", licence.c_str(), error.message().c_str());
      return 1;
    }
    const int serial = SERIAL_BASE + 16 * static_cast<int>(i);
    jobs.push_back({&scores[i], folder / "guitar.ogg", "lead guitar", render_lead, serial + 1});
    jobs.push_back({&scores[i], folder / "rhythm.ogg", "rhythm guitar", render_rhythm, serial + 3});
    if (!split) {
      jobs.push_back({&scores[i], folder / "song.ogg", "band", render_backing, serial + 2});
      continue;
    }
    jobs.push_back({&scores[i], folder / "drums.ogg", "drums", render_drums, serial + 4});
    jobs.push_back({&scores[i], folder / "bass.ogg", "bass", render_bass, serial + 5});
    jobs.push_back({&scores[i], folder / "keys.ogg", "keys", render_keys, serial + 6});
  }
  run_all(jobs, workers);
  return 0;
}
