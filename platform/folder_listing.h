// Folder listing for the song walk: the entries of one folder, folders told from files.
#pragma once
#include <cstdint>

constexpr int LISTING_NAME_SIZE = 260;

// list_folder's `want` bits.
constexpr int LIST_FOLDERS = 1;
constexpr int LIST_FILES = 2;

// One entry of a folder listing.
struct FolderRecord {
  uint8_t is_folder;  // 1 when the entry opens as a folder
  char name[LISTING_NAME_SIZE];
};
static_assert(sizeof(FolderRecord) == 261);

// Lists the entries of path (ending in a separator) into records, at most max of them, in the
// platform's order; want bit 0 keeps folders, bit 1 files; names starting with "." are never
// kept. Returns the number kept (0 when path does not open). When left_out is given, it gets
// the number of wanted entries beyond the first max.
int list_folder(const char* path, int want, FolderRecord* records, int max, int* left_out = nullptr);
