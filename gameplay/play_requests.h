// The request words through which judging and scoring ask the song worker for sounds and the pause-menu exit.
#pragma once
#include "core/game_state.h"

// sfx_requests bits; the main thread sets them, the song worker clears each one it serves.
constexpr int32_t SFX_NOTE_MISSED = 0x01;
constexpr int32_t SFX_COUNTDOWN = 0x04;
constexpr int32_t SFX_MULTIPLIER_UP = 0x08;
constexpr int32_t SFX_BONUS_TICK = 0x10;

constexpr int32_t MISS_SOUND_IDLE = 0x80;  // miss_sound bit 7: no bad-strum sound due
constexpr int32_t CROWD_REQUEST = 10000000;  // a crowd timer holding this asks for its sound
constexpr int32_t CROWD_END_CHEER = 65536;   // crowd_cheer_ms: the song-end cheer

extern SharedWord sfx_requests;     // main thread sets bits, worker clears them
extern SharedWord miss_sound;       // main thread clears bit 7, worker plays and sets it again
extern SharedWord pause_cursor;     // main thread (pause menu): 0 "Return to Game", 1 "Exit to Song Selection"
extern SharedWord other_part_off;   // main thread (lead-in gesture): 1 silences track 3
extern SharedWord crowd_cheer_ms;   // main thread counts down and requests; worker starts the sound
extern SharedWord crowd_excite_ms;  // same scheme
extern SharedWord crowd_boo_ms;     // same scheme
