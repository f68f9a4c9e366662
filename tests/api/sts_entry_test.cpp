// The chapter list edited through the status interface (id 67) and the
// entry-list editor's commands, on a handle of the built-in printer: the
// merge in page order, the range, capacity and tray refusals that leave the
// list as it was, deleting and clearing with the chapter function, the
// list saved and read back by a new handle, a shortened list reported as a
// change, a maximum grown in the INI while the handle is open, and the list
// read by the handle's first call that uses its settings.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <iterator>
#include <vector>

#include "api/api_frame.h"
#include "api/api_helpers.h"
#include "api/sts_entry.h"
#include "api/sts_status.h"
#include "api/zemaexc_api.h"
#include "datafile/image_cache.h"
#include "modules/chapter_module.h"
#include "modules/color_module.h"
#include "rules/datafile_steps.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "support/context_fixture.h"
#include "support/test_printer.h"
#include "win/profile.h"

namespace {

constexpr const char* kPrinter = "Chapter printer";
constexpr const WCHAR* kPrinterW = u"Chapter printer";
constexpr size_t kChapterRecordBytes = 40;

// Stored chapter trays of the model: tray 2, tray 3, tray 4, the bypass.
// The rules caution the chapter function while a chapter tray holds paper
// that the document's source (automatic selection) could take, and a
// cautioned function refuses every chapter request: the fixture's trays 2-4
// hold A3, the document A4, and automatic selection leaves them out.
constexpr int32_t kTray2 = 3;
constexpr int32_t kTray3 = 2;
constexpr int32_t kTray4 = 256;
constexpr int32_t kBypass = 4;
constexpr ItemValue kPaperA3 = 8;

using Record = std::array<BYTE, 64>;

int32_t At(const Record& r, size_t offset) {
  int32_t v = 0;
  memcpy(&v, r.data() + offset, 4);
  return v;
}

void Put(Record& r, size_t offset, int32_t v) { memcpy(r.data() + offset, &v, 4); }

// A chapter record of version 2: the function, the operation and its fields.
Record Chapter(int32_t function, int32_t operation, std::initializer_list<std::pair<size_t, int32_t>> fields) {
  Record r{};
  Put(r, 0, 2);
  Put(r, 4, function);
  Put(r, 8, operation);
  for (const auto& f : fields) Put(r, f.first, f.second);
  return r;
}
Record Add(int32_t page, int32_t kind, int32_t tray = kTray2, int32_t print = 0, int32_t last = 0) {
  return Chapter(1, 1, {{20, page}, {24, kind}, {28, tray}, {32, print}, {36, last}});
}
Record Delete(int32_t entry) { return Chapter(1, 2, {{16, entry}}); }

// One stored entry as the chapter read reports it.
struct Entry {
  int32_t page, kind, tray, print, last;
  bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << "{" << e.page << ", kind " << e.kind << ", tray " << e.tray << ", print " << e.print << ", last "
            << e.last << "}";
}

class ChapterStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    zematest::ResetEngine();
    CtxStepTable().loadImage = ImgStepLoadImage;
    CtxStepTable().freeImageUse = ImgStepFreeImageUse;
    ApiResetProcessState();
    printer_ = AddTestPrinter(kPrinterW);
    ASSERT_NE(printer_, nullptr);
    DirCreateMachineDataFor(printer_);
    ASSERT_TRUE(PathGetPrinterIniFor(printerIni_, 0, 0, printer_));
    ASSERT_TRUE(WritePrivateProfileStringW(u"ZEMA", u"DrvInstType", u"1", printerIni_));
    // A list of four chapters on at most two distinct trays.
    WriteLimit(u"ChapterMax", u"4");
    WriteLimit(u"ChapterTrayMax", u"2");
    // New chapters' tray until a request names one: tray 2.
    WriteLimit(u"wdmChapterTray", u"3");
    WCHAR apiIni[kPathChars] = {};
    ASSERT_TRUE(PathGetApiIni(printer_, apiIni, kPathChars));
    ASSERT_TRUE(WritePrivateProfileStringW(u"ZEMAAPI", u"ZEMAAPIVer", u"16", apiIni));
    h_ = Open();
    ASSERT_NE(h_, nullptr);
  }
  void TearDown() override {
    for (ZemaApiHandle h : handles_) ZEMADrvDisable(h);
    ImgFreeProcessCache();
    CloseTestPrinter(printer_);
    ApiResetProcessState();
    zematest::ResetEngine();
  }
  void WriteLimit(const WCHAR* key, const WCHAR* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(kPrinterW, key, value, printerIni_));
  }
  ZemaApiHandle Open() {
    ZemaApiHandle h = ZEMADrvEnable(kPrinter);
    if (!h) return nullptr;
    handles_.push_back(h);
    const ZemaApiInitRecord init{0, 16};
    ZEMADrvInit(h, &init);
    // The device's trays, as a device query leaves them.
    DriverContext* ctx = static_cast<DriverContext*>(h);
    for (WORD paper : {ItemId::zdmTray2Paper, ItemId::zdmTray3Paper, ItemId::zdmTray4Paper})
      ItemSetById(ctx, paper, kPaperA3);
    for (WORD lock : {ItemId::zdmTrayLock1, ItemId::zdmTrayLock2, ItemId::zdmTrayLock3}) ItemSetById(ctx, lock, 1);
    return h;
  }
  DriverContext* Ctx() const { return static_cast<DriverContext*>(h_); }
  int32_t Set(Record r, BYTE* bitmap = nullptr) { return ZEMADrvSetStatus(h_, 67, r.data(), bitmap, 0); }
  int32_t LastError() const { return ZEMADrvGetLastError(h_); }
  // The chapter function and the stored list as a handle reads them.
  int32_t Function(ZemaApiHandle h) {
    Record r{};
    Put(r, 0, 2);
    EXPECT_EQ(ZEMADrvGetStatus(h, 67, r.data(), 0), static_cast<int32_t>(kChapterRecordBytes));
    return At(r, 4);
  }
  std::vector<Entry> Stored(ZemaApiHandle h) {
    Record head{};
    Put(head, 0, 2);
    EXPECT_EQ(ZEMADrvGetStatus(h, 67, head.data(), 0), static_cast<int32_t>(kChapterRecordBytes));
    std::vector<Entry> list;
    for (int32_t n = 1; n <= At(head, 12); ++n) {
      Record r{};
      Put(r, 0, 2);
      Put(r, 16, n);
      EXPECT_EQ(ZEMADrvGetStatus(h, 67, r.data(), 0), static_cast<int32_t>(kChapterRecordBytes));
      list.push_back({At(r, 20), At(r, 24), At(r, 28), At(r, 32), At(r, 36)});
    }
    return list;
  }
  std::vector<Entry> Stored() { return Stored(h_); }
  std::vector<BYTE> ListBytes() const {
    const BYTE* list = static_cast<const BYTE*>(CtxWork(Ctx())->chapterList);
    return std::vector<BYTE>(list, list + ApiGetState(Ctx())->chapterBytes);
  }

  struct Case {
    const char* what;
    Record record;
    int32_t result;
    int32_t error;  // of a refusal
    std::vector<Entry> list;
  };
  void Run(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(cases[i].what);
      const std::vector<BYTE> before = ListBytes();
      EXPECT_EQ(Set(cases[i].record), cases[i].result);
      if (cases[i].result == -1) {
        EXPECT_EQ(LastError(), cases[i].error);
        EXPECT_EQ(ListBytes(), before) << "a refused add leaves the list as it was";
      }
      EXPECT_EQ(Stored(), cases[i].list);
    }
  }

  HANDLE printer_ = nullptr;
  WCHAR printerIni_[kPathChars] = {};
  ZemaApiHandle h_ = nullptr;
  std::vector<ZemaApiHandle> handles_;
};

