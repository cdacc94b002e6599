// Preloaded into a game by the whole-program measurements: writes two CLOCK_MONOTONIC times in
// nanoseconds into the file STRUMDECK_FIRST_PRESENT_FILE names, one a line: when the program
// was loaded (its libraries linked, just before main) and when its first frame was put on the
// window (SDL_Flip or SDL_GL_SwapBuffers returned).
#include <dlfcn.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

struct SDL_Surface;

namespace {

std::atomic<bool> noted{false};
long long loaded_ns = 0;

long long monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

__attribute__((constructor)) void note_loaded() { loaded_ns = monotonic_ns(); }

void note_first_present() {
  if (noted.exchange(true)) return;
  const long long presented_ns = monotonic_ns();
  const char* path = std::getenv("STRUMDECK_FIRST_PRESENT_FILE");
  if (!path) return;
  if (std::FILE* f = std::fopen(path, "w")) {
    std::fprintf(f, "%lld\n%lld\n", loaded_ns, presented_ns);
    std::fclose(f);
  }
}

template <typename Fn>
Fn next_definition(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int SDL_Flip(SDL_Surface* screen) {
  static const auto real = next_definition<int (*)(SDL_Surface*)>("SDL_Flip");
  const int result = real(screen);
  note_first_present();
  return result;
}

extern "C" void SDL_GL_SwapBuffers() {
  static const auto real = next_definition<void (*)()>("SDL_GL_SwapBuffers");
  real();
  note_first_present();
}
