// The recording OpenGL stand-in: every call appends its name and arguments to gl_calls.
#include "tests/render/backends/fake_gl.h"

#include <GL/gl.h>

#include <sstream>

// Answers the renderer's OpenGL calls without a graphics context: the functions pass their name
// and arguments, widened to double, to record, which appends them to the one global list that
// tests read. gl_call_outline folds that list into a short line for comparing whole sequences. No
// drawing state is simulated; only texture names and a few queries give results back. Nothing here
// empties the list, so a test clears it before the calls it wants to check.
std::vector<GlCall> gl_calls;

namespace {
// Starts at 1 because OpenGL keeps 0 for the default texture. Clearing gl_calls or deleting
// textures does not reset it, so tests must read a name from the recorded calls instead of
// assuming one.
GLuint next_texture_name = 1;

// Names for the enums the outline shows; other arguments print as numbers.
std::string argument_name(double value) {
  // Only the number is matched, not the call it came from: a first argument of 4 prints as
  // TRIANGLES even for a viewport.
  switch (static_cast<GLenum>(value)) {
    case GL_TRIANGLES: return "TRIANGLES";
    case GL_TRIANGLE_STRIP: return "TRIANGLE_STRIP";
    case GL_QUADS: return "QUADS";
    case GL_TEXTURE_2D: return "TEXTURE_2D";
    case GL_FLAT: return "FLAT";
    case GL_SMOOTH: return "SMOOTH";
    case GL_BLEND: return "BLEND";
    case GL_DEPTH_TEST: return "DEPTH_TEST";
    case GL_ALPHA_TEST: return "ALPHA_TEST";
    case GL_TEXTURE_ENV: return "TEXTURE_ENV";
    case GL_ALL_ATTRIB_BITS: return "ALL_ATTRIB_BITS";
    default: {
      // The stream's default six significant digits shape the expected outlines: 112 / 255 prints
      // as 0.439216.
      std::ostringstream out;
      out << value;
      return out.str();
    }
  }
}

// The data pointer is stored, not the pixels behind it, so tests can compare addresses but must
// not count on the contents later.
void record(const char* name, std::vector<double> args, const void* data = nullptr) {
  gl_calls.push_back({name, std::move(args), data});
}
}  // namespace

std::string gl_call_outline(size_t from) {
  std::ostringstream out;
  int vertices = 0;
  auto end_run = [&] {
    if (vertices) out << "v" << vertices << " ";
    vertices = 0;
  };
  for (size_t i = from; i < gl_calls.size(); ++i) {
    const GlCall& call = gl_calls[i];
    if (call.name == "glVertex3f" || call.name == "glVertex2f") {
      ++vertices;
      continue;
    }
    // Skipped before end_run, so a colour between two vertices does not split v3 into three runs
    // of v1.
    if (call.name == "glColor4f" || call.name == "glTexCoord2f") continue;
    end_run();
    // A test's own marker loses two letters as well: "window opened" prints as "ndow opened".
    out << call.name.substr(2);
    if (!call.args.empty()) out << "(" << argument_name(call.args[0]) << ")";
    out << " ";
  }
  // Writes a run that reaches the end of the list, where no later call closes it.
  end_run();
  std::string text = out.str();
  // Each piece ends in a space; the last one is dropped, and the check keeps pop_back off an empty
  // string.
  if (!text.empty()) text.pop_back();
  return text;
}

extern "C" {
void glBegin(GLenum mode) { record("glBegin", {double(mode)}); }
void glEnd() { record("glEnd", {}); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { record("glVertex3f", {x, y, z}); }
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { record("glColor4f", {r, g, b, a}); }
void glTexCoord2f(GLfloat s, GLfloat t) { record("glTexCoord2f", {s, t}); }
void glVertex2f(GLfloat x, GLfloat y) { record("glVertex2f", {x, y}); }
void glEnable(GLenum cap) { record("glEnable", {double(cap)}); }
void glDisable(GLenum cap) { record("glDisable", {double(cap)}); }
void glShadeModel(GLenum mode) { record("glShadeModel", {double(mode)}); }
void glDepthFunc(GLenum func) { record("glDepthFunc", {double(func)}); }
void glMatrixMode(GLenum mode) { record("glMatrixMode", {double(mode)}); }
void glLoadIdentity() { record("glLoadIdentity", {}); }
void glBlendFunc(GLenum s, GLenum d) { record("glBlendFunc", {double(s), double(d)}); }
void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  record("glClearColor", {r, g, b, a});
}
void glClearDepth(GLclampd depth) { record("glClearDepth", {depth}); }
void glClear(GLbitfield mask) { record("glClear", {double(mask)}); }
void glGenTextures(GLsizei n, GLuint* names) {
  for (GLsizei i = 0; i < n; ++i) names[i] = next_texture_name++;
  record("glGenTextures", {double(n), double(names[0])});
}
void glDeleteTextures(GLsizei n, const GLuint* names) {
  record("glDeleteTextures", {double(n), double(names[0])});
}
void glBindTexture(GLenum target, GLuint name) {
  record("glBindTexture", {double(target), double(name)});
}
void glTexParameteri(GLenum target, GLenum name, GLint value) {
  record("glTexParameteri", {double(target), double(name), double(value)});
}
void glTexEnvi(GLenum target, GLenum name, GLint value) {
  record("glTexEnvi", {double(target), double(name), double(value)});
}
void glTexImage2D(GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
  record("glTexImage2D", {double(target), double(level), double(internal_format), double(width),
                          double(height), double(border), double(format), double(type)},
         pixels);
}
void glPixelTransferf(GLenum name, GLfloat value) {
  record("glPixelTransferf", {double(name), value});
}
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  record("glViewport", {double(x), double(y), double(width), double(height)});
}
void glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  record("glScissor", {double(x), double(y), double(width), double(height)});
}
void glGetFloatv(GLenum name, GLfloat* values) {
  record("glGetFloatv", {double(name)});
  // Other queries leave values as the caller had them.
  if (name == GL_COLOR_CLEAR_VALUE) values[0] = values[1] = values[2] = values[3] = 0;
}
void glGetIntegerv(GLenum name, GLint* values) {
  record("glGetIntegerv", {double(name)});
  values[0] = 4096;
}
const GLubyte* glGetString(GLenum name) {
  record("glGetString", {double(name)});
  return reinterpret_cast<const GLubyte*>("");
}
void glReadBuffer(GLenum mode) { record("glReadBuffer", {double(mode)}); }
void glCopyTexSubImage2D(GLenum target, GLint level, GLint x_offset, GLint y_offset, GLint x,
                         GLint y, GLsizei width, GLsizei height) {
  record("glCopyTexSubImage2D", {double(target), double(level), double(x_offset), double(y_offset),
                                 double(x), double(y), double(width), double(height)});
}
// Leaves the buffer unwritten; its recorded address lets a test check that the same buffer is
// uploaded later.
void glGetTexImage(GLenum target, GLint level, GLenum format, GLenum type, GLvoid* pixels) {
  record("glGetTexImage", {double(target), double(level), double(format), double(type)}, pixels);
}
// Saves nothing, and glPopAttrib restores nothing, so a test that follows state across the pair
// must model it itself.
void glPushAttrib(GLbitfield mask) { record("glPushAttrib", {double(mask)}); }
void glPopAttrib() { record("glPopAttrib", {}); }
void glPixelStorei(GLenum name, GLint value) { record("glPixelStorei", {double(name), double(value)}); }
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                  GLvoid*) {
  record("glReadPixels", {double(x), double(y), double(width), double(height), double(format),
                          double(type)});
}
}
