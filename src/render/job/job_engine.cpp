// The job calls' road into the settings engine (see job_engine.h).
#include "render/job/job_engine.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "datafile/image_query.h"
#include "render/device/gr_services.h"
#include "rules/image_query_ctx.h"
#include "rules/rule_eval.h"
#include "connect/bidi_query.h"
#include "connect/connect.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/geo.h"
#include "settings/item_store.h"
#include "settings/lookup_tables.h"
#include "settings/modules.h"
#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "settings/item_table.h"
#include "storage/item_storage.h"
#include "storage/store_access.h"
#include "win/winspool.h"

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

// Record index of the filter catalogue (a PluginCatalogue from
// GrFilterCatalogueLoad): FALSE past its end.
BOOL JobFilterInstallPath(void* catalogue, DWORD index, const char** path) {
  if (path) *path = nullptr;
  const auto* c = static_cast<const PluginCatalogue*>(catalogue);
  if (c == nullptr || index >= c->count) return FALSE;
  if (path && c->records[index] != nullptr) *path = c->records[index]->installPath;
  return TRUE;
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

// ---------------------------------------------------------------------------
// Job settings at the start of a document.

namespace {

// The job strings and the longest text of each that the refresh keeps.
struct JobString {
  WORD id;
  size_t maxChars;
};
constexpr JobString kJobStrings[] = {
    {ItemId::zdmUserID, 8},        {ItemId::zdmUserCode, 8},      {ItemId::zdmOwnerName, 16},
    {ItemId::zdmDocumentName, 16}, {ItemId::zdmJOBPassword, 8},   {ItemId::zdmStoredPassword, 8},
    {ItemId::zdmTelNo, 64},
};
constexpr size_t kJobStringCount = sizeof(kJobStrings) / sizeof(kJobStrings[0]);
constexpr size_t kJobStringBytes = 64 + 1;

// The text of an ANSI job string, when it is terminated within its field
// and no longer than max characters; empty otherwise (it is not kept).
std::string SavedJobString(DriverContext* ctx, const JobString& js) {
  ItemRecord* rec = ItemFindById(ctx, js.id);
  const BYTE* field = rec ? ItemValueAddress(ctx, rec) : nullptr;
  if (!field) return {};
  const unsigned type = ItemDescType(rec->desc);
  if (type != ItemValueType::kAnsi && type != ItemValueType::kAnsiText) return {};
  const size_t size = ItemDescSize(rec->desc);
  const auto* text = reinterpret_cast<const char*>(field);
  const size_t length = strnlen(text, size);
  // An unterminated field, or a text over the limit, is not kept: the
  // printer takes no longer value, and cutting it would send a wrong one.
  if (length >= size || length > js.maxChars) return {};
  return std::string(text, length);
}

LONG Get(DriverContext* ctx, WORD id) { return static_cast<LONG>(ItemGetById(ctx, id)); }
void Set(DriverContext* ctx, WORD id, LONG v) { ItemSetById(ctx, id, static_cast<ItemValue>(v)); }

FitSaveSet* FitSet(DriverContext* ctx, int which) {
  WorkArea* work = CtxWork(ctx);
  return work ? &work->fitSaves[which] : nullptr;
}

void SaveFit(DriverContext* ctx, int which, BOOL save) {
  FitSaveSet* set = FitSet(ctx, which);
  if (!set) return;
  if (!save) {
    set->saved = 0;
    return;
  }
  set->outPaperSize = Get(ctx, ItemId::zdmOutPaperSize);
  set->scale = Get(ctx, ItemId::zdmFuncSelectScale);
  set->scaleType = Get(ctx, ItemId::zdmScaleType);
  set->saved = 1;
}

void UnfitFrom(DriverContext* ctx, int which) {
  FitSaveSet* set = FitSet(ctx, which);
  if (!set || !set->saved) return;
  Set(ctx, ItemId::zdmOutPaperSize, set->outPaperSize);
  Set(ctx, ItemId::zdmFuncSelectScale, set->scale);
  Set(ctx, ItemId::zdmScaleType, set->scaleType);
}

bool SameSizeOutput(DriverContext* ctx) {
  const LONG out = Get(ctx, ItemId::zdmOutPaperSize);
  return out >= 1024 && out <= 1028;
}

// Duplex is selected with a duplex type the fit cannot print with.
bool DuplexBlocksFit(DriverContext* ctx) {
  if (!Get(ctx, ItemId::zdmFuncSelectDuplex)) return false;
  const LONG type = Get(ctx, ItemId::zdmDuplexType);
  return type < 1 || type > 3;
}

// The output paper becomes the standard paper, with its dot sizes.
void TakeStandardPaper(DriverContext* ctx) {
  const LONG standard = ItemPickStandardPaper(ctx);
  Set(ctx, ItemId::zdmOutPaperSize, standard);
  CtxStepTable().applyPaper(ctx, 1, standard);
}

constexpr DWORD kFrontFitOutput = 0x8;
constexpr DWORD kFrontFitStandard = 0x20;

}  // namespace

BOOL JobFitSavedA(DriverContext* ctx) { return FitSet(ctx, 0) && FitSet(ctx, 0)->saved ? TRUE : FALSE; }
BOOL JobFitSavedB(DriverContext* ctx) { return FitSet(ctx, 1) && FitSet(ctx, 1)->saved ? TRUE : FALSE; }
void JobSetFitSavedA(DriverContext* ctx, BOOL flag) {
  if (FitSaveSet* set = FitSet(ctx, 0)) set->saved = flag ? 1 : 0;
}
void JobSetFitSavedB(DriverContext* ctx, BOOL flag) {
  if (FitSaveSet* set = FitSet(ctx, 1)) set->saved = flag ? 1 : 0;
}
void JobSaveFitA(DriverContext* ctx, BOOL save) { SaveFit(ctx, 0, save); }
void JobSaveFitB(DriverContext* ctx, BOOL save) { SaveFit(ctx, 1, save); }
void JobUnfitOutputPaper(DriverContext* ctx) { UnfitFrom(ctx, 0); }
void JobUnfitStandardSize(DriverContext* ctx) { UnfitFrom(ctx, 1); }

void JobFitOutputPaper(DriverContext* ctx) {
  if (!ctx || !SameSizeOutput(ctx)) return;
  if (!ItemIsAutoFitToStandard(ctx)) {
    JobSaveFitA(ctx, FALSE);
    return;
  }
  JobSaveFitA(ctx, TRUE);
  TakeStandardPaper(ctx);
  if (Get(ctx, ItemId::zdmFuncSelectNup) == 0 && !DuplexBlocksFit(ctx)) {
    Set(ctx, ItemId::zdmFuncSelectScale, 1);
    Set(ctx, ItemId::zdmScaleType, 2);
  }
}

void JobFitStandardSize(DriverContext* ctx) {
  if (!ctx || !SameSizeOutput(ctx)) return;
  if (ItemIsAutoFitToStandard(ctx)) {
    JobSaveFitB(ctx, FALSE);
    return;
  }
  JobSaveFitB(ctx, TRUE);
  if (TabIsInStandardSizeList(ctx, Get(ctx, ItemId::dmPaperSize))) TakeStandardPaper(ctx);
  const bool userScale = Get(ctx, ItemId::zdmFuncSelectScale) != 0 && Get(ctx, ItemId::zdmScaleType) != 2;
  if (Get(ctx, ItemId::zdmFuncSelectNup) == 0 && !DuplexBlocksFit(ctx) && !userScale) {
    Set(ctx, ItemId::zdmFuncSelectScale, 1);
    Set(ctx, ItemId::zdmScaleType, 1);
  }
}

void JobApplyCollateAndFit(DriverContext* ctx) {
  if (!ctx) return;
  if (const BYTE* dm = CtxGetDevmode(ctx)) {
    DWORD fields = 0;
    SHORT collate = 0;
    memcpy(&fields, dm + kDmOffFields, sizeof(fields));
    memcpy(&collate, dm + kDmOffCollate, sizeof(collate));
    // Without a collation choice sorting is off; an explicit "collate"
    // turns it on; "do not collate" leaves the sorting setting alone.
    if (!(fields & DM_COLLATE)) Set(ctx, ItemId::zdmFuncSelectSort, 0);
    else if (collate == 1) Set(ctx, ItemId::zdmFuncSelectSort, 1);
  }
  const DWORD front = static_cast<DWORD>(Get(ctx, ItemId::zdmFrontFunc));
  if (front & kFrontFitOutput) JobFitOutputPaper(ctx);
  if (front & kFrontFitStandard) JobFitStandardSize(ctx);
  ModBroadcast(ctx, kModEvJobSettingsReady, nullptr);
}

BOOL JcJobAtStartDoc(DriverContext* ctx, HANDLE printer, DWORD jobId) {
  // A service that cannot be reached leaves the values the escapes and the
  // stored settings gave.
  JcPullJobValues(ctx, printer, jobId, kJcMaskGraphics);
  return TRUE;
}

BOOL JobRefreshSettings(DriverContext* ctx, const DEVMODEW* dm, DWORD dmBytes, DWORD flags, HANDLE printer,
                        DWORD jobId) {
  if (!ctx) return TRUE;
  // 1. The job strings the escapes set, each within its limit.
  std::string saved[kJobStringCount];
  for (size_t i = 0; i < kJobStringCount; ++i) saved[i] = SavedJobString(ctx, kJobStrings[i]);
  const LONG telLine = static_cast<BYTE>(Get(ctx, ItemId::zdmTelLine));
  // 2. The stored settings again: every region, then the user region's INI
  // values, as one load.
  {
    const IniReadScope once;
    StoreLoadItems(printer, ctx, kStoreAllRegions, kStoreModeNormal);
    StoreLoadItems(printer, ctx, 3, kStoreModeIni);
    if (BidiIniFlagIsSet(ctx)) BidiIniLoadResults(ctx);
  }
  // 3. The device's devmode over them; a failed merge leaves the stored
  // settings (DrvStartDoc has its own merge that can fail).
  GrMergeDevmode(ctx, dm, dmBytes, flags);
  JobApplyCollateAndFit(ctx);
  BidiRestoreState(ctx, nullptr);
  // 4. The job strings back, then the service's values of the job.
  for (size_t i = 0; i < kJobStringCount; ++i) {
    if (saved[i].empty()) continue;
    ItemRecord* rec = ItemFindById(ctx, kJobStrings[i].id);
    BYTE block[kJobStringBytes + 1] = {};
    const size_t size = rec ? ItemDescSize(rec->desc) : 0;
    if (!rec || size > sizeof(block) || saved[i].size() >= size) continue;
    memcpy(block, saved[i].data(), saved[i].size());
    ItemWrite(ctx, rec, reinterpret_cast<ItemValue>(block));
  }
  Set(ctx, ItemId::zdmTelLine, telLine);
  JcJobAtStartDoc(ctx, printer, jobId);
  Set(ctx, ItemId::zdmFunc2SelectPreviewFlag, 1);
  return TRUE;
}
