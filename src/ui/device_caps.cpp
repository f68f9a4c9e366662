// Device capabilities (DrvDeviceCapabilities) and the print query
// (DevQueryPrintEx). Constant answers need no context; answers that depend
// on the printer's settings and rules come from a capability context, which
// the cache keeps for the next question of a burst; a few read printer data
// or the printer's default devmode.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "devmode/caps_lists.h"
#include "devmode/caps_values.h"
#include "devmode/dm_defaults.h"
#include "devmode/dm_merge.h"
#include "settings/build_constants.h"
#include "settings/context_services.h"
#include "settings/context_steps.h"
#include "settings/env_flags.h"
#include "settings/item_ids.h"
#include "settings/item_values.h"
#include "settings/lookup_tables.h"
#include "settings/res_strings.h"
#include "settings/res_text.h"
#include "settings/sys_memory.h"
#include "settings/sys_printer.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "storage/stored_tables.h"
#include "ui/ui_entry.h"
#include "win/kernel.h"

namespace {

// Answers a spooler's capability question by sending it down one of three paths: a fixed number, a
// reading of printer data or the default devmode, or a full driver context. The context path opens
// a frame, builds and accepts a context, merges the caller's devmode into it, and only then reads
// the answer. Release follows in reverse order, and the last error is carried across it. The print
// query takes the same frame and context steps, but afterwards matches the devmode to a spooler
// form and writes that form back into the caller's devmode.
constexpr DWORD kCapsError = static_cast<DWORD>(-1);
constexpr DWORD kCapsMergeFlags = 0x1000008;
constexpr DWORD kQueryMergeFlags = 0x8000008;
constexpr int kTrays = 32;
constexpr int kMediaNameChars = 64;
constexpr int kPersonalityChars = 32;
// Lock bits of "zdmLock000InfoBit" read here.
constexpr BYTE kLockNup = 0x08;
// This bit overrides kLockNup: lock bits 0x08 restrict N-up, while 0x18 leaves the whole table on
// offer.
constexpr BYTE kLockNupReleased = 0x10;
constexpr BYTE kLockDuplexUnit = 0x20;
// Settings-lock feature number.
constexpr uint16_t kFeatureSettingsLock = 2;
// DC_TRUETYPE answers.
constexpr DWORD kTrueTypeBitmap = 1;
constexpr DWORD kTrueTypeBitmapSubdev = 5;
// Constant answers of the template.
constexpr DWORD kSpecVersion = 0x401;
constexpr DWORD kDriverVersion = 0x400;
constexpr DWORD kCopiesMax = 999;
constexpr DWORD kPrintRateUnitPpm = 1;
// Form sizes within this many thousandths of a millimetre match.
constexpr LONG kFormTolerance = 1000;

// The printer's default devmode when it is a whole devmode of this
// driver's layout (the spooler's block then holds all 1,236 bytes): copied
// into out. A foreign, older-sized or missing devmode gives false.
bool CopyPrinterDevmode(HANDLE printer, BYTE* out) {
  BYTE* info = SysGetPrinter(printer, 2);
  const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(info);
  const BYTE* dm = p2 ? reinterpret_cast<const BYTE*>(p2->pDevMode) : nullptr;
  // The order of the tests matters. Both sizes are confirmed before DmPrivateIsSameLayout looks at
  // the private part, so a short or foreign devmode is turned away on its public header alone.
  bool ok = dm != nullptr && DmLoadU16(dm, kDmOffSize) == kDmPublicSize &&
            DmLoadU16(dm, kDmOffDriverExtra) == kDmPrivateSize && DmPrivateIsSameLayout(dm);
  // pDevMode points into the block held by info, so the copy has to be made before SysFree.
  if (ok) std::memcpy(out, dm, kDmTotalSize);
  SysFree(info);
  return ok;
}

// Copies bytes instead of storing through a DWORD pointer, so the caller's buffer needs no
// alignment. Index 2 lands at byte offset 8. The buffer's length is not known here, so the caller
// must have sized it from an earlier count.
void PutDword(void* out, LONG index, DWORD v) {
  std::memcpy(static_cast<BYTE*>(out) + static_cast<size_t>(index) * sizeof v, &v, sizeof v);
}

// The answers of one capability context, after the frame made it.
DWORD AnswerWithContext(DriverContext* ctx, WORD cap, void* out) {
  switch (cap) {
    case DC_FIELDS: {
      const DWORD fields = DmLoadU32(ctx->settings, kDmOffFields);
      return fields;
    }
    case DC_PAPERS: return static_cast<DWORD>(CapsGetPapers(ctx, out));
    case DC_PAPERSIZE: return static_cast<DWORD>(CapsGetPaperSizes(ctx, out));
    case DC_BINS: return static_cast<DWORD>(CapsGetBins(ctx, out));
    case DC_BINNAMES: return static_cast<DWORD>(CapsGetBinNames(ctx, out, kCapsBinNameChars));
    case DC_ENUMRESOLUTIONS: return static_cast<DWORD>(CapsEnumResolutions(ctx, out));
    case DC_TRUETYPE:
      // Only bit 0 of the item decides: a value of 3 gives kTrueTypeBitmapSubdev, a value of 2
      // gives kTrueTypeBitmap.
      return (ItemGetById(ctx, ItemId::zdmFrontFunc) & 1) ? kTrueTypeBitmapSubdev : kTrueTypeBitmap;
    case DC_PAPERNAMES: return static_cast<DWORD>(CapsGetPaperNames(ctx, out, kCapsPaperNameChars));
    case DC_COLLATE: return CapsHasCollate(ctx) ? 1 : 0;
    case DC_MEDIAREADY: return static_cast<DWORD>(UiCapsMediaReady(ctx, out));
    case DC_STAPLE: return CapsHasAvailableValue(ctx, ItemId::zdmStapleType) ? 1 : 0;
    default: return kCapsError;  // DC_BINADJUST, DC_EMF_COMPLIANT, DC_DATATYPE_PRODUCED
  }
}

// The context answers: frame, context, merge, answer, release into the
// capability table of the cache.
DWORD UiCapsWithContext(HANDLE printer, WORD cap, void* out, const DEVMODEW* devmode) {
  // DC_TRUETYPE and DC_DATATYPE_PRODUCED never merge the devmode, so an unreadable one does not
  // fail them. This exception must stay in step with the merge condition further down.
  if (devmode != nullptr && cap != DC_TRUETYPE && cap != DC_DATATYPE_PRODUCED && !UiDevmodeIsReadable(devmode)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return kCapsError;
  }
  UiFrame frame;
  UiFrameBegin(printer, &frame);
  DWORD answer = kCapsError;
  DriverContext* ctx = nullptr;
  bool usable = false;
  // A renamed printer skips the user setup check, because the left side of the test already
  // decides. For any other printer the check must answer 1, or no context is made and the answer
  // stays kCapsError.
  if (frame.printerInfo != nullptr &&
      (SysIsPrinterRenamed(printer, frame.printerInfo) ||
       UiCheckUserSetup(printer, 0, frame.printerInfo, frame.driverInfo) == 1)) {
    ctx = CtxCreateWithInfo(printer, printer, 0, kCtxKindCaps, frame.printerInfo, frame.driverInfo);
    usable = UiAcceptContext(ctx);
    // UiAcceptContext has already destroyed a context it refuses, so the pointer is cleared to
    // keep the release below from touching it again.
    if (!usable) ctx = nullptr;  // destroyed
  }
  if (usable) {
    const bool merge = cap != DC_TRUETYPE && cap != DC_DATATYPE_PRODUCED;
    if (!merge || DmMergeInput(ctx, reinterpret_cast<const BYTE*>(devmode), kCapsMergeFlags)) {
      answer = AnswerWithContext(ctx, cap, out);
    }
  }
  // The release and the end of the frame may change the last error, so it is taken here, right
  // after the answer, and put back once both are done.
  const DWORD err = GetLastError();
  CtxReleaseEx(ctx, kReleaseParkCaps);
  UiFrameEnd(&frame);
  SetLastError(err);
  return answer;
}

}  // namespace

