// The plug-in clients (connect.h): the plug-in catalogue read from the
// registry and "ZEMAPLUG.ini", the toolbar plug-in's listing and path, the
// UI-control plug-ins asked which functions they take over, and the
// plug-in capability written at installation.
#include "connect/connect.h"

#include "connect/plugin_api.h"

#include <cstdio>
#include <cstring>

#include "settings/build_constants.h"
#include "settings/context_services.h"
#include "settings/context_steps.h"
#include "settings/env_flags.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/sys_memory.h"
#include "win/loader.h"
#include "win/profile.h"
#include "win/registry.h"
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


// ---------------------------------------------------------------------------
// The catalogue.

namespace {

constexpr WCHAR kPluginRoot[] = u"Software\\NORVA\\ZemaPlugins\\";
constexpr WCHAR kPluginIniName[] = u"\\ZEMAPLUG.ini";

// A list of names read from one source.
struct NameList {
  DWORD count = 0;
  char** names = nullptr;
};

char* CopyAnsi(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t n = std::strlen(text);
  auto* out = static_cast<char*>(SysAllocZeroed(n + 1));
  if (out != nullptr) std::memcpy(out, text, n);
  return out;
}

char* WideToAnsi(const WCHAR* text) {
  char buffer[kPluginRegValueBytes * 2 + 1] = {};
  WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof buffer - 1, nullptr, nullptr);
  return CopyAnsi(buffer);
}

// The wide form of an ANSI text into a buffer of chars characters.
void AnsiToWide(const char* text, WCHAR* out, int chars) {
  out[0] = 0;
  if (text != nullptr) MultiByteToWideChar(CP_ACP, 0, text, -1, out, chars - 1);
  out[chars - 1] = 0;
}

bool Append(NameList* list, char* name) {
  if (name == nullptr) return false;
  auto** grown = static_cast<char**>(SysAllocZeroed(sizeof(char*) * (list->count + 1)));
  if (grown == nullptr) {
    SysFree(name);
    return false;
  }
  if (list->count) std::memcpy(grown, list->names, sizeof(char*) * list->count);
  SysFree(list->names);
  list->names = grown;
  list->names[list->count++] = name;
  return true;
}

bool Listed(const NameList& list, const char* name) {
  for (DWORD i = 0; i < list.count; ++i)
    if (SameIdIgnoringCase(list.names[i], name)) return true;
  return false;
}

void FreeNames(NameList* list) {
  for (DWORD i = 0; i < list->count; ++i) SysFree(list->names[i]);
  SysFree(list->names);
  *list = NameList{};
}

// "Software\NORVA\ZemaPlugins\<category>[\<id>]" as a wide key path.
void KeyPath(const char* category, const char* id, WCHAR* out, int chars) {
  WCHAR part[kPluginIdChars + 2];
  int n = 0;
  for (const WCHAR* c = kPluginRoot; *c && n < chars - 1; ++c) out[n++] = *c;
  AnsiToWide(category, part, kPluginIdChars + 2);
  for (const WCHAR* c = part; *c && n < chars - 1; ++c) out[n++] = *c;
  if (id != nullptr && n < chars - 1) {
    out[n++] = u'\\';
    AnsiToWide(id, part, kPluginIdChars + 2);
    for (const WCHAR* c = part; *c && n < chars - 1; ++c) out[n++] = *c;
  }
  out[n] = 0;
}

// The plug-in ids the registry lists for a category. The keys are opened
// for reading: asking for full access would fail for every user who is no
// administrator, and every registry plug-in would vanish for them.
void RegistryNames(const char* category, NameList* list) {
  WCHAR path[kPathChars];
  KeyPath(category, nullptr, path, kPathChars);
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DWORD subkeys = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr) == ERROR_SUCCESS) {
    for (DWORD i = 0; i < subkeys; ++i) {
      WCHAR name[kPluginIdChars + 1] = {};
      DWORD chars = kPluginIdChars + 1;
      // A longer name does not fit the buffer and is skipped.
      if (RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
      if (name[0] != 0) Append(list, WideToAnsi(name));
    }
  }
  RegCloseKey(key);
}

