// The three audio tracks of a demo song, synthesized from its score: 44100 Hz stereo in -1..1.
#include "tools/songgen/synth.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double PI = 3.141592653589793;
constexpr double RING_OUT_S = 2.5;  // after the last bar, so the last chord dies away
constexpr double FADE_S = 1.0;      // at the very end of every track

// Peak levels of the tracks: the game adds the three (and up to half again of the first for
// the whammy); their peaks seldom meet, so the sum stays below full scale.
constexpr double LEAD_PEAK = 0.45;
constexpr double RHYTHM_PEAK = 0.36;
constexpr double BACKING_PEAK = 0.5;
constexpr double STEM_PEAK = 0.25;  // three stems together stay near the backing's level

// Deterministic noise: every run of the generator writes the same samples.
struct Rng {
  uint32_t state;
  double next() {  // -1..1
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (state & 0xFFFFFF) / 8388608.0 - 1.0;
  }
  double uniform() { return (next() + 1) / 2; }
};

// RBJ biquad sections, direct form I.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double operator()(double x) {
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

enum class Shape { LowPass, HighPass, BandPass, Peak };

Biquad biquad(Shape shape, double freq, double q, double gain_db = 0) {
  double w = 2 * PI * freq / SAMPLE_RATE, cw = std::cos(w), alpha = std::sin(w) / (2 * q);
  double a = std::pow(10.0, gain_db / 40);
  double b0, b1, b2, a0, a1, a2;
  switch (shape) {
    case Shape::LowPass: b0 = (1 - cw) / 2, b1 = 1 - cw, b2 = b0, a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha; break;
    case Shape::HighPass: b0 = (1 + cw) / 2, b1 = -(1 + cw), b2 = b0, a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha; break;
    case Shape::BandPass: b0 = alpha, b1 = 0, b2 = -alpha, a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha; break;
    case Shape::Peak:
    default:
      b0 = 1 + alpha * a, b1 = -2 * cw, b2 = 1 - alpha * a, a0 = 1 + alpha / a, a1 = -2 * cw, a2 = 1 - alpha / a;
      break;
  }
  Biquad f;
  f.b0 = b0 / a0, f.b1 = b1 / a0, f.b2 = b2 / a0, f.a1 = a1 / a0, f.a2 = a2 / a0;
  return f;
}

double midi_hz(int pitch) { return 440.0 * std::pow(2.0, (pitch - 69) / 12.0); }

// How a plucked string sounds (extended Karplus-Strong: a noise burst shaped by the pick,
// circulating in a fractional delay line with a loss filter).
struct StringTone {
  double ring_s;           // time to fall by 60 dB while the note is held
  double damp_s;           // the same once the note is released (the hand damps it)
  double pick_bright;      // 0..1: low-pass of the burst; more is a harder pick
  double pick_position;    // 0..0.5 of the string from the bridge: the pick's comb filter
  double loop_bright;      // 0.5..1: the loop filter's share of the direct sample
  double vibrato_cents;    // depth of the vibrato on held notes
  double vibrato_after_s;  // a held note starts its vibrato this late
};

