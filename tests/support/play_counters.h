// Reading the play counters a program writes to STRUMDECK_COUNTERS_FILE at each song's end and
// at its exit.
#pragma once
#include <fstream>
#include <string>

struct PlayCounters {
  bool read = false;
  long ticks_served = 0, ticks_lost = 0, audio_underruns = 0;
};

inline PlayCounters read_play_counters(const std::string& path) {
  PlayCounters c;
  std::ifstream in(path);
  std::string name;
  long value = 0;
  while (in >> name >> value) {
    c.read = true;
    if (name == "ticks_served") c.ticks_served = value;
    if (name == "ticks_lost") c.ticks_lost = value;
    if (name == "audio_underruns") c.audio_underruns = value;
  }
  return c;
}
