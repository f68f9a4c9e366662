// The status interface's shared helpers (see api_helpers.h).
#include "api/api_helpers.h"

#include <cstring>
#include <vector>

#include "api/api_frame.h"
#include "connect/connect.h"
#include "datafile/image_format.h"
#include "devmode/caps_lists.h"
#include "devmode/caps_values.h"
#include "devmode/model_pjl_tables.h"
#include "devmode/dm_merge.h"
#include "devmode/geometry.h"
#include "rules/image_query_ctx.h"
#include "rules/judge_computed.h"
#include "modules/color_module.h"
#include "modules/paper_module.h"
#include "rules/dm_repair.h"
#include "rules/paper_conditions.h"
#include "rules/paper_query.h"
#include "rules/rule_eval.h"
#include "settings/build_constants.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/env_flags.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/lookup_tables.h"
#include "settings/modules.h"
#include "settings/snapshots.h"
#include "settings/sys_version.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/user_lists.h"
#include "storage/store_access.h"
#include "win/kernel.h"
#include "win/nls.h"
#include "win/profile.h"
#include "win/winspool.h"

namespace {

constexpr WCHAR kApiSection[] = u"ZEMAAPI";
constexpr WCHAR kApiVersionKey[] = u"ZEMAAPIVer";
constexpr WCHAR kApiFuncKey[] = u"ZEMAAPIFunc1";

// Read-only flag off and the export's refresh bits cleared.
constexpr DWORD kExportRefreshBits = 0x4000000;
// Merge flags of the re-merge: the context's own devmode or a given one.
constexpr DWORD kRemergeOwnFlags = 0x2260000A;
// The two flag sets differ only in bit 0x400000, which is set when the input is a copy of the
// context's own devmode and clear when the caller supplies one.
constexpr DWORD kRemergeInputFlags = 0x2220000A;

// Room for a driver's record with its file names, as they usually are.
constexpr size_t kUsualDriverRecordBytes = 4096;

// Counts characters up to the NUL but never past max. A text with no NUL in that range gives
// exactly max, so callers detect "does not fit" by testing the result against their limit.
size_t WLen(const WCHAR* s, size_t max) {
  size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

LONG Get(DriverContext* ctx, WORD id) { return static_cast<LONG>(ItemGetById(ctx, id)); }
void Set(DriverContext* ctx, WORD id, LONG v) { ItemSetById(ctx, id, v); }

}  // namespace

// ---------------------------------------------------------------------------
// INI switches and paths.

int ApiGetDriverDirFor(HANDLE printer, WCHAR* buffer, DWORD chars) {
  if (!printer || !buffer || chars == 0) return 0;
  // One fetch into room of the usual size (the driver's record with its
  // file names fits it); the size query and a second fetch only when it
  // does not.
  std::vector<BYTE> info(kUsualDriverRecordBytes);
  DWORD need = 0;
  if (!GetPrinterDriverW(printer, nullptr, 3, info.data(), static_cast<DWORD>(info.size()), &need)) {
    // Only a too-small buffer is worth a second try, because need then holds the size to fetch.
    // Any other failure ends here with the caller's buffer untouched.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || need == 0) return 0;
    info.resize(need);
    if (!GetPrinterDriverW(printer, nullptr, 3, info.data(), need, &need)) return 0;
  }
  // The record's string pointers lead into info itself, so pDriverPath may only be read while info
  // lives and is not resized again.
  const auto* d = reinterpret_cast<const DRIVER_INFO_3W*>(info.data());
  if (!d->pDriverPath) return 0;
  const size_t n = WLen(d->pDriverPath, 0x10000);
  size_t cut = 0;
  for (size_t i = 0; i < n; ++i)
    if (d->pDriverPath[i] == u'\\') cut = i + 1;
  // A path without a backslash names no folder. cut equal to chars is refused too, because the NUL
  // written at buffer[cut] needs one more place.
  if (cut == 0 || cut >= chars) return 0;
  memcpy(buffer, d->pDriverPath, cut * sizeof(WCHAR));
  buffer[cut] = 0;
  return 1;
}

int PathGetApiIni(HANDLE printer, WCHAR* buffer, DWORD chars) {
  const ModelRecord* model = TabGetModelRecord();
  const WCHAR* name = model ? model->printerIniName : nullptr;
  if (!buffer || chars == 0 || !name || !name[0]) return 0;
  // The count is capped at chars, so a name that is too long gives nameLen equal to chars and
  // fails both length checks below.
  const size_t nameLen = WLen(name, chars);
  // A colon as the second character marks a name with its own drive. It is copied as it stands,
  // and the printer handle is not needed on this path.
  if (name[1] == u':') {
    if (nameLen >= chars) return 0;
    memcpy(buffer, name, (nameLen + 1) * sizeof(WCHAR));
    return 1;
  }
  // The INI of that name in the printer's driver folder, with no other
  // folder to fall back on: the interface's switches are set where the
  // driver is installed, not in a data folder of the machine or the user.
  WCHAR dir[kPathChars] = {};
  if (!printer || !ApiGetDriverDirFor(printer, dir, kPathChars) || !dir[0]) return 0;
  const size_t dirLen = WLen(dir, kPathChars);
  // Equality is refused because the NUL needs a place as well: a folder of 10 characters and a
  // name of 5 need chars to be at least 16.
  if (dirLen + nameLen >= chars) return 0;
  memcpy(buffer, dir, dirLen * sizeof(WCHAR));
  // One character more than nameLen is copied, which brings the name's NUL along and ends the
  // joined path.
  memcpy(buffer + dirLen, name, (nameLen + 1) * sizeof(WCHAR));
  return 1;
}

namespace {
// A path that cannot be made and a missing key both answer -1, so a caller cannot tell them apart,
// nor from a stored -1.
int32_t ReadIniIntOf(HANDLE printer, const WCHAR* section, const WCHAR* key) {
  WCHAR path[kPathChars] = {};
  if (!PathGetApiIni(printer, path, kPathChars)) return -1;
  return static_cast<int32_t>(GetPrivateProfileIntW(section, key, -1, path));
}
}  // namespace

int32_t ApiReadIniIntForPrinter(const WCHAR* printer, const WCHAR* section, const WCHAR* key) {
  if (!printer || !printer[0]) return -1;
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<WCHAR*>(printer), &h, nullptr)) return -1;
  // The read has to come before ClosePrinter, since the INI path is built from the driver record
  // asked for through this handle.
  const int32_t v = ReadIniIntOf(h, section, key);
  ClosePrinter(h);
  return v;
}

