// The installed-options module on a printer of the built-in model: the
// toggle over every row of the option table, the required-option step, the
// tray list the rules leave with its field bits, a tray's controls loaded
// without a write, and trays whose numbers have no per-tray items.
#include "modules/option_module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "modules/chapter_module.h"
#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "support/context_fixture.h"

namespace {

// The model's shown tray values.
constexpr WORD kTray1 = 17001, kTray2 = 17003, kTray3 = 17002, kTray4 = 17007, kBypass = 17004;
// An external tray of the tray number table numbered 286.
constexpr WORD kExternal286 = 17029;

// What the configuration items show.
struct Config {
  LONG oneStep, units, duplex, hdd, memoryType, memory;
};

class OptionModuleTest : public ModelPrinterTest {
 protected:
  OptionModuleTest() : ModelPrinterTest(u"Option Printer") {}
  LONG Shown(WORD id) { return ItemGetShownById(ctx_, id); }
  LONG Get(WORD id) { return static_cast<LONG>(ItemGetById(ctx_, id)); }
  std::vector<BYTE> Settings() { return std::vector<BYTE>(ctx_->settings, ctx_->settings + kDmSettingsBufferSize); }
  Config Now() {
    return {Shown(ItemId::zdmSourceOptionType1Step), Shown(ItemId::zdm1StepOptionNum),
            Shown(ItemId::zdmSourceOptionTypeDuplex), Shown(ItemId::zdmOutputOptionTypeHDD),
            Get(ItemId::zdmMemoryType), Shown(ItemId::zdmPrinterMemory)};
  }
  void ExpectConfig(const Config& want, const char* what) {
    const Config got = Now();
    EXPECT_EQ(got.oneStep, want.oneStep) << what;
    EXPECT_EQ(got.units, want.units) << what;
    EXPECT_EQ(got.duplex, want.duplex) << what;
    EXPECT_EQ(got.hdd, want.hdd) << what;
    EXPECT_EQ(got.memoryType, want.memoryType) << what;
    EXPECT_EQ(got.memory, want.memory) << what;
  }
};

}  // namespace

