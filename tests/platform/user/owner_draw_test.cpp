// Owner-drawn controls: a fixture dialog from a template with an owner-drawn
// button, an owner-drawn list with texts, one that keeps only item data, and
// an owner-drawn drop-down list, driven through the harness. The dialog logs
// what it is asked to measure and draw, so the order of the requests, the
// actions and the item states are checked as a user's clicks, keys and the
// program's own calls leave them; pictures show the selected row with its
// focus frame and a button that draws a stretched DIB over its face.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plat/ui_harness.h"
#include "win/gdi.h"

namespace {

using Strings = std::vector<std::string>;

constexpr int kButton = 3001;
constexpr int kList = 3002;
constexpr int kDataList = 3003;
constexpr int kCombo = 3004;
constexpr int kRow = 18;        // what the dialog answers for list rows
constexpr int kField = 22;      // for the combo's selection field
constexpr int kComboRow = 16;   // for the combo's rows

HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(uintptr_t{0x6500}); }

// LBS_SORT on the data-only list is not applied: it has no texts to sort.
const char kOwnerDialog[] = R"(
DIALOG 500 0 0 240 150
CAPTION "Owner drawn"
{
  CONTROL 3002 "LISTBOX" "" 5 5 100 60 WS_TABSTOP | WS_BORDER | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS
  CONTROL 3003 "LISTBOX" "" 110 5 60 60 WS_TABSTOP | WS_BORDER | LBS_NOTIFY | LBS_SORT | LBS_OWNERDRAWFIXED
  CONTROL 3004 "COMBOBOX" "" 5 70 100 60 WS_TABSTOP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS
  CONTROL 3001 "BUTTON" "" 110 70 60 30 WS_TABSTOP | BS_OWNERDRAW
  CONTROL IDOK "BUTTON" "OK" 185 130 50 14 WS_TABSTOP | BS_DEFPUSHBUTTON
}
)";

Strings g_log;

std::string StateText(UINT s) {
  std::string out;
  const std::pair<UINT, const char*> bits[] = {
      {ODS_SELECTED, "sel"}, {ODS_FOCUS, "focus"}, {ODS_DISABLED, "dis"}, {ODS_COMBOBOXEDIT, "edit"}};
  for (auto& [bit, name] : bits)
    if (s & bit) out += (out.empty() ? "" : "+") + std::string(name);
  return out.empty() ? "-" : out;
}

const char* ActionText(UINT a) {
  return a == ODA_DRAWENTIRE ? "entire" : a == ODA_SELECT ? "select" : a == ODA_FOCUS ? "focus" : "?";
}

// A 2 x 2 bottom-up DIB: red, green on the top row; blue, white below.
struct QuadDib {
  BITMAPINFOHEADER h{sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // Rows of 6 bytes padded to 8, bottom row first, each pixel blue, green, red.
  unsigned char bits[16] = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0};
};

void DrawRow(const DRAWITEMSTRUCT* d) {
  bool selected = d->itemState & ODS_SELECTED;
  int back = (d->itemState & ODS_DISABLED) ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
  FillRect(d->hDC, &d->rcItem, GetSysColorBrush(back));
  if (d->itemState & ODS_FOCUS) DrawFocusRect(d->hDC, &d->rcItem);
}

// The button's face, darker while pressed, with the DIB stretched over it
// through SRCAND, so that each quarter is the face's grey in one colour.
void DrawButton(const DRAWITEMSTRUCT* d) {
  FillRect(d->hDC, &d->rcItem, GetSysColorBrush((d->itemState & ODS_SELECTED) ? COLOR_BTNSHADOW : COLOR_BTNFACE));
  QuadDib dib;
  StretchDIBits(d->hDC, 0, 0, d->rcItem.right, d->rcItem.bottom, 0, 0, 2, 2, dib.bits,
                reinterpret_cast<const BITMAPINFO*>(&dib.h), DIB_RGB_COLORS, SRCAND);
}

