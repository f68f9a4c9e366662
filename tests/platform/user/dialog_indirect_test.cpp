// Dialog templates a program builds in memory (DLGTEMPLATE): a good one
// builds the dialog it describes, directly or as a property-sheet page made
// with PSP_DLGINDIRECT (read when the page handle is made, so the caller's
// memory may go); a malformed one is refused with ERROR_INVALID_DATA and
// nothing is read past the limit of an in-memory template.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "user_test_util.h"
#include "win/controls.h"
#include "win/kernel.h"
#include "win/prsht.h"

namespace {

// Builds a template the way a program lays it out.
class TemplateBytes {
 public:
  TemplateBytes(DWORD style, WORD items, SHORT cx, SHORT cy, const char16_t* caption, bool font = false) {
    DLGTEMPLATE head{style | (font ? static_cast<DWORD>(DS_SETFONT) : 0u), 0, items, 0, 0, cx, cy};
    Raw(&head, sizeof head);
    Word(0);  // no menu
    Word(0);  // the dialog class
    Text(caption);
    if (font) {
      Word(8);
      Text(u"MS Shell Dlg");
    }
  }
  void Word(WORD w) {
    bytes.push_back(static_cast<BYTE>(w & 0xFF));
    bytes.push_back(static_cast<BYTE>(w >> 8));
  }
  void Text(const char16_t* s) {
    for (; *s; ++s) Word(*s);
    Word(0);
  }
  void Raw(const void* p, size_t n) { bytes.insert(bytes.end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n); }
  // An item whose class is an atom (0x80 BUTTON ... 0x85 COMBOBOX) or, with
  // atom 0, the class name.
  void Item(DWORD style, SHORT x, SHORT y, SHORT cx, SHORT cy, WORD id, WORD atom, const char16_t* cls,
            const char16_t* text, WORD extra = 0) {
    while (bytes.size() % 4) bytes.push_back(0);
    DLGITEMTEMPLATE item{style, 0, x, y, cx, cy, id};
    Raw(&item, sizeof item);
    if (atom) {
      Word(0xFFFF);
      Word(atom);
    } else {
      Text(cls);
    }
    Text(text);
    Word(extra);
    for (WORD i = 0; i < extra; ++i) bytes.push_back(0xEE);
  }
  LPCDLGTEMPLATEW get() const { return reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()); }
  std::vector<BYTE> bytes;
};

TemplateBytes Good() {
  TemplateBytes t(WS_POPUP | WS_CAPTION, 3, 120, 60, u"Toolbar", true);
  t.Item(WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 10, 10, 80, 12, 7, 0x80, nullptr, u"Show", 4);
  t.Item(WS_VISIBLE, 10, 30, 60, 12, 8, 0, u"EDIT", u"text");
  t.Item(WS_VISIBLE, 0, 0, 8, 8, 0xFFFF, 0x82, nullptr, u"\u20ac");
  return t;
}

class DialogIndirect : public testing::Test {
 protected:
  uiharness::Harness ui;
};

