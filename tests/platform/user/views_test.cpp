// Tree views and list views: a fixture dialog from a template with a tree
// view filled as the settings tree is (roots with their items at the end),
// an owner-drawn tray list view filled as the options page fills it, and a
// plain report list view. Driven through the harness: the items, states and
// notifications their messages and a user's clicks and keys leave, the
// snapshot tables, and pictures of a selected row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "plat/ui_harness.h"
#include "win/gdi.h"

namespace {

using Strings = std::vector<std::string>;
using uiharness::ControlRow;
using uiharness::ItemRow;
using uiharness::Utf8;

constexpr int kTree = 2000;
constexpr int kTrays = 2166;
constexpr int kPlain = 2200;
constexpr int kRowHeight = 20;  // what the dialog answers WM_MEASUREITEM

HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(uintptr_t{0x6400}); }

const char kViewsDialog[] = R"(
DIALOG 400 0 0 240 160
CAPTION "Views"
{
  CONTROL 2000 "SysTreeView32" "" 5 5 100 80 WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS
  CONTROL 2166 "SysListView32" "" 110 5 125 80 WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED
  CONTROL 2200 "SysListView32" "" 5 90 230 50 WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS
  CONTROL IDOK "BUTTON" "OK" 185 144 50 14 WS_TABSTOP | BS_DEFPUSHBUTTON
}
)";

// What the dialog saw: notifications, measure and draw requests.
Strings g_log;
// The dialog refuses the next selection change (TVN_SELCHANGINGW or
// LVN_ITEMCHANGING) when set.
bool g_refuse = false;
// Run inside the next LVN_ITEMCHANGED or TVN_SELCHANGEDW (then cleared):
// a parent that changes the control while it is told.
void (*g_onChanged)(HWND control) = nullptr;

std::string TreeText(HWND tree, HTREEITEM h) {
  if (!h) return "-";
  WCHAR buf[64] = {};
  TVITEMW item{};
  item.mask = TVIF_TEXT;
  item.hItem = h;
  item.pszText = buf;
  item.cchTextMax = 64;
  if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return "(gone)";
  return Utf8(buf);
}

const char* Action(UINT a) { return a == TVC_BYMOUSE ? "mouse" : a == TVC_BYKEYBOARD ? "keys" : "program"; }

INT_PTR Answer(HWND dlg, LRESULT r) {
  SetWindowLongPtrW(dlg, DWLP_MSGRESULT, r);
  return TRUE;
}

