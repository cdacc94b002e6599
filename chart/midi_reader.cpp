// Reads notes.mid into chart rows: file image, header and track chunks, time merge, note events.
#include "chart/midi_reader.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chart/chart.h"

TempoMark tempo_marks[TEMPO_MARK_COUNT];
int32_t tempo_mark_last = 0;
SharedWord tempo_mark_index{0};
int32_t chart_part_mask = 0;
MidiWork midi_work{};

namespace {

constexpr int32_t MIDI_TRACKS = 3;  // tempo map / lead, lead, rhythm or player 2
constexpr int32_t TRACK_FINISHED = 0;
constexpr int32_t TRACK_NEEDS_DELTA = 1;
constexpr int32_t TRACK_PENDING = 2;

constexpr uint32_t DEFAULT_TEMPO_US = 500000;
constexpr int32_t DEFAULT_CLOCKS_PER_CLICK = 24;
constexpr int32_t DEFAULT_DIVISION = 96;  // ticks per quarter note
constexpr int32_t VLQ_MAX_BYTES = 4;      // largest Standard MIDI File quantity, 0x0FFFFFFF
constexpr int32_t NO_START = -1;

// Times beyond this are far past the last chart row; clamping keeps the integer maths in range.
constexpr double TIME_LIMIT_MS = 1 << 30;

constexpr int32_t EASY_BASE_NOTE = 60;
constexpr int32_t NOTES_PER_OCTAVE = 12;
constexpr int32_t SCAN_RANGES = 4;

constexpr int32_t TEMPO_UNIT = 100000;  // tempo_marks store tempo in units of 0.1 s per quarter

struct MidiTrack {
  int32_t state;
  size_t pos;
  size_t end;          // end of the chunk's data, never beyond the file image
  uint64_t tick;       // absolute tick of the pending event
  uint64_t last_tick;  // tick of the last timed point
  double acc_ms;       // time of the last timed point
  uint8_t running_status;
  int32_t note_start_ms[FRET_COUNT];
};

struct MidiParse {
  const uint8_t* data;
  MidiTrack tracks[MIDI_TRACKS];
  uint32_t tempo_us;
  int32_t clocks_per_click;
  int32_t division;
  int32_t difficulty_bit;
  int32_t base_note;
  int32_t two_players;
  int32_t cooperative;
};

uint32_t read_be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint32_t read_be16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }

bool read_byte(const MidiParse& m, MidiTrack& t, uint8_t& out) {
  if (t.pos >= t.end) return false;
  out = m.data[t.pos++];
  return true;
}

bool skip_bytes(MidiTrack& t, uint64_t count) {
  if (count > t.end - t.pos) return false;
  t.pos += count;
  return true;
}

// Seven bits per byte, most significant first, at most four bytes.
bool read_vlq(const MidiParse& m, MidiTrack& t, uint32_t& out) {
  out = 0;
  for (int32_t i = 0; i < VLQ_MAX_BYTES; i++) {
    uint8_t b;
    if (!read_byte(m, t, b)) return false;
    out = (out << 7) | (b & 0x7F);
    if (!(b & 0x80)) return true;
  }
  return false;
}

int32_t time_to_ms(double time_ms) {
  if (!(time_ms < TIME_LIMIT_MS)) return int32_t(TIME_LIMIT_MS);
  if (time_ms < 0) return 0;
  return int32_t(time_ms);
}

// Advances the track's clock to tick with the tempo and metronome factor now in force.
double track_time(const MidiParse& m, MidiTrack& t, uint64_t tick) {
  double ticks = tick > t.last_tick ? double(tick - t.last_tick) : 0.0;
  double time_ms = t.acc_ms + (m.tempo_us / 1000.0) * ticks * m.clocks_per_click /
                                  (double(m.division) * 24.0);
  t.last_tick = tick;
  t.acc_ms = time_ms;
  return time_ms;
}

// A tempo or time signature takes effect for every track from tick f on.
void retime_tracks(MidiParse& m, uint64_t f, double now_ms) {
  for (MidiTrack& t : m.tracks) {
    if (t.state != TRACK_FINISHED && t.last_tick <= f) t.last_tick = f;
    t.acc_ms = now_ms;
  }
}

