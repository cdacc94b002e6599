// The synthesized effect samples: signed 8-bit mono, lengths fixed by the effect table.
#include "tools/assetgen/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Builds ten sound effects by arithmetic: each generator fills a buffer of doubles, fades its
// ends, scales it to a fixed peak and packs it as signed bytes. The raw material is plucked
// strings, decaying sines and noise-fed resonators. synthesize_samples runs the generators in
// table order, with lengths from the rows. Each generator that needs noise seeds its own Noise, so
// changing one effect leaves the others' bytes alone, but adding or moving a draw inside a
// generator alters all its later noise.
const SampleInfo SAMPLE_TABLE[SAMPLE_COUNT] = {
    {0, 17133, 44100, "bad strum scrape 1"}, {1, 11243, 44100, "bad strum scrape 2"},
    {2, 12179, 44100, "bad strum scrape 3"}, {4, 33458, 44100, "missed note thud"},
    {5, 8000, 8000, "power chord stab"},     {6, 10976, 22050, "count-in tick"},
    {7, 301, 14000, "bonus tick"},           {8, 28419, 8000, "crowd cheer"},
    {9, 79211, 8000, "excited crowd"},       {10, 83443, 8000, "crowd boo"},
};

constexpr double TWO_PI = 6.283185307179586;

// Deterministic generator so that every run writes the same bytes.
struct Noise {
  uint32_t state;
};

static double noise_next(Noise& n) {
  // An xorshift step can't leave a zero state, so seeds must be nonzero. The low 24 bits map to -1
  // up to just below 1: 0 gives -1.0 and 0x800000 gives 0.0.
  n.state ^= n.state << 13;
  n.state ^= n.state >> 17;
  n.state ^= n.state << 5;
  return (n.state & 0xFFFFFF) / 8388608.0 - 1.0;
}

static double noise_uniform(Noise& n) { return (noise_next(n) + 1.0) / 2.0; }

// Two-pole band-pass resonator (constant peak gain), the building block of formants and bodies.
struct Resonator {
  double a1 = 0, a2 = 0, gain = 0, y1 = 0, y2 = 0;
};

static Resonator resonator(double freq, double bandwidth, double rate) {
  Resonator r;
  // A positive bandwidth keeps the radius below 1, so the ring dies out; a narrower band rings
  // longer. For 700 Hz at 44100 Hz the radius is about 0.951 and the gain about 0.049.
  double radius = std::exp(-M_PI * bandwidth / rate);
  r.a1 = 2 * radius * std::cos(TWO_PI * freq / rate);
  r.a2 = -radius * radius;
  r.gain = 1 - radius;
  return r;
}

static double resonate(Resonator& r, double x) {
  double y = r.gain * x + r.a1 * r.y1 + r.a2 * r.y2;
  // Shift the older output first; the other way round both slots would hold y.
  r.y2 = r.y1;
  r.y1 = y;
  return y;
}

// Plucked string (Karplus-Strong): a noise burst circulating in a damped delay line.
static void add_pluck(std::vector<double>& out, double rate, int start, double freq, double amp,
                      double damping, double brightness, Noise& noise) {
  // The loop is a whole number of samples, so pitch is approximate: 246.94 Hz at a rate of 8000
  // gives 32 samples, near 250 Hz. The averaging below needs at least two cells.
  int period = std::max(2, static_cast<int>(rate / freq));
  std::vector<double> line(period);
  for (double& v : line) v = noise_next(noise);
  for (size_t i = start, k = 0; i < out.size(); ++i, ++k) {
    double v = line[k % period];
    double next = line[(k + 1) % period];
    // Each trip round the loop loses level through damping and treble through averaging with the
    // neighbour. Brightness 1 would skip the averaging and 0 would apply it fully.
    double filtered = damping * (brightness * v + (1 - brightness) * (v + next) / 2);
    line[k % period] = filtered;
    out[i] += amp * v;
  }
}

