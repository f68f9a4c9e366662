// The simple control classes on pages of the built-in model: check boxes and
// radio buttons show and change their items, static texts show their
// option's text with the value, push buttons take their captions and run
// their feature's rules, a tab control shows one group of controls, the
// tree view lists the settings. The model's pages have no static text bound
// to a value, no two-line button, tab control or tree view, and no button
// in the caption table: those controls are made on a real page, bound to
// the model's own features, and say so where they are made.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pages/page_fixture.h"
#include "pages/pages.h"
#include "plat/loader.h"
#include "plat/plat.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "support/test_root.h"
#include "ui/res_fixture.h"
#include "ui/ui_entry.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/prsht.h"
#include "win/winspool.h"

namespace {

using uiharness::Utf8;

class ControlClassTest : public PageTest {
 protected:
  ControlClassTest() : PageTest(u"Control Class Printer") {}
  // A control the model's pages do not have, made on a real page: its
  // window of the given window class and a record of the class number,
  // initialised as the page initialises its own. The window goes before
  // the record does.
  struct Extra {
    ControlRecord rec{};
    ~Extra() {
      if (rec.window) DestroyWindow(rec.window);
    }
  };
  std::unique_ptr<Extra> Make(PageRecord* page, const WCHAR* windowClass, WORD id, WORD classId, const WCHAR* text,
                              const ControlRecord* like = nullptr) {
    auto e = std::make_unique<Extra>();
    if (like) e->rec = *like;
    e->rec.controlId = id;
    e->rec.altId = id;
    e->rec.classId = classId;
    e->rec.prevWndProc = 0;
    e->rec.window = CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE, 4, 4, 200, 60, page->window,
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    EXPECT_NE(e->rec.window, nullptr);
    return e;
  }
  std::u16string Text(HWND w) {
    WCHAR buf[1025] = {};
    GetWindowTextW(w, buf, 1025);
    return buf;
  }
  static bool Shown(HWND w) { return (GetWindowLongPtrW(w, GWL_STYLE) & WS_VISIBLE) != 0; }
  // The language library's strings with some texts replaced or added (the
  // model's library has no texts for the values a static text would show,
  // and none with a format specifier).
  void ReplaceStrings(const std::vector<std::pair<int, std::string>>& texts) {
    const std::string built = zematest::ReadText(zematest::LibDir() + "/ZEMAUIUS.strings");
    std::string out;
    size_t at = 0;
    while (at < built.size()) {
      size_t end = built.find('\n', at);
      if (end == std::string::npos) end = built.size();
      std::string line = built.substr(at, end - at);
      bool replaced = false;
      for (const auto& [id, text] : texts) replaced = replaced || line.rfind(std::to_string(id) + "\t", 0) == 0;
      if (!replaced) out += line + "\n";
      at = end + 1;
    }
    for (const auto& [id, text] : texts) out += std::to_string(id) + "\t" + text + "\n";
    ASSERT_TRUE(InstallStringsLibrary("ZEMAUIUS", out));
    UseLanguage(1);
  }
};

WPARAM Clicked(WORD id) { return MAKEWPARAM(id, BN_CLICKED); }

// A check box's show and notify against its item: the notification applies
// the other value only when the button and the value disagree; activation
// always toggles.
TEST_F(ControlClassTest, CheckBoxFollowsItsTruthTable) {
  HWND hwnd = Open(1003);
  ASSERT_NE(hwnd, nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1003);
  ControlRecord* cover = CtxFindControlById(ctx_, page, 5004);  // zdmFuncSelectCover
  ASSERT_NE(cover, nullptr);
  ASSERT_NE(cover->item, nullptr);
  struct Case {
    LONG value;
    UINT button;
    int handled;
    LONG after;
  };
  const Case cases[] = {
      {0, BST_UNCHECKED, 0, 0},
      {0, BST_CHECKED, 1, 1},
      {1, BST_CHECKED, 0, 1},
      {1, BST_UNCHECKED, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << c.value << " button " << c.button);
    ItemSetById(ctx_, ItemId::zdmFuncSelectCover, c.value);
    CtlShowValue(ctx_, page, cover);
    EXPECT_EQ(SendMessageW(cover->window, BM_GETCHECK, 0, 0), c.value ? BST_CHECKED : BST_UNCHECKED);
    SendMessageW(cover->window, BM_SETCHECK, c.button, 0);
    EXPECT_EQ(CtlNotify(ctx_, page, cover, Clicked(5004), reinterpret_cast<LPARAM>(cover->window)), c.handled);
    EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdmFuncSelectCover), c.after);
    // Activation toggles whatever the button shows.
    EXPECT_EQ(CtlActivate(ctx_, page, cover, WM_LBUTTONUP, 0, 0), 1);
    EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdmFuncSelectCover), c.after ? 0 : 1);
  }
  // A user's click goes the same way: the item follows the box.
  ItemSetById(ctx_, ItemId::zdmFuncSelectCover, 0);
  PageRefresh(ctx_, page, 1);
  ASSERT_TRUE(ui_.Click(hwnd, 5004));
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdmFuncSelectCover), 1);
  EXPECT_EQ(SendMessageW(cover->window, BM_GETCHECK, 0, 0), BST_CHECKED);
  DestroyWindow(hwnd);
}

