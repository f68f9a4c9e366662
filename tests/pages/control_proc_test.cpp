// The control window procedure on the built-in model's pages: arrow keys
// step numeric edits within their rule node's range, typing is held to the
// item's field in ANSI bytes, a held repeat button steps on the virtual
// clock, and tips and help follow the mouse and the keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/page_fixture.h"
#include "pages/pages.h"
#include "pages/stored_presets.h"
#include "plat/plat.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "rules/control_rules.h"
#include "settings/context_steps.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "ui/pictures.h"
#include "ui/res_fixture.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/prsht.h"
#include "win/resources.h"

namespace {

constexpr WORD kPageLayout = 1003;
constexpr WORD kPageMargins = 1005;
constexpr WORD kPagePaper = 1002;
constexpr WORD kScaleWidth = 2205;    // numeric edit of zdmScaleH
constexpr WORD kShiftAcross = 2402;   // numeric edit of a length kept in dots
constexpr WORD kFontName = 5030;      // text edit of zdmHFFontName (32-byte ANSI field)
constexpr WORD kPagesPerSheet = 2201; // check box of the layout page
constexpr WORD kPaperSize = 2017;     // combo of the paper page
constexpr WORD kPaperSource = 2007;

class ControlProcTest : public PageTest {
 protected:
  ControlProcTest() : PageTest(u"Control Proc Printer") {}
  void TearDown() override {
    PlatSetConfigValue("locale", "acp", nullptr);
    PageTest::TearDown();
  }
  ControlRecord* Control(WORD pageId, WORD controlId) {
    return CtxFindControlById(ctx_, CtxFindPageById(ctx_, pageId), controlId);
  }
  LONG Shown(const ControlRecord* c) { return ItemGetShown(ctx_, c->item); }
  ItemUiFacts Facts(const ControlRecord* c) {
    ItemUiFacts facts{};
    EXPECT_TRUE(CtxStepTable().getUiFacts(ctx_, c->featureKey, &facts));
    return facts;
  }
  std::u16string Text(HWND w) {
    WCHAR text[1025];
    const int n = GetWindowTextW(w, text, 1025);
    return std::u16string(text, static_cast<size_t>(n > 0 ? n : 0));
  }
  // Counts the messages of one kind that reach the control's own
  // procedure, through a procedure placed under the control's.
  struct Below {
    ControlRecord* control;
    LONG_PTR saved;
  };
  static inline std::vector<Below> below_;
  static inline UINT countedMessage_ = 0;
  static inline int counted_ = 0;
  static LRESULT CALLBACK Counting(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == countedMessage_) ++counted_;
    for (const Below& b : below_) {
      if (b.control->window == w) return CallWindowProcW(reinterpret_cast<WNDPROC>(b.saved), w, m, wp, lp);
    }
    return DefWindowProcW(w, m, wp, lp);
  }
  void CountUnder(ControlRecord* c, UINT message) {
    countedMessage_ = message;
    counted_ = 0;
    below_.push_back({c, c->prevWndProc});
    c->prevWndProc = reinterpret_cast<LONG_PTR>(&Counting);
  }
  void TearDownCounting() {
    for (const Below& b : below_) b.control->prevWndProc = b.saved;
    below_.clear();
  }
};

// ---------------------------------------------------------------------------
// Arrow keys.

