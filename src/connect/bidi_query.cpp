// The bidirectional device query (bidi_query.h). The library's function
// table is filled per query on the query's own stack, so two queries of one
// process never share a half-filled table. Every path that loaded the
// library frees it, and every path that got a printer handle closes it.
#include "connect/bidi_query.h"

#include "connect/connect_paths.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "connect/bidi_reply.h"
#include "connect/connect.h"
#include "settings/build_constants.h"
#include "settings/context_services.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/env_flags.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "settings/sys_printer.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/winspool.h"

namespace {

constexpr WCHAR kBidiIniName[] = u"norvadevinfo.ini";
constexpr WCHAR kKeyFlag[] = u"BidiFlag";
constexpr WCHAR kKeyFunc[] = u"BidiFunc";
constexpr WCHAR kKeyExFlag[] = u"BidiExFlag";
// Passed as the default of the integer read, so a missing key comes back as 7. The flag writers
// store only "0" or "1", which keeps a written flag distinct from a missing one.
constexpr UINT kAbsent = 7;

// Item groups the full query clears before it reads: input options,
// output options, tray-installed and tray-orientation bits.
constexpr struct {
  // Both ends belong to the group, because the clearing loop runs while id <= last: the first pair
  // covers 32 items, the other three 64 each.
  WORD first, last;
} kClearedGroups[] = {{10014, 10045}, {10046, 10109}, {10290, 10353}, {10111, 10174}};

std::u16string PrinterIni(DriverContext* ctx) { return ConnectPrinterIni(ctx); }
std::u16string DriverIni(DriverContext* ctx) { return ConnectDriverIni(ctx); }
std::u16string PrinterSection(DriverContext* ctx) { return ConnectPrinterName(ctx); }

// Looks at the second character only: "C:\x.ini" passes, while "\\server\x.ini" and an empty path
// fail.
bool IsDriveLetterPath(const std::u16string& p) { return p.size() >= 2 && p[1] == u':'; }
bool IsConnection(DriverContext* ctx) { return CtxGetEnvConnection(ctx) == 1; }

// An INI value of at most kBidiModelChars characters, terminated whatever
// the file holds.
std::u16string ModelValue(const WCHAR* section, const WCHAR* key, const std::u16string& file) {
  WCHAR value[kBidiModelChars + 1] = {};
  // A missing key and an empty value both give an empty text, which callers take as "no entry".
  GetPrivateProfileStringW(section, key, u"", value, kBidiModelChars + 1, file.c_str());
  value[kBidiModelChars] = 0;
  return value;
}

const WCHAR* DriverName(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  // Without a work area the result is an empty text rather than null, since a null key would make
  // the profile read list the section's key names instead of one value.
  return wa ? wa->driverName : u"";
}

// Reads size bytes into a zeroed DWORD, so size must be at most 4. The stored length must match
// exactly: a value saved with another length counts as unread and gives 0, as does a context
// without a printer handle.
DWORD ReadPrinterBytes(DriverContext* ctx, const WCHAR* name, DWORD size, bool* ok = nullptr) {
  DWORD value = 0, type = 0, needed = 0;
  const bool read = ctx->printer &&
                    GetPrinterDataW(ctx->printer, const_cast<WCHAR*>(name), &type, reinterpret_cast<BYTE*>(&value),
                                    size, &needed) == ERROR_SUCCESS &&
                    needed == size;
  if (ok) *ok = read;
  return read ? value : 0;
}
// Stores the first size bytes of value in memory, which on Windows are its low bytes. With size 1,
// a value of 0x41 is stored as the single byte 41.
BOOL WritePrinterBytes(DriverContext* ctx, const WCHAR* name, DWORD value, DWORD size) {
  return ctx->printer && SetPrinterDataW(ctx->printer, const_cast<WCHAR*>(name), REG_BINARY,
                                         reinterpret_cast<BYTE*>(&value), size) == ERROR_SUCCESS;
}

// An unknown BidiIni path gives the same answer as a missing key, so callers need no separate test
// for it.
UINT IniRead(DriverContext* ctx, const WCHAR* key) {
  WCHAR path[kPathChars];
  if (!BidiIniPath(ctx, path)) return kAbsent;
  return GetPrivateProfileIntW(PrinterSection(ctx).c_str(), key, kAbsent, path);
}
BOOL IniWrite(DriverContext* ctx, const WCHAR* key, const std::u16string& value) {
  WCHAR path[kPathChars];
  return BidiIniPath(ctx, path) && WritePrivateProfileStringW(PrinterSection(ctx).c_str(), key, value.c_str(), path);
}
// The longest 64-bit number takes 20 characters with its sign, so the buffer holds it with its
// terminator. Digits and the sign are ASCII, so widening each character is enough.
std::u16string Decimal(long v) {
  char text[24];
  std::snprintf(text, sizeof text, "%ld", v);
  return std::u16string(text, text + std::strlen(text));
}

// The library and its table for one query.
struct Library {
  // One session with the library: call Load, then Open, then use the table. It owns the module and
  // the printer handle and must not be copied, since a second destructor would release both again.
  // The query steps take it by reference for that reason.
  HMODULE module = nullptr;
  BidiApiTable api{};
  HANDLE printer = nullptr;

