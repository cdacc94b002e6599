// The reference scene both programs draw through the renderer contract, and where it shows the
// differences between the two builds.
#pragma once
#include "render/renderer.h"

constexpr int SCENE_WINDOW_WIDTH = 720;
constexpr int SCENE_WINDOW_HEIGHT = 480;
constexpr Colour32 SCENE_BACKGROUND = 0xFF402818;

// Window rectangles, end exclusive.
struct SceneRect {
  int x0, y0, x1, y1;
};

// Drawn under the 720-wide front-end viewport: stretched in OpenGL, centred in Direct3D.
constexpr SceneRect SCENE_STRETCH_BAND = {0, 0, 720, 40};
// Translucent white drawn before any blend switch: blended in both builds.
constexpr SceneRect SCENE_BLEND_AT_START = {50, 50, 150, 110};
// Translucent white drawn with blending off and the alpha test on: opaque in both builds.
constexpr SceneRect SCENE_ALPHA_TEST_BLEND = {170, 50, 270, 110};

// Draws the whole scene into a 720 x 480 window and leaves it for present_frame.
// opengl_depth: the build maps depth this way round.
void draw_reference_scene(bool opengl_depth);

// A line of text in each cell size but 1 (the loading screen's), over the loading screen.
void draw_text_sizes();
