// Trigonometric tables, matrices, the fixed camera and the projection of the 3D batch.
#include "render/projection.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/game_state.h"

// Turns a batch of world-space vertices into screen strips and keeps sine and cosine lookup
// tables. Callers fill vertex_batch and batch_count, then flush_3d_batch moves the vertices
// through a lazily built camera matrix, divides by depth, and hands them to draw_vertex_list,
// which cuts them into strips. The work is done in place, so a flushed batch holds screen
// coordinates and must be refilled before the next flush. Matrices use row vectors, with the
// translation in elements 12 to 14.
BatchVertex vertex_batch[VERTEX_BATCH_SIZE];
int batch_count = 0;
// Subtracted from view depth, so a positive value pulls the batch nearer. It stays in force after
// a flush, unlike batch_count.
float depth_bias = 0.0f;

namespace {

float* sin_table = nullptr;
float* cos_table = nullptr;

// Builds the tables on first use. If either allocation fails both are released, so the pointers
// are both set or both null and the next lookup tries again.
bool trig_tables_ready() {
  if (sin_table && cos_table) return true;
  free_trig_tables();
  sin_table = static_cast<float*>(std::malloc(TRIG_TABLE_SIZE * sizeof(float)));
  cos_table = static_cast<float*>(std::malloc(TRIG_TABLE_SIZE * sizeof(float)));
  if (!sin_table || !cos_table) {
    free_trig_tables();
    return false;
  }
  for (int i = 0; i < TRIG_TABLE_SIZE; ++i) {
    const double a = i * static_cast<double>(TRIG_TURN) / TRIG_TABLE_SIZE;
    sin_table[i] = static_cast<float>(std::sin(a));
    cos_table[i] = static_cast<float>(std::cos(a));
  }
  return true;
}

int trig_index(float angle) {
  const float t = angle * TRIG_TABLE_SIZE / TRIG_TURN;
  // Angles beyond the 64-bit range (or NaN) have no meaningful entry; use entry 0.
  if (!(std::fabs(t) < 9.0e18f)) return 0;
  int64_t i = static_cast<int64_t>(t);
  if (i < 0) i = -i;
  // The mask wraps whole turns only while TRIG_TABLE_SIZE is a power of two.
  return static_cast<int>(i & (TRIG_TABLE_SIZE - 1));
}

// Screen matrices of the fixed camera, built on the first flush.
struct Camera {
  bool ready = false;
  float full[16];  // one player: 640 wide
  float half[16];  // two players: each half 560 wide, centred at 160 or 480
};
Camera camera;

constexpr float CAMERA_EYE[3] = {0.0f, 2.0f, 0.0f};
constexpr float CAMERA_TARGET[3] = {0.0f, 0.0f, 6.0f};
// Need not be unit length or perpendicular to the view direction; look_at corrects both.
constexpr float CAMERA_UP[3] = {0.0f, 1.3162278f, 0.94868326f};
constexpr float WORLD_SHIFT_Y = -25.0f;

void scale_matrix(float out[16], float sx, float sy, float sz) {
  std::memset(out, 0, 16 * sizeof(float));
  out[0] = sx;
  out[5] = sy;
  out[10] = sz;
  out[15] = 1.0f;
}

// The shift acts first, then the view, then the scale. World point (0, 25, 6) shifts onto the
// target (0, 0, 6), so it lands in the centre of the view. The look_at result can be ignored
// because these constants pass both of its checks.
void build_camera() {
  float view[16];
  look_at(view, CAMERA_EYE, CAMERA_TARGET, CAMERA_UP);
  float shift[16];
  scale_matrix(shift, 1.0f, 1.0f, 1.0f);
  shift[13] = WORLD_SHIFT_Y;
  float shifted_view[16];
  matrix_multiply(shifted_view, view, shift);
  float scale[16];
  // Negative y turns upward world y into downward screen y. z keeps scale 1 because flush_3d_batch
  // divides by it.
  scale_matrix(scale, 640.0f, -480.0f, 1.0f);
  matrix_multiply(camera.full, scale, shifted_view);
  scale_matrix(scale, 560.0f, -480.0f, 1.0f);
  matrix_multiply(camera.half, scale, shifted_view);
  camera.ready = true;
}

// Truncation toward zero that stays defined for projected points behind or at the eye.
int to_int(float f) {
  // The negated test also catches NaN, which a 0/0 projection produces and which becomes 0.
  if (!(f > -1.0e6f)) return f != f ? 0 : -1000000;
  if (f > 1.0e6f) return 1000000;
  return static_cast<int>(f);
}

ScreenVertex screen_vertex(const BatchVertex& v) {
  return {v.colour, to_int(v.x), to_int(v.y), to_int(v.z)};
}

TexturedVertex textured_vertex(const BatchVertex& v) {
  return {v.colour, to_int(v.x), to_int(v.y), to_int(v.z), v.u, v.v};
}

}  // namespace

// Gives 0 when the tables cannot be allocated, as table_cos does.
float table_sin(float angle) { return trig_tables_ready() ? sin_table[trig_index(angle)] : 0.0f; }

float table_cos(float angle) { return trig_tables_ready() ? cos_table[trig_index(angle)] : 0.0f; }

void free_trig_tables() {
  std::free(sin_table);
  std::free(cos_table);
  sin_table = nullptr;
  cos_table = nullptr;
}

