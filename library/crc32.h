// CRC-32 (reflected, polynomial 0xEDB88320) of the save files of our own: options and replays.
#pragma once
#include <cstddef>
#include <cstdint>

uint32_t crc32_of(const uint8_t* bytes, size_t length);
