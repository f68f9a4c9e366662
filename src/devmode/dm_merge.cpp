// Devmode merge (dm_merge.h). The target is always the context's own
// devmode, so item writes and direct field writes meet in the same bytes;
// the input is a work copy of 1236 bytes made here, so nothing past the
// caller's devmode is ever read after the copy-in.
#include "devmode/dm_merge.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "connect/connect.h"
#include "datafile/image_format.h"
#include "datafile/image_query.h"
#include "rules/image_query_ctx.h"
#include "rules/paper_query.h"
#include "settings/build_constants.h"
#include "settings/context_services.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/dm_convert.h"
#include "devmode/dm_defaults.h"
#include "rules/dm_repair.h"
#include "settings/env_flags.h"
#include "settings/geo.h"
#include "settings/item_predicates.h"
#include "devmode/geometry.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/lookup_tables.h"
#include "settings/modules.h"
#include "settings/res_text.h"
#include "settings/snapshots.h"
#include "settings/sys_printer.h"
#include "storage/data_dirs.h"
#include "storage/item_storage.h"
#include "storage/store_access.h"
#include "storage/stored_tables.h"
#include "storage/upgrade_steps.h"
#include "storage/user_lists.h"
#include "win/winspool.h"

namespace {

constexpr WORD kCmdRefreshAll = 124;
// Output paper "same as the source".
constexpr LONG kOutPaperSameAsSource = 1024;
// Job-control values pulled when a sheet prompts.
constexpr DWORD kJcPromptMask = 14495;
// Private version this build writes.
constexpr DWORD kBuildPrivVersion = kDmPrivVersion;

// Environment bytes an incoming devmode may not change.
constexpr EnvFlag kProtectedEnv[] = {
    EnvFlag::kUserDefault,  EnvFlag::kOsLevel,          EnvFlag::kDefaultZstOk,
    EnvFlag::kAdminUserCode, EnvFlag::kBidiValid,       EnvFlag::kReadOnly,
    EnvFlag::kConnection,   EnvFlag::kPrinterDefaults,  EnvFlag::kTerminalServer,
    EnvFlag::kAdmin,        EnvFlag::kBidiFunc,
};

// Bits of the word at 576 and 896 that the build's data file decides.
constexpr uint16_t kQualityTextBitmapBit = 1u << 13;
constexpr uint32_t kHidden2CustomBit = 1u << 7;

struct FreeDeleter {
  void operator()(BYTE* p) const { SysFree(p); }
};
using Block = std::unique_ptr<BYTE, FreeDeleter>;

Block AllocDevmode() { return Block(static_cast<BYTE*>(SysAllocZeroed(kDmTotalSize))); }

LONG Get(DriverContext* ctx, WORD id) { return static_cast<LONG>(ItemGetById(ctx, id)); }
void Set(DriverContext* ctx, WORD id, LONG v) { ItemSetById(ctx, id, v); }
bool HasFeature(DriverContext* ctx, WORD id) { return ImgGetUiRecord(id, ctx) != 0; }

DWORD Fields(const BYTE* dm) { return DmLoadU32(dm, kDmOffFields); }
void SetBits(BYTE* dm, DWORD bits) { DmStoreU32(dm, kDmOffFields, Fields(dm) | bits); }
void ClearBits(BYTE* dm, DWORD bits) { DmStoreU32(dm, kDmOffFields, Fields(dm) & ~bits); }
LONG Short(const BYTE* dm, uint32_t off) { return DmLoadI16(dm, off); }
void PutShort(BYTE* dm, uint32_t off, LONG v) { DmStoreU16(dm, off, static_cast<uint16_t>(v)); }
LONG Long(const BYTE* dm, uint32_t off) { return static_cast<LONG>(DmLoadU32(dm, off)); }
void PutLong(BYTE* dm, uint32_t off, LONG v) { DmStoreU32(dm, off, static_cast<uint32_t>(v)); }

// Resets an item to its data-file default when it has a feature, else
// writes the build value.
void ResetOr(DriverContext* ctx, WORD id, LONG buildValue) {
  if (HasFeature(ctx, id)) {
    DmResetItem(ctx, ItemFindById(ctx, id));
  } else {
    Set(ctx, id, buildValue);
  }
}

// ---------------------------------------------------------------------------
// Validity of an input value: the data file first, then the field's
// built-in rule when the item has no key or no feature.

bool InList(WORD id, LONG v) { return ItemIsValidValue(id, v) != FALSE; }

bool BuiltInRule(WORD id, LONG v) {
  switch (id) {
    case ItemId::dmOrientation: return v == 1 || v == 2;
    case ItemId::dmPaperSize: return false;
    case ItemId::dmDefaultSource: return (v >= 1 && v <= 15) || InList(id, v);
    case ItemId::dmPrintQuality: return InList(id, v);
    case ItemId::dmColor: return v == 1 || v == 2;
    case ItemId::dmDuplex: return v >= 1 && v <= 3;
    case ItemId::dmTTOption: return v >= 1 && v <= 4;
    case ItemId::dmICMMethod: return (v >= 1 && v <= 4) || InList(id, v);
    case ItemId::dmICMIntent: return v == 1 || v == 2 || InList(id, v);
    case ItemId::dmMediaType: return (v >= 1 && v <= 3) || InList(id, v);
    case ItemId::dmDitherType: return (v >= 1 && v <= 4) || v == 10 || InList(id, v);
    default: return false;
  }
}

bool FieldValid(DriverContext* ctx, WORD id, LONG v) {
  const int r = DmCheckItemValue(id, v, ctx);
  if (r == 1) return true;
  if (r == 0) {
    // Orientation: a value the data file rejects still counts when the
    // item's value map lists it.
    return id == ItemId::dmOrientation && ItemIsValueListed(ctx, ItemFindById(ctx, id), v);
  }
  return BuiltInRule(id, v);
}

// Numeric feature range of an item, or the build's range.
void RangeOf(DriverContext* ctx, WORD id, LONG lo, LONG hi, LONG* minimum, LONG* maximum) {
  *minimum = lo;
  *maximum = hi;
  const DWORD ui = ImgGetUiRecord(id, ctx);
  if (ui == 0) return;
  const UiRecord rec = ImgRec<UiRecord>(ctx->image, ui);
  if ((rec.type & kUiKindMask) != kUiNumeric || rec.options == 0) return;
  const NumericBlock nb = ImgRec<NumericBlock>(ctx->image, rec.options);
  *minimum = nb.minimum;
  *maximum = nb.maximum;
}

// ---------------------------------------------------------------------------
// Paper.

// Tenths of a millimetre to 1200-dpi dots and back (rounded up).
LONG Mm10ToDots(LONG v) { return static_cast<LONG>(GeoMm10ToDots(static_cast<DWORD>(v), kGeoDotsPerInch)); }

// Sets dmPaperLength/Width from a paper's own dimensions (tenths of a mm).
void PaperDimsFromDataFile(BYTE* target, DriverContext* ctx) {
  SIZE size{};
  if (!ImgGetPaperDims(ctx, &size, 0)) return;
  PutShort(target, kDmOffPaperWidth, size.cx);
  PutShort(target, kDmOffPaperLength, size.cy);
}

// The form name of the input replaces the target's, at most 31 characters
// and always terminated: an application's name need not be.
void CopyFormName(BYTE* target, const BYTE* input) {
  const auto* name = reinterpret_cast<const WCHAR*>(input + kDmOffFormName);
  size_t n = DmFieldTextLength(name, kDmFormNameChars * sizeof(WCHAR));
  if (n > kDmFormNameChars - 1) n = kDmFormNameChars - 1;
  std::memset(target + kDmOffFormName, 0, kDmFormNameChars * sizeof(WCHAR));
  std::memcpy(target + kDmOffFormName, input + kDmOffFormName, n * sizeof(WCHAR));
}

bool FormNameEmpty(const BYTE* dm) { return DmLoadU16(dm, kDmOffFormName) == 0; }

void MergePaper(BYTE* target, const BYTE* input, DriverContext* ctx, DWORD f) {
  const LONG inPaper = Short(input, kDmOffPaperSize);
  const LONG inLength = Short(input, kDmOffPaperLength);
  const LONG inWidth = Short(input, kDmOffPaperWidth);
  const bool shortOver = Get(ctx, ItemId::zdmFuncSelectFreeShortOver) == 1;
  if (inPaper == 256) f = (f | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~DWORD{DM_PAPERSIZE};
  if (shortOver) f = (f & ~DWORD{DM_PAPERLENGTH | DM_PAPERWIDTH}) | DM_PAPERSIZE;
  constexpr DWORD kCustom = DM_PAPERLENGTH | DM_PAPERWIDTH;
  if ((f & kCustom) == kCustom && inLength > 0 && inWidth > 0 && !(f & DM_PAPERSIZE)) {
    PutShort(target, kDmOffPaperSize, inPaper);
    PutShort(target, kDmOffPaperLength, inLength);
    PutShort(target, kDmOffPaperWidth, inWidth);
    SetBits(target, kCustom);
    if (Get(ctx, ItemId::zdmHidden2Func24) != 0) {
      SetBits(target, DM_PAPERSIZE);
    } else {
      ClearBits(target, DM_PAPERSIZE);
    }
    ModBroadcast(ctx, kModEvPaperToItems, target);
    Set(ctx, ItemId::zdmPaperFreeSizeLength, Mm10ToDots(inLength));
    Set(ctx, ItemId::zdmPaperFreeSizeWidth, Mm10ToDots(inWidth));
    return;
  }
  if (f & DM_PAPERSIZE) {
    if (GeoIsUserPaperCode(inPaper, ctx) || GeoIsCustomOrFreeSize(inPaper)) {
      PutShort(target, kDmOffPaperSize, inPaper);
      if (shortOver) {
        ClearBits(target, kCustom);
      } else {
        SIZE size{};
        if (ImgGetUserPaperSize(ctx, inPaper, FALSE, &size)) {
          PutShort(target, kDmOffPaperWidth, size.cx);
          PutShort(target, kDmOffPaperLength, size.cy);
        }
        SetBits(target, kCustom);
      }
    } else if (DmCheckItemValue(ItemId::dmPaperSize, inPaper, ctx) == 1) {
      PutShort(target, kDmOffPaperSize, inPaper);
      ClearBits(target, kCustom);
      if (!shortOver) PaperDimsFromDataFile(target, ctx);
    } else {
      ResetOr(ctx, ItemId::dmPaperSize, 9);
      ClearBits(target, kCustom);
    }
    SetBits(target, DM_PAPERSIZE);
    return;
  }
  if (f & DM_ORIENTATION) {
    const LONG paper = Short(target, kDmOffPaperSize);
    if ((Fields(target) & DM_PAPERSIZE) && !GeoIsUserPaperCode(paper, ctx) && !GeoIsCustomOrFreeSize(paper))
      PaperDimsFromDataFile(target, ctx);
    return;
  }
  if (f & DM_FORMNAME) {
    if (FormNameEmpty(input)) {
      std::memset(target + kDmOffFormName, 0, kDmFormNameChars * sizeof(WCHAR));
      ClearBits(target, DM_FORMNAME);
    } else if (!FormNameEmpty(target)) {
      CopyFormName(target, input);
      SetBits(target, DM_FORMNAME);
    } else {
      ClearBits(target, DM_FORMNAME);
    }
  }
}

// ---------------------------------------------------------------------------
// Quality sets.

// Section flags of a quality-set file: the quality-relevant items, and for
// the user's set that the merge reloads only those of the user region.
constexpr DWORD kQualitySetFlags = 0x10;
constexpr DWORD kUserQualitySetFlags = 0x1010;
// A list entry's name is read up to this many characters (the item keeps
// what fits).
constexpr DWORD kListNameChars = 1025;

// Reads key "QualityList<index>" plus suffix from the printer's section of
// the per-printer INI; empty when the key or the INI is missing.
void ReadQualityKey(DriverContext* ctx, LONG index, const char* suffix, WCHAR* out, DWORD outChars) {
  out[0] = 0;
  const WCHAR* ini = PathGetPrinterIni(ctx);
  if (ini == nullptr || ini[0] == 0) return;
  WCHAR key[40];
  char narrow[40];
  std::snprintf(narrow, sizeof narrow, "QualityList%ld%s", static_cast<long>(index), suffix);
  size_t i = 0;
  for (; narrow[i] != 0; ++i) key[i] = static_cast<WCHAR>(narrow[i]);
  key[i] = 0;
  WCHAR section[kNameChars];
  IniGetString(StorePrinterSection(ctx, section), key, u"", out, outChars, ini);
}

// Loads the settings file of quality set index with the given section
// flags; nothing when its key is empty.
void LoadQualityList(DriverContext* ctx, LONG index, DWORD sectionFlags) {
  WCHAR path[kPathChars];
  ReadQualityKey(ctx, index, "", path, kPathChars);
  if (path[0] != 0) CtxStepTable().loadSettingsFile(ctx, path, sectionFlags);
}

// The name of quality set index into item 927.
void LoadQualityName(DriverContext* ctx, LONG index) {
  WCHAR name[kListNameChars];
  ReadQualityKey(ctx, index, "Name", name, kListNameChars);
  ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmUserSetName), name);
}

