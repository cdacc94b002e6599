// The OpenGL backend's calls, recorded by the stand-in: primitive joining and closing, state
// switches, the position and colour tables, textures and bad input.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <functional>

#include <SDL/SDL.h>

#include "render/renderer.h"
#include "tests/render/backends/fake_gl.h"

namespace {

// Drives the renderer through its public functions and checks the OpenGL calls that reach
// gl_calls, as a whole outline where order matters and as single arguments where values do. The
// renderer and the list are global, so each test starts from a fresh renderer_init and an emptied
// list. Triangles and strips can stay open after the drawing call, so tests flush or close them
// before reading their vertices. The frame tests add an SDL window and follow how a repeated stage
// is replaced by an image of it.
const ScreenVertex A{0xFFFFFFFF, 0, 0, 0}, B{0xFFFFFFFF, 10, 0, 0}, C{0xFFFFFFFF, 0, 10, 0};

class GlBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    renderer_init();
    // Emptied after renderer_init, so a test sees only the calls it causes itself.
    gl_calls.clear();
  }
  void TearDown() override { renderer_shutdown(); }

  // Returns copies, in call order, which stay usable after gl_calls is cleared or grows.
  std::vector<GlCall> calls_named(const char* name) {
    std::vector<GlCall> found;
    for (const GlCall& call : gl_calls) {
      if (call.name == name) found.push_back(call);
    }
    return found;
  }
};

// The outline is compared whole, so one extra or missing state switch fails the case.
struct OutlineCase {
  const char* what;
  std::function<void()> draw;
  const char* outline;
};

TEST_F(GlBackend, PrimitivesJoinOnlyWhileKindAndTexturingStay) {
  const OutlineCase cases[] = {
      {"triangle then rectangle draws the triangle first",
       [] {
         // The triangle is still open when the rectangle arrives; the change of primitive is what
         // closes it, without a flush.
         draw_triangle(A, B, C);
         fill_rect(0xFFFFFFFF, 0, 0, 4, 4, 0);
       },
       "Begin(TRIANGLES) v3 End Begin(QUADS) v4 End"},
      {"three triangles share one list",
       [] {
         // Nine vertices under one Begin show the joining; flush_batch is needed to close the
         // list.
         for (int i = 0; i < 3; ++i) draw_triangle(A, B, C);
         flush_batch();
       },
       "Begin(TRIANGLES) v9 End"},
      {"smooth shading inside a strip closes it",
       [] {
         // The shading switch has to come after End, because OpenGL allows no state change between
         // Begin and End. With the strip closed, the later strip_add and strip_end record nothing.
         strip_begin(A, B, C);
         set_smooth_shading(1);
         strip_add(A);
         strip_end();
       },
       "Begin(TRIANGLE_STRIP) v3 End ShadeModel(SMOOTH)"},
      {"a strip never joins an open strip",
       [] {
         strip_begin(A, B, C);
         strip_begin(A, B, C);
         strip_end();
       },
       "Begin(TRIANGLE_STRIP) v3 End Begin(TRIANGLE_STRIP) v3 End"},
      {"two rectangles, each closed at once",
       [] {
         fill_rect(0xFFFFFFFF, 0, 0, 4, 4, 0);
         fill_rect(0xFFFFFFFF, 4, 0, 8, 4, 0);
       },
       "Begin(QUADS) v4 End Begin(QUADS) v4 End"},
      {"texturing follows the primitive and the bound slot stays",
       [] {
         // The plain rectangle turns texturing off but does not unbind, so the textured one needs
         // only Enable and no second BindTexture.
         bind_texture(2);
         fill_rect(0xFFFFFFFF, 0, 0, 4, 4, 0);
         draw_rect_uv(0xFFFFFFFF, 0, 0, 0, 0, 4, 4, 1, 1, 0);
       },
       "Enable(TEXTURE_2D) BindTexture(TEXTURE_2D) Disable(TEXTURE_2D) Begin(QUADS) v4 End "
       "Enable(TEXTURE_2D) Begin(QUADS) v4 End"},
      {"strip_add without an open strip draws nothing", [] { strip_add(A); }, ""},
  };
  for (const OutlineCase& c : cases) {
    // The cases leave shading and texturing changed, so each one starts again from the initial
    // state.
    renderer_init();
    gl_calls.clear();
    c.draw();
    EXPECT_EQ(gl_call_outline(), c.outline) << c.what;
  }
}