TEST_F(ControlProcTest, ArrowKeysStepANumericEditWithinItsRange) {
  ASSERT_NE(Open(kPageLayout), nullptr);
  ControlRecord* scale = Control(kPageLayout, kScaleWidth);
  ASSERT_NE(scale->item, nullptr);
  const ItemUiFacts f = Facts(scale);
  ASSERT_LT(f.minimum + 2, f.maximum);
  struct Case {
    const char* what;
    LONG start;
    WPARAM key;
    LONG expected;
    bool changed;
  } cases[] = {
      {"up in range", f.minimum + 1, VK_UP, f.minimum + 2, true},
      {"down in range", f.minimum + 1, VK_DOWN, f.minimum, true},
      {"up to the maximum", f.maximum - 1, VK_UP, f.maximum, true},
      {"up at the maximum", f.maximum, VK_UP, f.maximum, false},
      {"down at the minimum", f.minimum, VK_DOWN, f.minimum, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemSetShown(ctx_, scale->item, c.start);
    PageClearItemChanges(ctx_);
    EXPECT_EQ(SendMessageW(scale->window, WM_KEYDOWN, c.key, 0), 0);
    EXPECT_EQ(Shown(scale), c.expected);
    EXPECT_EQ(PageAnyItemChanged(ctx_) != 0, c.changed) << "a key at the end stores nothing";
    ASSERT_TRUE(ui_.Pump());
  }
}

TEST_F(ControlProcTest, ArrowKeysStepALengthByOneDisplayUnitAndSkipAnEditWithoutRuleNode) {
  ASSERT_NE(Open(kPageMargins), nullptr);
  ControlRecord* shift = Control(kPageMargins, kShiftAcross);
  ASSERT_NE(shift->item, nullptr);
  ASSERT_TRUE(shift->flags & kCtlFlagDots);
  const LONG unit = ItemDisplayToDots(ctx_, 0, 1);
  ASSERT_GT(unit, 1);
  ItemSetShown(ctx_, shift->item, 0);
  SendMessageW(shift->window, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(Shown(shift), unit);
  SendMessageW(shift->window, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Shown(shift), 0);
  // A feature the data file lacks leaves its control without a rule node;
  // the built-in model binds every numeric edit, so the node is taken away
  // here. The key then changes nothing.
  ControlRecord* scale = nullptr;
  ASSERT_NE(Open(kPageLayout), nullptr);
  scale = Control(kPageLayout, kScaleWidth);
  const LONG before = Shown(scale);
  scale->uiRecord = 0;
  PageClearItemChanges(ctx_);
  SendMessageW(scale->window, WM_KEYDOWN, VK_UP, 0);
  SendMessageW(scale->window, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Shown(scale), before);
  EXPECT_EQ(PageAnyItemChanged(ctx_), 0);
}

// ---------------------------------------------------------------------------
// Typing filters.

TEST_F(ControlProcTest, TypingStopsAtTheItemsFieldInAnsiBytes) {
  ASSERT_NE(Open(kPageMargins), nullptr);
  ControlRecord* name = Control(kPageMargins, kFontName);
  ASSERT_NE(name->item, nullptr);
  const int field = static_cast<int>(ItemDescSize(name->item->desc));
  ASSERT_EQ(field, 32) << "zdmHFFontName: 31 bytes and the terminator";
  const std::u16string a30(30, u'a'), a31(31, u'a'), a29(29, u'a');
  struct Case {
    const char* what;
    const char* acp;
    std::u16string text;
    int selFrom, selTo;  // -1: caret at the end
    WCHAR typed;
    bool accepted;
  } cases[] = {
      {"the last byte", "1252", a30, -1, -1, u'b', true},
      {"one byte too many", "1252", a31, -1, -1, u'b', false},
      {"backspace at the limit", "1252", a31, -1, -1, VK_BACK, true},
      {"a selection is replaced", "1252", a31, 0, 1, u'b', true},
      {"a double-byte character needs two bytes", "932", a30, -1, -1, u'\u3042', false},
      {"two free bytes take it", "932", a29, -1, -1, u'\u3042', true},
      {"a single-byte character in 932", "932", a30, -1, -1, u'b', true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(PlatSetConfigValue("locale", "acp", c.acp));
    SetWindowTextW(name->window, c.text.c_str());
    const int len = static_cast<int>(c.text.size());
    SendMessageW(name->window, EM_SETSEL, c.selFrom < 0 ? len : c.selFrom, c.selFrom < 0 ? len : c.selTo);
    SendMessageW(name->window, WM_CHAR, c.typed, 0);
    EXPECT_EQ(Text(name->window) != c.text, c.accepted);
  }
}

TEST_F(ControlProcTest, AnAsciiStringTakesLettersAndDigitsOnlyAndANumberDigits) {
  ASSERT_NE(Open(kPageMargins), nullptr);
  ControlRecord* name = Control(kPageMargins, kFontName);
  // No text edit of the built-in model shows an ASCII String feature; the
  // edit is bound here to the data file's ASCII feature of the INI name.
  ItemRecord* ini = ItemFindById(ctx_, ItemId::zdmIniFileName);
  ASSERT_NE(ini, nullptr);
  name->uiRecord = CtxGetUiRecord(ctx_, ini->key);
  ASSERT_NE(name->uiRecord, 0u);
  ASSERT_NE(Open(kPageLayout), nullptr);
  ControlRecord* scale = Control(kPageLayout, kScaleWidth);
  struct Case {
    const ControlRecord* control;
    WCHAR typed;
    bool accepted;
  } cases[] = {
      {name, u'a', true},  {name, u'Z', true},        {name, u'7', true},   {name, u'-', false},
      {name, u' ', false}, {name, u'\u00E9', false},  {name, VK_BACK, true}, {scale, u'5', true},
      {scale, u'x', false}, {scale, u'.', true},      {scale, u',', false}, {scale, u'-', false},
  };
  CountUnder(name, WM_CHAR);
  CountUnder(scale, WM_CHAR);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "control " << c.control->controlId << " char " << int(c.typed));
    SetWindowTextW(c.control->window, u"12");
    SendMessageW(c.control->window, EM_SETSEL, 2, 2);
    counted_ = 0;
    SendMessageW(c.control->window, WM_CHAR, c.typed, 0);
    EXPECT_EQ(counted_, c.accepted ? 1 : 0);
  }
  TearDownCounting();
}

TEST_F(ControlProcTest, APasteIntoAFullFieldIsDropped) {
  ASSERT_NE(Open(kPageMargins), nullptr);
  ControlRecord* name = Control(kPageMargins, kFontName);
  // The stand-in has no clipboard: what matters is whether the paste
  // reaches the edit's own procedure.
  CountUnder(name, WM_PASTE);
  struct Case {
    int chars, selFrom, selTo;
    int reached;
  } cases[] = {{31, 31, 31, 0}, {30, 30, 30, 1}, {31, 0, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chars);
    const std::u16string text(static_cast<size_t>(c.chars), u'a');
    SetWindowTextW(name->window, text.c_str());
    SendMessageW(name->window, EM_SETSEL, c.selFrom, c.selTo);
    counted_ = 0;
    SendMessageW(name->window, WM_PASTE, 0, 0);
    EXPECT_EQ(counted_, c.reached);
  }
  TearDownCounting();
}

// ---------------------------------------------------------------------------
// Auto-repeat on the virtual clock.

// What the user does while the button is held, by the time since the press,
// and what the value was whenever the window system had nothing to do.
struct HoldScript {
  DWORD start = 0;
  HWND button = nullptr;
  HWND page = nullptr;
  const ControlRecord* target = nullptr;
  DriverContext* ctx = nullptr;
  DWORD offAt = 0, backAt = 0, releaseAt = 0, stealAt = 0;
  int done = 0;
  std::vector<std::pair<DWORD, LONG>> seen;
  static BOOL Idle(HWND, void* self) {
    auto* s = static_cast<HoldScript*>(self);
    const DWORD t = GetTickCount() - s->start;
    s->seen.emplace_back(t, ItemGetShown(s->ctx, s->target->item));
    if (s->done == 0 && s->offAt && t >= s->offAt) {
      s->done = 1;
      PostMessageW(s->page, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1, 1));
      return TRUE;
    }
    if (s->done == 1 && s->backAt && t >= s->backAt) {
      s->done = 2;
      PostMessageW(s->button, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2, 2));
      return TRUE;
    }
    if (s->stealAt && t >= s->stealAt && s->done < 3) {
      s->done = 3;
      SetCapture(s->page);
      return TRUE;
    }
    if (t >= s->releaseAt && s->done < 4) {
      s->done = 4;
      PostMessageW(s->button, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
      return TRUE;
    }
    return FALSE;
  }
  LONG At(DWORD t) const {
    LONG v = 0;
    for (const auto& [when, value] : seen) {
      if (when <= t) v = value;
    }
    return v;
  }
};