// Adds one plucked note to out: held for hold frames, then damped until it is silent.
void pluck(std::vector<float>& out, size_t start, size_t hold, double freq, double amp, const StringTone& tone,
           Rng& rng) {
  const double period = SAMPLE_RATE / freq;
  size_t size = 16;
  while (size < period + 8) size <<= 1;
  const size_t mask = size - 1;
  std::vector<double> line(size, 0.0);

  // The burst: one period of noise, low-passed by the pick, combed by its position, without DC.
  const auto burst_length = static_cast<size_t>(std::lround(period));
  std::vector<double> burst(burst_length);
  double lp = 0, mean = 0;
  for (double& v : burst) {
    lp += tone.pick_bright * (rng.next() - lp);
    v = lp;
    mean += v / burst_length;
  }
  const auto comb = static_cast<size_t>(std::lround(tone.pick_position * period));
  std::vector<double> shaped(burst_length);
  double peak = 1e-9;
  for (size_t i = 0; i < burst_length; ++i) {
    shaped[i] = (burst[i] - mean) - (i >= comb && comb > 0 ? burst[i - comb] - mean : 0.0);
    peak = std::max(peak, std::fabs(shaped[i]));
  }
  for (double& v : shaped) v *= amp / peak;

  const double hold_gain = std::pow(10.0, -3.0 / (tone.ring_s * freq));
  const double damp_gain = std::pow(10.0, -3.0 / (tone.damp_s * freq));
  const size_t length = std::min(out.size() - std::min(out.size(), start),
                                 hold + static_cast<size_t>(tone.damp_s * 1.5 * SAMPLE_RATE));
  const size_t vibrato_from = static_cast<size_t>(tone.vibrato_after_s * SAMPLE_RATE);
  double previous = 0;
  size_t w = size;  // write index; reads reach back at most one period
  for (size_t i = 0; i < length; ++i, ++w) {
    const bool held = i < hold;
    const double bright = held ? tone.loop_bright : 0.5;
    double delay = period;
    if (held && i > vibrato_from && tone.vibrato_cents > 0) {
      double depth = std::min(1.0, (i - vibrato_from) / (0.3 * SAMPLE_RATE)) * tone.vibrato_cents;
      delay *= std::pow(2.0, -depth * std::sin(2 * PI * 5.5 * (i - vibrato_from) / SAMPLE_RATE) / 1200);
    }
    delay -= 1 - bright;  // the loop filter's own delay
    const double read = static_cast<double>(w) - delay;
    const auto i0 = static_cast<size_t>(std::floor(read));
    const double frac = read - std::floor(read);
    const double y = line[i0 & mask] * (1 - frac) + line[(i0 + 1) & mask] * frac;
    const double v = (held ? hold_gain : damp_gain) * (bright * y + (1 - bright) * previous) +
                     (i < burst_length ? shaped[i] : 0.0);
    previous = y;
    line[w & mask] = v;
    out[start + i] += static_cast<float>(v);
  }
}

// A guitar amplifier: tightening high-pass, mid push, asymmetric soft clipping, and a
// loudspeaker cabinet (steep roll-off above cab_hz, a presence peak, no rumble).
struct Amp {
  double drive, bias;
  Biquad tighten, push, cab_low, cab_lower, cab_high, cab_peak;
  double operator()(double x) {
    x = push(tighten(x));
    double y = std::tanh(drive * x + bias) - std::tanh(bias);
    return cab_peak(cab_high(cab_lower(cab_low(y))));
  }
};

Amp make_amp(double drive, double push_db, double cab_hz) {
  return {drive,
          0.25,
          biquad(Shape::HighPass, 110, 0.7),
          biquad(Shape::Peak, 900, 0.8, push_db),
          biquad(Shape::LowPass, cab_hz, 0.8),
          biquad(Shape::LowPass, cab_hz * 1.4, 0.6),
          biquad(Shape::HighPass, 85, 0.7),
          biquad(Shape::Peak, 1800, 1.2, 3)};
}

// A small room: four damped combs and two all-passes per side (the right side a little longer).
struct Reverb {
  struct Comb {
    std::vector<double> line;
    size_t at = 0;
    double store = 0;
  };
  struct AllPass {
    std::vector<double> line;
    size_t at = 0;
  };
  Comb combs[2][4];
  AllPass passes[2][2];
  double feedback = 0.76, damping = 0.35;

  Reverb() {
    const size_t comb_lengths[4] = {1116, 1188, 1277, 1356}, pass_lengths[2] = {556, 441};
    for (int side = 0; side < 2; ++side) {
      for (int k = 0; k < 4; ++k) combs[side][k].line.assign(comb_lengths[k] + 23 * side, 0.0);
      for (int k = 0; k < 2; ++k) passes[side][k].line.assign(pass_lengths[k] + 23 * side, 0.0);
    }
  }

