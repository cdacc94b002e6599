// The play loop: one play frame per tick of the frame clock while a song plays.
#pragma once

// Computes the local players' chart positions and draws one play frame (main thread).
void play_frame();

// The main thread's loop while a song is requested or playing; returns once the worker has
// stopped the song.
void run_play_loop();
