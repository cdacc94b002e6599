// Starts a private Xvfb server of a chosen screen size for tests that need their own display.
#pragma once
#include <string>

// Starts Xvfb with the given screen ("640x400x24") on a free display, waits until it answers,
// and points DISPLAY and SDL_VIDEODRIVER at it. Returns false when no server could start.
bool start_private_display(const std::string& screen);
// Stops the server started by start_private_display.
void stop_private_display();
