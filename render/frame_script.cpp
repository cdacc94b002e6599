// The frame script: its steps, the phase and frame count, the key state it sets and the captures.
#include "render/frame_script.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/game_state.h"
#include "render/renderer.h"

namespace {

enum class StepKind { KEY, CAPTURE };

struct Step {
  int32_t phase = 0, frame = 0;
  StepKind kind = StepKind::KEY;
  int32_t symbol = 0;
  bool down = false;
  std::string path;
};

struct FrameScript {
  // -1 until decided, then 0 or 1. Main thread, once at start-up before the timer thread
  // starts; the timer reads it.
  SharedWord active{-1};
  std::vector<Step> keys, captures;  // each by phase and frame
  size_t next_key = 0, next_capture = 0;  // the first of each not yet taken
  int32_t phase = -1;       // the start-up build makes phase 0
  int32_t frame = 0;
  std::vector<Colour32> shown;  // the last presented frame, while a capture may need it
  bool shown_valid = false;
  std::vector<int32_t> held;  // keys the script holds down
};

FrameScript script;

bool parse_step(const std::string& line, Step* step) {
  std::istringstream in(line);
  std::string kind;
  if (!(in >> step->phase >> step->frame >> kind) || step->phase < 0 || step->frame < 0) {
    return false;
  }
  if (kind == "key") {
    int down = 0;
    step->kind = StepKind::KEY;
    if (!(in >> step->symbol >> down) || step->symbol <= 0 || step->symbol >= SDLK_LAST) {
      return false;
    }
    step->down = down != 0;
    return true;
  }
  step->kind = StepKind::CAPTURE;
  return kind == "capture" && static_cast<bool>(in >> step->path);
}

void read_script(const char* path) {
  std::ifstream file(path);
  if (!file) {
    std::printf("frame script: cannot read %s\n", path);
    return;
  }
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty()) continue;
    Step step;
    if (!parse_step(line, &step)) {
      std::printf("frame script: bad line \"%s\"\n", line.c_str());
      continue;
    }
    (step.kind == StepKind::KEY ? script.keys : script.captures).push_back(step);
  }
  for (std::vector<Step>* steps : {&script.keys, &script.captures}) {
    std::stable_sort(steps->begin(), steps->end(), [](const Step& a, const Step& b) {
      return std::tie(a.phase, a.frame) < std::tie(b.phase, b.frame);
    });
  }
  script.active = 1;
}

bool due(const Step& step) {
  return step.phase < script.phase || (step.phase == script.phase && step.frame <= script.frame);
}

bool capture_pending_in_phase() {
  return script.next_capture < script.captures.size() &&
         script.captures[script.next_capture].phase == script.phase;
}

void write_ppm(const std::string& path, const std::vector<Colour32>& pixels) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::printf("frame script: cannot write %s\n", path.c_str());
    return;
  }
  std::fprintf(file, "P6\n%d %d\n255\n", VIRTUAL_WIDTH, VIRTUAL_HEIGHT);
  std::vector<uint8_t> rgb;
  rgb.reserve(pixels.size() * 3);
  for (Colour32 p : pixels) {
    rgb.push_back(static_cast<uint8_t>(p));
    rgb.push_back(static_cast<uint8_t>(p >> 8));
    rgb.push_back(static_cast<uint8_t>(p >> 16));
  }
  std::fwrite(rgb.data(), 1, rgb.size(), file);
  std::fclose(file);
}

// The key state array and the event queue both: the menus read the one, typing the other.
void set_key(int32_t symbol, bool down) {
  int count = 0;
  Uint8* keys = SDL_GetKeyState(&count);
  if (keys && symbol < count) keys[symbol] = down ? 1 : 0;
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = static_cast<SDLKey>(symbol);
  SDL_PushEvent(&event);
  auto at = std::find(script.held.begin(), script.held.end(), symbol);
  if (down && at == script.held.end()) script.held.push_back(symbol);
  if (!down && at != script.held.end()) script.held.erase(at);
}

// The key steps due by the frame about to be drawn. Held keys are written again each frame:
// the display's own keyboard state may overwrite the array when the window gains the focus.
void take_key_steps() {
  while (script.next_key < script.keys.size() && due(script.keys[script.next_key])) {
    const Step& step = script.keys[script.next_key++];
    set_key(step.symbol, step.down);
  }
  int count = 0;
  Uint8* keys = SDL_GetKeyState(&count);
  for (int32_t symbol : script.held) {
    if (keys && symbol < count) keys[symbol] = 1;
  }
}

// The captures of the frame ending now; presented tells whether its drawing is what shows.
void end_frame(bool presented) {
  if (presented && capture_pending_in_phase()) {
    script.shown.resize(static_cast<size_t>(VIRTUAL_WIDTH) * VIRTUAL_HEIGHT);
    script.shown_valid =
        renderer_read_frame(script.shown.data(), VIRTUAL_WIDTH, VIRTUAL_HEIGHT) == 0;
  }
  while (script.next_capture < script.captures.size() &&
         due(script.captures[script.next_capture])) {
    const Step& step = script.captures[script.next_capture++];
    if (step.phase != script.phase) {
      std::printf("frame script: phase %d ended before frame %d\n", step.phase, step.frame);
    } else if (script.shown_valid) {
      write_ppm(step.path, script.shown);
    } else {
      std::printf("frame script: nothing shown to capture at phase %d frame %d\n", step.phase,
                  step.frame);
    }
  }
  ++script.frame;
  take_key_steps();
}

}  // namespace

bool frame_script_active() {
  if (script.active.load() < 0) {
    script.active = 0;
    if (const char* path = std::getenv("STRUMDECK_FRAME_SCRIPT")) read_script(path);
  }
  return script.active.load() == 1;
}

int32_t frame_script_frame() { return script.frame; }

void frame_script_new_phase() {
  if (!frame_script_active()) return;
  ++script.phase;
  script.frame = 0;
  script.shown_valid = false;
  take_key_steps();
}

void frame_script_frame_presented() {
  if (frame_script_active()) end_frame(true);
}

void frame_script_frame_kept() {
  if (frame_script_active()) end_frame(false);
}