// The orientation buttons of the paper page stand for the values of their
// own ids: shown checked only for the group's value, applied when the
// button and the value disagree, re-checked when unchecked while current.
TEST_F(ControlClassTest, RadioButtonsFollowTheirTruthTable) {
  HWND hwnd = Open(1002);
  ASSERT_NE(hwnd, nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1002);
  ControlRecord* portrait = CtxFindControlById(ctx_, page, 2026);
  ControlRecord* landscape = CtxFindControlById(ctx_, page, 2027);
  ASSERT_NE(portrait, nullptr);
  ASSERT_NE(landscape, nullptr);
  struct Case {
    const char* name;
    LONG value;
    ControlRecord* button;
    UINT state;
    int handled;
    LONG after;
  };
  const Case cases[] = {
      {"other button checked", 2026, landscape, BST_CHECKED, 1, 2027},
      {"other button unchecked", 2026, landscape, BST_UNCHECKED, 0, 2026},
      {"current button unchecked is applied again", 2026, portrait, BST_UNCHECKED, 1, 2026},
      {"current button checked", 2026, portrait, BST_CHECKED, 0, 2026},
      {"landscape current, portrait checked", 2027, portrait, BST_CHECKED, 1, 2026},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemSetShownById(ctx_, ItemId::dmOrientation, c.value);
    CtlShowValue(ctx_, page, portrait);
    CtlShowValue(ctx_, page, landscape);
    EXPECT_EQ(SendMessageW(portrait->window, BM_GETCHECK, 0, 0), c.value == 2026 ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(landscape->window, BM_GETCHECK, 0, 0), c.value == 2027 ? BST_CHECKED : BST_UNCHECKED);
    SendMessageW(c.button->window, BM_SETCHECK, c.state, 0);
    EXPECT_EQ(CtlNotify(ctx_, page, c.button, Clicked(c.button->controlId), 0), c.handled);
    EXPECT_EQ(ItemGetShownById(ctx_, ItemId::dmOrientation), c.after);
  }
  // Set to the other button's id, a button is unchecked by the show, and a
  // click on it applies its own id.
  ItemSetShownById(ctx_, ItemId::dmOrientation, 2027);
  PageRefresh(ctx_, page, 1);
  EXPECT_EQ(SendMessageW(portrait->window, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  ASSERT_TRUE(ui_.Click(hwnd, 2026));
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::dmOrientation), 2026);
  EXPECT_EQ(SendMessageW(portrait->window, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(landscape->window, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // Activation selects the button's own value.
  EXPECT_EQ(CtlActivate(ctx_, page, landscape, WM_LBUTTONUP, 0, 0), 1);
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::dmOrientation), 2027);
  DestroyWindow(hwnd);
}

// The tray lock of the installed-options page has a rule node but no item
// (the module's page hook keeps the selected tray's lock bit): the class
// leaves it as the template and the user made it.
TEST_F(ControlClassTest, ACheckBoxWithoutAnItemIsLeftAlone) {
  HWND hwnd = Open(1011);
  ASSERT_NE(hwnd, nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1011);
  ControlRecord* lock = CtxFindControlById(ctx_, page, 2551);
  ASSERT_NE(lock, nullptr);
  ASSERT_EQ(lock->item, nullptr);
  ASSERT_NE(lock->uiRecord, 0u);
  for (UINT state : {BST_CHECKED, BST_UNCHECKED}) {
    SendMessageW(lock->window, BM_SETCHECK, state, 0);
    CtlShowValue(ctx_, page, lock);
    EXPECT_EQ(static_cast<UINT>(SendMessageW(lock->window, BM_GETCHECK, 0, 0)), state);
    EXPECT_EQ(CtlNotify(ctx_, page, lock, Clicked(2551), 0), 0);
    EXPECT_EQ(CtlActivate(ctx_, page, lock, WM_LBUTTONUP, 0, 0), 0);
  }
  DestroyWindow(hwnd);
}

// A static text bound to the cover type of the covers page (the model's
// pages have no static text showing a value): the last available option
// with a text gives the text, filled with the shown value; the covers
// switch off disables every option but the default.
TEST_F(ControlClassTest, StaticTextShowsTheLastAvailableOptionText) {
  constexpr int kFirst = 3332, kLast = 3335;  // the cover type's shown ids
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> texts;  // replaced texts of the library
    LONG coversOn;
    LONG shown;
    bool bound;               // the control has the feature's rule node
    std::string expected;     // "" = the template's text stays
  };
  const std::vector<std::pair<int, std::string>> four = {
      {3332, "First"}, {3333, "Second"}, {3334, "Third"}, {kLast, "Fourth"}};
  const Case cases[] = {
      {"the last option wins", four, 1, kFirst, true, "Fourth"},
      {"disabled options are passed over", four, 0, kFirst, true, "First"},
      {"an option without a text is passed over", {{3332, "First"}, {3333, "Second"}}, 1, kFirst, true, "Second"},
      {"%d gets the shown value", {{3333, "Second"}, {kLast, "Cover %d"}}, 1, 3334, true, "Cover 3334"},
      {"a text without a specifier stays as it is", {{kLast, "Plain text"}}, 1, 3334, true, "Plain text"},
      {"a text specifier takes no number", {{kLast, "%s|%d|%n"}}, 1, 3333, true, "||"},
      {"no option with a text", {}, 1, kFirst, true, ""},
      {"no rule node", four, 1, kFirst, false, ""},
  };
  HWND hwnd = Open(1030);
  ASSERT_NE(hwnd, nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1030);
  // The covers page's own control of the feature gives the binding.
  const ControlRecord* like = nullptr;
  for (int i = 0; i < page->controlCount; ++i) {
    if (page->controls[i].item && page->controls[i].item->id == ItemId::zdmCoverType) like = &page->controls[i];
  }
  ASSERT_NE(like, nullptr);
  ASSERT_NE(like->uiRecord, 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's texts stand in for the library's own texts of the four
    // options; an option the case gives no text has none.
    std::vector<std::pair<int, std::string>> texts = {{kFirst, ""}, {3333, ""}, {3334, ""}, {kLast, ""}};
    for (const auto& [id, text] : c.texts) {
      for (auto& t : texts) {
        if (t.first == id) t.second = text;
      }
    }
    ReplaceStrings(texts);
    ItemSetById(ctx_, ItemId::zdmFuncSelectCover, c.coversOn);
    ItemSetShownById(ctx_, ItemId::zdmCoverType, c.shown);
    // Every static class number shows the same way.
    for (WORD cls : {1, 4, 5, 6, 44, 45, 46, 64, 65, 83, 101, 102}) {
      SCOPED_TRACE(cls);
      auto e = Make(page, u"STATIC", 2990, cls, u"Template", like);
      if (!c.bound) e->rec.uiRecord = 0;
      CtlInit(ctx_, page, &e->rec);
      CtlShowValue(ctx_, page, &e->rec);
      const std::string text = Utf8(Text(e->rec.window));
      EXPECT_EQ(text, c.expected.empty() ? "Template" : c.expected);
    }
  }
  DestroyWindow(hwnd);
}

