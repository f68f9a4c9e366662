// The devmode merge on the built-in model: the flag gate, the public-field
// scenarios (paper and custom size, scale, copies, print quality, form
// name), the three classes of private part, the protected bytes, the duplex
// class mapping, and the order in which the feature modules hear of it.
#include "devmode/dm_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "datafile/image_cache.h"
#include "datafile/image_compile.h"
#include "support/parse_builder.h"
#include "support/context_fixture.h"
#include "support/model_image.h"
#include "plat/plat.h"
#include "settings/item_ids.h"
#include "settings/devmode_layout.h"
#include "devmode/dm_defaults.h"
#include "settings/env_flags.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "storage/data_dirs.h"
#include "rules/datafile_steps.h"
#include "storage/stored_tables.h"
#include "support/test_printer.h"
#include "win/files.h"
#include "win/profile.h"
#include "win/winspool.h"

namespace {

std::vector<std::string> g_events;

LONG RecordEvent(DriverContext*, LONG event, void*, void*) {
  g_events.push_back("ev" + std::to_string(event));
  return 0;
}
LONG RecordCommand(DriverContext*, WORD command, void*) {
  g_events.push_back("cmd" + std::to_string(command));
  return 0;
}
const FeatureModule kRecorder[1] = {{0, nullptr, RecordCommand, nullptr, RecordEvent}};

using Devmode = std::vector<BYTE>;

class DmMergeTest : public dmtest::ModelImageTest {
 protected:
  void SetUp() override {
    dmtest::ModelImageTest::SetUp();
    ModSetTable(kRecorder, 1);
    ctx_ = Create();
    ASSERT_NE(ctx_, nullptr);
    g_events.clear();
  }
  void TearDown() override {
    CtxReleaseEx(ctx_, kReleaseDestroy);
    ModSetTable(nullptr, 0);
    dmtest::ModelImageTest::TearDown();
  }
  // The context's own devmode as an application would hand it back.
  Devmode Own() { return Devmode(ctx_->settings, ctx_->settings + kDmTotalSize); }
  BYTE* Dm() { return ctx_->settings; }
  LONG Short(uint32_t off) { return DmLoadI16(Dm(), off); }
  DWORD Fields() { return DmLoadU32(Dm(), kDmOffFields); }
  static void Put(Devmode& d, uint32_t off, int16_t v) { DmStoreU16(d.data(), off, static_cast<uint16_t>(v)); }
  static void SetFields(Devmode& d, DWORD f) { DmStoreU32(d.data(), kDmOffFields, f); }
  BOOL Merge(const Devmode& in, DWORD flags = kMergeInBuffer) { return DmMergeInput(ctx_, in.data(), flags); }
  // The recorded events of interest, in order.
  std::vector<std::string> Events(std::initializer_list<const char*> keep) {
    std::vector<std::string> out;
    for (const std::string& e : g_events)
      for (const char* k : keep)
        if (e == k) out.push_back(e);
    return out;
  }

