// One program played by the scripted player: its own Xvfb, working folder and songs folder,
// the menus walked with the default keys, songs played through X key events timed by the
// disk audio file, and what the results screens and the scores file show afterwards.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/player/chart_model.h"
#include "tests/player/note_plan.h"
#include "tests/player/score_rules.h"
#include "tests/player/screen_reading.h"
#include "tests/player/song_clock.h"
#include "tests/support/play_counters.h"
#include "tests/support/sound_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_session.h"

enum class Players { ONE, BATTLE, COOPERATIVE };

struct RunSpec {
  std::string name;  // names the run's artefact folder
  std::filesystem::path song;  // the song's folder inside the lane's songs folder
  Players players = Players::ONE;
  Difficulty difficulty = EXPERT;
  bool rhythm = false;  // one player on the rhythm part (the song has rhythm.ogg)
  bool training = false;
  Playing playing[2];
  bool watch_meter = false;  // read the needle between key actions
  std::string hall_name = "BOT";  // entered when the hall of fame comes
};

// One hall of fame place from the scores file.
struct HallPlace {
  uint32_t score = 0;
  std::string name;
};

struct RunResult {
  bool finished = false;  // the run got from the menu through the results back to the menu
  // Predicted from the chart and the plan.
  Outcome expected[2];
  int32_t phrases = 0;  // bonus phrases of player 1's chart
  // Read off the screens.
  bool failed_title = false;
  bool hall_of_fame_shown = false;
  int score[2] = {-1, -1}, accuracy[2] = {-1, -1}, stars[2] = {-1, -1}, longest[2] = {-1, -1};
  int full_score = -1;
  int winner = -1;          // 1 or 2 in Battle
  int end_multiplier = -1;  // after the last note, single player
  std::vector<int> meters;  // needle readings while watched
  int hall_score = -1;      // the new place's score on the hall of fame screen
  // Read from songs_score.dat once back in the main menu.
  bool scores_changed = false;  // since the song started
  bool hall_entry = false;      // the song has an entry
  HallPlace best;           // place 1 of the run's difficulty and stars
  HallPlace own;            // the first of its places under the run's hall name
  // From the game's play counters: its 20 ms ticks lost during the run, -1 when unknown.
  long ticks_lost = -1;
};

class Lane {
 public:
  // songs: top-level entries linked into the lane's songs folder.
  // training_device: the device opens at Training's rate. sound_server: the game plays through
  // SDL's PulseAudio driver into a private daemon's null sink with its effects silent, and the
  // player follows the sink's monitor, as one who plays by ear. effects_silent: the game's
  // effects are silent on the disk driver too, so that its audio file holds the music alone.
  Lane(std::string program, std::vector<std::filesystem::path> songs, std::string artefacts, bool training_device,
       bool sound_server = false, bool effects_silent = false);
  ~Lane();

  const std::string& program() const { return program_; }
  std::filesystem::path songs_folder() const { return work_.path / "songs"; }
  // The disk driver's audio file: the last song's audio until the next song starts.
  std::string audio_file() const { return work_.file("audio.raw"); }

  // Starts Xvfb and the program. Children die with the thread that starts them, so this runs
  // on a thread that outlives the lane.
  bool launch();
  // Waits for the main menu and learns the digits; false (with the failure reported) if not.
  bool settle();
  // Started, and every run so far came back to the main menu.
  bool ready() const { return ready_; }
  // A sound server or effects-silent lane, once settled: ends the game, silences its effects in
  // the settings file it saved, and starts it again (on the thread that launched it, which its
  // child needs).
  bool restart_with_effects_silent();
  // Player 2 onto the keys of PLAYER2_KEYS through the keyboard definition screen.
  bool bind_player2_keys();
  RunResult play(const RunSpec& run);
  // Reports a failed check of the current run; its screens and timing log are then kept.
  void fail(const std::string& what);
  // Closes the run: artefacts stay only when it failed.
  void finish_run();
  // Keeps the run's artefacts as those of its attempt-th attempt, for it is played again.
  void set_aside_attempt(int attempt);

 private:
  RunResult play_run(const RunSpec& run);
  bool wait_for(const Probe& probe, const std::string& name, int timeout_ms);
  bool press(unsigned long keysym, const Probe& probe, const std::string& name);
  void shot(const Capture& s, const std::string& name);
  void keep_screens();
  bool learn_digits();
  bool start_game();
  SongClock song_clock(bool training) const;
  // Ends with the song started and the clock following it.
  bool route_to_song(const RunSpec& run, SongClock& clock);
  void perform(const RunSpec& run, const std::vector<KeyAction>& actions, double end_chart_ms, SongClock& clock,
               RunResult& r);
  void read_results(const RunSpec& run, RunResult& r);
  void leave_results(const RunSpec& run, RunResult& r);
  void read_scores_file(const RunSpec& run, RunResult& r);

  std::string program_;
  std::vector<std::filesystem::path> songs_;
  std::string artefacts_, run_dir_;
  std::string counters_file_;
  bool training_device_;
  bool sound_server_;
  bool effects_silent_;
  SoundServer sound_;
  MonitorRecording monitor_;
  bool run_failed_ = false;
  bool ready_ = false;
  TempFolder work_;
  Xvfb xvfb_;
  Child game_;
  XSide x_;
  Digits digits_;
  Capture last_;
  PhraseSeed seed_;
  int highlighted_song_ = 0;
  std::string hall_name_ = "AAA";  // the name the hall of fame offers next
};

extern const PlayerKeys PLAYER1_KEYS;
extern const PlayerKeys PLAYER2_KEYS;
