// The job calls' road into the settings engine (see job_engine.h).
#include "render/job/job_engine.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "datafile/image_query.h"
#include "rules/image_query_ctx.h"
#include "rules/rule_eval.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "settings/item_table.h"
#include "storage/store_access.h"

bool JobItemShown(DriverContext* ctx, WORD id) {
  if (!ctx || !ctx->image) return false;
  const DWORD ui = ImgLookupUiRecord(id, ctx);
  if (!ui) return false;
  const UiRecord rec = ImgRec<UiRecord>(ctx->image, ui);
  if (rec.type & kUiTypeUnknown) return false;
  return RuleIsValueDisabled(ui, 0, ctx) == 0;
}

LONG JobPreviewReady(DriverContext* ctx) { return ctx ? JudgePreviewReady(ctx, ItemId::wdmJudgeHookCore00) : 0; }

BOOL JobStoredPrintMethod(DriverContext* ctx, LONG* value) {
  WorkArea* work = CtxWork(ctx);
  if (!work || !value || !work->printerName[0] || !work->printerIniPath[0]) return FALSE;
  *value = static_cast<LONG>(IniGetInt(work->printerName, u"PrnMethod", 0, work->printerIniPath));
  return TRUE;
}

const BYTE* JobSettingsBuffer(DriverContext* ctx, DWORD* bytes) {
  if (bytes) *bytes = 0;
  const BYTE* settings = ctx ? CtxGetDevmode(ctx) : nullptr;
  if (settings && bytes) *bytes = kDmSettingsBufferSize;
  return settings;
}

// No filter catalogue is loaded in this build (GrFilterCatalogueLoad answers
// none), so there is never a record to read.
BOOL JobFilterInstallPath(void* catalogue, DWORD index, const char** path) {
  if (path) *path = nullptr;
  return FALSE;
}

namespace {

// Where an item's value lies in a devmode image: its bytes, and for a bit
// item the one bit (mask) of the byte that holds it.
struct DevmodeField {
  uint32_t offset;
  uint32_t size;
  BYTE mask;  // 0 for a whole field
};

bool FindDevmodeField(WORD id, bool containing, DevmodeField* field) {
  for (const ItemStaticRecord& r : ItemStaticRecords()) {
    if (r.id != id) continue;
    if (ItemDescRegion(r.desc) != ItemRegion::kDevmode) return false;
    const unsigned type = ItemDescType(r.desc);
    const uint32_t size = ItemDescSize(r.desc);
    if (ItemIsBitType(type) && !containing) {
      const unsigned bit = type - ItemValueType::kBitFirst;
      *field = {r.offset + bit / 8u, 1, static_cast<BYTE>(1u << (bit % 8u))};
    } else {
      // A whole field, or the byte or word that holds a bit item.
      *field = {r.offset, size, 0};
    }
    return true;
  }
  return false;
}

// Copies the item's value (containing: the whole byte or word holding a bit
// item) from source to target, both of bytes bytes.
void CopyDevmodeItem(BYTE* target, const BYTE* source, uint32_t bytes, WORD id, bool containing) {
  DevmodeField f{};
  if (!FindDevmodeField(id, containing, &f) || f.offset + f.size > bytes) return;
  if (f.mask) target[f.offset] = static_cast<BYTE>((target[f.offset] & ~f.mask) | (source[f.offset] & f.mask));
  else memcpy(target + f.offset, source + f.offset, f.size);
}

bool SameDevmodeItem(const BYTE* a, const BYTE* b, uint32_t bytes, WORD id) {
  DevmodeField f{};
  if (!FindDevmodeField(id, false, &f) || f.offset + f.size > bytes) return false;
  if (f.mask) return (a[f.offset] & f.mask) == (b[f.offset] & f.mask);
  return memcmp(a + f.offset, b + f.offset, f.size) == 0;
}

uint32_t DevmodeBytes(const BYTE* dm) {
  WORD size = 0;
  WORD extra = 0;
  memcpy(&size, dm + kDmOffSize, sizeof(size));
  memcpy(&extra, dm + kDmOffDriverExtra, sizeof(extra));
  return uint32_t{size} + extra;
}

LONG DevmodeShort(const BYTE* dm, uint32_t bytes, WORD id) {
  DevmodeField f{};
  if (!FindDevmodeField(id, false, &f) || f.mask || f.size != 2 || f.offset + 2 > bytes) return 0;
  SHORT v = 0;
  memcpy(&v, dm + f.offset, sizeof(v));
  return v;
}

}  // namespace

