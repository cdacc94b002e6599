// The song's tracks decoded with the game's decoder, mixed as the game mixes them, found in the
// disk audio file and measured there.
#include "tests/player/band_loudness.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using Pcm = std::vector<int16_t>;

// The guitar, rhythm and song.ogg tracks are left out because measure_band mixes them itself;
// listing one here would add it twice.
const char* const STEMS[] = {"drums.ogg", "drums_1.ogg", "drums_2.ogg", "drums_3.ogg", "drums_4.ogg",
                             "bass.ogg",  "keys.ogg",    "vocals.ogg",  "crowd.ogg"};
constexpr int LEAD_IN_S = 5;
constexpr size_t PROBE_VALUES = 4410;  // 50 ms of stereo
// The tracks are looked for this many device buffers before and after where they should begin:
// an underrun before the window puts them one buffer later.
constexpr long SEARCH_BUFFERS = 8;

}  // namespace

// The decoder owns the FILE only once ov_open succeeds: a failed open closes it here, a successful
// one leaves that to ov_clear.
Pcm decode_stereo(const fs::path& ogg) {
  Pcm out;
  FILE* f = std::fopen(ogg.c_str(), "rb");
  if (!f) return out;
  OggVorbis_File vf;
  if (ov_open(f, &vf, nullptr, 0) < 0) {
    std::fclose(f);
    return out;
  }
  const int channels = ov_info(&vf, -1)->channels;
  char scratch[4096];
  int bitstream = 0;
  for (long got; (got = ov_read(&vf, scratch, sizeof scratch, &bitstream)) != 0;) {
    // A negative count marks a gap or damaged data; decoding goes on with what follows, and only 0
    // ends the loop.
    if (got < 0) continue;
    const auto* v = reinterpret_cast<const int16_t*>(scratch);
    for (long i = 0; i < got / 2; ++i) {
      out.push_back(v[i]);
      // Doubling mono keeps left and right interleaved, so one index means the same moment in each
      // track.
      if (channels == 1) out.push_back(v[i]);
    }
  }
  ov_clear(&vf);
  return out;
}

namespace {

int16_t clamp16(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

double rms(const int16_t* v, size_t n) {
  double sum = 0;
  for (size_t i = 0; i < n; ++i) sum += static_cast<double>(v[i]) * v[i];
  return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
}

}  // namespace

BandLoudness measure_band(const std::string& audio_file, const fs::path& song, bool rhythm, AudioDevice device) {
  BandLoudness m;
  const Pcm part = decode_stereo(song / (rhythm ? "rhythm.ogg" : "guitar.ogg"));
  const Pcm other = decode_stereo(song / (rhythm ? "guitar.ogg" : "rhythm.ogg"));
  const Pcm song_ogg = decode_stereo(song / "song.ogg");
  std::vector<Pcm> stems;
  for (const char* name : STEMS)
    if (fs::exists(song / name)) stems.push_back(decode_stereo(song / name));
  if (part.empty() || stems.empty()) return m.failure = "no part track or no stems in " + song.string(), m;
  // The song ends with its shortest track.
  size_t n = part.size();
  if (!other.empty()) n = std::min(n, other.size());
  if (!song_ogg.empty()) n = std::min(n, song_ogg.size());
  for (const Pcm& s : stems) n = std::min(n, s.size());
  Pcm with(n), alone(n);
  for (size_t i = 0; i < n; ++i) {
    // Each guitar track is halved on its own, before the sum. The shift rounds down, so -3 gives
    // -2, where a division would give -1.
    const int32_t guitars = (part[i] >> 1) + (other.empty() ? 0 : other[i] >> 1);
    const int32_t song_value = song_ogg.empty() ? 0 : song_ogg[i];
    int32_t band = song_value;
    for (const Pcm& s : stems) band += s[i];
    // The band is clamped before it is halved: a sum of 40000 becomes 32767 and then 16383, not
    // 20000. Swapping the two steps would change loud passages and break the match with the
    // recording.
    with[i] = clamp16(guitars + (clamp16(band) >> 1));
    alone[i] = clamp16(guitars + (song_value >> 1));
  }
  const std::vector<uint8_t> bytes = read_bytes(audio_file);
  const auto* recorded = reinterpret_cast<const int16_t*>(bytes.data());
  const long recorded_values = static_cast<long>(bytes.size() / 2);
  // After the device's first buffer of silence and the 5 s lead-in.
  const long buffer_values = 2L * device.buffer_frames;
  // Counted in values, two per frame: at 44100 Hz with 2048-frame buffers, 4096 + 441000 = 445096.
  const long expected = buffer_values + 2L * LEAD_IN_S * device.rate;
  const size_t from = n / 4, length = n / 2;
  long best = -1, best_mismatch = std::numeric_limits<long>::max();
  // Steps of two values keep left compared with left.
  for (long at = expected - SEARCH_BUFFERS * buffer_values; at <= expected + SEARCH_BUFFERS * buffer_values; at += 2) {
    if (at < 0 || at + static_cast<long>(from + PROBE_VALUES) > recorded_values) continue;
    long mismatch = 0;
    // Counting stops once a position can no longer beat the best, so among equal positions the
    // earliest stays.
    for (size_t k = 0; k < PROBE_VALUES && mismatch < best_mismatch; ++k)
      mismatch += recorded[at + from + k] != with[from + k];
    // The first position that fits is taken however badly it matches; best >= 0 therefore proves
    // no match, and the mismatch count is handed to the caller.
    if (mismatch < best_mismatch) best = at, best_mismatch = mismatch;
  }
  // The search only made sure that the probe fits; the whole window is longer and needs its own
  // check.
  if (best < 0 || best + static_cast<long>(from + length) > recorded_values)
    return m.failure = "the audio file holds too little of the song", m;
  m.music_start = best / 2;
  m.mismatched = best_mismatch;
  m.window_s = static_cast<double>(length / 2) / device.rate;
  m.recorded = rms(recorded + best + from, length);
  m.with_stems = rms(with.data() + from, length);
  m.song_alone = rms(alone.data() + from, length);
  return m;
}
