// Whole-file reading shared by the chart, image, song and save-file loaders.
#include "core/file_reading.h"

#include <cstdlib>

namespace {

// The file's length in bytes with the file back at its start, or -1.
long measure(std::FILE* file) {
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  // ftell gives -1 on failure, so the size test covers a failed seek and a failed tell alike.
  // Without the seek back, a later fread would start at the end and get nothing.
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) return -1;
  return size;
}

}  // namespace

// *length is written only on success, and the caller then has to close the file. An empty file
// passes here with length 0, while read_whole_file turns it down.
std::FILE* open_measured_file(const char* path, long* length) {
  std::FILE* file = open_regular_file(path);
  if (!file) return nullptr;
  long size = measure(file);
  if (size < 0) {
    std::fclose(file);
    return nullptr;
  }
  *length = size;
  return file;
}

// *file is overwritten without being freed, so a buffer it still holds must be released first.
int32_t read_whole_file(const char* path, long limit, WholeFile* file) {
  *file = WholeFile{};
  std::FILE* f = open_regular_file(path);
  if (!f) return WHOLE_FILE_NO_OPEN;
  long length = measure(f);
  if (length < 1 || length > limit) {
    std::fclose(f);
    return WHOLE_FILE_BAD_SIZE;
  }
  auto* bytes = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length)));
  if (!bytes) {
    std::fclose(f);
    return WHOLE_FILE_NO_MEMORY;
  }
  size_t got = std::fread(bytes, 1, static_cast<size_t>(length), f);
  std::fclose(f);
  if (got != static_cast<size_t>(length)) {
    std::free(bytes);
    return WHOLE_FILE_SHORT;
  }
  file->bytes = bytes;
  file->length = got;
  return WHOLE_FILE_READ;
}

void release_whole_file(WholeFile* file) {
  std::free(file->bytes);
  *file = WholeFile{};
}