class AutoRepeatTest : public ControlProcTest {
 protected:
  // A repeat button of single steps (the model's own step by ten): the
  // layout page's check box becomes one that steps the width scale by +1.
  void SetUp() override {
    ControlProcTest::SetUp();
    ControlRecord* button = Control(kPageLayout, kPagesPerSheet);
    button->classId = kCtlClassPushButton;
    button->subRecord = reinterpret_cast<const ControlSubRecord*>(&group_);
    page_ = Open(kPageLayout);
    ASSERT_NE(page_, nullptr);
    button_ = button;
    scale_ = Control(kPageLayout, kScaleWidth);
    const ItemUiFacts f = Facts(scale_);
    max_ = f.maximum;
    ItemSetShown(ctx_, scale_->item, f.minimum);
    start_ = f.minimum;
  }
  // Presses the button and runs the script until the repeat ends.
  void Hold(HoldScript& s) {
    s.button = button_->window;
    s.page = page_;
    s.target = scale_;
    s.ctx = ctx_;
    s.start = GetTickCount();
    PlatUserSetIdleHook(&HoldScript::Idle, &s);
    PostMessageW(button_->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    ASSERT_TRUE(ui_.Pump());
    PlatUserSetIdleHook(nullptr, nullptr);
  }
  const ControlRepeatStep steps_[1] = {{kScaleWidth, 0, 1}};
  const ControlRepeatSubRecord group_{kSubRecordRepeat, 1, steps_};
  const ControlRepeatStep downSteps_[1] = {{kScaleWidth, 0, -1}};
  const ControlRepeatSubRecord downGroup_{kSubRecordRepeat, 1, downSteps_};
  HWND page_ = nullptr;
  ControlRecord* button_ = nullptr;
  ControlRecord* scale_ = nullptr;
  LONG start_ = 0, max_ = 0;
};

TEST_F(AutoRepeatTest, StepsAtThePressWaitsThreeTicksThenStepsEveryTickWhileTheMouseStaysOn) {
  HoldScript s;
  s.offAt = 1000;   // the mouse leaves after the tick at 1000
  s.backAt = 1500;  // and comes back after the tick at 1500
  s.releaseAt = 2000;
  Hold(s);
  struct Case {
    DWORD at;
    LONG steps;
  } cases[] = {
      {0, 1},   {100, 1}, {300, 1},   // the press steps; three ticks wait
      {400, 2}, {500, 3}, {1000, 8},  // then one step a tick
      {1200, 8}, {1500, 8},           // the mouse is off: paused, not ended
      {1600, 9}, {2000, 13},          // back on: stepping again
  };
  for (const Case& c : cases) EXPECT_EQ(s.At(c.at) - start_, c.steps) << "at " << c.at << " ms";
  // Released: the timer is gone and the value stays.
  EXPECT_EQ(Shown(scale_) - start_, 13);
  ASSERT_TRUE(ui_.Advance(1000));
  EXPECT_EQ(Shown(scale_) - start_, 13);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(AutoRepeatTest, ARepeatEndsWhenTheButtonLosesTheMouse) {
  // A box or another window that takes the mouse means the release never
  // reaches the button: the repeat stops there rather than run forever.
  HoldScript s;
  s.stealAt = 600;
  s.releaseAt = 5000;  // only reached if the repeat did not stop
  Hold(s);
  EXPECT_LT(s.seen.back().first, 5000u);
  EXPECT_EQ(Shown(scale_) - start_, 4) << "the press, and the ticks at 400, 500 and 600";
  ASSERT_TRUE(ui_.Advance(1000));
  EXPECT_EQ(Shown(scale_) - start_, 4);
}

TEST_F(AutoRepeatTest, StepsStopAtTheMaximum) {
  ItemSetShown(ctx_, scale_->item, max_ - 2);
  HoldScript s;
  s.releaseAt = 900;
  Hold(s);
  EXPECT_EQ(Shown(scale_), max_);
}

TEST_F(AutoRepeatTest, StepsDownStopAtTheMinimum) {
  button_->subRecord = reinterpret_cast<const ControlSubRecord*>(&downGroup_);
  ItemSetShown(ctx_, scale_->item, start_ + 2);
  HoldScript s;
  s.releaseAt = 900;
  Hold(s);
  EXPECT_EQ(Shown(scale_), start_) << "the minimum, not past it";
}

// ---------------------------------------------------------------------------
// Tips and help.

class TipTest : public ControlProcTest {
 protected:
  void SetUp() override {
    ControlProcTest::SetUp();
    page_ = Open(kPagePaper);
    ASSERT_NE(page_, nullptr);
    combo_ = Control(kPagePaper, kPaperSize);
    SetFocus(combo_->window);
  }
  // The mouse over a point of the control (its client coordinates).
  void Hover(const ControlRecord* c, int x, int y) {
    RECT r{};
    GetWindowRect(c->window, &r);
    SetCursorPos(r.left + x, r.top + y);
    SendMessageW(c->window, WM_NCHITTEST, 0, MAKELPARAM(r.left + x, r.top + y));
  }
  HWND Tip() { return CtxWork(ctx_)->pageTips.tipWindow; }
  // The paper source locked: its record (the context's copy) given an
  // information text, a lock text and a lock item that is set, so the
  // refresh gives it its information button, found by the record it
  // carries.
  ControlRecord* LockedSource(HWND* button) {
    ControlRecord* source = Control(kPagePaper, kPaperSource);
    source->infoStringId = 12012;
    source->lockInfoStringId = 12011;
    source->lockItemId = ItemId::zdmFuncSelectStaple;
    ItemSetShownById(ctx_, ItemId::zdmFuncSelectStaple, 1);
    PageRefresh(ctx_, CtxFindPageById(ctx_, kPagePaper), 1);
    *button = nullptr;
    for (HWND w = GetWindow(page_, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
      if (w != source->window && GetWindowLongPtrW(w, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(source)) *button = w;
    }
    return source;
  }
  HWND page_ = nullptr;
  ControlRecord* combo_ = nullptr;
};

TEST_F(TipTest, ATipShowsAfterOneSecondWhileTheMouseStaysOnTheControl) {
  Hover(combo_, 5, 5);
  HWND tip = Tip();
  ASSERT_NE(tip, nullptr);
  EXPECT_FALSE(IsWindowVisible(tip));
  // It describes the combo's current selection.
  const LRESULT sel = SendMessageW(combo_->window, CB_GETCURSEL, 0, 0);
  WCHAR entry[256]{};
  SendMessageW(combo_->window, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(entry));
  EXPECT_EQ(Text(tip), std::u16string(entry));
  // Moving within the control does not rebuild it; hiding while it is
  // pending does nothing.
  Hover(combo_, 9, 6);
  EXPECT_EQ(Tip(), tip);
  PageHideTip(ctx_, page_);
  EXPECT_EQ(Tip(), tip);
  ASSERT_TRUE(ui_.Advance(999));
  EXPECT_FALSE(IsWindowVisible(tip));
  ASSERT_TRUE(ui_.Advance(1));
  EXPECT_TRUE(IsWindowVisible(tip));
  // Once shown, hiding destroys it.
  PageHideTip(ctx_, page_);
  EXPECT_EQ(Tip(), nullptr);
  EXPECT_FALSE(IsWindow(tip));
}

TEST_F(TipTest, ATipIsNotShownWhenTheMouseLeftBeforeTheTimer) {
  Hover(combo_, 5, 5);
  HWND tip = Tip();
  ASSERT_NE(tip, nullptr);
  SetCursorPos(-100, -100);
  ASSERT_TRUE(ui_.Advance(1500));
  EXPECT_FALSE(IsWindowVisible(tip));
}

TEST_F(TipTest, ATipKeepsAwayFromTheScreensEdges) {
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  RECT page{};
  GetWindowRect(page_, &page);
  const int w = page.right - page.left, h = page.bottom - page.top;
  // Where the combo lands on the screen when the page sits at (0, 0) of its
  // parent.
  MoveWindow(page_, 0, 0, w, h, FALSE);
  RECT at0{};
  GetWindowRect(combo_->window, &at0);
  struct Case {
    const char* what;
    int comboLeft, comboTop;  // where the combo is put on the screen
  } cases[] = {
      {"in the middle", cx / 3, cy / 3},
      {"at the right edge", cx - 8, cy / 3},
      {"at the bottom", cx / 3, cy - 4},
      {"in the bottom right corner", cx - 2, cy - 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MoveWindow(page_, c.comboLeft - at0.left, c.comboTop - at0.top, w, h, FALSE);
    Hover(combo_, 1, 1);
    ASSERT_NE(Tip(), nullptr);
    RECT tip{};
    GetWindowRect(Tip(), &tip);
    EXPECT_LE(tip.right, cx - 16);
    EXPECT_LE(tip.bottom, cy - 12);
    EXPECT_GE(tip.left, 16);
    EXPECT_GE(tip.top, 0);
    // The timer runs out, then the tip goes.
    ASSERT_TRUE(ui_.Advance(1000));
    PageHideTip(ctx_, page_);
    ASSERT_EQ(Tip(), nullptr);
  }
}

TEST_F(TipTest, HelpGoesToTheControlUnderTheKeyOrTheMouse) {
  ControlRecord* source = Control(kPagePaper, kPaperSource);
  HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, kPaperSize, combo_->window, 0, {}};
  PSHNOTIFY help{{page_, 0, static_cast<UINT>(PSN_HELP)}, 0};
  struct Case {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    HWND owner;
    UINT command;
    const ControlRecord* control;  // null: the page's own help context
  } cases[] = {
      {"F1 on a control", WM_HELP, 0, reinterpret_cast<LPARAM>(&info), combo_->window, HELP_WM_HELP, combo_},
      {"right-click on a control", WM_CONTEXTMENU, reinterpret_cast<WPARAM>(source->window), 0, source->window,
       HELP_CONTEXTMENU, source},
      {"the sheet's help button", WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&help), page_, HELP_CONTEXT, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const UINT before = PlatUserHelpCount();
    SendMessageW(page_, c.message, c.wParam, c.lParam);
    ASSERT_EQ(PlatUserHelpCount(), before + 1);
    PlatHelpRecord r{};
    ASSERT_TRUE(PlatUserHelpAt(before, &r));
    EXPECT_EQ(r.owner, c.owner);
    EXPECT_EQ(r.command, c.command);
    if (c.control == nullptr) {
      EXPECT_EQ(r.data, 1002u) << "the page's help context";
    } else {
      const auto* ids = reinterpret_cast<const DWORD*>(r.data);
      EXPECT_EQ(ids[0], c.control->controlId);
      EXPECT_EQ(ids[1], c.control->helpId);
      EXPECT_EQ(ids[2], 0u);
      EXPECT_EQ(ids[3], 0u);
    }
  }
  // A control the rules hide has no help.
  ShowWindow(source->window, SW_HIDE);
  source->state |= 1;
  const UINT before = PlatUserHelpCount();
  SendMessageW(page_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(source->window), 0);
  EXPECT_EQ(PlatUserHelpCount(), before);
}

TEST_F(TipTest, SelectingAComboByItemDataIsAUsersChoice) {
  ControlRecord* source = Control(kPagePaper, kPaperSource);
  const LRESULT count = SendMessageW(source->window, CB_GETCOUNT, 0, 0);
  ASSERT_GT(count, 1);
  const LRESULT now = SendMessageW(source->window, CB_GETCURSEL, 0, 0);
  // The last entry: one that no alert of the model refuses.
  const LRESULT other = count - 1;
  ASSERT_NE(other, now);
  const LONG value = static_cast<LONG>(SendMessageW(source->window, CB_GETITEMDATA, static_cast<WPARAM>(other), 0));
  PageSelectComboByData(ctx_, CtxFindPageById(ctx_, kPagePaper), kPaperSource, value);
  EXPECT_EQ(SendMessageW(source->window, CB_GETCURSEL, 0, 0), other);
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::dmDefaultSource), value);
  EXPECT_TRUE(ui_.Boxes().empty());
  // A value no entry holds changes nothing.
  PageSelectComboByData(ctx_, CtxFindPageById(ctx_, kPagePaper), kPaperSource, 0x7FFF);
  EXPECT_EQ(SendMessageW(source->window, CB_GETCURSEL, 0, 0), other);
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::dmDefaultSource), value);
}

