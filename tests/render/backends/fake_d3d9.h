// A recording stand-in for our Direct3D 9 layer, linked instead of it: it records the calls the
// Direct3D backend makes and can be told to fail some of them.
#pragma once
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"

struct D3DRecordedCall {
  std::string name;
  std::vector<double> args;
  const void* object = nullptr;            // the texture given to SetTexture
  std::vector<float> vertex_words;         // DrawPrimitiveUP: 7 words per vertex
};

struct FakeD3D {
  std::vector<D3DRecordedCall> calls;
  bool fail_create_device = false;
  int begin_scene_failures = 0;  // the next this many BeginScene calls fail
  bool fail_lock = false;
  int texture_pitch_padding = 12;  // bytes past each texture row
  // Every texture created, with its locked pixels.
  struct Texture {
    IDirect3DTexture9* object;
    UINT width, height;
    D3DFORMAT format;
    int pitch;
    std::vector<uint8_t> bits;
  };
  std::vector<Texture> textures;
};

extern FakeD3D fake_d3d;

// The recorded calls of one name.
std::vector<D3DRecordedCall> d3d_calls_named(const char* name);
