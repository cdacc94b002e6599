// Table sine and cosine, the 4 x 4 matrix kit, the fixed play camera and the 3D vertex batch.
#pragma once
#include <cstdint>

#include "render/renderer.h"

constexpr int TRIG_TABLE_SIZE = 16384;  // entries per full turn
constexpr float TRIG_TURN = 6.2831855f;  // radians per full turn
constexpr int VERTEX_BATCH_SIZE = 8000;

constexpr uint32_t VERTEX_LAST = 1;      // flags bit 0: last vertex of its strip
constexpr uint32_t VERTEX_TEXTURED = 2;  // flags bit 1: the strip samples the current slot

// One batch vertex (32 bytes): world position on input, screen position and depth after
// projection.
struct BatchVertex {
  float x, y, z, w;
  Colour32 colour;
  uint32_t flags;
  float u, v;
};
static_assert(sizeof(BatchVertex) == 32);

// The world-space batch of the play screen; main thread only. Gameplay appends vertices and
// sets depth_bias (larger draws nearer) before each flush_3d_batch.
extern BatchVertex vertex_batch[VERTEX_BATCH_SIZE];
extern int batch_count;
extern float depth_bias;

// Sine and cosine of an angle in radians from 16384-entry tables. A negative angle uses its
// magnitude (so table_sin(-a) == table_sin(a)). 0 when the tables cannot be allocated.
float table_sin(float angle);
float table_cos(float angle);
void free_trig_tables();

// Row-major 4 x 4 matrices applied to row vectors (v' = v x M), translation in 12, 13, 14.
// out = b x a: a vector goes through b first, then a. out may alias a or b.
void matrix_multiply(float out[16], const float a[16], const float b[16]);
// Writes (x, y, z, 1) x matrix over the first four floats of each vertex.
void transform_vertices(const float matrix[16], void* vertices, int stride_bytes, int count);
// Left-handed view matrix. 0 on success; 1 when target is within 1e-6 of eye, 2 when up is
// parallel to the view direction (out untouched in both cases).
int look_at(float out[16], const float eye[3], const float target[3], const float up[3]);

// Draws screen-space vertices as triangle strips (flags as above), x, y and z (depth)
// truncated to integers.
void draw_vertex_list(const BatchVertex* vertices, int count);
// Projects the batch with the fixed camera, draws it and empties it. View 0: full screen;
// 2: the left half with two players (full screen with one); 3: the right half.
void flush_3d_batch(int view);