bool UserMacroSelected(DriverContext* ctx) {
  const LONG macro = Get(ctx, ItemId::zdmUserPrintMacro);
  return Get(ctx, ItemId::zdmUseUserMacro) == 1 && ((macro >= 32 && macro <= 39) || macro == 160);
}

DWORD StoredFlags(DriverContext* ctx) {
  const WorkArea* wa = CtxWork(ctx);
  return wa ? wa->mergeFlags : 0;
}

// ---------------------------------------------------------------------------
// Private part.

// Class of the work devmode's private part: 0 take it, 1 step it up from an
// older version of this model, 2 replace it by the context's own. A private
// part of another size contributes nothing, whatever its version says: a
// header that lies about its size would otherwise stay in the context.
int PrivateClass(const BYTE* work) {
  if (DmPrivateIsCurrent(work)) return 0;
  if (!DmPrivateIsSameLayout(work)) return 2;
  return UpgradeCompareVersions(DmGetPrivVersion(work), kBuildPrivVersion);
}

// Steps the work devmode up on the context itself, then puts the context's
// devmode back from saved, a block of the devmode's size that the caller
// allocated before anything changed.
void ConvertOlderPrivate(DriverContext* ctx, BYTE* work, BYTE* saved) {
  BYTE* target = ctx->settings;
  std::memcpy(saved, target, kDmTotalSize);
  std::memcpy(target, work, kDmTotalSize);
  UpgradeConvertDevmode(work, ctx);
  std::memcpy(work, target, kDmTotalSize);
  std::memcpy(target, saved, kDmTotalSize);
}

