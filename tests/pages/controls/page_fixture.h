// A page of the built-in model's document sheet opened headless over a
// context of the real model, as the sheet opens it: the page dialog
// procedure creates the page from its template and binds its controls.
#pragma once

#include <gtest/gtest.h>

#include "pages/controls/control_classes.h"
#include "pages/page_fixture.h"
#include "plat/ui_harness.h"
#include "settings/item_store.h"
#include "settings/res_strings.h"
#include "ui/res_fixture.h"
#include "win/dialogs.h"
#include "win/prsht.h"

class ControlPageTest : public PageTest {
 protected:
  ControlPageTest() : PageTest(u"Control Class Printer") {}
  // The page's record once its window is made, or null.
  PageRecord* Open(WORD pageId) { return PageTest::Open(pageId) ? CtxFindPageById(ctx_, pageId) : nullptr; }
  std::u16string Text(HWND w) {
    WCHAR buf[4096];
    buf[0] = 0;
    GetWindowTextW(w, buf, 4096);
    return buf;
  }
};
