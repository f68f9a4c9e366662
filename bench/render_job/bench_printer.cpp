// Opens the benchmark's printer; apart from job_bench.cpp because the
// spooler's and the graphics engine's headers each declare the point and
// rectangle records.
#include "fixture/model_fixture.h"
#include "win/winspool.h"

HANDLE BenchOpenPrinter() {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(const_cast<LPWSTR>(kFixModelPrinter), &h, &defaults)) return nullptr;
  return h;
}
