// The record of this frame's and the previous frame's renderer calls, and what is held of them.
#include "render/frame_repeat.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// A recorded call: its replay function, the argument byte count, then the arguments.
constexpr size_t HEADER_BYTES = sizeof(ReplayCall) + sizeof(uint32_t);
// Frames recording more than this are never repeats (a menu frame records about 300 KB).
constexpr size_t MAX_FRAME_BYTES = size_t{4} << 20;
// Repeated frames skipped in a row before one is drawn anyway: one second at 50 frames a second.
constexpr int MAX_SKIPPED_REPEATS = 49;

// One frame's calls. The buffer only grows, so that appending a call is two copies.
struct Recording {
  std::vector<uint8_t> buffer;
  size_t used = 0;

  uint8_t* append(size_t size) {
    if (used + size > buffer.size()) buffer.resize(std::max(2 * buffer.size(), used + size));
    uint8_t* at = buffer.data() + used;
    used += size;
    return at;
  }
};

struct FrameRecord {
  Recording previous, current;
  bool previous_valid = false;  // previous holds a whole frame that later frames may repeat
  bool current_valid = true;    // current holds every call of this frame so far
  bool holding = false;         // every call of this frame so far is held
  bool replaying = false;       // the held calls are being drawn
  int skipped_repeats = 0;
  size_t call_at = NO_FRAME_OFFSET;         // the record of the call being made
  size_t previous_image = NO_FRAME_OFFSET;  // where the backend's image of previous stands
  size_t current_image = NO_FRAME_OFFSET;   // the same for current
};

FrameRecord frames;
FrameImageHooks image_hooks{nullptr, nullptr};

// Records are short and made of 4-byte fields: a plain loop beats a library call.
bool same_bytes(const uint8_t* a, const uint8_t* b, size_t size) {
  uint32_t differ = 0;
  for (size_t i = 0; i < size; i += 4) {
    uint32_t x, y;
    std::memcpy(&x, a + i, 4);
    std::memcpy(&y, b + i, 4);
    differ |= x ^ y;
  }
  return differ == 0;
}

// Draws the held calls, the records of current before end, and holds nothing more this frame.
// They repeat the previous frame's, so its image stands for those before the image's offset.
void draw_held(size_t end) {
  FrameRecord& f = frames;
  if (!f.holding) return;
  f.holding = false;
  f.replaying = true;
  const size_t image = image_hooks.replace_begin && f.previous_image <= end ? f.previous_image
                                                                            : NO_FRAME_OFFSET;
  if (image != NO_FRAME_OFFSET) {
    f.current_image = image;
    image_hooks.replace_begin();
  }
  for (size_t at = 0; at < end;) {
    if (at == image) image_hooks.replace_end();
    f.call_at = at;
    const uint8_t* record = f.current.buffer.data() + at;
    ReplayCall replay;
    uint32_t bytes;
    std::memcpy(&replay, record, sizeof replay);
    std::memcpy(&bytes, record + sizeof replay, sizeof bytes);
    replay(record + HEADER_BYTES);
    at += HEADER_BYTES + bytes;
  }
  if (image == end) image_hooks.replace_end();
  f.replaying = false;
}

void draw_all_held() { draw_held(frames.current.used); }

}  // namespace

bool hold_recorded_call(ReplayCall replay, const uint8_t* arguments, uint32_t bytes) {
  FrameRecord& f = frames;
  if (f.replaying) return false;
  const size_t at = f.current.used;
  const size_t size = HEADER_BYTES + bytes;
  if (f.current_valid && at + size > MAX_FRAME_BYTES) {
    draw_all_held();
    f.current_valid = false;
    f.current_image = NO_FRAME_OFFSET;
  }
  f.call_at = f.current_valid ? at : NO_FRAME_OFFSET;
  if (!f.current_valid) return false;
  uint8_t* record = f.current.append(size);
  std::memcpy(record, &replay, sizeof replay);
  std::memcpy(record + sizeof replay, &bytes, sizeof bytes);
  std::memcpy(record + HEADER_BYTES, arguments, bytes);
  if (!f.holding) return false;
  if (f.previous.used >= at + size && same_bytes(f.previous.buffer.data() + at, record, size)) {
    return true;
  }
  draw_held(at);  // then this call, drawn by the backend
  f.call_at = at;
  return false;
}

bool skip_repeated_present() {
  FrameRecord& f = frames;
  const bool repeat = f.holding && f.current.used == f.previous.used &&
                      f.skipped_repeats < MAX_SKIPPED_REPEATS;
  if (repeat) {
    ++f.skipped_repeats;
    f.holding = false;
    f.current_image = f.previous_image;  // nothing was drawn over the image's pixels
  } else {
    draw_all_held();
    f.skipped_repeats = 0;
  }
  f.previous_valid = f.current_valid;
  if (f.current_valid) std::swap(f.previous, f.current);
  f.previous_image = f.current_valid ? f.current_image : NO_FRAME_OFFSET;
  f.current_image = NO_FRAME_OFFSET;
  f.current.used = 0;
  f.current_valid = true;
  f.holding = f.previous_valid;
  return repeat;
}

void draw_held_calls() { draw_all_held(); }

void note_texture_upload() {
  draw_all_held();
  frames.current_valid = false;
  frames.current_image = NO_FRAME_OFFSET;
}

void redraw_next_frame() {
  draw_all_held();
  frames.current_valid = false;
  frames.previous_valid = false;
  frames.current_image = NO_FRAME_OFFSET;
  frames.previous_image = NO_FRAME_OFFSET;
}

void set_frame_image_hooks(FrameImageHooks hooks) { image_hooks = hooks; }

size_t frame_call_offset() { return frames.current_valid ? frames.call_at : NO_FRAME_OFFSET; }

size_t frame_image_offset() { return frames.current_image; }

void note_frame_image(size_t offset) {
  if (frames.current_valid) frames.current_image = offset;
}
