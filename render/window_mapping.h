// Where the game's own window (640 or 720 x 480) lands in the real window: the picture's
// rectangle, as large as fits with its shape kept and centred on black bars, and the maps of
// points and viewports between the two. Pure arithmetic; core sets the live mapping.
#pragma once

constexpr int GAME_WINDOW_HEIGHT = 480;

// A rectangle in window pixels, origin top left, y down.
struct PixelRect {
  int x, y, width, height;
};

struct WindowMapping {
  int window_width, window_height;  // the real window
  int game_width, game_height;      // the game's own window: 640 or 720 x 480
  PixelRect picture;                // where the game's window lands
};

// The mapping of a game window of game_width x game_height onto a window of window_width x
// window_height. The picture's scale is the larger that keeps both sides inside the window;
// its sides are rounded to whole pixels and it is centred (an odd spare pixel goes right or
// down). A window of the game's own size gives the identity.
WindowMapping map_window(int window_width, int window_height, int game_width, int game_height);

// True when the picture is the game's window pixel for pixel at the origin (1x).
bool mapping_is_identity(const WindowMapping& m);

// A rectangle of the game's window (set_viewport's arguments) in window pixels: its edges
// mapped and rounded to the nearest pixel, so that rectangles sharing an edge stay joined.
PixelRect map_game_rect(const WindowMapping& m, PixelRect game);

// A point of the game's window to window pixels, and a window pixel back to the game's
// window, in fractions.
struct PointF {
  double x, y;
};
PointF game_to_window(const WindowMapping& m, PointF game);
PointF window_to_game(const WindowMapping& m, PointF window);

// The live mapping of this run; set when the window opens or changes size (main thread).
extern WindowMapping window_mapping;
