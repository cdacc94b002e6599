// The song worker's serving of gameplay's sound requests and the players' shaping of the mix.
#include "gameplay/sound_serving.h"

#include <algorithm>

#include "audio/sound_cues.h"
#include "core/game_state.h"
#include "gameplay/play_requests.h"
#include "input/controller_words.h"

namespace {

// Turns a crowd timer's request into its length; the main thread leaves a request untouched.
bool take_crowd_request(SharedWord& timer, int32_t request, int32_t length) {
  // The exchange succeeds only while the timer still holds exactly this request, so a timer that
  // is already running or was changed meanwhile keeps its value and no sound starts.
  int32_t expected = request;
  return timer.compare_exchange_strong(expected, length);
}

void play_at_effects_volume(SoundCueName cue) { play_cue(cue, settings.effects_volume.load()); }

constexpr SoundCueName BAD_STRUMS[3] = {CUE_BAD_STRUM_1, CUE_BAD_STRUM_2, CUE_BAD_STRUM_3};

}  // namespace

MixShape mix_shape() {
  // The settings themselves keep only the lowest bit, so what is shown and saved is what plays.
  const int32_t divider1 = settings.track1_volume_divider.fetch_and(1) & 1;
  // fetch_and returns the value from before the masking, so the result is masked once more.
  const int32_t divider2 = settings.track2_volume_divider.fetch_and(1) & 1;
  bool two = session.two_players != 0;
  bool cooperative = session.cooperative != 0;
  MixShape shape{{divider1, divider2, two ? divider1 : divider2}, {0, 0, 0}};
  bool muted1 = players[0].guitar_muted != 0;
  bool muted2 = players[1].guitar_muted != 0;
  // In a two-player game that is not cooperative, entry 0 falls silent only when both players are
  // muted; entry 2 is silenced in cooperative play alone.
  if (muted1 && (!two || cooperative || muted2)) shape.shift[0] = SILENT_SHIFT;
  if (cooperative && muted2) shape.shift[2] = SILENT_SHIFT;
  // Level 0 gives 128, clamped to 127, and so no bend; level 16 gives 127 - 112 = 15 and level 127
  // gives 126.
  auto bend = [](int32_t wah) { return 127 - std::clamp(128 - wah, 0, 127); };
  shape.whammy[0] = bend(wah_level[0]);
  if (two) {
    shape.whammy[2] = bend(wah_level[1]);
    if (!cooperative) {
      // Outside cooperative play both players bend entry 0, so the stronger whammy wins.
      shape.whammy[0] = std::max(shape.whammy[0], shape.whammy[2]);
      shape.whammy[2] = 0;
    }
  }
  return shape;
}

void serve_effect_requests() {
  // The bits are tested on this one snapshot but cleared singly in the live word, so a different
  // request raised meanwhile survives until the next pass.
  int32_t requests = sfx_requests;
  if (requests & SFX_NOTE_MISSED) {
    play_at_effects_volume(CUE_NOTE_MISSED);
    sfx_requests.fetch_and(~SFX_NOTE_MISSED);
  }
  int32_t miss = miss_sound;
  if (miss < MISS_SOUND_IDLE) {
    int32_t index = (miss & 0x7F) % 3;
    play_at_effects_volume(BAD_STRUMS[index]);
    // The next index is stored with the idle bits, which ends the request: after index 2 the
    // rotation returns to 0.
    miss_sound = ((index + 1) % 3) | MISS_SOUND_IDLE;
  }
  if (requests & SFX_COUNTDOWN) {
    play_at_effects_volume(CUE_COUNTDOWN);
    sfx_requests.fetch_and(~SFX_COUNTDOWN);
  }
  if (requests & SFX_MULTIPLIER_UP) {
    play_at_effects_volume(CUE_MULTIPLIER_UP_LEFT);
    play_at_effects_volume(CUE_MULTIPLIER_UP_RIGHT);
    sfx_requests.fetch_and(~SFX_MULTIPLIER_UP);
  }
  if (requests & SFX_BONUS_TICK) {
    play_at_effects_volume(CUE_BONUS_TICK);
    sfx_requests.fetch_and(~SFX_BONUS_TICK);
    // A bonus tick asks for a cheer only when neither cheer nor boo is running; the request is
    // taken up further down in this same pass.
    if (crowd_cheer_ms < 1 && crowd_boo_ms < 1) crowd_cheer_ms = CROWD_REQUEST;
  }
  if (take_crowd_request(crowd_cheer_ms, CROWD_REQUEST, 4000 - 1) ||
      take_crowd_request(crowd_cheer_ms, CROWD_END_CHEER, CROWD_END_CHEER - 1)) {
    play_at_effects_volume(CUE_CHEER);
    play_at_effects_volume(CUE_CHEER_ECHO);
  }
  if (take_crowd_request(crowd_excite_ms, CROWD_REQUEST, 17900)) play_at_effects_volume(CUE_EXCITE);
  if (take_crowd_request(crowd_boo_ms, CROWD_REQUEST, 10500 - 1)) {
    play_at_effects_volume(CUE_BOO);
    play_at_effects_volume(CUE_BOO_ECHO);
  }
}