TEST_F(GlBackend, InitLeavesDepthTestFlatShadingBlendingOnAndTexturingOff) {
  // SetUp has already cleared the calls of its own renderer_init, so it runs again here to be
  // recorded.
  renderer_init();
  std::string outline = gl_call_outline();
  EXPECT_NE(outline.find("Enable(DEPTH_TEST)"), std::string::npos);
  // Initialisation switches these states more than once; rfind compares the last switch of each
  // kind, which is the one left in force.
  EXPECT_LT(outline.rfind("ShadeModel(SMOOTH)"), outline.rfind("ShadeModel(FLAT)"));
  EXPECT_NE(outline.find("Enable(BLEND)"), std::string::npos);
  EXPECT_LT(outline.rfind("Enable(TEXTURE_2D)"), outline.rfind("Disable(TEXTURE_2D)"));
  // The first argument is the count: one call makes the names for all the slots.
  EXPECT_EQ(calls_named("glGenTextures")[0].args[0], TEXTURE_SLOT_COUNT);
}

TEST_F(GlBackend, VerticesGoThroughThePositionAndColourTables) {
  struct Case {
    ScreenVertex in;
    // Expected values: x is (x - 320) / 320 and y is (240 - y) / 240, so -512 gives -2.6 and 480
    // gives -1. Channels are in the order red, green, blue, alpha, with red from the lowest byte:
    // 0x80402010 has red 0x10 and alpha 0x80. A full channel is 255 * 0.0039 = 0.9945, not 1.
    float x, y, z, channel[4];
  } cases[] = {
      {{0xFFFFFFFF, 640, 480, 0}, 1.0f, -1.0f, 0.0f, {0.9945f, 0.9945f, 0.9945f, 0.9945f}},
      {{0x80402010, -512, 0, 32767}, -2.6f, 1.0f, 32767 * 0.00001525f,
       {0x10 * 0.0039f, 0x20 * 0.0039f, 0x40 * 0.0039f, 0x80 * 0.0039f}},
      {{0x00000000, 320, 240, 65535}, 0.0f, 0.0f, 65535 * 0.00001525f, {0, 0, 0, 0}},
      // Outside -512..1535 the tables wrap every 2048: 1536 reads the entry of -512.
      {{0xFF000000, 1536, 480 + 2048, 0}, -2.6f, -1.0f, 0.0f, {0, 0, 0, 0.9945f}},
  };
  for (const Case& c : cases) {
    gl_calls.clear();
    // Three equal corners make a complete primitive, so checking the first vertex and colour is
    // enough.
    draw_triangle(c.in, c.in, c.in);
    flush_batch();
    std::vector<GlCall> vertices = calls_named("glVertex3f");
    std::vector<GlCall> colours = calls_named("glColor4f");
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_NEAR(vertices[0].args[0], c.x, 1e-6) << c.in.x;
    EXPECT_NEAR(vertices[0].args[1], c.y, 1e-6) << c.in.y;
    EXPECT_NEAR(vertices[0].args[2], c.z, 1e-6) << c.in.depth;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(colours[0].args[i], c.channel[i], 1e-6) << i;
  }
}

TEST_F(GlBackend, ClearScreenUsesExactChannelsAndClearBackgroundTheTable) {
  clear_screen(0xFF204070);
  GlCall screen = calls_named("glClearColor")[0];
  // Red is the low byte 0x70, which is 112; dividing by 255 gives 0.439216, where the table's
  // 0.0039 gives 0.4368. The two clears must keep this difference.
  EXPECT_FLOAT_EQ(screen.args[0], 112 / 255.0f);
  EXPECT_FLOAT_EQ(screen.args[1], 64 / 255.0f);
  EXPECT_FLOAT_EQ(screen.args[2], 32 / 255.0f);
  // 16640 is the colour and depth buffer bits together, 16384 + 256.
  EXPECT_EQ(gl_call_outline(), "ClearColor(0.439216) ClearDepth(1) Clear(16640)");

  gl_calls.clear();
  clear_background(0xFF204070);
  GlCall background = calls_named("glClearColor")[0];
  EXPECT_FLOAT_EQ(background.args[0], 112 * 0.0039f);
  EXPECT_FLOAT_EQ(background.args[2], 32 * 0.0039f);
  // Sixteen characters are just the length of the first call, so the rest of the outline is left
  // unchecked.
  EXPECT_EQ(gl_call_outline().substr(0, 16), "ShadeModel(FLAT)");
  EXPECT_EQ(background_colour, 0xFF204070u);
}

