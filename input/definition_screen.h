// What the keyboard and joystick definition screens share: the ten items, their rows and the
// draining of the key event queue.
#pragma once
#include <cstdint>

constexpr int32_t DEFINITION_ITEMS = 10;  // item DEFINITION_ITEMS is the confirmation step
constexpr int32_t DEFINITION_FRETS = 5;   // items 0..4 are the frets
constexpr int32_t KEY_EVENT_DRAIN = 128;  // next-key polls that empty the event queue

enum class DefinitionStep { GOING_ON, CONFIRMED, ABORTED };

// Takes KEY_EVENT_DRAIN next-key polls, so keys typed before the screen or during it are gone.
void drain_key_events();

// The label of an item's row at x 80 (frets on their colour) in white; the cursor is left after
// it for the row's value or rule.
void draw_definition_label(int32_t item, const char* label);
