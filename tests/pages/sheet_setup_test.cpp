// What the sheet's first page sets up from the settings it starts from: a
// user macro applies its quality set (stored as 32-39 in the macro item)
// only when that is one of the eight sets, and a watermark whose stamp is
// no longer stored is switched off.
#include <gtest/gtest.h>

#include <string>

#include "modules/preset_module.h"
#include "pages/page_fixture.h"
#include "pages/pages.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "storage/data_dirs.h"
#include "storage/default_files.h"
#include "storage/user_lists.h"

namespace {

struct SetupCase {
  const char* what;
  DWORD useMacro;
  DWORD macro;         // the macro item's stored value
  DWORD quality;       // print quality after the set-up
  DWORD watermark;     // watermark switched on before
  DWORD watermarkAfter;
};

class SheetSetupTest : public PageTest, public testing::WithParamInterface<SetupCase> {
 protected:
  SheetSetupTest() : PageTest(u"Sheet Setup Printer") {}
};

// Nine stored quality sets, each printing at 300, over settings printing at
// 600 (a ninth entry is more than the sheets store, and is there to show
// that the macro's value past the eighth set is not taken as one); no stamp
// is stored.
TEST_P(SheetSetupTest, TheFirstPageAppliesOnlyAStoredQualitySetAndAStampThatExists) {
  const SetupCase& c = GetParam();
  ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
  ItemSetById(ctx_, ItemId::dmPrintQuality, 300);
  for (int n = 0; n < 9; ++n) {
    WCHAR file[kPathChars] = {};
    ASSERT_EQ(PresetMakeUserFileName(ctx_, file), 1);
    ASSERT_EQ(QualityAppendEntry(ctx_, file, u"Draft"), 1);
    ASSERT_EQ(QualitySave(ctx_, n), 1);
  }
  ASSERT_EQ(ListGetStampCount(ctx_), 0);
  ItemSetById(ctx_, ItemId::dmPrintQuality, 600);
  ItemSetById(ctx_, ItemId::zdmUseUserMacro, c.useMacro);
  ItemSetById(ctx_, ItemId::zdmUserPrintMacro, c.macro);
  ItemSetShownById(ctx_, ItemId::zdmFuncSelectWaterMark, c.watermark);
  ASSERT_NE(Open(1002), nullptr);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::dmPrintQuality), c.quality);
  EXPECT_EQ(static_cast<DWORD>(ItemGetShownById(ctx_, ItemId::zdmFuncSelectWaterMark)), c.watermarkAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SheetSetupTest,
    testing::Values(SetupCase{"the first set", 1, 32, 300, 0, 0},
                    SetupCase{"below the sets", 1, 31, 600, 0, 0},
                    SetupCase{"past the eighth set", 1, 40, 600, 0, 0},
                    SetupCase{"no user macro", 0, 32, 600, 0, 0},
                    SetupCase{"a watermark without its stamp", 0, 0, 600, 1, 0}),
    [](const testing::TestParamInfo<SetupCase>& info) { return std::to_string(info.index); });

}  // namespace