// Draws a tray row as the options page does: background and text by state,
// the tray's name in column 1 (the other cells stay empty here).
void DrawTrayRow(const DRAWITEMSTRUCT* d) {
  bool disabled = d->itemState & ODS_DISABLED, selected = d->itemState & ODS_SELECTED;
  int back = disabled ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
  int ink = disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
  FillRect(d->hDC, &d->rcItem, GetSysColorBrush(back));
  int first = static_cast<int>(SendMessageW(d->hwndItem, LVM_GETCOLUMNWIDTH, 0, 0));
  WCHAR buf[32] = {};
  LVITEMW item{};
  item.iSubItem = 0;
  item.pszText = buf;
  item.cchTextMax = 32;
  SendMessageW(d->hwndItem, LVM_GETITEMTEXTW, d->itemID, reinterpret_cast<LPARAM>(&item));
  RECT cell{d->rcItem.left + 2, d->rcItem.top, d->rcItem.left + first, d->rcItem.bottom};
  SetTextColor(d->hDC, GetSysColor(ink));
  SetBkColor(d->hDC, GetSysColor(back));
  DrawTextW(d->hDC, buf, -1, &cell, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

HTREEITEM InsertTree(HWND tree, HTREEITEM parent, const char16_t* text, LPARAM data, HTREEITEM after = TVI_LAST) {
  TVINSERTSTRUCTW ins{};
  ins.hParent = parent;
  ins.hInsertAfter = after;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM;
  ins.item.pszText = const_cast<LPWSTR>(text);
  ins.item.lParam = data;
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

LRESULT InsertRow(HWND lv, int at, const char16_t* text, LPARAM data, UINT state = 0) {
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  item.iItem = at;
  item.pszText = const_cast<LPWSTR>(text);
  item.lParam = data;
  item.state = state;
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  return SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void InsertColumn(HWND lv, int at, const char16_t* title, int width) {
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH;
  col.pszText = const_cast<LPWSTR>(title);
  col.cx = width;
  SendMessageW(lv, LVM_INSERTCOLUMNW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&col));
}

// The settings tree: every page a root, its controls below it, each
// inserted at the end, after deleting whatever was there.
void FillTree(HWND tree) {
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  HTREEITEM p1 = InsertTree(tree, TVI_ROOT, u"Page 1001", 1001);
  InsertTree(tree, p1, u"Paper size\uFF1A9", 2007);
  InsertTree(tree, p1, u"Copies\uFF1A1", 2010);
  HTREEITEM p2 = InsertTree(tree, TVI_ROOT, u"Page 1011", 1011);
  InsertTree(tree, p2, u"Tray\uFF1A3", 2166);
  InsertTree(tree, p2, u"none", 2170);
}

// The tray list: four columns, each a quarter of the client width; every
// tray with its shown value as item data, the bound one (3) selected.
void FillTrays(HWND lv) {
  RECT rc{};
  GetClientRect(lv, &rc);
  int quarter = static_cast<int>(rc.right - rc.left) / 4;
  const char16_t* titles[] = {u"Tray", u"Size", u"Orient", u"Media"};
  for (int c = 0; c < 4; ++c) InsertColumn(lv, c, titles[c], quarter);
  const char16_t* trays[] = {u"Tray 1", u"Tray 2", u"Tray 3"};
  for (int i = 0; i < 3; ++i) InsertRow(lv, i, trays[i], i + 2, i + 2 == 3 ? LVIS_SELECTED : 0);
}

INT_PTR CALLBACK ViewsProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      FillTree(GetDlgItem(dlg, kTree));
      FillTrays(GetDlgItem(dlg, kTrays));
      HWND plain = GetDlgItem(dlg, kPlain);
      InsertColumn(plain, 0, u"Setting", 120);
      InsertColumn(plain, 1, u"Value", 100);
      InsertRow(plain, 0, u"Copies", 7);
      InsertRow(plain, 1, u"Paper", 8);
      LVITEMW sub{};
      sub.iSubItem = 1;
      sub.pszText = const_cast<LPWSTR>(u"1");
      SendMessageW(plain, LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&sub));
      sub.pszText = const_cast<LPWSTR>(u"A4");
      SendMessageW(plain, LVM_SETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&sub));
      return TRUE;
    }
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      g_log.push_back("measure " + std::to_string(m->CtlID) + " type " + std::to_string(m->CtlType));
      m->itemHeight = kRowHeight;
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      g_log.push_back("draw " + std::to_string(d->itemID) + " state " + std::to_string(d->itemState) + " data " +
                      std::to_string(d->itemData));
      DrawTrayRow(d);
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lp);
      EXPECT_EQ(static_cast<UINT_PTR>(wp), nm->idFrom);
      if (nm->code == LVN_ITEMCHANGING || nm->code == LVN_ITEMCHANGED) {
        auto* lv = reinterpret_cast<NMLISTVIEW*>(lp);
        bool changing = nm->code == LVN_ITEMCHANGING;
        g_log.push_back(std::string(changing ? "lv changing " : "lv changed ") + std::to_string(lv->iItem) + " " +
                        std::to_string(lv->uOldState) + ">" + std::to_string(lv->uNewState) + " data " +
                        std::to_string(lv->lParam));
        if (changing && g_refuse) return Answer(dlg, TRUE);
        if (!changing && g_onChanged) std::exchange(g_onChanged, nullptr)(nm->hwndFrom);
        return Answer(dlg, 0);
      }
      if (nm->code == TVN_SELCHANGINGW || nm->code == TVN_SELCHANGEDW) {
        auto* tv = reinterpret_cast<NMTREEVIEWW*>(lp);
        bool changing = nm->code == TVN_SELCHANGINGW;
        g_log.push_back(std::string(changing ? "tv changing " : "tv changed ") +
                        TreeText(nm->hwndFrom, tv->itemOld.hItem) + ">" + TreeText(nm->hwndFrom, tv->itemNew.hItem) +
                        " by " + Action(tv->action));
        if (changing && g_refuse) return Answer(dlg, TRUE);
        if (!changing && g_onChanged) std::exchange(g_onChanged, nullptr)(nm->hwndFrom);
        return Answer(dlg, 0);
      }
      return FALSE;
    }
  }
  return FALSE;
}

