// The Direct3D backend's calls, recorded by the stand-in device: batching and closing, the
// vertex conversions and offsets, texture uploads, blend switches, failures and bad input.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <cstdlib>
#include <cstring>

#include "render/renderer.h"
#include "tests/render/backends/fake_d3d9.h"

namespace {

// Seven 4-byte members, 28 bytes in all, in the order the backend hands them to DrawPrimitiveUP.
// vertices_of copies raw words over this struct, so a member added or moved here makes the tests
// read wrong values.
struct Vertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
};

std::vector<Vertex> vertices_of(const D3DRecordedCall& draw) {
  // Seven recorded words make one vertex. The division rounds down, so a trailing partial vertex
  // would be left out and the copy below stays inside the recording.
  std::vector<Vertex> out(draw.vertex_words.size() / 7);
  std::memcpy(out.data(), draw.vertex_words.data(), out.size() * sizeof(Vertex));
  return out;
}

// Covers the draws recorded since fake_d3d.calls was last cleared. The tests read args[0] as the
// primitive type, args[1] as the primitive count and args[2] as the vertex stride.
std::vector<D3DRecordedCall> draws() { return d3d_calls_named("DrawPrimitiveUP"); }

ScreenVertex at(int x, int y, Colour32 colour = 0xFFFFFFFF, int depth = 0) {
  return {colour, x, y, depth};
}

// The last value given to one render state.
double render_state(D3DRENDERSTATETYPE state) {
  // -1 means the state has not been set since the calls were last cleared. Some tests expect it,
  // to show that a state was left alone.
  double value = -1;
  for (const D3DRecordedCall& call : d3d_calls_named("SetRenderState")) {
    if (call.args[0] == static_cast<double>(state)) value = call.args[1];
  }
  return value;
}

class D3DBackend : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A window-less surface is enough: the device is the stand-in.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    ASSERT_NE(SDL_SetVideoMode(640, 480, 32, SDL_SWSURFACE), nullptr);
  }
  static void TearDownTestSuite() { SDL_Quit(); }

  void SetUp() override { start(); }
  void TearDown() override { renderer_shutdown(); }

  void start() {
    renderer_shutdown();
    // The flag is carried across the reset so that a test can set it and then call start() to get
    // a renderer without a device. The other failure switches go back to their defaults here.
    bool fail = fake_d3d.fail_create_device;
    fake_d3d = FakeD3D{};
    fake_d3d.fail_create_device = fail;
    renderer_init();
    // Drops what initialisation recorded, so counts and indexes in a test cover its own calls.
    fake_d3d.calls.clear();
  }
};

TEST_F(D3DBackend, InitCreatesTheDeviceAndStartsWithBlendingOn) {
  // SetUp has already thrown away the calls of the first initialisation, so the test runs it again
  // to record them.
  fake_d3d.calls.clear();
  renderer_init();
  D3DRecordedCall create = d3d_calls_named("CreateDevice")[0];
  EXPECT_EQ(d3d_calls_named("Direct3DCreate9")[0].args[0], D3D_SDK_VERSION);
  EXPECT_EQ(create.args[1], D3DDEVTYPE_HAL);
  EXPECT_EQ(create.args[2], D3DCREATE_HARDWARE_VERTEXPROCESSING);
  EXPECT_EQ(create.args[3], 640);  // the SDL surface's size
  EXPECT_EQ(create.args[4], 480);
  EXPECT_EQ(create.args[5], D3DFMT_X8R8G8B8);  // the display mode's format
  EXPECT_EQ(create.args[6], D3DPRESENT_INTERVAL_IMMEDIATE);
  EXPECT_EQ(create.args[7], D3DFMT_D16);
  EXPECT_EQ(render_state(D3DRS_ALPHABLENDENABLE), 1);
  EXPECT_EQ(render_state(D3DRS_ALPHATESTENABLE), 0);
  EXPECT_EQ(render_state(D3DRS_CULLMODE), D3DCULL_NONE);
  EXPECT_EQ(render_state(D3DRS_ZFUNC), D3DCMP_LESSEQUAL);
  EXPECT_EQ(render_state(D3DRS_SRCBLEND), D3DBLEND_SRCALPHA);
  EXPECT_EQ(render_state(D3DRS_DESTBLEND), D3DBLEND_INVSRCALPHA);
}

