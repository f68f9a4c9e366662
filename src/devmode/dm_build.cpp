// Building the default settings of a context (dm_build.h): the printer's
// own default devmode when it is usable, else every item's data-file
// default, the public DEVMODEW fields checked against the data file with the
// build's fallbacks, the repair pass, the page geometry and the environment
// flags. Runs once per new context, so it reads the data image directly and
// keeps to one walk of the item table.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include "datafile/image_format.h"
#include "datafile/image_query.h"
#include "rules/image_query_ctx.h"
#include "settings/build_constants.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "devmode/dm_build.h"
#include "devmode/dm_defaults.h"
#include "rules/dm_repair.h"
#include "settings/env_flags.h"
#include "settings/geo.h"
#include "settings/item_predicates.h"
#include "devmode/geometry.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_text.h"
#include "settings/res_lang.h"
#include "settings/snapshots.h"
#include "settings/sys_version.h"
#include "settings/sys_printer.h"
#include "storage/store_access.h"
#include "storage/stored_tables.h"
#include "win/winspool.h"

namespace {

constexpr LONG kPresetNoShownBase = 119; // zdmPresetNo's shown ids start after 119
// Id group 2: the font tables and their counts.
constexpr WORD kFontItemsFirst = ItemId::zdmFontTableNum;
constexpr WORD kFontItemsLast = ItemId::zdmOptionFont;
constexpr DWORD kAuthCharsetItems = 3;       // items 613 and 614
// The user region's items start at this ItemTable index (item 723).
constexpr int kUserRegionFirstIndex = 722;
constexpr unsigned kUserRegion = 3;
// Context type whose printer devmode never replaces the full defaults.
constexpr int kTypeFullDefaults = 3;
// The settings-lock feature switch.
constexpr uint16_t kSettingsLockFeature = 2;

// Build values of the public fields without a data-file feature.
constexpr WCHAR kDefaultFormName[] = u"A4";

// ---------------------------------------------------------------------------
// Public-field defaults: one row per DEVMODEW field that has a rule, in
// DEVMODEW order. The value is the field as the item defaults left it; a
// row keeps it when its rule holds and otherwise writes the fallback.

struct FieldFacts {
  bool feature;  // the data image has a UiRecord for the field's item
  WORD kind;     // that record's kind
  LONG value;
  LONG minimum;  // Numeric kinds: the feature's range
  LONG maximum;
};

bool PickOnePositive(const FieldFacts& f) { return f.kind == kUiPickOne && f.value > 0; }
bool PickOneNonZero(const FieldFacts& f) { return f.kind == kUiPickOne && f.value != 0; }
bool NumericInRange(const FieldFacts& f) {
  return f.kind == kUiNumeric && f.value >= f.minimum && f.value <= f.maximum;
}
bool HasFeature(const FieldFacts& f) { return f.feature; }
bool Orientation(const FieldFacts& f) { return f.kind == kUiPickOne && (f.value == 1 || f.value == 2); }
bool PaperCode(const FieldFacts& f) {
  return f.kind == kUiPickPage && ((f.value >= 1 && f.value <= 118) || f.value >= 256);
}
bool ScaleOk(const FieldFacts& f) { return PickOnePositive(f) || NumericInRange(f); }
bool CopiesOk(const FieldFacts& f) { return NumericInRange(f) && f.value > 0; }
bool SourceOk(const FieldFacts& f) {
  return f.kind == kUiPickSlot && ((f.value >= 1 && f.value <= 15) || f.value >= 256);
}
bool QualityOk(const FieldFacts& f) {
  if (PickOnePositive(f) || NumericInRange(f)) return true;
  return (f.kind == kUiPickOne || f.kind == kUiNumeric) && f.value >= -4 && f.value <= -1;
}
bool DuplexOk(const FieldFacts& f) {
  return (f.kind == kUiPickOne || f.kind == kUiBoolean) && f.value > 0;
}

enum class Bit : uint8_t { kUntouched, kSet, kClear };

struct FieldRow {
  WORD item;         // ItemTable entry + 1
  uint32_t offset;   // in the devmode
  uint8_t width;     // 2 or 4 bytes
  bool (*keep)(const FieldFacts&);
  LONG fallback;
  DWORD bit;         // the field's dmFields bit (0: none)
  Bit onKeep;
  Bit onFallback;
};

constexpr FieldRow kFieldRows[] = {
    {ItemId::dmSpecVersion, kDmOffSpecVersion, 2, HasFeature, kDmSpecVersion, 0,
     Bit::kUntouched, Bit::kUntouched},
    {ItemId::dmDriverVersion, kDmOffDriverVersion, 2, HasFeature, kDmDriverVersion, 0,
     Bit::kUntouched, Bit::kUntouched},
    {ItemId::dmSize, kDmOffSize, 2, HasFeature, kDmPublicSize, 0, Bit::kUntouched, Bit::kUntouched},
    {ItemId::dmDriverExtra, kDmOffDriverExtra, 2, HasFeature, kDmPrivateSize, 0,
     Bit::kUntouched, Bit::kUntouched},
    {ItemId::dmFields, kDmOffFields, 4, HasFeature, 0x7F03, 0, Bit::kUntouched, Bit::kUntouched},
    {ItemId::dmOrientation, kDmOffOrientation, 2, Orientation, 1, DM_ORIENTATION,
     Bit::kSet, Bit::kSet},
    {ItemId::dmPaperSize, kDmOffPaperSize, 2, PaperCode, 9, DM_PAPERSIZE, Bit::kSet, Bit::kSet},
    // 9 and 10 (length, width) and 17 (Y resolution), 19 (collate) and 20
    // (form name) have rules of their own below.
    {ItemId::dmScale, kDmOffScale, 2, ScaleOk, 100, DM_SCALE, Bit::kUntouched, Bit::kUntouched},
    {ItemId::dmCopies, kDmOffCopies, 2, CopiesOk, 1, DM_COPIES, Bit::kSet, Bit::kSet},
    {ItemId::dmDefaultSource, kDmOffDefaultSource, 2, SourceOk, 7, DM_DEFAULTSOURCE,
     Bit::kSet, Bit::kSet},
    {ItemId::dmPrintQuality, kDmOffPrintQuality, 2, QualityOk, 600, DM_PRINTQUALITY,
     Bit::kSet, Bit::kSet},
    {ItemId::dmColor, kDmOffColor, 2, PickOnePositive, 1, DM_COLOR, Bit::kSet, Bit::kUntouched},
    {ItemId::dmDuplex, kDmOffDuplex, 2, DuplexOk, 1, DM_DUPLEX, Bit::kSet, Bit::kSet},
    {ItemId::dmTTOption, kDmOffTTOption, 2, PickOnePositive, 3, DM_TTOPTION, Bit::kSet, Bit::kSet},
    {ItemId::dmICMMethod, kDmOffICMMethod, 4, PickOneNonZero, 1, DM_ICMMETHOD,
     Bit::kSet, Bit::kUntouched},
    {ItemId::dmICMIntent, kDmOffICMIntent, 4, PickOneNonZero, 1, DM_ICMINTENT,
     Bit::kSet, Bit::kUntouched},
    {ItemId::dmMediaType, kDmOffMediaType, 4, PickOneNonZero, 1, DM_MEDIATYPE,
     Bit::kUntouched, Bit::kUntouched},
    {ItemId::dmDitherType, kDmOffDitherType, 4, PickOneNonZero, 1, DM_DITHERTYPE,
     Bit::kSet, Bit::kUntouched},
};

LONG LoadField(const BYTE* dm, uint32_t off, int width) {
  return width == 2 ? DmLoadI16(dm, off) : static_cast<LONG>(DmLoadU32(dm, off));
}
void StoreField(BYTE* dm, uint32_t off, int width, LONG v) {
  if (width == 2) {
    DmStoreU16(dm, off, static_cast<uint16_t>(v));
  } else {
    DmStoreU32(dm, off, static_cast<uint32_t>(v));
  }
}
void ApplyBit(BYTE* dm, DWORD bit, Bit how) {
  if (bit == 0 || how == Bit::kUntouched) return;
  const DWORD fields = DmLoadU32(dm, kDmOffFields);
  DmStoreU32(dm, kDmOffFields, how == Bit::kSet ? fields | bit : fields & ~bit);
}

FieldFacts FactsOf(DriverContext* ctx, WORD item, LONG value) {
  FieldFacts f{false, 0, value, 0, 0};
  const DWORD ui = ImgGetUiRecordByItemIndex(ctx, item - 1);
  if (ui == 0) return f;
  const UiRecord rec = ImgRec<UiRecord>(ctx->image, ui);
  f.feature = true;
  f.kind = rec.type & kUiKindMask;
  if (f.kind == kUiNumeric && rec.options != 0) {
    const NumericBlock nb = ImgRec<NumericBlock>(ctx->image, rec.options);
    f.minimum = nb.minimum;
    f.maximum = nb.maximum;
  }
  return f;
}

// Runs one row; true when the field's value was kept.
bool ApplyRow(DriverContext* ctx, BYTE* dm, const FieldRow& r) {
  const FieldFacts f = FactsOf(ctx, r.item, LoadField(dm, r.offset, r.width));
  if (r.keep(f)) {
    ApplyBit(dm, r.bit, r.onKeep);
    return true;
  }
  StoreField(dm, r.offset, r.width, r.fallback);
  ApplyBit(dm, r.bit, r.onFallback);
  return false;
}

const FieldRow& RowOf(WORD item) {
  for (const FieldRow& r : kFieldRows)
    if (r.item == item) return r;
  return kFieldRows[0];
}

// Paper length (item 9) or width (item 10): a positive Numeric value is
// kept and advertised only when the other dimension is positive too.
void PaperDimension(DriverContext* ctx, BYTE* dm, WORD item, uint32_t off, uint32_t otherOff,
                    DWORD bit) {
  const FieldFacts f = FactsOf(ctx, item, DmLoadI16(dm, off));
  if (f.kind == kUiNumeric && f.value > 0) {
    ApplyBit(dm, bit, DmLoadI16(dm, otherOff) > 0 ? Bit::kSet : Bit::kClear);
    return;
  }
  if (f.kind == kUiNumeric && f.value == 0) return;
  DmStoreU16(dm, off, 0);
  ApplyBit(dm, bit, Bit::kClear);
}

void YResolution(DriverContext* ctx, BYTE* dm) {
  const FieldFacts f = FactsOf(ctx, ItemId::dmYResolution, DmLoadI16(dm, kDmOffYResolution));
  if (PickOnePositive(f) || NumericInRange(f)) {
    ApplyBit(dm, DM_YRESOLUTION, Bit::kSet);
    return;
  }
  if (FactsOf(ctx, ItemId::dmPrintQuality, 0).feature) {
    ApplyRow(ctx, dm, RowOf(14));
    DmStoreU16(dm, kDmOffYResolution, DmLoadU16(dm, kDmOffPrintQuality));
  } else {
    DmStoreU16(dm, kDmOffYResolution, 600);
  }
}

void Collate(DriverContext* ctx, BYTE* dm) {
  const bool offered = DmCollateAvailable(ctx) != 0;
  if (offered && (DmLoadU32(dm, kDmOffFields) & DM_COLLATE)) return;
  if (offered) {
    DmStoreU16(dm, kDmOffCollate, ItemGetById(ctx, ItemId::zdmFuncSelectSort) != 0 ? 1 : 0);
    ApplyBit(dm, DM_COLLATE, Bit::kSet);
  } else {
    DmStoreU16(dm, kDmOffCollate, 0);
    ApplyBit(dm, DM_COLLATE, Bit::kClear);
  }
}

void FormName(DriverContext* ctx, BYTE* dm) {
  const auto* name = reinterpret_cast<const WCHAR*>(dm + kDmOffFormName);
  if (FactsOf(ctx, ItemId::dmFormName, 0).feature && DmFieldTextLength(name, kDmFormNameChars * sizeof(WCHAR)) > 0) {
    ApplyBit(dm, DM_FORMNAME, Bit::kSet);
    return;
  }
  std::memset(dm + kDmOffFormName, 0, kDmFormNameChars * sizeof(WCHAR));
  std::memcpy(dm + kDmOffFormName, kDefaultFormName, sizeof kDefaultFormName);
  ApplyBit(dm, DM_FORMNAME, Bit::kClear);
}

void SetPublicFieldDefaults(DriverContext* ctx, BYTE* dm) {
  for (const FieldRow& r : kFieldRows) {
    if (r.item == ItemId::dmScale) {  // DEVMODEW order: length and width come before scale
      PaperDimension(ctx, dm, ItemId::dmPaperLength, kDmOffPaperLength, kDmOffPaperWidth, DM_PAPERLENGTH);
      PaperDimension(ctx, dm, ItemId::dmPaperWidth, kDmOffPaperWidth, kDmOffPaperLength, DM_PAPERWIDTH);
    }
    if (r.item == ItemId::dmICMMethod) {  // after the TrueType option: collate and form name
      Collate(ctx, dm);
      FormName(ctx, dm);
    }
    ApplyRow(ctx, dm, r);
    if (r.item == ItemId::dmDuplex) YResolution(ctx, dm);
  }
}

void SetDriverVersionItem(DriverContext* ctx) {
  const WCHAR* text = ctx->model ? ctx->model->driverVersionText : nullptr;
  if (text == nullptr) text = TabGetModelRecord()->driverVersionText;
  ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmDriverVersion), text);
}

