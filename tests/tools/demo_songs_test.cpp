// The generated demo songs as the game meets them: the folder scan, both charts at every
// difficulty, the three tracks decoded through the track streams, and guitar parts that sound
// on the chart's notes.
#include <gtest/gtest.h>
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "audio/stream_callbacks.h"
#include "audio/track_stream.h"
#include "chart/chart.h"
#include "chart/midi_reader.h"
#include "core/game_state.h"
#include "library/song_library.h"
#include "tests/chart/chart_test_support.h"
#include "tests/support/temp_folder.h"
#include "tests/support/track_decoding.h"

namespace {

constexpr int32_t RATE = 44100;
constexpr int32_t BOTH_PARTS_ALL_DIFFICULTIES = 0x0F0F;
constexpr int32_t DIFFICULTY_BITS[4] = {MIDI_EASY, MIDI_MEDIUM, MIDI_HARD, MIDI_EXPERT};
constexpr uint8_t EXPERT_BASE_NOTE = 96;
constexpr double ONSET_TOLERANCE_MS = 15;

struct DemoSong {
  const char* name;
  const char* pack_title;
  bool tempo_changes;  // its tempo marks change during the song
};
const DemoSong DEMO_SONGS[] = {
    {"First Light", "Strumdeck Demo Pack", true},
    {"Amber Waltz", "Strumdeck Demo Pack", true},
    {"Open Road Shuffle", "", false},
};

// The demo songs as the scan finds them in the generator's output, by name.
const std::map<std::string, SongEntry>& scanned_songs() {
  static std::map<std::string, SongEntry> songs = [] {
    std::snprintf(launch.songs_folder, sizeof launch.songs_folder, "%s/", STRUMDECK_DEMO_SONGS_DIR);
    scan_song_folder(nullptr);
    std::map<std::string, SongEntry> found;
    for (int i = 0; i < song_count; ++i) found[song_table[i].name] = song_table[i];
    return found;
  }();
  return songs;
}

std::string folder_of(const DemoSong& song) { return scanned_songs().at(song.name).folder; }

constexpr char BAND_SPLIT_NAME[] = "Open Road Shuffle (Band Split)";

TEST(DemoSongs, ScanFindsTheTwoPackSongsAndTheLooseOne) {
  ASSERT_EQ(scanned_songs().size(), std::size(DEMO_SONGS) + 1);  // and the band-split song
  for (const DemoSong& song : DEMO_SONGS) {
    ASSERT_EQ(scanned_songs().count(song.name), 1u) << song.name;
    const SongEntry& e = scanned_songs().at(song.name);
    EXPECT_STREQ(e.artist, "The Strumdeck Band");
    EXPECT_STREQ(e.pack_title, song.pack_title);
  }
}

std::vector<int16_t> decode_file(const std::string& path) {
  std::vector<int16_t> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  OggVorbis_File vf;
  if (ov_open(f, &vf, nullptr, 0) < 0) {
    std::fclose(f);
    return out;
  }
  while (decode_step(vf, out)) {
  }
  ov_clear(&vf);
  return out;
}

// The loose song in other games' layout: its song.ini keys, and stems in place of song.ogg,
// each as long as the guitar track.
TEST(DemoSongs, BandSplitSongHasItsKeysAndStems) {
  ASSERT_EQ(scanned_songs().count(BAND_SPLIT_NAME), 1u);
  const SongEntry& e = scanned_songs().at(BAND_SPLIT_NAME);
  EXPECT_STREQ(e.artist, "The Strumdeck Band");
  EXPECT_STREQ(e.pack_title, "");
  EXPECT_EQ(e.keys.preview_start_ms, 12000);
  EXPECT_EQ(e.keys.lead_difficulty, 3);
  EXPECT_EQ(e.keys.rhythm_difficulty, 2);
  const std::string folder = e.folder;
  EXPECT_FALSE(std::filesystem::exists(folder + "song.ogg"));
  const size_t guitar = decode_file(folder + "guitar.ogg").size();
  EXPECT_GT(guitar, size_t{RATE} * 2 * 20);
  for (const char* stem : {"drums.ogg", "bass.ogg", "keys.ogg"}) EXPECT_EQ(decode_file(folder + stem).size(), guitar) << stem;
}

struct PartChart {
  int32_t notes[4];        // notes_total, EASY .. EXPERT
  bool high_frets_easy;    // EASY uses fret 4 or 5
  bool chord_easy;         // EASY has a row with two heads
  bool chords_expert;      // EXPERT has a row with two heads
  bool sustains[4];        // each difficulty has a sustain body
  bool hold_heads_expert;  // the chart builder made hold heads at EXPERT
  int32_t end_row;         // last row of the EXPERT chart
};

PartChart read_part(const std::string& midi, bool rhythm) {
  PartChart part{};
  for (int d = 0; d < 4; ++d) {
    clear_chart_state();
    session.rhythm_part = rhythm ? 1 : 0;
    EXPECT_EQ(read_midi_notes(midi.c_str(), DIFFICULTY_BITS[d]), 0);
    EXPECT_EQ(session.rhythm_part.load(), rhythm ? 1 : 0);  // the file has the rhythm track
    part.notes[d] = players[0].notes_total.load();
    if (d == 3) part.end_row = chart_end_row.load();
    for (int32_t r = 0; r <= chart_end_row.load(); ++r) {
      int heads = 0;
      for (int f = 0; f < FRET_COUNT; ++f) {
        int32_t c = row_cell(charts[0].rows[r], f);
        heads += c == CELL_STRUM_HEAD;
        if (c == CELL_SUSTAIN) part.sustains[d] = true;
        if (d == 0 && f >= 3 && c != CELL_EMPTY) part.high_frets_easy = true;
      }
      if (heads >= 2 && d == 0) part.chord_easy = true;
      if (heads >= 2 && d == 3) part.chords_expert = true;
    }
    if (d == 3) {
      build_chart();
      for (int32_t r = 0; r < chart_end_row.load(); ++r) {
        for (int f = 0; f < FRET_COUNT; ++f) part.hold_heads_expert |= row_cell(charts[0].rows[r], f) == CELL_HOLD_HEAD;
      }
    }
  }
  return part;
}

TEST(DemoSongs, ChartsHoldBothPartsAtEveryDifficulty) {
  for (const DemoSong& song : DEMO_SONGS) {
    SCOPED_TRACE(song.name);
    std::string midi = folder_of(song) + "notes.mid";
    clear_chart_state();
    EXPECT_EQ(read_midi_notes(midi.c_str(), MIDI_SCAN), BOTH_PARTS_ALL_DIFFICULTIES);
    for (bool rhythm : {false, true}) {
      SCOPED_TRACE(rhythm ? "rhythm" : "lead");
      PartChart part = read_part(midi, rhythm);
      double seconds = part.end_row / 10.0 - 5;
      EXPECT_GE(part.notes[0], 30);  // EASY: something to play, but sparse
      EXPECT_LE(part.notes[0], seconds * 1.2);
      for (int d = 1; d < 3; ++d) EXPECT_GT(part.notes[d], part.notes[d - 1] * 1.2) << "difficulty " << d;
      EXPECT_GT(part.notes[3], part.notes[2]);
      EXPECT_LE(part.notes[3], seconds * 12);  // EXPERT dense, not a blur
      EXPECT_FALSE(part.high_frets_easy);
      EXPECT_FALSE(part.chord_easy);
      EXPECT_TRUE(part.chords_expert);
      for (int d = 0; d < 4; ++d) EXPECT_TRUE(part.sustains[d]) << "difficulty " << d;
      if (!rhythm) {
        EXPECT_TRUE(part.hold_heads_expert);
        EXPECT_EQ(tempo_mark_last > 0, song.tempo_changes);
      }
    }
  }
}

// guitar.ogg, song.ogg and rhythm.ogg of a song, decoded side by side through the stream slots
// the song worker gives them (0, 2, 1) with the disk reader refilling them.
struct DecodedSong {
  std::vector<int16_t> tracks[3];  // interleaved stereo
  int32_t rates[3], channels[3];
};

const DecodedSong& decoded(const DemoSong& song) {
  static std::map<std::string, DecodedSong> cache;
  auto found = cache.find(song.name);
  if (found != cache.end()) return found->second;
  DecodedSong& d = cache[song.name];
  const char* files[3] = {"guitar.ogg", "song.ogg", "rhythm.ogg"};
  const int32_t slots[3] = {0, 2, 1};
  stream_mode = STREAM_MEMORY;
  EXPECT_EQ(start_stream_reader(), 0);
  stream_mode = STREAM_OPENING;
  OggVorbis_File vf[3];
  bool going[3] = {};
  for (int t = 0; t < 3; ++t) {
    std::string path = folder_of(song) + files[t];
    FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    if (!f) continue;
    std::fseek(f, 0, SEEK_END);
    auto size = static_cast<int32_t>(std::ftell(f));
    std::fseek(f, 0, SEEK_SET);
    EXPECT_EQ(prime_stream(slots[t], f, size), STREAM_PRIMED);
    going[t] = ov_open_callbacks(stream_handle(slots[t]), &vf[t], nullptr, 0, stream_callbacks) == 0;
    EXPECT_TRUE(going[t]) << path;
    if (!going[t]) continue;
    d.rates[t] = static_cast<int32_t>(ov_info(&vf[t], -1)->rate);
    d.channels[t] = ov_info(&vf[t], -1)->channels;
  }
  bool opened[3] = {going[0], going[1], going[2]};
  stream_mode = STREAM_STREAMING;
  while (going[0] || going[1] || going[2]) {
    for (int t = 0; t < 3; ++t) {
      if (!going[t]) continue;
      wait_for_look_ahead(track_streams[slots[t]]);
      going[t] = decode_step(vf[t], d.tracks[t]);
    }
  }
  for (int t = 0; t < 3; ++t) {
    if (opened[t]) ov_clear(&vf[t]);
  }
  stop_stream_reader();
  stream_mode = STREAM_MEMORY;
  return d;
}

TEST(DemoSongs, TracksDecodeThroughTheStreamsAtOneLength) {
  for (const DemoSong& song : DEMO_SONGS) {
    SCOPED_TRACE(song.name);
    const DecodedSong& d = decoded(song);
    for (int t = 0; t < 3; ++t) {
      EXPECT_EQ(d.rates[t], RATE) << "track " << t + 1;
      EXPECT_EQ(d.channels[t], 2) << "track " << t + 1;
      // The song ends when its first track ends: all three end together.
      EXPECT_EQ(d.tracks[t].size(), d.tracks[0].size()) << "track " << t + 1;
    }
    double seconds = d.tracks[0].size() / 2.0 / RATE;
    EXPECT_GE(seconds, 60);
    EXPECT_LE(seconds, 120);
  }
}

// Note-on times in ms of one track's EXPERT notes (chords once), read independently of the
// game's reader: tempo map from track 0, running status, meta and system events.
std::vector<double> expert_note_times(const std::vector<uint8_t>& d, int track_index) {
  auto be = [&](size_t p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | d[p + i];
    return v;
  };
  const uint32_t division = be(12, 2);
  std::vector<std::pair<uint64_t, uint32_t>> tempos;  // tick, us per quarter
  std::vector<uint64_t> notes;
  size_t chunk = 8 + be(4, 4);
  for (int k = 0; k <= track_index && chunk + 8 <= d.size(); ++k) {
    size_t p = chunk + 8, end = p + be(chunk + 4, 4);
    chunk = end;
    uint64_t tick = 0;
    uint8_t status = 0;
    auto number = [&] {
      uint32_t v = 0;
      while (d[p] & 0x80) v = (v << 7) | (d[p++] & 0x7F);
      return (v << 7) | d[p++];
    };
    while (p < end) {
      tick += number();
      if (d[p] == 0xFF) {
        uint8_t type = d[p + 1];
        p += 2;
        uint32_t length = number();
        if (k == 0 && type == 0x51) tempos.push_back({tick, be(p, 3)});
        p += length;
        continue;
      }
      if (d[p] == 0xF0 || d[p] == 0xF7) {
        ++p;
        p += number();
        continue;
      }
      if (d[p] & 0x80) status = d[p++];
      int kind = status >> 4;
      if (kind == 0xC || kind == 0xD) {
        p += 1;
        continue;
      }
      if (k == track_index && kind == 0x9 && d[p + 1] > 0 && d[p] >= EXPERT_BASE_NOTE && d[p] < EXPERT_BASE_NOTE + 5 &&
          (notes.empty() || notes.back() != tick))
        notes.push_back(tick);
      p += 2;
    }
  }
  std::vector<double> times;
  for (uint64_t n : notes) {
    double ms = 0;
    uint64_t from = 0;
    uint32_t tempo = 500000;
    for (auto [at, us] : tempos) {
      if (at >= n) break;
      ms += tempo / 1000.0 * double(at - from) / division;
      from = at;
      tempo = us;
    }
    times.push_back(ms + tempo / 1000.0 * double(n - from) / division);
  }
  return times;
}

constexpr int64_t ONSET_WINDOW = RATE / 100;     // 10 ms
constexpr int64_t ONSET_REACH = RATE * 40 / 1000;  // searched 40 ms either side

// Running sums of the squared mono samples, after ONSET_REACH + ONSET_WINDOW frames of the
// silence that precedes every track in the game.
std::vector<double> energy_sums(const std::vector<int16_t>& pcm) {
  const size_t lead = ONSET_REACH + ONSET_WINDOW;
  std::vector<double> sum(lead + pcm.size() / 2 + 1, 0.0);
  for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
    double mono = (pcm[i] + pcm[i + 1]) / 65536.0;
    sum[lead + i / 2 + 1] = sum[lead + i / 2] + mono * mono;
  }
  return sum;
}