class Views : public testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_refuse = false;
    g_onChanged = nullptr;
    ASSERT_TRUE(PlatUserAddDialogTemplates(Module(), kViewsDialog)) << PlatUserTemplateError();
    dlg = CreateDialogParamW(Module(), MAKEINTRESOURCEW(400), nullptr, ViewsProc, 0);
    ASSERT_TRUE(dlg);
    ShowWindow(dlg, SW_SHOW);
    tree = GetDlgItem(dlg, kTree);
    trays = GetDlgItem(dlg, kTrays);
    plain = GetDlgItem(dlg, kPlain);
    opening = g_log;
    ASSERT_TRUE(ui.Pump());  // paints the dialog
    g_log.clear();
  }
  HTREEITEM TreeItem(const char* text) {
    std::vector<HTREEITEM> stack{reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0))};
    while (!stack.empty()) {
      HTREEITEM h = stack.back();
      stack.pop_back();
      if (!h) continue;
      if (TreeText(tree, h) == text) return h;
      stack.push_back(
          reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(h))));
      stack.push_back(
          reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(h))));
    }
    return nullptr;
  }
  std::string Caret() {
    return TreeText(tree, reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)));
  }
  ControlRow Row(int id) {
    for (const ControlRow& r : ui.Snapshot(dlg))
      if (r.id == id) return r;
    return ControlRow{};
  }
  // The item states of a list view, in item order.
  std::vector<UINT> States(HWND lv) {
    std::vector<UINT> out;
    int n = static_cast<int>(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
      out.push_back(
          static_cast<UINT>(SendMessageW(lv, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_SELECTED | LVIS_FOCUSED)));
    return out;
  }
  uiharness::Harness ui;
  HWND dlg = nullptr, tree = nullptr, trays = nullptr, plain = nullptr;
  Strings opening;  // what the dialog saw while it was made
};

const std::vector<ItemRow> kTreeItems = {
    {0, "Page 1001", 1001}, {1, "Paper size\357\274\2329", 2007}, {1, "Copies\357\274\2321", 2010},
    {0, "Page 1011", 1011}, {1, "Tray\357\274\2323", 2166},       {1, "none", 2170},
};
const std::vector<ItemRow> kTrayItems = {{0, "Tray 1", 2}, {0, "Tray 2", 3}, {0, "Tray 3", 4}};

TEST_F(Views, TheFixtureOpensFilledAndItsSnapshotHoldsTheItems) {
  // The owner-drawn list view asked its row height when it was made, before
  // the dialog's WM_INITDIALOG; the bound tray was selected as it went in.
  EXPECT_EQ(opening, (Strings{"measure 2166 type 102", "lv changing 1 0>2 data 3", "lv changed 1 0>2 data 3"}));
  std::vector<ControlRow> want = {
      {kTree, "SysTreeView32", true, true, "", -1, -1, kTreeItems},
      {kTrays, "SysListView32", true, true, "", -1, 1, kTrayItems},
      {kPlain, "SysListView32", true, true, "", -1, -1, {{0, "Copies", 7}, {0, "Paper", 8}}},
      {IDOK, "BUTTON", true, true, "OK", -1, -1},
  };
  EXPECT_EQ(ui.Snapshot(dlg), want);
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 6);
  // Filling again starts from nothing: no item is left twice.
  FillTree(tree);
  EXPECT_EQ(Row(kTree).items, kTreeItems);
  // Columns are as the page made them; sub-items read back per column.
  RECT rc{};
  GetClientRect(trays, &rc);
  for (int c = 0; c < 4; ++c)
    EXPECT_EQ(SendMessageW(trays, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0), (rc.right - rc.left) / 4);
  EXPECT_EQ(SendMessageW(trays, LVM_GETCOLUMNWIDTH, 4, 0), 0);
  WCHAR buf[16] = {};
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH;
  col.pszText = buf;
  col.cchTextMax = 16;
  ASSERT_TRUE(SendMessageW(trays, LVM_GETCOLUMNW, 2, reinterpret_cast<LPARAM>(&col)));
  EXPECT_EQ(std::u16string(buf), u"Orient");
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = 1;
  item.iSubItem = 1;
  item.pszText = buf;
  item.cchTextMax = 16;
  ASSERT_TRUE(SendMessageW(plain, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(std::u16string(buf), u"A4");
  item.iSubItem = 3;  // no such column: an empty text
  EXPECT_EQ(SendMessageW(plain, LVM_GETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&item)), 0);
  EXPECT_EQ(std::u16string(buf), u"");
}

