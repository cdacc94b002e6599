// The link checksum, what each packet's checksum covers, the fields at their wire offsets, and
// which song message options a client accepts.
#include <gtest/gtest.h>

#include <cstring>

#include "online/link_packets.h"

namespace {

// Works on packets held in local memory, with no socket or thread. The checksum tests pin the sum
// to totals worked out by hand, then seal buffers and flip single bits to find where coverage
// starts and stops. The layout test writes through struct members and reads the same memory back
// as bytes. The option tests pass song messages to the acceptance check and terminate one that was
// filled without any zero byte.
TEST(LinkChecksum, SumsPositionsAndMaskedBytes) {
  // Even positions are XORed with 0x55 and odd ones with 0xAA before adding: 52 + 200 + 54 = 306,
  // and the positions 0 + 1 + 2 bring it to 309.
  EXPECT_EQ(link_checksum("abc", 3), 309);
  EXPECT_EQ(link_checksum("", 0), 0);
  // 512 bytes of 0x55/0xAA mask to zero: only the positions count, 0 + 1 + ... + 511, mod 65536.
  uint8_t masked[512];
  for (int i = 0; i < 512; ++i) masked[i] = (i & 1) ? 0xAA : 0x55;
  // The positions add up to 130816, which wraps once past 16 bits to 65280.
  EXPECT_EQ(link_checksum(masked, 512), (511 * 512 / 2) % 65536);
}

TEST(LinkChecksum, CoversEverythingAfterTheChecksumField) {
  for (int size : {64, 176, 256}) {
    uint8_t packet[256 + 1] = {};  // one byte past the largest packet
    for (int i = 0; i < size; ++i) packet[i] = static_cast<uint8_t>(i * 7);
    seal_packet(packet, size);
    EXPECT_EQ(packet_checksum(packet), link_checksum(packet + 2, size - 2)) << size;
    EXPECT_TRUE(packet_sealed(packet, size)) << size;

    uint8_t last = packet[size - 1];
    // Flipping the lowest bit moves the sum by exactly one, so the change cannot cancel out modulo
    // 65536.
    packet[size - 1] ^= 1;
    EXPECT_FALSE(packet_sealed(packet, size)) << "the last byte of " << size << " is covered";
    // Restored so that the next check sees a single changed byte, the first one behind the
    // checksum.
    packet[size - 1] = last;
    packet[2] ^= 1;
    EXPECT_FALSE(packet_sealed(packet, size)) << "the kind of " << size << " is covered";
    packet[2] ^= 1;
    packet[size] = 0xEE;  // a byte past the packet is not
    EXPECT_TRUE(packet_sealed(packet, size)) << size;
  }
}

// Both pointers must come from the same object, so the packet is taken by reference; a copy would
// have another address.
template <typename Packet>
int offset_of(const Packet& packet, const void* field) {
  return static_cast<int>(static_cast<const uint8_t*>(field) - reinterpret_cast<const uint8_t*>(&packet));
}

TEST(LinkPackets, FieldsLieAtTheirWireOffsetsLittleEndian) {
  ShortPacket s{};
  s.checksum = 0x1234;
  s.kind = PKT_CLIENT_READY;
  // Nine letters and the terminator fill bytes 4 to 13, which is why reserved has to start at 14.
  std::strcpy(s.name, "Abcdefghi");
  const auto* sb = reinterpret_cast<const uint8_t*>(&s);
  EXPECT_EQ(sb[0], 0x34);
  EXPECT_EQ(sb[1], 0x12);
  EXPECT_EQ(sb[2], 1911 & 0xFF);
  EXPECT_EQ(sb[3], 1911 >> 8);
  EXPECT_EQ(std::memcmp(sb + 4, "Abcdefghi", 10), 0);
  EXPECT_EQ(offset_of(s, s.reserved), 14);

  SongMessage m{};
  m.kind = PKT_START;
  m.phrase_seed = 0x01020304;
  std::strcpy(m.title, "Title");
  std::strcpy(m.artist, "Artist");
  m.chart = 8;
  m.three_key = 1;
  m.difficulty = 3;
  m.cooperative = 1;
  std::strcpy(m.name, "Server");
  const auto* mb = reinterpret_cast<const uint8_t*>(&m);
  EXPECT_EQ(mb[2] | mb[3] << 8, 1365);
  EXPECT_EQ(mb[4], 0x04);
  EXPECT_EQ(mb[7], 0x01);
  EXPECT_STREQ(reinterpret_cast<const char*>(mb + 20), "Title");
  EXPECT_STREQ(reinterpret_cast<const char*>(mb + 84), "Artist");
  EXPECT_EQ(mb[148], 8);
  EXPECT_EQ(mb[149], 1);
  EXPECT_EQ(mb[150], 3);
  EXPECT_EQ(mb[151], 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(mb + 152), "Server");
  EXPECT_EQ(offset_of(m, m.reserved1), 8);
  EXPECT_EQ(offset_of(m, m.reserved2), 162);

  StateRingPacket r{};
  // The ring is four 64-byte records without a header of its own, so this byte lies at 2 * 64 + 5
  // = 133.
  r.records[2][5] = 0x77;
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&r)[2 * 64 + 5], 0x77);
  set_packet_kind(&r, PKT_STATE_RING);
  EXPECT_EQ(packet_kind(&r), 1638);
  EXPECT_EQ(r.records[0][2] | r.records[0][3] << 8, 1638) << "the ring's kind is its first record's";
}

TEST(SongMessageOptions, OnlyTheirValuesAreAccepted) {
  // Each rejected row breaks a single field: 3 sets two chart bits at once, and 16 is a single bit
  // but beyond the accepted charts.
  struct Case {
    uint8_t chart, three_key, difficulty, cooperative;
    bool valid;
  } cases[] = {
      {0, 0, 0xFF, 0, true},     // a choice still being made
      {8, 0, 3, 1, true},        // EXPERT, cooperative
      {2, 1, 4, 0, true},        // three keys on the MEDIUM chart, battle
      {0, 0, 0xFF, 0xFF, true},  // the server left the selection
      {3, 0, 3, 0, false},       // not one chart
      {16, 0, 3, 0, false},
      {8, 2, 3, 0, false},
      {8, 0, 5, 0, false},
      {8, 0, 3, 2, false},
  };
  for (const Case& c : cases) {
    SongMessage m{};
    m.chart = c.chart;
    m.three_key = c.three_key;
    m.difficulty = c.difficulty;
    m.cooperative = c.cooperative;
    EXPECT_EQ(song_message_options_valid(m), c.valid)
        << int(c.chart) << " " << int(c.three_key) << " " << int(c.difficulty) << " " << int(c.cooperative);
  }
}

TEST(SongMessageOptions, TextsAreTerminatedWithinTheirFields) {
  SongMessage m;
  // Leaves no terminator anywhere, so the lengths below can only come from the zero written into
  // each field's last byte.
  std::memset(&m, 'x', sizeof m);
  terminate_song_message(m);
  EXPECT_EQ(std::strlen(m.title), 63u);
  EXPECT_EQ(std::strlen(m.artist), 63u);
  EXPECT_EQ(strnlen(m.name, sizeof m.name), 9u);
}

}  // namespace
