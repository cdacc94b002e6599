// Reads notes.mid into chart rows: file image, header and track chunks (by position or by
// instrument name), time merge, note events.
#include "chart/midi_reader.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "chart/chart.h"

TempoMark tempo_marks[TEMPO_MARK_COUNT];
int32_t tempo_mark_last = 0;
SharedWord tempo_mark_index{0};
int32_t chart_part_mask = 0;
MidiWork midi_work{};

namespace {

constexpr int32_t MIDI_TRACKS = 3;  // tempo map / lead, lead, rhythm or player 2
// What a track's notes are read as. By position a track's role is its slot (0, 1, 2); a file
// that names its instruments may leave the tempo track's notes unread.
constexpr int32_t ROLE_NONE = -1;
constexpr int32_t ROLE_LEAD = 1;
constexpr int32_t ROLE_RHYTHM = 2;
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
  int32_t role;
  int32_t note_start_ms[FRET_COUNT];
};

// Instrument names of files made for games that keep every instrument in one file; the first
// track of each name counts. The lead is PART GUITAR, else T1 GEMS (the oldest files); the
// rhythm part is PART RHYTHM, else PART BASS.
enum NamedPart { NAMED_GUITAR, NAMED_T1_GEMS, NAMED_RHYTHM, NAMED_BASS, NAMED_PARTS };
constexpr std::string_view PART_NAMES[NAMED_PARTS] = {"PART GUITAR", "T1 GEMS", "PART RHYTHM",
                                                      "PART BASS"};
constexpr std::string_view INSTRUMENT_PREFIX = "PART ";  // PART DRUMS, PART VOCALS, ...

struct ChunkSpan {
  size_t pos;
  size_t end;
};

enum EventKind { EVENT_OTHER, EVENT_NOTE, EVENT_META };

// One decoded event; body points into the file image.
struct TrackEvent {
  EventKind kind;
  uint8_t note;
  bool start;
  uint8_t meta_type;
  const uint8_t* body;
  uint32_t length;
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
  MidiTrack& t = m.tracks[k];
  if (t.role == ROLE_NONE) return;
  if (m.difficulty_bit == MIDI_SCAN) {
    if (!start || note < EASY_BASE_NOTE) return;
    int32_t range = (note - EASY_BASE_NOTE) / NOTES_PER_OCTAVE;
    if (range >= SCAN_RANGES || (note - EASY_BASE_NOTE) % NOTES_PER_OCTAVE >= FRET_COUNT) return;
    int32_t bit = 1 << range;
    chart_part_mask |= t.role == ROLE_RHYTHM ? bit << MIDI_SCAN_RHYTHM_SHIFT : bit;
    return;
  }
  if (note < m.base_note || note >= m.base_note + FRET_COUNT) return;
  int32_t f = note - m.base_note;
  int32_t now = time_to_ms(now_ms);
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
  if (t.role == ROLE_RHYTHM && m.two_players) {
    if (!m.cooperative) return;
    player = 1;
  }
  add_note(player, f + 1, start_ms, now - start_ms, m.tempo_us);
}

void meta_event(MidiParse& m, const TrackEvent& e, uint64_t f, double now_ms) {
  if (e.meta_type == 0x51 && e.length >= 3) {
    retime_tracks(m, f, now_ms);
    m.tempo_us = (uint32_t(e.body[0]) << 16) | (uint32_t(e.body[1]) << 8) | e.body[2];
  } else if (e.meta_type == 0x58 && e.length >= 3) {
    retime_tracks(m, f, now_ms);
    m.clocks_per_click = e.body[2];
  }
}

