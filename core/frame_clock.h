// The 20 ms frame clock's words and the song clock that follows the audio.
#pragma once
#include <cstdint>

#include "core/game_state.h"

constexpr int32_t FRAME_WAITING = 1;         // the main thread waits for a tick; the clock may advance
constexpr int32_t FRAME_DRAWING = 2;         // a frame is being drawn
constexpr int32_t FRAME_ONLINE_WAIT = 0x80;  // the online start handshake wants a tick every 20 ms
constexpr uint32_t FRAME_INTERVAL_MS = 20;

extern SharedWord frame_flags;        // main thread
extern int32_t last_resync_block;     // main thread: 2000 ms block of the last resync, -1 before
extern int32_t online_start_phase;    // main thread: 0 none, 1 handshake due, 2 client announced

// Ticks of a running, unpaused song, counted for the speed measurements; timer thread.
extern SharedWord ticks_served;  // released a play frame to a waiting main thread
extern SharedWord ticks_lost;    // found a frame still being drawn, or the last tick not yet taken

// A chart position: whole rows and sixteenths of a row at the strike line.
struct ChartPosition {
  int32_t row;
  int32_t frac;
};

// Song time in ms from the audio position: snaps the song clock at each new resync block and
// otherwise keeps the timer's clock (main thread).
int64_t song_time_from_audio(int32_t position_ms, int32_t period_ms);

// Chart units (44100 per second at normal speed, scaled by speed_quarters / 4) rounded down to a
// multiple of 1024, as rows of 4410 units and sixteenths.
ChartPosition chart_position(int64_t time_ms, int32_t speed_quarters);

// The offsets between the song clock and what the player hears and sees, ms.
struct TimingOffsets {
  int32_t audio_ms;        // from a sample taken by the device to the player hearing it
  int32_t video_ms;        // from a frame presented to the player seeing it
  int32_t chart_delay_ms;  // the song's own shift of its chart against the music
};
// A frame's two chart positions: the one strums are judged at, and how far ahead of it (in
// sixteenths of a row) the necks are drawn.
struct PlayTiming {
  ChartPosition judged;
  int32_t neck_lead;
};
// Judging at song time less the audio offset and the chart delay; drawing at that plus the
// video offset. With every offset 0, chart_position(time_ms) and a lead of 0.
PlayTiming play_timing(int64_t time_ms, int32_t speed_quarters, const TimingOffsets& offsets);
