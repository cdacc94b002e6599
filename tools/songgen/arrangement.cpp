// Demo songs written as sections of short text lines, and their expansion into a Score.
#include "tools/songgen/arrangement.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

constexpr uint32_t SHORT_CHART_MS = 140;      // charted lengths of unheld notes stay below a sustain
constexpr uint32_t RELEASE_GAP_TICKS = 30;    // a note is damped this long before its slot ends
constexpr uint32_t SUSTAIN_GAP_TICKS = 40;    // a held note ends this long before the next
constexpr uint32_t MUTED_SOUND_TICKS = 100;   // a palm-muted chug rings about a sixteenth
constexpr int POWER_CHORD_LOW = 40;           // E2: the lowest rhythm root
constexpr int BASS_LOW = 28;                  // E1: the lowest bass root
constexpr int PAD_LOW = 55;                   // G3: the lowest pad root

enum class Quality { Major, Minor, Power, Seventh };

struct Chord {
  int pitch_class;
  Quality quality;
};

struct ChordSpan {
  uint32_t start, end;
  Chord chord;
};

// Where an error is reported: section number and bar within it.
struct Place {
  size_t section;
  int bar;
};

[[noreturn]] void fail(const Place& at, const std::string& what) {
  std::fprintf(stderr, "songgen: section %zu, bar %d: %s\n", at.section + 1, at.bar + 1, what.c_str());
  std::exit(1);
}

// A note letter with its sharp or flat, in semitones above C of its octave (-1 for Cb, 12 for B#).
int semitone_at(const std::string& s, size_t& i, const Place& at) {
  static const int NATURAL[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (i >= s.size() || s[i] < 'A' || s[i] > 'G') fail(at, "no note letter in \"" + s + "\"");
  int semitone = NATURAL[s[i++] - 'A'];
  if (i < s.size() && s[i] == '#') semitone += 1, ++i;
  else if (i < s.size() && s[i] == 'b') semitone -= 1, ++i;
  return semitone;
}

Chord parse_chord(const std::string& s, const Place& at) {
  size_t i = 0;
  Chord c{(semitone_at(s, i, at) + 12) % 12, Quality::Major};
  std::string rest = s.substr(i);
  if (rest == "m") c.quality = Quality::Minor;
  else if (rest == "5") c.quality = Quality::Power;
  else if (rest == "7") c.quality = Quality::Seventh;
  else if (!rest.empty()) fail(at, "unknown chord \"" + s + "\"");
  return c;
}

// "E4" is MIDI note 64.
int parse_pitch(const std::string& s, const Place& at) {
  size_t i = 0;
  int semitone = semitone_at(s, i, at);
  if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) fail(at, "no octave in \"" + s + "\"");
  return 12 * (std::atoi(s.c_str() + i) + 1) + semitone;
}

std::vector<std::string> split(const std::string& s, char by) {
  std::vector<std::string> out;
  std::string piece;
  std::istringstream in(s);
  while (std::getline(in, piece, by)) out.push_back(piece);
  return out;
}

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// One token "what:steps[s][!]".
struct Token {
  std::string what;
  uint32_t steps;
  bool held, accent;
};

Token parse_token(const std::string& w, const Place& at) {
  size_t colon = w.find(':');
  if (colon == std::string::npos || colon == 0) fail(at, "token \"" + w + "\" has no length");
  Token t{w.substr(0, colon), 0, false, false};
  size_t i = colon + 1;
  while (i < w.size() && std::isdigit(static_cast<unsigned char>(w[i]))) t.steps = t.steps * 10 + (w[i++] - '0');
  for (; i < w.size(); ++i) {
    if (w[i] == 's') t.held = true;
    else if (w[i] == '!') t.accent = true;
    else fail(at, "token \"" + w + "\" ends in an unknown mark");
  }
  if (t.steps == 0) fail(at, "token \"" + w + "\" has no length");
  return t;
}