// Build feature switches and feature bits the merge consults.
constexpr uint16_t kFeatureSettingsLock = 2;
constexpr uint16_t kFeatureToolbar = 3;
constexpr uint16_t kFeatureUiControl = 4;
constexpr unsigned kFeatureBitToolbar = 8;
constexpr unsigned kFeatureBitUiControl = 10;
// N-up post kinds the toolbar plug-in prints itself.
constexpr LONG kNupKindBookletA = 10;
constexpr LONG kNupKindBookletB = 11;

// The toolbar plug-in's answers are kept in the WorkArea; when it is both
// listed and installed it takes over the tint block and the functions it
// replaces, else the tint block is off.
void ApplyToolbarPlugin(DriverContext* ctx, const BYTE* target) {
  const LONG listed = PluginTbuiListed(ctx) ? 1 : 0;
  const LONG found = PluginFindTbuiPath(ctx, nullptr) ? 1 : 0;
  if (WorkArea* wa = CtxWork(ctx)) {
    wa->tbuiListed = listed;
    wa->tbuiFound = found;
  }
  if (!listed || !found) {
    Set(ctx, ItemId::zdmFunc2SelectTintBlockUI, 0);
    return;
  }
  Set(ctx, ItemId::zdmFunc2SelectTintBlockUI, 1);
  Set(ctx, ItemId::zdmFuncSelectCopyProtect, 1);
  Set(ctx, ItemId::zdmFuncSelectWaterMark, 0);
  Set(ctx, ItemId::zdmFuncSelectTonerSave, 0);
  const LONG kind = Get(ctx, ItemId::zdmNUPPOSTKind);
  if (kind == kNupKindBookletA || kind == kNupKindBookletB) {
    Set(ctx, ItemId::zdmFuncSelectNup, 0);
    Set(ctx, ItemId::zdmNUPPOSTKind, 1);
    Set(ctx, ItemId::zdmNUPType, DmLoadI16(target, kDmOffOrientation) == DMORIENT_PORTRAIT ? 1 : 3);
  }
}

