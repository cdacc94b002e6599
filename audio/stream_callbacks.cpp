// Adapters from the decoder's callback signatures to the track stream functions.
#include "audio/stream_callbacks.h"

#include <cerrno>
#include <climits>

#include "audio/track_stream.h"

namespace {

size_t read_callback(void* ptr, size_t size, size_t count, void* source) {
  if (size == 0 || size > INT32_MAX) return 0;
  if (count > INT32_MAX) count = INT32_MAX;
  // The decoder takes 0 with errno set as a read error and 0 with errno clear as the end.
  errno = 0;
  int32_t items = stream_read(ptr, static_cast<int32_t>(size), static_cast<int32_t>(count), source);
  if (items < 0) {
    errno = EBADF;
    return 0;
  }
  return static_cast<size_t>(items);
}

// The stream functions take the low 32 bits of the decoder's 64-bit offset.
int seek_callback(void* source, ogg_int64_t offset, int whence) {
  return stream_seek(source, static_cast<int32_t>(static_cast<uint32_t>(offset)), whence);
}

int close_callback(void* source) { return stream_close(source); }

long tell_callback(void* source) { return stream_tell(source); }

}  // namespace

const ov_callbacks stream_callbacks = {read_callback, seek_callback, close_callback, tell_callback};