TEST_F(ChapterStatus, AddsMergeInPageOrderAndRefuseOverlapsAndAFullList) {
  const Entry p3{3, 0, kTray2, 0, 3}, p5{5, 0, kTray2, 0, 5}, p5break{5, 1, 0, 0, 5};
  const Entry r15{15, 3, kTray2, 0, 30}, r31{31, 3, kTray2, 0, 40};
  const Case cases[] = {
      {"page 5", Add(5, 0), 0, 0, {p5}},
      {"page 3 goes before it", Add(3, 0), 0, 0, {p3, p5}},
      {"page 5 again replaces it with the new kind", Add(5, 1), 0, 0, {p3, p5break}},
      {"range 15-30", Add(15, 3, kTray2, 0, 30), 0, 0, {p3, p5break, r15}},
      {"range 10-20 overlaps 15-30", Add(10, 3, kTray2, 0, 20), -1, 15, {p3, p5break, r15}},
      {"range 5-40 encloses 15-30", Add(5, 3, kTray2, 0, 40), -1, 15, {p3, p5break, r15}},
      {"range 31-40 is beside it", Add(31, 3, kTray2, 0, 40), 0, 0, {p3, p5break, r15, r31}},
      {"a fifth page in a list of four", Add(50, 0), -1, 15, {p3, p5break, r15, r31}},
      {"a page out of range", Add(30001, 0), -1, 7, {p3, p5break, r15, r31}},
      {"a kind the record cannot add", Add(60, 2), -1, 7, {p3, p5break, r15, r31}},
      {"a range ending before it starts", Add(60, 3, kTray2, 0, 59), -1, 7, {p3, p5break, r15, r31}},
      {"a tray the model lacks", Add(60, 0, 99), -1, 7, {p3, p5break, r15, r31}},
  };
  Run(cases, std::size(cases));
  EXPECT_EQ(Function(h_), 1);
}

