// The dialog manager driven by the harness: a fixture dialog with an edit,
// a combo box, a check box, a radio group, a list box and a numeric edit,
// modeless and modal, checked against snapshot tables; DefDlgProc results,
// keyboard navigation and message boxes inside a modal loop.
#include <gtest/gtest.h>

#include "user_test_util.h"
#include "win/kernel.h"

using namespace usertest;
using Row = uiharness::ControlRow;
using Rows = std::vector<Row>;
using Strings = std::vector<std::string>;

namespace {

HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(uintptr_t{0x6000}); }

constexpr int kFixture = 100;
const char kFixtureSource[] = R"(
DIALOG 100 0 0 200 140
STYLE WS_POPUP | WS_CAPTION | DS_MODALFRAME
CAPTION "Fixture"
{
  CONTROL 1001 "EDIT" "" 10 10 80 12 WS_TABSTOP | ES_AUTOHSCROLL
  CONTROL 1002 "COMBOBOX" "" 10 28 80 60 WS_TABSTOP | CBS_DROPDOWNLIST
  CONTROL 1003 "BUTTON" "Duplex" 10 46 80 10 WS_TABSTOP | BS_AUTOCHECKBOX
  CONTROL 1010 "BUTTON" "Portrait" 10 60 60 10 WS_GROUP | BS_AUTORADIOBUTTON
  CONTROL 1011 "BUTTON" "Landscape" 10 72 60 10 BS_AUTORADIOBUTTON
  CONTROL 1020 "LISTBOX" "" 100 10 90 60 WS_GROUP | WS_TABSTOP | LBS_NOTIFY
  CONTROL -1 "STATIC" "Copies:" 100 74 30 8
  CONTROL 1021 "EDIT" "1" 130 74 30 12 WS_TABSTOP | ES_NUMBER
  CONTROL IDOK "BUTTON" "OK" 40 120 50 14 WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON
  CONTROL IDCANCEL "BUTTON" "Cancel" 100 120 50 14 WS_TABSTOP
}

DIALOG 101 0 0 120 40
STYLE WS_CHILD | DS_CONTROL
CAPTION "Page"
{
  CONTROL 1003 "BUTTON" "Duplex" 10 10 80 10 WS_TABSTOP | BS_AUTOCHECKBOX
}
)";
// A page of a property sheet: a child's template without close buttons.
constexpr int kPageFixture = 101;

// What the fixture's dialog procedure keeps: its settings and the
// notifications it saw, as "<id>:<code>".
struct Settings {
  std::u16string name;
  int paper = 9;  // item data of the paper combo
  bool duplex = false;
  bool landscape = false;
  int bin = 0;
  int copies = 1;
  Strings notes;
};

const struct {
  const char16_t* text;
  LPARAM data;
} kPapers[] = {{u"A4", 9}, {u"Letter", 1}, {u"Legal", 5}};

INT_PTR CALLBACK FixtureProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = reinterpret_cast<Settings*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<Settings*>(lp);
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      SetDlgItemTextW(dlg, 1001, s->name.c_str());
      SendDlgItemMessageW(dlg, 1001, EM_LIMITTEXT, 8, 0);
      for (auto& p : kPapers) {
        auto i = SendDlgItemMessageW(dlg, 1002, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.text));
        SendDlgItemMessageW(dlg, 1002, CB_SETITEMDATA, static_cast<WPARAM>(i), p.data);
        if (p.data == s->paper) SendDlgItemMessageW(dlg, 1002, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      }
      CheckDlgButton(dlg, 1003, s->duplex ? BST_CHECKED : BST_UNCHECKED);
      CheckRadioButton(dlg, 1010, 1011, s->landscape ? 1011 : 1010);
      for (const char16_t* bin : {u"Upper", u"Lower", u"Manual"})
        SendDlgItemMessageW(dlg, 1020, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(bin));
      SendDlgItemMessageW(dlg, 1020, LB_SETCURSEL, static_cast<WPARAM>(s->bin), 0);
      SetDlgItemInt(dlg, 1021, static_cast<UINT>(s->copies), FALSE);
      s->notes.clear();  // what initialisation caused is not the user's doing
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wp), code = HIWORD(wp);
      s->notes.push_back(std::to_string(id) + ":" + std::to_string(code));
      if (id == 1021 && code == EN_KILLFOCUS) {
        BOOL ok;
        UINT n = GetDlgItemInt(dlg, 1021, &ok, FALSE);
        if (!ok || n < 1 || n > 999) {
          MessageBoxW(dlg, u"Copies must be 1-999.", u"Fixture", MB_OK | MB_ICONWARNING);
          SetFocus(GetDlgItem(dlg, 1021));
        }
      }
      if (id == IDOK && code == BN_CLICKED) {
        WCHAR buf[32];
        GetDlgItemTextW(dlg, 1001, buf, 32);
        s->name = buf;
        auto sel = SendDlgItemMessageW(dlg, 1002, CB_GETCURSEL, 0, 0);
        s->paper = static_cast<int>(SendDlgItemMessageW(dlg, 1002, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
        s->duplex = IsDlgButtonChecked(dlg, 1003) == BST_CHECKED;
        s->landscape = IsDlgButtonChecked(dlg, 1011) == BST_CHECKED;
        s->bin = static_cast<int>(SendDlgItemMessageW(dlg, 1020, LB_GETCURSEL, 0, 0));
        s->copies = static_cast<int>(GetDlgItemInt(dlg, 1021, nullptr, FALSE));
        EndDialog(dlg, IDOK);
      }
      if (id == IDCANCEL && code == BN_CLICKED) EndDialog(dlg, IDCANCEL);
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lp);
      if (nm->code == 1) SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 42);
      return nm->code != 3;  // code 3 is left to the default
    }
    case WM_CTLCOLORSTATIC: return 77;  // returned as it is
  }
  return FALSE;
}

