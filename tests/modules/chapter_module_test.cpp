// The chapter module: the page text parser and the merge over tables of
// (text, kind, list before) -> (list after | warning), with the list
// restored byte for byte on every warning; the tray tables; and, on a
// context of the built-in model on a printer, the limits read from the
// printer's INI, the list's stored form and the cover media commands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "modules/chapter_module.h"
#include "settings/chapter_list.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/modules.h"
#include "storage/data_dirs.h"
#include "storage/item_storage.h"
#include "support/context_fixture.h"
#include "win/profile.h"

namespace {

// One entry as a test writes it: page, tray, kind, print, range text.
struct Row {
  int page, tray, kind, print;
  const char* range;
};

ChapterEntry Entry(const Row& r) {
  ChapterEntry e{};
  e.page = static_cast<SHORT>(r.page);
  e.tray = static_cast<SHORT>(r.tray);
  e.kind = static_cast<BYTE>(r.kind);
  e.print = static_cast<BYTE>(r.print);
  for (int i = 0; r.range && r.range[i] && i < kChapterRangeChars; ++i) e.range[i] = static_cast<WCHAR>(r.range[i]);
  return e;
}

std::string Describe(const ChapterEntry* list, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    char buf[80];
    std::string range;
    for (int k = 0; k < kChapterRangeChars && list[i].range[k]; ++k) range += static_cast<char>(list[i].range[k]);
    snprintf(buf, sizeof buf, "%s%d/t%d/k%d/p%d%s%s", i ? " " : "", list[i].page, list[i].tray, list[i].kind,
             list[i].print, range.empty() ? "" : "/", range.c_str());
    s += buf;
  }
  return s;
}

std::u16string Wide(const char* s) {
  std::u16string w;
  for (; *s; ++s) w += static_cast<char16_t>(*s);
  return w;
}

ChapterAddParams Params(int kind, int tray = 1, int print = 1, int capacity = 20, int trayMax = 2) {
  ChapterAddParams p{};
  p.kind = kind;
  p.tray = tray;
  p.print = print;
  p.capacity = capacity;
  p.trayMax = trayMax;
  return p;
}

// Parses and merges a text into a list made of `before` (with `allocated`
// entries, the rest filled with a pattern a restore must keep); answers the
// warning and leaves the list in *after.
LONG AddTo(const char* text, const ChapterAddParams& p, const std::vector<Row>& before, int allocated,
           std::vector<ChapterEntry>* after, int* count) {
  after->assign(static_cast<size_t>(allocated), ChapterEntry{});
  for (size_t i = 0; i < before.size(); ++i) (*after)[i] = Entry(before[i]);
  *count = static_cast<int>(before.size());
  ChapterPageValues values{};
  const std::u16string w = Wide(text);
  LONG error = ChapterPageParse(w.c_str(), p, &values);
  if (error != 0 || values.count == 0) return error;
  ChapterTrayUse use{};
  return ChapterPageMergeList(after->data(), allocated, count, values, p, &use);
}

}  // namespace

TEST(ChapterPageText, ParsesAndMergesIntoTheSortedList) {
  const struct {
    const char* text;
    int kind;
    std::vector<Row> before;
    const char* want;
  } cases[] = {
      {"5,1-3", 0, {}, "1/t1/k0/p1 2/t1/k0/p1 3/t1/k0/p1 5/t1/k0/p1"},
      {"10-12,3", 3, {}, "3/t1/k3/p1/3 10/t1/k3/p1/10-12"},
      {"9-7", 0, {}, "7/t1/k0/p1 8/t1/k0/p1 9/t1/k0/p1"},
      {"4,2,4", 1, {}, "2/t0/k1/p0 4/t0/k1/p0"},
      {"30000", 0, {}, "30000/t1/k0/p1"},
      {"1-3,", 0, {}, "1/t1/k0/p1 2/t1/k0/p1 3/t1/k0/p1"},
      {"3,5-6", 0, {{4, 2, 0, 1, nullptr}}, "3/t1/k0/p1 4/t2/k0/p1 5/t1/k0/p1 6/t1/k0/p1"},
      // A page already in the list takes the new values.
      {"4", 0, {{4, 2, 0, 1, nullptr}, {9, 2, 1, 0, nullptr}}, "4/t1/k0/p1 9/t2/k1/p0"},
      {"", 0, {{4, 2, 0, 1, nullptr}}, "4/t2/k0/p1"},
  };
  for (const auto& c : cases) {
    std::vector<ChapterEntry> list;
    int count = 0;
    EXPECT_EQ(AddTo(c.text, Params(c.kind), c.before, 21, &list, &count), 0) << c.text;
    EXPECT_EQ(Describe(list.data(), count), c.want) << c.text;
    for (int n = count; n < 21; ++n) EXPECT_EQ(list[n].page, 0) << c.text << " entry " << n;
  }
}

