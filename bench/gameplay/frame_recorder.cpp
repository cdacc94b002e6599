// Records the renderer calls of the busiest play frame of the largest chart into a call-stream
// file, for the replay benchmarks: frame_recorder out.calls d3d|gl (the backend it is drawn for)
#include <cstdio>
#include <cstring>

#include "bench/gameplay/busiest_frame.h"
#include "bench/gameplay/stream_renderer.h"
#include "render/images.h"
#include "render/text.h"

int main(int argc, char** argv) {
  const bool d3d = argc == 3 && std::strcmp(argv[2], "d3d") == 0;
  if (argc != 3 || (!d3d && std::strcmp(argv[2], "gl") != 0)) {
    std::printf("usage: %s out.calls d3d|gl\n", argv[0]);
    return 2;
  }
  recorded_depth_reversed = d3d ? 1 : 0;
  // The same slots, counters and neck style as the replay, which builds them the same way.
  build_font_texture(0);
  build_play_textures();
  const BusiestFrame frame = prepare_busiest_frame(1);
  rewind_busiest_frame(frame);
  recording_calls = true;
  run_play_frame();
  recording_calls = false;
  if (unrecorded_calls != 0) {
    std::printf("frame recorder: the frame made %d calls a stream cannot hold\n", unrecorded_calls);
    return 1;
  }
  if (write_call_stream(argv[1], recorded_calls) != 0) {
    std::printf("frame recorder: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("busiest frame: %s row %d, %u calls, %zu bytes\n", frame.chart.c_str(), frame.row,
              recorded_calls.count, recorded_calls.bytes.size());
  return 0;
}
