// A page of the built-in model's document sheet opened headless over a
// context of the real model, as the sheet opens it: the page dialog
// procedure creates the page from its template and binds its controls.
#pragma once

#include <gtest/gtest.h>

#include "pages/controls/control_classes.h"
#include "plat/ui_harness.h"
#include "settings/item_store.h"
#include "settings/res_strings.h"
#include "ui/res_fixture.h"
#include "win/dialogs.h"
#include "win/prsht.h"

class ControlPageTest : public ResourcePrinterTest {
 protected:
  ControlPageTest() : ResourcePrinterTest(u"Control Class Printer") {}
  void SetUp() override {
    ResourcePrinterTest::SetUp();
    owner_ = CreateDialogParamW(ResGetLangDll(ctx_), MAKEINTRESOURCEW(4001), nullptr, nullptr, 0);
    ASSERT_NE(owner_, nullptr);
    ShowWindow(owner_, SW_SHOW);
  }
  void TearDown() override {
    DestroyWindow(owner_);
    ResourcePrinterTest::TearDown();
  }
  PageRecord* Open(WORD pageId) {
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof psp;
    psp.hInstance = reinterpret_cast<HINSTANCE>(ResGetLangDll(ctx_));
    psp.pszTemplate = MAKEINTRESOURCEW(pageId);
    psp.pfnDlgProc = PageDialogProc;
    psp.lParam = reinterpret_cast<LPARAM>(ctx_);
    HWND page = CreateDialogParamW(psp.hInstance, psp.pszTemplate, owner_, PageDialogProc,
                                   reinterpret_cast<LPARAM>(&psp));
    if (page == nullptr) return nullptr;
    ShowWindow(page, SW_SHOW);
    ui_.Pump();
    return CtxFindPageById(ctx_, pageId);
  }
  std::u16string Text(HWND w) {
    WCHAR buf[4096];
    buf[0] = 0;
    GetWindowTextW(w, buf, 4096);
    return buf;
  }
  uiharness::Harness ui_;
  HWND owner_ = nullptr;
};
