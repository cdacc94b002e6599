// The file calls on Windows: the C run-time's files checked with _fstat, _commit, and
// MoveFileEx, since rename there refuses to replace an existing file.
#include "platform/os_files.h"

#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace {

bool is_regular(std::FILE* file) {
  struct _stat64 info;
  return _fstat64(_fileno(file), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
}

}  // namespace

std::FILE* open_regular_file(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file && !is_regular(file)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

bool sync_file(std::FILE* file) { return _commit(_fileno(file)) == 0; }

bool replace_file(const char* temporary, const char* path) {
  return MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool write_in_place(const char* path, const void* source, int32_t byte_count) {
  std::FILE* file = std::fopen(path, "r+b");
  if (!file) return false;
  bool written = is_regular(file) &&
                 std::fwrite(source, 1, static_cast<size_t>(byte_count), file) == static_cast<size_t>(byte_count) &&
                 std::fflush(file) == 0 && _chsize_s(_fileno(file), byte_count) == 0 && sync_file(file);
  return std::fclose(file) == 0 && written;
}