void SetLanguageItems(DriverContext* ctx, WORD index) {
  ItemSetById(ctx, ItemId::zdmLanguageID, index);
  ItemSetById(ctx, ItemId::zdmDspLanguageID, index);
}

// An item's data-file default through the item store. A text item whose
// default is 0 has no string to load (string id 0 names none): it is
// emptied without a trip to the language library, which most items of a
// new context would otherwise each pay.
// A value item (most of the catalogue) takes its shown value straight
// into its own record, which its id finds in the context's table.
void ApplyDefault(DriverContext* ctx, ItemRecord* rec, LONG value) {
  if (!ItemTakesStringId(rec) && rec->id != 0 && ItemFindById(ctx, rec->id) == rec) {
    ItemSetShown(ctx, rec, value);
  } else if (value == 0 && ItemStringCapacity(rec) > 0) {
    ItemSetString(ctx, rec, u"");
  } else {
    ItemApplyDataValue(ctx, rec->id, value);
  }
}

// Puts a context's buffer pointer back when the build returns.
struct BorrowedSettings {
  DriverContext* ctx;
  BYTE* previous;
  ~BorrowedSettings() { ctx->settings = previous; }
};

}  // namespace

namespace {

// The data file's default of each item of the catalogue, kept for the last
// image a default build asked: the builds look up every item's record in
// the image's index (some 1,000 at each build), and an image never changes
// once loaded. The image is known by its address, its size and the
// checksum its trailer carries, so another image (a reload of a changed
// file, another model) is never answered from the kept one.
struct ImageDefaults {
  const DataImage* image;
  DWORD size;
  DWORD checksum;
  std::vector<WORD> ids;  // the item table's ids, in table order
  std::vector<LONG> values;
};

std::mutex g_defaultsMu;
std::shared_ptr<const ImageDefaults> g_defaults;
// Whether a build asked for the kept defaults before: the table is made
// at the second ask, not the first. A process that builds a single context
// (a program that asks zemaexc one thing) then reads each default straight
// from the image, as the table would, instead of filling a table it never
// reads again.
std::atomic<bool> g_defaultsAskedBefore{false};

DWORD ImageChecksum(const DataImage* image) {
  const DWORD size = ImgTotalSize(image);
  return size >= kImgTrailerSize ? ImgU32(image, size - kImgTrailerSize + kImgTrailerChecksumAt) : 0;
}

// The kept defaults of the context's image, made when missing; null
// without an image or item table, and at a process's first ask.
std::shared_ptr<const ImageDefaults> DefaultsOf(DriverContext* ctx) {
  const DataImage* image = ctx ? ctx->image : nullptr;
  if (image == nullptr || ctx->items == nullptr || ctx->items->count <= 0) return nullptr;
  const DWORD size = ImgTotalSize(image);
  const DWORD checksum = ImageChecksum(image);
  {
    std::lock_guard<std::mutex> lock(g_defaultsMu);
    if (g_defaults && g_defaults->image == image && g_defaults->size == size && g_defaults->checksum == checksum)
      return g_defaults;
  }
  if (!g_defaultsAskedBefore.exchange(true, std::memory_order_relaxed)) return nullptr;
  auto made = std::make_shared<ImageDefaults>();
  made->image = image;
  made->size = size;
  made->checksum = checksum;
  made->ids.resize(static_cast<size_t>(ctx->items->count));
  made->values.resize(made->ids.size());
  for (size_t i = 0; i < made->ids.size(); ++i) {
    made->ids[i] = ctx->items->records[i].id;
    made->values[i] = ImgGetDefaultValue(image, made->ids[i]);
  }
  std::lock_guard<std::mutex> lock(g_defaultsMu);
  g_defaults = made;
  return made;
}

// The data file's default of the item at index i of the context's table
// (record rec), from the kept defaults when they hold it.
LONG DefaultAt(const ImageDefaults* kept, DriverContext* ctx, int i, const ItemRecord* rec) {
  if (kept != nullptr && static_cast<size_t>(i) < kept->ids.size() && kept->ids[static_cast<size_t>(i)] == rec->id)
    return kept->values[static_cast<size_t>(i)];
  return ImgGetDefaultValue(rec->id, ctx);
}

// The programming interfaces' contexts: they keep a locked item's value
// when the defaults are set, and take the languages of the printer's help.
bool IsProgrammingContext(DriverContext* ctx) {
  const WorkArea* wa = CtxWork(ctx);
  return wa && (wa->kind & (kCtxKindStatusApi | kCtxKindPjlApi));
}

// The items the settings lock holds, each with its lock (asked before any
// default is applied, since the lock bits are items too).
struct LockedItem {
  WORD id;
  int (*locked)(DriverContext*);
};
constexpr LockedItem kLockedItems[] = {
    {ItemId::dmDefaultSource, ItemIsTrayLocked},         {ItemId::zdmMediaType, ItemIsMediaLocked},
    {ItemId::zdmNUPPOSTKind, ItemIsNupLocked},           {ItemId::zdmFuncSelectDuplex, ItemIsDuplexLocked},
    {ItemId::zdmLockPrnMethod, ItemIsPrintTypeLocked},   {ItemId::zdmLockDstResolutionBoth, ItemIsResolutionLocked},
    {ItemId::dmColor, ItemIsColorLocked},
};

}  // namespace

