// File images the generator writes: Windows BMP, SPF1 sprite packs, PNG and C++ array sources.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/assetgen/canvas.h"

using Bytes = std::vector<uint8_t>;

// Indexed BMP (bits 4 or 8) with a palette made for this image; pixels under half alpha get
// index 0, whose colour is black when transparent_zero is set. The file is padded with zero
// bytes to file_size when that is larger than the image needs.
Bytes encode_bmp_indexed(const Canvas& img, int bits, bool transparent_zero, size_t file_size);
Bytes encode_bmp24(const Canvas& img);

// SPF1 pack: palette entry 0 transparent, 1..15 the grey ramp 0x11..0xFF, the rest chosen
// from the frames' colours.
Bytes encode_spf1(const std::vector<Canvas>& frames);

// Decoders used for the contact sheet, so that it shows the bytes that are compiled in.
// index0_transparent as the game decodes: 4-bit index 0 and 24-bit black become transparent.
Canvas decode_bmp_image(const Bytes& file, bool index0_transparent = false);
std::vector<Canvas> decode_spf1_frames(const Bytes& pack);

// PNG, 8 bits per channel: RGBA with the canvas's alpha, or opaque RGB.
Bytes encode_png(const Canvas& img, bool alpha);

// C++ source defining `declaration = { bytes }`, one file per asset.
std::string array_source(const std::string& what, const std::string& declaration,
                         const Bytes& bytes, bool is_signed);
void write_file(const std::string& path, const std::string& text);
void write_file(const std::string& path, const Bytes& bytes);