void IniPath(const char* folder, WCHAR* out, int chars) {
  AnsiToWide(folder, out, chars);
  int n = 0;
  while (out[n]) ++n;
  for (const WCHAR* c = kPluginIniName; *c && n < chars - 1; ++c) out[n++] = *c;
  out[n] = 0;
}

// An INI string of one to kPluginIniChars characters, else null.
char* IniString(const WCHAR* section, const WCHAR* key, const WCHAR* file) {
  WCHAR value[kPluginIniChars + 2] = {};
  const DWORD n = GetPrivateProfileStringW(section, key, u"", value, kPluginIniChars + 2, file);
  // A value that begins with a NUL (the file's bytes may hold one) is as
  // empty as a missing one: an id must not be listed without its text.
  if (n == 0 || n > kPluginIniChars || value[0] == 0) return nullptr;
  return WideToAnsi(value);
}

// The ids "ZEMAPLUG.ini" lists for a category that the registry does not.
void IniNames(const char* category, const WCHAR* file, const NameList& registry, NameList* list) {
  WCHAR section[kPluginIdChars + 2];
  AnsiToWide(category, section, kPluginIdChars + 2);
  // The count is the file's word: a damaged or hostile one (two billion)
  // must not keep every program that reads the catalogue reading keys.
  int count = static_cast<int>(GetPrivateProfileIntW(section, u"Count", 0, file));
  if (count > kPluginIniMaxCount) count = kPluginIniMaxCount;
  for (int i = 0; i < count; ++i) {
    WCHAR key[32];
    char ansi[32];
    std::snprintf(ansi, sizeof ansi, "PluginID%d", i);
    AnsiToWide(ansi, key, 32);
    char* id = IniString(section, key, file);
    if (id == nullptr) continue;
    if (Listed(registry, id)) {
      SysFree(id);
      continue;
    }
    Append(list, id);
  }
}

// A registry string value shorter than kPluginRegValueBytes, else null.
char* RegString(HKEY key, const WCHAR* name) {
  WCHAR value[kPluginRegValueBytes / sizeof(WCHAR) + 1] = {};
  DWORD type = 0, bytes = kPluginRegValueBytes;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes) != ERROR_SUCCESS ||
      type != REG_SZ || bytes >= kPluginRegValueBytes)
    return nullptr;
  return WideToAnsi(value);
}

DWORD RegDword(HKEY key, const WCHAR* name) {
  DWORD value = 0, type = 0, bytes = sizeof value;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) != ERROR_SUCCESS ||
      type != REG_DWORD || bytes != sizeof value)
    return 0;
  return value;
}

bool AddRecord(PluginCatalogue* c, PluginRecord* r) {
  auto** grown = static_cast<PluginRecord**>(SysAllocZeroed(sizeof(PluginRecord*) * (c->count + 1)));
  if (grown == nullptr) return false;
  if (c->count) std::memcpy(grown, c->records, sizeof(PluginRecord*) * c->count);
  SysFree(c->records);
  c->records = grown;
  c->records[c->count++] = r;
  return true;
}

void FreeRecord(PluginRecord* r) {
  if (r == nullptr) return;
  SysFree(r->id);
  SysFree(r->name);
  SysFree(r->installPath);
  SysFree(r);
}

PluginRecord* RegistryRecord(const char* category, const char* id) {
  WCHAR path[kPathChars];
  KeyPath(category, id, path, kPathChars);
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
  auto* r = static_cast<PluginRecord*>(SysAllocZeroed(sizeof(PluginRecord)));
  if (r != nullptr) {
    r->id = CopyAnsi(id);
    r->name = RegString(key, u"Name");
    r->installPath = RegString(key, u"InstallPath");
    r->forceRaw = RegDword(key, u"ForceRAW");
    r->perPrinter = RegDword(key, u"PerPrinter");
  }
  RegCloseKey(key);
  return r;
}