TEST_F(TipTest, TheInformationButtonTellsWhyTheControlIsLocked) {
  HWND button = nullptr;
  ControlRecord* source = LockedSource(&button);
  ASSERT_NE(button, nullptr) << "a locked control gets its information button";
  // The information texts 12012 and 12011 of the record: the separator
  // and cover tray messages.
  const char16_t* const cover =
      u"The cover tray holds the same paper as the paper source. Choose another tray for the covers.";
  const char16_t* const mark =
      u"The tray of the separator sheets holds the same paper as the paper source. Choose another tray.";
  struct Case {
    const char* what;
    LONG lockItem;
    DWORD lockWord;
    const char16_t* text;
  } cases[] = {
      {"locked by its item", 1, 0, cover},
      {"not locked", 0, 0, mark},
      {"locked by the administrator", 0, kCtlLockAdmin, cover},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemSetShownById(ctx_, ItemId::zdmFuncSelectStaple, c.lockItem);
    source->lockWord = c.lockWord;
    const UINT before = PlatUserMessageBoxCount();
    SendMessageW(button, WM_LBUTTONUP, 0, 0);
    ASSERT_EQ(PlatUserMessageBoxCount(), before + 1);
    PlatMessageBoxRecord box{};
    ASSERT_TRUE(PlatUserMessageBoxAt(before, &box));
    EXPECT_EQ(std::u16string(box.text), c.text);
    EXPECT_EQ(std::u16string(box.caption), u"Control Proc Printer");
    EXPECT_EQ(box.type & 0xF0, static_cast<UINT>(MB_ICONINFORMATION));
  }
  source->lockWord = 0;
}

