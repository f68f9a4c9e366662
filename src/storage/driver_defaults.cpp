// Driver defaults in the per-printer INI (driver_defaults.h).
#include "storage/driver_defaults.h"

#include <string>
#include <string_view>
#include <vector>

#include "settings/build_constants.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_table.h"
#include "settings/modules.h"
#include "settings/sys_mutex.h"
#include "storage/data_dirs.h"
#include "storage/default_files.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "win/files.h"
#include "win/profile.h"
#include "win/wcrt.h"
#include "win/winspool.h"

namespace {

const WCHAR kMarkerSection[] = u"BatchInstallDone";
const WCHAR kMarkerKey[] = u"BatchInstallDone";
const WCHAR kVersionKey[] = u"ZstVersion";
// A value no INI line can hold: tells a missing key from an empty one.
const WCHAR kMissing[] = u"\x01";
constexpr DWORD kValueChars = 1025;

bool IsDriveLetter(const WCHAR* path) { return path != nullptr && path[0] != 0 && path[1] == u':'; }

bool IsMissing(const WCHAR* text) { return text[0] == 1 && text[1] == 0; }

// Copies one key from source to target; a missing key is written empty
// unless onlyWhenPresent (then only a non-empty value is written).
void CopyKey(const WCHAR* section, const WCHAR* key, const WCHAR* source, const WCHAR* target,
             bool onlyWhenPresent) {
  std::vector<WCHAR> value(kValueChars, 0);
  IniGetString(section, key, kMissing, value.data(), kValueChars, source);
  if (IsMissing(value.data())) value[0] = 0;
  if (onlyWhenPresent && value[0] == 0) return;
  IniWriteString(section, key, value.data(), target);
}

// The item names of the free-size items 915-919.
std::vector<const WCHAR*> FreeSizeKeys(DriverContext* ctx) {
  std::vector<const WCHAR*> keys;
  for (WORD id = ItemId::wdmFreeSizeName; id <= ItemId::wdmFreeSizeOrient; ++id) {
    const WCHAR* name = ItemGetName(ctx, id);
    if (name && name[0]) keys.push_back(name);
  }
  return keys;
}

// The item names of the stamp items (the stamp group of the item states).
std::vector<const WCHAR*> StampKeys(DriverContext* ctx) {
  std::vector<const WCHAR*> keys;
  if (ctx->items == nullptr) return keys;
  for (int i = 0; i < ctx->items->count; ++i) {
    const ItemRecord& rec = ctx->items->records[i];
    if (((rec.state >> 6) & 3) == 0) continue;
    const WCHAR* name = ItemGetName(ctx, rec.id);
    if (name && name[0]) keys.push_back(name);
  }
  return keys;
}

// A key's value read from one file, to be written into another.
struct KeyValue {
  std::u16string section;
  const WCHAR* key;
  std::u16string value;
};

// Reads the key as CopyKey does (a missing key reads empty) into values,
// unless onlyWhenPresent and it reads empty.
void ReadKey(const WCHAR* section, const WCHAR* key, const WCHAR* source, bool onlyWhenPresent,
             std::vector<KeyValue>* values) {
  std::vector<WCHAR> value(kValueChars, 0);
  IniGetString(section, key, kMissing, value.data(), kValueChars, source);
  if (IsMissing(value.data())) value[0] = 0;
  if (onlyWhenPresent && value[0] == 0) return;
  values->push_back(KeyValue{section, key, value.data()});
}

// Printable ASCII: a name or value the profile layer writes byte for byte,
// with trimmed also none with a blank at either end.
bool PlainAscii(std::u16string_view text, bool trimmed) {
  for (char16_t c : text)
    if (c < 0x20 || c >= 0x7F) return false;
  return !trimmed || text.empty() || (text.front() != u' ' && text.back() != u' ');
}

std::u16string Folded(std::u16string_view text) {
  std::u16string folded(text);
  for (char16_t& c : folded)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return folded;
}

// The folded names of the target's sections; false when a name is not
// plain ASCII (it might fold to one of ours).
bool SectionNames(const WCHAR* target, std::vector<std::u16string>* names) {
  std::vector<WCHAR> list(4096, 0);
  DWORD got = 0;
  for (;;) {
    got = GetPrivateProfileSectionNamesW(list.data(), static_cast<DWORD>(list.size()), target);
    if (got + 2 < list.size() || list.size() >= (1u << 22)) break;
    list.assign(list.size() * 2, 0);
  }
  if (got + 2 >= list.size()) return false;
  for (const WCHAR* p = list.data(); p < list.data() + got && *p; p += WStrLen(p) + 1) {
    if (!PlainAscii(p, false)) return false;
    names->push_back(Folded(p));
  }
  return true;
}

// Writes the values in order. A run of keys of a section the target does
// not have yet goes in as one section write: the section is appended to
// the file, header and lines, as the key writes one by one would append
// it, with one rewrite of the file instead of one a key. Anything the two
// could write differently (a name or value outside plain ASCII, a key
// twice) is written key by key.
void WriteKeys(const std::vector<KeyValue>& values, const WCHAR* target) {
  std::vector<std::u16string> present;
  const bool known = SectionNames(target, &present);
  for (size_t run = 0; run < values.size();) {
    size_t end = run;
    while (end < values.size() && values[end].section == values[run].section) ++end;
    WCHAR section[kNameChars] = {};
    bool whole = known && values[run].section.size() < static_cast<size_t>(kNameChars);
    if (whole) {
      WStrCopy(section, kNameChars, values[run].section.c_str());
      IniEscapeSection(section);
      const std::u16string folded = Folded(section);
      whole = !folded.empty() && PlainAscii(folded, true);
      for (const std::u16string& name : present) whole = whole && name != folded;
      present.push_back(folded);
    }
    std::vector<std::u16string> keys;
    std::u16string lines;
    for (size_t i = run; whole && i < end; ++i) {
      const std::u16string key = Folded(values[i].key);
      whole = !key.empty() && PlainAscii(key, true) && key.find(u'=') == std::u16string::npos &&
              PlainAscii(values[i].value, false);
      for (const std::u16string& k : keys) whole = whole && k != key;
      keys.push_back(key);
      lines += values[i].key;
      lines += u'=';
      lines += values[i].value;
      lines += u'\0';
    }
    if (whole) {
      lines += u'\0';
      WritePrivateProfileSectionW(section, lines.c_str(), target);
    } else {
      for (size_t i = run; i < end; ++i)
        IniWriteString(values[i].section.c_str(), values[i].key, values[i].value.c_str(), target);
    }
    run = end;
  }
}

// The list sections' keys: "ZstVersion" when non-empty, then every item
// key even when empty.
void ReadListSection(const WCHAR* section, const std::vector<const WCHAR*>& keys,
                     const WCHAR* source, std::vector<KeyValue>* values) {
  ReadKey(section, kVersionKey, source, true, values);
  for (const WCHAR* key : keys) ReadKey(section, key, source, false, values);
}

void Broadcast(DriverContext* ctx, const WCHAR* source, const WCHAR* target, LONG flag) {
  ModEvCopyUserListsArgs args{source, target, flag};
  ModBroadcast(ctx, kModEvCopyUserLists, &args);
}

}  // namespace