// Gives 1 when a duplex unit is present, 0 when not, and -1 when the printer data cannot be read
// or is not exactly four bytes long. A stored zero is not final: with the settings lock feature
// on, the kLockDuplexUnit bit still turns the answer into 1.
LONG UiCapsDuplex(HANDLE printer) {
  DWORD value = 0, type = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"Duplex"), &type, reinterpret_cast<BYTE*>(&value),
                      sizeof value, &needed) != ERROR_SUCCESS ||
      needed != sizeof value) {
    return -1;
  }
  if (value != 0) return 1;
  BYTE lock = 0;
  if (SysIsFeatureOn(nullptr, kFeatureSettingsLock) &&
      PrnGetLockInfoBits(printer, &lock, ItemId::zdmLock000InfoBitDefault) && (lock & kLockDuplexUnit)) {
    return 1;
  }
  return 0;
}

// Looks up the key "PPM" in the driver's ini file, in the section named after the driver. A
// missing driver name, ini path or key all give 0, so 0 means the rate is unknown.
LONG UiCapsPrintRate(HANDLE printer) {
  WCHAR driverName[kPathChars] = {};
  WCHAR driverIni[kNameChars] = {};
  if (PrnGetDriverNameFor(printer, driverName) == nullptr) return 0;
  if (PathGetDriverIniFor(printer, driverIni) == nullptr) return 0;
  return static_cast<LONG>(IniGetInt(driverName, u"PPM", 0, driverIni));
}

