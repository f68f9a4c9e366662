// Property sheets driven by the harness: a fixture sheet of three pages
// whose dialog procedures log what the sheet tells them. Pages are made when
// first shown; OK, Apply and Cancel notify the pages made so far in order;
// a page that refuses keeps the sheet open; a message box inside a page is
// answered by script.
#include <gtest/gtest.h>

#include <map>

#include "user_test_util.h"
#include "win/controls.h"
#include "win/kernel.h"
#include "win/prsht.h"

using Strings = std::vector<std::string>;

namespace {

HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(uintptr_t{0x6100}); }

// Three pages; the second is the largest. Each has a button that asks a
// question in a message box, a check box that marks the page changed, and a
// button that presses the sheet's OK from inside the page.
const char kPagesSource[] = R"(
DIALOG 201 0 0 200 100
STYLE WS_CHILD | DS_CONTROL
CAPTION "General"
{
  CONTROL 101 "BUTTON" "Ask" 10 10 50 14 WS_TABSTOP
  CONTROL 102 "BUTTON" "Option" 10 30 80 12 WS_TABSTOP | BS_AUTOCHECKBOX
  CONTROL 103 "BUTTON" "Done" 10 50 50 14 WS_TABSTOP
}
DIALOG 202 0 0 240 140
STYLE WS_CHILD | DS_CONTROL
CAPTION "Paper"
{
  CONTROL 101 "BUTTON" "Ask" 10 10 50 14 WS_TABSTOP
  CONTROL 102 "BUTTON" "Option" 10 30 80 12 WS_TABSTOP | BS_AUTOCHECKBOX
  CONTROL 103 "BUTTON" "Done" 10 50 50 14 WS_TABSTOP
}
DIALOG 203 0 0 180 90
STYLE WS_POPUP | WS_CAPTION
CAPTION "Finishing"
{
  CONTROL 101 "BUTTON" "Ask" 10 10 50 14 WS_TABSTOP
}
)";

// What the pages saw, as "<page>:<event>", and what they answer: per page
// and notification, a queue of answers (empty: 0).
Strings& Log() {
  static Strings log;
  return log;
}
std::map<std::pair<int, UINT>, std::vector<LRESULT>>& Answers() {
  static std::map<std::pair<int, UINT>, std::vector<LRESULT>> answers;
  return answers;
}
int g_released = 0;

// A page record with the caller's own data appended, counted in dwSize.
struct ExtendedPage {
  PROPSHEETPAGEW page;
  int extra;
};

const char* NotifyName(UINT code) {
  switch (code) {
    case PSN_SETACTIVE: return "setactive";
    case PSN_KILLACTIVE: return "killactive";
    case PSN_APPLY: return "apply";
    case PSN_RESET: return "reset";
    case PSN_QUERYCANCEL: return "querycancel";
    case PSN_HELP: return "help";
  }
  return "other";
}

int PageNo(HWND page) { return static_cast<int>(GetWindowLongPtrW(page, DWLP_USER)); }

INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* p = reinterpret_cast<PROPSHEETPAGEW*>(lp);
      SetWindowLongPtrW(page, DWLP_USER, p->lParam);
      std::string e = std::to_string(p->lParam) + ":init";
      if (p->dwSize == sizeof(ExtendedPage)) e += " extra " + std::to_string(reinterpret_cast<ExtendedPage*>(p)->extra);
      Log().push_back(e);
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* n = reinterpret_cast<PSHNOTIFY*>(lp);
      std::string e = std::to_string(PageNo(page)) + ":" + NotifyName(n->hdr.code);
      if (n->hdr.code == PSN_APPLY) e += n->lParam ? "(ok)" : "(apply)";
      Log().push_back(e);
      auto& q = Answers()[{PageNo(page), n->hdr.code}];
      LRESULT answer = 0;
      if (!q.empty()) {
        answer = q.front();
        q.erase(q.begin());
      }
      SetWindowLongPtrW(page, DWLP_MSGRESULT, answer);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == 101) {
        int r = MessageBoxW(page, u"Really change the paper?", u"Paper", MB_YESNO | MB_ICONQUESTION);
        Log().push_back(std::to_string(PageNo(page)) + ":box " + std::to_string(r));
      } else if (LOWORD(wp) == 102) {
        bool on = IsDlgButtonChecked(page, 102) == BST_CHECKED;
        SendMessageW(GetParent(page), on ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0);
      } else if (LOWORD(wp) == 103) {
        SendMessageW(GetParent(page), PSM_PRESSBUTTON, PSBTN_OK, 0);
        Log().push_back(std::to_string(PageNo(page)) + ":pressed");
      }
      return TRUE;
    case WM_DESTROY:
      Log().push_back(std::to_string(PageNo(page)) + ":destroy");
      return FALSE;
  }
  return FALSE;
}

