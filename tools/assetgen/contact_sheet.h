// The contact sheet: one PNG that shows every built-in picture and pack frame, labelled.
#pragma once
#include <string>
#include <vector>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/formats.h"

struct SheetItem {
  std::string label;
  std::vector<Canvas> images;  // shown side by side
  int zoom;                    // whole-pixel magnification
};

Bytes render_contact_sheet(const std::vector<SheetItem>& items, int width);
