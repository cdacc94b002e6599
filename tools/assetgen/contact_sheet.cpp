// The contact sheet: one PNG that shows every built-in picture and pack frame, labelled.
#include "tools/assetgen/contact_sheet.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tools/assetgen/font.h"

// Arranges labelled groups of pictures on shelves and returns the sheet as PNG bytes. The first
// pass only measures and records positions, because the canvas can be made only once the total
// height is known. The second pass reads those positions by item index and must advance by the
// same widths. paste flattens transparency, so the PNG needs no alpha channel.
constexpr int MARGIN = 16;
constexpr int LABEL_HEIGHT = 22;
constexpr int GAP = 6;

// Transparent pixels are shown over a grey checkerboard.
static void paste(Canvas& sheet, const Canvas& img, int ox, int oy, int zoom) {
  for (int y = 0; y < img.h * zoom; ++y) {
    for (int x = 0; x < img.w * zoom; ++x) {
      // The squares are 8 sheet pixels wide whatever the zoom.
      bool dark = ((x / 8) + (y / 8)) % 2 == 0;
      Rgba under = dark ? rgb(0x2A2A30) : rgb(0x3A3A42);
      Rgba p = img.at(x / zoom, y / zoom);
      if (ox + x < sheet.w && oy + y < sheet.h) sheet.at(ox + x, oy + y) = mix(under, {p.r, p.g, p.b, 1}, p.a);
    }
  }
}

Bytes render_contact_sheet(const std::vector<SheetItem>& items, int width) {
  // First pass lays the items out in shelves, second pass draws them.
  struct Place {
    int x, y;
  };
  std::vector<Place> places;
  int x = MARGIN, y = MARGIN + 40, shelf = 0;
  for (const SheetItem& it : items) {
    int w = 0, h = 0;
    for (const Canvas& c : it.images) {
      w += c.w * it.zoom + GAP;
      h = std::max(h, c.h * it.zoom);
    }
    // The last picture has no gap after it, and a long label can widen the item.
    w = std::max(w - GAP, static_cast<int>(measure_text_ft(BOLD_FONT_FILE, 13, it.label.c_str())));
    // An item too wide for the sheet stays on a fresh shelf instead of leaving an empty one above
    // it.
    if (x + w > width - MARGIN && x > MARGIN) {
      x = MARGIN;
      y += shelf + LABEL_HEIGHT + MARGIN;
      shelf = 0;
    }
    places.push_back({x, y});
    x += w + MARGIN * 2;
    shelf = std::max(shelf, h);
  }
  // The loop does not close the last shelf, so its height is added here.
  int height = y + shelf + LABEL_HEIGHT + MARGIN;
  Canvas sheet = canvas_make(width, height, rgb(0x141418));
  draw_text_ft(sheet, BOLD_FONT_FILE, 24, "Strumdeck built-in assets", MARGIN, MARGIN + 20, false,
               [](float, float) { return rgb(0xFFD040); });
  for (size_t i = 0; i < items.size(); ++i) {
    const SheetItem& it = items[i];
    draw_text_ft(sheet, BOLD_FONT_FILE, 13, it.label.c_str(), places[i].x, places[i].y + 14, false,
                 [](float, float) { return rgb(0xE0E0E8); });
    int px = places[i].x;
    for (const Canvas& c : it.images) {
      paste(sheet, c, px, places[i].y + LABEL_HEIGHT, it.zoom);
      px += c.w * it.zoom + GAP;
    }
  }
  return encode_png(sheet, false);
}