  // Checks each slot the driver calls, so later code can call through the table without null
  // tests. After a failure past LoadLibraryW the module stays recorded and the destructor frees
  // it.
  bool Load() {
    module = LoadLibraryW(kBidiDllName);
    if (!module) return false;
    // Feature 11 alone picks the export. If the library lacks the chosen name, the load fails; the
    // other name is not tried.
    auto init = reinterpret_cast<BidiInitializeFn>(
        GetProcAddress(module, SysIsFeatureBuilt(11) ? kBidiInitV2Name : kBidiInitV1Name));
    return init && init(&api) && api.openPrinter && api.closePrinter && api.openRequest && api.openChannel &&
           api.getModelName && api.getData && api.getChannelData;
  }
  // Opens the printer; true when it answers ready.
  bool Open(DriverContext* ctx) {
    DWORD ready = 0;
    const std::u16string name = PrinterSection(ctx);
    HANDLE h = nullptr;
    const BOOL ok = api.openPrinter(name.c_str(), &h, &ready);
    // Kept as soon as the call succeeds, even if the device is not ready, so that the destructor
    // closes it. After a failed call the handle value is ignored.
    if (ok) printer = h;
    return ok && ready != 0;
  }
  ~Library() {
    // The printer must be closed before the module is freed, because closePrinter points into the
    // library's code.
    if (printer) api.closePrinter(printer);
    if (module) FreeLibrary(module);
  }
};

// The device's model against the driver INI's lists (model-check switch on).
bool ModelMatches(DriverContext* ctx, const std::u16string& device, const std::u16string& ours) {
  const std::u16string ini = DriverIni(ctx);
  const WCHAR* driver = DriverName(ctx);
  // Walks Models1, Models2 and so on until a section has no entry for this driver. The numbers
  // must run without a gap: with entries in Models1 and Models3 only, the walk ends at Models2 and
  // never reaches the third.
  for (int n = 1;; ++n) {
    char section[24];
    std::snprintf(section, sizeof section, "Models%d", n);
    const std::u16string sec(section, section + std::strlen(section));
    const std::u16string entry = ModelValue(sec.c_str(), driver, ini);
    // Only a missing Models1 entry falls back to comparing with the driver's own model name. If
    // Models1 had an entry that did not match, the end of the list means no match, even if the
    // device name equals ours.
    if (entry.empty()) return n == 1 ? device == ours : false;
    if (entry == device) return true;
  }
}

// An id without a record is passed over, so callers can name items the current catalogue may not
// have.
void EmptyText(DriverContext* ctx, WORD id) {
  ItemRecord* rec = nullptr;
  ItemGetById(ctx, id, &rec);
  if (rec) ItemSetString(ctx, rec, u"");
}

// Callbacks the reply readers use for steps outside their own code. The custom media reset is
// looked up in the step table at the time of the call, so a table filled later still takes effect.
const BidiReplyServices kReplyServices = {
    BidiHasBatchInstallFile,
    [](DriverContext* ctx) {
      if (CtxStepTable().resetCustomMedia) CtxStepTable().resetCustomMedia(ctx);
    },
};

// Works like a transaction on the device region of the settings: save, clear, read, and put the
// old bytes back if a required step fails. A failed query therefore does not leave the cleared
// groups behind.
int RunFullQuery(Library& lib, HANDLE request, DriverContext* ctx) {
  BYTE* region = ctx->settings + kDmTotalSize;
  // Must be taken before the clearing loop below, or the rollback would restore zeros.
  const std::vector<BYTE> saved(region, region + kDmDeviceRegionSize);
  // The readers switch on what the device reports but do not switch off what it no longer reports.
  // Without this clearing, an option removed since the last query would still show as installed.
  for (const auto& g : kClearedGroups)
    for (int id = g.first; id <= g.last; ++id) ItemSetById(ctx, static_cast<WORD>(id), 0);
  const BidiReplySource src{&lib.api, lib.printer, request, &kReplyServices};
  // The && chain fixes the order of the steps and stops at the first failure, so later data ids
  // are not requested once one has failed.
  bool ok = BidiReadTrays(src, ctx) && BidiReadOptions(src, ctx) && BidiReadMemory(src, ctx) &&
            BidiReadSystemVersion(src, ctx);
  if (ok && BidiWantsCustomMedia(ctx)) ok = BidiReadCustomMedia(src, ctx) != 0;
  if (!ok) {
    // Copies the bytes back directly instead of through the item setters, so the restore itself
    // triggers none of their side effects.
    std::memcpy(region, saved.data(), saved.size());
    return 0;
  }
  // Sent only after all required reads succeeded, when a rollback can no longer happen.
  ModBroadcast(ctx, kModEvDeviceConfigDone, nullptr);
  // The result is ignored on purpose of design: channel values are extras, and the reader returns
  // 1 even when the channel cannot be opened.
  BidiReadChannel(src, ctx);
  if (CtxStepTable().saveDeviceItems) CtxStepTable().saveDeviceItems(ctx, 1);
  return 1;
}

// Takes no snapshot and clears nothing, since it writes only the two version texts. Only the
// system version decides success; the emulation version is optional.
int RunVersionQuery(Library& lib, HANDLE request, DriverContext* ctx) {
  const BidiReplySource src{&lib.api, lib.printer, request, &kReplyServices};
  if (!BidiReadSystemVersion(src, ctx)) return 0;
  BidiReadEmulationVersion(src, ctx);
  return 1;
}

// The results as INI keys of the printer's section: one key per result
// item under its catalogue name (or "Item<id>"), numbers in decimal, texts
// as they stand.
std::u16string ResultKey(const ItemRecord* rec) {
  // Saving and loading both build their keys here, so a change makes values already stored under
  // the old keys unreadable. A record 10014 without a name uses "Item10014".
  if (rec->extra && rec->extra->name && rec->extra->name[0]) return rec->extra->name;
  const std::string name = "Item" + std::to_string(rec->id);
  return std::u16string(name.begin(), name.end());
}

// Stops at the first write that fails and returns 0; keys written before that stay in the file.
// The caller sets the valid flag only after a return of 1.
int SaveResultsTo(DriverContext* ctx, const WCHAR* file, const std::u16string& section) {
  if (!ctx->items || !CtxStepTable().isDeviceResultItem) return 0;
  for (int i = 0; i < ctx->items->count; ++i) {
    ItemRecord* rec = &ctx->items->records[i];
    if (!CtxStepTable().isDeviceResultItem(ctx, rec)) continue;
    std::u16string value;
    // A capacity above 0 marks a text item; everything else is stored as a number. The loader
    // makes the same choice, so both must change together.
    if (ItemStringCapacity(rec) > 0) {
      std::vector<WCHAR> text(ItemStringCapacity(rec) + 1, 0);
      ItemGetString(ctx, rec, text.data(), static_cast<int>(text.size()));
      value = text.data();
    } else {
      value = Decimal(static_cast<long>(ItemRead(ctx, rec)));
    }
    if (!WritePrivateProfileStringW(section.c_str(), ResultKey(rec).c_str(), value.c_str(), file)) return 0;
  }
  return 1;
}

// Items whose key is missing keep their present value. The result is 1 as soon as one key was
// found, so a partly filled section still counts as results.
int LoadResultsFrom(DriverContext* ctx, const WCHAR* file, const std::u16string& section) {
  if (!ctx->items || !CtxStepTable().isDeviceResultItem) return 0;
  int loaded = 0;
  for (int i = 0; i < ctx->items->count; ++i) {
    ItemRecord* rec = &ctx->items->records[i];
    if (!CtxStepTable().isDeviceResultItem(ctx, rec)) continue;
    const int capacity = ItemStringCapacity(rec);
    // Number items have no text capacity, so at least 34 characters are reserved for their digits.
    // A text item with capacity 40 gets 42.
    std::vector<WCHAR> text(static_cast<size_t>(capacity > 32 ? capacity : 32) + 2, 0);
    // A default no normal value would hold tells a missing key from an empty one: the missing key
    // is skipped, while an empty text is loaded and clears the item.
    const WCHAR kMissing[] = u"\x1";
    GetPrivateProfileStringW(section.c_str(), ResultKey(rec).c_str(), kMissing, text.data(),
                             static_cast<DWORD>(text.size()), file);
    text.back() = 0;
    if (text[0] == 1 && text[1] == 0) continue;
    ++loaded;
    if (capacity > 0) {
      ItemSetString(ctx, rec, text.data());
    } else {
      std::string digits;
      // Twenty characters hold the longest signed 64-bit number. Text that does not begin with a
      // number is converted to 0.
      for (const WCHAR* p = text.data(); *p && digits.size() < 20; ++p) digits.push_back(static_cast<char>(*p));
      ItemWrite(ctx, rec, static_cast<ItemValue>(std::strtoll(digits.c_str(), nullptr, 10)));
    }
  }
  return loaded > 0 ? 1 : 0;
}

}  // namespace

