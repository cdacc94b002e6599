// Table trigonometry, the matrix kit, the fixed camera and the drawing of batch strips.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/game_state.h"
#include "render/projection.h"
#include "tests/render/draw/recording_renderer.h"

namespace {

// Single precision, like the angles given to the table functions.
constexpr float PI = 3.14159265f;

// The sine is taken from the size of the angle, without its sign: -PI / 2 must give 1, not -1, and
// -PI / 6 gives 0.5. Cosine is the same for both signs anyway.
TEST(TableTrig, MagnitudeRuleAndKnownAngles) {
  struct TrigCase {
    float angle, sine, cosine;
  };
  const TrigCase cases[] = {
      {0.0f, 0.0f, 1.0f},         {PI / 2, 1.0f, 0.0f},   {-PI / 2, 1.0f, 0.0f},
      {PI, 0.0f, -1.0f},          {-PI, 0.0f, -1.0f},     {3 * PI / 2, -1.0f, 0.0f},
      {2 * PI + PI / 2, 1.0f, 0.0f}, {-PI / 6, 0.5f, 0.8660254f},
  };
  for (const TrigCase& c : cases) {
    SCOPED_TRACE(c.angle);
    // The loose tolerance allows for the step between table entries. The tighter checks after the
    // loop are for angles that must hit an entry.
    EXPECT_NEAR(table_sin(c.angle), c.sine, 1e-3f);
    EXPECT_NEAR(table_cos(c.angle), c.cosine, 1e-3f);
  }
  EXPECT_NEAR(table_sin(-PI / 2), 1.0f, 1e-6f);
  EXPECT_NEAR(table_cos(PI), -1.0f, 1e-6f);
  // Out-of-range angles stay inside the table.
  EXPECT_TRUE(std::isfinite(table_sin(1e30f)));
  // A NaN angle cannot be turned into a table index by plain conversion, so the lookup must still
  // settle on a valid entry.
  EXPECT_TRUE(std::isfinite(table_cos(NAN)));
  // Freeing must leave the tables in a state where the next lookup builds them again, as the
  // following check asks for one.
  free_trig_tables();
  EXPECT_NEAR(table_sin(PI / 2), 1.0f, 1e-6f) << "tables are rebuilt after being freed";
}

TEST(Matrices, MultiplyOrderAliasingAndLookAt) {
  float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
  const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  // out = b x a: b applies first. Translating by 5 then scaling by 2 moves x = 1 to 12.
  float m[16];
  // Vectors are rows and the translation sits in elements 12 to 14, so the second factor acts
  // first: (1 + 5) * 2 = 12. The other order would give 7.
  matrix_multiply(m, scale, translate);
  float v[4] = {1, 0, 0, 0};
  // The vector goes in with w = 0, yet it is moved and comes out with w = 1, so the incoming w is
  // taken as 1.
  transform_vertices(m, v, sizeof v, 1);
  EXPECT_FLOAT_EQ(v[0], 12.0f);
  EXPECT_FLOAT_EQ(v[3], 1.0f);
  // Writing straight into an input would spoil values still needed for later elements. The correct
  // result is 1 * 2 + 5 = 7.
  matrix_multiply(translate, translate, scale);  // out aliases a: scale first, then translate
  float w[4] = {1, 0, 0, 0};
  transform_vertices(translate, w, sizeof w, 1);
  EXPECT_FLOAT_EQ(w[0], 7.0f);

  float out[16];
  // Fills the output so the checks can tell that both refusals leave it alone: 1 when eye and
  // target coincide, 2 when the view runs along the up direction.
  for (float& f : out) f = 42.0f;
  const float eye[3] = {1, 2, 3};
  const float up[3] = {0, 1, 0};
  EXPECT_EQ(look_at(out, eye, eye, up), 1);
  const float above[3] = {1, 9, 3};
  EXPECT_EQ(look_at(out, eye, above, up), 2);
  for (float f : out) EXPECT_EQ(f, 42.0f);

  // The target lands on the view axis at its distance.
  const float target[3] = {4, 6, 3};
  // From eye to target is (3, 4, 0), of length 5, so the target must land at x = 0, y = 0, z = 5.
  ASSERT_EQ(look_at(out, eye, target, up), 0);
  float t[4] = {4, 6, 3, 1};
  transform_vertices(out, t, sizeof t, 1);
  EXPECT_NEAR(t[0], 0.0f, 1e-5f);
  EXPECT_NEAR(t[1], 0.0f, 1e-5f);
  EXPECT_NEAR(t[2], 5.0f, 1e-5f);
}

// Appends a white vertex to the shared batch without checking for room. Strips end at a vertex
// with VERTEX_LAST, so the last point of each shape has to carry it.
void add_point(float x, float y, float z, uint32_t flags) {
  vertex_batch[batch_count++] = {x, y, z, 0.0f, 0xFFFFFFFF, flags, 0.0f, 0.0f};
}

TEST(Flush3dBatch, StrikeLineGemLandsOnTheStrikeButtons) {
  // The camera places the strike line (z = 35, y = 0) at screen y 407.27; lanes x = -8..8
  // spread around the view's centre by 15.33 pixels per unit over 640, 13.42 over 560.
  struct ViewCase {
    const char* name;
    int view, two_players;
    float centre, pixels_per_unit;
  };
  // Centres are the middle of each view: 320 for the full 640, and 160 and 480 for its halves.
  // View 2 appears twice because the player count changes its layout.
  const ViewCase cases[] = {
      {"view 0", 0, 0, 320.0f, 15.332255f},
      {"view 2, one player", 2, 0, 320.0f, 15.332255f},
      {"view 2, left half", 2, 1, 160.0f, 13.415723f},
      {"view 3, right half", 3, 1, 480.0f, 13.415723f},
  };
  recording.depth_reversed = 0;
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.name);
    session.two_players = c.two_players;
    start_recording();
    batch_count = 0;
    depth_bias = 30.0f;
    // A strip needs three vertices, so the same point is added three times and each lane becomes a
    // strip of its own.
    for (float lane : {-8.0f, -4.0f, 0.0f, 4.0f, 8.0f}) {
      add_point(lane, 0.0f, 35.0f, 0);
      add_point(lane, 0.0f, 35.0f, 0);
      add_point(lane, 0.0f, 35.0f, VERTEX_LAST);
    }
    flush_3d_batch(c.view);
    // Flushing also empties the batch; otherwise the next case would draw these points again.
    EXPECT_EQ(batch_count, 0);
    const auto strips = calls_of(Op::STRIP);
    ASSERT_EQ(strips.size(), 5u);
    for (int f = 0; f < 5; ++f) {
      const RecordedVertex& v = strips[f]->vertices[0];
      // Lane 0 in view 0 is expected at 320 - 8 * 15.33 = 197.3. Recorded positions are whole
      // pixels, hence the tolerance of 1.
      const float expected_x = c.centre + (4 * f - 8) * c.pixels_per_unit;
      EXPECT_NEAR(v.x, expected_x, 1.0f) << "fret " << f + 1;
      EXPECT_EQ(v.y, 407) << "fret " << f + 1;
      // 41.74 - 30 = 11.74, and the fraction is cut off.
      EXPECT_EQ(v.depth, 11) << "camera depth 41.74 less the bias";
    }
    // Alpha testing has to be on before the first strip is sent.
    EXPECT_EQ(recording.calls.front().op, Op::ALPHA_TEST);
    EXPECT_EQ(recording.calls.front().on, 1);
  }
  // Both are globals, so the one-player state is put back for later tests.
  session.two_players = 0;
}

