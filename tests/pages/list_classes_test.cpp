// The list and combo classes on pages of the built-in model: what the
// lists offer and select, what a user's pick commits, and the owner-drawn
// rows' bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/page_fixture.h"
#include "pages/pages.h"
#include "pages/stored_presets.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "settings/res_strings.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "ui/res_fixture.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/gdi.h"
#include "win/prsht.h"

namespace {

class ListClassesTest : public PageTest {
 protected:
  ListClassesTest() : PageTest(u"List Classes Printer") {}
};

constexpr LONG kPaperA4 = 9;
constexpr LONG kPaperLetter = 1;

// Every combo of the paper page lists the available options by their
// names, one row per option with its value id as item data, and selects
// the row of the item's value.
TEST_F(ListClassesTest, CombosListReadableOptionsAndSelectTheValue) {
  ASSERT_NE(Open(1002), nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1002);
  ASSERT_NE(page, nullptr);
  const WORD combos[] = {2017, 2007, 2064};
  for (WORD id : combos) {
    SCOPED_TRACE(id);
    ControlRecord* c = CtxFindControlById(ctx_, page, id);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->window, nullptr);
    const LRESULT rows = SendMessageW(c->window, CB_GETCOUNT, 0, 0);
    ASSERT_GT(rows, 0);
    for (LRESULT r = 0; r < rows; ++r) {
      const std::u16string text = ComboText(c->window, r);
      ASSERT_FALSE(text.empty()) << "row " << r;
      const bool digitsOnly = text.find_first_not_of(u"0123456789") == std::u16string::npos;
      EXPECT_FALSE(digitsOnly) << "row " << r << " shows a number, not a name";
    }
    const LRESULT sel = SendMessageW(c->window, CB_GETCURSEL, 0, 0);
    ASSERT_GE(sel, 0);
    EXPECT_EQ(SendMessageW(c->window, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0),
              ItemGetControlShown(ctx_, c));
  }
  ControlRecord* paper = CtxFindControlById(ctx_, page, 2017);
  const LRESULT a4 = SendMessageW(paper->window, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(u"A4"));
  EXPECT_GE(a4, 0) << "the A4 paper reads \"A4\"";
}

