// Paints the recorded fills and strips into an RGB image with a pixel-centre rule.
#include "tests/support/recorded_screen.h"

#include <algorithm>

#include "tests/render/draw/recording_renderer.h"

namespace {

struct Point {
  double x, y;
};

// Clips to the image, so shapes may reach past its sides. Red is the lowest byte of the colour,
// and the top byte is ignored.
void put(Capture& s, int x, int y, Colour32 c) {
  if (x < 0 || y < 0 || x >= s.width || y >= s.height) return;
  uint8_t* p = &s.rgb[(static_cast<size_t>(y) * s.width + x) * 3];
  p[0] = c & 0xFF;
  p[1] = (c >> 8) & 0xFF;
  p[2] = (c >> 16) & 0xFF;
}

// Twice the signed area of a, b, p: zero on the line through a and b, with opposite signs on its
// two sides.
double edge(Point a, Point b, Point p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

void fill_triangle(Capture& s, Point a, Point b, Point c, Colour32 colour) {
  const double area = edge(a, b, c);
  // A triangle without area covers nothing and would make the weights below divide by zero.
  if (area == 0) return;
  const int x0 = static_cast<int>(std::min({a.x, b.x, c.x}));
  const int x1 = static_cast<int>(std::max({a.x, b.x, c.x}));
  const int y0 = static_cast<int>(std::min({a.y, b.y, c.y}));
  const int y1 = static_cast<int>(std::max({a.y, b.y, c.y}));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const Point p{x + 0.5, y + 0.5};
      // Dividing by the signed area makes the weights positive inside for either winding, which
      // alternates along a strip.
      const double w0 = edge(b, c, p) / area, w1 = edge(c, a, p) / area, w2 = edge(a, b, p) / area;
      if (w0 >= 0 && w1 >= 0 && w2 >= 0) put(s, x, y, colour);
    }
  }
}

}  // namespace

Capture recorded_screen() {
  Capture s;
  s.width = VIRTUAL_WIDTH;
  s.height = VIRTUAL_HEIGHT;
  s.rgb.assign(static_cast<size_t>(s.width) * s.height * 3, 0);
  for (const Call& call : recording.calls) {
    if (call.op == Op::FILL_RECT && call.vertices.size() == 2) {
      // The second corner is exclusive, so rectangles that touch do not overlap.
      for (int y = call.vertices[0].y; y < call.vertices[1].y; ++y)
        for (int x = call.vertices[0].x; x < call.vertices[1].x; ++x) put(s, x, y, call.colour);
    }
    if (call.op != Op::STRIP || call.textured) continue;
    const std::vector<RecordedVertex>& v = call.vertices;
    // Each vertex from the third on closes a triangle with the two before it; four vertices give
    // two triangles.
    for (size_t k = 2; k < v.size(); ++k) {
      fill_triangle(s, {double(v[k - 2].x), double(v[k - 2].y)}, {double(v[k - 1].x), double(v[k - 1].y)},
                    {double(v[k].x), double(v[k].y)}, v[k - 2].colour);
    }
  }
  return s;
}