  double side(int s, double x) {
    double sum = 0;
    for (Comb& c : combs[s]) {
      double y = c.line[c.at];
      c.store = y * (1 - damping) + c.store * damping;
      c.line[c.at] = x + c.store * feedback;
      c.at = (c.at + 1) % c.line.size();
      sum += y;
    }
    for (AllPass& a : passes[s]) {
      double delayed = a.line[a.at];
      a.line[a.at] = sum + delayed * 0.5;
      a.at = (a.at + 1) % a.line.size();
      sum = delayed - sum;
    }
    return sum * 0.25;
  }
};

void add_reverb(StereoTrack& t, const std::vector<float>& send, double level) {
  Reverb room;
  for (size_t i = 0; i < send.size(); ++i) {
    t.left[i] += static_cast<float>(level * room.side(0, send[i]));
    t.right[i] += static_cast<float>(level * room.side(1, send[i]));
  }
}

// Scales the track to its peak level and fades out its last second.
void master(StereoTrack& t, double peak_level) {
  double peak = 1e-9;
  for (size_t i = 0; i < t.left.size(); ++i) peak = std::max({peak, std::fabs(double(t.left[i])), std::fabs(double(t.right[i]))});
  const size_t fade = static_cast<size_t>(FADE_S * SAMPLE_RATE);
  for (size_t i = 0; i < t.left.size(); ++i) {
    double k = peak_level / peak;
    if (i + fade > t.left.size()) k *= static_cast<double>(t.left.size() - i) / fade;
    t.left[i] = static_cast<float>(t.left[i] * k);
    t.right[i] = static_cast<float>(t.right[i] * k);
  }
}

size_t frames_between(const Score& score, uint32_t tick, uint32_t ticks) {
  return frame_of(score, tick + ticks) - frame_of(score, tick);
}

// One amplified guitar take of a part: each note plucked, the sum through the amplifier.
std::vector<float> guitar_take(const Score& score, const std::vector<Note>& part, const StringTone& open,
                               const StringTone& muted, double strum_s, Amp amp, uint32_t seed) {
  std::vector<float> dry(song_frames(score), 0.0f);
  Rng rng{seed};
  uint32_t chord_tick = UINT32_MAX;
  int string_in_chord = 0;
  for (const Note& n : part) {
    string_in_chord = n.tick == chord_tick ? string_in_chord + 1 : 0;
    chord_tick = n.tick;
    size_t start = frame_of(score, n.tick) + static_cast<size_t>(string_in_chord * strum_s * SAMPLE_RATE);
    size_t hold = frames_between(score, n.tick, n.sound_ticks);
    double amp = 0.25 + 0.45 * n.velocity;
    StringTone tone = n.muted ? muted : open;
    tone.pick_bright = std::min(1.0, tone.pick_bright * (0.6 + 0.5 * n.velocity));
    pluck(dry, start, hold, midi_hz(n.pitch), amp, tone, rng);
  }
  for (float& v : dry) v = static_cast<float>(amp(v));
  return dry;
}

// Drum voices, each added at a frame with a loudness and faded out over its last 50 ms.
double tail(size_t i, double seconds) {
  return std::min(1.0, (seconds * SAMPLE_RATE - static_cast<double>(i)) / (0.05 * SAMPLE_RATE));
}

void kick(std::vector<float>& out, size_t at, double loud) {
  double phase = 0;
  for (size_t i = 0; i < static_cast<size_t>(0.45 * SAMPLE_RATE) && at + i < out.size(); ++i) {
    double t = static_cast<double>(i) / SAMPLE_RATE;
    phase += 2 * PI * (46 + 120 * std::exp(-t * 32)) / SAMPLE_RATE;
    double click = t < 0.004 ? (1 - t / 0.004) * 0.5 : 0.0;
    double body = std::tanh(1.6 * std::sin(phase)) * std::exp(-t * 7.5) * tail(i, 0.45);
    out[at + i] += static_cast<float>(loud * (body + click));
  }
}