static Bytes to_signed_bytes(const std::vector<double>& s, double peak_target) {
  // The tiny floor keeps an all-zero buffer from dividing by zero. Otherwise the loudest sample
  // lands on peak_target: with peak 2.0 and target 118, -1.0 becomes -59, stored as 0xC5.
  double peak = 1e-9;
  for (double v : s) peak = std::max(peak, std::fabs(v));
  Bytes b(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    long v = std::lround(s[i] / peak * peak_target);
    b[i] = static_cast<uint8_t>(static_cast<int8_t>(std::clamp(v, -127L, 127L)));
  }
  return b;
}

static void fade_edges(std::vector<double>& s, int in, int out) {
  // Both ramps start at factor 0, so the first and last samples become zero and playback starts
  // and stops without a click. The size checks cover buffers shorter than a ramp.
  for (int i = 0; i < in && i < static_cast<int>(s.size()); ++i) s[i] *= static_cast<double>(i) / in;
  for (int i = 0; i < out && i < static_cast<int>(s.size()); ++i)
    s[s.size() - 1 - i] *= static_cast<double>(i) / out;
}

// A pick scraping across the strings into a clipped, out-of-tune cluster: a short noise zip
// through a falling resonance, then the wrong notes buzzing through a distorted amplifier.
static Bytes bad_strum(int length, int variant) {
  const double rate = 44100;
  Noise noise{0x1234567u + 77u * variant};
  std::vector<double> s(length, 0.0);
  static const double clusters[3][4] = {
      {82.4, 87.3, 116.5, 174.6}, {98.0, 103.8, 138.6, 146.8}, {73.4, 77.8, 110.0, 155.6}};
  // The strings enter at samples 300, 420, 540 and 660, about 7 to 15 ms after the scrape begins.
  for (int k = 0; k < 4; ++k)
    add_pluck(s, rate, 300 + 120 * k, clusters[variant][k], 0.6, 0.993, 0.4, noise);
  double scrape_freq = 3400 - 700 * variant;
  Resonator zip = resonator(scrape_freq, 700, rate);
  Resonator cab = resonator(1100, 1600, rate);
  for (int i = 0; i < length; ++i) {
    double t = i / rate;
    // The scrape's pitch falls as the pick slows down.
    if (i % 64 == 0) {
      // The centre falls to 45 percent over the first twelfth of a second, from 3400 to 1530 Hz
      // for variant 0. The old outputs are carried into the retuned filter so that it continues
      // instead of restarting from silence.
      Resonator next = resonator(scrape_freq * (1 - 0.55 * std::min(1.0, t * 12)), 700, rate);
      next.y1 = zip.y1;
      next.y2 = zip.y2;
      zip = next;
    }
    double grit = (noise_uniform(noise) < 0.4) ? noise_next(noise) : 0.0;
    double scrape = 5.0 * resonate(zip, grit) * std::exp(-t * 28);
    double drive = std::tanh(3.5 * s[i]);
    s[i] = (scrape + 0.7 * drive + 1.8 * resonate(cab, drive)) * std::exp(-t * (5 + 2 * variant));
  }
  fade_edges(s, 40, 1500);
  return to_signed_bytes(s, 118);
}

// A muffled body thump with a dead low string under it.
static Bytes miss_thud(int length) {
  const double rate = 44100;
  Noise noise{0xBADF00Du};
  std::vector<double> s(length, 0.0);
  add_pluck(s, rate, 0, 82.4, 0.4, 0.96, 0.05, noise);
  double phase = 0, knock_phase = 0;
  Resonator low = resonator(260, 220, rate);
  for (int i = 0; i < length; ++i) {
    double t = i / rate;
    double freq = 70 + 90 * std::exp(-t * 30);  // the pitch drops as the body settles
    // Phase is summed step by step because the frequency moves, from 160 Hz towards 70 Hz and
    // about 74.5 Hz after 0.1 s. Multiplying t by a moving frequency would give a different pitch.
    phase += TWO_PI * freq / rate;
    knock_phase += TWO_PI * 190 / rate;
    double body = std::sin(phase) * std::exp(-t * 9);
    double knock = 0.5 * std::sin(knock_phase) * std::exp(-t * 35) +
                   resonate(low, noise_next(noise)) * 10 * std::exp(-t * 60);
    s[i] = std::tanh(1.4 * (body + knock + s[i] * std::exp(-t * 8)));
  }
  fade_edges(s, 20, 4000);
  return to_signed_bytes(s, 120);
}