// The tokens of each bar of a line, with their start ticks; bar b of the section uses bar
// b mod n of the line.
template <typename Emit>
void walk_line(const char* line, const Section& s, uint32_t section_start, size_t index, Emit emit) {
  std::vector<std::string> bars = split(line, '|');
  if (std::all_of(bars.begin(), bars.end(), [](const std::string& b) { return words(b).empty(); })) return;
  const uint32_t bar_ticks = s.beats_per_bar * TICKS_PER_QUARTER;
  for (int bar = 0; bar < s.bars; ++bar) {
    Place at{index, bar};
    uint32_t tick = section_start + bar * bar_ticks;
    const uint32_t bar_end = tick + bar_ticks;
    for (const std::string& w : words(bars[bar % bars.size()])) {
      Token t = parse_token(w, at);
      emit(t, tick, t.steps * s.unit, at);
      tick += t.steps * s.unit;
    }
    if (tick != bar_end) fail(at, "the bar of \"" + std::string(line) + "\" is not " + std::to_string(bar_ticks / s.unit) + " steps");
  }
}

uint32_t short_chart_ticks(uint32_t us_per_quarter) { return SHORT_CHART_MS * 1000 * TICKS_PER_QUARTER / us_per_quarter; }

float velocity_of(const Token& t, float normal) { return t.accent ? std::min(1.0f, normal + 0.2f) : normal; }

class Arranger {
 public:
  explicit Arranger(const Arrangement& song) : song_(song) {
    score_.name = song.name;
    score_.artist = song.artist;
    score_.reduction = song.reduction;
  }

  Score run() {
    uint32_t tick = 0;
    for (size_t i = 0; i < song_.sections.size(); ++i) tick = chords_of(song_.sections[i], tick, i);
    rhythm_frets();
    tick = 0;
    uint32_t tempo = 0;
    int meter = 0;
    for (size_t i = 0; i < song_.sections.size(); ++i) {
      const Section& s = song_.sections[i];
      if (s.us_per_quarter != tempo) score_.tempos.push_back({tick, tempo = s.us_per_quarter});
      if (s.beats_per_bar != meter) score_.meters.push_back({tick, meter = s.beats_per_bar});
      lead(s, tick, i);
      rhythm(s, tick, i);
      bass(s, tick, i);
      drums(s, tick, i);
      if (s.pad) pad(tick, tick + s.bars * s.beats_per_bar * TICKS_PER_QUARTER);
      tick += s.bars * s.beats_per_bar * TICKS_PER_QUARTER;
    }
    score_.end_tick = tick;
    return score_;
  }

 private:
  uint32_t chords_of(const Section& s, uint32_t start, size_t index) {
    std::vector<std::string> line = words(s.chords);
    const uint32_t end = start + s.bars * s.beats_per_bar * TICKS_PER_QUARTER;
    Place at{index, 0};
    if (line.empty()) fail(at, "no chords");
    for (uint32_t tick = start, k = 0; tick < end; ++k) {
      Token t = parse_token(line[k % line.size()], at);
      uint32_t stop = std::min(end, tick + t.steps * TICKS_PER_QUARTER);
      spans_.push_back({tick, stop, parse_chord(t.what, at)});
      tick = stop;
    }
    return end;
  }

  const Chord& chord_at(uint32_t tick) const {
    for (const ChordSpan& c : spans_) {
      if (tick >= c.start && tick < c.end) return c.chord;
    }
    return spans_.back().chord;
  }

  // Rhythm frets follow the roots' pitch: the song's distinct roots in order, spread over 1..5.
  void rhythm_frets() {
    std::set<int> roots;
    for (const ChordSpan& c : spans_) roots.insert(c.chord.pitch_class);
    std::vector<int> order;
    for (int pc : roots) order.push_back(power_root(pc));
    std::sort(order.begin(), order.end());
    for (size_t r = 0; r < order.size(); ++r) {
      int fret = order.size() <= FRETS ? static_cast<int>(r) + 1
                                       : 1 + static_cast<int>((r * (FRETS - 1) + (order.size() - 1) / 2) / (order.size() - 1));
      fret_of_root_[order[r] % 12] = fret;
    }
  }