BOOL BidiReadPrinterIniSwitch(DriverContext* ctx, const WCHAR* key) {
  const std::u16string ini = PrinterIni(ctx);
  // A network path or an empty one turns the switch off before the file is read.
  if (!IsDriveLetterPath(ini)) return FALSE;
  const WCHAR* section = CtxStepTable().languageSection ? CtxStepTable().languageSection(ctx) : u"";
  // A missing key reads as 1 and so means on; any stored number other than 1 means off.
  return GetPrivateProfileIntW(section, key, 1, ini.c_str()) == 1;
}
BOOL BidiReadSupportFlag(DriverContext* ctx) { return BidiReadPrinterIniSwitch(ctx, u"bIsBIDISupportForZEMA"); }
BOOL BidiReadModelCheckFlag(DriverContext* ctx) {
  return BidiReadPrinterIniSwitch(ctx, u"bIsBIDISupportForZEMAModel");
}

BOOL BidiGetModelName(DriverContext* ctx, WCHAR* name) {
  const std::u16string m = ModelValue(u"Models", DriverName(ctx), DriverIni(ctx));
  // The copy fits the caller's kBidiModelChars + 1 characters because ModelValue never returns
  // more than 33. When the entry is absent, the terminator is still copied and name becomes empty.
  std::memcpy(name, m.c_str(), (m.size() + 1) * sizeof(WCHAR));
  return !m.empty();
}

