// The entry-list editor and the chapter status (id 67): the commands over
// the handle's chapter list and colour profiles, and the set and verify
// handlers of the chapter record. Adding, deleting and clearing go through
// the chapter module, so that a list the status interface edits follows
// the same rules (page order, range overlaps, tray limits) as one the
// chapter page edits. Every walk is bounded by the entries the list block
// was made with, never by a maximum read from the INI later.
#include "api/sts_entry.h"

#include <cstdio>
#include <cstring>

#include "api/api_frame.h"
#include "api/api_helpers.h"
#include "api/sts_status.h"
#include "modules/chapter_module.h"
#include "modules/color_module.h"
#include "rules/dm_repair.h"
#include "settings/context.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "settings/sys_memory.h"

namespace {

// The chapter page and its list control.
constexpr WORD kChapterPageId = 1044;
constexpr WORD kChapterListControl = 2800;
// Chapter record (status id 67) offsets.
constexpr size_t kOffFunction = 4;
constexpr size_t kOffOperation = 8;
constexpr size_t kOffEntry = 16;
constexpr size_t kOffPage = 20;
constexpr size_t kOffKind = 24;
constexpr size_t kOffTray = 28;
constexpr size_t kOffPrint = 32;
constexpr size_t kOffLastPage = 36;
// Operations of the record.
constexpr LONG kOpNone = 0;
constexpr LONG kOpAdd = 1;
constexpr LONG kOpDelete = 2;
constexpr LONG kOpClear = 3;
// Kinds a record may add: a chapter start, a break, a page range.
constexpr LONG kKindChapter = 0;
constexpr LONG kKindBreak = 1;
constexpr LONG kKindRange = 3;
// Stored fields of an entry (the chapter module's INI parts).
constexpr int kFieldPage = 1;
constexpr int kFieldTray = 2;
constexpr int kFieldKind = 3;
constexpr int kFieldPrint = 4;
// API versions that allow each record version.
constexpr int32_t kApiForRecord1 = 13;
constexpr int32_t kApiForRecord2 = 15;
// DmCheckValueByUiRecord's answer for a value the rules disable.
constexpr int kCheckDisabled = 4;

LONG Get(DriverContext* ctx, WORD id) { return static_cast<LONG>(ItemGetById(ctx, id)); }
void Set(DriverContext* ctx, WORD id, LONG v) { ItemSetById(ctx, id, v); }

LONG Field(const void* record, size_t offset) {
  LONG v = 0;
  memcpy(&v, static_cast<const BYTE*>(record) + offset, 4);
  return v;
}

bool IsPage(LONG page) { return page >= 1 && page <= kChapterPageLimit; }

void Widen(const char* narrow, WCHAR* out, int chars) {
  int i = 0;
  for (; narrow[i] != 0 && i < chars - 1; ++i) out[i] = static_cast<WCHAR>(narrow[i]);
  for (; i < chars; ++i) out[i] = 0;
}

// "%d-%d" when a last page is given and differs from the first, else "%d".
void FormatRange(WCHAR* out, int32_t first, int32_t last) {
  char narrow[32];
  if (last != 0 && last != first) snprintf(narrow, sizeof narrow, "%d-%d", first, last);
  else snprintf(narrow, sizeof narrow, "%d", first);
  Widen(narrow, out, kChapterRangeChars);
}

// The number after a range text's hyphen, or the whole text's number.
LONG RangeLastPage(const WCHAR* range) {
  const WCHAR* from = range;
  for (int i = 0; i < kChapterRangeChars && range[i] != 0; ++i)
    if (range[i] == u'-') from = range + i + 1;
  LONG last = 0;
  for (const WCHAR* p = from; p < range + kChapterRangeChars && *p >= u'0' && *p <= u'9'; ++p) {
    last = last * 10 + (*p - u'0');
    if (last > kChapterPageLimit) return kChapterPageLimit + 1;
  }
  return last;
}

// Entries in use of a list of `allocated` entries: those before the first
// empty one.
int UsedEntries(const ChapterEntry* list, int allocated) {
  int n = 0;
  while (n < allocated && list[n].page != 0) ++n;
  return n;
}

bool HasChapterList(DriverContext* ctx) {
  PageRecord* page = CtxFindPageById(ctx, kChapterPageId);
  return page != nullptr && CtxFindControlById(ctx, page, kChapterListControl) != nullptr;
}

void ProfileName(DriverContext* ctx, StsEntryProfileNameRecord* r) {
  if (r->name == nullptr) return;
  r->name[0] = 0;
  if (r->index < 0 || r->index >= ColorPageGetProfileCount(ctx)) return;
  // The profile goes into the colour items as the colour page shows it,
  // and its name to the caller.
  ColorPageLoadProfileEntry(ctx, r->index);
  WCHAR name[kColorProfileNameChars];
  WCHAR path[kColorProfilePathChars];
  ColorPageReadProfileEntry(ctx, r->index, name, path);
  ApiCopyProfileName(name, r->name, kStsEntryProfileNameChars);
}

void AddPage(DriverContext* ctx, StsEntryAddRecord* r) {
  if (!HasChapterList(ctx)) {
    r->result = 1;
    return;
  }
  WCHAR range[1][kChapterRangeChars];
  FormatRange(range[0], r->page, r->lastPage);
  const int32_t pages[2] = {r->page, 0};
  r->result = StsEntryAdd(ctx, pages, range);
}

void DeleteEntry(DriverContext* ctx, StsEntryDeleteRecord* r) {
  ApiState* state = ApiGetState(ctx);
  if (state == nullptr) {
    r->result = 1;
    return;
  }
  state->selectedEntry = r->index;
  r->result = StsEntryDelete(ctx);
}

void ReadStored(DriverContext* ctx, StsEntryStoredRecord* r) {
  const int n = r->entry;
  r->page = ChapterPageReadIniInt(ctx, n, kFieldPage, nullptr, 0);
  r->kind = ChapterPageReadIniInt(ctx, n, kFieldKind, nullptr, 0);
  r->tray = ChapterPageReadIniInt(ctx, n, kFieldTray, nullptr, 0);
  r->print = ChapterPageReadIniInt(ctx, n, kFieldPrint, nullptr, 0);
  r->lastPage = r->page;
  if (r->kind == kKindRange) {
    WCHAR range[kChapterRangeChars] = {};
    ChapterPageReadIniText(ctx, n, nullptr, range, 0);
    r->lastPage = RangeLastPage(range);
  }
}

size_t RecordBytesOf(int command) {
  switch (command) {
    case kStsEntryProfileCount: return sizeof(StsEntryProfileCountRecord);
    case kStsEntryProfileName: return sizeof(StsEntryProfileNameRecord);
    case kStsEntryAddPage: return sizeof(StsEntryAddRecord);
    case kStsEntryDelete: return sizeof(StsEntryDeleteRecord);
    case kStsEntryClear: return sizeof(StsEntryClearRecord);
    case kStsEntryReadStored: return sizeof(StsEntryStoredRecord);
    case kStsEntryCompare: return sizeof(StsEntryCompareRecord);
    default: return 0;
  }
}

}  // namespace

