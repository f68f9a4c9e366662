// The page-level devmode merge of a job that takes over its settings at a
// device reset, on devmodes of the built-in model: compatible images keep
// the old job-wide values and the new page-level ones, bit items are taken
// bit by bit (the duplex, toner-save and chapter switches share a word),
// the paper path follows the output paper, and incompatible images are
// left alone.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "job_printer.h"
#include "render/device/gr_services.h"
#include "render/job/job_engine.h"
#include "storage/store_access.h"
#include "win/files.h"
#include "win/profile.h"
#include "settings/item_ids.h"

namespace {

// Devmode byte offsets of the values the cases look at (the devmode layout).
constexpr size_t kOrientation = 76, kPaperSize = 78, kCopies = 86, kDefaultSource = 88, kColor = 92;
constexpr size_t kOutPaperSize = 400;
constexpr size_t kSwitchWord = 436;  // duplex bit 3, toner save bit 13, chapters bit 14

SHORT Short(const std::vector<uint8_t>& dm, size_t at) {
  SHORT v;
  memcpy(&v, dm.data() + at, sizeof v);
  return v;
}
bool Bit(const std::vector<uint8_t>& dm, unsigned bit) {
  DWORD w;
  memcpy(&w, dm.data() + kSwitchWord, sizeof w);
  return (w >> bit) & 1;
}

class PageMerge : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(jobtest::SetUpPrinter(u"Office")); }
  static std::vector<uint8_t> Make(const std::map<unsigned, long>& items) {
    std::vector<uint8_t> dm = jobtest::MakeDevmode(items);
    EXPECT_FALSE(dm.empty());
    return dm;
  }
  static BOOL Merge(const std::vector<uint8_t>& from, std::vector<uint8_t>& to) {
    return JobMergePageDevmode(reinterpret_cast<const DEVMODEW*>(from.data()),
                               reinterpret_cast<DEVMODEW*>(to.data()));
  }
};

TEST_F(PageMerge, OldJobSettingsWithTheNewPageSettings) {
  const std::vector<uint8_t> old = Make({{ItemId::dmOrientation, 2}, {ItemId::dmCopies, 3},
                                         {ItemId::zdmFuncSelectChapter, 1}, {ItemId::zdmFuncSelectTonerSave, 0},
                                         {ItemId::dmDefaultSource, 7}});
  std::vector<uint8_t> next = Make({{ItemId::dmOrientation, 1}, {ItemId::dmCopies, 5},
                                    {ItemId::dmPaperSize, 8}, {ItemId::zdmFuncSelectChapter, 0},
                                    {ItemId::zdmFuncSelectTonerSave, 1}, {ItemId::dmDefaultSource, 1}});
  ASSERT_TRUE(Merge(old, next));
  EXPECT_EQ(Short(next, kOrientation), 1);
  EXPECT_EQ(Short(next, kCopies), 5);
  EXPECT_EQ(Short(next, kPaperSize), 8);
  EXPECT_TRUE(Bit(next, 13)) << "toner save is the new page's";
  EXPECT_TRUE(Bit(next, 14)) << "chapters, in the same word, stay the job's";
  EXPECT_EQ(Short(next, kDefaultSource), 7) << "the paper path is the job's unless the output paper follows";
  // The new image's sizes still describe its own block.
  EXPECT_EQ(memcmp(next.data() + 68, old.data() + 68, 4), 0);
}

TEST_F(PageMerge, OutputPaperThatFollowsTheSourceTakesTheNewPaperPath) {
  const std::vector<uint8_t> old = Make({{ItemId::zdmOutPaperSize, 1024}, {ItemId::dmDefaultSource, 7}});
  std::vector<uint8_t> next = Make({{ItemId::zdmOutPaperSize, 9}, {ItemId::dmDefaultSource, 1}});
  ASSERT_TRUE(Merge(old, next));
  EXPECT_EQ(Short(next, kOutPaperSize), 9);
  EXPECT_EQ(Short(next, kDefaultSource), 1);
}

