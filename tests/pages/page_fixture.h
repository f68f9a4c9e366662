// Pages of the built-in model opened headless over a context of the real
// model, as the property sheet opens them: the page dialog procedure makes
// the page from its template of the language library and binds its
// controls; the page is shown and past its layout step.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pages/pages.h"
#include "plat/ui_harness.h"
#include "settings/res_strings.h"
#include "ui/res_fixture.h"
#include "win/dialogs.h"
#include "win/gdi.h"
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
  // Which columns of a row of an owner-drawn list the page draws hold a
  // text: the row drawn through the page's WM_DRAWITEM into a bitmap 320
  // pixels wide, a column being the pixels from one start to the next.
  static std::vector<bool> DrawnColumns(HWND page, WORD listId, UINT row, const std::vector<int>& starts) {
    constexpr int kW = 320, kH = 16;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kW, kH);
    HGDIOBJ old = SelectObject(dc, bitmap);
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_LISTBOX;
    d.CtlID = listId;
    d.itemID = row;
    d.itemAction = ODA_DRAWENTIRE;
    d.hwndItem = GetDlgItem(page, listId);
    d.hDC = dc;
    d.rcItem = RECT{0, 0, kW, kH};
    SendMessageW(page, WM_DRAWITEM, listId, reinterpret_cast<LPARAM>(&d));
    const COLORREF back = GetPixel(dc, 1, 1);
    std::vector<bool> drawn;
    for (size_t n = 0; n < starts.size(); ++n) {
      const int end = n + 1 < starts.size() ? starts[n + 1] : kW;
      bool any = false;
      for (int x = starts[n] + 1; x < end; ++x)
        for (int y = 0; y < kH - 1; ++y) any = any || GetPixel(dc, x, y) != back;
      drawn.push_back(any);
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return drawn;
  }
  uiharness::Harness ui_;
  HWND owner_ = nullptr;
};
