// The paper and font queries on a context (see paper_query.h), which read
// the resolution, orientation and paper settings beside the image.
#include "rules/paper_query.h"

#include <algorithm>

#include "datafile/image_query.h"
#include "rules/dm_repair.h"
#include "settings/context.h"
#include "settings/context_services.h"
#include "settings/context_steps.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_text.h"
#include "win/kernel.h"
#include "win/winspool.h"

namespace {

constexpr LONG kPaperCustom = 256;         // the document custom size
constexpr LONG kPaperOutCustom = 448;      // the output custom size
constexpr LONG kPaperSameAsSource = 1024;  // output paper: same as the source

const DataImage* ImageOf(DriverContext* ctx) { return ctx ? ctx->image : nullptr; }

LONG Get(DriverContext* ctx, WORD id) { return static_cast<LONG>(ItemGetById(ctx, id)); }

// 256, 448 and the registered free sizes 384-393.
bool IsUserPaper(LONG code) { return code == kPaperCustom || code == kPaperOutCustom || (code >= 384 && code <= 393); }

LONG DotsToMm10(LONG dots) { return static_cast<LONG>(GeoDotsToUnits(kGeoUnitMm10, static_cast<DWORD>(dots), kGeoDotsPerInch)); }

// The free-size record of a user paper slot, null for the slots the
// WorkArea does not hold (the custom sizes 256 and 448 have slot numbers
// past its ten registered sizes).
const FreeSizeRecord* FreeSizeSlot(DriverContext* ctx, int slot) {
  return ctx->work && slot >= 0 && slot < kFreeSizeSlots ? &ctx->work->freeSizes[slot] : nullptr;
}

void LoadFreeSize(DriverContext* ctx, int slot) {
  if (slot >= 0 && slot < kFreeSizeSlots) CtxStepTable().loadFreeSize(ctx, slot);
}

// Width and length, in tenths of a millimetre, of a user paper's slot once
// GeoFillCustomPaperInfo has filled it. The WorkArea holds the records of
// the ten registered sizes only; the slots of the two custom sizes (10 and
// 11) would receive the shown values of the size's own width and length
// items, so those are read in their place.
SIZE FilledSlotSize(DriverContext* ctx, LONG paper, int slot) {
  LONG width = 0, length = 0;
  if (const FreeSizeRecord* rec = FreeSizeSlot(ctx, slot)) {
    width = rec->width;
    length = rec->length;
  } else if (paper == kPaperCustom || paper == kPaperOutCustom) {
    const bool document = paper == kPaperCustom;
    width = ItemGetShownById(ctx, document ? ItemId::zdmPaperFreeSizeWidth : ItemId::zdmPrintFreeSizeWidth);
    length = ItemGetShownById(ctx, document ? ItemId::zdmPaperFreeSizeLength : ItemId::zdmPrintFreeSizeLength);
  }
  return SIZE{DotsToMm10(std::max<LONG>(width, 0)), DotsToMm10(std::max<LONG>(length, 0))};
}

// The compiler refuses a row whose right or bottom edge does not fit 32
// bits, but an image from disk is only as good as its checks: such a row is
// passed over, never summed.
bool EdgesFit(const PrintAreaRow& r) {
  LONG edge;
  return !__builtin_add_overflow(r.left, r.printWidth, &edge) && !__builtin_add_overflow(r.top, r.printLength, &edge);
}

}  // namespace

// ---------------------------------------------------------------------------
// Papers

BOOL ImgGetPaperArea(DriverContext* ctx, RECT* area, SIZE* size, WORD paperValue) {
  const DataImage* image = ImageOf(ctx);
  const DWORD opt = ImgFindOption(image, ImgLookupUiRecord(image, ItemId::dmPaperSize), paperValue);
  if (!opt || !area || !size) return FALSE;
  const LONG res = ItemGetShownById(ctx, ItemId::zdmDstResolutionW);
  const LONG orient = ItemGetShownById(ctx, ItemId::dmOrientation);
  auto holds = [&](const PrintAreaRow& r) { return !r.condKey || ItemGetShownByKey(ctx, r.condKey) == r.condValue; };
  const DWORD first = ImgRec<PageOptionNode>(image, opt).rows;
  const DWORD steps = ImgTotalSize(image) / sizeof(PrintAreaRow) + 1;
  // 1. A row for this resolution and orientation.
  DWORD off = first;
  for (DWORD n = steps; off && n; --n) {
    const PrintAreaRow r = ImgRec<PrintAreaRow>(image, off);
    if (r.resolution == res && r.orientation == orient && holds(r) && EdgesFit(r)) {
      *area = RECT{r.left, r.top, r.left + r.printWidth, r.top + r.printLength};
      *size = SIZE{r.paperWidth, r.paperLength};
      return TRUE;
    }
    off = r.next;
  }
  // 2. A row for this resolution in the other orientation, axes exchanged.
  off = first;
  for (DWORD n = steps; off && n; --n) {
    const PrintAreaRow r = ImgRec<PrintAreaRow>(image, off);
    if (r.resolution == res && holds(r) && EdgesFit(r)) {
      *area = RECT{r.top, r.left, r.top + r.printLength, r.left + r.printWidth};
      *size = SIZE{r.paperLength, r.paperWidth};
      return TRUE;
    }
    off = r.next;
  }
  return FALSE;
}