INT_PTR CALLBACK OwnerProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      g_log.push_back("initdialog");
      HWND list = GetDlgItem(dlg, kList);
      const char16_t* names[] = {u"Alpha", u"Beta", u"Gamma"};
      for (int i = 0; i < 3; ++i) {
        auto at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[i]));
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), 10 * (i + 1));
      }
      SendMessageW(list, LB_SETCURSEL, 1, 0);
      HWND data = GetDlgItem(dlg, kDataList);
      for (LPARAM v : {8, 7, 9}) SendMessageW(data, LB_ADDSTRING, 0, v);
      HWND combo = GetDlgItem(dlg, kCombo);
      SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Letter"));
      SendMessageW(combo, CB_SETITEMDATA, 0, 1);
      SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"A4"));
      SendMessageW(combo, CB_SETITEMDATA, 1, 9);
      SendMessageW(combo, CB_SETCURSEL, 1, 0);
      SetFocus(GetDlgItem(dlg, IDOK));
      return FALSE;
    }
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      EXPECT_EQ(static_cast<UINT>(wp), m->CtlID);
      g_log.push_back("measure " + std::to_string(m->CtlID) + " item " + std::to_string(static_cast<int>(m->itemID)));
      m->itemHeight = m->CtlID == static_cast<UINT>(kCombo) ? (static_cast<int>(m->itemID) == -1 ? kField : kComboRow)
                                                           : kRow;
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      EXPECT_EQ(static_cast<UINT>(wp), d->CtlID);
      EXPECT_EQ(GetDlgItem(dlg, static_cast<int>(d->CtlID)), d->hwndItem);
      g_log.push_back("draw " + std::to_string(d->CtlID) + " item " + std::to_string(static_cast<int>(d->itemID)) +
                      " " + ActionText(d->itemAction) + " " + StateText(d->itemState) + " data " +
                      std::to_string(d->itemData));
      if (d->CtlType == ODT_BUTTON) DrawButton(d);
      else DrawRow(d);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) != IDOK)
        g_log.push_back("command " + std::to_string(LOWORD(wp)) + " code " + std::to_string(HIWORD(wp)));
      return TRUE;
  }
  return FALSE;
}

class OwnerDraw : public testing::Test {
 public:
  void SetUp() override {
    g_log.clear();
    ASSERT_TRUE(PlatUserAddDialogTemplates(Module(), kOwnerDialog)) << PlatUserTemplateError();
    dlg = CreateDialogParamW(Module(), MAKEINTRESOURCEW(500), nullptr, OwnerProc, 0);
    ASSERT_TRUE(dlg);
    opening = g_log;
    ShowWindow(dlg, SW_SHOW);
    g_log.clear();
    ASSERT_TRUE(ui.Pump());  // paints the dialog
    painted = g_log;
    g_log.clear();
  }
  HWND Item(int id) { return GetDlgItem(dlg, id); }
  // The log's lines about one control ("draw <id> ..." and "command <id> ...").
  Strings Of(int id, const Strings& log) {
    Strings out;
    std::string draw = "draw " + std::to_string(id) + " ", command = "command " + std::to_string(id) + " ";
    for (const std::string& l : log)
      if (l.rfind(draw, 0) == 0 || l.rfind(command, 0) == 0) out.push_back(l);
    return out;
  }
  Strings Of(int id) { return Of(id, std::exchange(g_log, {})); }
  uiharness::Harness ui;
  HWND dlg = nullptr;
  Strings opening, painted;
};

TEST_F(OwnerDraw, ControlsAreMeasuredAsTheyAreMadeAndKeepTheAnsweredHeights) {
  // Each owner-drawn control asks while it is made, before the dialog's
  // WM_INITDIALOG; the combo asks for its field first, then for its rows.
  EXPECT_EQ(opening, (Strings{"measure 3002 item 0", "measure 3003 item 0", "measure 3004 item -1",
                              "measure 3004 item 0", "initdialog"}));
  EXPECT_EQ(SendMessageW(Item(kList), LB_GETITEMHEIGHT, 0, 0), kRow);
  EXPECT_EQ(SendMessageW(Item(kCombo), CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), kField);
  EXPECT_EQ(SendMessageW(Item(kCombo), CB_GETITEMHEIGHT, 0, 0), kComboRow);
  RECT client{}, r0{}, r1{};
  GetClientRect(Item(kList), &client);
  ASSERT_EQ(SendMessageW(Item(kList), LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0)), LB_OKAY);
  ASSERT_EQ(SendMessageW(Item(kList), LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r1)), LB_OKAY);
  EXPECT_EQ(r1.top, r0.bottom);
  EXPECT_EQ(r1.bottom - r1.top, kRow);
  EXPECT_EQ(r1.right - r1.left, client.right - client.left - 2);  // inside the border
  EXPECT_EQ(SendMessageW(Item(kList), LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r0)), LB_ERR);
  // A height of 0 or above 255 is refused.
  EXPECT_EQ(SendMessageW(Item(kList), LB_SETITEMHEIGHT, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(Item(kList), LB_SETITEMHEIGHT, 0, 256), LB_ERR);
  EXPECT_EQ(SendMessageW(Item(kList), LB_GETITEMHEIGHT, 0, 0), kRow);
}

