// Keeps each key in one state for at least two of the game's frames. The song clock jumps at a
// resync, and the actions planned inside the jump fall due at once; the game reads the key states
// once per 20 ms frame, so a press and its release inside one frame would never be seen.
#pragma once
#include <chrono>
#include <thread>
#include <unordered_map>

#include "tests/support/x_session.h"

class KeyPacing {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto LEAST_STATE = std::chrono::milliseconds(45);

  // Sends the key's new state once its last change is LEAST_STATE old.
  void send(XSide& x, unsigned long keysym, bool down) {
    const auto it = changed_.find(keysym);
    if (it != changed_.end()) std::this_thread::sleep_until(it->second + LEAST_STATE);
    x.key(keysym, down);
    changed_[keysym] = Clock::now();
  }

 private:
  std::unordered_map<unsigned long, Clock::time_point> changed_;
};
