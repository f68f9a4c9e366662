// The texts of the pages in each language library: the same templates, each
// library with its own captions, labels and button texts; a text the page
// texts table has no row for reads as the page source gives it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pages/pages.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "settings/item_store.h"
#include "settings/res_strings.h"
#include "support/test_root.h"
#include "win/controls.h"
#include "win/gdi.h"
#include "win/prsht.h"
#include "ui/res_fixture.h"
#include "win/dialogs.h"
#include "win/kernel.h"

namespace {

class PageTextsTest : public ResourcePrinterTest {
 protected:
  PageTextsTest() : ResourcePrinterTest(u"Page Texts Printer") {}
  // The caption of a page, the text of control id on it, and the label
  // just before that control, in the library of the display language.
  struct Texts {
    std::u16string caption, control, label;
  };
  Texts Read(WORD pageId, int controlId) {
    Texts t;
    HMODULE lang = ResGetLangDll(ctx_);
    EXPECT_NE(lang, nullptr);
    HWND owner = CreateDialogParamW(lang, MAKEINTRESOURCEW(4001), nullptr, nullptr, 0);
    HWND dlg = CreateDialogParamW(lang, MAKEINTRESOURCEW(pageId), owner, nullptr, 0);
    EXPECT_NE(dlg, nullptr);
    WCHAR buf[256] = {};
    GetWindowTextW(dlg, buf, 256);
    t.caption = buf;
    HWND c = GetDlgItem(dlg, controlId);
    EXPECT_NE(c, nullptr);
    buf[0] = 0;
    GetWindowTextW(c, buf, 256);
    t.control = buf;
    buf[0] = 0;
    if (HWND before = GetWindow(c, GW_HWNDPREV)) GetWindowTextW(before, buf, 256);
    t.label = buf;
    DestroyWindow(dlg);
    DestroyWindow(owner);
    return t;
  }
};

TEST_F(PageTextsTest, EveryLanguageLibraryHasItsOwnPageTexts) {
  constexpr int kPaperSize = 2017;
  constexpr int kLandscape = 2027;
  constexpr int kTrayLock = 2551;
  constexpr int kTrayDefaults = 2176;
  struct Case {
    LONG language;  // display language index: 1 us, 4 gm, 0 jp
    const char16_t* paperCaption;
    const char16_t* paperLabel;
    const char16_t* landscape;
    const char16_t* optionsCaption;
    const char16_t* trayLock;
    const char16_t* trayDefaults;
  } cases[] = {
      {1, u"Paper", u"Paper size:", u"Landscape", u"Installed options", u"Lock the tray", u"Tray defaults"},
      {4, u"Papier", u"Papierformat:", u"Querformat", u"Installierte Optionen", u"Fach sperren", u"Fach-Standard"},
      {0, u"用紙", u"用紙サイズ:", u"横", u"オプション構成", u"トレイを固定する", u"トレイの初期値"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    UseLanguage(c.language);
    const Texts paper = Read(1002, kPaperSize);
    EXPECT_EQ(paper.caption, c.paperCaption);
    EXPECT_EQ(paper.label, c.paperLabel);
    EXPECT_EQ(Read(1002, kLandscape).control, c.landscape);
    const Texts options = Read(1011, kTrayLock);
    EXPECT_EQ(options.caption, c.optionsCaption);
    EXPECT_EQ(options.control, c.trayLock);
    EXPECT_EQ(Read(1011, kTrayDefaults).control, c.trayDefaults);
  }
}

// The room a shown text needs beyond its window: a check box's or radio
// button's mark and gap before the text; a label's colon is its text.
int TextOverflow(HWND child) {
  WCHAR cls[32] = {};
  GetClassNameW(child, cls, 32);
  WCHAR text[256] = {};
  const int n = GetWindowTextW(child, text, 256);
  if (n == 0) return 0;
  const std::u16string kind(cls);
  int lead = 0;
  if (kind == u"BUTTON") {
    const LONG style = GetWindowLongW(child, GWL_STYLE) & 0xF;
    lead = style == BS_AUTOCHECKBOX || style == BS_AUTORADIOBUTTON ? 13 + 4 : 4;
  } else if (kind != u"STATIC") {
    return 0;
  }
  HDC dc = GetDC(child);
  SIZE ext{};
  GetTextExtentPoint32W(dc, text, n, &ext);
  ReleaseDC(child, dc);
  RECT rc{};
  GetClientRect(child, &rc);
  return static_cast<int>(lead + ext.cx - rc.right);
}

// A picture of every page of both sheets in each language library, made
// as the sheet makes its pages (bound, filled and laid out), each in a
// frame of its own size; the pictures are kept under the test root's
// "pictures" folder (ZEMA_KEEP_ROOT keeps it) for a person to look at.
// Every label, check box and button text is whole on one line.
TEST_F(PageTextsTest, EveryPageOfBothSheetsPaintsInEveryLanguage) {
  const std::string dir = zematest::Root() + "/pictures";
  std::filesystem::create_directories(dir);
  uiharness::Harness ui;
  int pictures = 0;
  for (const auto& [language, code] : {std::pair{1, "us"}, std::pair{4, "gm"}, std::pair{0, "jp"}}) {
    SCOPED_TRACE(code);
    UseLanguage(language);
    HMODULE lang = ResGetLangDll(ctx_);
    ASSERT_NE(lang, nullptr);
    for (int i = 0; i < ctx_->pages->count; ++i) {
      PageRecord& page = ctx_->pages->pages[i];
      if (!(page.flags & (kPageDocumentSheet | kPageDeviceSheet))) continue;
      SCOPED_TRACE(page.pageId);
      HWND frame = CreateWindowExW(0, u"#32770", u"", WS_POPUP, 0, 0, 2000, 1000, nullptr, nullptr, nullptr, nullptr);
      ASSERT_NE(frame, nullptr);
      PROPSHEETPAGEW psp{};
      psp.dwSize = sizeof psp;
      psp.hInstance = reinterpret_cast<HINSTANCE>(lang);
      psp.pszTemplate = MAKEINTRESOURCEW(page.pageId);
      psp.pfnDlgProc = PageDialogProc;
      psp.lParam = reinterpret_cast<LPARAM>(ctx_);
      HWND hwnd = CreateDialogParamW(psp.hInstance, psp.pszTemplate, frame, PageDialogProc,
                                     reinterpret_cast<LPARAM>(&psp));
      ASSERT_NE(hwnd, nullptr);
      ShowWindow(hwnd, SW_SHOW);
      ui.Pump();
      for (HWND c = GetWindow(hwnd, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        WCHAR text[256] = {};
        GetWindowTextW(c, text, 256);
        EXPECT_LE(TextOverflow(c), 0) << "text cut: " << uiharness::Utf8(text);
      }
      RECT r{};
      GetWindowRect(hwnd, &r);
      MoveWindow(frame, 0, 0, r.right - r.left, r.bottom - r.top, FALSE);
      const std::string path = dir + "/" + code + "-" + std::to_string(page.pageId) + ".png";
      EXPECT_TRUE(PlatUserWritePicture(frame, path.c_str())) << path;
      DestroyWindow(frame);
      ++pictures;
    }
  }
  EXPECT_GE(pictures, 3 * 9);
}

}  // namespace
