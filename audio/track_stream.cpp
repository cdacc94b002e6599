// Track stream records, the decoder-side read/seek/close/tell and one pass of the disk reader.
#include "audio/track_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/os_threads.h"

// Track bytes move from disk through a two-half buffer to the decoder: priming loads the first
// block, stream_reader_pass adds later ones, and stream_read copies them out at position. The two
// threads meet in atomics: request decides who may touch buffer and file, filled tells how far
// loading has come, and half_start tells which block a half holds. stream_mode selects a direct
// copy or a copy through the halves, and seek and tell work only in STREAM_MEMORY. Datasources
// outside the handle range are handled as ordinary stdio files.
TrackStream track_streams[STREAM_COUNT];
SharedWord stream_mode{STREAM_MEMORY};
SharedWord reader_running{0};

namespace {

constexpr DWORD BUSY_WAIT_READ_MS = 5;    // the decoder rides out a block read in progress
constexpr DWORD BUSY_WAIT_CLOSE_MS = 15;  // closing waits for a block read to finish

// The stream behind a decoder datasource, or null for an ordinary file.
TrackStream* stream_of(void* source) {
  intptr_t value = reinterpret_cast<intptr_t>(source);
  // Handles are small integers carried in a pointer: 1640 gives track_streams[2], while 1641 is
  // already treated as a FILE*.
  if (value < STREAM_HANDLE_BASE || value >= STREAM_HANDLE_BASE + STREAM_HANDLE_COUNT) return nullptr;
  return &track_streams[value - STREAM_HANDLE_BASE];
}

// Reads up to bytes from file, repeating short reads until a read returns nothing.
int32_t read_fully(FILE* file, uint8_t* dst, int32_t bytes) {
  int32_t total = 0;
  while (total < bytes) {
    size_t got = std::fread(dst + total, 1, static_cast<size_t>(bytes - total), file);
    if (got == 0) break;
    total += static_cast<int32_t>(got);
  }
  return total;
}

// Takes the stream back from the disk reader: cancels a pending request, waits out a read.
void claim_from_reader(TrackStream& s) {
  // A failed exchange leaves the actual state in expected. Idle needs no work, but after BUSY the
  // loop must look again, because the reader may have put REFILL back and that request has to be
  // cancelled too.
  for (;;) {
    int32_t expected = REQUEST_REFILL;
    if (s.request.compare_exchange_strong(expected, REQUEST_IDLE)) return;
    if (expected != REQUEST_BUSY) return;
    Sleep(BUSY_WAIT_CLOSE_MS);
  }
}

int32_t close_stream(TrackStream& s) {
  // This comes first because the reader may be in the middle of a read into buffer; closing the
  // file or freeing the memory under it would break that read.
  claim_from_reader(s);
  int32_t result = 0;
  if (s.file) result = std::fclose(s.file);
  s.file = nullptr;
  s.half_start[0] = -1;
  s.half_start[1] = -1;
  std::free(s.buffer);
  s.buffer = nullptr;
  s.buffer_bytes = 0;
  s.length = 0;
  s.position = 0;
  s.filled = 0;
  return result;
}

// Copies up to bytes at position through the halves; stops where a half is not loaded.
int32_t copy_through_halves(TrackStream& s, uint8_t* dst, int32_t bytes) {
  int32_t copied = 0;
  while (bytes > 0) {
    int32_t position = s.position.load();
    int h = (position / STREAM_BLOCK) % 2;
    int32_t start = s.half_start[h].load(std::memory_order_acquire);
    // The label must match the block that position falls in. At position 600000 the block is 2, so
    // half 0 must start at 524288; within is then 75712 and at most 186432 bytes are copied before
    // the next half takes over.
    if (start < 0 || position < start || position - start >= STREAM_BLOCK) break;
    int32_t within = position - start;
    int32_t k = std::min(bytes, STREAM_BLOCK - within);
    std::memcpy(dst + copied, s.buffer + h * STREAM_BLOCK + within, static_cast<size_t>(k));
    copied += k;
    bytes -= k;
    s.position = position + k;
    // A half read to its end is handed back to the reader, after the copy is done.
    if (within + k == STREAM_BLOCK) s.half_start[h].store(-1, std::memory_order_release);
  }
  return copied;
}

int32_t read_stream(TrackStream& s, uint8_t* dst, int32_t wanted) {
  if (!s.buffer) return -1;
  int32_t total = 0;
  while (wanted > 0) {
    if (stream_mode.load() != STREAM_MEMORY) {
      // Only an idle request is raised, so a block read already marked BUSY keeps its state.
      int32_t idle = REQUEST_IDLE;
      s.request.compare_exchange_strong(idle, REQUEST_REFILL);
      // The sum is 64-bit because position plus a large wanted could overflow. Once filled reaches
      // length, no more data can come and waiting would be pointless.
      while (stream_mode.load() != STREAM_MEMORY &&
             s.filled.load(std::memory_order_acquire) < int64_t{s.position.load()} + wanted &&
             s.filled.load(std::memory_order_acquire) < s.length.load()) {
        Sleep(BUSY_WAIT_READ_MS);
        // After one sleep, waiting goes on only while a block is really being read; otherwise the
        // decoder gets what is loaded.
        if (s.request.load() != REQUEST_BUSY) break;
      }
    }
    int32_t position = s.position.load();
    int32_t c = std::min(wanted, s.filled.load(std::memory_order_acquire) - position);
    if (c < 1) break;
    int32_t copied = 0;
    if (stream_mode.load() != STREAM_STREAMING) {
      // Before streaming begins every loaded byte still sits at its own offset.
      c = std::min(c, s.buffer_bytes - position);
      if (c < 1) break;
      std::memcpy(dst + total, s.buffer + position, static_cast<size_t>(c));
      s.position = position + c;
      copied = c;
    } else {
      copied = copy_through_halves(s, dst + total, c);
    }
    // Without this exit, a half that is not loaded would make the loop spin with wanted unchanged.
    if (copied == 0) break;
    wanted -= copied;
    total += copied;
  }
  return total;
}

}  // namespace

