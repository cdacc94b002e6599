// A private PulseAudio daemon with null sinks, monitor recordings and envelope comparison.
#include "tests/support/sound_server.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr int RATE = 44100;
// 44100 * 2 * 10 / 1000 = 882 values, or 441 stereo frames. Multiplying first keeps the integer
// division exact.
constexpr int VALUES_PER_ENVELOPE = RATE * 2 * ENVELOPE_MS / 1000;

}  // namespace

bool SoundServer::start(const std::vector<std::string>& sinks) {
  const std::string program = find_on_path("pulseaudio");
  const std::string pactl = find_on_path("pactl");
  if (program.empty() || pactl.empty() || folder_.path.empty()) return false;
  socket_ = folder_.file("native");
  log_ = folder_.file("pulseaudio.log");
  // With -n no default script is loaded, so the daemon has just the modules added below. It stays
  // in the foreground as the process daemon_ started, and does not quit while no client is
  // connected.
  std::vector<std::string> args = {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                   "--disable-shm=yes", "--log-target=stderr"};
  for (const std::string& sink : sinks)
    args.push_back("--load=module-null-sink sink_name=" + sink + " rate=" + std::to_string(RATE) + " channels=2");
  args.push_back("--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_);
  const std::vector<std::string> env = {"HOME=" + folder_.folder(), "XDG_RUNTIME_DIR=" + folder_.folder(),
                                        "PULSE_RUNTIME_PATH=" + folder_.file("runtime"), "PATH=/usr/bin:/bin"};
  if (!daemon_.start(program, args, env, folder_.path.string(), log_)) return false;
  // The socket file can exist before the daemon serves it, so pactl must also get an answer. The
  // pauses add up to ten seconds; time spent in probes comes on top.
  for (int i = 0; i < 100; ++i) {
    if (fs::exists(socket_)) {
      Child probe;
      if (probe.start(pactl, {"info"}, {"PULSE_SERVER=unix:" + socket_}, "", folder_.file("pactl.txt")) &&
          probe.wait_exit(5000) == 0)
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Call after start, which sets socket_. Each sink gets its own home folder, so clients of
// different sinks do not overwrite each other's .asoundrc.
std::vector<std::string> SoundServer::client_env(const std::string& sink) const {
  const fs::path home = folder_.path / ("home_" + sink);
  std::error_code ignored;
  fs::create_directories(home, ignored);
  const std::string asoundrc = "pcm.!default { type pulse server \"unix:" + socket_ + "\" device \"" + sink +
                               "\" }\nctl.!default { type pulse server \"unix:" + socket_ + "\" }\n";
  write_bytes((home / ".asoundrc").string(), asoundrc.data(), asoundrc.size());
  return {"PULSE_SERVER=unix:" + socket_, "PULSE_SINK=" + sink, "HOME=" + home.string()};
}

bool MonitorRecording::start(const SoundServer& server, const std::string& sink, const std::string& file) {
  const std::string parec = find_on_path("parec");
  if (parec.empty()) return false;
  std::vector<std::string> env = server.client_env(sink);
  return parec_.start(parec,
                      {"--device=" + sink + ".monitor", "--raw", "--format=s16le", "--rate=44100", "--channels=2",
                       "--latency-msec=20", "--file-format=raw", file},
                      env, "", file + ".log");
}

// An interrupt lets parec finish its file before it exits. The destructor calls this too, so it
// runs a second time after an explicit stop.
void MonitorRecording::stop() { parec_.signal_and_reap(SIGINT); }

std::vector<double> envelope(const std::vector<int16_t>& stereo, const std::vector<double>& tones) {
  // A last stretch shorter than 10 ms is dropped.
  std::vector<double> out(stereo.size() / VALUES_PER_ENVELOPE);
  for (size_t e = 0; e < out.size(); ++e) {
    const int16_t* frame = stereo.data() + e * VALUES_PER_ENVELOPE;
    // The channels are added as doubles, since the sum of two 16-bit values may not fit in 16
    // bits.
    auto value = [frame](int i) { return static_cast<double>(frame[2 * i]) + frame[2 * i + 1]; };
    constexpr int N = VALUES_PER_ENVELOPE / 2;
    if (tones.empty()) {
      double sum = 0;
      for (int i = 0; i < N; ++i) sum += value(i) * value(i);
      out[e] = std::sqrt(sum / N);
      continue;
    }
    for (double hz : tones) {  // Goertzel's recurrence at hz
      const double k = 2 * std::cos(2 * M_PI * hz / RATE);
      double s1 = 0, s2 = 0;
      for (int i = 0; i < N; ++i) {
        const double s0 = value(i) + k * s1 - s2;
        s2 = s1, s1 = s0;
      }
      // The last two states give the magnitude at hz. Rounding can push the sum just below zero,
      // hence the max before the root. Dividing by N makes a steady tone of amplitude A in the
      // summed signal give about A / 2.
      out[e] += std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / N;
    }
  }
  return out;
}

std::vector<int16_t> read_raw_samples(const std::string& file) {
  std::vector<int16_t> values;
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return values;
  int16_t block[4096];
  // Counts whole 16-bit values, so an odd byte at the end is ignored.
  for (size_t got; (got = std::fread(block, 2, 4096, f)) > 0;) values.insert(values.end(), block, block + got);
  std::fclose(f);
  return values;
}

std::vector<int16_t> decode_ogg(const std::string& file) {
  std::vector<int16_t> values;
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return values;
  OggVorbis_File vf;
  // When opening fails the file still belongs to the caller and is closed here; after success
  // ov_clear closes it.
  if (ov_open(f, &vf, nullptr, 0) != 0) {
    std::fclose(f);
    return values;
  }
  char block[4096];
  int bitstream = 0;
  // ov_read returns bytes, two for each value, and 0 at the end of the file.
  for (long got; (got = ov_read(&vf, block, sizeof block, &bitstream)) != 0;) {
    if (got < 0) continue;  // a hole in the data
    const auto* samples = reinterpret_cast<const int16_t*>(block);
    values.insert(values.end(), samples, samples + got / 2);
  }
  ov_clear(&vf);  // closes f
  return values;
}

double correlation(const std::vector<double>& whole, const std::vector<double>& part, int lag) {
  // Only the overlap is compared: a whole of 100 values, a part of 30 and a lag of 80 leave 20
  // pairs. The lag must not be negative.
  const size_t n = std::min(part.size(), whole.size() > static_cast<size_t>(lag) ? whole.size() - lag : 0);
  if (n < 2) return 0;
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (size_t i = 0; i < n; ++i) {
    const double x = part[i], y = whole[i + lag];
    sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
  }
  // These are n times the covariance and the variances; the factor cancels in the quotient. A flat
  // envelope has no variance and gives 0 instead of a division by zero.
  const double cov = sxy - sx * sy / n, vx = sxx - sx * sx / n, vy = syy - sy * sy / n;
  return vx > 0 && vy > 0 ? cov / std::sqrt(vx * vy) : 0;
}

int best_lag(const std::vector<double>& whole, const std::vector<double>& part, int max_lag, double* best,
             int min_lag) {
  // The start value of -2 lies below any correlation, so the first lag tried is always taken, and
  // equal scores keep the smallest lag. If the range is empty, min_lag is returned and *best stays
  // -2.
  int lag_found = min_lag;
  *best = -2;
  for (int lag = std::max(0, min_lag); lag <= max_lag; ++lag) {
    const double c = correlation(whole, part, lag);
    if (c > *best) *best = c, lag_found = lag;
  }
  return lag_found;
}