void note_event(MidiParse& m, int32_t k, uint8_t note, bool start, double now_ms) {
  if (m.difficulty_bit == MIDI_SCAN) {
    if (!start || note < EASY_BASE_NOTE) return;
    int32_t range = (note - EASY_BASE_NOTE) / NOTES_PER_OCTAVE;
    if (range >= SCAN_RANGES || (note - EASY_BASE_NOTE) % NOTES_PER_OCTAVE >= FRET_COUNT) return;
    int32_t bit = 1 << range;
    chart_part_mask |= k == 2 ? bit << MIDI_SCAN_RHYTHM_SHIFT : bit;
    return;
  }
  if (note < m.base_note || note >= m.base_note + FRET_COUNT) return;
  int32_t f = note - m.base_note;
  int32_t now = time_to_ms(now_ms);
  MidiTrack& t = m.tracks[k];
  if (start) {
    t.note_start_ms[f] = now;
    return;
  }
  int32_t start_ms = t.note_start_ms[f];
  // An end without a start on this track, or one repeating an end already handled: either
  // would add a note nobody can play, and repeated ends would each add the whole sustain again.
  if (start_ms == NO_START) return;
  t.note_start_ms[f] = NO_START;
  int32_t player = 0;
  if (k == 2 && m.two_players) {
    if (!m.cooperative) return;
    player = 1;
  }
  add_note(player, f + 1, start_ms, now - start_ms, m.tempo_us);
}

bool meta_event(MidiParse& m, int32_t k, uint64_t f, double now_ms) {
  MidiTrack& t = m.tracks[k];
  uint8_t type;
  uint32_t length;
  if (!read_byte(m, t, type) || !read_vlq(m, t, length)) return false;
  if (length > t.end - t.pos) return false;
  const uint8_t* body = m.data + t.pos;
  t.pos += length;
  if (type == 0x2F) return false;  // end of track
  if (type == 0x51 && length >= 3) {
    retime_tracks(m, f, now_ms);
    m.tempo_us = (uint32_t(body[0]) << 16) | (uint32_t(body[1]) << 8) | body[2];
  } else if (type == 0x58 && length >= 3) {
    retime_tracks(m, f, now_ms);
    m.clocks_per_click = body[2];
  }
  return true;
}

// Handles the event at the track's position; false when the track ends here.
bool handle_event(MidiParse& m, int32_t k, uint64_t f, double now_ms) {
  MidiTrack& t = m.tracks[k];
  uint8_t b;
  if (!read_byte(m, t, b)) return false;
  if (b == 0xFF) return meta_event(m, k, f, now_ms);
  if (b == 0xF0 || b == 0xF7) {
    uint32_t length;
    return read_vlq(m, t, length) && skip_bytes(t, length);
  }
  if (b == 0xF2) return skip_bytes(t, 2);
  if (b == 0xF4) return skip_bytes(t, 1);
  if (b > 0xF0) return true;

  uint8_t status = b;
  uint8_t data1;
  if (b < 0x80) {
    status = t.running_status;
    data1 = b;
  } else {
    t.running_status = b;
    if (!read_byte(m, t, data1)) return false;
  }
  switch (status >> 4) {
    case 0x8:
    case 0x9: {
      uint8_t velocity;
      if (!read_byte(m, t, velocity)) return false;
      note_event(m, k, data1, (status >> 4) == 0x9 && velocity > 0, now_ms);
      return true;
    }
    case 0xA:
    case 0xB:
    case 0xE:
      return skip_bytes(t, 1);
    default:  // 0xC, 0xD: their one data byte is data1; no running status yet: data1 is dropped
      return true;
  }
}

bool track_is_read(int32_t k, int32_t difficulty_bit, int32_t rhythm_part, int32_t two_players,
                   int32_t cooperative) {
  if (difficulty_bit == MIDI_SCAN) return true;
  if (k == 1) return rhythm_part != 1;
  if (k == 2) return rhythm_part == 1 || (two_players == 1 && cooperative == 1);
  return true;
}