// Every refusal leaves the list exactly as it was, down to the bytes of the
// range texts and the entries past the end.
TEST(ChapterPageText, RefusalsLeaveTheListByteForByte) {
  ChapterAddParams cover = Params(3);
  cover.printedCover = 1;
  ChapterAddParams alt = Params(0);
  alt.altCharError = 1;
  const struct {
    const char* what;
    const char* text;
    ChapterAddParams params;
    std::vector<Row> before;
    LONG want;
  } cases[] = {
      {"letter", "1a", Params(0), {}, kChapterErrBadChar},
      {"blank", "1 2", alt, {}, kChapterErrBadCharAlt},
      {"double hyphen", "1--3", Params(0), {}, kChapterErrSyntax},
      {"leading hyphen", "-3", Params(0), {}, kChapterErrSyntax},
      {"trailing hyphen", "3-", Params(0), {}, kChapterErrSyntax},
      {"two hyphens", "1-2-3", Params(0), {}, kChapterErrSyntax},
      {"leading comma before a range", ",1-3", Params(0), {}, kChapterErrSyntax},
      {"hyphen after a comma", "1,-3", Params(0), {}, kChapterErrSyntax},
      {"page 0", "0", Params(0), {}, kChapterErrSyntax},
      {"page 30001", "30001", Params(0), {}, kChapterErrSyntax},
      {"range to 30001", "29999-30001", Params(0), {}, kChapterErrSyntax},
      {"empty piece", "5,,6", Params(0), {}, kChapterErrSyntax},
      {"trailing comma", "5,", Params(0), {}, kChapterErrSyntax},
      {"more pages than the list", "1-4", Params(0, 1, 1, 3), {}, kChapterErrFull},
      {"more ranges than the list", "1-2,4-5,7-8", Params(3, 1, 1, 2), {}, kChapterErrFull},
      {"merge past the capacity", "7,8", Params(0, 1, 1, 3), {{2, 1, 0, 1, nullptr}, {4, 1, 0, 1, nullptr}},
       kChapterErrFull},
      {"page inside a range entry", "6", Params(0), {{5, 1, 3, 1, "5-8"}}, kChapterErrOverlap},
      {"range over a range entry", "3-5", Params(3), {{5, 1, 3, 1, "5-8"}}, kChapterErrOverlap},
      {"range covering a range entry", "4-9", Params(3), {{5, 1, 3, 1, "5-8"}}, kChapterErrOverlap},
      {"range covering a page", "5-8", Params(3), {{6, 1, 0, 1, nullptr}}, kChapterErrOverlap},
      {"range at page 1 under a printed cover", "1-3", cover, {}, kChapterErrCover},
      {"third tray", "9", Params(0, 3), {{2, 1, 0, 1, nullptr}, {4, 2, 0, 1, nullptr}}, kChapterErrTrays},
      {"duplex on a printed tray", "5", Params(0, 1, 2), {{2, 1, 0, 1, nullptr}}, kChapterErrDuplex},
  };
  for (const auto& c : cases) {
    constexpr int kAllocated = 6;
    std::vector<ChapterEntry> list;
    int count = 0;
    // The list before, with a pattern in the bytes past its end.
    std::vector<ChapterEntry> before(kAllocated);
    memset(before.data(), 0, before.size() * sizeof(ChapterEntry));
    for (size_t i = 0; i < c.before.size(); ++i) before[i] = Entry(c.before[i]);
    before[c.before.size()].range[3] = u'x';
    list = before;
    count = static_cast<int>(c.before.size());
    ChapterPageValues values{};
    const std::u16string w = Wide(c.text);
    LONG error = ChapterPageParse(w.c_str(), c.params, &values);
    ChapterTrayUse use{7, {}};
    if (error == 0) error = ChapterPageMergeList(list.data(), kAllocated, &count, values, c.params, &use);
    EXPECT_EQ(error, c.want) << c.what;
    EXPECT_EQ(memcmp(list.data(), before.data(), before.size() * sizeof(ChapterEntry)), 0) << c.what;
    EXPECT_EQ(count, static_cast<int>(c.before.size())) << c.what;
    EXPECT_EQ(use.count, 7) << c.what << ": the tray use is left alone";
  }
}