BOOL ImgGetPaperDims(DriverContext* ctx, SIZE* size, WORD itemId) {
  const DataImage* image = ImageOf(ctx);
  const DWORD paper = ImgLookupUiRecord(image, ItemId::dmPaperSize);
  if (!paper || !size) return FALSE;
  const WORD from = itemId ? itemId : ImgRec<UiRecord>(image, paper).itemId;
  const DWORD opt = ImgFindOption(image, paper, static_cast<WORD>(ItemGetShownById(ctx, from)));
  if (!opt) return FALSE;
  const PageOptionNode o = ImgRec<PageOptionNode>(image, opt);
  *size = SIZE{o.width, o.length};
  if (Get(ctx, ItemId::dmOrientation) == DMORIENT_LANDSCAPE) std::swap(size->cx, size->cy);
  return TRUE;
}

LONG ImgFindPaperBySize(DriverContext* ctx, LONG width, LONG length, BOOL tolerance) {
  const DataImage* image = ImageOf(ctx);
  const DWORD paper = ImgLookupUiRecord(image, ItemId::dmPaperSize);
  if (!paper) return 0;
  const UiRecord rec = ImgRec<UiRecord>(image, paper);
  const LONG tol = tolerance ? 17 : 0;
  // The asked size travels as two signed 16-bit numbers.
  const LONG w = static_cast<SHORT>(width), l = static_cast<SHORT>(length);
  // In 64 bits: the option's size comes from the image and may be anywhere
  // in the 32-bit range.
  auto fits = [&](int64_t ow, int64_t ol) { return ow <= w && w <= ow + tol && ol <= l && l <= ol + tol; };
  ItemRecord* item = ItemFindById(ctx, rec.itemId);
  DWORD off = rec.options;
  for (int n = ImgGetOptionCount(image, rec.itemId); off && n > 0; --n) {
    const PageOptionNode o = ImgRec<PageOptionNode>(image, off);
    off = o.head.next;
    if (!fits(o.width, o.length) && !fits(o.length, o.width)) continue;
    const LONG code = static_cast<LONG>(ItemShownToStored(ctx, item, o.head.valueId));
    if (code == kPaperCustom || (code >= 384 && code <= 393)) continue;
    if (DmCheckItem(ItemId::zdmOutPaperSize, code, ctx) != 1) continue;
    return code;
  }
  return 0;
}

BOOL ImgGetUserPaperSize(DriverContext* ctx, LONG paper, BOOL withOrientation, SIZE* size) {
  if (!ctx || !size) return FALSE;
  const int slot = GeoGetUserPaperIndex(paper, ctx);
  if (withOrientation) {
    if ((Get(ctx, ItemId::dmFields) & DM_PAPERSIZE) && Get(ctx, ItemId::dmPaperSize) != kPaperCustom) {
      GeoFillCustomPaperInfo(ctx, paper, slot);
      LoadFreeSize(ctx, slot);
      *size = SIZE{DotsToMm10(Get(ctx, ItemId::wdmFreeSizeWidth)), DotsToMm10(Get(ctx, ItemId::wdmFreeSizeLength))};
    } else if (Get(ctx, ItemId::zdmFuncSelectFreeShortOver) == 1) {
      GeoFillCustomPaperInfo(ctx, paper, slot);
      *size = FilledSlotSize(ctx, paper, slot);
    } else {
      *size = SIZE{Get(ctx, ItemId::dmPaperWidth), Get(ctx, ItemId::dmPaperLength)};
    }
    if (Get(ctx, ItemId::dmOrientation) == DMORIENT_LANDSCAPE) std::swap(size->cx, size->cy);
    return TRUE;
  }
  if (paper == kPaperOutCustom) {
    GeoFillCustomPaperInfo(ctx, paper, slot);
    *size = FilledSlotSize(ctx, paper, slot);
  } else {
    LoadFreeSize(ctx, slot);
    *size = SIZE{DotsToMm10(Get(ctx, ItemId::wdmFreeSizeWidth)), DotsToMm10(Get(ctx, ItemId::wdmFreeSizeLength))};
  }
  return TRUE;
}

