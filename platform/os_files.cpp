// The file calls on POSIX: open with O_NONBLOCK and fstat, fsync, rename.
#include "platform/os_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int32_t FILE_BLOCK = 2048;
}  // namespace

std::FILE* open_regular_file(const char* path) {
  // Without O_NONBLOCK the open of a named pipe waits for a writer that never comes; with it
  // the open returns at once and fstat tells what was opened before anything is read.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (!file) close(fd);
  return file;
}

bool sync_file(std::FILE* file) { return fsync(fileno(file)) == 0; }

bool replace_file(const char* temporary, const char* path) { return std::rename(temporary, path) == 0; }

bool write_in_place(const char* path, const void* source, int32_t byte_count) {
  int fd = open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info;
  bool written = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  const auto* bytes = static_cast<const unsigned char*>(source);
  for (int32_t done = 0; written && done < byte_count;) {
    int32_t block = byte_count - done < FILE_BLOCK ? byte_count - done : FILE_BLOCK;
    ssize_t wrote = pwrite(fd, bytes + done, static_cast<size_t>(block), done);
    if (wrote <= 0) written = false;
    else done += static_cast<int32_t>(wrote);
  }
  written = written && ftruncate(fd, byte_count) == 0 && fsync(fd) == 0;
  return close(fd) == 0 && written;
}
