// The presets module's pages of the built-in model, run as a user runs
// them: the maintenance page opened from the presets page (move, delete,
// add from file), the dialog that names a preset being stored, the preset
// list's menu, the preset refresh's question on the options page, and the
// utility page that the presets page opens as a dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "modules/preset_module.h"
#include "pages/page_fixture.h"
#include "pages/pages.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "storage/data_dirs.h"
#include "storage/default_presets.h"
#include "storage/prn_names.h"
#include "storage/settings_files.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "support/context_fixture.h"
#include "win/commdlg.h"
#include "win/controls.h"
#include "win/files.h"
#include "win/menus.h"
#include "win/profile.h"

namespace {

constexpr WORD kPresetPage = 1001;
constexpr WORD kSaveDialog = 1032;
constexpr WORD kOptionsPage = 1011;

std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class PresetPagesTest : public PageTest {
 protected:
  PresetPagesTest() : PageTest(u"Preset Pages Printer") {}
  void SetUp() override {
    PageTest::SetUp();
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
    CreateDirectoryW(u"C:\\files", nullptr);
    ASSERT_TRUE(WritePrivateProfileStringW(PrnGetName(ctx_), u"OpenFilePath", u"C:\\files", PathGetPrinterIni(ctx_)));
  }
  // Presets of these names, each saved from the current settings.
  void Seed(const std::vector<std::string>& names) {
    PresetClearList(ctx_);
    for (const std::string& name : names) {
      WCHAR file[kPathChars] = {};
      ASSERT_EQ(PresetMakeUserFileName(ctx_, file), 1);
      ASSERT_EQ(PresetAppendEntry(ctx_, file, W(name).c_str(), u""), 1);
      const int n = PresetGetCount(ctx_) - 1;
      ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmPresetName), W(name).c_str());
      ASSERT_EQ(PresetSave(ctx_, n), 1);
    }
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int n = 0; n < PresetGetCount(ctx_); ++n) {
      WCHAR key[kListKeyChars], text[kScratchChars] = {};
      PresetFormatKey(key, n, 0);
      PresetPageReadEntryText(ctx_, key, 1, text, kScratchChars);
      names.emplace_back(text, text + std::char_traits<char16_t>::length(text));
    }
    return names;
  }
  LONG Shown() { return ItemGetShownById(ctx_, ItemId::zdmPresetNo); }
  // A button's click as its page receives it.
  static void Command(HWND page, WORD id) {
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
  }
  UINT Boxes() { return PlatUserMessageBoxCount(); }
};

// The maintenance page from the presets page's button: a move and a
// delete change the list (the first row stays put, a delete is confirmed
// first), and the page's OK leaves the selected preset current.
TEST_F(PresetPagesTest, TheMaintenancePageMovesAndDeletesPresets) {
  Seed({"A", "B", "C", "D"});
  HWND presets = Open(kPresetPage);
  ASSERT_NE(presets, nullptr);
  bool ran = false;
  ui_.OnModal([&](HWND page) {
    ran = true;
    ui_.Pump();
    ItemSetShownById(ctx_, ItemId::zdmPresetNo, kPresetShownFirst + 2);  // C selected
    Command(page, kPresetMoveBackButton);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C", "B", "D"}));
    EXPECT_EQ(Shown(), kPresetShownFirst + 1);
    Command(page, kPresetMoveBackButton);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C", "B", "D"})) << "row 1 does not pass row 0";
    PlatUserExpectMessageBox(nullptr, IDOK);
    Command(page, kPresetDeleteButton);  // C goes, B is row 1
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_EQ(Shown(), kPresetShownFirst + 1);
    PlatUserExpectMessageBox(nullptr, IDCANCEL);
    Command(page, kPresetDeleteButton);  // not confirmed
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "D"}));
    Command(page, IDOK);
  });
  ASSERT_TRUE(ui_.Click(presets, 2002));
  EXPECT_TRUE(ran);
  EXPECT_EQ(Shown(), kPresetShownFirst + 1) << "the preset selected on the page is current";
  EXPECT_EQ(ui_.PendingModalScripts(), 0u);
  EXPECT_EQ(PlatUserPendingMessageBoxes(), 0u);
  DestroyWindow(presets);
}