TEST_F(OwnerDraw, PaintingDrawsEveryRowWhole) {
  // Rows in order, the selected one told so; the combo's field shows the
  // selected item; the button is drawn whole. Nothing has the focus but OK.
  EXPECT_EQ(Of(kList, painted), (Strings{"draw 3002 item 0 entire - data 10", "draw 3002 item 1 entire sel data 20",
                                         "draw 3002 item 2 entire - data 30"}));
  EXPECT_EQ(Of(kDataList, painted), (Strings{"draw 3003 item 0 entire - data 8", "draw 3003 item 1 entire - data 7",
                                             "draw 3003 item 2 entire - data 9"}));
  EXPECT_EQ(Of(kCombo, painted), (Strings{"draw 3004 item 1 entire edit data 9"}));
  EXPECT_EQ(Of(kButton, painted), (Strings{"draw 3001 item 0 entire - data 0"}));
  // Disabled, every row says so.
  EnableWindow(Item(kList), FALSE);
  ASSERT_TRUE(ui.Pump());
  EXPECT_EQ(Of(kList), (Strings{"draw 3002 item 0 entire dis data 10", "draw 3002 item 1 entire sel+dis data 20",
                                "draw 3002 item 2 entire dis data 30"}));
}

TEST_F(OwnerDraw, AListDrawsTheRowsWhoseSelectionOrFocusChangesBeforeItNotifies) {
  const struct {
    const char* step;
    void (*act)(OwnerDraw*);
    Strings want;
  } cases[] = {
      {"a click on Gamma",
       [](OwnerDraw* t) { ASSERT_TRUE(t->ui.Select(t->dlg, kList, u"Gamma")); },
       {"draw 3002 item 1 focus sel+focus data 20", "command 3002 code 4", "draw 3002 item 1 select - data 20",
        "draw 3002 item 2 select sel+focus data 30", "command 3002 code 1"}},
      {"the up key",
       [](OwnerDraw* t) { ASSERT_TRUE(t->ui.Key(VK_UP)); },
       {"draw 3002 item 2 select - data 30", "draw 3002 item 1 select sel+focus data 20", "command 3002 code 1"}},
      {"the same row again",
       [](OwnerDraw* t) { ASSERT_TRUE(t->ui.Select(t->dlg, kList, u"Beta")); },
       {}},
      {"the program's selection",
       [](OwnerDraw* t) { SendMessageW(t->Item(kList), LB_SETCURSEL, 0, 0); },
       {"draw 3002 item 1 select - data 20", "draw 3002 item 0 select sel+focus data 10"}},
      {"the focus going to OK",
       [](OwnerDraw* t) { SetFocus(t->Item(IDOK)); },
       {"draw 3002 item 0 focus sel data 10", "command 3002 code 5"}},
      {"the program emptying the list, then the focus back",
       [](OwnerDraw* t) {
         SendMessageW(t->Item(kList), LB_RESETCONTENT, 0, 0);
         SetFocus(t->Item(kList));
       },
       {"draw 3002 item -1 focus focus data 0", "command 3002 code 4"}},
  };
  for (auto& c : cases) {
    g_log.clear();
    c.act(this);
    EXPECT_EQ(Of(kList), c.want) << c.step;
  }
}