LONG StsEntryCommand(DriverContext* ctx, int command, void* record, size_t recordBytes) {
  const size_t need = RecordBytesOf(command);
  if (ctx == nullptr || need == 0 || record == nullptr || recordBytes < need) return 0;
  switch (command) {
    case kStsEntryProfileCount:
      static_cast<StsEntryProfileCountRecord*>(record)->count = ColorPageGetProfileCount(ctx);
      return 1;
    case kStsEntryProfileName:
      ProfileName(ctx, static_cast<StsEntryProfileNameRecord*>(record));
      return 1;
    case kStsEntryAddPage:
      AddPage(ctx, static_cast<StsEntryAddRecord*>(record));
      return 1;
    case kStsEntryDelete:
      DeleteEntry(ctx, static_cast<StsEntryDeleteRecord*>(record));
      return 1;
    case kStsEntryClear:
      ChapterPageClearList(ctx);
      static_cast<StsEntryClearRecord*>(record)->result = 0;
      return 1;
    case kStsEntryReadStored:
      ReadStored(ctx, static_cast<StsEntryStoredRecord*>(record));
      return 1;
    case kStsEntryCompare: {
      auto* r = static_cast<StsEntryCompareRecord*>(record);
      r->result = StsEntryCompare(ctx, r->first, r->second);
      return 1;
    }
    default:
      return 0;
  }
}