// The master-print dialogs have a maintenance button beside their preset
// combo, which acts as the presets page's: the maintenance page opens on
// the current preset, the one selected there becomes current, and the
// dialog's combo shows it.
TEST_F(PresetPagesTest, TheMasterPrintDialogsOpenTheMaintenancePage) {
  struct Case {
    WORD page;
    WORD button;
    WORD combo;
  } cases[] = {{4016, 2922, 2921}, {4030, 3114, 3112}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    Seed({"A", "B", "C"});
    ItemSetShownById(ctx_, ItemId::zdmPresetNo, kPresetShownFirst);
    HWND dialog = Open(c.page);
    ASSERT_NE(dialog, nullptr);
    HWND button = GetDlgItem(dialog, c.button);
    ASSERT_TRUE(button != nullptr && IsWindowVisible(button) && IsWindowEnabled(button));
    LONG shownOnOpen = 0;
    ui_.OnModal([&](HWND page) {
      ui_.Pump();
      ASSERT_NE(GetDlgItem(page, kPresetMaintenanceList), nullptr) << "not the maintenance page";
      shownOnOpen = Shown();
      ItemSetShownById(ctx_, ItemId::zdmPresetNo, kPresetShownFirst + 2);  // C selected
      Command(page, IDOK);
    });
    ASSERT_TRUE(ui_.Click(dialog, c.button));
    EXPECT_EQ(ui_.PendingModalScripts(), 0u) << "the maintenance page did not open";
    EXPECT_EQ(shownOnOpen, kPresetShownFirst) << "opened on the current preset";
    EXPECT_EQ(Shown(), kPresetShownFirst + 2) << "the preset selected on the page is current";
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, c.combo), CB_GETCURSEL, 0, 0), 2) << "the combo shows it";
    DestroyWindow(dialog);
  }
}

// The dialog that names a preset being stored: a new name is taken, a name
// another preset has is refused while a preset is current, and with none
// current an existing preset is written over only after Yes.
TEST_F(PresetPagesTest, TheSaveDialogRefusesAndAsksByName) {
  Seed({"First", "Mine", "Other"});
  HWND presets = Open(kPresetPage);
  ASSERT_NE(presets, nullptr);
  struct Case {
    LONG current;
    const char* name;
    int question;     // 0 none, else the answer to the Yes/No question
    bool closes;
    LONG shown;
  } cases[] = {
      {kPresetShownFirst + 1, "Renamed", 0, true, kPresetShownFirst + 1},
      {kPresetShownFirst + 1, "Other", 0, false, kPresetShownFirst + 1},
      {kPresetShownNone, "Fresh", 0, true, kPresetShownNone},
      {kPresetShownNone, "Other", IDYES, true, kPresetShownFirst + 2},
      {kPresetShownNone, "Other", IDNO, false, kPresetShownNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.current << " " << c.name);
    ItemSetShownById(ctx_, ItemId::zdmPresetNo, c.current);
    const UINT before = Boxes();
    if (c.question) ui_.ExpectMessageBox(u"Replace", c.question);
    LONG shownOnOk = 0;
    ui_.OnModal([&](HWND dialog) {
      ui_.Pump();
      SetDlgItemTextW(dialog, 2452, W(c.name).c_str());
      Command(dialog, IDOK);
      shownOnOk = Shown();
      // A refused name keeps the dialog: the user gives up.
      if (!c.closes) Command(dialog, IDCANCEL);
    });
    const INT_PTR answer = PageOpenSubPage(ctx_, 0, kSaveDialog, presets);
    EXPECT_EQ(answer, c.closes ? IDOK : IDCANCEL);
    if (c.closes) {
      EXPECT_EQ(shownOnOk, c.shown);
    }
    EXPECT_EQ(Boxes() - before, c.closes && !c.question ? 0u : 1u);
  }
  DestroyWindow(presets);
}

