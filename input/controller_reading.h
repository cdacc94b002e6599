// Controller reading: the keyboard and the two joysticks into the logical button words.
#pragma once
#include <cstdint>

#include "input/controller_words.h"

// poll_pads arguments.
constexpr int32_t PADS_PLAYER1 = 0;
constexpr int32_t PADS_PLAYER2 = 1;
constexpr int32_t PADS_MENU = 2;     // both joysticks merged into player 1's words
constexpr int32_t PADS_SWAP = 0x80;  // read the other player's joystick

// poll_keyboard modes.
constexpr int32_t KEYS_MENU = 0;
constexpr int32_t KEYS_PLAYER1 = 1;
constexpr int32_t KEYS_PLAYER2 = 2;
constexpr int32_t KEYS_NEXT_DOWN = 3;
constexpr int32_t KEYS_RESET = 255;

// Pad word bits (either joystick).
constexpr uint32_t PAD_FRETS = 0x01F;  // bit f = fret f + 1
constexpr uint32_t PAD_PICK_DOWN = 0x020;
constexpr uint32_t PAD_PICK_UP = 0x040;
constexpr uint32_t PAD_SELECT = 0x080;
constexpr uint32_t PAD_START = 0x100;

// Keyboard player word bits.
constexpr uint32_t KEY_FRETS = 0x01F;
constexpr uint32_t KEY_PICK = 0x020;
constexpr uint32_t KEY_ESC = 0x040;
constexpr uint32_t KEY_UP = 0x080;
constexpr uint32_t KEY_DOWN = 0x100;
constexpr uint32_t KEY_OVERDRIVER = 0x200;        // held
constexpr uint32_t KEY_OVERDRIVER_LATCH = 0x400;  // flips on every new press of the Overdriver key

// Menu word bits (fixed keys, in player 1's keys_held and keys_pressed).
constexpr uint32_t MENU_BACK = 0x002;     // Escape or F2
constexpr uint32_t MENU_F3 = 0x004;
constexpr uint32_t MENU_TAB = 0x010;
constexpr uint32_t MENU_CONFIRM = 0x020;  // Return, keypad Enter or F1
constexpr uint32_t MENU_ESC = 0x040;
constexpr uint32_t MENU_UP = 0x080;
constexpr uint32_t MENU_DOWN = 0x100;

constexpr int32_t KEY_STATE_SIZE = 323;  // entries of SDL 1.2's key-state array

// Reads the joysticks into the pad words and whammy levels; always 1.
int32_t poll_pads(int32_t which);
// Reads the keyboard: 1, or 0 without a key-state array; KEYS_NEXT_DOWN returns a key symbol or 0.
int32_t poll_keyboard(int32_t mode);
// The "-xbox360" preset over joystick 1's bindings (after the settings file was read).
void apply_xbox360_layout();