// The preset list is an image list: each cell of its first row of cells
// tells its preset's comment, the comment's backslash-n pairs made line
// breaks, centred on the cell; a preset without a comment and the rest of
// the list have none.
class ImageListTipTest : public ControlProcTest {
 protected:
  void SetUp() override {
    ControlProcTest::SetUp();
    StorePresets(ctx_, printer_,
                 {{u"Plain", u"", nullptr}, {u"Report", u"Two-sided\\nstapled", nullptr},
                  {u"Draft", u"Toner saving", nullptr}});
    if (HasFatalFailure()) return;
    page_ = Open(kPagePresets);
    ASSERT_NE(page_, nullptr);
    list_ = Control(kPagePresets, kPresetList);
    ASSERT_NE(list_, nullptr);
    ASSERT_NE(list_->window, nullptr);
    ASSERT_EQ(SendMessageW(list_->window, LB_GETCOUNT, 0, 0), 3);
    SetFocus(list_->window);
  }
  // The first row of cells (the top entry's), in the list's coordinates.
  RECT FirstCell() {
    RECT r{};
    const LRESULT top = SendMessageW(list_->window, LB_GETTOPINDEX, 0, 0);
    SendMessageW(list_->window, LB_GETITEMRECT, static_cast<WPARAM>(top), reinterpret_cast<LPARAM>(&r));
    return r;
  }
  void Hover(int x, int y) {
    RECT r{};
    GetWindowRect(list_->window, &r);
    SetCursorPos(r.left + x, r.top + y);
    SendMessageW(list_->window, WM_NCHITTEST, 0, MAKELPARAM(r.left + x, r.top + y));
  }
  HWND Tip() { return CtxWork(ctx_)->pageTips.tipWindow; }
  static constexpr WORD kPagePresets = 1001;
  static constexpr WORD kPresetList = 2001;
  HWND page_ = nullptr;
  ControlRecord* list_ = nullptr;
};

