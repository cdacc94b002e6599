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
};

std::vector<DemoSong> demo_songs();
