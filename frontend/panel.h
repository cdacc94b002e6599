// The common panel every front-end screen draws first, its ring, and the key hint bars.
#pragma once
#include "render/renderer.h"

constexpr Colour32 MENU_TEXT_COLOUR = 0xFFF0F0F0;
constexpr Colour32 MENU_SELECTED_COLOUR = 0xFF00FF00;
constexpr Colour32 MENU_NOTICE_COLOUR = 0xFF00F0F0;
constexpr Colour32 HINT_CONFIRM_BOX = 0xFF00F000;  // green, F1
constexpr Colour32 HINT_BACK_BOX = 0xFF0000F0;     // red, F2
constexpr Colour32 HINT_KEY_COLOUR = 0xFF000000;

// Draws the background picture (slot 1), the logo (slot 3), the ring and the emblem (slot 2).
// Sets background_colour to opaque black.
void draw_panel();

// The logo, the ring around the centre and the emblem in the given colours (alpha test on);
// the panel and the title screen's fade-in share it.
void draw_crest(Colour32 logo, Colour32 ring, Colour32 emblem);

// Appends a closed ring of 33 inner/outer vertex pairs (one strip) to vertex_batch in screen
// coordinates, advancing batch_count; nothing when the batch has no room for it.
void draw_ring(float centre_x, float centre_y, float inner_radius, float width, Colour32 colour);

// Hint bar pieces along the bottom (rows 432-480) in the current text size. A key box 32 pixels
// wide from x with its key name inset pixels inside at y 456; returns the x after the name.
int draw_hint_key(Colour32 box, int x, const char* key, int inset);
// A label at (x, 456) in the menu text colour; returns the x after it.
int draw_hint_label(int x, const char* label);
// The usual bar in text size 2: F1 with confirm_label at x 48, and when back_label is given,
// the F2 box 16 pixels past it with back_label 16 pixels past "F2".
void draw_hint_bar(const char* confirm_label, const char* back_label);
