// SPF1 sprite packs: one palette of 256 Colour32 words and frames of one-byte indices.
#include <cstring>

#include "render/images.h"

// Turns one frame of an in-memory pack into a 32-bit texture. The loader checks the pack header,
// walks the frame headers to the wanted frame, expands its indices through the palette into the
// shared image_scratch and passes that to create_texture. A failed check gives the slot a blank
// texture instead, so a call ends in one create_texture either way. Each call writes over
// image_scratch.
ImageScratch image_scratch;

namespace {

constexpr size_t PALETTE_OFFSET = 8;
constexpr size_t FRAME_COUNT_OFFSET = 1032;
constexpr size_t FRAME_HEADER_BYTES = 8;
constexpr int BLANK_SIDE = 32;

uint32_t read_u32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void create_blank_texture(int slot) {
  std::memset(image_scratch.pixel16, 0, BLANK_SIDE * BLANK_SIDE * sizeof(Pixel16));
  create_texture(slot, BLANK_SIDE, BLANK_SIDE, image_scratch.pixel16, 16);
}

}  // namespace

void load_sprite_frame(int slot, const uint8_t* pack, size_t pack_length, int frame) {
  if (!pack || pack_length < SPRITE_PACK_HEADER_BYTES || std::memcmp(pack, "SPF1", 4) != 0 ||
      pack[4] != PALETTE_OFFSET || frame < 0 ||
      static_cast<uint32_t>(frame) >= read_u32(pack + FRAME_COUNT_OFFSET)) {
    create_blank_texture(slot);
    return;
  }
  // Frames lie back to back without a table: walk to the chosen one, checking each header
  // and pixel block against the end of the pack.
  size_t offset = SPRITE_PACK_HEADER_BYTES;
  // Held in 64 bits because the product of two 32-bit sizes can exceed 32: 65536 x 65536 would
  // wrap to 0 and pass the check.
  uint64_t width = 0;
  uint64_t height = 0;
  for (int i = 0;; ++i) {
    // offset never passes pack_length, so the unsigned difference cannot wrap.
    if (pack_length - offset < FRAME_HEADER_BYTES) {
      create_blank_texture(slot);
      return;
    }
    width = read_u32(pack + offset);
    height = read_u32(pack + offset + 4);
    offset += FRAME_HEADER_BYTES;
    if (width * height > pack_length - offset) {
      create_blank_texture(slot);
      return;
    }
    if (i == frame) break;
    offset += static_cast<size_t>(width * height);
  }
  // Skipped frames may be empty or large; only the chosen one must have pixels and fit
  // image_scratch.
  if (width < 1 || height < 1 || width * height > SPRITE_FRAME_MAX_PIXELS) {
    create_blank_texture(slot);
    return;
  }
  Colour32 palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = read_u32(pack + PALETTE_OFFSET + 4 * i);
  const uint8_t* indices = pack + offset;
  const size_t pixels = static_cast<size_t>(width * height);
  for (size_t i = 0; i < pixels; ++i) image_scratch.colour[i] = palette[indices[i]];
  create_texture(slot, static_cast<int>(width), static_cast<int>(height), image_scratch.colour,
                 32);
}