// A distorted open power chord, rung once and left to die away.
static Bytes power_chord(int length, int rate) {
  Noise noise{0xC0FFEEu};
  std::vector<double> s(length, 0.0);
  const double notes[] = {82.41, 123.47, 164.81, 246.94};
  for (int k = 0; k < 4; ++k) add_pluck(s, rate, 24 * k, notes[k], 0.5, 0.9985, 0.5, noise);
  Resonator cab = resonator(900, 1400, rate);
  for (int i = 0; i < length; ++i) {
    // The cast matters: rate is an int here, and i / rate would stay 0 for the whole first second.
    double t = static_cast<double>(i) / rate;
    double drive = std::tanh(5.0 * s[i]);
    s[i] = (0.6 * drive + 2.5 * resonate(cab, drive)) * std::exp(-t * 1.6);
  }
  fade_edges(s, 8, 600);
  return to_signed_bytes(s, 112);
}

// A drumstick click on a wood block with a short ring (slowed down it is the multiplier gong).
static Bytes count_tick(int length, int rate) {
  Noise noise{0x7777u};
  std::vector<double> s(length, 0.0);
  Resonator click = resonator(4000, 2500, rate);
  for (int i = 0; i < length; ++i) {
    double t = static_cast<double>(i) / rate;
    // The partials decay at different speeds: after 0.1 s the 1250 Hz part has an amplitude of
    // about 0.009, while the 1875 Hz part is still near 0.11 and forms the ring.
    double wood = 0.8 * std::sin(TWO_PI * 1250 * t) * std::exp(-t * 45) +
                  0.45 * std::sin(TWO_PI * 2730 * t) * std::exp(-t * 70) +
                  0.22 * std::sin(TWO_PI * 1875 * t) * std::exp(-t * 7);
    double stick = resonate(click, noise_next(noise)) * 5 * std::exp(-t * 300);
    s[i] = wood + stick;
  }
  fade_edges(s, 4, 400);
  return to_signed_bytes(s, 120);
}

static Bytes bonus_tick(int length, int rate) {
  std::vector<double> s(length, 0.0);
  for (int i = 0; i < length; ++i) {
    double t = static_cast<double>(i) / rate;
    s[i] = std::sin(TWO_PI * 2100 * t) * std::exp(-t * 160) + 0.5 * std::sin(TWO_PI * 4200 * t) * std::exp(-t * 260);
  }
  fade_edges(s, 3, 40);
  return to_signed_bytes(s, 110);
}

// Crowd voices: glottal pulses at a wandering pitch through two vowel formants.
struct Voice {
  // Times are in seconds, pitch and formants in Hz, pitch_drift is a fraction of pitch, and phase
  // counts cycles from 0 to 1. The resonators hold this voice's own filter memory.
  double start, end, pitch, pitch_drift, f1, f2, level, phase;
  Resonator r1, r2;
};

enum class CrowdMood { Cheer, Excited, Boo };