PluginRecord* IniRecord(const char* folder, const char* id, const WCHAR* file) {
  auto* r = static_cast<PluginRecord*>(SysAllocZeroed(sizeof(PluginRecord)));
  if (r == nullptr) return nullptr;
  WCHAR section[kPluginIdChars + 2];
  AnsiToWide(id, section, kPluginIdChars + 2);
  r->id = CopyAnsi(id);
  r->name = IniString(section, u"Name", file);
  if (char* relative = IniString(section, u"InstallPath", file)) {
    // The INI's path is relative to the driver folder.
    const size_t a = std::strlen(folder), b = std::strlen(relative);
    r->installPath = static_cast<char*>(SysAllocZeroed(a + b + 2));
    if (r->installPath != nullptr) {
      std::memcpy(r->installPath, folder, a);
      r->installPath[a] = '\\';
      std::memcpy(r->installPath + a + 1, relative, b);
    }
    SysFree(relative);
  }
  r->forceRaw = GetPrivateProfileIntW(section, u"ForceRAW", 0, file);
  r->perPrinter = GetPrivateProfileIntW(section, u"PerPrinter", 0, file);
  return r;
}

}  // namespace

PluginCatalogue* PluginLoadCatalogue(const char* category, const char* driverDir) {
  if (category == nullptr || category[0] == 0) return nullptr;
  if (driverDir == nullptr) driverDir = "";
  NameList registry, ini;
  RegistryNames(category, &registry);
  WCHAR file[kPathChars];
  IniPath(driverDir, file, kPathChars);
  IniNames(category, file, registry, &ini);
  PluginCatalogue* c = nullptr;
  if (registry.count + ini.count > 0) c = static_cast<PluginCatalogue*>(SysAllocZeroed(sizeof(PluginCatalogue)));
  if (c != nullptr) {
    for (DWORD i = 0; i < registry.count; ++i) {
      PluginRecord* r = RegistryRecord(category, registry.names[i]);
      if (r != nullptr && !AddRecord(c, r)) FreeRecord(r);
    }
    for (DWORD i = 0; i < ini.count; ++i) {
      PluginRecord* r = IniRecord(driverDir, ini.names[i], file);
      if (r != nullptr && !AddRecord(c, r)) FreeRecord(r);
    }
  }
  FreeNames(&registry);
  FreeNames(&ini);
  // Names that yield no record (a registry key whose name this code page
  // cannot spell cannot be opened again by its converted name) leave no
  // catalogue: callers take a catalogue as holding at least one record.
  if (c != nullptr && c->count == 0) {
    PluginFreeCatalogue(c);
    c = nullptr;
  }
  return c;
}

void PluginFreeCatalogue(PluginCatalogue* catalogue) {
  if (catalogue == nullptr) return;
  for (DWORD i = 0; i < catalogue->count; ++i) FreeRecord(catalogue->records[i]);
  SysFree(catalogue->records);
  SysFree(catalogue);
}

BOOL PluginWriteCapability(DriverContext* ctx, DWORD value) {
  if (ctx == nullptr || ctx->printer == nullptr) return FALSE;
  WCHAR name[] = u"NCapability";
  return SetPrinterDataW(ctx->printer, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value) ==
                 ERROR_SUCCESS
             ? TRUE
             : FALSE;
}

// ---------------------------------------------------------------------------
// The toolbar plug-in.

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