// A pick commits through the rules on the current page only; picking the
// value already shown stores nothing; no selection does nothing; and a value
// that no row holds clears the selection.
TEST_F(ListClassesTest, ComboPickCommitsOnTheCurrentPageOnly) {
  ASSERT_NE(Open(1002), nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1002);
  ControlRecord* paper = CtxFindControlById(ctx_, page, 2017);
  ASSERT_NE(paper, nullptr);
  ASSERT_EQ(PageApplyControlValue(ctx_, page, paper, kPaperA4), 0);
  CtlShowValue(ctx_, page, paper);
  auto pick = [&](LONG value) {
    const LRESULT row = [&] {
      const LRESULT n = SendMessageW(paper->window, CB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < n; ++i)
        if (SendMessageW(paper->window, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == value) return i;
      return LRESULT{-1};
    }();
    SendMessageW(paper->window, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    return CtlNotify(ctx_, page, paper, MAKEWPARAM(paper->controlId, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(paper->window));
  };
  struct Case {
    const char* name;
    WORD currentPage;
    LONG pick;
    int handled;
    LONG after;
  };
  const Case cases[] = {
      {"another page is current: nothing", 1004, kPaperLetter, 0, kPaperA4},
      {"letter on the paper page", 1002, kPaperLetter, 1, kPaperLetter},
      {"the same value again", 1002, kPaperLetter, 1, kPaperLetter},
      {"no row selected", 1002, -12345, 0, kPaperLetter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctx_->pageId = c.currentPage;
    ItemRecord* item = paper->item;
    item->state &= static_cast<uint16_t>(~kItemChangeMarkMask);
    EXPECT_EQ(pick(c.pick), c.handled);
    EXPECT_EQ(ItemGetControlShown(ctx_, paper), c.after);
    if (std::string(c.name) == "the same value again") {
      EXPECT_EQ(item->state & kItemChangeMarkMask, 0) << "the same value is not stored again";
    }
  }
  // A value no row holds: no selection.
  ItemSetControlShown(ctx_, paper, 0x7FFF);
  CtlShowValue(ctx_, page, paper);
  EXPECT_EQ(SendMessageW(paper->window, CB_GETCURSEL, 0, 0), CB_ERR);
}

// The preset list never shows more rows than the stored preset count,
// whatever the data file offers.
TEST_F(ListClassesTest, PresetListRowsAreBoundedByTheStoredCount) {
  ASSERT_NE(Open(1001), nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1001);
  ControlRecord* list = CtxFindControlById(ctx_, page, 2001);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->window, nullptr);
  const LRESULT rows = SendMessageW(list->window, LB_GETCOUNT, 0, 0);
  EXPECT_LE(rows, PresetGetCount(ctx_));
}

// Owner-drawn rows: a row index past the list, or a row whose text is
// longer than the scratch text, is drawn without reading or writing past
// a buffer (the sanitizers watch), and a row of another control is not
// taken.
TEST_F(ListClassesTest, DrawnRowsStayWithinTheirBuffers) {
  ASSERT_NE(Open(1002), nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1002);
  ControlRecord* paper = CtxFindControlById(ctx_, page, 2017);
  ASSERT_NE(paper, nullptr);
  // The model draws no combo itself: the paper combo is taken as an
  // owner-drawn one (class 48) to reach the row painter.
  ControlRecord drawn = *paper;
  drawn.classId = 48;
  const std::u16string longText(3000, u'x');
  const LRESULT longRow =
      SendMessageW(drawn.window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(longText.c_str()));
  ASSERT_GE(longRow, 0);
  SendMessageW(drawn.window, CB_SETITEMDATA, static_cast<WPARAM>(longRow), kPaperA4);
  HDC dc = GetDC(drawn.window);
  struct Case {
    const char* name;
    UINT ctlId;
    UINT row;
    int handled;
  };
  const Case cases[] = {
      {"first row", drawn.controlId, 0, 1},
      {"row longer than the scratch text", drawn.controlId, static_cast<UINT>(longRow), 1},
      {"row past the list", drawn.controlId, static_cast<UINT>(longRow + 5), 0},
      {"no row", drawn.controlId, static_cast<UINT>(-1), 0},
      {"another control's item", 2007, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DRAWITEMSTRUCT d{};
    d.CtlID = c.ctlId;
    d.itemID = c.row;
    d.itemAction = ODA_DRAWENTIRE;
    d.hwndItem = drawn.window;
    d.hDC = dc;
    d.rcItem = RECT{0, 0, 120, 16};
    d.itemData = static_cast<ULONG_PTR>(kPaperA4);
    EXPECT_EQ(CtlMessage(ctx_, page, &drawn, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&d)), c.handled);
  }
  ReleaseDC(drawn.window, dc);
}

// ---------------------------------------------------------------------------
// The check list (class 49).

constexpr WORD kServicePage = 1065;
constexpr WORD kServiceList = 2817;  // the service page's check list of hidden functions

// PSM_CHANGED messages that reach the page's parent (the sheet).
int g_changedSent = 0;
WNDPROC g_ownerProc = nullptr;
LRESULT CALLBACK CountChanged(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == PSM_CHANGED) ++g_changedSent;
  return CallWindowProcW(g_ownerProc, w, m, wp, lp);
}

// Space on the check list toggles the item of the selected row and tells
// the sheet the page changed; with no row selected, or while the list is
// disabled, it only tells the sheet.
TEST_F(ListClassesTest, SpaceOnTheCheckListTogglesTheSelectedRowsItem) {
  ASSERT_NE(Open(kServicePage), nullptr);
  PageRecord* page = CtxFindPageById(ctx_, kServicePage);
  ASSERT_NE(page, nullptr);
  ControlRecord* list = CtxFindControlById(ctx_, page, kServiceList);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->classId, 49);
  ASSERT_NE(list->window, nullptr);
  ControlRecord& checks = *list;
  static const WORD kRows[] = {ItemId::zdmHiddenFunc0, ItemId::zdmHiddenFunc1};
  ASSERT_GE(SendMessageW(checks.window, LB_GETCOUNT, 0, 0), 2);
  for (WORD id : kRows) ItemSetShownById(ctx_, id, 0);
  g_ownerProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(owner_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountChanged)));
  struct Case {
    const char* what;
    LRESULT row;  // selected row, -1 none
    bool enabled;
    LONG second;  // item of row 1 afterwards
  } cases[] = {
      {"row 1 selected", 1, true, 1},
      {"again: off", 1, true, 0},
      {"no row selected", -1, true, 0},
      {"disabled", 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SendMessageW(checks.window, LB_SETCURSEL, static_cast<WPARAM>(c.row), 0);
    EnableWindow(checks.window, c.enabled ? TRUE : FALSE);
    g_changedSent = 0;
    EXPECT_EQ(CtlMessage(ctx_, page, &checks, WM_CHAR, VK_SPACE, 0), 0);
    EXPECT_EQ(ItemGetShownById(ctx_, kRows[1]), c.second);
    EXPECT_EQ(ItemGetShownById(ctx_, kRows[0]), 0) << "other rows stay";
    EXPECT_EQ(g_changedSent, 1) << "the sheet learns of the page change";
  }
  SetWindowLongPtrW(owner_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_ownerProc));
  EnableWindow(checks.window, TRUE);
}