// Finds up to three "MTrk" chunks after the header; returns the number found.
int32_t find_tracks(MidiParse& m, size_t size) {
  if (size < 14) return 0;
  uint64_t header_length = read_be32(m.data + 4);
  uint32_t track_count = read_be16(m.data + 10);
  m.division = int32_t(read_be16(m.data + 12));
  if (m.division == 0) m.division = DEFAULT_DIVISION;
  uint64_t pos = 8 + (header_length > 6 ? header_length : 6);
  int32_t found = 0;
  for (uint32_t k = 0; k < track_count && k < uint32_t(MIDI_TRACKS); k++) {
    if (pos + 8 > size || std::memcmp(m.data + pos, "MTrk", 4) != 0) break;
    uint64_t length = read_be32(m.data + pos + 4);
    MidiTrack& t = m.tracks[k];
    t.state = TRACK_NEEDS_DELTA;
    t.pos = size_t(pos + 8);
    t.end = size_t(pos + 8 + length < size ? pos + 8 + length : size);
    pos = t.end;
    found++;
  }
  return found;
}

void merge_tracks(MidiParse& m) {
  for (;;) {
    bool pending = false;
    uint64_t f = 0;
    for (MidiTrack& t : m.tracks) {
      if (t.state == TRACK_NEEDS_DELTA) {
        uint32_t delta;
        if (!read_vlq(m, t, delta)) {
          t.state = TRACK_FINISHED;
          continue;
        }
        t.tick += delta;
        t.state = TRACK_PENDING;
      }
      if (t.state == TRACK_PENDING && (!pending || t.tick < f)) {
        f = t.tick;
        pending = true;
      }
    }
    if (!pending) return;
    for (int32_t k = 0; k < MIDI_TRACKS; k++) {
      MidiTrack& t = m.tracks[k];
      if (t.state != TRACK_PENDING || t.tick != f) continue;
      double now_ms = track_time(m, t, f);
      midi_work.events++;
      bool more = handle_event(m, k, f, now_ms);
      t.state = more && t.pos < t.end ? TRACK_NEEDS_DELTA : TRACK_FINISHED;
    }
  }
}

int32_t base_note_of(int32_t difficulty_bit) {
  switch (difficulty_bit) {
    case MIDI_MEDIUM: return 72;
    case MIDI_HARD: return 84;
    case MIDI_EXPERT: return 96;
    default: return EASY_BASE_NOTE;
  }
}

}  // namespace

void add_note(int32_t player, int32_t fret, int32_t start_ms, int32_t duration_ms,
              uint32_t tempo_us) {
  if (player < 0 || player >= PLAYER_COUNT || fret < 1 || fret > FRET_COUNT) return;
  int64_t start = int64_t(start_ms) + CHART_LEAD_IN_MS;
  if (player == 0) {
    int32_t tempo = int32_t(tempo_us / TEMPO_UNIT);
    TempoMark& last = tempo_marks[tempo_mark_last];
    if (tempo != last.tempo && tempo_mark_last <= TEMPO_MARK_COUNT - 2) {
      if (tempo_mark_last != 0 || last.tempo != 0) tempo_mark_last++;
      tempo_marks[tempo_mark_last] = {int32_t(start), tempo};
    }
  }
  // A negative start would wrap to a huge unsigned row: such a note is dropped like a late one.
  if (start < 0 || start / CHART_ROW_MS > CHART_LAST_ROW) return;
  int32_t row = int32_t(start / CHART_ROW_MS);
  Chart& chart = charts[player];
  int32_t f = fret - 1;
  int32_t end_row = chart_end_row.load();
  if (row > end_row) end_row = row;
  chart.rows[row] |= uint16_t(CELL_STRUM_HEAD << (3 * f));
  bool second_half = start_ms % CHART_ROW_MS >= CHART_ROW_MS / 2;
  if (second_half) chart.half_row[row] |= uint8_t(1 << f);
  players[player].notes_total++;
  // A note of n rows (n >= 2) is its head plus n - 1 body rows, cut at the last chart row.
  int32_t body_rows = duration_ms / CHART_ROW_MS - 1;
  int32_t last = body_rows > CHART_LAST_ROW - row ? CHART_LAST_ROW : row + body_rows;
  for (int32_t r = row + 1; r <= last; r++) chart.rows[r] |= uint16_t(CELL_SUSTAIN << (3 * f));
  midi_work.cells += 1 + (last > row ? last - row : 0);
  if (last > row) {
    if (second_half) chart.half_row[row + 1] |= uint8_t(1 << f);
    if (last > end_row) end_row = last;
  }
  chart_end_row = end_row;
}