// The maintenance page's save button writes the selected preset's
// settings into the file the save dialog names.
TEST_F(PresetPagesTest, TheMaintenancePageSavesThePresetIntoAFile) {
  Seed({"A", "B"});
  ItemSetShownById(ctx_, ItemId::zdmPresetNo, kPresetShownFirst + 1);
  HWND presets = Open(kPresetPage);
  ASSERT_NE(presets, nullptr);
  bool saved = false;
  ui_.OnModal([&](HWND page) {
    ui_.Pump();
    ASSERT_TRUE(IsWindowEnabled(GetDlgItem(page, kPresetSaveButton)));
    ui_.OnModal([&](HWND files) {
      ASSERT_TRUE(ui_.Type(files, IDC_FILE_NAME, u"C:\\files\\exported"));
      ASSERT_TRUE(ui_.Click(files, IDOK));
      saved = true;
    });
    Command(page, kPresetSaveButton);
    Command(page, IDOK);
  });
  ASSERT_TRUE(ui_.Click(presets, 2002));
  EXPECT_TRUE(saved);
  WCHAR name[64] = {}, comment[64] = {};
  PresetPageReadFileTexts(ctx_, u"C:\\files\\exported.zst", name, 64, comment, 64);
  EXPECT_EQ(std::u16string(name), u"B") << "the extension added, the selected preset's settings";
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"})) << "the list is as it was";
  EXPECT_EQ(ui_.PendingModalScripts(), 0u);
  DestroyWindow(presets);
}

// A tab's preset name edit names the current preset: greyed while the
// first preset is current (the list never renames it), it renames any
// other preset in the list when it loses the focus, so the sheet's OK
// keeps the name; an empty name is refused and the listed one shown again.
TEST_F(PresetPagesTest, ATabsNameEditRenamesTheCurrentPreset) {
  Seed({"First", "Mine"});
  ItemSetShownById(ctx_, ItemId::zdmPresetNo, kPresetShownFirst);
  for (const WORD tab : {1003, 1004, 1005}) {
    SCOPED_TRACE(tab);
    const WORD id = PresetPageNameEditOf(tab);
    ASSERT_NE(id, 0);
    HWND page = Open(tab);
    ASSERT_NE(page, nullptr);
    PageRecord* rec = CtxFindPageById(ctx_, tab);
    ItemSetShownById(ctx_, ItemId::zdmPresetNo, kPresetShownFirst);
    PageRefresh(ctx_, rec, 1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, id))) << "the first preset";

    ItemSetShownById(ctx_, ItemId::zdmPresetNo, kPresetShownFirst + 1);
    PageRefresh(ctx_, rec, 1);
    ASSERT_TRUE(IsWindowEnabled(GetDlgItem(page, id)));
    const std::string name = "Mine " + std::to_string(tab);
    SetDlgItemTextW(page, id, W("  " + name + " ").c_str());
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    EXPECT_EQ(Names(), (std::vector<std::string>{"First", name})) << "trimmed and listed";
    EXPECT_EQ(Shown(), kPresetShownFirst + 1) << "a new name keeps the preset current";

    const UINT before = Boxes();
    PlatUserExpectMessageBox(nullptr, IDOK);
    SetDlgItemTextW(page, id, u" ");
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    EXPECT_EQ(Boxes() - before, 1u) << "an empty name is refused";
    EXPECT_EQ(Names(), (std::vector<std::string>{"First", name}));
    WCHAR shown[64] = {};
    GetDlgItemTextW(page, id, shown, 64);
    EXPECT_EQ(std::u16string(shown), W(name));
    DestroyWindow(page);
  }
  EXPECT_EQ(PlatUserPendingMessageBoxes(), 0u);
}

// The preset list's menu: a right-button release opens menu 20001 at the
// list, and its command 20003 acts as the maintenance button.
TEST_F(PresetPagesTest, TheListsMenuOpensTheMaintenancePage) {
  Seed({"A", "B"});
  ItemSetById(ctx_, ItemId::zdmOMInstalled, 1);  // the list shows once the options are known
  HWND presets = Open(kPresetPage);
  ASSERT_NE(presets, nullptr);
  HWND list = GetDlgItem(presets, 2001);
  ASSERT_TRUE(list != nullptr && IsWindowVisible(list) && IsWindowEnabled(list));
  const UINT menus = PlatUserMenuCount();
  PlatUserExpectMenuPick(20003);
  bool opened = false;
  ui_.OnModal([&](HWND page) {
    opened = GetDlgItem(page, kPresetMaintenanceList) != nullptr;
    Command(page, IDCANCEL);
  });
  SendMessageW(list, WM_RBUTTONUP, 0, MAKELPARAM(4, 4));
  ui_.Pump();
  ASSERT_EQ(PlatUserMenuCount(), menus + 1);
  PlatMenuRecord shown{};
  ASSERT_TRUE(PlatUserMenuAt(menus, &shown));
  EXPECT_EQ(shown.chosen, 20003u);
  EXPECT_TRUE(opened);
  EXPECT_EQ(ui_.PendingModalScripts(), 0u);
  DestroyWindow(presets);
}

