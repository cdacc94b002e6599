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

// The pitch of class pc at or above low, within an octave.
int lowest_from(int low, int pc) { return low + (pc - low % 12 + 12) % 12; }

uint32_t section_ticks(const Section& s) { return s.bars * s.beats_per_bar * TICKS_PER_QUARTER; }

// A song being expanded: the score so far, the chords in time, and the rhythm fret of each root.
struct Arranging {
  Score score;
  std::vector<ChordSpan> spans;
  std::map<int, int> fret_of_root;  // pitch class of a root -> rhythm fret
};

void add_chords(Arranging& a, const Section& s, uint32_t start, size_t index) {
  std::vector<std::string> line = words(s.chords);
  const uint32_t end = start + section_ticks(s);
  Place at{index, 0};
  if (line.empty()) fail(at, "no chords");
  for (uint32_t tick = start, k = 0; tick < end; ++k) {
    Token t = parse_token(line[k % line.size()], at);
    uint32_t stop = std::min(end, tick + t.steps * TICKS_PER_QUARTER);
    a.spans.push_back({tick, stop, parse_chord(t.what, at)});
    tick = stop;
  }
}

const Chord& chord_at(const Arranging& a, uint32_t tick) {
  for (const ChordSpan& c : a.spans) {
    if (tick >= c.start && tick < c.end) return c.chord;
  }
  return a.spans.back().chord;
}

// Rhythm frets follow the roots' pitch: the song's distinct roots in order, spread over 1..5.
void choose_rhythm_frets(Arranging& a) {
  std::set<int> roots;
  for (const ChordSpan& c : a.spans) roots.insert(lowest_from(POWER_CHORD_LOW, c.chord.pitch_class));
  const size_t n = roots.size();
  size_t rank = 0;
  for (int root : roots) {
    int fret = n <= FRETS ? static_cast<int>(rank) + 1
                          : 1 + static_cast<int>((rank * (FRETS - 1) + (n - 1) / 2) / (n - 1));
    a.fret_of_root[root % 12] = fret;
    ++rank;
  }
}

void add_lead(Arranging& a, const Section& s, uint32_t start, size_t index) {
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
      a.score.lead.push_back({tick, sound, chart, pitches[degree], degree + 1, velocity, false});
    }
  });
}

// C and S: root, fifth and octave, charted as two neighbouring frets; M: root and fifth muted,
// charted as the root's fret.
void add_rhythm(Arranging& a, const Section& s, uint32_t start, size_t index) {
  walk_line(s.rhythm, s, start, index, [&](const Token& t, uint32_t tick, uint32_t ticks, const Place& at) {
    if (t.what == "r") return;
    const Chord& c = chord_at(a, tick);
    int root = lowest_from(POWER_CHORD_LOW, c.pitch_class);
    int fret = a.fret_of_root.at(c.pitch_class);
    float velocity = velocity_of(t, 0.8f);
    uint32_t short_chart = short_chart_ticks(s.us_per_quarter);
    if (t.what == "M") {
      uint32_t sound = std::min(ticks - RELEASE_GAP_TICKS, MUTED_SOUND_TICKS);
      uint32_t chart = std::min(sound, short_chart);
      a.score.rhythm.push_back({tick, sound, chart, root, fret, velocity * 0.85f, true});
      a.score.rhythm.push_back({tick, sound, chart, root + 7, 0, velocity * 0.85f, true});
      return;
    }
    if (t.what != "C" && t.what != "S") fail(at, "rhythm token \"" + t.what + "\" is not C, M, S or r");
    bool held = t.what == "S";
    uint32_t sound = held ? ticks - SUSTAIN_GAP_TICKS : ticks - RELEASE_GAP_TICKS;
    uint32_t chart = held ? sound : std::min(sound, short_chart);
    int low_fret = std::min(fret, FRETS - 1);
    a.score.rhythm.push_back({tick, sound, chart, root, low_fret, velocity, false});
    a.score.rhythm.push_back({tick, sound, chart, root + 7, low_fret + 1, velocity, false});
    a.score.rhythm.push_back({tick, sound, chart, root + 12, 0, velocity, false});
  });
}

// Semitones above the root of a bass token; the third follows the chord.
int bass_interval(const std::string& token, const Chord& c, const Place& at) {
  if (token == "3") return c.quality == Quality::Minor ? 3 : 4;
  static const std::map<std::string, int> intervals{{"R", 0}, {"5", 7}, {"6", 9}, {"7", 10}, {"8", 12}};
  auto found = intervals.find(token);
  if (found == intervals.end()) fail(at, "bass token \"" + token + "\" is not R, 3, 5, 6, 7, 8 or r");
  return found->second;
}

void add_bass(Arranging& a, const Section& s, uint32_t start, size_t index) {
  walk_line(s.bass, s, start, index, [&](const Token& t, uint32_t tick, uint32_t ticks, const Place& at) {
    if (t.what == "r") return;
    const Chord& c = chord_at(a, tick);
    int pitch = lowest_from(BASS_LOW, c.pitch_class) + bass_interval(t.what, c, at);
    a.score.bass.push_back({tick, ticks - RELEASE_GAP_TICKS / 2, 0, pitch, 0, velocity_of(t, 0.8f), false});
  });
}

