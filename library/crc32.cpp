// CRC-32 through a 256-entry table built at first use.
#include "library/crc32.h"

#include <array>

namespace {

// Computes a CRC-32 one byte at a time, with a table that the first call builds and later calls
// share.
std::array<uint32_t, 256> make_table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    table[n] = c;
  }
  return table;
}

}  // namespace

uint32_t crc32_of(const uint8_t* bytes, size_t length) {
  static const std::array<uint32_t, 256> table = make_table();
  uint32_t crc = 0xFFFFFFFFu;
  // For each byte, the low eight bits pick the entry; empty input gives 0.
  for (size_t i = 0; i < length; ++i) crc = table[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
  return ~crc;
}