TEST_F(ChapterStatus, TraysAreCountedOverTheListAndLimited) {
  const Entry p1{1, 0, kTray2, 1, 1}, p2{2, 0, kTray3, 0, 2}, p4{4, 0, kTray3, 0, 4};
  const Case cases[] = {
      {"page 1 printed, from tray 2", Add(1, 0, kTray2, 1), 0, 0, {p1}},
      {"page 2 from tray 3", Add(2, 0, kTray3), 0, 0, {p1, p2}},
      {"a third tray beyond the two allowed", Add(3, 0, kTray4), -1, 15, {p1, p2}},
      {"the bypass is a third tray too", Add(3, 0, kBypass), -1, 15, {p1, p2}},
      {"tray 3 again", Add(4, 0, kTray3), 0, 0, {p1, p2, p4}},
  };
  Run(cases, std::size(cases));
  // The use items follow the list: two trays in order of first use.
  EXPECT_EQ(ItemGetById(Ctx(), ItemId::wdmChapterTrayNum), 2u);
  EXPECT_EQ(ItemGetById(Ctx(), ItemId::wdmChapterUseTray1), static_cast<ItemValue>(kTray2));
  EXPECT_EQ(ItemGetById(Ctx(), ItemId::wdmChapterUseTray2), static_cast<ItemValue>(kTray3));
}

TEST_F(ChapterStatus, ADuplexChapterNeedsDuplexAndATrayNoPrintedChapterUses) {
  ASSERT_EQ(Set(Add(1, 0, kTray2, 1)), 0);
  EXPECT_EQ(Set(Add(2, 0, kTray3, 2)), -1) << "print 2 while duplex is off";
  EXPECT_EQ(LastError(), 15);
  std::array<BYTE, 824> duplex{};
  const int32_t on[] = {1, 3, 0, 0, 0, 0, 0, 1};  // version 1, short edge, on
  memcpy(duplex.data(), on, sizeof on);
  ASSERT_EQ(ZEMADrvSetStatus(h_, 15, duplex.data(), nullptr, 0), 0);
  EXPECT_EQ(Set(Add(2, 0, kTray2, 2)), -1) << "tray 2 has a printed chapter";
  EXPECT_EQ(LastError(), 15);
  EXPECT_EQ(Set(Add(2, 0, kTray3, 2)), 0);
  EXPECT_EQ(Stored(), (std::vector<Entry>{{1, 0, kTray2, 1, 1}, {2, 0, kTray3, 2, 2}}));
}