TEST_F(GlBackend, CreateTextureUploadsByBitsAndRecordsTheSize) {
  // Sized for 32 bits a texel, which also covers the 16-bit case. The contents do not matter,
  // since only the address is compared.
  static const uint32_t pixels[64 * 32] = {};
  struct Case {
    int bits;
    double internal_format, type;  // 0: no upload
  } cases[] = {{16, GL_RGB5_A1, GL_UNSIGNED_SHORT_1_5_5_5_REV},
               {32, GL_RGBA8, GL_UNSIGNED_BYTE},
               {24, 0, 0}};
  for (const Case& c : cases) {
    gl_calls.clear();
    create_texture(5, 64, 32, pixels, c.bits);
    std::vector<GlCall> uploads = calls_named("glTexImage2D");
    if (c.internal_format == 0) {
      EXPECT_TRUE(uploads.empty()) << c.bits;
    } else {
      ASSERT_EQ(uploads.size(), 1u) << c.bits;
      EXPECT_EQ(uploads[0].args[2], c.internal_format);
      EXPECT_EQ(uploads[0].args[3], 64);
      EXPECT_EQ(uploads[0].args[4], 32);
      EXPECT_EQ(uploads[0].args[6], GL_RGBA);
      EXPECT_EQ(uploads[0].args[7], c.type);
      EXPECT_EQ(uploads[0].data, pixels);
    }
    // The size is recorded in every case: texels divide by 64 and 32.
    bind_texture(5);
    // Drops the upload and bind calls, so only the rectangle's calls are left. Its first corner is
    // at texel (16, 8), and 16 / 64 and 8 / 32 are both 0.25; entry 2 is the opposite corner, at
    // (64, 32).
    gl_calls.clear();
    draw_rect_texels(0xFFFFFFFF, 0, 0, 16, 8, 4, 4, 64, 32, 0);
    std::vector<GlCall> coordinates = calls_named("glTexCoord2f");
    ASSERT_EQ(coordinates.size(), 4u);
    EXPECT_FLOAT_EQ(coordinates[0].args[0], 0.25f);
    EXPECT_FLOAT_EQ(coordinates[0].args[1], 0.25f);
    EXPECT_FLOAT_EQ(coordinates[2].args[0], 1.0f);
    EXPECT_FLOAT_EQ(coordinates[2].args[1], 1.0f);
  }
}

TEST_F(GlBackend, CreatingAnotherSlotKeepsTheCurrentSlotBound) {
  static const uint32_t pixels[16 * 16] = {};
  bind_texture(3);
  // The texture name is read from the recorded bind, because the names depend on how many textures
  // earlier tests made.
  GLuint current = static_cast<GLuint>(calls_named("glBindTexture").back().args[1]);
  create_texture(8, 16, 16, pixels, 32);
  // The upload has to bind slot 8 for a while; the last bind must go back to slot 3's name.
  EXPECT_EQ(calls_named("glBindTexture").back().args[1], current);
}

TEST_F(GlBackend, BadTextureArgumentsChangeNothing) {
  static const uint32_t pixels[16 * 16] = {};
  create_texture(6, 16, 8, pixels, 32);
  bind_texture(6);
  draw_triangle(A, B, C);  // left open: a bad call must not even close it
  gl_calls.clear();
  // Covers a slot below and above the range, a zero width, a negative height, missing pixels, and
  // both bad slots for binding.
  create_texture(-1, 16, 16, pixels, 32);
  create_texture(TEXTURE_SLOT_COUNT, 16, 16, pixels, 32);
  create_texture(6, 0, 16, pixels, 32);
  create_texture(6, 16, -4, pixels, 32);
  create_texture(6, 16, 16, nullptr, 32);
  bind_texture(-1);
  bind_texture(TEXTURE_SLOT_COUNT);
  EXPECT_TRUE(gl_calls.empty()) << gl_call_outline();

  // Closes the triangle held open above, so its calls are cleared before the rectangle is drawn.
  flush_batch();
  gl_calls.clear();
  draw_rect_texels(0xFFFFFFFF, 0, 0, 0, 0, 4, 4, 16, 8, 0);
  EXPECT_FLOAT_EQ(calls_named("glTexCoord2f")[2].args[0], 1.0f);  // still 16 x 8
}

// Frames on a 640 x 480 window of SDL's dummy driver: a clear and rectangles without the depth
// test (the stage), then the depth test and one more (the neck).
class GlFrameImage : public GlBackend {
 protected:
  void SetUp() override {
    // Must be set before SDL_Init, which picks the video driver; the dummy driver lets the test
    // run without a display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    ASSERT_NE(SDL_SetVideoMode(640, 480, 32, SDL_SWSURFACE), nullptr);
    GlBackend::SetUp();
    frame(0xFF000001, 0xFF000002);  // the device's first frame, never one a frame repeats
    gl_calls.clear();
  }
  void TearDown() override {
    // The renderer is shut down while SDL is still running, the reverse of the order in SetUp.
    GlBackend::TearDown();
    SDL_Quit();
  }

