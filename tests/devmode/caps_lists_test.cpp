// The DrvDeviceCapabilities lists on the built-in model's data file and on
// small data files: codes, sizes and names of papers and bins with the -1
// answers, the resolution list and its fallback, extents, orientation,
// colour and the duplex unit.
#include "devmode/caps_lists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "caps_fixture.h"
#include "settings/item_ids.h"
#include "settings/build_constants.h"
#include "settings/devmode_layout.h"
#include "settings/geo.h"
#include "settings/item_store.h"
#include "storage/user_lists.h"

namespace {

constexpr WORD kItemCustomWidth = 340, kItemCustomLength = 341;

std::vector<WORD> Codes(const std::vector<BYTE>& raw, LONG n) {
  std::vector<WORD> v(n > 0 ? static_cast<size_t>(n) : 0);
  if (!v.empty()) std::memcpy(v.data(), raw.data(), v.size() * 2);
  return v;
}

std::vector<std::pair<LONG, LONG>> Pairs(const std::vector<BYTE>& raw, LONG n) {
  std::vector<std::pair<LONG, LONG>> v;
  for (LONG i = 0; i < n && static_cast<size_t>(i) * 8 + 8 <= raw.size(); ++i) {
    LONG p[2];
    std::memcpy(p, raw.data() + i * 8, 8);
    v.emplace_back(p[0], p[1]);
  }
  return v;
}

// Name i of a list of step units, up to its first zero.
std::u16string Name(const std::vector<BYTE>& raw, LONG i, int step) {
  std::u16string s(static_cast<size_t>(step), u'\0');
  std::memcpy(s.data(), raw.data() + static_cast<size_t>(i) * step * 2, static_cast<size_t>(step) * 2);
  return s.substr(0, s.find(u'\0'));
}

// Every list answers its count when asked without an output, and writes
// exactly that many entries (an odd offset shows that no write needs
// alignment; the guard bytes after the last entry stay untouched).
template <typename Fill>
std::vector<BYTE> Fetch(Fill fill, size_t entryBytes, LONG* count) {
  *count = fill(nullptr);
  if (*count <= 0) return {};
  std::vector<BYTE> buf(1 + *count * entryBytes + 8, 0xEE);
  EXPECT_EQ(fill(buf.data() + 1), *count);
  for (size_t i = 1 + *count * entryBytes; i < buf.size(); ++i) EXPECT_EQ(buf[i], 0xEE) << "guard " << i;
  return std::vector<BYTE>(buf.begin() + 1, buf.end() - 8);
}

LONG g_listAll = 0;
LONG ListAllModule(DriverContext*, LONG event, void* args, void*) {
  if (event != kModEvBinList && event != kModEvResolutionList) return 0;
  static_cast<ModEvListAllArgs*>(args)->answer = g_listAll;
  return g_listAll;
}
const FeatureModule kListAll[1] = {{0, nullptr, nullptr, nullptr, ListAllModule}};

// The document's output paper: the bin rules ask which trays hold it.
constexpr LONG kA4 = 9;

}  // namespace

using CapsListsTest = CapsTest;

TEST_F(CapsListsTest, ModelPapersCodesSizesAndNames) {
  UseStrings("9\tA4\n1\tLetter\n3\tTabloid 11 x 17 in, the sheet a printer calls ledger in its menu\n");
  LONG n = 0;
  auto codes = Fetch([&](void* o) { return CapsGetPapers(ctx_, o); }, 2, &n);
  ASSERT_EQ(n, 16);
  EXPECT_EQ(Codes(codes, n), (std::vector<WORD>{9, 1, 8, 11, 12, 13, 5, 7, 6, 3, 14, 20, 27, 28, 37, 256}));

  Set(kItemCustomWidth, 4800);   // 4 x 6 inches
  Set(kItemCustomLength, 7200);
  LONG sizesCount = 0;
  auto sizes = Pairs(Fetch([&](void* o) { return CapsGetPaperSizes(ctx_, o); }, 8, &sizesCount), n);
  ASSERT_EQ(sizesCount, n);
  EXPECT_EQ(sizes[0], (std::pair<LONG, LONG>{2100, 2970}));
  EXPECT_EQ(sizes[9], (std::pair<LONG, LONG>{2794, 4318}));
  EXPECT_EQ(sizes[15], (std::pair<LONG, LONG>{1016, 1524}));  // the custom size, from its items

  LONG namesCount = 0;
  auto names = Fetch([&](void* o) { return CapsGetPaperNames(ctx_, o, kCapsPaperNameChars); }, 128, &namesCount);
  ASSERT_EQ(namesCount, n);
  EXPECT_EQ(Name(names, 0, 64), u"A4");
  EXPECT_EQ(Name(names, 1, 64), u"Letter");
  EXPECT_EQ(Name(names, 2, 64), u"");  // no string: a zero-filled name
  // A name of 64 units or more fills its slot without a terminator.
  EXPECT_EQ(Name(names, 9, 64), std::u16string(u"Tabloid 11 x 17 in, the sheet a printer calls ledger in its menu").substr(0, 64));
}