int32_t chart_for_level(int32_t part_mask, int32_t part, int32_t difficulty) {
  if (difficulty != DIFFICULTY_THREE_KEYS) return MIDI_EASY << difficulty;
  const int32_t bits = (part_mask >> (MIDI_SCAN_RHYTHM_SHIFT * (part == 1 ? 1 : 0))) & 0xFF;
  if (bits & MIDI_MEDIUM) return MIDI_MEDIUM;
  if (bits & MIDI_HARD) return MIDI_HARD;
  if (bits & MIDI_EXPERT) return MIDI_EXPERT;
  return MIDI_EASY;
}

int32_t parse_midi_notes(const uint8_t* data, size_t size, int32_t difficulty_bit) {
  chart_end_row = 0;
  tempo_mark_last = 0;
  tempo_marks[0] = {0, 0};
  tempo_mark_index = 0;
  midi_work = {};
  if (difficulty_bit == MIDI_SCAN) chart_part_mask = 0;

  MidiParse m{};
  m.data = data;
  m.tempo_us = DEFAULT_TEMPO_US;
  m.clocks_per_click = DEFAULT_CLOCKS_PER_CLICK;
  m.division = DEFAULT_DIVISION;
  m.difficulty_bit = difficulty_bit;
  m.base_note = base_note_of(difficulty_bit);
  m.two_players = session.two_players;
  m.cooperative = session.cooperative;
  for (MidiTrack& t : m.tracks) {
    for (int32_t& s : t.note_start_ms) s = NO_START;
  }

  if (size >= 4 && std::memcmp(data, "MThd", 4) == 0) {
    int32_t found = find_tracks(m, size);
    if (session.rhythm_part && found < MIDI_TRACKS) session.rhythm_part = 0;
    int32_t rhythm_part = session.rhythm_part;
    for (int32_t k = 0; k < MIDI_TRACKS; k++) {
      if (!track_is_read(k, difficulty_bit, rhythm_part, m.two_players, m.cooperative))
        m.tracks[k].state = TRACK_FINISHED;
    }
    merge_tracks(m);
  }

  if (difficulty_bit == MIDI_SCAN) return chart_part_mask;
  if (!m.cooperative) {
    std::memcpy(charts[1].rows, charts[0].rows, sizeof charts[0].rows);
    std::memcpy(charts[1].half_row, charts[0].half_row, sizeof charts[0].half_row);
    players[1].notes_total = players[0].notes_total.load();
  }
  return 0;
}

int32_t load_midi_file(const char* path, WholeFile* file) {
  switch (read_whole_file(path, LONG_MAX, file)) {
    case WHOLE_FILE_READ: return 0;
    case WHOLE_FILE_NO_OPEN: std::puts("MIDI: open fail"); break;
    case WHOLE_FILE_NO_MEMORY: std::puts("MIDI: malloc fail"); break;
    case WHOLE_FILE_SHORT: std::puts("MIDI: truncated file"); break;
    default: break;  // an empty or unmeasurable file fails without a message
  }
  return -1;
}

int32_t read_midi_notes(const char* path, int32_t difficulty_bit) {
  WholeFile file;
  if (load_midi_file(path, &file) != 0) return -1;
  int32_t result = parse_midi_notes(file.bytes, file.length, difficulty_bit);
  release_whole_file(&file);
  return result;
}