TEST_F(OwnerDraw, AButtonIsDrawnPressedAndLetGoBeforeItTellsTheClick) {
  ASSERT_TRUE(ui.Click(dlg, kButton));
  EXPECT_EQ(Of(kButton), (Strings{"draw 3001 item 0 focus focus data 0", "draw 3001 item 0 select sel+focus data 0",
                                  "draw 3001 item 0 select focus data 0", "command 3001 code 0"}));
  // The program pressing it draws it at once; pressing it again does not.
  SendMessageW(Item(kButton), BM_SETSTATE, TRUE, 0);
  SendMessageW(Item(kButton), BM_SETSTATE, TRUE, 0);
  EXPECT_EQ(Of(kButton), (Strings{"draw 3001 item 0 select sel+focus data 0"}));
  // Losing the focus lets it go first.
  SetFocus(Item(IDOK));
  EXPECT_EQ(Of(kButton), (Strings{"draw 3001 item 0 select - data 0", "draw 3001 item 0 focus - data 0"}));
  // Made the default and back, it stays owner-drawn.
  SendMessageW(dlg, DM_SETDEFID, kButton, 0);
  SendMessageW(dlg, DM_SETDEFID, IDOK, 0);
  InvalidateRect(Item(kButton), nullptr, TRUE);
  ASSERT_TRUE(ui.Pump());
  EXPECT_EQ(Of(kButton), (Strings{"draw 3001 item 0 entire - data 0"}));
  // A hidden button is not drawn until it shows.
  ShowWindow(Item(kButton), SW_HIDE);
  SendMessageW(Item(kButton), BM_SETSTATE, TRUE, 0);
  EXPECT_EQ(Of(kButton), Strings{});
}

TEST_F(OwnerDraw, AListWithoutTextsKeepsItemDataAndFindsByIt) {
  HWND list = Item(kDataList);
  // Added in the order given (no sorting), each lParam the row's data.
  EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 0, 0), 8);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 1, 0), 7);
  EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, 2, 0), static_cast<LRESULT>(sizeof(LPARAM)));
  LPARAM got = 0;
  EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(&got)), static_cast<LRESULT>(sizeof(LPARAM)));
  EXPECT_EQ(got, 9);
  EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(&got)), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), 7), 1);
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRING, 1, 8), 0);  // after row 1, wrapping
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), 5), LB_ERR);
  SendMessageW(list, LB_INSERTSTRING, 0, 6);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 0, 0), 6);
  ASSERT_TRUE(ui.Pump());  // the list paints again with its new row
  g_log.clear();
  ASSERT_TRUE(ui.SelectData(dlg, kDataList, 9));
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
  Strings drawn = Of(kDataList);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back(), "command 3003 code 1");
  EXPECT_EQ(drawn[drawn.size() - 2], "draw 3003 item 3 select sel+focus data 9");
}

TEST_F(OwnerDraw, AComboFieldShowsTheSelectedItemAndTheFocus) {
  HWND combo = Item(kCombo);
  SetFocus(combo);
  ASSERT_TRUE(ui.Pump());
  EXPECT_EQ(Of(kCombo), (Strings{"command 3004 code 3", "draw 3004 item 1 entire sel+focus+edit data 9"}));
  ASSERT_TRUE(ui.Select(dlg, kCombo, u"Letter"));
  Strings picked = Of(kCombo);
  ASSERT_FALSE(picked.empty());
  EXPECT_EQ(picked.back(), "draw 3004 item 0 entire sel+focus+edit data 1");
  WCHAR text[16] = {};
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text)), 6);
  EXPECT_EQ(std::u16string(text), u"Letter");
  // An empty combo draws its field with no item.
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  SetFocus(Item(IDOK));
  ASSERT_TRUE(ui.Pump());
  EXPECT_EQ(Of(kCombo), (Strings{"command 3004 code 4", "draw 3004 item -1 entire edit data 0"}));
}

