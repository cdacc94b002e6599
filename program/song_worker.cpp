// The song loading worker thread: track opening, the decode-mix-feed loop with the effect
// requests and the end checks served on each pass, and closing.
#include "program/song_worker.h"

#include <SDL/SDL.h>
#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>

#include "audio/audio_device.h"
#include "audio/band_sources.h"
#include "audio/mixer.h"
#include "audio/song_tracks.h"
#include "audio/stream_callbacks.h"
#include "audio/track_mix.h"
#include "audio/track_stream.h"
#include "chart/chart.h"
#include "chart/song_preparation.h"
#include "core/events.h"
#include "core/file_reading.h"
#include "core/play_sync.h"
#include "gameplay/play_requests.h"
#include "gameplay/play_reset.h"
#include "gameplay/song_end_rules.h"
#include "gameplay/sound_serving.h"

namespace {

constexpr int32_t PREROLL_SECONDS_VALUES = 10;  // stereo values per Hz of track 1: 5 s
// Track rates the device and the preroll arithmetic are built for; others are refused.
constexpr int32_t TRACK_RATE_MIN = 1000;
constexpr int32_t TRACK_RATE_MAX = 200000;
// The longest sleep while the device queue is full or the game is paused, in milliseconds.
constexpr DWORD WORKER_WAIT_MS = 20;
// How long past the queued music's length the last of it may take to be played, in ms.
constexpr int64_t PLAY_OUT_SLACK_MS = 2000;
// How long the device keeps playing after it has taken the last of the music, in ms: what a
// driver or a sound server holds of it is then heard before the device closes.
constexpr int64_t PLAY_OUT_DRAIN_MS = 400;

enum TrackLoad { TRACK_LOADED, TRACK_NO_FILE, TRACK_NO_BUFFER, TRACK_SHORT };

struct TrackDecoder {
  OggVorbis_File file;
  int32_t open;
  int32_t rate;      // Hz
  int32_t channels;
};

static_assert(STEM_COUNT <= STEM_STREAM_COUNT);

// Everything of the song playing that only the worker thread touches.
struct WorkerState {
  TrackDecoder decoders[TRACK_COUNT];
  TrackDecoder band[BAND_SOURCES_MAX];  // song.ogg or a stem each, decoded into band_tracks
  int32_t band_count;         // sources of track 2 when it is summed; 0 when it is one file
  int32_t stems_open;         // stems among them, on the stem slots in order
  int16_t mix_chunk[MIX_CHUNK];
  int32_t chunk_size;         // values waiting in mix_chunk; 0 = no chunk ready
  int32_t chunk_from_tracks;  // 1 when mix_chunk came from the tracks, 0 for preroll silence
  int32_t preroll;            // values of silence still to send before the tracks
  int32_t tracks_left;        // values the tracks may still give: unbounded (INT_MAX) until one ends
  uint8_t scratch[DECODE_READ_BYTES];
  int32_t band_sum[TRACK_PCM_SAMPLES];  // sum_band's sums before clamping
  SDL_Event event;            // the worker's own event polls
};
WorkerState worker;

void report_track(int32_t track, const char* what) {
  std::printf("Track #%d: %s\n", track + 1, what);
  std::fflush(stdout);
}


// Opens play_song_folder + name and measures it; null when it does not open or measure, or
// is longer than a stream slot can address.
FILE* open_song_file(const char* name, int32_t* length) {
  char path[SONG_FOLDER_SIZE + 16];
  std::snprintf(path, sizeof path, "%s%s", play_song_folder, name);
  long size = 0;
  FILE* file = open_measured_file(path, &size);
  if (file && size > INT32_MAX) {
    std::fclose(file);
    return nullptr;
  }
  if (file) *length = static_cast<int32_t>(size);
  return file;
}

bool song_file_exists(const char* name) {
  int32_t length = 0;
  FILE* file = open_song_file(name, &length);
  if (file) std::fclose(file);
  return file != nullptr;
}

// Opens the first choice or the fallback and primes the stream slot with it.
TrackLoad load_slot(int32_t slot, const char* first, const char* fallback) {
  int32_t length = 0;
  FILE* file = open_song_file(first, &length);
  if (!file && fallback) file = open_song_file(fallback, &length);
  if (!file) return TRACK_NO_FILE;
  loading_busy = 1;
  int32_t primed = prime_stream(slot, file, length);
  loading_busy = 0;
  if (primed == STREAM_PRIMED) return TRACK_LOADED;
  return primed == STREAM_MALLOC_FAIL ? TRACK_NO_BUFFER : TRACK_SHORT;
}

TrackLoad load_track(int32_t track, const char* first, const char* fallback) {
  return load_slot(TRACK_STREAM_SLOT[track], first, fallback);
}

// A required track: prints its failure and answers whether it loaded.
bool load_required_track(int32_t track, const char* first, const char* fallback) {
  switch (load_track(track, first, fallback)) {
    case TRACK_LOADED: return true;
    case TRACK_NO_FILE: report_track(track, "open fail"); return false;
    case TRACK_NO_BUFFER: report_track(track, "malloc fail"); return false;
    case TRACK_SHORT: report_track(track, "truncated file"); return false;
  }
  return false;
}

// Opens the decoder on a primed slot. A refused track has its slot released.
bool open_slot_decoder(TrackDecoder& d, int32_t slot) {
  loading_busy = 1;
  int result = ov_open_callbacks(stream_handle(slot), &d.file, nullptr, 0, stream_callbacks);
  loading_busy = 0;
  if (result < 0) {
    stream_close(stream_handle(slot));  // a failed open leaves the slot to its caller
    return false;
  }
  const vorbis_info* info = ov_info(&d.file, -1);
  if (!info || info->rate < TRACK_RATE_MIN || info->rate > TRACK_RATE_MAX) {
    ov_clear(&d.file);
    return false;
  }
  d.rate = static_cast<int32_t>(info->rate);
  d.channels = info->channels;
  d.open = 1;
  return true;
}

bool open_decoder(int32_t track) {
  return open_slot_decoder(worker.decoders[track], TRACK_STREAM_SLOT[track]);
}

// Clears every open decoder; each clear closes its file and frees its slot buffer.
void close_decoders() {
  loading_busy = 1;
  for (TrackDecoder& d : worker.decoders) {
    if (d.open) ov_clear(&d.file);
    d.open = 0;
  }
  for (int32_t i = 0; i < worker.band_count; ++i) {
    TrackDecoder& d = worker.band[i];
    if (d.open) ov_clear(&d.file);
    d.open = 0;
  }
  worker.band_count = 0;
  band_sources = 0;
  loading_busy = 0;
}

// Takes one event from the queue without pumping: only the thread that set the video mode
// may pump, and on X11 a second pumping thread corrupts the display connection.
void poll_worker_event() {
  WaitForSingleObject(event_lock, INFINITE);
  int got = SDL_PeepEvents(&worker.event, 1, SDL_GETEVENT, SDL_ALLEVENTS);
  ReleaseSemaphore(event_lock, 1);
  if (got == 1 && worker.event.type == SDL_QUIT) quit_requested = 1;
  if (got == 1) note_window_event(worker.event);
}

// One read of the decoder appended to t; t.ended at the end of the stream.
void decode_into(TrackDecoder& d, SongTrack& t) {
  int bitstream = 0;
  long got = ov_read(&d.file, reinterpret_cast<char*>(worker.scratch), DECODE_READ_BYTES, &bitstream);
  if (got == 0 || (got < 0 && got != OV_HOLE)) {
    t.ended = 1;  // the end, or a stream the decoder cannot go on with
    return;
  }
  if (got < 0) return;  // a gap in the data: decoding resumes after it
  int32_t bytes = static_cast<int32_t>(std::min<long>(got, DECODE_READ_BYTES));
  t.fill += convert_to_stereo(t.pcm + t.fill, worker.scratch, bytes, d.channels);
}

void decode_track(int32_t track) { decode_into(worker.decoders[track], song_tracks[track]); }

// Tops up the band source that holds least, then gathers what all of them hold into track 2.
void refill_band() {
  const int32_t lowest = band_source_to_read(band_tracks, worker.band_count);
  if (lowest >= 0) decode_into(worker.band[lowest], band_tracks[lowest]);
  sum_band(band_tracks, worker.band_count, song_tracks[1], worker.band_sum);
}

// Tops up one track: decoded from its file, or silence for a third track without a file or one
// the other part's rule turns off. The track holds fewer than TRACK_LOW_WATER values.
void refill_track(int32_t track) {
  if (track == 2 && (!worker.decoders[2].open || other_part_off)) {
    std::memset(worker.scratch, 0, DECODE_READ_BYTES);
    song_tracks[2].fill += convert_to_stereo(song_tracks[2].pcm + song_tracks[2].fill, worker.scratch, DECODE_READ_BYTES, 2);
    return;
  }
  if (track == 1 && worker.band_count) {
    refill_band();
    return;
  }
  decode_track(track);
}

void decode_step() {
  for (int32_t track = 0; track < TRACK_COUNT; ++track) {
    if (song_tracks[track].fill < TRACK_LOW_WATER) {
      refill_track(track);
      return;
    }
  }
}

void make_chunk() {
  if (worker.preroll) {
    // One device buffer's worth of silence at the song's rate and speed.
    int64_t buffer_ms = (audio_buffer_samples / 2) * 1000 / 44100;
    int64_t n = buffer_ms * worker.decoders[0].rate * session.speed_quarters / 4000;
    n = std::clamp<int64_t>(n, 1, std::min(MIX_CHUNK, worker.preroll));
    std::memset(worker.mix_chunk, 0, static_cast<size_t>(n) * sizeof(int16_t));
    worker.preroll -= static_cast<int32_t>(n);
    worker.chunk_size = static_cast<int32_t>(n);
    worker.chunk_from_tracks = 0;
    return;
  }
  // One feed takes at most feed_limit values and a partly taken chunk is mixed again from the
  // tracks, so mixing more than that would be thrown away.
  int32_t n = std::clamp(feed_limit.load(), 1, std::min(MIX_CHUNK, worker.tracks_left));
  mix_samples(worker.mix_chunk, song_tracks[0].pcm, song_tracks[1].pcm, song_tracks[2].pcm, n,
              mix_shape());
  worker.chunk_size = n;
  worker.chunk_from_tracks = 1;
}

// Offers the ready chunk to the device queue; true when it took any of it.
bool feed_chunk() {
  int32_t taken = audio_feed(worker.mix_chunk, worker.chunk_size);
  if (taken <= 0) return false;
  // The lead-in's silence the device did not take is still to come: the lead-in stays 5 s
  // whatever the device takes at a time.
  if (!worker.chunk_from_tracks) worker.preroll += worker.chunk_size - taken;
  if (!session.song_running) {
    force_tick = 1;
    set_song_running(1);
  }
  if (worker.chunk_from_tracks) {
    for (SongTrack& t : song_tracks) {
      t.fill -= taken;
      std::memmove(t.pcm, t.pcm + taken, static_cast<size_t>(t.fill) * sizeof(int16_t));
    }
  }
  worker.chunk_size = 0;
  return true;
}

// Nothing went to the device on this pass: the queue is full or the game is paused. Sleep until
// something changes (the callback took a buffer, a play frame raised requests or changed the
// pause, shutdown) rather than polling, so the core stays free; WORKER_WAIT_MS bounds the wait
// for what no one signals (the online partner's state).
void wait_for_device(int32_t seen_wake) {
  WaitOnAddress(&worker_wake, &seen_wake, sizeof seen_wake, WORKER_WAIT_MS);
}

// The song ends with its shortest track: what is decoded of the tracks but not yet mixed is
// queued, with silence up to a whole device buffer (a device may take only whole buffers), and the
// song is over PLAY_OUT_DRAIN_MS after the device has taken the last of the music.
int32_t play_out() {
  uint32_t music_end = 0;
  int32_t padding_left = -1;  // values of silence still to queue after the music; -1 before the music is queued
  bool heard = false;         // the device has taken the last of the music
  // Values of the ended tracks still to mix: every feed takes the same from all three tracks.
  const auto song_left = [] {
    int32_t left = INT_MAX;
    for (const SongTrack& t : song_tracks)
      if (t.ended) left = std::min(left, t.fill);
    return left;
  };
  // A device that stops taking buffers ends the song after what is queued would have lasted.
  const auto queued_ms = [&song_left] {
    return (music_written.load() - music_played.load() + int64_t{song_left()}) * 1000 /
           std::max(1, audio_rate.load() * 2);
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(queued_ms() + PLAY_OUT_SLACK_MS);
  for (;;) {
    int32_t seen_wake = worker_wake.load();
    int32_t result = song_end_check();
    if (result != SONG_PLAYS_ON) return result;
    poll_worker_event();
    if (!session.worker_alive || online_abandoned()) return PLAY_STATE_ABANDONED;
    const int32_t left = song_left();
    // The tracks that go on are decoded up to the end of the shortest, one read a pass.
    for (int32_t track = 0; track < TRACK_COUNT; ++track) {
      const SongTrack& t = song_tracks[track];
      if (!t.ended && t.fill < std::min(left, TRACK_LOW_WATER)) {
        refill_track(track);
        break;
      }
    }
    worker.tracks_left = std::min({song_left(), song_tracks[0].fill, song_tracks[1].fill, song_tracks[2].fill});
    if (session.paused && !heard) {
      deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(queued_ms() + PLAY_OUT_SLACK_MS);
    } else if (!session.paused) {
      serve_effect_requests();
      if (!worker.chunk_size && worker.tracks_left > 0) {
        make_chunk();
      } else if (!worker.chunk_size && song_left() == 0 && padding_left < 0) {
        music_end = static_cast<uint32_t>(music_written.load());
        const uint32_t buffer = static_cast<uint32_t>(std::max(1, audio_buffer_samples.load()));
        padding_left = static_cast<int32_t>((buffer - music_end % buffer) % buffer);
      }
      if (worker.chunk_size) {
        feed_chunk();
      } else if (padding_left > 0) {
        static const int16_t silence[MIX_CHUNK] = {};
        padding_left -= audio_feed(silence, std::min(padding_left, MIX_CHUNK));
      }
      const auto now = std::chrono::steady_clock::now();
      const bool played = static_cast<int32_t>(static_cast<uint32_t>(music_played.load()) - music_end) >= 0;
      if (padding_left == 0 && played && !heard) {
        // The driver and a sound server may still hold what the device took.
        heard = true;
        deadline = now + std::chrono::milliseconds(PLAY_OUT_DRAIN_MS);
      }
      if (now > deadline) return PLAY_STATE_RESULTS;
    }
    wait_for_device(seen_wake);
  }
}

int32_t play_loop() {
  for (;;) {
    int32_t seen_wake = worker_wake.load();  // before the checks, so no wake-up is missed
    int32_t result = song_end_check();
    if (result != SONG_PLAYS_ON) return result;
    decode_step();
    bool mixable = song_tracks[0].fill >= MIX_CHUNK && song_tracks[1].fill >= MIX_CHUNK &&
                   song_tracks[2].fill >= MIX_CHUNK;
    if (mixable || worker.preroll) {
      if (online_abandoned()) return PLAY_STATE_ABANDONED;
      poll_worker_event();
      if (!session.worker_alive || online_abandoned()) return PLAY_STATE_ABANDONED;
      if (!worker.chunk_size) make_chunk();
      bool queued = false;
      if (!session.paused) {
        serve_effect_requests();
        queued = feed_chunk();
      }
      if (!queued) wait_for_device(seen_wake);
    }
    if (song_tracks[0].ended || song_tracks[1].ended || song_tracks[2].ended) return play_out();
  }
}

// The stream records go back to memory mode before play_state says the song is over: from
// then on the main thread may use them (the song selection primes the decoders).
void empty_streams() {
  stream_mode = STREAM_MEMORY;
  reset_streams();
}

void close_song(int32_t result) {
  tracks_closing = 1;
  close_decoders();
  tracks_closing = 0;
  close_audio();
  set_song_running(0);
  empty_streams();
  session.play_state = result;
}

// The tracks could not be opened: whatever was opened is closed again.
void fail_open() {
  close_decoders();
  empty_streams();
  session.play_state = PLAY_STATE_OPEN_FAILED;
}

void report_stem(const char* name, const char* what) {
  std::printf("Stem %s: %s\n", name, what);
  std::fflush(stdout);
}

// Adds one stem to the band on the next stem slot; a stem that does not open is left out.
void open_stem(const char* name) {
  const int32_t slot = STEM_STREAM_FIRST + worker.stems_open;
  switch (load_slot(slot, name, nullptr)) {
    case TRACK_NO_FILE: report_stem(name, "open fail"); return;
    case TRACK_NO_BUFFER: report_stem(name, "malloc fail"); return;
    case TRACK_SHORT: report_stem(name, "truncated file"); return;
    case TRACK_LOADED: break;
  }
  TrackDecoder& d = worker.band[worker.band_count];
  if (!open_slot_decoder(d, slot)) {
    report_stem(name, "ov_open fail");
    return;
  }
  if (d.channels != 1 && d.channels != 2) {
    ov_clear(&d.file);
    d.open = 0;
    report_stem(name, "not mono or stereo");
    return;
  }
  worker.band_count++;
  worker.stems_open++;
}

enum BandOpen { BAND_ONE_FILE, BAND_SUMMED, BAND_FAILED };

// With stems beside it, track 2 is summed from song.ogg (when present, on track 2's slot, with
// track 2's failures) and every stem that opens. Without stems, or when none of them opens and
// there is no song.ogg, track 2 is one file, opened by the tracks table.
BandOpen open_band() {
  worker.band_count = 0;
  worker.stems_open = 0;
  bool stems = false;
  for (const char* name : STEM_FILES) stems |= song_file_exists(name);
  if (!stems) return BAND_ONE_FILE;
  if (song_file_exists("song.ogg")) {
    if (!load_required_track(1, "song.ogg", nullptr)) return BAND_FAILED;
    if (!open_slot_decoder(worker.band[0], TRACK_STREAM_SLOT[1])) {
      report_track(1, "ov_open fail");
      return BAND_FAILED;
    }
    worker.band_count = 1;
  }
  for (const char* name : STEM_FILES) {
    if (song_file_exists(name)) open_stem(name);
  }
  return worker.band_count > 0 ? BAND_SUMMED : BAND_ONE_FILE;
}

// Loads one song and plays it to its end; play_state tells the main thread how it went.
void run_song() {
  reset_play_state();
  build_chart();
  reset_streams();
  stream_mode = STREAM_OPENING;
  bool rhythm = session.rhythm_part == 1;
  if (!load_required_track(0, rhythm ? "rhythm.ogg" : "guitar.ogg", "song.ogg")) {
    fail_open();
    return;
  }
  const BandOpen band = open_band();
  const bool summed = band == BAND_SUMMED;
  if (band == BAND_FAILED || (!summed && !load_required_track(1, "song.ogg", "guitar.ogg"))) {
    fail_open();
    return;
  }
  if (!open_decoder(0)) {
    report_track(0, "ov_open fail");
    fail_open();
    return;
  }
  if (!summed && !open_decoder(1)) {
    report_track(1, "ov_open fail");
    fail_open();
    return;
  }
  switch (load_track(2, rhythm ? "guitar.ogg" : "rhythm.ogg", nullptr)) {
    case TRACK_NO_FILE: break;
    case TRACK_NO_BUFFER: report_track(2, "malloc fail"); break;
    case TRACK_SHORT: report_track(2, "truncated file"); break;
    case TRACK_LOADED:
      if (!open_decoder(2)) {
        report_track(2, "ov_open fail");
        fail_open();
        return;
      }
      break;
  }
  stream_mode = STREAM_STREAMING;
  open_audio(session.speed_quarters * worker.decoders[0].rate / 4, 2);
  for (SongTrack& t : song_tracks) {
    t.fill = 0;
    t.ended = 0;
  }
  for (int32_t i = 0; i < worker.band_count; ++i) band_tracks[i] = {};
  band_sources = worker.band_count;
  worker.preroll = worker.decoders[0].rate * PREROLL_SECONDS_VALUES;
  worker.tracks_left = INT_MAX;
  worker.chunk_size = 0;
  session.song_clock_ms = 0;
  close_song(play_loop());
}


}  // namespace






DWORD song_worker(void*) {
  // The stream records start cleared by start_stream_reader and are emptied at the end of
  // each song, so nothing here races the reader's own clear at start-up.
  for (;;) {
    set_song_running(0);
    if (session.play_state == PLAY_STATE_RESULTS) force_tick = 1;
    WaitForSingleObject(loader_start, INFINITE);
    if (!session.worker_alive) {
      session.play_state = PLAY_STATE_RESULTS;
      return 0;
    }
    if (session.play_state != PLAY_STATE_PLAYING) continue;
    run_song();
  }
}