// Adding files from the maintenance page: the file dialog's choice is
// listed under the name the file carries, or its base name.
TEST_F(PresetPagesTest, AddFromFileListsTheChosenFiles) {
  Seed({"A"});
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmPresetName), u"Evening");
  ASSERT_EQ(StoreSaveSettingsFile(ctx_->printer, u"C:\\files\\evening.zst", 0, ctx_), 1);
  HWND presets = Open(kPresetPage);
  ASSERT_NE(presets, nullptr);
  ui_.OnModal([&](HWND page) {
    ui_.Pump();
    ui_.OnModal([&](HWND files) {
      ASSERT_TRUE(ui_.Type(files, IDC_FILE_NAME, u"evening.zst"));
      ASSERT_TRUE(ui_.Click(files, IDOK));
    });
    Command(page, kPresetAddFileButton);
    Command(page, IDOK);
  });
  ASSERT_TRUE(ui_.Click(presets, 2002));
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "Evening"}));
  EXPECT_EQ(ui_.PendingModalScripts(), 0u);
  DestroyWindow(presets);
}

// The maintenance page's refresh: the list is rebuilt against the model's
// default presets, keeping the user's own; two presets sharing a name are
// pointed out (message 10052, the later one selected with its name ready
// for renaming). The status text shows the selected preset's settings.
// The device answers of the refresh go back into the settings when the
// page closes, whatever the presets applied since carried.
TEST_F(PresetPagesTest, TheRefreshButtonRebuildsTheListAndPointsOutADuplicate) {
  constexpr WORD kRefreshButton = 2141, kStatusText = 2148;
  Seed({"A", "B", "A"});
  HWND presets = Open(kPresetPage);
  ASSERT_NE(presets, nullptr);
  bool ran = false;
  ui_.OnModal([&](HWND page) {
    ran = true;
    ui_.Pump();
    ItemSetById(ctx_, ItemId::zdmOutputOptionTypeFinKD, 1);
    const UINT before = Boxes();
    Command(page, kRefreshButton);
    ui_.Pump();
    const std::vector<std::string> names = Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "A"), 2);
    EXPECT_EQ(std::count(names.begin(), names.end(), "B"), 1);
    const int later = static_cast<int>(std::find(std::find(names.begin(), names.end(), "A") + 1, names.end(), "A") -
                                       names.begin());
    EXPECT_EQ(Boxes() - before, 1u) << "message 10052";
    EXPECT_EQ(Shown(), kPresetShownFirst + later);
    WCHAR name[64] = {};
    GetDlgItemTextW(page, 2145, name, 64);
    EXPECT_EQ(std::u16string(name), u"A");
    // The status text is built when it paints.
    HWND status = GetDlgItem(page, kStatusText);
    ASSERT_NE(status, nullptr);
    InvalidateRect(status, nullptr, TRUE);
    UpdateWindow(status);
    WCHAR text[256] = {};
    GetWindowTextW(status, text, 256);
    EXPECT_NE(text[0], 0) << "no settings shown";
    // A preset applied since carries another value; the name is made
    // unique so that the page may close.
    ItemSetById(ctx_, ItemId::zdmOutputOptionTypeFinKD, 0);
    ASSERT_EQ(PresetPageSetEntryTexts(ctx_, later, u"A2", u""), 1);
    Command(page, IDOK);
  });
  ASSERT_TRUE(ui_.Click(presets, 2002));
  EXPECT_TRUE(ran);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmOutputOptionTypeFinKD), 1u) << "the device answer is back";
  EXPECT_EQ(CtxWork(ctx_)->pageFrame.savedDeviceValues, nullptr);
  EXPECT_EQ(ui_.PendingModalScripts(), 0u);
  DestroyWindow(presets);
}

