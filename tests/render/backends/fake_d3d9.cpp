// The recording Direct3D 9 stand-in.
#include "tests/render/backends/fake_d3d9.h"

#include <cstring>

// Implements the Direct3D 9 interfaces without drawing: most calls append their name and numeric
// arguments to this global and report success. Direct3DCreate9 returns one static object, which
// hands out its single embedded device, which in turn creates textures whose pixels are stored
// here for tests to inspect. The failure switches are read when a call arrives, after it has been
// recorded, so failed attempts appear in the list too. Nothing in the code below resets this
// state, so records build up until a test clears them.
FakeD3D fake_d3d;

// Returns copies in call order, so the result stays valid while further calls are recorded.
std::vector<D3DRecordedCall> d3d_calls_named(const char* name) {
  std::vector<D3DRecordedCall> found;
  for (const D3DRecordedCall& call : fake_d3d.calls) {
    if (call.name == name) found.push_back(call);
  }
  return found;
}

namespace {

// Arguments are stored as double, which holds any 32-bit integer exactly, including colours and
// flags.
void record(const char* name, std::vector<double> args, const void* object = nullptr) {
  fake_d3d.calls.push_back({name, std::move(args), object, {}});
}

struct FakeTexture final : IDirect3DTexture9 {
  // An index is kept instead of a pointer because the textures vector may move its elements as it
  // grows. It stays correct only while entries before it are not removed.
  size_t index;
  ULONG Release() override {
    // Release only records. The object lives until the device is released, so a recorded texture
    // pointer is not reused by a later texture in the meantime.
    record("Texture::Release", {double(index)}, this);
    return 0;
  }
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT*, DWORD) override {
    record("Texture::LockRect", {double(level)}, this);
    // On failure the caller's locked structure is left untouched.
    if (fake_d3d.fail_lock) return D3DERR_INVALIDCALL;
    FakeD3D::Texture& t = fake_d3d.textures[index];
    locked->Pitch = t.pitch;
    locked->pBits = t.bits.data();
    return D3D_OK;
  }
  HRESULT UnlockRect(UINT level) override {
    record("Texture::UnlockRect", {double(level)}, this);
    return D3D_OK;
  }
};

struct FakeSurface final : IDirect3DSurface9 {
  uint32_t pixels[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00102030};  // 2 x 2, X8R8G8B8
  ULONG Release() override { return 0; }
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT*, DWORD) override {
    // Two pixels of 4 bytes, with no padding.
    locked->Pitch = 8;
    locked->pBits = pixels;
    return D3D_OK;
  }
  HRESULT UnlockRect() override { return D3D_OK; }
};

struct FakeDevice final : IDirect3DDevice9 {
  FakeSurface back_buffer;
  std::vector<FakeTexture*> owned;