TEST_F(DialogIndirect, BuildsWhatTheTemplateDescribes) {
  const TemplateBytes t = Good();
  HWND dlg = CreateDialogIndirectParamW(nullptr, t.get(), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  using Row = uiharness::ControlRow;
  EXPECT_EQ(ui.Snapshot(dlg), (std::vector<Row>{{7, "BUTTON", true, true, "Show", 0, -1},
                                                 {8, "EDIT", true, true, "text", -1, -1},
                                                 {-1, "STATIC", true, true, "\xE2\x82\xAC", -1, -1}}));
  WCHAR caption[32];
  GetWindowTextW(dlg, caption, 32);
  EXPECT_EQ(std::u16string(caption), u"Toolbar");
  RECT r;
  GetWindowRect(GetDlgItem(dlg, 8), &r);
  EXPECT_EQ(r.right - r.left, 90);  // 60 units of 6/4 pixels
  EXPECT_EQ(GetWindowLongW(GetDlgItem(dlg, 7), GWL_STYLE) & WS_CHILD, WS_CHILD);
  DestroyWindow(dlg);
}

TEST_F(DialogIndirect, MalformedTemplatesAreRefused) {
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
  };
  std::vector<Case> cases;
  {
    // An extended template (version 1, signature 0xFFFF) is not read.
    TemplateBytes t = Good();
    t.bytes[0] = 1;
    t.bytes[1] = 0;
    t.bytes[2] = 0xFF;
    t.bytes[3] = 0xFF;
    cases.push_back({"extended template", t.bytes});
  }
  {
    TemplateBytes t(WS_POPUP, 1, 50, 50, u"x");
    t.Item(WS_VISIBLE, 0, 0, 8, 8, 1, 0x86, nullptr, u"");
    cases.push_back({"unknown class atom", t.bytes});
  }
  {
    TemplateBytes t(WS_POPUP, 1, 50, 50, u"x");
    t.Item(WS_VISIBLE, 0, 0, 8, 8, 1, 0, u"", u"");
    cases.push_back({"empty class name", t.bytes});
  }
  {
    TemplateBytes t(WS_POPUP, 1, 50, 50, u"x");
    t.Item(WS_VISIBLE, 0, 0, -8, 8, 1, 0x82, nullptr, u"");
    cases.push_back({"negative width", t.bytes});
  }
  {
    TemplateBytes t(WS_POPUP, 1025, 50, 50, u"x");
    cases.push_back({"too many items", t.bytes});
  }
  {
    // A caption without its end within the limit: the reader stops at the
    // limit (the buffer ends there, so a read past it is a fault here).
    TemplateBytes t(WS_POPUP, 0, 50, 50, u"");
    t.bytes.resize(sizeof(DLGTEMPLATE) + 4);
    t.bytes.resize(DLGTEMPLATE_MAX_BYTES, 'A');
    cases.push_back({"caption past the limit", t.bytes});
  }
  {
    // Item creation data that runs past the limit.
    TemplateBytes t(WS_POPUP, 1, 50, 50, u"x");
    t.Item(WS_VISIBLE, 0, 0, 8, 8, 1, 0x82, nullptr, u"");
    t.bytes.resize(t.bytes.size() - 2);
    t.Word(0xFFFF);
    const size_t at = t.bytes.size();
    t.bytes.resize(DLGTEMPLATE_MAX_BYTES);
    ASSERT_LT(at, t.bytes.size());
    cases.push_back({"creation data past the limit", t.bytes});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(c.bytes.data()), nullptr, nullptr,
                                         0),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    PROPSHEETPAGEW p{};
    p.dwSize = sizeof p;
    p.dwFlags = PSP_DLGINDIRECT;
    p.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(c.bytes.data());
    EXPECT_EQ(CreatePropertySheetPageW(&p), nullptr);
  }
}

INT_PTR QuietPage(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }

// A page of an in-memory template, whose memory is gone once the handle is
// made: the sheet shows it under its caption with its controls.
TEST_F(DialogIndirect, APageFromMemoryOutlivesTheCallersTemplate) {
  HPROPSHEETPAGE page = nullptr;
  {
    TemplateBytes t = Good();
    PROPSHEETPAGEW p{};
    p.dwSize = sizeof p;
    p.dwFlags = PSP_DLGINDIRECT;
    p.pResource = t.get();
    p.pfnDlgProc = QuietPage;
    page = CreatePropertySheetPageW(&p);
    ASSERT_NE(page, nullptr);
    std::memset(t.bytes.data(), 0xCD, t.bytes.size());
  }
  PROPSHEETHEADERW h{};
  h.dwSize = sizeof h;
  h.nPages = 1;
  h.phpage = &page;
  std::string title;
  std::vector<uiharness::ControlRow> rows;
  ui.OnModal([&](HWND sheet) {
    HWND shown = ui.CurrentPage(sheet);
    ASSERT_NE(shown, nullptr);
    WCHAR caption[32] = {};
    GetWindowTextW(shown, caption, 32);
    title.assign(caption, caption + std::char_traits<char16_t>::length(caption));
    rows = ui.Snapshot(shown);
    ASSERT_TRUE(ui.Click(sheet, IDCANCEL));
  });
  EXPECT_EQ(PropertySheetW(&h), 0);
  EXPECT_EQ(title, "Toolbar");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].text, "Show");
}

}  // namespace
