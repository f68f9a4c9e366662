// Printer installation (see install_printer.h).
//
// InstInitializePrinter by install type ("runs as" 0, 1, 2, 3 or 4; type 5
// runs as 0 loading every stored item, 6 and 7 as 2):
//   1  context of the interface kind, no mutex (the caller holds it), no
//      administrator test
//   2  data-folder settings of the driver's INI, then the administrator's
//   3  the machine data folder created and secured
//   4  wdmCustomFunc1 := its data-file default, saved
//   5  the old system-drive data folder removed, when a folder of its own
//      is configured; never the folder the printer's data lives in
//   6  types 3, 4: full devmode defaults
//   7  whether the administrator prepared settings
//   8  the driver's install programs
//   9  the OS level flag
//  10  not 2: help-file name
//  11  regional defaults
//  12  driver defaults into the per-printer INI
//  13  not 2: saved name, driver name, default font table
//  14  the device-query INI cleared
//  15  default files; job-control registration; administrator settings or
//      the driver's default file; user code; the INI key table; markers;
//      model registration
//  16  list repair; module event 48
//  17  0, 1, 3, 4: services, device defaults, locked defaults, driver file
//      names and device-query flags
//  18  not 6: log-file name
//  19  0, 3, 4 with a buffer: the devmode copied out
//  20  the machine folder secured
//  21  not 6: terminal-server import or clearing
//  22  2 (not 6) on a connection: lock items, events 60 and 59
//  23  the context destroyed
#include "storage/install_printer.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "connect/bidi_query.h"
#include "connect/connect.h"
#include "plat/load.h"
#include "settings/build_constants.h"
#include "settings/context_services.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/env_flags.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "settings/res_lang.h"
#include "settings/snapshots.h"
#include "settings/sys_memory.h"
#include "settings/sys_printer.h"
#include "settings/sys_version.h"
#include "storage/data_dirs.h"
#include "storage/default_files.h"
#include "storage/install_admin.h"
#include "storage/install_file_steps.h"
#include "storage/install_text.h"
#include "storage/item_storage.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "storage/stored_tables.h"
#include "storage/user_lists.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/nls.h"
#include "win/process.h"
#include "win/security.h"
#include "win/synch.h"
#include "win/sysinfo.h"
#include "win/wcrt.h"
#include "win/winspool.h"

using inst::IniValue;
using inst::ReadValue;

namespace {

// The toolbar plug-in: its FeatureBitmap bit and feature switch.
constexpr unsigned kFeatureBitToolbarPlugin = 8;
constexpr uint16_t kFeatureToolbarPlugin = 3;

}  // namespace