TEST_F(ChapterStatus, ARangeFromPageOneWaitsForACoverThatIsNotPrinted) {
  std::array<BYTE, 824> cover{};
  const int32_t printed[] = {1, 0, 1, 0, 0, 0, 0, 1};  // version 1, type 0, tray 1, on
  memcpy(cover.data(), printed, sizeof printed);
  ASSERT_EQ(ZEMADrvSetStatus(h_, 12, cover.data(), nullptr, 0), 0);
  EXPECT_EQ(Set(Add(1, 3, kTray2, 0, 4)), -1);
  EXPECT_EQ(LastError(), 15);
  EXPECT_EQ(Set(Add(2, 3, kTray2, 0, 4)), 0) << "a range from page 2 is not under the cover";
  const int32_t blank[] = {1, 1, 3, 0, 0, 0, 0, 1};  // type 1, tray 2, on
  memcpy(cover.data(), blank, sizeof blank);
  ASSERT_EQ(ZEMADrvSetStatus(h_, 12, cover.data(), nullptr, 0), 0);
  EXPECT_EQ(Set(Chapter(1, 3, {})), 0);
  EXPECT_EQ(Set(Add(1, 3, kTray2, 0, 4)), 0);
  EXPECT_EQ(Stored(), (std::vector<Entry>{{1, 3, kTray2, 0, 4}}));
}