  ULONG Release() override {
    record("Device::Release", {});
    // Textures are deleted here, but their entries in fake_d3d.textures remain: the pixels can
    // still be read, while the object pointers no longer may be used.
    for (FakeTexture* t : owned) delete t;
    // The device is static and can be handed out again, so the list is emptied to keep a second
    // Release from deleting the same textures twice.
    owned.clear();
    return 0;
  }
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    record("SetRenderState", {double(state), double(value)});
    return D3D_OK;
  }
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
    record("SetTextureStageState", {double(stage), double(type), double(value)});
    return D3D_OK;
  }
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override {
    record("SetSamplerState", {double(sampler), double(type), double(value)});
    return D3D_OK;
  }
  HRESULT SetTexture(DWORD stage, IDirect3DTexture9* texture) override {
    // The texture pointer goes into the record itself; it is null when the stage is being unbound.
    record("SetTexture", {double(stage)}, texture);
    return D3D_OK;
  }
  HRESULT Clear(DWORD count, const D3DRECT*, DWORD flags, D3DCOLOR colour, float z,
                DWORD stencil) override {
    record("Clear", {double(count), double(flags), double(colour), z, double(stencil)});
    return D3D_OK;
  }
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, IDirect3DTexture9** out, HANDLE*) override {
    record("CreateTexture",
           {double(width), double(height), double(levels), double(usage), double(format),
            double(pool)});
    auto* texture = new FakeTexture;
    // The index is the position the entry will take, so it must be read before the push_back
    // below.
    texture->index = fake_d3d.textures.size();
    owned.push_back(texture);
    int bytes = format == D3DFMT_A1R5G5B5 ? 2 : 4;
    // The padding makes the pitch differ from the row size: 4 texels at 2 bytes with the default
    // 12 give 20, not 8. An upload that ignores the pitch puts its rows in the wrong place.
    int pitch = static_cast<int>(width) * bytes + fake_d3d.texture_pitch_padding;
    // Bytes start as 0xEE, so texels and padding that were never written can be told from written
    // zeros.
    fake_d3d.textures.push_back(
        {texture, width, height, format, pitch, std::vector<uint8_t>(size_t(pitch) * height, 0xEE)});
    *out = texture;
    return D3D_OK;
  }
  HRESULT SetFVF(DWORD fvf) override {
    record("SetFVF", {double(fvf)});
    return D3D_OK;
  }
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data,
                          UINT stride) override {
    record("DrawPrimitiveUP", {double(type), double(count), double(stride)});
    // A list of 2 triangles has 6 vertices, a strip of 2 has 4. Anything other than a list is
    // counted as a strip.
    size_t vertices = type == D3DPT_TRIANGLELIST ? 3 * count : count + 2;
    const auto* words = static_cast<const float*>(data);
    // This fills the record pushed just above, so nothing may be recorded in between. Seven words
    // per vertex are copied whatever the stride, and the colour word is raw bits seen as a float,
    // to be copied back bitwise rather than converted.
    fake_d3d.calls.back().vertex_words.assign(words, words + 7 * vertices);
    return D3D_OK;
  }
  HRESULT BeginScene() override {
    record("BeginScene", {});
    // The counter runs down with each failure: set to 2, the next two calls fail and the third
    // succeeds.
    if (fake_d3d.begin_scene_failures > 0) {
      --fake_d3d.begin_scene_failures;
      return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
  }
  HRESULT EndScene() override {
    record("EndScene", {});
    return D3D_OK;
  }
  HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override {
    record("Present", {});
    return D3D_OK;
  }
  HRESULT SetViewport(const D3DVIEWPORT9* v) override {
    record("SetViewport", {double(v->X), double(v->Y), double(v->Width), double(v->Height),
                           v->MinZ, v->MaxZ});
    return D3D_OK;
  }
  // This call is not recorded, and the surface belongs to the device, so its Release has nothing
  // to free.
  HRESULT GetBackBuffer(UINT, UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface9** out) override {
    *out = &back_buffer;
    return D3D_OK;
  }
};

struct FakeDirect3D final : IDirect3D9 {
  FakeDevice device;
  ULONG Release() override {
    record("Direct3D::Release", {});
    return 0;
  }
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    record("GetAdapterDisplayMode", {double(adapter)});
    *mode = {1024, 768, 60, D3DFMT_X8R8G8B8};
    return D3D_OK;
  }
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND, DWORD behaviour,
                       D3DPRESENT_PARAMETERS* p, IDirect3DDevice9** out) override {
    record("CreateDevice", {double(adapter), double(type), double(behaviour),
                            double(p->BackBufferWidth), double(p->BackBufferHeight),
                            double(p->BackBufferFormat), double(p->PresentationInterval),
                            double(p->AutoDepthStencilFormat)});
    // The out pointer is not written on failure, so it keeps whatever the caller put there.
    if (fake_d3d.fail_create_device) return D3DERR_NOTAVAILABLE;
    *out = &device;
    return D3D_OK;
  }
};

FakeDirect3D fake_direct3d;

}  // namespace

IDirect3D9* Direct3DCreate9(UINT sdk_version) {
  record("Direct3DCreate9", {double(sdk_version)});
  // Repeated calls return the same object and therefore the same device, which is why releasing it
  // frees nothing.
  return &fake_direct3d;
}
