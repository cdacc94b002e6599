// The main menu: nine items, the video mode banner, and the ways out with their save.
#include "frontend/main_menu.h"

#include <cstring>

#include "core/events.h"
#include "core/game_state.h"
#include "frontend/memory_card.h"
#include "frontend/modal_frame.h"
#include "frontend/page_texts.h"
#include "frontend/panel.h"
#include "frontend/sound_options.h"
#include "frontend/text_page.h"
#include "frontend/video_options.h"
#include "input/controller_words.h"
#include "input/input_options.h"
#include "library/song_library.h"
#include "render/text.h"

namespace {

// Runs the menu as a loop in which each frame draws, polls keyboard and then pads, and hands back
// a step that main_menu acts on. Items that leave the menu set the session flags and write the
// memory card before main_menu returns or the program ends; the others run in place and the loop
// goes on. The selected row doubles as the item number, so the order of these names must agree
// with the ITEM_ constants.
const char* const ITEM_NAMES[MAIN_MENU_ITEMS] = {
    "Single Player", "Multiplayer", "Online",           "Refresh Songs", "Input Options",
    "Sound Options", "Greets",      "License Agreement", "Program Exit"};
const char* const VIDEO_MODE_NAMES[4] = {"WINDOW 4:3", "WINDOW 16:9", "FULLSCREEN 4:3",
                                         "FULLSCREEN 16:9"};
constexpr uint32_t SAVE_ERROR_MS = 1000;  // how long a failed save's notice stays

// The mask keeps the index within the four names. A character counts as 32 units wide, so the ten
// of "WINDOW 4:3" take 320 and start 160 left of the centre. Text size goes back to 2 for the
// menu.
void draw_video_banner(int32_t video_flags) {
  const char* name = VIDEO_MODE_NAMES[video_flags & 3];
  text_size = 1;
  text_colour = MENU_NOTICE_COLOUR;
  text_cursor_x = (VIRTUAL_WIDTH - 32 * static_cast<int>(std::strlen(name))) / 2;
  text_cursor_y = (VIRTUAL_HEIGHT - 32) / 2;
  text_printf("%s", name);
  text_size = 2;
}

void draw_main_menu(MainMenu& menu) {
  draw_panel();
  text_size = 2;
  text_background = 0;
  draw_hint_key(HINT_CONFIRM_BOX, 0, "F1", 4);
  const int end = draw_hint_label(48, "Enter");
  draw_hint_label(end + 32, "SELECT/TAB - To Change Video");
  for (int32_t item = 0; item < MAIN_MENU_ITEMS; ++item) {
    text_colour = item == menu.selected ? MENU_SELECTED_COLOUR : MENU_TEXT_COLOUR;
    text_cursor_x = 80;
    text_cursor_y = 120 + 32 * item;
    text_printf("%s", ITEM_NAMES[item]);
  }
  if (menu.video_banner_frames != 0) {
    // Counts drawn frames, so the banner goes away by itself.
    --menu.video_banner_frames;
    draw_video_banner(settings.video_flags);
  }
}

void move(MainMenu& menu, bool up, bool down) {
  // Adding the item count less one steps back without going negative: from row 0, (0 + 9 - 1) % 9
  // gives 8, the last row.
  if (up) menu.selected = (menu.selected + MAIN_MENU_ITEMS - 1) % MAIN_MENU_ITEMS;
  if (down) menu.selected = (menu.selected + 1) % MAIN_MENU_ITEMS;
}

void show_page(PageText page) {
  show_text_page(page.text, page.length);
  background_colour = 0xFF000000;
  clear_screen(0xFF000000);
  present_frame();
  clear_screen(0xFF000000);
}

// The items that keep the menu open.
void run_item(int32_t item) {
  switch (item) {
    case ITEM_REFRESH_SONGS:
      scan_song_folder(scan_progress_frame);
      sort_song_list(song_table, song_count);
      // Returns past the clearing of presses below, which is for items that open a screen of their
      // own.
      return;
    case ITEM_INPUT_OPTIONS: input_options(); break;
    case ITEM_SOUND_OPTIONS: sound_options(); break;
    case ITEM_GREETS: show_page(greetings_page()); break;
    case ITEM_LICENCE: show_page(licence_page()); break;
    default: break;
  }
  clear_menu_presses();
}

bool leaves_menu(int32_t item) {
  return item == ITEM_SINGLE_PLAYER || item == ITEM_MULTIPLAYER || item == ITEM_ONLINE ||
         item == ITEM_PROGRAM_EXIT;
}

void leave_main_menu(int32_t item) {
  session.online = item == ITEM_ONLINE ? 1 : 0;
  // Online play counts as two-player too, so both flags are set for it.
  session.two_players = (item == ITEM_MULTIPLAYER || item == ITEM_ONLINE) ? 1 : 0;
  write_memory_card(SAVE_ERROR_MS);
  if (item == ITEM_PROGRAM_EXIT) quit_program();
}

}  // namespace

// Drawing comes before the polls, so a move shows on the next frame. Moves are applied before
// confirm is read: Down and Enter in one frame choose the row moved to. Escape returns at once,
// without polling the pads.
MainMenuStep main_menu_frame(MainMenu& menu) {
  MainMenuStep step;
  draw_main_menu(menu);

  poll_keyboard(KEYS_MENU);
  const uint32_t keys = keys_pressed[0];
  move(menu, keys & MENU_UP, keys & MENU_DOWN);
  if (keys & MENU_ESC) {
    step.escape = true;
    return step;
  }
  if (keys & KEYS_CONFIRM) step.item = menu.selected;
  step.open_video = (keys & MENU_TAB) != 0;

  poll_pads(PADS_MENU);
  const uint32_t pads = pad_pressed[0];
  move(menu, pads & PAD_PICK_UP, pads & PAD_PICK_DOWN);
  // A keyboard choice made this frame stands, even if the pad has since moved the selection.
  if ((pads & PAD_CONFIRM) && step.item == NO_ITEM) step.item = menu.selected;
  if (pads & PAD_SELECT) step.open_video = true;
  return step;
}

void main_menu() {
  read_memory_card_if_missing();
  MainMenu menu;
  for (;;) {
    const MainMenuStep step = main_menu_frame(menu);
    // Escape does not pass through leave_main_menu, so the card write made there for Program Exit
    // is not made here.
    if (step.escape) quit_program();
    if (step.item != NO_ITEM) {
      if (leaves_menu(step.item)) {
        leave_main_menu(step.item);
        return;
      }
      run_item(step.item);
    }
    if (step.open_video && video_options() == 0) menu.video_banner_frames = VIDEO_BANNER_FRAMES;
    end_frame();
  }
}
