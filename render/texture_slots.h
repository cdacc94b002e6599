// What both backends keep of a texture slot besides their own texture object: its recorded
// size, the slot-number check, and texel coordinates turned into normalised ones.
#pragma once
#include <cstdint>

#include "render/renderer.h"

struct SlotSize {
  int32_t width, height;
};

inline bool texture_slot_valid(int slot) { return slot >= 0 && slot < TEXTURE_SLOT_COUNT; }

struct TexelRectUv {
  float u0, v0, u1, v1;
};

// texel / recorded size; an empty slot has no size and maps every texel to 0.
inline float texel_ratio(int texel, int32_t size) {
  return size > 0 ? static_cast<float>(texel) / static_cast<float>(size) : 0.0f;
}

inline TexelRectUv texel_rect_uv(SlotSize size, int tu0, int tv0, int tu1, int tv1) {
  return {texel_ratio(tu0, size.width), texel_ratio(tv0, size.height), texel_ratio(tu1, size.width),
          texel_ratio(tv1, size.height)};
}
