// Fixture data files of the image tests (tests/fixtures/datafile_image),
// read from the source tree and placed into the test's machine as Windows
// files.
#pragma once

#include <string>

#include "support/test_root.h"
#include "support/win_files.h"

namespace imgtest {

// Text of a fixture file; "" when missing.
inline std::string Fixture(const char* name) {
  return zematest::ReadText(zematest::SourceDir() + "/tests/fixtures/datafile_image/" + name);
}

// Writes a fixture as a Windows file (its folder created) with a last-write
// time; false on failure.
inline bool PlaceFixture(const char* name, const char16_t* folder, const char16_t* path, ULONGLONG time) {
  CreateDirectoryW(folder, nullptr);
  const std::string text = Fixture(name);
  return !text.empty() && WriteWin(path, text) && SetWriteTime(path, time);
}

}  // namespace imgtest
