// The OpenGL backend's calls, recorded by the stand-in: primitive joining and closing, state
// switches, the position and colour tables, textures and bad input.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <functional>

#include "render/renderer.h"
#include "tests/render/backends/fake_gl.h"

namespace {

const ScreenVertex A{0xFFFFFFFF, 0, 0, 0}, B{0xFFFFFFFF, 10, 0, 0}, C{0xFFFFFFFF, 0, 10, 0};

class GlBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    renderer_init();
    gl_calls.clear();
  }
  void TearDown() override { renderer_shutdown(); }

  std::vector<GlCall> calls_named(const char* name) {
    std::vector<GlCall> found;
    for (const GlCall& call : gl_calls) {
      if (call.name == name) found.push_back(call);
    }
    return found;
  }
};

struct OutlineCase {
  const char* what;
  std::function<void()> draw;
  const char* outline;
};

TEST_F(GlBackend, PrimitivesJoinOnlyWhileKindAndTexturingStay) {
  const OutlineCase cases[] = {
      {"triangle then rectangle draws the triangle first",
       [] {
         draw_triangle(A, B, C);
         fill_rect(0xFFFFFFFF, 0, 0, 4, 4, 0);
       },
       "Begin(TRIANGLES) v3 End Begin(QUADS) v4 End"},
      {"three triangles share one list",
       [] {
         for (int i = 0; i < 3; ++i) draw_triangle(A, B, C);
         flush_batch();
       },
       "Begin(TRIANGLES) v9 End"},
      {"smooth shading inside a strip closes it",
       [] {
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
         bind_texture(2);
         fill_rect(0xFFFFFFFF, 0, 0, 4, 4, 0);
         draw_rect_uv(0xFFFFFFFF, 0, 0, 0, 0, 4, 4, 1, 1, 0);
       },
       "Enable(TEXTURE_2D) BindTexture(TEXTURE_2D) Disable(TEXTURE_2D) Begin(QUADS) v4 End "
       "Enable(TEXTURE_2D) Begin(QUADS) v4 End"},
      {"strip_add without an open strip draws nothing", [] { strip_add(A); }, ""},
  };
  for (const OutlineCase& c : cases) {
    renderer_init();
    gl_calls.clear();
    c.draw();
    EXPECT_EQ(gl_call_outline(), c.outline) << c.what;
  }
}

TEST_F(GlBackend, InitLeavesDepthTestFlatShadingBlendingOnAndTexturingOff) {
  renderer_init();
  std::string outline = gl_call_outline();
  EXPECT_NE(outline.find("Enable(DEPTH_TEST)"), std::string::npos);
  EXPECT_LT(outline.rfind("ShadeModel(SMOOTH)"), outline.rfind("ShadeModel(FLAT)"));
  EXPECT_NE(outline.find("Enable(BLEND)"), std::string::npos);
  EXPECT_LT(outline.rfind("Enable(TEXTURE_2D)"), outline.rfind("Disable(TEXTURE_2D)"));
  EXPECT_EQ(calls_named("glGenTextures")[0].args[0], TEXTURE_SLOT_COUNT);
}

TEST_F(GlBackend, VerticesGoThroughThePositionAndColourTables) {
  struct Case {
    ScreenVertex in;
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
  EXPECT_FLOAT_EQ(screen.args[0], 112 / 255.0f);
  EXPECT_FLOAT_EQ(screen.args[1], 64 / 255.0f);
  EXPECT_FLOAT_EQ(screen.args[2], 32 / 255.0f);
  EXPECT_EQ(gl_call_outline(), "ClearColor(0.439216) ClearDepth(1) Clear(16640)");

  gl_calls.clear();
  clear_background(0xFF204070);
  GlCall background = calls_named("glClearColor")[0];
  EXPECT_FLOAT_EQ(background.args[0], 112 * 0.0039f);
  EXPECT_FLOAT_EQ(background.args[2], 32 * 0.0039f);
  EXPECT_EQ(gl_call_outline().substr(0, 16), "ShadeModel(FLAT)");
  EXPECT_EQ(background_colour, 0xFF204070u);
}

TEST_F(GlBackend, CreateTextureUploadsByBitsAndRecordsTheSize) {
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
  GLuint current = static_cast<GLuint>(calls_named("glBindTexture").back().args[1]);
  create_texture(8, 16, 16, pixels, 32);
  EXPECT_EQ(calls_named("glBindTexture").back().args[1], current);
}

TEST_F(GlBackend, BadTextureArgumentsChangeNothing) {
  static const uint32_t pixels[16 * 16] = {};
  create_texture(6, 16, 8, pixels, 32);
  bind_texture(6);
  draw_triangle(A, B, C);  // left open: a bad call must not even close it
  gl_calls.clear();
  create_texture(-1, 16, 16, pixels, 32);
  create_texture(TEXTURE_SLOT_COUNT, 16, 16, pixels, 32);
  create_texture(6, 0, 16, pixels, 32);
  create_texture(6, 16, -4, pixels, 32);
  create_texture(6, 16, 16, nullptr, 32);
  bind_texture(-1);
  bind_texture(TEXTURE_SLOT_COUNT);
  EXPECT_TRUE(gl_calls.empty()) << gl_call_outline();

  flush_batch();
  gl_calls.clear();
  draw_rect_texels(0xFFFFFFFF, 0, 0, 0, 0, 4, 4, 16, 8, 0);
  EXPECT_FLOAT_EQ(calls_named("glTexCoord2f")[2].args[0], 1.0f);  // still 16 x 8
}

TEST_F(GlBackend, GammaScalesTheThreeColourChannels) {
  set_gamma(2.0f);
  std::vector<GlCall> scales = calls_named("glPixelTransferf");
  ASSERT_EQ(scales.size(), 3u);
  EXPECT_EQ(scales[0].args[0], GL_RED_SCALE);
  EXPECT_EQ(scales[1].args[0], GL_GREEN_SCALE);
  EXPECT_EQ(scales[2].args[0], GL_BLUE_SCALE);
  for (const GlCall& call : scales) EXPECT_EQ(call.args[1], 2.0);
}

}  // namespace
