// The music queue, the device callback with the clock and levels, and the effect voices.
#include "audio/mixer.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/play_sync.h"

SharedWord audio_buffer_samples{MUSIC_BUFFER_SAMPLES};
SharedWord audio_rate{44100};
SharedWord audio_channels{2};
SharedWord feed_limit{0};

int16_t music_buffers[MUSIC_BUFFER_COUNT][MUSIC_BUFFER_SAMPLES];
SharedWord music_written{0};
SharedWord music_played{0};
SharedWord device_request_values{0};

SharedWord audio_frames_played{0};
SharedWord audio_position_ms{0};
SharedWord resync_period_ms{2000};
SharedWord audio_underruns{0};
namespace {
// Silent buffers since the last music buffer; the callback, reset by prepare_audio while no
// device runs.
SharedWord silent_buffers{0};
}  // namespace

SharedWord audio_levels[AUDIO_LEVEL_DEPTH];
SharedWord audio_level_count{0};

EffectEntry effect_table[EFFECT_TABLE_SIZE];
EffectVoice effect_voices[EFFECT_VOICE_COUNT];
RenderCacheSlot render_cache[RENDER_CACHE_SLOTS];

namespace {

constexpr int32_t GROUP_BYTES = 2 * VOICE_GROUP_FRAMES;  // one group: 16 bytes, 16 output values
constexpr int32_t PARKED_DELAY = 100000;  // holds a voice silent while play_effect fills it
constexpr int32_t CACHE_SLACK_BYTES = 128;
// Underruns are counted from this far into a song: a sound server takes several buffers at once as
// it starts, which the worker can outrun only in the silent lead-in, where no one hears it.
constexpr int32_t UNDERRUN_FROM_MS = 1000;

// Byte sums of the voices for up to one device buffer; used by the audio thread only.
alignas(16) int8_t voice_sum[MUSIC_BUFFER_SAMPLES];
constexpr int32_t VOICE_SUM_GROUPS = MUSIC_BUFFER_SAMPLES / GROUP_BYTES;
// The voices' values of the last group, when a call ended inside it: the next call starts with
// its last voice_carry_count values, so that the effects do not depend on the request sizes.
// The audio thread; cleared by prepare_audio while no device runs.
alignas(16) int8_t voice_carry[GROUP_BYTES];
int32_t voice_carry_count = 0;

void push_audio_level(int32_t level) {
  int32_t count = audio_level_count.load();
  while (count < AUDIO_LEVEL_DEPTH) {
    audio_levels[count].store(level);
    if (audio_level_count.compare_exchange_weak(count, count + 1)) return;
  }
}

int32_t groups_for(int32_t frames) { return (frames + VOICE_GROUP_FRAMES - 1) / VOICE_GROUP_FRAMES; }

// Adds the voices that sound during this buffer into voice_sum, in voice order, and moves
// their state on by whole groups. Returns whether any voice sounded.
bool sum_voices(int32_t groups) {
  bool sounded = false;
  for (EffectVoice& v : effect_voices) {
    int32_t remaining = v.remaining_frames.load(std::memory_order_acquire);
    if (remaining <= 0) continue;
    int32_t delay = v.delay_frames.load(std::memory_order_acquire);
    int32_t first = 0;
    if (delay > 0) {
      first = std::min(groups, groups_for(delay));
      // A failed exchange means the delay changed meanwhile: leave it for the next buffer.
      if (!v.delay_frames.compare_exchange_strong(delay, delay - first * VOICE_GROUP_FRAMES)) continue;
    }
    int32_t offset = v.offset.load();
    int32_t playable = static_cast<int32_t>(sizeof v.voice_buffer) - offset;
    if (offset < 0 || playable < GROUP_BYTES) {
      v.remaining_frames.compare_exchange_strong(remaining, 0);
      continue;
    }
    int32_t count = std::min({groups - first, groups_for(remaining), playable / GROUP_BYTES});
    if (count <= 0) continue;
    const __m128i* src = reinterpret_cast<const __m128i*>(v.voice_buffer + offset);
    __m128i* sum = reinterpret_cast<__m128i*>(voice_sum) + first;
    for (int32_t g = 0; g < count; ++g) sum[g] = _mm_adds_epi8(sum[g], _mm_load_si128(src + g));
    sounded = true;
    // reset_effect_voices may have stopped the voice meanwhile; then it stays stopped. A voice
    // that ends here may be taken by play_effect at once, so its offset is left to play_effect.
    int32_t left = remaining - count * VOICE_GROUP_FRAMES;
    if (v.remaining_frames.compare_exchange_strong(remaining, left) && left > 0)
      v.offset.store(offset + count * GROUP_BYTES);
  }
  return sounded;
}

// out[i] += voice_sum[i] * 128 with signed 16-bit saturation, 16 values per step.
void add_voice_sum(int16_t* out, int32_t groups) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i* sum = reinterpret_cast<const __m128i*>(voice_sum);
  for (int32_t g = 0; g < groups; ++g) {
    __m128i s = _mm_load_si128(sum + g);
    // Unpacking below a zero byte gives s * 256; the arithmetic shift halves it to s * 128.
    __m128i low = _mm_srai_epi16(_mm_unpacklo_epi8(zero, s), 1);
    __m128i high = _mm_srai_epi16(_mm_unpackhi_epi8(zero, s), 1);
    __m128i* dst = reinterpret_cast<__m128i*>(out + g * GROUP_BYTES);
    _mm_storeu_si128(dst, _mm_adds_epi16(_mm_loadu_si128(dst), low));
    _mm_storeu_si128(dst + 1, _mm_adds_epi16(_mm_loadu_si128(dst + 1), high));
  }
}

