// The disk reader thread: every 25 ms while streaming, one pass over the track streams.
#include "audio/track_stream.h"
#include "platform/os_threads.h"

namespace {

constexpr DWORD READER_STACK_BYTES = 262144;
constexpr DWORD READER_POLL_MS = 25;

HANDLE reader_thread = nullptr;

DWORD stream_reader_main(void*) {
  while (reader_running.load()) {
    Sleep(READER_POLL_MS);
    if (stream_mode.load() <= STREAM_OPENING) continue;
    stream_reader_pass();
  }
  // Nothing is in flight now; a pending request will never be answered.
  for (TrackStream& s : track_streams) {
    int32_t refill = REQUEST_REFILL;
    s.request.compare_exchange_strong(refill, REQUEST_IDLE);
  }
  return 0;
}

}  // namespace

int32_t start_stream_reader() {
  reset_streams();
  // Set before the thread exists, so a stop right after the start is never missed.
  reader_running = 1;
  reader_thread = CreateThread(READER_STACK_BYTES, stream_reader_main, nullptr);
  if (!reader_thread) {
    reader_running = 0;
    return -1;
  }
  return 0;
}

bool stop_stream_reader(DWORD wait_ms) {
  reader_running = 0;
  if (!reader_thread) return true;
  if (WaitForSingleObject(reader_thread, wait_ms) != WAIT_OBJECT_0) return false;
  CloseHandle(reader_thread);
  reader_thread = nullptr;
  return true;
}