  DriverContext* ctx_ = nullptr;
};

TEST_F(DmMergeTest, FlagsWithoutAnInputBitChangeNothing) {
  Devmode in = Own();
  Put(in, kDmOffCopies, 7);
  SetFields(in, DM_COPIES);
  for (DWORD flags : {DWORD{0}, DWORD{kMergeOutBuffer}}) {
    const Devmode before = Own();
    ASSERT_TRUE(DmMergeInput(ctx_, in.data(), flags));
    EXPECT_EQ(Own(), before) << flags;
  }
  EXPECT_TRUE(g_events.empty());
}

TEST_F(DmMergeTest, NullInputRevalidatesTheContextsOwnSettings) {
  DmStoreU16(Dm(), kDmOffScale, 5000);
  DmStoreU32(Dm(), kDmOffFields, Fields() | DM_SCALE);
  DmStoreU16(Dm(), kDmOffCopies, 0);
  ASSERT_TRUE(DmMergeInput(ctx_, nullptr, kMergeInBuffer));
  EXPECT_EQ(Short(kDmOffScale), 100);
  EXPECT_EQ(Fields() & DM_SCALE, 0u);
  EXPECT_EQ(Short(kDmOffCopies), 1);
  EXPECT_EQ(Events({"ev36", "ev13", "cmd124", "ev52"}),
            (std::vector<std::string>{"ev36", "ev13", "cmd124", "ev52"}));
}

TEST_F(DmMergeTest, PublicFieldScenarios) {
  struct Case {
    const char* what;
    DWORD fields;
    uint32_t off;
    int16_t value;
    int16_t expected;
  };
  const Case cases[] = {
      {"scale 0", DM_SCALE, kDmOffScale, 0, 100},
      {"scale 1001", DM_SCALE, kDmOffScale, 1001, 100},
      {"scale 150", DM_SCALE, kDmOffScale, 150, 150},
      {"copies 1000", DM_COPIES, kDmOffCopies, 1000, 1},
      {"copies 999", DM_COPIES, kDmOffCopies, 999, 999},
      {"copies 0", DM_COPIES, kDmOffCopies, 0, 1},
      {"quality -3", DM_PRINTQUALITY, kDmOffPrintQuality, -3, 600},
      {"quality 600", DM_PRINTQUALITY, kDmOffPrintQuality, 600, 600},
      {"orientation 2", DM_ORIENTATION, kDmOffOrientation, 2, 2},
      {"orientation 9", DM_ORIENTATION, kDmOffOrientation, 9, 1},
      {"colour 7", DM_COLOR, kDmOffColor, 7, 1},
      {"TrueType 9", DM_TTOPTION, kDmOffTTOption, 9, 3},
      {"paper -1", DM_PAPERSIZE, kDmOffPaperSize, -1, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Devmode in = Own();
    Put(in, c.off, c.value);
    SetFields(in, c.fields);
    ASSERT_TRUE(Merge(in));
    EXPECT_EQ(Short(c.off), c.expected);
    // The merged devmode never advertises a scale.
    EXPECT_EQ(Fields() & DM_SCALE, 0u);
  }
  // dmYResolution follows the merged print quality.
  EXPECT_EQ(Short(kDmOffYResolution), Short(kDmOffPrintQuality));
}

TEST_F(DmMergeTest, PaperSizeOfTheDataFileBringsItsDimensions) {
  Devmode in = Own();
  Put(in, kDmOffPaperSize, 1);  // Letter
  Put(in, kDmOffPaperLength, 1234);
  SetFields(in, DM_PAPERSIZE);
  ASSERT_TRUE(Merge(in));
  EXPECT_EQ(Short(kDmOffPaperSize), 1);
  EXPECT_EQ(Short(kDmOffPaperWidth), 2159);
  EXPECT_EQ(Short(kDmOffPaperLength), 2794);
  EXPECT_EQ(Fields() & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH), DWORD{DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH} & Fields());
  EXPECT_NE(Fields() & DM_PAPERSIZE, 0u);
}

TEST_F(DmMergeTest, Paper256WithSizesTakesTheCustomPathUnlessItem85) {
  Devmode in = Own();
  Put(in, kDmOffPaperSize, 256);
  Put(in, kDmOffPaperLength, 1500);
  Put(in, kDmOffPaperWidth, 1000);
  SetFields(in, DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH);
  ASSERT_TRUE(Merge(in));
  EXPECT_EQ(Short(kDmOffPaperSize), 256);
  EXPECT_EQ(Short(kDmOffPaperLength), 1500);
  EXPECT_EQ(Short(kDmOffPaperWidth), 1000);
  EXPECT_EQ(Fields() & (DM_PAPERLENGTH | DM_PAPERWIDTH), DWORD{DM_PAPERLENGTH | DM_PAPERWIDTH});
  EXPECT_EQ(Events({"ev44"}), std::vector<std::string>{"ev44"});

  // Item 85 (a private item, so the input's own counts): the same input is
  // a plain paper size. The page of that paper code is the size the input's
  // custom size items hold (210 x 210 mm, taken before the first merge),
  // which is not over the limit: item 85 falls back to 0 and the public
  // size is that size again.
  g_events.clear();
  ItemWriteIn(in.data(), ItemFindById(ctx_, ItemId::zdmFuncSelectFreeShortOver), 1);
  ASSERT_TRUE(Merge(in));
  EXPECT_EQ(Short(kDmOffPaperSize), 256);
  EXPECT_NE(Fields() & DM_PAPERSIZE, 0u);
  EXPECT_TRUE(Events({"ev44"}).empty());
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmFuncSelectFreeShortOver), 0);
  EXPECT_EQ(Short(kDmOffPaperLength), 2100);
  EXPECT_EQ(Short(kDmOffPaperWidth), 2100);
  EXPECT_EQ(Fields() & (DM_PAPERLENGTH | DM_PAPERWIDTH), DWORD{DM_PAPERLENGTH | DM_PAPERWIDTH});
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmSrcPaperLengthDot), 4960);  // 210 mm at 600 dpi
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmSrcPaperPrnLengthDot), 4960 - 2 * 99);
}

// A custom size of 100 x 150 mm on the model gives the source page of that
// size at the asked resolution, in either orientation and whichever way the
// input names it: the length and width less the model's 4.2 mm margins on
// each side, offset by the margins, never the page of the paper before (A4).
TEST_F(DmMergeTest, CustomSizeGivesTheSourcePageOfThatSize) {
  struct Case {
    int16_t quality, orientation;
    DWORD paperFields;  // besides DM_PRINTQUALITY and DM_ORIENTATION
    LONG page[6];       // items 40-45
  };
  constexpr DWORD kAll = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
  constexpr DWORD kSizes = DM_PAPERLENGTH | DM_PAPERWIDTH;
  const Case cases[] = {
      {600, 1, DM_PAPERSIZE, {3543, 2362, 3345, 2164, 99, 99}},
      {600, 2, DM_PAPERSIZE, {3543, 2362, 3345, 2164, 99, 99}},
      {600, 1, kAll, {3543, 2362, 3345, 2164, 99, 99}},
      {600, 2, kSizes, {3543, 2362, 3345, 2164, 99, 99}},
      {1200, 1, DM_PAPERSIZE, {7086, 4724, 6690, 4328, 198, 198}},
      {1200, 2, DM_PAPERSIZE, {7086, 4724, 6690, 4328, 198, 198}},
      {1200, 1, kSizes, {7086, 4724, 6690, 4328, 198, 198}},
      {1200, 2, kAll, {7086, 4724, 6690, 4328, 198, 198}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.quality << " dpi, orientation " << c.orientation << ", fields "
                                    << std::hex << c.paperFields);
    // Start from A4 portrait at 600 dpi, whose page differs from every case.
    Devmode a4 = Own();
    Put(a4, kDmOffPaperSize, 9);
    Put(a4, kDmOffOrientation, 1);
    Put(a4, kDmOffPrintQuality, 600);
    SetFields(a4, DM_PAPERSIZE | DM_ORIENTATION | DM_PRINTQUALITY);
    ASSERT_TRUE(Merge(a4));
    ASSERT_NE(static_cast<LONG>(ItemGetById(ctx_, ItemId::zdmSrcPaperLengthDot)), c.page[0]);

    Devmode in = Own();
    Put(in, kDmOffPaperSize, 256);
    Put(in, kDmOffPaperLength, 1500);
    Put(in, kDmOffPaperWidth, 1000);
    Put(in, kDmOffOrientation, c.orientation);
    Put(in, kDmOffPrintQuality, c.quality);
    SetFields(in, c.paperFields | DM_ORIENTATION | DM_PRINTQUALITY);
    ASSERT_TRUE(Merge(in));
    EXPECT_EQ(Short(kDmOffPaperSize), 256);
    EXPECT_EQ(Short(kDmOffPrintQuality), c.quality);
    LONG page[6];
    for (WORD i = 0; i < 6; ++i) page[i] = static_cast<LONG>(ItemGetById(ctx_, static_cast<WORD>(40 + i)));
    for (WORD i = 0; i < 6; ++i) EXPECT_EQ(page[i], c.page[i]) << "item " << 40 + i;
    // The printable area lies inside the paper, away from its edges.
    EXPECT_GT(page[4], 0);
    EXPECT_GT(page[5], 0);
    EXPECT_LE(page[4] + page[3], page[1]);
    EXPECT_LE(page[5] + page[2], page[0]);
  }
}

