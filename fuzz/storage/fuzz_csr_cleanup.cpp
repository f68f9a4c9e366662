// Fuzz target of the outside text the clean-up and the scenario export read:
// the first byte picks what the rest is.
//   0: bytes for the section scan alone. It must keep every byte it does
//      not drop and never read past the input.
//   1: the printer's INI, cleaned in place (read, scanned, replaced).
//   2: the list file of a saved settings file, then the deletion of its
//      scenario. A file outside the machine's export folders must survive.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fixture/model_fixture.h"
#include "plat/plat.h"
#include "rules/datafile_steps.h"
#include "scratch_root.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "storage/csr_cleanup.h"
#include "storage/data_dirs.h"
#include "storage/scenario_export.h"
#include "win/files.h"
#include "win/winspool.h"

namespace {

const WCHAR kPrinter[] = u"Fuzz Csr";
const WCHAR kSaved[] = u"C:\\files\\fuzz.zst";
const WCHAR kList[] = u"C:\\files\\fuzz.lst";
const WCHAR kOutside[] = u"C:\\files\\outside.txt";

struct State {
  DriverContext* ctx;
  WCHAR ini[kPathChars];
};

bool WriteWhole(const WCHAR* path, const uint8_t* data, size_t size) {
  HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  const BOOL ok = size == 0 || ::WriteFile(f, data, static_cast<DWORD>(size), &done, nullptr);
  CloseHandle(f);
  return ok && (size == 0 || done == size);
}

State& Setup() {
  static State state = [] {
    const char* root = MakeScratchRoot("zema-fuzz-csr");
    if (!root || !PlatInit(root)) abort();
    std::string error;
    if (!FixInstallModelDriver("", "", &error) || !FixAddPrinter(kPrinter, nullptr, &error)) abort();
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr) || !printer) abort();
    DirCreateMachineDataFor(printer);
    CreateDirectoryW(u"C:\\files", nullptr);
    CtxStepTable() = CtxStepDefaults();
    CtxStepTable().loadImage = ImgStepLoadImage;
    CtxStepTable().freeImageUse = ImgStepFreeImageUse;
    DriverContext* c = CtxCreateBasic(printer, printer, 0, kCtxKindUi);
    if (!c) abort();
    State s{c, {}};
    const WCHAR* ini = PathGetPrinterIni(c);
    if (ini == nullptr || ini[0] == 0) abort();
    std::memcpy(s.ini, ini, sizeof s.ini);
    return s;
  }();
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int pick = data[0] % 3;
  ++data;
  --size;
  if (pick == 0) {
    // Exactly sized copies: a read or write past either end is caught.
    std::vector<BYTE> in(data, data + size), out(size);
    if (size == 0) return 0;
    bool changed = false;
    const size_t kept = CleanCsrStripSections(in.data(), size, out.data(), &changed);
    if (kept > size || (!changed && (kept != size || std::memcmp(in.data(), out.data(), size) != 0))) abort();
    return 0;
  }
  State& s = Setup();
  if (pick == 1) {
    if (WriteWhole(s.ini, data, size)) CleanCsrSectionsInFile(s.ini);
  } else {
    static const uint8_t kKeep[] = "keep";
    if (!WriteWhole(kOutside, kKeep, 4) || !WriteWhole(kList, data, size)) return 0;
    InstDeleteExportFiles(kSaved, s.ctx);
    if (GetFileAttributesW(kOutside) == INVALID_FILE_ATTRIBUTES) abort();
  }
  PlatDropCaches();
  return 0;
}
