// Dialog templates in their text form: a good source builds the dialog it
// describes; a bad one is refused with the line and the fault, and files
// nothing.
#include <gtest/gtest.h>

#include "user_test_util.h"
#include "win/kernel.h"

namespace {

// A made-up handle that serves only as the key templates are filed and looked up under. It differs
// from the 0x6200 in compstui_test.cpp, which files a dialog 301, because a test here needs 301 to
// be absent under its own key.
HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(uintptr_t{0x5000}); }

class DialogTemplate : public testing::Test {
 protected:
  // googletest builds a new fixture for each test, so no harness state carries over from one test
  // to the next.
  uiharness::Harness ui;
};

TEST_F(DialogTemplate, BuildsWhatTheSourceDescribes) {
  // One source mixes the accepted spellings: both comment styles, LF and CRLF line ends, escaped
  // quotes, raw UTF-8 bytes, a hexadecimal coordinate and a symbolic id.
  const char* src =
      "# a comment line\n"
      "DIALOG 300 10 20 100 50   // trailing comment\n"
      "STYLE WS_POPUP | WS_CAPTION | WS_VISIBLE\n"
      "CAPTION \"Caf\xC3\xA9 \\\"1\\\"\"\r\n"
      "{\n"
      "  CONTROL 7 \"BUTTON\" \"Go\" 10 10 40 14 BS_AUTOCHECKBOX | WS_TABSTOP | NOT WS_VISIBLE\n"
      "  CONTROL -1 \"STATIC\" \"\xE2\x82\xAC\" 0 0 8 8\n"
      "  CONTROL IDCANCEL \"BUTTON\" \"Cancel\" 0x10 0 40 14\n"
      "}\n";
  ASSERT_TRUE(PlatUserAddDialogTemplates(Module(), src)) << PlatUserTemplateError();
  HWND dlg = CreateDialogParamW(Module(), MAKEINTRESOURCEW(300), nullptr, nullptr, 0);
  ASSERT_NE(dlg, nullptr);
  using Row = uiharness::ControlRow;
  // Controls are visible unless the source says NOT WS_VISIBLE, so only the first row has false
  // there. The check state is 0 for the unchecked box and -1 for the controls without one,
  // including the Cancel button, which names no style.
  EXPECT_EQ(ui.Snapshot(dlg), (std::vector<Row>{{7, "BUTTON", false, true, "Go", 0, -1},
                                                 {-1, "STATIC", true, true, "\xE2\x82\xAC", -1, -1},
                                                 {IDCANCEL, "BUTTON", true, true, "Cancel", -1, -1}}));
  WCHAR caption[32];
  GetWindowTextW(dlg, caption, 32);
  // The two UTF-8 bytes C3 A9 become one UTF-16 unit, and each escaped quote loses its backslash.
  EXPECT_EQ(std::u16string(caption), u"Caf\u00e9 \"1\"");
  EXPECT_TRUE(IsWindowVisible(dlg));
  // Dialog units to pixels: x * 6 / 4, y * 13 / 8.
  RECT r;
  GetWindowRect(GetDlgItem(dlg, 7), &r);
  // With no parent, the dialog's origin is in screen pixels: 10 * 6 / 4 = 15, and the control adds
  // another 15. The caption style adds no offset of its own.
  EXPECT_EQ(r.left, 15 + 15);  // the dialog at 10 units, the control at 10
  // Integer division drops the fraction: 20 * 13 / 8 gives 32 and 10 * 13 / 8 gives 16.
  EXPECT_EQ(r.top, 32 + 16);
  EXPECT_EQ(r.right - r.left, 60);
  // 14 * 13 / 8 is 22.75, so rounding to nearest would give 23 and fail here.
  EXPECT_EQ(r.bottom - r.top, 22);
  // WS_TABSTOP comes from the source; WS_CHILD does not appear there and is added when the control
  // is made.
  EXPECT_EQ(GetWindowLongW(GetDlgItem(dlg, 7), GWL_STYLE) & (WS_TABSTOP | WS_CHILD), WS_TABSTOP | WS_CHILD);
  // The name "#300" finds it too; an unknown id does not.
  HWND again = CreateDialogParamW(Module(), u"#300", nullptr, nullptr, 0);
  EXPECT_NE(again, nullptr);
  SetLastError(0);
  EXPECT_EQ(CreateDialogParamW(Module(), MAKEINTRESOURCEW(301), nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(DialogTemplate, BadSourcesAreRefusedWithLineAndFault) {
  const std::string head = "DIALOG 100 0 0 50 50\n{\n";
  struct Case {
    std::string src;
    // The whole message is compared, so any change of wording in the parser has to be made here
    // too.
    std::string error;
  } cases[] = {
      {"DIALOG 100 0 0 50", "line 1: DIALOG takes an id, x, y, width and height"},
      {"DIALOG 0 0 0 50 50", "line 1: the dialog id 0 is out of range 1..65535"},
      {"DIALOG 100 0 0 99999999999 5", "line 1: bad number \"99999999999\" for width"},
      {"DIALOG 100 0 0 -5 5", "line 1: width -5 is out of range 0..32767"},
      {"DIALOG 100 0 0 5 5\nSTYLE WS_BOGUS", "line 2: unknown style \"WS_BOGUS\""},
      {"DIALOG 100 0 0 5 5\nSTYLE WS_POPUP |", "line 2: a style ends after \"NOT\" or \"|\""},
      {"DIALOG 100 0 0 5 5\nSTYLE WS_POPUP WS_CAPTION", "line 2: expected \"|\" between styles, found \"WS_CAPTION\""},
      {head + "CONTROL 1 \"BUTTON\" \"x 0 0 1 1\n}", "line 3: a text has no closing quote"},
      {head + "CONTROL 1 \"BUTTON\" \"x\\", "line 3: a text has no closing quote"},
      {head + "CONTROL 1 \"BUTTON\" \"\\q\" 0 0 1 1\n}", "line 3: unknown escape \\q"},
      {head + "CONTROL 1 \"BUTTON\" \"\xC3\x28\" 0 0 1 1\n}", "line 3: a text is not valid UTF-8"},
      {head + "CONTROL 1 \"BUTTON\" \"\xE2\x82", "line 3: a text is not valid UTF-8"},
      {head + "CONTROL 1 \"BUTTON\" \"\xC0\xAF\" 0 0 1 1\n}", "line 3: a text is not valid UTF-8"},
      {head + "CONTROL 1 \"BUTTON\" \"" + std::string(1025, 'a') + "\" 0 0 1 1\n}",
       "line 3: a text is longer than 1024 characters"},
      {head + "CONTROL 5 \"BUTTON\" \"\" 0 0 1 1\nCONTROL 5 \"EDIT\" \"\" 0 0 1 1\n}",
       "line 4: the control id 5 is used twice"},
      {head + "CONTROL 70000 \"BUTTON\" \"\" 0 0 1 1\n}", "line 3: the control id 70000 is out of range -1..65535"},
      {head + "CONTROL 1 \"\" \"\" 0 0 1 1\n}", "line 3: expected the control's class in quotes"},
      {head + "CONTROL 1 \"BUTTON\" \"\" 0 0 1\n}", "line 3: CONTROL takes an id, a class, a text, x, y, width, height and a style"},
      {head + "CONTROL 1 \"BUTTON\" \"\" 0 0 1 1", "line 1: the dialog 100 has no closing \"}\""},
      {"CONTROL 1 \"BUTTON\" \"\" 0 0 1 1", "line 1: CONTROL outside a dialog's \"{ }\""},
      {"DIALOG 100 0 0 5 5\n{\n}\nDIALOG 100 0 0 5 5\n{\n}", "line 4: the dialog 100 is defined twice"},
      {"DIALOG 100 0 0 5 5\n{\nCAPTION \"x\"\n}", "line 3: CAPTION belongs between DIALOG and \"{\""},
      {"}", "line 1: \"}\" without \"{\""},
      {"DIALOG 100 0 0 5 5 @", "line 1: unexpected character '@'"},
      {"MENU 1", "line 1: unknown statement \"MENU\""},
  };
  for (const Case& c : cases) {
    // Cut to 80 characters so that the case with a 1025-character text does not flood a failure
    // report.
    SCOPED_TRACE(c.src.substr(0, 80));
    // Cleared for each case, so an error left by the one before cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(PlatUserAddDialogTemplates(Module(), c.src.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(std::string(PlatUserTemplateError()), c.error);
  }
}

TEST_F(DialogTemplate, ABadSourceFilesNothingAndKeepsWhatWasFiled) {
  ASSERT_TRUE(PlatUserAddDialogTemplates(Module(), "DIALOG 1 0 0 5 5\nCAPTION \"old\"\n{\n}\n"));
  EXPECT_FALSE(PlatUserAddDialogTemplates(Module(),
                                          "DIALOG 1 0 0 5 5\nCAPTION \"new\"\n{\n}\nDIALOG 2 0 0 5 5\n{\nBAD\n}\n"));
  HWND one = CreateDialogParamW(Module(), MAKEINTRESOURCEW(1), nullptr, nullptr, 0);
  ASSERT_NE(one, nullptr);
  WCHAR caption[8];
  GetWindowTextW(one, caption, 8);
  EXPECT_EQ(std::u16string(caption), u"old");
  EXPECT_EQ(CreateDialogParamW(Module(), MAKEINTRESOURCEW(2), nullptr, nullptr, 0), nullptr);
  // A class the template names but nobody registered refuses the dialog.
  ASSERT_TRUE(PlatUserAddDialogTemplates(Module(), "DIALOG 3 0 0 5 5\n{\nCONTROL 1 \"NoClass\" \"\" 0 0 1 1\n}\n"));
  SetLastError(0);
  EXPECT_EQ(CreateDialogParamW(Module(), MAKEINTRESOURCEW(3), nullptr, nullptr, 0), nullptr);
  // Filing accepts an unregistered class, since the name is looked up only when the dialog is
  // created. This error, unlike the one for an unknown id, shows that the template itself was
  // found.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

}  // namespace
