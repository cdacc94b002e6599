// One program per build: opens the window as the game does, builds the play textures, sets up
// one play screen scene, draws it with draw_play_screen and writes the frame and the state.
#include <SDL/SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "chart/chart.h"
#include "chart/midi_reader.h"
#include "core/game_state.h"
#include "frontend/window_size.h"
#include "gameplay/frame_input_reading.h"
#include "gameplay/play_requests.h"
#include "gameplay/play_reset.h"
#include "gameplay/play_screen.h"
#include "gameplay/play_update.h"
#include "render/images.h"
#include "render/text.h"
#include "tests/gameplay/play_screen_scenes.h"
#include "tests/render/backends/frame_image.h"

namespace {

// Draws one named scene into an image file and writes chosen play state beside it, so that a test
// can check both. main opens the window and builds the textures, then set_up starts from an empty
// song and changes only what the scene needs. draw_frame updates and draws without presenting,
// which leaves main free to read the pixels back first. All scene data lies in the game's own
// globals, so the textures must be built before set_up and set_up must run before the first frame.
constexpr int32_t FAR_END_ROW = 2000;  // the song's last note row, well after every scene

// Each fret has a cell of three bits and frets count from 1, so fret 4 is shifted by 9. The OR
// keeps heads already in the row, which lets two calls build a chord.
void put_head(int32_t row, int32_t fret) {
  charts[0].rows[row] |= static_cast<uint16_t>(CELL_STRUM_HEAD << (3 * (fret - 1)));
}

// Digit d takes texture 22 + d. This has to run after build_play_textures, or the font's digits
// would be built over the solid colours.
void replace_digit_glyphs() {
  Pixel16 texels[16 * 16];
  for (int d = 0; d < 10; ++d) {
    for (Pixel16& t : texels) t = scene_digit_texel(d);
    create_texture(22 + d, 16, 16, texels, 16);
  }
}

void fresh_song(int32_t row) {
  std::memset(static_cast<void*>(charts), 0, sizeof charts);
  chart_end_row = FAR_END_ROW;
  tempo_mark_last = 0;
  tempo_mark_index = 0;
  session.two_players = 0;
  session.selected_song = 0;
  reset_play_state();
  // Set after the reset, so the scene's row stands whatever the reset does to the position.
  players[0].chart_row = row;
  players[0].chart_row_frac = 0;
}

// Returns false for an unknown scene.
bool set_up(const std::string& scene) {
  fresh_song(SCENE_ROW);
  if (scene == "plain") return true;
  if (scene == "strike" || scene == "lefty") {
    put_head(SCENE_STRIKE_ROW, 1);
    settings.left_handed[0] = scene == "lefty";
    return true;
  }
  if (scene == "chord") {
    put_head(SCENE_CHORD_ROW, SCENE_CHORD_LOW_FRET);
    put_head(SCENE_CHORD_ROW, SCENE_CHORD_HIGH_FRET);
    return true;
  }
  if (scene == "danger" || scene == "danger_off") {
    players[0].rock_meter = SCENE_DANGER_METER;
    session.play_ticks = scene == "danger" ? SCENE_FLASH_TICKS : 0;
    return true;
  }
  if (scene == "count5" || scene == "count1") {
    players[0].chart_row = scene == "count5" ? SCENE_COUNT_FIVE_ROW : SCENE_COUNT_ONE_ROW;
    return true;
  }
  if (scene == "score7" || scene == "score6" || scene == "score0") {
    replace_digit_glyphs();
    int32_t shown = scene == "score7" ? SCENE_SEVEN_DIGIT_SCORE : scene == "score6" ? SCENE_SIX_DIGIT_SCORE : 0;
    // The score is stored in half-points: 1234567 on screen needs 2469134 here.
    players[0].score = 2 * shown;
    return true;
  }
  if (scene == "two_players") {
    replace_digit_glyphs();
    session.two_players = 1;
    session.cooperative = 1;
    players[1].chart_row = SCENE_ROW;
    players[0].bonus = SCENE_BONUS;
    return true;
  }
  if (scene == "tempo") {
    // Sections of tempo 5, 3, 5 from rows 50, 60 and 90; the top view row reaches row 60.
    tempo_marks[0] = {5000, 5};
    tempo_marks[1] = {6000, 3};
    tempo_marks[2] = {9000, 5};
    tempo_mark_last = 2;
    players[0].chart_row = SCENE_TEMPO_ROW;
    return true;
  }
  if (scene == "first_frame") {
    put_head(SCENE_ROW - 4, 1);
    // View row i shows chart row K + 10 - i, so with K = 60 index 14 is row 56, the row of the
    // head. Without this copy the judge would have no head to pass over.
    players[0].view_rows[14] = charts[0].rows[SCENE_ROW - 4];
    return true;
  }
  return false;
}

void draw_frame() {
  set_viewport(0, 0, VIRTUAL_WIDTH, VIRTUAL_HEIGHT);
  clear_screen(play_clear_colour);
  update_play_frame(read_frame_input());
  draw_play_screen();
  flush_batch();
}

void write_state(FILE* f, const char* prefix) {
  std::fprintf(f, "%splaying %d\n", prefix, playing);
  std::fprintf(f, "%sguitar_muted %d\n", prefix, players[0].guitar_muted.load());
  std::fprintf(f, "%ssfx_requests %d\n", prefix, sfx_requests.load());
  std::fprintf(f, "%scountdown_shown %d\n", prefix, countdown_shown);
  std::fprintf(f, "%scrowd_excite_ms %d\n", prefix, crowd_excite_ms.load());
  std::fprintf(f, "%stempo_toggle %d\n", prefix, tempo_toggle);
  std::fprintf(f, "%stempo_mark_index %d\n", prefix, tempo_mark_index.load());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::printf("usage: %s scene frame.ppm\n", argv[0]);
    return 2;
  }
  std::string scene = argv[1];
  std::string path = argv[2];
  // "<scene>_again": the scene's third frame is written. The first one after the textures were
  // built is not one a frame may repeat; the third repeats the second.
  const std::string AGAIN = "_again";
  // The size must be greater than the suffix, so a bare "_again" is not cut down to an empty name
  // but ends as an unknown scene.
  const bool again = scene.size() > AGAIN.size() && scene.ends_with(AGAIN);
  if (again) scene.resize(scene.size() - AGAIN.size());
  if (SDL_Init(SDL_INIT_VIDEO) < 0) {
    std::printf("SDL_Init failed: %s\n", SDL_GetError());
    return 1;
  }
  settings.video_flags = 0;
  set_video_mode();
  build_font_texture(0);
  build_play_textures();
  if (!set_up(scene)) {
    std::printf("unknown scene %s\n", scene.c_str());
    return 2;
  }

  // Runs twice for an "_again" scene and not at all otherwise; the frame drawn after the loop is
  // then the third.
  for (int i = 0; again && i < 2; ++i) {
    draw_frame();
    present_frame();
  }
  draw_frame();
  FrameImage image;
  image.width = VIRTUAL_WIDTH;
  image.height = VIRTUAL_HEIGHT;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  // Read before present_frame, while the drawn frame is still the current one.
  int result = renderer_read_frame(image.pixels.data(), image.width, image.height);
  present_frame();
  FILE* state = std::fopen((path + ".txt").c_str(), "w");
  if (state) {
    write_state(state, "");
    if (scene == "first_frame" || scene == "tempo") {
      // One row further on, only the state is written again; the image was read before this and
      // still holds the first frame.
      players[0].chart_row = players[0].chart_row + 1;
      draw_frame();
      present_frame();
      write_state(state, "second_");
    }
    std::fclose(state);
  }
  renderer_shutdown();
  SDL_Quit();
  if (result != 0 || !state || write_ppm(path.c_str(), image) != 0) {
    std::printf("play screen scene: cannot read or write the frame\n");
    return 1;
  }
  return 0;
}