class Dialogs : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PlatUserAddDialogTemplates(Module(), kFixtureSource)) << PlatUserTemplateError();
    RegisterLogClass();
  }
  HWND Open(Settings* s) {
    HWND dlg = CreateDialogParamW(Module(), MAKEINTRESOURCEW(kFixture), nullptr, FixtureProc,
                                  reinterpret_cast<LPARAM>(s));
    if (dlg) ShowWindow(dlg, SW_SHOW);
    return dlg;
  }
  int FocusId() const { return GetFocus() ? GetDlgCtrlID(GetFocus()) : 0; }
  uiharness::Harness ui;
};

TEST_F(Dialogs, FixtureOpensWithItsSettingsAndFollowsTheUser) {
  Settings s;
  s.name = u"Report";
  s.bin = 1;
  HWND dlg = Open(&s);
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(FocusId(), 1001);  // WM_INITDIALOG returned TRUE: the first tab stop
  EXPECT_EQ(ui.Snapshot(dlg), (Rows{
                                  {1001, "EDIT", true, true, "Report", -1, -1},
                                  {1002, "COMBOBOX", true, true, "A4", -1, 0},
                                  {1003, "BUTTON", true, true, "Duplex", 0, -1},
                                  {1010, "BUTTON", true, true, "Portrait", 1, -1},
                                  {1011, "BUTTON", true, true, "Landscape", 0, -1},
                                  {1020, "LISTBOX", true, true, "", -1, 1},
                                  {-1, "STATIC", true, true, "Copies:", -1, -1},
                                  {1021, "EDIT", true, true, "1", -1, -1},
                                  {IDOK, "BUTTON", true, true, "OK", -1, -1},
                                  {IDCANCEL, "BUTTON", true, true, "Cancel", -1, -1},
                              }));

  // The name is limited to 8 characters: the rest is refused, and said so.
  ASSERT_TRUE(ui.Type(dlg, 1001, u"Quarterly9"));
  ASSERT_TRUE(ui.Select(dlg, 1002, u"Legal"));
  ASSERT_TRUE(ui.Click(dlg, 1003));
  ASSERT_TRUE(ui.Click(dlg, 1011));
  ASSERT_TRUE(ui.SelectData(dlg, 1002, 1));
  ASSERT_TRUE(ui.Select(dlg, 1020, u"Manual"));
  ASSERT_TRUE(ui.Type(dlg, 1021, u"3x"));  // digits only
  EXPECT_EQ(ui.Snapshot(dlg), (Rows{
                                  {1001, "EDIT", true, true, "Quarterl", -1, -1},
                                  {1002, "COMBOBOX", true, true, "Letter", -1, 1},
                                  {1003, "BUTTON", true, true, "Duplex", 1, -1},
                                  {1010, "BUTTON", true, true, "Portrait", 0, -1},
                                  {1011, "BUTTON", true, true, "Landscape", 1, -1},
                                  {1020, "LISTBOX", true, true, "", -1, 2},
                                  {-1, "STATIC", true, true, "Copies:", -1, -1},
                                  {1021, "EDIT", true, true, "3", -1, -1},
                                  {IDOK, "BUTTON", true, true, "OK", -1, -1},
                                  {IDCANCEL, "BUTTON", true, true, "Cancel", -1, -1},
                              }));
  const std::string kill = std::to_string(EN_KILLFOCUS), change = std::to_string(EN_CHANGE),
                    update = std::to_string(EN_UPDATE);
  auto note = [](int id, int code) { return std::to_string(id) + ":" + std::to_string(code); };
  Strings want = {note(1001, EN_SETFOCUS)};  // selecting the text to replace it
  for (int i = 0; i < 8; ++i) {
    want.push_back(note(1001, EN_UPDATE));
    want.push_back(note(1001, EN_CHANGE));
  }
  want.insert(want.end(), {note(1001, EN_MAXTEXT), note(1001, EN_MAXTEXT),
                           // the combo takes the focus, then the pick
                           note(1001, EN_KILLFOCUS), note(1002, CBN_SETFOCUS), note(1002, CBN_DROPDOWN),
                           note(1002, CBN_SELENDOK), note(1002, CBN_CLOSEUP), note(1002, CBN_SELCHANGE),
                           note(1002, CBN_KILLFOCUS), note(1003, BN_CLICKED), note(1011, BN_CLICKED),
                           note(1002, CBN_SETFOCUS), note(1002, CBN_DROPDOWN), note(1002, CBN_SELENDOK),
                           note(1002, CBN_CLOSEUP), note(1002, CBN_SELCHANGE), note(1002, CBN_KILLFOCUS),
                           note(1020, LBN_SETFOCUS), note(1020, LBN_SELCHANGE), note(1020, LBN_KILLFOCUS),
                           note(1021, EN_SETFOCUS), note(1021, EN_UPDATE), note(1021, EN_CHANGE)});
  EXPECT_EQ(s.notes, want);

  // Enter presses the default button, which reads the settings back.
  ASSERT_TRUE(ui.Key(VK_RETURN));
  EXPECT_EQ(s.name, u"Quarterl");
  EXPECT_EQ(s.paper, 1);
  EXPECT_TRUE(s.duplex);
  EXPECT_TRUE(s.landscape);
  EXPECT_EQ(s.bin, 2);
  EXPECT_EQ(s.copies, 3);
  EXPECT_FALSE(IsWindowVisible(dlg));  // EndDialog hides a modeless dialog
}

