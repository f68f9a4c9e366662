// Value change and refresh on the document sheet of the built-in model,
// opened through the print system's entry point with a scripted user: the
// alert boxes and their answers, the box of a numeric edit shown after the
// edit, and what a refresh shows, enables and marks with an information
// button.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pages/pages.h"
#include "plat/loader.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "support/test_root.h"
#include "ui/res_fixture.h"
#include "ui/sheet_fixture.h"
#include "ui/ui_entry.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/winspool.h"

namespace {

constexpr DWORD kPromptMode = DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER;
constexpr int kPaperTab = 1;
constexpr int kLayoutTab = 2;
constexpr int kFinishingTab = 3;
constexpr WORD kPaperCombo = 2017;
constexpr WORD kDuplexCheck = 2301;
constexpr WORD kBindingCombo = 2302;
constexpr WORD kStapleCheck = 2303;
constexpr WORD kPunchCheck = 2305;
constexpr WORD kScaleWidthEdit = 2205;
constexpr WORD kLandscapeRadio = 2027;
constexpr LONG kEnvelope10 = 20;
constexpr LONG kPaperA4 = 9;

class SheetChangeTest : public SheetTest {
 protected:
  SheetChangeTest() : SheetTest(u"Sheet Change Printer") {}
  // Opens the document sheet on the tab, runs the script with the sheet's
  // own context and the page shown, and cancels the sheet.
  void InSheet(int tab, const std::function<void(DriverContext*, PageRecord*)>& script) {
    std::vector<BYTE> in(kUiDevmodeBytes, 0);
    std::vector<BYTE> out(kUiDevmodeBytes, 0);
    auto* dmIn = reinterpret_cast<DEVMODEW*>(in.data());
    auto* dmOut = reinterpret_cast<DEVMODEW*>(out.data());
    LPWSTR name = const_cast<LPWSTR>(name_);
    ASSERT_EQ(DrvDocumentProperties(nullptr, printer_, name, dmIn, nullptr, DM_OUT_BUFFER), 1);
    bool ran = false;
    ui_.OnModal([&](HWND sheet) {
      ran = true;
      ASSERT_TRUE(ui_.SelectTab(sheet, tab));
      HWND window = ui_.CurrentPage(sheet);
      ASSERT_NE(window, nullptr);
      auto* ctx = reinterpret_cast<DriverContext*>(GetWindowLongPtrW(window, DWLP_USER));
      ASSERT_NE(ctx, nullptr);
      PageRecord* page = CtxFindPageByHwnd(ctx, window);
      ASSERT_NE(page, nullptr);
      script(ctx, page);
      ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
    });
    EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, name, dmOut, dmIn, kPromptMode), 2);
    EXPECT_TRUE(ran);
  }
  PlatMessageBoxRecord LastBox() {
    PlatMessageBoxRecord box{};
    const UINT n = PlatUserMessageBoxCount();
    if (n > 0) PlatUserMessageBoxAt(n - 1, &box);
    return box;
  }
};

