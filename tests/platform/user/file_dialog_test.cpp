// The old-style common file dialogs, answered by the harness's modal
// scripts: the caller's template from the language library, the hook seeing
// each message first, the names the dialog hands back, and its failures.
#include <gtest/gtest.h>

#include "plat/loader.h"
#include "support/test_root.h"
#include "user_test_util.h"
#include "win/commdlg.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/prsht.h"

using Strings = std::vector<std::string>;

namespace {

// Kept in a function-local static because the hook is a plain callback with no pointer to the
// fixture. The log outlives each test, so SetUp clears it.
Strings& HookLog() {
  static Strings log;
  return log;
}
// What the hook answers to OK. True tells the dialog the message was handled, so it neither
// validates the name nor closes.
bool g_keepOnOk = false;

// At WM_INITDIALOG lParam is the caller's OPENFILENAMEW, which is how lCustData gets into the log.
// FALSE passes a message on to the dialog's own handling.
UINT_PTR CALLBACK Hook(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    auto* ofn = reinterpret_cast<OPENFILENAMEW*>(lp);
    HookLog().push_back("init " + std::to_string(ofn->lCustData));
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wp) == IDOK) {
    HookLog().push_back("ok " + uiharness::Utf8(std::u16string(u"") + [&] {
                          // Static so that the pointer is still good after the lambda returns; the
                          // concatenation copies the text before another call can overwrite it.
                          // Names beyond 63 characters are cut.
                          static WCHAR buf[64];
                          GetDlgItemTextW(dlg, IDC_FILE_NAME, buf, 64);
                          return buf;
                        }()));
    return g_keepOnOk;
  }
  return FALSE;
}

// Label and pattern pairs, each string ended by a null. The literal's own terminator after the
// last \0 makes the double null that ends the list. nFilterIndex counts pairs from 1.
const WCHAR kFilter[] = u"Presets (*.zst)\0*.zst\0All files (*.*)\0*.*\0";

class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the load so that the language library is looked up in the test library folder.
    PlatSetLibraryPath(zematest::LibDir().c_str());
    lang_ = LoadLibraryW(u"ZEMAUIUS.DLL");
    ASSERT_NE(lang_, nullptr);
    HookLog().clear();
    g_keepOnOk = false;
    PlatUserSetFileDialogFolder(u"C:\\Users\\me");
    // The dialog takes its initial name from this buffer, so it has to start empty. A first
    // character still 0 later shows that nothing was written.
    file_[0] = 0;
  }
  void TearDown() override {
    FreeLibrary(lang_);
    PlatSetLibraryPath(nullptr);
  }
  // Returns a block by value, but lpstrFile points at file_, so all blocks made in one test share
  // that buffer. Without OFN_ENABLEHOOK in the flags lpfnHook is ignored. A cap below 260 only
  // claims a smaller buffer.
  OPENFILENAMEW Block(DWORD flags = OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY, DWORD cap = 260) {
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hInstance = lang_;
    ofn.lpTemplateName = MAKEINTRESOURCEW(4001);
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file_;
    ofn.nMaxFile = cap;
    ofn.Flags = flags;
    ofn.lpfnHook = &Hook;
    ofn.lCustData = 42;
    ofn.lpstrDefExt = u"zst";
    return ofn;
  }
  // The next dialog gets `name` typed and OK pressed.
  void TypeAndOk(const std::u16string& name) {
    // The name is captured by value because the script runs after TypeAndOk has returned. The
    // snapshot comes first, as OK may close the dialog.
    ui_.OnModal([this, name](HWND dlg) {
      rows_ = ui_.Snapshot(dlg);
      ASSERT_TRUE(ui_.Type(dlg, IDC_FILE_NAME, name));
      ASSERT_TRUE(ui_.Click(dlg, IDOK));
    });
  }
  // Takes the count and text messages as parameters, so one loop reads both list boxes and combo
  // boxes. The text messages carry no buffer size: items must fit in 63 characters. An error count
  // of -1 gives an empty string.
  std::string ListText(HWND dlg, int id, UINT count, UINT get) {
    std::string all;
    LRESULT n = SendDlgItemMessageW(dlg, id, count, 0, 0);
    for (LRESULT k = 0; k < n; ++k) {
      WCHAR buf[64];
      SendDlgItemMessageW(dlg, id, get, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(buf));
      all += (k ? "|" : "") + uiharness::Utf8(buf);
    }
    return all;
  }

  uiharness::Harness ui_;
  HMODULE lang_ = nullptr;
  WCHAR file_[260];
  std::vector<uiharness::ControlRow> rows_;
};