BOOL ImgGetPaperSize(DriverContext* ctx, SIZE* size) {
  const LONG paper = Get(ctx, ItemId::dmPaperSize);
  if (IsUserPaper(paper)) return ImgGetUserPaperSize(ctx, paper, TRUE, size);
  return ImgGetPaperDims(ctx, size, 0);
}

BOOL ImgGetOutputPaperSize(DriverContext* ctx, SIZE* size) {
  const LONG out = Get(ctx, ItemId::zdmOutPaperSize);
  if (out == kPaperSameAsSource) return ImgGetPaperSize(ctx, size);
  if (IsUserPaper(out)) return ImgGetUserPaperSize(ctx, out, FALSE, size);
  // Any other output paper is measured as if it were the document paper.
  const LONG saved = Get(ctx, ItemId::dmPaperSize);
  ItemSetById(ctx, ItemId::dmPaperSize, out);
  const BOOL ok = ImgGetPaperSize(ctx, size);
  ItemSetById(ctx, ItemId::dmPaperSize, saved);
  return ok;
}

// ---------------------------------------------------------------------------
// Fonts

namespace {

// Copies an image's font list into a new array of FontListRecords.
FontListRecord* CopyFontList(DriverContext* ctx, DWORD countOff, DWORD arrayOff, int* count) {
  const DataImage* image = ImageOf(ctx);
  if (count) *count = 0;
  const LONG n = static_cast<LONG>(ImgU32(image, countOff));
  const DWORD array = ImgU32(image, arrayOff);
  if (!image || n <= 0 || !array) return nullptr;
  auto* out = static_cast<FontListRecord*>(GlobalLock(GlobalAlloc(GPTR, sizeof(FontListRecord) * n)));
  if (!out) return nullptr;
  for (LONG i = 0; i < n; ++i) {
    const FontEntry e = ImgRec<FontEntry>(image, ImgU32(image, array + 4 * static_cast<DWORD>(i)));
    out[i].fontId = e.id;
    if (const char* name = ImgStr(image, e.name)) ResAnsiToWide(out[i].name, name, 32);
  }
  if (count) *count = n;
  return out;
}

}  // namespace

FontListRecord* ImgGetDeviceFonts(DriverContext* ctx, int* count) {
  return CopyFontList(ctx, kHdrDeviceFontCount, kHdrDeviceFonts, count);
}

FontListRecord* ImgGetCartridgeFonts(DriverContext* ctx, int* count) {
  return CopyFontList(ctx, kHdrCartridgeCount, kHdrCartridgeFonts, count);
}

FontSubstRecord* ImgGetFontSubstTable(DriverContext* ctx, int* count) {
  const DataImage* image = ImageOf(ctx);
  DWORD off = ImgU32(image, kHdrFeatureHead);
  const DWORD steps = ImgMaxListSteps(image);
  for (DWORD n = steps; off && n; --n) {
    const UiRecord rec = ImgRec<UiRecord>(image, off);
    if (rec.type == kUiFontTbl) break;
    off = rec.next;
  }
  if (!off) return nullptr;
  // Only the first FontTbl record counts, and in it the first option with pairs.
  DWORD opt = ImgRec<UiRecord>(image, off).options;
  FontTblOptionNode node{};
  for (DWORD n = steps; opt && n; --n) {
    node = ImgRec<FontTblOptionNode>(image, opt);
    if (node.pairCount > 0) break;
    opt = node.head.next;
  }
  if (!opt || node.pairCount <= 0) return nullptr;
  auto* out = static_cast<FontSubstRecord*>(GlobalLock(GlobalAlloc(GPTR, sizeof(FontSubstRecord) * node.pairCount)));
  if (!out) return nullptr;
  for (LONG i = 0; i < node.pairCount; ++i) {
    if (const char* tt = ImgStr(image, ImgU32(image, node.trueTypeNames + 4 * static_cast<DWORD>(i))))
      ResAnsiToWide(out[i].face, tt, 32);
    if (const char* dev = ImgStr(image, ImgU32(image, node.deviceNames + 4 * static_cast<DWORD>(i))))
      ResAnsiToWide(out[i].device, dev, 32);
  }
  if (count) *count = node.pairCount;
  return out;
}