TEST_F(ChapterStatus, DeletingAndClearingSwitchTheFunctionOffWithTheLastChapter) {
  const Entry p3{3, 0, kTray2, 0, 3}, p5{5, 1, 0, 0, 5}, p7{7, 1, 0, 0, 7};
  const Case cases[] = {
      {"on with an empty list stays off", Chapter(1, 0, {}), 0, 0, {}},
      {"page 5", Add(5, 1), 0, 0, {p5}},
      {"deleting entry 2 of one", Delete(2), -1, 7, {p5}},
      {"deleting entry 0", Delete(0), -1, 7, {p5}},
      {"deleting the only entry", Delete(1), 0, 0, {}},
      {"page 3", Add(3, 0), 0, 0, {p3}},
      {"page 5", Add(5, 1), 0, 0, {p3, p5}},
      {"page 7", Add(7, 1), 0, 0, {p3, p5, p7}},
      {"deleting the middle entry", Delete(2), 0, 0, {p3, p7}},
      {"off with entries", Chapter(0, 0, {}), 0, 0, {p3, p7}},
      {"on again", Chapter(1, 0, {}), 0, 0, {p3, p7}},
      {"an operation the record does not know", Chapter(1, 4, {}), -1, 7, {p3, p7}},
      {"clearing", Chapter(1, 3, {}), 0, 0, {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    Run(&cases[i], 1);
    // The function is on exactly while chapters are left, except after the
    // request that switched it off.
    const bool off = i == 9;
    EXPECT_EQ(Function(h_), !off && !cases[i].list.empty() ? 1 : 0) << cases[i].what;
  }
}

TEST_F(ChapterStatus, RecordVersionsFollowTheApiVersion) {
  Record v1 = Add(5, 0);
  Put(v1, 0, 1);
  Record v3 = Add(5, 0);
  Put(v3, 0, 0);
  EXPECT_EQ(Set(v3), -1) << "version 0";
  EXPECT_EQ(LastError(), 6);
  const ZemaApiInitRecord old{0, 13};
  ZEMADrvInit(h_, &old);
  EXPECT_EQ(Set(Add(5, 0)), -1) << "a version-2 record at API version 13";
  EXPECT_EQ(LastError(), 6);
  EXPECT_EQ(Set(Add(5, 3, kTray2, 0, 6)), -1);
  EXPECT_EQ(Set(v1), 0);
  Record range = Add(8, 3);
  Put(range, 0, 1);
  EXPECT_EQ(Set(range), -1) << "ranges come with API version 15";
  EXPECT_EQ(LastError(), 7);
}

TEST_F(ChapterStatus, TheSavedListIsWhatANewHandleReads) {
  ASSERT_EQ(Set(Add(9, 0, kTray2, 1)), 0);
  ASSERT_EQ(Set(Add(4, 3, kTray2, 0, 6)), 0);
  ASSERT_EQ(Set(Add(2, 1)), 0);
  // A range takes the print value the chapter before it left.
  const std::vector<Entry> expected{{2, 1, 0, 0, 2}, {4, 3, kTray2, 1, 6}, {9, 0, kTray2, 1, 9}};
  ZemaApiHandle other = Open();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(Stored(other), expected);
  // And the entries are the list's, loaded into the new handle.
  h_ = other;
  ASSERT_EQ(Set(Chapter(1, 0, {})), 0);
  for (int n = 0; n < 3; ++n) {
    const ChapterEntry* e = ChapterPageGetEntry(Ctx(), n);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->page, expected[static_cast<size_t>(n)].page);
  }
}

// A handle reads the chapter list and items when a call first uses its
// settings, not at the enable: an enable and disable with nothing between
// them walks no INI. Calls that do not use the settings (the last error)
// leave the reading for later; the first that does finds the list as the
// enable would have.
TEST_F(ChapterStatus, TheListIsReadByTheFirstCallThatUsesTheSettings) {
  ASSERT_EQ(Set(Add(9, 0, kTray2, 1)), 0);
  ASSERT_EQ(Set(Add(2, 1)), 0);
  struct Call {
    const char* what;
    int32_t (*call)(ZemaApiHandle);
  };
  const Call calls[] = {
      {"quality snapshot", [](ZemaApiHandle h) { return ZEMADrvSaveQualityData(h); }},
      {"status bitmap", [](ZemaApiHandle h) { return ZEMADrvGetCaps(h, ZEMA_CAPS_STATUS_BITMAP, nullptr); }},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.what);
    ZemaApiHandle other = ZEMADrvEnable(kPrinter);
    ASSERT_NE(other, nullptr);
    handles_.push_back(other);
    auto* ctx = static_cast<DriverContext*>(other);
    EXPECT_EQ(CtxWork(ctx)->chapterListLoaded, 0);
    EXPECT_EQ(ZEMADrvGetLastError(other), 0);
    EXPECT_EQ(CtxWork(ctx)->chapterListLoaded, 0) << "the last error uses no settings";
    EXPECT_GT(c.call(other), 0);
    EXPECT_EQ(CtxWork(ctx)->chapterListLoaded, 1);
    ASSERT_EQ(ChapterPageGetCount(ctx), 2);
    EXPECT_EQ(ChapterPageGetEntry(ctx, 0)->page, 2);
    EXPECT_EQ(ChapterPageGetEntry(ctx, 1)->page, 9);
  }
  // A handle disabled before any call leaves the stored list alone.
  ASSERT_EQ(ZEMADrvDisable(ZEMADrvEnable(kPrinter)), 1);
  EXPECT_EQ(Stored(Open()), (std::vector<Entry>{{2, 1, 0, 0, 2}, {9, 0, kTray2, 1, 9}}));
}

