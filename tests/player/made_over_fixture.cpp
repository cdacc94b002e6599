// The made-over fixture song: chart laid out by name, audio decoded, split and encoded by oggenc.
#include "tests/player/made_over_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/player/band_loudness.h"
#include "tests/player/midi_notes.h"
#include "tests/support/named_tracks_layout.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int RATE = 44100;
// Audio kept after the last note has ended, as far as the fixture's tracks reach.
constexpr int TAIL_MS = 3000;
constexpr double SPLIT_HZ = 250;

// Passes the samples to oggenc through a headerless file beside the ogg, so rate, channel count
// and sample width must be given as options. The raw file is removed whether or not oggenc
// succeeded.
bool encode(const fs::path& ogg, const std::vector<int16_t>& pcm, int channels) {
  const std::string raw = ogg.string() + ".raw";
  if (!write_bytes(raw, pcm.data(), pcm.size() * 2)) return false;
  const std::string command = "oggenc -Q -r -R " + std::to_string(RATE) + " -C " + std::to_string(channels) +
                              " -B 16 -q 3 -o '" + ogg.string() + "' '" + raw + "'";
  const bool ok = std::system(command.c_str()) == 0;
  std::remove(raw.c_str());
  return ok;
}

// A two-pole low-pass (Butterworth) over one channel of interleaved stereo.
std::vector<double> low_band(const std::vector<int16_t>& stereo, int channel) {
  // The cutoff is warped by tan so that the digital filter turns over at SPLIT_HZ itself; w is
  // about 0.0178 here. The coefficients give a constant input a gain of 1.
  const double w = std::tan(M_PI * SPLIT_HZ / RATE), q = std::sqrt(0.5);
  const double norm = 1 / (1 + w / q + w * w);
  const double b0 = w * w * norm, b1 = 2 * b0, a1 = 2 * (w * w - 1) * norm, a2 = (1 - w / q + w * w) * norm;
  std::vector<double> out(stereo.size() / 2);
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double x = stereo[2 * i + channel];
    const double y = b0 * x + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
    // The older values move first; the other order would lose x1 and y1 before they are kept.
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    out[i] = y;
  }
  return out;
}

// Limits before the cast, which would otherwise wrap: 40000 becomes 32767.
int16_t clamp16(double v) { return static_cast<int16_t>(std::lround(std::fmax(-32768, std::fmin(32767, v)))); }

}  // namespace

// The chart is written first because its notes decide how much audio is kept. The first failing
// step returns its reason and leaves in the folder what was already written; earlier contents of
// the folder are deleted.
std::string write_made_over_fixture(const fs::path& fixture, const fs::path& folder, const std::string& name,
                                    const std::string& artist, size_t expert_notes) {
  std::error_code error;
  fs::remove_all(folder, error);
  fs::create_directories(folder, error);
  if (error) return "cannot make " + folder.string();
  const std::vector<uint8_t> chart =
      named_tracks_layout(read_bytes((fixture / "notes.mid").string()), {.rhythm = true, .expert_notes = expert_notes});
  if (chart.empty() || !write_bytes((folder / "notes.mid").string(), chart)) return "the chart was not made over";
  int32_t end_ms = 0;
  // Read from the chart just written, so a smaller expert_notes can shorten the audio too. The
  // latest end counts, since a long note can outlast later ones.
  for (const MidiNote& n : read_midi_notes((folder / "notes.mid").string(), 0x7).notes)
    end_ms = std::max(end_ms, n.start_ms + n.length_ms);
  std::vector<int16_t> guitar = decode_stereo(fixture / "guitar.ogg"), song = decode_stereo(fixture / "song.ogg");
  const size_t tracks_end = std::min(guitar.size(), song.size()) / 2;
  if (tracks_end * 1000 < static_cast<size_t>(end_ms) * RATE) return "the fixture's tracks end before its notes";
  // The whole song ends with its tracks.
  const size_t frames = std::min(static_cast<size_t>(end_ms + TAIL_MS) * RATE / 1000, tracks_end);
  // Only ever cuts, as frames is at most tracks_end. Notes ending at 60000 ms give 63000 ms, or
  // 2778300 frames, if the tracks are that long.
  guitar.resize(2 * frames);
  song.resize(2 * frames);
  std::vector<int16_t> left(frames), right(frames), low(2 * frames), high(2 * frames);
  for (size_t i = 0; i < frames; ++i) left[i] = guitar[2 * i], right[i] = guitar[2 * i + 1];
  for (int channel = 0; channel < 2; ++channel) {
    const std::vector<double> band = low_band(song, channel);
    for (size_t i = 0; i < frames; ++i) {
      low[2 * i + channel] = clamp16(band[i]);
      // The high band is what the low band leaves, so bass and drums together add up to the song
      // again, apart from rounding and clamping.
      high[2 * i + channel] = clamp16(song[2 * i + channel] - band[i]);
    }
  }
  if (!encode(folder / "guitar.ogg", left, 1) || !encode(folder / "rhythm.ogg", right, 1) ||
      !encode(folder / "bass.ogg", low, 2) || !encode(folder / "drums.ogg", high, 2))
    return "oggenc (vorbis-tools) failed";
  const std::string ini =
      "[song]\r\nname=" + name + "\r\nartist=" + artist + "\r\ndiff_guitar = 4\r\ndiff_rhythm = 4\r\npreview_start_time = 10000\r\n";
  if (!write_bytes((folder / "song.ini").string(), ini.data(), ini.size())) return "cannot write song.ini";
  fs::copy_file(fixture / "readme.txt", folder / "readme.txt", error);
  return "";
}
