// The settings-lock dialog of the built-in model run as an administrator
// runs it: opened from the installed-options page of the device sheet, it
// shows the remembered values, asks before its OK takes the locks (Cancel
// keeps it open), and the device sheet's apply then writes the locks into
// the stored presets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/lock_module.h"
#include "pages/page_fixture.h"
#include "pages/pages.h"
#include "pages/stored_presets.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "settings/item_ids.h"
#include "settings/item_predicates.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "win/controls.h"
#include "win/profile.h"

namespace {

constexpr WORD kOptionsPage = 1011;
constexpr WORD kLimitsButton = 2617;

std::string Utf8(const std::u16string& s) { return std::string(s.begin(), s.end()); }

std::u16string WindowText(HWND w) {
  WCHAR text[1024] = {};
  GetWindowTextW(w, text, 1024);
  return text;
}

class LockPagesTest : public PageTest {
 protected:
  LockPagesTest() : PageTest(u"Lock Pages Printer") {}
  void SetUp() override {
    PageTest::SetUp();
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
  }
  std::u16string PresetFile(int n) {
    WCHAR key[kListKeyChars], file[kPathChars] = {};
    PresetFormatKey(key, n, 0);
    IniGetString(PrnGetName(ctx_), key, u"", file, kPathChars, PathGetPrinterIni(ctx_));
    return file;
  }
  std::string ReadPreset(int n, const char16_t* key) {
    WCHAR value[64] = {};
    GetPrivateProfileStringW(PrnGetName(ctx_), key, u"<missing>", value, 64, PresetFile(n).c_str());
    return Utf8(value);
  }
  static void Command(HWND page, WORD id) {
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
  }
};

// The dialog from the options page's button: the remembered source shows
// as its value's text; the tray box locks the tray; OK asks first (Cancel
// keeps the dialog and the flag clear); the confirmed OK sets the
// lock-change flag, and the device sheet's apply pushes the lock into the
// stored preset, keeping the preset's own source under its Lock key.
TEST_F(LockPagesTest, TheLimitationDialogLocksTheTrayIntoPresets) {
  StorePresets(ctx_, printer_, {{u"Mine", u"", [](DriverContext* c) { ItemSetById(c, ItemId::dmDefaultSource, 1); }}});
  ItemSetById(ctx_, ItemId::dmDefaultSource, 7);
  ItemSetById(ctx_, ItemId::zdmPrnMethod, 3);
  ModSendCommand(ctx_, kLockCmdRemember);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::wdmLock001Info), 7u) << "312 remembers the current values";
  EXPECT_EQ(ItemGetById(ctx_, ItemId::wdmLock006Info), 3u);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::wdmLock007Info), ItemGetById(ctx_, ItemId::zdmLockDstResolutionBoth));
  WCHAR source[256] = {};
  LockPageValueText(ctx_, ItemId::wdmLock001Info, ItemId::dmDefaultSource, source, 256);
  ASSERT_NE(source[0], 0) << "source 7 has a text";

  HWND options = Open(kOptionsPage);
  ASSERT_NE(options, nullptr);
  int opened = 0;
  ui_.OnModal([&](HWND dialog) {
    ++opened;
    ui_.Pump();
    EXPECT_EQ(Utf8(WindowText(GetDlgItem(dialog, 3142))), Utf8(source));
    // The model prints in one colour and offers no colour values: the
    // remembered colour has no text, and its number does not read as
    // another text (colour 1 once showed as the paper "Letter").
    EXPECT_NE(ItemGetById(ctx_, ItemId::wdmLock008Info), 0u);
    EXPECT_EQ(Utf8(WindowText(GetDlgItem(dialog, 3154))), "");
    // The box as the user ticks it (the dialog's owner is disabled while
    // it runs, so the click is the box's own notification).
    SendMessageW(GetDlgItem(dialog, 3141), BM_SETCHECK, BST_CHECKED, 0);
    Command(dialog, 3141);
    EXPECT_EQ(ItemIsTrayLocked(ctx_), 1);
    PlatUserExpectMessageBox(nullptr, IDCANCEL);
    Command(dialog, IDOK);
    EXPECT_TRUE(IsWindow(dialog)) << "Cancel in the warning keeps the dialog";
    EXPECT_EQ(CtxWork(ctx_)->pageFrame.lockChanged, 0);
    PlatUserExpectMessageBox(nullptr, IDOK);
    Command(dialog, IDOK);
  });
  ASSERT_TRUE(ui_.Click(options, kLimitsButton));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(PlatUserPendingMessageBoxes(), 0u);
  ASSERT_GE(PlatUserMessageBoxCount(), 2u);
  PlatMessageBoxRecord box{};
  ASSERT_TRUE(PlatUserMessageBoxAt(0, &box));
  WCHAR warning[512] = {};
  ResLoadString(ctx_, kLockStringConfirm, warning, 512, 1);
  EXPECT_EQ(Utf8(box.text), Utf8(warning));
  EXPECT_EQ(CtxWork(ctx_)->pageFrame.lockChanged, 1);
  EXPECT_EQ(ItemIsTrayLocked(ctx_), 1) << "OK keeps the dialog's locks";
  EXPECT_EQ(ReadPreset(0, u"dmDefaultSource"), "1") << "nothing is written before the sheet's apply";

  ASSERT_EQ(CtxWork(ctx_)->pageFrame.applyPageId, kOptionsPage);
  PSHNOTIFY apply{{nullptr, 0, PSN_APPLY}, TRUE};
  SendMessageW(options, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
  EXPECT_EQ(GetWindowLongPtrW(options, DWLP_MSGRESULT), PSNRET_NOERROR);
  EXPECT_EQ(CtxWork(ctx_)->pageFrame.lockChanged, 0);
  EXPECT_EQ(ReadPreset(0, u"dmDefaultSource"), "7");
  EXPECT_EQ(ReadPreset(0, u"dmDefaultSourceLock"), "1");
  DestroyWindow(options);
}

}  // namespace