  // depth_first: a rectangle right after the clear, under the depth test the last frame left on.
  static void frame(Colour32 stage, Colour32 neck, bool depth_first = false) {
    // The order matters: what lies between the clear and set_depth_test(1) is the part that can be
    // replaced by an image, and the neck after it is drawn in every frame. Passing the same stage
    // colour therefore repeats that part even when the neck differs.
    set_viewport(0, 0, 640, 480);
    clear_screen(0xFF000000);
    if (depth_first) fill_rect(stage, 0, 0, 8, 8, 0);
    set_depth_test(0);
    set_blend(1);
    fill_rect(stage, 0, 0, 640, 480, 0);
    fill_rect(stage, 10, 10, 20, 20, 0);
    set_depth_test(1);
    fill_rect(neck, 100, 100, 200, 200, 0);
    flush_batch();
    present_frame();
  }
};

TEST_F(GlFrameImage, AFrameRepeatingTheCallsBeforeTheDepthTestDrawsTheImageTakenThere) {
  // Repeats the frame from SetUp. The stage's two rectangles are still drawn, and the window is
  // copied into a texture just before the depth test comes back on.
  frame(0xFF000001, 0xFF000002);
  EXPECT_EQ(gl_call_outline(),
            "Viewport(0) ClearColor(0) ClearDepth(1) Clear(16640) Disable(DEPTH_TEST) "
            "Enable(BLEND) Begin(QUADS) v4 End Begin(QUADS) v4 End "
            "PushAttrib(" + std::to_string(GL_PIXEL_MODE_BIT | GL_TEXTURE_BIT) +
                ") PixelTransferf(3348) PixelTransferf(3352) PixelTransferf(3354) "
            "ReadBuffer(1029) BindTexture(TEXTURE_2D) CopyTexSubImage2D(TEXTURE_2D) PopAttrib "
            "Enable(DEPTH_TEST) Begin(QUADS) v4 End")
      << "the window's pixels are copied without the gamma's scale";
  // The neck's colour changes first and then returns. The image is used both times, as the neck is
  // not part of what is compared.
  for (Colour32 neck : {0xFF000003u, 0xFF000002u}) {
    gl_calls.clear();
    frame(0xFF000001, neck);
    EXPECT_EQ(gl_call_outline(),
              "Viewport(0) ClearColor(0) ClearDepth(1) Clear(16640) Disable(DEPTH_TEST) "
              "Enable(BLEND) PushAttrib(ALL_ATTRIB_BITS) Viewport(0) Disable(DEPTH_TEST) "
              "Disable(BLEND) Disable(ALPHA_TEST) Enable(TEXTURE_2D) BindTexture(TEXTURE_2D) "
              "TexEnvi(TEXTURE_ENV) "
              "Begin(QUADS) v4 End PopAttrib "
              "Enable(DEPTH_TEST) Begin(QUADS) v4 End")
        << "the stage's rectangles are the image, their state still applied (neck " << neck << ")";
  }
}

TEST_F(GlFrameImage, NoImageIsDrawnWhereItCannotStandForTheCalls) {
  const Pixel16 texel = 0x8000;
  const struct {
    const char* what;
    // Runs between the frame that takes the image and the clearing of the list, so its calls are
    // not counted.
    std::function<void()> before;  // after a frame that took the image
    std::function<void()> draw;
    // Counts glBegin calls: two stage rectangles and the neck make 3, and the early depth-tested
    // rectangle makes 4.
    size_t rectangles;
  } cases[] = {
      {"the stage differs", [] {}, [] { frame(0xFF000004, 0xFF000002); }, 3},
      {"a texture was uploaded", [&] { create_texture(3, 1, 1, &texel, 16); },
       [] { frame(0xFF000001, 0xFF000002); }, 3},
      {"a depth-tested rectangle came before the stage",
       [] { frame(0xFF000001, 0xFF000002, true); }, [] { frame(0xFF000001, 0xFF000003, true); },
       4},
  };
  for (const auto& c : cases) {
    frame(0xFF000001, 0xFF000002);
    c.before();
    gl_calls.clear();
    c.draw();
    // The image's quad is the one drawn with glVertex2f, while rectangles use glVertex3f, so zero
    // here means no image was drawn.
    EXPECT_EQ(calls_named("glVertex2f").size(), 0u) << c.what;
    EXPECT_EQ(calls_named("glBegin").size(), c.rectangles) << c.what;
  }
}