TEST_F(ImageListTipTest, EachCellTellsItsPresetsComment) {
  const std::vector<BYTE> settings = SettingsContent(ctx_);
  const RECT cell = FirstCell();
  RECT client{};
  GetClientRect(list_->window, &client);
  ASSERT_LT(cell.bottom + 2, client.bottom) << "the list shows more than its first row";
  // Preset 0 at the top has no comment: no tip.
  Hover(cell.left + 3, cell.top + 2);
  EXPECT_EQ(Tip(), nullptr);
  // Scrolled by one, the report is in the first row.
  SendMessageW(list_->window, LB_SETTOPINDEX, 1, 0);
  Hover(cell.left + 3, cell.top + 2);
  HWND tip = Tip();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(Text(tip), u"Two-sided\r\nstapled");
  RECT t{}, l{};
  GetWindowRect(tip, &t);
  GetWindowRect(list_->window, &l);
  EXPECT_NEAR((t.left + t.right) / 2, l.left + (cell.left + cell.right) / 2, 1) << "centred on the cell";
  const LONG twoLines = t.bottom - t.top;
  // Anywhere in the same cell is the same tip; it shows after a second.
  Hover(cell.right - 4, cell.bottom - 2);
  EXPECT_EQ(Tip(), tip);
  ASSERT_TRUE(ui_.Advance(999));
  EXPECT_FALSE(IsWindowVisible(tip));
  ASSERT_TRUE(ui_.Advance(1));
  EXPECT_TRUE(IsWindowVisible(tip));
  // Scrolled again, the same place is the next preset's cell: its own tip.
  SendMessageW(list_->window, LB_SETTOPINDEX, 2, 0);
  Hover(cell.left + 3, cell.top + 2);
  ASSERT_NE(Tip(), nullptr);
  EXPECT_FALSE(IsWindow(tip));
  EXPECT_EQ(Text(Tip()), u"Toner saving");
  GetWindowRect(Tip(), &t);
  EXPECT_LT(t.bottom - t.top, twoLines) << "one line is lower than two";
  // Below the first row of cells there is none.
  Hover(cell.left + 3, cell.bottom + 1);
  EXPECT_EQ(Tip(), nullptr);
  EXPECT_EQ(SettingsContent(ctx_), settings) << "reading comments changes nothing";
}

TEST_F(TipTest, TheInformationButtonShowsItsIconAndItsFocus) {
  HWND button = nullptr;
  ControlRecord* source = LockedSource(&button);
  ASSERT_NE(button, nullptr);
  // The label "Paper source:" reached across the row under the button: its
  // window now ends where the button begins, so it does not paint over it.
  HWND label = GetWindow(source->window, GW_HWNDPREV);
  ASSERT_NE(label, nullptr);
  RECT l{}, b{};
  GetWindowRect(label, &l);
  GetWindowRect(button, &b);
  EXPECT_LE(l.right, b.left);
  EXPECT_GT(l.right, l.left);
  auto pixel = [&](int x, int y) {
    HDC dc = GetDC(button);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(button, dc);
    return c;
  };
  // Icon 7006 of the language library: a blue disc with a white "i" on the
  // dialog's face colour.
  InvalidateRect(button, nullptr, TRUE);
  ui_.Pump();
  EXPECT_EQ(pixel(0, 0), RGB(0xF0, 0xF0, 0xF0));
  EXPECT_EQ(pixel(5, 5), RGB(0x1F, 0x4E, 0x9E));
  EXPECT_EQ(pixel(9, 4), RGB(0xFF, 0xFF, 0xFF));
  // Focused: the focus frame's dots invert the face colour of the top edge.
  SetFocus(button);
  InvalidateRect(button, nullptr, TRUE);
  ui_.Pump();
  ASSERT_EQ(GetFocus(), button);
  EXPECT_EQ(pixel(1, 0), RGB(0x0F, 0x0F, 0x0F));
  ItemSetShownById(ctx_, ItemId::zdmFuncSelectStaple, 0);
}

// ---------------------------------------------------------------------------
// Hit areas of pictures. The built-in model's areas use neither conditions
// on a value nor offsets, so the rows are made here, over real items of the
// model.

TEST_F(ControlProcTest, APictureHitAreaFollowsItsConditionsAndOffsets) {
  const WORD on = ItemId::zdmFuncSelectStaple, kind = ItemId::zdmStapleType;
  ItemSetShownById(ctx_, on, 1);
  const LONG kindValue = ItemGetShownById(ctx_, kind);
  const PictureHitOffset shift[] = {{static_cast<SHORT>(on), 100, 5}, {0, 0, 0}};
  const PictureHitArea table[] = {
      {0, {0, 0, 10, 10}, 0, 11, 0, 0, nullptr},                                        // plain
      {0, {-10, 0, -30, 10}, 0, 12, 0, 0, nullptr},                                     // from the right edge
      {0, {20, 0, 30, 10}, on, 13, kind, static_cast<DWORD>(kindValue + 1), nullptr},   // second condition fails
      {0, {20, 0, 30, 10}, on, 14, kind, static_cast<DWORD>(kindValue), nullptr},       // both conditions hold
      {0, {40, 0, 50, 10}, 0, 15, 0, 0, shift},                                         // moved by its offset
      {0, {0, 0, 0, 0}, 0, 0, 0, 0, nullptr},
  };
  struct Case {
    POINT at;
    WORD value;  // 0: no hit
  } cases[] = {
      {{0, 0}, 11},   {{9, 9}, 11},    {{10, 0}, 0},    {{-10, 5}, 0},   {{-11, 5}, 12}, {{-30, 5}, 12},
      {{-31, 5}, 0},  {{25, 5}, 14},   {{45, 5}, 0},    {{145, 5}, 15},  {{145, 15}, 0}, {{145, 4}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
    RECT r{};
    const PictureHitArea* hit = PageHitTestPicture(ctx_, &r, c.at, table);
    EXPECT_EQ(hit != nullptr ? hit->value : 0, c.value);
  }
  // The staple switch off: the conditioned row and the offset are gone.
  ItemSetShownById(ctx_, on, 0);
  RECT r{};
  EXPECT_EQ(PageHitTestPicture(ctx_, &r, POINT{25, 5}, table), nullptr);
  const PictureHitArea* hit = PageHitTestPicture(ctx_, &r, POINT{45, 5}, table);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->value, 15);
  EXPECT_EQ(r.left, 40);
}