UINT PageCallback(HWND, UINT msg, PROPSHEETPAGEW*) {
  if (msg == PSPCB_RELEASE) ++g_released;
  return 1;
}

class PropertySheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    Answers().clear();
    g_released = 0;
    ASSERT_TRUE(PlatUserAddDialogTemplates(Module(), kPagesSource)) << PlatUserTemplateError();
  }

  HPROPSHEETPAGE MakePage(int no, WORD templateId) {
    PROPSHEETPAGEW p{};
    p.dwSize = PROPSHEETPAGEW_SIZE32;  // what a 32-bit caller writes
    p.dwFlags = PSP_HASHELP | PSP_USECALLBACK;
    p.hInstance = Module();
    p.pszTemplate = MAKEINTRESOURCEW(templateId);
    p.pfnDlgProc = &PageProc;
    p.lParam = no;
    p.pfnCallback = &PageCallback;
    return CreatePropertySheetPageW(&p);
  }

  // Runs the three-page sheet with `script` as the user; the sheet's result.
  INT_PTR Run(std::function<void(HWND)> script, UINT start = 0, DWORD flags = 0) {
    HPROPSHEETPAGE pages[3] = {MakePage(1, 201), MakePage(2, 202), MakePage(3, 203)};
    PROPSHEETHEADERW h{};
    h.dwSize = PROPSHEETHEADERW_SIZE32;
    h.dwFlags = flags;
    h.hInstance = Module();
    h.pszCaption = u"Fixture";
    h.nPages = 3;
    h.nStartPage = start;
    h.phpage = pages;
    ui_.OnModal(std::move(script));
    return PropertySheetW(&h);
  }

  HWND Page(HWND sheet, int index) {
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_INDEXTOHWND, static_cast<WPARAM>(index), 0));
  }

  // The log from `mark` on.
  Strings Since(size_t mark) { return Strings(Log().begin() + static_cast<long>(mark), Log().end()); }

  uiharness::Harness ui_;
};