void snare(std::vector<float>& out, size_t at, double loud, Rng& rng) {
  Biquad wires = biquad(Shape::BandPass, 3500, 0.6), body = biquad(Shape::HighPass, 400, 0.7);
  for (size_t i = 0; i < static_cast<size_t>(0.35 * SAMPLE_RATE) && at + i < out.size(); ++i) {
    double t = static_cast<double>(i) / SAMPLE_RATE;
    double tone = 0.55 * std::sin(2 * PI * 190 * t) * std::exp(-t * 28) + 0.3 * std::sin(2 * PI * 330 * t) * std::exp(-t * 35);
    double noise = rng.next();
    double rattle = 1.3 * wires(noise) * std::exp(-t * 15) + 0.5 * body(noise) * std::exp(-t * 30);
    out[at + i] += static_cast<float>(loud * (tone + rattle) * tail(i, 0.35));
  }
}

void tom(std::vector<float>& out, size_t at, double loud, double hz) {
  double phase = 0;
  for (size_t i = 0; i < static_cast<size_t>(0.5 * SAMPLE_RATE) && at + i < out.size(); ++i) {
    double t = static_cast<double>(i) / SAMPLE_RATE;
    phase += 2 * PI * hz * (1 + 0.35 * std::exp(-t * 20)) / SAMPLE_RATE;
    out[at + i] += static_cast<float>(loud * 0.8 * std::sin(phase) * std::exp(-t * 8) * tail(i, 0.5));
  }
}

