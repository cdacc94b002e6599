// The built-in 16 x 16 text font, rasterized from DejaVu Sans Mono at generation time.
#pragma once
#include <array>
#include <cstdint>

constexpr const char* MONO_FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr const char* BOLD_FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* CONDENSED_BOLD_FONT_FILE =
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";

// Rows of codes 32..255, row word bit 15 = leftmost column; codes 127..159 stay empty.
std::array<uint16_t, 224 * 16> rasterize_font();
