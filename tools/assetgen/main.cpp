// strumdeck-assetgen OUT_DIR: writes OUT_DIR/generated/*.cpp (the built-in catalogue as C++
// arrays), OUT_DIR/contact_sheet.png and the desktop icons OUT_DIR/icons/strumdeck-SIZE.png.
// Every run writes the same bytes.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/builtin_assets.h"
#include "tools/assetgen/contact_sheet.h"
#include "tools/assetgen/font.h"
#include "tools/assetgen/formats.h"
#include "tools/assetgen/mockups.h"
#include "tools/assetgen/pictures.h"
#include "tools/assetgen/silent_track.h"
#include "tools/assetgen/sounds.h"

static std::string generated_dir;
static std::vector<SheetItem> sheet;

static void check_size(const char* name, const Bytes& bytes, size_t expected) {
  if (bytes.size() != expected) {
    std::fprintf(stderr, "assetgen: %s is %zu bytes, the catalogue says %zu\n", name, bytes.size(), expected);
    std::exit(1);
  }
}

static void emit_array(const char* file, const char* what, const char* symbol, const char* size_name,
                       const Bytes& bytes) {
  std::string decl = std::string("const uint8_t ") + symbol + "[" + size_name + "]";
  write_file(generated_dir + "/" + file, array_source(std::string("Built-in ") + symbol + ": " + what, decl, bytes, false));
}

// index0_transparent: shown on the sheet as the game decodes it.
static Bytes emit_bmp(const char* file, const char* what, const char* symbol, const char* size_name,
                      size_t size, const Bytes& bmp, int zoom, bool index0_transparent = false) {
  check_size(symbol, bmp, size);
  emit_array(file, what, symbol, size_name, bmp);
  sheet.push_back({std::string(symbol) + ": " + what, {decode_bmp_image(bmp, index0_transparent)}, zoom});
  return bmp;
}

struct FrameGroup {
  const char* label;
  int first, count, zoom;
};

static std::vector<Canvas> emit_pack(const char* file, const char* what, const char* symbol,
                                     const char* size_name, size_t size, const std::vector<Canvas>& frames,
                                     const std::vector<FrameGroup>& groups) {
  Bytes pack = encode_spf1(frames);
  check_size(symbol, pack, size);
  emit_array(file, what, symbol, size_name, pack);
  std::vector<Canvas> decoded = decode_spf1_frames(pack);
  for (const FrameGroup& g : groups) {
    SheetItem item{std::string(symbol) + " " + g.label, {}, g.zoom};
    for (int i = g.first; i < g.first + g.count; ++i) item.images.push_back(decoded[i]);
    sheet.push_back(item);
  }
  return decoded;
}

static FontRows emit_font() {
  FontRows rows = rasterize_font();
  std::string s = "// Built-in text font: DejaVu Sans Mono rasterized by tools/assetgen (see assets/CREDITS;\n";
  s += "// regenerate, do not edit).\n#include \"assets/builtin_assets.h\"\n\n";
  s += "const int32_t font_cell_sizes[8][2] = {{64, 64}, {32, 32}, {16, 24}, {12, 16},\n";
  s += "                                       {16, 16}, {12, 24}, {15, 24}, {128, 192}};\n\n";
  s += "const uint16_t font_glyphs[FONT_GLYPH_COUNT][FONT_GLYPH_ROWS] = {\n";
  Canvas table = canvas_make(16 * 18, 14 * 18, {0, 0, 0, 0});
  for (int g = 0; g < 224; ++g) {
    s += "    {";
    char word[16];
    for (int r = 0; r < 16; ++r) {
      std::snprintf(word, sizeof word, "0x%04X%s", rows[g * 16 + r], r < 15 ? ", " : "");
      s += word;
      for (int x = 0; x < 16; ++x)
        if (rows[g * 16 + r] & (0x8000 >> x))
          table.at((g % 16) * 18 + 1 + x, (g / 16) * 18 + 1 + r) = rgb(0xFFFFFF);
    }
    s += "},  // " + std::to_string(g + 32) + "\n";
  }
  s += "};\n";
  write_file(generated_dir + "/font.cpp", s);
  sheet.push_back({"font_glyphs: codes 32..255", {table}, 2});
  return rows;
}

