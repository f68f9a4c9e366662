// A context of a fuzz target on an installed printer of the built-in model:
// a fresh root of the stand-in OS, the model's driver and one printer, its
// machine data folder, and a context made the way the libraries make one
// (the creation steps loading the compiled data image). Its printer INI is
// what the targets feed: WriteFuzzIni replaces it with the input's bytes.
// Aborts when any step fails, since no run without the context would test
// anything.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fixture/model_fixture.h"
#include "plat/plat.h"
#include "rules/datafile_steps.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "storage/data_dirs.h"
#include "win/files.h"
#include "win/winspool.h"

struct FuzzPrinterContext {
  DriverContext* ctx;
  std::vector<BYTE> settings;  // the context's settings as created
  WCHAR ini[kPathChars];       // the printer's INI
};

// Makes the root under /tmp (rootPrefix names it) and the printer.
inline FuzzPrinterContext MakeFuzzPrinterContext(const char* rootPrefix, const WCHAR* printerName) {
  std::string tmpl = std::string("/tmp/") + rootPrefix + "-XXXXXX";
  const char* root = mkdtemp(tmpl.data());
  if (!root || !PlatInit(root)) abort();
  std::string error;
  if (!FixInstallModelDriver("", "", &error) || !FixAddPrinter(printerName, nullptr, &error)) abort();
  HANDLE printer = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &printer, nullptr) || !printer) abort();
  DirCreateMachineDataFor(printer);
  CtxStepTable() = CtxStepDefaults();
  CtxStepTable().loadImage = ImgStepLoadImage;
  CtxStepTable().freeImageUse = ImgStepFreeImageUse;
  DriverContext* c = CtxCreateBasic(printer, printer, 0, kCtxKindUi);
  if (!c || !c->image) abort();
  FuzzPrinterContext s{c, std::vector<BYTE>(c->settings, c->settings + kDmSettingsBufferSize), {}};
  const WCHAR* ini = PathGetPrinterIni(c);
  if (ini == nullptr || ini[0] == 0) abort();
  std::memcpy(s.ini, ini, sizeof s.ini);
  return s;
}

// Replaces the file at path with the bytes given; false when it cannot.
inline bool WriteFuzzIni(const WCHAR* path, const uint8_t* data, size_t size) {
  HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  const BOOL ok = size == 0 || ::WriteFile(f, data, static_cast<DWORD>(size), &done, nullptr);
  CloseHandle(f);
  return ok && done == size;
}
