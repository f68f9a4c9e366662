// Fuzz target: any bytes as one of the stand-in OS's stored files, as a
// damaged or hostile root folder would hold them. The first byte picks the
// file: a printer-data key's file of values (read back with the two-call
// protocol and enumerated), a printer.ini with its device-mode file
// (GetPrinterW level 2), a library's strings file (LoadStringW), or a value
// file of a key still kept a file per value. Every answer must stay inside
// the caller's buffer and agree with the size it reports.
#include <stdlib.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "plat/plat.h"
#include "scratch_root.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/winspool.h"

namespace {
const WCHAR kPrinter[] = u"Fuzz Printer";

struct Machine {
  std::string root;
  HANDLE printer = nullptr;
  std::string printer_dir;
};

const Machine& Setup() {
  static Machine m = [] {
    Machine out;
    const char* root = MakeScratchRoot("zema-fuzz");
    if (!root || !PlatInit(root)) abort();
    out.root = root;
    DRIVER_INFO_3W di{};
    di.pName = const_cast<LPWSTR>(u"Fuzz Driver");
    di.pDriverPath = const_cast<LPWSTR>(u"gr.dll");
    di.pDataFile = const_cast<LPWSTR>(u"data.zpd");
    di.pConfigFile = const_cast<LPWSTR>(u"ui.dll");
    if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) abort();
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = const_cast<LPWSTR>(kPrinter);
    pi.pDriverName = di.pName;
    out.printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    if (!out.printer) abort();
    out.printer_dir = out.root + "/spooler/printers/fuzz%20printer";
    DWORD zero = 0;  // makes the value folder the cases write into
    if (SetPrinterDataW(out.printer, const_cast<LPWSTR>(u"Fuzz"), REG_DWORD, reinterpret_cast<LPBYTE>(&zero), 4))
      abort();
    // A key folder without a file of values: its values are one file each.
    if (mkdir((out.printer_dir + "/data/legacy").c_str(), 0777) != 0) abort();
    return out;
  }();
  return m;
}

void Put(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void CheckValue(HANDLE printer, const WCHAR* key) {
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataExW(printer, key, u"Fuzz", &type, nullptr, 0, &needed);
  if (rc != ERROR_MORE_DATA && rc != ERROR_SUCCESS) return;
  std::vector<BYTE> buf(needed + 1, 0xEE);
  DWORD got = 0;
  if (GetPrinterDataExW(printer, key, u"Fuzz", &type, buf.data(), needed, &got) != ERROR_SUCCESS ||
      got != needed || buf[needed] != 0xEE)
    abort();
}

// Every value the enumeration gives lies inside the buffer it filled.
void CheckEnum(HANDLE printer, const WCHAR* key) {
  DWORD needed = 0, count = 0;
  if (EnumPrinterDataExW(printer, key, nullptr, 0, &needed, &count) != ERROR_MORE_DATA) return;
  std::vector<BYTE> buf(needed + 1);
  if (EnumPrinterDataExW(printer, key, buf.data(), needed, &needed, &count) != ERROR_SUCCESS) abort();
  const BYTE* end = buf.data() + needed;
  if (size_t{count} * sizeof(PRINTER_ENUM_VALUESW) > needed) abort();
  for (DWORD i = 0; i < count; ++i) {
    PRINTER_ENUM_VALUESW v;
    memcpy(&v, buf.data() + i * sizeof v, sizeof v);
    const BYTE* name = reinterpret_cast<const BYTE*>(v.pValueName);
    if (name < buf.data() || name + v.cbValueName > end || (v.cbData && (v.pData < buf.data() || v.pData + v.cbData > end)))
      abort();
  }
}

void CheckPrinter(HANDLE printer) {
  DWORD needed = 0;
  if (GetPrinterW(printer, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return;
  std::vector<BYTE> buf(needed);
  if (!GetPrinterW(printer, 2, buf.data(), needed, &needed)) return;
  PRINTER_INFO_2W pi;
  memcpy(&pi, buf.data(), sizeof pi);
  if (pi.pDevMode) {
    auto* p = reinterpret_cast<BYTE*>(pi.pDevMode);
    WORD size, extra;
    memcpy(&size, p + 68, 2);
    memcpy(&extra, p + 70, 2);
    if (p < buf.data() || p + size + extra > buf.data() + buf.size()) abort();
  }
}

void CheckStrings(const std::string& dir) {
  HMODULE m = LoadLibraryExW(u"C:\\fuzzres.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!m) return;
  WCHAR buf[8];
  for (UINT id : {0u, 1u, 100u, 65535u}) {
    buf[7] = 0x1234;
    int n = LoadStringW(m, id, buf, 7);
    if (n < 0 || n > 6 || buf[n] != 0 || buf[7] != 0x1234) abort();
  }
  FreeLibrary(m);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Machine& m = Setup();
  if (size < 1) return 0;
  const uint8_t* body = data + 1;
  size_t len = size - 1;
  switch (data[0] % 4) {
    case 0:
      Put(m.printer_dir + "/data/printerdriverdata/.values", body, len);
      CheckValue(m.printer, u"PrinterDriverData");
      CheckEnum(m.printer, u"PrinterDriverData");
      break;
    case 1: {
      // The first half is printer.ini, the rest its device-mode file.
      std::string ini = m.printer_dir + "/printer.ini";
      std::string saved;
      {
        std::ifstream in(ini, std::ios::binary);
        saved.assign(std::istreambuf_iterator<char>(in), {});
      }
      Put(ini, body, len / 2);
      Put(m.printer_dir + "/devmode.bin", body + len / 2, len - len / 2);
      CheckPrinter(m.printer);
      Put(ini, reinterpret_cast<const uint8_t*>(saved.data()), saved.size());
      break;
    }
    case 2:
      Put(m.root + "/drives/c/fuzzres.strings", body, len);
      CheckStrings(m.root);
      break;
    default:
      Put(m.printer_dir + "/data/legacy/fuzz", body, len);
      CheckValue(m.printer, u"Legacy");
      CheckEnum(m.printer, u"Legacy");
      break;
  }
  return 0;
}
