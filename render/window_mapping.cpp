// The picture's rectangle in the window and the maps between the game's window and the real one.
#include "render/window_mapping.h"

#include <cmath>
#include <cstdint>

// Fits the game's window into the real one and converts rectangles and points between them.
// map_window computes the picture's rectangle once, and the other functions only read it from the
// mapping they are given. The starting value is an identity, so conversions have non-zero divisors
// before a window opens.
WindowMapping window_mapping = {640, 480, 640, 480, {0, 0, 640, 480}};

namespace {

// Rounds the quotient of two non-negative 64-bit values to the nearest integer.
int64_t divide_rounded(int64_t numerator, int64_t denominator) {
  return (2 * numerator + denominator) / (2 * denominator);
}

int map_x(const WindowMapping& m, int x) {
  return m.picture.x + static_cast<int>(std::lround(static_cast<double>(x) * m.picture.width / m.game_width));
}

int map_y(const WindowMapping& m, int y) {
  return m.picture.y + static_cast<int>(std::lround(static_cast<double>(y) * m.picture.height / m.game_height));
}

}  // namespace

WindowMapping map_window(int window_width, int window_height, int game_width, int game_height) {
  WindowMapping m{window_width, window_height, game_width, game_height, {0, 0, 0, 0}};
  if (window_width <= 0 || window_height <= 0 || game_width <= 0 || game_height <= 0) return m;
  // Width-bound when window_width / game_width <= window_height / game_height.
  const int64_t ww = window_width, wh = window_height, gw = game_width, gh = game_height;
  // Cross-multiplying compares the ratios without rounding, in 64 bits so the products fit. A 1000
  // x 800 window with a 720 x 480 game is width-bound: the height 666.67 rounds to 667, leaving 66
  // rows above and 67 below.
  if (ww * gh <= wh * gw) {
    m.picture.width = window_width;
    m.picture.height = static_cast<int>(divide_rounded(ww * gh, gw));
  } else {
    m.picture.height = window_height;
    m.picture.width = static_cast<int>(divide_rounded(wh * gw, gh));
  }
  m.picture.x = (window_width - m.picture.width) / 2;
  m.picture.y = (window_height - m.picture.height) / 2;
  return m;
}

bool mapping_is_identity(const WindowMapping& m) {
  // The window's own size is not compared: 641 x 480 still counts as identity for a 640 x 480
  // game.
  return m.picture.x == 0 && m.picture.y == 0 && m.picture.width == m.game_width &&
         m.picture.height == m.game_height;
}

PixelRect map_game_rect(const WindowMapping& m, PixelRect game) {
  if (m.game_width <= 0 || m.game_height <= 0) return game;
  const int x0 = map_x(m, game.x), y0 = map_y(m, game.y);
  // Sizes come from mapped edges: at picture width 1001, two 320-wide halves become 501 and 500,
  // not 501 twice.
  const int x1 = map_x(m, game.x + game.width), y1 = map_y(m, game.y + game.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

PointF game_to_window(const WindowMapping& m, PointF game) {
  return {m.picture.x + game.x * m.picture.width / m.game_width,
          m.picture.y + game.y * m.picture.height / m.game_height};
}

PointF window_to_game(const WindowMapping& m, PointF window) {
  // Nothing is clamped, so a point on the black bars gives coordinates outside the game's window.
  return {(window.x - m.picture.x) * m.game_width / m.picture.width,
          (window.y - m.picture.y) * m.game_height / m.picture.height};
}