int32_t ApiReadIniVersion(const WCHAR* printer) { return ApiReadIniIntForPrinter(printer, kApiSection, kApiVersionKey); }
int32_t ApiReadIniVersionOf(HANDLE printer) {
  return printer ? ReadIniIntOf(printer, kApiSection, kApiVersionKey) : -1;
}

int32_t ApiReadFuncSwitch(DriverContext* ctx) {
  WorkArea* work = CtxWork(ctx);
  if (!work || !work->printerName[0]) return 0;
  const int32_t v = ApiReadIniIntForPrinter(work->printerName, kApiSection, kApiFuncKey);
  // A missing switch word must become 0 here. As a bit mask -1 has every bit set, and
  // ApiTestFuncSwitch would report all switches as on.
  return v == -1 ? 0 : v;
}
// Nothing is cached: each test opens the printer and reads the INI again, so a changed switch
// counts from the next call. A mask of several bits answers 1 when at least one of them is set.
int ApiTestFuncSwitch(DriverContext* ctx, int32_t mask) { return (ApiReadFuncSwitch(ctx) & mask) != 0 ? 1 : 0; }
int ApiIsFuncSwitch0(DriverContext* ctx) { return ApiTestFuncSwitch(ctx, 1); }
int ApiIsFuncSwitch1(DriverContext* ctx) { return ApiTestFuncSwitch(ctx, 2); }
int ApiIsFuncSwitch2(DriverContext* ctx) { return ApiTestFuncSwitch(ctx, 4); }

// ---------------------------------------------------------------------------
// The printer per request.

int ApiOpenPrinterForContext(DriverContext* ctx, HANDLE* out) {
  WorkArea* work = CtxWork(ctx);
  if (!work || !out || !work->printerName[0]) return 0;
  HANDLE h = nullptr;
  if (!OpenPrinterW(work->printerName, &h, nullptr) || !h) return 0;
  // Both context fields take the same handle, so it must be closed once only. ApiClosePrinter does
  // that and then clears both.
  ctx->printer = h;
  ctx->second = h;
  *out = h;
  return 1;
}

void ApiClosePrinter(DriverContext* ctx, HANDLE printer) {
  if (!printer) return;
  // After the close the handle is only compared, not used. A context field that holds a different
  // handle is left alone.
  ClosePrinter(printer);
  // The context keeps no dangling handle between requests.
  if (ctx && ctx->printer == printer) ctx->printer = nullptr;
  if (ctx && ctx->second == printer) ctx->second = nullptr;
}

// ---------------------------------------------------------------------------
// Devmode export.

void ApiSyncPaperSettings(DriverContext* ctx, int code) {
  // Code 1 goes straight to the item store, while other codes travel as a command to the modules.
  if (code == 1) ItemSyncPaperSettings(ctx, 1);
  else ModSendCommand(ctx, static_cast<WORD>(code));
}

void ApiApplyUserQualityMacro(DriverContext* ctx) {
  const LONG macro = Get(ctx, ItemId::zdmUserPrintMacro);
  if (Get(ctx, ItemId::zdmUseUserMacro) != 1 || macro < 32 || macro > 39) return;
  // Quality sets are applied by the user-list code, which this build does
  // not have yet; the plane switches are kept over the (empty) apply.
  (void)macro;
}