// A format of the library as long as the scratch text fills it and stops:
// the shown value is cut, nothing runs over.
TEST_F(ControlClassTest, StaticTextOfAFullLengthFormatIsCut) {
  HWND hwnd = Open(1030);
  ASSERT_NE(hwnd, nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1030);
  const ControlRecord* like = nullptr;
  for (int i = 0; i < page->controlCount; ++i) {
    if (page->controls[i].item && page->controls[i].item->id == ItemId::zdmCoverType) like = &page->controls[i];
  }
  ASSERT_NE(like, nullptr);
  ReplaceStrings({{3335, std::string(1020, 'x') + "%08d"}});
  ItemSetById(ctx_, ItemId::zdmFuncSelectCover, 1);
  ItemSetShownById(ctx_, ItemId::zdmCoverType, 3334);
  auto e = Make(page, u"STATIC", 2990, 1, u"Template", like);
  CtlInit(ctx_, page, &e->rec);
  CtlShowValue(ctx_, page, &e->rec);
  EXPECT_EQ(Utf8(Text(e->rec.window)), std::string(1020, 'x') + "0000");
  DestroyWindow(hwnd);
}

// Push buttons take the caption table's string for their id; a two-line
// button shows its title and text; the model's own buttons keep their
// template captions and run through the buttons' procedure.
TEST_F(ControlClassTest, PushButtonsTakeTheirCaptions) {
  HWND hwnd = Open(1002);
  ASSERT_NE(hwnd, nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1002);
  ControlRecord* custom = CtxFindControlById(ctx_, page, 2107);
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(Utf8(Text(custom->window)), "Custom size...");
  EXPECT_EQ(GetWindowLongPtrW(custom->window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(CtlFindClass(21)->wndProc));
  // Ids of the caption table on this page are the model's fixture buttons.
  const ButtonPairSubRecord pair{{9}, 2026, 2027, 1};
  const TabGroupSubRecord wrongKind{{6}, 0, nullptr};
  struct Case {
    const char* name;
    WORD id;
    WORD cls;
    const ControlSubRecord* sub;
    std::string expected;
  };
  ReplaceStrings({{13192, "Quality mode"}});
  const std::string caption13192 = "Quality mode";
  const Case cases[] = {
      {"caption table row", 2502, 21, nullptr, caption13192},
      {"caption table row of no caption keeps the template's text", 2002, 21, nullptr, "Template"},
      {"no caption row", 2991, 21, nullptr, "Template"},
      {"two-line title and text", 2992, 24, &pair, "Portrait Landscape"},
      {"two-line without its block", 2993, 24, nullptr, "Template"},
      {"two-line with a block of another kind", 2994, 24, &wrongKind, "Template"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = Make(page, u"BUTTON", c.id, c.cls, u"Template");
    e->rec.subRecord = c.sub;
    CtlInit(ctx_, page, &e->rec);
    EXPECT_EQ(Utf8(Text(e->rec.window)), c.expected);
  }
  DestroyWindow(hwnd);
}

// The chapter dialog's buttons are rows of the caption table whose strings
// the language library does not hold: they keep their template captions
// rather than turning blank.
TEST_F(ControlClassTest, ButtonsWhoseCaptionStringIsMissingKeepTheirText) {
  HWND hwnd = Open(1044);
  ASSERT_NE(hwnd, nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1044);
  for (auto [id, caption] : {std::pair<WORD, const char*>{2792, "Add"}, {2802, "Delete"}, {2803, "Delete all"}}) {
    SCOPED_TRACE(id);
    ControlRecord* button = CtxFindControlById(ctx_, page, id);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(Utf8(Text(button->window)), caption);
  }
  DestroyWindow(hwnd);
}

// The buttons' procedure answers nothing until the record is in the
// window's user data, then passes every message on.
TEST_F(ControlClassTest, ButtonProcedureWaitsForItsRecord) {
  HWND hwnd = Open(1002);
  ASSERT_NE(hwnd, nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1002);
  auto e = Make(page, u"BUTTON", 2995, 21, u"Twelve chars");
  const LONG_PTR own = GetWindowLongPtrW(e->rec.window, GWLP_WNDPROC);
  SetWindowLongPtrW(e->rec.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CtlFindClass(21)->wndProc));
  EXPECT_EQ(SendMessageW(e->rec.window, WM_GETTEXTLENGTH, 0, 0), 0);
  SetWindowLongPtrW(e->rec.window, GWLP_WNDPROC, own);
  CtlInit(ctx_, page, &e->rec);
  EXPECT_EQ(SendMessageW(e->rec.window, WM_GETTEXTLENGTH, 0, 0), 12);
  DestroyWindow(hwnd);
}

// A button bound to a feature runs its change action only when no alert
// of the feature is answered: duplex asked on an envelope raises one.
TEST_F(ControlClassTest, ButtonRunsItsActionWhenNoAlertIsAnswered) {
  HWND hwnd = Open(1004);
  ASSERT_NE(hwnd, nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1004);
  const ControlRecord* duplex = CtxFindControlById(ctx_, page, 2301);
  ASSERT_NE(duplex, nullptr);
  constexpr DWORD kRefreshAll = 0x10000000;  // what change action 2 asks for
  struct Case {
    const char* name;
    LONG paper;
    LONG duplexOn;
    bool bound;
    UINT boxes;
    bool actionRan;
  };
  const Case cases[] = {
      {"no alert fires", 9, 1, true, 0, true},
      {"the envelope alert is answered", 20, 1, true, 1, false},
      {"no rule node", 20, 1, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemSetShownById(ctx_, ItemId::dmPaperSize, c.paper);
    ItemSetById(ctx_, ItemId::zdmFuncSelectDuplex, c.duplexOn);
    CtxSetRefreshFlags(ctx_, 0);
    auto e = Make(page, u"BUTTON", 2996, 21, u"Apply", duplex);
    e->rec.item = nullptr;
    e->rec.changeAction = 2;
    if (!c.bound) e->rec.uiRecord = 0;
    CtlInit(ctx_, page, &e->rec);
    const UINT before = PlatUserMessageBoxCount();
    if (c.boxes) PlatUserExpectMessageBox(nullptr, IDCANCEL);
    EXPECT_EQ(CtlNotify(ctx_, page, &e->rec, Clicked(2996), 0), 1);
    EXPECT_EQ(PlatUserMessageBoxCount() - before, c.boxes);
    EXPECT_EQ((CtxGetRefreshFlags(ctx_) & kRefreshAll) != 0, c.actionRan);
  }
  DestroyWindow(hwnd);
}

// A tab control over the paper page's controls (the model's pages have
// none): one tab per group captioned from the library, only the current
// tab's group shown; a refill starts again; blocks with no tabs or a
// negative count touch nothing.
TEST_F(ControlClassTest, TabControlShowsTheCurrentGroup) {
  HWND hwnd = Open(1002);
  ASSERT_NE(hwnd, nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1002);
  const WORD paperIds[] = {2017, 2053};
  const WORD trayIds[] = {2007, 2064, 2105};
  const TabGroup groups[] = {{2026, 2, paperIds}, {2027, 3, trayIds}};
  const TabGroupSubRecord tabs{{6}, 2, groups};
  auto e = Make(page, WC_TABCONTROLW, 2990, 104, u"");
  e->rec.subRecord = &tabs;
  CtlInit(ctx_, page, &e->rec);
  ASSERT_EQ(SendMessageW(e->rec.window, TCM_GETITEMCOUNT, 0, 0), 2);
  for (int i = 0; i < 2; ++i) {
    WCHAR caption[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = caption;
    item.cchTextMax = 64;
    SendMessageW(e->rec.window, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(Utf8(caption), i == 0 ? "Portrait" : "Landscape");
  }
  auto expectGroup = [&](int shown) {
    for (int g = 0; g < 2; ++g) {
      for (int i = 0; i < groups[g].controlCount; ++i) {
        EXPECT_EQ(Shown(GetDlgItem(hwnd, groups[g].controlIds[i])), g == shown)
            << "group " << g << " control " << groups[g].controlIds[i];
      }
    }
    EXPECT_TRUE(Shown(GetDlgItem(hwnd, 2066))) << "in no group";
  };
  expectGroup(0);
  // The user picks the second tab: the control hears of it as WM_NOTIFY,
  // shows that group and lets the page have the message too.
  SendMessageW(e->rec.window, TCM_SETCURSEL, 1, 0);
  NMHDR change{e->rec.window, 2990, static_cast<UINT>(TCN_SELCHANGE)};
  EXPECT_EQ(CtlMessage(ctx_, page, &e->rec, WM_NOTIFY, 2990, reinterpret_cast<LPARAM>(&change)), 0);
  expectGroup(1);
  // Other notifications change nothing.
  NMHDR other{e->rec.window, 2990, static_cast<UINT>(TCN_SELCHANGING)};
  SendMessageW(e->rec.window, TCM_SETCURSEL, 0, 0);
  EXPECT_EQ(CtlMessage(ctx_, page, &e->rec, WM_NOTIFY, 2990, reinterpret_cast<LPARAM>(&other)), 0);
  expectGroup(1);
  // A refill does not add a second set of tabs and starts at the first.
  EXPECT_EQ(CtlRefill(ctx_, page, &e->rec), 1);
  EXPECT_EQ(SendMessageW(e->rec.window, TCM_GETITEMCOUNT, 0, 0), 2);
  expectGroup(0);

  // Blocks that hold nothing to show: no tab, and every control stays.
  const TabGroup broken[] = {{2026, -4, paperIds}, {2027, 3, nullptr}};
  const TabGroupSubRecord noTabs{{6}, -1, groups};
  const TabGroupSubRecord brokenGroups{{6}, 2, broken};
  const TabGroupSubRecord nullTabs{{6}, 2, nullptr};
  for (const TabGroupSubRecord* block : {&noTabs, &brokenGroups, &nullTabs}) {
    for (WORD id : {2017, 2053, 2007, 2064, 2105}) ShowWindow(GetDlgItem(hwnd, id), SW_SHOW);
    auto t = Make(page, WC_TABCONTROLW, 2991, 104, u"");
    t->rec.subRecord = block;
    CtlInit(ctx_, page, &t->rec);
    SendMessageW(t->rec.window, TCM_SETCURSEL, 1, 0);
    CtlMessage(ctx_, page, &t->rec, WM_NOTIFY, 2991, reinterpret_cast<LPARAM>(&change));
    EXPECT_EQ(SendMessageW(t->rec.window, TCM_GETITEMCOUNT, 0, 0), block == &brokenGroups ? 2 : 0);
    for (WORD id : {2017, 2053, 2007, 2064, 2105}) EXPECT_TRUE(Shown(GetDlgItem(hwnd, id))) << id;
  }
  DestroyWindow(hwnd);
}

// The class's own tree fill (the model's pages have no tree view): one root
// per page of the context by its name, under it each control's feature name
// with a full-width colon and the shown value, "none" for a key without a
// name; a refill replaces what was there.
TEST_F(ControlClassTest, TreeViewListsTheSettingsOfEveryPage) {
  HWND hwnd = Open(1002);
  ASSERT_NE(hwnd, nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1002);
  ItemSetShownById(ctx_, ItemId::dmPaperSize, 9);
  ItemSetShownById(ctx_, ItemId::dmOrientation, 2027);
  // One control of the context's own page copy gets a key that names
  // nothing: every key of the model's pages has a name.
  ControlRecord* source = CtxFindControlById(ctx_, page, 2007);
  const WORD key = source->featureKey;
  source->featureKey = 0xFFF0;
  auto e = Make(page, WC_TREEVIEWW, 2990, 105, u"");
  CtlInit(ctx_, page, &e->rec);
  source->featureKey = key;
  auto rowsOf = [&]() {
    for (const uiharness::ControlRow& row : ui_.Snapshot(hwnd)) {
      if (row.id == 2990) return row.items;
    }
    return std::vector<uiharness::ItemRow>{};
  };
  const std::vector<uiharness::ItemRow> rows = rowsOf();
  int roots = 0;
  size_t paperAt = rows.size();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].depth == 0) {
      ASSERT_LT(roots, ctx_->pages->count);
      EXPECT_EQ(rows[i].text, ctx_->pages->pages[roots].name);
      if (ctx_->pages->pages[roots].pageId == 1002) paperAt = i;
      ++roots;
    }
  }
  EXPECT_EQ(roots, ctx_->pages->count);
  ASSERT_LT(paperAt + 9, rows.size());
  const std::string colon = "\xEF\xBC\x9A";
  const std::vector<uiharness::ItemRow> paper(rows.begin() + static_cast<long>(paperAt) + 1,
                                              rows.begin() + static_cast<long>(paperAt) + 9);
  const std::vector<uiharness::ItemRow> expected = {
      {1, "ZPD_dmPaperSize" + colon + "9", 0},
      {1, "ZPD_zdmOutPaperSize" + colon + std::to_string(ItemGetShownById(ctx_, ItemId::zdmOutPaperSize)), 0},
      {1, "ZPD_dmOrientation" + colon + "2027", 0},
      {1, "ZPD_dmOrientation" + colon + "2027", 0},
      {1, "none", 0},
      {1, "ZPD_zdmMediaType" + colon + std::to_string(ItemGetShownById(ctx_, ItemId::zdmMediaType)), 0},
      {1, "ZPD_zdmMPInputTray" + colon + std::to_string(ItemGetShownById(ctx_, ItemId::zdmMPInputTray)), 0},
      {1, "ZPD_zdmOutputTrayID" + colon + std::to_string(ItemGetShownById(ctx_, ItemId::zdmOutputTrayID)), 0},
  };
  EXPECT_EQ(paper, expected);
  // A refill lists the same settings once, with the values of now.
  ItemSetShownById(ctx_, ItemId::dmOrientation, 2026);
  EXPECT_EQ(CtlRefill(ctx_, page, &e->rec), 1);
  const std::vector<uiharness::ItemRow> again = rowsOf();
  ASSERT_EQ(again.size(), rows.size());
  EXPECT_EQ(again[paperAt + 3].text, "ZPD_dmOrientation" + colon + "2026");
  EXPECT_EQ(again[paperAt + 5].text, "ZPD_dmDefaultSource" + colon +
                                         std::to_string(ItemGetShownById(ctx_, ItemId::dmDefaultSource)));
  EXPECT_EQ(CtlMessage(ctx_, page, &e->rec, WM_NOTIFY, 0, 0), 0);
  DestroyWindow(hwnd);
}

// A class number the table lacks leaves its control as the template made
// it; the page goes on.
TEST_F(ControlClassTest, AnUnknownClassLeavesTheControlInert) {
  HWND hwnd = Open(1002);
  ASSERT_NE(hwnd, nullptr);
  PageRecord* page = CtxFindPageById(ctx_, 1002);
  EXPECT_EQ(CtlFindClass(7), nullptr);
  auto e = Make(page, u"BUTTON", 2990, 7, u"Template", CtxFindControlById(ctx_, page, 2027));
  const LONG_PTR own = GetWindowLongPtrW(e->rec.window, GWLP_WNDPROC);
  CtlInit(ctx_, page, &e->rec);
  EXPECT_EQ(GetWindowLongPtrW(e->rec.window, GWLP_WNDPROC), own);
  CtlShowValue(ctx_, page, &e->rec);
  EXPECT_EQ(CtlNotify(ctx_, page, &e->rec, Clicked(2990), 0), 0);
  EXPECT_EQ(CtlActivate(ctx_, page, &e->rec, WM_LBUTTONUP, 0, 0), 0);
  EXPECT_EQ(CtlMessage(ctx_, page, &e->rec, WM_NOTIFY, 0, 0), 0);
  EXPECT_EQ(Utf8(Text(e->rec.window)), "Template");
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::dmOrientation), 2026);
  // The page's own controls still work.
  ASSERT_TRUE(ui_.Click(hwnd, 2027));
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::dmOrientation), 2027);
  DestroyWindow(hwnd);
}