TEST_F(Dialogs, TabArrowsAndEscapeMoveAsTheDialogManagerDoes) {
  Settings s;
  HWND dlg = Open(&s);
  ASSERT_NE(dlg, nullptr);
  // Tab visits the tab stops in order; of a radio group only the checked
  // button is one.
  std::vector<int> order;
  for (int i = 0; i < 8; ++i) {
    ui.Key(VK_TAB);
    order.push_back(FocusId());
  }
  EXPECT_EQ(order, (std::vector<int>{1002, 1003, 1010, 1020, 1021, IDOK, IDCANCEL, 1001}));
  ui.Key(VK_TAB, true);
  EXPECT_EQ(FocusId(), IDCANCEL);
  // A disabled control is passed over.
  EnableWindow(GetDlgItem(dlg, 1003), FALSE);
  SetFocus(GetDlgItem(dlg, 1002));
  ui.Key(VK_TAB);
  EXPECT_EQ(FocusId(), 1010);
  // Arrows move within the radio group and check the button they reach.
  ui.Key(VK_DOWN);
  EXPECT_EQ(FocusId(), 1011);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 1011), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dlg, 1010), static_cast<UINT>(BST_UNCHECKED));
  ui.Key(VK_TAB);
  ui.Key(VK_TAB, true);
  EXPECT_EQ(FocusId(), 1011);  // the tab stop moved with the check
  // A key the control wants stays with it: Down in the list box selects.
  SetFocus(GetDlgItem(dlg, 1020));
  ui.Key(VK_DOWN);
  EXPECT_EQ(FocusId(), 1020);
  EXPECT_EQ(SendDlgItemMessageW(dlg, 1020, LB_GETCURSEL, 0, 0), 1);
  // Escape is Cancel (hiding the dialog then takes the focus from the list).
  s.notes.clear();
  ui.Key(VK_ESCAPE);
  EXPECT_EQ(s.notes, (Strings{std::to_string(IDCANCEL) + ":0", "1020:" + std::to_string(LBN_KILLFOCUS)}));
  EXPECT_FALSE(IsWindowVisible(dlg));
}