BOOL BidiWantsCustomMedia(DriverContext* ctx) {
  // Asked twice in a full query, once for the request flag and once before the table is read, so
  // the answer must not change in between.
  const bool built = SysIsFeatureOn(ctx, 5) != FALSE && SysIsFeatureBuilt(11) != FALSE && SysIsFeatureBuilt(12) != FALSE;
  return built && CtxHasModelFlag(ctx, 1) ? TRUE : FALSE;
}

int BidiHasBatchInstallFile(DriverContext* ctx) {
  const std::u16string ini = PrinterIni(ctx);
  if (ctx == nullptr || ini.empty()) return 0;
  WCHAR value[8] = {};
  // Only the first character is looked at, so cutting a longer value to 7 characters does no harm.
  GetPrivateProfileStringW(PrinterSection(ctx).c_str(), u"BatchInstZst", u"", value, 8, ini.c_str());
  return value[0] != 0;
}

// The session ends when this returns. BidiRunQuery loads the library and opens the printer again
// for itself.
int BidiProbe(DriverContext* ctx) {
  Library lib;
  return lib.Load() && lib.Open(ctx) ? 1 : 0;
}

int BidiRunQuery(DWORD mode, DriverContext* ctx) {
  WCHAR ours[kBidiModelChars + 1] = {};
  // Done before the library is loaded, so a driver without a model entry costs no device access.
  if (!BidiGetModelName(ctx, ours)) return 0;
  Library lib;
  if (!lib.Load() || !lib.Open(ctx)) return 0;
  // The device's name arrives in kBidiModelChars characters, possibly
  // without a terminator: the extra character keeps one.
  WCHAR device[kBidiModelChars + 1] = {};
  if (!lib.api.getModelName(lib.printer, 0, device, kBidiModelChars)) return 0;
  device[kBidiModelChars] = 0;
  // Must come before the request is opened, so that a device of another model is not asked for its
  // data.
  if (BidiReadModelCheckFlag(ctx) && !ModelMatches(ctx, device, ours)) return 0;
  // Only the versions bit is tested, so modes 1 and 4 both run the full query. With custom media
  // wanted, its flags are 0x2011C | 0x2000000 = 0x202011C.
  const bool versions = (mode & kBidiModeVersions) != 0;
  const DWORD flags = versions ? kBidiRequestVersions
                               : kBidiRequestFull | (BidiWantsCustomMedia(ctx) ? kBidiRequestCustomMedia : 0);
  HANDLE request = nullptr;
  DWORD out = 0;
  // Clears any older error, so that a 102 seen after the call comes from this call.
  SetLastError(0);
  if (!lib.api.openRequest(lib.printer, &request, flags, &out) && GetLastError() != kBidiErrorGoesOn) return 0;
  return versions ? RunVersionQuery(lib, request, ctx) : RunFullQuery(lib, request, ctx);
}

