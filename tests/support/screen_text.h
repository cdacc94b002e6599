// Reading text of the menu size (16 x 24 cells) off a screen: each cell's pixels of one ink
// colour matched against the font's glyphs as the game's own text drawing lays them out.
#pragma once
#include <string>
#include <vector>

#include "tests/support/x_session.h"

class ScreenText {
 public:
  static constexpr int CELL_W = 16, CELL_H = 24;

  // Draws each glyph of the font (codes 33..255) once into a reference cell.
  ScreenText();

  // The characters of count cells from (x, y) on, as font codes (Latin-1 bytes): a cell
  // without ink is a space, any other the glyph its ink differs least from.
  std::string read(const Capture& s, int x, int y, Rgb ink, int count) const;
  // A line centred on the screen in ink with its top at y (advance 16), or "" when the row
  // holds no ink.
  std::string read_centred(const Capture& s, int y, Rgb ink) const;

 private:
  std::vector<bool> cell_ink(const Capture& s, int x, int y, Rgb ink) const;
  std::vector<std::vector<bool>> glyphs_;  // by code - 33; empty for a code without ink
};

// Latin-1 bytes as UTF-8, for comparing what was read with the text a test wrote.
std::string latin1_to_utf8(const std::string& text);