TEST_F(PageMerge, IncompatibleImagesAreLeftAlone) {
  const std::map<unsigned, long> base = {{ItemId::dmCopies, 3}};
  struct Case {
    const char* name;
    std::map<unsigned, long> newItems;
  } cases[] = {
      {"colour", {{ItemId::dmColor, 2}, {ItemId::dmCopies, 5}}},
      {"print quality", {{ItemId::dmPrintQuality, 300}, {ItemId::dmCopies, 5}}},
      {"duplex selection", {{ItemId::zdmFuncSelectDuplex, 1}, {ItemId::dmCopies, 5}}},
  };
  std::vector<uint8_t> old = Make({{ItemId::dmColor, 1}, {ItemId::dmPrintQuality, 600},
                                   {ItemId::zdmFuncSelectDuplex, 0}, {ItemId::dmCopies, 3}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> next = Make(c.newItems);
    const std::vector<uint8_t> before = next;
    EXPECT_FALSE(Merge(old, next));
    EXPECT_EQ(next, before);
  }
  std::vector<uint8_t> next = Make({{ItemId::dmCopies, 5}});
  EXPECT_FALSE(JobMergePageDevmode(nullptr, reinterpret_cast<DEVMODEW*>(next.data())));
  EXPECT_FALSE(JobMergePageDevmode(reinterpret_cast<const DEVMODEW*>(old.data()), nullptr));
  EXPECT_EQ(Short(old, kColor), 1);
}

// A devmode of another driver, or one with its public part only, is held
// in a block of just dmSize + dmDriverExtra bytes: the merge neither reads
// nor writes past it (the vectors are exactly that size, so the address
// checker sees any overrun), and the job-wide values it cannot compare make
// the images incompatible.
TEST_F(PageMerge, ShortOrForeignImagesAreNeverOverrun) {
  const std::vector<uint8_t> full = Make({{ItemId::dmCopies, 3}});
  auto Cut = [&](WORD driverExtra) {
    std::vector<uint8_t> dm(full.begin(), full.begin() + 220 + driverExtra);
    memcpy(dm.data() + 70, &driverExtra, sizeof driverExtra);
    return dm;
  };
  struct Case {
    const char* name;
    WORD oldExtra, newExtra;
  } cases[] = {
      {"public part only, new", 1016, 0},
      {"public part only, old", 0, 1016},
      {"foreign private part, new", 1016, 24},
      {"foreign private part, old", 24, 1016},
      {"both foreign", 24, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> old = Cut(c.oldExtra);
    std::vector<uint8_t> next = Cut(c.newExtra);
    const std::vector<uint8_t> before = next;
    EXPECT_FALSE(Merge(old, next));
    EXPECT_EQ(next, before);
  }
}

}  // namespace

namespace {

// The graphics library's road into the engine on a context it makes itself.
class JobEngine : public ::testing::Test {
 protected:
  void SetUp() override { jobtest::UseInProcessDriver(); }
  void TearDown() override {
    if (ctx_) GrContextRelease(ctx_);
    jobtest::ReleaseInProcessDriver();
  }
  DriverContext* Make(const char16_t* printer) {
    EXPECT_TRUE(jobtest::SetUpPrinter(printer));
    ctx_ = GrContextCreate(jobtest::Printer());
    EXPECT_NE(ctx_, nullptr);
    return ctx_;
  }
  DriverContext* ctx_ = nullptr;
};

// A4 in the model's data file, in tenths of a millimetre.
constexpr LONG kA4Width = 2100, kA4Length = 2970;

// The print method stored for a printer whose name holds brackets: its
// section is written with them escaped, and read back the same way.
TEST_F(JobEngine, StoredPrintMethodFindsTheSectionOfABracketedName) {
  const char16_t name[] = u"Office [2]";
  DriverContext* ctx = Make(name);
  ASSERT_NE(ctx, nullptr);
  DWORD chars = 0;
  const std::u16string ini = GrContextIniPath(ctx, &chars);
  ASSERT_FALSE(ini.empty());
  CreateDirectoryW(ini.substr(0, ini.rfind(u'\\')).c_str(), nullptr);
  ASSERT_TRUE(IniWriteString(name, u"PrnMethod", u"5", ini.c_str()));
  EXPECT_EQ(GetPrivateProfileIntW(name, u"PrnMethod", 0, ini.c_str()), 0u) << "the raw name misses the section";
  LONG stored = -1;
  ASSERT_TRUE(JobStoredPrintMethod(ctx, &stored));
  EXPECT_EQ(stored, 5);
  IniWriteString(name, nullptr, nullptr, ini.c_str());
  ASSERT_TRUE(JobStoredPrintMethod(ctx, &stored));
  EXPECT_EQ(stored, 0) << "a missing key reads as 0";
  EXPECT_FALSE(JobStoredPrintMethod(nullptr, &stored));
}

// The paper size the device records comes from the data image's paper
// query: A4 of the model's data file, turned with the orientation.
TEST_F(JobEngine, PaperSizeIsTheCurrentPapers) {
  DriverContext* ctx = Make(u"Office");
  ASSERT_NE(ctx, nullptr);
  ASSERT_TRUE(GrItemSet(ctx, ItemId::dmPaperSize, 9));  // A4
  ASSERT_TRUE(GrItemSet(ctx, ItemId::dmOrientation, 1));
  LONG width = 0, length = 0;
  GrPaperSize(ctx, &width, &length);
  EXPECT_EQ(width, kA4Width);
  EXPECT_EQ(length, kA4Length);
  ASSERT_TRUE(GrItemSet(ctx, ItemId::dmOrientation, 2));
  GrPaperSize(ctx, &width, &length);
  EXPECT_EQ(width, kA4Length);
  EXPECT_EQ(length, kA4Width);
  GrPaperSize(nullptr, &width, &length);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(length, 0);
}

}  // namespace