// The depth each backend's depth buffer receives from a vertex depth.
float backend_depth(int reversed, int depth) {
  // Turns a vertex depth into a value that grows with distance under either convention, so one
  // comparison serves both. In the reversed case a nearer vertex has the larger depth, and
  // subtracting from 65535 undoes that.
  return reversed ? (65535 - depth) * DEPTH_SCALE : depth * DEPTH_SCALE;
}

TEST(Flush3dBatch, BothDepthConventionsKeepTheSameOrder) {
  struct Point {
    float z, bias;
  };
  // Nearest first: a higher bias draws nearer at the same place.
  const Point points[] = {{35.0f, 30.0f}, {35.0f, 20.0f}, {60.0f, 20.0f}, {90.0f, 0.0f}};
  for (int reversed : {0, 1}) {
    SCOPED_TRACE(reversed ? "Direct3D mapping" : "OpenGL mapping");
    recording.depth_reversed = reversed;
    // Below the smallest depth, so the first point always passes.
    float previous = -1.0f;
    for (const Point& p : points) {
      start_recording();
      batch_count = 0;
      // The bias is read when the batch is flushed, so it must be set before flush_3d_batch for
      // each point.
      depth_bias = p.bias;
      add_point(0, 0, p.z, 0);
      add_point(1, 0, p.z, 0);
      add_point(0, 1, p.z, VERTEX_LAST);
      flush_3d_batch(0);
      const auto strips = calls_of(Op::STRIP);
      ASSERT_EQ(strips.size(), 1u);
      const float d = backend_depth(reversed, strips[0]->vertices[0].depth);
      // Strictly greater: two points at z = 35 with biases 30 and 20 must not end up at the same
      // depth.
      EXPECT_GT(d, previous) << "z " << p.z << " bias " << p.bias;
      previous = d;
    }
  }
  recording.depth_reversed = 0;
}

