// The procedurally drawn pictures of the built-in catalogue, at their catalogued sizes.
#pragma once
#include <vector>

#include "tools/assetgen/canvas.h"

Canvas draw_window_icon();               // 32 x 32, opaque
Canvas draw_emblem();                    // 128 x 128, transparent around the badge
Canvas draw_emblem_art();                // the emblem as drawn, 512 x 512 (desktop icons)
Canvas draw_crowd(int pose);             // 256 x 128, pose 0 (W1) or 1 (W2, arms up)
Canvas draw_neck(int style, int frame);  // 64 x 256; style 0..3, frame 0..2 (a, b, c)
std::vector<Canvas> draw_frontend_pack_a();   // logo, menu background, star, results plate
std::vector<Canvas> draw_frontend_pack_b();   // title banner strip, title stage strip
std::vector<Canvas> draw_band_pack(int lineup);  // 0 or 1: twelve 128 x 128 band frames
std::vector<Canvas> draw_decoration_pack(int theme);  // 0..2: the seventeen stage frames