// Every row of the table switched on from the model's defaults and off
// again: the items each click leaves and the rebuild and repaint bits. The
// memory sizes fall back to what their off lists name (160 MB to 96 MB,
// 192 MB stays 192 MB); a feed unit switched off clears the unit bit and
// sets the unit count its off list names.
TEST_F(OptionModuleTest, EveryRowOnAndOff) {
  const Config defaults = Now();
  ASSERT_EQ(defaults.oneStep, 0);
  ASSERT_EQ(defaults.units, 0);
  ASSERT_EQ(defaults.memory, 604);
  struct Case {
    DWORD key;
    Config on;
    Config off;
    LONG flags;
  };
  const Case cases[] = {
      {143, {1, 1, 0, 0, defaults.memoryType, 604}, {0, 0, 0, 0, defaults.memoryType, 604}, 3},
      {144, {1, 2, 0, 0, defaults.memoryType, 604}, {0, 0, 0, 0, defaults.memoryType, 604}, 3},
      {146, {0, 0, 1, 0, defaults.memoryType, 604}, {0, 0, 0, 0, defaults.memoryType, 604}, 2},
      {145, {0, 0, 0, 1, defaults.memoryType, 604}, {0, 0, 0, 0, defaults.memoryType, 604}, 2},
      {607, {0, 0, 0, 0, 254, 607}, {0, 0, 0, 0, 254, 607}, 0},
      {609, {0, 0, 0, 0, 254, 609}, {0, 0, 0, 0, 254, 609}, 0},
      {613, {0, 0, 0, 0, 254, 613}, {0, 0, 0, 0, 254, 613}, 0},
      {606, {0, 0, 0, 0, 254, 606}, {0, 0, 0, 0, 254, 604}, 0},
      {608, {0, 0, 0, 0, 254, 608}, {0, 0, 0, 0, 254, 604}, 0},
      {612, {0, 0, 0, 0, 254, 612}, {0, 0, 0, 0, 254, 612}, 0},
      {365, {1, 3, 0, 0, defaults.memoryType, 604}, {0, 2, 0, 0, defaults.memoryType, 604}, 3},
      {273, {1, 4, 0, 0, defaults.memoryType, 604}, {0, 2, 0, 0, defaults.memoryType, 604}, 3},
  };
  int rows = 0;
  for (const OptionRow* r = TabGetOptionRows(); r->key != 0; ++r) ++rows;
  EXPECT_EQ(rows, static_cast<int>(std::size(cases)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Each case starts from the model's defaults.
    ItemSetShownById(ctx_, ItemId::zdmSourceOptionType1Step, defaults.oneStep);
    ItemSetShownById(ctx_, ItemId::zdm1StepOptionNum, defaults.units);
    ItemSetShownById(ctx_, ItemId::zdmSourceOptionTypeDuplex, defaults.duplex);
    ItemSetShownById(ctx_, ItemId::zdmOutputOptionTypeHDD, defaults.hdd);
    ItemSetById(ctx_, ItemId::zdmMemoryType, defaults.memoryType);
    ItemSetShownById(ctx_, ItemId::zdmPrinterMemory, defaults.memory);
    const OptionRow* row = OptionRowFind(c.key);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(OptionRowIsOn(ctx_, row), 0);
    EXPECT_EQ(OptionPageToggle(ctx_, c.key), c.flags);
    ExpectConfig(c.on, "on");
    EXPECT_EQ(OptionRowIsOn(ctx_, row), 1);
    EXPECT_EQ(OptionPageToggle(ctx_, c.key), c.flags);
    ExpectConfig(c.off, "off");
  }
}

// A key without a row (the telephone lines, or a key no list has) toggles
// nothing: not one byte of the settings changes.
TEST_F(OptionModuleTest, KeyWithoutRowChangesNothing) {
  const std::vector<BYTE> before = Settings();
  for (DWORD key : {0u, 285u, 288u, 999u}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(OptionRowFind(key), nullptr);
    EXPECT_EQ(OptionPageToggle(ctx_, key), -1);
  }
  EXPECT_EQ(Settings(), before);
  // Those telephone-line entries are drawn disabled until the remote output
  // option is installed.
  EXPECT_EQ(OptionKeyIsDisabled(ctx_, 286), 1);
  ItemSetById(ctx_, ItemId::zdmOutputOptionTypeRemote, 1);
  EXPECT_EQ(OptionKeyIsDisabled(ctx_, 286), 0);
  EXPECT_EQ(OptionKeyIsDisabled(ctx_, 143), 0);
}


// The tray list follows the installed feed units: a tray whose unit is not
// installed is not listed and its field bit becomes 0 (also when it was 1),
// a listed tray's bit becomes 1; the first listed tray is bound.
TEST_F(OptionModuleTest, TrayListFollowsTheRules) {
  ItemSetById(ctx_, ItemId::zdmTrayField0 + 2, 1);  // tray 3 marked offered before
  OptionTrayList list{};
  ASSERT_EQ(OptionPageBuildTrays(ctx_, kTray1, &list), 2);
  EXPECT_EQ(list.tray[0], kTray1);
  EXPECT_EQ(list.tray[1], kBypass);
  EXPECT_EQ(list.bound, kTray1);
  struct Bit {
    int n;
    LONG field;
  };
  for (const Bit& b : {Bit{0, 1}, Bit{1, 0}, Bit{2, 0}, Bit{3, 0}, Bit{28, 1}}) {
    EXPECT_EQ(Get(static_cast<WORD>(ItemId::zdmTrayField0 + b.n)), b.field) << "tray number " << b.n;
  }

  // Two feed units: trays 2 and 3 are listed, tray 4 (the bank) is not.
  ASSERT_EQ(OptionPageToggle(ctx_, 144), kOptionRebuildTrays | kOptionRepaintList);
  ASSERT_EQ(OptionPageBuildTrays(ctx_, kTray1, &list), 4);
  const WORD listed[] = {kTray1, kTray2, kTray3, kBypass};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.tray[i], listed[i]) << i;
  for (const Bit& b : {Bit{0, 1}, Bit{1, 1}, Bit{2, 1}, Bit{3, 0}, Bit{28, 1}}) {
    EXPECT_EQ(Get(static_cast<WORD>(ItemId::zdmTrayField0 + b.n)), b.field) << "tray number " << b.n;
  }

  // The bank tray's unit count lists tray 4 too; switching it off again
  // leaves two units, so tray 4 leaves the list and its bit is cleared.
  ASSERT_GE(OptionPageToggle(ctx_, 273), 0);
  ASSERT_EQ(OptionPageBuildTrays(ctx_, kTray1, &list), 5);
  EXPECT_EQ(list.tray[3], kTray4);
  EXPECT_EQ(Get(ItemId::zdmTrayField0 + 3), 1);
  ASSERT_GE(OptionPageToggle(ctx_, 273), 0);
  ItemSetShownById(ctx_, ItemId::zdmSourceOptionType1Step, 1);
  ASSERT_EQ(OptionPageBuildTrays(ctx_, kTray1, &list), 4);
  EXPECT_EQ(Get(ItemId::zdmTrayField0 + 3), 0);
}

