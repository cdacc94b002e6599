// Ogg Vorbis encoding through libvorbisenc, shared by the asset and demo-song generators.
#include "tools/assetgen/vorbis_stream.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Frames handed to the encoder at a time; short streams go in one piece.
constexpr size_t SUBMIT_FRAMES = 65536;

// Copies the bytes at once, because the page points into memory owned by the Ogg stream, which its
// next calls may reuse.
static void append_page(Bytes& out, const ogg_page& page, int& pages) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
  ++pages;
}

// Moves every finished block through analysis into the stream and out as full pages.
static void drain_blocks(vorbis_dsp_state& vd, vorbis_block& vb, ogg_stream_state& os, Bytes& out,
                         int& pages) {
  ogg_packet packet;
  ogg_page page;
  while (vorbis_analysis_blockout(&vd, &vb) == 1) {
    // No packet is taken here; the block goes through the bitrate stage, which hands packets out
    // below. Pages normally leave only once full, and the remainder waits in the stream for later
    // calls.
    vorbis_analysis(&vb, nullptr);
    vorbis_bitrate_addblock(&vb);
    while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
      ogg_stream_packetin(&os, &packet);
      while (ogg_stream_pageout(&os, &page) != 0) append_page(out, page, pages);
    }
  }
}

// Every channel must be at least as long as the first, whose length sets the frame count. A
// refused setup ends the process.
Bytes encode_vorbis(const VorbisSpec& spec, const std::vector<std::vector<float>>& channels, int* pages) {
  const int channel_count = static_cast<int>(channels.size());
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (channel_count < 1 || vorbis_encode_init_vbr(&vi, channel_count, spec.rate, spec.quality) != 0) {
    std::fprintf(stderr, "vorbis: the encoder refuses %d channels at %d Hz, quality %.2f\n", channel_count,
                 spec.rate, spec.quality);
    std::exit(1);
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  for (const auto& [tag, value] : spec.tags) vorbis_comment_add_tag(&vc, tag.c_str(), value.c_str());
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, spec.serial);
  ogg_packet id, comment, setup;
  vorbis_analysis_headerout(&vd, &vc, &id, &comment, &setup);
  // Vorbis requires this header order, and the flush below closes their last page so that audio
  // starts on a fresh one.
  ogg_stream_packetin(&os, &id);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &setup);
  Bytes out;
  int page_count = 0;
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) append_page(out, page, page_count);

  const size_t frames = channels[0].size();
  for (size_t done = 0; done < frames;) {
    // For example, 100000 frames go in as 65536 and then 34464.
    const size_t n = std::min(SUBMIT_FRAMES, frames - done);
    float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
    for (int c = 0; c < channel_count; ++c) std::copy_n(channels[c].begin() + done, n, buffer[c]);
    vorbis_analysis_wrote(&vd, static_cast<int>(n));
    done += n;
    drain_blocks(vd, vb, os, out, page_count);
  }
  // Zero frames mark the end of the input, so the encoder releases its last blocks; without this
  // the tail would be lost.
  vorbis_analysis_wrote(&vd, 0);
  drain_blocks(vd, vb, os, out, page_count);
  while (ogg_stream_flush(&os, &page) != 0) append_page(out, page, page_count);

  // The order matters: vorbis_info goes last because the encoder state refers to it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  if (pages) *pages = page_count;
  return out;
}
