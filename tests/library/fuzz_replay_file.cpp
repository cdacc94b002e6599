// libFuzzer entry for the replay reader, built by scripts/fuzz.sh: the input is the file. A read
// replay must write back to the same bytes.
#include <cstring>
#include <vector>

#include "library/replay_file.h"

// The renderer is not part of this program; the save files it links with name its gamma.
void set_gamma(float) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Replay replay;
  if (replay_from_bytes(data, size, &replay) != ReplayRead::READ) {
    if (!replay.frames.empty()) __builtin_trap();
    return 0;
  }
  const std::vector<uint8_t> again = replay_bytes(replay);
  if (again.size() != size || std::memcmp(again.data(), data, size) != 0) __builtin_trap();
  return 0;
}
