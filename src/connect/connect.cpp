// Answers of absent plug-in services (connect.h): what the engine sees on a
// machine where none of the maker's plug-ins is installed. The device query
// is in bidi_query.cpp, the terminal-server import in ts_import.cpp, the
// job-control client in job_control.cpp and job_values.cpp, the user code
// in user_code.cpp.
#include "connect/connect.h"

#include <cstdio>
#include <cstring>

#include "settings/context_steps.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "win/nls.h"
#include "win/winspool.h"

namespace {

// The toolbar plug-in's id, the same in printer data and in the catalogue.
constexpr char kTbuiIdAnsi[] = "com.norva.tolvaUI";
constexpr WCHAR kTbuiIdWide[] = u"com.norva.tolvaUI";

bool SameIdIgnoringCase(const char* a, const char* b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (; *a && *b; ++a, ++b)
    if (lower(*a) != lower(*b)) return false;
  return *a == *b;
}

// The driver folder as the catalogue wants it: ANSI, without the trailing
// backslash.
void CatalogueFolder(DriverContext* ctx, char* out, int bytes) {
  WCHAR dir[kPathChars] = {};
  if (CtxStepTable().driverDirFor) CtxStepTable().driverDirFor(ctx->printer, dir);
  out[0] = 0;
  WideCharToMultiByte(CP_ACP, 0, dir, -1, out, bytes - 1, nullptr, nullptr);
  out[bytes - 1] = 0;
  if (const size_t n = std::strlen(out)) out[n - 1] = 0;
}

// A 4-byte printer-data value; false when it cannot be read whole.
bool ReadPrinterDword(HANDLE printer, const WCHAR* name, DWORD* value) {
  DWORD type = 0, needed = 0;
  WCHAR buffer[64] = {};
  for (size_t i = 0; name[i] && i + 1 < std::size(buffer); ++i) buffer[i] = name[i];
  return GetPrinterDataW(printer, buffer, &type, reinterpret_cast<LPBYTE>(value), sizeof *value, &needed) ==
             ERROR_SUCCESS &&
         needed == sizeof *value;
}

}  // namespace

PluginCatalogue* PluginLoadCatalogue(const char*, const char*) { return nullptr; }
void PluginFreeCatalogue(PluginCatalogue*) {}

BOOL PluginTbuiListed(DriverContext* ctx) {
  if (ctx == nullptr || ctx->printer == nullptr) return FALSE;
  DWORD count = 0;
  if (!ReadPrinterDword(ctx->printer, u"PluginIDCount", &count)) return FALSE;
  for (DWORD i = 0; i < count; ++i) {
    char ansi[32];
    std::snprintf(ansi, sizeof ansi, "PluginID%u", static_cast<unsigned>(i));
    WCHAR name[32] = {};
    for (size_t c = 0; ansi[c]; ++c) name[c] = static_cast<WCHAR>(ansi[c]);
    WCHAR id[kPluginPathBytes / sizeof(WCHAR)] = {};
    DWORD type = 0, needed = 0;
    // Room for the terminator is kept, so a value that fills the buffer is
    // still a terminated string.
    if (GetPrinterDataW(ctx->printer, name, &type, reinterpret_cast<LPBYTE>(id), sizeof id - sizeof(WCHAR),
                        &needed) != ERROR_SUCCESS)
      return FALSE;
    size_t n = 0;
    while (id[n] && kTbuiIdWide[n] && id[n] == kTbuiIdWide[n]) ++n;
    if (id[n] == 0 && kTbuiIdWide[n] == 0) return TRUE;
  }
  return FALSE;
}

BOOL PluginFindTbuiPath(DriverContext* ctx, char* path) {
  if (ctx == nullptr) return FALSE;
  char dirAnsi[kPluginPathBytes];
  CatalogueFolder(ctx, dirAnsi, sizeof dirAnsi);
  PluginCatalogue* catalogue = PluginLoadCatalogue("TolvaUI", dirAnsi);
  if (catalogue == nullptr) return FALSE;
  BOOL found = FALSE;
  for (DWORD i = 0; i < catalogue->count; ++i) {
    const PluginRecord* r = catalogue->records[i];
    if (r == nullptr || r->id == nullptr || !SameIdIgnoringCase(r->id, kTbuiIdAnsi)) continue;
    if (r->installPath != nullptr) {
      found = TRUE;
      if (path) {
        std::strncpy(path, r->installPath, kPluginPathBytes - 1);
        path[kPluginPathBytes - 1] = 0;
      }
    }
    break;
  }
  PluginFreeCatalogue(catalogue);
  return found;
}

void PluginQueryUiControls(DriverContext* ctx) {
  if (ctx == nullptr) return;
  // No UI-control plug-in library is bound in this build: the catalogue is
  // only released, and neither the copy guard nor the watermark is claimed.
  char dirAnsi[kPluginPathBytes];
  CatalogueFolder(ctx, dirAnsi, sizeof dirAnsi);
  PluginFreeCatalogue(PluginLoadCatalogue("UIControl", dirAnsi));
  ItemSetById(ctx, ItemId::zdmFunc2SelectUICtrlCopyGuard, 0);
  ItemSetById(ctx, ItemId::zdmFunc2SelectUICtrlWaterMark, 0);
}