TEST_F(D3DBackend, PrimitivesBatchUntilTheKindChanges) {
  struct Case {
    const char* what;
    // The lambdas capture nothing, which lets them convert to a plain function pointer.
    void (*draw)();
    std::vector<std::pair<D3DPRIMITIVETYPE, int>> calls;
  } cases[] = {
      {"two rectangles are two calls of two triangles",
       [] {
         // No flush follows, yet both draws are expected: a rectangle goes to the device at once
         // instead of waiting in the batch.
         fill_rect(0xFFFFFFFF, 0, 0, 4, 4, 0);
         fill_rect(0xFFFFFFFF, 4, 0, 8, 4, 0);
       },
       {{D3DPT_TRIANGLESTRIP, 2}, {D3DPT_TRIANGLESTRIP, 2}}},
      {"triangle then rectangle draws the triangle first",
       [] {
         draw_triangle(at(0, 0), at(4, 0), at(0, 4));
         fill_rect(0xFFFFFFFF, 0, 0, 4, 4, 0);
       },
       {{D3DPT_TRIANGLELIST, 1}, {D3DPT_TRIANGLESTRIP, 2}}},
      {"three triangles are one list",
       [] {
         // Triangles stay in the open list until something closes it. Here that is flush_batch; in
         // the case above it was the rectangle.
         for (int i = 0; i < 3; ++i) draw_triangle(at(0, 0), at(4, 0), at(0, 4));
         flush_batch();
       },
       {{D3DPT_TRIANGLELIST, 3}}},
      {"a strip of five vertices is three triangles",
       [] {
         // strip_begin gives three vertices and the two strip_add calls make five. A strip of n
         // vertices holds n - 2 triangles, so 3 are expected.
         strip_begin(at(0, 0), at(0, 4), at(4, 0));
         strip_add(at(4, 4));
         strip_add(at(8, 0));
         strip_end();
       },
       {{D3DPT_TRIANGLESTRIP, 3}}},
      {"smooth shading inside a strip closes it",
       [] {
         strip_begin(at(0, 0), at(0, 4), at(4, 0));
         // The shading change draws the open strip, so strip_end finds nothing left and must not
         // add a second call.
         set_smooth_shading(0);
         strip_end();
       },
       {{D3DPT_TRIANGLESTRIP, 1}}},
      {"neither a strip nor a rectangle joins an open strip",
       [] {
         // No strip_end here: the second strip_begin closes the first strip, and the rectangle
         // closes the second. Joined strips would show as fewer calls with higher counts.
         strip_begin(at(0, 0), at(0, 4), at(4, 0));
         strip_begin(at(0, 0), at(0, 4), at(4, 0));
         fill_rect(0xFFFFFFFF, 0, 0, 4, 4, 0);
       },
       {{D3DPT_TRIANGLESTRIP, 1}, {D3DPT_TRIANGLESTRIP, 1}, {D3DPT_TRIANGLESTRIP, 2}}},
  };
  for (const Case& c : cases) {
    // A fresh renderer per case keeps an open batch or scene from one case out of the next one's
    // counts.
    start();
    c.draw();
    std::vector<D3DRecordedCall> made = draws();
    ASSERT_EQ(made.size(), c.calls.size()) << c.what;
    for (size_t i = 0; i < made.size(); ++i) {
      EXPECT_EQ(made[i].args[0], c.calls[i].first) << c.what;
      EXPECT_EQ(made[i].args[1], c.calls[i].second) << c.what;
      EXPECT_EQ(made[i].args[2], 28) << c.what;
    }
    // However many draws a case makes, they share one scene, which is opened once.
    EXPECT_EQ(d3d_calls_named("BeginScene").size(), 1u) << c.what;
  }
}