namespace {

constexpr WCHAR kInitIniName[] = u"norvauser.ini";
constexpr WCHAR kModelRegistryName[] = u"norvadb.ini";
// The model record carries no region: its region byte is 0, which gives
// every printer A4 as the regional paper.
constexpr BYTE kModelRegionByte = 0;
constexpr WORD kPaperLetter = 1;
constexpr WORD kPaperA4 = 9;
// The regional keys of the machine data folder's INI.
constexpr WCHAR kDispLangKey[] = u"DispLang";
constexpr WCHAR kDefPaperKey[] = u"DefPaper";
constexpr WCHAR kDefUnitKey[] = u"DefUnit";
// Bounds of the counts the driver's INI gives.
constexpr UINT kMaxPrograms = 1000;
constexpr UINT kMaxModels = 1000;
constexpr UINT kMaxInstallFiles = 65534;
constexpr size_t kModelNameChars = 33;

InstUpperSteps g_upper{};

// The [printer] key table of the per-printer INI: kind 0 copied from the
// driver's INI, 1 "DefaultZst", 2 "PresetRefresh", 3 and 4 the batch file.
struct KeyRow {
  const WCHAR* key;
  int kind;
};
constexpr KeyRow kPrinterIniKeys[] = {
    {u"MergeKey", 0},           {u"MergeSubKey", 0},         {u"MergeFilePath", 0},
    {u"MergeFileName", 0},      {u"DrvDefJobMergeFileName", 0}, {u"DrvDefJobMergeFileExt", 0},
    {u"DrvDefJobMergePath", 0}, {u"APIJobMergeFileName", 0}, {u"APIJobMergePath", 0},
    {u"APIUseFlag", 0},         {u"DriverJobMergeFileName", 0}, {u"DriverJobMergePath", 0},
    {u"SAVEPrnMethod", 0},      {u"SAVEACT_FILEMERGEPRINT", 0}, {u"APIAPLName", 0},
    {u"APIAPLInfo", 0},         {u"DefaultZst", 1},          {u"PresetRefresh", 2},
    {u"DefaultZst", 3},         {u"BatchInstZst", 3},        {u"BatchInstZst", 4},
    {u"DrvDefPreviewPath", 0},
};

std::u16string Str(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

std::u16string Section(DriverContext* ctx) {
  WCHAR buffer[kNameChars] = {};
  return Str(StorePrinterSection(ctx, buffer));
}

std::u16string DriverFolder(DriverContext* ctx) {
  std::u16string d = Str(PathGetDriverDir(ctx));
  if (!d.empty() && d.back() != u'\\') d += u'\\';
  return d;
}

std::u16string SystemFolder() {
  WCHAR sys[kPathChars] = {};
  const UINT n = GetSystemDirectoryW(sys, kPathChars);
  return n > 0 && n < kPathChars ? std::u16string(sys, n) : std::u16string();
}

std::u16string WindowsFolder() {
  WCHAR win[kPathChars] = {};
  const UINT n = GetWindowsDirectoryW(win, kPathChars);
  return n > 0 && n < kPathChars ? std::u16string(win, n) : std::u16string();
}

// path lies inside folder (or is it).
bool Inside(const std::u16string& path, std::u16string folder) {
  if (folder.empty()) return false;
  if (folder.back() != u'\\') folder += u'\\';
  return inst::StartsWithI(path, folder) || inst::SameFolder(path, folder);
}

std::u16string DriverNameOf(DriverContext* ctx) {
  if (ctx->work->driverName[0]) return ctx->work->driverName;
  if (ctx->work->printerInfo && ctx->work->printerInfo->pDriverName) return ctx->work->printerInfo->pDriverName;
  return u"";
}

// An INI value the install writes into another INI as it is: no control
// characters, not over-long.
bool PlainValue(const IniValue& v, size_t maxChars) {
  if (!v.present || v.tooLong || v.text.size() > maxChars) return false;
  for (char16_t c : v.text)
    if (c < 0x20) return false;
  return true;
}

int RunsAs(DWORD type) {
  switch (type) {
    case 5: return 0;
    case 6:
    case 7: return 2;
    default: return static_cast<int>(type);
  }
}

WORD ContextFlags(DWORD type) {
  WORD flags = type == 1 || type == 3 ? 3 : 1;
  if (type == 5) flags |= 0x400;
  return static_cast<WORD>(flags | kCtxFlagNoMutex | kCtxFlagSkipAdminTest);
}

void WriteNumber(const WCHAR* ini, const WCHAR* section, const WCHAR* key, unsigned value) {
  WCHAR text[16] = {};
  WFormat(text, 16, u"%u", value);
  IniWriteString(section, key, text, ini);
}

}  // namespace

InstUpperSteps& InstUpperStepTable() { return g_upper; }

// ---------------------------------------------------------------------------
// Regional defaults.

WORD InstGetUserCountry(DriverContext*) {
  WCHAR text[7] = {};
  if (GetLocaleInfoW(GetUserDefaultLCID(), LOCALE_ICOUNTRY, text, 7) <= 0) return 0;
  return text[0] == u'1' || text[0] == u'2' || text[0] == u'5' ? static_cast<WORD>(text[0] - u'0') : 0;
}

void InstApplyUserCountry(DriverContext* ctx, InstRegionalDefaults* r) {
  if (!r) return;
  r->country = InstGetUserCountry(ctx);
  r->defPaper = r->country ? kPaperLetter : kPaperA4;
  r->defUnit = r->country ? 1 : 0;
  if (ctx && ctx->settings) ItemSetById(ctx, ItemId::zdmLocaleID, r->country);
}

int InstDeriveRegionalDefaults(DWORD, DriverContext* ctx, InstRegionalDefaults* r) {
  if (!r) return 1;
  WORD lang = ResUserLangIndex();
  if (lang == 0xFFFF) lang = ResLangIndexOfDriverHelp(ctx);
  r->dispLang = lang;
  r->country = InstGetUserCountry(ctx);
  r->defPaper = r->country ? kPaperLetter : kPaperA4;
  r->defUnit = r->country ? 1 : 0;
  return 1;
}

BOOL InstReadSeededRegionalDefaults(const WCHAR* printerName, DriverContext* ctx, InstRegionalDefaults* r) {
  if (!ctx || !printerName || !printerName[0] || !r) return FALSE;
  WCHAR ini[kPathChars] = {};
  PathInMachineDataDirFromInfo(ini, kPathChars, kInitIniName, ctx, ctx->work->printerInfo);
  if (!ini[0] || !FileExists(ini)) return FALSE;
  if (IniGetInt(printerName, u"ZemaInstDone", 0x7FFF, ini) != 0) return FALSE;
  const IniValue lang = ReadValue(ini, printerName, u"DispLang");
  if (!lang.present) return FALSE;
  // Each seeded value is taken when it passes its test; one that fails
  // keeps what the derivation gave.
  auto number = [&](const WCHAR* key, unsigned max, unsigned* out) {
    const IniValue v = ReadValue(ini, printerName, key);
    if (v.Usable(5) && inst::IsDigits(v.text)) {
      const unsigned n = static_cast<unsigned>(WToL(v.text.c_str()));
      if (n <= max) {
        *out = n;
        return true;
      }
    }
    return false;
  };
  unsigned n = 0;
  r->userCode = number(u"UserCode", 1, &n) ? static_cast<BYTE>(n) : 0;
  r->userCodeFix = number(u"UserCodeFIX", 1, &n) ? static_cast<BYTE>(n) : 0;
  std::memset(r->userCodeString, 0, sizeof r->userCodeString);
  const IniValue code = ReadValue(ini, printerName, u"UserCodeString");
  if (code.Usable(8) && inst::IsDigits(code.text)) WStrCopy(r->userCodeString, 9, code.text.c_str());
  if (number(u"DispLang", 0xFFFE, &n) && ResIsLangIndex(static_cast<WORD>(n))) r->dispLang = static_cast<WORD>(n);
  if (number(u"DefPaper", 0x7FFF, &n) && n > 0) r->defPaper = static_cast<WORD>(n);
  r->defUnit = number(u"DefUnit", 1, &n) ? static_cast<WORD>(n) : 0;
  IniWriteString(printerName, u"ZemaInstDone", u"1", ini);
  return TRUE;
}

void InstLoadRegionalDefaults(const WCHAR* printerName, DriverContext* ctx) {
  if (!ctx || !printerName || !printerName[0] || !ctx->settings) return;
  WCHAR ini[kPathChars] = {};
  PathInMachineDataDir(ini, kPathChars, kInitIniName, ctx);
  // The steps below may set a key more than once; each goes into the INI
  // once, with the value it ends with, in the order the keys were first
  // set: the file ends as the writes one by one would leave it, and a
  // printer set up again with the same values has nothing to rewrite.
  struct Number {
    const WCHAR* key;
    unsigned value;
  };
  Number numbers[3] = {};
  size_t count = 0;
  auto set = [&](const WCHAR* key, unsigned value) {
    if (!ini[0]) return;
    size_t i = 0;
    while (i < count && numbers[i].key != key) ++i;
    if (i == count) numbers[count++].key = key;
    numbers[i].value = value;
  };
  InstRegionalDefaults r{};
  InstDeriveRegionalDefaults(0, ctx, &r);
  if (InstReadSeededRegionalDefaults(printerName, ctx, &r)) {
    ItemSetById(ctx, ItemId::zdmLogCodeUse, r.userCode);
    if (ItemRecord* rec = ItemFindById(ctx, ItemId::zdmLogCode)) ItemSetString(ctx, rec, r.userCodeString);
    DmSetEnvFlag(ctx->settings, EnvFlag::kUserCodeFix, r.userCodeFix);
    r.country = InstGetUserCountry(ctx);
  } else {
    set(kDispLangKey, r.dispLang);
    set(kDefPaperKey, r.defPaper);
    set(kDefUnitKey, r.defUnit);
  }
  // The driver's help file speaks one language: the display follows it,
  // and a help file of language 0 brings the metric defaults.
  const WORD help = ResLangIndexOfDriverHelp(ctx);
  if (help != r.dispLang) {
    r.dispLang = help;
    if (help == 0) {
      r.defPaper = kPaperA4;
      r.defUnit = 0;
      set(kDefPaperKey, r.defPaper);
      set(kDefUnitKey, r.defUnit);
    }
    set(kDispLangKey, r.dispLang);
  }
  if (kModelRegionByte == 0) {
    r.defPaper = kPaperA4;
    set(kDefPaperKey, r.defPaper);
  }
  for (size_t i = 0; i < count; ++i) WriteNumber(ini, printerName, numbers[i].key, numbers[i].value);
  ItemSetById(ctx, ItemId::zdmLanguageID, r.dispLang);
  ItemSetById(ctx, ItemId::zdmDspLanguageID, r.dispLang);
  ItemSetById(ctx, ItemId::zdmLocaleID, r.country);
  ItemSetById(ctx, ItemId::zdmDspUnit, r.defUnit);
  ItemSetById(ctx, ItemId::dmPaperSize, r.defPaper);
}

BOOL InstWriteRegionalDefaults(const WCHAR* printerName, DriverContext* ctx) {
  if (!ctx || !printerName || !printerName[0]) return FALSE;
  WCHAR ini[kPathChars] = {};
  if (!PathInMachineDataDir(ini, kPathChars, kInitIniName, ctx)[0]) return FALSE;
  const LONG country = static_cast<LONG>(ItemGetById(ctx, ItemId::zdmLocaleID));
  WriteNumber(ini, printerName, u"DispLang", static_cast<unsigned>(ItemGetById(ctx, ItemId::zdmLanguageID)));
  WriteNumber(ini, printerName, u"DefPaper", country == 1 || country == 2 || country == 5 ? kPaperLetter : kPaperA4);
  WriteNumber(ini, printerName, u"DefUnit", static_cast<unsigned>(ItemGetById(ctx, ItemId::zdmDspUnit)));
  UserCodeWriteInitIni(0, 0, ctx);
  IniWriteString(printerName, u"ZemaInstDone", u"0", ini);
  InstRegionalDefaults r{};
  InstDeriveRegionalDefaults(0, ctx, &r);
  return InstReadSeededRegionalDefaults(printerName, ctx, &r);
}

// ---------------------------------------------------------------------------
// The [printer] key table.

BOOL InstRefreshPrinterIniKeys(DriverContext* ctx, int mode, const WCHAR* value) {
  if (!ctx || mode < 0 || mode > 4) return FALSE;
  const std::u16string ini = Str(PathGetPrinterIni(ctx));
  const std::u16string section = Section(ctx);
  if (ini.empty() || section.empty()) return FALSE;
  if (mode == 1 || mode == 3 || mode == 4) {
    if (mode == 1 && !value) return FALSE;
    const int kind = mode;
    for (const KeyRow& row : kPrinterIniKeys)
      if (row.kind == kind) IniWriteString(section.c_str(), row.key, value, ini.c_str());
    return TRUE;
  }
  const std::u16string lang = Str(IniGetLanguageSection(ctx));
  if (lang.empty()) return FALSE;
  const std::u16string driverIni = Str(PathGetDriverIni(ctx));
  const bool win2000 = SysIsWin2000OrLater() != 0;
  // The driver's values are read first, as one load of its INI (the file
  // is looked up once, however many keys it gives or lacks), and then
  // written: the writes go to the printer's INI, not the driver's.
  IniValue copied[std::size(kPrinterIniKeys)];
  {
    const IniReadScope load;
    for (size_t i = 0; i < std::size(kPrinterIniKeys); ++i) {
      if (kPrinterIniKeys[i].kind != 0) continue;
      std::u16string key = kPrinterIniKeys[i].key;
      if (key == u"DrvDefJobMergePath" || key == u"DrvDefPreviewPath") key += win2000 ? u"2k" : u"nt";
      copied[i] = ReadValue(driverIni.c_str(), lang.c_str(), key.c_str());
    }
  }
  for (size_t i = 0; i < std::size(kPrinterIniKeys); ++i) {
    const KeyRow& row = kPrinterIniKeys[i];
    if (row.kind == 2) {
      DWORD refresh = 0;
      const bool on = mode == 2 || (PrnGetData(ctx->printer, &refresh, sizeof refresh, u"PresetRefresh") && refresh != 0);
      IniWriteString(section.c_str(), row.key, on ? u"1" : u"0", ini.c_str());
      continue;
    }
    if (row.kind != 0) continue;
    const IniValue& v = copied[i];
    // A value that could not be copied whole is left as the printer has it.
    if (v.present && !PlainValue(v, kPathChars - 1)) continue;
    if (mode == 0 || v.text.empty()) IniWriteString(section.c_str(), row.key, v.text.c_str(), ini.c_str());
  }
  StoreSaveDocumentItems(ctx->printer, ctx);
  return TRUE;
}

BOOL InstWriteUserWorkPaths(HANDLE printer) {
  WCHAR ini[kPathChars] = {}, folder[kPathChars] = {};
  if (!PathGetPrinterIniFor(ini, 0, 1, printer) || !ini[0]) return FALSE;
  if (!DirGetUserDataFor(printer, folder, kPathChars)) return FALSE;
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(SysGetPrinter(printer, 2));
  const std::u16string name = info && info->pPrinterName ? info->pPrinterName : u"";
  SysFree(info);
  if (name.empty()) return FALSE;
  const std::u16string base = std::u16string(folder) + u"\\";
  IniWriteString(name.c_str(), u"DrvDefJobMergePath", (base + u"ZMP").c_str(), ini);
  IniWriteString(name.c_str(), u"DrvDefPreviewPath", (base + u"PREVIEW").c_str(), ini);
  return TRUE;
}

// ---------------------------------------------------------------------------
// List repair.

namespace {

// A section of file lacks a value for one of the keys.
bool LacksAny(const WCHAR* file, const WCHAR* section, DriverContext* ctx, const std::vector<WORD>& ids) {
  for (WORD id : ids) {
    const WCHAR* key = ItemGetName(ctx, id);
    if (!key) continue;
    if (ReadValue(file, section, key).text.empty()) return true;
  }
  return false;
}

// The stamp items (state bits 6-7) that have a name.
std::vector<WORD> StampItems(DriverContext* ctx) {
  std::vector<WORD> ids;
  for (int i = 0; i < ctx->items->count; ++i) {
    const ItemRecord* rec = &ctx->items->records[i];
    if (((rec->state >> 6) & 3) != 0 && ItemGetName(ctx, rec->id)) ids.push_back(rec->id);
  }
  return ids;
}

bool StampBroken(DriverContext* ctx, const WCHAR* ini, const WCHAR* lang, int count) {
  if (count < 1) return true;
  const std::vector<WORD> all = StampItems(ctx);
  for (int i = 0; i < count; ++i) {
    WCHAR section[kListKeyChars] = {};
    ListFormatStampSection(section, i, lang);
    const WCHAR* kindKey = ItemGetName(ctx, ItemId::zdmWmKind);
    const IniValue kindValue = kindKey ? ReadValue(ini, section, kindKey) : IniValue{};
    const LONG kind = kindValue.text.empty() ? -1 : WToL(kindValue.text.c_str());
    std::vector<WORD> needed;
    for (WORD id : all) {
      if ((id == ItemId::wdmWmChar || id == ItemId::wdmWmCharName) && kind != 1) continue;
      if ((id == ItemId::wdmWmImage || id == ItemId::wdmWmImageName) && kind != 2) continue;
      needed.push_back(id);
    }
    if (LacksAny(ini, section, ctx, needed)) return true;
  }
  return false;
}

}  // namespace

BOOL InstRepairUserLists(DriverContext* ctx) {
  if (!ctx || !ctx->settings || !ctx->items) return FALSE;
  const std::u16string ini = Str(PathGetPrinterIni(ctx));
  const std::u16string lang = Str(IniGetLanguageCode(ctx));
  if (ini.empty()) return FALSE;

  // Free sizes: every one of the ten slots must have its size, tray and
  // orientation.
  const std::vector<WORD> freeIds = {ItemId::wdmFreeSizeWidth, ItemId::wdmFreeSizeLength, ItemId::wdmFreeSizeTray,
                                     ItemId::wdmFreeSizeOrient};
  // The checks only read, each in one load: the printer's INI is looked up
  // once for its few hundred keys.
  bool brokenSizes = false;
  {
    const IniReadScope load;
    for (int i = 0; i < ListGetFreeSizeSlots() && !brokenSizes; ++i) {
      WCHAR section[kListKeyChars] = {};
      ListFormatFreeSizeSection(section, i, lang.c_str());
      brokenSizes = LacksAny(ini.c_str(), section, ctx, freeIds);
    }
  }
  if (brokenSizes) {
    const int n = ListGetDriverFreeSizeCount(ctx);
    CtxPushSnapshot(ctx);
    ListSetFreeSizeCount(ctx, n);
    for (int i = 0; i < n; ++i)
      if (ListLoadDriverFreeSize(ctx, i)) ListSaveFreeSize(ctx, i);
    CtxPopSnapshot(ctx, 1);
  }

  // Stamps.
  int count = ListGetStampCount(ctx);
  const int defaults = ListGetDriverStampCount(ctx);
  bool brokenStamps = false;
  {
    const IniReadScope load;
    brokenStamps = StampBroken(ctx, ini.c_str(), lang.c_str(), count);
  }
  if (brokenStamps) {
    CtxPushSnapshot(ctx);
    if (count < defaults) {
      ListSetStampCount(ctx, defaults);
      count = defaults;
    }
    if (defaults > 0) {
      for (int i = 0; i < count; ++i) {
        ListLoadDriverStamp(ctx, i < defaults ? i : 0);
        ListLoadStamp(ctx, i);  // what the printer's stamp has overlays the default
        ListSaveStamp(ctx, i);
      }
    }
    CtxPopSnapshot(ctx, 1);
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// Model registration.

namespace {

struct ModelEntry {
  std::u16string name, loadDll, resDll, version;
};

// A model name as the driver's INI gives it: leading blanks skipped, at
// most 33 characters, usable as a section name.
std::u16string ModelNameFrom(const WCHAR* ini, const WCHAR* section, const std::u16string& driver) {
  if (driver.empty()) return u"";
  const IniValue v = ReadValue(ini, section, driver.c_str());
  if (!PlainValue(v, 1000)) return u"";
  size_t start = 0;
  while (start < v.text.size() && (v.text[start] == u' ' || v.text[start] == u'\t')) ++start;
  std::u16string name = v.text.substr(start);
  if (name.size() > kModelNameChars || name.find(u'[') != std::u16string::npos ||
      name.find(u']') != std::u16string::npos)
    return u"";
  return name;
}

// The entries registration would write: the listed models ("Models%d") or
// the single one ("Models"). Empty when the model record names no
// resource library.
std::vector<ModelEntry> ModelEntries(DriverContext* ctx, bool* listed) {
  std::vector<ModelEntry> out;
  *listed = false;
  const ModelRecord* m = ctx->model;
  if (!m || !m->modelResDllName || !m->modelResDllName[0]) return out;
  const std::u16string driverIni = Str(PathGetDriverIni(ctx));
  const std::u16string installIni = Str(PathGetInstallIni(ctx));
  const std::u16string driver = DriverNameOf(ctx);
  auto fromInstall = [&](const std::u16string& model, const WCHAR* key) {
    const IniValue v = ReadValue(installIni.c_str(), model.c_str(), key);
    return PlainValue(v, kPathChars - 1) ? v.text : std::u16string();
  };
  for (UINT n = 1; n <= kMaxModels; ++n) {
    WCHAR section[24] = {};
    WFormat(section, 24, u"Models%u", n);
    const std::u16string model = ModelNameFrom(driverIni.c_str(), section, driver);
    if (model.empty()) break;
    *listed = true;
    const IniValue res = ReadValue(driverIni.c_str(), model.c_str(), u"ResDll");
    out.push_back({model, fromInstall(model, u"LoadDll32"), PlainValue(res, kPathChars - 1) ? res.text : u"",
                   fromInstall(model, u"Version32")});
  }
  if (*listed) return out;
  const std::u16string model = ModelNameFrom(driverIni.c_str(), u"Models", driver);
  if (!model.empty())
    out.push_back({model, fromInstall(model, u"LoadDll32"), m->modelResDllName, fromInstall(model, u"Version32")});
  return out;
}

std::u16string RegistryPath() {
  WCHAR path[kPathChars] = {};
  PathInWindowsDir(path, kPathChars, kModelRegistryName);
  return path;
}

}  // namespace

const WCHAR* InstGetModelName(DriverContext* ctx, WCHAR* out) {
  if (!ctx || !out) return nullptr;
  out[0] = 0;
  const std::u16string name = ModelNameFrom(Str(PathGetDriverIni(ctx)).c_str(), u"Models", DriverNameOf(ctx));
  if (name.empty()) return nullptr;
  WStrCopy(out, kModelNameChars + 1, name.c_str());
  return out;
}

BOOL InstRegisterModel(DriverContext* ctx) {
  if (!ctx) return FALSE;
  bool listed = false;
  const std::vector<ModelEntry> entries = ModelEntries(ctx, &listed);
  const std::u16string registry = RegistryPath();
  if (entries.empty() || registry.empty()) return FALSE;
  for (const ModelEntry& e : entries) {
    if (!e.loadDll.empty()) IniWriteString(e.name.c_str(), u"LoadDll", e.loadDll.c_str(), registry.c_str());
    if (!e.resDll.empty()) IniWriteString(e.name.c_str(), u"ResDll", e.resDll.c_str(), registry.c_str());
    if (!e.version.empty()) IniWriteString(e.name.c_str(), u"Version", e.version.c_str(), registry.c_str());
  }
  return TRUE;
}

BOOL InstSyncModelRegistry(DriverContext* ctx) {
  if (!ctx) return FALSE;
  bool listed = false;
  const std::vector<ModelEntry> entries = ModelEntries(ctx, &listed);
  const std::u16string registry = RegistryPath();
  if (entries.empty() || registry.empty()) return FALSE;
  auto differs = [&](const std::u16string& model, const WCHAR* key, const std::u16string& want) {
    return !want.empty() && !inst::EqualI(ReadValue(registry.c_str(), model.c_str(), key).text, want);
  };
  for (const ModelEntry& e : entries)
    if (differs(e.name, u"LoadDll", e.loadDll) || differs(e.name, u"ResDll", e.resDll) ||
        differs(e.name, u"Version", e.version))
      return InstRegisterModel(ctx);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Install programs.

void InstRunExpandFiles(DriverContext* ctx) {
  if (!ctx) return;
  const std::u16string driverIni = Str(PathGetDriverIni(ctx));
  const std::u16string driverDir = DriverFolder(ctx);
  const std::u16string systemDir = SystemFolder();
  if (driverIni.empty() || driverDir.empty()) return;
  struct Group {
    const WCHAR* countKey;
    const WCHAR* format;
    std::u16string cwd;
  };
  const Group groups[] = {{u"SystemDirfiles", u"SystemDir%u", systemDir},
                          {u"DriverDirfiles", u"DriverDir%u", driverDir}};
  for (const Group& g : groups) {
    const UINT count = IniGetInt(u"Expand File", g.countKey, 0, driverIni.c_str());
    if (count == 0 || count > kMaxPrograms || g.cwd.empty()) continue;
    for (UINT i = 1; i <= count; ++i) {
      WCHAR key[24] = {};
      WFormat(key, 24, g.format, i);
      const IniValue name = ReadValue(driverIni.c_str(), u"Expand File", key);
      // Only a program of the driver folder is run.
      if (!name.present || name.tooLong || !inst::IsBareFileName(name.text)) continue;
      const std::u16string program = driverDir + name.text;
      STARTUPINFOW startup{};
      startup.cb = sizeof startup;
      startup.dwFlags = STARTF_USESHOWWINDOW;
      startup.wShowWindow = SW_HIDE;
      PROCESS_INFORMATION pi{};
      WCHAR commandLine[1] = {0};
      if (!CreateProcessW(program.c_str(), commandLine, nullptr, nullptr, FALSE, 0, nullptr, g.cwd.c_str(), &startup,
                          &pi))
        continue;  // a program that cannot start is skipped
      WaitForSingleObject(pi.hProcess, INFINITE);
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
    }
  }
}

// ---------------------------------------------------------------------------
// Copies.

void PathResolveInDriverDir(WCHAR* path, DriverContext* ctx, const DRIVER_INFO_3W* info) {
  if (!path || !path[0] || !ctx) return;
  if (WStrLen(path) >= 2 && path[1] == u':') return;
  std::u16string dir = Str(PathGetDriverDirWithInfo(ctx, info));
  if (dir.empty()) return;
  if (dir.back() != u'\\') dir += u'\\';
  const std::u16string full = dir + path;
  if (full.size() < kPathChars) WStrCopy(path, kPathChars, full.c_str());
}

BOOL InstCopyListedFiles(const WCHAR* iniPath, const WCHAR* section, DriverContext* ctx) {
  if (!ctx || !iniPath || !section) return FALSE;
  const UINT count = IniGetInt(section, u"NumInstallfiles", 0, iniPath);
  if (count == 0 || count > kMaxInstallFiles) return TRUE;
  const std::u16string windows = WindowsFolder();
  WCHAR machine[kPathChars] = {};
  DirGetMachineData(ctx, machine, kPathChars);
  for (UINT j = 1; j <= count; ++j) {
    WCHAR key[32] = {};
    WFormat(key, 32, u"Installfiles%u", j);
    const IniValue v = ReadValue(iniPath, section, key);
    if (!v.present || v.tooLong || !inst::IsSafePath(v.text)) continue;
    WCHAR destination[kPathChars] = {};
    if (!WStrCopy(destination, kPathChars, v.text.c_str())) continue;
    if (!PathExpandListed(destination, kPathChars, 0, ctx)) continue;
    const std::u16string dest = destination;
    // Files go only into the Windows folder tree or the machine data
    // folder, never elsewhere.
    if (!inst::IsAbsolutePath(dest) || !inst::IsSafePath(dest) ||
        !(Inside(dest, windows) || (machine[0] && Inside(dest, machine))))
      continue;
    const WCHAR* name = PathFindFileName(destination);
    if (!name || !inst::IsBareFileName(name)) continue;
    FileCopyFromDriverDir(destination, nullptr, 0, ctx, 1);
  }
  return TRUE;
}

BOOL InstCopyDefaultFiles(DriverContext* ctx, DWORD flags) {
  if (!ctx) return FALSE;
  InstStepCopyDefaultListSections(ctx);
  const std::u16string lang = Str(IniGetLanguageSection(ctx));
  WCHAR driverIni[kPathChars] = {};
  WStrCopy(driverIni, kPathChars, Str(PathGetDriverIni(ctx)).c_str());
  if (driverIni[0] && !SysIsWin2000OrLater()) {
    // Before Windows 2000 the driver's INI is used from the system folder.
    FileCopyDriverToSystemDir(PathFindFileName(driverIni), nullptr, 0, ctx);
    PathInSystemDir(driverIni, kPathChars, ctx->model->driverIniName);
  }
  if (driverIni[0] && !lang.empty()) {
    InstCopyListedFiles(driverIni, lang.c_str(), ctx);
    const IniValue zst = ReadValue(driverIni, lang.c_str(), u"DefaultZst");
    WCHAR list[kPathChars] = {};
    if (!zst.text.empty() && !zst.tooLong && inst::IsSafePath(zst.text) && WStrCopy(list, kPathChars, zst.text.c_str())) {
      PathMakeDriverRelative(list, kPathChars, ctx);
      if (FileExists(list)) {
        InstStepPresetInstallDefaults(list, lang.c_str(), flags | 2, ctx);
        InstStepQualityInstallDefaults(list, lang.c_str(), flags | 2, ctx);
      }
    }
  }
  const ModelRecord* m = ctx->model;
  for (const WCHAR* name : {m->sharedDllName, m->apiDllName})
    if (name && name[0]) FileCopyDriverToSystemDir(name, nullptr, 0, ctx);
  return TRUE;
}

BOOL InstCopySystemFiles(HANDLE printer) {
  WCHAR driverDir[kPathChars] = {};
  std::u16string systemDir = SystemFolder();
  if (!PathGetDriverDirFor(printer, driverDir) || !driverDir[0] || systemDir.empty()) return FALSE;
  // The copy joins folder and name as they are.
  systemDir += u'\\';
  if (driverDir[WStrLen(driverDir) - 1] != u'\\' && !WStrCopy(driverDir, kPathChars, (std::u16string(driverDir) + u'\\').c_str()))
    return FALSE;
  // The system folder is written as the print system, not as the caller.
  HANDLE token = RevertToPrinterSelf();
  for (const DriverFileRow* row = TabGetDriverFiles(); row && row->fileName; ++row)
    if (row->kind == 2) FileCopyBetweenDirs(row->fileName, driverDir, systemDir.c_str(), 0);
  const ModelRecord* m = TabGetModelRecord();
  for (const WCHAR* name : {m->sharedDllName, m->apiDllName})
    if (name && name[0]) FileCopyBetweenDirs(name, driverDir, systemDir.c_str(), 0);
  if (token) ImpersonatePrinterClient(token);
  return TRUE;
}

// ---------------------------------------------------------------------------
// InstInitializePrinter.

namespace {

// Step 5: the system-drive folder "_zema" held the printers' data before a
// folder of their own was configured. It goes only when the printer's data
// does not live there now: with an empty "_ZEMADirectory", a value naming
// that very folder, or a client folder that does not exist, it is the live
// machine folder of every printer.
void RemoveOldSystemDriveData(DriverContext* ctx, HANDLE printer, int runsAs, DWORD type) {
  if (!SysIsWin2000OrLater()) return;
  if (ItemGetById(ctx, ItemId::wdmCustomFunc1) == 0 && ItemGetById(ctx, ItemId::zdmHidden2Func7) == 0) return;
  bool configured = false;
  if (runsAs == 2 && type != kInstallRefresh) {
    WCHAR client[kPathChars] = {};
    DWORD type2 = 0, needed = 0;
    configured = GetPrinterDataW(printer, const_cast<LPWSTR>(u"_ZEMADirectoryClient"), &type2,
                                 reinterpret_cast<BYTE*>(client), sizeof client - sizeof(WCHAR), &needed) == ERROR_SUCCESS;
  } else if (runsAs == 0) {
    WCHAR value[kPathChars] = {};
    configured = RegReadDriverValue(u"_ZEMADirectory", value, sizeof value - sizeof(WCHAR)) != 0;
  }
  if (!configured) return;
  WCHAR old[kPathChars] = {}, live[kPathChars] = {};
  if (!DirGetSystemDriveData(old, kPathChars) || !DirGetMachineData(ctx, live, kPathChars)) return;
  if (inst::SameFolder(old, live)) return;
  DirRemoveSystemDriveData(printer);
}

// Step 22: the connection's lock items from the server's printer data.
void LoadConnectionLocks(DriverContext* ctx, HANDLE printer) {
  struct Packed {
    WORD first, last;
    const WCHAR* name;
  };
  const Packed runs[] = {{ItemId::zdmLock000InfoBitDefault, static_cast<WORD>(ItemId::zdmLock000InfoBitDefault + 7),
                          u"zdmLock000InfoBit"},
                         {static_cast<WORD>(ItemId::zdmLock000InfoBitDefault + 8),
                          static_cast<WORD>(ItemId::zdmLock000InfoBitDefault + 15), u"zdmLock001InfoBit"}};
  for (const Packed& p : runs)
    if (ItemRecord* rec = ItemFindById(ctx, p.first))
      StoreLoadPackedItems(printer, ctx, rec, 2, 4, p.name, p.first, p.last);
  if (ItemRecord* rec = ItemFindById(ctx, static_cast<WORD>(ItemId::zdmLock000InfoBitDefault + 16)))
    StoreReadItemPrinterData(printer, ctx, rec, 0, nullptr);
  StoreLoadAdminLocks(printer, ctx);
  ModBroadcast(ctx, kModEvLockQualitySets, nullptr);
  ModBroadcast(ctx, kModEvLockPresets, nullptr);
}

}  // namespace

BOOL InstInitializePrinter(HANDLE printer, BYTE* devmode, DWORD type, const PRINTER_INFO_2W* info,
                           const DRIVER_INFO_3W* driverInfo) {
  if (type > kInstallClientKeepTs) return FALSE;
  const int runsAs = RunsAs(type);
  // 1. The context.
  DriverContext* ctx = CtxCreate(printer, printer, 0, ContextFlags(type), kCtxKindUi, 0, info, driverInfo);
  if (!ctx) return FALSE;
  if (!ctx->settings) {
    CtxReleaseEx(ctx, kReleaseDestroy);
    return FALSE;
  }
  const std::u16string section = Section(ctx);
  const bool connection = SysIsConnection(ctx) != 0;

  // 2. Data-folder settings: the driver's INI, then the administrator's.
  const std::u16string driverIni = Str(PathGetDriverIni(ctx));
  InstApplyDataFolderSettings(printer, section.c_str(), driverIni.c_str(), info, 1);
  WCHAR adminIni[kPathChars] = {};
  PathGetAdminIniInto(adminIni, kPathChars);
  InstApplyDataFolderSettings(printer, section.c_str(), adminIni, info, 0);

  // 3. The machine data folder.
  if (SysIsWin2000OrLater()) DirCreateMachineData(ctx);

  // 4. The custom-function item from the data file.
  ItemSetById(ctx, ItemId::wdmCustomFunc1, CtxStepTable().itemDefault(ctx, ItemId::wdmCustomFunc1));
  StoreSaveItems(printer, ctx, 2, 4);

  // 5. The old system-drive folder.
  RemoveOldSystemDriveData(ctx, printer, runsAs, type);

  // 6. Full defaults.
  if ((runsAs == 3 || runsAs == 4) && g_upper.setFullDefaults) g_upper.setFullDefaults(ctx);

  // 7.-9.
  BOOL admin = InstCtxHasAdminSettings(ctx);
  InstRunExpandFiles(ctx);
  // The rest of the install's profile and printer-data writes are made
  // together when it ends, one rewrite of each file and data key: the
  // programs just run have seen every write before them, and what this
  // process reads meanwhile is read as written.
  const PlatIniBatchScope iniBatch;
  const PlatDataBatchScope dataBatch;
  // Its many reads of the same few INI files are one load, each file
  // checked once: the install holds the driver mutex and runs no program
  // from here on, and this process's own writes are read again.
  const IniReadScope load;
  DmSetEnvOsLevel(ctx->settings, SysIsWin2000OrLater() ? 2 : 1);

  // 10.-14.
  if (runsAs != 2) PrnWriteHelpFileName(ctx);
  InstLoadRegionalDefaults(section.c_str(), ctx);
  InstStepCopyDriverDefaults(printer, 0, ctx);
  if (runsAs != 2) {
    PrnWriteSavedName(ctx);
    PrnWriteDriverName(ctx);
    StoreEnsureDefaultFontTable(printer, ctx);
    // The toolbar plug-in reads that the driver hosts its page.
    if (SysIsFeatureBuilt(kFeatureBitToolbarPlugin) && SysIsFeatureOn(ctx, kFeatureToolbarPlugin))
      PluginWriteCapability(ctx, 1);
  }
  BidiIniClear(ctx);

  // 15. Default files and the settings they bring.
  bool jcConnected = false;
  if (InstCopyDefaultFiles(ctx, 0)) {
    JcRegisterPrinter(ctx);
    JcPushSettingsOnce(ctx, 0x700);
    if (runsAs == 2 && type != kInstallRefresh) {
      JcConnect(ctx);
      JcClearSettings(ctx, SysIsJobControlOn() ? 0x9E : 0x389E);
      JcDisconnect(ctx);
    }
    if (admin) jcConnected = JcConnect(ctx) != 0;
    const BOOL applied = InstApplyAdminSettings(ctx);
    const BOOL fileApplied = applied ? InstApplyAdminDefaultZst(0, ctx, type == kInstallRefresh) : FALSE;
    if (!applied || !fileApplied) {
      InstApplyDriverDefaultZst(0, static_cast<DWORD>(runsAs), ctx);
      admin = FALSE;
    }
    UserCodeInitAtInstall(ctx);
    InstRefreshPrinterIniKeys(ctx, 0, nullptr);
    const std::u16string printerIni = Str(PathGetPrinterIni(ctx));
    if (admin && !printerIni.empty()) IniWriteString(section.c_str(), u"PackInstallDone", u"1", printerIni.c_str());
    if (runsAs == 2 && type != kInstallRefresh && !printerIni.empty())
      IniWriteString(section.c_str(), u"DrvInstVersion", ctx->model->driverVersionText, printerIni.c_str());
    if (runsAs != 2) {
      if (!connection) InstRegisterModel(ctx);
    } else {
      ModEvInstallTypeArgs args{static_cast<LONG>(type), 0};
      ModBroadcast(ctx, kModEvInstallType, &args);
      if (args.answer == 1) InstRegisterModel(ctx);
    }
  }

  // 16.
  if (jcConnected) JcDisconnect(ctx);
  InstRepairUserLists(ctx);
  ModBroadcast(ctx, kModEvInstallDone, nullptr);

  // 17. Printer data of a printer of its own.
  if (runsAs != 2) {
    SysQueryPrintNotification(ctx, 0);
    UserCodeQueryProvider(ctx);
    JcResetItems(ctx, 0x389F);
    if (TsImportState(ctx) == 1)
      StoreSaveDefaultFontTables(ctx);
    else
      StoreSaveDeviceDefaults(printer, ctx);
    if (ItemGetById(ctx, ItemId::zdmLockInfoLockInfo) && ItemGetById(ctx, ItemId::zdmLock000InfoBitDefault) &&
        ctx->work->lockDefault) {
      std::memcpy(ctx->work->lockDefault, ctx->settings, kDmSettingsBufferSize);
      PrnSaveLockDefaultData(printer, ctx);
    }
    PrnWriteDriverFileNames(ctx);
    BidiPrnSetFlag(ctx, 0);
    BidiPrnSetExFlag(ctx, 0);
    BidiPrnSetFunc(ctx, 0);
  }

  // 18.-20.
  if (type != kInstallRefresh) PrnWriteLogFileName(runsAs != 2 ? 1 : 0, ctx);
  if ((runsAs == 0 || runsAs == 3 || runsAs == 4) && devmode) {
    if (g_upper.setEnvironmentFlags) g_upper.setEnvironmentFlags(ctx);
    std::memcpy(devmode, ctx->settings, kDmTotalSize);
  }
  DirSecureMachineData(ctx);

  // 21. Terminal-server import.
  if (type != kInstallRefresh) {
    if (SysIsFeatureBuilt(7)) {
      if (runsAs == 1)
        SysTsImportByFeature(7, 0, ctx);
      else if (runsAs == 2 && type != kInstallClientKeepTs && TsImportState(ctx) == 1)
        TsClearServerSavedInfo(ctx);
    } else if (SysIsFeatureBuilt(0) && runsAs == 2 && type != kInstallClientKeepTs) {
      SysTsImportByFeature(0, 0, ctx);
    }
  }

  // 22.
  if (runsAs == 2 && type != kInstallRefresh && connection) LoadConnectionLocks(ctx, printer);

  // 23.
  CtxReleaseEx(ctx, kReleaseDestroy);
  return TRUE;
}