// Decodes the event at the track's position; false when the track ends here (its end event,
// or data cut short).
bool read_event(const MidiParse& m, MidiTrack& t, TrackEvent& e) {
  e.kind = EVENT_OTHER;
  uint8_t b;
  if (!read_byte(m, t, b)) return false;
  if (b == 0xFF) {
    if (!read_byte(m, t, e.meta_type) || !read_vlq(m, t, e.length)) return false;
    if (e.length > t.end - t.pos) return false;
    e.body = m.data + t.pos;
    t.pos += e.length;
    e.kind = EVENT_META;
    return e.meta_type != 0x2F;  // end of track
  }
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
      e.kind = EVENT_NOTE;
      e.note = data1;
      e.start = (status >> 4) == 0x9 && velocity > 0;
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

// Handles the event at the track's position; false when the track ends here.
bool handle_event(MidiParse& m, int32_t k, uint64_t f, double now_ms) {
  TrackEvent e;
  if (!read_event(m, m.tracks[k], e)) return false;
  if (e.kind == EVENT_NOTE) note_event(m, k, e.note, e.start, now_ms);
  if (e.kind == EVENT_META) meta_event(m, e, f, now_ms);
  return true;
}

bool track_is_read(int32_t k, int32_t difficulty_bit, int32_t rhythm_part, int32_t two_players,
                   int32_t cooperative) {
  if (difficulty_bit == MIDI_SCAN) return true;
  if (k == 1) return rhythm_part != 1;
  if (k == 2) return rhythm_part == 1 || (two_players == 1 && cooperative == 1);
  return true;
}

// A track name as compared with the instrument names: trailing spaces and NUL bytes dropped (some
// writers pad the name), letters in upper case (hand-edited files change the case). Longer names
// are cut, and no instrument name is that long.
std::string_view plain_name(const TrackEvent& e, char (&out)[16]) {
  size_t n = e.length;
  while (n > 0 && (e.body[n - 1] == ' ' || e.body[n - 1] == 0)) n--;
  if (n > sizeof out) n = sizeof out;
  for (size_t i = 0; i < n; i++) {
    char c = char(e.body[i]);
    out[i] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
  }
  return std::string_view(out, n);
}

// The chunk's first track name, matched against the instrument names: the NamedPart it names,
// NAMED_PARTS for another instrument, -1 for no name or a name of no instrument.
int32_t chunk_instrument(const MidiParse& m, ChunkSpan span) {
  MidiTrack t{};
  t.pos = span.pos;
  t.end = span.end;
  for (;;) {
    uint32_t delta;
    TrackEvent e;
    if (!read_vlq(m, t, delta) || !read_event(m, t, e)) return -1;
    midi_work.names_scanned++;
    if (e.kind == EVENT_META && e.meta_type == 0x03) {
      char buffer[16];
      const std::string_view name = plain_name(e, buffer);
      for (int32_t p = 0; p < NAMED_PARTS; p++) {
        if (name == PART_NAMES[p]) return p;
      }
      return name.substr(0, INSTRUMENT_PREFIX.size()) == INSTRUMENT_PREFIX ? NAMED_PARTS : -1;
    }
    if (t.pos >= t.end) return -1;
  }
}

void use_chunk(MidiTrack& t, ChunkSpan span, int32_t role) {
  t.state = TRACK_NEEDS_DELTA;
  t.pos = span.pos;
  t.end = span.end;
  t.role = role;
}

// The tempo map is the first chunk; the lead and rhythm chunks are the first of their names.
// A lead or rhythm part on the first chunk is read from it; its notes are otherwise not read.
bool use_named_chunks(MidiParse& m, const ChunkSpan& first, const ChunkSpan* named,
                      const int32_t* named_chunk) {
  use_chunk(m.tracks[0], first, ROLE_NONE);
  const int32_t lead = named_chunk[NAMED_GUITAR] >= 0 ? NAMED_GUITAR : NAMED_T1_GEMS;
  const int32_t rhythm = named_chunk[NAMED_RHYTHM] >= 0 ? NAMED_RHYTHM : NAMED_BASS;
  const int32_t slot_of[2][2] = {{lead, ROLE_LEAD}, {rhythm, ROLE_RHYTHM}};
  for (const auto& [part, role] : slot_of) {
    if (named_chunk[part] == 0) m.tracks[0].role = role;
    else if (named_chunk[part] > 0) use_chunk(m.tracks[role], named[part], role);
  }
  return named_chunk[rhythm] >= 0;
}

// Finds the "MTrk" chunks after the header and sets up the tracks to read: the first three by
// position, or, when a chunk carries an instrument name, the chunks of the lead and rhythm
// names. Returns whether the file has a rhythm part.
bool find_tracks(MidiParse& m, size_t size) {
  if (size < 14) return false;
  uint64_t header_length = read_be32(m.data + 4);
  uint32_t track_count = read_be16(m.data + 10);
  m.division = int32_t(read_be16(m.data + 12));
  if (m.division == 0) m.division = DEFAULT_DIVISION;
  uint64_t pos = 8 + (header_length > 6 ? header_length : 6);
  ChunkSpan by_position[MIDI_TRACKS]{};
  ChunkSpan named[NAMED_PARTS]{};
  int32_t named_chunk[NAMED_PARTS] = {-1, -1, -1, -1};
  bool instruments_named = false;
  int32_t found = 0;
  for (uint32_t k = 0; k < track_count; k++) {
    if (pos + 8 > size || std::memcmp(m.data + pos, "MTrk", 4) != 0) break;
    uint64_t length = read_be32(m.data + pos + 4);
    const ChunkSpan span{size_t(pos + 8), size_t(pos + 8 + length < size ? pos + 8 + length : size)};
    pos = span.end;
    if (found < MIDI_TRACKS) by_position[found++] = span;
    const int32_t part = chunk_instrument(m, span);
    instruments_named |= part >= 0;
    if (part >= 0 && part < NAMED_PARTS && named_chunk[part] < 0) {
      named_chunk[part] = int32_t(k);
      named[part] = span;
    }
  }
  if (instruments_named) return use_named_chunks(m, by_position[0], named, named_chunk);
  for (int32_t k = 0; k < found; k++) use_chunk(m.tracks[k], by_position[k], k);
  return found == MIDI_TRACKS;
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
    const bool has_rhythm = find_tracks(m, size);
    if (session.rhythm_part && !has_rhythm) session.rhythm_part = 0;
    int32_t rhythm_part = session.rhythm_part;
    for (int32_t k = 0; k < MIDI_TRACKS; k++) {
      MidiTrack& t = m.tracks[k];
      if (t.role == ROLE_NONE ||
          track_is_read(t.role, difficulty_bit, rhythm_part, m.two_players, m.cooperative))
        continue;
      // The first chunk holds the tempo map, which every part needs.
      if (k == 0) t.role = ROLE_NONE;
      else t.state = TRACK_FINISHED;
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
