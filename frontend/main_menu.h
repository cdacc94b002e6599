// The main menu: how the next game is played, the option screens and the text pages.
#pragma once
#include <cstdint>

constexpr int32_t MAIN_MENU_ITEMS = 9;
enum MainMenuItem : int32_t {
  ITEM_SINGLE_PLAYER,
  ITEM_MULTIPLAYER,
  ITEM_ONLINE,
  ITEM_REFRESH_SONGS,
  ITEM_INPUT_OPTIONS,
  ITEM_SOUND_OPTIONS,
  ITEM_GREETS,
  ITEM_LICENCE,
  ITEM_PROGRAM_EXIT,
};
constexpr int32_t NO_ITEM = -1;
constexpr int32_t VIDEO_BANNER_FRAMES = 250;  // five seconds of the mode name after a change

struct MainMenu {
  int32_t selected = ITEM_SINGLE_PLAYER;
  int32_t video_banner_frames = 0;  // frames for which the video mode name is still shown
};

// What one frame asks its loop to do, in this order: end the program at once (Escape), act on
// an item (confirm), open the video options (Tab or Select).
struct MainMenuStep {
  bool escape = false;
  int32_t item = NO_ITEM;
  bool open_video = false;
};

// One frame without its end: draw, both polls, the moves, and what to do next.
MainMenuStep main_menu_frame(MainMenu& menu);

// Runs until a game is chosen: sets session.online and session.two_players and saves the
// settings and scores. "Program Exit" saves and ends the program; Escape ends it unsaved.
void main_menu();
