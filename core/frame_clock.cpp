// The frame clock's words and the song clock arithmetic; no SDL, so it is tested directly.
#include "core/frame_clock.h"

// Turns the audio position into song time, and song time into the chart rows to judge and to draw.
// song_time_from_audio keeps last_resync_block and session.song_clock_ms between calls, while
// play_timing and chart_position work from their arguments alone.
SharedWord frame_flags{FRAME_DRAWING};
int32_t last_resync_block = -1;
int32_t online_start_phase = 0;
SharedWord ticks_served{0};
SharedWord ticks_lost{0};

int64_t song_time_from_audio(int32_t position_ms, int32_t period_ms) {
  uint32_t position = static_cast<uint32_t>(position_ms);
  uint32_t period = static_cast<uint32_t>(period_ms);
  if (period == 0) return 0;
  int32_t block = static_cast<int32_t>(position / period);
  // At 4530 ms with a 2000 ms period, block 2 is new: the clock snaps to 520 and the result is
  // 4520. Later calls in that block leave the clock alone.
  if (block != last_resync_block) {
    last_resync_block = block;
    session.song_clock_ms = static_cast<int32_t>((position % period) / FRAME_INTERVAL_MS * FRAME_INTERVAL_MS);
  }
  return static_cast<int64_t>(block) * period + session.song_clock_ms.load();
}

PlayTiming play_timing(int64_t time_ms, int32_t speed_quarters, const TimingOffsets& offsets) {
  const int64_t chart_ms = time_ms - offsets.audio_ms - offsets.chart_delay_ms;
  const ChartPosition judged = chart_position(chart_ms, speed_quarters);
  const ChartPosition drawn = chart_position(chart_ms + offsets.video_ms, speed_quarters);
  return {judged, (drawn.row - judged.row) * 16 + drawn.frac - judged.frac};
}

ChartPosition chart_position(int64_t time_ms, int32_t speed_quarters) {
  // 1000 ms at speed 4 is 44100 units, masked to 44032: row 9, with 4342 units left, which is 15
  // sixteenths.
  int64_t units = time_ms * speed_quarters * 11025 / 1000;
  units &= ~static_cast<int64_t>(1023);
  int64_t row = units / 4410;
  int64_t frac = (units - row * 4410) * 16 / 4410;
  return {static_cast<int32_t>(row), static_cast<int32_t>(frac)};
}