  static int power_root(int pc) { return POWER_CHORD_LOW + (pc - POWER_CHORD_LOW % 12 + 12) % 12; }

  void lead(const Section& s, uint32_t start, size_t index) {
    std::vector<int> pitches;
    for (const std::string& p : words(s.lead_pitches)) pitches.push_back(parse_pitch(p, {index, 0}));
    walk_line(s.lead, s, start, index, [&](const Token& t, uint32_t tick, uint32_t ticks, const Place& at) {
      if (t.what == "r") return;
      if (pitches.size() != FRETS) fail(at, "the lead needs five pitches");
      uint32_t sound = t.held ? ticks - SUSTAIN_GAP_TICKS : ticks - RELEASE_GAP_TICKS;
      uint32_t chart = t.held ? sound : std::min(sound, short_chart_ticks(s.us_per_quarter));
      // Single steps are fast runs, picked lighter.
      float velocity = velocity_of(t, t.steps == 1 ? 0.7f : 0.85f);
      for (const std::string& d : split(t.what, '+')) {
        int degree = std::atoi(d.c_str());
        if (d.size() != 1 || degree < 0 || degree >= FRETS) fail(at, "lead degree \"" + d + "\" is not 0..4");
        score_.lead.push_back({tick, sound, chart, pitches[degree], degree + 1, velocity, false});
      }
    });
  }

  void rhythm(const Section& s, uint32_t start, size_t index) {
    walk_line(s.rhythm, s, start, index, [&](const Token& t, uint32_t tick, uint32_t ticks, const Place& at) {
      if (t.what == "r") return;
      const Chord& c = chord_at(tick);
      int root = power_root(c.pitch_class);
      int fret = fret_of_root_.at(c.pitch_class);
      float velocity = velocity_of(t, 0.8f);
      uint32_t short_chart = short_chart_ticks(s.us_per_quarter);
      if (t.what == "M") {
        uint32_t sound = std::min(ticks - RELEASE_GAP_TICKS, MUTED_SOUND_TICKS);
        uint32_t chart = std::min(sound, short_chart);
        score_.rhythm.push_back({tick, sound, chart, root, fret, velocity * 0.85f, true});
        score_.rhythm.push_back({tick, sound, chart, root + 7, 0, velocity * 0.85f, true});
        return;
      }
      if (t.what != "C" && t.what != "S") fail(at, "rhythm token \"" + t.what + "\" is not C, M, S or r");
      bool held = t.what == "S";
      uint32_t sound = held ? ticks - SUSTAIN_GAP_TICKS : ticks - RELEASE_GAP_TICKS;
      uint32_t chart = held ? sound : std::min(sound, short_chart);
      int low_fret = std::min(fret, FRETS - 1);
      score_.rhythm.push_back({tick, sound, chart, root, low_fret, velocity, false});
      score_.rhythm.push_back({tick, sound, chart, root + 7, low_fret + 1, velocity, false});
      score_.rhythm.push_back({tick, sound, chart, root + 12, 0, velocity, false});
    });
  }

  void bass(const Section& s, uint32_t start, size_t index) {
    walk_line(s.bass, s, start, index, [&](const Token& t, uint32_t tick, uint32_t ticks, const Place& at) {
      if (t.what == "r") return;
      const Chord& c = chord_at(tick);
      int root = BASS_LOW + (c.pitch_class - BASS_LOW % 12 + 12) % 12;
      int third = c.quality == Quality::Minor ? 3 : 4;
      int interval;
      if (t.what == "R") interval = 0;
      else if (t.what == "5") interval = 7;
      else if (t.what == "8") interval = 12;
      else if (t.what == "3") interval = third;
      else if (t.what == "7") interval = 10;
      else if (t.what == "6") interval = 9;
      else fail(at, "bass token \"" + t.what + "\" is not R, 3, 5, 6, 7, 8 or r");
      score_.bass.push_back({tick, ticks - RELEASE_GAP_TICKS / 2, 0, root + interval, 0, velocity_of(t, 0.8f), false});
    });
  }

