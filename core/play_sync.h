// The semaphores that hand work between the main thread, the song loading worker and the timer.
#pragma once
#include "core/game_state.h"
#include "platform/os_threads.h"

extern HANDLE event_lock;    // held around every SDL event poll while a song is loaded (1, max 1)
extern HANDLE frame_tick;    // timer -> main thread, one play frame per release (0, max 1)
extern HANDLE loader_start;  // main thread -> worker, one release per song (0, max 1)

// 1: the next frame clock callback releases frame_tick whatever the frame flags say, then clears
// it. The worker sets it when a song's audio starts and after a song; the main thread at the end.
extern SharedWord force_tick;

// Bumped whenever the worker has something new to do: by the audio callback after it took a
// buffer, by the main thread after each play frame (which raises the requests, the pause and
// the end conditions) and at shutdown. The worker sleeps on it when the device queue is full.
extern SharedWord worker_wake;
void wake_song_worker();
