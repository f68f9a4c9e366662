// Pages of the built-in model opened headless over a context of the real
// model, as the property sheet opens them: the page dialog procedure makes
// the page from its template of the language library and binds its
// controls; the page is shown and past its layout step.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "pages/pages.h"
#include "plat/ui_harness.h"
#include "settings/res_strings.h"
#include "ui/res_fixture.h"
#include "win/dialogs.h"
#include "win/prsht.h"

class PageTest : public ResourcePrinterTest {
 protected:
  explicit PageTest(const char16_t* printer) : ResourcePrinterTest(printer) {}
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
  // The page's window, or null when its template is missing; with layout
  // false the messages it posted (its layout step) are left waiting.
  HWND Open(WORD pageId, bool layout = true) {
    PROPSHEETPAGEW psp{};
    psp.dwSize = sizeof psp;
    psp.hInstance = reinterpret_cast<HINSTANCE>(ResGetLangDll(ctx_));
    psp.pszTemplate = MAKEINTRESOURCEW(pageId);
    psp.pfnDlgProc = PageDialogProc;
    psp.lParam = reinterpret_cast<LPARAM>(ctx_);
    HWND page = CreateDialogParamW(psp.hInstance, psp.pszTemplate, owner_, PageDialogProc,
                                   reinterpret_cast<LPARAM>(&psp));
    if (page) ShowWindow(page, SW_SHOW);
    if (layout) ui_.Pump();
    return page;
  }
  // The text of a combo box's row, as the user reads it.
  static std::u16string ComboText(HWND combo, LRESULT row) {
    const LRESULT len = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(row), 0);
    std::u16string text(static_cast<size_t>(len > 0 ? len : 0) + 1, u'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(len > 0 ? len : 0));
    return text;
  }
  uiharness::Harness ui_;
  HWND owner_ = nullptr;
};
