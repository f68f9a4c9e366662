// Files for the benchmark programs: a file of the host read whole, and a
// file of the stand-in OS's machine written whole (a data file put where a
// printer's driver information says it is).
#pragma once

#include <cstdio>
#include <string>

#include "win/files.h"
#include "win/kernel.h"

// The bytes of a host file; empty when it cannot be read.
inline std::string BenchReadHost(const char* path) {
  std::string text;
  if (FILE* f = fopen(path, "rb")) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    fclose(f);
  }
  return text;
}

// Replaces the machine file PATH with TEXT; false unless all of it was
// written.
inline bool BenchWriteMachineFile(const char16_t* path, const std::string& text) {
  HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  const bool ok = WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) && done == text.size();
  CloseHandle(f);
  return ok;
}
