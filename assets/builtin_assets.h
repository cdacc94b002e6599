// The built-in catalogue: font, icon, bitmaps, sprite packs, effect samples and the silent track.
#pragma once
#include <cstdint>

constexpr int FONT_GLYPH_COUNT = 224;  // character codes 32..255
constexpr int FONT_GLYPH_ROWS = 16;
// Row words of each glyph, most significant bit = leftmost pixel.
extern const uint16_t font_glyphs[FONT_GLYPH_COUNT][FONT_GLYPH_ROWS];
// (width, height) of the eight text cell sizes.
extern const int32_t font_cell_sizes[8][2];

// 32 x 32 Pixel16 words (red mask 0x001F, green 0x03E0, blue 0x7C00).
extern const uint16_t window_icon_pixels[32 * 32];

// Windows BMP files.
constexpr int EMBLEM_BMP_SIZE = 8694;      // 128 x 128, 4 bits
constexpr int WIDE_BMP_SIZE = 16502;       // 256 x 128, 4 bits
constexpr int NECK_BMP8_SIZE = 17462;      // 64 x 256, 8 bits
constexpr int NECK_BMP4_SIZE = 8310;       // 64 x 256, 4 bits
constexpr int NECK_BMP24_SIZE = 49206;     // 64 x 256, 24 bits
extern const uint8_t emblem_bmp[EMBLEM_BMP_SIZE];
extern const uint8_t wide_bmp_w1[WIDE_BMP_SIZE];
extern const uint8_t wide_bmp_w2[WIDE_BMP_SIZE];
extern const uint8_t neck_bmp_n0a[NECK_BMP8_SIZE];
extern const uint8_t neck_bmp_n0b[NECK_BMP8_SIZE];
extern const uint8_t neck_bmp_n0c[NECK_BMP8_SIZE];
extern const uint8_t neck_bmp_n1a[NECK_BMP4_SIZE];
extern const uint8_t neck_bmp_n1b[NECK_BMP4_SIZE];
extern const uint8_t neck_bmp_n1c[NECK_BMP4_SIZE];
extern const uint8_t neck_bmp_n2a[NECK_BMP24_SIZE];
extern const uint8_t neck_bmp_n2b[NECK_BMP24_SIZE];
extern const uint8_t neck_bmp_n3[NECK_BMP4_SIZE];

// SPF1 sprite packs.
constexpr int FRONTEND_PACK_A_SIZE = 26668;   // 4 frames
constexpr int FRONTEND_PACK_B_SIZE = 13340;   // 2 frames
constexpr int NOTE_PACK_SIZE = 197740;        // 12 frames of 128 x 128
constexpr int DECORATION_PACK_SIZE = 58004;   // 17 frames
extern const uint8_t frontend_pack_a[FRONTEND_PACK_A_SIZE];
extern const uint8_t frontend_pack_b[FRONTEND_PACK_B_SIZE];
extern const uint8_t note_pack_1[NOTE_PACK_SIZE];
extern const uint8_t note_pack_2[NOTE_PACK_SIZE];
extern const uint8_t decoration_pack_d1[DECORATION_PACK_SIZE];
extern const uint8_t decoration_pack_d2[DECORATION_PACK_SIZE];
extern const uint8_t decoration_pack_d3[DECORATION_PACK_SIZE];

// Signed 8-bit mono effect samples, registered in the effect table at these indices.
struct BuiltinSample {
  int32_t effect_index;  // 0, 1, 2, 4, 5, 6, 7, 8, 9, 10
  const int8_t* data;
  int32_t size;          // bytes = sample frames
};
constexpr int BUILTIN_SAMPLE_COUNT = 10;
extern const BuiltinSample builtin_samples[BUILTIN_SAMPLE_COUNT];

// A short silent Ogg Vorbis stream of three Ogg pages that stands in for missing tracks.
constexpr int SILENT_TRACK_SIZE = 3752;
extern const uint8_t silent_track_ogg[SILENT_TRACK_SIZE];
