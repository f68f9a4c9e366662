// The built-in model's copies, toner save and landscape binding through
// zemaexc's own handle: the status sets verify against what the rules and
// the re-merge after each set keep, and the capability answers follow the
// model's data file and pages.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "api/api_frame.h"
#include "api/api_helpers.h"
#include "api/zemaexc_api.h"
#include "datafile/image_cache.h"
#include "devmode/model_pjl_tables.h"
#include "rules/datafile_steps.h"
#include "settings/context.h"
#include "settings/context_steps.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "support/api_printer.h"
#include "support/context_fixture.h"
#include "support/status_record.h"
#include "support/test_printer.h"
#include "win/profile.h"

namespace {

constexpr const char* kPrinter = "Model printer";
constexpr const WCHAR* kPrinterW = u"Model printer";

using Record = zematest::StatusRecord;
using Field = zematest::StatusField;
constexpr auto Rec = zematest::StatusRec;
constexpr auto At = zematest::StatusAt;

// Status ids and capability ids of these settings.
constexpr uint32_t kStsOrientation = 6;
constexpr uint32_t kStsCopies = 9;
constexpr uint32_t kStsNup = 14;
constexpr uint32_t kStsDuplex = 15;
constexpr uint32_t kStsTonerSave = 264;
constexpr uint32_t kCapsMaxCopies = 17;
constexpr uint32_t kCapsTonerSavePlace = 274;
constexpr uint32_t kCapsTonerSaveLevels = 275;

class ModelFeatures : public ::testing::Test {
 protected:
  void SetUp() override {
    WCHAR printerIni[kPathChars] = {}, apiIni[kPathChars] = {};
    printer_ = zematest::InstallApiPrinter(kPrinterW, printerIni, apiIni);
    ASSERT_NE(printer_, nullptr);
    h_ = ZEMADrvEnable(kPrinter);
    ASSERT_NE(h_, nullptr);
    const ZemaApiInitRecord init{0, 16};
    ZEMADrvInit(h_, &init);
  }
  void TearDown() override {
    if (h_) ZEMADrvDisable(h_);
    ImgFreeProcessCache();
    CloseTestPrinter(printer_);
    ApiResetProcessState();
    zematest::ResetEngine();
  }
  DriverContext* Ctx() const { return static_cast<DriverContext*>(h_); }
  int32_t Set(uint32_t id, Record r) { return ZEMADrvSetStatus(h_, id, r.data(), nullptr, 0); }
  Record Read(uint32_t id) {
    Record r{};
    EXPECT_GT(ZEMADrvGetStatus(h_, id, r.data(), 0), 0) << "id " << id;
    return r;
  }
  std::vector<int32_t> CapsList(uint32_t caps) {
    const int32_t n = ZEMADrvGetCaps(h_, caps, nullptr);
    if (n <= 0) return {};
    std::vector<int32_t> values(static_cast<size_t>(n));
    EXPECT_EQ(ZEMADrvGetCaps(h_, caps, values.data()), n);
    return values;
  }

  HANDLE printer_ = nullptr;
  ZemaApiHandle h_ = nullptr;
};

TEST_F(ModelFeatures, CopiesSetVerifyAndReadBackWithinTheModelsRange) {
  EXPECT_EQ(ZEMADrvGetCaps(h_, kCapsMaxCopies, nullptr), 999);
  EXPECT_EQ(At(Read(kStsCopies), 4), 1);  // the default
  struct Case {
    int32_t copies;
    int32_t result;
    int32_t kept;  // what the status reads afterwards
  };
  const Case cases[] = {{12, 0, 12}, {999, 0, 999}, {1, 0, 1}, {1000, -1, 1}, {0, -1, 1}, {-3, -1, 1},
                        {250, 0, 250}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copies);
    EXPECT_EQ(Set(kStsCopies, Rec(1, {{4, c.copies}})), c.result);
    if (c.result == -1) EXPECT_EQ(ZEMADrvGetLastError(h_), 7);
    EXPECT_EQ(At(Read(kStsCopies), 4), c.kept);
    EXPECT_EQ(ItemGetById(Ctx(), ItemId::dmCopies), static_cast<DWORD>(c.kept));
  }
}

TEST_F(ModelFeatures, TonerSaveIsOfferedOnTheQualityPageWithItsLevels) {
  EXPECT_EQ(ZEMADrvGetCaps(h_, kCapsTonerSavePlace, nullptr), 1);
  EXPECT_EQ(CapsList(kCapsTonerSaveLevels), (std::vector<int32_t>{0, 1, 2}));
  // Off by default, at level 0.
  Record r = Read(kStsTonerSave);
  EXPECT_EQ(At(r, 4), 0);
  EXPECT_EQ(At(r, 28), 0);
  struct Case {
    const char* what;
    int32_t level, on, result;
    int32_t keptLevel, keptOn;
  };
  const Case cases[] = {
      {"strong saving on", 2, 1, 0, 2, 1},
      {"a level the model does not have", 7, 1, -1, 2, 1},
      {"light saving on", 1, 1, 0, 1, 1},
      {"off keeps the level", 2, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Set(kStsTonerSave, Rec(1, {{4, c.level}, {28, c.on}})), c.result);
    r = Read(kStsTonerSave);
    EXPECT_EQ(At(r, 4), c.keptLevel);
    EXPECT_EQ(At(r, 28), c.keptOn);
  }
}