// A user paper code takes its size from its slot: for the output custom
// size (448) that is the size's own width and length items, 100 x 150 mm
// here, whatever the table of registered sizes holds.
TEST_F(DmMergeTest, UserPaperCodeTakesTheSizeOfItsSlot) {
  Devmode in = Own();
  Put(in, kDmOffPaperSize, 448);
  ItemWriteIn(in.data(), ItemFindById(ctx_, ItemId::zdmPrintFreeSizeWidth), 4724);  // width, 1200-dpi dots
  ItemWriteIn(in.data(), ItemFindById(ctx_, ItemId::zdmPrintFreeSizeLength), 7086);  // length
  SetFields(in, DM_PAPERSIZE);
  ASSERT_TRUE(Merge(in));
  EXPECT_EQ(Short(kDmOffPaperSize), 448);
  EXPECT_EQ(Short(kDmOffPaperWidth), 1000);
  EXPECT_EQ(Short(kDmOffPaperLength), 1500);
  EXPECT_EQ(Fields() & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH),
            DWORD{DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH});
}

// The custom size is held in dots while the model gives its range (100.0 to
// 450.0 mm while the size is taken from a devmode) and its default (210.0
// mm) in tenths of a millimetre: the repair pass after the merge keeps every
// size inside the range, edges included, and resets a dimension outside it
// to the default as a length.
TEST_F(DmMergeTest, CustomSizeInsideTheModelsRangeSurvivesTheRepairPass) {
  struct Case {
    const char* what;
    int16_t width;   // dmPaperWidth, tenths of a millimetre
    int16_t length;  // dmPaperLength
    LONG widthDots;  // item 340 after the merge
    LONG lengthDots; // item 341
  };
  constexpr LONG kDefaultDots = 9921;  // 210.0 mm
  const Case cases[] = {
      {"100 x 150 mm", 1000, 1500, 4724, 7086},
      {"both at the minimum", 1000, 1000, 4724, 4724},
      {"both at the maximum", 4500, 4500, 21259, 21259},
      {"width just below", 999, 1500, kDefaultDots, 7086},
      {"length just above", 1000, 4501, 4724, kDefaultDots},
      {"width above, length below", 4501, 999, kDefaultDots, kDefaultDots},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Devmode in = Own();
    Put(in, kDmOffPaperSize, 256);
    Put(in, kDmOffPaperWidth, c.width);
    Put(in, kDmOffPaperLength, c.length);
    SetFields(in, DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH);
    ASSERT_TRUE(Merge(in));
    EXPECT_EQ(static_cast<LONG>(ItemGetById(ctx_, ItemId::zdmPaperFreeSizeWidth)), c.widthDots);
    EXPECT_EQ(static_cast<LONG>(ItemGetById(ctx_, ItemId::zdmPaperFreeSizeLength)), c.lengthDots);
    // A later revalidation of the context's own settings keeps them.
    ASSERT_TRUE(DmMergeInput(ctx_, nullptr, kMergeInBuffer));
    EXPECT_EQ(static_cast<LONG>(ItemGetById(ctx_, ItemId::zdmPaperFreeSizeWidth)), c.widthDots);
    EXPECT_EQ(static_cast<LONG>(ItemGetById(ctx_, ItemId::zdmPaperFreeSizeLength)), c.lengthDots);
  }
}

TEST_F(DmMergeTest, FormNameIsTakenOnlyOverANamedFormAndAlwaysTerminated) {
  Devmode in = Own();
  SetFields(in, DM_FORMNAME);
  // 32 characters with no terminator.
  for (uint32_t i = 0; i < kDmFormNameChars; ++i) DmStoreU16(in.data(), kDmOffFormName + 2 * i, 'X');
  std::memset(Dm() + kDmOffFormName, 0, 64);
  ASSERT_TRUE(Merge(in));
  EXPECT_EQ(DmLoadU16(Dm(), kDmOffFormName), 0) << "ignored over an empty form name";
  EXPECT_EQ(Fields() & DM_FORMNAME, 0u);

  DmStoreU16(Dm(), kDmOffFormName, 'A');
  ASSERT_TRUE(Merge(in));
  EXPECT_NE(Fields() & DM_FORMNAME, 0u);
  EXPECT_EQ(DmLoadU16(Dm(), kDmOffFormName + 2 * 30), 'X');
  EXPECT_EQ(DmLoadU16(Dm(), kDmOffFormName + 2 * 31), 0) << "cut to 31 and terminated";
}