// ---------------------------------------------------------------------------
// The printer picture and the pictures of values. The model's paper page
// has the printer picture 2067 over its own areas (the model-pages test
// clicks them), but no right-measured picture 3203, no locked tray among its
// areas and no layout rows for its values: here the media combo becomes the
// picture (keeping its window), and the areas and rows are the context's
// own tables.

class PrinterPictureTest : public ControlProcTest {
 protected:
  static constexpr WORD kMedia = 2064;
  static constexpr WORD kOutputTray = 2066;
  void SetUp() override {
    ControlProcTest::SetUp();
    ASSERT_NE(Open(kPagePaper), nullptr);
    source_ = Control(kPagePaper, kPaperSource);
    output_ = Control(kPagePaper, kOutputTray);
    picture_ = Control(kPagePaper, kMedia);
    ASSERT_NE(source_, nullptr);
    ASSERT_NE(output_, nullptr);
    ASSERT_NE(picture_, nullptr);
    kept_[0] = *source_;
    kept_[1] = *output_;
    kept_[2] = *picture_;
    picture_->classId = 2;
    picture_->controlId = 2067;
    picture_->linkedControl = 0;
    // Two values each combo offers, neither the current one.
    const LONG source = Shown(source_), output = Shown(output_);
    sourceValue_ = OtherEntry(source_, 0);
    lockedValue_ = OtherEntry(source_, sourceValue_);
    outputValue_ = OtherEntry(output_, 0);
    ItemSetShown(ctx_, source_->item, source);
    ItemSetShown(ctx_, output_->item, output);
    ASSERT_NE(sourceValue_, 0);
    ASSERT_NE(lockedValue_, 0);
    ASSERT_NE(outputValue_, 0);
    sources_[0] = {0, {0, 0, 10, 10}, 0, static_cast<uint16_t>(sourceValue_), 0, 0, nullptr};
    sources_[1] = {0, {-1, 0, -10, 10}, 0, static_cast<uint16_t>(lockedValue_), 0, 0, nullptr};
    outputs_[0] = {0, {0, 0, 30, 10}, 0, static_cast<uint16_t>(outputValue_), 0, 0, nullptr};
    const ResPictureTables tables{nullptr, sources_, outputs_};
    ResSetPictureTables(ctx_, &tables);
  }
  void TearDown() override {
    ResSetPictureTables(ctx_, nullptr);
    if (source_) *source_ = kept_[0];
    if (output_) *output_ = kept_[1];
    if (picture_) *picture_ = kept_[2];
    ControlProcTest::TearDown();
  }
  // The item data of a combo entry other than the current value and skip
  // that a user's choice keeps (some sources ask the user first, and an
  // unanswered question keeps the old one); the item is put back.
  LONG OtherEntry(ControlRecord* combo, LONG skip) {
    const LONG current = Shown(combo);
    const LRESULT n = SendMessageW(combo->window, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      const auto v = static_cast<LONG>(SendMessageW(combo->window, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
      if (v == current || v == skip || v <= 0) continue;
      PageSelectComboByData(ctx_, CtxFindPageById(ctx_, kPagePaper), combo->controlId, v);
      ui_.Pump();
      const bool kept = Shown(combo) == v;
      ItemSetShown(ctx_, combo->item, current);
      if (kept) return v;
    }
    return 0;
  }
  LRESULT Release(int x, int y) {
    const LRESULT r = SendMessageW(picture_->window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    ui_.Pump();
    return r;
  }
  LRESULT Hover(int x, int y) {
    RECT w{};
    GetWindowRect(picture_->window, &w);
    return SendMessageW(picture_->window, WM_NCHITTEST, 0, MAKELPARAM(w.left + x, w.top + y));
  }
  int Width() {
    RECT r{};
    GetClientRect(picture_->window, &r);
    return r.right;
  }
  ControlRecord* source_ = nullptr;
  ControlRecord* output_ = nullptr;
  ControlRecord* picture_ = nullptr;
  ControlRecord kept_[3]{};
  LONG sourceValue_ = 0, lockedValue_ = 0, outputValue_ = 0;
  PictureHitArea sources_[3]{};
  PictureHitArea outputs_[2]{};
};

TEST_F(PrinterPictureTest, AClickOnATraySelectsItsSourceThenItsOutputTray) {
  const LONG source = Shown(source_), output = Shown(output_);
  ASSERT_GT(Width(), 20);
  struct Case {
    const char* what;
    int x;
    LONG source;
    LONG output;
  } cases[] = {
      {"outside every area", Width() - 15, source, output},
      {"the source area, inside the output area too", 5, sourceValue_, outputValue_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Release(c.x, 5), 0);
    EXPECT_EQ(Shown(source_), c.source);
    EXPECT_EQ(Shown(output_), c.output);
  }
  const LRESULT at = SendMessageW(source_->window, CB_GETCURSEL, 0, 0);
  EXPECT_EQ(SendMessageW(source_->window, CB_GETITEMDATA, static_cast<WPARAM>(at), 0), sourceValue_)
      << "the combo shows the choice";
  // The source combo disabled: the picture's areas select output trays only.
  ItemSetShown(ctx_, source_->item, source);
  ItemSetShown(ctx_, output_->item, output);
  EnableWindow(source_->window, FALSE);
  EXPECT_EQ(Release(5, 5), 0);
  EXPECT_EQ(Shown(source_), source);
  EXPECT_EQ(Shown(output_), outputValue_);
  EnableWindow(source_->window, TRUE);
}

TEST_F(PrinterPictureTest, TheRightHandPictureMeasuresFromItsRightEdge) {
  picture_->controlId = 3203;
  EXPECT_EQ(Release(Width() - 5, 5), 0);
  EXPECT_EQ(Shown(source_), lockedValue_) << "5 pixels from the right edge lies in [-10, -1)";
}

TEST_F(PrinterPictureTest, TheTrayLockKeepsEveryOtherSource) {
  // The administrator locked the tray to lockedValue_: a click on another
  // tray passes on and changes nothing; the locked tray itself is chosen.
  ItemRecord* rec = ItemFindById(ctx_, ItemId::dmDefaultSource);
  ItemSetById(ctx_, ItemId::zdmLock000InfoBitTray, 1);
  ItemSetById(ctx_, ItemId::wdmLock001Info, ItemShownToStored(ctx_, rec, lockedValue_));
  const LONG source = Shown(source_), output = Shown(output_);
  Release(5, 5);
  EXPECT_EQ(Shown(source_), source);
  EXPECT_EQ(Shown(output_), output) << "a refused source ends the click";
  picture_->controlId = 3203;
  EXPECT_EQ(Release(Width() - 5, 5), 0);
  EXPECT_EQ(Shown(source_), lockedValue_);
  ItemSetById(ctx_, ItemId::zdmLock000InfoBitTray, 0);
}

TEST_F(PrinterPictureTest, ATrayUnderThePointerIsAHotSpotWithItsValueForTip) {
  PageTipState& tips = CtxWork(ctx_)->pageTips;
  ASSERT_NE(tips.handCursor, nullptr);
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  SetCursor(arrow);
  EXPECT_EQ(Hover(5, 5), HTCLIENT);
  EXPECT_EQ(GetCursor(), static_cast<HCURSOR>(tips.handCursor));
  EXPECT_EQ(picture_->tipStringId, sourceValue_);

  EXPECT_EQ(Hover(Width() - 15, 5), HTCLIENT);
  EXPECT_EQ(GetCursor(), arrow) << "off the trays the cursor comes back";
  EXPECT_EQ(picture_->tipStringId, 0);
  EXPECT_EQ(Hover(15, 5), HTCLIENT);
  EXPECT_EQ(picture_->tipStringId, outputValue_) << "no source there: the output tray";
  PageHideTip(ctx_, CtxFindPageById(ctx_, kPagePaper)->window);
  ui_.Pump();

  // The tip waits beside the tray, level with its top: at the area's right
  // edge on the left-hand picture, at its left edge (from the picture's
  // right edge) on the right-hand one. The model's source values have no
  // texts of their own, so the areas here carry a text id of the library.
  const PictureHitArea texts[] = {{0, {2, 3, 10, 10}, 0, 29, 0, 0, nullptr},
                                  {0, {-4, 3, -12, 10}, 0, 10024, 0, 0, nullptr},
                                  {0, {0, 0, 0, 0}, 0, 0, 0, 0, nullptr}};
  const ResPictureTables tables{nullptr, texts, outputs_};
  ResSetPictureTables(ctx_, &tables);
  RECT picture{};
  GetWindowRect(picture_->window, &picture);
  struct Case {
    WORD id;
    int x;
    LONG tipLeft;
  } cases[] = {{2067, 5, picture.left + 10}, {3203, Width() - 8, picture.right - 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    picture_->controlId = c.id;
    Hover(c.x, 5);
    ASSERT_NE(tips.tipWindow, nullptr);
    RECT tip{};
    GetWindowRect(tips.tipWindow, &tip);
    EXPECT_EQ(tip.left, c.tipLeft);
    EXPECT_EQ(tip.top, picture.top + 3);
    PageHideTip(ctx_, CtxFindPageById(ctx_, kPagePaper)->window);
    ui_.Pump();
  }
}

TEST_F(PrinterPictureTest, AValuePictureWithALayoutRowIsAHotSpotOnlyOverTheRow) {
  // The media combo as a picture of its values that stands for the insert
  // tray combo (a combo only the paper page has): the layout row of one
  // offered media value places its picture.
  constexpr WORD kInsertTray = 2105;
  picture_->controlId = kMedia;
  picture_->linkedControl = kInsertTray;
  const LONG media = Shown(picture_);
  ASSERT_GT(media, 0);
  const PictureLayoutRow rows[] = {{static_cast<uint16_t>(media), 0, 20, 2, 0, 10, 6, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}};
  const ResPictureTables tables{rows, sources_, outputs_};
  ResSetPictureTables(ctx_, &tables);
  PageTipState& tips = CtxWork(ctx_)->pageTips;
  struct Case {
    int x, y;
    bool hot;
  } cases[] = {{25, 4, true}, {20, 2, true}, {29, 7, true}, {30, 4, false}, {25, 8, false}, {19, 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    SetCursor(nullptr);
    tips.savedCursor = nullptr;
    Hover(c.x, c.y);
    EXPECT_EQ(GetCursor() == static_cast<HCURSOR>(tips.handCursor), c.hot);
  }
  // The combo it stands for disabled: no hot spot anywhere.
  ControlRecord* paper = Control(kPagePaper, kInsertTray);
  EnableWindow(paper->window, FALSE);
  SetCursor(nullptr);
  Hover(25, 4);
  EXPECT_NE(GetCursor(), static_cast<HCURSOR>(tips.handCursor));
  EnableWindow(paper->window, TRUE);
  PageHideTip(ctx_, CtxFindPageById(ctx_, kPagePaper)->window);
  ui_.Pump();
}

}  // namespace
