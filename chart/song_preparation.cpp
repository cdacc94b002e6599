// The chosen song's preparation: the session's fields, its chart read from notes.mid, and its
// release to the song loading worker.
#include "chart/song_preparation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "chart/chart.h"
#include "chart/midi_reader.h"
#include "core/file_reading.h"
#include "core/play_sync.h"

char play_song_folder[SONG_FOLDER_SIZE];

int32_t prepare_song(const SongChoice& choice) {
  size_t length = choice.folder ? std::strlen(choice.folder) : 0;
  if (length == 0 || length >= SONG_FOLDER_SIZE) return -1;
  std::memcpy(play_song_folder, choice.folder, length + 1);
  int32_t difficulty = std::clamp(choice.difficulty, DIFFICULTY_EASY, DIFFICULTY_THREE_KEYS);
  session.rhythm_part = session.two_players ? 0 : (choice.rhythm_part == 1);
  session.speed_quarters = choice.speed_quarters == 3 ? 3 : 4;
  session.difficulty = difficulty;
  session.chart_delay_ms = choice.chart_delay_ms;
  session.three_key = difficulty == DIFFICULTY_THREE_KEYS;
  std::memset(static_cast<void*>(charts), 0, sizeof charts);
  chart_end_row = 0;
  for (PlayerState& p : players) p.notes_total = 0;

  char path[SONG_FOLDER_SIZE + 16];
  std::snprintf(path, sizeof path, "%snotes.mid", play_song_folder);
  WholeFile notes;
  if (load_midi_file(path, &notes) != 0) return -1;
  int32_t chart = choice.chart;
  if (chart == CHART_OF_LEVEL) {
    const int32_t part = session.rhythm_part.load();
    chart = chart_for_level(parse_midi_notes(notes.bytes, notes.length, MIDI_SCAN), part, difficulty);
    // The scan drops the rhythm part of a file without its track; the load does the same.
    session.rhythm_part = part;
  }
  parse_midi_notes(notes.bytes, notes.length, chart);
  release_whole_file(&notes);
  return players[0].notes_total.load() == 0 ? PREPARE_NO_NOTES : 0;
}

void start_song() {
  session.song_clock_ms = -20;
  session.play_state = PLAY_STATE_PLAYING;
  ReleaseSemaphore(loader_start, 1);
}
