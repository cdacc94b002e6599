// The frame clock callback and the song clock arithmetic; no SDL, so it is tested directly.
#include "core/frame_clock.h"

#include "audio/mixer.h"
#include "audio/song_tracks.h"
#include "core/play_sync.h"
#include "online/online_game.h"
#include "render/frame_script.h"

SharedWord frame_flags{FRAME_DRAWING};
int32_t last_resync_block = -1;
int32_t online_start_phase = 0;
SharedWord ticks_served{0};
SharedWord ticks_lost{0};

uint32_t frame_clock_tick(uint32_t) {
  if (session.link_started.load() && session.online.load() == 1 && !tracks_closing.load())
    net_tick(session.is_server.load());

  int32_t flags = frame_flags.load();
  if (flags & FRAME_ONLINE_WAIT) {
    ReleaseSemaphore(frame_tick, 1);
    return FRAME_INTERVAL_MS;
  }
  if (force_tick.load()) {
    force_tick = 0;
    ReleaseSemaphore(frame_tick, 1);
    return FRAME_INTERVAL_MS;
  }
  const bool playing = session.song_running.load() == 1 && session.paused.load() == 0;
  if (!(flags & FRAME_WAITING)) {
    if (playing) ticks_lost.fetch_add(1, std::memory_order_relaxed);
    return FRAME_INTERVAL_MS;
  }

  if (playing) {
    // Under a frame script the main thread counts the play ticks, one per frame.
    if (!frame_script_active()) session.play_ticks.fetch_add(1);
    // Unsigned, so the -20 before a song counts as huge and does not advance.
    int32_t seen = session.song_clock_ms.load();
    uint32_t clock = static_cast<uint32_t>(seen);
    uint32_t period = static_cast<uint32_t>(resync_period_ms.load());
    if (clock < period) {
      uint32_t next = clock + FRAME_INTERVAL_MS;
      // A snap the main thread stored meanwhile wins over this step.
      session.song_clock_ms.compare_exchange_strong(
          seen, static_cast<int32_t>(next < period ? next : period - FRAME_INTERVAL_MS));
    }
  }
  const bool released = ReleaseSemaphore(frame_tick, 1);
  if (playing) (released ? ticks_served : ticks_lost).fetch_add(1, std::memory_order_relaxed);
  return FRAME_INTERVAL_MS;
}

int64_t song_time_from_audio(int32_t position_ms, int32_t period_ms) {
  uint32_t position = static_cast<uint32_t>(position_ms);
  uint32_t period = static_cast<uint32_t>(period_ms);
  if (period == 0) return 0;
  int32_t block = static_cast<int32_t>(position / period);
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
  int64_t units = time_ms * speed_quarters * 11025 / 1000;
  units &= ~static_cast<int64_t>(1023);
  int64_t row = units / 4410;
  int64_t frac = (units - row * 4410) * 16 / 4410;
  return {static_cast<int32_t>(row), static_cast<int32_t>(frac)};
}