// A list that only lost its last entries holds the same entries as before
// in every place it still has: the comparison that tells a request's rules
// changed the list (and so that it is saved) counts the entries too.
TEST_F(ChapterStatus, AListThatLostItsLastEntriesComparesDifferent) {
  ASSERT_EQ(Set(Add(3, 1)), 0);
  ASSERT_EQ(Set(Add(5, 1)), 0);
  ASSERT_EQ(Set(Add(7, 1)), 0);
  const std::vector<BYTE> three = ListBytes();
  // The handle's list now holds two: its count is the smaller one.
  ASSERT_EQ(Set(Delete(3)), 0);
  const std::vector<BYTE> two = ListBytes();
  ASSERT_EQ(ChapterPageGetCount(Ctx()), 2);
  std::vector<BYTE> otherTray = three;
  ChapterEntry* e = reinterpret_cast<ChapterEntry*>(otherTray.data());
  e[1].tray = static_cast<SHORT>(kTray3);
  std::vector<BYTE> otherText = three;
  reinterpret_cast<ChapterEntry*>(otherText.data())[2].range[0] = u'9';
  struct CompareCase {
    const char* what;
    const std::vector<BYTE>* first;
    const std::vector<BYTE>* second;
    int32_t differ;
  };
  const CompareCase cases[] = {
      {"the last entry removed", &two, &three, 1},
      {"the last entry added", &three, &two, 1},
      {"the same list", &three, &three, 0},
      {"another tray", &three, &otherTray, 1},
      {"a text a chapter (not a range) does not use", &three, &otherText, 0},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(c.what);
    StsEntryCompareRecord r{reinterpret_cast<const ChapterEntry*>(c.first->data()),
                            reinterpret_cast<const ChapterEntry*>(c.second->data()), -1};
    EXPECT_EQ(StsEntryCommand(Ctx(), kStsEntryCompare, &r, sizeof r), 1);
    EXPECT_EQ(r.result, c.differ);
  }
  StsEntryCompareRecord missing{reinterpret_cast<const ChapterEntry*>(two.data()), nullptr, -1};
  EXPECT_EQ(StsEntryCommand(Ctx(), kStsEntryCompare, &missing, sizeof missing), 1);
  EXPECT_EQ(missing.result, 1);

  // The shorter list is saved: a new handle reads two.
  EXPECT_EQ(Stored(Open()), (std::vector<Entry>{{3, 1, 0, 0, 3}, {5, 1, 0, 0, 5}}));
}

// The list block is made once, when the handle opens, for the maximum the
// INI names then. A larger maximum written while the handle is open is read
// again before every request; the list keeps to the entries its block has.
TEST_F(ChapterStatus, AMaximumGrownWhileTheHandleIsOpenKeepsToTheListBlock) {
  WriteLimit(u"ChapterMax", u"2");
  h_ = Open();
  ASSERT_NE(h_, nullptr);
  ASSERT_EQ(ApiGetState(Ctx())->chapterBytes, 3 * sizeof(ChapterEntry));
  ASSERT_EQ(Set(Add(1, 1)), 0);
  ASSERT_EQ(Set(Add(2, 1)), 0);
  WriteLimit(u"ChapterMax", u"200");
  const std::vector<BYTE> before = ListBytes();
  EXPECT_EQ(Set(Add(3, 1)), -1);
  EXPECT_EQ(LastError(), 15);
  EXPECT_EQ(ListBytes(), before);
  EXPECT_EQ(Set(Add(2, 0)), 0) << "replacing an entry still fits";
  EXPECT_EQ(Stored(), (std::vector<Entry>{{1, 1, 0, 0, 1}, {2, 0, kTray2, 0, 2}}));
  EXPECT_EQ(ApiGetState(Ctx())->chapterBytes, 3 * sizeof(ChapterEntry));
}

