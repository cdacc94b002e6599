// Track streams: block placement and timing, seek and tell by mode, closing during a block read.
#include "audio/track_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/os_threads.h"
#include "tests/support/temp_folder.h"

namespace {

// A byte read from the wrong place should show. The first term repeats every 256 bytes and the
// second every 65536, so the last one tells distant offsets apart: offset 0 gives 0 and offset
// 262144 gives 1.
uint8_t pattern_byte(int64_t i) { return static_cast<uint8_t>((i * 131 + (i >> 8) * 7 + (i >> 18)) & 0xFF); }

std::vector<uint8_t> pattern(int32_t length, int32_t from = 0) {
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  for (int32_t i = 0; i < length; ++i) bytes[static_cast<size_t>(i)] = pattern_byte(from + i);
  return bytes;
}

// Reads count bytes from stream 0 and checks they continue the pattern.
int32_t read_and_check(int32_t count) {
  std::vector<uint8_t> dst(static_cast<size_t>(count));
  // Taken before the read, because stream_read moves the position.
  int32_t from = track_streams[0].position.load();
  int32_t got = stream_read(dst.data(), 1, count, stream_handle(0));
  for (int32_t i = 0; i < got; ++i) {
    if (dst[static_cast<size_t>(i)] != pattern_byte(from + i)) {
      ADD_FAILURE() << "wrong byte at track offset " << from + i;
      // One report is enough, since a misplaced block would make nearly all later bytes wrong as
      // well.
      break;
    }
  }
  return got;
}

// Runs the reader's work by hand: a test calls stream_reader_pass where it wants a block to
// arrive, so it can check the state before and after without timing. Streams and mode are global
// and are reset on both sides of each test.
class TrackStreamTest : public ::testing::Test {
 protected:
  TempFolder folder;
  void SetUp() override {
    stream_mode = STREAM_MEMORY;
    reset_streams();
    reader_running = 1;  // the passes below run on this thread, without the reader thread
  }
  void TearDown() override {
    reset_streams();
    reader_running = 0;
    stream_mode = STREAM_MEMORY;
  }
  FILE* track_file(int32_t length) {
    std::string name = folder.file("track.ogg");
    EXPECT_TRUE(write_bytes(name, pattern(length)));
    return std::fopen(name.c_str(), "rb");
  }
  void prime(int32_t length) {
    FILE* f = track_file(length);
    ASSERT_NE(f, nullptr);
    // On success the stream holds the file, and the tests leave closing it to the stream
    // functions.
    ASSERT_EQ(prime_stream(0, f, length), STREAM_PRIMED);
  }
};

// The 100000 bytes fit into one block, so half 1 stays at -1, the mark of an empty half.
TEST_F(TrackStreamTest, ShortTrackIsLoadedByThePrimeAndNeverReadAgain) {
  prime(100000);
  TrackStream& s = track_streams[0];
  EXPECT_EQ(s.filled.load(), 100000);
  EXPECT_EQ(s.half_start[0].load(), 0);
  EXPECT_EQ(s.half_start[1].load(), -1);
  stream_mode = STREAM_STREAMING;
  // In streaming mode even a read that is served from the buffer posts a refill request.
  EXPECT_EQ(read_and_check(1000), 1000);
  EXPECT_EQ(s.request.load(), REQUEST_REFILL);
  stream_reader_pass();
  EXPECT_EQ(s.request.load(), REQUEST_IDLE);  // answered at once: nothing left to read
  EXPECT_EQ(s.half_start[1].load(), -1);
  // The file position has not moved since the prime, so the pass read nothing.
  EXPECT_EQ(std::ftell(s.file), 100000);
  // Asks for more than is left and gets the remaining 100000 - 1000 bytes.
  EXPECT_EQ(read_and_check(200000), 99000);
  EXPECT_EQ(read_and_check(10), 0);
}

// 600000 bytes make two full blocks and a shorter third. Even blocks belong in half 0 and odd ones
// in half 1, so block 2 can be loaded once block 0 has been read completely.
TEST_F(TrackStreamTest, BlocksAlternateBetweenTheHalvesAsTheDecoderFreesThem) {
  prime(600000);
  TrackStream& s = track_streams[0];
  EXPECT_EQ(s.filled.load(), STREAM_BLOCK);
  stream_mode = STREAM_STREAMING;
  EXPECT_EQ(read_and_check(1000), 1000);
  stream_reader_pass();  // block 1 goes into the free half 1
  EXPECT_EQ(s.half_start[0].load(), 0);
  EXPECT_EQ(s.half_start[1].load(), STREAM_BLOCK);
  EXPECT_EQ(s.filled.load(), 2 * STREAM_BLOCK);
  EXPECT_EQ(s.request.load(), REQUEST_IDLE);

  EXPECT_EQ(read_and_check(1000), 1000);
  stream_reader_pass();  // block 2 must wait: half 0 still holds unread bytes of block 0
  EXPECT_EQ(s.half_start[0].load(), 0);
  EXPECT_EQ(s.filled.load(), 2 * STREAM_BLOCK);
  // The request stays posted, so a later pass can answer it without another read.
  EXPECT_EQ(s.request.load(), REQUEST_REFILL);

  // Starts at 2000 and ends 10 bytes into block 1, so one read crosses from half 0 into half 1 and
  // frees the first.
  EXPECT_EQ(read_and_check(STREAM_BLOCK - 2000 + 10), STREAM_BLOCK - 2000 + 10);
  EXPECT_EQ(s.half_start[0].load(), -1);  // block 0 consumed
  stream_reader_pass();
  EXPECT_EQ(s.half_start[0].load(), 2 * STREAM_BLOCK);
  // The third block is cut to the track length, so the mark ends at 600000 and not at three
  // blocks.
  EXPECT_EQ(s.filled.load(), 600000);

  // Covers the rest of block 1 in half 1 and then wraps round to block 2 in half 0.
  EXPECT_EQ(read_and_check(600000), 600000 - STREAM_BLOCK - 10);
  EXPECT_EQ(s.half_start[1].load(), -1);
  EXPECT_EQ(read_and_check(100), 0);
  stream_reader_pass();
  EXPECT_EQ(s.request.load(), REQUEST_IDLE);
}

// A decoder that ran through block 0 before the reader came still gets block 1 next.
TEST_F(TrackStreamTest, UnderrunAtABlockBoundaryResumesWithTheNextBlock) {
  prime(600000);
  stream_mode = STREAM_STREAMING;
  // The read stops at the filled mark and returns less than was asked.
  EXPECT_EQ(read_and_check(STREAM_BLOCK + 100), STREAM_BLOCK);
  EXPECT_EQ(read_and_check(100), 0);
  stream_reader_pass();
  // Both halves are free here. The block still goes to half 1, since its number decides the place
  // and not the first free half.
  EXPECT_EQ(track_streams[0].half_start[1].load(), STREAM_BLOCK);
  EXPECT_EQ(read_and_check(STREAM_BLOCK), STREAM_BLOCK);
  stream_reader_pass();
  EXPECT_EQ(read_and_check(STREAM_BLOCK), 600000 - 2 * STREAM_BLOCK);
}

// In memory mode a target must lie from 0 to length - 1. The end itself is refused, so 0 from
// SEEK_END fails while -1 reaches 99999. A refused seek leaves the position alone, and an unknown
// whence such as 7 returns 0 without moving.
TEST_F(TrackStreamTest, SeekAndTellWorkOnlyInMemoryMode) {
  prime(100000);
  void* h = stream_handle(0);
  for (int32_t mode : {STREAM_OPENING, STREAM_STREAMING}) {
    stream_mode = mode;
    EXPECT_EQ(stream_seek(h, 10, SEEK_SET), -1);
    EXPECT_EQ(stream_tell(h), -1);
  }
  stream_mode = STREAM_MEMORY;
  struct Case {
    int32_t start, offset, whence, result, position;
  } cases[] = {
      {0, 10, SEEK_SET, 0, 10},        {10, 5, SEEK_CUR, 0, 15},       {15, -16, SEEK_CUR, -1, 15},
      {15, 0, SEEK_END, -1, 15},       {15, -1, SEEK_END, 0, 99999},   {0, 100000, SEEK_SET, -1, 0},
      {0, -1, SEEK_SET, -1, 0},        {20, 50, 7, 0, 20},
  };
  for (const Case& c : cases) {
    // Set directly, so that one case does not depend on the result of the case before.
    track_streams[0].position = c.start;
    EXPECT_EQ(stream_seek(h, c.offset, c.whence), c.result) << c.offset << " whence " << c.whence;
    EXPECT_EQ(stream_tell(h), c.position) << c.offset << " whence " << c.whence;
  }
  EXPECT_EQ(stream_seek(nullptr, 0, SEEK_SET), -1);
  EXPECT_EQ(stream_tell(nullptr), -1);
}

TEST_F(TrackStreamTest, OrdinaryFilesReadSeekAndTellThroughTheSameFunctions) {
  FILE* f = track_file(5000);
  ASSERT_NE(f, nullptr);
  uint8_t dst[400];
  // The result counts items, not bytes: 100 items of 4 fill the 400 bytes.
  EXPECT_EQ(stream_read(dst, 4, 100, f), 100);
  EXPECT_EQ(dst[399], pattern_byte(399));
  EXPECT_EQ(stream_seek(f, -2, SEEK_END), 0);
  EXPECT_EQ(stream_tell(f), 4998);
  EXPECT_EQ(stream_read(dst, 4, 100, f), 0);  // two bytes left: no whole item
  stream_mode = STREAM_STREAMING;
  // The mode governs ordinary files too, although this one could seek.
  EXPECT_EQ(stream_seek(f, 0, SEEK_SET), -1);
  EXPECT_EQ(stream_tell(f), -1);
  EXPECT_EQ(stream_close(f), 0);
}

TEST_F(TrackStreamTest, ReadAtTheFilledMarkReturnsNothingInMemoryMode) {
  prime(600000);
  EXPECT_EQ(read_and_check(STREAM_BLOCK + 5), STREAM_BLOCK);
  EXPECT_EQ(read_and_check(5), 0);
  EXPECT_EQ(track_streams[0].request.load(), REQUEST_IDLE);  // memory mode never asks the reader
}

TEST_F(TrackStreamTest, BadSourcesAndShortFilesAreRefused) {
  uint8_t dst[16];
  EXPECT_EQ(stream_read(dst, 1, 16, nullptr), -1);
  EXPECT_EQ(stream_read(dst, 1, 16, stream_handle(1)), -1);  // no buffer
  // A count of 0 is answered before the missing buffer is noticed, so it gives 0 and not -1.
  EXPECT_EQ(stream_read(dst, 1, 0, stream_handle(1)), 0);
  // The file is shorter than it claims: the first block arrives short.
  FILE* f = track_file(1000);
  ASSERT_NE(f, nullptr);
  // A failed prime has to leave the slot empty, with neither buffer nor file, as the next two
  // checks show.
  EXPECT_EQ(prime_stream(2, f, 300000), STREAM_TRUNCATED);
  EXPECT_EQ(track_streams[2].buffer, nullptr);
  EXPECT_EQ(track_streams[2].file, nullptr);
  FILE* g = track_file(1000);
  // Slots run from 0 to STREAM_COUNT - 1, so this is the first one outside.
  EXPECT_EQ(prime_stream(STREAM_COUNT, g, 1000), -1);
  EXPECT_EQ(prime_stream(0, nullptr, 1000), -1);
}

TEST_F(TrackStreamTest, MemoryStreamsHoldTheirWholeData) {
  std::vector<uint8_t> data = pattern(3752);
  ASSERT_EQ(load_stream_memory(1, data.data(), 3752), STREAM_PRIMED);
  void* h = stream_handle(1);
  uint8_t dst[4000];
  EXPECT_EQ(stream_read(dst, 1, 4000, h), 3752);
  EXPECT_EQ(std::memcmp(dst, data.data(), 3752), 0);
  EXPECT_EQ(stream_seek(h, 200, SEEK_SET), 0);
  // Ten items of 8 bytes, read from offset 200 after the seek.
  EXPECT_EQ(stream_read(dst, 8, 10, h), 10);
  EXPECT_EQ(dst[0], pattern_byte(200));
  EXPECT_EQ(stream_close(h), 0);
  EXPECT_EQ(track_streams[1].buffer, nullptr);
  EXPECT_EQ(track_streams[1].length.load(), 0);
}

// The reader thread blocks inside a block read on a pipe until the test writes the block.
TEST(TrackStreamReader, CloseWaitsForABlockReadInProgress) {
  TempFolder folder;
  std::string fifo = folder.file("track.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(start_stream_reader(), 0);
  std::atomic<int> release_rest{0};
  // Opening a pipe blocks until the other end is opened as well, so the writing side needs its own
  // thread.
  std::thread writer([&] {
    FILE* w = std::fopen(fifo.c_str(), "wb");
    ASSERT_NE(w, nullptr);
    std::vector<uint8_t> bytes = pattern(600000);
    // One block is enough for prime_stream to return. The next block is held back so that the
    // reader stays inside its read.
    std::fwrite(bytes.data(), 1, STREAM_BLOCK, w);
    std::fflush(w);
    while (!release_rest.load()) Sleep(5);
    std::fwrite(bytes.data() + STREAM_BLOCK, 1, STREAM_BLOCK, w);  // the block being read
    std::fclose(w);
  });
  FILE* r = std::fopen(fifo.c_str(), "rb");
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(prime_stream(0, r, 600000), STREAM_PRIMED);
  stream_mode = STREAM_STREAMING;
  EXPECT_EQ(read_and_check(100), 100);
  TrackStream& s = track_streams[0];
  // The read above posted the request. This gives the reader up to 400 * 5 ms = 2 s to take it and
  // become busy.
  for (int i = 0; i < 400 && s.request.load() != REQUEST_BUSY; ++i) Sleep(5);
  ASSERT_EQ(s.request.load(), REQUEST_BUSY);

  std::atomic<int> closed{0};
  // stream_close is expected to block here, so it runs on its own thread and leaves this one free
  // to release the data.
  std::thread closer([&] {
    EXPECT_EQ(stream_close(stream_handle(0)), 0);
    closed = 1;
  });
  // Gives a close that does not wait enough time to finish and be noticed.
  Sleep(100);
  EXPECT_EQ(closed.load(), 0);
  // Must come before the joins: the closer waits for the block read, which waits for these bytes.
  release_rest = 1;
  closer.join();
  writer.join();
  EXPECT_EQ(closed.load(), 1);
  EXPECT_EQ(s.buffer, nullptr);
  EXPECT_EQ(s.file, nullptr);
  EXPECT_EQ(s.request.load(), REQUEST_IDLE);
  stop_stream_reader();
  stream_mode = STREAM_MEMORY;
}

// A stop that comes before the new thread has run must still end it.
TEST(TrackStreamReader, StopRightAfterStartEndsTheThread) {
  // Whether the stop overtakes the new thread depends on scheduling, so the pair is repeated to
  // make that order likely.
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(start_stream_reader(), 0);
    stop_stream_reader();
    EXPECT_EQ(reader_running.load(), 0);
  }
}

}  // namespace