class OwnerDrawPictures : public OwnerDraw {
 protected:
  std::vector<DWORD> Picture() {
    const DWORD* px = nullptr;
    int cy = 0;
    EXPECT_TRUE(PlatUserPaintPicture(dlg, &px, &width, &cy)) << PlatUserGdiError();
    return std::vector<DWORD>(px, px + static_cast<size_t>(width) * static_cast<size_t>(cy));
  }
  RECT InPicture(HWND control, RECT r) {
    RECT c{}, d{};
    GetWindowRect(control, &c);
    GetWindowRect(dlg, &d);
    return RECT{r.left + c.left - d.left, r.top + c.top - d.top, r.right + c.left - d.left, r.bottom + c.top - d.top};
  }
  DWORD At(const std::vector<DWORD>& px, LONG x, LONG y) {
    return px[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
  static DWORD Px(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); }
  int Share(const std::vector<DWORD>& px, RECT r, DWORD want) {
    int n = 0, all = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x, ++all) n += At(px, x, y) == want;
    return all ? n * 100 / all : 0;
  }
  RECT Row(int i) {
    RECT r{};
    EXPECT_EQ(SendMessageW(Item(kList), LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)), LB_OKAY);
    return InPicture(Item(kList), r);
  }
  int width = 0;
};

TEST_F(OwnerDrawPictures, TheSelectedRowIsHighlightedWithItsFocusFrame) {
  DWORD highlight = Px(GetSysColor(COLOR_HIGHLIGHT)), window = Px(GetSysColor(COLOR_WINDOW));
  ASSERT_TRUE(ui.Select(dlg, kList, u"Gamma"));  // the list has the focus
  auto px = Picture();
  RECT sel = Row(2), other = Row(0);
  RECT inner{sel.left + 1, sel.top + 1, sel.right - 1, sel.bottom - 1};
  EXPECT_EQ(Share(px, inner, highlight), 100);
  EXPECT_EQ(Share(px, other, window), 100);
  // The focus frame inverts every other pixel of the row's edge.
  RECT edge{sel.left, sel.top, sel.right, sel.top + 1};
  EXPECT_GE(Share(px, edge, highlight ^ 0xFFFFFF), 45);
  EXPECT_GE(Share(px, edge, highlight), 45);
  // Drawing the frame twice takes it away again.
  HDC dc = GetDC(Item(kList));
  RECT r{};
  SendMessageW(Item(kList), LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  DrawFocusRect(dc, &r);
  DrawFocusRect(dc, &r);
  EXPECT_EQ(GetPixel(dc, r.left + 1, r.top + 1), GetSysColor(COLOR_HIGHLIGHT));
  DrawFocusRect(dc, &r);
  int inverted = 0;
  for (LONG x = r.left; x < r.right; ++x) inverted += GetPixel(dc, x, r.top) == (GetSysColor(COLOR_HIGHLIGHT) ^ 0xFFFFFF);
  EXPECT_EQ(inverted, 0);  // this third frame undid the one the row was drawn with
  ReleaseDC(Item(kList), dc);
}

TEST_F(OwnerDrawPictures, AButtonDrawsAStretchedDibThroughSrcAnd) {
  RECT client{};
  GetClientRect(Item(kButton), &client);
  RECT b = InPicture(Item(kButton), client);
  LONG qx = (b.right - b.left) / 4, qy = (b.bottom - b.top) / 4;
  // Each quarter is the face's grey ANDed with one colour of the DIB; the
  // DIB is bottom-up, so red and green are its top row.
  auto check = [&](const std::vector<DWORD>& px, BYTE grey) {
    EXPECT_EQ(At(px, b.left + qx, b.top + qy), Px(RGB(grey, 0, 0)));
    EXPECT_EQ(At(px, b.right - qx, b.top + qy), Px(RGB(0, grey, 0)));
    EXPECT_EQ(At(px, b.left + qx, b.bottom - qy), Px(RGB(0, 0, grey)));
    EXPECT_EQ(At(px, b.right - qx, b.bottom - qy), Px(RGB(grey, grey, grey)));
  };
  check(Picture(), GetRValue(GetSysColor(COLOR_BTNFACE)));
  SendMessageW(Item(kButton), BM_SETSTATE, TRUE, 0);
  check(Picture(), GetRValue(GetSysColor(COLOR_BTNSHADOW)));
  // The picture is the same from run to run.
  EXPECT_EQ(Picture(), Picture());
}

}  // namespace