namespace {

void UnloadTbuiLibrary(TbuiState* state);

// The page record as the plug-in is given it: the printer, whether the
// sheet may change settings, the colour model bit, the authentication mode
// and the driver's entry of the build's model list.
void FillTbuiRecord(DriverContext* ctx, const ModelListEntry* model, const WCHAR* printer, TbuiPageRecord* r) {
  *r = TbuiPageRecord{};
  r->size = sizeof(TbuiPageRecord);
  r->printer = printer;
  r->mayChange = CtxGetEnvReadOnly(ctx) ? 0 : 1;
  r->colorModel = ctx->settings != nullptr && (DmGetMachineType(ctx->settings) & 1) ? 1 : 0;
  r->authMode = ItemGetById(ctx, ItemId::zdmPrnFuncAuthenticationMode);
  r->model[0] = static_cast<WORD>(model->word1 & 0xFFFF);
  r->model[1] = static_cast<WORD>(model->word1 >> 16);
  r->model[2] = static_cast<WORD>(model->word2 & 0xFFFF);
  r->version = kTbuiRecordVersion;
  r->revision = kTbuiRecordRevision;
}

}  // namespace

BOOL PluginAddTbuiPage(DriverContext* ctx) {
  WorkArea* wa = ctx ? CtxWork(ctx) : nullptr;
  if (wa == nullptr) return FALSE;
  if (wa->pluginBlock == nullptr) wa->pluginBlock = SysAllocZeroed(sizeof(TbuiState));
  if (wa->pluginBlock == nullptr) return FALSE;
  TbuiState& st = *static_cast<TbuiState*>(wa->pluginBlock);
  char path[kPluginPathBytes] = {};
  st.listed = PluginTbuiListed(ctx) ? 1 : 0;
  st.found = PluginFindTbuiPath(ctx, path) ? 1 : 0;
  if (!st.listed || !st.found) {
    PluginUnloadTbui(ctx);
    return FALSE;
  }
  st.module = nullptr;
  st.getInterface = nullptr;
  st.dispose = nullptr;
  st.api = nullptr;
  st.handle = nullptr;
  WCHAR wide[kPathChars];
  AnsiToWide(path, wide, kPathChars);
  st.module = LoadLibraryW(wide);
  BOOL added = FALSE;
  // Each step needs the one before; the first that fails ends the attempt
  // and the plug-in is unloaded with whatever it had handed out.
  const ModelListEntry* model = st.module ? CtxFindModelByName(ctx, wa->driverName) : nullptr;
  if (model != nullptr) {
    st.getInterface = GetProcAddress(st.module, kTbuiGetInterfaceName);
    st.dispose = GetProcAddress(st.module, kTbuiDisposeInterfaceName);
  }
  TbuiInterface* api = nullptr;
  if (st.getInterface != nullptr && st.dispose != nullptr &&
      reinterpret_cast<TbuiGetInterfaceFn>(st.getInterface)(kPluginInterfaceVersion, &api) == 0 && api != nullptr) {
    st.api = api;
    HANDLE handle = nullptr;
    if (api->open != nullptr) api->open(&handle);
    st.handle = handle;
    if (handle != nullptr && api->createPage != nullptr) {
      WCHAR printer[kNameChars] = {};
      if (CtxStepTable().printerName) CtxStepTable().printerName(ctx, printer);
      TbuiPageRecord record;
      FillTbuiRecord(ctx, model, printer, &record);
      TbuiPageHandle page = nullptr;
      if (api->createPage(&record, &page, handle) == 0 && page != nullptr &&
          wa->sheet.pfnComPropSheet != nullptr) {
        // The sheet's answer is not looked at: the page is the sheet's now.
        DWORD none = 0;
        wa->sheet.pfnComPropSheet(wa->sheet.hComPropSheet, kCpsfuncAddHPropSheetPage,
                                  reinterpret_cast<LPARAM>(page), reinterpret_cast<LPARAM>(&none));
        added = TRUE;
      }
    }
  } else if (api != nullptr) {
    // A refusal that still handed out a table: it is given back at unload.
    st.api = api;
  }
  if (!added) PluginUnloadTbui(ctx);
  return added;
}