// A list from a file or another program may hold more distinct trays than
// the eight use items: the walk keeps eight and counts the rest. (The
// built-in model offers five trays, so the tray numbers here are the
// stored values themselves.)
TEST(ChapterPageText, TrayUseKeepsEightTrays) {
  std::vector<ChapterEntry> list(12);
  for (int i = 0; i < 10; ++i) list[static_cast<size_t>(i)] = Entry({i + 1, i + 1, 0, 1, nullptr});
  list[10] = Entry({11, 3, 1, 0, nullptr});  // a break takes no tray
  ChapterTrayUse use{};
  EXPECT_EQ(ChapterPageCollectTrays(list.data(), 12, Params(0), &use), 10);
  ASSERT_EQ(use.count, kChapterTrayLimit);
  for (int k = 0; k < kChapterTrayLimit; ++k) EXPECT_EQ(use.tray[k], k + 1);
}

TEST(ChapterTrays, NumbersAndKinds) {
  const struct {
    WORD id;
    DWORD number;
  } numbers[] = {{2, 0}, {3, 1}, {7, 25}, {618, 27}, {13552, 299}, {13627, 4}, {1, 0}, {9999, 0}};
  for (const auto& n : numbers) EXPECT_EQ(TrayGetNumber(n.id), n.number) << n.id;
  EXPECT_EQ(TrayFindRow(9999)->valueId, 0) << "an unknown id finds the end row";
  EXPECT_EQ(TrayFindRow(801)->trayNumber, 25u);

  const struct {
    DWORD flags;
    LONG kind, want;
  } kinds[] = {{0x20, 0, 1}, {0x40, 0, 1}, {0x80, 0, 1}, {0x10, 0, 0}, {0x20, 1, 1}, {0x40, 1, 0},
               {0x40, 2, 1}, {0x80, 2, 0}, {0x80, 3, 1}, {0x20, 3, 0}, {0xE0, 4, 0}};
  for (const auto& k : kinds) EXPECT_EQ(ChapterPageTrayFitsKind(k.flags, k.kind), k.want) << k.flags << "/" << k.kind;
}

// ---------------------------------------------------------------------------
// On a printer of the built-in model.

namespace {

class ChapterOnPrinter : public ModelPrinterTest {
 protected:
  ChapterOnPrinter() : ModelPrinterTest(u"Chapters") {}
  void SetUp() override {
    ModelPrinterTest::SetUp();
    ASSERT_NE(DirCreateMachineDataFor(printer_), 0) << "the printer's INI lives in its machine data folder";
  }
  LONG Get(WORD id) { return static_cast<LONG>(ItemGetById(ctx_, id)); }
  void Set(WORD id, LONG v) { ItemSetById(ctx_, id, v); }
  // Writes keys into the printer's section of its INI and makes the
  // context again, so that it reads them as a sheet would.
  void Store(const std::vector<std::pair<std::u16string, std::u16string>>& keys) {
    const std::u16string ini = PathGetPrinterIni(ctx_);
    for (const auto& [k, v] : keys) ASSERT_TRUE(WritePrivateProfileStringW(name_, k.c_str(), v.c_str(), ini.c_str()));
  }
  void Renew() {
    zematest::DestroyContext(ctx_);
    ctx_ = zematest::NewContext(0, printer_, printer_);
    ASSERT_NE(ctx_, nullptr);
  }
};

}  // namespace