TEST(DrawVertexList, StripsFollowTheFlags) {
  struct ListCase {
    const char* name;
    std::vector<uint32_t> flags;
    std::vector<std::pair<bool, size_t>> strips;  // textured, vertex count
  };
  // Bit 0 of a flag ends a strip and bit 1 marks it textured. In 0, 0, 0, 3 the last vertex ends
  // the strip, but its textured bit comes too late to change the kind. Two vertices left over
  // after a strip are dropped, as they cannot form a triangle.
  const ListCase cases[] = {
      {"textured quad", {2, 2, 2, 3}, {{true, 4}}},
      {"triangle then quad", {0, 0, 1, 0, 0, 0, 1}, {{false, 3}, {false, 4}}},
      {"open strip closed at the end", {2, 2, 2, 2, 2}, {{true, 5}}},
      {"fewer than three left", {0, 0, 1, 0, 0}, {{false, 3}}},
      {"a stray flag keeps the strip's kind", {0, 0, 0, 3}, {{false, 4}}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BatchVertex> list;
    for (size_t i = 0; i < c.flags.size(); ++i) {
      // Fractions are chosen to separate truncation from rounding: -3.9 must become -3, where
      // rounding down would give -4.
      list.push_back({10.7f + i, -3.9f, 7.99f, 0, 0xFF00FF00, c.flags[i], 0.25f, 0.5f});
    }
    start_recording();
    draw_vertex_list(list.data(), static_cast<int>(list.size()));
    const auto strips = calls_of(Op::STRIP);
    ASSERT_EQ(strips.size(), c.strips.size());
    for (size_t i = 0; i < strips.size(); ++i) {
      EXPECT_EQ(strips[i]->textured, c.strips[i].first);
      EXPECT_EQ(strips[i]->vertices.size(), c.strips[i].second);
    }
    EXPECT_EQ(calls_of(Op::FLUSH).size(), c.strips.size()) << "a flush after each strip";
    // The recorder notes an append outside a strip as OTHER, so a count of 0 also shows that
    // begin, add and end come in the right order.
    EXPECT_EQ(calls_of(Op::OTHER).size(), 0u) << "no append outside a strip";
    const RecordedVertex& v = strips[0]->vertices[0];
    EXPECT_EQ(v.x, 10);   // truncated toward zero
    EXPECT_EQ(v.y, -3);
    EXPECT_EQ(v.depth, 7);
    if (strips[0]->textured) {
      EXPECT_FLOAT_EQ(v.u, 0.25f);
      EXPECT_FLOAT_EQ(v.v, 0.5f);
    }
  }
}

TEST(DrawVertexList, PointsAtTheEyeStayDefined) {
  // Converting a float that does not fit an int, or a NaN, is undefined in C++, so coordinates
  // have to be limited first. The last vertex closes the strip so that it gets drawn.
  std::vector<BatchVertex> list = {{1e30f, -1e30f, NAN, 0, 0, 0, 0, 0},
                                   {INFINITY, 0, 0, 0, 0, 0, 0, 0},
                                   {0, 0, 0, 0, 0, VERTEX_LAST, 0, 0}};
  start_recording();
  draw_vertex_list(list.data(), 3);
  const auto strips = calls_of(Op::STRIP);
  ASSERT_EQ(strips.size(), 1u);
  // Large values are held at a million in either direction, and a NaN depth becomes 0.
  EXPECT_EQ(strips[0]->vertices[0].x, 1000000);
  EXPECT_EQ(strips[0]->vertices[0].y, -1000000);
  EXPECT_EQ(strips[0]->vertices[0].depth, 0);
}

}  // namespace
