// The timing calibration's rule, schedule, strum collection, click music and result view.
#include "frontend/calibration.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/game_state.h"
#include "frontend/modal_frame.h"
#include "frontend/panel.h"
#include "input/controller_reading.h"
#include "input/input_source.h"
#include "core/key_symbols.h"
#include "library/options_file.h"
#include "render/renderer.h"
#include "render/text.h"

namespace {

// Measures how late the player strums, first against clicks and then against flashes, and turns
// each set of strums into an offset in ms. calibration_frame drives it: it advances the phase,
// picks the lit beat, draws, and then polls for strums or acts on the result rows. The Calibration
// record carries the state between calls. calibration_presented has to follow the presenting of a
// frame, so that flash strums are measured from the time the flash was shown. The stored settings
// change only when Accept is confirmed.
constexpr int32_t FRAME_WAIT_MS = 20;  // from a frame's drawing to its presenting

// The still neck and its strike line, which flashes in the video phase.
constexpr Colour32 NECK_COLOUR = 0xFF202830;
constexpr Colour32 STRIKE_LINE_COLOUR = 0xFF808080;
constexpr Colour32 FLASH_COLOUR = 0xFFFFFFFF;
constexpr int NECK_LEFT = 160, NECK_TOP = 232, NECK_RIGHT = 480, NECK_BOTTOM = 400;
constexpr int LINE_TOP = 352, LINE_BOTTOM = 364;
constexpr int FLASH_TOP = 336, FLASH_BOTTOM = 380;
constexpr int ROWS_X = 80, ROWS_Y = 144, ROW_STEP = 40;

// The median of the first n values, which it sorts.
double median(double* values, int32_t n) {
  // n must be at least 1. An even count averages the middle pair, so 10 and 14 give 12.
  std::sort(values, values + n);
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int32_t clamp_offset(int32_t ms) { return std::clamp(ms, OFFSET_MS_MIN, OFFSET_MS_MAX); }

// Old lateness values may stay, because strums = 0 hides them. audio_start_ms is left alone here,
// as the click schedule hangs on it and not on the current phase. A flash time of -1 means not
// shown yet.
void begin_phase(Calibration& c, CalibrationStep step, int32_t now_ms) {
  c.step = step;
  c.phase_start_ms = now_ms;
  c.strums = 0;
  c.lit_beat = -1;
  std::fill(std::begin(c.flash_shown_ms), std::end(c.flash_shown_ms), -1);
}

// The phase's result into the shown offset; the shown one stays when nothing was measured.
bool measure(const Calibration& c, int32_t* shown_ms) {
  int32_t offset = 0;
  if (!calibration_offset(c.lateness_ms, c.strums, &offset)) return false;
  *shown_ms = clamp_offset(offset);
  return true;
}

// True on the frame the key goes down, then on every step of the hold repeat.
bool repeat_step(KeyRepeat& r, bool down) {
  if (!down) {
    r.held = false;
    return false;
  }
  if (!r.held) {
    r.held = true;
    r.wait = OFFSET_REPEAT_FIRST_FRAMES;
    return true;
  }
  if (--r.wait > 0) return false;
  r.wait = OFFSET_REPEAT_NEXT_FRAMES;
  return true;
}

bool key_held(int32_t symbol) {
  int32_t count = 0;
  const uint8_t* keys = source_key_state(&count);
  return keys && symbol < count && keys[symbol] != 0;
}

void draw_row(const Calibration& c, int32_t row) {
  text_colour = row == c.row ? MENU_SELECTED_COLOUR : MENU_TEXT_COLOUR;
  text_cursor_x = ROWS_X;
  text_cursor_y = ROWS_Y + ROW_STEP * row;
  switch (row) {
    case ROW_AUDIO_OFFSET: text_printf("Audio Offset: %d ms", c.audio_offset_ms); break;
    case ROW_VIDEO_OFFSET: text_printf("Video Offset: %d ms", c.video_offset_ms); break;
    case ROW_ACCEPT: text_printf("Accept"); break;
    default: text_printf("Retry"); break;
  }
}

void draw_result(const Calibration& c) {
  text_size = 2;
  if (!c.audio_measured || !c.video_measured) {
    text_colour = MENU_NOTICE_COLOUR;
    text_cursor_x = ROWS_X;
    text_cursor_y = ROWS_Y - ROW_STEP;
    // Names the phase whose earlier offset was kept: when audio was measured, it is video that had
    // too few strums.
    text_printf("Too few strums: %s kept", c.audio_measured ? "video" : c.video_measured ? "audio" : "both");
  }
  for (int32_t row = 0; row < CALIBRATION_ROWS; ++row) draw_row(c, row);
  text_colour = MENU_NOTICE_COLOUR;
  text_cursor_x = ROWS_X;
  text_cursor_y = ROWS_Y + ROW_STEP * CALIBRATION_ROWS;
  text_printf("Left/Right: 1 ms");
  draw_hint_bar("Select", "Exit");
}

void draw_phase(const Calibration& c, int32_t now_ms) {
  const bool audio = c.step == CalibrationStep::AUDIO;
  const int32_t since_first = now_ms - calibration_beat_ms(c, 0);
  // Beat 0 counts as 1 from the moment it is due. The lead-in needs its own case, because a small
  // negative time divided by the beat length also gives 0 and would show 1.
  const int32_t beats = since_first < 0 ? 0 : std::min(since_first / CALIBRATION_BEAT_MS + 1, CALIBRATION_BEATS);
  text_size = 2;
  text_colour = MENU_TEXT_COLOUR;
  text_cursor_x = ROWS_X;
  text_cursor_y = ROWS_Y;
  text_printf(audio ? "Strum on every click" : "Strum on every flash");
  text_cursor_x = ROWS_X;
  text_cursor_y = ROWS_Y + ROW_STEP;
  text_printf("%s %d of %d", audio ? "Click" : "Flash", beats, CALIBRATION_BEATS);
  fill_rect(NECK_COLOUR, NECK_LEFT, NECK_TOP, NECK_RIGHT, NECK_BOTTOM, 0);
  if (c.lit_beat >= 0)
    fill_rect(FLASH_COLOUR, NECK_LEFT, FLASH_TOP, NECK_RIGHT, FLASH_BOTTOM, 0);
  else
    fill_rect(STRIKE_LINE_COLOUR, NECK_LEFT, LINE_TOP, NECK_RIGHT, LINE_BOTTOM, 0);
  flush_batch();
  draw_hint_label(0, "Pick: Strum   Escape: Exit");
}

int32_t act_result(Calibration& c, int32_t now_ms) {
  poll_keyboard(KEYS_MENU);
  const uint32_t keys = keys_pressed[0];
  poll_pads(PADS_MENU);
  const uint32_t pads = pad_pressed[0];
  // Adding CALIBRATION_ROWS - 1 instead of subtracting 1 keeps the remainder from going negative,
  // so row 0 wraps to the last row.
  if ((keys & MENU_UP) || (pads & PAD_PICK_UP)) c.row = (c.row + CALIBRATION_ROWS - 1) % CALIBRATION_ROWS;
  if ((keys & MENU_DOWN) || (pads & PAD_PICK_DOWN)) c.row = (c.row + 1) % CALIBRATION_ROWS;
  // Both repeats run on every row, so they keep track of the keys even where the step is not used.
  // Left and right stepping together cancel out.
  const int32_t step = (repeat_step(c.right, key_held(SYM_RIGHT)) ? 1 : 0) - (repeat_step(c.left, key_held(SYM_LEFT)) ? 1 : 0);
  if (c.row == ROW_AUDIO_OFFSET) c.audio_offset_ms = clamp_offset(c.audio_offset_ms + step);
  if (c.row == ROW_VIDEO_OFFSET) c.video_offset_ms = clamp_offset(c.video_offset_ms + step);
  if ((keys & KEYS_CONFIRM) || (pads & PAD_CONFIRM)) {
    if (c.row == ROW_ACCEPT) {
      more_settings.audio_offset_ms = c.audio_offset_ms;
      more_settings.video_offset_ms = c.video_offset_ms;
      save_options_file();
      return CALIBRATION_LEAVE;
    }
    if (c.row == ROW_RETRY) {
      // Retry goes back to the stored offsets and drops what was measured or adjusted since.
      calibration_start(c, now_ms, more_settings.audio_offset_ms, more_settings.video_offset_ms);
      return CALIBRATION_STAY;
    }
  }
  return (keys & MENU_BACK) || (pads & PAD_GO_BACK) ? CALIBRATION_LEAVE : CALIBRATION_STAY;
}

}  // namespace

// Drops the first strums, then discards outliers by their distance from the median. For kept
// values 40, 42, 44, 46 and 200 the centre is 44 and the median deviation 2; with a factor of 3
// the limit is 6, so 200 goes and the result is 43. Returns false, with *offset_ms untouched, when
// no strum is left after the drop.
bool calibration_offset(const int32_t* lateness_ms, int32_t count, int32_t* offset_ms) {
  const int32_t n = std::min(count, CALIBRATION_MAX_STRUMS) - CALIBRATION_DROPPED_STRUMS;
  if (n <= 0) return false;
  double kept[CALIBRATION_MAX_STRUMS];
  double deviations[CALIBRATION_MAX_STRUMS];
  for (int32_t i = 0; i < n; ++i) kept[i] = lateness_ms[CALIBRATION_DROPPED_STRUMS + i];
  const double centre = median(kept, n);
  for (int32_t i = 0; i < n; ++i) deviations[i] = std::fabs(kept[i] - centre);
  const double limit = CALIBRATION_DEVIATIONS * median(deviations, n);
  int32_t inside = 0;
  // Distances are worked out again because median has reordered deviations. Packing in place is
  // sound since inside never passes i. The test must be <=: identical strums give a limit of 0 and
  // still have to stay.
  for (int32_t i = 0; i < n; ++i)
    if (std::fabs(kept[i] - centre) <= limit) kept[inside++] = kept[i];
  *offset_ms = static_cast<int32_t>(std::lround(median(kept, inside)));
  return true;
}

// The frame count moves in whole buffers, so wall time since its last move fills the gap, capped
// at one buffer so that a stalled device cannot run ahead. With 40 ms buffers and 120 ms taken, it
// reads 135 after 15 ms and stops at 160.
int32_t device_clock_ms(DeviceClock& clock, uint32_t frames_taken, int32_t buffer_frames, double wall_ms) {
  if (frames_taken != clock.frames) {
    clock.frames = frames_taken;
    clock.moved_wall_ms = wall_ms;
  }
  // Nothing taken yet: the device has not begun, so the wall clock carries nothing.
  const double buffer_ms = buffer_frames * 1000.0 / CALIBRATION_RATE;
  const double carried = frames_taken == 0 ? 0 : std::clamp(wall_ms - clock.moved_wall_ms, 0.0, buffer_ms);
  return static_cast<int32_t>(std::floor(frames_taken * 1000.0 / CALIBRATION_RATE + carried));
}

void calibration_start(Calibration& c, int32_t now_ms, int32_t stored_audio_ms, int32_t stored_video_ms) {
  begin_phase(c, CalibrationStep::AUDIO, now_ms);
  // Places the clicks for calibration_music, which converts this time straight to device frames;
  // now_ms must therefore count from the same zero as that function's first_frame.
  c.audio_start_ms = now_ms;
  c.audio_offset_ms = clamp_offset(stored_audio_ms);
  c.video_offset_ms = clamp_offset(stored_video_ms);
  c.audio_measured = c.video_measured = false;
  c.row = ROW_ACCEPT;
  c.left = c.right = KeyRepeat{};
}

int32_t calibration_beat_ms(const Calibration& c, int32_t k) {
  return c.phase_start_ms + CALIBRATION_LEAD_MS + k * CALIBRATION_BEAT_MS;
}

int32_t calibration_flash_beat(const Calibration& c, int32_t at_ms) {
  if (c.step != CalibrationStep::VIDEO) return -1;
  const int32_t since = at_ms - calibration_beat_ms(c, 0);
  // Without this test, a time just before beat 0 would divide to beat 0 with a negative remainder
  // and light the flash early.
  if (since < 0) return -1;
  const int32_t k = since / CALIBRATION_BEAT_MS;
  return k < CALIBRATION_BEATS && since % CALIBRATION_BEAT_MS < CALIBRATION_FLASH_MS ? k : -1;
}

void calibration_strum(Calibration& c, int32_t at_ms) {
  if (c.step == CalibrationStep::RESULT || c.strums >= CALIBRATION_MAX_STRUMS) return;
  // The shift lets a strum slightly ahead of a beat count for that beat. With beats 600 ms apart
  // and 200 ms allowed, a strum 450 ms after beat 0 gives 650 / 600 = 1, so it is 150 ms early for
  // beat 1. Strums outside the beats' range are ignored.
  const int32_t since = at_ms - calibration_beat_ms(c, 0) + CALIBRATION_EARLIEST_MS;
  if (since < 0) return;
  const int32_t k = since / CALIBRATION_BEAT_MS;
  if (k >= CALIBRATION_BEATS) return;
  int32_t beat = calibration_beat_ms(c, k);
  // A flash is judged from when it was really shown; the scheduled time serves only while no
  // showing has been noted.
  if (c.step == CalibrationStep::VIDEO && c.flash_shown_ms[k] >= 0) beat = c.flash_shown_ms[k];
  c.lateness_ms[c.strums++] = at_ms - beat;
}

// Moves on by one phase at most per call, once the tail after the last beat has passed. The next
// phase is timed from now_ms, so a late call delays its beats instead of skipping them.
void calibration_advance(Calibration& c, int32_t now_ms) {
  if (c.step == CalibrationStep::RESULT) return;
  if (now_ms < calibration_beat_ms(c, CALIBRATION_BEATS - 1) + CALIBRATION_TAIL_MS) return;
  if (c.step == CalibrationStep::AUDIO) {
    c.audio_measured = measure(c, &c.audio_offset_ms);
    begin_phase(c, CalibrationStep::VIDEO, now_ms);
    return;
  }
  c.video_measured = measure(c, &c.video_offset_ms);
  begin_phase(c, CalibrationStep::RESULT, now_ms);
  c.row = ROW_ACCEPT;
}

void calibration_presented(Calibration& c, int32_t shown_ms) {
  // A flash stays lit over several frames; only the first showing counts, or lateness would shrink
  // with each further frame.
  if (c.lit_beat >= 0 && c.flash_shown_ms[c.lit_beat] < 0) c.flash_shown_ms[c.lit_beat] = shown_ms;
}

void calibration_music(const Calibration& c, int16_t* out, uint32_t first_frame, int32_t frames, const int8_t* click,
                       int32_t click_frames, int32_t volume_percent) {
  // Silence first, as the loop below writes only where a click sounds. Each frame is two 16-bit
  // samples.
  std::memset(out, 0, static_cast<size_t>(frames) * 2 * sizeof(int16_t));
  const int64_t first = first_frame, end = first + frames;
  for (int32_t k = 0; k < CALIBRATION_BEATS; ++k) {
    const int64_t beat_ms = int64_t{c.audio_start_ms} + CALIBRATION_LEAD_MS + int64_t{k} * CALIBRATION_BEAT_MS;
    const int64_t start = beat_ms * CALIBRATION_RATE / 1000;
    // The part of the click inside this buffer. A 300-frame click from frame 1000 and a buffer
    // from 1024 give 1024 to 1300, so playing resumes at click frame 24 and a click split between
    // buffers stays whole.
    const int64_t from = std::max(start, first), to = std::min(start + click_frames, end);
    for (int64_t f = from; f < to; ++f) {
      for (int side = 0; side < 2; ++side) {
        // 8-bit samples are scaled to half of the 16-bit range, so the clamp bites only above 200
        // percent.
        const int32_t value = click[2 * (f - start) + side] * 128 * volume_percent / 100;
        out[2 * (f - first) + side] = static_cast<int16_t>(std::clamp(value, -32768, 32767));
      }
    }
  }
}

int32_t calibration_poll(Calibration& c, int32_t now_ms) {
  poll_keyboard(KEYS_PLAYER1);
  poll_pads(PADS_PLAYER1);
  const uint32_t keys = keys_pressed[0];
  const uint32_t pads = pad_pressed[0];
  if ((keys & KEY_ESC) || (pads & PAD_START)) return CALIBRATION_LEAVE;
  if ((keys & KEY_PICK) || (pads & (PAD_PICK_DOWN | PAD_PICK_UP))) calibration_strum(c, now_ms);
  return CALIBRATION_STAY;
}

int32_t calibration_frame(Calibration& c, int32_t now_ms) {
  // Read before the advance, which may enter the result step during this very call.
  const bool was_result = c.step == CalibrationStep::RESULT;
  calibration_advance(c, now_ms);
  // The flash is chosen for the time the frame will be presented, not the time it is drawn.
  c.lit_beat = calibration_flash_beat(c, now_ms + FRAME_WAIT_MS);
  draw_panel();
  if (c.step != CalibrationStep::RESULT) {
    draw_phase(c, now_ms);
    return calibration_poll(c, now_ms);
  }
  draw_result(c);
  if (!was_result) {
    // The words switch from the player's to the menu's: a key still held from the last strum
    // is not a press.
    poll_keyboard(KEYS_MENU);
    poll_pads(PADS_MENU);
    return CALIBRATION_STAY;
  }
  return act_result(c, now_ms);
}