void add_voice_values(int16_t* out, const int8_t* sum, int32_t count) {
  for (int32_t i = 0; i < count; ++i) out[i] = static_cast<int16_t>(std::clamp(out[i] + sum[i] * 128, -32768, 32767));
}

// Adds the effect voices over count output values, in whole groups of the voices' own stream.
void mix_effects(int16_t* out, int32_t count) {
  int32_t carried = std::min(voice_carry_count, count);
  add_voice_values(out, voice_carry + GROUP_BYTES - voice_carry_count, carried);
  voice_carry_count -= carried;
  out += carried;
  count -= carried;
  while (count > 0) {
    int32_t groups = std::min(VOICE_SUM_GROUPS, (count + GROUP_BYTES - 1) / GROUP_BYTES);
    std::memset(voice_sum, 0, static_cast<size_t>(groups) * GROUP_BYTES);
    bool sounded = sum_voices(groups);
    int32_t whole = std::min(groups, count / GROUP_BYTES);
    if (sounded) add_voice_sum(out, whole);
    if (whole < groups) {  // the request ends inside the last group
      int32_t part = count - whole * GROUP_BYTES;
      const int8_t* last = voice_sum + whole * GROUP_BYTES;
      add_voice_values(out + whole * GROUP_BYTES, last, part);
      std::memcpy(voice_carry, last, GROUP_BYTES);
      voice_carry_count = GROUP_BYTES - part;
    }
    out += whole * GROUP_BYTES;
    count -= groups * GROUP_BYTES;
  }
}

// Calls copy(slot, at, piece) for the pieces of count values of the music ring from value index
// on, split at the buffers' boundaries (value i lives in buffer (i / b) % MUSIC_BUFFER_COUNT at i % b); at
// counts the values before the piece.
template <typename Copy>
void for_ring_pieces(uint32_t index, int32_t count, int32_t buffer, Copy copy) {
  const uint32_t b = static_cast<uint32_t>(buffer);
  for (int32_t at = 0; at < count;) {
    int32_t piece = std::min(count - at, static_cast<int32_t>(b - index % b));
    copy(music_buffers[(index / b) % MUSIC_BUFFER_COUNT] + index % b, at, piece);
    index += static_cast<uint32_t>(piece);
    at += piece;
  }
}

// Where the buffer being played begins: the producer may write up to a window beyond it.
uint32_t buffer_start(uint32_t played, int32_t buffer) { return played - played % static_cast<uint32_t>(buffer); }

// Values of music the callback plays for a request of n: all n when they are queued; what is
// queued, once a whole buffer is, when n is more than one buffer; otherwise none.
int32_t music_to_serve(int32_t n, uint32_t played, uint32_t written, int32_t buffer) {
  const int32_t queued = static_cast<int32_t>(written - played);
  if (queued >= n) return n;
  if (n > buffer && static_cast<int32_t>(written - buffer_start(played, buffer)) >= buffer) return queued;
  return 0;
}

// Moves the audio clock on by the music values just played, and counts the silent calls that
// came before them inside a song.
void advance_clock(int32_t values) {
  const uint32_t played = static_cast<uint32_t>(audio_frames_played.load());
  if (played != 0) audio_underruns.fetch_add(silent_buffers.load(), std::memory_order_relaxed);
  silent_buffers = 0;
  uint32_t frames = played + static_cast<uint32_t>(audio_channels.load() == 1 ? values : values / 2);
  audio_frames_played.store(static_cast<int32_t>(frames));
  int32_t rate = audio_rate.load();
  if (rate > 0) audio_position_ms.store(static_cast<int32_t>(uint64_t{frames} * 1000 / rate));
}