// ---------------------------------------------------------------------------
// The preset list (class 50) over stored presets.

constexpr WORD kPresetPage = 1001;
constexpr WORD kPresetList = 2001;
constexpr LONG kPaperA3 = 8;
constexpr LONG kEnvelope10 = 20;
constexpr LONG kSourceTray1 = 17001;  // shown ids of trays 1 and 2
constexpr LONG kSourceTray2 = 17003;
constexpr DWORD kPresetFirst = 119;

class PresetListTest : public ListClassesTest {
 protected:
  void SetUp() override {
    ListClassesTest::SetUp();
    // Preset 0 as the settings are; 1 a report on A3 from tray 1; 2 an
    // envelope.
    StorePresets(ctx_, printer_,
                 {{u"Plain", u"", nullptr},
                  {u"Report", u"", [](DriverContext* c) {
                     ItemSetShownById(c, ItemId::dmPaperSize, kPaperA3);
                     ItemSetShownById(c, ItemId::dmDefaultSource, kSourceTray1);
                   }},
                  {u"Envelope", u"", [](DriverContext* c) { ItemSetShownById(c, ItemId::dmPaperSize, kEnvelope10); }}});
    if (HasFatalFailure()) return;
    ASSERT_NE(Open(kPresetPage), nullptr);
    page_ = CtxFindPageById(ctx_, kPresetPage);
    list_ = CtxFindControlById(ctx_, page_, kPresetList);
    ASSERT_NE(list_, nullptr);
    ASSERT_NE(list_->window, nullptr);
  }
  // The user picks a row: the list tells the page, as the list box would.
  void Pick(LRESULT row) {
    SendMessageW(list_->window, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    SendMessageW(page_->window, WM_COMMAND, MAKEWPARAM(kPresetList, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list_->window));
  }
  LONG Shown(WORD id) { return ItemGetShownById(ctx_, id); }
  PageRecord* page_ = nullptr;
  ControlRecord* list_ = nullptr;
};

// One row per stored preset, its text the preset's key (which the list
// loads and paints by), its data the preset's value; "no preset" is no row.
TEST_F(PresetListTest, RowsAreTheStoredPresetsByTheirKeys) {
  ASSERT_EQ(SendMessageW(list_->window, LB_GETCOUNT, 0, 0), 3);
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    WCHAR text[64] = {};
    SendMessageW(list_->window, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
    WCHAR key[kListKeyChars] = {};
    PresetFormatKey(key, row, 0);
    EXPECT_EQ(std::u16string(text), std::u16string(key));
    EXPECT_EQ(SendMessageW(list_->window, LB_GETITEMDATA, static_cast<WPARAM>(row), 0),
              static_cast<LRESULT>(kPresetFirst) + row);
  }
}

// A module's page hook that takes one command of the list, changing the
// paper source and the paper as a module's control would; it passes every
// other call on.
constexpr WORD kListDoubleClick = 2;  // a list notification the list classes leave alone
ModPageHookFn g_firstHook = nullptr;
LONG TakeListCommand(DriverContext* ctx, PageRecord* page, ControlRecord* control, UINT message, WPARAM wParam,
                     LPARAM lParam, void* priv) {
  if (message == WM_COMMAND && control != nullptr && control->controlId == kPresetList &&
      HIWORD(wParam) == kListDoubleClick) {
    ItemSetShownById(ctx, ItemId::dmDefaultSource, kSourceTray2);
    ItemSetShownById(ctx, ItemId::dmPaperSize, kPaperA4);
    return 1;
  }
  return g_firstHook ? g_firstHook(ctx, page, control, message, wParam, lParam, priv) : 0;
}

// Choosing a preset on the presets page loads it and keeps it selected
// (the refresh after the command does not drop it). A later command on the
// page applies the preset again but keeps the paper source, media type,
// output tray and colour the user has by then. The model's presets page has
// no control besides the list, so a module's page hook takes a command of
// the list and changes the source and the paper, as another control would.
TEST_F(PresetListTest, ThePresetsPageKeepsThePresetAndTheUsersTray) {
  const LONG media = Shown(ItemId::zdmMediaType), output = Shown(ItemId::zdmOutputTrayID),
             colour = Shown(ItemId::dmColor);
  Pick(1);
  EXPECT_EQ(Shown(ItemId::zdmPresetNo), static_cast<LONG>(kPresetFirst) + 1);
  EXPECT_EQ(SendMessageW(list_->window, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Shown(ItemId::dmPaperSize), kPaperA3);
  EXPECT_EQ(Shown(ItemId::dmDefaultSource), kSourceTray1);
  ModuleList* modules = ctx_->work->modules;
  ASSERT_TRUE(modules != nullptr && modules->count > 0);
  g_firstHook = modules->modules[0].fnPageHook;
  modules->modules[0].fnPageHook = TakeListCommand;
  SendMessageW(page_->window, WM_COMMAND, MAKEWPARAM(kPresetList, kListDoubleClick),
               reinterpret_cast<LPARAM>(list_->window));
  modules->modules[0].fnPageHook = g_firstHook;
  EXPECT_EQ(Shown(ItemId::zdmPresetNo), static_cast<LONG>(kPresetFirst) + 1);
  EXPECT_EQ(Shown(ItemId::dmPaperSize), kPaperA3) << "the preset's paper again";
  EXPECT_EQ(Shown(ItemId::dmDefaultSource), kSourceTray2) << "the user's tray stays";
  EXPECT_EQ(Shown(ItemId::zdmMediaType), media);
  EXPECT_EQ(Shown(ItemId::zdmOutputTrayID), output);
  EXPECT_EQ(Shown(ItemId::dmColor), colour);
}

// A module that answers the next value change by selecting another preset,
// as a rule's transact may (the model's rules never select a preset).
ModEventFn g_firstEvent = nullptr;
LONG g_selectPreset = 0;  // shown value to select, 0 none
LONG SelectPresetOnChange(DriverContext* ctx, LONG event, void* args, void* priv) {
  if (event == kModEvValueChanged && g_selectPreset != 0) {
    ItemSetShownById(ctx, ItemId::zdmPresetNo, g_selectPreset);
    g_selectPreset = 0;
  }
  return g_firstEvent ? g_firstEvent(ctx, event, args, priv) : 0;
}

// A change after which another preset is selected applies that preset and
// moves the list's selection to it.
TEST_F(PresetListTest, AChangeThatSelectsAnotherPresetAppliesIt) {
  Pick(0);
  ASSERT_EQ(Shown(ItemId::dmPaperSize), kPaperA4);
  ModuleList* modules = ctx_->work->modules;
  ASSERT_TRUE(modules != nullptr && modules->count > 0);
  g_firstEvent = modules->modules[0].fnEvent;
  modules->modules[0].fnEvent = SelectPresetOnChange;
  g_selectPreset = static_cast<LONG>(kPresetFirst) + 2;
  EXPECT_EQ(PageApplyControlChange(ctx_, page_, list_, 0, 0), 0);
  modules->modules[0].fnEvent = g_firstEvent;
  EXPECT_EQ(Shown(ItemId::zdmPresetNo), static_cast<LONG>(kPresetFirst) + 2);
  EXPECT_EQ(Shown(ItemId::dmPaperSize), kEnvelope10) << "the envelope preset is applied";
  EXPECT_EQ(SendMessageW(list_->window, LB_GETCURSEL, 0, 0), 2);
}

// A preset whose settings the rules refuse puts the settings back, beeps and
// falls back to the first preset; one they accept stays. The model's rules
// never refuse a preset (the preset feature has no alert), so the list is
// bound here to the orientation's rule node, whose alert refuses an
// envelope with an OK-only warning.
TEST_F(PresetListTest, ARefusedPresetFallsBackToTheFirst) {
  PageRecord* paper = CtxFindPageById(ctx_, 1002);
  ControlRecord* landscape = CtxFindControlById(ctx_, paper, 2027);
  ASSERT_NE(landscape, nullptr);
  ASSERT_NE(landscape->uiRecord, 0u);
  const DWORD own = list_->uiRecord;
  list_->uiRecord = landscape->uiRecord;
  struct Case {
    const char* what;
    LRESULT row;
    int beeps, boxes;
    LRESULT rowAfter;
    LONG paperAfter;
  } cases[] = {
      {"the envelope is refused", 2, 1, 1, 0, kPaperA4},
      {"the report stays", 1, 0, 0, 1, kPaperA3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pick(0);
    ASSERT_EQ(Shown(ItemId::dmPaperSize), kPaperA4);
    const UINT beeps = PlatUserBeepCount(), boxes = PlatUserMessageBoxCount();
    Pick(c.row);
    EXPECT_EQ(static_cast<int>(PlatUserBeepCount() - beeps), c.beeps);
    EXPECT_EQ(static_cast<int>(PlatUserMessageBoxCount() - boxes), c.boxes);
    EXPECT_EQ(SendMessageW(list_->window, LB_GETCURSEL, 0, 0), c.rowAfter);
    EXPECT_EQ(Shown(ItemId::zdmPresetNo), static_cast<LONG>(kPresetFirst + c.rowAfter));
    EXPECT_EQ(Shown(ItemId::dmPaperSize), c.paperAfter);
  }
  list_->uiRecord = own;
}

// Painting a row loads its preset and runs the rules on it, and leaves the
// settings as they were: two paints of a row give the same pixels, the
// settings buffer and the preset list are unchanged, and rows of other
// presets look different.
TEST_F(PresetListTest, PaintingARowLeavesTheSettingsAsTheyWere) {
  constexpr int kWidth = 120, kHeight = 48;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
  HGDIOBJ old = SelectObject(dc, bitmap);
  auto paint = [&](UINT row, UINT state) {
    RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_LISTBOX;
    d.CtlID = kPresetList;
    d.itemID = row;
    d.itemAction = ODA_DRAWENTIRE;
    d.itemState = state;
    d.hwndItem = list_->window;
    d.hDC = dc;
    d.rcItem = all;
    d.itemData = SendMessageW(list_->window, LB_GETITEMDATA, row, 0);
    EXPECT_EQ(CtlMessage(ctx_, page_, list_, WM_DRAWITEM, kPresetList, reinterpret_cast<LPARAM>(&d)), 1);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) pixels.push_back(GetPixel(dc, x, y));
    return pixels;
  };
  auto presetList = [&] {
    std::vector<std::u16string> keys;
    for (int n = 0; n < 3; ++n) {
      for (int part = 0; part < 3; ++part) {
        WCHAR key[kListKeyChars] = {}, value[kPathChars] = {};
        PresetFormatKey(key, n, part);
        IniGetString(PrnGetName(ctx_), key, u"", value, kPathChars, PathGetPrinterIni(ctx_));
        keys.emplace_back(value);
      }
    }
    return keys;
  };
  Pick(0);
  const std::vector<BYTE> settings = SettingsContent(ctx_);
  const std::vector<std::u16string> stored = presetList();
  const UINT boxes = PlatUserMessageBoxCount();
  struct Case {
    const char* what;
    UINT row, state;
  } cases[] = {{"the selected row", 0, ODS_SELECTED}, {"another row", 1, 0}, {"the envelope", 2, 0}};
  std::vector<std::vector<COLORREF>> first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    first.push_back(paint(c.row, c.state));
    EXPECT_EQ(paint(c.row, c.state), first.back()) << "the second paint draws the same";
    EXPECT_EQ(SettingsContent(ctx_), settings) << "the settings are as before";
  }
  EXPECT_NE(first[1], first[2]) << "each row shows its own preset";
  EXPECT_EQ(presetList(), stored) << "painting writes no preset entry";
  EXPECT_EQ(PlatUserMessageBoxCount(), boxes);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

}  // namespace
