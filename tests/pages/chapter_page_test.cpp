// The chapter dialog of the built-in model used as a user uses it: pages
// typed into its edit and added with its button fill the chapter list and
// its rows; a malformed text is refused with its warning and leaves the
// list as it was; delete all empties it after its question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/chapter_module.h"
#include "pages/page_fixture.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "storage/data_dirs.h"
#include "storage/item_storage.h"
#include "storage/prn_names.h"
#include "win/profile.h"
#include "win/controls.h"

namespace {

constexpr WORD kChapterPage = 1044;

class ChapterPageTest : public PageTest {
 protected:
  ChapterPageTest() : PageTest(u"Chapter Page Printer") {}
  void SetUp() override {
    PageTest::SetUp();
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
  }
  std::vector<int> Pages() {
    std::vector<int> pages;
    for (int n = 0; n < ChapterPageGetCount(ctx_); ++n) pages.push_back(ChapterPageGetEntry(ctx_, n)->page);
    return pages;
  }
  std::u16string Text(UINT id) {
    WCHAR text[512] = {};
    ResLoadString(ctx_, id, text, 512, 1);
    return text;
  }
};

}  // namespace

TEST_F(ChapterPageTest, TypedPagesAreAddedOrRefused) {
  // The list's capacity comes from the printer's INI (the model's when the
  // INI names none): the printer here holds 20 chapters on 3 trays.
  ASSERT_TRUE(WritePrivateProfileStringW(PrnGetName(ctx_), u"ChapterMax", u"20", PathGetPrinterIni(ctx_)));
  ASSERT_TRUE(WritePrivateProfileStringW(PrnGetName(ctx_), u"ChapterTrayMax", u"3", PathGetPrinterIni(ctx_)));
  ItemLoadChapterLimits(ctx_);
  ItemSetById(ctx_, ItemId::wdmChapterKind, 0);
  HWND page = Open(kChapterPage);
  ASSERT_NE(page, nullptr);
  HWND list = GetDlgItem(page, 2800);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(ui_.Type(page, 2776, u"5,1-3"));
  ASSERT_TRUE(ui_.Click(page, 2792));
  EXPECT_EQ(Pages(), (std::vector<int>{1, 2, 3, 5}));
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 4);
  WCHAR row[256] = {};
  SendMessageW(list, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(row));
  EXPECT_EQ(uiharness::Utf8(row).rfind("4\t5\t" + uiharness::Utf8(Text(906)), 0), 0u) << uiharness::Utf8(row);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3) << "the last row is selected";

  // "1-2-3" is malformed: its warning, and the list stays as it was.
  const std::u16string syntax = Text(kChapterErrSyntax);
  ASSERT_FALSE(syntax.empty());
  PlatUserExpectMessageBox(syntax.c_str(), IDOK);
  ASSERT_TRUE(ui_.Type(page, 2776, u"1-2-3"));
  ASSERT_TRUE(ui_.Click(page, 2792));
  EXPECT_EQ(PlatUserPendingMessageBoxes(), 0u);
  EXPECT_EQ(Pages(), (std::vector<int>{1, 2, 3, 5}));
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 4);

  // Delete all asks first.
  PlatUserExpectMessageBox(nullptr, IDOK);
  ASSERT_TRUE(ui_.Click(page, 2803));
  EXPECT_TRUE(Pages().empty());
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
  DestroyWindow(page);
}
