// notes.mid of a demo song: a format-1 Standard MIDI File with the tempo map and two charts.
#include "tools/songgen/midi_file.h"

#include <algorithm>

namespace {

using Bytes = std::vector<uint8_t>;

// Indexed by difficulty, EASY first. The rows lie twelve keys apart and a row uses five, so the
// ranges can't overlap: EXPERT takes 96 to 100.
constexpr uint8_t DIFFICULTY_BASE_NOTE[DIFFICULTIES] = {60, 72, 84, 96};
constexpr uint8_t NOTE_VELOCITY = 100;
constexpr uint8_t CLOCKS_PER_CLICK = 24;  // one click per quarter note: no change of the time scale

struct Event {
  uint32_t tick;
  // Ending before starting matters when a key repeats without a gap: an off placed after the new
  // on would cut the new note short.
  int order;  // at one tick: meta events, then note offs, then note ons
  Bytes bytes;
};

// Writes the low `bytes` bytes of v, highest first; bits above them are dropped. 500000 in three
// bytes becomes 07 A1 20.
void put_be(Bytes& out, uint32_t v, int bytes) {
  for (int s = 8 * (bytes - 1); s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// Seven bits per byte, highest group first, with the top bit set on all but the last: 480 becomes
// 83 60. Zero still yields one byte, and five groups hold 32 bits.
void put_vlq(Bytes& out, uint32_t v) {
  uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = v & 0x7F;
    v >>= 7;
  } while (v);
  while (n > 1) out.push_back(groups[--n] | 0x80);
  out.push_back(groups[0]);
}

Event meta(uint32_t tick, uint8_t type, const Bytes& body) {
  Event e{tick, 0, {0xFF, type}};
  put_vlq(e.bytes, static_cast<uint32_t>(body.size()));
  e.bytes.insert(e.bytes.end(), body.begin(), body.end());
  return e;
}

Event text_meta(uint8_t type, const std::string& text) { return meta(0, type, Bytes(text.begin(), text.end())); }

Bytes track_chunk(std::vector<Event> events) {
  // The sort must be stable: events equal in tick and order stay as inserted, which keeps the
  // track name first at tick 0.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  Bytes data;
  uint32_t now = 0;
  for (const Event& e : events) {
    // Stores the distance from the previous event, so ticks 0, 480, 480 give 0, 480, 0. Unsorted
    // events would wrap the unsigned subtraction.
    put_vlq(data, e.tick - now);
    now = e.tick;
    data.insert(data.end(), e.bytes.begin(), e.bytes.end());
  }
  // The end-of-track event goes in before the length is taken, because the chunk length counts it.
  data.insert(data.end(), {0x00, 0xFF, 0x2F, 0x00});
  Bytes chunk{'M', 'T', 'r', 'k'};
  put_be(chunk, static_cast<uint32_t>(data.size()), 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  return chunk;
}

Bytes part_track(const char* name, const std::vector<Note>& part, const ReductionRules& rules,
                 std::vector<Event> events = {}) {
  // The name goes in front of events passed by the caller, so it leads the track after sorting.
  events.insert(events.begin(), text_meta(0x03, name));
  for (int d = 0; d < DIFFICULTIES; ++d) {
    for (const ChartNote& n : chart_notes(part, rules, d)) {
      // Frets count from 1: fret 3 on EXPERT is 96 + 3 - 1 = 98.
      auto key = static_cast<uint8_t>(DIFFICULTY_BASE_NOTE[d] + n.fret - 1);
      events.push_back({n.tick, 2, {0x90, key, NOTE_VELOCITY}});
      events.push_back({n.tick + n.ticks, 1, {0x80, key, 0x40}});
    }
  }
  return track_chunk(events);
}

Event note_on(uint32_t tick, uint8_t key) { return {tick, 2, {0x90, key, NOTE_VELOCITY}}; }
Event note_off(uint32_t tick, uint8_t key) { return {tick, 1, {0x80, key, 0x40}}; }

Event text_at(uint32_t tick, uint8_t type, const std::string& text) {
  Event e = text_meta(type, text);
  e.tick = tick;
  return e;
}

Bytes tempo_track(const Score& score, const std::string& copyright) {
  std::vector<Event> tempo_map{text_meta(0x03, score.name), text_meta(0x02, copyright)};
  for (const TempoChange& t : score.tempos) {
    Bytes body;
    put_be(body, t.us_per_quarter, 3);
    tempo_map.push_back(meta(t.tick, 0x51, body));
  }
  for (const MeterChange& m : score.meters) {
    // The 2 is a power of two for the beat's note value, a quarter; the 8 is the number of
    // thirty-second notes in a quarter.
    tempo_map.push_back(meta(m.tick, 0x58, {static_cast<uint8_t>(m.beats_per_bar), 2, CLOCKS_PER_CLICK, 8}));
  }
  return track_chunk(tempo_map);
}

Bytes midi_file(const std::vector<Bytes>& chunks) {
  Bytes file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
  put_be(file, static_cast<uint32_t>(chunks.size()), 2);
  put_be(file, TICKS_PER_QUARTER, 2);
  for (const Bytes& chunk : chunks) file.insert(file.end(), chunk.begin(), chunk.end());
  return file;
}

// The drum kit on the EXPERT lead range, as drum charts use it: a lead read from this track
// would be all drums.
Bytes drums_track(const Score& score) {
  std::vector<Event> events{text_meta(0x03, "PART DRUMS")};
  for (const DrumHit& h : score.drums) {
    // Seven drums fold onto five keys: LowTom is 6, and 6 % 5 = 1 puts it on 97 with Snare.
    const uint8_t key = static_cast<uint8_t>(96 + static_cast<int>(h.drum) % FRETS);
    events.push_back(note_on(h.tick, key));
    // Sixty ticks is half a sixteenth, so a hit ends before the next step begins.
    events.push_back(note_off(h.tick + 60, key));
  }
  return track_chunk(events);
}

Bytes text_track(const char* name, const std::vector<std::pair<uint32_t, std::string>>& texts) {
  std::vector<Event> events{text_meta(0x03, name)};
  for (const auto& [tick, text] : texts) events.push_back(text_at(tick, 0x01, text));
  return track_chunk(events);
}

// Notes such charts keep beside the four difficulties: a forced hold head (101) on every
// EXPERT note of the first bar, a solo mark (103) and a bonus phrase (116) over the second.
std::vector<Event> part_marks(uint32_t bar_ticks) {
  std::vector<Event> marks;
  for (uint32_t tick = 0; tick < bar_ticks; tick += TICKS_PER_QUARTER / 2) {
    marks.push_back(note_on(tick, 101));
    marks.push_back(note_off(tick + 60, 101));
  }
  // Both span one bar from tick bar_ticks, 1920 to 3840 in 4/4.
  for (uint8_t key : {103, 116}) {
    marks.push_back(note_on(bar_ticks, key));
    marks.push_back(note_off(2 * bar_ticks, key));
  }
  return marks;
}

}  // namespace

std::vector<uint8_t> chart_midi_file(const Score& score, const std::string& copyright) {
  // The order counts here, since these charts are found by position: lead first, then rhythm.
  return midi_file({tempo_track(score, copyright), part_track("GUITAR", score.lead, score.reduction),
                    part_track("RHYTHM", score.rhythm, score.reduction)});
}

std::vector<uint8_t> named_chart_midi_file(const Score& score, const std::string& copyright) {
  // Needs at least one meter; the first sets the bar length for the marks, 4 * 480 = 1920 ticks in
  // 4/4.
  const uint32_t bar = TICKS_PER_QUARTER * static_cast<uint32_t>(score.meters.front().beats_per_bar);
  return midi_file({tempo_track(score, copyright),
                    text_track("EVENTS", {{0, "[music_start]"}, {score.end_tick, "[end]"}}),
                    drums_track(score),
                    part_track("PART RHYTHM", score.rhythm, score.reduction, part_marks(bar)),
                    text_track("VENUE", {{0, "[lighting (chase)]"}}),
                    part_track("PART GUITAR", score.lead, score.reduction, part_marks(bar))});
}