void* stream_handle(int32_t index) {
  return reinterpret_cast<void*>(STREAM_HANDLE_BASE + index);
}

void reset_streams() {
  for (TrackStream& s : track_streams) {
    close_stream(s);
    s.request = REQUEST_IDLE;
  }
}

int32_t prime_stream(int32_t index, FILE* file, int32_t length) {
  if (!file) return -1;
  if (index < 0 || index >= STREAM_COUNT || length < 0) {
    std::fclose(file);
    return -1;
  }
  TrackStream& s = track_streams[index];
  close_stream(s);
  s.length = length;
  s.position = 0;
  s.buffer = static_cast<uint8_t*>(std::malloc(STREAM_BUFFER_BYTES));
  if (!s.buffer) {
    std::fclose(file);
    s.length = 0;
    return STREAM_MALLOC_FAIL;
  }
  s.buffer_bytes = STREAM_BUFFER_BYTES;
  int32_t first = std::min(length, STREAM_BLOCK);
  // From here close_stream closes the file, so the truncated path below needs no fclose of its
  // own.
  s.file = file;
  int32_t got = read_fully(file, s.buffer, first);
  s.half_start[0] = 0;
  // A free second half lets the reader's first block, at offset 262144, go straight in.
  s.half_start[1] = -1;
  s.filled.store(first, std::memory_order_release);
  if (got < first) {
    close_stream(s);
    return STREAM_TRUNCATED;
  }
  return STREAM_PRIMED;
}

int32_t load_stream_memory(int32_t index, const uint8_t* data, int32_t length) {
  if (index < 0 || index >= STREAM_COUNT || !data || length < 0) return -1;
  TrackStream& s = track_streams[index];
  close_stream(s);
  // At least one byte is requested, since malloc(0) may return null and an empty track would look
  // like an allocation failure.
  s.buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(std::max(length, 1))));
  if (!s.buffer) return STREAM_MALLOC_FAIL;
  std::memcpy(s.buffer, data, static_cast<size_t>(length));
  s.buffer_bytes = length;
  s.length = length;
  s.position = 0;
  s.filled.store(length, std::memory_order_release);
  return STREAM_PRIMED;
}

