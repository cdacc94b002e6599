// The link's packets: their kinds, their byte layouts on the wire and their checksum.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

// The packets are sent as raw images of these records on a little-endian machine.
static_assert(std::endian::native == std::endian::little);

constexpr int SHORT_PACKET_SIZE = 64;
constexpr int SONG_MESSAGE_SIZE = 176;
constexpr int STATE_RING_SIZE = 256;
constexpr int STATE_RECORD_SIZE = 64;
constexpr int STATE_RING_RECORDS = 4;
constexpr int PLAYER_NAME_SIZE = 10;  // up to 9 characters and a zero
constexpr int MESSAGE_TEXT_SIZE = 64;

// Packet kinds, the 16-bit word at offset 2 of every packet.
enum PacketKind : uint16_t {
  PKT_IDLE = 0,
  PKT_HAVE_START = 1,
  PKT_SONG_OVER = 2,
  PKT_START = 1365,
  PKT_SONG_REQUEST = 1632,
  PKT_CLIENT_QUIT = 1636,
  PKT_STOP = 1637,
  PKT_STATE_RING = 1638,
  PKT_CLIENT_READY = 1911,
  PKT_SERVER_NOT_READY = 2183,
  PKT_SERVER_GO = 2184,
  PKT_CHOICE = 2456,
  PKT_CHOICE_ACK = 2457,
};

// Song message values.
constexpr uint8_t MESSAGE_STILL_CHOOSING = 0xFF;  // difficulty while the server is still choosing
constexpr uint8_t MESSAGE_SERVER_LEFT = 0xFF;     // cooperative when the server left the selection

#pragma pack(push, 1)
// Requests, plain replies and acknowledgements.
struct ShortPacket {
  uint16_t checksum;  // link_checksum of bytes 2..63
  uint16_t kind;
  char name[PLAYER_NAME_SIZE];  // the sender's player name
  uint8_t reserved[50];
};

// The server's choice and start messages.
struct SongMessage {
  uint16_t checksum;  // link_checksum of bytes 2..175
  uint16_t kind;      // PKT_CHOICE or PKT_START; PKT_CHOICE_ACK in the server's acknowledged copy
  int32_t phrase_seed;
  uint8_t reserved1[12];
  char title[MESSAGE_TEXT_SIZE];   // zero-terminated
  char artist[MESSAGE_TEXT_SIZE];  // zero-terminated
  uint8_t chart;        // 1, 2, 4 or 8 (EASY, MEDIUM, HARD, EXPERT chart); 0 none
  uint8_t three_key;    // 1 for the three-key special level
  uint8_t difficulty;   // 0..4, or MESSAGE_STILL_CHOOSING
  uint8_t cooperative;  // 1 Cooperative, 0 Guitar Battle, or MESSAGE_SERVER_LEFT
  char name[PLAYER_NAME_SIZE];  // the server's player name, written when the message is sent
  uint8_t reserved2[14];
};

// Four game-state records back to back; the first record's first two bytes carry the checksum
// of bytes 2..255 and its kind field is the ring's kind, PKT_STATE_RING.
struct StateRingPacket {
  uint8_t records[STATE_RING_RECORDS][STATE_RECORD_SIZE];
};
#pragma pack(pop)

static_assert(sizeof(ShortPacket) == SHORT_PACKET_SIZE);
static_assert(offsetof(ShortPacket, checksum) == 0);
static_assert(offsetof(ShortPacket, kind) == 2);
static_assert(offsetof(ShortPacket, name) == 4);
static_assert(offsetof(ShortPacket, reserved) == 14);

static_assert(sizeof(SongMessage) == SONG_MESSAGE_SIZE);
static_assert(offsetof(SongMessage, checksum) == 0);
static_assert(offsetof(SongMessage, kind) == 2);
static_assert(offsetof(SongMessage, phrase_seed) == 4);
static_assert(offsetof(SongMessage, reserved1) == 8);
static_assert(offsetof(SongMessage, title) == 20);
static_assert(offsetof(SongMessage, artist) == 84);
static_assert(offsetof(SongMessage, chart) == 148);
static_assert(offsetof(SongMessage, three_key) == 149);
static_assert(offsetof(SongMessage, difficulty) == 150);
static_assert(offsetof(SongMessage, cooperative) == 151);
static_assert(offsetof(SongMessage, name) == 152);
static_assert(offsetof(SongMessage, reserved2) == 162);

static_assert(sizeof(StateRingPacket) == STATE_RING_SIZE);
static_assert(offsetof(StateRingPacket, records[1]) == STATE_RECORD_SIZE);
static_assert(offsetof(StateRingPacket, records[3]) == 3 * STATE_RECORD_SIZE);

// The 16-bit sum over n bytes: each byte, XORed with 0x55 at even and 0xAA at odd positions,
// plus its position. A packet's checksum covers everything after its checksum field.
uint16_t link_checksum(const void* bytes, int32_t n);

// The 16-bit little-endian words at offsets 0 and 2 of any packet image.
uint16_t packet_checksum(const void* packet);
uint16_t packet_kind(const void* packet);
void set_packet_kind(void* packet, uint16_t kind);
// Writes the checksum of bytes 2..size-1 at offset 0.
void seal_packet(void* packet, int32_t size);
// True when the checksum at offset 0 matches bytes 2..size-1.
bool packet_sealed(const void* packet, int32_t size);

// True when every option byte of a received song message holds one of its values.
bool song_message_options_valid(const SongMessage& message);
// Terminates the message's texts within their fields.
void terminate_song_message(SongMessage& message);