TEST_F(Dialogs, DialogResultsFollowDefDlgProcRules) {
  Settings s;
  HWND dlg = Open(&s);
  NMHDR nm{dlg, 0, 1};
  EXPECT_EQ(SendMessageW(dlg, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm)), 42);
  nm.code = 2;  // handled without setting a result: not the stale 42
  EXPECT_EQ(SendMessageW(dlg, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm)), 0);
  nm.code = 3;  // not handled
  EXPECT_EQ(SendMessageW(dlg, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm)), 0);
  EXPECT_EQ(SendMessageW(dlg, WM_CTLCOLORSTATIC, 0, 0), 77);
  EXPECT_EQ(SendMessageW(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  // The dialog procedure is a word of the dialog: replacing it takes effect
  // with the next message.
  static DLGPROC previous;
  previous = reinterpret_cast<DLGPROC>(
      SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(+[](HWND d, UINT m, WPARAM w, LPARAM l) -> INT_PTR {
        if (m == WM_CTLCOLORSTATIC) return 88;
        return previous(d, m, w, l);
      })));
  EXPECT_EQ(previous, &FixtureProc);
  EXPECT_EQ(SendMessageW(dlg, WM_CTLCOLORSTATIC, 0, 0), 88);
  nm.code = 1;
  EXPECT_EQ(SendMessageW(dlg, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm)), 42);
  // WM_CLOSE becomes Cancel.
  s.notes.clear();
  SendMessageW(dlg, WM_CLOSE, 0, 0);
  ASSERT_FALSE(s.notes.empty());
  EXPECT_EQ(s.notes.front(), std::to_string(IDCANCEL) + ":0");
}

TEST_F(Dialogs, ModalLoopDisablesTheOwnerUntilEndDialog) {
  HWND owner = Popup(u"Owner");
  Settings s;
  bool ownerWasDisabled = false;
  ui.OnModal([&](HWND dlg) {
    ownerWasDisabled = !IsWindowEnabled(owner);
    ui.Click(dlg, 1003);
    ui.Select(dlg, 1002, u"Letter");
    ui.Click(dlg, IDOK);
  });
  EXPECT_EQ(DialogBoxParamW(Module(), MAKEINTRESOURCEW(kFixture), owner, FixtureProc, reinterpret_cast<LPARAM>(&s)),
            IDOK);
  EXPECT_TRUE(ownerWasDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_TRUE(s.duplex);
  EXPECT_EQ(s.paper, 1);
  EXPECT_EQ(GetWindow(owner, GW_CHILD), nullptr);
  EXPECT_EQ(ui.PendingModalScripts(), 0u);

  // Cancel keeps nothing.
  Settings t;
  ui.OnModal([&](HWND dlg) {
    ui.Click(dlg, 1003);
    ui.Key(VK_ESCAPE);
  });
  EXPECT_EQ(DialogBoxParamW(Module(), MAKEINTRESOURCEW(kFixture), owner, FixtureProc, reinterpret_cast<LPARAM>(&t)),
            IDCANCEL);
  EXPECT_FALSE(t.duplex);
}

// A sheet page's template opened as a modal dialog box: the box is a window
// of its own, owned by the window the loop disables, so the user reaches its
// controls, it has a picture of its own, and closing it cancels it. Opened
// modeless in a parent, the same template stays a child.
TEST_F(Dialogs, AChildTemplateOpenedModalIsAWindowOfItsOwn) {
  HWND owner = Popup(u"Owner");
  Settings s;
  DWORD style = 0;
  HWND root = nullptr, owned = nullptr;
  BOOL pictured = FALSE;
  int width = 0;
  ui.OnModal([&](HWND dlg) {
    style = static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_STYLE));
    root = GetAncestor(dlg, GA_ROOT);
    owned = GetWindow(dlg, GW_OWNER);
    pictured = PlatUserPaintPicture(dlg, nullptr, &width, nullptr);
    ui.Click(dlg, 1003);
    SendMessageW(dlg, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(DialogBoxParamW(Module(), MAKEINTRESOURCEW(kPageFixture), owner, FixtureProc,
                            reinterpret_cast<LPARAM>(&s)),
            IDCANCEL);
  EXPECT_EQ(style & (WS_CHILD | DS_CONTROL), 0u);
  EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU));
  EXPECT_NE(root, nullptr);
  EXPECT_NE(root, owner);
  EXPECT_EQ(owned, owner);
  EXPECT_TRUE(pictured);
  EXPECT_GT(width, 0);
  // The click reached the box's check box, then the close came as Cancel.
  EXPECT_EQ(s.notes, (Strings{"1003:0", std::to_string(IDCANCEL) + ":0"}));
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetWindow(owner, GW_CHILD), nullptr);

  HWND page = CreateDialogParamW(Module(), MAKEINTRESOURCEW(kPageFixture), owner, FixtureProc,
                                 reinterpret_cast<LPARAM>(&s));
  ASSERT_NE(page, nullptr);
  EXPECT_NE(GetWindowLongPtrW(page, GWL_STYLE) & WS_CHILD, 0);
  EXPECT_EQ(GetAncestor(page, GA_ROOT), owner);
  DestroyWindow(page);
}

