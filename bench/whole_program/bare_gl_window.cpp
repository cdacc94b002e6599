// The floor under strumdeck-gl's start-up and memory: a bare SDL OpenGL window of the game's
// size and attributes that clears and presents a frame every 20 ms until SIGTERM. Whatever it
// costs is Mesa's and SDL's, not the game's.
#include <GL/gl.h>
#include <SDL/SDL.h>

#include <csignal>

namespace {

volatile std::sig_atomic_t stopping = 0;

void stop(int) { stopping = 1; }

}  // namespace

int main(int, char**) {
  std::signal(SIGTERM, stop);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_WM_SetCaption("Strumdeck PC", "Strumdeck PC");
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (!SDL_SetVideoMode(640, 480, 0, SDL_HWSURFACE | SDL_OPENGL)) return 1;
  while (!stopping) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapBuffers();
    SDL_PumpEvents();
    SDL_Delay(20);
  }
  SDL_Quit();
  return 0;
}