// The strongest rise of energy near expected_ms: the point where the 10 ms after it hold the
// most energy against the 10 ms before it. Returns the point in ms.
double onset_near(const std::vector<double>& energy_sum, double expected_ms, double floor) {
  const int64_t lead = ONSET_REACH + ONSET_WINDOW;
  const auto centre = lead + static_cast<int64_t>(expected_ms * RATE / 1000);
  const auto last = static_cast<int64_t>(energy_sum.size()) - 1;
  double best_ratio = -1;
  int64_t best = centre;
  for (int64_t n = centre - ONSET_REACH; n <= std::min(last - ONSET_WINDOW, centre + ONSET_REACH); n += 11) {
    double before = energy_sum[n] - energy_sum[n - ONSET_WINDOW], after = energy_sum[n + ONSET_WINDOW] - energy_sum[n];
    double ratio = after / (before + floor);
    if (ratio > best_ratio) best_ratio = ratio, best = n;
  }
  return (best - lead) * 1000.0 / RATE;
}

TEST(DemoSongs, GuitarPartsSoundOnTheirChartNotes) {
  for (const DemoSong& song : DEMO_SONGS) {
    const std::vector<uint8_t> midi = read_bytes(folder_of(song) + "notes.mid");
    const DecodedSong& d = decoded(song);
    const struct {
      const char* part;
      int midi_track;
      int decoded_track;
    } parts[] = {{"lead", 1, 0}, {"rhythm", 2, 2}};
    for (const auto& part : parts) {
      SCOPED_TRACE(std::string(song.name) + ", " + part.part);
      std::vector<double> times = expert_note_times(midi, part.midi_track);
      ASSERT_GT(times.size(), 100u);
      // The game's reader puts each of these notes where this reading expects it (its sums of
      // per-event times may land a hair before a row boundary).
      clear_chart_state();
      session.rhythm_part = part.midi_track == 2;
      ASSERT_EQ(read_midi_notes((folder_of(song) + "notes.mid").c_str(), MIDI_EXPERT), 0);
      for (double t : times) {
        uint16_t here = charts[0].rows[static_cast<int32_t>(t + CHART_LEAD_IN_MS) / CHART_ROW_MS];
        uint16_t before = charts[0].rows[static_cast<int32_t>(t + CHART_LEAD_IN_MS - 1) / CHART_ROW_MS];
        ASSERT_TRUE(here != 0 || before != 0) << "no note on the chart at " << t << " ms";
      }

      const std::vector<double> energy_sum = energy_sums(d.tracks[part.decoded_track]);
      const double floor = ONSET_WINDOW * 1e-8;  // a 10 ms window at -80 dB
      int late = 0;
      double worst = 0, worst_at = 0;
      for (double t : times) {
        double off = std::fabs(onset_near(energy_sum, t, floor) - t);
        if (off > ONSET_TOLERANCE_MS) ++late;
        if (off > worst) worst = off, worst_at = t;
      }
      EXPECT_EQ(late, 0) << "of " << times.size() << " notes; worst " << worst << " ms at " << worst_at << " ms";
    }
  }
}

}  // namespace
