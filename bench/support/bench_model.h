// The built-in model compiled once for a benchmark program, and a context on
// it without a printer: the data file is copied into the stand-in's driver
// folder, compiled there, and every context the program makes takes that
// image.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "datafile/image_cache.h"
#include "datafile/image_compile.h"
#include "rules/rule_eval.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "support/bench_root.h"
#include "win/files.h"

inline const DataImage*& BenchModelImageSlot() {
  static const DataImage* image = nullptr;
  return image;
}

// Makes the root (tagged tag), compiles modelFile as C:\drv\ZEMA.ZPD and
// returns a new user-interface context on it. Aborts on any failure: no
// figure measured without the model would mean anything.
inline DriverContext* BenchModelContext(const char* tag, const char* modelFile) {
  BenchMakeRoot(tag);
  std::ifstream in(modelFile, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string bytes = text.str();
  CreateDirectoryW(u"C:\\drv", nullptr);
  HANDLE f =
      CreateFileW(u"C:\\drv\\ZEMA.ZPD", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD done = 0;
  if (f == INVALID_HANDLE_VALUE || !WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr))
    std::abort();
  CloseHandle(f);
  ImgSetCompileVocabulary(nullptr);
  BenchModelImageSlot() = ImgCompileWithVersion(u"C:\\drv\\ZEMA.ZPD", FALSE, u"9.00");
  if (!BenchModelImageSlot()) std::abort();
  CtxStepTable().loadImage = [](DriverContext* ctx) -> BOOL {
    ctx->image = BenchModelImageSlot();
    return ctx->image && RuleStackAlloc(ctx) == 0;
  };
  CtxStepTable().freeImageUse = [](DriverContext* c) { RuleStackFree(c); };
  DriverContext* c = CtxCreateWithFlags(nullptr, nullptr, 0, 0, kCtxKindUi, nullptr, nullptr);
  if (!c) std::abort();
  return c;
}