// Runs the query and then records its outcome in the environment and in one of two stores. TRUE
// does not prove that fresh results were read: it is also returned when a terminal-server import
// already supplied them and when support is switched off.
BOOL BidiQueryDevice(DriverContext* ctx, HWND, DWORD mode) {
  if (ctx == nullptr) return FALSE;
  const bool tsBuilt = SysIsFeatureBuilt(0) != FALSE || SysIsFeatureBuilt(7) != FALSE;
  if (tsBuilt && TsImportState(ctx) == 1) return TRUE;
  if (!BidiReadSupportFlag(ctx)) {
    CtxSetEnvBidiValidOff(ctx);
    return TRUE;
  }
  BOOL result = FALSE;
  // The cheap tests come first; the query itself runs only after the probe found the device ready.
  if (SysIsBidiEnabled(ctx) && BidiProbe(ctx)) result = BidiRunQuery(mode, ctx) ? TRUE : FALSE;
  if (result) {
    BidiPrnSetFlag(ctx, 1);
    BidiPrnSetFunc(ctx, CtxGetEnvBidiFunc(ctx));
    CtxSetEnvBidiValidOn(ctx);
    // One store is meant to hold the state. BidiRestoreState looks at the BidiIni first for a
    // local printer, so when printer data can be written the section is removed, or old INI
    // entries would win over the new state. Otherwise a local printer saves its results in the
    // BidiIni; a connection saves nothing there.
    if (BidiPrnDataWritable(ctx)) {
      BidiIniClear(ctx);
    } else if (!IsConnection(ctx)) {
      BidiIniSaveResults(ctx);
    }
  } else {
    // Empties the version texts so that values from an earlier device do not look current. The
    // stored flags are left as they were.
    CtxSetEnvBidiValidOff(ctx);
    EmptyText(ctx, ItemId::zdmSystemVersion);
    EmptyText(ctx, ItemId::zdmEmulationVersion);
  }
  return result;
}

