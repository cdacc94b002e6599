// Ogg Vorbis encoding through libvorbisenc, shared by the asset and demo-song generators.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct VorbisSpec {
  int rate;       // samples per second
  float quality;  // libvorbisenc VBR quality, -0.1 (smallest) to 1
  int serial;     // Ogg stream serial number
  std::vector<std::pair<std::string, std::string>> tags;  // comment tags, in this order
};

// Encodes planar samples in -1..1 (one vector per channel, all of one length): the three
// header packets flushed onto their own pages, then the audio. pages, when given, receives
// the number of Ogg pages. Exits with a message when the encoder refuses the spec.
Bytes encode_vorbis(const VorbisSpec& spec, const std::vector<std::vector<float>>& channels,
                    int* pages = nullptr);
