// The demo songs the generator writes, and where they go in the songs folder.
#pragma once
#include <string>
#include <vector>

#include "tools/songgen/arrangement.h"

constexpr char DEMO_PACK_FOLDER[] = "pack_demo";  // "pack..." folders are song packs
constexpr char DEMO_PACK_TITLE[] = "Strumdeck Demo Pack";
constexpr char DEMO_ARTIST[] = "The Strumdeck Band";

struct DemoSong {
  std::string folder;  // below the songs folder, '/' separated
  Arrangement arrangement;
  // Laid out as other games' song folders are: named chart tracks among others, the band in
  // stems (drums.ogg, bass.ogg, keys.ogg) with no song.ogg, and a "[song]" song.ini with CRLF
  // lines and the extra keys.
  bool band_split = false;
};

std::vector<DemoSong> demo_songs();