BOOL BidiQueryWithWait(DriverContext* ctx, HWND window) { return BidiQueryDevice(ctx, window, kBidiModeFull); }
BOOL BidiQueryQuiet(DriverContext* ctx) { return BidiQueryDevice(ctx, nullptr, kBidiModeQuiet); }

// Leaves the validity mark, the stored flags and the BidiIni alone; only the version texts change.
BOOL BidiQueryVersions(DriverContext* ctx, HWND) {
  if (ctx == nullptr) return FALSE;
  if (!BidiReadSupportFlag(ctx)) return TRUE;
  BOOL result = FALSE;
  if (SysIsBidiEnabled(ctx) && BidiProbe(ctx)) result = BidiRunQuery(kBidiModeVersions, ctx) ? TRUE : FALSE;
  if (!result) {
    EmptyText(ctx, ItemId::zdmSystemVersion);
    EmptyText(ctx, ItemId::zdmEmulationVersion);
  }
  return result;
}

// Only sets the validity mark from the support switch; it loads no values itself.
LONG BidiUseStoredResults(DriverContext* ctx) {
  if (BidiReadSupportFlag(ctx)) CtxSetEnvBidiValidOn(ctx);
  else CtxSetEnvBidiValidOff(ctx);
  return 1;
}

// The result starts at 0, so that is the answer when no module handles the event.
LONG BidiRunModuleQuery(DriverContext* ctx, LONG value) {
  ModEvDeviceQueryArgs args{value, 0};
  ModBroadcast(ctx, kModEvDeviceQuery, &args);
  return args.result;
}

LONG BidiQueryPending(DriverContext* ctx) {
  ModEvResultArgs args{0};
  ModBroadcast(ctx, kModEvDeviceQueryPending, &args);
  return args.result;
}

LONG BidiRestoreState(DriverContext* ctx, HWND window) {
  if (ctx == nullptr || !BidiReadSupportFlag(ctx)) return 1;
  const LONG win = static_cast<LONG>(reinterpret_cast<intptr_t>(window));
  // For a local printer an existing BidiIni flag decides alone. A stored "0" leads to a module
  // query even if the flag in printer data is set.
  if (!IsConnection(ctx) && BidiIniHasFlag(ctx))
    return BidiIniFlagIsSet(ctx) ? BidiUseStoredResults(ctx) : BidiRunModuleQuery(ctx, win);
  // Reached for connections and for printers without a BidiIni flag. Stored results are used only
  // if bit 0 is set in printer data and no module reports a pending query.
  if (!(BidiPrnGetFlag(ctx) & 1) || BidiQueryPending(ctx)) return BidiRunModuleQuery(ctx, win);
  const LONG r = BidiUseStoredResults(ctx);
  CtxSetEnvBidiFunc(ctx, BidiPrnGetFunc(ctx));
  return r;
}

// The applied flag as BidiTraysApplied reads it, without its last rule.
static int TraysAppliedFlag(DriverContext* ctx) {
  // The BidiIni value wins whenever its key exists, even when it is 0; printer data counts only
  // without that key.
  if (!IsConnection(ctx) && BidiIniHasExFlag(ctx)) return BidiIniExFlagIsSet(ctx);
  return BidiPrnExFlagIsSet(ctx);
}

BOOL BidiTraysApplied(DriverContext* ctx) {
  if (TraysAppliedFlag(ctx)) return TRUE;
  // With printer data that cannot be written, an unset flag still counts as applied, so
  // BidiApplyTrays leaves the document settings alone.
  return BidiPrnDataWritable(ctx) ? FALSE : TRUE;
}