static void emit_icon() {
  Canvas icon = draw_window_icon();
  Bytes words;
  for (const Rgba& p : icon.px) {
    uint32_t c = pack_rgb(p);
    uint16_t v = 0x8000 | (((c >> 16) & 255) >> 3) | ((((c >> 8) & 255) >> 3) << 5) | (((c & 255) >> 3) << 10);
    words.push_back(v & 255);
    words.push_back(v >> 8);
  }
  std::string s = "// Window icon, 32 x 32 Pixel16 (written by tools/assetgen; regenerate, do not edit).\n";
  s += "#include \"assets/builtin_assets.h\"\n\nconst uint16_t window_icon_pixels[32 * 32] = {\n";
  for (size_t i = 0; i < words.size(); i += 2) {
    char word[12];
    std::snprintf(word, sizeof word, "0x%04X,", words[i] | words[i + 1] << 8);
    s += word;
    s += (i / 2) % 12 == 11 ? "\n" : "";
  }
  s += "\n};\n";
  write_file(generated_dir + "/window_icon.cpp", s);
  sheet.push_back({"window_icon_pixels", {icon}, 4});
}

// The installed programs' desktop icon: the emblem at the usual theme sizes, with alpha.
static void emit_desktop_icons(const std::string& out) {
  std::filesystem::create_directories(out + "/icons");
  Canvas art = draw_emblem_art();
  for (int size : {48, 128, 256}) {
    write_file(out + "/icons/strumdeck-" + std::to_string(size) + ".png", encode_png(resample(art, size, size), true));
  }
}