// Works in two passes: first it collects the distinct papers of the trays, then it writes one
// fixed 64-character name for each. The count comes from the first pass alone, so a call without
// an output gives the same number as the call that fills the buffer.
LONG UiCapsMediaReady(DriverContext* ctx, void* out) {
  struct Paper {
    LONG id;
    LONG shown;
  };
  Paper papers[kTrays];
  int count = 0;
  for (int n = 0; n < kTrays; ++n) {
    const LONG present = static_cast<LONG>(ItemGetById(ctx, static_cast<WORD>(ItemId::zdmTrayField0 + n)));
    // Tray items are reached by adding the tray index to the first id, so the ids of both groups
    // must stay consecutive for all kTrays entries.
    const WORD paperItem = static_cast<WORD>(ItemId::zdmTray1Paper + n);
    const LONG paper = static_cast<LONG>(ItemGetById(ctx, paperItem));
    // Only the low words count, so a value of 0x10000 is treated as zero and the tray is left out.
    if ((present & 0xFFFF) == 0 || (paper & 0xFFFF) == 0) continue;
    const LONG id = paper & 0xFFFF;
    bool seen = false;
    // Two trays holding the same paper give one entry, and the shown value comes from the first of
    // them. With papers 9, 9 and 11 in three present trays, the count is 2.
    for (int i = 0; i < count && !seen; ++i) seen = papers[i].id == id;
    if (seen) continue;
    papers[count++] = Paper{id, ItemGetShownById(ctx, paperItem)};
  }
  if (out == nullptr) return count;
  bool freeSizesLoaded = false;
  WCHAR text[kMediaNameChars + 1];
  for (int i = 0; i < count; ++i) {
    BYTE* slot = static_cast<BYTE*>(out) + static_cast<size_t>(i) * kMediaNameChars * sizeof(WCHAR);
    std::memset(slot, 0, kMediaNameChars * sizeof(WCHAR));
    text[0] = 0;
    if (GeoIsFreeSizePaper(papers[i].id)) {
      // The free sizes are loaded on the first free-size paper and at most once per call, so a
      // printer with only standard papers loaded skips the work.
      if (!freeSizesLoaded) {
        for (int n = 0; n < kFreeSizeSlots; ++n) CtxStepTable().loadFreeSize(ctx, n);
        freeSizesLoaded = true;
      }
      const int index = GeoGetUserPaperIndex(papers[i].id, ctx);
      // An index outside the slots leaves the text empty. The entry still takes up its zeroed
      // slot, which keeps the names written equal to the count returned.
      if (index >= 0 && index < kFreeSizeSlots) {
        const FreeSizeRecord& fs = ctx->work->freeSizes[index];
        ResAnsiFieldToWide(text, kMediaNameChars + 1, fs.defaultName, sizeof fs.defaultName);
      }
    } else {
      ResLoadString(ctx, static_cast<UINT>(papers[i].shown), text, kMediaNameChars + 1, 1);
    }
    text[kMediaNameChars] = 0;
    // A name of 64 characters or more fills the slot completely and leaves no terminator, so a
    // reader must stop at the slot's width. Shorter names end in the zeros set above.
    std::memcpy(slot, text, std::min<size_t>(ResWideLength(text), kMediaNameChars) * sizeof(WCHAR));
  }
  return count;
}

