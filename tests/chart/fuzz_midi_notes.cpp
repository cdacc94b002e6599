// libFuzzer entry for the MIDI note reader and the chart builder, built by scripts/fuzz.sh.
// The first byte picks the part, style and difficulty; the rest is the notes.mid image.
#include <cstring>

#include "chart/chart.h"
#include "chart/midi_reader.h"
#include "tests/chart/midi_shapes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  std::memset(charts, 0, sizeof charts);
  for (PlayerState& p : players) p.notes_total = 0;
  apply_fuzz_mode(mode);
  parse_midi_notes(data + 1, size - 1, MIDI_SCAN);
  parse_midi_notes(data + 1, size - 1, fuzz_mode_difficulty(mode));
  build_chart();
  if (chart_end_row < 0 || chart_end_row > CHART_LAST_ROW) __builtin_trap();
  if (tempo_mark_last < 0 || tempo_mark_last >= TEMPO_MARK_COUNT) __builtin_trap();
  if (charts[0].guard[0] | charts[0].guard[1] | charts[0].guard[2]) __builtin_trap();
  return 0;
}
