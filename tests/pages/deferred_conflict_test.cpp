// A numeric edit's alert is shown after the edit has finished its own
// message: the typed value stays until the box is answered, and the answer
// then keeps it or puts it back as for any other control.
#include <gtest/gtest.h>

#include "pages/page_fixture.h"
#include "pages/pages.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "ui/res_fixture.h"
#include "win/dialogs.h"
#include "win/prsht.h"
#include "win/user.h"

namespace {

constexpr WORD kLayoutPage = 1003;
constexpr WORD kScaleWidthEdit = 2205;  // 25-400 %; its alert asks Yes/No, and no answer keeps
constexpr LONG kScaleBefore = 100;
constexpr LONG kScaleTooLarge = 500;

class DeferredConflictTest : public PageTest {
 protected:
  DeferredConflictTest() : PageTest(u"Deferred Conflict Printer") {}
};

TEST_F(DeferredConflictTest, TheBoxsAnswerDecidesTheTypedValue) {
  HWND window = Open(kLayoutPage);
  ASSERT_NE(window, nullptr);
  PageRecord* page = CtxFindPageById(ctx_, kLayoutPage);
  ControlRecord* edit = nullptr;
  for (int i = 0; i < page->controlCount; ++i)
    if (page->controls[i].controlId == kScaleWidthEdit) edit = &page->controls[i];
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(edit->classId, kCtlClassNumber);
  for (const int answer : {IDYES, IDNO}) {
    SCOPED_TRACE(answer);
    ASSERT_EQ(ItemGetControlShown(ctx_, edit), kScaleBefore);
    const UINT boxes = PlatUserMessageBoxCount();
    EXPECT_EQ(PageApplyControlValue(ctx_, page, edit, kScaleTooLarge), 0) << "not judged yet";
    EXPECT_EQ(ItemGetControlShown(ctx_, edit), kScaleTooLarge) << "the typed value stays until the box";
    EXPECT_EQ(PlatUserMessageBoxCount(), boxes);
    ui_.ExpectMessageBox(u"", answer);
    ASSERT_TRUE(ui_.Pump());
    ASSERT_EQ(PlatUserMessageBoxCount(), boxes + 1);
    PlatMessageBoxRecord box{};
    ASSERT_TRUE(PlatUserMessageBoxAt(boxes, &box));
    EXPECT_TRUE(box.expected);
    EXPECT_EQ(box.type, static_cast<UINT>(MB_YESNO | MB_ICONHAND));
    EXPECT_EQ(ItemGetControlShown(ctx_, edit), kScaleBefore) << "the answer refused the change";
  }
  DestroyWindow(window);
}

}  // namespace