TEST_F(ChapterStatus, EditorCommandsAndTheirRecords) {
  // Unknown commands and records too small for their command do not run.
  StsEntryAddRecord add{4, 0, 0, -1};
  EXPECT_EQ(StsEntryCommand(Ctx(), 7, &add, sizeof add), 0);
  EXPECT_EQ(StsEntryCommand(Ctx(), -1, &add, sizeof add), 0);
  EXPECT_EQ(StsEntryCommand(Ctx(), kStsEntryAddPage, &add, sizeof add - 1), 0);
  EXPECT_EQ(StsEntryCommand(Ctx(), kStsEntryAddPage, nullptr, sizeof add), 0);
  EXPECT_EQ(add.result, -1);

  StsEntryProfileCountRecord count{-1};
  EXPECT_EQ(StsEntryCommand(Ctx(), kStsEntryProfileCount, &count, sizeof count), 1);
  EXPECT_EQ(count.count, ColorPageGetProfileCount(Ctx()));
  WCHAR name[kStsEntryProfileNameChars];
  name[0] = u'x';
  StsEntryProfileNameRecord unknown{count.count, name};
  EXPECT_EQ(StsEntryCommand(Ctx(), kStsEntryProfileName, &unknown, sizeof unknown), 1);
  EXPECT_EQ(name[0], 0) << "an index beyond the profiles names none";

  // Add with the items' kind, tray and print; delete the selection; clear.
  ItemSetById(Ctx(), ItemId::wdmChapterKind, 3);
  ItemSetById(Ctx(), ItemId::wdmChapterTray, kTray2);
  EXPECT_EQ(StsEntryCommand(Ctx(), kStsEntryAddPage, &add, sizeof add), 1);
  EXPECT_EQ(add.result, 0);
  StsEntryAddRecord range{10, 0, 12, -1};
  EXPECT_EQ(StsEntryCommand(Ctx(), kStsEntryAddPage, &range, sizeof range), 1);
  EXPECT_EQ(range.result, 0);
  ASSERT_EQ(ChapterPageGetCount(Ctx()), 2);
  const ChapterEntry* e = ChapterPageGetEntry(Ctx(), 1);
  EXPECT_EQ(e->range[0], u'1');
  EXPECT_EQ(e->range[2], u'-');
  EXPECT_EQ(e->range[4], u'2');
  EXPECT_EQ(e->tray, kTray2);
  StsEntryAddRecord inside{11, 0, 0, -1};
  EXPECT_EQ(StsEntryCommand(Ctx(), kStsEntryAddPage, &inside, sizeof inside), 1);
  EXPECT_EQ(inside.result, 1);
  StsEntryDeleteRecord beyond{2, -1};
  EXPECT_EQ(StsEntryCommand(Ctx(), kStsEntryDelete, &beyond, sizeof beyond), 1);
  EXPECT_EQ(beyond.result, 1);
  StsEntryDeleteRecord first{0, -1};
  EXPECT_EQ(StsEntryCommand(Ctx(), kStsEntryDelete, &first, sizeof first), 1);
  EXPECT_EQ(first.result, 0);
  EXPECT_EQ(ChapterPageGetEntry(Ctx(), 0)->page, 10);
  EXPECT_EQ(ApiGetState(Ctx())->selectedEntry, 0);
  StsEntryClearRecord clear{-1};
  EXPECT_EQ(StsEntryCommand(Ctx(), kStsEntryClear, &clear, sizeof clear), 1);
  EXPECT_EQ(clear.result, 0);
  EXPECT_EQ(ChapterPageGetCount(Ctx()), 0);

  // Stored entries: a range's last page comes from its text.
  ASSERT_EQ(Set(Add(20, 3, kTray2, 0, 25)), 0);
  StsEntryStoredRecord stored{0, 0, 0, 0, 0, 0};
  EXPECT_EQ(StsEntryCommand(Ctx(), kStsEntryReadStored, &stored, sizeof stored), 1);
  EXPECT_EQ(stored.page, 20);
  EXPECT_EQ(stored.kind, 3);
  EXPECT_EQ(stored.tray, kTray2);
  EXPECT_EQ(stored.lastPage, 25);
}

}  // namespace