TEST_F(Views, TreeItemsReadBackAndBadHandlesAreRefused) {
  HTREEITEM paper = TreeItem("Paper size\357\274\2329");
  ASSERT_TRUE(paper);
  // A short buffer gets the start of the text, always ended.
  WCHAR small[6];
  std::fill(std::begin(small), std::end(small), u'x');
  TVITEMW item{};
  item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
  item.hItem = paper;
  item.pszText = small;
  item.cchTextMax = 6;
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(std::u16string(small), u"Paper");
  EXPECT_EQ(item.lParam, 2007);
  EXPECT_EQ(item.cChildren, 0);
  // Navigation between relatives.
  HTREEITEM page =
      reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(paper)));
  EXPECT_EQ(TreeText(tree, page), "Page 1001");
  EXPECT_EQ(TreeText(tree, reinterpret_cast<HTREEITEM>(
                               SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(page)))),
            "Page 1011");
  EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PREVIOUS, reinterpret_cast<LPARAM>(page)), 0);
  // Inserting first, and after a sibling.
  InsertTree(tree, page, u"First", 1, TVI_FIRST);
  InsertTree(tree, page, u"After paper", 2, paper);
  EXPECT_EQ(TreeText(tree, reinterpret_cast<HTREEITEM>(
                               SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(page)))),
            "First");
  EXPECT_EQ(TreeText(tree, reinterpret_cast<HTREEITEM>(
                               SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(paper)))),
            "After paper");
  // Refused: a parent the tree does not hold, an insert-after that is not
  // a child of the parent, a deleted item, an item of another tree.
  HWND other = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD, 0, 0, 50, 50, dlg, nullptr, nullptr, nullptr);
  HTREEITEM foreign = InsertTree(other, TVI_ROOT, u"Elsewhere", 0);
  ASSERT_TRUE(foreign);
  HTREEITEM tray = TreeItem("Tray\357\274\2323");
  struct Case {
    const char* what;
    HTREEITEM parent, after;
  } refused[] = {
      {"foreign parent", foreign, TVI_LAST},
      {"made-up parent", reinterpret_cast<HTREEITEM>(uintptr_t{0x7777777}), TVI_LAST},
      {"after a non-sibling", page, tray},
  };
  for (const Case& c : refused) EXPECT_EQ(InsertTree(tree, c.parent, u"x", 0, c.after), nullptr) << c.what;
  ASSERT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(page)));
  EXPECT_FALSE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(page)));
  item.hItem = paper;  // went with its parent
  EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  item.hItem = foreign;
  EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_FALSE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(foreign)));
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(Row(kTree).items,
            (std::vector<ItemRow>{{0, "Page 1011", 1011}, {1, "Tray\357\274\2323", 2166}, {1, "none", 2170}}));
}

TEST_F(Views, TreeSelectionAsksAndTellsTheParentByProgramMouseAndKeys) {
  // The program selects a hidden item: its parent opens.
  ASSERT_TRUE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(TreeItem("none"))));
  EXPECT_EQ(g_log, (Strings{"tv changing ->none by program", "tv changed ->none by program"}));
  EXPECT_EQ(Row(kTree).selection, 5);
  // Refused: the selection stays.
  g_log.clear();
  g_refuse = true;
  EXPECT_FALSE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(TreeItem("Page 1001"))));
  EXPECT_EQ(g_log, (Strings{"tv changing none>Page 1001 by program"}));
  EXPECT_EQ(Caret(), "none");
  g_refuse = false;
  // Rows shown now: Page 1001, Page 1011, Tray, none. A click on the
  // second row's text selects it by mouse; the arrow keys walk the rows.
  struct Step {
    const char* what;
    int row;  // -1: a key instead
    int key;
    Strings log;
    std::string caret;
  } steps[] = {
      {"click Page 1011",
       1,
       0,
       {"tv changing none>Page 1011 by mouse", "tv changed none>Page 1011 by mouse"},
       "Page 1011"},
      {"up",
       -1,
       VK_UP,
       {"tv changing Page 1011>Page 1001 by keys", "tv changed Page 1011>Page 1001 by keys"},
       "Page 1001"},
      {"right opens", -1, VK_RIGHT, {}, "Page 1001"},
      {"right again goes in",
       -1,
       VK_RIGHT,
       {"tv changing Page 1001>Paper size\357\274\2329 by keys",
        "tv changed Page 1001>Paper size\357\274\2329 by keys"},
       "Paper size\357\274\2329"},
      {"left goes out",
       -1,
       VK_LEFT,
       {"tv changing Paper size\357\274\2329>Page 1001 by keys",
        "tv changed Paper size\357\274\2329>Page 1001 by keys"},
       "Page 1001"},
      {"end", -1, VK_END, {"tv changing Page 1001>none by keys", "tv changed Page 1001>none by keys"}, "none"},
      {"down at the end", -1, VK_DOWN, {}, "none"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    g_log.clear();
    if (s.row >= 0) ASSERT_TRUE(ui.ClickRow(dlg, kTree, s.row));
    else ASSERT_TRUE(ui.Key(s.key));
    EXPECT_EQ(g_log, s.log);
    EXPECT_EQ(Caret(), s.caret);
  }
  // Collapsing the parent of the selection by its button selects the parent.
  HTREEITEM page = TreeItem("Page 1011");
  RECT r{};
  std::memcpy(&r, &page, sizeof page);
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
  g_log.clear();
  ASSERT_TRUE(ui.ClickAt(dlg, kTree, static_cast<int>(r.left) - 10, static_cast<int>((r.top + r.bottom) / 2)));
  EXPECT_EQ(g_log, (Strings{"tv changing none>Page 1011 by mouse", "tv changed none>Page 1011 by mouse"}));
  TVITEMW item{};
  item.mask = TVIF_STATE;
  item.hItem = page;
  item.stateMask = TVIS_EXPANDED | TVIS_SELECTED;
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(item.state, static_cast<UINT>(TVIS_SELECTED));
  // The harness selects by text and by item data, opening what it must.
  g_log.clear();
  ASSERT_TRUE(ui.Select(dlg, kTree, u"Tray\uFF1A3"));
  EXPECT_EQ(Caret(), "Tray\357\274\2323");
  ASSERT_TRUE(ui.SelectData(dlg, kTree, 2010));
  EXPECT_EQ(Caret(), "Copies\357\274\2321");
  EXPECT_EQ(Row(kTree).selection, 2);
  EXPECT_FALSE(ui.Select(dlg, kTree, u"Tray"));  // texts match whole
  EXPECT_FALSE(ui.SelectData(dlg, kTree, 9999));
}