// The limits a printer's INI gives are clamped to what the list and the use
// items hold, and a list made for a smaller limit is never walked past its
// end when the INI later names a larger one.
TEST_F(ChapterOnPrinter, LimitsAreClampedAndWalksStayInTheList) {
  // An installed printer's INI names no limits: the built-in model's hold,
  // 99 chapters on 3 trays, so its chapter list takes chapters at once.
  ItemLoadChapterLimits(ctx_);
  EXPECT_EQ(Get(ItemId::wdmChapterMax), 99);
  EXPECT_EQ(Get(ItemId::wdmChapterTrayMax), 3);
  Store({{u"ChapterMax", u"5000"}, {u"ChapterTrayMax", u"20"}});
  ItemLoadChapterLimits(ctx_);
  EXPECT_EQ(Get(ItemId::wdmChapterMax), kChapterMaxLimit);
  EXPECT_EQ(Get(ItemId::wdmChapterTrayMax), kChapterTrayLimit);
  Store({{u"ChapterMax", u"-4"}});
  ItemLoadChapterLimits(ctx_);
  EXPECT_EQ(Get(ItemId::wdmChapterMax), 0);

  // The list is made for three chapters; then the INI says 400 and holds 300.
  Store({{u"ChapterMax", u"3"}, {u"ChapterTrayMax", u"2"}});
  Renew();
  ASSERT_NE(ChapterListEnsure(ctx_), nullptr);
  EXPECT_EQ(ChapterListAllocated(ctx_), 4);
  std::vector<std::pair<std::u16string, std::u16string>> keys = {
      {u"ChapterMax", u"400"}, {u"wdmChapterNum", u"300"}};
  for (int n = 1; n <= 300; ++n) {
    keys.push_back({u"wdmChapterPage" + Wide(std::to_string(n).c_str()), Wide(std::to_string(n * 2).c_str())});
  }
  Store(keys);
  EXPECT_EQ(ModLoadData(ctx_), 1);
  EXPECT_EQ(Get(ItemId::wdmChapterMax), 400);
  EXPECT_EQ(ChapterPageGetCount(ctx_), 3) << "the count the list can hold";
  ASSERT_NE(ChapterPageGetEntry(ctx_, 2), nullptr);
  EXPECT_EQ(ChapterPageGetEntry(ctx_, 2)->page, 6);
  EXPECT_EQ(ChapterPageGetEntry(ctx_, 3), nullptr);
  Set(ItemId::wdmChapterKind, 0);
  EXPECT_EQ(ChapterPageAddText(ctx_, u"1"), kChapterErrFull);
  EXPECT_EQ(ChapterPageGetCount(ctx_), 3);
  ChapterPageUpdateTrayUse(ctx_);
  ChapterPageSaveList(ctx_, nullptr);
}