TEST_F(FileDialogTest, OpenFillsTheNameAndTheHookSeesOkFirst) {
  std::string folders, types;
  ui_.OnModal([&](HWND dlg) {
    folders = ListText(dlg, IDC_FOLDER_LIST, LB_GETCOUNT, LB_GETTEXT);
    types = ListText(dlg, IDC_FILE_TYPES, CB_GETCOUNT, CB_GETLBTEXT);
    // Picks the second filter pair, which should come back as nFilterIndex 2 in place of the 1
    // that Block sets.
    ASSERT_TRUE(ui_.Select(dlg, IDC_FILE_TYPES, u"All files (*.*)"));
    ASSERT_TRUE(ui_.Type(dlg, IDC_FILE_NAME, u"office"));
    ASSERT_TRUE(ui_.Click(dlg, IDOK));
  });
  OPENFILENAMEW ofn = Block();
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(folders, "C:\\|Users|me");
  EXPECT_EQ(types, "Presets (*.zst)|All files (*.*)");
  EXPECT_EQ(std::u16string(file_), u"C:\\Users\\me\\office.zst") << "the default extension is added";
  // "C:\Users\me\" is 3 + 6 + 3 = 12 characters, so the name starts at 12. "office" puts the dot
  // at 18 and the extension at 19.
  EXPECT_EQ(ofn.nFileOffset, 12);
  EXPECT_EQ(ofn.nFileExtension, 19);
  EXPECT_EQ(ofn.nFilterIndex, 2u);
  EXPECT_EQ(HookLog(), (Strings{"init 42", "ok office"}));
}

TEST_F(FileDialogTest, HookKeepsTheDialogAndCancelEndsIt) {
  g_keepOnOk = true;
  ui_.OnModal([&](HWND dlg) {
    ASSERT_TRUE(ui_.Type(dlg, IDC_FILE_NAME, u"a.zst"));
    ASSERT_TRUE(ui_.Click(dlg, IDOK));
    EXPECT_TRUE(IsWindowVisible(dlg)) << "the hook refused OK";
    ASSERT_TRUE(ui_.Click(dlg, IDCANCEL));
  });
  OPENFILENAMEW ofn = Block();
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u) << "a cancel is no error";
  EXPECT_EQ(file_[0], 0) << "nothing written";
  EXPECT_EQ(HookLog(), (Strings{"init 42", "ok a.zst"}));
}

