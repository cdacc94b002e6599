// One-line notices: a dead end of the menus told on the common panel and on standard output.
#pragma once
#include <cstdint>

constexpr int32_t NOTICE_FRAMES = 100;  // about two seconds at one frame per 20 ms
constexpr int NOTICE_Y = 228;           // the line's top, centred across the screen

// What the song selection tells the player instead of ending silently.
constexpr const char* NOTICE_NO_CHART = "No chart in this song";
constexpr const char* NOTICE_MARK_SONGS = "Mark songs for online play with F3 first";

// One frame of a notice without its end: the common panel, the line centred at NOTICE_Y in
// the notice colour, an F1 "Continue" hint; then both menu polls. True when a key or a
// button was pressed, which ends the notice.
bool notice_frame(const char* text);

// Prints text as one line on standard output, then shows it for NOTICE_FRAMES frames or
// until a key or a button is pressed.
void show_notice(const char* text);

constexpr int NOTICE_TEXT_SIZE = 128;  // bytes of a composed notice (at most 106: 22 four-byte characters)

// "No songs found in <folder>", the folder cut at its front (behind "...") so that the line
// fits the screen in the menu text size.
void no_songs_text(const char* folder, char (&out)[NOTICE_TEXT_SIZE]);