TEST_F(D3DBackend, RectanglesAreStripsOfTheFourCorners) {
  set_viewport(0, 0, 640, 480);
  bind_texture(1);
  draw_rect_uv(0xFF000000, 10, 20, 0.25f, 0.5f, 30, 40, 0.75f, 1.0f, 0);
  std::vector<Vertex> v = vertices_of(draws()[0]);
  ASSERT_EQ(v.size(), 4u);
  // Strip order: top left, bottom left, top right, bottom right, as x, y, u, v. Exact comparison
  // works because these fractions are powers of two or sums of them.
  float expected[4][4] = {{10, 20, 0.25f, 0.5f}, {10, 40, 0.25f, 1.0f}, {30, 20, 0.75f, 0.5f},
                          {30, 40, 0.75f, 1.0f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].x, expected[i][0]);
    EXPECT_EQ(v[i].y, expected[i][1]);
    EXPECT_EQ(v[i].u, expected[i][2]);
    EXPECT_EQ(v[i].v, expected[i][3]);
  }
}

TEST_F(D3DBackend, ViewportOffsetsEveryVertex) {
  struct Case {
    // The offsets expected on the vertices. In the last three rows they equal the viewport's
    // origin. The 720-wide row starts at 0 but expects 40, which is half of the 80 pixels by which
    // it exceeds the 640-wide surface.
    int x, y, width, height, x_offset, y_offset;
  } cases[] = {{0, 0, 720, 480, 40, 0},
               {40, 0, 640, 480, 40, 0},
               {0, 0, 640, 480, 0, 0},
               {10, 20, 600, 400, 10, 20}};
  for (const Case& c : cases) {
    fake_d3d.calls.clear();
    set_viewport(c.x, c.y, c.width, c.height);
    fill_rect(0xFFFFFFFF, 0, 0, 100, 50, 0);
    D3DRecordedCall viewport = d3d_calls_named("SetViewport")[0];
    // The device gets the viewport as it was passed in, even when it is 720 wide; the shift shows
    // in the vertices alone.
    EXPECT_EQ(viewport.args, (std::vector<double>{double(c.x), double(c.y), double(c.width),
                                                  double(c.height), 0.0, 1.0}));
    std::vector<Vertex> v = vertices_of(draws()[0]);
    EXPECT_EQ(v[0].x, c.x_offset) << c.width;
    EXPECT_EQ(v[0].y, c.y_offset) << c.width;
    EXPECT_EQ(v[3].x, 100 + c.x_offset) << c.width;
    EXPECT_EQ(v[3].y, 50 + c.y_offset) << c.width;
  }
}

TEST_F(D3DBackend, ColoursSwapRedAndBlueAndDepthRunsBackwards) {
  struct Case {
    // Colour32 keeps red in the low byte and D3DCOLOR keeps blue there: 0x80402010 has blue 40,
    // green 20, red 10 and becomes 0x80102040. Depth 0 lands near z = 1 and 65535 at z = 0, so a
    // larger depth is nearer.
    Colour32 colour;
    int depth;
    D3DCOLOR diffuse;
    float z;
  } cases[] = {{0x80402010, 0, 0x80102040, 0.99941f},
               {0xFF0000FF, 32767, 0xFFFF0000, 0.49971f},
               {0x00FF0000, 65535, 0x000000FF, 0.0f}};
  for (const Case& c : cases) {
    fake_d3d.calls.clear();
    draw_triangle(at(0, 0, c.colour, c.depth), at(4, 0, c.colour, c.depth),
                  at(0, 4, c.colour, c.depth));
    flush_batch();
    Vertex v = vertices_of(draws()[0])[0];
    EXPECT_EQ(v.diffuse, c.diffuse);
    // The expected depths are rounded to five decimals, hence the tolerance.
    EXPECT_NEAR(v.z, c.z, 1e-5);
    EXPECT_EQ(v.rhw, 1.0f);
  }
  fake_d3d.calls.clear();
  // The depth buffer clears to 1.0, just beyond the 0.99941 of depth 0, so the farthest vertices
  // still pass a less-or-equal test.
  clear_screen(0xFF204070);
  EXPECT_EQ(d3d_calls_named("Clear")[0].args,
            (std::vector<double>{0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF704020, 1.0, 0}));
}

