// Pages opened from a page of the built-in model: modal dialog pages and
// file dialogs, each inside an undo level of the settings that an accept
// keeps and a cancel rolls back, and the resolution page a transact names.
#include <gtest/gtest.h>

#include <string>

#include "pages/page_fixture.h"
#include "pages/pages.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/modules.h"
#include "settings/res_strings.h"
#include "settings/snapshots.h"
#include "storage/data_dirs.h"
#include "storage/settings_files.h"
#include "ui/res_fixture.h"
#include "win/commdlg.h"
#include "win/controls.h"
#include "win/dialogs.h"
#include "win/files.h"
#include "win/prsht.h"
#include "win/winspool.h"

namespace {

constexpr WORD kPaperPage = 1002;
constexpr WORD kCustomSizePage = 1017;
constexpr WORD kStatusPage = 1020;
constexpr WORD kWaitBox = 4006;
constexpr WORD kSettingsOpenPage = 4001;
constexpr int kPaperSizeCombo = 2017;
constexpr LPARAM kShownCustomPaper = 256;
constexpr LPARAM kShownA3 = 8;
const WCHAR kSettingsFile[] = u"C:\\files\\trial.zst";

class SubPageTest : public PageTest {
 protected:
  SubPageTest() : PageTest(u"Sub Page Printer") {}
  void SetUp() override {
    PageTest::SetUp();
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
    CreateDirectoryW(u"C:\\files", nullptr);
  }
  DWORD Width() { return ItemGetById(ctx_, ItemId::zdmPaperFreeSizeWidth); }
  // The custom size dialog, when it is open, shows the width set, as it
  // does after a change of its own: its width edit is what its close keeps.
  void SetWidth(DWORD v) {
    ItemSetById(ctx_, ItemId::zdmPaperFreeSizeWidth, v);
    PageRecord* dialog = CtxFindPageById(ctx_, kCustomSizePage);
    if (dialog != nullptr && dialog->window != nullptr) PageRefresh(ctx_, dialog, 1);
  }
  // Custom widths the dialog's width edit takes as they are (within its
  // range: it puts a width outside it into it when the dialog closes).
  static constexpr DWORD kWidthBefore = 10000, kWidthInDialog = 12000;
  DWORD Copies() { return ItemGetById(ctx_, ItemId::dmCopies); }
  void SetCopies(DWORD v) { ItemSetById(ctx_, ItemId::dmCopies, v); }
  // A modal page is closed as its buttons would: a command to the dialog.
  static void Press(HWND dialog, WORD id) { SendMessageW(dialog, WM_COMMAND, id, 0); }

};

// Module event 34 or 35 seen by a listening module of the context.
struct ClosedLog {
  int cancelled = 0;
  int accepted = 0;
  WORD page = 0;
};
ClosedLog g_closed;
ModEventFn g_firstModuleEvent = nullptr;
// Sits in front of the first module of the context's table and passes
// every event on to it.
LONG ListenClosed(DriverContext* ctx, LONG event, void* args, void* priv) {
  if (event == kModEvDialogCancelled || event == kModEvDialogAccepted) {
    (event == kModEvDialogCancelled ? g_closed.cancelled : g_closed.accepted)++;
    g_closed.page = static_cast<ModEvDialogClosedArgs*>(args)->page->pageId;
  }
  return g_firstModuleEvent ? g_firstModuleEvent(ctx, event, args, priv) : 0;
}

// A modal page's close: OK and Yes keep what was changed on it, Cancel and
// No roll it back; the opener learns which, and the dialog's answer is the
// command that ended it.
TEST_F(SubPageTest, AModalPageKeepsOrRollsBackWhatWasChangedOnIt) {
  HWND paper = Open(kPaperPage);
  ASSERT_NE(paper, nullptr);
  ModuleList* modules = ctx_->work->modules;
  ASSERT_TRUE(modules != nullptr && modules->count > 0);
  g_firstModuleEvent = modules->modules[0].fnEvent;
  modules->modules[0].fnEvent = ListenClosed;
  struct Case {
    WORD pressed;
    bool kept;
  };
  for (const Case c : {Case{IDOK, true}, Case{IDCANCEL, false}, Case{IDYES, true}, Case{IDNO, false}}) {
    SCOPED_TRACE(c.pressed);
    g_closed = {};
    SetWidth(kWidthBefore);
    bool ran = false;
    ui_.OnModal([&](HWND dialog) {
      ran = true;
      EXPECT_EQ(ctx_->pageId, kCustomSizePage);
      EXPECT_EQ(CtxFindPageById(ctx_, kCustomSizePage)->modal, 1u);
      SetWidth(kWidthInDialog);
      Press(dialog, c.pressed);
    });
    EXPECT_EQ(PageOpenSubPage(ctx_, kPageSubPage, kCustomSizePage, paper), c.pressed);
    EXPECT_TRUE(ran);
    EXPECT_EQ(Width(), c.kept ? kWidthInDialog : kWidthBefore);
    EXPECT_EQ(CtxFindPageById(ctx_, kCustomSizePage)->modal, 0u);
    EXPECT_EQ(CtxFindPageById(ctx_, kCustomSizePage)->window, nullptr);
    EXPECT_EQ(ctx_->pageId, kPaperPage) << "the opener's page is current again";
    EXPECT_EQ(g_closed.accepted, c.kept ? 1 : 0);
    EXPECT_EQ(g_closed.cancelled, c.kept ? 0 : 1);
    EXPECT_EQ(g_closed.page, kCustomSizePage);
  }
  // A page the table does not have opens nothing and leaves the settings.
  SetWidth(1234);
  EXPECT_EQ(PageOpenSubPage(ctx_, kPageSubPage, 999, paper), 0);
  EXPECT_EQ(Width(), 1234u);
  EXPECT_EQ(ui_.PendingModalScripts(), 0u);
  modules->modules[0].fnEvent = g_firstModuleEvent;
  DestroyWindow(paper);
}

// A modal page closes by its own buttons: every modal dialog page of the
// model has OK (the default) and Cancel, or, a confirmation page, Yes and
// No; the tabs of the sheets and the nested sheets' pages have neither, and
// a user's click on them keeps or rolls back what was changed on the page.
TEST_F(SubPageTest, AModalPageClosesByItsOwnButtons) {
  HMODULE lang = ResGetLangDll(ctx_);
  constexpr WORD kUserCodeConfirmation = 1028;
  for (int i = 0; i < ctx_->pages->count; ++i) {
    const PageRecord& p = ctx_->pages->pages[i];
    // File dialogs, and the status boxes the program itself closes (their
    // templates are written by hand), have no close buttons of a page.
    if ((p.flags & kPageFileDialogMask) || p.pageId == kStatusPage || p.pageId == kWaitBox) continue;
    SCOPED_TRACE(p.pageId);
    const bool modal = (p.flags & kPageSubPage) != 0 &&
                       (p.flags & (kPageDocumentSheet | kPageDeviceSheet | kPageNestedSheet)) == 0;
    const int accept = p.pageId == kUserCodeConfirmation ? IDYES : IDOK;
    const int refuse = p.pageId == kUserCodeConfirmation ? IDNO : IDCANCEL;
    HWND dialog = CreateDialogParamW(reinterpret_cast<HINSTANCE>(lang), MAKEINTRESOURCEW(p.pageId), owner_, nullptr, 0);
    if (dialog == nullptr) continue;  // a page without a template of its own (the wait box)
    EXPECT_EQ(GetDlgItem(dialog, accept) != nullptr, modal);
    EXPECT_EQ(GetDlgItem(dialog, refuse) != nullptr, modal);
    if (modal) {
      // Both inside the page, under every other control.
      RECT page{}, ok{}, cancel{};
      GetWindowRect(dialog, &page);
      GetWindowRect(GetDlgItem(dialog, accept), &ok);
      GetWindowRect(GetDlgItem(dialog, refuse), &cancel);
      EXPECT_LE(cancel.right, page.right);
      EXPECT_LE(cancel.bottom, page.bottom);
      EXPECT_LT(ok.right, cancel.left);
      for (HWND w = GetWindow(dialog, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == GetDlgItem(dialog, accept) || w == GetDlgItem(dialog, refuse)) continue;
        RECT r{};
        GetWindowRect(w, &r);
        EXPECT_LE(r.bottom, ok.top) << GetDlgCtrlID(w);
      }
    }
    DestroyWindow(dialog);
  }

  HWND paper = Open(kPaperPage);
  ASSERT_NE(paper, nullptr);
  for (const int button : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(button);
    SetWidth(kWidthBefore);
    bool ran = false;
    ui_.OnModal([&](HWND dialog) {
      ran = true;
      SetWidth(kWidthInDialog);
      ui_.Pump();  // the page's layout step enables it
      HWND pressed = GetDlgItem(dialog, button);
      ASSERT_TRUE(pressed != nullptr && IsWindowVisible(pressed) && IsWindowEnabled(pressed));
      // The user's click, delivered until the queue is empty (the dialog
      // ends in its own loop once the script returns).
      PostMessageW(pressed, WM_LBUTTONDOWN, 0, 0);
      PostMessageW(pressed, WM_LBUTTONUP, 0, 0);
      for (MSG m; PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
    });
    EXPECT_EQ(PageOpenSubPage(ctx_, kPageSubPage, kCustomSizePage, paper), button);
    EXPECT_TRUE(ran);
    EXPECT_EQ(Width(), button == IDOK ? kWidthInDialog : kWidthBefore);
  }
  DestroyWindow(paper);
}

// A sheet, a modal page, a file dialog and the trial load of the chosen
// settings file nest four undo levels deep: cancelling the modal page
// rolls back to what it started from, and the sheet's own level is still
// there below it.
TEST_F(SubPageTest, FourNestedLevelsKeepTheSheetsOwnLevel) {
  SetCopies(10);
  ASSERT_EQ(StoreSaveSettingsFile(ctx_->printer, kSettingsFile, 0, ctx_), 1);
  SetCopies(11);
  HWND paper = Open(kPaperPage);  // the sheet's level: 11 copies
  ASSERT_NE(paper, nullptr);
  SetCopies(22);
  INT_PTR fileAnswer = -5;
  ui_.OnModal([&](HWND dialog) {
    SetCopies(33);
    ui_.OnModal([&](HWND files) {
      ASSERT_TRUE(ui_.Type(files, IDC_FILE_NAME, kSettingsFile));
      ASSERT_TRUE(ui_.Click(files, IDOK));
    });
    fileAnswer = PageOpenSubPage(ctx_, 0, kSettingsOpenPage, dialog);
    EXPECT_EQ(Copies(), 10u) << "the chosen file was loaded";
    Press(dialog, IDCANCEL);
  });
  EXPECT_EQ(PageOpenSubPage(ctx_, kPageSubPage, kCustomSizePage, paper), IDCANCEL);
  EXPECT_EQ(fileAnswer, 1);
  EXPECT_EQ(Copies(), 22u) << "the modal page's cancel";
  CtxPopSnapshot(ctx_, 1);
  EXPECT_EQ(Copies(), 11u) << "the sheet's level survived the nesting";
  EXPECT_EQ(ui_.PendingModalScripts(), 0u);
  DestroyWindow(paper);
}

// The file dialog's OK on a file that is not a settings file: the trial
// load fails, a warning says so, the dialog stays; its cancel then leaves
// every setting as it was.
TEST_F(SubPageTest, AFileThatDoesNotLoadKeepsTheFileDialogOpen) {
  HANDLE h = CreateFileW(u"C:\\files\\broken.zst", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(h, "not settings", 12, &written, nullptr));
  CloseHandle(h);
  HWND paper = Open(kPaperPage);
  ASSERT_NE(paper, nullptr);
  SetWidth(4444);
  const UINT boxes = PlatUserMessageBoxCount();
  bool stayed = false;
  ui_.OnModal([&](HWND files) {
    ASSERT_TRUE(ui_.Type(files, IDC_FILE_NAME, u"C:\\files\\broken.zst"));
    ASSERT_TRUE(ui_.Click(files, IDOK));
    stayed = IsWindowVisible(files) != FALSE;
    ASSERT_TRUE(ui_.Click(files, IDCANCEL));
  });
  EXPECT_EQ(PageOpenSubPage(ctx_, 0, kSettingsOpenPage, paper), 0);
  EXPECT_TRUE(stayed);
  EXPECT_GT(PlatUserMessageBoxCount(), boxes) << "the user was told";
  EXPECT_EQ(Width(), 4444u);
  DestroyWindow(paper);
}

// The paper transact names the custom-size page for a custom paper: the
// change opens it as a modal page; what the user sets there is kept on
// OK and dropped on Cancel, while the paper change itself stays. The
// page opens once: a change of the same feature while it is open does not
// open it again.
TEST_F(SubPageTest, ATransactsResolutionPageOpensAndItsAnswerCounts) {
  HWND paper = Open(kPaperPage);
  ASSERT_NE(paper, nullptr);
  struct Case {
    WORD pressed;
    DWORD width;
  };
  for (const Case c : {Case{IDOK, 12500}, Case{IDCANCEL, 11500}}) {
    SCOPED_TRACE(c.pressed);
    ASSERT_TRUE(ui_.SelectData(paper, kPaperSizeCombo, kShownA3));
    SetWidth(11500);
    int opened = 0;
    ui_.OnModal([&](HWND dialog) {
      ++opened;
      EXPECT_EQ(ctx_->pageId, kCustomSizePage);
      // Changing the paper again inside does not reopen the page.
      ControlRecord* combo = nullptr;
      PageRecord* paperPage = CtxFindPageById(ctx_, kPaperPage);
      for (int i = 0; i < paperPage->controlCount; ++i)
        if (paperPage->controls[i].controlId == kPaperSizeCombo) combo = &paperPage->controls[i];
      ASSERT_NE(combo, nullptr);
      EXPECT_EQ(PageAfterValueChange(ctx_, paperPage, combo->uiRecord, 0), 0);
      SetWidth(12500);
      Press(dialog, c.pressed);
    });
    ASSERT_TRUE(ui_.SelectData(paper, kPaperSizeCombo, kShownCustomPaper));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Width(), c.width);
    EXPECT_EQ(ItemGetById(ctx_, ItemId::dmPaperSize), static_cast<DWORD>(DMPAPER_USER));
  }
  EXPECT_EQ(ui_.PendingModalScripts(), 0u);
  DestroyWindow(paper);
}

}  // namespace