// The preset refresh from the sheets: message 7004, then the options page
// asks, framed with OK and Cancel; OK keeps what was set there (the
// finisher installed, stored for the printer) and marks the list
// refreshed, Cancel drops both.
TEST_F(PresetPagesTest, TheRefreshAsksOnTheOptionsPage) {
  constexpr WORD kFinisherCheck = 2605;
  struct Case {
    UINT close;
    UINT refreshed;
  } cases[] = {{IDCANCEL, 0}, {IDOK, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.close);
    WritePrivateProfileStringW(PrnGetName(ctx_), u"PresetRefresh", nullptr, PathGetPrinterIni(ctx_));
    ASSERT_EQ(ItemGetById(ctx_, ItemId::zdmOutputOptionTypeFinKD), 0u);
    const UINT before = Boxes();
    bool asked = false;
    ui_.OnModal([&](HWND page) {
      asked = true;
      ui_.Pump();
      ASSERT_TRUE(ui_.Click(page, kFinisherCheck));
      ui_.Pump();
      EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmOutputOptionTypeFinKD), 1u);
      // The page is a tab's page: the question's frame around it answers.
      ASSERT_TRUE(ui_.Click(GetParent(page), static_cast<int>(c.close)));
    });
    EXPECT_EQ(PresetRefreshIfNeeded(ctx_, 0), 1);
    EXPECT_TRUE(asked);
    ASSERT_EQ(Boxes() - before, 1u) << "message 7004";
    PlatMessageBoxRecord box{};
    ASSERT_TRUE(PlatUserMessageBoxAt(before, &box));
    EXPECT_NE(std::u16string(box.text ? box.text : u"").find(u"installed options"), std::u16string::npos);
    EXPECT_EQ(IniGetInt(PrnGetName(ctx_), u"PresetRefresh", 0, PathGetPrinterIni(ctx_)), c.refreshed);
    // What the page set: kept and stored for the printer, or gone.
    EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmOutputOptionTypeFinKD), c.refreshed);
    DriverContext* next = zematest::NewContext(0, printer_, printer_);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(ItemGetById(next, ItemId::zdmOutputOptionTypeFinKD), c.refreshed) << "as the next sheet reads it";
    zematest::DestroyContext(next);
  }
  EXPECT_EQ(CtxFindPageById(ctx_, kOptionsPage)->modal, 0u);
}

}  // namespace

// The presets page's utility button asks the print-notification service
// what the printer offers (none here: the support marks are cleared), then
// opens the utility page, a tab of the sheet, as a dialog of its own over
// the page: its button reachable, its picture drawn, closing it cancels.
TEST_F(PresetPagesTest, TheUtilityButtonOpensTheUtilityPageAsADialog) {
  constexpr WORD kUtilityButton = 3010, kOverlaySaveButton = 3011;
  HWND presets = Open(kPresetPage);
  ASSERT_NE(presets, nullptr);
  HWND button = GetDlgItem(presets, kUtilityButton);
  ASSERT_TRUE(button != nullptr && IsWindowVisible(button) && IsWindowEnabled(button));
  ItemSetById(ctx_, ItemId::zdmSupportFunc2SelectJobComplete, 1);
  bool opened = false, own = false, reachable = false, pictured = false;
  ui_.OnModal([&](HWND dialog) {
    opened = true;
    own = GetAncestor(dialog, GA_ROOT) == dialog && GetWindow(dialog, GW_OWNER) == GetAncestor(presets, GA_ROOT);
    HWND save = GetDlgItem(dialog, kOverlaySaveButton);
    reachable = save != nullptr && IsWindowVisible(save) && IsWindowEnabled(save);
    pictured = PlatUserPaintPicture(dialog, nullptr, nullptr, nullptr) != FALSE;
    SendMessageW(dialog, WM_CLOSE, 0, 0);
  });
  ASSERT_TRUE(ui_.Click(presets, kUtilityButton));
  EXPECT_TRUE(opened);
  EXPECT_TRUE(own) << "a window of its own, owned by the page's window";
  EXPECT_TRUE(reachable);
  EXPECT_TRUE(pictured);
  EXPECT_EQ(ui_.PendingModalScripts(), 0u);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmSupportFunc2SelectJobComplete), 0u) << "the service was asked";
  DestroyWindow(presets);
}
