// Our own Direct3D 9 layer: the types, constants and interfaces the Direct3D backend calls, over a
// software rasterizer that presents into the SDL 1.2 window surface.
#pragma once
#include <cstdint>

#include "platform/os_threads.h"

using UINT = uint32_t;
using ULONG = uint32_t;
using INT = int32_t;
using HRESULT = int32_t;
// 0xAARRGGBB.
using D3DCOLOR = uint32_t;
// The native window the device presents for; on X11 the window id from SDL_GetWMInfo. This
// layer always presents into the SDL video surface, so it may be null.
struct NativeWindow;
using HWND = NativeWindow*;

// Results are signed, and every error code here is negative, so the sign alone separates success
// from failure.
constexpr HRESULT D3D_OK = 0;
constexpr HRESULT D3DERR_INVALIDCALL = -2005530516;
constexpr HRESULT D3DERR_NOTAVAILABLE = -2005530518;
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = -2005532292;
constexpr bool FAILED(HRESULT result) { return result < 0; }

// The only interface version this layer provides.
constexpr UINT D3D_SDK_VERSION = 31;
constexpr UINT D3DADAPTER_DEFAULT = 0;

// The formats are numbered from 0 in this layer's own order, so the values have a meaning only
// inside it and must be passed by name.
enum D3DFORMAT : uint32_t {
  D3DFMT_UNKNOWN,
  D3DFMT_X8R8G8B8,
  D3DFMT_A8R8G8B8,
  D3DFMT_R5G6B5,
  D3DFMT_X1R5G5B5,
  D3DFMT_A1R5G5B5,
  D3DFMT_D16,
};
enum D3DDEVTYPE : uint32_t { D3DDEVTYPE_HAL = 1 };
enum D3DSWAPEFFECT : uint32_t { D3DSWAPEFFECT_DISCARD = 1 };
enum D3DMULTISAMPLE_TYPE : uint32_t { D3DMULTISAMPLE_NONE = 0 };
enum D3DPOOL : uint32_t { D3DPOOL_DEFAULT = 0 };
enum D3DPRIMITIVETYPE : uint32_t { D3DPT_TRIANGLELIST = 4, D3DPT_TRIANGLESTRIP = 5 };
enum D3DBACKBUFFER_TYPE : uint32_t { D3DBACKBUFFER_TYPE_MONO = 0 };

enum D3DRENDERSTATETYPE : uint32_t {
  D3DRS_ZENABLE,
  D3DRS_ZWRITEENABLE,
  D3DRS_ZFUNC,
  D3DRS_SHADEMODE,
  D3DRS_ALPHABLENDENABLE,
  D3DRS_SRCBLEND,
  D3DRS_DESTBLEND,
  D3DRS_CULLMODE,
  D3DRS_LIGHTING,
  D3DRS_ALPHATESTENABLE,
  D3DRS_ALPHAFUNC,
  D3DRS_STATE_COUNT,
};
enum D3DCMPFUNC : uint32_t { D3DCMP_LESSEQUAL = 4, D3DCMP_ALWAYS = 8 };
enum D3DSHADEMODE : uint32_t { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2 };
// ONE and SRCALPHA are accepted as source factors only, ZERO and INVSRCALPHA as destination
// factors only.
enum D3DBLEND : uint32_t {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
};
// The value names the winding that is dropped, as seen on screen with y pointing down.
enum D3DCULL : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };

enum D3DTEXTURESTAGESTATETYPE : uint32_t {
  D3DTSS_COLOROP,
  D3DTSS_COLORARG1,
  D3DTSS_COLORARG2,
  D3DTSS_ALPHAOP,
};
enum D3DTEXTUREOP : uint32_t { D3DTOP_MODULATE = 4 };
constexpr DWORD D3DTA_DIFFUSE = 0;
constexpr DWORD D3DTA_TEXTURE = 2;

enum D3DSAMPLERSTATETYPE : uint32_t {
  D3DSAMP_ADDRESSU,
  D3DSAMP_ADDRESSV,
  D3DSAMP_MAGFILTER,
  D3DSAMP_MINFILTER,
};
enum D3DTEXTUREFILTERTYPE : uint32_t { D3DTEXF_LINEAR = 2 };
enum D3DTEXTUREADDRESS : uint32_t { D3DTADDRESS_WRAP = 1 };

constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;
constexpr DWORD D3DCLEAR_TARGET = 1;
constexpr DWORD D3DCLEAR_ZBUFFER = 2;
constexpr DWORD D3DFVF_XYZRHW = 0x004;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DLOCK_READONLY = 0x10;
// D3DPRESENT_PARAMETERS::Flags: the back buffer may be locked (read back), as on Windows only
// when asked for.
constexpr DWORD D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1;

struct D3DDISPLAYMODE {
  UINT Width;
  UINT Height;
  UINT RefreshRate;
  D3DFORMAT Format;
};

// CreateDevice checks the back buffer's size, format and count, the multisample type, the swap
// effect and the two depth fields. The remaining fields are not read, so they change nothing.
struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth;
  UINT BackBufferHeight;
  D3DFORMAT BackBufferFormat;
  UINT BackBufferCount;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  DWORD MultiSampleQuality;
  D3DSWAPEFFECT SwapEffect;
  HWND hDeviceWindow;
  BOOL Windowed;
  BOOL EnableAutoDepthStencil;
  D3DFORMAT AutoDepthStencilFormat;
  DWORD Flags;
  UINT FullScreen_RefreshRateInHz;
  UINT PresentationInterval;
};

// A rectangle in back buffer pixels that bounds both drawing and Clear. MinZ and MaxZ are range
// checked, but vertex depths are not rescaled by them.
struct D3DVIEWPORT9 {
  DWORD X;
  DWORD Y;
  DWORD Width;
  DWORD Height;
  float MinZ;
  float MaxZ;
};

struct D3DLOCKED_RECT {
  INT Pitch;  // bytes from one row to the next
  void* pBits;
};

struct RECT {
  LONG left, top, right, bottom;
};
struct D3DRECT {
  LONG x1, y1, x2, y2;
};
// Stays incomplete because Present accepts only a null pointer to it.
struct RGNDATA;

// A lockable image: here only the device's back buffer, always 32-bit X8R8G8B8.
struct IDirect3DSurface9 {
  // The pixels belong to the device, so a surface must not be used after the device is destroyed,
  // whatever its own count says.
  virtual ULONG Release() = 0;
  virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect() = 0;

 protected:
  // Protected and not virtual, so nobody can delete an object through its interface; Release is
  // the only way to give it up.
  ~IDirect3DSurface9() = default;
};

// A one-level texture; the pixels are written between LockRect and UnlockRect.
struct IDirect3DTexture9 {
  virtual ULONG Release() = 0;
  // Only level 0 with a null rect can be locked, and not twice at once. Rows must be stepped by
  // Pitch, not by width times pixel size: they may be padded.
  virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  // New pixels reach the sampler here, not while they are being written.
  virtual HRESULT UnlockRect(UINT level) = 0;

 protected:
  ~IDirect3DTexture9() = default;
};

// A frame sets the vertex format once, then goes through BeginScene, the draws, EndScene and
// Present; a draw outside the scene and a Present inside it both fail.
struct IDirect3DDevice9 {
  virtual ULONG Release() = 0;
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
  virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
  // The device keeps its own reference to the bound texture, so the caller may release its one;
  // null unbinds.
  virtual HRESULT SetTexture(DWORD stage, IDirect3DTexture9* texture) = 0;
  // Clears the current viewport, not a list of rectangles: count must be 0 and rects null. The
  // stencil value is ignored.
  virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                        DWORD stencil) = 0;
  virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture,
                                HANDLE* shared_handle) = 0;
  virtual HRESULT SetFVF(DWORD fvf) = 0;
  // The vertices are read during the call, so the caller can reuse the memory afterwards.
  virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count,
                                  const void* vertices, UINT stride) = 0;
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  // dest: the window rectangle the back buffer is scaled into, the rest of the window black;
  // null copies it to the window's origin pixel for pixel.
  virtual HRESULT Present(const RECT* source, const RECT* dest, HWND window,
                          const RGNDATA* dirty) = 0;
  virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport) = 0;
  // Adds a reference that the caller gives back with Release.
  virtual HRESULT GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE type,
                                IDirect3DSurface9** surface) = 0;

 protected:
  ~IDirect3DDevice9() = default;
};

struct IDirect3D9 {
  virtual ULONG Release() = 0;
  virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus_window,
                               DWORD behaviour_flags, D3DPRESENT_PARAMETERS* parameters,
                               IDirect3DDevice9** device) = 0;

 protected:
  ~IDirect3D9() = default;
};

// Null when sdk_version is not D3D_SDK_VERSION or memory runs out.
IDirect3D9* Direct3DCreate9(UINT sdk_version);