TEST_F(CapsListsTest, ModelBinsFollowTheRulesAndTheListAllEvent) {
  // The bins' names are the texts of the trays' shown ids (auto 17005,
  // tray 1 17001, bypass 17004).
  UseStrings("17005\tAutomatically Select\n17001\tTray 1\n17004\tBypass tray for envelopes and thick paper\n");
  // The output paper is A4 and the trays' paper-size sensors report
  // nothing (paper 0).
  Set(ItemId::zdmOutPaperSize, kA4);
  LONG n = 0;
  auto raw = Fetch([&](void* o) { return CapsGetBins(ctx_, o); }, 2, &n);
  auto bins = Codes(raw, n);
  // Trays 3 and 4 are disabled while their paper-size sensors report nothing.
  EXPECT_EQ(bins, (std::vector<WORD>{7, 1, 3, 4}));
  LONG names = 0;
  raw = Fetch([&](void* o) { return CapsGetBinNames(ctx_, o, kCapsBinNameChars); }, 48, &names);
  ASSERT_EQ(names, 4);
  EXPECT_EQ(Name(raw, 0, 24), u"Automatically Select");
  EXPECT_EQ(Name(raw, 1, 24), u"Tray 1");
  EXPECT_EQ(Name(raw, 3, 24), u"Bypass tray for envelope");

  g_listAll = 1;
  UseModules(kListAll, 1);
  raw = Fetch([&](void* o) { return CapsGetBins(ctx_, o); }, 2, &n);
  EXPECT_EQ(Codes(raw, n), (std::vector<WORD>{7, 1, 3, 2, 256, 4}));
  EXPECT_EQ(CapsGetBinNames(ctx_, nullptr, kCapsBinNameChars), 6);
  EXPECT_EQ(CapsGetPapers(ctx_, nullptr), 16);  // papers send no event
}

TEST_F(CapsListsTest, MissingOrDisabledListsAnswerMinusOne) {
  // Every paper disabled: -1, not 0; a tray without a counting value-name
  // entry fails the code list but not the names.
  UseFixture("papers_disabled.zpd");
  EXPECT_EQ(CapsGetPapers(ctx_, nullptr), -1);
  EXPECT_EQ(CapsGetPaperSizes(ctx_, nullptr), -1);
  EXPECT_EQ(CapsGetPaperNames(ctx_, nullptr, 64), -1);
  EXPECT_EQ(CapsGetBins(ctx_, nullptr), -1);
  EXPECT_EQ(CapsGetBinNames(ctx_, nullptr, 24), 2);
  Set(ItemId::dmOrientation, 2);  // the rule no longer holds
  EXPECT_EQ(CapsGetPapers(ctx_, nullptr), 2);

  // No image, no feature: every list fails; a null context too.
  Use(nullptr);
  EXPECT_EQ(CapsGetPapers(ctx_, nullptr), -1);
  EXPECT_EQ(CapsGetBins(ctx_, nullptr), -1);
  EXPECT_EQ(CapsGetBinNames(ctx_, nullptr, 24), -1);
  EXPECT_EQ(CapsGetPapers(nullptr, nullptr), -1);
  EXPECT_EQ(CapsGetPaperNames(nullptr, nullptr, 64), -1);
}