void DmSetItemDefaults(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr || ctx->items == nullptr) return;
  const bool programming = IsProgrammingContext(ctx);
  WORD keep[std::size(kLockedItems)] = {};
  bool keepsAny = false;
  if (programming && SysIsFeatureOn(ctx, kSettingsLockFeature))
    for (size_t k = 0; k < std::size(kLockedItems); ++k)
      if (kLockedItems[k].locked(ctx)) {
        keep[k] = kLockedItems[k].id;
        keepsAny = true;
      }
  DmWritePrivateHeader(ctx->settings, ctx);
  const std::shared_ptr<const ImageDefaults> kept = DefaultsOf(ctx);
  for (int i = 0; i < ctx->items->count; ++i) {
    ItemRecord* rec = &ctx->items->records[i];
    const WORD id = rec->id;
    if (id >= kFontItemsFirst && id <= kFontItemsLast) continue;
    if (keepsAny && id != 0 && std::find(std::begin(keep), std::end(keep), id) != std::end(keep)) continue;
    const LONG value = DefaultAt(kept.get(), ctx, i, rec);
    if (id == ItemId::zdmPresetNo) {
      ItemSetShown(ctx, rec, value - kPresetNoShownBase);
    } else {
      ApplyDefault(ctx, rec, value);
    }
  }
  SetLanguageItems(ctx, programming ? ResLangIndexOfHelpData(ctx) : ResLangIndexOfDriverHelp(ctx));
  WCHAR font[kDmFormNameChars] = {};
  CtxGetDefaultFontName(ctx, font, static_cast<int>(std::size(font)));
  ItemSetString(ctx, ItemFindById(ctx, ItemId::zdmHFFontName), font);
  ItemSetString(ctx, ItemFindById(ctx, ItemId::zdmCopyProtectFontName), font);
  ItemSetAuthCharsets(ctx, kAuthCharsetItems);
  ItemLoadDriverId(ctx);
  ItemSetAcpCharset(ctx, ItemId::zdmCharSet);
}

