// The scripted player's way through one song on a GameRun: from the main menu to the song,
// its notes played on the default keys by the disk audio clock, and from the results back to
// the main menu. The chart reading, the key plans and the screens are the player's
// (tests/player).
#pragma once
#include <filesystem>

#include "bench/whole_program/game_run.h"
#include "tests/player/chart_model.h"
#include "tests/player/note_plan.h"
#include "tests/player/song_clock.h"

struct SongPlay {
  bool finished = false;  // from the main menu through the results back to it
  bool failed = false;    // the results said "Song Failed!!!"
  double seconds = 0;     // wall time from the song's first audio to its last key action
  CpuTicks cpu;           // over the same time
  long peak_kb = -1;      // VmHWM once the results are shown
  long mesa_kb = -1;      // of the resident memory then, the pages of Mesa's libraries
};

class ScriptedPlayer {
 public:
  explicit ScriptedPlayer(GameRun& run) : run_(run) {}

  // Plays song, the one song of the run's songs folder, on EXPERT in the given style; starts
  // and ends on the main menu.
  SongPlay play(const std::filesystem::path& song, const Playing& playing, bool training);

 private:
  // Ends with the song started and the clock following it.
  bool route_to_song(const std::filesystem::path& song, bool training, SongClock& clock);
  void leave_results();

  GameRun& run_;
  PhraseSeed seed_;  // advanced by every chart the program builds, as the game's own seed
};