// With row vectors the product applies b first, then a. Summing into a local array lets out be the
// same array as a or b.
void matrix_multiply(float out[16], const float a[16], const float b[16]) {
  float result[16];
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += b[row * 4 + k] * a[k * 4 + col];
      result[row * 4 + col] = sum;
    }
  }
  std::memcpy(out, result, sizeof result);
}

// Rewrites the first four floats of each vertex. The incoming fourth is ignored and taken as 1,
// then replaced by the computed one.
void transform_vertices(const float matrix[16], void* vertices, int stride_bytes, int count) {
  uint8_t* p = static_cast<uint8_t*>(vertices);
  for (int k = 0; k < count; ++k, p += stride_bytes) {
    float in[4];
    std::memcpy(in, p, sizeof in);
    float out[4];
    for (int j = 0; j < 4; ++j) {
      out[j] = in[0] * matrix[j] + in[1] * matrix[4 + j] + in[2] * matrix[8 + j] + matrix[12 + j];
    }
    std::memcpy(p, out, sizeof out);
  }
}

// Returns 1 when eye and target coincide and 2 when up is parallel to the view direction; out is
// untouched in both cases.
int look_at(float out[16], const float eye[3], const float target[3], const float up[3]) {
  float n[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
  const float distance = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (distance < 1e-6f) return 1;
  for (float& c : n) c /= distance;
  const float along = up[0] * n[0] + up[1] * n[1] + up[2] * n[2];
  // Removes the part of up that lies along the view direction, leaving a perpendicular axis.
  float u[3] = {up[0] - n[0] * along, up[1] - n[1] * along, up[2] - n[2] * along};
  const float up_length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  if (up_length < 1e-6f) return 2;
  for (float& c : u) c /= up_length;
  const float r[3] = {u[1] * n[2] - u[2] * n[1], u[2] * n[0] - u[0] * n[2],
                      u[0] * n[1] - u[1] * n[0]};
  for (int i = 0; i < 3; ++i) {
    out[i * 4 + 0] = r[i];
    out[i * 4 + 1] = u[i];
    out[i * 4 + 2] = n[i];
    out[i * 4 + 3] = 0.0f;
  }
  out[12] = -(eye[0] * r[0] + eye[1] * r[1] + eye[2] * r[2]);
  out[13] = -(eye[0] * u[0] + eye[1] * u[1] + eye[2] * u[2]);
  out[14] = -(eye[0] * n[0] + eye[1] * n[1] + eye[2] * n[2]);
  out[15] = 1.0f;
  return 0;
}

// Three vertices open a strip, each later one extends it, and VERTEX_LAST closes it. With seven
// vertices and the flag on index 3, strips 0-3 and 4-6 are drawn, the second closed by the check
// after the loop.
void draw_vertex_list(const BatchVertex* vertices, int count) {
  bool open = false;
  bool textured = false;
  int k = 0;
  while (k < count) {
    const bool starts = !open;
    if (starts) {
      if (k + 2 >= count) break;  // fewer than three vertices cannot open a strip
      const BatchVertex& a = vertices[k];
      const BatchVertex& b = vertices[k + 1];
      const BatchVertex& c = vertices[k + 2];
      textured = (a.flags & VERTEX_TEXTURED) != 0;
      if (textured) {
        strip_begin_textured(textured_vertex(a), textured_vertex(b), textured_vertex(c));
      } else {
        strip_begin(screen_vertex(a), screen_vertex(b), screen_vertex(c));
      }
      open = true;
      k += 3;
    } else {
      // The strip keeps the kind it was opened with, so a stray flag cannot mix the two.
      if (textured) {
        strip_add_textured(textured_vertex(vertices[k]));
      } else {
        strip_add(screen_vertex(vertices[k]));
      }
      ++k;
    }
    // After an opening this tests only the third vertex, so the flag has no effect on the first
    // two.
    if (vertices[k - 1].flags & VERTEX_LAST) {
      strip_end();
      flush_batch();
      open = false;
    }
  }
  if (open) {
    strip_end();
    flush_batch();
  }
}

// View 2 uses the left half only with two players, view 3 always uses the right half, and anything
// else gets the full width.
void flush_3d_batch(int view) {
  if (!camera.ready) build_camera();
  const bool halves = session.two_players.load() != 0;
  const float* matrix = camera.full;
  float centre = VIRTUAL_WIDTH / 2;
  if (view == 2 && halves) {
    matrix = camera.half;
    centre = 160.0f;
  } else if (view == 3) {
    matrix = camera.half;
    centre = 480.0f;
  }
  int count = batch_count;
  if (count < 0) count = 0;
  if (count > VERTEX_BATCH_SIZE) count = VERTEX_BATCH_SIZE;
  transform_vertices(matrix, vertex_batch, sizeof(BatchVertex), count);
  // Both conventions put a larger z - depth_bias further away once the backend maps depth.
  const bool reversed = renderer_depth_reversed() != 0;
  for (int k = 0; k < count; ++k) {
    BatchVertex& v = vertex_batch[k];
    // Saved first because v.z is overwritten below. A zero depth gives infinity or NaN in x and y,
    // which to_int bounds later.
    const float z = v.z;
    v.x = v.x / z + centre;
    v.y = v.y / z + VIRTUAL_HEIGHT / 2;
    // With z 100 and depth_bias 2 this gives 32669 reversed, or 98 otherwise.
    v.z = reversed ? 32767.0f + depth_bias - z : z - depth_bias;
  }
  set_alpha_test(1);
  draw_vertex_list(vertex_batch, count);
  set_alpha_test(0);
  flush_batch();
  batch_count = 0;
}
