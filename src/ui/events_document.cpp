// DrvDocumentEvent: the document events GDI sends around a print job, and
// the document strings sent to the graphics library at the start of every
// document.
#include <cstring>

#include "devmode/help_text_library.h"
#include "settings/build_constants.h"
#include "settings/item_ids.h"
#include "settings/item_table.h"
#include "settings/item_names.h"
#include "settings/sys_memory.h"
#include "settings/sys_printer.h"
#include "settings/sys_version.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "storage/stored_tables.h"
#include "ui/events.h"
#include "ui/events_install.h"
#include "variants/export.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/winspool.h"

using namespace uievents;

namespace {

// The records of the escape, in the order they are sent.
constexpr DocStringEntry kDocStringKeys[kDocStringCount] = {
    {731, 15000, {}},
    {733, 15001, {}},
    {735, 15002, {}},
};

// Stored print methods that take no job-control authentication at the
// start of a document: job merge (5) and overlay (7).
constexpr WCHAR kPrnMethodMerge = u'5';
constexpr WCHAR kPrnMethodOverlay = u'7';

size_t Length(const WCHAR* s) {
  size_t n = 0;
  while (s && s[n]) ++n;
  return n;
}

// The printer's information blocks for one entry, freed when it ends.
struct PrinterInfo {
  explicit PrinterInfo(HANDLE printer)
      : info(reinterpret_cast<PRINTER_INFO_2W*>(SysGetPrinter(printer, 2))),
        driver(reinterpret_cast<DRIVER_INFO_3W*>(SysGetPrinterDriver(printer, 3))) {}
  ~PrinterInfo() {
    SysFree(info);
    SysFree(driver);
  }
  PrinterInfo(const PrinterInfo&) = delete;
  PrinterInfo& operator=(const PrinterInfo&) = delete;
  PRINTER_INFO_2W* info;
  DRIVER_INFO_3W* driver;
};

// The printer's machine INI and its section (the printer name, normalised
// for a connection on Vista and later); false when either is missing. Only
// the printer's own information is fetched: the section needs no driver's.
bool MachineIniSection(HANDLE printer, WCHAR* ini, WCHAR* section) {
  PRINTER_INFO_2W* info = reinterpret_cast<PRINTER_INFO_2W*>(SysGetPrinter(printer, 2));
  bool found = info && info->pPrinterName && PathGetPrinterIniFor(ini, 0, 0, printer) && ini[0];
  if (found && SysIsVistaOrLater() && SysIsConnectionInfo(info)) {
    found = PrnCopyNameFromInfo(printer, section, kNameChars, info) && section[0];
  } else if (found) {
    const size_t n = Length(info->pPrinterName);
    found = n < static_cast<size_t>(kNameChars);
    if (found) memcpy(section, info->pPrinterName, (n + 1) * sizeof(WCHAR));
  }
  SysFree(info);
  return found;
}

// The two stored answers that take a document's authentication away, read
// from the printer's machine INI section.
int MethodIsMergeOrOverlay(const WCHAR* ini, const WCHAR* section) {
  const ItemStaticRecord* item = ItemFindStaticById(ItemId::zdmPrnMethod);
  const WCHAR* storageKey = item ? ItemStaticStorageKey(*item) : nullptr;
  if (!storageKey || !storageKey[0]) return 0;
  WCHAR value[16] = {};
  IniGetString(section, storageKey, u"", value, 16, ini);
  return value[0] == kPrnMethodMerge || value[0] == kPrnMethodOverlay ? 1 : 0;
}

int ApiUseFlag(const WCHAR* ini, const WCHAR* section) {
  return static_cast<int>(IniGetInt(section, u"APIUseFlag", 0, ini));
}

// The frame's per-user check around the STARTPAGE and STARTDOC work: the
// printer's information, then the first-use check, whose answer the
// document events do not look at.
void RunUserCheck(HANDLE printer) {
  PrinterInfo pi(printer);
  UpgradeCheckUserSetup(printer, 1, pi.info, pi.driver);
}

}  // namespace

void UiFillDocStrings(HANDLE printer, DocStringEntry* records) {
  memset(records, 0, (kDocStringCount + 1) * sizeof(DocStringEntry));
  for (size_t i = 0; i < kDocStringCount; ++i) {
    records[i].key = kDocStringKeys[i].key;
    records[i].stringId = kDocStringKeys[i].stringId;
  }
  // No library: every text stays empty.
  HMODULE lib = HelpTextLibraryLoad(printer);
  if (!lib) return;
  for (size_t i = 0; i < kDocStringCount; ++i) {
    LoadStringW(reinterpret_cast<HINSTANCE>(lib), records[i].stringId, records[i].text,
                static_cast<int>(kDocStringTextChars));
    records[i].text[kDocStringTextChars - 1] = 0;
  }
  FreeLibrary(lib);
}

void UiSendDocStrings(HANDLE printer, HDC hdc) {
  // Each document fills its own records: two documents starting at once in
  // one process do not share them.
  DocStringEntry records[kDocStringCount + 1];
  static_assert(sizeof(records) == kDocStringsEscapeBytes);
  UiFillDocStrings(printer, records);
  // GDI's escape call, from the GDI of this process.
  HMODULE gdi = LoadLibraryW(u"gdi32.dll");
  if (!gdi) return;
  if (auto extEscape = reinterpret_cast<PFN_ExtEscape>(GetProcAddress(gdi, "ExtEscape"))) {
    extEscape(hdc, kDocStringsEscape, static_cast<int>(sizeof(records)), reinterpret_cast<LPCSTR>(records), 0,
              nullptr);
  }
  FreeLibrary(gdi);
}

int UiWantsAuthAtStartDoc(HANDLE printer) {
  if ((kBuildFlags & 0x2) == 0 || !SysIsJobControlOn() || !SysIsFeatureOn(nullptr, 0)) return 0;
  // Both answers come from one section of one INI, found once.
  WCHAR ini[kNameChars] = {}, section[kNameChars] = {};
  if (MachineIniSection(printer, ini, section) &&
      (MethodIsMergeOrOverlay(ini, section) == 1 || ApiUseFlag(ini, section) != 0))
    return 0;
  DWORD mode = 0;
  return PrnGetAuthenticationMode(printer, &mode) && mode != 0 ? 1 : 0;
}

ZEMA_EXPORT INT DrvDocumentEvent(HANDLE printer, HDC hdc, int iEsc, ULONG, PVOID, ULONG, PVOID) {
  switch (iEsc & 0xFFFF) {
    case kDocEventCreateDcPre:
    case kDocEventCreateDcPost:
    case kDocEventStartDocPost:
      return kDocEventSuccess;
    case kDocEventStartPage:
      RunUserCheck(printer);
      return kDocEventSuccess;
    case kDocEventStartDoc:
      RunUserCheck(printer);
      UiSendDocStrings(printer, hdc);
      if (UiWantsAuthAtStartDoc(printer)) JcAuthAtStartDoc(printer);
      return kDocEventSuccess;
    default:
      return kDocEventUnsupported;
  }
}