namespace {
void SetDeviceRegionDefaults(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr || ctx->items == nullptr) return;
  const std::shared_ptr<const ImageDefaults> kept = DefaultsOf(ctx);
  for (int i = 0; i < ctx->items->count; ++i) {
    ItemRecord* rec = &ctx->items->records[i];
    if (ItemDescRegion(rec->desc) != ItemRegion::kDevice) continue;
    if (rec->id >= kFontItemsFirst && rec->id <= kFontItemsLast) continue;
    ApplyDefault(ctx, rec, DefaultAt(kept.get(), ctx, i, rec));
  }
}
}  // namespace

void DmSetUserRegionDefaults(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr || ctx->items == nullptr) return;
  const std::shared_ptr<const ImageDefaults> kept = DefaultsOf(ctx);
  for (int i = kUserRegionFirstIndex; i < ctx->items->count; ++i) {
    ItemRecord* rec = &ctx->items->records[i];
    if (ItemDescRegion(rec->desc) != kUserRegion) continue;
    ApplyDefault(ctx, rec, DefaultAt(kept.get(), ctx, i, rec));
  }
  SetDriverVersionItem(ctx);
}

void DmSetEnvironmentFlags(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr) return;
  BYTE* dm = ctx->settings;
  DmSetEnvFlag(dm, EnvFlag::kUserDefault, 1);
  DmSetEnvFlag(dm, EnvFlag::kOsLevel, SysIsWin2000OrLater() ? 2 : 1);
  DmSetEnvFlag(dm, EnvFlag::kTerminalServer, SysIsTerminalServer(ctx->printer) ? 1 : 0);
  DmSetEnvFlag(dm, EnvFlag::kAdmin, SysIsAdmin(ctx) ? 1 : 0);
  DmSetEnvFlag(dm, EnvFlag::kDefaultZstOk, 1);
  DmSetEnvFlag(dm, EnvFlag::kAdminUserCode, 0);
  DmSetEnvFlag(dm, EnvFlag::kBidiValid, 0);
  DmSetEnvFlag(dm, EnvFlag::kReadOnly, 0);
  DmSetEnvFlag(dm, EnvFlag::kUiModeChange, ItemGetById(ctx, ItemId::zdmUIModeChange) != 0 ? 1 : 0);
  DmSetEnvFlag(dm, EnvFlag::kBidiEnabled, SysIsBidiEnabled(ctx) ? 1 : 0);
  DmSetEnvFlag(dm, EnvFlag::kConnection, SysIsConnection(ctx) ? 1 : 0);
  DmSetEnvFlag(dm, EnvFlag::kUserCodeFix, ItemGetById(ctx, ItemId::zdmLogCodeUse) != 0 ? 1 : 0);
  DmSetEnvFlag(dm, EnvFlag::kProviderUserCode, 0);
  // The programming interfaces do not look for the companion programs here.
  const bool programming = IsProgrammingContext(ctx);
  DmSetEnvFlag(dm, EnvFlag::kKaveloInstalled, !programming && RegIsCompanionInstalled(2) ? 1 : 0);
  DmSetEnvFlag(dm, EnvFlag::kPreviewInstalled, !programming && RegIsCompanionInstalled(8) ? 1 : 0);
  DmSetEnvFlag(dm, EnvFlag::kPrinterDefaults, 0);
  DmSetEnvFlag(dm, EnvFlag::kProviderUserCode2, 0);
}