int InstIniVersionDiffers(const WCHAR* ini, void* /*reserved*/, int* missing, DriverContext* ctx) {
  const WCHAR* language = ctx ? IniGetLanguageCode(ctx) : nullptr;
  WCHAR text[16] = {};
  IniGetString(language ? language : u"", kVersionKey, kMissing, text, 16, ini);
  if (IsMissing(text)) {
    if (missing) *missing = 1;
    return 1;
  }
  const DWORD version = static_cast<DWORD>(WToI(text));
  return version / 100 != TabGetModelRecord()->settingsFileVersion / 100 ? 1 : 0;
}

int InstCopyDriverLists(const WCHAR* target, const WCHAR* source, DriverContext* ctx) {
  if (ctx == nullptr || ctx->items == nullptr || !IsDriveLetter(target) || !IsDriveLetter(source))
    return 0;
  const WCHAR* code = IniGetLanguageCode(ctx);
  if (code == nullptr || code[0] == 0 || PrnGetName(ctx) == nullptr) return 0;
  WCHAR language[kNameChars];
  WStrCopy(language, kNameChars, code);
  if (FileExists(target) && !InstIniVersionDiffers(target, nullptr, nullptr, ctx)) {
    Broadcast(ctx, source, target, 1);
    return 1;
  }
  // The counts are rewritten as read; the sections copied are those a list
  // can have (ten free sizes, stamps below the scratch stamp). The lists
  // are read first, in one load (the source is looked up once for its few
  // hundred keys), then written in the same order.
  const std::vector<const WCHAR*> freeKeys = FreeSizeKeys(ctx);
  const std::vector<const WCHAR*> stampKeys = StampKeys(ctx);
  INT freeSizes = 0, stamps = 0;
  std::vector<KeyValue> freeValues, stampValues;
  {
    const IniReadScope load;
    freeSizes = static_cast<INT>(IniGetInt(language, u"FreeSizeCount", 0, source));
    for (int i = 0; i < freeSizes && i < ListGetFreeSizeSlots(); ++i) {
      WCHAR section[kListKeyChars];
      ListFormatFreeSizeSection(section, i, language);
      ReadListSection(section, freeKeys, source, &freeValues);
    }
    stamps = static_cast<INT>(IniGetInt(language, u"StampCount", 0, source));
    for (int i = 0; i < stamps && i < kScratchStamp; ++i) {
      WCHAR section[kListKeyChars];
      ListFormatStampSection(section, i, language);
      ReadListSection(section, stampKeys, source, &stampValues);
    }
  }
  WCHAR number[16];
  WFormat(number, 16, u"%d", freeSizes);
  IniWriteString(language, u"FreeSizeCount", number, target);
  WriteKeys(freeValues, target);
  WFormat(number, 16, u"%d", stamps);
  IniWriteString(language, u"StampCount", number, target);
  WriteKeys(stampValues, target);
  Broadcast(ctx, source, target, 0);
  for (const WCHAR* key : {kVersionKey, u"bIsBIDISupportForZEMAModel", u"bIsBIDISupportForZEMAFont",
                           u"bIsBIDISupportForZEMA"})
    CopyKey(language, key, source, target, false);
  return 1;
}

