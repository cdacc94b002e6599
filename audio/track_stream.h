// Track streams: 512 KB double buffers that a disk reader thread refills while the decoder reads them.
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/game_state.h"
#include "platform/os_threads.h"

// Streams 0..2 carry the three tracks, 3 is spare, and STEM_STREAM_FIRST on carry the band's
// extra stems (one each), so the largest song holds 12 buffers of 512 KB while it plays.
constexpr int STEM_STREAM_FIRST = 4;
constexpr int STEM_STREAM_COUNT = 9;
constexpr int STREAM_COUNT = STEM_STREAM_FIRST + STEM_STREAM_COUNT;
constexpr int32_t STREAM_BLOCK = 262144;                  // bytes per half
constexpr int32_t STREAM_BUFFER_BYTES = 2 * STREAM_BLOCK;  // both halves
constexpr intptr_t STREAM_HANDLE_BASE = 1638;             // datasource of stream i is 1638 + i
constexpr int STREAM_HANDLE_COUNT = STREAM_COUNT;         // every stream may be given to the decoder

constexpr int32_t STREAM_MEMORY = 0;     // the whole data is in the buffer, seeks allowed
constexpr int32_t STREAM_OPENING = 1;    // first block loaded, decoders opening, no seeking
constexpr int32_t STREAM_STREAMING = 2;  // the disk reader refills, no seeking

constexpr int32_t REQUEST_IDLE = 0;
constexpr int32_t REQUEST_REFILL = 1;  // the decoder side asks for the next block
constexpr int32_t REQUEST_BUSY = 2;    // the disk reader is reading a block for this stream

// Results of prime_stream and load_stream_memory.
constexpr int32_t STREAM_PRIMED = 0;
constexpr int32_t STREAM_MALLOC_FAIL = 1;
constexpr int32_t STREAM_TRUNCATED = 2;

// One track stream. Offset s of the track lives in half (s / STREAM_BLOCK) % 2 at byte
// s % STREAM_BLOCK. The disk reader touches buffer and file only while it holds the stream
// (request moved from REFILL to BUSY), so the worker may replace them whenever it does not.
struct TrackStream {
  SharedWord half_start[2];  // track offset held by each half, -1 free; reader fills a free half, worker frees it
  uint8_t* buffer;           // both halves, or the whole data of a memory stream; worker (main thread in prime_decoders)
  int32_t buffer_bytes;      // allocated size of buffer; as buffer
  SharedWord length;         // track size in bytes; worker thread
  SharedWord position;       // offset of the next byte the decoder reads; worker thread
  SharedWord filled;         // bytes loaded so far; worker when priming, reader afterwards
  SharedWord request;        // REQUEST_*: worker sets REFILL and cancels it, reader takes and ends BUSY
  FILE* file;                // the open track file or null; worker (main thread in prime_decoders)
};

extern TrackStream track_streams[STREAM_COUNT];
extern SharedWord stream_mode;     // STREAM_MEMORY/OPENING/STREAMING; written by the song loading worker, and by the main thread in prime_decoders between songs
extern SharedWord reader_running;  // 1 while the disk reader must run; start-up sets it, shutdown clears it

// The datasource the decoder gets for stream index (0..STREAM_COUNT - 1).
void* stream_handle(int32_t index);

// Empties every stream: waits out a block read in progress, closes its file and frees its buffer.
void reset_streams();

// Loads the first min(length, STREAM_BLOCK) bytes of file (length bytes long) into half 0.
// The stream owns file from here on: it is closed on failure and by stream_close.
// Returns STREAM_PRIMED, STREAM_MALLOC_FAIL, STREAM_TRUNCATED, or -1 for a bad index or length.
int32_t prime_stream(int32_t index, FILE* file, int32_t length);

// Makes a memory-mode stream whose whole file is a copy of data (length bytes).
// Returns STREAM_PRIMED, STREAM_MALLOC_FAIL, or -1 for a bad index or length.
int32_t load_stream_memory(int32_t index, const uint8_t* data, int32_t length);

// The decoder's file callbacks; source is an ordinary FILE* or a stream handle.
int32_t stream_read(void* dst, int32_t size, int32_t count, void* source);  // items read, or -1
int32_t stream_seek(void* source, int32_t offset, int32_t whence);          // 0, or -1
int32_t stream_close(void* source);                                        // 0, or fclose's result
int32_t stream_tell(void* source);                                         // position, or -1

// One pass of the disk reader over the streams: at most one block per stream.
void stream_reader_pass();

// Clears the streams and starts the disk reader thread (256 KB stack, a pass every
// 25 ms while streaming). Returns 0, or -1 when the thread cannot be created.
int32_t start_stream_reader();
// Clears reader_running and waits up to wait_ms (INFINITE: no limit) for the thread to end
// (shutdown). False when it is still running then.
bool stop_stream_reader(DWORD wait_ms = INFINITE);
