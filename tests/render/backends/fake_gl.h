// A recording stand-in for the OpenGL functions the OpenGL backend calls, linked instead of libGL.
#pragma once
#include <string>
#include <vector>

struct GlCall {
  std::string name;
  std::vector<double> args;
  const void* data = nullptr;  // pixels given to glTexImage2D, or to be filled by glGetTexImage
};

extern std::vector<GlCall> gl_calls;

// The calls as one line: consecutive glVertex3f or glVertex2f become "vN", colours and texture coordinates are
// left out, every other call is its name without "gl" and its first argument.
std::string gl_call_outline(size_t from = 0);
