// Whole-file reading for every loader: open and measure, or open, measure, allocate and read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/os_files.h"

// Opens path as open_regular_file does and measures it; null when it does not open or cannot
// be measured. The file is positioned at its start.
std::FILE* open_measured_file(const char* path, long* length);

// read_whole_file results; each loader prints its own messages for them.
constexpr int32_t WHOLE_FILE_READ = 0;
constexpr int32_t WHOLE_FILE_NO_OPEN = -1;
constexpr int32_t WHOLE_FILE_BAD_SIZE = 1;   // empty, unmeasurable, or above the caller's limit
constexpr int32_t WHOLE_FILE_NO_MEMORY = 2;
constexpr int32_t WHOLE_FILE_SHORT = 3;      // fewer bytes read than measured

struct WholeFile {
  uint8_t* bytes = nullptr;  // malloc'd; release with release_whole_file
  size_t length = 0;
};

// Reads a file of 1..limit bytes into memory. On any result but WHOLE_FILE_READ nothing stays
// allocated and *file is empty.
int32_t read_whole_file(const char* path, long limit, WholeFile* file);
void release_whole_file(WholeFile* file);