TEST_F(PropertySheetTest, PagesAreMadeWhenFirstShownAndOnlyThoseHearOk) {
  Strings atOpen, afterSwitch;
  bool thirdMade = true, firstHidden = false;
  INT_PTR r = Run([&](HWND sheet) {
    atOpen = Log();
    ASSERT_TRUE(ui_.SelectTab(sheet, 1));
    afterSwitch = Since(atOpen.size());
    thirdMade = Page(sheet, 2) != nullptr;
    firstHidden = !IsWindowVisible(Page(sheet, 0)) && IsWindowVisible(Page(sheet, 1));
    EXPECT_EQ(ui_.CurrentPage(sheet), Page(sheet, 1));
    Log().clear();
    ASSERT_TRUE(ui_.Click(sheet, IDOK));
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(atOpen, (Strings{"1:init", "1:setactive"}));
  EXPECT_EQ(afterSwitch, (Strings{"1:killactive", "2:init", "2:setactive"}));
  EXPECT_FALSE(thirdMade);
  EXPECT_TRUE(firstHidden);
  EXPECT_EQ(Log(), (Strings{"2:killactive", "1:apply(ok)", "2:apply(ok)", "1:destroy", "2:destroy"}));
  EXPECT_EQ(g_released, 3) << "the sheet frees every page handle it was given";
}

// What each way of closing tells the pages made so far (pages 1 and 2, the
// second current), and what the sheet answers.
TEST_F(PropertySheetTest, OkApplyAndCancelNotifyEveryMadePageInOrder) {
  const struct {
    const char* name;
    bool applyFirst;  // mark page 2 changed and press Apply before closing
    int close;        // IDOK or IDCANCEL
    Strings expect;
    INT_PTR result;
  } cases[] = {
      {"ok", false, IDOK, {"2:killactive", "1:apply(ok)", "2:apply(ok)"}, 1},
      {"cancel", false, IDCANCEL, {"2:querycancel", "1:reset", "2:reset"}, 0},
      {"apply then cancel",
       true,
       IDCANCEL,
       {"2:killactive", "1:apply(apply)", "2:apply(apply)", "2:querycancel", "1:reset", "2:reset"},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Log().clear();
    Strings seen;
    bool applyEnabledBefore = true, applyEnabledChanged = false, applyEnabledAfter = true;
    INT_PTR r = Run([&](HWND sheet) {
      ASSERT_TRUE(ui_.SelectTab(sheet, 1));
      HWND apply = GetDlgItem(sheet, IDC_PS_APPLYNOW);
      applyEnabledBefore = IsWindowEnabled(apply);
      EXPECT_FALSE(ui_.Click(sheet, IDC_PS_APPLYNOW)) << "a disabled Apply cannot be pressed";
      size_t mark = Log().size();
      if (c.applyFirst) {
        ASSERT_TRUE(ui_.Click(Page(sheet, 1), 102));
        applyEnabledChanged = IsWindowEnabled(apply);
        ASSERT_TRUE(ui_.Click(sheet, IDC_PS_APPLYNOW));
        applyEnabledAfter = IsWindowEnabled(apply);
      }
      ASSERT_TRUE(ui_.Click(sheet, c.close));
      seen = Since(mark);
    });
    EXPECT_EQ(r, c.result);
    EXPECT_FALSE(applyEnabledBefore);
    if (c.applyFirst) {
      EXPECT_TRUE(applyEnabledChanged) << "PSM_CHANGED enables Apply";
      EXPECT_FALSE(applyEnabledAfter) << "a successful Apply disables it again";
    }
    EXPECT_EQ(seen, c.expect);
  }
}

TEST_F(PropertySheetTest, ChangedAndUnchangedTrackEachPage) {
  Run([&](HWND sheet) {
    HWND apply = GetDlgItem(sheet, IDC_PS_APPLYNOW);
    ASSERT_TRUE(ui_.Click(ui_.CurrentPage(sheet), 102));  // page 1 changed
    ASSERT_TRUE(ui_.SelectTab(sheet, 1));
    ASSERT_TRUE(ui_.Click(ui_.CurrentPage(sheet), 102));  // page 2 changed
    ASSERT_TRUE(ui_.Click(ui_.CurrentPage(sheet), 102));  // page 2 unchanged
    EXPECT_TRUE(IsWindowEnabled(apply)) << "page 1 is still changed";
    ASSERT_TRUE(ui_.SelectTab(sheet, 0));
    ASSERT_TRUE(ui_.Click(ui_.CurrentPage(sheet), 102));  // page 1 unchanged
    EXPECT_FALSE(IsWindowEnabled(apply));
    ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
  });
}

// A page that finds its settings wrong answers PSN_APPLY: with
// PSNRET_INVALID_NOCHANGEPAGE the current page stays, with PSNRET_INVALID
// the wrong page comes forward; either way the sheet stays open and the
// later pages are not applied. A page that refuses PSN_KILLACTIVE keeps the
// tab from changing and OK from applying.
TEST_F(PropertySheetTest, ARefusingPageKeepsTheSheetOpen) {
  const struct {
    const char* name;
    int page;
    UINT code;
    LRESULT answer;
    Strings expect;      // after OK, from page 2 current
    int currentAfter;    // index of the current page after the refusal
  } cases[] = {
      {"nochangepage", 1, PSN_APPLY, PSNRET_INVALID_NOCHANGEPAGE, {"2:killactive", "1:apply(ok)"}, 1},
      {"invalid", 1, PSN_APPLY, PSNRET_INVALID, {"2:killactive", "1:apply(ok)", "2:killactive", "1:setactive"}, 0},
      {"killactive", 2, PSN_KILLACTIVE, TRUE, {"2:killactive"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Log().clear();
    Answers().clear();
    Strings seen;
    int current = -1;
    bool open = false;
    INT_PTR r = Run([&](HWND sheet) {
      ASSERT_TRUE(ui_.SelectTab(sheet, 1));
      Answers()[{c.page, c.code}] = {c.answer};
      size_t mark = Log().size();
      ASSERT_TRUE(ui_.Click(sheet, IDOK));
      seen = Since(mark);
      open = IsWindowVisible(sheet);
      for (int i = 0; i < 3; ++i)
        if (Page(sheet, i) && Page(sheet, i) == ui_.CurrentPage(sheet)) current = i;
      EXPECT_EQ(IsWindowVisible(Page(sheet, current)), TRUE);
      // The page is satisfied now: OK goes through.
      ASSERT_TRUE(ui_.Click(sheet, IDOK));
    });
    EXPECT_EQ(seen, c.expect);
    EXPECT_TRUE(open);
    EXPECT_EQ(current, c.currentAfter);
    EXPECT_EQ(r, 1);
  }
  // A refused tab switch keeps the page.
  Log().clear();
  Run([&](HWND sheet) {
    Answers()[{1, PSN_KILLACTIVE}] = {TRUE};
    EXPECT_FALSE(ui_.SelectTab(sheet, 2));
    EXPECT_EQ(ui_.CurrentPage(sheet), Page(sheet, 0));
    EXPECT_EQ(Page(sheet, 2), nullptr);
    ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
  });
}

TEST_F(PropertySheetTest, MessageBoxInsideAPageAndPressButtonFromAPage) {
  ui_.ExpectMessageBox(u"Really change", IDYES);
  INT_PTR r = Run(
      [&](HWND sheet) {
        ASSERT_TRUE(ui_.Click(ui_.CurrentPage(sheet), 101));
        // PSM_PRESSBUTTON acts after the page's own message, as a click.
        ASSERT_TRUE(ui_.Click(ui_.CurrentPage(sheet), 103));
      },
      1);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(Log(), (Strings{"2:init", "2:setactive", "2:box 6", "2:pressed", "2:killactive", "2:apply(ok)",
                            "2:destroy"}));
  ASSERT_EQ(ui_.Boxes().size(), 1u);
  EXPECT_TRUE(ui_.Boxes()[0].expected);
  EXPECT_EQ(ui_.PendingBoxes(), 0u);
}

// The tab strip has a tab per page, named by the page's caption, and shows
// the current page; a click on a tab is a switch of page that the current
// page may refuse (the strip then shows the current page again).
TEST_F(PropertySheetTest, TheTabStripNamesEveryPageAndAClickOnATabSwitches) {
  Strings log;
  Run([&](HWND sheet) {
    HWND tabs = GetDlgItem(sheet, IDC_PS_TABCONTROL);
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
    const char16_t* titles[] = {u"General", u"Paper", u"Finishing"};
    for (int i = 0; i < 3; ++i) {
      WCHAR text[32] = {};
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      item.cchTextMax = 32;
      ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)));
      EXPECT_EQ(std::u16string(text), titles[i]);
    }
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);
    // The page lies below the tabs, inside the strip's frame.
    RECT tab{}, page{}, strip{};
    SendMessageW(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&tab));
    GetWindowRect(tabs, &strip);
    GetWindowRect(ui_.CurrentPage(sheet), &page);
    EXPECT_GE(page.top, strip.top + tab.bottom);
    EXPECT_LE(page.bottom, strip.bottom);
    // A click on the second tab makes the second page.
    const size_t mark = Log().size();
    ASSERT_TRUE(ui_.ClickAt(sheet, IDC_PS_TABCONTROL, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
    log = Since(mark);
    EXPECT_EQ(ui_.CurrentPage(sheet), Page(sheet, 1));
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
    // A page that keeps the focus keeps its tab.
    Answers()[{2, PSN_KILLACTIVE}] = {TRUE};
    SendMessageW(tabs, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&tab));
    ASSERT_TRUE(ui_.ClickAt(sheet, IDC_PS_TABCONTROL, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2));
    EXPECT_EQ(ui_.CurrentPage(sheet), Page(sheet, 1));
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
    // A switch asked of the sheet moves the strip too.
    ASSERT_TRUE(ui_.SelectTab(sheet, 0));
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0);
    ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
  });
  EXPECT_EQ(log, (Strings{"1:killactive", "2:init", "2:setactive"}));
}

