// A context of a fuzz target holding a data file compiled in memory: the
// file read from the host, parsed and serialized into an image, and a
// type-0 context from the template on no printer given that image and its
// rule stack. The caller has made the stand-in OS's root and set the
// creation steps and modules it wants first. Aborts when any step fails,
// since no run without the context would test anything.
#pragma once

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include "datafile/image_compile.h"
#include "datafile/parser.h"
#include "rules/rule_eval.h"
#include "settings/context.h"
#include "settings/context_steps.h"

inline DriverContext* FuzzModelContext(const char* dataFile) {
  std::ifstream in(dataFile, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  DataImage* image = ImgSerialize(DfParseBuffer(text.data(), text.size(), nullptr));
  DriverContext* c = CtxCreateWithFlags(nullptr, nullptr, 0, 0, kCtxKindUi, nullptr, nullptr);
  if (!image || !c) abort();
  c->image = image;
  if (RuleStackAlloc(c) != 0) abort();
  return c;
}
