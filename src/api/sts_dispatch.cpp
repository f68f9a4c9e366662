// The set and get cores of the status interface. A set request refuses
// what the rules or the API version do not allow, runs the id's set
// handler, lets the rules carry the change to dependent settings, reports
// which other ids changed in the caller's bitmap, verifies that the request
// stuck, and otherwise puts the settings back byte for byte. The stored
// values a request writes on its way are put back too, so that a refusal
// never leaves the stored settings differing from the restored memory.
#include <cstring>

#include "api/api_helpers.h"
#include "api/sts_entry.h"
#include "api/sts_job.h"
#include "api/sts_status.h"
#include "datafile/image_format.h"
#include "devmode/dm_defaults.h"
#include "devmode/geometry.h"
#include "rules/image_query_ctx.h"
#include "rules/rule_eval.h"
#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/env_flags.h"
#include "settings/item_ids.h"
#include "settings/item_predicates.h"
#include "settings/item_store.h"
#include "settings/item_table.h"
#include "settings/item_values.h"
#include "settings/sys_memory.h"
#include "settings/sys_mutex.h"
#include "storage/data_dirs.h"
#include "storage/item_storage.h"
#include "storage/user_lists.h"
#include "win/profile.h"
#include "win/winspool.h"

namespace {

LONG Get(DriverContext* ctx, WORD id) { return static_cast<LONG>(ItemGetById(ctx, id)); }
void Set(DriverContext* ctx, WORD id, LONG v) { ItemSetById(ctx, id, v); }

// One entry of a lock-table row: the rule states of a tracked item at the
// last rebuild (2 x 32-bit).
struct LockEntry {
  int32_t disabled;
  int32_t cautioned;
};
static_assert(sizeof(LockEntry) * 8 == kLockRowBytes);

// The colour-adjustment items and the per-object items that hold their
// values while zdmAdjustMode is 1 (Text, Line, Image). The first row whose
// base matches wins; the trailing rows repeat earlier ones and are kept as
// the table stands.
struct AdjustObjectRow {
  WORD base;
  WORD variant[3];
  DWORD extra;
};
static_assert(sizeof(AdjustObjectRow) == 12);

constexpr AdjustObjectRow kAdjustObjectTable[] = {
    {ItemId::zdmDitherType, {ItemId::wdmDitherTypeText, ItemId::wdmDitherTypeLine, ItemId::wdmDitherTypeImage}, 0},
    {ItemId::zdmColorMatchingMode, {ItemId::wdmColorMatchingText, ItemId::wdmColorMatchingLine, ItemId::wdmColorMatchingImage}, 0},
    {ItemId::zdmColorMode, {ItemId::wdmColorModeText, ItemId::wdmColorModeLine, ItemId::wdmColorModeImage}, 0},
    {ItemId::zdmICMIntent, {ItemId::wdmICMIntentText, ItemId::wdmICMIntentLine, ItemId::wdmICMIntentImage}, 0},
    {ItemId::zdmQualityFuncColorRevision,
     {ItemId::wdmQualityFuncTextColorRevision, ItemId::wdmQualityFuncLineColorRevision,
      ItemId::wdmQualityFuncImageColorRevision},
     0},
    {ItemId::zdmBrightness, {ItemId::wdmBrightnessText, ItemId::wdmBrightnessLine, ItemId::wdmBrightnessImage}, 0},
    {ItemId::zdmContrast, {ItemId::wdmContrastText, ItemId::wdmContrastLine, ItemId::wdmContrastImage}, 0},
    {ItemId::zdmSaturation, {ItemId::wdmSaturationText, ItemId::wdmSaturationLine, ItemId::wdmSaturationImage}, 0},
    {ItemId::zdmColorBalanceR, {ItemId::wdmColorBalanceRText, ItemId::wdmColorBalanceRLine, ItemId::wdmColorBalanceRImage}, 0},
    {ItemId::zdmColorBalanceG, {ItemId::wdmColorBalanceGText, ItemId::wdmColorBalanceGLine, ItemId::wdmColorBalanceGImage}, 0},
    {ItemId::zdmColorBalanceB, {ItemId::wdmColorBalanceBText, ItemId::wdmColorBalanceBLine, ItemId::wdmColorBalanceBImage}, 0},
    {ItemId::zdmBrightness, {ItemId::wdmBrightnessText, ItemId::wdmBrightnessLine, ItemId::wdmBrightnessImage}, 0},
    {ItemId::zdmContrast, {ItemId::wdmContrastText, ItemId::wdmContrastLine, ItemId::wdmContrastImage}, 0},
    {ItemId::zdmSaturation, {ItemId::wdmSaturationText, ItemId::wdmSaturationLine, ItemId::wdmSaturationImage}, 0},
    {ItemId::zdmColorBalanceR, {ItemId::wdmColorBalanceRText, ItemId::wdmColorBalanceRLine, ItemId::wdmColorBalanceRImage}, 0},
    {ItemId::zdmColorBalanceG, {ItemId::wdmColorBalanceGText, ItemId::wdmColorBalanceGLine, ItemId::wdmColorBalanceGImage}, 0},
    {ItemId::zdmColorBalanceB, {ItemId::wdmColorBalanceBText, ItemId::wdmColorBalanceBLine, ItemId::wdmColorBalanceBImage}, 0},
};
static_assert(sizeof(kAdjustObjectTable) / sizeof(kAdjustObjectTable[0]) == 17);

// The store writes of the request in progress. A handle is used by one
// thread at a time, and a request runs to its end on that thread.
struct DeferredStore {
  WORD item;
  int kind;
};
// A stored INI value as it was before the request wrote it, put back when
// the request is refused.
constexpr int kSavedTextChars = 1024;
struct SavedKey {
  const WCHAR* ini;
  WCHAR section[kNameChars];
  WCHAR key[kNameChars];
  bool existed;
  WCHAR text[kSavedTextChars];
  // A bit word (the job actions): the bits the request changed, their old
  // values, and the text the request wrote.
  bool word;
  uint32_t changedMask;
  uint32_t oldBits;
  WCHAR written[kSavedTextChars];
};
constexpr int kMaxDeferred = 16;
struct DeferredList {
  DriverContext* ctx = nullptr;
  int count = 0;
  DeferredStore items[kMaxDeferred];
  int savedCount = 0;
  // The room for kMaxDeferred remembered keys (some 80 KB), made at the
  // request's first remembered key and freed at its end: most requests
  // remember none, and held here it would be part of every thread.
  SavedKey* saved = nullptr;
};
thread_local DeferredList t_deferred;

// An absent key reads as this text, which no stored value holds.
constexpr WCHAR kAbsent[] = u"\x1\x2absent";

void CopyW(WCHAR* out, const WCHAR* in, size_t chars) {
  size_t i = 0;
  for (; in && in[i] && i + 1 < chars; ++i) out[i] = in[i];
  out[i] = 0;
}

bool SameW(const WCHAR* a, const WCHAR* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

uint32_t ParseWord(const WCHAR* text) {
  uint32_t v = 0;
  for (const WCHAR* p = text; *p >= u'0' && *p <= u'9'; ++p) v = v * 10 + static_cast<uint32_t>(*p - u'0');
  return v;
}

// Remembers the stored text of one INI key before the request writes it;
// the record, or null when it is remembered already or there is no room.
SavedKey* RememberKey(const WCHAR* ini, const WCHAR* section, const WCHAR* key) {
  if (!ini || !section || !key || t_deferred.savedCount >= kMaxDeferred) return nullptr;
  for (int i = 0; i < t_deferred.savedCount; ++i)
    if (SameW(t_deferred.saved[i].section, section) && SameW(t_deferred.saved[i].key, key)) return nullptr;
  if (t_deferred.saved == nullptr) {
    // Not cleared: each record is cleared as it is taken.
    t_deferred.saved = static_cast<SavedKey*>(SysAllocUncleared(sizeof(SavedKey) * kMaxDeferred));
    if (t_deferred.saved == nullptr) return nullptr;
  }
  SavedKey& k = t_deferred.saved[t_deferred.savedCount++];
  k = SavedKey{};
  k.word = false;
  k.ini = ini;
  CopyW(k.section, section, kNameChars);
  CopyW(k.key, key, kNameChars);
  GetPrivateProfileStringW(section, key, kAbsent, k.text, kSavedTextChars, ini);
  k.existed = !SameW(k.text, kAbsent);
  return &k;
}

// Puts back every remembered key, the last written first. A bit word that
// another process wrote since gets only this request's bits back, so that
// its write stays.
void RestoreKeys(DriverContext* ctx) {
  SysMutexHeld held(ctx);
  for (int i = t_deferred.savedCount - 1; i >= 0; --i) {
    const SavedKey& k = t_deferred.saved[i];
    WCHAR now[kSavedTextChars] = {};
    GetPrivateProfileStringW(k.section, k.key, kAbsent, now, kSavedTextChars, k.ini);
    if (!k.word || SameW(now, k.written)) {
      WritePrivateProfileStringW(k.section, k.key, k.existed ? k.text : nullptr, k.ini);
      continue;
    }
    const uint32_t merged = (ParseWord(now) & ~k.changedMask) | (k.oldBits & k.changedMask);
    WCHAR text[16] = {};
    int n = 0;
    char digits[16];
    int d = 0;
    uint32_t v = merged;
    do {
      digits[d++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    while (d) text[n++] = static_cast<WCHAR>(digits[--d]);
    WritePrivateProfileStringW(k.section, k.key, text, k.ini);
  }
}

// The next status id after id in walking order: the low ids, then straight
// from the low count to 257.
uint32_t NextId(uint32_t id) {
  const uint32_t low = ApiGetStatusIdLimit(0);
  return id == low ? kApiFirstHighId : id + 1;
}
uint32_t FirstId() { return ApiGetStatusIdLimit(0) >= 1 ? 1 : kApiFirstHighId; }
bool MoreIds(uint32_t id) {
  const uint32_t high = ApiGetStatusIdLimit(1);
  return id <= ApiGetStatusIdLimit(0) || (id >= kApiFirstHighId && id <= high);
}

bool IsFeatureDisabled(DriverContext* ctx, DWORD ui) { return ui && RuleIsValueDisabled(ui, 0, ctx) == 1; }
bool IsFeatureCautioned(DriverContext* ctx, DWORD ui) { return ui && RuleIsValueCautioned(ui, 0, ctx) == 1; }

// The row of id in a state's lock table, null outside it.
LockEntry* LockTableRow(ApiState* s, uint32_t id) {
  if (!s || !s->lockTable || id < 1 || id > s->lockRows) return nullptr;
  return reinterpret_cast<LockEntry*>(s->lockTable + static_cast<size_t>(id - 1) * kLockRowBytes);
}

// The lock row of id as the tests read it: before the table's first
// rebuild every row reads as no lock.
const LockEntry* LockRow(DriverContext* ctx, uint32_t id) {
  static const LockEntry kNoLocks[kLockRowBytes / sizeof(LockEntry)] = {};
  ApiState* s = ApiGetState(ctx);
  const LockEntry* row = LockTableRow(s, id);
  return row && !s->lockFilled ? kNoLocks : row;
}

// The custom user quality macro is the one governing when zdmUseUserMacro
// is on with zdmUserPrintMacro 160.
bool IsCustomUserMacro(DriverContext* ctx) {
  return Get(ctx, ItemId::zdmUseUserMacro) != 0 && Get(ctx, ItemId::zdmUserPrintMacro) == 160;
}

bool CapsOn(DriverContext* ctx, uint32_t caps) {
  const int32_t r = ApiAskCaps(ctx, caps, nullptr);
  return r != -1 && r != 0;
}

bool InList(uint32_t id, std::initializer_list<uint32_t> ids) {
  for (uint32_t x : ids)
    if (x == id) return true;
  return false;
}

// Refusal checks before the set handler; 0 to go on, else the error.
int32_t RefusalOf(DriverContext* ctx, uint32_t id, const StatusCommandRecord* rec, const BYTE* record) {
  const WORD main = static_cast<WORD>(rec->mainItem);
  if (InList(id, {5, 35, 39, 42, 43, 46, 48, 51, 79}) && !ApiIsItemAvailable(ctx, main)) return kStsErrUnsupported;
  const BYTE* dm = CtxGetDevmode(ctx);
  // Terminal-server sessions (never on this system, whose sessions are all
  // local) may not change the job actions that keep files on the device.
  if ((InList(id, {29, 30, 31, 32, 33, 76, 77, 78})) && dm && DmGetEnvTerminalServer(dm)) return kStsErrTerminal;
  const bool qualityId = InList(id, {34, 35, 38, 39, 40, 41, 42, 43, 46, 49, 257, 265, 266, 267, 268, 269});
  if (qualityId && CapsOn(ctx, 270) && !IsCustomUserMacro(ctx)) return kStsErrUserMacro;
  if ((id == 70 || id == 71) && ApiGetVersion() < 15) return kStsErrUnsupported;
  if (main == 0) return 0;
  const DWORD ui = ApiGetUiRecordForItem(ctx, main);
  if (!ui) return 0;
  const bool disabled = IsFeatureDisabled(ctx, ui);
  const bool cautioned = IsFeatureCautioned(ctx, ui);
  if (!disabled && !cautioned) return 0;
  if (id >= 265 && id <= 269) return 0;
  if (id == 15 && ItemIsDuplexLocked(ctx)) return 0;
  if (id == 14 && ItemIsNupLocked(ctx)) return 0;
  if (!disabled && id == 28) return 0;
  if (!disabled && id == 19) {
    uint32_t onOff = 0;
    memcpy(&onOff, record + 28, 4);
    const DWORD sortType = ApiGetUiRecordForItem(ctx, ItemId::zdmSortType);
    if (onOff == 0 || IsFeatureDisabled(ctx, sortType) || IsFeatureCautioned(ctx, sortType)) return kStsErrValue;
    return 0;
  }
  return kStsErrValue;
}

void SetBit(BYTE* bitmap, uint32_t bytes, uint32_t id) {
  if (id >= 1 && id <= bytes * 8) bitmap[(id - 1) / 8] |= static_cast<BYTE>(0x80u >> ((id - 1) % 8));
}

bool IsStringType(unsigned type) {
  return type == 7 || type == 10 || type == 11 || type == 13 || type == 14 || type == 15;
}

// 1 when the item's value differs from the baseline. Strings compare their
// bytes; a string counts only when both copies exist.
bool ItemChanged(DriverContext* ctx, WORD item, bool* isString) {
  ItemRecord* rec = ItemFindById(ctx, item);
  *isString = false;
  if (!rec) return false;
  if (IsStringType(ItemDescType(rec->desc))) {
    *isString = true;
    const BYTE* now = ItemValueAddress(ctx, rec);
    const BYTE* before = ItemValueAddressBaseline(ctx, rec);
    if (!now || !before) return false;
    return memcmp(now, before, ItemDescSize(rec->desc)) != 0;
  }
  return ItemGetBaselineById(ctx, item) != ItemGetById(ctx, item);
}

bool IsAvailableNow(DriverContext* ctx, WORD item) {
  const DWORD ui = ApiGetUiRecordForItem(ctx, item);
  return ui && !IsFeatureDisabled(ctx, ui) && !IsFeatureCautioned(ctx, ui);
}

// The general test of one tracked item of id (index i of its row).
bool GeneralTest(DriverContext* ctx, uint32_t id, WORD item, int i) {
  bool isString = false;
  if (!ItemChanged(ctx, item, &isString)) return false;
  if (isString) return true;
  const ApiOnOffRow* row = nullptr;
  const WORD onOff = ApiFindOnOffItem(id, &row);
  if (row && (row->flags & 0x1) && onOff != item) {
    const DWORD ui = ApiGetUiRecordForItem(ctx, onOff);
    if (IsFeatureDisabled(ctx, ui) || IsFeatureCautioned(ctx, ui)) return false;
  }
  if (row && (row->flags & 0x2) && Get(ctx, onOff) == 0 && onOff != item &&
      (item == ItemId::zdmCoverType || item == ItemId::zdmMarkPaperType))
    return false;
  const DWORD ui = ApiGetUiRecordForItem(ctx, item);
  const LockEntry* lock = LockRow(ctx, id);
  if (ui && lock && IsFeatureDisabled(ctx, ui)) return false;
  if (ui && IsFeatureCautioned(ctx, ui) && lock && i < 8 && lock[i].cautioned) return false;
  return true;
}

// The resolution item that id 34 follows: 38 when it is a pick-one feature
// with options, 152 when 38 is numeric without options, else none.
WORD ResolutionItem(DriverContext* ctx) {
  const DWORD ui = ImgGetUiRecord(ItemId::zdmDstResolutionW, ctx);
  if (!ui) return 0;
  const UiRecord r = ImgRec<UiRecord>(ctx->image, ui);
  const WORD kind = r.type & kUiKindMask;
  if ((kind & 0xFF) == kUiPickOne && r.options) return ItemId::zdmDstResolutionW;
  if (kind == kUiNumeric && !r.options) return ItemId::zdmDstResolutionBoth;
  return 0;
}

bool IdBitFromItems(DriverContext* ctx, uint32_t id, const StatusCommandRecord* rec) {
  const bool adjusted = InList(id, {39, 40, 41, 42, 43, 46, 267, 269});
  const LONG scaleType = Get(ctx, ItemId::zdmScaleType);
  if (id == 34) {
    const WORD item = ResolutionItem(ctx);
    return item && GeneralTest(ctx, id, item, item == ItemId::zdmDstResolutionW ? 0 : 1);
  }
  if (id == 18) {
    bool s = false;
    if (!ItemChanged(ctx, ItemId::zdmFuncSelectMargin, &s)) return false;
  }
  for (int i = 0; i < 8; ++i) {
    const WORD item = rec->tracked[i];
    if (item == 0) break;
    if ((item == ItemId::zdmExtOutput2SeparationSheet || item == ItemId::zdmSeparationSheetCycle) &&
        ApiGetVersion() < 10)
      continue;
    if (id == 18 && item == ItemId::zdmFuncSelectMargin) continue;
    bool s = false;
    if (id == 7 && (item == ItemId::dmPaperWidth || item == ItemId::dmPaperLength)) {
      DEVMODEW dm{};
      memcpy(&dm, CtxGetDevmode(ctx), sizeof dm);
      if (dm.dmPaperWidth && dm.dmPaperLength && (dm.dmFields & DM_PAPERWIDTH) && (dm.dmFields & DM_PAPERLENGTH) &&
          ItemChanged(ctx, item, &s))
        return true;
      continue;
    }
    if (id == 11 && item == ItemId::zdmScaleV && scaleType >= 0 && scaleType <= 2) continue;
    if (id == 11 && item == ItemId::zdmScaleH && scaleType == 2) {
      if (ItemChanged(ctx, item, &s)) return true;
      continue;
    }
    if (id == 265 || id == 268) {
      if (ItemChanged(ctx, item, &s)) return true;
      continue;
    }
    if (GeneralTest(ctx, id, item, i)) return true;
    if (adjusted)
      for (int v = 0; v < 3; ++v) {
        const WORD variant = ApiMapAdjustItemFor(item, v);
        if (variant != item && GeneralTest(ctx, id, variant, i)) return true;
      }
  }
  return false;
}

bool InPairs(LONG result, LONG request, const LONG (*pairs)[2], int n) {
  for (int i = 0; i < n; ++i)
    if (pairs[i][0] == result && pairs[i][1] == request) return true;
  return false;
}

LONG RecordField(const void* record, size_t offset) {
  LONG v = 0;
  memcpy(&v, static_cast<const BYTE*>(record) + offset, 4);
  return v;
}

// The bits of the id being set that its own rules decide.
void SetIdBits(DriverContext* ctx, uint32_t id, const void* record, BYTE* bitmap, uint32_t bytes) {
  static constexpr LONG kNupPairs[][2] = {{1, 3}, {3, 1}, {3, 2}, {129, 130}, {130, 129}, {161, 163}, {163, 161}, {163, 162}};
  static constexpr LONG kDuplexPairs[][2] = {{18, 17}, {17, 18}, {17, 19}, {21, 20}, {20, 21}, {20, 22}};
  const LONG request = RecordField(record, 4);
  bool s = false;
  switch (id) {
    case 14:
      if (InPairs(Get(ctx, ItemId::zdmNUPType), request, kNupPairs, 8)) SetBit(bitmap, bytes, id);
      break;
    case 15:
      if (InPairs(Get(ctx, ItemId::zdmDuplexType), request, kDuplexPairs, 6)) SetBit(bitmap, bytes, id);
      break;
    case 19:
      if (CapsOn(ctx, 76) && Get(ctx, ItemId::zdmExtOutput2SeparationSheet) != 0 &&
          RecordField(record, 12) != Get(ctx, ItemId::zdmSeparationSheetCycle))
        SetBit(bitmap, bytes, id);
      break;
    case 66:
      if (ItemChanged(ctx, ItemId::zdmExtOutput2ReverseCoverOutside, &s)) {
        if (IsAvailableNow(ctx, ItemId::zdmFuncSelectBack)) SetBit(bitmap, bytes, 64);
        else if (IsAvailableNow(ctx, ItemId::zdmFuncSelectReverseCover)) SetBit(bitmap, bytes, 65);
      }
      break;
    case 67:
      if (request != Get(ctx, ItemId::zdmFuncSelectChapter)) SetBit(bitmap, bytes, id);
      break;
    case 28:
      if (ApiGetVersion() > 13 && ItemChanged(ctx, ItemId::zdmRotationMode, &s) &&
          (ItemChanged(ctx, ItemId::zdmNupLayout, &s) || ItemChanged(ctx, ItemId::zdmBookLayout, &s)))
        SetBit(bitmap, bytes, id);
      break;
    default:
      break;
  }
}

uint32_t ChapterBytes(DriverContext* ctx) {
  ApiState* s = ApiGetState(ctx);
  WorkArea* work = CtxWork(ctx);
  return s && work && work->chapterList ? s->chapterBytes : 0;
}

// Whether the chapter list differs from its copy taken before the request.
bool ChaptersChanged(DriverContext* ctx, const BYTE* chaptersBefore) {
  if (!ChapterBytes(ctx) || !chaptersBefore) return false;
  StsEntryCompareRecord compare{static_cast<const ChapterEntry*>(CtxWork(ctx)->chapterList),
                                reinterpret_cast<const ChapterEntry*>(chaptersBefore), 0};
  return StsEntryCommand(ctx, kStsEntryCompare, &compare, sizeof compare) == 1 && compare.result != 0;
}

// The change bitmap of a set request against the baseline.
void ComputeBitmap(DriverContext* ctx, uint32_t setId, const void* record, BYTE* bitmap, bool chaptersChanged) {
  const uint32_t bytes = StsBitmapBytes();
  memset(bitmap, 0, bytes);
  for (uint32_t id = FirstId(); MoreIds(id); id = NextId(id)) {
    const StatusCommandRecord* rec = ApiFindStatusRecord(id);
    if (!rec || !rec->enabled) continue;
    if (id == setId) {
      SetIdBits(ctx, id, record, bitmap, bytes);
      if (chaptersChanged) SetBit(bitmap, bytes, 67);
      continue;
    }
    if (IdBitFromItems(ctx, id, rec)) SetBit(bitmap, bytes, id);
  }
}

// Transact lists that follow a set of id beyond those of its main item.
void ApplyIdTransacts(DriverContext* ctx, uint32_t id, const void* record) {
  switch (id) {
    case 3:
      Set(ctx, ItemId::wdmUIStart, 1);
      StsApplyItemTransacts(ctx, ItemId::zdmMediaType);
      Set(ctx, ItemId::wdmUIStart, 0);
      break;
    case 10: {
      const LONG method = RecordField(record, 4);
      const DWORD flags = static_cast<DWORD>(RecordField(record, 8));
      if ((flags & 0x1) && InList(static_cast<uint32_t>(method), {0, 1, 2, 3, 8, 9, 10}))
        StsApplyItemTransacts(ctx, ItemId::zdmUserID);
      if (method == 1 && (flags & (0x2 | 0x80))) StsApplyItemTransacts(ctx, ItemId::zdmJOBPassword);
      if ((method == 3 && (flags & (0x4 | 0x100))) || (method == 9 && (flags & 0x800)) ||
          (method == 10 && (flags & 0x2000)))
        StsApplyItemTransacts(ctx, ItemId::zdmStoredPassword);
      if (method == 3 && (flags & 0x8)) StsApplyItemTransacts(ctx, ItemId::zdmOwnerName);
      if ((method == 3 && (flags & 0x10)) || (method == 8 && (flags & 0x200)) || (method == 9 && (flags & 0x400)) ||
          (method == 10 && (flags & 0x1000)))
        StsApplyItemTransacts(ctx, ItemId::zdmDocumentName);
      if (method == 5 && (flags & 0x20)) StsApplyItemTransacts(ctx, ItemId::zdmMergeFileName);
      if (method == 7 && (flags & 0x40)) StsApplyItemTransacts(ctx, ItemId::wdmOvlPath);
      if ((method == 9 || method == 10) && (flags & 0x4000)) StsApplyItemTransacts(ctx, ItemId::zdmSharedPrnData);
      break;
    }
    case 11: {
      StsApplyItemTransacts(ctx, ItemId::zdmScaleType);
      const LONG type = Get(ctx, ItemId::zdmScaleType);
      if (type == 1 || type == 3) {
        if (type == 3) StsApplyItemTransacts(ctx, ItemId::zdmScaleV);
        StsApplyItemTransacts(ctx, ItemId::zdmScaleH);
      }
      break;
    }
    case 14:
      StsApplyItemTransacts(ctx, ItemId::zdmNUPPOSTKind);
      StsApplyItemTransacts(ctx, ItemId::zdmNUPType);
      break;
    case 15: StsApplyItemTransacts(ctx, ItemId::zdmDuplexType); break;
    case 19: StsApplyItemTransacts(ctx, ItemId::zdmSortType); break;
    case 20: StsApplyItemTransacts(ctx, ItemId::zdmStapleType); break;
    case 21: StsApplyItemTransacts(ctx, ItemId::zdmPunchType); break;
    case 35:
      for (WORD item : {ItemId::zdmPlaneUseCMYKMagenta, ItemId::zdmPlaneUseCMYKYellow, ItemId::zdmPlaneUseCMYKBlack})
        StsApplyItemTransacts(ctx, item);
      break;
    case 51: StsApplyItemTransacts(ctx, ItemId::zdmFoldType); break;
    case 79:
      for (WORD item : {ItemId::zdmFunc2SelectFoldingPunch, ItemId::zdmFunc2SelectFoldingCorner, ItemId::zdmFoldingType,
                        ItemId::zdmFoldingLongFanType, ItemId::zdmFoldingCustomType, ItemId::zdmFoldingProgramType})
        StsApplyItemTransacts(ctx, item);
      break;
    case 262:
      Set(ctx, ItemId::wdmCtrlWorkPrompt, 1);
      for (WORD item : {ItemId::zdmUseUserMacro, ItemId::zdmPrintMacro, ItemId::zdmBalanceMacro,
                        ItemId::zdmUserPrintMacro})
        StsApplyItemTransacts(ctx, item);
      Set(ctx, ItemId::wdmCtrlWorkPrompt, 0);
      break;
    default:
      break;
  }
}

// Propagation of a set: the rules of the main item and of the id, the
// public devmode fields, a custom paper size kept, the re-merge and the
// bitmap.
void Propagate(DriverContext* ctx, uint32_t id, const StatusCommandRecord* rec, const void* record, BYTE* bitmap) {
  WorkArea* work = CtxWork(ctx);
  if (!work || !work->baseline) return;
  const bool uiMode = Get(ctx, ItemId::zdmUIModeChange) == 1;
  if (uiMode) Set(ctx, ItemId::zdmUIModeChange, 0);
  const uint32_t chapterBytes = ChapterBytes(ctx);
  BYTE* chapters = chapterBytes ? static_cast<BYTE*>(SysAllocZeroed(chapterBytes)) : nullptr;
  if (chapters) memcpy(chapters, work->chapterList, chapterBytes);
  if (rec->mainItem) StsApplyItemTransacts(ctx, static_cast<WORD>(rec->mainItem));
  ApplyIdTransacts(ctx, id, record);
  // The stored print method follows the settings when the request changed
  // it (it was just read from its store).
  if (ItemGetBaselineById(ctx, ItemId::zdmPrnMethod) != ItemGetById(ctx, ItemId::zdmPrnMethod))
    StsDeferStore(ctx, ItemId::zdmPrnMethod, kStsStoreItem);
  BYTE* dm = CtxGetDevmode(ctx);
  DEVMODEW pub{};
  memcpy(&pub, dm, sizeof pub);
  const bool custom = Get(ctx, ItemId::dmPaperSize) == DMPAPER_USER;
  const short width = pub.dmPaperWidth, length = pub.dmPaperLength;
  DmSyncPublicFromItems(dm, ctx, 3);
  memcpy(&pub, dm, sizeof pub);
  if (id == 7 && RecordField(record, 4) == DMPAPER_USER) {
    Set(ctx, ItemId::dmPaperSize, DMPAPER_USER);
    // The caller's sizes are in the display unit, the devmode's in tenths
    // of a millimetre.
    pub.dmPaperWidth = static_cast<short>(ApiDisplayToDevmodeLength(ctx, RecordField(record, 8)) & 0xFFFF);
    pub.dmPaperLength = static_cast<short>(ApiDisplayToDevmodeLength(ctx, RecordField(record, 12)) & 0xFFFF);
    pub.dmFields = (pub.dmFields | DM_PAPERWIDTH | DM_PAPERLENGTH) & ~static_cast<DWORD>(DM_PAPERSIZE);
    memcpy(dm, &pub, sizeof pub);
  } else if (custom && Get(ctx, ItemId::dmPaperSize) == DMPAPER_USER) {
    pub.dmPaperWidth = width;
    pub.dmPaperLength = length;
    pub.dmFields = (pub.dmFields | DM_PAPERWIDTH | DM_PAPERLENGTH) & ~static_cast<DWORD>(DM_PAPERSIZE);
    memcpy(dm, &pub, sizeof pub);
  }
  if (ApiGetVersion() < 6 && id == 35) Set(ctx, ItemId::zdmUseUserMacro, 1);
  ApiRemergeDevmode(ctx, nullptr);
  DmNotifyModulesRevalidate(ctx);
  // A changed chapter list (or any chapter request) is saved with the user
  // region whether or not the caller asked for the bitmap: the next
  // request reads the list from storage again, and would lose it.
  const bool chaptersChanged = ChaptersChanged(ctx, chapters);
  if (chaptersChanged || id == 67) StsDeferStore(ctx, 0, kStsStoreUser);
  if (bitmap) ComputeBitmap(ctx, id, record, bitmap, chaptersChanged);
  SysFree(chapters);
  if (uiMode) Set(ctx, ItemId::zdmUIModeChange, 1);
}

const WCHAR* SectionFor(DriverContext* ctx, const ItemRecord* rec, WCHAR* buffer) {
  return rec->section ? rec->section : StorePrinterSection(ctx, buffer);
}

// Writes the job-action word: the bits this request changed take the
// settings' values and the others keep what is stored now, read under the
// driver mutex, so that another process's change of another action in the
// meantime is kept.
void SaveActionWord(HANDLE printer, DriverContext* ctx) {
  ItemRecord* first = ItemFindById(ctx, ItemId::zdmActionSecurity);
  if (!first) return;
  const WCHAR* ini = PathGetPrinterIni(ctx);
  WCHAR sectionBuf[kNameChars] = {};
  const WCHAR* section = SectionFor(ctx, first, sectionBuf);
  SysMutexHeld held(ctx);
  SavedKey* saved = RememberKey(ini, section, u"zdmAction");
  WCHAR text[16] = {};
  GetPrivateProfileStringW(section, u"zdmAction", u"", text, 16, ini);
  uint32_t changed = 0, old = 0;
  const uint32_t stored = ParseWord(text);
  for (WORD item = ItemId::zdmActionSecurity; item <= ItemId::zdmAction15; ++item) {
    const uint32_t bit = 1u << (item - ItemId::zdmActionSecurity);
    bool s = false;
    if (ItemChanged(ctx, item, &s)) {
      changed |= bit;
      if (ItemGetBaselineById(ctx, item) != 0) old |= bit;
    } else if (text[0] != 0) {
      Set(ctx, item, (stored & bit) ? 1 : 0);
    }
  }
  StoreSavePackedItems(printer, ctx, first, ItemRegion::kUser, ItemValueType::kUnsigned16, u"zdmAction");
  if (saved) {
    saved->word = true;
    saved->changedMask = changed;
    saved->oldBits = old;
    GetPrivateProfileStringW(section, u"zdmAction", kAbsent, saved->written, kSavedTextChars, ini);
  }
}

// One item to its store, its INI key remembered first.
void SaveItem(HANDLE printer, DriverContext* ctx, WORD item) {
  ItemRecord* rec = ItemFindById(ctx, item);
  if (!rec || !rec->storageKey) return;
  SysMutexHeld held(ctx);
  if (rec->storage == ItemStorage::kIni) {
    WCHAR sectionBuf[kNameChars] = {};
    RememberKey(PathGetPrinterIni(ctx), SectionFor(ctx, rec, sectionBuf), rec->storageKey);
  }
  StoreSaveItem(printer, ctx, rec, nullptr);
}

// The writes kept back until the request held.
void RunDeferred(HANDLE printer, DriverContext* ctx) {
  for (int i = 0; i < t_deferred.count; ++i) {
    if (t_deferred.items[i].kind == kStsStoreUser) StoreSaveItems(printer, ctx, ItemRegion::kUser, kStoreSaveIniMode);
    if (t_deferred.items[i].kind == kStsStoreQuality) QualitySave(ctx, t_deferred.items[i].item);
  }
  t_deferred.count = 0;
}

}  // namespace

uint32_t StsBitmapBytes() { return ApiGetVersion() < kStsFirstLargeBitmapVersion ? kStsSmallBitmapBytes : kApiBitmapBytes; }

void StsDeferStore(DriverContext* ctx, WORD item, int kind) {
  if (t_deferred.ctx != ctx) return;
  // Items and the action word go to their stores now: the re-merge that
  // follows reads the devmode region's stored items back, so a later write
  // would be undone by the request itself. Their old stored text is kept,
  // and a refusal writes it back.
  if (kind == kStsStoreAction) {
    SaveActionWord(ctx->printer, ctx);
    return;
  }
  if (kind == kStsStoreItem) {
    SaveItem(ctx->printer, ctx, item);
    return;
  }
  for (int i = 0; i < t_deferred.count; ++i)
    if (t_deferred.items[i].item == item && t_deferred.items[i].kind == kind) return;
  if (t_deferred.count < kMaxDeferred) t_deferred.items[t_deferred.count++] = {item, kind};
}

WORD ApiMapAdjustItemFor(WORD item, int variant) {
  if (variant < 0 || variant > 2) return item;
  for (const AdjustObjectRow& r : kAdjustObjectTable)
    if (r.base == item) return r.variant[variant];
  return item;
}

WORD ApiMapAdjustItem(DriverContext* ctx, WORD item) {
  if (Get(ctx, ItemId::zdmAdjustMode) != 1) return item;
  return ApiMapAdjustItemFor(item, static_cast<int>(Get(ctx, ItemId::zdmAdjustObject)));
}

void StsApplyItemTransacts(DriverContext* ctx, WORD item) {
  const DataImage* image = ctx ? ctx->image : nullptr;
  if (!image || !item) return;
  DWORD off = ImgU32(image, kHdrFeatureHead);
  for (DWORD n = ImgTotalSize(image) / sizeof(UiRecord) + 1; off && n; --n) {
    const UiRecord rec = ImgRec<UiRecord>(image, off);
    if (rec.itemId == item) RuleApplyTransact(off, ctx);
    off = rec.next;
  }
}

int StsCheckVersion(const void* record, uint32_t newest, uint32_t mode) {
  if (!record) return 2;
  uint32_t version = 0;
  memcpy(&version, record, 4);
  if (version <= newest) return 0;
  return mode == 2 ? 2 : 1;
}

int StsCheckGetVersion(uint32_t newest, uint32_t requested) {
  if (requested == 0 || requested == newest) return 0;
  return requested < newest ? 1 : 2;
}

void StsRebuildLockTable(DriverContext* ctx) {
  ApiState* s = ApiGetState(ctx);
  if (!s || !s->lockTable) return;
  uint32_t rows = ApiGetStatusIdLimit(1);
  // The first rebuild clears the whole table, which was allocated
  // uncleared; later ones the rows of the current version.
  if (rows > s->lockRows || !s->lockFilled) rows = s->lockRows;
  memset(s->lockTable, 0, static_cast<size_t>(rows) * kLockRowBytes);
  s->lockFilled = 1;
  for (uint32_t id = FirstId(); MoreIds(id); id = NextId(id)) {
    const StatusCommandRecord* rec = ApiFindStatusRecord(id);
    LockEntry* row = LockTableRow(s, id);
    if (!rec || !rec->enabled || !row) continue;
    for (int i = 0; i < 8 && rec->tracked[i]; ++i) {
      const DWORD ui = ApiGetUiRecordForItem(ctx, rec->tracked[i]);
      if (!ui) continue;
      row[i].disabled = IsFeatureDisabled(ctx, ui) ? 1 : 0;
      row[i].cautioned = IsFeatureCautioned(ctx, ui) ? 1 : 0;
    }
  }
}

void StsTakeBaseline(DriverContext* ctx) {
  WorkArea* work = CtxWork(ctx);
  if (!work || !work->baseline) return;
  CtxSnapshotSettings(ctx);
  StsRebuildLockTable(ctx);
}

int32_t StsSetDispatch(DriverContext* ctx, uint32_t id, void* record, BYTE* bitmap, uint32_t mode) {
  const StatusCommandRecord* rec = ApiFindStatusRecord(id);
  const StsHandlerRow* handlers = rec ? StsFindHandlers(id) : nullptr;
  if (!rec) {
    ApiSetLastError(ctx, kStsErrGeneral);
    return -1;
  }
  if (!rec->enabled) {
    ApiSetLastError(ctx, kStsErrUnsupported);
    return -1;
  }
  if (!record) {
    ApiSetLastError(ctx, kStsErrNoRecord);
    return -1;
  }
  if (!handlers || !handlers->set) {
    ApiSetLastError(ctx, kStsErrGeneral);
    return -1;
  }
  HANDLE printer = nullptr;
  if (!ApiOpenPrinterForContext(ctx, &printer)) {
    ApiSetLastError(ctx, kStsErrGeneral);
    return -1;
  }
  WorkArea* work = CtxWork(ctx);
  const uint32_t bitmapBytes = StsBitmapBytes();
  const int version = StsCheckVersion(record, rec->newestVersion, mode);
  if (version == 2) {
    ApiClosePrinter(ctx, printer);
    return static_cast<int32_t>(rec->newestVersion);
  }
  // The three snapshots the rollback restores. Without any one of them a
  // refusal could not be undone, so the request does not start.
  const uint32_t userBytes = kDmUserRegionSize;
  const uint32_t chapterBytes = ChapterBytes(ctx);
  BYTE* dmSnap = static_cast<BYTE*>(SysAllocZeroed(DmTotalSize()));
  BYTE* userSnap = static_cast<BYTE*>(SysAllocZeroed(userBytes));
  BYTE* chapterSnap = chapterBytes ? static_cast<BYTE*>(SysAllocZeroed(chapterBytes)) : nullptr;
  BYTE* settings = CtxGetDevmode(ctx);
  if (!dmSnap || !userSnap || (chapterBytes && !chapterSnap) || !settings) {
    SysFree(dmSnap);
    SysFree(userSnap);
    SysFree(chapterSnap);
    if (bitmap) memset(bitmap, 0, bitmapBytes);
    ApiSetLastError(ctx, kStsErrGeneral);
    ApiClosePrinter(ctx, printer);
    return -1;
  }
  memcpy(dmSnap, settings, DmTotalSize());
  memcpy(userSnap, settings + kDmRegion3Start, userBytes);
  if (chapterBytes) memcpy(chapterSnap, work->chapterList, chapterBytes);
  t_deferred.ctx = ctx;
  t_deferred.count = 0;

  int32_t result = -1;
  const bool marginFollow = (id == 14 || id == 15) && Get(ctx, ItemId::zdmFuncSelectMargin) != 0;
  StoreLoadSettings(printer, 1, ctx);
  StsTakeBaseline(ctx);
  const int32_t refusal = RefusalOf(ctx, id, rec, static_cast<const BYTE*>(record));
  if (refusal != 0) {
    ApiSetLastError(ctx, refusal);
  } else {
    ApiState* state = ApiGetState(ctx);
    const int32_t before = state ? state->lastError : 0;
    ApiSetLastError(ctx, kStsErrValue);
    if (handlers->set(ctx, id, record, mode) == 1) {
      if (state) state->lastError = before;
      Propagate(ctx, id, rec, record, bitmap);
      if (bitmap && !(ImgGetUiRecord(ItemId::zdmShiftMarginY, ctx) &&
                      (ImgRec<UiRecord>(ctx->image, ImgGetUiRecord(ItemId::zdmShiftMarginY, ctx)).type & kUiKindMask) ==
                          kUiNumeric))
        bitmap[(18 - 1) / 8] &= static_cast<BYTE>(~(0x80u >> ((18 - 1) % 8)));
      if (handlers->verify && handlers->verify(ctx, id, record, mode) != 1) {
        ApiSetLastError(ctx, kStsErrValue);
      } else {
        if (marginFollow) ApiEnsureMarginsOff(ctx);
        result = version == 1 ? static_cast<int32_t>(rec->newestVersion) : 0;
        if (id != 56 && id != 50) ItemSetShownById(ctx, ItemId::zdmPresetNo, 255);
        RunDeferred(printer, ctx);
      }
    }
  }
  if (result == -1) {
    // The stores the request wrote get their old text back; the user
    // region's save waited for success and never happened.
    RestoreKeys(ctx);
    memcpy(settings, dmSnap, DmTotalSize());
    memcpy(settings + kDmRegion3Start, userSnap, userBytes);
    if (chapterBytes) memcpy(work->chapterList, chapterSnap, chapterBytes);
    // Printer data a handler wrote takes the restored values back.
    for (int i = 0; i < t_deferred.count; ++i)
      if (t_deferred.items[i].kind == kStsStorePrinterData)
        ApiWriteItemPrinterData(ctx, printer, t_deferred.items[i].item);
    if (bitmap) memset(bitmap, 0, bitmapBytes);
  }
  SysFree(t_deferred.saved);
  t_deferred = DeferredList{};
  SysFree(dmSnap);
  SysFree(userSnap);
  SysFree(chapterSnap);
  ApiClosePrinter(ctx, printer);
  return result;
}

int32_t StsGetDispatch(DriverContext* ctx, uint32_t id, void* record, uint32_t version) {
  const StatusCommandRecord* rec = ApiFindStatusRecord(id);
  if (!rec) {
    ApiSetLastError(ctx, kStsErrGeneral);
    return -1;
  }
  if (!rec->enabled) {
    ApiSetLastError(ctx, kStsErrUnsupported);
    return -1;
  }
  const StsHandlerRow* handlers = StsFindHandlers(id);
  if (!handlers || !handlers->get) return -1;
  HANDLE printer = nullptr;
  if (!ApiOpenPrinterForContext(ctx, &printer)) {
    ApiSetLastError(ctx, kStsErrGeneral);
    return -1;
  }
  ApiState* state = ApiGetState(ctx);
  const int32_t before = state ? state->lastError : 0;
  ApiSetLastError(ctx, kStsErrGeneral);
  int32_t result = -1;
  const int check = StsCheckGetVersion(rec->newestVersion, version);
  if (check == 2) {
    ApiSetLastError(ctx, kStsErrVersion);
  } else {
    const uint32_t fill = check == 1 ? version : rec->newestVersion;
    result = handlers->get(ctx, id, record, fill);
    if (record) memcpy(record, &fill, 4);
    if (result != -1 && state && ApiGetVersion() > 8) state->lastError = before;
  }
  // Closed on every path, the refusal of a newer version included.
  ApiClosePrinter(ctx, printer);
  return result;
}