TEST_F(PropertySheetTest, FrameHasTheButtonsItWasAskedFor) {
  Run(
      [&](HWND sheet) {
        WCHAR caption[64];
        GetWindowTextW(sheet, caption, 64);
        EXPECT_EQ(std::u16string(caption), u"Fixture Properties");
        EXPECT_EQ(GetDlgItem(sheet, IDC_PS_APPLYNOW), nullptr);
        EXPECT_NE(GetDlgItem(sheet, IDHELP), nullptr);
        ASSERT_TRUE(ui_.Click(sheet, IDHELP));
        // The page sits inside the frame, which is as large as the largest page.
        RECT frame, page;
        GetClientRect(sheet, &frame);
        GetWindowRect(ui_.CurrentPage(sheet), &page);
        EXPECT_GE(frame.right, 240 * 6 / 4);
        EXPECT_GE(frame.bottom, page.bottom - page.top);
        ASSERT_TRUE(ui_.Key(VK_ESCAPE));
      },
      0, PSH_PROPTITLE | PSH_NOAPPLYNOW | PSH_HASHELP);
  EXPECT_EQ(Log(), (Strings{"1:init", "1:setactive", "1:help", "1:querycancel", "1:reset", "1:destroy"}));
}

TEST_F(PropertySheetTest, BadArgumentsAreRefusedAndPagesFreed) {
  EXPECT_EQ(PropertySheetW(nullptr), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CreatePropertySheetPageW(nullptr), nullptr);
  PROPSHEETPAGEW tiny{};
  tiny.dwSize = 8;
  EXPECT_EQ(CreatePropertySheetPageW(&tiny), nullptr);
  int junk = 0;
  EXPECT_FALSE(DestroyPropertySheetPage(reinterpret_cast<HPROPSHEETPAGE>(&junk)));

  // A page whose template is missing cannot start the sheet; the sheet still
  // frees every handle, and a handle it freed is dead.
  UINT refs = 0;
  PROPSHEETPAGEW p{};
  p.dwSize = sizeof p;
  p.dwFlags = PSP_USEREFPARENT | PSP_USECALLBACK;
  p.hInstance = Module();
  p.pszTemplate = MAKEINTRESOURCEW(999);
  p.pfnDlgProc = &PageProc;
  p.pcRefParent = &refs;
  p.pfnCallback = &PageCallback;
  HPROPSHEETPAGE pages[2] = {CreatePropertySheetPageW(&p), MakePage(2, 202)};
  EXPECT_EQ(refs, 1u);
  PROPSHEETHEADERW h{};
  h.dwSize = sizeof h;
  h.nPages = 2;
  h.phpage = pages;
  EXPECT_EQ(PropertySheetW(&h), -1);
  EXPECT_EQ(refs, 0u);
  EXPECT_EQ(g_released, 2);
  EXPECT_FALSE(DestroyPropertySheetPage(pages[1]));
  EXPECT_EQ(ui_.PendingModalScripts(), 0u);

  // Records given inline (PSH_PROPSHEETPAGE) are stepped over by their own
  // size; a caller's appended data travels with the copy.
  ExtendedPage recs[2]{};
  for (int i = 0; i < 2; ++i) {
    recs[i].page.dwSize = sizeof(ExtendedPage);
    recs[i].page.hInstance = Module();
    recs[i].page.pszTemplate = MAKEINTRESOURCEW(201 + i);
    recs[i].page.pfnDlgProc = &PageProc;
    recs[i].page.lParam = 10 + i;
    recs[i].extra = 7 + i;
  }
  h.dwFlags = PSH_PROPSHEETPAGE;
  h.ppsp = &recs[0].page;
  h.nStartPage = 1;
  Log().clear();
  ui_.OnModal([&](HWND sheet) { ASSERT_TRUE(ui_.Click(sheet, IDCANCEL)); });
  EXPECT_EQ(PropertySheetW(&h), 0);
  EXPECT_EQ(Log(), (Strings{"11:init extra 8", "11:setactive", "11:querycancel", "11:reset", "11:destroy"}));
}

}  // namespace