TEST_F(DmMergeTest, PrivatePartByClass) {
  constexpr WORD kProbe = 399;  // a private item the repair pass keeps at 1..9
  struct Case {
    const char* what;
    uint32_t version;
    uint32_t signature;
    bool taken;
    uint32_t privSize = kDmPrivateSize;
  };
  const Case cases[] = {
      {"current", 322, kDmPrivSignature, true},
      {"newer minor", 325, kDmPrivSignature, true},
      {"older minor: stepped up", 320, kDmPrivSignature, true},
      {"older major: foreign", 222, kDmPrivSignature, false},
      {"other driver", 322, 0x12345678, false},
      {"private size that lies", 322, kDmPrivSignature, false, 0xFFFFFFFF},
      {"newer with another size", 325, kDmPrivSignature, false, 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemSetById(ctx_, kProbe, 3);
    Devmode in = Own();
    SetFields(in, 0);
    ItemRecord* rec = ItemFindById(ctx_, kProbe);
    ItemWriteIn(in.data(), rec, 7);
    DmStoreU32(in.data(), kDmOffPrivVersion, c.version);
    DmStoreU32(in.data(), kDmOffPrivSignature, c.signature);
    DmStoreU32(in.data(), kDmOffPrivSize, c.privSize);
    ASSERT_TRUE(Merge(in));
    EXPECT_EQ(ItemGetById(ctx_, kProbe), c.taken ? 7 : 3);
    EXPECT_TRUE(DmPrivateIsSameLayout(Dm()));
    // A newer version of this model is taken as it is; everything else
    // leaves the build's own version.
    EXPECT_EQ(DmGetPrivVersion(Dm()), c.taken && c.version == 325 ? 325u : 322u);
  }
}

// A private part of an older version of this model is stepped up on the
// context itself. Refusing the merge's allocations one after another: every
// merge that fails leaves the whole settings buffer as it was (the prompt
// item included, which the merge writes once it can no longer fail), none
// leaves a block behind, and the first merge that gets its blocks converts.
TEST_F(DmMergeTest, RefusedAllocationsAroundAnOlderPrivatePartChangeNothing) {
  constexpr WORD kProbe = 399;  // a private item the repair pass keeps at 1..9
  constexpr WORD kPrompt = 1010;
  Devmode in = Own();
  SetFields(in, 0);
  ItemWriteIn(in.data(), ItemFindById(ctx_, kProbe), 7);
  DmStoreU32(in.data(), kDmOffPrivVersion, 320);
  ItemSetById(ctx_, kProbe, 3);
  ItemSetById(ctx_, kPrompt, 1);  // left by a merge with a prompt
  LONG failed = 0;
  for (LONG n = 0;; ++n) {
    ASSERT_LT(n, 50) << "the merge never got its blocks";
    SCOPED_TRACE(testing::Message() << "allocation " << n << " refused");
    const std::vector<BYTE> before(Dm(), Dm() + kDmSettingsBufferSize);
    const LONG live = PlatGlobalBlocks();
    const LONG refused = PlatGlobalAllocRefused();
    PlatFailGlobalAllocAfter(n);
    const BOOL merged = Merge(in);
    PlatFailGlobalAllocAfter(-1);
    EXPECT_EQ(PlatGlobalBlocks(), live);
    ASSERT_NE(PlatGlobalAllocRefused(), refused) << "the merge needs fewer blocks";
    if (merged) break;
    ++failed;
    EXPECT_TRUE(std::vector<BYTE>(Dm(), Dm() + kDmSettingsBufferSize) == before);
  }
  // The work copy and the copy the conversion restores.
  EXPECT_EQ(failed, 2);
  EXPECT_EQ(ItemGetById(ctx_, kProbe), 7);
  EXPECT_EQ(DmGetPrivVersion(Dm()), 322u);
  EXPECT_EQ(ItemGetById(ctx_, kPrompt), 0);
}

TEST_F(DmMergeTest, ProtectedBytesSurviveAHostileInput) {
  DmSetEnvFlag(Dm(), EnvFlag::kAdmin, 0);
  DmSetEnvFlag(Dm(), EnvFlag::kReadOnly, 1);
  DmSetFrontFunc(Dm(), 0x11223344);
  const Devmode before = Own();
  Devmode in = Own();
  std::memset(in.data() + kDmOffEnvFlags, 0xFF, kDmEnvFlagCount);
  DmSetFrontFunc(in.data(), 0xFFFFFFFF);
  ASSERT_TRUE(Merge(in));
  for (EnvFlag f : {EnvFlag::kUserDefault, EnvFlag::kOsLevel, EnvFlag::kDefaultZstOk, EnvFlag::kAdminUserCode,
                    EnvFlag::kBidiValid, EnvFlag::kReadOnly, EnvFlag::kConnection, EnvFlag::kPrinterDefaults,
                    EnvFlag::kTerminalServer, EnvFlag::kAdmin, EnvFlag::kBidiFunc})
    EXPECT_EQ(DmGetEnvFlag(Dm(), f), DmGetEnvFlag(before.data(), f)) << static_cast<int>(f);
  EXPECT_EQ(DmGetFrontFunc(Dm()), 0x11223344u);
}

TEST_F(DmMergeTest, NotificationBitsKeptOnlyWithTheirFlag) {
  DmStoreU32(Dm(), kDmOffSupportFunc2, 0x1);
  Devmode in = Own();
  DmStoreU32(in.data(), kDmOffSupportFunc2, 0xF2);
  ASSERT_TRUE(Merge(in, kMergeInBuffer | kMergeKeepNotify));
  EXPECT_EQ(DmGetSupportFunc2Select(Dm()) & 0xFF, 0xF1u);
  in = Own();
  DmStoreU32(in.data(), kDmOffSupportFunc2, 0x2);
  ASSERT_TRUE(Merge(in));
  EXPECT_EQ(DmGetSupportFunc2Select(Dm()) & 0x3, 0x2u);
}

TEST_F(DmMergeTest, ModulesHearOfOneMergeInOrder) {
  Devmode in = Own();
  Put(in, kDmOffPaperSize, 256);
  Put(in, kDmOffPaperLength, 1500);
  Put(in, kDmOffPaperWidth, 1000);
  Put(in, kDmOffPrintQuality, 700);  // rejected: the modules may answer
  SetFields(in, DM_PAPERLENGTH | DM_PAPERWIDTH | DM_PRINTQUALITY);
  ASSERT_TRUE(Merge(in, kMergeInBuffer | kMergePrompt));
  EXPECT_EQ(Events({"ev60", "ev59", "ev44", "ev32", "ev36", "ev13", "cmd124", "ev52", "ev53"}),
            (std::vector<std::string>{"ev44", "ev32", "ev36", "ev13", "cmd124", "ev52", "ev53"}));
}

// Event 32: a module may name the resolution of a rejected print quality;
// without an answer the item takes its data-file default, never the
// rejected value.
LONG g_answer = 0;
LONG AnswerEvent32(DriverContext*, LONG event, void* args, void*) {
  if (event != kModEvItemMergeValue || g_answer == 0) return 0;
  static_cast<ModEvItemMergeValueArgs*>(args)->value = g_answer;
  return 1;
}
const FeatureModule kAnswering[1] = {{0, nullptr, nullptr, nullptr, AnswerEvent32}};

TEST_F(DmMergeTest, RejectedPrintQualityTakesTheModulesAnswerOrTheDefault) {
  ModSetTable(kAnswering, 1);
  DriverContext* ctx = Create();
  ASSERT_NE(ctx, nullptr);
  struct Case {
    int16_t quality;
    LONG answer;
    int16_t expected;
  };
  for (const Case& c : {Case{31094, 0, 600}, Case{700, 1200, 1200}, Case{700, 31094, 600}, Case{1200, 0, 1200}}) {
    SCOPED_TRACE(testing::Message() << c.quality << " answer " << c.answer);
    g_answer = c.answer;
    Devmode in(ctx->settings, ctx->settings + kDmTotalSize);
    DmStoreU16(in.data(), kDmOffPrintQuality, static_cast<uint16_t>(c.quality));
    DmStoreU32(in.data(), kDmOffFields, DM_PRINTQUALITY);
    ASSERT_TRUE(DmMergeInput(ctx, in.data(), kMergeInBuffer));
    EXPECT_EQ(DmLoadI16(ctx->settings, kDmOffPrintQuality), c.expected);
    EXPECT_EQ(DmLoadI16(ctx->settings, kDmOffYResolution), c.expected);
  }
  g_answer = 0;
  CtxReleaseEx(ctx, kReleaseDestroy);
}

TEST_F(DmMergeTest, FlagsStayInTheWorkAreaForLaterSteps) {
  const DWORD flags = kMergeInBuffer | 0x80000;
  ASSERT_TRUE(DmMergeInput(ctx_, nullptr, flags));
  EXPECT_EQ(CtxWork(ctx_)->mergeFlags, flags);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::wdmCtrlWorkPrompt), 0);
  ASSERT_TRUE(DmMergeInput(ctx_, nullptr, kMergeInBuffer | kMergePrompt));
  EXPECT_EQ(ItemGetById(ctx_, ItemId::wdmCtrlWorkPrompt), 1);
}