int InstCopyIniVersion(const WCHAR* target, const WCHAR* source, DriverContext* ctx) {
  const WCHAR* code = ctx ? IniGetLanguageCode(ctx) : nullptr;
  if (code == nullptr || code[0] == 0 || !IsDriveLetter(target) || !IsDriveLetter(source)) return 0;
  CopyKey(code, kVersionKey, source, target, false);
  return 1;
}

int InstCopyPrinterInfoKey(const WCHAR* target, const WCHAR* source, DriverContext* /*ctx*/) {
  if (!IsDriveLetter(target) || !IsDriveLetter(source)) return 0;
  CopyKey(u"PrinterInformation", u"NORVAINFO", source, target, false);
  return 1;
}

int InstCopyDefaultFreeSizes(const WCHAR* target, const WCHAR* source, DriverContext* ctx,
                             const DRIVER_INFO_3W* /*driverInfo*/, int mark) {
  if (ctx == nullptr || !IsDriveLetter(target) || !IsDriveLetter(source)) return 0;
  const WCHAR* code = IniGetLanguageCode(ctx);
  if (code == nullptr || code[0] == 0) return 0;
  WCHAR language[kNameChars];
  WStrCopy(language, kNameChars, code);
  WCHAR file[kPathChars] = {};
  IniGetString(language, u"DefaultZst", u"", file, kPathChars, source);
  if (file[0] == 0 || !PathMakeDriverRelative(file, kPathChars, ctx) || !IsDriveLetter(file))
    return 0;
  const INT count = static_cast<INT>(IniGetInt(language, u"FreeSizeCount", 0, source));
  const std::vector<const WCHAR*> keys = FreeSizeKeys(ctx);
  // The sizes' values are read first, in one load of the file, then the
  // non-empty ones written in the same order.
  std::vector<KeyValue> values;
  {
    const IniReadScope load;
    std::vector<WCHAR> value(kValueChars, 0);
    for (int i = 0; i < count && i < ListGetFreeSizeSlots(); ++i) {
      WCHAR section[kListKeyChars];
      ListFormatFreeSizeSection(section, i, language);
      for (const WCHAR* key : keys) {
        IniGetString(section, key, u"", value.data(), kValueChars, file);
        if (value[0] != 0) values.push_back(KeyValue{section, key, value.data()});
      }
    }
  }
  WriteKeys(values, target);
  // The marker goes in with the driver INI's time kept, so that it does not
  // make the file look changed; a driver INI that cannot be written (a
  // read-only driver folder) gets no marker.
  FILETIME written{};
  bool haveTime = false;
  HANDLE h = CreateFileW(source, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    haveTime = GetFileTime(h, nullptr, nullptr, &written) != FALSE;
    CloseHandle(h);
  } else if (mark == 1) {
    return 0;
  }
  if (mark == 0 || haveTime) IniWriteString(kMarkerSection, kMarkerKey, u"1", source);
  if (haveTime) {
    h = CreateFileW(source, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      SetFileTime(h, nullptr, nullptr, &written);
      CloseHandle(h);
    }
  }
  return 1;
}

