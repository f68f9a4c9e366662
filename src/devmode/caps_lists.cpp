// The list builders of DrvDeviceCapabilities (caps_lists.h): papers, bins and
// resolutions from the data image's options that the rules leave enabled,
// extents from the build's custom-size limits, orientation and colour.
#include <algorithm>
#include <cstring>

#include "datafile/image_query.h"
#include "rules/rule_eval.h"
#include "settings/build_constants.h"
#include "devmode/caps_lists.h"
#include "settings/context_services.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "devmode/dm_defaults.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_names.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "settings/res_text.h"
#include "settings/res_strings.h"
#include "settings/item_table.h"
#include "storage/user_lists.h"

namespace {

constexpr LONG kPaperCustom = 256;
constexpr LONG kFreeSizeFirst = 384;
constexpr LONG kFreeSizeLast = 393;

const ModelRecord& ModelOf(DriverContext* ctx) {
  return (ctx != nullptr && ctx->model != nullptr) ? *ctx->model : *TabGetModelRecord();
}

// The option's value-name entry when it counts (item-value word 1): of
// the item's entries that share the value id the first, which the index
// of the names by item and shown id (made while the program is compiled)
// finds without a walk of the item's names.
const ValueNameEntry* CountingEntry(WORD itemId, WORD valueId) {
  const ValueNameEntry* e = ItemFindValueName(itemId, valueId);
  return e != nullptr && e->isValue == 1 ? e : nullptr;
}

// The stored value of an option: its counting entry's, else through the
// item's value map.
LONG StoredOf(DriverContext* ctx, WORD itemId, WORD valueId) {
  if (const ValueNameEntry* e = CountingEntry(itemId, valueId)) return e->stored;
  return ItemShownToStored(ctx, ItemFindById(ctx, itemId), valueId);
}

// What a visitor answers for one option.
constexpr int kVisitFail = -1;   // the whole list fails
constexpr int kVisitSkip = 0;    // nothing written
constexpr int kVisitWrote = 1;   // one entry written (or counted)

// Visits the options of the item's feature in list order. visit(option
// offset, value id, enabled, entries so far) answers one of the kVisit*
// codes; an option is enabled when the rules do not disable it (or when
// listAll is set). The number of entries written, or -1 when the feature is
// missing, of another kind or without options, when a visitor fails or when
// nothing was written.
template <typename Visit>
LONG WalkOptions(DriverContext* ctx, WORD itemId, WORD kind, bool listAll, Visit visit) {
  const DataImage* image = ctx != nullptr ? ctx->image : nullptr;
  const DWORD record = ImgLookupUiRecord(image, itemId);
  if (record == 0 || ImgGetUiType(image, itemId) != kind) return -1;
  const int options = ImgGetOptionCount(image, itemId);
  DWORD off = ImgGetOptionList(image, itemId, nullptr);
  LONG written = 0;
  for (int i = 0; i < options && off != 0; ++i) {
    const OptionNode o = ImgRec<OptionNode>(image, off);
    const bool enabled = listAll || RuleIsValueDisabled(record, o.valueId, ctx) == 0;
    const int r = visit(off, o.valueId, enabled, written);
    if (r == kVisitFail) return -1;
    if (r == kVisitWrote) ++written;
    off = o.next;
  }
  return written > 0 ? written : -1;
}

void PutU16(void* out, LONG index, LONG value) {
  if (out == nullptr) return;
  const WORD v = static_cast<WORD>(value);
  std::memcpy(static_cast<BYTE*>(out) + index * sizeof v, &v, sizeof v);
}

void PutPair(void* out, LONG index, LONG first, LONG second) {
  if (out == nullptr) return;
  const LONG v[2] = {first, second};
  std::memcpy(static_cast<BYTE*>(out) + index * sizeof v, v, sizeof v);
}

// Writes a name into slot index of step units: zero-filled, then at most
// step units of text (no terminator when the text fills the slot).
void PutName(void* out, LONG index, int step, const WCHAR* text) {
  if (out == nullptr || step <= 0) return;
  BYTE* slot = static_cast<BYTE*>(out) + static_cast<size_t>(index) * step * sizeof(WCHAR);
  std::memset(slot, 0, static_cast<size_t>(step) * sizeof(WCHAR));
  const size_t n = std::min(ResWideLength(text), static_cast<size_t>(step));
  std::memcpy(slot, text, n * sizeof(WCHAR));
}

// The resource string of a value id, at most chars units.
void LoadValueName(DriverContext* ctx, WORD valueId, WCHAR* text, int chars) {
  ResLoadString(ctx, valueId, text, chars, 0);
}

// The registered free sizes, loaded before a list shows them.
void LoadFreeSizes(DriverContext* ctx) { ListLoadFreeSizes(ctx); }

const FreeSizeRecord* FreeSizeOf(DriverContext* ctx, LONG stored) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr || stored < kFreeSizeFirst || stored > kFreeSizeLast) return nullptr;
  return &wa->freeSizes[stored - kFreeSizeFirst];
}

