// File images the generator writes: Windows BMP, SPF1 sprite packs, PNG and C++ array sources.
#include "tools/assetgen/formats.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

static void put16(Bytes& b, uint32_t v) {
  b.push_back(v & 255);
  b.push_back((v >> 8) & 255);
}

static void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

static uint32_t get32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

static void bmp_headers(Bytes& b, int w, int h, int bits, int colours, size_t pixel_bytes,
                        size_t file_size) {
  size_t offset = 54 + 4 * static_cast<size_t>(colours);
  b.push_back('B');
  b.push_back('M');
  put32(b, static_cast<uint32_t>(file_size));
  put32(b, 0);
  put32(b, static_cast<uint32_t>(offset));
  put32(b, 40);
  put32(b, w);
  put32(b, h);
  put16(b, 1);
  put16(b, bits);
  put32(b, 0);  // uncompressed
  put32(b, static_cast<uint32_t>(pixel_bytes));
  put32(b, 2835);  // 72 dots per inch
  put32(b, 2835);
  put32(b, colours);
  put32(b, 0);
}

Bytes encode_bmp_indexed(const Canvas& img, int bits, bool transparent_zero, size_t file_size) {
  int colours = 1 << bits;
  std::vector<uint32_t> palette;
  int first = 0;
  if (transparent_zero) {
    palette.push_back(0);
    first = 1;
  }
  for (uint32_t c : median_cut({&img}, colours - first)) palette.push_back(c);
  while (static_cast<int>(palette.size()) < colours) palette.push_back(0);
  size_t row_bytes = ((static_cast<size_t>(img.w) * bits + 31) / 32) * 4;
  size_t pixel_bytes = row_bytes * img.h;
  size_t needed = 54 + 4 * colours + pixel_bytes;
  if (file_size < needed) file_size = needed;
  Bytes b;
  bmp_headers(b, img.w, img.h, bits, colours, pixel_bytes, file_size);
  for (uint32_t c : palette) {
    b.push_back(c & 255);
    b.push_back((c >> 8) & 255);
    b.push_back((c >> 16) & 255);
    b.push_back(0);
  }
  for (int y = img.h - 1; y >= 0; --y) {
    Bytes row(row_bytes, 0);
    for (int x = 0; x < img.w; ++x) {
      const Rgba& p = img.at(x, y);
      int index = (transparent_zero && p.a < 0.5f) ? 0 : nearest_index(palette, first, p);
      if (bits == 8) {
        row[x] = static_cast<uint8_t>(index);
      } else {
        row[x / 2] |= static_cast<uint8_t>((x % 2 == 0) ? index << 4 : index);
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  b.resize(file_size, 0);
  return b;
}

Bytes encode_bmp24(const Canvas& img) {
  size_t row_bytes = ((static_cast<size_t>(img.w) * 24 + 31) / 32) * 4;
  Bytes b;
  bmp_headers(b, img.w, img.h, 24, 0, row_bytes * img.h, 54 + row_bytes * img.h);
  for (int y = img.h - 1; y >= 0; --y) {
    Bytes row(row_bytes, 0);
    for (int x = 0; x < img.w; ++x) {
      uint32_t c = pack_rgb(img.at(x, y));
      row[3 * x] = c & 255;
      row[3 * x + 1] = (c >> 8) & 255;
      row[3 * x + 2] = (c >> 16) & 255;
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

Bytes encode_spf1(const std::vector<Canvas>& frames) {
  std::vector<uint32_t> palette{0};
  for (uint32_t g = 1; g <= 15; ++g) palette.push_back(g * 0x111111);
  std::vector<const Canvas*> all;
  for (const Canvas& f : frames) all.push_back(&f);
  for (uint32_t c : median_cut(all, 240)) palette.push_back(c);
  while (palette.size() < 256) palette.push_back(0);
  Bytes b{'S', 'P', 'F', '1'};
  put32(b, 8);
  for (size_t i = 0; i < 256; ++i) {
    uint32_t c = palette[i];
    // Colour32 is 0xAABBGGRR: bytes R, G, B, A in memory; entry 0 stays fully transparent.
    b.push_back((c >> 16) & 255);
    b.push_back((c >> 8) & 255);
    b.push_back(c & 255);
    b.push_back(i == 0 ? 0 : 255);
  }
  put32(b, static_cast<uint32_t>(frames.size()));
  for (const Canvas& f : frames) {
    put32(b, f.w);
    put32(b, f.h);
    for (const Rgba& p : f.px) b.push_back(p.a < 0.5f ? 0 : static_cast<uint8_t>(nearest_index(palette, 1, p)));
  }
  return b;
}

static void malformed(const char* what) {
  std::fprintf(stderr, "assetgen: the %s just written does not decode\n", what);
  std::exit(1);
}

Canvas decode_bmp_image(const Bytes& f, bool index0_transparent) {
  if (f.size() < 54) malformed("bitmap");
  int w = static_cast<int>(get32(f, 18)), h = static_cast<int>(get32(f, 22));
  int bits = f[28] | f[29] << 8;
  uint32_t colours = get32(f, 46);
  if (colours == 0 && bits <= 8) colours = 1u << bits;
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096 || (bits != 4 && bits != 8 && bits != 24) || colours > 256)
    malformed("bitmap");
  size_t pixels = 54 + 4 * static_cast<size_t>(bits <= 8 ? colours : 0);
  size_t row_bytes = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
  if (pixels + row_bytes * h > f.size()) malformed("bitmap");
  Canvas c = canvas_make(w, h, {0, 0, 0, 1});
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = f.data() + pixels + row_bytes * (h - 1 - y);
    for (int x = 0; x < w; ++x) {
      uint32_t bgr;
      bool clear = false;
      if (bits == 24) {
        bgr = row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
        clear = index0_transparent && (bgr & 0xF8F8F8) == 0;
      } else {
        int index = bits == 8 ? row[x] : (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15);
        bgr = get32(f, 54 + 4 * index) & 0xFFFFFF;
        clear = index0_transparent && bits == 4 && index == 0;
      }
      c.at(x, y) = {(bgr >> 16 & 255) / 255.0f, (bgr >> 8 & 255) / 255.0f, (bgr & 255) / 255.0f,
                    clear ? 0.0f : 1.0f};
    }
  }
  return c;
}

std::vector<Canvas> decode_spf1_frames(const Bytes& p) {
  std::vector<Canvas> frames;
  if (p.size() < 1036) malformed("sprite pack");
  uint32_t n = get32(p, 1032);
  size_t at = 1036;
  for (uint32_t i = 0; i < n; ++i) {
    if (at + 8 > p.size()) malformed("sprite pack");
    int w = static_cast<int>(get32(p, at)), h = static_cast<int>(get32(p, at + 4));
    at += 8;
    if (w <= 0 || h <= 0 || w > 256 || h > 256 || at + static_cast<size_t>(w) * h > p.size())
      malformed("sprite pack");
    Canvas c = canvas_make(w, h, {0, 0, 0, 0});
    for (int k = 0; k < w * h; ++k) {
      const uint8_t* e = p.data() + 8 + 4 * p[at + k];
      c.px[k] = {e[0] / 255.0f, e[1] / 255.0f, e[2] / 255.0f, e[3] / 255.0f};
    }
    at += static_cast<size_t>(w) * h;
    frames.push_back(std::move(c));
  }
  return frames;
}

static void put_be32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back((v >> s) & 255);
}

static void png_chunk(Bytes& png, const char* type, const Bytes& data) {
  put_be32(png, static_cast<uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  put_be32(png, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

Bytes encode_png(const Canvas& c, bool alpha) {
  Bytes raw;
  for (int y = 0; y < c.h; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < c.w; ++x) {
      uint32_t v = pack_rgb(c.at(x, y));
      raw.push_back((v >> 16) & 255);
      raw.push_back((v >> 8) & 255);
      raw.push_back(v & 255);
      if (alpha) raw.push_back(static_cast<uint8_t>(std::lround(std::clamp(c.at(x, y).a, 0.0f, 1.0f) * 255)));
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
    std::fprintf(stderr, "assetgen: cannot compress a %d x %d PNG\n", c.w, c.h);
    std::exit(1);
  }
  packed.resize(packed_size);
  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  put_be32(header, static_cast<uint32_t>(c.w));
  put_be32(header, static_cast<uint32_t>(c.h));
  header.insert(header.end(), {8, static_cast<uint8_t>(alpha ? 6 : 2), 0, 0, 0});  // 8-bit RGBA or RGB
  png_chunk(png, "IHDR", header);
  png_chunk(png, "IDAT", packed);
  png_chunk(png, "IEND", {});
  return png;
}

std::string array_source(const std::string& what, const std::string& declaration,
                         const Bytes& bytes, bool is_signed) {
  std::string s = "// " + what + " (written by tools/assetgen; regenerate, do not edit).\n";
  s += "#include \"assets/builtin_assets.h\"\n\n";
  s += declaration + " = {\n";
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    int v = is_signed ? static_cast<int8_t>(bytes[i]) : bytes[i];
    line += std::to_string(v) + ",";
    if (line.size() > 96 || i + 1 == bytes.size()) {
      s += line + "\n";
      line.clear();
    }
  }
  s += "};\n";
  return s;
}

void write_file(const std::string& path, const std::string& text) {
  write_file(path, Bytes(text.begin(), text.end()));
}

void write_file(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}