BOOL InstCopyDriverDefaultsTo(HANDLE printer, void* /*reserved*/, int mode, DriverContext* ctx,
                              int target, const PRINTER_INFO_2W* /*printerInfo*/,
                              const DRIVER_INFO_3W* driverInfo) {
  if (ctx == nullptr) return FALSE;
  // The context's path slots are rebuilt at every call: take copies.
  WCHAR source[kPathChars] = {};
  const WCHAR* driverIni = driverInfo ? PathGetDriverIniFromInfo(ctx, driverInfo) : PathGetDriverIni(ctx);
  if (IsDriveLetter(driverIni)) WStrCopy(source, kPathChars, driverIni);
  WCHAR printerIni[kPathChars] = {};
  if (target == 1) {
    const WCHAR* own = PathGetPrinterIni(ctx);
    if (IsDriveLetter(own)) WStrCopy(printerIni, kPathChars, own);
  } else if (!PathGetPrinterIniFor(printerIni, 0, 0, printer ? printer : ctx->printer)) {
    printerIni[0] = 0;
  }
  if (mode == kDriverDefaultsLists) {
    InstCopyDriverLists(printerIni, source, ctx);
  } else {
    InstCopyIniVersion(printerIni, source, ctx);
  }
  InstCopyPrinterInfoKey(printerIni, source, ctx);
  InstCopyDefaultFreeSizes(printerIni, source, ctx, driverInfo, 1);
  return TRUE;
}

BOOL InstCopyDriverDefaultsEx(HANDLE printer, void* reserved, int mode, DriverContext* ctx,
                              int target, const PRINTER_INFO_2W* printerInfo,
                              const DRIVER_INFO_3W* driverInfo) {
  SysMutexHeld held(ctx);
  if (ctx != nullptr)
    return InstCopyDriverDefaultsTo(printer, reserved, mode, ctx, target, printerInfo, driverInfo);
  if (mode == kDriverDefaultsVersion) {
    WCHAR driverIni[kPathChars] = {};
    if (PathGetDriverIniFor(printer, driverIni) && IsDriveLetter(driverIni)) {
      WCHAR marker[16] = {};
      IniGetString(kMarkerSection, kMarkerKey, u"", marker, 16, driverIni);
      if (marker[0] != 0) return TRUE;
    }
  }
  DriverContext* own =
      CtxCreateWithInfo(printer, printer, 0, kCtxKindUi, printerInfo, driverInfo);
  if (own == nullptr) return FALSE;
  const BOOL result =
      InstCopyDriverDefaultsTo(printer, reserved, mode, own, target, printerInfo, driverInfo);
  CtxRelease(own);
  return result;
}

BOOL InstCopyDriverDefaults(HANDLE printer, void* reserved, int mode, DriverContext* ctx,
                            const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo) {
  return InstCopyDriverDefaultsEx(printer, reserved, mode, ctx, 0, printerInfo, driverInfo);
}