void ApiPrepareForExport(DriverContext* ctx, uint32_t mode) {
  Set(ctx, ItemId::zdmUIModeChange, 0);
  if (BYTE* dm = CtxGetDevmode(ctx)) DmSetEnvReadOnly(dm, 0);
  CtxClearRefreshFlags(ctx, kExportRefreshBits);
  // Bit 4 of mode leaves the user macro alone whatever else is set. Otherwise bit 1 wins over bit
  // 2, so mode 3 clears the macro items and does not reach the version test.
  if (!(mode & 4)) {
    if (mode & 1) {
      Set(ctx, ItemId::zdmUseUserMacro, 0);
      Set(ctx, ItemId::zdmUserPrintMacro, 0);
    } else if ((mode & 2) && ApiGetVersion() < 6) {
      ApiApplyUserQualityMacro(ctx);
    }
  }
  // Runs for each mode, and last, so that the paper settings are synchronised after the macro
  // items have their final values.
  ApiSyncPaperSettings(ctx, 1);
}

void ApiMergeDevmode(DriverContext* ctx, const BYTE* devmode) {
  BYTE* own = CtxGetDevmode(ctx);
  if (!own) return;
  std::vector<BYTE> copy;
  DWORD flags = kRemergeInputFlags;
  if (!devmode) {
    // The merge changes the context's own devmode, so that devmode cannot also serve as the input.
    // A full copy keeps the input steady, and it has to live until DmMergeInput returns.
    copy.assign(own, own + DmTotalSize());
    devmode = copy.data();
    flags = kRemergeOwnFlags;
  }
  DEVMODEW dm{};
  // The public part is saved before the merge, because the requested length and width are put back
  // from it afterwards.
  memcpy(&dm, devmode, sizeof dm);
  // A custom paper counts only when both sides are flagged and both are nonzero. With one side
  // missing, the result of the merge stands.
  const bool custom = (dm.dmFields & DM_PAPERLENGTH) && (dm.dmFields & DM_PAPERWIDTH) && dm.dmPaperLength != 0 &&
                      dm.dmPaperWidth != 0;
  DmMergeInput(ctx, devmode, flags);
  if (custom) {
    auto* out = reinterpret_cast<DEVMODEW*>(CtxGetDevmode(ctx));
    // The paper-size flag is cleared so that the two sides describe the paper instead of a paper
    // code. RecomputePaperGeometry likewise goes by the length and width flags when it picks the
    // custom size.
    out->dmFields = (out->dmFields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~static_cast<DWORD>(DM_PAPERSIZE);
    out->dmPaperLength = dm.dmPaperLength;
    out->dmPaperWidth = dm.dmPaperWidth;
  }
  // The media type's dependent settings are applied last, so they work on the merged values and on
  // the restored custom size.
  if (const DWORD media = ApiGetUiRecordForItem(ctx, ItemId::zdmMediaType)) RuleApplyTransact(media, ctx);
}

void ApiRemergeDevmode(DriverContext* ctx, const BYTE* devmode) {
  struct Kept {
    WORD function, detail;
    bool cautioned;
    LONG value;
  };
  // Each row pairs a finishing function with the item that holds its detail. The function's record
  // decides whether the row is cautioned, but it is the detail value that is saved and put back.
  Kept kept[] = {{ItemId::zdmFuncSelectDuplex, ItemId::zdmDuplexType, false, 0},
                 {ItemId::zdmFuncSelectStaple, ItemId::zdmStapleType, false, 0},
                 {ItemId::zdmFuncSelectPunch, ItemId::zdmPunchType, false, 0},
                 {ItemId::zdmFuncSelectFold, ItemId::zdmFoldType, false, 0}};
  for (Kept& k : kept) {
    const DWORD ui = ApiGetUiRecordForItem(ctx, k.function);
    // The state is taken before the merge, since afterwards both the rules' answer and the detail
    // value may have changed.
    k.cautioned = ui && RuleIsValueCautioned(ui, 0, ctx) == 1;
    if (k.cautioned) k.value = Get(ctx, k.detail);
  }
  const LONG adjust = Get(ctx, ItemId::zdmAdjustMode);
  // Adjust mode 1 is switched off just for the merge. The saved value is written back afterwards
  // in any case, so a value the merge brings for this item does not last.
  if (adjust == 1) Set(ctx, ItemId::zdmAdjustMode, 0);
  ApiMergeDevmode(ctx, devmode);
  Set(ctx, ItemId::zdmAdjustMode, adjust);
  for (const Kept& k : kept) {
    if (!k.cautioned) continue;
    const DWORD ui = ApiGetUiRecordForItem(ctx, k.function);
    // The rule is asked again after the merge, and the old detail returns only when the function
    // is still cautioned. If the merge lifted the caution, the merged value stays.
    if (ui && RuleIsValueCautioned(ui, 0, ctx) == 1) Set(ctx, k.detail, k.value);
  }
  // Collate follows the sort function as it stands after the merge: any nonzero sort choice gives
  // 1, so a collate value from the input does not survive on its own.
  Set(ctx, ItemId::dmCollate, Get(ctx, ItemId::zdmFuncSelectSort) != 0 ? 1 : 0);
}

void ApiResetShiftItems(DriverContext* ctx) {
  // A model with a numeric vertical shift keeps its shift settings.
  const DWORD shiftY = ImgGetUiRecord(ItemId::zdmShiftMarginY, ctx);
  // The identity bits are masked off before the comparison, because they may be set alongside the
  // numeric type and would otherwise make it fail.
  if (shiftY && (ImgRec<UiRecord>(ctx->image, shiftY).type & ~kUiIdentity) == kUiNumeric) return;
  for (WORD id : {ItemId::zdmShiftDir, ItemId::zdmShiftMarginX})
    if (ItemRecord* rec = ItemFindById(ctx, id)) ItemSetShown(ctx, rec, ImgGetDefaultValue(id, ctx));
}

void ApiResetMarginItems(DriverContext* ctx) {
  // The shift direction goes back to the model's default rather than to 0, unlike the items
  // cleared below.
  if (ItemRecord* rec = ItemFindById(ctx, ItemId::zdmShiftDir))
    ItemSetShown(ctx, rec, ImgGetDefaultValue(ItemId::zdmShiftDir, ctx));
  // This walks the numeric ids, so every item numbered between these two is cleared as well. An id
  // added or moved into the range would be reset with the margins.
  for (WORD id = ItemId::zdmShiftMarginX; id <= ItemId::zdmHFFuncSelectString; ++id) Set(ctx, id, 0);
  for (WORD id : {ItemId::zdmFunc2SelectEdgeCorner, ItemId::zdmFuncSelectCrops, ItemId::zdmFuncSelectCropsFirst,
                  ItemId::zdmCreepMarginInside, ItemId::zdmCreepMarginOutside})
    Set(ctx, id, 0);
}

void ApiEnsureMarginsOff(DriverContext* ctx) {
  if (Get(ctx, ItemId::zdmFuncSelectMargin) == 0) ApiResetMarginItems(ctx);
}

void ApiApplyResolutionTransact(DriverContext* ctx) {
  // The prompt item is 1 only while the resolution's transaction runs. It is set to 0 afterwards
  // even when there was no record to apply, and its earlier value is not kept.
  Set(ctx, ItemId::wdmCtrlWorkPrompt, 1);
  if (const DWORD ui = ImgGetUiRecord(ItemId::zdmDstResolutionBoth, ctx)) RuleApplyTransact(ui, ctx);
  Set(ctx, ItemId::wdmCtrlWorkPrompt, 0);
}

void ApiPullJobValues(DriverContext* ctx, DWORD mask) { JcPullSettingsOnce(ctx, mask); }

void ApiSetOsFlags(DriverContext* ctx) { CtxSetEnvOsLevel2(ctx); }

// ---------------------------------------------------------------------------
// Items.

DWORD ApiGetUiRecordForItem(DriverContext* ctx, WORD item) {
  // The page tables name no controls by id in this build, so the item's own
  // record is the one every page would bind.
  return ctx && ctx->image ? ImgGetUiRecord(item, ctx) : 0;
}

int ApiIsItemAvailable(DriverContext* ctx, WORD item) {
  const DWORD ui = ApiGetUiRecordForItem(ctx, item);
  if (!ui) return 0;
  const WORD key = ImgRec<UiRecord>(ctx->image, ui).key;
  // The record's key, not the item id, links the item to its control. An item with a record but no
  // such control counts as unavailable.
  if (!CtxFindControlByKey(ctx, nullptr, key)) return 0;
  return RuleIsValueDisabled(ui, 0, ctx) == 1 ? 0 : 1;
}

LONG ApiDisplayToDevmodeLength(DriverContext* ctx, LONG value) {
  if (ItemIsUnitMm(ctx)) return value;
  // The product is formed in 64 bits because a large LONG times 254 would overflow. Half the
  // divisor is added away from zero before dividing: 850 gives 215900, then 215950, then 2159, and
  // -850 gives -2159.
  const int64_t scaled = int64_t{value} * 254;
  return static_cast<LONG>((scaled + (scaled < 0 ? -50 : 50)) / 100);
}

int ApiTestAlertMessage(DriverContext* ctx, WORD item, WORD message, LONG trialValue, bool trial) {
  const DWORD ui = ApiGetUiRecordForItem(ctx, item);
  if (!ui) return 0;
  const LONG before = ItemGetById(ctx, item);
  if (trial) ItemSetById(ctx, item, trialValue);
  // The alert has to be evaluated while the trial value is in place. No return may be added
  // between setting it and restoring it, or the trial value would stay in the settings.
  const WORD key = RuleGetAlertMessage(ui, ctx);
  const MessageNameEntry* entry = key ? CtxFindMessageById(ctx, key) : nullptr;
  if (trial) ItemSetById(ctx, item, before);
  // The key found by the rules only selects the message entry. The caller's number is compared
  // with that entry's string id, not with the key.
  return entry && entry->stringId == message ? 1 : 0;
}

ItemValue ApiReadItemFromBuffer(DriverContext*, const ItemRecord* rec, BYTE* buffer) {
  if (!rec || !buffer) return 0;
  return ItemReadIn(buffer, rec);
}

int ApiCheckItemValue(DriverContext* ctx, WORD item, LONG value) {
  const DWORD ui = ApiGetUiRecordForItem(ctx, item);
  ItemRecord* rec = ItemFindById(ctx, item);
  // A record marked as of unknown type gives 0, the same answer as a missing record, without
  // asking the rules.
  if (!ui || !rec || (ImgRec<UiRecord>(ctx->image, ui).type & kUiTypeUnknown)) return 0;
  return DmCheckValueByUiRecord(rec, item, value, ctx, ui);
}

int ApiGetPaperDims(DriverContext* ctx, WORD item, LONG code, LONG* width, LONG* length) {
  *width = *length = 0;
  ItemRecord* rec = ItemFindById(ctx, item);
  if (!rec) return 0;
  // The paper query reads the item's shown value: asked with the code put
  // in for the moment.
  const LONG kept = ItemGetById(ctx, item);
  ItemSetById(ctx, item, code);
  SIZE size{};
  const BOOL ok = ImgGetPaperDims(ctx, &size, item);
  // The kept value is put back before the result is looked at, so a failed query also leaves the
  // item unchanged. Width and length are then still 0.
  ItemSetById(ctx, item, kept);
  if (!ok) return 0;
  *width = size.cx;
  *length = size.cy;
  return 1;
}

int ApiTestValueRule(DriverContext* ctx, WORD item, WORD valueId) {
  const DWORD ui = ctx && ctx->image ? ImgGetUiRecord(item, ctx) : 0;
  // Offset 0 means the record has no rule entry. That gives -1, which callers must keep apart from
  // 0, the answer for a rule row whose judge does not hold.
  const DWORD entry = ui ? ImgRec<UiRecord>(ctx->image, ui).exclusive : 0;
  if (!entry) return -1;
  const DWORD row = ImgFindValueRule(ctx->image, entry, valueId);
  if (!row) return 1;
  return RuleEvaluate(ImgRec<ItemRow>(ctx->image, row).disable, ctx) != 0 ? 1 : 0;
}

void ApiMarkLoadShareAvailability(DriverContext* ctx) {
  // The value ids of the kinds 0, 1, 2, 16, 17 and 18.
  struct Kind {
    uint32_t kind;
    WORD valueId;
  };
  static constexpr Kind kKinds[] = {{0, 2669}, {1, 2670}, {2, 2671}, {16, 2672}, {17, 2673}, {18, 2674}};
  // Rows are only ever switched to offered here, not back. A kind without a rule row gets 1 from
  // ApiTestValueRule, and an item without a rule entry gets -1, so in both cases the row keeps its
  // earlier state.
  ApiLoadShareRow* rows = ApiGetLoadShareTable();
  for (int i = 0; i < ApiGetLoadShareCount(); ++i)
    for (const Kind& k : kKinds)
      if (k.kind == rows[i].kind && ApiTestValueRule(ctx, ItemId::zdmLoadShare, k.valueId) == 0) rows[i].offered = 1;
}

int ApiIsItemOfferedNotCautioned(DriverContext* ctx, WORD item) {
  const DWORD own = ctx && ctx->image ? ImgGetUiRecord(item, ctx) : 0;
  // The type bit is checked first, so an item whose record is of unknown type is refused before
  // either rule is asked.
  if (!own || (ImgRec<UiRecord>(ctx->image, own).type & kUiTypeUnknown)) return 0;
  const DWORD ui = ApiGetUiRecordForItem(ctx, item);
  return ui && RuleIsValueDisabled(ui, 0, ctx) != 1 && RuleIsValueCautioned(ui, 0, ctx) != 1 ? 1 : 0;
}

int ApiIsControlUsable(DriverContext* ctx, WORD page, WORD control, DWORD flags) {
  if (!ctx || !ctx->image) return 0;
  PageRecord* p = CtxFindPageById(ctx, page);
  ControlRecord* c = p ? CtxFindControlById(ctx, p, control) : nullptr;
  if (!c) return 0;
  const DWORD entry = ImgFindExclusive(c->featureKey, ctx);
  if (!entry) return 0;
  // Each judge is asked only when its flag is given. With flags 0 the control merely has to exist
  // on the page and have a rule entry.
  if ((flags & 1) && RuleEvalDisableJudge(entry, 0, ctx) != 0) return 0;
  if ((flags & 2) && RuleEvalCautionJudge(entry, 0, ctx) != 0) return 0;
  return 1;
}

int ApiListPjlValueNames(DriverContext* ctx, int32_t item, DWORD bufferBytes, char* buffer, DWORD* length) {
  if (length) *length = 0;
  const PjlVariable* variable = CapsFindPjlVariable(ctx, item, kPjlQueryCommand | kPjlQueryOption);
  if (!variable || !variable->values || variable->values->count <= 0) return 0;
  // The size first, so that nothing is written into a buffer it overruns.
  DWORD total = 0;
  for (int32_t i = 0; i < variable->values->count; ++i) {
    const PjlValue& v = variable->values->rows[i];
    // This filter must stay the same as the one in the writing loop. If the second loop accepted
    // more values than were counted here, it would write past the checked size.
    if (v.name && CapsIsPjlValueAvailable(ctx, variable, &v)) total += static_cast<DWORD>(strlen(v.name)) + 1;
  }
  if (!total) return 0;
  // The extra byte is the NUL that ends the list: the names ON and OFF take 3 + 4 + 1 = 8 bytes.
  total += 1;
  if (length) *length = total;
  // The length is already set at this point, so a null buffer works as a size query: the caller
  // gets 1 and can return with a buffer of that many bytes.
  if (!buffer || bufferBytes < total) return 1;
  char* out = buffer;
  for (int32_t i = 0; i < variable->values->count; ++i) {
    const PjlValue& v = variable->values->rows[i];
    if (!v.name || !CapsIsPjlValueAvailable(ctx, variable, &v)) continue;
    const size_t n = strlen(v.name) + 1;
    memcpy(out, v.name, n);
    out += n;
  }
  *out = 0;
  return 2;
}

void ApiGetModelVersion(DriverContext*, WCHAR* out, DWORD chars) {
  const ModelRecord* model = TabGetModelRecord();
  const WCHAR* text = model && model->driverVersionText ? model->driverVersionText : u"";
  // With chars 0 the limit is 0 as well, which keeps chars - 1 from wrapping to a huge count.
  // Longer texts are cut to leave a place for the NUL.
  const size_t n = WLen(text, chars ? chars - 1 : 0);
  if (!chars) return;
  memcpy(out, text, n * sizeof(WCHAR));
  out[n] = 0;
}

const SizeLimitRow* ApiGetSizeLimitRows(DriverContext* ctx) {
  const SizeLimitRow* own = PaperPageModelLimitTable(ctx);
  return own ? own : TabGetSizeLimits();
}

namespace {
// The page geometry items again from the current settings: the quality
// fields from the resolution, the document page (the custom size when the
// devmode names both its sides, else the paper code's) and the output
// page. 0 without settings.
int RecomputePaperGeometry(DriverContext* ctx) {
  BYTE* dm = CtxGetDevmode(ctx);
  if (!dm) return 0;
  GeoSyncQualityFromResolution(dm, ctx);
  DEVMODEW pub{};
  // The public part is copied only after the quality fields were synchronised into the devmode, so
  // the flags tested below are the current ones.
  memcpy(&pub, dm, sizeof pub);
  constexpr DWORD kBothSides = DM_PAPERLENGTH | DM_PAPERWIDTH;
  if ((pub.dmFields & kBothSides) == kBothSides) {
    GeoSetCustomPaperDots(dm, ctx);
  } else {
    GeoSetPaperDots(Get(ctx, ItemId::dmPaperSize), ItemId::dmPaperSize, ctx, dm);
  }
  GeoSetOutputPaperDots(Get(ctx, ItemId::zdmOutPaperSize), ItemId::zdmOutPaperSize, ctx, dm);
  return 1;
}
}  // namespace

int ApiSyncGeometryFits(DriverContext* ctx) {
  // The recomputed geometry stays in the settings whatever the answer is, so this test also
  // updates them.
  if (!RecomputePaperGeometry(ctx)) return 0;
  // Quality 600 counts as fitting without asking the two page judges, but only after the geometry
  // has been brought up to date.
  if (Get(ctx, ItemId::dmPrintQuality) == 600) return 1;
  return JudgeDstPageFits(ctx) && JudgeScaledPageFits(ctx) ? 1 : 0;
}

int ApiIsPaperFitting(DriverContext* ctx) {
  if (!RecomputePaperGeometry(ctx)) return 0;
  return JudgeComputedItem(ctx, ItemId::CustomMedia13QuotCheck) != 0 ? 1 : 0;
}

int ApiIsForced600Case(DriverContext* ctx) {
  constexpr LONG kForced600Machine = 130;
  // Checked first, so on other machines the geometry is not recomputed by this call.
  if (Get(ctx, ItemId::zdmMachineID) != kForced600Machine) return 0;
  const LONG target =
      Get(ctx, ItemId::zdmOutOptionSupportCFUnit) != 0 && Get(ctx, ItemId::zdmOutputOptionTypeCFUnit) != 0 ? 160 : 32;
  // A page that does not fit settles the case at once. The duplex, memory and quality conditions
  // matter only for a page that fits.
  if (!ApiSyncGeometryFits(ctx)) return 1;
  if (!CapsHasDuplexUnit(ctx) || Get(ctx, ItemId::zdmFuncSelectDuplex) == 0) return 0;
  return Get(ctx, ItemId::zdmPrinterMemory) == target && Get(ctx, ItemId::zdmDstResolutionBoth) == 4 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Stored lists.

int ApiHasCustomStamp(DriverContext* ctx) {
  const WCHAR* ini = ctx ? PathGetPrinterIni(ctx) : nullptr;
  if (!ini || !ini[0]) return 0;
  WCHAR section[kListKeyChars];
  // The language code is part of what names the section, so the stamp is looked up for the current
  // language.
  ListFormatStampSection(section, kScratchStamp, IniGetLanguageCode(ctx));
  WCHAR text[16] = {};
  // The kind key stands for the whole stamp: only whether it has text matters, not what the text
  // says.
  IniGetString(section, u"zdmWmKind", u"", text, 16, ini);
  return text[0] != 0 ? 1 : 0;
}

void ApiEnsureCustomStamp(DriverContext* ctx) {
  if (!ctx || !ctx->settings || ApiHasCustomStamp(ctx)) return;
  // The stamp is built in the live settings, since loading and saving both work through the
  // context. The snapshot must be taken before stamp 0 is loaded and popped only after the save,
  // or the handle's settings would keep the stamp's values.
  CtxPushSnapshot(ctx);
  ListLoadStamp(ctx, 0);
  if (ItemRecord* name = ItemFindById(ctx, ItemId::wdmWmCharName)) ItemSetString(ctx, name, u"");
  ListSaveStamp(ctx, kScratchStamp);
  CtxPopSnapshot(ctx, 1);
}

void ApiPutText(const WCHAR* text, char* field, size_t bytes) {
  memset(field, 0, bytes);
  const size_t n = text ? WLen(text, bytes) : 0;
  if (n == 0 || n >= bytes) return;
  // A character can take two bytes in an ANSI double-byte code page, so the work buffer is twice
  // the field's size and the real length is checked after conversion.
  std::vector<char> out(bytes * 2 + 1, 0);
  const int got = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(n), out.data(), static_cast<int>(out.size()),
                                      nullptr, nullptr);
  // The first check counted characters, this one counts bytes: five double-byte characters pass
  // for a field of 8 but become 10 bytes and are refused. Nothing is cut short, and an accepted
  // text leaves at least one zero byte at the end.
  if (got <= 0 || static_cast<size_t>(got) >= bytes) return;
  memcpy(field, out.data(), static_cast<size_t>(got));
}

void ApiExpandNewlines(char* text) {
  // Each "\n" pair becomes CR LF: the same length, so in place.
  for (char* p = text; p[0] && p[1]; ++p)
    if (p[0] == '\\' && p[1] == 'n') {
      p[0] = '\r';
      p[1] = '\n';
      // Together with the loop's own step this moves past both bytes just written, so the search
      // goes on after the LF.
      ++p;
    }
}

void ApiReadPresetTexts(DriverContext* ctx, int n, char* name, size_t nameBytes, char* comment,
                        size_t commentBytes) {
  memset(name, 0, nameBytes);
  memset(comment, 0, commentBytes);
  const WCHAR* ini = PathGetPrinterIni(ctx);
  const WCHAR* section = PrnGetName(ctx);
  if (!ini || !ini[0] || !section) return;
  WCHAR key[kListKeyChars];
  std::vector<WCHAR> text(commentBytes + 1, 0);
  PresetFormatKey(key, n, 1);
  IniGetString(section, key, u"", text.data(), static_cast<DWORD>(nameBytes), ini);
  ApiPutText(text.data(), name, nameBytes);
  PresetFormatKey(key, n, 2);
  IniGetString(section, key, u"", text.data(), static_cast<DWORD>(commentBytes), ini);
  ApiPutText(text.data(), comment, commentBytes);
  // Done after the conversion, on the finished ANSI field. The replacement keeps the length, so
  // the text still fits.
  ApiExpandNewlines(comment);
}

// ---------------------------------------------------------------------------
// Colour profiles.

int32_t ApiGetProfileCount(DriverContext* ctx) {
  // The colour module's profile list ("CmmCount" of the printer's INI).
  return ctx ? ColorPageGetProfileCount(ctx) : 0;
}

void ApiCopyProfileName(const WCHAR* name, WCHAR* out, DWORD chars) {
  if (!out || chars == 0) return;
  if (chars > kApiProfileNameChars) chars = kApiProfileNameChars;
  const size_t n = name ? WLen(name, chars - 1) : 0;
  if (n) memcpy(out, name, n * sizeof(WCHAR));
  out[n] = 0;
}

int ApiGetProfileName(DriverContext* ctx, int32_t index, WCHAR* out, DWORD chars) {
  if (!out || chars == 0) return 0;
  // Cleared before the index is checked, so a bad index leaves an empty name rather than old
  // buffer contents.
  out[0] = 0;
  if (index < 0 || index >= ApiGetProfileCount(ctx)) return 0;
  WCHAR name[kColorProfileNameChars];
  WCHAR path[kColorProfilePathChars];
  // The entry is read into full-size local buffers first, and only the bounded copy reaches the
  // caller's smaller one.
  ColorPageReadProfileEntry(ctx, index, name, path);
  ApiCopyProfileName(name, out, chars);
  return 1;
}

// ---------------------------------------------------------------------------
// System errors.

int32_t ApiMapSystemError(DWORD systemCode) {
  struct Row {
    DWORD system;
    int32_t api;
  };
  // Only four rows differ from the default of 200: 14 and 56 give 201, 10 gives 202 and 102 gives
  // 0. The others spell out the answer an unlisted code gets anyway.
  static constexpr Row kMap[] = {{2, 200},  {7, 200},  {14, 201}, {10, 202}, {5, 200},  {103, 200}, {59, 200},
                                 {101, 200}, {102, 0}, {55, 200}, {56, 201}, {57, 200}, {8, 200},   {9, 200},
                                 {58, 200}, {60, 200}, {1, 200},  {6, 200},  {17, 200}, {18, 200}};
  for (const Row& r : kMap)
    if (r.system == systemCode) return r.api;
  return 200;
}

void ApiSetErrorFromSystem(DriverContext* ctx) {
  // Call this straight after the failing system call, because a later one may replace the thread's
  // last error. The thread's own error code is not changed.
  if (ApiState* s = ApiGetState(ctx)) s->lastError = ApiMapSystemError(GetLastError());
}

// ---------------------------------------------------------------------------
// Text and file checks.

namespace {

// Walks text a character at a time (a DBCS lead byte and its trail byte
// as one); stops when fn answers false.
template <typename Fn>
void ForEachChar(const char* text, Fn fn) {
  for (const char* p = text; *p;) {
    const auto b = static_cast<BYTE>(*p);
    // A lead byte directly before the NUL is taken as a single character. Otherwise the step of
    // two would jump over the end of the text.
    if (IsDBCSLeadByte(b) && p[1]) {
      if (!fn(p, 2)) return;
      p += 2;
    } else {
      if (!fn(p, 1)) return;
      p += 1;
    }
  }
}

bool ValidChars(const char* text, bool allowBackslash) {
  bool ok = true;
  ForEachChar(text, [&](const char* p, int n) {
    // Two-byte characters are accepted unseen, because a trail byte can have the same value as a
    // backslash or a bar without being one.
    if (n == 2) return true;
    if (strchr("/:;,*?\"<>|", *p) || (*p == '\\' && !allowBackslash)) ok = false;
    return ok;
  });
  return ok;
}

// Position after the last single-byte occurrence of c, or null.
const char* AfterLast(const char* text, char c) {
  // The result may point at the closing NUL when c is the last character, so callers can get an
  // empty text and not only null.
  const char* after = nullptr;
  ForEachChar(text, [&](const char* p, int n) {
    if (n == 1 && *p == c) after = p + 1;
    return true;
  });
  return after;
}

}  // namespace

// An empty text passes, since no character in it is refused; only null fails.
int ApiIsValidFileName(const char* text) { return text && ValidChars(text, false) ? 1 : 0; }

int ApiIsValidPathName(const char* text) {
  if (!text) return 0;
  // The colon is among the refused characters, so a leading drive is stepped over first. C:\a is
  // accepted, while C:\a:b still fails at its second colon. Setting bit 0x20 folds the letter to
  // lower case.
  if (((text[0] | 0x20) >= 'a' && (text[0] | 0x20) <= 'z') && text[1] == ':') text += 2;
  return ValidChars(text, true) ? 1 : 0;
}

int ApiHasCharacter(const char* text, char c) {
  if (!text) return 0;
  bool found = false;
  ForEachChar(text, [&](const char* p, int n) {
    if (n == 1 && *p == c) found = true;
    return !found;
  });
  return found ? 1 : 0;
}

int ApiIsOverlayPath(const char* text) {
  if (!text || !ApiIsValidPathName(text)) return 0;
  // At least one backslash is required, so form.zpo alone is refused, while C:\ovl\form.zpo gives
  // the file form.zpo and the extension zpo.
  const char* file = AfterLast(text, '\\');
  if (!file || !ApiIsValidFileName(file)) return 0;
  const char* ext = AfterLast(file, '.');
  if (!ext) return 0;
  // The extension is what follows the last dot, so a.zpo.bak fails. The length is tested first,
  // which makes the three character reads valid, and case does not matter.
  return strlen(ext) == 3 && (ext[0] | 0x20) == 'z' && (ext[1] | 0x20) == 'p' && (ext[2] | 0x20) == 'o' ? 1 : 0;
}

int ApiIsFileKind(int32_t kind) { return kind >= 1 && kind <= 3 ? 1 : 0; }

int ApiPathIsAbsolute(const WCHAR* path) {
  if (!path) return 0;
  if (path[0] == u'\\' && path[1] == u'\\') return 1;
  const WCHAR d = static_cast<WCHAR>(path[0] | 0x20);
  // The tests run from left to right and stop at the first mismatch, so a short text is not read
  // past its NUL. C:dir fails because it is relative to the drive's current folder.
  return d >= u'a' && d <= u'z' && path[1] == u':' && path[2] == u'\\' ? 1 : 0;
}
