// Keeps each key in one state for at least two of the game's frames. The song clock jumps at a
// resync, and the actions planned inside the jump fall due at once; the game reads the key states
// once per 20 ms frame, so a press and its release inside one frame would never be seen.
#pragma once
#include <chrono>
#include <unordered_map>

class KeyPacing {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto LEAST_STATE = std::chrono::milliseconds(45);

  // When keysym may next change state.
  Clock::time_point earliest(unsigned long keysym) const {
    const auto it = changed_.find(keysym);
    return it == changed_.end() ? Clock::time_point{} : it->second + LEAST_STATE;
  }
  void changed(unsigned long keysym) { changed_[keysym] = Clock::now(); }

 private:
  std::unordered_map<unsigned long, Clock::time_point> changed_;
};