TEST_F(FileDialogTest, MissingFileIsAskedAboutAndSaveAsksBeforeReplacing) {
  // A file that must exist and does not: a box, and the dialog stays.
  ui_.ExpectMessageBox(u"File not found", IDOK);
  ui_.OnModal([&](HWND dlg) {
    ASSERT_TRUE(ui_.Type(dlg, IDC_FILE_NAME, u"C:\\missing.zst"));
    // The box opens and is answered inside this click, so its answer had to be queued before the
    // dialog was opened.
    ASSERT_TRUE(ui_.Click(dlg, IDOK));
    ASSERT_TRUE(IsWindow(dlg));
    ASSERT_TRUE(ui_.Click(dlg, IDCANCEL));
  });
  // Runs without the hook, so it is the dialog itself that refuses the name.
  OPENFILENAMEW ofn = Block(OFN_ENABLETEMPLATE | OFN_FILEMUSTEXIST);
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  ASSERT_EQ(ui_.Boxes().size(), 1u);
  EXPECT_EQ(ui_.Boxes()[0].text, "C:\\missing.zst\nFile not found.\nCheck the file name and try again.");

  // Saving over a file that exists asks; No keeps the dialog.
  std::u16string existing = u"C:\\Windows";  // the stand-in's Windows folder is there
  // The answers are used in order: the first OK gets No, the second gets Yes.
  ui_.ExpectMessageBox(u"already exists", IDNO);
  ui_.ExpectMessageBox(u"already exists", IDYES);
  ui_.OnModal([&](HWND dlg) {
    ASSERT_TRUE(ui_.Type(dlg, IDC_FILE_NAME, existing));
    ASSERT_TRUE(ui_.Click(dlg, IDOK));
    ASSERT_TRUE(IsWindow(dlg));
    // Nothing is typed again: the name is still in its field after the No.
    ASSERT_TRUE(ui_.Click(dlg, IDOK));
  });
  OPENFILENAMEW save = Block(OFN_ENABLETEMPLATE | OFN_OVERWRITEPROMPT);
  save.lpTemplateName = MAKEINTRESOURCEW(4002);
  // With the default extension "zst" the typed name would be completed to C:\Windows.zst and would
  // no longer name the existing folder.
  save.lpstrDefExt = nullptr;
  EXPECT_TRUE(GetSaveFileNameW(&save));
  EXPECT_EQ(std::u16string(file_), existing);
  EXPECT_EQ(ui_.PendingBoxes(), 0u);
}

TEST_F(FileDialogTest, BuiltInTemplateAndMultipleNames) {
  TypeAndOk(u"one.zst two.zst");
  OPENFILENAMEW ofn = Block(OFN_ALLOWMULTISELECT);
  // Neither the template nor the hook flag is set, so the template name and hook that Block fills
  // in go unused.
  ofn.hInstance = nullptr;
  ofn.lpstrInitialDir = u"C:\\Presets";
  ASSERT_TRUE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(std::u16string(file_), u"C:\\Presets one.zst two.zst") << "old style: joined by spaces";
  // "C:\Presets" is 10 characters and the joining space is at 10, so the first name starts at 11.
  EXPECT_EQ(ofn.nFileOffset, 11);
  // The built-in dialog has the same controls.
  ASSERT_FALSE(rows_.empty());
  EXPECT_EQ(rows_[0].id, IDC_FILE_NAME);
}

