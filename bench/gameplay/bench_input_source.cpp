// The input source of the gameplay benchmarks: a keyboard whose keys the benchmark holds, and
// no joysticks.
#include "bench/gameplay/busiest_frame.h"
#include "input/controller_reading.h"
#include "input/input_source.h"

int32_t joystick_count = 0;

namespace {
uint8_t key_array[KEY_STATE_SIZE] = {};
}  // namespace

void bench_hold_key(int32_t symbol, bool down) {
  if (symbol >= 0 && symbol < KEY_STATE_SIZE) key_array[symbol] = down ? 1 : 0;
}

void open_joysticks() { joystick_count = 0; }
void close_joysticks() {}

const uint8_t* source_key_state(int32_t* count) {
  *count = KEY_STATE_SIZE;
  return key_array;
}

int32_t source_stick_open(int32_t) { return 0; }
int32_t source_stick_button(int32_t, int32_t) { return 0; }
int32_t source_stick_hat(int32_t, int32_t) { return 0; }
int32_t source_stick_axis(int32_t, int32_t) { return 0; }

const char* source_key_name(int32_t) { return nullptr; }
int32_t source_next_key_event(int32_t*) { return SOURCE_NO_KEY_EVENT; }
