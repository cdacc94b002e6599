// libFuzzer entry for SPF1 sprite packs, built by scripts/fuzz.sh. Byte 0 less one is the
// frame asked for (-1..254); the rest is the pack.
#include "render/images.h"

namespace {

constexpr int SLOT = 9;
constexpr int BLANK_SIDE = 32;

struct Created {
  int calls;
  int width;
  int height;
  int bits;
};
Created created;

}  // namespace

// The renderer is not part of this program: this stand-in keeps what a frame handed it.
void create_texture(int slot, int width, int height, const void* pixels, int bits) {
  if (slot != SLOT || pixels != &image_scratch) __builtin_trap();
  created = {created.calls + 1, width, height, bits};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int frame = data[0] - 1;
  // libFuzzer's copy of the input ends where the pack ends, so a read past it is caught.
  const uint8_t* pack = data + 1;
  const size_t length = size - 1;
  created = {};
  load_sprite_frame(SLOT, pack, length, frame);
  if (created.calls != 1) __builtin_trap();
  if (created.bits == 16) {
    if (created.width != BLANK_SIDE || created.height != BLANK_SIDE) __builtin_trap();
    return 0;
  }
  // A frame: 32-bit, inside the scratch, and its indices inside the pack after the header.
  const size_t pixels = static_cast<size_t>(created.width) * static_cast<size_t>(created.height);
  if (created.bits != 32 || created.width < 1 || created.height < 1 || pixels > SPRITE_FRAME_MAX_PIXELS)
    __builtin_trap();
  if (pixels > length - SPRITE_PACK_HEADER_BYTES - 8 * static_cast<size_t>(frame + 1)) __builtin_trap();
  return 0;
}
