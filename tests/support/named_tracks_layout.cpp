// Splits a one-track chart's events by kind into named tracks and writes them in the other
// games' order.
#include "tests/support/named_tracks_layout.h"

#include <array>
#include <string>

#include "tests/chart/midi_writer.h"

namespace {

// Each range is five consecutive notes, so is_expert accepts 96 to 100 and the EASY drum hits fall
// on 60 to 64.
constexpr uint8_t EXPERT_FRET_1 = 96, EASY_FRET_1 = 60;
constexpr uint32_t DRUM_HIT_TICKS = 60;

// The caller must have checked that n bytes are there; n is at most 4, or the high bytes would be
// shifted out of v.
uint32_t big_endian(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

struct Event {
  uint32_t tick;
  Bytes bytes;  // with its status byte
};

// The track's events with running status spelled out; false when the track is cut short.
bool read_events(const uint8_t* p, size_t size, std::vector<Event>& out) {
  size_t at = 0;
  uint32_t tick = 0;
  uint8_t running = 0;
  // Variable-length quantity: seven bits a byte, with the high bit set while more follow, so 0x81
  // 0x48 gives 128 + 72 = 200. It fails when four bytes bring no last one or the track ends first.
  auto quantity = [&](uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4 && at < size; ++i) {
      const uint8_t c = p[at++];
      v = (v << 7) | (c & 0x7F);
      if (!(c & 0x80)) return true;
    }
    return false;
  };
  while (at < size) {
    uint32_t delta, length;
    if (!quantity(delta) || at >= size) return false;
    // Ticks are kept absolute, so events can be dealt out to several tracks without their deltas
    // being worked out again.
    tick += delta;
    const size_t start = at;
    uint8_t status = p[at];
    if (status == 0xFF) {
      at += 2;
      if (at > size || !quantity(length) || at + length > size) return false;
      at += length;
      // The end marker is not stored, so it cannot land in the middle of a track built from these
      // events.
      if (p[start + 1] == 0x2F) return true;  // end of track
      out.push_back({tick, Bytes(p + start, p + at)});
      continue;
    }
    if (status == 0xF0 || status == 0xF7) {
      ++at;
      if (!quantity(length) || at + length > size) return false;
      at += length;
      out.push_back({tick, Bytes(p + start, p + at)});
      continue;
    }
    // Without the high bit this byte is already the first data byte, so at stays on it and the
    // last status applies.
    if (status & 0x80) {
      running = status;
      ++at;
    } else if (!running) {
      return false;
    }
    // Program change (0xC0) and channel pressure (0xD0) carry one data byte, and the mask folds
    // the two together.
    const size_t data = (running & 0xE0) == 0xC0 ? 1 : 2;
    if (at + data > size) return false;
    Bytes bytes{running};
    bytes.insert(bytes.end(), p + at, p + at + data);
    at += data;
    out.push_back({tick, bytes});
  }
  return true;
}

bool is_note(const Bytes& b) { return (b[0] & 0xE0) == 0x80; }
// A note-on with velocity 0 counts as a note's end.
bool is_note_on(const Bytes& b) { return (b[0] & 0xF0) == 0x90 && b[2] > 0; }
bool is_expert(uint8_t note) { return note >= EXPERT_FRET_1 && note < EXPERT_FRET_1 + 5; }

// The length goes into a single byte, so text must stay under 128 bytes.
void put_text(MidiEvents& track, uint32_t tick, uint8_t type, const std::string& text) {
  Bytes bytes{0xFF, type, uint8_t(text.size())};
  bytes.insert(bytes.end(), text.begin(), text.end());
  track.push_back({tick, bytes});
}

}  // namespace

std::vector<uint8_t> named_tracks_layout(const std::vector<uint8_t>& file, const NamedLayout& layout) {
  if (file.size() < 14 || big_endian(file.data(), 4) != 0x4D546864 || big_endian(&file[10], 2) != 1) return {};
  const uint16_t division = static_cast<uint16_t>(big_endian(&file[12], 2));
  // The header's own length is followed: the usual 6 puts the track chunk at 14.
  const size_t track = 8 + big_endian(&file[4], 4);
  if (track + 8 > file.size() || big_endian(&file[track], 4) != 0x4D54726B) return {};
  const size_t length = big_endian(&file[track + 4], 4);
  std::vector<Event> events;
  if (track + 8 + length > file.size() || !read_events(&file[track + 8], length, events)) return {};

  MidiEvents tempo, lead, drums, text;
  std::array<bool, 128> left_out{};  // a note left out: its end is too
  size_t expert_seen = 0;
  bool cut = false;
  uint32_t last_tick = 0;
  for (const Event& e : events) {
    if (!(e.bytes[0] & 0x80) || e.bytes[0] >= 0xF0) {
      tempo.push_back({e.tick, e.bytes});
      continue;
    }
    if (!is_note(e.bytes)) {
      lead.push_back({e.tick, e.bytes});
      continue;
    }
    const uint8_t note = e.bytes[1] & 0x7F;
    if (is_note_on(e.bytes)) {
      // With expert_notes = 2 the first two EXPERT notes see 0 and 1, and the third sees 2 and
      // sets cut, which is never cleared.
      if (is_expert(note) && !cut && expert_seen++ == layout.expert_notes) cut = true;
      // A note already sounding at the cut keeps false here, so its end is still copied and it
      // does not hang.
      left_out[note] = cut;
      if (cut) continue;
      if (is_expert(note)) {
        // Frets move round by two: note 96 becomes 98 and 62, note 99 wraps to 96 and 60.
        const auto fret = static_cast<uint8_t>((note - EXPERT_FRET_1 + 2) % 5);
        put_note(drums, e.tick, static_cast<uint8_t>(EXPERT_FRET_1 + fret), DRUM_HIT_TICKS);
        put_note(drums, e.tick, static_cast<uint8_t>(EASY_FRET_1 + fret), DRUM_HIT_TICKS);
      }
    } else if (left_out[note]) {
      left_out[note] = false;
      continue;
    }
    lead.push_back({e.tick, e.bytes});
    last_tick = std::max(last_tick, e.tick);
  }
  put_text(text, 0, 0x01, "[music_start]");
  put_text(text, last_tick, 0x01, "[end]");
  std::vector<MidiEvents> tracks = {tempo};
  auto named = [](const char* name, MidiEvents events) {
    MidiEvents t;
    put_track_name(t, 0, name);
    t.insert(t.end(), events.begin(), events.end());
    return t;
  };
  if (layout.rhythm) tracks.push_back(named("PART BASS", lead));
  tracks.push_back(named("PART DRUMS", drums));
  tracks.push_back(named("EVENTS", text));
  tracks.push_back(named("PART GUITAR", lead));
  return midi_file(division, tracks);
}