TEST_F(D3DBackend, TexturesAreWrittenSwizzledAtTheLockPitch) {
  const Pixel16 pixels16[4] = {0x801F, 0x7C00, 0x83E0, 0xFFFF};  // red, clear blue, green, white
  const Colour32 pixels32[4] = {0xFF0000FF, 0x80FF0000, 0x0000FF00, 0x12345678};
  create_texture(2, 2, 2, pixels16, 16);
  create_texture(3, 2, 2, pixels32, 32);
  ASSERT_EQ(fake_d3d.textures.size(), 2u);
  // Red and blue trade their five-bit fields while green and the alpha bit stay: 0x801F, alpha
  // with full red in the low bits, becomes 0xFC00.
  const uint16_t want16[4] = {0xFC00, 0x001F, 0x83E0, 0xFFFF};
  const uint32_t want32[4] = {0xFFFF0000, 0x800000FF, 0x0000FF00, 0x12785634};
  const FakeD3D::Texture& t16 = fake_d3d.textures[0];
  const FakeD3D::Texture& t32 = fake_d3d.textures[1];
  EXPECT_EQ(t16.format, D3DFMT_A1R5G5B5);
  EXPECT_EQ(t32.format, D3DFMT_A8R8G8B8);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      uint16_t got16;
      uint32_t got32;
      // Rows are found by the texture's pitch, not its width, since padding may follow the texels.
      std::memcpy(&got16, t16.bits.data() + y * t16.pitch + 2 * x, 2);
      std::memcpy(&got32, t32.bits.data() + y * t32.pitch + 4 * x, 4);
      EXPECT_EQ(got16, want16[y * 2 + x]) << x << "," << y;
      EXPECT_EQ(got32, want32[y * 2 + x]) << x << "," << y;
    }
    // The padding after each row stays untouched.
    EXPECT_EQ(t16.bits[y * t16.pitch + 4], 0xEE);
    // Two 32-bit texels fill bytes 0 to 7, so byte 8 is the first of the padding; for the 16-bit
    // texture it is byte 4.
    EXPECT_EQ(t32.bits[y * t32.pitch + 8], 0xEE);
  }
  std::vector<D3DRecordedCall> created = d3d_calls_named("CreateTexture");
  EXPECT_EQ(created[0].args, (std::vector<double>{2, 2, 1, D3DUSAGE_DYNAMIC, D3DFMT_A1R5G5B5,
                                                  D3DPOOL_DEFAULT}));
}

TEST_F(D3DBackend, TextureOfOtherBitsRecordsOnlyTheSize) {
  // One word stands for a 64 x 32 image, so the call must not read the pixels at this bit depth.
  const uint32_t pixels[1] = {};
  create_texture(5, 64, 32, pixels, 24);
  EXPECT_TRUE(d3d_calls_named("CreateTexture").empty());
  bind_texture(5);
  EXPECT_EQ(d3d_calls_named("SetTexture").back().object, nullptr);
  draw_rect_texels(0xFFFFFFFF, 0, 0, 16, 8, 4, 4, 64, 32, 0);
  std::vector<Vertex> v = vertices_of(draws()[0]);
  // Texel coordinates are divided by the recorded size: 16 / 64 and 8 / 32 give 0.25, and the far
  // corner 64 / 64 and 32 / 32 gives 1.
  EXPECT_EQ(v[0].u, 0.25f);
  EXPECT_EQ(v[0].v, 0.25f);
  EXPECT_EQ(v[3].u, 1.0f);
  EXPECT_EQ(v[3].v, 1.0f);
}

TEST_F(D3DBackend, FailedLockKeepsTheTextureButRecordsNoSize) {
  const uint32_t pixels[16] = {};
  create_texture(4, 4, 4, pixels, 32);
  fake_d3d.fail_lock = true;
  create_texture(4, 8, 8, pixels, 32);
  bind_texture(4);
  // textures[1] is the one made by the second call, so the slot has moved to the new texture
  // although its lock failed.
  EXPECT_EQ(d3d_calls_named("SetTexture").back().object, fake_d3d.textures[1].object);
  draw_rect_texels(0xFFFFFFFF, 0, 0, 0, 0, 4, 4, 4, 4, 0);
  // With the new 8 x 8 size this would be 4 / 8 = 0.5.
  EXPECT_EQ(vertices_of(draws()[0])[3].u, 1.0f);  // still the 4 x 4 size
}

