// The user paper list of the custom-size dialog as a user sees it: one
// owner-drawn row per slot, of the list-cell-size table's height, each row
// in columns of the slot's name, width, length, paper source and
// orientation.
#include <gtest/gtest.h>

#include <vector>

#include "pages/page_fixture.h"
#include "plat/ui_harness.h"
#include "settings/context.h"
#include "win/controls.h"

namespace {

constexpr WORD kCustomSizePage = 1017;
constexpr WORD kSlotList = 2364;
constexpr WORD kDefaultsButton = 2227;

class PaperListPageTest : public PageTest {
 protected:
  PaperListPageTest() : PageTest(u"Paper List Printer") {}
};

}  // namespace

TEST_F(PaperListPageTest, EverySlotIsARowOfItsColumns) {
  HWND page = Open(kCustomSizePage);
  ASSERT_NE(page, nullptr);
  HWND list = GetDlgItem(page, kSlotList);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & LBS_OWNERDRAWFIXED, LBS_OWNERDRAWFIXED);
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), kFreeSizeSlots);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 16);
  // The default sizes give every slot a size, a source and an orientation.
  ASSERT_TRUE(ui_.Click(page, kDefaultsButton));
  const std::vector<int> columns{0, 80, 124, 168, 252};
  for (UINT row : {0u, static_cast<UINT>(kFreeSizeSlots - 1)}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(DrawnColumns(page, kSlotList, row, columns), (std::vector<bool>{true, true, true, true, true}));
  }
  // A slot whose source and orientation name nothing shows its name and
  // size only.
  FreeSizeRecord& last = CtxWork(ctx_)->freeSizes[kFreeSizeSlots - 1];
  last.tray = 0;
  last.orient = 0x7FFF;
  EXPECT_EQ(DrawnColumns(page, kSlotList, kFreeSizeSlots - 1, columns),
            (std::vector<bool>{true, true, true, false, false}));
  DestroyWindow(page);
}
