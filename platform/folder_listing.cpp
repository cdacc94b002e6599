// Folder listing on POSIX: readdir, and a folder is an entry that opens as one.
#include "platform/folder_listing.h"

#include <dirent.h>

#include <cstdio>
#include <cstring>

namespace {
constexpr int ENTRY_PATH_SIZE = 1024;
}  // namespace

int list_folder(const char* path, int want, FolderRecord* records, int max, int* left_out) {
  DIR* dir = opendir(path);
  if (left_out) *left_out = 0;
  if (!dir) return 0;
  int kept = 0;
  char entry_path[ENTRY_PATH_SIZE];
  // With left_out given, the loop reads on past max so the surplus can be counted; without it, a
  // full array ends the walk.
  while (kept < max || left_out) {
    const dirent* d = readdir(dir);
    if (!d) break;
    const char* name = d->d_name;
    size_t length = std::strlen(name);
    // A 259-character name is the longest kept, leaving room for the terminating zero; longer ones
    // are not counted in left_out either.
    if (name[0] == '.' || length >= sizeof records->name) continue;
    int path_length = std::snprintf(entry_path, sizeof entry_path, "%s%s", path, name);
    bool is_folder = false;
    // A joined path that was cut short is never opened, so its entry passes as a file.
    if (path_length > 0 && path_length < static_cast<int>(sizeof entry_path)) {
      if (DIR* sub = opendir(entry_path)) {
        is_folder = true;
        closedir(sub);
      }
    }
    if (!(want & (is_folder ? LIST_FOLDERS : LIST_FILES))) continue;
    // Only reached with left_out non-null, by the loop condition.
    if (kept == max) {
      ++*left_out;
      continue;
    }
    records[kept].is_folder = is_folder ? 1 : 0;
    std::memcpy(records[kept].name, name, length + 1);
    ++kept;
  }
  closedir(dir);
  return kept;
}
