// The file calls whose behaviour differs between the systems: opening only regular files, and
// the steps of a save that must reach the disk whole.
#pragma once
#include <cstdint>
#include <cstdio>

// Opens path for binary reading when it names a regular file; null otherwise. A folder, a
// device or a named pipe is no file to read (a folder measures as an absurd length, a device
// never ends, a pipe's open or read waits for a writer), and the open itself never waits.
std::FILE* open_regular_file(const char* path);

// Sends what was written to the file (already flushed) on to the disk. True on success.
bool sync_file(std::FILE* file);

// Puts the file at temporary in place of path in one step, replacing any file there.
bool replace_file(const char* temporary, const char* path);

// Writes source over the existing regular file at path, for a folder where no temporary file
// can be made: from the start, then cut to byte_count and synced. The file never passes
// through empty, but a crash in the middle leaves it part old, part new. True when all went.
bool write_in_place(const char* path, const void* source, int32_t byte_count);