// The answer to each style of box of the data file's alerts: only OK of an
// OK/Cancel box and the OK of an information box keep a change. A question
// answered Yes, a Retry or an Abort all undo it, and the alert's action for
// the answer runs either way.
TEST_F(SheetChangeTest, EveryBoxStyleKeepsOrUndoesTheChange) {
  struct Case {
    const char* name;
    WORD controlId;
    int answer;
    UINT boxType;
    int refused;
    WORD item;
    DWORD itemAfter;
  };
  const Case cases[] = {
      {"staple question, Yes", kStapleCheck, IDYES, MB_YESNOCANCEL | MB_ICONQUESTION, 1,
       ItemId::zdmFuncSelectStaple, 0},
      {"staple question, No", kStapleCheck, IDNO, MB_YESNOCANCEL | MB_ICONQUESTION, 1,
       ItemId::zdmFuncSelectStaple, 0},
      {"punch information, Retry", kPunchCheck, IDRETRY, MB_ABORTRETRYIGNORE | MB_ICONINFORMATION, 1,
       ItemId::zdmFuncSelectPunch, 0},
      {"duplex warning, OK", kDuplexCheck, IDOK, MB_OKCANCEL | MB_ICONEXCLAMATION, 0,
       ItemId::zdmFuncSelectDuplex, 0},
      {"duplex warning, Cancel", kDuplexCheck, IDCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION, 1,
       ItemId::zdmFuncSelectDuplex, 0},
  };
  InSheet(kFinishingTab, [&](DriverContext* ctx, PageRecord* finishing) {
    ControlRecord* paper = CtxFindControlById(ctx, CtxFindPageById(ctx, 1002), kPaperCombo);
    ASSERT_NE(paper, nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ASSERT_EQ(PageApplyControlValue(ctx, finishing, paper, kPaperA4), 0);
      ItemSetById(ctx, ItemId::zdmFuncSelectStaple, 0);
      ItemSetById(ctx, ItemId::zdmFuncSelectPunch, 0);
      ItemSetById(ctx, ItemId::zdmFuncSelectDuplex, 0);
      ASSERT_EQ(PageApplyControlValue(ctx, finishing, paper, kEnvelope10), 0);
      ControlRecord* control = CtxFindControlById(ctx, finishing, c.controlId);
      ASSERT_NE(control, nullptr);
      const UINT before = PlatUserMessageBoxCount();
      PlatUserExpectMessageBox(nullptr, c.answer);
      EXPECT_EQ(PageApplyControlValue(ctx, finishing, control, 1), c.refused);
      ASSERT_EQ(PlatUserMessageBoxCount(), before + 1);
      const PlatMessageBoxRecord box = LastBox();
      EXPECT_TRUE(box.expected);
      EXPECT_EQ(box.type, c.boxType);
      EXPECT_EQ(box.owner, finishing->window);
      EXPECT_EQ(std::u16string(box.caption), std::u16string(name_)) << "the printer names the box";
      EXPECT_EQ(ItemGetById(ctx, c.item), c.itemAfter);
    }
  });
}

// The box of a firing alert and the conflict question of a page hook: the
// text of the alert's message, the printer as caption, a repaint of the
// page queued; no alert, no box and answer 0.
TEST_F(SheetChangeTest, ConflictBoxAndResolution) {
  InSheet(kFinishingTab, [&](DriverContext* ctx, PageRecord* finishing) {
    ControlRecord* duplex = CtxFindControlById(ctx, finishing, kDuplexCheck);
    ASSERT_NE(duplex, nullptr);
    struct Case {
      const char* name;
      DWORD paper;
      int answer;
      int expected;
      UINT boxes;
    };
    const Case cases[] = {
        {"plain paper: nothing to ask", DMPAPER_A4, IDOK, 0, 0},
        {"envelope: asked, Cancel", DMPAPER_ENV_10, IDCANCEL, IDCANCEL, 1},
        {"envelope: asked, OK", DMPAPER_ENV_10, IDOK, IDOK, 1},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ItemSetById(ctx, ItemId::dmPaperSize, c.paper);
      ItemSetById(ctx, ItemId::zdmFuncSelectDuplex, 1);
      const UINT before = PlatUserMessageBoxCount();
      if (c.boxes) PlatUserExpectMessageBox(nullptr, c.answer);
      MSG stale{};
      while (PeekMessageW(&stale, finishing->window, WM_PAINT, WM_PAINT, PM_REMOVE)) {
      }
      EXPECT_EQ(PageResolveConflict(ctx, finishing, duplex->uiRecord), c.expected);
      ASSERT_EQ(PlatUserMessageBoxCount(), before + c.boxes);
      if (c.boxes == 0) continue;
      const PlatMessageBoxRecord box = LastBox();
      EXPECT_EQ(box.type, static_cast<UINT>(MB_OKCANCEL | MB_ICONEXCLAMATION));
      EXPECT_NE(box.text[0], 0);
      EXPECT_EQ(std::u16string(box.caption), std::u16string(name_));
      MSG paint{};
      EXPECT_TRUE(PeekMessageW(&paint, finishing->window, WM_PAINT, WM_PAINT, PM_NOREMOVE))
          << "the page repaints once the box is closed";
    }
    EXPECT_EQ(PageResolveConflict(ctx, finishing, 0), 0);
    EXPECT_EQ(MsgShowConflict(ctx, 0, finishing->window), 0);
  });
}