void DmSetFullDefaults(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr) return;
  DmSetItemDefaults(ctx);
  SetDriverVersionItem(ctx);
  SetPublicFieldDefaults(ctx, ctx->settings);
  DmRunRepairPass(ctx->settings, ctx, kDmPassDefaults);
  DmSyncGeometryFromItems(ctx->settings, ctx, 1);
  CtxStepTable().writeCommonHeader(ctx);
  DmSetEnvironmentFlags(ctx);
  SetLanguageItems(ctx, ResLangIndexOfHelpData(ctx));
}

void DmTakePrinterDevmode(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr) return;
  BYTE* info = SysGetPrinter(ctx->printer, 2);
  const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(info);
  const BYTE* theirs = p2 ? reinterpret_cast<const BYTE*>(p2->pDevMode) : nullptr;
  BYTE* mine = ctx->settings;
  // Equal sizes to ours mean the spooler's block holds the whole 1236 bytes
  // that the private-part check and the copy read.
  if (theirs != nullptr) {
    const uint32_t fields[] = {kDmOffSize, kDmOffDriverExtra, kDmOffDriverVersion};
    bool same = DmLoadU16(mine, kDmOffSize) == kDmPublicSize &&
                DmLoadU16(mine, kDmOffDriverExtra) == kDmPrivateSize;
    for (uint32_t off : fields)
      same = same && DmLoadU16(theirs, off) != 0 && DmLoadU16(theirs, off) == DmLoadU16(mine, off);
    if (same && DmPrivateIsCurrent(theirs)) std::memcpy(mine, theirs, kDmTotalSize);
  }
  SysFree(info);
}