TEST_F(FileDialogTest, FailuresAreReportedByCode) {
  // A name longer than the caller's buffer: the size needed is written in
  // its first character, nothing else.
  TypeAndOk(u"long-name.zst");
  OPENFILENAMEW small = Block(OFN_ENABLETEMPLATE, 8);
  EXPECT_FALSE(GetOpenFileNameW(&small));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  // 12 characters of folder, 13 of name and 1 terminator make 26.
  EXPECT_EQ(file_[0], 26) << "C:\\Users\\me\\long-name.zst and its terminator";

  // Blocks the dialog cannot run with: no dialog is shown.
  struct Case {
    const char* what;
    OPENFILENAMEW ofn;
    DWORD error;
  };
  // Each block starts from a working one and spoils one field, so that the error code can be tied
  // to it. The last also leaves out the hook.
  OPENFILENAMEW size = Block();
  size.lStructSize = 76;
  OPENFILENAMEW noInst = Block();
  noInst.hInstance = nullptr;
  OPENFILENAMEW noTemplate = Block();
  noTemplate.lpTemplateName = MAKEINTRESOURCEW(4999);
  OPENFILENAMEW noHook = Block();
  noHook.lpfnHook = nullptr;
  OPENFILENAMEW wrongTemplate = Block(OFN_ENABLETEMPLATE);
  wrongTemplate.lpTemplateName = MAKEINTRESOURCEW(1020);  // a page, without the dialog's controls
  const Case cases[] = {
      {"struct size", size, CDERR_STRUCTSIZE},
      {"no instance", noInst, CDERR_NOHINSTANCE},
      {"no template", noTemplate, CDERR_FINDRESFAILURE},
      {"no hook", noHook, CDERR_NOHOOK},
      {"template without controls", wrongTemplate, CDERR_DIALOGFAILURE},
  };
  // Copies each case, since the table is const and the dialog call takes a block it may write to.
  for (Case c : cases) {
    SCOPED_TRACE(c.what);
    // All the blocks share file_, which still holds the 26 from the call above.
    file_[0] = 0;
    EXPECT_FALSE(GetOpenFileNameW(&c.ofn));
    EXPECT_EQ(CommDlgExtendedError(), c.error);
    EXPECT_EQ(file_[0], 0);
  }
  // A scripted failure of the library itself.
  PlatUserFailNextFileDialog(CDERR_INITIALIZATION);
  OPENFILENAMEW ofn = Block();
  EXPECT_FALSE(GetSaveFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
  // The one script queued in this test was used by the short-buffer call, so that dialog did open
  // before failing.
  EXPECT_EQ(ui_.PendingModalScripts(), 0u);
}

// A property page whose button opens the file dialog: the sheet's modal
// loop, then the dialog's inside it, each ended by its own script.
INT_PTR CALLBACK FilesPage(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    // For a page, lParam is its PROPSHEETPAGEW. The module handle in that block's lParam is kept
    // in DWLP_USER, because the button's WM_COMMAND does not bring it along.
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<const PROPSHEETPAGEW*>(lp)->lParam);
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wp) == 2001) {
    WCHAR file[260] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = page;
    ofn.hInstance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(page, DWLP_USER));
    ofn.lpTemplateName = MAKEINTRESOURCEW(4001);
    ofn.Flags = OFN_ENABLETEMPLATE;
    ofn.lpstrFile = file;
    ofn.nMaxFile = 260;
    // Control 2002 changes only on success; after a cancel or an error it keeps its text.
    if (GetOpenFileNameW(&ofn)) SetDlgItemTextW(page, 2002, file);
    return TRUE;
  }
  return FALSE;
}

TEST_F(FileDialogTest, PageOpensTheDialogInsideTheSheet) {
  PROPSHEETPAGEW p{};
  p.dwSize = sizeof p;
  p.hInstance = lang_;
  p.pszTemplate = MAKEINTRESOURCEW(1020);
  p.pfnDlgProc = &FilesPage;
  p.lParam = reinterpret_cast<LPARAM>(lang_);
  HPROPSHEETPAGE pages[1] = {CreatePropertySheetPageW(&p)};
  PROPSHEETHEADERW h{};
  h.dwSize = sizeof h;
  h.hInstance = lang_;
  h.pszCaption = u"Fixture";
  h.nPages = 1;
  h.phpage = pages;
  std::string shown;
  HWND owner = nullptr;
  ui_.OnModal([&](HWND sheet) {
    HWND page = ui_.CurrentPage(sheet);
    // Queued from inside the sheet's script and before the click on 2001, because that click does
    // not return until the file dialog has ended.
    ui_.OnModal([&](HWND dlg) {
      owner = GetParent(dlg);
      EXPECT_FALSE(IsWindowEnabled(sheet)) << "the dialog is modal to the sheet";
      ASSERT_TRUE(ui_.Type(dlg, IDC_FILE_NAME, u"night.zst"));
      ASSERT_TRUE(ui_.Click(dlg, IDOK));
    });
    ASSERT_TRUE(ui_.Click(page, 2001));
    // By now the page's handler has finished, so 2002 already holds the chosen path. It is read
    // before OK closes the sheet.
    WCHAR buf[64];
    GetDlgItemTextW(page, 2002, buf, 64);
    shown = uiharness::Utf8(buf);
    ASSERT_TRUE(ui_.Click(sheet, IDOK));
  });
  EXPECT_GT(PropertySheetW(&h), 0);
  EXPECT_EQ(shown, "C:\\Users\\me\\night.zst");
  EXPECT_NE(owner, nullptr);
  EXPECT_EQ(ui_.PendingModalScripts(), 0u);
}

}  // namespace
