// A stand-in for the terminal-services check library that the driver loads
// from its driver folder: its one export answers "yes", and its DllMain logs
// each attach and detach to the file named by ZEMA_TSE_DOUBLE_LOG so that
// tests can see when the loader calls it.
#include <cstdio>
#include <cstdlib>

#include "win/types.h"

extern "C" __attribute__((visibility("default"))) int _IsTSE_WMICOM_ZEMA_Printer_Driver() { return 1; }

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (const char* log = getenv("ZEMA_TSE_DOUBLE_LOG")) {
    if (FILE* f = fopen(log, "a")) {
      fprintf(f, "%s\n", reason == 1 ? "attach" : reason == 0 ? "detach" : "other");
      fclose(f);
    }
  }
  return TRUE;
}