BYTE* DmBuildDefault(DriverContext* ctx, int kind) {
  if (ctx == nullptr) return nullptr;
  auto* buffer = static_cast<BYTE*>(SysAllocZeroed(kDmSettingsBufferSize));
  if (buffer == nullptr) return nullptr;
  BorrowedSettings borrow{ctx, ctx->settings};
  ctx->settings = buffer;
  // The spooler's copy is taken only at exactly this build's sizes.
  StoreLoadPrinterDevmode(ctx);
  const bool copied = DmLoadU16(buffer, kDmOffSize) == kDmPublicSize &&
                      DmLoadU16(buffer, kDmOffDriverExtra) == kDmPrivateSize;
  const bool usable = copied && DmPrivateIsSameLayout(buffer);
  if (usable && kind != kTypeFullDefaults) {
    DmWriteRegionOffsets(buffer);
    // The printer's devmode carries only the devmode bytes: the installed
    // options and printer configuration start from their defaults, as they
    // do without a devmode, and the stored items then override them.
    // Zeros would say that no tray or option is installed.
    SetDeviceRegionDefaults(ctx);
    // The graphics library keeps the user region as the stored items leave it.
    const WorkArea* wa = CtxWork(ctx);
    if (!wa || !(wa->kind & kCtxKindGraphics)) DmSetUserRegionDefaults(ctx);
    if (kind == 1) DmSyncGeometryFromItems(buffer, ctx, 1);
    return buffer;
  }
  // Nothing of a devmode that is not ours survives into the defaults.
  if (copied) std::memset(buffer, 0, kDmTotalSize);
  DmSetFullDefaults(ctx);
  DmTakePrinterDevmode(ctx);
  return buffer;
}