TEST_F(DmMergeTest, SmallerFormsContributeTheirPublicPart) {
  // A 3.51-form devmode (188 bytes) of this driver: copies and orientation
  // come through, the private part of the context stays sound.
  Devmode in(188 + kDmPrivateSize, 0);
  DmStoreU16(in.data(), kDmOffSpecVersion, 0x320);
  DmStoreU16(in.data(), kDmOffSize, 188);
  DmStoreU16(in.data(), kDmOffDriverExtra, 0);
  Put(in, kDmOffCopies, 4);
  Put(in, kDmOffOrientation, 2);
  SetFields(in, DM_COPIES | DM_ORIENTATION);
  ASSERT_TRUE(Merge(in));
  EXPECT_EQ(Short(kDmOffCopies), 4);
  EXPECT_EQ(Short(kDmOffOrientation), 2);
  EXPECT_EQ(DmLoadU16(Dm(), kDmOffSize), kDmPublicSize);
  EXPECT_TRUE(DmPrivateIsCurrent(Dm()));
}

// The user's print macro selects a quality set of the printer's list. The
// print-quality step applies the whole set on trial (its resolution is a
// devmode-region item) and keeps only the resolution; the reload after the
// public fields takes the set's user-region items and, when the caller's
// mode has 0x80000, the set's name.
struct QualityLoad {
  std::u16string path;
  DWORD flags;
};
std::vector<QualityLoad> g_loads;
int RecordQualityLoad(DriverContext* ctx, const WCHAR* path, DWORD flags) {
  g_loads.push_back({path, flags});
  // The set's file asks for 1200 dpi; a user-region-only load skips it.
  if (!(flags & 0x1000)) ItemSetById(ctx, ItemId::zdmDstResolutionW, 1200);
  return 1;
}