// Does not set the applied mark itself; until BidiMarkTraysApplied is called, another call copies
// the trays again.
void BidiApplyTrays(DriverContext* ctx) {
  if (ctx == nullptr || BidiTraysApplied(ctx) || BidiHasBatchInstallFile(ctx)) return;
  const struct {
    WORD from, to;
  } moves[] = {{ItemId::zdmCoverDefTray, ItemId::zdmCoverInputTray},
               {ItemId::zdmCoverDefTray, ItemId::zdmBackCoverInputTray},
               {ItemId::zdmMPDefTray, ItemId::zdmMPInputTray},
               {ItemId::zdmReverseCoverDefTray, ItemId::zdmReverseCoverInputTray}};
  // The flag is read again before every move, so a mark set in the meantime stops the remaining
  // moves.
  for (const auto& m : moves)
    if (!TraysAppliedFlag(ctx)) ItemSetById(ctx, m.to, ItemGetById(ctx, m.from));
  // The chapter tray does not depend on that repeated check, and it is also written to the printer
  // INI so that both hold the same value.
  const LONG chapter = static_cast<LONG>(ItemGetById(ctx, ItemId::zdmChapterDefTray1));
  ItemSetById(ctx, ItemId::wdmChapterTray, chapter);
  const std::u16string ini = PrinterIni(ctx);
  if (!ini.empty())
    WritePrivateProfileStringW(PrinterSection(ctx).c_str(), u"wdmChapterTray", Decimal(chapter).c_str(), ini.c_str());
}

void BidiMarkTraysApplied(DriverContext* ctx) {
  if (ctx == nullptr) return;
  // Has to choose the store by the same test as TraysAppliedFlag, or the mark would be written
  // where it is not read.
  if (!IsConnection(ctx) && BidiIniHasExFlag(ctx)) BidiIniSetExFlag(ctx, 1);
  else BidiPrnSetExFlag(ctx, 1);
}

DWORD BidiPrnGetFlag(DriverContext* ctx) { return ReadPrinterBytes(ctx, kKeyFlag, 4); }
BOOL BidiPrnSetFlag(DriverContext* ctx, DWORD value) { return WritePrinterBytes(ctx, kKeyFlag, value, 4); }
int BidiPrnFlagIsSet(HANDLE printer, DriverContext* ctx) {
  if (ctx == nullptr) return 0;
  HANDLE own = ctx->printer;
  // The readers take the handle from the context, so the caller's handle is lent to it for one
  // read and the own handle put back. No other thread may use the context meanwhile.
  if (printer) ctx->printer = printer;
  const int set = (BidiPrnGetFlag(ctx) & 1) ? 1 : 0;
  ctx->printer = own;
  return set;
}
BYTE BidiPrnGetFunc(DriverContext* ctx) { return static_cast<BYTE>(ReadPrinterBytes(ctx, kKeyFunc, 1)); }
BOOL BidiPrnSetFunc(DriverContext* ctx, BYTE value) { return WritePrinterBytes(ctx, kKeyFunc, value, 1); }
DWORD BidiPrnGetExFlag(DriverContext* ctx) { return ReadPrinterBytes(ctx, kKeyExFlag, 4); }
BOOL BidiPrnSetExFlag(DriverContext* ctx, DWORD value) { return WritePrinterBytes(ctx, kKeyExFlag, value, 4); }
int BidiPrnExFlagIsSet(DriverContext* ctx) { return (BidiPrnGetExFlag(ctx) & 1) ? 1 : 0; }

// Tests write access by writing back the flag just read. A missing flag reads as 0 and is stored
// as 0, so the test can create the value.
int BidiPrnDataWritable(DriverContext* ctx) {
  if (ctx == nullptr || ctx->printer == nullptr) return 0;
  const DWORD value = BidiPrnGetFlag(ctx);
  return WritePrinterBytes(ctx, kKeyFlag, value, 4) ? 1 : 0;
}