// A new window (and context) in the middle of a screen: each created slot is read back from
// the old context unscaled and uploaded again before the gamma is set again, which would scale
// it twice; the game's state and the bound slot come back.
TEST_F(GlBackend, ReopeningTheWindowCarriesTexturesAndStateIntoTheNewContext) {
  static const uint32_t pixels[64 * 32] = {};
  // The two slots differ in bit depth and size, so a mix-up of format or dimensions between them
  // would show.
  create_texture(5, 64, 32, pixels, 16);
  create_texture(9, 30, 8, pixels, 32);
  bind_texture(9);
  set_blend(0);
  set_alpha_test(1);
  set_smooth_shading(1);
  set_depth_test(0);
  set_gamma(0.5f);
  set_viewport(40, 0, 640, 480);
  gl_calls.clear();
  // The callback leaves a marker in the list, which splits the calls of the old context from those
  // of the new one.
  renderer_reopen_window([] { gl_calls.push_back({"window opened", {}}); });

  size_t opened = 0;
  while (opened < gl_calls.size() && gl_calls[opened].name != "window opened") ++opened;
  ASSERT_LT(opened, gl_calls.size());
  // These point into gl_calls, so no OpenGL call may be made while they are in use: appending
  // could move the elements.
  std::vector<const GlCall*> reads, uploads;
  double scale = 0.5;  // the pixel transfer scale in force at each call
  for (size_t i = 0; i < gl_calls.size(); ++i) {
    const GlCall& call = gl_calls[i];
    if (i == opened) scale = 1;  // a new context starts at 1
    if (call.name == "glPixelTransferf") scale = call.args[1];
    if (call.name == "glPopAttrib" && i < opened) scale = 0.5;
    if (call.name == "glGetTexImage") {
      EXPECT_LT(i, opened);
      EXPECT_EQ(scale, 1) << "a texture read back with the gamma's scale";
      reads.push_back(&call);
    }
    // Uploads without pixels only reserve a texture and carry no texels, so they are not counted.
    if (call.name == "glTexImage2D" && i > opened && call.data) {
      EXPECT_EQ(scale, 1) << "a texture uploaded again with the gamma's scale";
      uploads.push_back(&call);
    }
  }
  EXPECT_EQ(scale, 0.5) << "the gamma was not set again";
  ASSERT_EQ(reads.size(), 2u);
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(reads[0]->args[3], GL_UNSIGNED_SHORT_1_5_5_5_REV);
  EXPECT_EQ(reads[1]->args[3], GL_UNSIGNED_BYTE);
  const double sizes[2][3] = {{GL_RGB5_A1, 64, 32}, {GL_RGBA8, 30, 8}};
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(uploads[k]->data, reads[k]->data) << "slot " << k << ": not the texels read back";
    EXPECT_EQ(uploads[k]->args[2], sizes[k][0]);
    EXPECT_EQ(uploads[k]->args[3], sizes[k][1]);
    EXPECT_EQ(uploads[k]->args[4], sizes[k][2]);
  }

  // The state after the uploads, as the game left it.
  const std::string after = gl_call_outline(static_cast<size_t>(uploads[1] - gl_calls.data()) + 1);
  for (const char* state : {"Disable(BLEND)", "Enable(ALPHA_TEST)", "ShadeModel(SMOOTH)", "Disable(DEPTH_TEST)",
                            "Enable(TEXTURE_2D)", "Viewport(40)"}) {
    EXPECT_NE(after.find(state), std::string::npos) << state << " missing from: " << after;
  }
  // Slot 9 is bound again: the name its upload went to.
  GLuint slot9 = 0;
  for (const GlCall* c = uploads[1]; c >= gl_calls.data() && !slot9; --c)
    if (c->name == "glBindTexture") slot9 = static_cast<GLuint>(c->args[1]);
  EXPECT_EQ(calls_named("glBindTexture").back().args[1], slot9);
}

TEST_F(GlBackend, GammaScalesTheThreeColourChannels) {
  set_gamma(2.0f);
  std::vector<GlCall> scales = calls_named("glPixelTransferf");
  // Exactly three calls: alpha is left unscaled.
  ASSERT_EQ(scales.size(), 3u);
  EXPECT_EQ(scales[0].args[0], GL_RED_SCALE);
  EXPECT_EQ(scales[1].args[0], GL_GREEN_SCALE);
  EXPECT_EQ(scales[2].args[0], GL_BLUE_SCALE);
  for (const GlCall& call : scales) EXPECT_EQ(call.args[1], 2.0);
}

}  // namespace