// Values of the target the input may not change.
struct Protected {
  uint8_t env[std::size(kProtectedEnv)];
  uint8_t lockPrnMethod;
  uint32_t frontFunc;
  uint32_t supportFunc2;
};

Protected SaveProtected(const BYTE* target) {
  Protected p{};
  for (size_t i = 0; i < std::size(kProtectedEnv); ++i) p.env[i] = DmGetEnvFlag(target, kProtectedEnv[i]);
  p.lockPrnMethod = DmGetLockPrnMethod(target);
  p.frontFunc = DmGetFrontFunc(target);
  p.supportFunc2 = DmGetSupportFunc2Select(target);
  return p;
}

void RestoreProtected(BYTE* target, const Protected& p, DriverContext* ctx, DWORD flags) {
  for (size_t i = 0; i < std::size(kProtectedEnv); ++i) DmSetEnvFlag(target, kProtectedEnv[i], p.env[i]);
  if (SysIsFeatureOn(ctx, kFeatureSettingsLock) && ItemIsPrintTypeLocked(ctx) &&
      Get(ctx, ItemId::zdmFunc2SelectPreviewFlag) == 0 && !(flags & kMergeKeepLockMethod)) {
    DmSetLockPrnMethod(target, p.lockPrnMethod);
  }
  DmSetFrontFunc(target, p.frontFunc);
  if (flags & kMergeKeepNotify) {
    const uint32_t now = DmGetSupportFunc2Select(target);
    DmStoreU32(target, kDmOffSupportFunc2, (now & ~3u) | (p.supportFunc2 & 3u));
  }
}

// Asks the modules for a value of the resolution item (38: dpi, 152: a
// resolution id) in place of a rejected one. The job-type module answers
// with the item's data-file default; when no module gives a value the item
// takes, the sender falls back to that same default (600 dpi, or nothing
// for a resolution id, without a feature), so a rejected value never
// reaches the page.
LONG AskModulesForResolution(DriverContext* ctx, BYTE* target, ItemRecord* item, LONG value) {
  ModEvItemMergeValueArgs args{target, item, value};
  ModBroadcast(ctx, kModEvItemMergeValue, &args);
  const WORD id = item->id;
  const int r = DmCheckItemValue(id, args.value, ctx);
  if (r == 1) return args.value;
  if (r == 0) return ItemShownToStored(ctx, item, ImgGetDefaultValue(id, ctx));
  if (id == ItemId::zdmDstResolutionW) return InList(ItemId::dmPrintQuality, args.value) ? args.value : 600;
  return args.value;
}

}  // namespace

// ---------------------------------------------------------------------------

void DmNotifyModulesApplied(DriverContext* ctx) { ModBroadcast(ctx, kModEvRefreshData, nullptr); }

void DmApplyUserQualitySet(DriverContext* ctx) {
  if (ctx == nullptr || !UserMacroSelected(ctx)) return;
  const LONG index = Get(ctx, ItemId::zdmUserPrintMacro) - 32;
  LoadQualityList(ctx, index, kUserQualitySetFlags);
  // The caller's mode 0x80000 also asks for the set's name.
  if (StoredFlags(ctx) & kMergeKeepDisabled) LoadQualityName(ctx, index);
}