// Needs the printer's own default devmode as well as the lock bits; without a devmode of this
// driver's layout the answer is -1, which the caller sees as kCapsError.
LONG UiCapsColorDevice(HANDLE printer) {
  std::vector<BYTE> dm(kDmTotalSize);
  if (!CopyPrinterDevmode(printer, dm.data())) return -1;
  BYTE lock = 0;
  PrnGetLockInfoBits(printer, &lock, ItemId::zdmLock001InfoBitColor);
  return CapsIsColorDevice(lock, dm.data());
}

LONG UiCapsNup(HANDLE printer, void* out) {
  int rows = 0;
  const NupRow* table = TabGetNupTable(&rows);
  BYTE lock = 0;
  PrnGetLockInfoBits(printer, &lock, ItemId::zdmLock000InfoBitDefault);
  // All three conditions must hold. With the feature off, the lock bits have no effect and the
  // full table is offered.
  const bool locked = SysIsFeatureOn(nullptr, kFeatureSettingsLock) && (lock & kLockNup) && !(lock & kLockNupReleased);
  if (!locked) {
    if (out != nullptr)
      for (int i = 0; i < rows; ++i) PutDword(out, i, static_cast<DWORD>(table[i].pagesPerSheet));
    return rows;
  }
  // Locked: one page per sheet, and the pages of the printer's own N-up
  // kind. Without an output only the most it may write is known.
  if (out == nullptr) return 2;
  std::vector<BYTE> dm(kDmTotalSize);
  // Without a usable default devmode the printer's N-up kind is unknown, so nothing is written and
  // the count is 0.
  if (!CopyPrinterDevmode(printer, dm.data())) return 0;
  const int kind = DmGetNupPostKind(dm.data());
  LONG written = 0;
  for (int i = 0; i < rows; ++i) {
    if (table[i].kind == 0 || table[i].kind == kind) PutDword(out, written++, static_cast<DWORD>(table[i].pagesPerSheet));
  }
  return written;
}

