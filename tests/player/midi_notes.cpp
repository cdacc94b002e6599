// Standard MIDI File reading for the player: track chunks merged in time, the tempo map and
// the note starts and ends, with times computed as the game's charts are timed.
#include "tests/player/midi_notes.h"

#include <array>
#include <cctype>
#include <string>
#include <utility>
#include <limits>

#include "tests/support/temp_folder.h"

namespace {

// Parses the chunk headers, then replays up to three tracks by repeatedly taking the earliest
// tick, because a tempo change in one track alters the timing of the others. Each step reads a
// pending delta, turns the tick into milliseconds and handles one event per track at that tick.
// Tempo, metronome value and division are shared by the tracks, while position, clock and sounding
// notes belong to each. A second pass over the finished notes tells which difficulties have any.
constexpr uint32_t DEFAULT_TEMPO_US = 500000;
constexpr int DEFAULT_CLOCKS_PER_CLICK = 24;  // a metronome value of 24 leaves times unscaled
constexpr uint16_t DEFAULT_DIVISION = 96;
constexpr int VLQ_MAX_BYTES = 4;

uint32_t big_endian(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// A track alternates between NEEDS_DELTA and PENDING, its event waiting for its tick, until its
// data runs out, a delta cannot be read or an end-of-track event comes.
enum TrackState { FINISHED, NEEDS_DELTA, PENDING };

struct Track {
  TrackState state = FINISHED;
  size_t pos = 0, end = 0;
  uint64_t tick = 0;       // of the pending event
  uint64_t last_tick = 0;  // of the track's last timed event
  // Kept as a fraction, so truncation to whole ms does not add up from event to event.
  double acc_ms = 0;
  uint8_t running_status = 0;
  std::array<int32_t, 128> start_ms;  // per note number; -1 when not sounding
};

class Reader {
 public:
  Reader(std::vector<uint8_t> bytes, unsigned track_mask) : b_(std::move(bytes)), mask_(track_mask) {}

  MidiNotes read() {
    MidiNotes out;
    if (b_.size() < 14 || big_endian(b_.data(), 4) != 0x4D546864) return out;  // "MThd"
    const uint32_t header_length = big_endian(&b_[4], 4);
    const int declared_tracks = static_cast<int>(big_endian(&b_[10], 2));
    division_ = static_cast<uint16_t>(big_endian(&b_[12], 2));
    if (division_ == 0) division_ = DEFAULT_DIVISION;
    std::vector<Track> chunks;
    size_t pos = 8 + static_cast<size_t>(header_length);
    for (int k = 0; k < declared_tracks; ++k) {
      if (pos + 8 > b_.size() || big_endian(&b_[pos], 4) != 0x4D54726B) break;  // "MTrk"
      const size_t length = big_endian(&b_[pos + 4], 4);
      Track t;
      t.pos = pos + 8;
      t.end = std::min(b_.size(), t.pos + length);
      t.start_ms.fill(-1);
      chunks.push_back(t);
      pos = t.pos + length;
    }
    choose_tracks(chunks);
    out.read = true;
    merge(out.notes);
    return out;
  }

 private:
  // By position: the first three chunks, read as parts 0, 1, 2. When a chunk names an
  // instrument: the tempo map from the first chunk (its notes only when it carries the lead's or
  // the rhythm part's name), the lead from the first "PART GUITAR" (else "T1 GEMS"), the rhythm
  // part from the first "PART RHYTHM" (else "PART BASS").
  void choose_tracks(const std::vector<Track>& chunks) {
    std::array<int, 5> first_named;
    first_named.fill(-1);
    bool named = false;
    for (size_t k = 0; k < chunks.size(); ++k) {
      const int instrument = instrument_of(track_name(chunks[k]));
      named |= instrument >= 0;
      if (instrument >= 0 && first_named[instrument] < 0) first_named[instrument] = static_cast<int>(k);
    }
    if (!named) {
      for (int slot = 0; slot < MIDI_TRACKS_READ && slot < static_cast<int>(chunks.size()); ++slot) {
        tracks_[slot] = chunks[slot];
        part_[slot] = slot;
      }
      return;
    }
    tracks_[0] = chunks[0];
    const int lead = first_named[0] >= 0 ? first_named[0] : first_named[1];
    const int rhythm = first_named[2] >= 0 ? first_named[2] : first_named[3];
    for (const auto& [part, chunk] : {std::pair{1, lead}, std::pair{2, rhythm}}) {
      if (chunk == 0) part_[0] = part;
      if (chunk <= 0) continue;
      tracks_[part] = chunks[chunk];
      part_[part] = part;
    }
  }

  // The chunk's first track name, or "" without one.
  std::string track_name(Track t) {
    uint8_t running = 0;
    for (;;) {
      uint32_t delta, length;
      uint8_t status, type;
      if (!vlq(t, delta) || !byte(t, status)) return "";
      if (status == 0xFF) {
        if (!byte(t, type) || !vlq(t, length)) return "";
        if (type == 0x03) return std::string(b_.begin() + t.pos, b_.begin() + std::min(t.end, t.pos + length));
        skip(t, length);
      } else if (status == 0xF0 || status == 0xF7) {
        if (!vlq(t, length)) return "";
        skip(t, length);
      } else if (status < 0xF0) {
        if (status < 0x80) --t.pos, status = running;
        else running = status;
        skip(t, (status & 0xE0) == 0xC0 ? 1 : 2);
      }
      if (t.pos >= t.end) return "";
    }
  }

  // 0 PART GUITAR, 1 T1 GEMS, 2 PART RHYTHM, 3 PART BASS, 4 another "PART " name, -1 no instrument.
  // Case is ignored, and so are trailing spaces and NUL bytes.
  static int instrument_of(std::string name) {
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const char* const parts[] = {"PART GUITAR", "T1 GEMS", "PART RHYTHM", "PART BASS"};
    for (int i = 0; i < 4; ++i)
      if (name == parts[i]) return i;
    return name.rfind("PART ", 0) == 0 ? 4 : -1;
  }

  // The slot's notes count when its part is asked for; the first chunk is merged regardless, for
  // the tempo map every part is timed by.
  bool read_notes(int slot) const { return part_[slot] >= 0 && ((mask_ >> part_[slot]) & 1); }
  bool merged(int slot) const { return slot == 0 || read_notes(slot); }

  bool byte(Track& t, uint8_t& out) {
    if (t.pos >= t.end) return false;
    out = b_[t.pos++];
    return true;
  }

  // Seven bits a byte, high bit set on all but the last: 0x81 0x48 gives 1 * 128 + 72 = 200. Fails
  // at the chunk's end or when a fourth byte still asks for more.
  bool vlq(Track& t, uint32_t& out) {
    out = 0;
    for (int i = 0; i < VLQ_MAX_BYTES; ++i) {
      uint8_t c;
      if (!byte(t, c)) return false;
      out = (out << 7) | (c & 0x7F);
      if (!(c & 0x80)) return true;
    }
    return false;
  }

  void skip(Track& t, size_t n) { t.pos = std::min(t.end, t.pos + n); }

  double time_at(Track& t, uint64_t tick) {
    const double ticks = tick > t.last_tick ? static_cast<double>(tick - t.last_tick) : 0.0;
    // With the defaults, 48 ticks give 500 * 48 * 24 / (96 * 24) = 250 ms; a metronome value of 12
    // halves that to 125 ms.
    t.acc_ms += (tempo_us_ / 1000.0) * ticks * clocks_per_click_ / (static_cast<double>(division_) * 24.0);
    t.last_tick = tick;
    return t.acc_ms;
  }

  // A tempo or metronome change holds for every track from tick f on.
  void retime(uint64_t f, double now_ms) {
    for (Track& t : tracks_) {
      // Moving the others up to f keeps the new tempo from being applied to ticks that passed
      // under the old one.
      if (t.state != FINISHED && t.last_tick <= f) t.last_tick = f;
      t.acc_ms = now_ms;
    }
  }

  void merge(std::vector<MidiNote>& notes) {
    for (int slot = 0; slot < MIDI_TRACKS_READ; ++slot)
      if (tracks_[slot].end > tracks_[slot].pos && merged(slot)) tracks_[slot].state = NEEDS_DELTA;
    for (;;) {
      uint64_t f = std::numeric_limits<uint64_t>::max();
      for (Track& t : tracks_) {
        uint32_t delta;
        if (t.state == NEEDS_DELTA) {
          if (vlq(t, delta)) {
            t.tick += delta;
            t.state = PENDING;
          } else {
            t.state = FINISHED;
          }
        }
        if (t.state == PENDING) f = std::min(f, t.tick);
      }
      if (f == std::numeric_limits<uint64_t>::max()) return;
      for (int k = 0; k < MIDI_TRACKS_READ; ++k) {
        Track& t = tracks_[k];
        if (t.state != PENDING || t.tick != f) continue;
        event(k, time_at(t, f), notes);
        if (t.state != FINISHED) t.state = t.pos < t.end ? NEEDS_DELTA : FINISHED;
      }
    }
  }

  void event(int k, double now_ms, std::vector<MidiNote>& notes) {
    Track& t = tracks_[k];
    uint8_t status;
    if (!byte(t, status)) return;
    if (status == 0xFF) return meta(t, now_ms);
    if (status == 0xF0 || status == 0xF7) {
      uint32_t length;
      if (vlq(t, length)) skip(t, length);
      return;
    }
    if (status >= 0xF0) return skip(t, status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0);
    if (status < 0x80) {  // running status: this byte is the first data byte
      --t.pos;
      status = t.running_status;
      // No status seen yet: the byte is consumed so that reading moves on.
      if (status == 0) return skip(t, 1);
    } else {
      t.running_status = status;
    }
    switch (status & 0xF0) {
      case 0x80:
      case 0x90: {
        uint8_t number, velocity;
        if (!byte(t, number) || !byte(t, velocity)) return;
        // A note-on with velocity 0 counts as a note end.
        note(k, number & 0x7F, (status & 0xF0) == 0x90 && velocity > 0, now_ms, notes);
        return;
      }
      case 0xC0:
      case 0xD0: return skip(t, 1);
      default: return skip(t, 2);
    }
  }

  void meta(Track& t, double now_ms) {
    uint8_t type;
    uint32_t length;
    if (!byte(t, type) || !vlq(t, length)) return;
    const size_t data = t.pos;
    // Moves past the data first, so unknown types need no handling; the length checks below keep
    // reads inside the chunk.
    skip(t, length);
    if (type == 0x2F) {
      t.state = FINISHED;
    } else if (type == 0x51 && length >= 3 && data + 3 <= t.end) {
      retime(t.tick, now_ms);
      tempo_us_ = big_endian(&b_[data], 3);
    } else if (type == 0x58 && length >= 3 && data + 3 <= t.end) {
      retime(t.tick, now_ms);
      clocks_per_click_ = b_[data + 2];
    }
  }

  void note(int k, uint8_t number, bool start, double now_ms, std::vector<MidiNote>& notes) {
    if (!read_notes(k)) return;
    Track& t = tracks_[k];
    const int32_t now = now_ms > 0 ? static_cast<int32_t>(now_ms) : 0;
    if (start) {
      t.start_ms[number] = now;
    } else if (t.start_ms[number] >= 0) {
      notes.push_back({part_[k], number, t.start_ms[number], now - t.start_ms[number]});
      t.start_ms[number] = -1;
    }
  }

  std::vector<uint8_t> b_;
  unsigned mask_;
  std::array<Track, MIDI_TRACKS_READ> tracks_;
  std::array<int, MIDI_TRACKS_READ> part_{-1, -1, -1};  // each slot's notes are read as this part; -1 not at all
  uint16_t division_ = DEFAULT_DIVISION;
  uint32_t tempo_us_ = DEFAULT_TEMPO_US;
  int clocks_per_click_ = DEFAULT_CLOCKS_PER_CLICK;
};

}  // namespace

MidiNotes read_midi_notes(const std::string& path, unsigned track_mask) {
  return Reader(read_bytes(path), track_mask).read();
}

uint32_t difficulty_mask(const MidiNotes& all_tracks) {
  uint32_t mask = 0;
  for (const MidiNote& n : all_tracks.notes) {
    for (int d = EASY; d <= EXPERT; ++d) {
      const int base = difficulty_base_note(static_cast<Difficulty>(d));
      // Note 98 lies in EXPERT's 96 to 100, so on track 2 it sets 0x100 << 3 = 0x800, elsewhere
      // 0x8.
      if (n.number >= base && n.number < base + FRETS) mask |= (n.track == 2 ? 0x100u : 1u) << d;
    }
  }
  return mask;
}