void DmMergePrintQuality(BYTE* target, const BYTE* input, DriverContext* ctx) {
  const LONG in = Short(input, kDmOffPrintQuality);
  // The print quality itself: a negative (named) quality takes the default.
  if (in >= -4 && in <= -1) {
    ResetOr(ctx, ItemId::dmPrintQuality, 600);
  } else if (FieldValid(ctx, ItemId::dmPrintQuality, in)) {
    PutShort(target, kDmOffPrintQuality, in);
  } else if (ItemRecord* res = ItemFindById(ctx, ItemId::zdmDstResolutionW)) {
    Set(ctx, ItemId::dmPrintQuality, AskModulesForResolution(ctx, target, res, in));
  } else {
    Set(ctx, ItemId::dmPrintQuality, 600);
  }
  // The resolution item and its candidate: a numeric resolution feature
  // takes a resolution id that the item accepts, the other kind the dpi.
  const LONG quality = Short(target, kDmOffPrintQuality);
  WORD resItem = ItemId::zdmDstResolutionW;
  LONG candidate = quality;
  if ((ImgGetUiType(ItemId::zdmDstResolutionW, ctx) & kUiKindMask) == kUiNumeric) {
    resItem = ItemId::zdmDstResolutionBoth;
    const auto current = static_cast<WORD>(Get(ctx, ItemId::zdmDstResolutionBoth));
    const ResolutionEntry* entry = DmFindResolution(current);
    if (Get(ctx, ItemId::zdmUseUserMacro) == 1 && entry && entry->xDpi == quality) {
      candidate = current;
    } else {
      const auto x = static_cast<WORD>(quality);
      WORD id = quality > 0 && quality <= 0xFFFF ? DmResolutionIdOfXDpi(x) : 0;
      while (id != 0 && DmCheckItemValue(ItemId::zdmDstResolutionBoth, id, ctx) == 0)
        id = DmResolutionNextIdOfXDpi(x, id);
      candidate = id != 0 ? id : quality;
    }
  }
  // A candidate the resolution item rejects goes to the modules.
  ItemRecord* resRec = ItemFindById(ctx, resItem);
  if (resRec && DmCheckItemValue(resItem, candidate, ctx) == 0) {
    const LONG answer = AskModulesForResolution(ctx, target, resRec, candidate);
    if (resItem == ItemId::zdmDstResolutionBoth) {
      const ResolutionEntry* entry =
          answer > 0 && answer <= 0xFFFF ? DmFindResolution(static_cast<WORD>(answer)) : nullptr;
      if (entry) Set(ctx, ItemId::dmPrintQuality, entry->xDpi);
    } else {
      Set(ctx, ItemId::dmPrintQuality, answer);
    }
  }
  // A user print macro decides the resolution through its quality set.
  const DWORD stored = StoredFlags(ctx);
  if (UserMacroSelected(ctx) && (stored & kMergeDocProps) && (stored & kMergePrompt)) {
    const LONG remembered = Short(target, kDmOffPrintQuality);
    CtxPushSnapshot(ctx);
    // The whole quality set, as applying it from the list does: the
    // resolution is not a user-region item.
    const LONG index = Get(ctx, ItemId::zdmUserPrintMacro) - 32;
    LoadQualityList(ctx, index, kQualitySetFlags);
    LoadQualityName(ctx, index);
    const LONG resolution = Get(ctx, ItemId::zdmDstResolutionW);
    CtxPopSnapshot(ctx, 1);
    if (resolution != remembered) Set(ctx, ItemId::dmPrintQuality, resolution);
  }
  // A resolution the paper limits.
  if (!(stored & kMergeSettingsFile)) {
    const LONG limited = GeoJudgeLimitedResolution(ctx, 0);
    if (limited != 0) Set(ctx, ItemId::dmPrintQuality, limited);
  }
  SetBits(target, DM_PRINTQUALITY);
}

