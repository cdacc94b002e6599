// The progress screen shown while the songs folder is scanned.
#pragma once

// One frame: text centred above "percent%", presented, then a 20 ms wait. Pass it to
// scan_song_folder as its progress.
void draw_scan_progress(const char* text, int percent);