static Bytes crowd(int length, int rate, CrowdMood mood, uint32_t seed) {
  Noise noise{seed};
  std::vector<double> s(length, 0.0);
  double seconds = static_cast<double>(length) / rate;
  int voices = mood == CrowdMood::Excited ? 70 : 45;
  std::vector<Voice> crowd_voices;
  for (int v = 0; v < voices; ++v) {
    Voice x{};
    if (mood == CrowdMood::Boo) {
      x.start = noise_uniform(noise) * 0.6;
      x.end = seconds * (0.55 + 0.45 * noise_uniform(noise));
      x.pitch = 95 + 90 * noise_uniform(noise);
      x.pitch_drift = -0.25 * noise_uniform(noise);
      x.f1 = 330 + 60 * noise_uniform(noise);
      x.f2 = 800 + 150 * noise_uniform(noise);
    } else {
      // Cheer voices crowd into the first 0.8 s, while excited ones start anywhere in the first 85
      // percent, about 8.4 s of 9.9 s, which keeps the noise going.
      double span = mood == CrowdMood::Cheer ? 0.8 : seconds * 0.85;
      x.start = noise_uniform(noise) * span;
      x.end = std::min(seconds, x.start + (mood == CrowdMood::Cheer ? 1.5 + 2.0 * noise_uniform(noise)
                                                                  : 0.8 + 1.6 * noise_uniform(noise)));
      x.pitch = 160 + 260 * noise_uniform(noise);
      x.pitch_drift = 0.15 + 0.3 * noise_uniform(noise);
      bool ah = noise_uniform(noise) < 0.6;
      x.f1 = ah ? 750 + 100 * noise_uniform(noise) : 450 + 80 * noise_uniform(noise);
      x.f2 = ah ? 1250 + 200 * noise_uniform(noise) : 1900 + 300 * noise_uniform(noise);
    }
    x.level = 0.5 + 0.5 * noise_uniform(noise);
    x.r1 = resonator(x.f1, 110, rate);
    x.r2 = resonator(x.f2, 160, rate);
    crowd_voices.push_back(x);
  }
  for (Voice& x : crowd_voices) {
    int i0 = static_cast<int>(x.start * rate), i1 = std::min(length, static_cast<int>(x.end * rate));
    for (int i = i0; i < i1; ++i) {
      double t = static_cast<double>(i - i0) / rate, dur = x.end - x.start;
      double shape = std::min(1.0, t / 0.12) * std::min(1.0, (dur - t) / 0.35);
      // Syllables: each voice shouts in bursts rather than holding one tone.
      double syllable_rate = mood == CrowdMood::Boo ? 0.8 : 2.5 + 3.0 * x.level;
      // The level swings between 0.1 and 1.0 of the shape. Here f2 only serves as a phase offset,
      // which keeps the voices from pulsing in step.
      shape *= 0.55 + 0.45 * std::sin(TWO_PI * syllable_rate * t + x.f2);
      // A boo slides steadily to its full drift at the end; the others peak halfway and return, so
      // 300 Hz with drift 0.3 reaches 390 Hz.
      double bend = mood == CrowdMood::Boo ? 1 + x.pitch_drift * t / dur
                                           : 1 + x.pitch_drift * std::sin(M_PI * std::min(1.0, t / dur));
      double vibrato = 1 + 0.02 * std::sin(TWO_PI * 5.5 * t + x.level * 7);
      x.phase += x.pitch * bend * vibrato / rate;
      x.phase -= std::floor(x.phase);
      double pulse = x.phase < 0.35 ? std::sin(M_PI * x.phase / 0.35) : 0.0;
      pulse += 0.15 * noise_next(noise);
      double voiced = resonate(x.r1, pulse) + 0.6 * resonate(x.r2, pulse);
      s[i] += voiced * shape * x.level * 3;
    }
  }
  // Breath of the whole hall, plus hand claps and whistles for the happy moods.
  Resonator hall = resonator(mood == CrowdMood::Boo ? 400 : 1100, 900, rate);
  Resonator clap_body = resonator(1400, 1800, rate);
  double clap_env = 0, whistle_phase = 0, whistle_env = 0, whistle_freq = 0;
  double master_peak = mood == CrowdMood::Boo ? 0.8 : 1.0;
  for (int i = 0; i < length; ++i) {
    double t = static_cast<double>(i) / rate;
    double bed = resonate(hall, noise_next(noise)) * (mood == CrowdMood::Boo ? 0.8 : 1.4);
    double extra = 0;
    if (mood != CrowdMood::Boo) {
      // This is a chance per sample, so at 8000 Hz it means about 96 or 48 claps a second on
      // average. Another rate would change that density, and the length of the per-sample decays
      // below.
      double clap_rate = mood == CrowdMood::Excited ? 0.012 : 0.006;
      if (noise_uniform(noise) < clap_rate) clap_env = 0.6 + 0.4 * noise_uniform(noise);
      // Excited crowds also clap together on a steady beat.
      if (mood == CrowdMood::Excited && t > 1.0 && i % (rate / 2) == 0) clap_env = 1.6;
      extra += resonate(clap_body, noise_next(noise)) * clap_env * 4;
      clap_env *= 0.992;
      // A new whistle waits until the last one has faded below 0.01, about 30,700 samples, so the
      // 28,419-sample cheer holds one at most.
      if (whistle_env < 0.01 && noise_uniform(noise) < 0.00012) {
        whistle_env = 1;
        whistle_freq = 1400 + 900 * noise_uniform(noise);
      }
      whistle_phase += TWO_PI * whistle_freq * (1 + 0.06 * std::sin(t * 30)) / rate;
      extra += 0.25 * std::sin(whistle_phase) * whistle_env;
      whistle_env *= 0.99985;
    }
    double envelope;
    if (mood == CrowdMood::Cheer) {
      envelope = std::min(1.0, t / 0.25) * std::min(1.0, (seconds - t) / 1.6);
    } else if (mood == CrowdMood::Excited) {
      envelope = std::min(1.0, t / 0.8) * std::min(1.0, (seconds - t) / 2.0);
    } else {
      envelope = std::min(1.0, t / 0.4) * std::min(1.0, (seconds - t) / 3.0);
    }
    s[i] = (s[i] + bed + extra) * envelope * master_peak;
  }
  // Level to a common loudness, then a gentle soft clip (hard clipping sounds like static).
  double power = 0;
  for (double v : s) power += v * v;
  double rms = std::sqrt(power / s.size()) + 1e-9;
  // The RMS level is scaled to 0.3, where tanh is nearly straight, while peaks are rounded off: a
  // sample at four times the RMS becomes about 0.83 instead of 1.2.
  for (double& v : s) v = std::tanh(v / rms * 0.3);
  if (mood == CrowdMood::Boo) {  // a boo is low and dark: one-pole low-pass at about 900 Hz
    // At 8000 Hz k is about 0.51, so each output moves about halfway to its input. Running after
    // tanh, it also dulls the overtones that clipping adds.
    double k = 1 - std::exp(-TWO_PI * 900.0 / rate), y = 0;
    for (double& v : s) v = y += k * (v - y);
  }
  fade_edges(s, 64, 256);
  return to_signed_bytes(s, 112);
}

