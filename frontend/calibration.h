// The timing calibration: the clicks and flashes it times, the strums it collects against them,
// the rule that turns strums into an offset, and the result view where the offsets are accepted,
// edited or measured again. Everything here works on a clock in ms handed in by the screen's loop
// (calibration_screen.cpp, which owns the audio device and SDL), so it is stepped without a window.
#pragma once
#include <cstdint>

constexpr int32_t CALIBRATION_BEATS = 16;         // clicks in the audio phase, flashes in the video phase
constexpr int32_t CALIBRATION_BEAT_MS = 500;      // 120 beats a minute
constexpr int32_t CALIBRATION_LEAD_MS = 1000;     // a phase's quiet before its first beat
constexpr int32_t CALIBRATION_TAIL_MS = 500;      // a phase ends this long after its last beat
// A strum counts against the beat it follows by less than a beat less this, or precedes by at most
// this: lateness runs -200..299 ms, the whole positive range of the offsets.
constexpr int32_t CALIBRATION_EARLIEST_MS = 200;
constexpr int32_t CALIBRATION_DROPPED_STRUMS = 4;  // the first strums, while the player finds the beat
constexpr int32_t CALIBRATION_DEVIATIONS = 3;      // outliers: beyond this many median absolute deviations
constexpr int32_t CALIBRATION_MAX_STRUMS = 64;     // strums kept per phase; later ones are ignored
constexpr int32_t CALIBRATION_FLASH_MS = 100;      // a flash of the strike line
constexpr int32_t CALIBRATION_RATE = 44100;        // the device's rate, Hz
constexpr int32_t CALIBRATION_CLICK_EFFECT = 7;    // the built-in tick
constexpr int32_t CALIBRATION_CLICK_SAMPLE_RATE = 14000;  // the rate the tick is played at in songs
constexpr int32_t CALIBRATION_CLICK_MAX_FRAMES = 2048;
constexpr int32_t OFFSET_REPEAT_FIRST_FRAMES = 25;  // a held Left or Right steps again after this
constexpr int32_t OFFSET_REPEAT_NEXT_FRAMES = 5;    // and then every this many frames

// The rule: the median of the strums' lateness (strum minus beat, ms) once the first
// CALIBRATION_DROPPED_STRUMS are dropped and, of the rest, those further from their median than
// CALIBRATION_DEVIATIONS median absolute deviations; rounded to whole ms. False (and *offset_ms
// untouched) when no strum is left after the first ones.
bool calibration_offset(const int32_t* lateness_ms, int32_t count, int32_t* offset_ms);

// The clock everything is timed on: the frames the audio device has taken, in ms, carried on by
// the wall clock since they last moved, by at most one device buffer. Main thread.
struct DeviceClock {
  uint32_t frames = 0;        // the count last seen
  double moved_wall_ms = 0;   // the wall time it was first seen
};
int32_t device_clock_ms(DeviceClock& clock, uint32_t frames_taken, int32_t buffer_frames, double wall_ms);

enum class CalibrationStep { AUDIO, VIDEO, RESULT };
enum CalibrationRow : int32_t { ROW_AUDIO_OFFSET, ROW_VIDEO_OFFSET, ROW_ACCEPT, ROW_RETRY, CALIBRATION_ROWS };

// A held key's steps: the press, then every OFFSET_REPEAT_NEXT_FRAMES frames after the first
// OFFSET_REPEAT_FIRST_FRAMES.
struct KeyRepeat {
  bool held = false;
  int32_t wait = 0;  // frames to the next step while held
};

// One visit of the screen; main thread only.
struct Calibration {
  CalibrationStep step = CalibrationStep::AUDIO;
  int32_t phase_start_ms = 0;  // the clock at the current phase's start
  int32_t audio_start_ms = 0;  // the last audio phase's start: the clicks' schedule
  // Video phase: the clock when each flash was first on the screen, -1 before.
  int32_t flash_shown_ms[CALIBRATION_BEATS] = {};
  int32_t lit_beat = -1;  // the beat whose flash the last frame drew, -1 none
  int32_t lateness_ms[CALIBRATION_MAX_STRUMS] = {};
  int32_t strums = 0;  // of the current phase
  // The offsets shown in the result view: measured, else the stored ones; then as edited.
  int32_t audio_offset_ms = 0;
  int32_t video_offset_ms = 0;
  bool audio_measured = false;
  bool video_measured = false;
  int32_t row = ROW_ACCEPT;
  KeyRepeat left, right;
};

// Begins the audio phase at now_ms; stored_* are the offsets kept when a phase measures nothing.
void calibration_start(Calibration& c, int32_t now_ms, int32_t stored_audio_ms, int32_t stored_video_ms);
// The clock time of beat k (0..15) of the current phase.
int32_t calibration_beat_ms(const Calibration& c, int32_t k);
// The beat whose flash a frame shown at at_ms shows, or -1 (audio phase and result view: -1).
int32_t calibration_flash_beat(const Calibration& c, int32_t at_ms);
// A strum at at_ms, counted in a measuring phase against its beat (the clicks as scheduled, the
// flashes as shown); others are ignored.
void calibration_strum(Calibration& c, int32_t at_ms);
// Ends the phase whose time is over: audio to video, video to the result.
void calibration_advance(Calibration& c, int32_t now_ms);
// The frame drawn with lit_beat lit was presented at shown_ms.
void calibration_presented(Calibration& c, int32_t shown_ms);

// The music of the device from frame first_frame on: silence, with the click (two signed bytes a
// frame, as effects are rendered) from each click of the last audio phase's schedule, each byte
// times 128 and volume_percent / 100, as effect voices are mixed.
void calibration_music(const Calibration& c, int16_t* out, uint32_t first_frame, int32_t frames, const int8_t* click,
                       int32_t click_frames, int32_t volume_percent);

constexpr int32_t CALIBRATION_STAY = 0;
constexpr int32_t CALIBRATION_LEAVE = 1;

// One poll of player 1's keyboard word and joystick while a phase measures: a strum (the pick
// key, either pick direction) is timed at now_ms. CALIBRATION_LEAVE when the player's Escape
// key or pad Start leaves the screen.
int32_t calibration_poll(Calibration& c, int32_t now_ms);
// One frame without its end at now_ms: the phase moves on, the screen is drawn (a flash for the
// frame shown about a frame later), and in the result view the menu polls act: Up and Down
// choose a row, Left and Right change an offset row by 1 ms with the hold repeat, confirm on
// "Accept" stores both offsets in the options file and leaves, on "Retry" measures again; back
// leaves with the stored offsets as they were. Measuring phases poll once here, too.
int32_t calibration_frame(Calibration& c, int32_t now_ms);

// The screen's loop, entered from the sound options: opens the audio device for its clicks and
// closes it again.
void calibration_screen();