// The list goes into an INI file under five keys per entry and comes back
// the same; the save ends with the first empty entry and counts the list.
TEST_F(ChapterOnPrinter, StoredFormRoundTrip) {
  Store({{u"ChapterMax", u"10"}, {u"ChapterTrayMax", u"2"}});
  Renew();
  ASSERT_EQ(ModLoadData(ctx_), 1);
  ASSERT_EQ(ChapterListAllocated(ctx_), 11);
  Set(ItemId::wdmChapterKind, 0);
  Set(ItemId::wdmChapterPrint, 1);
  ASSERT_EQ(ChapterPageAddText(ctx_, u"2,9"), 0);
  Set(ItemId::wdmChapterKind, 3);
  ASSERT_EQ(ChapterPageAddText(ctx_, u"5-7"), 0);
  Set(ItemId::wdmChapterKind, 1);
  ASSERT_EQ(ChapterPageAddText(ctx_, u"12"), 0);
  ASSERT_EQ(ChapterPageGetCount(ctx_), 4);
  const std::string want = Describe(ChapterPageGetEntry(ctx_, 0), 4);
  EXPECT_EQ(want, Describe(ChapterPageGetEntry(ctx_, 0), 4));
  std::vector<ChapterEntry> saved(ChapterPageGetEntry(ctx_, 0), ChapterPageGetEntry(ctx_, 0) + 11);

  const std::u16string file = std::u16string(PathGetPrinterIni(ctx_)) + u".chapters";
  ChapterPageSaveList(ctx_, file.c_str());
  EXPECT_EQ(Get(ItemId::wdmChapterNum), 4);
  WCHAR text[kChapterRangeChars] = {};
  EXPECT_EQ(ChapterPageReadIniText(ctx_, 1, file.c_str(), text, 0), 3);
  EXPECT_EQ(ChapterPageReadIniInt(ctx_, 1, 1, file.c_str(), 0), 5);
  EXPECT_EQ(ChapterPageReadIniInt(ctx_, 3, 3, file.c_str(), 0), 1);
  EXPECT_EQ(ChapterPageReadIniInt(ctx_, 4, 1, file.c_str(), 0), 0) << "the empty entry after the last";

  ChapterPageClearList(ctx_);
  EXPECT_EQ(ChapterPageGetCount(ctx_), 0);
  Set(ItemId::wdmChapterNum, 4);
  EXPECT_EQ(ChapterPageLoadList(ctx_, file.c_str(), 0), 4);
  const ChapterEntry* back = ChapterPageGetEntry(ctx_, 0);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(memcmp(back, saved.data(), saved.size() * sizeof(ChapterEntry)), 0) << Describe(back, 4) << " / " << want;
}

// The sheet's path: a user-region save keeps the list in the printer's INI
// and a new context reads it back; deleting the only entry leaves none and
// the delete button disabled.
TEST_F(ChapterOnPrinter, ListLivesWithTheUserRegion) {
  Store({{u"ChapterMax", u"8"}, {u"ChapterTrayMax", u"1"}});
  Renew();
  ASSERT_EQ(ModLoadData(ctx_), 1);
  Set(ItemId::wdmChapterKind, 0);
  Set(ItemId::wdmChapterPrint, 1);
  ASSERT_EQ(ChapterPageAddText(ctx_, u"1-3,5"), 0);
  EXPECT_EQ(Get(ItemId::wdmChapterTrayNum), 1);
  EXPECT_EQ(Get(ItemId::wdmChapterUseTray1), Get(ItemId::wdmChapterTray));
  StoreSaveItems(ctx_->printer, ctx_, ItemRegion::kUser, 0);
  Renew();
  ASSERT_EQ(ModLoadData(ctx_), 1);
  ASSERT_EQ(ChapterPageGetCount(ctx_), 4);
  EXPECT_EQ(ChapterPageGetEntry(ctx_, 3)->page, 5);

  ControlRecord del{};
  del.controlId = 2802;
  ModEvControlEnableArgs args{&del, nullptr, 0, 0, 0};
  for (int n = 3; n >= 0; --n) ChapterPageDeleteEntry(ctx_, n);
  EXPECT_EQ(ChapterPageGetCount(ctx_), 0);
  CtxWork(ctx_)->chapterSelectedRow = 0;
  ModBroadcast(ctx_, kModEvControlEnable, &args);
  EXPECT_EQ(args.handled, 1);
  EXPECT_EQ(args.state, 1) << "nothing to delete";
}

TEST_F(ChapterOnPrinter, MediaCommandsKeepTheInsertsEqual) {
  const WORD items[] = {ItemId::zdmCoverMediaType, ItemId::zdmBackCoverMediaType, ItemId::zdmMPInputMediaType,
                        ItemId::zdmChapterMediaType, ItemId::zdmReverseCoverMediaType};
  for (WORD command = 303; command <= 307; ++command) {
    for (WORD item : items) Set(item, 0);
    const WORD from = items[command - 303];
    Set(from, 2);
    ModSendCommand(ctx_, command);
    for (WORD item : items) EXPECT_EQ(Get(item), 2) << "command " << command << " item " << item;
  }
}
