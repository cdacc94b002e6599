// Pictures for the texture slots: SPF1 sprite packs, the BMP subset, nearest-neighbour
// resampling, the optional bitmaps folder and the fixed front-end and play slot sets.
#pragma once
#include <cstddef>
#include <cstdint>

#include "render/renderer.h"

// One shared buffer (131072 bytes) in which each texture is built before create_texture.
constexpr int IMAGE_SCRATCH_BYTES = 131072;
union ImageScratch {
  Colour32 colour[IMAGE_SCRATCH_BYTES / 4];  // pack frames, at most 32768 pixels
  Pixel16 pixel16[IMAGE_SCRATCH_BYTES / 2];  // decoded bitmaps, at most 256 x 256
};
extern ImageScratch image_scratch;

constexpr int SPRITE_FRAME_MAX_PIXELS = IMAGE_SCRATCH_BYTES / 4;
constexpr size_t SPRITE_PACK_HEADER_BYTES = 1036;  // magic, header word, palette, frame count

// Creates texture slot from frame of an SPF1 pack of pack_length bytes. A bad pack, a frame
// outside it, or a frame that does not fit the pack or the scratch gives a transparent
// 32 x 32 texture.
void load_sprite_frame(int slot, const uint8_t* pack, size_t pack_length, int frame);

// decode_bmp results: 0 decoded, positive numbers say which check failed.
constexpr int BMP_OK = 0;
constexpr int BMP_BAD_HEADER = 1;      // too short, no "BM", not a 40-byte info header, compressed
constexpr int BMP_BAD_SIZE = 2;        // width or height not in 1..BMP_MAX_SIDE
constexpr int BMP_BAD_DEPTH = 3;       // not 1, 4, 8 or 24 bits
constexpr int BMP_BAD_PALETTE = 4;     // more than 256 colours, or the palette passes the end
constexpr int BMP_TRUNCATED = 5;       // the pixel rows pass the end of the file
constexpr int BMP_NO_ROOM = 6;         // width x height exceeds the output capacity
constexpr int BMP_MAX_SIDE = 32768;

struct BmpInfo {
  int width;
  int height;
  int bits;
  int palette_count;  // entries at offset 54
  size_t pixel_offset;
  size_t row_bytes;   // stored row length, padded to 4 bytes
};

// Checks the header, depth, palette, dimensions and length of a bitmap file image.
int read_bmp_info(const uint8_t* file, size_t file_length, BmpInfo* info);
// Decodes a bottom-up bitmap into width x height Pixel16 words, top row first, when it
// passes read_bmp_info and fits out_capacity words; out is untouched otherwise. 1 bit: set
// bits opaque grey 0xBDEF, clear bits transparent. With index0_transparent, 4-bit index 0 and
// 24-bit black are transparent.
int decode_bmp(const uint8_t* file, size_t file_length, Pixel16* out, size_t out_capacity,
               int index0_transparent, int* width, int* height);

// Nearest-neighbour scaling (enlarging or shrinking, each axis on its own); a shrunk axis
// keeps the first source pixel of each group. Nothing happens when a size is below 1.
void resample_nearest(const Pixel16* src, int src_width, int src_height, Pixel16* dst,
                      int dst_width, int dst_height);

// Images read from the bitmaps folder (null until a file decoded): 256 x 256 and 64 x 256.
constexpr int CUSTOM_BACKGROUND_SIZE = 256;
constexpr int NECK_WIDTH = 64;
constexpr int NECK_HEIGHT = 256;
extern Pixel16* custom_background;
extern Pixel16* custom_neck;

// Counters that choose images for the next song; main thread only.
extern int32_t neck_file_number;  // n of the next "neck<n>.bmp"
extern int32_t neck_style;        // built-in neck set 0..3, 4 = the custom neck
extern int32_t theme_index;       // decoration pack 0..2
extern int32_t note_pack_toggle;  // note pack 0 or 1

// "<program folder>bitmaps/background.bmp" into custom_background (start-up). A missing or
// bad file leaves the built-in picture.
void load_background_bitmap();
// The next of neck<n>.bmp, neck0.bmp, neck.bmp that decodes into custom_neck; successive
// calls cycle neck0, neck1, ... and start again after the first number that fails.
void load_neck_bitmap();

// Releases the slots (except the first time), then builds the font (slot 0) and slots 1-4;
// with_results_slot also builds slot 35 (play returned to the menus, video options).
void build_frontend_textures(int with_results_slot);
// Slots 1-34 for the next song (after release_all_textures), advancing the counters.
void build_play_textures();
