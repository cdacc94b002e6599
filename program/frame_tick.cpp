// The frame clock's timer callback.
#include "program/frame_tick.h"

#include "audio/mixer.h"
#include "audio/song_tracks.h"
#include "core/frame_clock.h"
#include "core/play_sync.h"
#include "online/online_game.h"
#include "render/frame_script.h"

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