// A numeric edit is still handling its own message when the alert fires:
// the box is posted and shown after it, and the typed value stays until the
// box is answered. OK on an OK/Cancel box keeps it; OK on a warning with OK
// only puts it back. The
// model's numeric edits have no alerts of their own, so the edit borrows
// the rule node of a feature that has them (duplex: OK/Cancel; the
// orientation: a warning on an envelope).
TEST_F(SheetChangeTest, ANumericEditShowsItsBoxAfterTheEdit) {
  InSheet(kLayoutTab, [&](DriverContext* ctx, PageRecord* layout) {
    ControlRecord* edit = CtxFindControlById(ctx, layout, kScaleWidthEdit);
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->classId, kCtlClassNumber);
    const DWORD duplexNode = CtxFindControlById(ctx, CtxFindPageById(ctx, 1004), kDuplexCheck)->uiRecord;
    const DWORD orientNode = CtxFindControlById(ctx, CtxFindPageById(ctx, 1002), kLandscapeRadio)->uiRecord;
    ASSERT_NE(duplexNode, 0u);
    ASSERT_NE(orientNode, 0u);
    struct Case {
      const char* name;
      DWORD node;
      DWORD orientation;
      LONG valueAfter;
      UINT boxType;
    };
    const Case cases[] = {
        {"OK/Cancel: the typed value stays", duplexNode, DMORIENT_PORTRAIT, 150, MB_OKCANCEL | MB_ICONEXCLAMATION},
        {"warning: undone by its OK", orientNode, DMORIENT_LANDSCAPE, 100, MB_OK | MB_ICONEXCLAMATION},
    };
    const DWORD own = edit->uiRecord;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      edit->uiRecord = 0;
      ASSERT_EQ(PageApplyControlValue(ctx, layout, edit, 100), 0);
      ItemSetById(ctx, ItemId::dmPaperSize, DMPAPER_ENV_10);
      ItemSetById(ctx, ItemId::zdmFuncSelectDuplex, 1);
      ItemSetById(ctx, ItemId::dmOrientation, c.orientation);
      edit->uiRecord = c.node;
      const UINT before = PlatUserMessageBoxCount();
      EXPECT_EQ(PageApplyControlValue(ctx, layout, edit, 150), 0);
      EXPECT_EQ(PlatUserMessageBoxCount(), before) << "no box while the edit works";
      EXPECT_EQ(ItemGetControlShown(ctx, edit), 150) << "the typed value waits for the answer";
      MSG posted{};
      ASSERT_TRUE(PeekMessageW(&posted, layout->window, kPageMsgConflictBox, kPageMsgConflictBox, PM_NOREMOVE));
      EXPECT_EQ(LOWORD(posted.wParam), kScaleWidthEdit);
      PlatUserExpectMessageBox(nullptr, IDOK);
      ui_.Pump();
      ASSERT_EQ(PlatUserMessageBoxCount(), before + 1) << "the box follows the edit";
      EXPECT_EQ(LastBox().type, c.boxType);
      EXPECT_EQ(ItemGetControlShown(ctx, edit), c.valueAfter);
    }
    edit->uiRecord = own;
  });
}

