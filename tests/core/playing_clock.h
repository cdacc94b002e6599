// The frame clock's shared words as a song starts playing, and its tick semaphore, for tests
// that drive frame_clock_tick and song_time_from_audio themselves; undone when it goes.
#pragma once
#include "audio/mixer.h"
#include "core/frame_clock.h"
#include "core/play_sync.h"

struct PlayingClock {
  PlayingClock() {
    frame_tick = CreateSemaphore(0, 1);
    resync_period_ms = 2000;
    last_resync_block = -1;
    session.song_running = 1;
    session.paused = 0;
    session.play_ticks = 0;
    session.song_clock_ms = 0;  // the worker's start, as the device opens
    force_tick = 0;
    frame_flags = FRAME_WAITING;
    audio_position_ms = 0;
  }
  ~PlayingClock() {
    CloseHandle(frame_tick);
    frame_tick = nullptr;
    session.song_running = 0;
  }
  PlayingClock(const PlayingClock&) = delete;
  PlayingClock& operator=(const PlayingClock&) = delete;
};