void DmMergePublicFields(BYTE* target, const BYTE* input, DriverContext* ctx) {
  if (target == nullptr || input == nullptr || ctx == nullptr) return;
  const DWORD f = Fields(input);
  // Raw copy of every named field; the checks below overwrite what is
  // not acceptable.
  struct Raw {
    DWORD bit;
    uint32_t off;
    int width;
  };
  constexpr Raw kRaw[] = {
      {DM_ORIENTATION, kDmOffOrientation, 2}, {DM_PAPERSIZE, kDmOffPaperSize, 2},
      {DM_PAPERLENGTH, kDmOffPaperLength, 2}, {DM_PAPERWIDTH, kDmOffPaperWidth, 2},
      {DM_SCALE, kDmOffScale, 2},             {DM_COPIES, kDmOffCopies, 2},
      {DM_DEFAULTSOURCE, kDmOffDefaultSource, 2}, {DM_PRINTQUALITY, kDmOffPrintQuality, 2},
      {DM_COLOR, kDmOffColor, 2},             {DM_DUPLEX, kDmOffDuplex, 2},
      {DM_YRESOLUTION, kDmOffYResolution, 2}, {DM_TTOPTION, kDmOffTTOption, 2},
      {DM_COLLATE, kDmOffCollate, 2},         {DM_ICMMETHOD, kDmOffICMMethod, 4},
      {DM_ICMINTENT, kDmOffICMIntent, 4},     {DM_MEDIATYPE, kDmOffMediaType, 4},
      {DM_DITHERTYPE, kDmOffDitherType, 4},
  };
  for (const Raw& r : kRaw)
    if (f & r.bit) std::memcpy(target + r.off, input + r.off, r.width);
  // Default source.
  if (!FieldValid(ctx, ItemId::dmDefaultSource, Short(target, kDmOffDefaultSource)))
    ResetOr(ctx, ItemId::dmDefaultSource, 7);
  SetBits(target, DM_DEFAULTSOURCE);
  // Orientation.
  if (!FieldValid(ctx, ItemId::dmOrientation, Short(target, kDmOffOrientation))) ResetOr(ctx, ItemId::dmOrientation, 1);
  SetBits(target, DM_ORIENTATION);
  // Paper, custom size or form name.
  MergePaper(target, input, ctx, f);
  // Scale: never advertised.
  LONG lo = 0, hi = 0;
  RangeOf(ctx, ItemId::dmScale, 1, 1000, &lo, &hi);
  const LONG scale = Short(target, kDmOffScale);
  if (scale < lo || scale > hi) PutShort(target, kDmOffScale, 100);
  ClearBits(target, DM_SCALE);
  // Copies.
  RangeOf(ctx, ItemId::dmCopies, 1, 999, &lo, &hi);
  const LONG copies = Short(target, kDmOffCopies);
  if (copies < lo || copies > hi) PutShort(target, kDmOffCopies, 1);
  SetBits(target, DM_COPIES);
  // Media type.
  if (!FieldValid(ctx, ItemId::dmMediaType, Long(target, kDmOffMediaType))) PutLong(target, kDmOffMediaType, 1);
  // Print quality, and the Y resolution follows it.
  DmMergePrintQuality(target, input, ctx);
  PutShort(target, kDmOffYResolution, Short(target, kDmOffPrintQuality));
  SetBits(target, DM_YRESOLUTION);
  // Duplex and colour.
  if (!FieldValid(ctx, ItemId::dmDuplex, Short(target, kDmOffDuplex))) PutShort(target, kDmOffDuplex, 1);
  SetBits(target, DM_DUPLEX);
  if (!FieldValid(ctx, ItemId::dmColor, Short(target, kDmOffColor))) PutShort(target, kDmOffColor, 1);
  SetBits(target, DM_COLOR);
  // TrueType option.
  if (FieldValid(ctx, ItemId::dmTTOption, Short(target, kDmOffTTOption))) {
    SetBits(target, DM_TTOPTION);
  } else {
    PutShort(target, kDmOffTTOption, 3);
  }
  // Collate: only where the device can sort.
  ClearBits(target, DM_COLLATE);
  PutShort(target, kDmOffCollate, 0);
  if (DmCollateAvailable(ctx)) {
    SetBits(target, DM_COLLATE);
    const bool on = (f & DM_COLLATE) ? Short(input, kDmOffCollate) == 1 : Get(ctx, ItemId::zdmFuncSelectSort) != 0;
    PutShort(target, kDmOffCollate, on ? 1 : 0);
  }
  // Colour management and dithering.
  struct Tail {
    WORD item;
    uint32_t off;
    DWORD bit;
  };
  constexpr Tail kTail[] = {{ItemId::dmICMMethod, kDmOffICMMethod, DM_ICMMETHOD},
                            {ItemId::dmICMIntent, kDmOffICMIntent, DM_ICMINTENT},
                            {ItemId::dmDitherType, kDmOffDitherType, DM_DITHERTYPE}};
  for (const Tail& t : kTail) {
    if (FieldValid(ctx, t.item, Long(target, t.off))) {
      SetBits(target, t.bit);
    } else {
      PutLong(target, t.off, 1);
    }
  }
}

namespace {

// Duplex binding classes: A = long-edge on portrait, B = short-edge.
bool InClassA(LONG t) { return t == 1 || t == 17 || t == 20; }
bool InClassB(LONG t) { return t == 2 || t == 3 || t == 18 || t == 19 || t == 21 || t == 22; }

LONG MapToClass(LONG t, bool classA) {
  if (classA) {
    if (t == 18 || t == 19) return 17;
    if (t == 21 || t == 22) return 20;
    return 1;
  }
  if (t == 17) return 19;
  if (t == 20) return 22;
  return 3;
}

void ApplyDuplex(const BYTE* target, DriverContext* ctx) {
  const LONG duplex = Short(target, kDmOffDuplex);
  if (duplex != 2 && duplex != 3) {
    if (Get(ctx, ItemId::wdmCustomFunc0) == 0) Set(ctx, ItemId::zdmFuncSelectDuplex, 0);
    return;
  }
  const bool landscape = Short(target, kDmOffOrientation) == 2;
  const bool wantA = (duplex == 2 && landscape) || (duplex == 3 && !landscape);
  if (Get(ctx, ItemId::zdmFuncSelectDuplex) != 0) {
    const LONG type = Get(ctx, ItemId::zdmDuplexType);
    if (wantA ? !InClassA(type) : !InClassB(type)) Set(ctx, ItemId::zdmDuplexType, MapToClass(type, wantA));
  } else {
    Set(ctx, ItemId::zdmFuncSelectDuplex, 1);
    Set(ctx, ItemId::zdmDuplexType, wantA ? 1 : 3);
  }
}

bool CompleteCustomSize(const BYTE* dm) {
  const DWORD f = Fields(dm);
  return (f & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH) && !(f & DM_PAPERSIZE) &&
         Short(dm, kDmOffPaperLength) > 0 && Short(dm, kDmOffPaperWidth) > 0;
}

}  // namespace