TEST_F(CapsListsTest, FeatureOfAnotherKindIsNoList) {
  // Item 13 asked as papers: a tray feature is not a page feature.
  EXPECT_EQ(CapsGetPapers(ctx_, nullptr, 13), -1);
  EXPECT_EQ(CapsGetOptionCodes(ctx_, nullptr, 13, kUiPickOne, FALSE), -1);
  Set(ItemId::zdmOutPaperSize, kA4);  // trays 3 and 4 hold no A4: disabled
  EXPECT_EQ(CapsGetOptionCodes(ctx_, nullptr, 13, kUiPickSlot, FALSE), 4);
}

TEST_F(CapsListsTest, UserPapersListWithTheirStoredSizesAndNames) {
  UseFixture("papers_user.zpd");
  UseStrings("9\tA4\n256\tCustom\n");
  // The registered free sizes count as read for this context.
  CtxSetRefreshFlags(ctx_, kRefreshFreeSizesLoaded);
  FreeSizeRecord& fs = ctx_->work->freeSizes[0];
  std::strcpy(fs.defaultName, "Postcard 10 x 5");
  fs.width = 6000;    // 5 inches
  fs.length = 12000;  // 10 inches
  Set(kItemCustomWidth, 3000);
  Set(kItemCustomLength, 3001);  // not a whole tenth of a millimetre: rounded up

  // The option without a counting entry fails the codes only.
  EXPECT_EQ(CapsGetPapers(ctx_, nullptr), -1);
  LONG n = 0;
  auto sizes = Pairs(Fetch([&](void* o) { return CapsGetPaperSizes(ctx_, o); }, 8, &n), 4);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(sizes, (std::vector<std::pair<LONG, LONG>>{{2100, 2970}, {1270, 2540}, {635, 636}, {1000, 1500}}));
  auto names = Fetch([&](void* o) { return CapsGetPaperNames(ctx_, o, 64); }, 128, &n);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(Name(names, 0, 64), u"A4");
  EXPECT_EQ(Name(names, 1, 64), u"Postcard 10 x 5");
  EXPECT_EQ(Name(names, 2, 64), u"Custom");
}

TEST_F(CapsListsTest, ResolutionsOfTheModel) {
  LONG n = 0;
  auto pairs = Pairs(Fetch([&](void* o) { return CapsEnumResolutions(ctx_, o); }, 8, &n), 3);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(pairs, (std::vector<std::pair<LONG, LONG>>{{300, 300}, {600, 600}, {1200, 1200}}));
}