  void drum_lane(const char* lane, const Section& s, uint32_t start, size_t index, int bar_from, int bar_to,
                 char which) {
    std::vector<std::string> bars = split(lane, '|');
    if (bars.empty() || std::string(lane).empty()) return;
    const uint32_t bar_ticks = s.beats_per_bar * TICKS_PER_QUARTER;
    for (int bar = bar_from; bar < bar_to; ++bar) {
      const std::string& steps = bars[bar % bars.size()];
      if (steps.size() * s.unit != bar_ticks) fail({index, bar}, "drum lane \"" + steps + "\" does not fill the bar");
      for (size_t k = 0; k < steps.size(); ++k) {
        uint32_t tick = start + bar * bar_ticks + static_cast<uint32_t>(k) * s.unit;
        char c = steps[k];
        if (c == '.') continue;
        float loud = c == 'X' ? 1.0f : c == 'g' ? 0.3f : 0.8f;
        Drum drum;
        if (which == 'k' && (c == 'x' || c == 'X')) drum = Drum::Kick;
        else if (which == 's' && (c == 'x' || c == 'X' || c == 'g')) drum = Drum::Snare;
        else if (which == 's' && c == 't') drum = Drum::HighTom;
        else if (which == 's' && c == 'T') drum = Drum::LowTom;
        else if (which == 'c' && (c == 'x' || c == 'X')) drum = Drum::ClosedHat;
        else if (which == 'c' && c == 'o') drum = Drum::OpenHat;
        else if (which == 'c' && c == 'c') drum = Drum::Crash;
        else fail({index, bar}, std::string("drum step '") + c + "' does not belong in its lane");
        score_.drums.push_back({tick, drum, loud});
      }
    }
  }

  void drums(const Section& s, uint32_t start, size_t index) {
    bool fill = std::string(s.fill.snare).size() > 0;
    int groove_bars = fill ? s.bars - 1 : s.bars;
    drum_lane(s.drums.kick, s, start, index, 0, groove_bars, 'k');
    drum_lane(s.drums.snare, s, start, index, 0, groove_bars, 's');
    drum_lane(s.drums.cymbal, s, start, index, 0, groove_bars, 'c');
    if (fill) {
      // The fill's lanes are one bar long, so they are read as bar 0 at the last bar's start.
      uint32_t last = start + (s.bars - 1) * s.beats_per_bar * TICKS_PER_QUARTER;
      drum_lane(s.fill.kick, s, last, index, 0, 1, 'k');
      drum_lane(s.fill.snare, s, last, index, 0, 1, 's');
      drum_lane(s.fill.cymbal, s, last, index, 0, 1, 'c');
    }
    if (s.crash) score_.drums.push_back({start, Drum::Crash, 0.9f});
  }

  void pad(uint32_t start, uint32_t end) {
    for (const ChordSpan& c : spans_) {
      if (c.start < start || c.start >= end) continue;
      int root = PAD_LOW + (c.chord.pitch_class - PAD_LOW % 12 + 12) % 12;
      std::vector<int> tones{0, 7};
      if (c.chord.quality == Quality::Minor) tones.push_back(3);
      if (c.chord.quality == Quality::Major || c.chord.quality == Quality::Seventh) tones.push_back(4);
      if (c.chord.quality == Quality::Seventh) tones.push_back(10);
      for (int t : tones) score_.pad.push_back({c.start, c.end - c.start - RELEASE_GAP_TICKS, 0, root + t, 0, 0.5f, false});
    }
  }

  const Arrangement& song_;
  Score score_;
  std::vector<ChordSpan> spans_;
  std::map<int, int> fret_of_root_;  // pitch class of a root -> rhythm fret
};

}  // namespace

Score arrange(const Arrangement& song) { return Arranger(song).run(); }