void PluginUnloadTbui(DriverContext* ctx) {
  WorkArea* wa = ctx ? CtxWork(ctx) : nullptr;
  if (wa == nullptr || wa->pluginBlock == nullptr) return;
  TbuiState& st = *static_cast<TbuiState*>(wa->pluginBlock);
  if (st.listed && st.found && st.module != nullptr) UnloadTbuiLibrary(&st);
  SysFree(wa->pluginBlock);
  wa->pluginBlock = nullptr;
}

namespace {

void UnloadTbuiLibrary(TbuiState* state) {
  TbuiState& st = *state;
  if (auto* api = static_cast<TbuiInterface*>(st.api)) {
    if (st.handle != nullptr && api->close != nullptr) api->close(st.handle);
    st.handle = nullptr;
    if (st.dispose != nullptr) reinterpret_cast<TbuiDisposeInterfaceFn>(st.dispose)(api);
    st.api = nullptr;
  }
  FreeLibrary(st.module);
  st.module = nullptr;
  st.getInterface = nullptr;
  st.dispose = nullptr;
}

}  // namespace


// ---------------------------------------------------------------------------
// UI-control plug-ins.

namespace {

// Asks one plug-in library which functions it takes over; every step that
// fails skips the plug-in, and whatever was opened is closed and freed.
void QueryOnePlugin(DriverContext* ctx, const char* path, bool* copyGuard, bool* watermark) {
  WCHAR wide[kPathChars];
  AnsiToWide(path, wide, kPathChars);
  HMODULE module = LoadLibraryW(wide);
  if (module == nullptr) return;
  auto getInterface = reinterpret_cast<UiCtrlGetInterfaceFn>(GetProcAddress(module, kUiCtrlGetInterfaceName));
  auto dispose = reinterpret_cast<UiCtrlDisposeInterfaceFn>(GetProcAddress(module, kUiCtrlDisposeInterfaceName));
  UiCtrlInterface* api = nullptr;
  if (getInterface != nullptr && dispose != nullptr && getInterface(kPluginInterfaceVersion, &api) && api != nullptr) {
    HANDLE handle = nullptr;
    const BOOL opened = api->open != nullptr ? api->open(ctx->printer, &handle) : FALSE;
    if (opened && handle != nullptr) {
      DWORD value = 0;
      if (!*copyGuard && api->query != nullptr && api->query(handle, kUiCtrlKindCopyGuard, &value) && value != 0)
        *copyGuard = true;
      value = 0;
      if (!*watermark && api->query != nullptr && api->query(handle, kUiCtrlKindWatermark, &value) && value != 0)
        *watermark = true;
    }
    if (opened && handle != nullptr && api->close != nullptr) api->close(handle);
    dispose(api);
  } else if (api != nullptr && dispose != nullptr) {
    // A refusal that still handed out a table gives it back.
    dispose(api);
  }
  FreeLibrary(module);
}

}  // namespace

void PluginQueryUiControls(DriverContext* ctx) {
  if (ctx == nullptr) return;
  char dirAnsi[kPluginPathBytes];
  CatalogueFolder(ctx, dirAnsi, sizeof dirAnsi);
  bool copyGuard = false, watermark = false;
  if (PluginCatalogue* catalogue = PluginLoadCatalogue("UIControl", dirAnsi)) {
    for (DWORD i = 0; i < catalogue->count; ++i) {
      const PluginRecord* r = catalogue->records[i];
      if (r != nullptr && r->installPath != nullptr) QueryOnePlugin(ctx, r->installPath, &copyGuard, &watermark);
    }
    PluginFreeCatalogue(catalogue);
  }
  ItemSetById(ctx, ItemId::zdmFunc2SelectUICtrlCopyGuard, copyGuard ? 1 : 0);
  if (copyGuard) ItemSetById(ctx, ItemId::zdmFuncSelectCopyProtect, 0);
  ItemSetById(ctx, ItemId::zdmFunc2SelectUICtrlWaterMark, watermark ? 1 : 0);
  if (watermark) ItemSetById(ctx, ItemId::zdmFuncSelectWaterMark, 0);
}