void DmApplyPublicFields(BYTE* target, const BYTE* input, DriverContext* ctx) {
  if (target == nullptr || input == nullptr || ctx == nullptr) return;
  // The input's fields count with the paper bits the public-field merge
  // read into them: paper 256 is a custom size, and while item 85 is 1 a
  // paper request is a paper size. An input that names paper 256 under
  // DM_PAPERSIZE alone has its custom size taken, and must move the page
  // like one that names the length and width.
  DWORD in = Fields(input);
  if (Short(input, kDmOffPaperSize) == 256) in |= DM_PAPERLENGTH | DM_PAPERWIDTH;
  if (Get(ctx, ItemId::zdmFuncSelectFreeShortOver) == 1) in |= DM_PAPERSIZE;
  const DWORD s = Fields(target) & in;
  // Duplex and media type into their items.
  if (s & DM_DUPLEX) ApplyDuplex(target, ctx);
  if (s & DM_MEDIATYPE) Set(ctx, ItemId::zdmMediaType, static_cast<LONG>(DmLoadU16(target, kDmOffMediaType)));
  // The user lists and the modules follow the new values.
  ListReloadCurrentStamp(ctx);
  DmApplyUserQualitySet(ctx);
  ModBroadcast(ctx, kModEvSettingsChanged, nullptr);
  DmNotifyModulesApplied(ctx);
  ModSendCommand(ctx, kCmdRefreshAll);
  // The resolution items follow dmPrintQuality (a settings file brings its
  // own).
  if (!(StoredFlags(ctx) & kMergeSettingsFile)) GeoSyncResolutionItems(target, ctx);
  // The source page: a complete custom size, else the paper code, else an
  // orientation change recomputes the page that is there.
  constexpr DWORD kCustom = DM_PAPERLENGTH | DM_PAPERWIDTH;
  const LONG paper = Short(target, kDmOffPaperSize);
  if ((s & kCustom) == kCustom && Short(target, kDmOffPaperLength) > 0 && Short(target, kDmOffPaperWidth) > 0 &&
      (!(Fields(target) & DM_PAPERSIZE) || !(Fields(input) & DM_PAPERSIZE))) {
    GeoSetCustomPaperDots(target, ctx);
  } else if (s & DM_PAPERSIZE) {
    GeoSetPaperDots(paper, ItemId::dmPaperSize, ctx, target);
  } else if (s & DM_ORIENTATION) {
    if (CompleteCustomSize(target)) {
      GeoSetCustomPaperDots(target, ctx);
    } else if (Fields(target) & DM_PAPERSIZE) {
      GeoSetPaperDots(paper, ItemId::dmPaperSize, ctx, target);
    }
  }
  // The output page and the environment flags.
  GeoSetOutputPaperDots(Get(ctx, ItemId::zdmOutPaperSize), ItemId::zdmOutPaperSize, ctx, target);
  DmSetEnvFlag(target, EnvFlag::kUiModeChange, Get(ctx, ItemId::zdmUIModeChange) != 0 ? 1 : 0);
  DmSetEnvFlag(target, EnvFlag::kBidiEnabled, SysIsBidiEnabled(ctx) ? 1 : 0);
  DmSetEnvFlag(target, EnvFlag::kConnection, SysIsConnection(ctx) ? 1 : 0);
  // A devmode without the model code text gets this model's.
  WCHAR other[4] = {};
  ItemGetString(ctx, ItemFindById(ctx, ItemId::zdmOther), other, 4);
  if (other[0] == 0) ItemSetModelCode(ctx);
  // The sheets start afresh, and the repair pass settles what the merge
  // left inconsistent.
  Set(ctx, ItemId::wdmUIStart, 0);
  DmRunRepairPass(target, ctx, kDmPassMerge);
}