TEST_F(ModelFeatures, ALandscapeDocumentKeepsDuplexAndNupOverLaterSets) {
  ASSERT_EQ(Set(kStsOrientation, Rec(1, {{4, 2}})), 0);
  // Binding values in landscape are the landscape twins of the portrait
  // ones; the stored codes the caller sees are the same.
  ASSERT_EQ(Set(kStsDuplex, Rec(1, {{4, 3}, {28, 1}})), 0);
  ASSERT_EQ(Set(kStsNup, Rec(1, {{4, 3}, {28, 1}})), 0);
  // Further sets re-merge the settings; duplex and N-up stay.
  ASSERT_EQ(Set(kStsCopies, Rec(1, {{4, 5}})), 0);
  ASSERT_EQ(Set(kStsTonerSave, Rec(1, {{4, 1}, {28, 1}})), 0);
  Record duplex = Read(kStsDuplex);
  EXPECT_EQ(At(duplex, 4), 3);
  EXPECT_EQ(At(duplex, 28), 1);
  Record nup = Read(kStsNup);
  EXPECT_EQ(At(nup, 4), 3);
  EXPECT_EQ(At(nup, 28), 1);
  // The landscape document shows the landscape twins: short edge is
  // ZDMDUPLEX_3_L (3231), two pages ZDMNUP_3_L (3178). In portrait the
  // binding shows its portrait name again; the landscape two-page code is
  // no portrait layout, so N-up (off by then) falls back to one page.
  EXPECT_EQ(ItemGetShownById(Ctx(), ItemId::zdmDuplexType, nullptr), 3231);
  EXPECT_EQ(ItemGetShownById(Ctx(), ItemId::zdmNUPType, nullptr), 3178);
  // The model cautions a change of orientation while N-up turns the sheet.
  EXPECT_EQ(Set(kStsOrientation, Rec(1, {{4, 1}})), -1);
  ASSERT_EQ(Set(kStsNup, Rec(1, {{4, 3}, {28, 0}})), 0);
  ASSERT_EQ(Set(kStsOrientation, Rec(1, {{4, 1}})), 0);
  EXPECT_EQ(ItemGetShownById(Ctx(), ItemId::zdmDuplexType, nullptr), 3221);
  EXPECT_EQ(ItemGetShownById(Ctx(), ItemId::zdmNUPType, nullptr), 3132);
  duplex = Read(kStsDuplex);
  EXPECT_EQ(At(duplex, 4), 3);
  EXPECT_EQ(At(duplex, 28), 1);
  // A booklet bound on the right turns into one bound on the left on small
  // paper, in landscape as in portrait.
  ASSERT_EQ(Set(kStsOrientation, Rec(1, {{4, 2}})), 0);
  ASSERT_EQ(Set(kStsDuplex, Rec(1, {{4, 19}, {28, 1}})), 0);
  EXPECT_EQ(Set(7, Rec(1, {{4, 11}})), 0);  // A5
  EXPECT_EQ(At(Read(kStsDuplex), 4), 17);
}

// Each N-up layout the model offers, chosen in portrait and in landscape
// while a layout of another kind is current, is kept as chosen: the engine
// reads the stored code's layout (its post kind) and would otherwise snap it
// to the orientation's two-page code. The printer's N-up value of the kept
// code names as many pages as the layout's label.
TEST_F(ModelFeatures, EveryOfferedNupLayoutIsKeptAndPrintsItsPageCount) {
  const PjlTable* table = CapsGetModelPjlTable(Ctx());
  ASSERT_NE(table, nullptr);
  const PjlValueList* nupValues = nullptr;
  for (int32_t i = 0; i < table->count; ++i) {
    if (table->rows[i].itemId == static_cast<int32_t>(ItemId::zdmNUPType)) nupValues = table->rows[i].values;
  }
  ASSERT_NE(nupValues, nullptr);
  auto pjlName = [&](int32_t code) -> std::string {
    for (int32_t i = 0; i < nupValues->count; ++i) {
      const PjlValue& v = nupValues->rows[i];
      if (v.value == code && !(v.flags & kPjlValueOff)) return v.name;
    }
    return "(none)";
  };
  struct Case {
    int32_t orientation;
    int32_t code;
    int32_t pages;  // the label's page count
    int32_t shown;  // the value id of the label
    int32_t other;  // a layout of another kind, current before the choice
  };
  const Case cases[] = {
      {1, 1, 2, 3133, 97},   {1, 33, 4, 3138, 1},   {1, 65, 9, 3147, 33},  {1, 97, 16, 3156, 65},
      {2, 3, 2, 3178, 97},   {2, 33, 4, 3181, 3},   {2, 65, 9, 3190, 33},  {2, 97, 16, 3199, 65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "orientation " << c.orientation << " code " << c.code);
    ASSERT_EQ(Set(kStsNup, Rec(1, {{4, c.other}, {28, 0}})), 0);
    ASSERT_EQ(Set(kStsOrientation, Rec(1, {{4, c.orientation}})), 0);
    ASSERT_EQ(Set(kStsNup, Rec(1, {{4, c.other}, {28, 1}})), 0);
    EXPECT_EQ(Set(kStsNup, Rec(1, {{4, c.code}, {28, 1}})), 0);
    const Record nup = Read(kStsNup);
    EXPECT_EQ(At(nup, 4), c.code);
    EXPECT_EQ(At(nup, 28), 1);
    EXPECT_EQ(ItemGetById(Ctx(), ItemId::zdmNUPType), static_cast<DWORD>(c.code));
    EXPECT_EQ(ItemGetShownById(Ctx(), ItemId::zdmNUPType, nullptr), c.shown);
    EXPECT_EQ(pjlName(c.code).rfind(std::to_string(c.pages) + "IN1", 0), 0u) << pjlName(c.code);
  }
}

}  // namespace