LONG DotsToMm10Up(LONG dots) {
  return dots > 0 ? static_cast<LONG>(GeoDotsToUnits(kGeoUnitMm10, static_cast<DWORD>(dots),
                                                     kGeoDotsPerInch))
                  : 0;
}

// Broadcasts a list event; 1 when a module asks for the disabled values too.
bool AskListAll(DriverContext* ctx, LONG event) {
  ModEvListAllArgs all{0};
  ModBroadcast(ctx, event, &all);
  return all.answer != 0;
}

}  // namespace

LONG CapsGetOptionCodes(DriverContext* ctx, void* out, WORD itemId, WORD kind, BOOL listAll) {
  return WalkOptions(ctx, itemId, kind, listAll != FALSE, [&](DWORD, WORD valueId, bool enabled, LONG at) {
    const ValueNameEntry* e = CountingEntry(itemId, valueId);
    if (e == nullptr) return kVisitFail;
    if (!enabled) return kVisitSkip;
    PutU16(out, at, e->stored);
    return kVisitWrote;
  });
}

namespace {

// A name list by resource strings (free sizes by their stored names).
LONG NameList(DriverContext* ctx, void* out, int step, WORD itemId, WORD kind, bool listAll,
              bool freeSizeNames) {
  WCHAR text[kCapsPaperNameChars + 1];
  const int chars = std::clamp(step, 0, kCapsPaperNameChars) + 1;
  return WalkOptions(ctx, itemId, kind, listAll, [&](DWORD, WORD valueId, bool enabled, LONG at) {
    if (!enabled) return kVisitSkip;
    if (out != nullptr) {
      const FreeSizeRecord* fs = freeSizeNames ? FreeSizeOf(ctx, StoredOf(ctx, itemId, valueId)) : nullptr;
      if (fs != nullptr) {
        ResAnsiFieldToWide(text, chars, fs->defaultName, sizeof fs->defaultName);
      } else {
        LoadValueName(ctx, valueId, text, chars);
      }
      PutName(out, at, step, text);
    }
    return kVisitWrote;
  });
}

// The pair of one entry of the resolution table with equal x and y dpi
// that differs from the previous such entry.
struct SquareDedup {
  bool any = false;
  LONG x = 0, y = 0;
  bool Take(LONG nx, LONG ny) {
    const bool fresh = !any || (nx != x && ny != y);
    any = true;
    x = nx;
    y = ny;
    return fresh;
  }
};

// Resolutions from item 152's resolution ids (item 38 a Numeric feature).
LONG ResolutionsById(DriverContext* ctx, void* out, bool listAll) {
  const DataImage* image = ctx->image;
  const WORD type = ImgGetUiType(image, ItemId::zdmDstResolutionBoth);
  if (type == kUiNumeric) {
    const LONG dpi = static_cast<LONG>(ItemGetById(ctx, ItemId::zdmDstResolutionW));
    PutPair(out, 0, dpi, dpi);
    return 1;
  }
  SquareDedup previous;
  return WalkOptions(ctx, ItemId::zdmDstResolutionBoth, kUiPickOne, listAll,
                     [&](DWORD, WORD valueId, bool enabled, LONG at) {
                       const ValueNameEntry* e = CountingEntry(ItemId::zdmDstResolutionBoth, valueId);
                       if (e == nullptr || e->stored <= 0 || e->stored > 0xFFFF) return kVisitFail;
                       const ResolutionEntry* r = DmFindResolution(static_cast<WORD>(e->stored));
                       if (r == nullptr) return kVisitFail;
                       if (!enabled || r->xDpi != r->yDpi) return kVisitSkip;
                       if (!previous.Take(r->xDpi, r->yDpi)) return kVisitSkip;
                       PutPair(out, at, r->xDpi, r->yDpi);
                       return kVisitWrote;
                     });
}

// A limit of the custom-size range in tenths of a millimetre, rounded
// inward like the display limits of ItemGetFreeSizeLimits, whatever the
// user's display unit.
LONG Mm10Limit(LONG dots, bool isMaximum) {
  if (dots <= 0) return 0;
  LONG c = DotsToMm10Up(dots);
  const LONG back = static_cast<LONG>(GeoUnitsToDots(kGeoUnitMm10, static_cast<DWORD>(c), kGeoDotsPerInch));
  if (isMaximum && back > dots) --c;
  if (!isMaximum && back < dots) ++c;
  return c;
}

LONG ClampMm10(LONG value, LONG minDots, LONG maxDots) {
  const LONG lo = Mm10Limit(minDots, false), hi = Mm10Limit(maxDots, true);
  if (hi <= 0 || lo > hi) return value;  // no range
  return std::clamp(value, lo, hi);
}

}  // namespace