TEST_F(D3DBackend, TexturingFollowsThePrimitiveAndTheCurrentSlot) {
  const uint32_t pixels[16] = {};
  create_texture(6, 4, 4, pixels, 32);
  create_texture(7, 4, 4, pixels, 32);
  bind_texture(6);
  fill_rect(0xFFFFFFFF, 0, 0, 4, 4, 0);
  draw_rect_uv(0xFFFFFFFF, 0, 0, 0, 0, 4, 4, 1, 1, 0);
  std::vector<D3DRecordedCall> set = d3d_calls_named("SetTexture");
  // One call from bind_texture, one from fill_rect, which takes the texture off, and one from
  // draw_rect_uv, which puts it back.
  ASSERT_EQ(set.size(), 3u);
  EXPECT_EQ(set[0].object, fake_d3d.textures[0].object);
  EXPECT_EQ(set[1].object, nullptr);
  EXPECT_EQ(set[2].object, fake_d3d.textures[0].object);
  // Recreating the current slot puts its new texture on the stage; another slot does not.
  create_texture(7, 4, 4, pixels, 32);
  EXPECT_EQ(d3d_calls_named("SetTexture").size(), 3u);
  create_texture(6, 4, 4, pixels, 32);
  EXPECT_EQ(d3d_calls_named("SetTexture").back().object, fake_d3d.textures.back().object);
}

// The title's banners fade under set_alpha_test(0) and the two-player label stays opaque under
// set_blend(0) then set_alpha_test(1): the alpha test must leave blending as set_blend left it.
TEST_F(D3DBackend, AlphaTestLeavesBlendingAlone) {
  set_blend(1);
  set_alpha_test(0);
  EXPECT_EQ(render_state(D3DRS_ALPHABLENDENABLE), 1);
  EXPECT_EQ(render_state(D3DRS_ALPHATESTENABLE), 0);
  set_blend(0);
  set_alpha_test(1);
  EXPECT_EQ(render_state(D3DRS_ALPHABLENDENABLE), 0);
  EXPECT_EQ(render_state(D3DRS_ALPHATESTENABLE), 1);
  EXPECT_EQ(render_state(D3DRS_ALPHAFUNC), -1);  // the default comparison, which passes all
  set_depth_test(0);
  // Turning the depth test off changes the comparison to one that passes everything.
  EXPECT_EQ(render_state(D3DRS_ZFUNC), D3DCMP_ALWAYS);
  EXPECT_EQ(render_state(D3DRS_ZWRITEENABLE), -1);  // depth writes stay as init left them
}

TEST_F(D3DBackend, MoreVerticesThanTheBatchHoldsAreDrawnInSeveralCalls) {
  // 400 triangles: 1200 vertices.
  for (int i = 0; i < 400; ++i) draw_triangle(at(i, 0), at(i, 1), at(i + 1, 0));
  flush_batch();
  int triangles = 0;
  float next_x = 0;
  for (const D3DRecordedCall& call : draws()) {
    EXPECT_EQ(call.args[0], D3DPT_TRIANGLELIST);
    // A batch holds at most 1024 vertices of seven words, so the 1200 here need more than one
    // call.
    EXPECT_LE(call.vertex_words.size(), 7u * 1024);
    triangles += static_cast<int>(call.args[1]);
    for (const Vertex& v : vertices_of(call)) {
      // The second vertex of triangle i is at (i, 1) and the other two have y = 0. Counting x up
      // over these vertices shows that no triangle is lost, repeated or out of order across the
      // calls.
      if (v.y == 1) {
        EXPECT_EQ(v.x, next_x++);
      }
    }
  }
  EXPECT_GT(draws().size(), 1u);
  EXPECT_EQ(triangles, 400);

  // A strip of 3000 vertices: every triangle drawn once, in order.
  fake_d3d.calls.clear();
  strip_begin(at(0, 0), at(1, 0), at(2, 0));
  for (int i = 3; i < 3000; ++i) strip_add(at(i, 0));
  strip_end();
  std::vector<float> first_x;
  for (const D3DRecordedCall& call : draws()) {
    EXPECT_EQ(call.args[0], D3DPT_TRIANGLESTRIP);
    std::vector<Vertex> v = vertices_of(call);
    EXPECT_LE(v.size(), 1024u);
    // Triangle i of a strip starts at vertex i. A strip split over several calls has to repeat its
    // last two vertices at the start of the next call, or the triangles across the split would be
    // missing. Writing i + 2 on the left avoids unsigned underflow for a short call.
    for (size_t i = 0; i + 2 < v.size(); ++i) first_x.push_back(v[i].x);
  }
  // 3000 vertices make 2998 triangles, whose first vertices have x = 0 to 2997.
  ASSERT_EQ(first_x.size(), 2998u);
  for (size_t i = 0; i < first_x.size(); ++i) ASSERT_EQ(first_x[i], float(i));
}

