// Budgets: a full screen of size-2 text (40 x 20 characters) under 1 ms; the projection of
// 8000 batch vertices under 0.2 ms.
#include <benchmark/benchmark.h>

#include <cstring>

#include "render/projection.h"
#include "render/text.h"

extern long long counted_vertices;

namespace {

void BM_FullScreenText(benchmark::State& state) {
  // 40 characters of mixed text per line, as a menu or results page shows.
  const char* line = "Hall Of Fame  1. Strumdeck PC  9876543 ";
  text_size = 2;
  text_background = 0;
  text_centred = 0;
  counted_vertices = 0;
  for (auto _ : state) {
    for (int row = 0; row < 20; ++row) {
      text_cursor_x = 0;
      text_cursor_y = row * 24;
      text_printf("%s%c", line, 'A' + row);
    }
  }
  state.counters["vertices/screen"] =
      benchmark::Counter(static_cast<double>(counted_vertices) / state.iterations());
}
BENCHMARK(BM_FullScreenText)->Unit(benchmark::kMicrosecond);

// 2000 neck-like textured quads spread over the visible neck.
void fill_world_batch(BatchVertex* out) {
  for (int q = 0; q < VERTEX_BATCH_SIZE / 4; ++q) {
    const float z = 20.0f + (q % 70);
    const float x = -10.0f + (q % 20);
    const uint32_t f = VERTEX_TEXTURED;
    out[4 * q + 0] = {x, -1.0f, z + 1.0f, 0, 0xFFFFFFFF, f, 0, 0};
    out[4 * q + 1] = {x, -1.0f, z, 0, 0xFFFFFFFF, f, 0, 1};
    out[4 * q + 2] = {x + 1.0f, -1.0f, z + 1.0f, 0, 0xFFFFFFFF, f, 1, 0};
    out[4 * q + 3] = {x + 1.0f, -1.0f, z, 0, 0xFFFFFFFF, f | VERTEX_LAST, 1, 1};
  }
}

BatchVertex world[VERTEX_BATCH_SIZE];

void BM_RefillBatch(benchmark::State& state) {
  fill_world_batch(world);
  for (auto _ : state) {
    std::memcpy(vertex_batch, world, sizeof world);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RefillBatch)->Unit(benchmark::kMicrosecond);

void BM_TransformBatch(benchmark::State& state) {
  fill_world_batch(world);
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -25, 0, 1};
  for (auto _ : state) {
    std::memcpy(vertex_batch, world, sizeof world);
    transform_vertices(matrix, vertex_batch, sizeof(BatchVertex), VERTEX_BATCH_SIZE);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TransformBatch)->Unit(benchmark::kMicrosecond);

// The whole flush: refill, project, and hand 2000 strips to the (counting) renderer.
void BM_Flush3dBatch(benchmark::State& state) {
  fill_world_batch(world);
  for (auto _ : state) {
    std::memcpy(vertex_batch, world, sizeof world);
    batch_count = VERTEX_BATCH_SIZE;
    flush_3d_batch(0);
  }
}
BENCHMARK(BM_Flush3dBatch)->Unit(benchmark::kMicrosecond);

}  // namespace
