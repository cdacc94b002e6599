// The music hand-over queue, the audio clock, the level stack and the eight effect voices.
#pragma once
#include <cstdint>

#include "core/game_state.h"

constexpr int32_t MUSIC_BUFFER_SAMPLES = 8192;  // 16-bit values of one device buffer, at most
constexpr int EFFECT_TABLE_SIZE = 20;
constexpr int EFFECT_VOICE_COUNT = 8;
constexpr int32_t VOICE_BUFFER_BYTES = 970200;  // 485100 frames of two signed bytes
constexpr int32_t VOICE_MAX_FRAMES = VOICE_BUFFER_BYTES / 2;
constexpr int32_t VOICE_GROUP_FRAMES = 8;  // voice state changes in steps of 8 frames (16 bytes)
constexpr int RENDER_CACHE_SLOTS = 8;
constexpr int AUDIO_LEVEL_DEPTH = 4;

// Device settings.
extern SharedWord audio_buffer_samples;  // values per device buffer; main thread before songs, open_audio halves it
extern SharedWord audio_rate;            // Hz of the last open_audio; its caller's thread
extern SharedWord audio_channels;        // 2; open_audio
extern SharedWord feed_limit;            // most values one audio_feed takes; open_audio

// Music hand-over: one producer (audio_feed, song loading worker), one consumer (the callback).
// The buffers form a ring: value i of the song's music lives in
// music_buffers[(i / b) % MUSIC_BUFFER_COUNT][i % b], b = audio_buffer_samples. A buffer is
// handed back to the producer only when every value of it has been played. The producer keeps
// two buffers ahead of the one being played; all four only for a device that asks for more than
// one buffer per call, which needs a request's worth beyond a partly played buffer.
constexpr int MUSIC_BUFFER_COUNT = 4;
extern int16_t music_buffers[MUSIC_BUFFER_COUNT][MUSIC_BUFFER_SAMPLES];
extern SharedWord music_written;  // values queued since open_audio, as unsigned 32-bit; audio_feed
extern SharedWord music_played;   // values taken by the device since open_audio, unsigned; the callback
// The most values the device asks for in one call: open_audio sets it from the size SDL granted,
// the callback raises it when a call asks for more.
extern SharedWord device_request_values;

// Clock: written by the callback, read by the frame clock and the play loop.
extern SharedWord audio_frames_played;  // frames taken since open_audio, as unsigned 32-bit
extern SharedWord audio_position_ms;    // audio_frames_played * 1000 / audio_rate
extern SharedWord resync_period_ms;     // 2000; open_audio
// Device calls played as silence for want of music between two buffers of a running, unpaused
// song (not before its first second of audio nor after its last buffer), counted for the speed
// measurements; the callback.
extern SharedWord audio_underruns;

// Coarse output levels 0..63: the callback pushes, gameplay pops.
extern SharedWord audio_levels[AUDIO_LEVEL_DEPTH];
extern SharedWord audio_level_count;  // 0..4

// Signed 8-bit mono samples; filled at start-up on the main thread, read by play_effect.
struct EffectEntry {
  const int8_t* data;
  int32_t length;  // bytes
};
extern EffectEntry effect_table[EFFECT_TABLE_SIZE];

// A voice is free while remaining_frames <= 0. play_effect (worker) fills a free voice;
// the callback plays it and writes its fields back; reset_effect_voices (main thread) stops it.
struct EffectVoice {
  SharedWord remaining_frames;  // frames still to play
  SharedWord offset;            // byte offset of the next frame in voice_buffer
  SharedWord delay_frames;      // frames of silence before the voice starts
  // Rendered frames (left, right signed bytes) at audio_rate, and one group of zeros
  // beyond the last frame, because playback always takes whole groups.
  alignas(16) int8_t voice_buffer[VOICE_BUFFER_BYTES + 2 * VOICE_GROUP_FRAMES];
};
extern EffectVoice effect_voices[EFFECT_VOICE_COUNT];

// Effects rendered once for reuse; worker thread, freed by reset_effect_voices.
struct RenderCacheSlot {
  int8_t* buffer;  // frames * 2 + 128 bytes, or null
  int32_t frames;  // frames rendered into buffer; 0 = nothing yet
};
extern RenderCacheSlot render_cache[RENDER_CACHE_SLOTS];

// Sets the device fields, the queue and the clock for a device at rate (halving
// audio_buffer_samples below 44100). open_audio calls it before opening the device.
void prepare_audio(int32_t rate, int32_t channels);

// Queues up to count values of mixed music; returns how many were taken (0..count). Never blocks.
// One feed fills the buffer being played and spills into the other; while the buffer being
// played is full and untouched (its first value not yet taken) nothing is taken.
int32_t audio_feed(const int16_t* samples, int32_t count);

// The device callback: plays exactly the values asked for from the queue, or silence when the
// queue holds fewer (a full buffer at least, for a request above one buffer); pushes levels and
// adds the effects over exactly those values.
void audio_callback(void* userdata, uint8_t* stream, int length_bytes);

int32_t pop_audio_level();  // the latest level pushed, or 0 when none is stored

void reset_effect_voices();
void register_effect(int32_t index, const int8_t* data, int32_t length);
// Registers the ten built-in samples at their effect indices (start-up).
void register_builtin_effects();

// Renders effect as play_effect would for a device at rate (two signed bytes a frame, at the
// volumes) into dst, at most max_frames of it; returns the frames written, 0 for an empty effect.
int32_t render_effect_frames(int8_t* dst, int32_t max_frames, int32_t effect, int32_t sample_rate, int32_t rate,
                             int32_t volume_left, int32_t volume_right);

// Starts effect on the first free voice, resampled from sample_rate to audio_rate, after
// delay_ms, with volumes 0..32767 per side; cache_slot 0..7 reuses a rendering of the same
// length, -1 renders afresh. Returns the voice, or -1 when the effect is dropped.
int32_t play_effect(int32_t effect, int32_t sample_rate, int32_t delay_ms, int32_t volume_left,
                    int32_t volume_right, int32_t cache_slot);