TEST_F(D3DBackend, FailedBeginSceneDropsThatPrimitiveAndTheNextFrameTriesAgain) {
  // One BeginScene fails. The second rectangle is drawn with no present_frame in between, so the
  // backend tries to open the scene again at the next primitive.
  fake_d3d.begin_scene_failures = 1;
  fill_rect(0xFFFFFFFF, 0, 0, 4, 4, 0);
  EXPECT_TRUE(draws().empty());
  fill_rect(0xFFFFFFFF, 0, 0, 4, 4, 0);
  EXPECT_EQ(draws().size(), 1u);
  present_frame();
  EXPECT_EQ(d3d_calls_named("EndScene").size(), 1u);
  EXPECT_EQ(d3d_calls_named("Present").size(), 1u);
}

TEST_F(D3DBackend, BadTextureArgumentsChangeNothing) {
  const uint32_t pixels[16] = {};
  draw_triangle(at(0, 0), at(4, 0), at(0, 4));  // left open: a bad call must not close it
  // Slots run from 0 to TEXTURE_SLOT_COUNT - 1, so both neighbours of that range are tried, then a
  // zero width, a negative height and null pixels.
  create_texture(-1, 4, 4, pixels, 32);
  create_texture(TEXTURE_SLOT_COUNT, 4, 4, pixels, 32);
  create_texture(3, 0, 4, pixels, 32);
  create_texture(3, 4, -1, pixels, 32);
  create_texture(3, 4, 4, nullptr, 32);
  bind_texture(-1);
  bind_texture(TEXTURE_SLOT_COUNT);
  // The triangle is still waiting in its batch, so an early flush would show up here as a recorded
  // call.
  EXPECT_TRUE(fake_d3d.calls.empty());
}

TEST_F(D3DBackend, WithoutADeviceEveryOperationIsANoOp) {
  fake_d3d.fail_create_device = true;
  start();
  // start() carries this flag over, so leaving it set would deny a device to the tests that run
  // after this one.
  fake_d3d.fail_create_device = false;
  const uint32_t pixels[16] = {};
  create_texture(1, 4, 4, pixels, 32);
  bind_texture(1);
  set_viewport(0, 0, 720, 480);
  clear_screen(0xFF000000);
  draw_triangle(at(0, 0), at(4, 0), at(0, 4));
  fill_rect(0xFFFFFFFF, 0, 0, 4, 4, 0);
  strip_begin(at(0, 0), at(0, 4), at(4, 0));
  strip_end();
  present_frame();
  renderer_shutdown();
  EXPECT_TRUE(fake_d3d.calls.empty());
  Colour32 frame[4];
  EXPECT_EQ(renderer_read_frame(frame, 2, 2), -1);
}

TEST_F(D3DBackend, FrameReadBackTurnsTheBackBufferIntoColour32) {
  Colour32 frame[4];
  ASSERT_EQ(renderer_read_frame(frame, 2, 2), 0);
  EXPECT_EQ(frame[0], 0xFF0000FFu);  // red
  EXPECT_EQ(frame[1], 0xFF00FF00u);
  EXPECT_EQ(frame[2], 0xFFFF0000u);  // blue
  EXPECT_EQ(frame[3], 0xFF302010u);
  // One pixel wider than the 640-wide surface. The array holds four pixels, so the refusal has to
  // come before anything is written.
  EXPECT_EQ(renderer_read_frame(frame, 641, 1), -1);
  EXPECT_EQ(renderer_read_frame(nullptr, 1, 1), -1);
}

}  // namespace