TEST_F(DmMergeTest, UserQualitySetGivesItsResolutionAndItsName) {
  CtxStepTable().loadSettingsFile = RecordQualityLoad;
  std::u16string{u"P"}.copy(CtxWork(ctx_)->printerName, 2);
  const WCHAR* ini = PathGetPrinterIni(ctx_);
  ASSERT_NE(ini, nullptr);
  const std::u16string folder(ini, std::u16string_view(ini).rfind(u'\\'));
  CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_TRUE(WritePrivateProfileStringW(u"P", u"QualityList1", u"C:\\q\\fine.zst", ini));
  ASSERT_TRUE(WritePrivateProfileStringW(u"P", u"QualityList1Name", u"Fine lines", ini));
  struct Case {
    DWORD flags;
    const char16_t* name;  // item 927 after the merge
  };
  for (const Case& c : {Case{kMergeDocProps | kMergePrompt, u""}, Case{kMergeInBuffer | 0x80000, u"Fine lines"}}) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags);
    g_loads.clear();
    ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmUserSetName), u"");
    Devmode in = Own();
    ItemWriteIn(in.data(), ItemFindById(ctx_, ItemId::zdmUseUserMacro), 1);   // zdmUseUserMacro
    ItemWriteIn(in.data(), ItemFindById(ctx_, ItemId::zdmUserPrintMacro), 33);  // zdmUserPrintMacro: set 1
    Put(in, kDmOffPrintQuality, 600);
    SetFields(in, DM_PRINTQUALITY);
    ASSERT_TRUE(Merge(in, c.flags));
    WCHAR name[40] = {};
    ItemGetString(ctx_, ItemFindById(ctx_, ItemId::wdmUserSetName), name, 40);
    EXPECT_EQ(std::u16string(name), c.name);
    std::vector<DWORD> flags;
    for (const QualityLoad& l : g_loads) {
      EXPECT_EQ(l.path, u"C:\\q\\fine.zst");
      flags.push_back(l.flags);
    }
    if (c.flags & kMergePrompt) {
      // The trial is undone, its resolution kept.
      EXPECT_EQ(flags, (std::vector<DWORD>{0x10, 0x1010}));
      EXPECT_EQ(Short(kDmOffPrintQuality), 1200);
    } else {
      EXPECT_EQ(flags, std::vector<DWORD>{0x1010});
      EXPECT_EQ(Short(kDmOffPrintQuality), 600);
    }
  }
}

// Without a data image no item is repaired after the merge, so the steps'
// own writes can be seen.
class DmMergeNoImageTest : public ContextTest {
 protected:
  Devmode Own() { return Devmode(ctx_->settings, ctx_->settings + kDmTotalSize); }
  BYTE* Dm() { return ctx_->settings; }
};

TEST_F(DmMergeNoImageTest, DuplexClassMapping) {
  struct Case {
    int16_t duplex, orientation;
    LONG select, type;          // items 58 and 94 before
    LONG selectAfter, typeAfter;
  };
  const Case cases[] = {
      // long edge in landscape wants class A
      {.duplex = 2, .orientation = 2, .select = 1, .type = 18, .selectAfter = 1, .typeAfter = 17},
      {.duplex = 2, .orientation = 2, .select = 1, .type = 22, .selectAfter = 1, .typeAfter = 20},
      {.duplex = 2, .orientation = 2, .select = 1, .type = 3, .selectAfter = 1, .typeAfter = 1},
      {.duplex = 3, .orientation = 1, .select = 1, .type = 19, .selectAfter = 1, .typeAfter = 17},
      // short edge in portrait wants class B
      {.duplex = 2, .orientation = 1, .select = 1, .type = 17, .selectAfter = 1, .typeAfter = 19},
      {.duplex = 2, .orientation = 1, .select = 1, .type = 20, .selectAfter = 1, .typeAfter = 22},
      {.duplex = 2, .orientation = 1, .select = 1, .type = 1, .selectAfter = 1, .typeAfter = 3},
      // already in class B
      {.duplex = 2, .orientation = 1, .select = 1, .type = 21, .selectAfter = 1, .typeAfter = 21},
      // duplex off: switched on with the class default
      {.duplex = 3, .orientation = 1, .select = 0, .type = 5, .selectAfter = 1, .typeAfter = 1},
      {.duplex = 2, .orientation = 1, .select = 0, .type = 5, .selectAfter = 1, .typeAfter = 3},
      // simplex switches it off
      {.duplex = 1, .orientation = 1, .select = 1, .type = 17, .selectAfter = 0, .typeAfter = 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.duplex << "/" << c.orientation << " " << c.select << "," << c.type);
    DmStoreU16(Dm(), kDmOffDuplex, c.duplex);
    DmStoreU16(Dm(), kDmOffOrientation, c.orientation);
    DmStoreU32(Dm(), kDmOffFields, DM_DUPLEX);
    ItemSetById(ctx_, ItemId::zdmFuncSelectDuplex, c.select);
    ItemSetById(ctx_, ItemId::zdmDuplexType, c.type);
    const Devmode in = Own();
    DmApplyPublicFields(Dm(), in.data(), ctx_);
    EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmFuncSelectDuplex), c.selectAfter);
    EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmDuplexType), c.typeAfter);
  }
}