// ---------------------------------------------------------------------------
// Papers and bins.

LONG CapsGetPapers(DriverContext* ctx, void* out, WORD itemId) {
  return CapsGetOptionCodes(ctx, out, itemId, kUiPickPage, FALSE);
}

LONG CapsGetPaperSizes(DriverContext* ctx, void* out, WORD itemId) {
  if (ctx == nullptr) return -1;
  LoadFreeSizes(ctx);
  const DataImage* image = ctx->image;
  return WalkOptions(ctx, itemId, kUiPickPage, false, [&](DWORD off, WORD valueId, bool enabled, LONG at) {
    if (!enabled) return kVisitSkip;
    if (out == nullptr) return kVisitWrote;
    const LONG stored = StoredOf(ctx, itemId, valueId);
    LONG width, length;
    if (const FreeSizeRecord* fs = FreeSizeOf(ctx, stored)) {
      width = DotsToMm10Up(fs->width);
      length = DotsToMm10Up(fs->length);
    } else if (stored == kPaperCustom) {
      // The custom size keeps its size in its own items, not in a slot of
      // the free-size table (which holds only the ten registered sizes).
      width = DotsToMm10Up(ItemGetShownById(ctx, ItemId::zdmPaperFreeSizeWidth));
      length = DotsToMm10Up(ItemGetShownById(ctx, ItemId::zdmPaperFreeSizeLength));
    } else {
      const PageOptionNode p = ImgRec<PageOptionNode>(image, off);
      width = p.width;
      length = p.length;
    }
    PutPair(out, at, width, length);
    return kVisitWrote;
  });
}

LONG CapsGetPaperNames(DriverContext* ctx, void* out, int step, WORD itemId) {
  if (ctx == nullptr) return -1;
  LoadFreeSizes(ctx);
  return NameList(ctx, out, step, itemId, kUiPickPage, false, true);
}

LONG CapsGetBins(DriverContext* ctx, void* out) {
  if (ctx == nullptr) return -1;
  return CapsGetOptionCodes(ctx, out, ItemId::dmDefaultSource, kUiPickSlot, AskListAll(ctx, kModEvBinList));
}