// Returns 0 when a form matched and was written to the devmode, 1 when the devmode has a custom
// size that no form has, and 2 when there is nothing to match. Only the first source that applies
// is used: width and length, then the paper number, then the form name. The devmode is changed
// only on 0.
int UiMatchForm(HANDLE printer, DEVMODEW* devmode, FORM_INFO_1W* formOut) {
  DWORD needed = 0, returned = 0;
  // This first call has no buffer and only asks for the size; zero bytes means there are no forms
  // to read or the call failed.
  EnumFormsW(printer, 1, nullptr, 0, &needed, &returned);
  if (needed == 0) return 2;
  std::vector<BYTE> buffer(needed);
  if (!EnumFormsW(printer, 1, buffer.data(), needed, &needed, &returned) || returned == 0) return 2;
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  const DWORD fields = devmode->dmFields;
  LONG match = -1;
  if ((fields & DM_PAPERWIDTH) && (fields & DM_PAPERLENGTH) && devmode->dmPaperWidth > 0 &&
      devmode->dmPaperLength > 0) {
    // The devmode counts in tenths of a millimetre and forms in thousandths, hence the factor 100.
    // A width of 2100 becomes 210000 and matches forms from 209000 to 211000. The first form
    // within the tolerance on both sides wins, not the closest.
    const LONG w = devmode->dmPaperWidth * 100;
    const LONG l = devmode->dmPaperLength * 100;
    for (DWORD i = 0; i < returned && match < 0; ++i) {
      if (std::abs(forms[i].Size.cx - w) <= kFormTolerance && std::abs(forms[i].Size.cy - l) <= kFormTolerance)
        match = static_cast<LONG>(i);
    }
    if (match < 0) {
      if (formOut != nullptr) {
        *formOut = FORM_INFO_1W{};
        formOut->Size.cx = w;
        formOut->Size.cy = l;
        formOut->ImageableArea.right = w;
        formOut->ImageableArea.bottom = l;
        formOut->pName = nullptr;
      }
      return 1;
    }
  } else if ((fields & DM_PAPERSIZE) && devmode->dmPaperSize > 0 &&
             static_cast<DWORD>(devmode->dmPaperSize) <= returned) {
    // The paper number is taken as a position in the spooler's list, counted from 1: number 9
    // picks forms[8]. The test above keeps it within the forms returned.
    match = devmode->dmPaperSize - 1;
  } else if (fields & DM_FORMNAME) {
    // The devmode's name is read within its 32-character field.
    WCHAR name[CCHFORMNAME + 1] = {};
    std::memcpy(name, devmode->dmFormName, sizeof devmode->dmFormName);
    for (DWORD i = 0; i < returned && match < 0; ++i) {
      // The length test comes first so that the comparison stays inside the 33-character copy.
      // Including the terminator makes the match exact: "A4" does not match "A4 Small", and case
      // counts.
      if (forms[i].pName != nullptr && ResWideLength(forms[i].pName) <= CCHFORMNAME &&
          std::memcmp(forms[i].pName, name, (ResWideLength(forms[i].pName) + 1) * sizeof(WCHAR)) == 0)
        match = static_cast<LONG>(i);
    }
  }
  if (match < 0) return 2;
  const FORM_INFO_1W& form = forms[match];
  if (formOut != nullptr) {
    *formOut = form;
    formOut->pName = nullptr;  // the spooler's copy is gone once this returns
  }
  UiWriteFormToDevmode(devmode, form, match + 1);
  return 0;
}

// Division by 100 turns thousandths of a millimetre back into the devmode's tenths and drops the
// remainder, so 215950 becomes 2159. The position is counted from 1, the way UiMatchForm reads
// dmPaperSize.
void UiWriteFormToDevmode(DEVMODEW* devmode, const FORM_INFO_1W& form, LONG position) {
  devmode->dmPaperWidth = static_cast<SHORT>(form.Size.cx / 100);
  devmode->dmPaperLength = static_cast<SHORT>(form.Size.cy / 100);
  devmode->dmPaperSize = static_cast<SHORT>(position);
  devmode->dmFields |= DM_FORMNAME;
  // A longer form name is cut to the field and always terminated.
  ResWideCopy(devmode->dmFormName, CCHFORMNAME, form.pName ? form.pName : u"");
}

