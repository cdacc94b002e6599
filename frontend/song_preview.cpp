// The preview: two tracks decoded just ahead of the device, mixed by the volume dividers; the
// second is the band's stems summed with song.ogg when the folder has stems.
#include "frontend/song_preview.h"

#include <SDL/SDL.h>
#include <tremor/ivorbisfile.h>

#include <cstdio>
#include <cstring>

#include "audio/audio_device.h"
#include "audio/band_sources.h"
#include "audio/mixer.h"
#include "audio/song_tracks.h"
#include "audio/stream_callbacks.h"
#include "audio/track_mix.h"
#include "core/file_reading.h"

namespace {

constexpr int32_t PREVIEW_TRACKS = 2;
// Track rates the device is opened at; a track outside them counts as one the decoder refused.
constexpr int32_t TRACK_RATE_MIN = 1000;
constexpr int32_t TRACK_RATE_MAX = 200000;
// A pass that neither decoded nor handed anything over waits this long for the device.
constexpr uint32_t IDLE_PASS_MS = 2;

struct PreviewDecoder {
  OggVorbis_File file;
  int32_t channels;
};

// Decoders and buffers of the one preview that runs at a time; main thread only. The decoded
// audio goes into the worker's track and band buffers, which are free between songs.
struct Preview {
  PreviewDecoder decoders[PREVIEW_TRACKS];
  PreviewDecoder band[BAND_SOURCES_MAX];  // song.ogg and the stems summed into track 2
  int32_t band_count;                     // 0: track 2 is one file
  int32_t band_sum[TRACK_PCM_SAMPLES];
  int16_t mix[MIX_CHUNK];
  int16_t silence[MIX_CHUNK];  // the third track of the mix, which the preview has not
  uint8_t scratch[DECODE_READ_BYTES];
};
Preview preview;

std::FILE* open_song_file(const char* folder, const char* name) {
  char path[SONG_FOLDER_SIZE + 16];
  std::snprintf(path, sizeof path, "%s%s", folder, name);
  return open_regular_file(path);
}

std::FILE* open_track(const char* folder, const char* first, const char* fallback) {
  std::FILE* file = open_song_file(folder, first);
  return file ? file : open_song_file(folder, fallback);
}

void close_file(std::FILE* file) {
  if (file) std::fclose(file);
}

// The decoder takes the file over; a refused file is closed here (for a rate out of range, by the
// decoder's clear).
bool open_decoder(PreviewDecoder& decoder, std::FILE* file) {
  if (ov_open_callbacks(file, &decoder.file, nullptr, 0, stream_callbacks) < 0) {
    std::fclose(file);  // a failed open leaves the file to its caller
    return false;
  }
  const vorbis_info* info = ov_info(&decoder.file, -1);
  if (!info || info->rate < TRACK_RATE_MIN || info->rate > TRACK_RATE_MAX) {
    ov_clear(&decoder.file);  // closes the file
    return false;
  }
  decoder.channels = info->channels;
  return true;
}

void report_failure(SongSelect& screen, const char* text) {
  const int32_t song = session.selected_song.load();
  if (screen.last_error_song == song) return;
  screen.last_error_song = song;
  std::puts(text);
  std::fflush(stdout);
}

// Opens track 2's decoder as the tracks table gives it; false (the failure reported) when it fails.
bool open_second_track(SongSelect& screen, const char* folder) {
  std::FILE* second = open_track(folder, "song.ogg", "guitar.ogg");
  if (!second) {
    report_failure(screen, "Track #2: open fail");
    return false;
  }
  if (!open_decoder(preview.decoders[1], second)) {
    report_failure(screen, "Track #2: ov_open fail");
    return false;
  }
  return true;
}

bool has_stems(const char* folder) {
  for (const char* name : STEM_FILES) {
    std::FILE* file = open_song_file(folder, name);
    close_file(file);
    if (file) return true;
  }
  return false;
}

enum SourceOpen { SOURCE_MISSING, SOURCE_ADDED, SOURCE_REFUSED, SOURCE_NOT_STEREO };

// Adds the file to the band when it opens as a mono or stereo track.
SourceOpen add_band_source(const char* folder, const char* name) {
  std::FILE* file = open_song_file(folder, name);
  if (!file) return SOURCE_MISSING;
  PreviewDecoder& decoder = preview.band[preview.band_count];
  if (!open_decoder(decoder, file)) return SOURCE_REFUSED;
  if (decoder.channels != 1 && decoder.channels != 2) {
    ov_clear(&decoder.file);
    return SOURCE_NOT_STEREO;
  }
  ++preview.band_count;
  return SOURCE_ADDED;
}

// With stems beside it, track 2 is song.ogg (when present) and every stem that opens, summed; a
// stem that does not open is left out with its line. False when song.ogg is there but does not
// open.
bool open_band(SongSelect& screen, const char* folder) {
  preview.band_count = 0;
  if (!has_stems(folder)) return true;
  if (add_band_source(folder, "song.ogg") > SOURCE_ADDED) {
    report_failure(screen, "Track #2: ov_open fail");
    return false;
  }
  for (const char* name : STEM_FILES) {
    const SourceOpen opened = add_band_source(folder, name);
    if (opened <= SOURCE_ADDED) continue;
    char line[64];
    std::snprintf(line, sizeof line, "Stem %s: %s", name, opened == SOURCE_REFUSED ? "ov_open fail" : "not mono or stereo");
    report_failure(screen, line);
  }
  return true;
}

void close_band() {
  for (int32_t i = 0; i < preview.band_count; ++i) ov_clear(&preview.band[i].file);
  preview.band_count = 0;
}

// Opens both tracks' decoders; false (every file closed, the failure reported) when one fails.
bool open_tracks(SongSelect& screen, const char* folder) {
  std::FILE* first = open_track(folder, "guitar.ogg", "song.ogg");
  if (!first) {
    report_failure(screen, "Track #1: open fail");
    return false;
  }
  if (!open_decoder(preview.decoders[0], first)) {
    report_failure(screen, "Track #1: ov_open fail");
    return false;
  }
  if (open_band(screen, folder) && (preview.band_count > 0 || open_second_track(screen, folder))) return true;
  ov_clear(&preview.decoders[0].file);
  return false;
}

// Decodes one read of the decoder into t; sets t's end flag at its end.
void decode_into(PreviewDecoder& decoder, SongTrack& t) {
  int bitstream = 0;
  long got = ov_read(&decoder.file, reinterpret_cast<char*>(preview.scratch), DECODE_READ_BYTES, &bitstream);
  if (got == OV_HOLE) return;  // a gap in the data: decoding resumes after it
  if (got <= 0) {
    t.ended = 1;
    return;
  }
  t.fill += convert_to_stereo(t.pcm + t.fill, preview.scratch,
                              static_cast<int32_t>(got < DECODE_READ_BYTES ? got : DECODE_READ_BYTES),
                              decoder.channels);
}

// One read for track 2: from its file, or from the band source that holds least, then what all
// of them hold summed into it.
void decode_second_track() {
  if (preview.band_count == 0) return decode_into(preview.decoders[1], song_tracks[1]);
  const int32_t source = band_source_to_read(band_tracks, preview.band_count);
  if (source >= 0) decode_into(preview.band[source], band_tracks[source]);
  sum_band(band_tracks, preview.band_count, song_tracks[1], preview.band_sum);
}

// Track 1 is kept full first, then track 2. Returns whether it decoded.
bool decode_step() {
  if (song_tracks[0].fill < TRACK_LOW_WATER) {
    decode_into(preview.decoders[0], song_tracks[0]);
    return true;
  }
  if (song_tracks[1].fill < TRACK_LOW_WATER) {
    decode_second_track();
    return true;
  }
  return false;
}

// Mixes the first chunk of both tracks and offers it to the device; the values taken leave
// the buffers. Returns how many were taken.
int32_t feed_step() {
  if (song_tracks[0].fill < MIX_CHUNK || song_tracks[1].fill < MIX_CHUNK) return 0;
  const MixShape shape{{settings.track1_volume_divider & 1, settings.track2_volume_divider & 1, 0},
                       {0, 0, 0}};
  mix_samples(preview.mix, song_tracks[0].pcm, song_tracks[1].pcm, preview.silence, MIX_CHUNK, shape);
  const int32_t taken = audio_feed(preview.mix, MIX_CHUNK);
  if (taken <= 0) return 0;
  for (int32_t track = 0; track < PREVIEW_TRACKS; ++track) {
    SongTrack& t = song_tracks[track];
    t.fill -= taken;
    std::memmove(t.pcm, t.pcm + taken, static_cast<size_t>(t.fill) * sizeof(int16_t));
  }
  return taken;
}

void play(SongSelect& screen) {
  while (!song_tracks[0].ended && !song_tracks[1].ended) {
    const bool decoded = decode_step();
    if (feed_step() > 0) {
      draw_song_select_playing(screen);
      end_frame();
      if (song_preview_input(screen)) return;
    } else if (!decoded) {
      SDL_Delay(IDLE_PASS_MS);
    }
  }
}

}  // namespace

void run_song_preview(SongSelect& screen) {
  const char* folder = song_select_folder(screen);
  if (!open_tracks(screen, folder)) return;
  const int32_t start_ms = song_select_preview_start(screen);
  ov_time_seek(&preview.decoders[0].file, start_ms);
  if (preview.band_count == 0) ov_time_seek(&preview.decoders[1].file, start_ms);
  for (int32_t i = 0; i < preview.band_count; ++i) {
    ov_time_seek(&preview.band[i].file, start_ms);
    band_tracks[i] = {};
  }
  const int32_t rate = static_cast<int32_t>(ov_info(&preview.decoders[0].file, -1)->rate);
  // Opening below 44100 Hz halves the device buffer; each preview starts from the same one.
  const int32_t buffer_samples = audio_buffer_samples.load();
  open_audio(rate, 2);
  for (int32_t track = 0; track < PREVIEW_TRACKS; ++track) {
    song_tracks[track].fill = 0;
    song_tracks[track].ended = 0;
  }
  play(screen);
  ov_clear(&preview.decoders[0].file);
  if (preview.band_count == 0) ov_clear(&preview.decoders[1].file);
  close_band();
  close_audio();
  audio_buffer_samples = buffer_samples;
}