// The source page follows the paper the public-field merge took, whichever
// of the paper bits the input named: paper 256 under DM_PAPERSIZE alone is a
// custom size (150 x 100 mm at 600 dpi, less the custom paper's margins of
// 120 top and 100 left), and while item 85 is 1 a length and width alone
// ask for the paper size (A4).
TEST_F(DmMergeNoImageTest, SourcePageFollowsThePaperTheMergeTook) {
  imgtest::ParseBuilder b;
  auto* paper = b.Feature(17, ItemId::dmPaperSize, kUiPickPage);
  constexpr uint16_t kPortrait = 2026;  // shown value of dmOrientation 1
  b.Row(b.Option(paper, 256, "CUSTOM"), 600, kPortrait, 100, 120, 0, 0);
  auto* a4 = b.Option(paper, 9, "A4");
  b.Row(a4, 600, kPortrait, 100, 110, 4760, 6815)->paperWidth = 4960;
  a4->lastRow->paperLength = 7015;
  Use(ImgSerialize(b.st));
  struct Case {
    const char* what;
    int16_t paper;
    DWORD fields;
    LONG item85;
    LONG page[6];  // items 40-45
  };
  const Case cases[] = {
      {"256, paper size bit alone", 256, DM_PAPERSIZE, 0, {3543, 2362, 3303, 2162, 100, 120}},
      {"256, all three bits", 256, DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH, 0,
       {3543, 2362, 3303, 2162, 100, 120}},
      {"A4 by length and width under item 85", 9, DM_PAPERLENGTH | DM_PAPERWIDTH, 1,
       {7015, 4960, 6815, 4760, 100, 110}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemSetById(ctx_, ItemId::dmOrientation, 1);
    for (WORD id : {14, 38, 39}) ItemSetById(ctx_, id, 600);
    for (WORD id = 40; id <= 45; ++id) ItemSetById(ctx_, id, 7);
    ItemSetById(ctx_, ItemId::zdmFuncSelectFreeShortOver, c.item85);
    Devmode in = Own();
    DmStoreU16(in.data(), kDmOffPaperSize, static_cast<uint16_t>(c.paper));
    DmStoreU16(in.data(), kDmOffPaperLength, 1500);
    DmStoreU16(in.data(), kDmOffPaperWidth, 1000);
    DmStoreU32(in.data(), kDmOffFields, c.fields);
    ASSERT_TRUE(DmMergeInput(ctx_, in.data(), kMergeInBuffer));
    for (WORD i = 0; i < 6; ++i) EXPECT_EQ(ItemGetById(ctx_, static_cast<WORD>(40 + i)), c.page[i]) << 40 + i;
  }
}

TEST_F(DmMergeNoImageTest, CustomSizeGoesIntoTheFreeSizeItemsInDots) {
  Devmode in = Own();
  DmStoreU16(in.data(), kDmOffPaperSize, 256);
  DmStoreU16(in.data(), kDmOffPaperLength, 1500);
  DmStoreU16(in.data(), kDmOffPaperWidth, 1000);
  DmStoreU32(in.data(), kDmOffFields, DM_PAPERLENGTH | DM_PAPERWIDTH);
  ASSERT_TRUE(DmMergeInput(ctx_, in.data(), kMergeInBuffer));
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmPaperFreeSizeLength), 7086);  // 150 mm at 1200 dpi
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmPaperFreeSizeWidth), 4724);  // 100 mm
}

// ---------------------------------------------------------------------------
// On a printer of the built-in model, through a context made the way the
// libraries make it (the model's data file loaded from the driver folder).