ZEMA_EXPORT DWORD DrvDeviceCapabilities(HANDLE hPrinter, LPWSTR pDeviceName, DWORD iDevCap, void* pvOutput,
                                        DEVMODEW* pDevMode) {
  (void)pDeviceName;
  // Only the low word names the question.
  const WORD cap = static_cast<WORD>(iDevCap & 0xFFFF);
  switch (cap) {
    // Both extents are read from the shared template context, so neither the printer handle nor
    // the caller's devmode plays a part.
    case DC_MINEXTENT:
    case DC_MAXEXTENT:
      return static_cast<DWORD>(CapsGetPaperExtent(CtxGetTemplate(), pvOutput, cap));
    case DC_DUPLEX: return static_cast<DWORD>(UiCapsDuplex(hPrinter));
    case DC_SIZE: return kDmPublicSize;
    case DC_EXTRA: return kDmTotalSize - kDmPublicSize;
    case DC_VERSION: return kSpecVersion;
    case DC_DRIVER: return kDriverVersion;
    case DC_FILEDEPENDENCIES: return 0;
    case DC_ORIENTATION: return static_cast<DWORD>(CapsGetOrientation(CtxGetTemplate()));
    case DC_COPIES: return kCopiesMax;
    case DC_MANUFACTURER:
    case DC_MODEL:
    case DC_PRINTERMEM: return kCapsError;
    case DC_PERSONALITY:
      if (pvOutput != nullptr) {
        // All 32 characters are cleared first because the name is copied without its terminator;
        // the zeros behind it end the string.
        std::memset(pvOutput, 0, kPersonalityChars * sizeof(WCHAR));
        static const WCHAR kPersonality[] = u"ZEMA";
        std::memcpy(pvOutput, kPersonality, sizeof kPersonality - sizeof(WCHAR));
      }
      return 1;
    case DC_PRINTRATE:
    case DC_PRINTRATEPPM: return static_cast<DWORD>(UiCapsPrintRate(hPrinter));
    case DC_PRINTRATEUNIT: return kPrintRateUnitPpm;
    case DC_COLORDEVICE: return static_cast<DWORD>(UiCapsColorDevice(hPrinter));
    case DC_NUP: return static_cast<DWORD>(UiCapsNup(hPrinter, pvOutput));
    // A capability answered in AnswerWithContext must also be listed here, or it falls to the
    // default and never reaches a context.
    case DC_FIELDS:
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_BINS:
    case DC_BINNAMES:
    case DC_ENUMRESOLUTIONS:
    case DC_TRUETYPE:
    case DC_PAPERNAMES:
    case DC_BINADJUST:
    case DC_EMF_COMPLIANT:
    case DC_DATATYPE_PRODUCED:
    case DC_COLLATE:
    case DC_MEDIAREADY:
    case DC_STAPLE: return UiCapsWithContext(hPrinter, cap, pvOutput, pDevMode);
    default: return kCapsError;
  }
}

// FALSE refuses the job and TRUE lets it print. A missing devmode gives TRUE, as there is nothing
// to check, while an unreadable one, a missing printer, or a failed context or merge gives FALSE.
ZEMA_EXPORT BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info) {
  if (info == nullptr) return FALSE;
  if (info->pDevMode == nullptr) return TRUE;
  if (!UiDevmodeIsReadable(info->pDevMode)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const HANDLE printer = info->hPrinter;
  UiFrame frame;
  UiFrameBegin(printer, &frame);
  if (frame.printerInfo == nullptr) {
    // A closed handle or a deleted printer: the spooler's error stands.
    UiFrameEnd(&frame);
    return FALSE;
  }
  BOOL answer = TRUE;
  // When the user setup check does not answer 1, the devmode is not examined at all and the job is
  // let through.
  if (UiCheckUserSetup(printer, 1, frame.printerInfo, frame.driverInfo) == 1) {
    DriverContext* ctx = CtxCreateWithInfo(printer, printer, 0, kCtxKindUi, frame.printerInfo, frame.driverInfo);
    if (!UiAcceptContext(ctx)) ctx = nullptr;  // destroyed
    if (ctx == nullptr || !DmMergeInput(ctx, reinterpret_cast<const BYTE*>(info->pDevMode), kQueryMergeFlags)) {
      answer = FALSE;
    } else {
      // The form is matched for what it tells the devmode; the job is never
      // refused for it.
      FORM_INFO_1W form{};
      // This runs after the merge and writes into the caller's own devmode, so the context does
      // not see the matched form's size and name.
      UiMatchForm(printer, info->pDevMode, &form);
    }
    const DWORD err = GetLastError();
    CtxRelease(ctx);
    SetLastError(err);
  }
  UiFrameEnd(&frame);
  return answer;
}