enum class Lane { Kick, Snare, Cymbal };

// The drum a step character plays in its lane; false when it does not belong there.
bool drum_of(Lane lane, char c, Drum& drum) {
  bool plain = c == 'x' || c == 'X';
  switch (lane) {
    case Lane::Kick: drum = Drum::Kick; return plain;
    case Lane::Snare:
      drum = c == 't' ? Drum::HighTom : c == 'T' ? Drum::LowTom : Drum::Snare;
      return plain || c == 'g' || c == 't' || c == 'T';
    case Lane::Cymbal:
      drum = c == 'o' ? Drum::OpenHat : c == 'c' ? Drum::Crash : Drum::ClosedHat;
      return plain || c == 'o' || c == 'c';
  }
  return false;
}

// Bars bar_from..bar_to - 1 of the section from one lane (its bars repeated in turn).
void add_drum_lane(Arranging& a, const char* lane, Lane kind, const Section& s, uint32_t start, size_t index,
                   int bar_from, int bar_to) {
  if (std::string(lane).empty()) return;
  std::vector<std::string> bars = split(lane, '|');
  const uint32_t bar_ticks = s.beats_per_bar * TICKS_PER_QUARTER;
  for (int bar = bar_from; bar < bar_to; ++bar) {
    const std::string& steps = bars[(bar - bar_from) % bars.size()];
    if (steps.size() * s.unit != bar_ticks) fail({index, bar}, "drum lane \"" + steps + "\" does not fill the bar");
    for (size_t k = 0; k < steps.size(); ++k) {
      char c = steps[k];
      if (c == '.') continue;
      Drum drum;
      if (!drum_of(kind, c, drum)) fail({index, bar}, std::string("drum step '") + c + "' does not belong in its lane");
      float loud = c == 'X' ? 1.0f : c == 'g' ? 0.3f : 0.8f;
      a.score.drums.push_back({start + bar * bar_ticks + static_cast<uint32_t>(k) * s.unit, drum, loud});
    }
  }
}

bool given(const DrumGroove& g) { return *g.kick || *g.snare || *g.cymbal; }

void add_drums(Arranging& a, const Section& s, uint32_t start, size_t index) {
  const int groove_bars = given(s.fill) ? s.bars - 1 : s.bars;
  for (auto [lane, kind] : {std::pair{s.drums.kick, Lane::Kick}, {s.drums.snare, Lane::Snare}, {s.drums.cymbal, Lane::Cymbal}})
    add_drum_lane(a, lane, kind, s, start, index, 0, groove_bars);
  for (auto [lane, kind] : {std::pair{s.fill.kick, Lane::Kick}, {s.fill.snare, Lane::Snare}, {s.fill.cymbal, Lane::Cymbal}})
    add_drum_lane(a, lane, kind, s, start, index, groove_bars, s.bars);
  if (s.crash) a.score.drums.push_back({start, Drum::Crash, 0.9f});
}

void add_pad(Arranging& a, uint32_t start, uint32_t end) {
  for (const ChordSpan& c : a.spans) {
    if (c.start < start || c.start >= end) continue;
    int root = lowest_from(PAD_LOW, c.chord.pitch_class);
    std::vector<int> tones{0, 7};
    if (c.chord.quality == Quality::Minor) tones.push_back(3);
    if (c.chord.quality == Quality::Major || c.chord.quality == Quality::Seventh) tones.push_back(4);
    if (c.chord.quality == Quality::Seventh) tones.push_back(10);
    for (int t : tones) a.score.pad.push_back({c.start, c.end - c.start - RELEASE_GAP_TICKS, 0, root + t, 0, 0.5f, false});
  }
}

}  // namespace

Score arrange(const Arrangement& song) {
  Arranging a;
  a.score.name = song.name;
  a.score.artist = song.artist;
  a.score.reduction = song.reduction;
  uint32_t tick = 0;
  for (size_t i = 0; i < song.sections.size(); ++i) {
    add_chords(a, song.sections[i], tick, i);
    tick += section_ticks(song.sections[i]);
  }
  choose_rhythm_frets(a);
  tick = 0;
  uint32_t tempo = 0;
  int meter = 0;
  for (size_t i = 0; i < song.sections.size(); ++i) {
    const Section& s = song.sections[i];
    if (s.us_per_quarter != tempo) a.score.tempos.push_back({tick, tempo = s.us_per_quarter});
    if (s.beats_per_bar != meter) a.score.meters.push_back({tick, meter = s.beats_per_bar});
    add_lead(a, s, tick, i);
    add_rhythm(a, s, tick, i);
    add_bass(a, s, tick, i);
    add_drums(a, s, tick, i);
    if (s.pad) add_pad(a, tick, tick + section_ticks(s));
    tick += section_ticks(s);
  }
  a.score.end_tick = tick;
  return a.score;
}
