// The silent track opens in the game's decoder, seeks to 200 ms and decodes to pure silence.
#include <gtest/gtest.h>
#include <tremor/ivorbisfile.h>

#include <cstdio>
#include <cstring>

#include "assets/builtin_assets.h"

namespace {

// A read cursor over bytes that the struct does not own. The callbacks keep at between 0 and size,
// which the subtraction in memory_read relies on.
struct MemoryFile {
  const uint8_t* data;
  long size, at;
};

size_t memory_read(void* out, size_t size, size_t count, void* source) {
  MemoryFile* f = static_cast<MemoryFile*>(source);
  // Without this, the remainder and the division below would divide by zero.
  if (size == 0) return 0;
  size_t want = size * count, left = static_cast<size_t>(f->size - f->at);
  // Near the end the read shrinks to whole items: with size 4 and 10 bytes left, want becomes 10 -
  // 2 = 8 and the result is 2 items.
  if (want > left) want = left - left % size;
  std::memcpy(out, f->data + f->at, want);
  f->at += static_cast<long>(want);
  return want / size;
}

int memory_seek(void* source, ogg_int64_t offset, int whence) {
  MemoryFile* f = static_cast<MemoryFile*>(source);
  // A whence other than SEEK_SET or SEEK_CUR counts from the end.
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->at : f->size;
  // A target equal to size is allowed, since the decoder may seek to the end to measure the file.
  // A refused seek leaves the position as it was.
  if (base + offset < 0 || base + offset > f->size) return -1;
  f->at = static_cast<long>(base + offset);
  return 0;
}

int memory_close(void*) { return 0; }
long memory_tell(void* source) { return static_cast<MemoryFile*>(source)->at; }

TEST(SilentTrack, OpensSeeksTo200msAndDecodesSilence) {
  MemoryFile file{silent_track_ogg, SILENT_TRACK_SIZE, 0};
  OggVorbis_File vf;
  ov_callbacks callbacks{memory_read, memory_seek, memory_close, memory_tell};
  ASSERT_EQ(ov_open_callbacks(&file, &vf, nullptr, 0, callbacks), 0);
  vorbis_info* info = ov_info(&vf, -1);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->rate, 44100);
  // Tremor counts time in milliseconds, so this puts the seek target inside the track.
  EXPECT_GT(ov_time_total(&vf, -1), 200);
  ASSERT_EQ(ov_time_seek(&vf, 200), 0);
  char buffer[4096];
  int section = 0;
  long bytes = 0, total = 0, loud = 0;
  // ov_read returns 0 at the end and a negative code on an error. Both end the loop, and the check
  // on bytes afterwards tells them apart.
  while ((bytes = ov_read(&vf, buffer, sizeof buffer, &section)) > 0) {
    const int16_t* samples = reinterpret_cast<const int16_t*>(buffer);
    for (long i = 0; i < bytes / 2; ++i) loud += samples[i] != 0;
    total += bytes;
  }
  EXPECT_EQ(bytes, 0);
  EXPECT_GT(total, 0) << "audio remains after the seek";
  EXPECT_EQ(loud, 0);
  ov_clear(&vf);
}

}  // namespace