int8_t scaled_sample(int32_t sample, int32_t volume) {
  return static_cast<int8_t>(std::clamp((sample * volume) >> 15, -128, 127));
}

// Renders frames of effect e at rate into dst, stepping through the input by sample_rate.
void render_effect(int8_t* dst, const EffectEntry& e, int32_t sample_rate, int32_t rate, int32_t frames,
                   int32_t volume_left, int32_t volume_right) {
  int64_t acc = 0;
  int32_t input = 0;
  for (int32_t f = 0; f < frames; ++f) {
    int32_t sample = e.data[input];
    dst[2 * f] = scaled_sample(sample, volume_left);
    dst[2 * f + 1] = scaled_sample(sample, volume_right);
    acc += sample_rate;
    if (acc >= rate) {
      acc -= rate;
      if (input < e.length - 1) ++input;
    }
  }
}

}  // namespace

void prepare_audio(int32_t rate, int32_t channels) {
  audio_rate = rate;
  if (channels != 1) channels = 2;  // the device plays mono or stereo only
  int32_t buffer = audio_buffer_samples.load();
  if (rate < 44100) buffer /= 2;
  // Whole groups of effect frames, and never more than one music buffer holds.
  buffer = std::clamp(buffer / GROUP_BYTES * GROUP_BYTES, GROUP_BYTES, MUSIC_BUFFER_SAMPLES);
  audio_buffer_samples = buffer;
  audio_channels = channels;
  audio_level_count = 0;
  feed_limit = (rate / 25) * (buffer / 2048);
  audio_frames_played = 0;
  audio_position_ms = 0;
  resync_period_ms = 2000;
  music_written = 0;
  music_played = 0;
  device_request_values = 0;
  silent_buffers = 0;
  voice_carry_count = 0;
}

int32_t audio_feed(const int16_t* samples, int32_t count) {
  const int32_t buffer = audio_buffer_samples.load();
  if (count <= 0 || buffer <= 0) return 0;
  const uint32_t written = static_cast<uint32_t>(music_written.load(std::memory_order_relaxed));
  const uint32_t played = static_cast<uint32_t>(music_played.load(std::memory_order_acquire));
  const uint32_t released = buffer_start(played, buffer);
  const int32_t queued = static_cast<int32_t>(written - released);
  // A full buffer that the device has not begun waits alone, as long as the device takes at most
  // one buffer per call; once it has begun, the next buffer fills behind it.
  const bool large_requests = device_request_values.load() > buffer;
  if (queued >= buffer && played == released && !large_requests) return 0;
  const int32_t window = (large_requests ? MUSIC_BUFFER_COUNT : 2) * buffer;
  const int32_t taken = std::clamp(std::min(feed_limit.load(), count), 0, window - queued);
  for_ring_pieces(written, taken, buffer, [samples](int16_t* slot, int32_t at, int32_t piece) {
    std::memcpy(slot, samples + at, static_cast<size_t>(piece) * 2);
  });
  // The count publishes the data.
  music_written.store(static_cast<int32_t>(written + static_cast<uint32_t>(taken)), std::memory_order_release);
  return taken;
}

void audio_callback(void*, uint8_t* stream, int length_bytes) {
  const int32_t channels = audio_channels.load() == 1 ? 1 : 2;
  const int32_t n = std::max(length_bytes, 0) / 2 / channels * channels;  // whole frames
  int16_t* out = reinterpret_cast<int16_t*>(stream);
  std::memset(stream + 2 * n, 0, static_cast<size_t>(std::max(length_bytes, 0) - 2 * n));
  if (n > device_request_values.load()) device_request_values.store(n);

  const int32_t buffer = audio_buffer_samples.load();
  const uint32_t played = static_cast<uint32_t>(music_played.load(std::memory_order_relaxed));
  const uint32_t written = static_cast<uint32_t>(music_written.load(std::memory_order_acquire));
  const int32_t served = buffer > 0 ? music_to_serve(n, played, written, buffer) / channels * channels : 0;
  if (served > 0) {
    for_ring_pieces(played, served, buffer, [out](const int16_t* slot, int32_t at, int32_t piece) {
      std::memcpy(out + at, slot, static_cast<size_t>(piece) * 2);
    });
    // Storing the new position after the copy hands the played values back to the producer.
    music_played.store(static_cast<int32_t>(played + static_cast<uint32_t>(served)), std::memory_order_release);
    advance_clock(served);
    wake_song_worker();  // room in the queue
  }
  if (served < n) {
    std::memset(out + served, 0, static_cast<size_t>(n - served) * 2);
    if (session.song_running.load() == 1 && session.paused.load() == 0 && audio_position_ms.load() >= UNDERRUN_FROM_MS)
      silent_buffers.fetch_add(1);
  }

  for (int32_t k = 0; k < AUDIO_LEVEL_DEPTH; ++k) {
    int32_t i = k * (n / 16);
    if (i + 1 < n) push_audio_level(((out[i] + out[i + 1]) >> 11) & 63);
  }
  mix_effects(out, n);
}