BOOL BidiIniPath(DriverContext* ctx, WCHAR* path) {
  // Emptied first, so every FALSE leaves the caller with an empty path instead of leftover
  // characters.
  path[0] = 0;
  if (ctx == nullptr || !CtxStepTable().machineDataPath) return FALSE;
  CtxStepTable().machineDataPath(ctx, kBidiIniName, path);
  path[kPathChars - 1] = 0;
  return path[0] != 0;
}

// Tells only whether the key exists: with a stored "0" this gives 1, while BidiIniFlagIsSet gives
// 0.
int BidiIniHasFlag(DriverContext* ctx) { return ctx && IniRead(ctx, kKeyFlag) != kAbsent ? 1 : 0; }
int BidiIniFlagIsSet(DriverContext* ctx) {
  if (ctx == nullptr) return 0;
  const UINT v = IniRead(ctx, kKeyFlag);
  return v != kAbsent && v != 0 ? 1 : 0;
}
BOOL BidiIniSetFlag(DriverContext* ctx, int value) { return IniWrite(ctx, kKeyFlag, value ? u"1" : u"0"); }
int BidiIniLoadFunc(DriverContext* ctx) {
  const UINT v = IniRead(ctx, kKeyFunc);
  return v == kAbsent ? -1 : static_cast<int>(v & 0xFF);
}
BOOL BidiIniSetFunc(DriverContext* ctx, BYTE value) { return IniWrite(ctx, kKeyFunc, Decimal(value)); }
int BidiIniHasExFlag(DriverContext* ctx) { return IniRead(ctx, kKeyExFlag) != kAbsent ? 1 : 0; }
int BidiIniExFlagIsSet(DriverContext* ctx) {
  const UINT v = IniRead(ctx, kKeyExFlag);
  return v != kAbsent && v != 0 ? 1 : 0;
}
BOOL BidiIniSetExFlag(DriverContext* ctx, int value) { return IniWrite(ctx, kKeyExFlag, value ? u"1" : u"0"); }

int BidiIniLoadResultsFrom(DriverContext* ctx, const WCHAR* file) {
  if (ctx == nullptr || file == nullptr) return 0;
  return LoadResultsFrom(ctx, file, PrinterSection(ctx));
}

int BidiIniLoadResults(DriverContext* ctx) {
  WCHAR path[kPathChars];
  if (ctx == nullptr || !BidiIniPath(ctx, path)) return 0;
  const int loaded = LoadResultsFrom(ctx, path, PrinterSection(ctx));
  // Applied even when no result key was found. A missing BidiFunc gives -1 and leaves the
  // environment as it is.
  if (const int func = BidiIniLoadFunc(ctx); func >= 0) CtxSetEnvBidiFunc(ctx, static_cast<uint32_t>(func));
  return loaded;
}

int BidiIniSaveResults(DriverContext* ctx) {
  WCHAR path[kPathChars];
  if (ctx == nullptr || !BidiIniPath(ctx, path)) return 0;
  if (!SaveResultsTo(ctx, path, PrinterSection(ctx))) return 0;
  // Written after all results, with the valid flag first, so a failed save does not newly mark the
  // section as valid. Setting the ExFlag also makes TraysAppliedFlag report the trays as applied
  // for a local printer.
  return BidiIniSetFlag(ctx, 1) && BidiIniSetFunc(ctx, CtxGetEnvBidiFunc(ctx)) && BidiIniSetExFlag(ctx, 1);
}

int BidiIniClear(DriverContext* ctx) {
  WCHAR path[kPathChars];
  if (ctx == nullptr || !BidiIniPath(ctx, path)) return 0;
  // A null key deletes the whole section, so results and flags go together.
  return WritePrivateProfileStringW(PrinterSection(ctx).c_str(), nullptr, nullptr, path) ? 1 : 0;
}

// Securing the BidiIni's access list is only for systems before Windows
// 2000; nothing to do here.
int BidiIniSecure(DriverContext*) { return 0; }