LONG CapsGetBinNames(DriverContext* ctx, void* out, int step) {
  if (ctx == nullptr) return -1;
  return NameList(ctx, out, step, ItemId::dmDefaultSource, kUiPickSlot, AskListAll(ctx, kModEvBinList), false);
}

// ---------------------------------------------------------------------------
// Resolutions.

LONG CapsEnumResolutions(DriverContext* ctx, void* out) {
  LONG n = -1;
  if (ctx != nullptr) {
    const bool listAll = AskListAll(ctx, kModEvResolutionList);
    const WORD type = ImgGetUiType(ctx->image, ItemId::zdmDstResolutionW);
    if (type == kUiPickOne) {
      n = WalkOptions(ctx, ItemId::zdmDstResolutionW, kUiPickOne, listAll,
                      [&](DWORD, WORD valueId, bool enabled, LONG at) {
                        const ValueNameEntry* e = CountingEntry(ItemId::zdmDstResolutionW, valueId);
                        if (e == nullptr) return kVisitFail;
                        if (!enabled) return kVisitSkip;
                        PutPair(out, at, e->stored, e->stored);
                        return kVisitWrote;
                      });
    } else if (type == kUiNumeric && ItemGetById(ctx, ItemId::zdmDstResolutionW) != 0) {
      n = ResolutionsById(ctx, out, listAll);
    }
  }
  if (n > 0) return n;
  const LONG dpi = static_cast<LONG>(ModelOf(ctx).defaultResolution);
  PutPair(out, 0, dpi, dpi);
  return 1;
}

// ---------------------------------------------------------------------------
// Extents, orientation, colour, duplex.

LONG CapsMinPaperWidth(DriverContext* ctx) { return ModelOf(ctx).customWidthMin; }
LONG CapsMinPaperLength(DriverContext* ctx) { return ModelOf(ctx).customLengthMin; }
LONG CapsMaxPaperWidth(DriverContext* ctx) { return ModelOf(ctx).customWidthMax; }
LONG CapsMaxPaperLength(DriverContext* ctx) { return ModelOf(ctx).customLengthMax; }

LONG CapsGetPaperExtent(DriverContext* ctx, void* out, int which) {
  LONG width, length;
  if (which == kCapsMinExtent) {
    width = CapsMinPaperWidth(ctx);
    length = CapsMinPaperLength(ctx);
  } else if (which == kCapsMaxExtent) {
    width = CapsMaxPaperWidth(ctx);
    length = CapsMaxPaperLength(ctx);
  } else {
    return 0;
  }
  width = ClampMm10(DotsToMm10Up(width), CapsMinPaperWidth(ctx), CapsMaxPaperWidth(ctx));
  length = ClampMm10(DotsToMm10Up(length), CapsMinPaperLength(ctx), CapsMaxPaperLength(ctx));
  // Both fit 16 bits: the build's largest custom length is under 1.3 m.
  const POINTS p{static_cast<SHORT>(width), static_cast<SHORT>(length)};
  if (out != nullptr) std::memcpy(out, &p, sizeof p);
  return static_cast<LONG>((static_cast<DWORD>(length & 0xFFFF) << 16) | static_cast<DWORD>(width & 0xFFFF));
}

LONG CapsGetOrientation(DriverContext* ctx) {
  return static_cast<LONG>(ModelOf(ctx).orientationRotation);
}

int DmByteBit(BYTE b, int n) { return n >= 0 && n < 8 ? (b >> n) & 1 : 0; }

int CapsIsColorDevice(BYTE lockBits, const BYTE* devmode) {
  if (devmode == nullptr) return 0;
  if (!DmByteBit(DmLoadU8(devmode, kDmOffMachineType), 0)) return 0;
  if (SysIsFeatureOn(nullptr, 2) && DmByteBit(lockBits, 0) && DmLoadI16(devmode, kDmOffColor) == 1) {
    return 0;
  }
  return 1;
}

int CapsHasDuplexUnit(DriverContext* ctx) { return ItemGetById(ctx, ItemId::zdmSourceOptionTypeDuplex) != 0 ? 1 : 0; }
