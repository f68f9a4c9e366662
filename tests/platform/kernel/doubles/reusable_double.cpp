// A library that declares itself reusable ("PlatImageReusable"): the loader
// may keep its image mapped after the last free. Its one export counts the
// calls made to it in a static, so a test can tell a kept image (the count
// goes on) from a newly mapped one (it starts again at 1); its DllMain logs
// each attach and detach to the file named by ZEMA_REUSE_DOUBLE_LOG.
#include <cstdio>
#include <cstdlib>

#include "win/types.h"

namespace {
int g_calls = 0;
}

extern "C" __attribute__((visibility("default"))) const int PlatImageReusable = 1;

extern "C" __attribute__((visibility("default"))) int ReuseDoubleCall() { return ++g_calls; }

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (const char* log = getenv("ZEMA_REUSE_DOUBLE_LOG")) {
    if (FILE* f = fopen(log, "a")) {
      fprintf(f, "%s\n", reason == 1 ? "attach" : reason == 0 ? "detach" : "other");
      fclose(f);
    }
  }
  return TRUE;
}
