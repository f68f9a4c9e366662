// The chapters-and-covers module: the page text parser and the merge into
// the chapter list (pure functions over a text and a list), the list's
// commands, its stored form in INI files, and the module's events. The list
// block itself is the settings core's (settings/chapter_list.h); every walk
// here is bounded by the entries that block was made with.
#include "modules/chapter_module.h"

#include <cstdio>
#include <cstring>

#include "connect/bidi_reply.h"
#include "devmode/dm_defaults.h"
#include "devmode/geometry.h"
#include "settings/build_constants.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/sys_memory.h"
#include "settings/ui_services.h"
#include "storage/data_dirs.h"
#include "storage/item_storage.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"

namespace {

// Message box styles of the dialog's warnings and questions.
constexpr UINT kIconWarning = 0x30;
constexpr UINT kButtonsOk = 0x0;
constexpr UINT kButtonsOkCancel = 0x1;
// Questions of the delete buttons.
constexpr UINT kMsgDeleteEntry = 10064;
constexpr UINT kMsgClearList = 12001;
// FeatureBitmap bit that chooses the other bad-character warning.
constexpr unsigned kAltCharFeatureBit = 9;
// The chapter list's items, 996-1009.
constexpr WORD kChapterItemsFirst = ItemId::wdmChapterNum;
constexpr WORD kChapterItemsLast = ItemId::wdmChapterUseTray8;
// The use items in their order.
constexpr WORD kUseTrayItems[kChapterTrayLimit] = {
    ItemId::wdmChapterUseTray1, ItemId::wdmChapterUseTray2, ItemId::wdmChapterUseTray3,
    ItemId::wdmChapterUseTray4, ItemId::wdmChapterUseTray5, ItemId::wdmChapterUseTray6,
    ItemId::wdmChapterUseTray7, ItemId::wdmChapterUseTray8};
// Insert media items that commands 303-307 keep equal.
constexpr WORD kMediaItems[5] = {ItemId::zdmCoverMediaType, ItemId::zdmBackCoverMediaType,
                                 ItemId::zdmMPInputMediaType, ItemId::zdmChapterMediaType,
                                 ItemId::zdmReverseCoverMediaType};
// Controls and pages the module acts on.
constexpr WORD kPageChapter = 1044;
constexpr WORD kControlDelete = 2802;
// Device tray code whose paper source the default chapter trays take.
constexpr DWORD kChapterTrayCode = 3;
// Page text the edit holds: 512 characters.
constexpr int kPageTextChars = 512;

constexpr int kFieldPage = 1;
constexpr int kFieldTray = 2;
constexpr int kFieldKind = 3;
constexpr int kFieldPrint = 4;
constexpr int kFieldRange = 5;
const char* const kFieldKeys[6] = {nullptr, "wdmChapterPage", "wdmChapterTray", "wdmChapterKind",
                                   "wdmChapterPrint", "wdmChapterPageRange"};

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

// The number of s[from, to): digits only, saturated above the page limit so
// that a long run of digits cannot overflow.
int Number(const WCHAR* s, int from, int to) {
  int n = 0;
  for (int i = from; i < to; ++i) {
    n = n * 10 + (s[i] - u'0');
    if (n > kChapterPageLimit) n = kChapterPageLimit + 1;
  }
  return n;
}

// "%d" or "%d-%d" into a range text.
void FormatRange(WCHAR* out, int start, int end) {
  char narrow[kChapterRangeChars + 8];
  if (start == end) snprintf(narrow, sizeof narrow, "%d", start);
  else snprintf(narrow, sizeof narrow, "%d-%d", start, end);
  int i = 0;
  for (; narrow[i] != 0 && i < kChapterRangeChars - 1; ++i) out[i] = static_cast<WCHAR>(narrow[i]);
  for (; i < kChapterRangeChars; ++i) out[i] = 0;
}

// The last page of a range entry: the number after the hyphen of its text,
// or its page.
int RangeEnd(SHORT page, const WCHAR* range) {
  int i = 0;
  while (i < kChapterRangeChars && range[i] != 0 && range[i] != u'-') ++i;
  if (i >= kChapterRangeChars || range[i] != u'-') return page;
  int j = i + 1;
  while (j < kChapterRangeChars && IsDigit(range[j])) ++j;
  return j > i + 1 ? Number(range, i + 1, j) : page;
}

bool Holds(const ChapterPageValues& v, int page) {
  for (int i = 0; i < v.count; ++i)
    if (v.page[i] == page) return true;
  return false;
}

void Add(ChapterPageValues* v, int start, int end) {
  v->page[v->count] = static_cast<SHORT>(start);
  FormatRange(v->range[v->count], start, end);
  ++v->count;
}

// Shell sort with gaps n/2, n/4 ... 1; the texts move with their values.
void SortValues(ChapterPageValues* v) {
  for (int gap = v->count / 2; gap > 0; gap /= 2) {
    for (int i = gap; i < v->count; ++i) {
      for (int j = i - gap; j >= 0 && v->page[j] > v->page[j + gap]; j -= gap) {
        const SHORT p = v->page[j];
        v->page[j] = v->page[j + gap];
        v->page[j + gap] = p;
        WCHAR t[kChapterRangeChars];
        memcpy(t, v->range[j], sizeof t);
        memcpy(v->range[j], v->range[j + gap], sizeof t);
        memcpy(v->range[j + gap], t, sizeof t);
      }
    }
  }
}

int TrayBit(const ChapterAddParams& p, int tray) {
  const int number = p.trayNumber != nullptr ? p.trayNumber(p.user, tray) : tray;
  return static_cast<int>(static_cast<unsigned>(number) % 32u);
}

// Entries in use: before the first empty one, at most `limit`.
int CountInUse(const ChapterEntry* list, int limit) {
  int n = 0;
  while (n < limit && list[n].page != 0) ++n;
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// The parser and the merge.

LONG ChapterPageParse(const WCHAR* text, const ChapterAddParams& params, ChapterPageValues* out) {
  out->count = 0;
  WCHAR s[kPageTextChars + 1] = {};
  int len = 0;
  while (text != nullptr && len < kPageTextChars && text[len] != 0) {
    const WCHAR c = text[len];
    if (!IsDigit(c) && c != u',' && c != u'-') return params.altCharError ? kChapterErrBadCharAlt : kChapterErrBadChar;
    s[len++] = c;
  }
  // The array's 511 values stay within its slots: the capacity is at most
  // that whatever the caller was given.
  const int capacity = params.capacity < 0 ? 0 : params.capacity > kChapterMaxLimit ? kChapterMaxLimit : params.capacity;

  // Ranges, cut out of the text one by one.
  for (;;) {
    int h = 0;
    while (h < len && s[h] != u'-') ++h;
    if (h == len) break;
    if (s[0] == u',' || h == 0) return kChapterErrSyntax;
    if (h + 1 == len || s[h + 1] == u',' || s[h + 1] == u'-') return kChapterErrSyntax;
    int b = h;
    while (b > 0 && s[b - 1] != u',') --b;
    if (b == h) return kChapterErrSyntax;
    int e = h + 1;
    for (; e < len && s[e] != u','; ++e)
      if (s[e] == u'-') return kChapterErrSyntax;
    int start = Number(s, b, h);
    int end = Number(s, h + 1, e);
    if (start > end) {
      const int t = start;
      start = end;
      end = t;
    }
    if (start < 1 || end > kChapterPageLimit) return kChapterErrSyntax;
    if (params.kind == 3) {
      if (out->count >= capacity) return kChapterErrFull;
      Add(out, start, end);
    } else {
      for (int p = start; p <= end; ++p) {
        if (Holds(*out, p)) continue;
        if (out->count >= capacity) return kChapterErrFull;
        Add(out, p, p);
      }
    }
    // Cut the range with its following comma, or at the end its preceding one.
    int cutFrom = b;
    int cutTo = e < len ? e + 1 : len;
    if (e >= len && b > 0) cutFrom = b - 1;
    memmove(s + cutFrom, s + cutTo, static_cast<size_t>(len - cutTo + 1) * sizeof(WCHAR));
    len -= cutTo - cutFrom;
  }

  // Single pages.
  if (len > 0) {
    int from = 0;
    for (int i = 0; i <= len; ++i) {
      if (i < len && s[i] != u',') continue;
      const int page = Number(s, from, i);
      if (page < 1 || page > kChapterPageLimit) return kChapterErrSyntax;
      if (!Holds(*out, page) && out->count < kChapterParseSlots - 1) Add(out, page, page);
      from = i + 1;
    }
  }
  SortValues(out);
  return 0;
}

int ChapterPageCollectTrays(const ChapterEntry* list, int allocated, const ChapterAddParams& params,
                            ChapterTrayUse* use) {
  use->count = 0;
  DWORD seen = 0;
  int distinct = 0;
  for (int n = 0; n < allocated && list[n].page != 0; ++n) {
    if (list[n].kind != 0) continue;
    const DWORD bit = 1u << TrayBit(params, list[n].tray);
    if (seen & bit) continue;
    seen |= bit;
    ++distinct;
    // Eight use items keep the trays; a list from a file or another program
    // may name more, and those are not written anywhere.
    if (use->count < kChapterTrayLimit) use->tray[use->count++] = list[n].tray;
  }
  return distinct;
}

LONG ChapterPageMergeList(ChapterEntry* list, int allocated, int* count, const ChapterPageValues& values,
                          const ChapterAddParams& params, ChapterTrayUse* use) {
  if (list == nullptr || allocated <= 0 || values.count <= 0) return 0;
  // The list keeps a zero entry after the last one in use.
  int capacity = params.capacity < 0 ? 0 : params.capacity;
  if (capacity > allocated - 1) capacity = allocated - 1;
  static_assert(kChapterMaxLimit + 1 <= 512, "the saved copy holds every entry a list can be made with");
  ChapterEntry saved[kChapterMaxLimit + 1];
  const int kept = allocated < kChapterMaxLimit + 1 ? allocated : kChapterMaxLimit + 1;
  memcpy(saved, list, static_cast<size_t>(kept) * sizeof(ChapterEntry));
  const int oldCount = CountInUse(saved, *count < kept ? *count : kept);
  const bool ranges = params.kind == 3;

  auto fail = [&](LONG error) {
    memcpy(list, saved, static_cast<size_t>(kept) * sizeof(ChapterEntry));
    return error;
  };

  // A new range may neither overlap a range entry nor cover any entry, and
  // may not start at page 1 under a printed cover.
  for (int j = 0; j < values.count; ++j) {
    const int start = values.page[j];
    const int end = ranges ? RangeEnd(values.page[j], values.range[j]) : start;
    if (ranges && start == 1 && params.printedCover) return fail(kChapterErrCover);
    for (int i = 0; i < oldCount; ++i) {
      const ChapterEntry& o = saved[i];
      if (o.kind == 3) {
        const int f = o.page;
        const int d = RangeEnd(o.page, o.range);
        if ((f <= start && start <= d) || (f <= end && end <= d) || (start <= f && d <= end))
          return fail(kChapterErrOverlap);
      }
      if (ranges && start <= o.page && o.page <= end) return fail(kChapterErrOverlap);
    }
  }

  int out = 0;
  int i = 0;
  int j = 0;
  while (i < oldCount || j < values.count) {
    if (j < values.count && out > 0 && values.page[j] == list[out - 1].page) {
      ++j;
      continue;
    }
    ChapterEntry next{};
    if (j < values.count && (i >= oldCount || values.page[j] <= saved[i].page)) {
      if (i < oldCount && saved[i].page == values.page[j]) ++i;  // the new entry replaces the old
      next.page = values.page[j];
      next.kind = static_cast<BYTE>(params.kind);
      if (params.kind == 0 || ranges) {
        next.tray = static_cast<SHORT>(params.tray);
        next.print = static_cast<BYTE>(params.print);
      }
      if (ranges) memcpy(next.range, values.range[j], sizeof next.range);
      ++j;
    } else {
      next = saved[i++];
    }
    if (out >= capacity) return fail(kChapterErrFull);
    list[out++] = next;
  }
  for (int n = out; n < allocated; ++n) list[n] = ChapterEntry{};

  ChapterTrayUse trays{};
  const int distinct = ChapterPageCollectTrays(list, allocated, params, &trays);
  if (distinct > params.trayMax) return fail(kChapterErrTrays);
  for (int a = 0; a < out; ++a) {
    if (list[a].print != 2) continue;
    for (int b = 0; b < out; ++b)
      if (list[b].print == 1 && list[b].tray == list[a].tray) return fail(kChapterErrDuplex);
  }
  *count = out;
  *use = trays;
  return 0;
}

// ---------------------------------------------------------------------------
// The tray number table.

namespace {

const TrayNumberRow kTrayNumberTable[] = {
    {0, 2, 2},         {1, 3, 3},         {2, 5, 5},         {3, 6, 6},         {25, 7, 7},
    {25, 169, 169},    {27, 4, 4},        {27, 618, 618},    {28, 8, 8},        {25, 800, 800},
    {25, 801, 801},    {29, 823, 823},    {4, 439, 439},     {5, 839, 839},     {6, 837, 837},
    {3, 865, 865},     {4, 866, 866},     {16, 13260, 13260}, {17, 13261, 13261}, {18, 13262, 13262},
    {19, 13263, 13263}, {14, 13738, 13738}, {15, 13663, 13663}, {14, 13254, 13254}, {15, 13255, 13255},
    {13, 13364, 13364}, {286, 13551, 13551}, {299, 13552, 13552}, {1, 13624, 13624}, {2, 13625, 13625},
    {3, 13626, 13626}, {4, 13627, 13627},
    // The built-in model's sources by their shown ids: trays 1 to 5, the
    // bypass (the multi-purpose tray, whose paper, media and orientation
    // items the model keeps), automatic selection, and two external trays
    // beyond the 32 that have per-tray items.
    {0, 17001, 17001}, {1, 17003, 17003}, {2, 17002, 17002}, {3, 17007, 17007}, {4, 17006, 17006},
    {28, 17004, 17004}, {25, 17005, 17005}, {286, 17029, 17029}, {299, 17042, 17042},
    {0, 0, 0},
};

}  // namespace

const TrayNumberRow* TrayFindRow(WORD valueId) {
  const TrayNumberRow* row = kTrayNumberTable;
  while (row->valueId != 0 && row->valueId != valueId) ++row;
  return row;
}

DWORD TrayGetNumber(WORD valueId) {
  const TrayNumberRow* row = TrayFindRow(valueId);
  return row->valueId != 0 ? row->trayNumber : kTrayNumberTable[0].trayNumber;
}

int ChapterPageTrayNumber(DriverContext* ctx, int tray) {
  ItemRecord* rec = ItemFindById(ctx, ItemId::wdmChapterTray);
  if (rec == nullptr) return 0;
  return static_cast<int>(TrayGetNumber(static_cast<WORD>(ItemStoredToShown(ctx, rec, tray))));
}

LONG ChapterPageTrayFitsKind(DWORD trayFlags, LONG kind) {
  switch (kind) {
    case 0: return (trayFlags & (0x20 | 0x40 | 0x80)) != 0;
    case 1: return (trayFlags & 0x20) != 0;
    case 2: return (trayFlags & 0x40) != 0;
    case 3: return (trayFlags & 0x80) != 0;
    default: return 0;
  }
}

void ChapterPageAssignTray(DriverContext* ctx, DWORD flags, LONG tray, BYTE* flagByte) {
  WORD item = 0;
  BYTE bit = 0;
  if (flags & 0x20) item = ItemId::zdmChapterDefTray1, bit = 4;
  else if (flags & 0x40) item = ItemId::zdmChapterDefTray2, bit = 8;
  else if (flags & 0x80) item = ItemId::zdmChapterDefTray3, bit = 16;
  if (item == 0) return;
  ItemSetById(ctx, item, tray);
  if (flagByte != nullptr) *flagByte = static_cast<BYTE>(*flagByte | bit);
}

// ---------------------------------------------------------------------------
// The context's list.

namespace {

LONG Get(DriverContext* ctx, WORD id) { return static_cast<LONG>(ItemGetById(ctx, id)); }

int TrayNumberOf(void* user, int tray) { return ChapterPageTrayNumber(static_cast<DriverContext*>(user), tray); }

ChapterAddParams ParamsOf(DriverContext* ctx) {
  ChapterAddParams p{};
  p.kind = Get(ctx, ItemId::wdmChapterKind);
  p.tray = static_cast<SHORT>(Get(ctx, ItemId::wdmChapterTray));
  p.print = Get(ctx, ItemId::wdmChapterPrint);
  p.capacity = ChapterListCapacity(ctx);
  p.trayMax = ChapterListTrayMax(ctx);
  p.printedCover = Get(ctx, ItemId::zdmFuncSelectCover) != 0 && Get(ctx, ItemId::zdmCoverType) != 1;
  p.altCharError = SysIsFeatureBuilt(kAltCharFeatureBit) ? 1 : 0;
  p.trayNumber = TrayNumberOf;
  p.user = ctx;
  return p;
}

// Entries in use as wdmChapterNum says, bounded by the list block.
int CountOf(DriverContext* ctx) {
  const int allocated = ChapterListAllocated(ctx);
  const LONG n = Get(ctx, ItemId::wdmChapterNum);
  if (allocated <= 0 || n <= 0) return 0;
  return n < allocated - 1 ? static_cast<int>(n) : allocated - 1;
}

void WriteTrayUse(DriverContext* ctx, const ChapterTrayUse& use) {
  for (int k = 0; k < use.count && k < kChapterTrayLimit; ++k) ItemSetById(ctx, kUseTrayItems[k], use.tray[k]);
  ItemSetById(ctx, ItemId::wdmChapterTrayNum, use.count);
}

void Warn(DriverContext* ctx, LONG id) {
  MsgShowStyled(ctx, nullptr, static_cast<UINT>(id), kIconWarning, kButtonsOk);
}

// Key of a stored field of entry n (n from 0; the key counts from 1).
void FieldKey(WCHAR* out, int field, int n) {
  char narrow[48];
  snprintf(narrow, sizeof narrow, "%s%d", kFieldKeys[field], n + 1);
  int i = 0;
  for (; narrow[i] != 0; ++i) out[i] = static_cast<WCHAR>(narrow[i]);
  out[i] = 0;
}

void Decimal(WCHAR* out, LONG value) {
  char narrow[16];
  snprintf(narrow, sizeof narrow, "%d", static_cast<int>(value));
  int i = 0;
  for (; narrow[i] != 0; ++i) out[i] = static_cast<WCHAR>(narrow[i]);
  out[i] = 0;
}

const WCHAR* IniOf(DriverContext* ctx, const WCHAR* path) { return path != nullptr ? path : PathGetPrinterIni(ctx); }

const WCHAR* SectionOf(DriverContext* ctx, LONG flags, WCHAR* buffer) {
  if (flags & 8) return IniGetLanguageSection(ctx);
  return StorePrinterSection(ctx, buffer);
}

}  // namespace

const ChapterEntry* ChapterPageGetEntry(DriverContext* ctx, int n) {
  ChapterEntry* list = ChapterListEnsure(ctx);
  if (list == nullptr || n < 0 || n >= CountOf(ctx)) return nullptr;
  return &list[n];
}

int ChapterPageGetCount(DriverContext* ctx) { return CountOf(ctx); }

LONG ChapterPageAddText(DriverContext* ctx, const WCHAR* text) {
  ChapterEntry* list = ChapterListEnsure(ctx);
  if (list == nullptr) return 0;
  const ChapterAddParams params = ParamsOf(ctx);
  auto* values = static_cast<ChapterPageValues*>(SysAllocZeroed(sizeof(ChapterPageValues)));
  if (values == nullptr) return 0;
  LONG error = ChapterPageParse(text, params, values);
  if (error == 0) error = ChapterPageAddValues(ctx, *values);
  SysFree(values);
  return error;
}

LONG ChapterPageAddValues(DriverContext* ctx, const ChapterPageValues& values) {
  ChapterEntry* list = ChapterListEnsure(ctx);
  if (list == nullptr || values.count <= 0) return 0;
  const ChapterAddParams params = ParamsOf(ctx);
  int count = CountOf(ctx);
  ChapterTrayUse use{};
  const LONG error = ChapterPageMergeList(list, ChapterListAllocated(ctx), &count, values, params, &use);
  if (error == 0) {
    ItemSetById(ctx, ItemId::wdmChapterNum, count);
    WriteTrayUse(ctx, use);
    CtxWork(ctx)->chapterSelectedRow = count - 1;
  }
  return error;
}

void ChapterPageDeleteEntry(DriverContext* ctx, int n) {
  ChapterEntry* list = ChapterListEnsure(ctx);
  const int count = CountOf(ctx);
  if (list == nullptr || n < 0 || n >= count) return;
  memmove(&list[n], &list[n + 1], static_cast<size_t>(count - n - 1) * sizeof(ChapterEntry));
  list[count - 1] = ChapterEntry{};
  WorkArea* wa = CtxWork(ctx);
  wa->previousChapterCount = count;
  ItemSetById(ctx, ItemId::wdmChapterNum, count - 1);
  wa->chapterSelectedRow = n < count - 1 ? n : n - 1;
}

void ChapterPageClearList(DriverContext* ctx) {
  ChapterEntry* list = ChapterListEnsure(ctx);
  if (list == nullptr) return;
  memset(list, 0, static_cast<size_t>(ChapterListAllocated(ctx)) * sizeof(ChapterEntry));
  WorkArea* wa = CtxWork(ctx);
  wa->previousChapterCount = Get(ctx, ItemId::wdmChapterNum);
  ItemSetById(ctx, ItemId::wdmChapterNum, 0);
  wa->chapterSelectedRow = 0;
}

void ChapterPageUpdateTrayUse(DriverContext* ctx) {
  ChapterEntry* list = ChapterListEnsure(ctx);
  if (list == nullptr) return;
  const ChapterAddParams params = ParamsOf(ctx);
  ChapterTrayUse use{};
  ChapterPageCollectTrays(list, ChapterListAllocated(ctx), params, &use);
  WriteTrayUse(ctx, use);
}

LONG ChapterPageReadIniInt(DriverContext* ctx, int n, int field, const WCHAR* path, LONG flags) {
  if (field < kFieldPage || field > kFieldPrint) return 0;
  WCHAR key[48];
  FieldKey(key, field, n);
  WCHAR buffer[kNameChars];
  return static_cast<LONG>(static_cast<INT>(IniGetInt(SectionOf(ctx, flags, buffer), key, 0, IniOf(ctx, path))));
}

LONG ChapterPageReadIniText(DriverContext* ctx, int n, const WCHAR* path, WCHAR* text, LONG flags) {
  WCHAR key[48];
  FieldKey(key, kFieldRange, n);
  WCHAR buffer[kNameChars];
  WCHAR read[kChapterRangeChars + 1] = {};
  IniGetString(SectionOf(ctx, flags, buffer), key, u"", read, kChapterRangeChars + 1, IniOf(ctx, path));
  int len = 0;
  for (; len < kChapterRangeChars && read[len] != 0; ++len) text[len] = read[len];
  for (int i = len; i < kChapterRangeChars; ++i) text[i] = 0;
  return len;
}

LONG ChapterPageLoadList(DriverContext* ctx, const WCHAR* path, LONG flags) {
  ChapterEntry* list = ChapterListEnsure(ctx);
  if (list == nullptr) return 0;
  const int allocated = ChapterListAllocated(ctx);
  // A stored count beyond the list block names entries it cannot hold:
  // those are not read (the count itself is left as stored).
  const int count = CountOf(ctx);
  for (int n = 0; n < allocated; ++n) {
    ChapterEntry e{};
    if (n < count) {
      e.page = static_cast<SHORT>(ChapterPageReadIniInt(ctx, n, kFieldPage, path, flags));
      e.kind = static_cast<BYTE>(ChapterPageReadIniInt(ctx, n, kFieldKind, path, flags));
      e.tray = static_cast<SHORT>(ChapterPageReadIniInt(ctx, n, kFieldTray, path, flags));
      e.print = static_cast<BYTE>(ChapterPageReadIniInt(ctx, n, kFieldPrint, path, flags));
      ChapterPageReadIniText(ctx, n, path, e.range, flags);
    }
    list[n] = e;
  }
  return count;
}

void ChapterPageSaveList(DriverContext* ctx, const WCHAR* path) {
  ChapterEntry* list = ChapterListEnsure(ctx);
  if (list == nullptr) return;
  const int capacity = ChapterListAllocated(ctx) - 1 < ChapterListCapacity(ctx) ? ChapterListAllocated(ctx) - 1
                                                                               : ChapterListCapacity(ctx);
  const WCHAR* ini = IniOf(ctx, path);
  WCHAR buffer[kNameChars];
  const WCHAR* section = StorePrinterSection(ctx, buffer);
  for (int n = 0; n < capacity; ++n) {
    const ChapterEntry& e = list[n];
    WCHAR key[48];
    WCHAR value[16];
    const LONG numbers[5] = {0, e.page, e.tray, e.kind, e.print};
    for (int field = kFieldPage; field <= kFieldPrint; ++field) {
      FieldKey(key, field, n);
      Decimal(value, numbers[field]);
      IniWriteString(section, key, value, ini);
    }
    WCHAR range[kChapterRangeChars + 1] = {};
    memcpy(range, e.range, sizeof e.range);
    FieldKey(key, kFieldRange, n);
    IniWriteString(section, key, range, ini);
    if (e.page == 0) {
      ItemSetById(ctx, ItemId::wdmChapterNum, n);
      return;
    }
  }
}

namespace {

// Loads the chapter list once per context: the user region in INI mode
// (the module's veto keeps it to the list's items, and the end of the load
// reads the list), then the limits, then the trays checked against the rules.
LONG LoadOnce(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr) return 0;
  if (wa->chapterListLoaded) return 1;
  ChapterListEnsure(ctx);
  const LONG result = StoreLoadItems(ctx->printer, ctx, ItemRegion::kUser, kStoreModeIni);
  ItemLoadChapterLimits(ctx);
  DmNotifyModulesRevalidate(ctx);
  wa->chapterListLoaded = 1;
  return result;
}

// Runs each entry's tray and print value through the rules of their items.
}  // namespace

void ChapterPageValidateEntries(DriverContext* ctx, bool withKind) {
  ChapterEntry* list = static_cast<ChapterEntry*>(CtxWork(ctx)->chapterList);
  if (list == nullptr) return;
  const LONG kindBefore = Get(ctx, ItemId::wdmChapterKind);
  const LONG trayBefore = Get(ctx, ItemId::wdmChapterTray);
  const LONG printBefore = Get(ctx, ItemId::wdmChapterPrint);
  const int count = CountOf(ctx);
  const int capacity = ChapterListCapacity(ctx);
  for (int n = 0; n < count && n < capacity; ++n) {
    ChapterEntry& e = list[n];
    if (withKind) {
      ItemSetById(ctx, ItemId::wdmChapterKind, e.kind);
      DmApplyItemTransact(ctx, ItemId::wdmChapterKind);
      e.kind = static_cast<BYTE>(Get(ctx, ItemId::wdmChapterKind));
    }
    ItemSetById(ctx, ItemId::wdmChapterTray, e.tray);
    DmApplyItemTransact(ctx, ItemId::wdmChapterTray);
    const SHORT tray = static_cast<SHORT>(Get(ctx, ItemId::wdmChapterTray));
    if (tray != e.tray) {
      for (WORD item : kUseTrayItems) {
        if (static_cast<SHORT>(Get(ctx, item)) != e.tray) continue;
        ItemSetById(ctx, item, tray);
        break;
      }
      e.tray = tray;
    }
    ItemSetById(ctx, ItemId::wdmChapterPrint, e.print);
    DmApplyItemTransact(ctx, ItemId::wdmChapterPrint);
    e.print = static_cast<BYTE>(Get(ctx, ItemId::wdmChapterPrint));
  }
  if (withKind) ItemSetById(ctx, ItemId::wdmChapterKind, kindBefore);
  ItemSetById(ctx, ItemId::wdmChapterTray, trayBefore);
  ItemSetById(ctx, ItemId::wdmChapterPrint, printBefore);
}

namespace {

bool NumIsPresetItem(DriverContext* ctx) {
  ItemRecord* rec = ItemFindById(ctx, ItemId::wdmChapterNum);
  return rec != nullptr && ((rec->state >> 2) & 3) != 0;
}

void SettingsFileDone(DriverContext* ctx, const ModEvSettingsFileDoneArgs* a) {
  if (a == nullptr) return;
  const LONG f = a->flags;
  const bool preset = NumIsPresetItem(ctx);
  if (f == 1 || ((f & 4) && (f & 1) && preset) || ((f & 8) && (f & 1))) {
    ChapterPageLoadList(ctx, a->path, 0);
  } else if (f == 2 || ((f & 4) && (f & 2) && preset)) {
    ChapterPageSaveList(ctx, a->path);
  }
}

// The undo snapshot's copy of the list.
void PushCopy(DriverContext* ctx, void* priv) {
  auto** copy = static_cast<ChapterEntry**>(priv);
  ChapterEntry* list = static_cast<ChapterEntry*>(CtxWork(ctx)->chapterList);
  const int allocated = ChapterListAllocated(ctx);
  if (copy == nullptr || list == nullptr || allocated <= 0) return;
  if (*copy == nullptr)
    *copy = static_cast<ChapterEntry*>(SysAllocZeroed(static_cast<SIZE_T>(allocated) * sizeof(ChapterEntry)));
  if (*copy != nullptr) memcpy(*copy, list, static_cast<size_t>(allocated) * sizeof(ChapterEntry));
}

void RestoreCopy(DriverContext* ctx, void* priv) {
  auto** copy = static_cast<ChapterEntry**>(priv);
  ChapterEntry* list = static_cast<ChapterEntry*>(CtxWork(ctx)->chapterList);
  if (copy == nullptr || *copy == nullptr || list == nullptr) return;
  memcpy(list, *copy, static_cast<size_t>(ChapterListAllocated(ctx)) * sizeof(ChapterEntry));
}

// The page text of the edit as the item keeps it (ANSI, 513 bytes).
void ReadPageText(DriverContext* ctx, WCHAR* out) {
  out[0] = 0;
  ItemRecord* rec = ItemFindById(ctx, ItemId::wdmChapterPage);
  const BYTE* text = rec != nullptr ? ItemValueAddress(ctx, rec) : nullptr;
  if (text == nullptr) return;
  int i = 0;
  for (; i < kPageTextChars && text[i] != 0; ++i) out[i] = static_cast<WCHAR>(text[i]);
  out[i] = 0;
}

}  // namespace

LONG ChapterPageCommand(DriverContext* ctx, WORD command, void*) {
  switch (command) {
    case 300: {
      WCHAR text[kPageTextChars + 1];
      ReadPageText(ctx, text);
      const LONG error = ChapterPageAddText(ctx, text);
      if (error != 0) Warn(ctx, error);
      return 1;
    }
    case 301: {
      if (MsgShowStyled(ctx, nullptr, kMsgDeleteEntry, kIconWarning, kButtonsOkCancel) != kIdOk) return 1;
      ChapterPageDeleteEntry(ctx, static_cast<int>(CtxWork(ctx)->chapterSelectedRow));
      return 1;
    }
    case 302:
      if (MsgShowStyled(ctx, nullptr, kMsgClearList, kIconWarning, kButtonsOkCancel) == kIdOk)
        ChapterPageClearList(ctx);
      return 1;
    case 303:
    case 304:
    case 305:
    case 306:
    case 307: {
      const WORD from = kMediaItems[command - 303];
      const LONG value = Get(ctx, from);
      for (WORD item : kMediaItems)
        if (item != from) ItemSetById(ctx, item, value);
      return 1;
    }
    default:
      return 0;
  }
}

LONG ChapterPageEvent(DriverContext* ctx, LONG event, void* args, void* priv) {
  switch (event) {
    case kModEvLoaded:
      if (priv != nullptr) *static_cast<ChapterEntry**>(priv) = nullptr;
      if (WorkArea* wa = CtxWork(ctx)) {
        wa->previousChapterCount = -1;
        wa->chapterSelectedRow = -1;
      }
      return 0;
    case kModEvUnloading:
      if (priv != nullptr) {
        SysFree(*static_cast<ChapterEntry**>(priv));
        *static_cast<ChapterEntry**>(priv) = nullptr;
      }
      return 0;
    case kModEvControlEnable: {
      auto* a = static_cast<ModEvControlEnableArgs*>(args);
      if (a == nullptr || a->control == nullptr || a->control->controlId != kControlDelete) return 0;
      // The button is greyed while the selected row holds no chapter, and
      // given back once it does: a control without a setting keeps the
      // state it was last given, so the enabled state is answered as well.
      const ChapterEntry* e = ChapterPageGetEntry(ctx, static_cast<int>(CtxWork(ctx)->chapterSelectedRow));
      a->state = e == nullptr || e->page == 0 ? 1 : 0;
      a->handled = 1;
      return 1;
    }
    case kModEvVetoItemSave:
    case kModEvVetoItemLoad: {
      // INI-mode loads and saves are the chapter list's: every item outside
      // 996-1009 is left to the normal stores.
      auto* a = static_cast<ModEvVetoItemArgs*>(args);
      if (a == nullptr || a->item == nullptr) return 0;
      if (a->item->id >= kChapterItemsFirst && a->item->id <= kChapterItemsLast) return 0;
      a->skip = 1;
      return 1;
    }
    case kModEvIniModeItems: {
      // The same run as the vetoes above: nothing outside it is asked about.
      auto* a = static_cast<ModEvIniModeItemsArgs*>(args);
      if (a == nullptr) return 0;
      if (a->first < kChapterItemsFirst) a->first = kChapterItemsFirst;
      if (a->last > kChapterItemsLast) a->last = kChapterItemsLast;
      return 0;
    }
    case kModEvTrayFlagKind: {
      auto* a = static_cast<ModEvTrayFlagKindArgs*>(args);
      if (a != nullptr) a->result = ChapterPageTrayFitsKind(a->trayFlags, a->kind);
      return 1;
    }
    case kModEvSetChapterTray: {
      auto* a = static_cast<ModEvSetChapterTrayArgs*>(args);
      if (a != nullptr) ChapterPageAssignTray(ctx, a->flags, a->tray, a->flagByte);
      return 1;
    }
    case kModEvResetChapterTrays: {
      const LONG source = BidiTraySourceOfCode(kChapterTrayCode);
      for (WORD item : {ItemId::zdmChapterDefTray1, ItemId::zdmChapterDefTray2, ItemId::zdmChapterDefTray3})
        ItemSetById(ctx, item, source);
      return 1;
    }
    case kModEvCheckChapterTrays:
      ChapterPageValidateEntries(ctx, false);
      return 1;
    case kModEvLoadData: {
      const LONG answer = LoadOnce(ctx);
      if (auto* a = static_cast<ModEvLoadDataArgs*>(args)) a->answer = answer;
      return 1;
    }
    case kModEvRefreshData:
      if (Get(ctx, ItemId::zdmFuncSelectChapter) != 0) ModLoadData(ctx);
      return 1;
    case kModEvItemsLoaded: {
      auto* a = static_cast<ModEvItemsDoneArgs*>(args);
      if (a != nullptr && a->region == ItemRegion::kUser && a->modeOrFlags == kStoreModeIni)
        ChapterPageLoadList(ctx, nullptr, 0);
      return 0;
    }
    case kModEvItemsSaved: {
      // Only a list that was loaded is saved: a context that never read it
      // would otherwise write an empty list over the stored one.
      auto* a = static_cast<ModEvItemsDoneArgs*>(args);
      if (a != nullptr && a->region == ItemRegion::kUser && a->modeOrFlags == static_cast<LONG>(kStoreSaveIniMode) &&
          CtxWork(ctx)->chapterListLoaded)
        ChapterPageSaveList(ctx, nullptr);
      return 0;
    }
    case kModEvSettingsFileDone:
      SettingsFileDone(ctx, static_cast<ModEvSettingsFileDoneArgs*>(args));
      return 0;
    case kModEvPageCommand: {
      auto* a = static_cast<ModEvPageCommandArgs*>(args);
      if (a == nullptr || a->page == nullptr || a->page->pageId != kPageChapter) return 0;
      WorkArea* wa = CtxWork(ctx);
      if (a->command == kIdOk) ChapterPageUpdateTrayUse(ctx);
      else if (a->command == kIdCancel && wa->previousChapterCount >= 0)
        ItemSetById(ctx, ItemId::wdmChapterNum, wa->previousChapterCount);
      wa->previousChapterCount = -1;
      return 0;
    }
    case kModEvSnapshotPushed:
      PushCopy(ctx, priv);
      return 0;
    case kModEvSnapshotRestored:
      RestoreCopy(ctx, priv);
      return 0;
    default:
      return 0;
  }
}