std::vector<Bytes> synthesize_samples() {
  std::vector<Bytes> out;
  // Results follow the table rows, not effect_index: the missed note is effect 4 but sits at
  // position 3. bad_strum and miss_thud take no rate and work at 44100 Hz, so their rows must keep
  // that play_rate.
  out.push_back(bad_strum(SAMPLE_TABLE[0].length, 0));
  out.push_back(bad_strum(SAMPLE_TABLE[1].length, 1));
  out.push_back(bad_strum(SAMPLE_TABLE[2].length, 2));
  out.push_back(miss_thud(SAMPLE_TABLE[3].length));
  out.push_back(power_chord(SAMPLE_TABLE[4].length, SAMPLE_TABLE[4].play_rate));
  out.push_back(count_tick(SAMPLE_TABLE[5].length, SAMPLE_TABLE[5].play_rate));
  out.push_back(bonus_tick(SAMPLE_TABLE[6].length, SAMPLE_TABLE[6].play_rate));
  out.push_back(crowd(SAMPLE_TABLE[7].length, SAMPLE_TABLE[7].play_rate, CrowdMood::Cheer, 0xC4EE12u));
  out.push_back(crowd(SAMPLE_TABLE[8].length, SAMPLE_TABLE[8].play_rate, CrowdMood::Excited, 0xE4C17Eu));
  out.push_back(crowd(SAMPLE_TABLE[9].length, SAMPLE_TABLE[9].play_rate, CrowdMood::Boo, 0xB00B00u));
  return out;
}