int32_t pop_audio_level() {
  int32_t count = audio_level_count.load();
  while (count >= 1) {
    int32_t level = audio_levels[count - 1].load();
    if (audio_level_count.compare_exchange_weak(count, count - 1)) return level;
  }
  return 0;
}

void reset_effect_voices() {
  for (EffectVoice& v : effect_voices) {
    v.remaining_frames = 0;
    v.offset = 0;
  }
  for (RenderCacheSlot& c : render_cache) {
    std::free(c.buffer);
    c.buffer = nullptr;
    c.frames = 0;
  }
}

void register_effect(int32_t index, const int8_t* data, int32_t length) {
  if (index < 0 || index >= EFFECT_TABLE_SIZE || length < 0) return;
  effect_table[index] = {data, length};
}

int32_t render_effect_frames(int8_t* dst, int32_t max_frames, int32_t effect, int32_t sample_rate, int32_t rate,
                             int32_t volume_left, int32_t volume_right) {
  if (effect < 0 || effect >= EFFECT_TABLE_SIZE || sample_rate <= 0 || rate <= 0) return 0;
  const EffectEntry& e = effect_table[effect];
  if (!e.data || e.length <= 0) return 0;
  const int32_t frames = static_cast<int32_t>(std::clamp<int64_t>(int64_t{rate} * e.length / sample_rate, 0, max_frames));
  render_effect(dst, e, sample_rate, rate, frames, volume_left, volume_right);
  return frames;
}

int32_t play_effect(int32_t effect, int32_t sample_rate, int32_t delay_ms, int32_t volume_left,
                    int32_t volume_right, int32_t cache_slot) {
  if (effect < 0 || effect >= EFFECT_TABLE_SIZE || sample_rate <= 0) return -1;
  const EffectEntry& e = effect_table[effect];
  int32_t rate = audio_rate.load();
  if (!e.data || e.length <= 0 || rate <= 0) return -1;
  int32_t index = 0;
  while (index < EFFECT_VOICE_COUNT && effect_voices[index].remaining_frames.load(std::memory_order_acquire) > 0)
    ++index;
  if (index == EFFECT_VOICE_COUNT) return -1;
  EffectVoice& v = effect_voices[index];
  v.delay_frames.store(PARKED_DELAY);

  int32_t frames = static_cast<int32_t>(
      std::min<int64_t>(int64_t{rate} * e.length / sample_rate, VOICE_MAX_FRAMES));
  if (frames <= 0) return -1;
  RenderCacheSlot* slot = cache_slot >= 0 && cache_slot < RENDER_CACHE_SLOTS ? &render_cache[cache_slot] : nullptr;
  if (slot && slot->buffer && slot->frames != frames) {
    std::free(slot->buffer);
    slot->buffer = nullptr;
    slot->frames = 0;
  }
  if (slot && !slot->buffer) {
    slot->buffer = static_cast<int8_t*>(std::malloc(static_cast<size_t>(frames) * 2 + CACHE_SLACK_BYTES));
    slot->frames = 0;
  }
  if (slot && slot->buffer) {
    if (slot->frames == 0) {
      render_effect(slot->buffer, e, sample_rate, rate, frames, volume_left, volume_right);
      slot->frames = frames;
    }
    std::memcpy(v.voice_buffer, slot->buffer, static_cast<size_t>(frames) * 2);
  } else {
    render_effect(v.voice_buffer, e, sample_rate, rate, frames, volume_left, volume_right);
  }
  // The last group reads up to 7 frames past the effect: they must be silent.
  std::memset(v.voice_buffer + 2 * frames, 0, GROUP_BYTES);

  // Offset and delay first: remaining_frames hands the voice to the callback.
  v.offset.store(0);
  v.delay_frames.store(static_cast<int32_t>(int64_t{delay_ms} * rate / 1000));
  v.remaining_frames.store(frames, std::memory_order_release);
  return index;
}
