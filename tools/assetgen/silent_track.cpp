// The silent Ogg Vorbis stream that stands in for missing song tracks.
#include "tools/assetgen/silent_track.h"

#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <cstdlib>
#include <string>

constexpr int SILENT_RATE = 44100;
constexpr int SILENT_FRAMES = SILENT_RATE / 2;  // 500 ms: a seek to 200 ms lands inside
constexpr int SILENT_SERIAL = 0x5D5D0001;

static void append_page(Bytes& out, const ogg_page& page, int& pages) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
  ++pages;
}

// One encoding with a comment tag of `pad` characters; pages counts the Ogg pages written.
static Bytes encode_once(int pad, int& pages) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 1, SILENT_RATE, -0.1f) != 0) {
    std::fprintf(stderr, "assetgen: the Vorbis encoder refuses the silent track\n");
    std::exit(1);
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", "Silence");
  std::string filler(static_cast<size_t>(pad), '.');
  if (pad > 0) vorbis_comment_add_tag(&vc, "COMMENT", filler.c_str());
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, SILENT_SERIAL);
  ogg_packet id, comment, setup;
  vorbis_analysis_headerout(&vd, &vc, &id, &comment, &setup);
  ogg_stream_packetin(&os, &id);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &setup);
  Bytes out;
  pages = 0;
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) append_page(out, page, pages);
  float** buffer = vorbis_analysis_buffer(&vd, SILENT_FRAMES);
  for (int i = 0; i < SILENT_FRAMES; ++i) buffer[0][i] = 0.0f;
  vorbis_analysis_wrote(&vd, SILENT_FRAMES);
  vorbis_analysis_wrote(&vd, 0);
  ogg_packet packet;
  while (vorbis_analysis_blockout(&vd, &vb) == 1) {
    vorbis_analysis(&vb, nullptr);
    vorbis_bitrate_addblock(&vb);
    while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) ogg_stream_packetin(&os, &packet);
  }
  while (ogg_stream_flush(&os, &page) != 0) append_page(out, page, pages);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

Bytes encode_silent_track(size_t size) {
  for (int pad = 0; pad < 4096; ++pad) {
    int pages = 0;
    Bytes out = encode_once(pad, pages);
    if (pages == 3 && out.size() == size) return out;
    if (out.size() > size) break;
  }
  std::fprintf(stderr, "assetgen: no comment length gives a %zu-byte silent track\n", size);
  std::exit(1);
}