// Selecting a tray reads its paper, media, orientation and lock: each tray
// its own items, and not one byte of the settings is written.
TEST_F(OptionModuleTest, TraySelectionLoadsControlsWithoutWriting) {
  ASSERT_EQ(OptionPageSetTrayValue(ctx_, kTray2, ItemId::zdmTray1Paper, 3), 1);  // tabloid
  ASSERT_EQ(OptionPageSetTrayValue(ctx_, kTray2, ItemId::zdmTray1Media, 17203), 1);  // glossy
  ASSERT_EQ(OptionPageSetTrayValue(ctx_, kTray2, ItemId::zdmTrayOrient0, 1), 1);
  ASSERT_EQ(OptionPageSetTrayValue(ctx_, kTray2, ItemId::zdmTrayLock0, 1), 1);
  EXPECT_EQ(Get(ItemId::zdmTrayLock0 + 1), 1);
  EXPECT_EQ(Get(ItemId::zdmTrayLock0), 0);

  const std::vector<BYTE> before = Settings();
  OptionTrayValues two{}, one{};
  OptionPageGetTrayValues(ctx_, kTray2, &two);
  OptionPageGetTrayValues(ctx_, kTray1, &one);
  EXPECT_EQ(Settings(), before);
  EXPECT_EQ(two.paper, 3);
  EXPECT_EQ(two.media, 17203);
  EXPECT_EQ(two.orientRadio, 2175);
  EXPECT_EQ(two.lock, 1);
  EXPECT_EQ(one.orientRadio, 2173);
  EXPECT_EQ(one.lock, 0);
  EXPECT_NE(one.media, 17203);
}

// The bypass tray's row reads the bypass's own paper and media, the items
// the data file gives it (A4 and plain paper until set): the list, the
// printer's tray labels and the job agree on what the tray holds.
TEST_F(OptionModuleTest, TheBypassTrayReadsItsOwnPaperAndMedia) {
  OptionTrayValues bypass{};
  OptionPageGetTrayValues(ctx_, kBypass, &bypass);
  EXPECT_EQ(bypass.paper, ItemGetShownById(ctx_, ItemId::zdmTray29PaperMulti));
  EXPECT_EQ(bypass.media, ItemGetShownById(ctx_, ItemId::zdmTray29MediaMulti));
  EXPECT_NE(bypass.paper, 0) << "the bypass holds a paper of the list";
  EXPECT_NE(bypass.media, 0);
  ASSERT_EQ(OptionPageSetTrayValue(ctx_, kBypass, ItemId::zdmTray1Paper, 3), 1);  // tabloid
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdmTray29PaperMulti), 3);
}

// Only tray numbers 0-31 have items: a tray numbered 286 (and a tray the
// number table does not know) shows empty values and stores nothing.
TEST_F(OptionModuleTest, TrayNumbersAbove31StoreNothing) {
  EXPECT_EQ(OptionTrayItem(ItemId::zdmTrayLock0, 31), ItemId::zdmTrayLock0 + 31);
  EXPECT_EQ(OptionTrayItem(ItemId::zdmTrayLock0, 32), 0);
  EXPECT_EQ(TrayGetNumber(kExternal286), 286u);
  const std::vector<BYTE> before = Settings();
  for (WORD tray : {kExternal286, static_cast<WORD>(9999)}) {
    SCOPED_TRACE(tray);
    for (WORD first : {ItemId::zdmTrayField0, ItemId::zdmTrayOrient0, ItemId::zdmTray1Paper, ItemId::zdmTray1Media,
                       ItemId::zdmTrayLock0}) {
      EXPECT_EQ(OptionPageSetTrayValue(ctx_, tray, first, 1), 0);
    }
    OptionTrayValues v{};
    OptionPageGetTrayValues(ctx_, tray, &v);
    EXPECT_EQ(v.paper, 0);
    EXPECT_EQ(v.media, 0);
    EXPECT_EQ(v.lock, 0);
  }
  EXPECT_EQ(Settings(), before);
}
