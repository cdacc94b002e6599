// Frames that repeat the last one, neither drawn nor presented again: the calls' record.
//
// Both backends hand each renderer call here first, and every call is recorded. While a frame's
// calls match the previous frame's, call by call and byte for byte, they are held instead of
// drawn; at the first one that differs the held calls are drawn, in order, and the frame goes on
// as usual. A frame that matched to its end is not presented. Texture uploads, device starts and
// frame reads draw what is held at once. Only the main thread draws.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

// Calls the recorded function with the argument bytes that follow its record header.
using ReplayCall = void (*)(const uint8_t* arguments);

// Records a call; true when the backend must not draw it now (it is held), false when it must.
bool hold_recorded_call(ReplayCall replay, const uint8_t* arguments, uint32_t bytes);
// At present_frame: true when the frame repeats the last one and is not to be presented; then
// its held calls are dropped. Once a second of repeats (50 frames), the frame is drawn and
// presented anyway, in case the window lost its pixels (an X server without a compositor drops
// the covered ones).
bool skip_repeated_present();
// Draws the held calls now: the frame is about to be read back.
void draw_held_calls();
// Draws the held calls; the textures change, so this frame cannot repeat into the next.
void note_texture_upload();
// Draws the held calls and forgets the previous frame: the device starts, ends or loses its
// textures, or a benchmark wants the next frame drawn and presented although it repeats.
void redraw_next_frame();

// A backend may keep an image of a frame as it stood before one of its calls, and draw that
// image in place of the calls before it in a later frame that repeats them. The OpenGL backend
// does so for the stage behind the neck, whose pixels cost Mesa's software renderer about half
// of a play frame.
constexpr size_t NO_FRAME_OFFSET = ~size_t{0};
struct FrameImageHooks {
  void (*replace_begin)();  // the held calls the image stands for follow: apply state, draw nothing
  void (*replace_end)();    // they are done: draw the image
};
void set_frame_image_hooks(FrameImageHooks hooks);
// Where the call being made (recorded now, or drawn from the held ones) stands in this frame's
// record; NO_FRAME_OFFSET when the frame is not recorded, so no image of it can be kept.
size_t frame_call_offset();
// The offset the image of this frame stands at (taken in it, or carried over from the frame it
// repeats), or NO_FRAME_OFFSET.
size_t frame_image_offset();
// The backend has just taken its image of this frame before the call at offset.
void note_frame_image(size_t offset);

namespace frame_repeat_detail {

template <typename T>
T load(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <auto FUNCTION>
struct RecordedCall;

template <typename... Args, void (*FUNCTION)(Args...)>
struct RecordedCall<FUNCTION> {
  static_assert((std::is_trivially_copyable_v<Args> && ...));
  static constexpr uint32_t BYTES = (0 + ... + sizeof(Args));
  static_assert(BYTES % 4 == 0, "records are compared in 4-byte words");

  // Where each argument starts in the packed bytes.
  static constexpr std::array<size_t, sizeof...(Args) + 1> OFFSETS = [] {
    const size_t sizes[] = {sizeof(Args)..., 0};
    std::array<size_t, sizeof...(Args) + 1> at{};
    for (size_t i = 0; i < sizeof...(Args); ++i) at[i + 1] = at[i] + sizes[i];
    return at;
  }();

  template <size_t... I>
  static void call([[maybe_unused]] const uint8_t* arguments, std::index_sequence<I...>) {
    FUNCTION(load<Args>(arguments + OFFSETS[I])...);
  }

  static void replay(const uint8_t* arguments) {
    call(arguments, std::index_sequence_for<Args...>{});
  }

  static bool hold(Args... args) {
    uint8_t bytes[BYTES + 1] = {};
    size_t at = 0;
    ((std::memcpy(bytes + at, &args, sizeof args), at += sizeof args), ...);
    return hold_recorded_call(&replay, bytes, BYTES);
  }
};

}  // namespace frame_repeat_detail

// The first line of a backend's drawing operation: if (hold_call<clear_screen>(colour)) return;
template <auto FUNCTION, typename... Args>
bool hold_call(Args... args) {
  return frame_repeat_detail::RecordedCall<FUNCTION>::hold(args...);
}