class DmMergeOnPrinter : public ModelPrinterTest {
 protected:
  DmMergeOnPrinter() : ModelPrinterTest(u"Merge") {}
  Devmode Own() { return Devmode(ctx_->settings, ctx_->settings + kDmTotalSize); }
  BOOL Merge(const Devmode& in, DWORD flags) { return DmMergeInput(ctx_, in.data(), flags); }
  LONG Get(WORD id) { return static_cast<LONG>(ItemGetById(ctx_, id)); }
  void Set(WORD id, LONG v) { ItemSetById(ctx_, id, v); }
  void PutPrinterData(const char16_t* name, DWORD type, const void* data, DWORD size) {
    std::u16string n(name);
    ASSERT_EQ(SetPrinterDataW(printer_, n.data(), type, static_cast<LPBYTE>(const_cast<void*>(data)), size),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
};

// Under a print-type lock the context's locked print method survives an
// input that carries another, unless the caller keeps its own or the
// preview asks for the input's.
TEST_F(DmMergeOnPrinter, LockedPrintMethodSurvivesAMerge) {
  const struct {
    const char* what;
    LONG locked, preview;
    DWORD flags;
    int want;
  } cases[] = {
      {"print type locked", 1, 0, kMergeInBuffer, 3},
      {"locked, caller keeps its own", 1, 0, kMergeInBuffer | kMergeKeepLockMethod, 7},
      {"locked, preview", 1, 1, kMergeInBuffer, 7},
      {"not locked", 0, 0, kMergeInBuffer, 7},
  };
  for (const auto& c : cases) {
    Set(ItemId::zdmLock000InfoBitPrintType, c.locked);
    Set(ItemId::zdmFunc2SelectPreviewFlag, c.preview);
    Set(ItemId::zdmLockPrnMethod, 3);
    Devmode in = Own();
    DmSetLockPrnMethod(in.data(), 7);
    ASSERT_TRUE(Merge(in, c.flags)) << c.what;
    EXPECT_EQ(DmGetLockPrnMethod(ctx_->settings), c.want) << c.what;
  }
}

// An interactive entry loads the administrator's stored locks over what the
// input carries; other entries leave the input's values.
TEST_F(DmMergeOnPrinter, AdministratorLocksLoadOnInteractiveEntries) {
  // Print methods other than the normal one need the printer's hard disk:
  // without it the merge repairs them to the default.
  Set(ItemId::zdmOutputOptionTypeHDD, 1);
  Set(ItemId::zdmLock000InfoBitPrintType, 1);
  Set(ItemId::zdmLockPrnMethod, 3);
  ASSERT_EQ(StoreSaveAdminLocks(printer_, ctx_), 1);
  const struct {
    const char* what;
    DWORD flags;
    LONG want;
  } cases[] = {
      {"interactive", kMergeInBuffer | kMergeInteractive | kMergeSettingsFile, 3},
      {"document properties", kMergeDocProps, 1},
      {"plain input", kMergeInBuffer, 1},
  };
  for (const auto& c : cases) {
    Set(ItemId::zdmPrnMethod, 1);
    Set(ItemId::zdmLockPrnMethod, 1);
    ASSERT_TRUE(Merge(Own(), c.flags)) << c.what;
    EXPECT_EQ(Get(ItemId::zdmPrnMethod), c.want) << c.what;
    EXPECT_EQ(Get(ItemId::zdmLockPrnMethod), c.want) << c.what;
  }
}

// The tint block stays on only while the toolbar plug-in is listed for the
// printer and installed; the entries the plug-in test does not concern
// leave it alone.
TEST_F(DmMergeOnPrinter, TintBlockNeedsTheToolbarPlugin) {
  Set(ItemId::zdmFunc2SelectTintBlockUI, 1);
  ASSERT_TRUE(Merge(Own(), kMergeDocProps));
  EXPECT_EQ(Get(ItemId::zdmFunc2SelectTintBlockUI), 1);

  ASSERT_TRUE(Merge(Own(), kMergeInBuffer));
  EXPECT_EQ(Get(ItemId::zdmFunc2SelectTintBlockUI), 0) << "not listed";
  EXPECT_EQ(ctx_->work->tbuiListed, 0);

  // Listed in printer data, but no catalogue names its library.
  const DWORD count = 2;
  PutPrinterData(u"PluginIDCount", REG_DWORD, &count, sizeof count);
  const char16_t other[] = u"com.norva.other";
  const char16_t id[] = u"com.norva.tolvaUI";
  PutPrinterData(u"PluginID0", REG_SZ, other, sizeof other);
  PutPrinterData(u"PluginID1", REG_SZ, id, sizeof id);
  Set(ItemId::zdmFunc2SelectTintBlockUI, 1);
  ASSERT_TRUE(Merge(Own(), kMergeInBuffer | kMergePrompt));
  EXPECT_EQ(ctx_->work->tbuiListed, 1);
  EXPECT_EQ(ctx_->work->tbuiFound, 0);
  EXPECT_EQ(Get(ItemId::zdmFunc2SelectTintBlockUI), 0) << "listed, not installed";
}

// The UI-control plug-ins are asked on the interactive entries; none is
// installed, so neither function is taken over and both stay as they were.
TEST_F(DmMergeOnPrinter, NoUiControlPluginTakesFunctionsOver) {
  Set(ItemId::zdmFunc2SelectUICtrlCopyGuard, 1);
  Set(ItemId::zdmFunc2SelectUICtrlWaterMark, 1);
  Set(ItemId::zdmFuncSelectWaterMark, 1);
  ASSERT_TRUE(Merge(Own(), kMergeInBuffer));
  EXPECT_EQ(Get(ItemId::zdmFunc2SelectUICtrlCopyGuard), 1) << "not an entry the plug-ins concern";
  ASSERT_TRUE(Merge(Own(), kMergeInBuffer | kMergeInteractive | kMergeSettingsFile));
  EXPECT_EQ(Get(ItemId::zdmFunc2SelectUICtrlCopyGuard), 0);
  EXPECT_EQ(Get(ItemId::zdmFunc2SelectUICtrlWaterMark), 0);
  EXPECT_EQ(Get(ItemId::zdmFuncSelectWaterMark), 1);
}

// The items the data file does not describe are repaired by their fixed
// rules after a merge: values out of the rule's range take the rule's value,
// values in it stay.
TEST_F(DmMergeOnPrinter, MergeRepairsTheFixedRuleItems) {
  const struct {
    WORD item;
    LONG in, want;
  } cases[] = {
      {ItemId::zdmGammaC, 0, 5},
      {ItemId::zdmGammaM, 7, 7},
      {ItemId::zdmGammaY, 10, 5},
      {ItemId::zdmGammaK, 9, 9},
      {ItemId::zdmSaturation, 51, 0},
      {ItemId::zdmColorBalanceR, -50, -50},
      {ItemId::zdmSeparationSheetCycle, 0, 1},
      {ItemId::zdmZEMAVer, 3, 16},
      {ItemId::zdmPaperFitType, 0, 1027},
      {ItemId::zdmSpoolType, 9, 1},
      {ItemId::zdmSkipCount, 0, 2},
      {ItemId::zdmPlaneUseCMYKBlack, 0, 1},
      {ItemId::zdmFuncSelectPoster, 1, 0},
      {ItemId::zdmTelLine, 200, 1},
  };
  for (const auto& c : cases) Set(c.item, c.in);
  const Devmode in = Own();
  ASSERT_TRUE(Merge(in, kMergeInBuffer));
  for (const auto& c : cases) EXPECT_EQ(Get(c.item), c.want) << "item " << c.item << " in " << c.in;
  EXPECT_EQ(Get(ItemId::zdmMachineID), 90);
}

}  // namespace
