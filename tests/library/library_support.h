// Test support for the library tests: a recording set_gamma and scratch folders.
#pragma once
#include <string>

// What the renderer's set_gamma last received, and how often it was called.
extern float recorded_gamma;
extern int gamma_calls;

// A fresh folder under the system's temporary folder, removed with everything in it when
// the record goes out of scope. path ends in '/'.
struct ScratchFolder {
  std::string path;
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
};

// Writes bytes to the file at path, making the folders on the way.
void write_test_file(const std::string& path, const std::string& bytes);