// The information button of a locked control: it appears left of the
// control and right after it in the window order, goes when the lock goes,
// and is not shown where nobody may change the settings (items 707, 711 and
// 706); the control keeps its texts for a later sheet on the same context.
// The binding combo is locked by the model's duplex lock; it is given a
// text and lock item of its own here, to show that they survive.
TEST_F(SheetChangeTest, ALockedControlGetsItsInformationButton) {
  struct Case {
    const char* name;
    DWORD lock;
    DWORD osKind;
    bool button;
  };
  const Case cases[] = {
      {"unlocked", 0, 0, false},
      {"locked", 1, 0, true},
      {"locked, buttons suppressed", 1, 2, false},
      {"locked again: the texts survived", 1, 0, true},
      {"unlocked again: the button goes", 0, 0, false},
  };
  InSheet(kFinishingTab, [&](DriverContext* ctx, PageRecord* finishing) {
    ControlRecord* binding = CtxFindControlById(ctx, finishing, kBindingCombo);
    ASSERT_NE(binding, nullptr);
    ASSERT_NE(binding->window, nullptr);
    const ControlRecord saved = *binding;
    binding->lockInfoStringId = 1;
    binding->lockItemId = ItemId::zdmLock000InfoBitDuplex;
    const DWORD callSrc = ItemGetById(ctx, ItemId::zdmCallSrc);
    const DWORD noPermission = ItemGetById(ctx, ItemId::zdmNoPermission);
    const DWORD osKind = ItemGetById(ctx, ItemId::zdmOSKind);
    ItemSetById(ctx, ItemId::dmPaperSize, DMPAPER_A4);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ItemSetById(ctx, ItemId::zdmLock000InfoBitDuplex, c.lock);
      ItemSetById(ctx, ItemId::zdmOSKind, c.osKind ? c.osKind : osKind);
      ItemSetById(ctx, ItemId::zdmNoPermission, c.osKind ? 1 : noPermission);
      ItemSetById(ctx, ItemId::zdmCallSrc, c.osKind ? 1 : callSrc);
      PageRefresh(ctx, finishing, 1);
      HWND next = GetWindow(binding->window, GW_HWNDNEXT);
      const bool button = next != nullptr && GetDlgCtrlID(next) != kBindingCombo &&
                          GetWindowLongPtrW(next, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(binding);
      EXPECT_EQ(button, c.button) << "the button follows its control in the window order";
      if (button) {
        RECT b{};
        RECT r{};
        GetWindowRect(next, &b);
        GetWindowRect(binding->window, &r);
        EXPECT_EQ(b.right - b.left, 20);
        EXPECT_EQ(b.bottom - b.top, 20);
        EXPECT_LE(b.right, r.left) << "left of the control";
      }
    }
    EXPECT_EQ(binding->lockInfoStringId, 1) << "kept for a later sheet on this context";
    EXPECT_EQ(binding->lockItemId, ItemId::zdmLock000InfoBitDuplex);
    binding->lockInfoStringId = saved.lockInfoStringId;
    binding->lockItemId = saved.lockItemId;
  });
}

// A focused control that the rules switch off hands the focus to the next
// enabled window of the page; a refresh that finds the focus enabled
// leaves it.
TEST_F(SheetChangeTest, FocusLeavesADisabledControl) {
  InSheet(kFinishingTab, [&](DriverContext* ctx, PageRecord* finishing) {
    ControlRecord* duplex = CtxFindControlById(ctx, finishing, kDuplexCheck);
    ASSERT_NE(duplex, nullptr);
    ItemSetById(ctx, ItemId::dmPaperSize, DMPAPER_A4);
    PageRefresh(ctx, finishing, 1);
    SetFocus(duplex->window);
    PageRefresh(ctx, finishing, 1);
    EXPECT_EQ(GetFocus(), duplex->window);
    ItemSetById(ctx, ItemId::dmPaperSize, DMPAPER_ENV_10);
    PageRefresh(ctx, finishing, 1);
    ASSERT_FALSE(IsWindowEnabled(duplex->window));
    HWND focus = GetFocus();
    ASSERT_NE(focus, nullptr);
    EXPECT_NE(focus, duplex->window);
    EXPECT_TRUE(IsWindowEnabled(focus));
    EXPECT_EQ(GetParent(focus), finishing->window);
  });
}

// The duplex box greys through the data file's caution judge when the
// chosen medium is a custom medium whose type of paper cannot be printed on
// both sides; the judge reads the custom medium's paper type, so it follows
// that type and the chosen medium, and a plain-paper custom medium or a
// standard medium leaves the box enabled.
TEST_F(SheetChangeTest, ACustomMediumThatCannotDuplexGreysTheDuplexBox) {
  constexpr LONG kStandard = 1, kCustom1 = 1025, kColour = 264, kThick = 257, kPlain = 1;
  struct Case {
    LONG media;
    LONG paperType;
    bool enabled;
  } cases[] = {
      {kStandard, kThick, true}, {kCustom1, kThick, false}, {kCustom1, kPlain, true},
      {kCustom1, kColour, false}, {kStandard, kColour, true},
  };
  InSheet(kFinishingTab, [&](DriverContext* ctx, PageRecord* finishing) {
    ControlRecord* duplex = CtxFindControlById(ctx, finishing, kDuplexCheck);
    ASSERT_NE(duplex, nullptr);
    ItemSetById(ctx, ItemId::dmPaperSize, DMPAPER_A4);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.media << " on " << c.paperType);
      ItemSetById(ctx, ItemId::wdmCustomMedia1Quot, c.paperType);
      ItemSetById(ctx, ItemId::zdmMediaType, c.media);
      PageRefresh(ctx, finishing, 1);
      EXPECT_TRUE(IsWindowVisible(duplex->window)) << "cautioned, not disabled";
      EXPECT_EQ(IsWindowEnabled(duplex->window) != FALSE, c.enabled);
    }
  });
}

