// The table of the game's sound cues and their playing at a volume.
#include "audio/sound_cues.h"

#include <algorithm>

#include "audio/mixer.h"

const SoundCue SOUND_CUES[CUE_COUNT] = {
    {0, 44100, 0, 0x7FFF, 0x7FFF, -1},   // CUE_BAD_STRUM_1
    {1, 44100, 0, 0x7FFF, 0x7FFF, -1},   // CUE_BAD_STRUM_2
    {2, 44100, 0, 0x7FFF, 0x7FFF, -1},   // CUE_BAD_STRUM_3
    {4, 44100, 0, 0x4FFF, 0x4FFF, 5},    // CUE_NOTE_MISSED
    {6, 22050, 0, 0x3FFF, 0x3FFF, -1},   // CUE_COUNTDOWN
    {6, 5512, 0, 0x7FFF, 0, 3},          // CUE_MULTIPLIER_UP_LEFT
    {6, 4500, 250, 0, 0x7FFF, 4},        // CUE_MULTIPLIER_UP_RIGHT
    {7, 14000, 0, 0x4FFF, 0x4FFF, -1},   // CUE_BONUS_TICK
    {8, 8000, 0, 0x5FFF, 0x5FFF, 0},     // CUE_CHEER
    {8, 8000, 500, 0x5FFF, 0x5FFF, 0},   // CUE_CHEER_ECHO
    {9, 8000, 0, 0x7FFF, 0x7FFF, 1},     // CUE_EXCITE
    {10, 8000, 0, 0x7FFF, 0x7FFF, 2},    // CUE_BOO
    {10, 8000, 20, 0x7FFF, 0x7FFF, 2},   // CUE_BOO_ECHO
    {5, 8000, 0, 32767, 32767, 0},       // CUE_TITLE_STRUM
    {6, 22050, 0, 32767, 32767, 1},      // CUE_TITLE_CROWD
};

namespace {
int32_t scaled(int32_t full, int32_t volume_percent) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{volume_percent} * full / 100, 0, 32767));
}
}  // namespace

int32_t play_cue(SoundCueName cue, int32_t volume_percent) {
  const SoundCue& c = SOUND_CUES[cue];
  return play_effect(c.effect, c.sample_rate, c.delay_ms, scaled(c.volume_left, volume_percent),
                     scaled(c.volume_right, volume_percent), c.cache_slot);
}