// The document sheet opened by the print system's entry: the user ticks
// pages per sheet on the layout page and picks landscape on the paper page;
// OK writes both to the output devmode, and the sheet opened on it shows
// them again. The paper page's push button keeps its
// template caption and runs through the buttons' procedure.
TEST_F(ControlClassTest, SheetCheckAndRadioReachTheOutputDevmode) {
  constexpr DWORD kPromptMode = DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER;
  constexpr int kPaperTab = 1, kLayoutTab = 2;
  PlatSetLibraryPath(zematest::LibDir().c_str());
  LPWSTR name = const_cast<LPWSTR>(name_);
  std::vector<BYTE> in(kUiDevmodeBytes, 0), out(kUiDevmodeBytes, 0);
  auto* dmIn = reinterpret_cast<DEVMODEW*>(in.data());
  auto* dmOut = reinterpret_cast<DEVMODEW*>(out.data());
  ASSERT_EQ(DrvDocumentProperties(nullptr, printer_, name, dmIn, nullptr, DM_OUT_BUFFER), 1);
  ASSERT_EQ(dmIn->dmOrientation, DMORIENT_PORTRAIT);
  bool ran = false;
  ui_.OnModal([&](HWND sheet) {
    ran = true;
    ASSERT_TRUE(ui_.SelectTab(sheet, kLayoutTab));
    HWND layout = ui_.CurrentPage(sheet);
    ASSERT_TRUE(ui_.Click(layout, 2201));
    EXPECT_EQ(SendMessageW(ui_.Find(layout, 2201), BM_GETCHECK, 0, 0), BST_CHECKED);
    ASSERT_TRUE(ui_.SelectTab(sheet, kPaperTab));
    HWND paper = ui_.CurrentPage(sheet);
    ASSERT_TRUE(ui_.Click(paper, 2027));
    EXPECT_EQ(SendMessageW(ui_.Find(paper, 2026), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    HWND custom = ui_.Find(paper, 2107);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(Utf8(Text(custom)), "Custom size...");
    EXPECT_EQ(GetWindowLongPtrW(custom, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(CtlFindClass(21)->wndProc));
    ASSERT_TRUE(ui_.Click(sheet, IDOK));
  });
  EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, name, dmOut, dmIn, kPromptMode), 1);
  EXPECT_TRUE(ran);
  EXPECT_EQ(dmOut->dmOrientation, DMORIENT_LANDSCAPE);
  // The sheet opened on that devmode shows both again.
  std::vector<BYTE> again(kUiDevmodeBytes, 0);
  ran = false;
  ui_.OnModal([&](HWND sheet) {
    ran = true;
    ASSERT_TRUE(ui_.SelectTab(sheet, kLayoutTab));
    EXPECT_EQ(SendMessageW(ui_.Find(ui_.CurrentPage(sheet), 2201), BM_GETCHECK, 0, 0), BST_CHECKED);
    ASSERT_TRUE(ui_.SelectTab(sheet, kPaperTab));
    EXPECT_EQ(SendMessageW(ui_.Find(ui_.CurrentPage(sheet), 2027), BM_GETCHECK, 0, 0), BST_CHECKED);
    ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
  });
  EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, name, reinterpret_cast<DEVMODEW*>(again.data()), dmOut,
                                  kPromptMode),
            2);
  EXPECT_TRUE(ran);
  PlatSetLibraryPath(nullptr);
}

}  // namespace
