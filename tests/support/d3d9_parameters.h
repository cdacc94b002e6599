// The present parameters the tests and benchmarks of our Direct3D 9 layer create devices with.
#pragma once
#include "platform/d3d9/d3d9.h"

// A windowed device with a width x height back buffer in the layer's 32-bit format, one back
// buffer discarded at each present, a 16-bit depth buffer, presented at once, and a back buffer
// that can be locked, since the tests read the frame back.
inline D3DPRESENT_PARAMETERS windowed_parameters(UINT width, UINT height) {
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = 1;
  p.EnableAutoDepthStencil = 1;
  p.AutoDepthStencilFormat = D3DFMT_D16;
  p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  return p;
}