int32_t stream_read(void* dst, int32_t size, int32_t count, void* source) {
  if (!source) return -1;
  if (size < 1 || count < 1) return 0;
  int64_t wanted64 = static_cast<int64_t>(size) * count;
  // The cap is the largest whole number of items that fits in 32 bits: for size 4 it is
  // 2147483644.
  int32_t wanted = static_cast<int32_t>(std::min<int64_t>(wanted64, INT32_MAX / size * size));
  uint8_t* out = static_cast<uint8_t*>(dst);
  TrackStream* s = stream_of(source);
  int32_t bytes = s ? read_stream(*s, out, wanted) : read_fully(static_cast<FILE*>(source), out, wanted);
  // Only whole items count: 10 bytes of size 4 return 2, though position has moved past all 10.
  return bytes < 0 ? -1 : bytes / size;
}

int32_t stream_seek(void* source, int32_t offset, int32_t whence) {
  // The disk reader reads the file strictly in sequence and never repositions it, so a jump while
  // streaming would leave the halves and the file out of step with position.
  if (stream_mode.load() != STREAM_MEMORY || !source) return -1;
  TrackStream* s = stream_of(source);
  if (!s) return std::fseek(static_cast<FILE*>(source), offset, whence);
  int64_t target;
  switch (whence) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = static_cast<int64_t>(s->position.load()) + offset; break;
    case SEEK_END: target = static_cast<int64_t>(s->length.load()) + offset; break;
    default: return 0;
  }
  if (target < 0 || target >= s->length.load()) return -1;
  s->position = static_cast<int32_t>(target);
  return 0;
}

int32_t stream_close(void* source) {
  if (!source) return -1;
  TrackStream* s = stream_of(source);
  if (!s) return std::fclose(static_cast<FILE*>(source));
  return close_stream(*s);
}

int32_t stream_tell(void* source) {
  if (stream_mode.load() != STREAM_MEMORY || !source) return -1;
  TrackStream* s = stream_of(source);
  if (!s) return static_cast<int32_t>(std::ftell(static_cast<FILE*>(source)));
  return s->position.load();
}

void stream_reader_pass() {
  for (TrackStream& s : track_streams) {
    // Checked before each stream, so a shutdown waits for one block read at most, not a whole
    // pass.
    if (!reader_running.load()) return;
    int32_t expected = REQUEST_REFILL;
    if (!s.request.compare_exchange_strong(expected, REQUEST_BUSY, std::memory_order_acquire)) continue;
    if (!s.buffer || !s.file || s.buffer_bytes < STREAM_BUFFER_BYTES) {
      s.request.store(REQUEST_REFILL, std::memory_order_release);
      continue;
    }
    int32_t filled = s.filled.load();
    // The last block may be short: with length 600000 and filled 524288, n is 75712 and it goes
    // into half 0.
    int32_t n = std::min(s.length.load() - filled, STREAM_BLOCK);
    if (n <= 0) {
      s.request.store(REQUEST_IDLE, std::memory_order_release);  // end of file: nothing to read
      continue;
    }
    // The next block goes where the block rule puts it, once the decoder has freed that half.
    int h = (filled / STREAM_BLOCK) % 2;
    // This half still has unread bytes. The request stays pending, so a later pass tries again.
    if (s.half_start[h].load(std::memory_order_acquire) >= 0) {
      s.request.store(REQUEST_REFILL, std::memory_order_release);
      continue;
    }
    int32_t got = read_fully(s.file, s.buffer + h * STREAM_BLOCK, n);
    // The label is stored before filled, so a decoder that sees the new count also finds the half
    // marked. Request leaves BUSY last, because from then on close_stream may free the buffer.
    s.half_start[h].store(filled, std::memory_order_release);
    s.filled.store(filled + got, std::memory_order_release);
    s.request.store(REQUEST_IDLE, std::memory_order_release);
  }
}