BOOL DmMergeInput(DriverContext* ctx, const BYTE* input, DWORD flags) {
  // Nothing to merge unless a devmode is handed in or document properties
  // are asked for.
  if (!(flags & (kMergeInBuffer | kMergeDocProps))) return TRUE;
  if (ctx == nullptr || ctx->settings == nullptr) return FALSE;
  WorkArea* wa = CtxWork(ctx);
  if (wa) wa->mergeFlags = flags;
  // The graphics library's merge leaves the common block, the companion
  // flags and the job-control pull to the interface library and DrvStartDoc.
  const bool graphics = wa && (wa->kind & kCtxKindGraphics);
  // The work copy and the classification of its private part. Both blocks
  // the merge needs, the work
  // copy and for an older private part the copy of the target that its
  // conversion restores, are allocated before any setting changes: a merge
  // that fails leaves the context's settings as they were. Neither the copy
  // nor the classification reads the prompt item written next.
  BYTE* target = ctx->settings;
  Block work = AllocDevmode();
  if (!work) return FALSE;
  std::memcpy(work.get(), target, kDmTotalSize);
  int privateClass = 0;
  Block older;
  if (input != nullptr) {
    DmCopyInDevmode(input, work.get());
    privateClass = PrivateClass(work.get());
    if (privateClass == 1 && !(older = AllocDevmode())) return FALSE;
  }
  // The prompt item records whether the caller prompts.
  if (!(flags & kMergeSettingsFile)) Set(ctx, ItemId::wdmCtrlWorkPrompt, (flags & kMergePrompt) ? 1 : 0);
  // The private part: taken, stepped up from an older version, or replaced
  // by the context's own.
  if (input != nullptr) {
    switch (privateClass) {
      case 0:
        break;
      case 1:
        ConvertOlderPrivate(ctx, work.get(), older.get());
        break;
      default:
        std::memcpy(work.get() + kDmPublicSize, target + kDmPublicSize, kDmPrivateSize);
        break;
    }
  }
  // The common settings block of the input into the items.
  if (!graphics) CtxStepTable().applyCommonBlock(ctx, work.get());
  if (wa && (wa->mergeFlags & kMergeFromCommon)) flags |= kMergeFromCommon;
  // The private part goes into the context, except the values the input
  // may not change.
  const Protected saved = SaveProtected(target);
  std::memcpy(target + kDmPublicSize, work.get() + kDmPublicSize, kDmPrivateSize);
  RestoreProtected(target, saved, ctx, flags);
  // Capability bits the data file decides, whatever the input said.
  uint16_t quality = DmGetQualityFunc(target);
  quality = ImgGetDefaultValue(ItemId::zdmQualityFuncTextBitmapSupport, ctx) != 0 ? quality | kQualityTextBitmapBit
                                                                   : quality & ~kQualityTextBitmapBit;
  DmSetQualityFunc(target, quality);
  if (ImgGetDefaultValue(ItemId::wdmCustomFunc1, ctx) != 0)
    DmSetHidden2Func(target, DmGetHidden2Func(target) | kHidden2CustomBit);
  // An image-form job prints at the source size on the source paper.
  if ((flags & kMergeImageForm) && Get(ctx, ItemId::wdmImageFormJob) != 0) {
    Set(ctx, ItemId::zdmFuncSelectScale, 0);
    Set(ctx, ItemId::zdmOutPaperSize, kOutPaperSameAsSource);
    Set(ctx, ItemId::zdmExtOutput2A4Fit, 0);
  }
  // The toolbar plug-in takes over the tint block, copy guard, watermark,
  // toner save and the booklet N-up kinds when it is listed for the printer
  // and installed; otherwise the tint block is off.
  if (SysIsFeatureBuilt(kFeatureBitToolbar) && SysIsFeatureOn(ctx, kFeatureToolbar) && (flags & kMergeToolbarMask))
    ApplyToolbarPlugin(ctx, target);
  // The administrator's locks.
  const bool interactive = (flags & kMergeInteractiveMask) != 0;
  if (SysIsFeatureOn(ctx, kFeatureSettingsLock) && interactive) {
    StoreLoadAdminLocks(ctx->printer, ctx);
    if (SysIsConnection(ctx)) {
      ModBroadcast(ctx, kModEvLockQualitySets, nullptr);
      ModBroadcast(ctx, kModEvLockPresets, nullptr);
    }
  }
  // The public fields.
  DmMergePublicFields(target, work.get(), ctx);
  // The companion flags, and the job-control settings when prompting.
  if (!graphics) {
    DmSetEnvFlag(target, EnvFlag::kKaveloInstalled, RegIsCompanionInstalled(2) ? 1 : 0);
    DmSetEnvFlag(target, EnvFlag::kPreviewInstalled, RegIsCompanionInstalled(8) ? 1 : 0);
    if (flags & kMergePrompt) JcPullSettings(ctx, kJcPromptMask);
  }
  // An interactive merge reloads the stored items of the devmode region.
  if (interactive && !(flags & kMergeSettingsFile))
    StoreLoadItems(ctx->printer, ctx, ItemRegion::kDevmode, kStoreModeNormal);
  // The UI-control plug-ins say which functions they take over.
  if (SysIsFeatureBuilt(kFeatureBitUiControl) && SysIsFeatureOn(ctx, kFeatureUiControl) &&
      (flags & kMergeUiControlMask))
    PluginQueryUiControls(ctx);
  // The merged public fields into the items and the page geometry.
  DmApplyPublicFields(target, work.get(), ctx);
  ModBroadcast(ctx, kModEvDevmodeApplied, &flags);
  Set(ctx, ItemId::wdmUIStart, 0);
  // For the callers of the Transact mask (capability queries among them)
  // the data file's Transact rules bring every item in line.
  if (flags & kMergeTransactMask) DmApplyAllTransacts(ctx);
  // The public fields and the pages follow the items: in full after a
  // common-block resync or a prompt, else only the output page.
  const DWORD stored = StoredFlags(ctx);
  if (stored & (kMergeFromCommon | kMergePrompt)) {
    DmSyncPublicFromItems(target, ctx, 2);
  } else {
    const LONG paper = Short(target, kDmOffPaperSize);
    if (GeoIsUserPaperCode(paper, ctx)) {
      SIZE size{};
      ImgGetUserPaperSize(ctx, paper, FALSE, &size);
    }
    GeoSetOutputPaperDots(Get(ctx, ItemId::zdmOutPaperSize), ItemId::zdmOutPaperSize, ctx, target);
  }
  return TRUE;
}