static void emit_samples() {
  std::vector<Bytes> samples = synthesize_samples();
  std::string s = "// Built-in effect samples, signed 8-bit mono, synthesized by tools/assetgen (regenerate,\n";
  s += "// do not edit).\n#include \"assets/builtin_assets.h\"\n\n";
  std::string table = "const BuiltinSample builtin_samples[BUILTIN_SAMPLE_COUNT] = {\n";
  for (int i = 0; i < SAMPLE_COUNT; ++i) {
    const SampleInfo& info = SAMPLE_TABLE[i];
    check_size(info.name, samples[i], static_cast<size_t>(info.length));
    std::string name = "effect_" + std::to_string(info.effect_index);
    std::string body = array_source("", "static const int8_t " + name + "[" + std::to_string(info.length) + "]",
                                    samples[i], true);
    body = body.substr(body.find("static const"));  // drop the per-array file header
    s += "// " + std::string(info.name) + ", played at " + std::to_string(info.play_rate) + " Hz.\n" + body + "\n";
    table += "    {" + std::to_string(info.effect_index) + ", " + name + ", " + std::to_string(info.length) + "},\n";
  }
  s += table + "};\n";
  write_file(generated_dir + "/samples.cpp", s);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: strumdeck-assetgen OUT_DIR\n");
    return 2;
  }
  std::string out = argv[1];
  generated_dir = out + "/generated";
  std::filesystem::create_directories(generated_dir);

  FontRows font = emit_font();
  emit_icon();
  Bytes emblem = emit_bmp("emblem.cpp", "emblem E", "emblem_bmp", "EMBLEM_BMP_SIZE", EMBLEM_BMP_SIZE,
           encode_bmp_indexed(draw_emblem(), 4, true, EMBLEM_BMP_SIZE), 2, true);
  Bytes crowd = emit_bmp("wide_w1.cpp", "crowd W1", "wide_bmp_w1", "WIDE_BMP_SIZE", WIDE_BMP_SIZE,
           encode_bmp_indexed(draw_crowd(0), 4, true, WIDE_BMP_SIZE), 2, true);
  emit_bmp("wide_w2.cpp", "crowd W2, arms up", "wide_bmp_w2", "WIDE_BMP_SIZE", WIDE_BMP_SIZE,
           encode_bmp_indexed(draw_crowd(1), 4, true, WIDE_BMP_SIZE), 2, true);
  std::vector<Bytes> necks;
  const char* n0[3] = {"neck_bmp_n0a", "neck_bmp_n0b", "neck_bmp_n0c"};
  const char* n1[3] = {"neck_bmp_n1a", "neck_bmp_n1b", "neck_bmp_n1c"};
  for (int f = 0; f < 3; ++f) {
    std::string file = std::string("neck_n0") + static_cast<char>('a' + f) + ".cpp";
    necks.push_back(emit_bmp(file.c_str(), "rosewood neck", n0[f], "NECK_BMP8_SIZE", NECK_BMP8_SIZE,
                             encode_bmp_indexed(draw_neck(0, f), 8, false, NECK_BMP8_SIZE), 2));
  }
  for (int f = 0; f < 3; ++f) {
    std::string file = std::string("neck_n1") + static_cast<char>('a' + f) + ".cpp";
    necks.push_back(emit_bmp(file.c_str(), "maple neck", n1[f], "NECK_BMP4_SIZE", NECK_BMP4_SIZE,
                             encode_bmp_indexed(draw_neck(1, f), 4, false, NECK_BMP4_SIZE), 2));
  }
  Bytes ebony = emit_bmp("neck_n2a.cpp", "ebony neck", "neck_bmp_n2a", "NECK_BMP24_SIZE", NECK_BMP24_SIZE,
           encode_bmp24(draw_neck(2, 0)), 2);
  emit_bmp("neck_n2b.cpp", "ebony neck, markers lit", "neck_bmp_n2b", "NECK_BMP24_SIZE", NECK_BMP24_SIZE,
           encode_bmp24(draw_neck(2, 2)), 2);
  emit_bmp("neck_n3.cpp", "steel neck", "neck_bmp_n3", "NECK_BMP4_SIZE", NECK_BMP4_SIZE,
           encode_bmp_indexed(draw_neck(3, 0), 4, false, NECK_BMP4_SIZE), 2);
  std::vector<Canvas> pack_a = emit_pack("frontend_pack_a.cpp", "logo, menu background, star, results plate", "frontend_pack_a",
            "FRONTEND_PACK_A_SIZE", FRONTEND_PACK_A_SIZE, draw_frontend_pack_a(),
            {{"0: logo", 0, 1, 2}, {"1: menu background", 1, 1, 2}, {"2: star", 2, 1, 2}, {"3: results plate", 3, 1, 2}});
  std::vector<Canvas> pack_b = emit_pack("frontend_pack_b.cpp", "title lighting rig, title stage", "frontend_pack_b",
            "FRONTEND_PACK_B_SIZE", FRONTEND_PACK_B_SIZE, draw_frontend_pack_b(),
            {{"0: title rig", 0, 1, 2}, {"1: title stage", 1, 1, 2}});
  const std::vector<FrameGroup> band{{"0-3: guitarist", 0, 4, 1}, {"4-7: drummer", 4, 4, 1}, {"8-11: bassist", 8, 4, 1}};
  std::vector<std::vector<Canvas>> bands;
  bands.push_back(emit_pack("note_pack_1.cpp", "band line-up 1 (guitar 0-3, drums 4-7, bass 8-11)", "note_pack_1",
            "NOTE_PACK_SIZE", NOTE_PACK_SIZE, draw_band_pack(0), band));
  bands.push_back(emit_pack("note_pack_2.cpp", "band line-up 2 (guitar 0-3, drums 4-7, bass 8-11)", "note_pack_2",
            "NOTE_PACK_SIZE", NOTE_PACK_SIZE, draw_band_pack(1), band));
  const char* themes[3] = {"club stage", "neon arena", "sunset festival"};
  const char* packs[3] = {"decoration_pack_d1", "decoration_pack_d2", "decoration_pack_d3"};
  std::vector<std::vector<Canvas>> decorations;
  for (int t = 0; t < 3; ++t) {
    std::string file = std::string("decoration_pack_d") + static_cast<char>('1' + t) + ".cpp";
    decorations.push_back(emit_pack(file.c_str(), themes[t], packs[t], "DECORATION_PACK_SIZE", DECORATION_PACK_SIZE,
              draw_decoration_pack(t),
              {{"0: back banner", 0, 1, 2}, {"1: top banner", 1, 1, 2}, {"2: lamps", 2, 1, 2},
               {"3: amp tile", 3, 1, 2}, {"4: floor", 4, 1, 2}, {"5: score panel", 5, 1, 2},
               {"6: meter dial", 6, 1, 2}, {"7-16: digits", 7, 10, 3}}));
  }
  emit_samples();
  Bytes silent = encode_silent_track(SILENT_TRACK_SIZE);
  emit_array("silent_track.cpp", "Silent Ogg Vorbis stream of three pages", "silent_track_ogg",
             "SILENT_TRACK_SIZE", silent);
  // Mock screens first: title, menu panel and one play frame per theme.
  std::vector<SheetItem> mocks;
  mocks.push_back({"mock: title screen", {mock_title_screen(pack_a, pack_b)}, 1});
  mocks.push_back({"mock: main menu panel", {mock_menu_screen(pack_a, decode_bmp_image(emblem, true), font)}, 1});
  const Canvas neck_images[3] = {decode_bmp_image(necks[0]), decode_bmp_image(necks[3]), decode_bmp_image(ebony)};
  const float neck_grey[3] = {128 * 9 / 16 / 255.0f, 176 * 9 / 16 / 255.0f, 176 * 9 / 16 / 255.0f};
  const float dial[3] = {72, 64, 64};
  for (int t = 0; t < 3; ++t) {
    PlayMockAssets a{bands[t % 2], decorations[t], decode_bmp_image(crowd, true), neck_images[t], neck_grey[t], dial[t]};
    mocks.push_back({std::string("mock: play screen, ") + themes[t], {mock_play_screen(a, font, t == 1 ? 3 : 0)}, 1});
  }
  sheet.insert(sheet.begin(), mocks.begin(), mocks.end());
  write_file(out + "/contact_sheet.png", render_contact_sheet(sheet, 1400));
  emit_desktop_icons(out);
  return 0;
}