TEST_F(CapsListsTest, ResolutionsByIdCollapseRepeatsAndFallBack) {
  struct Case {
    const char* fixture;
    LONG orientation;
    LONG resolution;  // item 38
    std::vector<std::pair<LONG, LONG>> expected;
  } cases[] = {
      {"resolution_ids.zpd", 1, 600, {{300, 300}, {600, 600}, {1200, 1200}, {600, 600}}},
      // 1200 disabled: the second 600 follows the first directly and is dropped.
      {"resolution_ids.zpd", 2, 600, {{300, 300}, {600, 600}}},
      // A numeric resolution of 0 lists nothing: the build's default pair.
      {"resolution_ids.zpd", 1, 0, {{600, 600}}},
      {"resolution_unknown_id.zpd", 1, 600, {{600, 600}}},
      {"resolution_numeric_both.zpd", 1, 1200, {{1200, 1200}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " orientation " + std::to_string(c.orientation));
    UseFixture(c.fixture);
    Set(ItemId::dmOrientation, c.orientation);
    Set(38, c.resolution);
    LONG n = 0;
    auto raw = Fetch([&](void* o) { return CapsEnumResolutions(ctx_, o); }, 8, &n);
    EXPECT_EQ(Pairs(raw, n), c.expected);
  }
}

TEST_F(CapsListsTest, ResolutionFallbackWithoutImageWritesOnlyWhenAsked) {
  Use(nullptr);
  EXPECT_EQ(CapsEnumResolutions(ctx_, nullptr), 1);  // count only, nothing written
  LONG pair[2] = {0, 0};
  EXPECT_EQ(CapsEnumResolutions(ctx_, pair), 1);
  EXPECT_EQ(pair[0], 600);
  EXPECT_EQ(pair[1], 600);
  ctx_->model->defaultResolution = 1200;
  EXPECT_EQ(CapsEnumResolutions(ctx_, pair), 1);
  EXPECT_EQ(pair[0], 1200);
  EXPECT_EQ(CapsEnumResolutions(nullptr, pair), 1);  // the build's record
  EXPECT_EQ(pair[0], 600);
}

TEST_F(CapsListsTest, ExtentsAreTheSameInMillimetresAndInches) {
  // Limits of the build in 1/1200 inch: width 3022-14408, length 6992-59528.
  // In tenths of a millimetre, rounded up and then kept inside the range as
  // the custom-size dialog shows it in millimetres (rounded inward): 640 x
  // 1480 and 3050 x 12600 (12601 would convert back above 59528 dots).
  for (LONG unit : {0, 1}) {
    SCOPED_TRACE(unit);
    Set(ItemId::zdmDspUnit, unit);
    POINTS p{};
    EXPECT_EQ(CapsGetPaperExtent(ctx_, &p, kCapsMinExtent), (1480 << 16) | 640);
    EXPECT_EQ(p.x, 640);
    EXPECT_EQ(p.y, 1480);
    EXPECT_EQ(CapsGetPaperExtent(ctx_, nullptr, kCapsMaxExtent), (12600 << 16) | 3050);
    EXPECT_EQ(CapsGetPaperExtent(CtxGetTemplate(), &p, kCapsMaxExtent), (12600 << 16) | 3050);
    EXPECT_EQ(p.x, 3050);
    EXPECT_EQ(p.y, 12600);
  }
  Set(ItemId::zdmDspUnit, 0);
  LONG lo = 0, hi = 0;
  ASSERT_TRUE(ItemGetFreeSizeLimits(ctx_, ItemId::wdmFreeSizeWidth, &lo, &hi));
  EXPECT_EQ(lo, 640);
  EXPECT_EQ(hi, 3050);
  ASSERT_TRUE(ItemGetFreeSizeLimits(ctx_, ItemId::wdmFreeSizeLength, &lo, &hi));
  EXPECT_EQ(lo, 1480);
  EXPECT_EQ(hi, 12600);
  EXPECT_EQ(CapsGetPaperExtent(ctx_, nullptr, 6), 0);
  EXPECT_EQ(CapsMinPaperWidth(ctx_), 3022);
  EXPECT_EQ(CapsMinPaperLength(ctx_), 6992);
  EXPECT_EQ(CapsMaxPaperWidth(ctx_), 14408);
  EXPECT_EQ(CapsMaxPaperLength(ctx_), 59528);
}

TEST_F(CapsListsTest, OrientationColourAndDuplexUnit) {
  EXPECT_EQ(CapsGetOrientation(ctx_), 90);
  EXPECT_EQ(CapsGetOrientation(nullptr), 90);

  struct Case {
    BYTE machineType;  // devmode byte 810, bit 0 = colour model
    BYTE lockBits;
    SHORT dmColor;
    int expected;
  } cases[] = {
      {0, 0, 2, 0},     // monochrome model
      {1, 0, 2, 1},     // colour model
      {1, 1, 2, 1},     // colour lock, but the devmode asks for colour
      {1, 1, 1, 0},     // colour lock and monochrome output
      {1, 0x80, 1, 1},  // another lock bit
      {0xFE, 0, 2, 0},  // bit 0 alone tells colour
  };
  BYTE dm[kDmTotalSize] = {};
  for (const Case& c : cases) {
    DmStoreU8(dm, kDmOffMachineType, c.machineType);
    DmStoreU16(dm, kDmOffColor, static_cast<uint16_t>(c.dmColor));
    EXPECT_EQ(CapsIsColorDevice(c.lockBits, dm), c.expected)
        << int(c.machineType) << " " << int(c.lockBits) << " " << c.dmColor;
  }
  EXPECT_EQ(CapsIsColorDevice(0, nullptr), 0);
  EXPECT_EQ(DmByteBit(0x80, 7), 1);
  EXPECT_EQ(DmByteBit(0x80, 6), 0);
  EXPECT_EQ(DmByteBit(0xFF, 8), 0);

  EXPECT_EQ(CapsHasDuplexUnit(ctx_), 0);
  Set(10014, 1);
  EXPECT_EQ(CapsHasDuplexUnit(ctx_), 1);
}