TEST_F(Views, DeletingTheSelectedTreeItemLeavesNoSelectionAndTellsTheParent) {
  ASSERT_TRUE(ui.Select(dlg, kTree, u"Copies\uFF1A1"));
  g_log.clear();
  // Deleting all, as the fill does; the parent is told the selection went.
  FillTree(tree);
  EXPECT_EQ(g_log, (Strings{"tv changed (gone)>- by program"}));
  EXPECT_EQ(Row(kTree).selection, -1);
  // A parent that deletes the tree's items while told of a selection
  // change meets no stale item.
  g_onChanged = [](HWND t) { SendMessageW(t, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)); };
  g_log.clear();
  ASSERT_TRUE(ui.Select(dlg, kTree, u"none"));
  EXPECT_EQ(g_log,
            (Strings{"tv changing ->none by mouse", "tv changed ->none by mouse", "tv changed (gone)>- by program"}));
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_FALSE(ui.ClickRow(dlg, kTree, 0));
  // And one that destroys the tree.
  FillTree(tree);
  g_onChanged = [](HWND t) { DestroyWindow(t); };
  ASSERT_TRUE(ui.Select(dlg, kTree, u"Page 1001"));
  EXPECT_FALSE(IsWindow(tree));
}

TEST_F(Views, ListViewStatesAskAndTellTheParentInOrder) {
  g_log.clear();
  struct Step {
    const char* what;
    int item;
    UINT state, mask;
    BOOL result;
    Strings log;
    std::vector<UINT> states;
  } steps[] = {
      // Single selection: the selection leaves tray 3 before it reaches tray 1.
      {"select tray 1",
       0,
       LVIS_SELECTED,
       LVIS_SELECTED,
       TRUE,
       {"lv changing 1 2>0 data 3", "lv changed 1 2>0 data 3", "lv changing 0 0>2 data 2", "lv changed 0 0>2 data 2"},
       {2, 0, 0}},
      {"the same again", 0, LVIS_SELECTED, LVIS_SELECTED, TRUE, {}, {2, 0, 0}},
      {"focus tray 3",
       2,
       LVIS_FOCUSED,
       LVIS_FOCUSED,
       TRUE,
       {"lv changing 2 0>1 data 4", "lv changed 2 0>1 data 4"},
       {2, 0, 1}},
      {"focus moves to tray 2",
       1,
       LVIS_FOCUSED,
       LVIS_FOCUSED,
       TRUE,
       {"lv changing 2 1>0 data 4", "lv changed 2 1>0 data 4", "lv changing 1 0>1 data 3", "lv changed 1 0>1 data 3"},
       {2, 1, 0}},
      {"deselect all", -1, 0, LVIS_SELECTED, TRUE, {"lv changing 0 2>0 data 2", "lv changed 0 2>0 data 2"}, {0, 1, 0}},
      {"no such item", 7, LVIS_SELECTED, LVIS_SELECTED, FALSE, {}, {0, 1, 0}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    g_log.clear();
    LVITEMW item{};
    item.state = s.state;
    item.stateMask = s.mask;
    EXPECT_EQ(SendMessageW(trays, LVM_SETITEMSTATE, static_cast<WPARAM>(s.item), reinterpret_cast<LPARAM>(&item)),
              s.result);
    EXPECT_EQ(g_log, s.log);
    EXPECT_EQ(States(trays), s.states);
  }
  // A refused change keeps the state.
  g_log.clear();
  g_refuse = true;
  LVITEMW item{};
  item.mask = LVIF_STATE;
  item.iItem = 2;
  item.state = item.stateMask = LVIS_SELECTED;
  EXPECT_FALSE(SendMessageW(trays, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(g_log, (Strings{"lv changing 2 0>2 data 4"}));
  EXPECT_EQ(SendMessageW(trays, LVM_GETSELECTEDCOUNT, 0, 0), 0);
  g_refuse = false;
  // Searching by data and text, and walking by state.
  SendMessageW(trays, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(SendMessageW(trays, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
  EXPECT_EQ(SendMessageW(trays, LVM_GETNEXTITEM, 2, LVNI_SELECTED), -1);
  EXPECT_EQ(SendMessageW(trays, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 1);
  struct Find {
    UINT flags;
    const char16_t* text;
    LPARAM data;
    int start;
    LRESULT want;
  } finds[] = {
      {LVFI_PARAM, nullptr, 3, -1, 1},
      {LVFI_PARAM, nullptr, 9, -1, -1},
      {LVFI_STRING, u"tray 3", 0, -1, 2},
      {LVFI_STRING, u"Tray", 0, -1, -1},
      {LVFI_PARTIAL, u"Tray", 0, 0, 1},
      {LVFI_PARTIAL, u"Tray", 0, 2, -1},
      {LVFI_PARTIAL | LVFI_WRAP, u"Tray", 0, 2, 0},
      {LVFI_STRING, nullptr, 0, -1, -1},
  };
  for (const Find& f : finds) {
    LVFINDINFOW info{};
    info.flags = f.flags;
    info.psz = f.text;
    info.lParam = f.data;
    EXPECT_EQ(SendMessageW(trays, LVM_FINDITEMW, static_cast<WPARAM>(f.start), reinterpret_cast<LPARAM>(&info)), f.want)
        << f.flags << " from " << f.start;
  }
  // Deleting all leaves nothing to find and tells nobody.
  g_log.clear();
  ASSERT_TRUE(SendMessageW(trays, LVM_DELETEALLITEMS, 0, 0));
  EXPECT_EQ(SendMessageW(trays, LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(trays, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_ALL), -1);
  EXPECT_EQ(g_log, Strings{});
  // Insertion refuses a sub-item or a negative place, and appends past the end.
  LVITEMW bad{};
  bad.iSubItem = 1;
  EXPECT_EQ(SendMessageW(trays, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&bad)), -1);
  EXPECT_EQ(InsertRow(trays, -1, u"x", 0), -1);
  EXPECT_EQ(InsertRow(trays, 0, u"B", 1), 0);
  EXPECT_EQ(InsertRow(trays, 9, u"C", 2), 1);
  EXPECT_EQ(InsertRow(trays, 0, u"A", 0), 0);
  EXPECT_EQ(Row(kTrays).items, (std::vector<ItemRow>{{0, "A", 0}, {0, "B", 1}, {0, "C", 2}}));
}

TEST_F(Views, AUserSelectsRowsByClickKeysTextAndData) {
  struct Step {
    const char* what;
    enum { kClick, kKey, kText, kData, kEmpty } how;
    int arg;
    int selection;
    Strings log;
  } steps[] = {
      {"click tray 1",
       Step::kClick,
       0,
       0,
       {"lv changing 1 2>0 data 3", "lv changed 1 2>0 data 3", "lv changing 0 0>3 data 2", "lv changed 0 0>3 data 2"}},
      {"down",
       Step::kKey,
       VK_DOWN,
       1,
       {"lv changing 0 3>0 data 2", "lv changed 0 3>0 data 2", "lv changing 1 0>3 data 3", "lv changed 1 0>3 data 3"}},
      {"down again",
       Step::kKey,
       VK_END,
       2,
       {"lv changing 1 3>0 data 3", "lv changed 1 3>0 data 3", "lv changing 2 0>3 data 4", "lv changed 2 0>3 data 4"}},
      {"down at the end", Step::kKey, VK_DOWN, 2, {}},
      {"click below the rows", Step::kEmpty, 0, -1, {"lv changing 2 3>1 data 4", "lv changed 2 3>1 data 4"}},
      {"by text",
       Step::kText,
       0,
       1,
       {"lv changing 2 1>0 data 4", "lv changed 2 1>0 data 4", "lv changing 1 0>3 data 3", "lv changed 1 0>3 data 3"}},
      {"by data",
       Step::kData,
       2,
       0,
       {"lv changing 1 3>0 data 3", "lv changed 1 3>0 data 3", "lv changing 0 0>3 data 2", "lv changed 0 0>3 data 2"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    g_log.clear();
    switch (s.how) {
      case Step::kClick: ASSERT_TRUE(ui.ClickRow(dlg, kTrays, s.arg)); break;
      case Step::kKey: ASSERT_TRUE(ui.Key(s.arg)); break;
      case Step::kText: ASSERT_TRUE(ui.Select(dlg, kTrays, u"Tray 2")); break;
      case Step::kData: ASSERT_TRUE(ui.SelectData(dlg, kTrays, s.arg)); break;
      case Step::kEmpty: {
        RECT rc{};
        GetClientRect(trays, &rc);
        ASSERT_TRUE(ui.ClickAt(dlg, kTrays, 10, static_cast<int>(rc.bottom) - 3));
        break;
      }
    }
    Strings changes;  // the draws in between are another test's
    for (const std::string& l : g_log)
      if (l.rfind("lv ", 0) == 0) changes.push_back(l);
    EXPECT_EQ(changes, s.log);
    EXPECT_EQ(Row(kTrays).selection, s.selection);
  }
  EXPECT_EQ(GetFocus(), trays);
  EXPECT_FALSE(ui.Select(dlg, kTrays, u"Tray 9"));
  EXPECT_FALSE(ui.SelectData(dlg, kTrays, 99));
  EXPECT_FALSE(ui.ClickRow(dlg, kTrays, 3));
  // A parent that empties the list while told of the change.
  g_onChanged = [](HWND lv) { SendMessageW(lv, LVM_DELETEALLITEMS, 0, 0); };
  ASSERT_TRUE(ui.ClickRow(dlg, kTrays, 2));
  EXPECT_EQ(SendMessageW(trays, LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(Row(kTrays).selection, -1);
}

TEST_F(Views, LongListsScrollToTheRowAUserReaches) {
  SendMessageW(plain, LVM_DELETEALLITEMS, 0, 0);
  for (int i = 0; i < 30; ++i)
    InsertRow(plain, i, (u"Row " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26))).c_str(), i);
  int page = static_cast<int>(SendMessageW(plain, LVM_GETCOUNTPERPAGE, 0, 0));
  ASSERT_GT(page, 0);
  ASSERT_LT(page, 30);
  EXPECT_EQ(SendMessageW(plain, LVM_GETTOPINDEX, 0, 0), 0);
  EXPECT_FALSE(ui.ClickRow(dlg, kPlain, page));  // below the view
  ASSERT_TRUE(ui.ClickRow(dlg, kPlain, 0));
  ASSERT_TRUE(ui.Key(VK_END));
  EXPECT_EQ(SendMessageW(plain, LVM_GETTOPINDEX, 0, 0), 30 - page);
  EXPECT_FALSE(ui.ClickRow(dlg, kPlain, 0));  // above the view
  ASSERT_TRUE(ui.ClickRow(dlg, kPlain, 29 - 1));
  EXPECT_EQ(Row(kPlain).selection, 28);
  ASSERT_TRUE(SendMessageW(plain, LVM_ENSUREVISIBLE, 3, FALSE));
  EXPECT_EQ(SendMessageW(plain, LVM_GETTOPINDEX, 0, 0), 3);
  // The top index is a row number: inserting above it keeps it, and
  // deleting down to it leaves the last row in view.
  InsertRow(plain, 0, u"New", 99);
  EXPECT_EQ(SendMessageW(plain, LVM_GETTOPINDEX, 0, 0), 3);
  for (int i = 30; i >= 2; --i) SendMessageW(plain, LVM_DELETEITEM, static_cast<WPARAM>(i), 0);
  EXPECT_EQ(SendMessageW(plain, LVM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(plain, LVM_GETTOPINDEX, 0, 0), 1);
  EXPECT_FALSE(SendMessageW(plain, LVM_DELETEITEM, 2, 0));
  ASSERT_TRUE(ui.Key(VK_HOME));
  EXPECT_EQ(SendMessageW(plain, LVM_GETTOPINDEX, 0, 0), 0);
  EXPECT_EQ(Row(kPlain).selection, 0);
  EXPECT_EQ(Row(kPlain).items, (std::vector<ItemRow>{{0, "New", 99}, {0, "Row A", 0}}));
}

TEST_F(Views, ALongTreeScrollsToTheSelectionAndToAFirstVisibleItem) {
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  std::vector<HTREEITEM> items;
  for (int i = 0; i < 20; ++i)
    items.push_back(
        InsertTree(tree, TVI_ROOT, (u"Item " + std::u16string(1, static_cast<char16_t>(u'A' + i))).c_str(), i));
  int page = static_cast<int>(SendMessageW(tree, TVM_GETVISIBLECOUNT, 0, 0));
  ASSERT_GT(page, 0);
  ASSERT_LT(page, 20);
  auto first = [&] { return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)); };
  EXPECT_EQ(first(), items[0]);
  EXPECT_FALSE(ui.ClickRow(dlg, kTree, page));  // below the view
  ASSERT_TRUE(ui.ClickRow(dlg, kTree, 1));
  ASSERT_TRUE(ui.Key(VK_END));
  EXPECT_EQ(Caret(), "Item T");
  EXPECT_EQ(first(), items[static_cast<size_t>(20 - page)]);
  RECT r{};
  std::memcpy(&r, &items[0], sizeof(HTREEITEM));
  EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));  // scrolled away
  ASSERT_TRUE(SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(items[2])));
  EXPECT_EQ(first(), items[2]);
  EXPECT_EQ(Caret(), "Item T");  // scrolling selects nothing
  ASSERT_TRUE(ui.Key(VK_HOME));
  EXPECT_EQ(first(), items[0]);
  EXPECT_EQ(Row(kTree).selection, 0);
}

// The picture's pixels (the dialog's client area from its window origin)
// and a control's rectangle in them.
class ViewPictures : public Views {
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
  RECT ItemRect(HWND lv, int i, int code) {
    RECT r{};
    r.left = code;
    EXPECT_TRUE(SendMessageW(lv, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)));
    return InPicture(lv, r);
  }
  // The share of a rectangle's pixels that have the colour, in percent.
  int Share(const std::vector<DWORD>& px, RECT r, COLORREF colour) {
    DWORD want = (colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    int n = 0, all = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x, ++all)
        n += px[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] == want;
    return all ? n * 100 / all : 0;
  }
  int width = 0;
};

TEST_F(ViewPictures, TheOwnerDrawnSelectedRowIsHighlightedAndFollowsAClick) {
  g_log.clear();
  auto before = Picture();
  // Each row is drawn by the dialog, as wide as the four columns, with the
  // height it answered; the selected one is told so.
  EXPECT_EQ(g_log, (Strings{"draw 0 state 0 data 2", "draw 1 state 1 data 3", "draw 2 state 0 data 4"}));
  RECT row1 = ItemRect(trays, 1, LVIR_BOUNDS);
  EXPECT_EQ(row1.bottom - row1.top, kRowHeight);
  EXPECT_EQ(row1.right - row1.left, 4 * SendMessageW(trays, LVM_GETCOLUMNWIDTH, 0, 0));
  EXPECT_GT(Share(before, row1, GetSysColor(COLOR_HIGHLIGHT)), 60);  // the rest is its text
  EXPECT_EQ(Share(before, ItemRect(trays, 0, LVIR_BOUNDS), GetSysColor(COLOR_HIGHLIGHT)), 0);
  ASSERT_TRUE(ui.ClickRow(dlg, kTrays, 0));
  auto after = Picture();
  EXPECT_GT(Share(after, ItemRect(trays, 0, LVIR_BOUNDS), GetSysColor(COLOR_HIGHLIGHT)), 60);
  EXPECT_EQ(Share(after, row1, GetSysColor(COLOR_HIGHLIGHT)), 0);
  EXPECT_GT(Share(after, row1, GetSysColor(COLOR_WINDOW)), 60);
  // The rows never paint over the header: its first column keeps its face.
  RECT header = InPicture(trays, RECT{3, 3, 6, 12});
  EXPECT_EQ(Share(after, header, GetSysColor(COLOR_BTNFACE)), 100);
  // A disabled list view is drawn disabled by its parent.
  EnableWindow(trays, FALSE);
  g_log.clear();
  auto disabled = Picture();
  EXPECT_EQ(g_log, (Strings{"draw 0 state 5 data 2", "draw 1 state 4 data 3", "draw 2 state 4 data 4"}));
  EXPECT_GT(Share(disabled, ItemRect(trays, 0, LVIR_BOUNDS), GetSysColor(COLOR_BTNFACE)), 60);
}

TEST_F(ViewPictures, BuiltInRowsAndTreeItemsShowTheSelection) {
  auto before = Picture();
  ASSERT_TRUE(ui.ClickRow(dlg, kPlain, 1));  // the list view has the focus
  auto after = Picture();
  RECT label = ItemRect(plain, 1, LVIR_LABEL);
  EXPECT_EQ(Share(before, label, GetSysColor(COLOR_HIGHLIGHT)), 0);
  EXPECT_GT(Share(after, label, GetSysColor(COLOR_HIGHLIGHT)), 60);
  // Without full-row selection, only the first column is lit.
  RECT bounds = ItemRect(plain, 1, LVIR_BOUNDS);
  RECT second{label.right, bounds.top, bounds.right, bounds.bottom};
  EXPECT_EQ(Share(after, second, GetSysColor(COLOR_HIGHLIGHT)), 0);
  SendMessageW(plain, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  EXPECT_GT(Share(Picture(), second, GetSysColor(COLOR_HIGHLIGHT)), 60);
  // A tree item selected while the tree has no focus shows in the face
  // colour (TVS_SHOWSELALWAYS); with the focus, highlighted.
  ASSERT_TRUE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(TreeItem("Page 1011"))));
  HTREEITEM page = TreeItem("Page 1011");
  RECT r{};
  std::memcpy(&r, &page, sizeof page);
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
  RECT text = InPicture(tree, r);
  EXPECT_GT(Share(Picture(), text, GetSysColor(COLOR_BTNFACE)), 50);
  SetFocus(tree);
  EXPECT_GT(Share(Picture(), text, GetSysColor(COLOR_HIGHLIGHT)), 50);
  // The same state gives the same picture.
  auto a = Picture(), b = Picture();
  EXPECT_TRUE(a == b);
}

}  // namespace