TEST_F(Dialogs, AModalLoopNobodyEndsFailsInsteadOfHanging) {
  HWND owner = Popup(u"Owner");
  Settings s;
  SetLastError(0);
  EXPECT_EQ(DialogBoxParamW(Module(), MAKEINTRESOURCEW(kFixture), owner, FixtureProc, reinterpret_cast<LPARAM>(&s)),
            -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_TRUE(IsWindowEnabled(owner));
  // A missing template fails before the owner is touched for good.
  EXPECT_EQ(DialogBoxParamW(Module(), MAKEINTRESOURCEW(999), owner, FixtureProc, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_TRUE(IsWindowEnabled(owner));
}

INT_PTR CALLBACK EndsAtOnce(HWND dlg, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_INITDIALOG) EndDialog(dlg, lp);
  return FALSE;
}

TEST_F(Dialogs, EndDialogDuringInitialisationReturnsWithoutALoop) {
  EXPECT_EQ(DialogBoxParamW(Module(), MAKEINTRESOURCEW(kFixture), nullptr, EndsAtOnce, 55), 55);
}

TEST_F(Dialogs, MessageBoxesInsideAModalLoopAreAnsweredByScript) {
  Settings s;
  ui.ExpectMessageBox(u"Copies must be", IDOK);
  ui.OnModal([&](HWND dlg) {
    ui.Type(dlg, 1021, u"0");
    ui.Key(VK_TAB);  // leaving the edit validates it; the box sends the focus back
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 1021);
    ui.Type(dlg, 1021, u"12");
    ui.Click(dlg, IDOK);
  });
  EXPECT_EQ(DialogBoxParamW(Module(), MAKEINTRESOURCEW(kFixture), nullptr, FixtureProc, reinterpret_cast<LPARAM>(&s)),
            IDOK);
  EXPECT_EQ(s.copies, 12);
  EXPECT_EQ(ui.Boxes(), (std::vector<uiharness::BoxRow>{
                            {"Copies must be 1-999.", "Fixture", MB_OK | MB_ICONWARNING, IDOK, true}}));
  EXPECT_EQ(ui.PendingBoxes(), 0u);
}

TEST_F(Dialogs, UnforeseenMessageBoxesAreRecordedAsSuch) {
  struct Case {
    const char16_t* expect;  // null: no expectation
    int answer;
    UINT type;
    int got;
    bool expected;
  } cases[] = {
      {u"Save", IDYES, MB_YESNO, IDYES, true},
      {u"Save", IDOK, MB_YESNO, IDNO, false},        // not a button of the box
      {u"Delete", IDYES, MB_YESNO, IDNO, false},     // another text
      {nullptr, 0, MB_OKCANCEL, IDCANCEL, false},    // no expectation at all
      {nullptr, 0, MB_OK, IDOK, false},
      {u"Save", IDRETRY, MB_ABORTRETRYIGNORE, IDRETRY, true},
  };
  for (const Case& c : cases) {
    if (c.expect) ui.ExpectMessageBox(c.expect, c.answer);
    EXPECT_EQ(MessageBoxW(nullptr, u"Save changes?", nullptr, c.type), c.got);
    EXPECT_EQ(ui.Boxes().back().expected, c.expected);
  }
  EXPECT_EQ(ui.Boxes().back().caption, "Error");
}

}  // namespace
