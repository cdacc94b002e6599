// The link checksum and the header words of a packet image.
#include "online/link_packets.h"

#include <cstring>

// Computes and checks the checksum that guards a packet, and reads, writes and validates its
// fields. A sender sets the kind and contents first and seals last, because the sum covers both.
// The receiver must check with the same size before it acts on the kind or texts.
uint16_t link_checksum(const void* bytes, int32_t n) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  uint16_t sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    uint8_t mask = (i & 1) ? 0xAA : 0x55;
    // Bytes 1 and 2 give 84 + 0 and 168 + 1, so 253; the sum wraps at 16 bits.
    sum = static_cast<uint16_t>(sum + i + (b[i] ^ mask));
  }
  return sum;
}

namespace {

uint16_t word_at(const void* packet, int offset) {
  uint16_t value;
  // Copying avoids an unaligned read from a plain byte buffer.
  std::memcpy(&value, static_cast<const uint8_t*>(packet) + offset, 2);
  return value;
}

void set_word_at(void* packet, int offset, uint16_t value) {
  std::memcpy(static_cast<uint8_t*>(packet) + offset, &value, 2);
}

}  // namespace

uint16_t packet_checksum(const void* packet) { return word_at(packet, 0); }
uint16_t packet_kind(const void* packet) { return word_at(packet, 2); }
void set_packet_kind(void* packet, uint16_t kind) { set_word_at(packet, 2, kind); }

void seal_packet(void* packet, int32_t size) {
  set_word_at(packet, 0, link_checksum(static_cast<const uint8_t*>(packet) + 2, size - 2));
}

bool packet_sealed(const void* packet, int32_t size) {
  return packet_checksum(packet) == link_checksum(static_cast<const uint8_t*>(packet) + 2, size - 2);
}

bool song_message_options_valid(const SongMessage& m) {
  // One chart at most: 3, which would combine two, is refused.
  bool chart = m.chart == 0 || m.chart == 1 || m.chart == 2 || m.chart == 4 || m.chart == 8;
  bool difficulty = m.difficulty <= 4 || m.difficulty == MESSAGE_STILL_CHOOSING;
  bool cooperative = m.cooperative <= 1 || m.cooperative == MESSAGE_SERVER_LEFT;
  return chart && m.three_key <= 1 && difficulty && cooperative;
}

void terminate_song_message(SongMessage& m) {
  m.title[MESSAGE_TEXT_SIZE - 1] = 0;
  m.artist[MESSAGE_TEXT_SIZE - 1] = 0;
  m.name[PLAYER_NAME_SIZE - 1] = 0;
}