BOOL JobDevmodesCompatible(const BYTE* a, const BYTE* b) {
  if (!a || !b) return FALSE;
  const uint32_t bytes = std::min(DevmodeBytes(a), DevmodeBytes(b));
  static constexpr WORD kJobWide[] = {ItemId::dmColor, ItemId::dmPrintQuality, ItemId::zdmFuncSelectDuplex};
  for (WORD id : kJobWide)
    if (!SameDevmodeItem(a, b, bytes, id)) return FALSE;
  return TRUE;
}

void JobCopyPageFields(BYTE* target, const BYTE* source, uint32_t bytes) {
  static constexpr WORD kPageItems[] = {ItemId::zdmExtPrintArea, ItemId::dmOrientation, ItemId::dmPaperSize,
                                        ItemId::dmCopies, ItemId::zdmScaleH, ItemId::zdmScaleV};
  for (WORD id : kPageItems) CopyDevmodeItem(target, source, bytes, id, false);
  // The output paper "same as the source" takes the source's paper path.
  if (DevmodeShort(target, bytes, ItemId::zdmOutPaperSize) == 1024) {
    static constexpr WORD kPaperPath[] = {ItemId::zdmOutPaperSize, ItemId::dmDefaultSource, ItemId::dmMediaType,
                                          ItemId::zdmMediaType, ItemId::zdmOutputTrayID};
    for (WORD id : kPaperPath) CopyDevmodeItem(target, source, bytes, id, false);
  }
  // Image and colour settings; the black-text, plane, quality-function and
  // user-macro switches go as the whole byte or word that holds them.
  static constexpr WORD kImageItems[] = {
      ItemId::zdmImagePrint,       ItemId::zdmColorProcess,    ItemId::zdmExtOutputEMFSpool,
      ItemId::zdmColorMatching,    ItemId::zdmColorMatchingMode, ItemId::zdmICMType,
      ItemId::zdmICMIntent,        ItemId::zdmAdjustMode,      ItemId::zdmAdjustObject,
      ItemId::zdmColorMode,        ItemId::zdmAutoCorrectPhoto, ItemId::zdmDitherType,
      ItemId::zdmBrightness,       ItemId::zdmContrast,        ItemId::zdmSaturation,
      ItemId::zdmColorBalanceR,    ItemId::zdmColorBalanceG,   ItemId::zdmColorBalanceB,
      ItemId::zdmDstResolutionBoth, ItemId::zdmPrintMacro,     ItemId::zdmBalanceMacro,
      ItemId::zdmUserPrintMacro,   ItemId::zdmTTFont,          ItemId::zdmResBorder,
      ItemId::zdmSmoothing,        ItemId::zdmExtOutputprinterSide, ItemId::zdmCosmeticLine,
      ItemId::zdmFuncSelectTonerSave, ItemId::zdmTonerSave,    ItemId::zdmTonerSaveDensityType,
      ItemId::zdmTonerSaveDensityText, ItemId::zdmTonerSaveDensityLine, ItemId::zdmTonerSaveDensityImage};
  for (WORD id : kImageItems) CopyDevmodeItem(target, source, bytes, id, false);
  static constexpr WORD kHeldItems[] = {ItemId::zdmCharBlack, ItemId::zdmPlaneUseCMYKCyan,
                                        ItemId::zdmQualityFunc168Line, ItemId::zdmUseUserMacro};
  for (WORD id : kHeldItems) CopyDevmodeItem(target, source, bytes, id, true);
}

BOOL JobMergePageDevmode(const DEVMODEW* oldDm, DEVMODEW* newDm) {
  if (!oldDm || !newDm) return FALSE;
  const auto* from = reinterpret_cast<const BYTE*>(oldDm);
  auto* to = reinterpret_cast<BYTE*>(newDm);
  if (!JobDevmodesCompatible(from, to)) return FALSE;
  const uint32_t newBytes = DevmodeBytes(to);
  std::vector<BYTE> kept(std::max<uint32_t>(newBytes, kDmTotalSize), 0);
  memcpy(kept.data(), to, newBytes);
  // The old settings over the new ones, within the new block; the new
  // copy keeps its own size fields, which say how large its block is.
  const uint32_t n = std::min(DevmodeBytes(from), newBytes);
  memcpy(to, from, n);
  memcpy(to + kDmOffSize, kept.data() + kDmOffSize, sizeof(WORD));
  memcpy(to + kDmOffDriverExtra, kept.data() + kDmOffDriverExtra, sizeof(WORD));
  JobCopyPageFields(to, kept.data(), newBytes);
  return TRUE;
}