// Hats and crash: six detuned square waves (a metallic cluster) and noise, high-passed.
void cymbal(std::vector<float>& out, size_t at, double loud, double decay, double seconds, double cutoff, Rng& rng) {
  static const double partials[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
  Biquad high = biquad(Shape::HighPass, cutoff, 0.7), air = biquad(Shape::HighPass, cutoff, 0.7);
  for (size_t i = 0; i < static_cast<size_t>(seconds * SAMPLE_RATE) && at + i < out.size(); ++i) {
    double t = static_cast<double>(i) / SAMPLE_RATE;
    double metal = 0;
    for (double p : partials) metal += std::sin(2 * PI * p * 3.2 * t) > 0 ? 1.0 : -1.0;
    double v = air(high(metal / 6 * 0.6 + rng.next() * 0.8));
    out[at + i] += static_cast<float>(loud * v * std::exp(-t * decay) * tail(i, seconds));
  }
}

// Organ: three drawbars with a slow swell and release and a gentle tremolo.
void organ(std::vector<float>& out, size_t at, size_t hold, int pitch, double loud) {
  const double hz = midi_hz(pitch), attack = 0.15 * SAMPLE_RATE, release = 0.3 * SAMPLE_RATE;
  for (size_t i = 0; i < hold + static_cast<size_t>(release) && at + i < out.size(); ++i) {
    double t = static_cast<double>(i) / SAMPLE_RATE;
    double env = std::min(1.0, i / attack) * (i < hold ? 1.0 : 1.0 - (i - hold) / release);
    double v = std::sin(2 * PI * hz * t) + 0.5 * std::sin(4 * PI * hz * t) + 0.2 * std::sin(6 * PI * hz * t);
    out[at + i] += static_cast<float>(loud * env * v * (1 + 0.12 * std::sin(2 * PI * 5.8 * t)));
  }
}

uint32_t seed_of(const Score& score, uint32_t track) {
  uint32_t h = 2166136261u;
  for (char c : score.name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return (h ^ track) | 1;
}

}  // namespace

size_t frame_of(const Score& score, uint32_t tick) {
  return static_cast<size_t>(std::llround(tick_ms(score, tick) * SAMPLE_RATE / 1000.0));
}

size_t song_frames(const Score& score) {
  return frame_of(score, score.end_tick) + static_cast<size_t>(RING_OUT_S * SAMPLE_RATE);
}

StereoTrack render_lead(const Score& score) {
  const StringTone open{4.0, 0.035, 0.55, 0.13, 0.8, 16, 0.3};
  std::vector<float> mono = guitar_take(score, score.lead, open, open, 0.0, make_amp(9, 5, 4200), seed_of(score, 1));
  StereoTrack t{std::vector<float>(mono.size()), std::vector<float>(mono.size())};
  for (size_t i = 0; i < mono.size(); ++i) {
    t.left[i] = 0.8f * mono[i];
    t.right[i] = mono[i];
  }
  add_reverb(t, mono, 0.35);
  master(t, LEAD_PEAK);
  return t;
}

StereoTrack render_rhythm(const Score& score) {
  const StringTone open{3.0, 0.05, 0.5, 0.2, 0.7, 0, 0};
  const StringTone muted{0.4, 0.03, 0.25, 0.2, 0.55, 0, 0};
  std::vector<float> a = guitar_take(score, score.rhythm, open, muted, 0.004, make_amp(5, 2, 3800), seed_of(score, 2));
  std::vector<float> b = guitar_take(score, score.rhythm, open, muted, 0.003, make_amp(5, 2, 3600), seed_of(score, 3));
  StereoTrack t{std::vector<float>(a.size()), std::vector<float>(a.size())};
  for (size_t i = 0; i < a.size(); ++i) {
    t.left[i] = a[i] + 0.25f * b[i];
    t.right[i] = b[i] + 0.25f * a[i];
  }
  std::vector<float> send(a.size());
  for (size_t i = 0; i < a.size(); ++i) send[i] = 0.5f * (a[i] + b[i]);
  add_reverb(t, send, 0.25);
  master(t, RHYTHM_PEAK);
  return t;
}

namespace {

// The backing's voices before they are mixed, each mono at the song's length.
struct BackingVoices {
  std::vector<float> bass, kit, hats, crash, room, organ;
};

BackingVoices backing_voices(const Score& score) {
  const size_t frames = song_frames(score);
  Rng rng{seed_of(score, 4)};

  // Bass: a round plucked string with a sine under it, low-passed and lightly saturated.
  BackingVoices v;
  std::vector<float>& bass = v.bass;
  bass.assign(frames, 0.0f);
  const StringTone finger{2.0, 0.06, 0.3, 0.22, 0.6, 0, 0};
  for (const Note& n : score.bass) {
    size_t at = frame_of(score, n.tick), hold = frames_between(score, n.tick, n.sound_ticks);
    pluck(bass, at, hold, midi_hz(n.pitch), 0.5 * n.velocity, finger, rng);
    const double hz = midi_hz(n.pitch);
    for (size_t i = 0; i < hold + SAMPLE_RATE / 20 && at + i < frames; ++i) {
      double t = static_cast<double>(i) / SAMPLE_RATE;
      double env = std::exp(-t * 1.5) * (i < hold ? 1.0 : 1.0 - (i - hold) / (SAMPLE_RATE / 20.0));
      bass[at + i] += static_cast<float>(0.35 * n.velocity * env * std::sin(2 * PI * hz * t));
    }
  }
  Biquad bass_tone = biquad(Shape::LowPass, 1600, 0.7);
  for (float& v : bass) v = static_cast<float>(std::tanh(1.5 * bass_tone(v)));

  std::vector<float>&kit = v.kit, &hats = v.hats, &crash = v.crash, &room = v.room;
  for (std::vector<float>* voice : {&kit, &hats, &crash, &room}) voice->assign(frames, 0.0f);
  for (const DrumHit& h : score.drums) {
    size_t at = frame_of(score, h.tick);
    double loud = h.velocity * (0.9 + 0.1 * rng.uniform());
    switch (h.drum) {
      case Drum::Kick: kick(kit, at, loud); break;
      case Drum::Snare: snare(room, at, loud, rng); break;
      case Drum::HighTom: tom(room, at, loud, 165); break;
      case Drum::LowTom: tom(room, at, loud, 110); break;
      case Drum::ClosedHat: cymbal(hats, at, 0.5 * loud, 55, 0.12, 7000, rng); break;
      case Drum::OpenHat: cymbal(hats, at, 0.5 * loud, 7, 0.5, 6500, rng); break;
      case Drum::Crash: cymbal(crash, at, 0.6 * loud, 2.2, 2.4, 4000, rng); break;
    }
  }
  std::vector<float>& organ_bed = v.organ;
  organ_bed.assign(frames, 0.0f);
  for (const Note& n : score.pad) {
    organ(organ_bed, frame_of(score, n.tick), frames_between(score, n.tick, n.sound_ticks), n.pitch, 0.05);
  }

  return v;
}

// A stem of the band: its voices mixed, with their share of the room, at its own peak.
StereoTrack band_stem(size_t frames, double reverb, double peak,
                      void (*mix)(const BackingVoices&, size_t, float&, float&, float&),
                      const BackingVoices& v) {
  StereoTrack t{std::vector<float>(frames), std::vector<float>(frames)};
  std::vector<float> send(frames);
  for (size_t i = 0; i < frames; ++i) mix(v, i, t.left[i], t.right[i], send[i]);
  add_reverb(t, send, reverb);
  master(t, peak);
  return t;
}

}  // namespace

StereoTrack render_backing(const Score& score) {
  const BackingVoices v = backing_voices(score);
  const std::vector<float>&bass = v.bass, &kit = v.kit, &hats = v.hats, &crash = v.crash, &room = v.room,
                           &organ_bed = v.organ;
  const size_t frames = bass.size();
  StereoTrack t{std::vector<float>(frames), std::vector<float>(frames)};
  std::vector<float> send(frames);
  for (size_t i = 0; i < frames; ++i) {
    float centre = 0.7f * bass[i] + 0.85f * kit[i] + 0.6f * room[i];
    t.left[i] = centre + 0.4f * hats[i] + 0.4f * crash[i] + 0.8f * organ_bed[i];
    t.right[i] = centre + 0.7f * hats[i] + 0.3f * crash[i] + 0.6f * organ_bed[i];
    send[i] = 0.5f * room[i] + 0.6f * organ_bed[i] + 0.15f * crash[i];
  }
  add_reverb(t, send, 0.6);
  master(t, BACKING_PEAK);
  return t;
}

BandStems render_band_stems(const Score& score) {
  const BackingVoices v = backing_voices(score);
  const size_t frames = v.bass.size();
  BandStems stems;
  stems.drums = band_stem(frames, 0.6, STEM_PEAK, [](const BackingVoices& v, size_t i, float& l, float& r, float& send) {
    float centre = 0.85f * v.kit[i] + 0.6f * v.room[i];
    l = centre + 0.4f * v.hats[i] + 0.4f * v.crash[i];
    r = centre + 0.7f * v.hats[i] + 0.3f * v.crash[i];
    send = 0.5f * v.room[i] + 0.15f * v.crash[i];
  }, v);
  stems.bass = band_stem(frames, 0.0, STEM_PEAK, [](const BackingVoices& v, size_t i, float& l, float& r, float& send) {
    l = r = 0.7f * v.bass[i];
    send = 0;
  }, v);
  stems.keys = band_stem(frames, 0.6, STEM_PEAK, [](const BackingVoices& v, size_t i, float& l, float& r, float& send) {
    l = 0.8f * v.organ[i];
    r = 0.6f * v.organ[i];
    send = 0.6f * v.organ[i];
  }, v);
  return stems;
}
