// Test helpers: files that are not regular files (a named pipe, a folder, a device through a
// symbolic link), put where the game expects a file it reads.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <string>

enum class OddFile { NAMED_PIPE, FOLDER, DEVICE_LINK };

constexpr OddFile ODD_FILES[] = {OddFile::NAMED_PIPE, OddFile::FOLDER, OddFile::DEVICE_LINK};

inline const char* odd_file_name(OddFile kind) {
  switch (kind) {
    case OddFile::NAMED_PIPE: return "named pipe";
    case OddFile::FOLDER: return "folder";
    case OddFile::DEVICE_LINK: return "link to /dev/zero";
  }
  return "?";
}

// Makes path (which must not exist) that kind of file; false when it could not be made. The
// pipe never gets a writer, so an open that waits for one waits forever; /dev/zero never ends.
inline bool make_odd_file(const std::string& path, OddFile kind) {
  switch (kind) {
    case OddFile::NAMED_PIPE: return mkfifo(path.c_str(), 0644) == 0;
    case OddFile::FOLDER: return mkdir(path.c_str(), 0755) == 0;
    case OddFile::DEVICE_LINK: return symlink("/dev/zero", path.c_str()) == 0;
  }
  return false;
}