LONG StsEntryAdd(DriverContext* ctx, const int32_t* pages, const WCHAR (*ranges)[kChapterRangeChars]) {
  if (pages == nullptr || ChapterListEnsure(ctx) == nullptr) return 1;
  auto* values = static_cast<ChapterPageValues*>(SysAllocZeroed(sizeof(ChapterPageValues)));
  if (values == nullptr) return 1;
  // The pages in ascending order, as the merge walks them; a repeated page
  // is taken once.
  LONG result = 0;
  for (int i = 0; pages[i] != 0; ++i) {
    if (!IsPage(pages[i]) || values->count >= kChapterParseSlots - 1) {
      result = 1;
      break;
    }
    int at = values->count;
    while (at > 0 && values->page[at - 1] > pages[i]) --at;
    if (at > 0 && values->page[at - 1] == pages[i]) continue;
    memmove(&values->page[at + 1], &values->page[at], static_cast<size_t>(values->count - at) * sizeof(SHORT));
    memmove(&values->range[at + 1], &values->range[at],
            static_cast<size_t>(values->count - at) * sizeof(values->range[0]));
    values->page[at] = static_cast<SHORT>(pages[i]);
    if (ranges != nullptr) {
      memcpy(values->range[at], ranges[i], sizeof values->range[at]);
      values->range[at][kChapterRangeChars - 1] = 0;
    } else {
      memset(values->range[at], 0, sizeof values->range[at]);
    }
    ++values->count;
  }
  if (result == 0 && ChapterPageAddValues(ctx, *values) != 0) result = 1;
  SysFree(values);
  return result;
}

LONG StsEntryDelete(DriverContext* ctx) {
  ApiState* state = ApiGetState(ctx);
  if (state == nullptr || !HasChapterList(ctx) || ChapterListEnsure(ctx) == nullptr) return 1;
  const int32_t n = state->selectedEntry;
  if (n < 0 || n >= ChapterPageGetCount(ctx)) return 1;
  ChapterPageDeleteEntry(ctx, n);
  return 0;
}

