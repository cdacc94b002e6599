// Storage of the hand-over semaphores and words between the main thread, the worker and the timer.
#include "core/play_sync.h"

HANDLE event_lock = nullptr;
HANDLE frame_tick = nullptr;
HANDLE loader_start = nullptr;
SharedWord force_tick{0};
SharedWord worker_wake{0};

void wake_song_worker() {
  worker_wake.fetch_add(1);
  WakeByAddressAll(&worker_wake);
}
