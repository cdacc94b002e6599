// Folder listing on Windows: FindFirstFile and FindNextFile over "<path>*".
#include "platform/folder_listing.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

// Walks one folder's entries, filters them by name and by the kinds in want, and copies up to max
// of them into the caller's records. The result is the number kept, so an unreadable folder looks
// like an empty one.
int list_folder(const char* path, int want, FolderRecord* records, int max, int* left_out) {
  if (left_out) *left_out = 0;
  char pattern[MAX_PATH];
  int length = std::snprintf(pattern, sizeof pattern, "%s*", path);
  // A cut pattern would search for something else, so it is refused.
  if (length <= 0 || length >= static_cast<int>(sizeof pattern)) return 0;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int kept = 0;
  do {
    const char* name = found.cFileName;
    size_t name_length = std::strlen(name);
    if (name[0] == '.' || name_length >= sizeof records->name) continue;
    bool is_folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!(want & (is_folder ? LIST_FOLDERS : LIST_FILES))) continue;
    // With left_out the walk goes on just to count the matching entries that did not fit.
    if (kept == max) {
      if (!left_out) break;
      ++*left_out;
      continue;
    }
    records[kept].is_folder = is_folder ? 1 : 0;
    std::memcpy(records[kept].name, name, name_length + 1);
    ++kept;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return kept;
}