// The paper page's refresh of a change of the orientation made elsewhere
// (a page hook, a preset): the radio buttons show the new orientation.
TEST_F(SheetChangeTest, AnOrientationChangeReachesThePaperPage) {
  InSheet(kPaperTab, [&](DriverContext* ctx, PageRecord* paper) {
    HWND landscape = GetDlgItem(paper->window, kLandscapeRadio);
    ASSERT_NE(landscape, nullptr);
    for (const DWORD orientation : {DWORD{DMORIENT_LANDSCAPE}, DWORD{DMORIENT_PORTRAIT}}) {
      ItemSetById(ctx, ItemId::dmOrientation, orientation);
      PageRefresh(ctx, paper, 0);
      EXPECT_EQ(SendMessageW(landscape, BM_GETCHECK, 0, 0) == BST_CHECKED, orientation == DMORIENT_LANDSCAPE);
      EXPECT_EQ(PageAnyItemChanged(ctx), 0);
    }
  });
}

}  // namespace

namespace {

// A control on a tab of the page's tab control that is not the selected
// one is hidden even where the rules allow it. The model's pages have no
// tab control, so the finishing page is given one here: two tabs, duplex
// on the first, its binding on the second.
TEST_F(SheetChangeTest, AControlOnAnUnselectedTabIsHidden) {
  InSheet(kFinishingTab, [&](DriverContext* ctx, PageRecord* finishing) {
    constexpr WORD kTabControl = 2999;
    HWND tab = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, finishing->window,
                               reinterpret_cast<HMENU>(static_cast<uintptr_t>(kTabControl)), nullptr, nullptr);
    ASSERT_NE(tab, nullptr);
    for (int i = 0; i < 2; ++i) {
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<LPWSTR>(u"Tab");
      SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    struct Group {
      WORD captionId;
      SHORT count;
      const WORD* controls;
    };
    struct Groups {
      WORD kind;
      SHORT count;
      const Group* groups;
    };
    static const WORD first[] = {kDuplexCheck};
    static const WORD second[] = {kBindingCombo};
    static const Group groups[] = {{0, 1, first}, {0, 1, second}};
    static const Groups sub{6, 2, groups};
    std::vector<ControlRecord> controls(finishing->controls, finishing->controls + finishing->controlCount);
    ControlRecord tabRecord{};
    tabRecord.controlId = kTabControl;
    tabRecord.classId = 104;
    tabRecord.subRecord = reinterpret_cast<const ControlSubRecord*>(&sub);
    tabRecord.window = tab;
    controls.insert(controls.begin(), tabRecord);
    ControlRecord* own = finishing->controls;
    const SHORT ownCount = finishing->controlCount;
    finishing->controls = controls.data();
    finishing->controlCount = static_cast<SHORT>(controls.size());
    ItemSetById(ctx, ItemId::dmPaperSize, DMPAPER_A4);
    for (const int selected : {0, 1}) {
      SCOPED_TRACE(selected);
      SendMessageW(tab, TCM_SETCURSEL, static_cast<WPARAM>(selected), 0);
      PageRefresh(ctx, finishing, 1);
      EXPECT_EQ(IsWindowVisible(GetDlgItem(finishing->window, kDuplexCheck)) != FALSE, selected == 0);
      EXPECT_EQ(IsWindowVisible(GetDlgItem(finishing->window, kBindingCombo)) != FALSE, selected == 1);
    }
    finishing->controls = own;
    finishing->controlCount = ownCount;
    DestroyWindow(tab);
  });
}

}  // namespace
