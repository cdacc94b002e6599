// The song loading worker: opens a song's tracks, decodes and mixes them, serves the effect
// requests, feeds the audio device and decides when and how the song ends.
#pragma once

#include "platform/os_threads.h"

// The thread function, created at start-up with a 1 MB stack. Serves one song per release
// of loader_start until session.worker_alive is 0.
DWORD song_worker(void* unused);
