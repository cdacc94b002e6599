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

int16_t music_buffers[2][MUSIC_BUFFER_SAMPLES];
SharedWord music_current{0};
SharedWord music_fill{0};
SharedWord music_overflow{0};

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

// Byte sums of the voices for one device buffer; used by the audio thread only.
alignas(16) int8_t voice_sum[MUSIC_BUFFER_SAMPLES];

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
  music_current = 0;
  music_overflow = 0;
  music_fill = 0;
  silent_buffers = 0;
}

int32_t audio_feed(const int16_t* samples, int32_t count) {
  int32_t buffer = audio_buffer_samples.load();
  int32_t fill = music_fill.load(std::memory_order_acquire);
  if (fill >= buffer || count <= 0) return 0;
  int32_t offered = std::min(feed_limit.load(), count);
  int32_t current = music_current.load();
  int32_t k = std::min(offered, buffer - fill);
  std::memcpy(music_buffers[current] + fill, samples, static_cast<size_t>(k) * 2);
  int32_t overflow = std::min(buffer, offered - k);
  if (overflow > 0) std::memcpy(music_buffers[1 - current], samples + k, static_cast<size_t>(overflow) * 2);
  // The counts publish the data: overflow first, then the fill the callback waits for.
  music_overflow.store(std::max(overflow, 0));
  music_fill.store(fill + k, std::memory_order_release);
  return k + std::max(overflow, 0);
}

void audio_callback(void*, uint8_t* stream, int length_bytes) {
  int32_t n = length_bytes / 2;
  int16_t* out = reinterpret_cast<int16_t*>(stream);
  int32_t fill = music_fill.load(std::memory_order_acquire);
  if (n > 0 && n <= MUSIC_BUFFER_SAMPLES && fill >= n) {
    int32_t current = music_current.load();
    std::memcpy(out, music_buffers[current], static_cast<size_t>(n) * 2);
    int32_t overflow = music_overflow.load();
    music_overflow.store(0);
    music_current.store(1 - current);
    // The lowered fill hands both buffers back to the producer, so it is stored last.
    music_fill.store(overflow, std::memory_order_release);
    const uint32_t played = static_cast<uint32_t>(audio_frames_played.load());
    if (played != 0) audio_underruns.fetch_add(silent_buffers.load(), std::memory_order_relaxed);
    silent_buffers = 0;
    uint32_t frames = played + static_cast<uint32_t>(audio_channels.load() == 1 ? n : n / 2);
    audio_frames_played.store(static_cast<int32_t>(frames));
    int32_t rate = audio_rate.load();
    if (rate > 0) audio_position_ms.store(static_cast<int32_t>(uint64_t{frames} * 1000 / rate));
    wake_song_worker();  // room in the queue
  } else {
    std::memset(stream, 0, static_cast<size_t>(std::max(length_bytes, 0)));
    if (session.song_running.load() == 1 && session.paused.load() == 0) silent_buffers.fetch_add(1);
  }

  for (int32_t k = 0; k < AUDIO_LEVEL_DEPTH; ++k) {
    int32_t i = k * (n / 16);
    if (i + 1 < n) push_audio_level(((out[i] + out[i + 1]) >> 11) & 63);
  }

  int32_t groups = std::min(n, MUSIC_BUFFER_SAMPLES) / GROUP_BYTES;
  std::memset(voice_sum, 0, static_cast<size_t>(groups) * GROUP_BYTES);
  if (sum_voices(groups)) add_voice_sum(out, groups);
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
