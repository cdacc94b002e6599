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
#include "tests/player/key_pacing.h"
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
  Playing playing[2];
  // When >= 0: Alt+Return at this song ms (before the first note) puts the game in full screen
  // for every note, and Alt+Return again after the last note gives the window back before the
  // look at the multiplier.
  double full_screen_at_ms = -1;
  std::string hall_name = "BOT";  // entered when the hall of fame comes
  double late_ms = 0;  // every key goes this long after its planned song time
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
  // The window became the screen's size at the first Alt+Return and 640 x 480 at the second.
  bool full_screen_shown = false, window_shown_again = false;
  int hall_score = -1;      // the new place's score on the hall of fame screen
  // Read from songs_score.dat once back in the main menu.
  bool hall_entry = false;      // the song has an entry
  HallPlace best;           // place 1 of the run's difficulty and stars
  // From the game's play counters: its 20 ms ticks lost during the run, -1 when unknown.
  long ticks_lost = -1;
};

// How a lane's program plays its sound.
struct LaneSetup {
  // The game plays through SDL's PulseAudio driver into a private daemon's null sink, and the
  // player follows the sink's monitor, as one who plays by ear.
  bool sound_server = false;
  // The sound options' "Audio Loop" is set to "Slow" as the lane settles, and the player follows
  // the music in the disk file: a Slow buffer of silence before it, or none, is more than a key's
  // spare.
  bool slow_audio = false;
  // The player finds the music's start in what the device played, so the effects are silent.
  bool follows_music() const { return sound_server || slow_audio; }
};

// A timing calibration made by a player who strikes late.
struct CalibrationResult {
  bool finished = false;       // from the main menu through Accept back to the main menu
  int clicks = 0, flashes = 0;  // heard and seen, each struck
  // The offsets the options file holds after Accept; unset when it could not be read.
  int audio_offset_ms = INT32_MIN, video_offset_ms = INT32_MIN;
};

// A Windows build under Wine in place of the Linux program: the .exe, `wine`, and the Wine
// environment that replaces SDL_VIDEODRIVER=x11.
struct WineLaunch {
  std::string exe;
  std::string wine;
  std::vector<std::string> env;
};

class Lane {
 public:
  // songs: top-level entries linked into the lane's songs folder.
  Lane(std::string program, std::vector<std::filesystem::path> songs, std::string artefacts, LaneSetup setup);
  ~Lane();

  const std::string& program() const { return program_; }
  // Before launch: the lane runs the Windows program under Wine.
  void run_under_wine(WineLaunch wine) { wine_ = std::move(wine); }
  std::filesystem::path songs_folder() const { return work_.path / "songs"; }
  // The program's working folder: its save files and replays/ go there.
  std::filesystem::path save_folder() const { return work_.path / "run"; }

  // Starts Xvfb and the program. Children die with the thread that starts them, so this runs
  // on a thread that outlives the lane.
  bool launch();
  // Waits for the main menu and learns the digits; false (with the failure reported) if not.
  bool settle();
  // Started, and every run so far came back to the main menu.
  bool ready() const { return ready_; }
  // A lane that follows the music, once settled: ends the game, silences its effects in the
  // settings file it saved, and starts it again (on the thread that launched it, which its child
  // needs).
  bool restart_with_effects_silent();
  // Player 2 onto the keys of PLAYER2_KEYS through the keyboard definition screen.
  bool bind_player2_keys();
  RunResult play(const RunSpec& run);
  // Ends the game and starts it again with "--replay file", which plays the run to its results
  // screen: read as a run of those players. On the thread that launched the lane; the results
  // screen stays up.
  RunResult watch_replay(const std::filesystem::path& file, Players players);
  // From the main menu into the sound options' timing calibration: strums late_ms after each
  // click it hears (in the disk audio file, or the sink's monitor recording) and after each flash
  // it sees, accepts, and goes back to the main menu.
  CalibrationResult calibrate(const std::string& name, double late_ms);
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
  bool set_slow_audio();
  // The program with the songs folder and the options before it.
  bool start_game(const std::vector<std::string>& options = {});
  SongClock song_clock() const;
  // Ends with the song started and the clock following it.
  bool route_to_song(const RunSpec& run, SongClock& clock);
  void perform(const RunSpec& run, const std::vector<KeyAction>& actions, double end_chart_ms, SongClock& clock,
               RunResult& r);
  // Alt+Return, then captures until the window is the screen's size (full) or 640 x 480, from
  // then on read as the 640 x 480 picture; false when it did not come within a few seconds.
  bool switch_full_screen(KeyPacing& pacing, bool full);
  void read_results(const RunSpec& run, RunResult& r);
  void leave_results(const RunSpec& run, RunResult& r);
  void read_scores_file(const RunSpec& run, RunResult& r);

  std::string program_;
  WineLaunch wine_;
  std::vector<std::filesystem::path> songs_;
  std::string artefacts_, run_dir_;
  std::string counters_file_;
  LaneSetup setup_;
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