LONG StsEntryCompare(DriverContext* ctx, const ChapterEntry* first, const ChapterEntry* second) {
  if (first == nullptr || second == nullptr) return 1;
  const int allocated = ChapterListAllocated(ctx);
  // The counts first: a list that lost its trailing entries agrees with the
  // other on every entry it still holds.
  const int count = UsedEntries(first, allocated);
  if (UsedEntries(second, allocated) != count) return 1;
  for (int n = 0; n < count; ++n) {
    const ChapterEntry& a = first[n];
    const ChapterEntry& b = second[n];
    if (a.page != b.page || a.kind != b.kind || a.tray != b.tray || a.print != b.print) return 1;
    // A range's text carries its last page.
    if (a.kind == kKindRange && memcmp(a.range, b.range, sizeof a.range) != 0) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The chapter status (id 67).

namespace {

bool RecordVersionAllowed(uint32_t version) {
  const int32_t api = ApiGetVersion();
  return (version == 1 && api >= kApiForRecord1) || (version == 2 && api >= kApiForRecord2);
}

bool Passes(DriverContext* ctx, WORD item, LONG value) { return DmCheckItem(item, value, ctx) == 1; }

// The page number the wdmChapterPage text holds.
LONG PageOfText(DriverContext* ctx) {
  ItemRecord* rec = ItemFindById(ctx, ItemId::wdmChapterPage);
  if (rec == nullptr) return 0;
  WCHAR text[16] = {};
  ItemGetString(ctx, rec, text, 16);
  LONG page = 0;
  for (const WCHAR* p = text; *p >= u'0' && *p <= u'9' && page <= kChapterPageLimit; ++p) page = page * 10 + (*p - u'0');
  return page;
}

void SetPageText(DriverContext* ctx, LONG page) {
  ItemRecord* rec = ItemFindById(ctx, ItemId::wdmChapterPage);
  if (rec == nullptr) return;
  char narrow[16];
  snprintf(narrow, sizeof narrow, "%d", static_cast<int>(page));
  WCHAR text[16];
  Widen(narrow, text, 16);
  ItemSetString(ctx, rec, text);
}

// The checks of an add before anything is written: -1 with the last error
// set, or 1.
LONG CheckAdd(DriverContext* ctx, const void* record, uint32_t version) {
  const LONG page = Field(record, kOffPage), kind = Field(record, kOffKind);
  if (!IsPage(page)) return -1;
  if (kind != kKindChapter && kind != kKindBreak && !(kind == kKindRange && ApiGetVersion() >= kApiForRecord2))
    return -1;
  if (kind == kKindChapter) {
    const LONG tray = Field(record, kOffTray), print = Field(record, kOffPrint);
    if (!Passes(ctx, ItemId::wdmChapterTray, tray) || print < 0 || print > 2) return -1;
    if (print == 2 && Get(ctx, ItemId::zdmFuncSelectDuplex) == 0) {
      ApiSetLastError(ctx, kStsErrCondition);
      return -1;
    }
    Set(ctx, ItemId::wdmChapterTray, tray);
    ItemRecord* rec = ItemFindById(ctx, ItemId::wdmChapterPrint);
    const DWORD ui = ApiGetUiRecordForItem(ctx, ItemId::wdmChapterPrint);
    if (rec != nullptr && ui != 0 &&
        DmCheckValueByUiRecord(rec, ItemId::wdmChapterPrint, print, ctx, ui) == kCheckDisabled) {
      ApiSetLastError(ctx, kStsErrCondition);
      return -1;
    }
  } else if (kind == kKindRange) {
    if (!Passes(ctx, ItemId::wdmChapterTray, Field(record, kOffTray))) return -1;
    if (version >= 2) {
      const LONG last = Field(record, kOffLastPage);
      if (!IsPage(last) || last < page) return -1;
    }
  }
  return 1;
}

}  // namespace

LONG StsSetChapter(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const uint32_t version = static_cast<uint32_t>(Field(record, 0));
  if (!RecordVersionAllowed(version)) {
    ApiSetLastError(ctx, kStsErrVersion);
    return -1;
  }
  const LONG function = Field(record, kOffFunction);
  if (function != 0 && function != 1) return -1;
  // The list and the chapter items as stored, read again whatever the
  // handle held.
  if (WorkArea* work = CtxWork(ctx)) work->chapterListLoaded = 0;
  ModLoadData(ctx);
  const LONG operation = Field(record, kOffOperation);
  const int count = ChapterPageGetCount(ctx);
  if (operation == kOpNone) {
    // The function cannot be on without a chapter.
    Set(ctx, ItemId::zdmFuncSelectChapter, function == 1 && count > 0 ? 1 : 0);
    return 1;
  }
  Set(ctx, ItemId::zdmFuncSelectChapter, 1);
  switch (operation) {
    case kOpDelete: {
      const LONG entry = Field(record, kOffEntry);
      if (entry < 1 || entry > count) return -1;
      break;
    }
    case kOpAdd:
      if (CheckAdd(ctx, record, version) != 1) return -1;
      break;
    case kOpClear:
      break;
    default:
      return -1;
  }
  Set(ctx, ItemId::zdmFuncSelectChapter, function);

  if (operation == kOpAdd) {
    const LONG page = Field(record, kOffPage), kind = Field(record, kOffKind);
    Set(ctx, ItemId::wdmChapterKind, kind);
    SetPageText(ctx, page);
    if (kind == kKindChapter || kind == kKindRange) Set(ctx, ItemId::wdmChapterTray, Field(record, kOffTray));
    if (kind == kKindChapter) Set(ctx, ItemId::wdmChapterPrint, Field(record, kOffPrint));
    StsEntryAddRecord add{page, 0, kind == kKindRange && version >= 2 ? Field(record, kOffLastPage) : 0, 1};
    StsEntryCommand(ctx, kStsEntryAddPage, &add, sizeof add);
    if (add.result != 0) {
      ApiSetLastError(ctx, kStsErrCondition);
      return -1;
    }
  } else if (operation == kOpDelete) {
    StsEntryDeleteRecord del{Field(record, kOffEntry) - 1, 1};
    StsEntryCommand(ctx, kStsEntryDelete, &del, sizeof del);
    // The last chapter gone, the function goes off with it.
    if (count == 1) Set(ctx, ItemId::zdmFuncSelectChapter, 0);
    if (del.result != 0) {
      ApiSetLastError(ctx, kStsErrGeneral);
      return -1;
    }
  } else {
    StsEntryClearRecord clear{};
    StsEntryCommand(ctx, kStsEntryClear, &clear, sizeof clear);
    Set(ctx, ItemId::zdmFuncSelectChapter, 0);
  }
  return 1;
}

LONG StsVerifyChapter(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  const LONG function = Field(record, kOffFunction);
  const LONG now = Get(ctx, ItemId::zdmFuncSelectChapter);
  const bool entries = ChapterPageGetCount(ctx) > 0;
  switch (Field(record, kOffOperation)) {
    case kOpNone:
      return (entries ? now == function : now == 0) ? 1 : -1;
    case kOpAdd: {
      if (!entries || now != function) return -1;
      const LONG kind = Field(record, kOffKind);
      if (Get(ctx, ItemId::wdmChapterKind) != kind || PageOfText(ctx) != Field(record, kOffPage)) return -1;
      if ((kind == kKindChapter || kind == kKindRange) && Get(ctx, ItemId::wdmChapterTray) != Field(record, kOffTray))
        return -1;
      if (kind == kKindChapter && Get(ctx, ItemId::wdmChapterPrint) != Field(record, kOffPrint)) return -1;
      return 1;
    }
    case kOpDelete:
      return entries || now == 0 ? 1 : -1;
    case kOpClear:
      return !entries && now == 0 ? 1 : -1;
    default:
      return 1;
  }
}
