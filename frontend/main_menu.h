// The main menu screen.
#pragma once

// Runs the main menu until a game is chosen; "Program Exit" and Escape end the process.
void run_main_menu();
