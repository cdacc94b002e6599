// The game's sound cues by name: which effect sample each plays, at what rate, delay, volumes
// and render cache slot.
#pragma once
#include <cstdint>

struct SoundCue {
  int32_t effect;       // index in the effect table
  int32_t sample_rate;  // Hz the sample is played at
  int32_t delay_ms;
  int32_t volume_left;  // at full effects volume, 0..32767
  int32_t volume_right;
  int32_t cache_slot;   // play_effect's render cache slot; -1 renders afresh
};

enum SoundCueName : int32_t {
  CUE_BAD_STRUM_1,  // the three strums of a strum that hits nothing, in turn
  CUE_BAD_STRUM_2,
  CUE_BAD_STRUM_3,
  CUE_NOTE_MISSED,
  CUE_COUNTDOWN,
  CUE_MULTIPLIER_UP_LEFT,   // the multiplier's rise: a low tone on the left, then lower on the right
  CUE_MULTIPLIER_UP_RIGHT,
  CUE_BONUS_TICK,
  CUE_CHEER,                // the crowd's cheer and its echo half a second later
  CUE_CHEER_ECHO,
  CUE_EXCITE,
  CUE_BOO,                  // the crowd's boo, doubled 20 ms later
  CUE_BOO_ECHO,
  CUE_TITLE_STRUM,          // the title screen's chords and crowd
  CUE_TITLE_CROWD,
  CUE_COUNT
};

extern const SoundCue SOUND_CUES[CUE_COUNT];

// Starts the cue at volume_percent of its volumes (the effects volume; 100 plays them as they
// are). Returns play_effect's voice, or -1 when the cue is dropped.
int32_t play_cue(SoundCueName cue, int32_t volume_percent);
