// The sound options screen: five rows edited with confirm (up) and back (down), the calibration
// and "Exit".
#include "frontend/sound_options.h"

#include "core/game_state.h"
#include "frontend/calibration.h"
#include "frontend/modal_frame.h"
#include "frontend/panel.h"
#include "input/controller_words.h"
#include "render/text.h"

namespace {

// The sum is clamped in a local before the store, so the shared word does not briefly hold a value
// over the ceiling: 95 gives 105, and 100 is stored.
void raise_volume(SharedWord& volume) {
  const int32_t v = volume.load() + VOLUME_STEP;
  volume = v > VOLUME_CEILING ? VOLUME_CEILING : v;
}

// A volume already under the floor is lifted to it: 15 gives 5 and 20 is stored, so here a
// decrease can raise the value.
void lower_volume(SharedWord& volume) {
  const int32_t v = volume.load() - VOLUME_STEP;
  volume = v < VOLUME_FLOOR ? VOLUME_FLOOR : v;
}

// Any value but 1 turns into 1, which draw_row shows as Slow. Confirm and back both come here, so
// either button flips the row.
void toggle_audio_loop() { settings.audio_loop = settings.audio_loop == 1 ? 2 : 1; }

void draw_row(int32_t row) {
  switch (row) {
    case 0:
      text_printf("PCM Volume: %u %%", static_cast<unsigned>(settings.pcm_volume.load()));
      break;
    case 1:
      text_printf("Effects Volume: %u %%", static_cast<unsigned>(settings.effects_volume.load()));
      break;
    case 2:
      text_printf("Track #1 Volume Divider: %i", settings.track1_volume_divider.load() + 1);
      break;
    case 3:
      text_printf("Track #2 Volume Divider: %i", settings.track2_volume_divider.load() + 1);
      break;
    case 4: text_printf(settings.audio_loop == 1 ? "Audio Loop: Slow" : "Audio Loop: Fast"); break;
    case SOUND_CALIBRATION_ROW: text_printf("Timing Calibration"); break;
    default: text_printf("Exit"); break;
  }
}

void draw_sound_options(const SoundOptions& screen) {
  draw_panel();
  draw_hint_bar("Increase", "Decrease");
  for (int32_t row = 0; row < SOUND_ROWS; ++row) {
    text_colour = row == screen.row ? MENU_SELECTED_COLOUR : MENU_TEXT_COLOUR;
    text_cursor_x = 80;
    text_cursor_y = 144 + 40 * row;
    draw_row(row);
  }
}

// Confirm on the highlighted row: what the screen does next.
int32_t confirm_row(int32_t row) {
  switch (row) {
    case 0: raise_volume(settings.pcm_volume); return SOUND_STAY;
    case 1: raise_volume(settings.effects_volume); return SOUND_STAY;
    // Set rather than added to, so repeated presses stay at 1, shown as 2; back_row puts it to 0.
    case 2: settings.track1_volume_divider = 1; return SOUND_STAY;
    case 3: settings.track2_volume_divider = 1; return SOUND_STAY;
    case 4: toggle_audio_loop(); return SOUND_STAY;
    case SOUND_CALIBRATION_ROW: return SOUND_CALIBRATE;
    default: return SOUND_LEAVE;
  }
}

// Back on the highlighted row: what the screen does next.
int32_t back_row(int32_t row) {
  switch (row) {
    case 0: lower_volume(settings.pcm_volume); return SOUND_STAY;
    case 1: lower_volume(settings.effects_volume); return SOUND_STAY;
    case 2: settings.track1_volume_divider = 0; return SOUND_STAY;
    case 3: settings.track2_volume_divider = 0; return SOUND_STAY;
    case 4: toggle_audio_loop(); return SOUND_STAY;
    case SOUND_CALIBRATION_ROW: return SOUND_STAY;
    default: return SOUND_LEAVE;
  }
}

// The move comes first, so a confirm or back in the same poll acts on the newly highlighted row.
int32_t act(SoundOptions& screen, bool up, bool down, bool confirm, bool back) {
  // SOUND_ROWS is added before the remainder to keep it from going negative: row 0 gives 6 % 7,
  // the last row.
  if (up) screen.row = (screen.row + SOUND_ROWS - 1) % SOUND_ROWS;
  if (down) screen.row = (screen.row + 1) % SOUND_ROWS;
  if (confirm) {
    const int32_t next = confirm_row(screen.row);
    // A changed setting falls through to back, so both buttons at once on a volume of 100 store
    // 100 again and then lower it to 90.
    if (next != SOUND_STAY) return next;
  }
  return back ? back_row(screen.row) : SOUND_STAY;
}

}  // namespace

int32_t sound_options_frame(SoundOptions& screen) {
  draw_sound_options(screen);
  poll_keyboard(KEYS_MENU);
  const uint32_t keys = keys_pressed[0];
  const int32_t next = act(screen, keys & MENU_UP, keys & MENU_DOWN, keys & KEYS_CONFIRM, keys & MENU_BACK);
  // Leaving or calibration ends the frame before the pads are polled; otherwise the pads act on
  // the row as the keyboard left it.
  if (next != SOUND_STAY) return next;
  poll_pads(PADS_MENU);
  const uint32_t pads = pad_pressed[0];
  return act(screen, pads & PAD_PICK_UP, pads & PAD_PICK_DOWN, pads & PAD_CONFIRM,
             pads & PAD_GO_BACK);
}

void sound_options() {
  SoundOptions screen;
  // The state lives outside the loop, so the highlighted row survives the calibration.
  for (int32_t next; (next = sound_options_frame(screen)) != SOUND_LEAVE;) {
    if (next == SOUND_CALIBRATE) calibration_screen();
    end_frame();
  }
}
