// Mock screens for the contact sheet: the main menu panel and a play frame composed from the
// built-in assets the way the game places them, so the set can be judged as a whole.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "tools/assetgen/canvas.h"

struct PlayMockAssets {
  std::vector<Canvas> band;        // a note pack's 12 frames
  std::vector<Canvas> decoration;  // a decoration pack's 17 frames
  Canvas crowd;                    // W1, index 0 transparent
  Canvas neck;                     // one 64 x 256 neck image
  float neck_brightness;           // vertex grey of the neck for its style (0..1)
  float dial_radius;               // needle reach across for the theme
};

using FontRows = std::array<uint16_t, 224 * 16>;

Canvas mock_menu_screen(const std::vector<Canvas>& pack_a, const Canvas& emblem, const FontRows& font);
// The title screen's opening: background, then the two pack B strips stacked across it.
Canvas mock_title_screen(const std::vector<Canvas>& pack_a, const std::vector<Canvas>& pack_b);
Canvas mock_play_screen(const PlayMockAssets& a, const FontRows& font, int band_frame);
