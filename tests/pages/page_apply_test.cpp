// How pages of the built-in model end: the push buttons that store a
// preset, and the close of a modal page whose numeric edit has just raised
// a conflict.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "modules/preset_module.h"
#include "pages/page_fixture.h"
#include "pages/pages.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "settings/devmode_layout.h"
#include "settings/env_flags.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/settings_files.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "ui/res_fixture.h"
#include "win/dialogs.h"
#include "win/files.h"
#include "win/prsht.h"

namespace {

constexpr WORD kPresetPage = 1001;
constexpr WORD kCustomSizePage = 1017;
constexpr DWORD kNoPreset = 118;
constexpr DWORD kPresetFirst = 119;

class PageApplyTest : public PageTest {
 protected:
  PageApplyTest() : PageTest(u"Page Apply Printer") {}
  void SetUp() override {
    PageTest::SetUp();
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
    CreateDirectoryW(u"C:\\files", nullptr);
  }
  // n presets, each saved from the current settings.
  void AddPresets(int n) {
    for (int i = 0; i < n; ++i) {
      WCHAR file[kPathChars] = {};
      ASSERT_EQ(PresetMakeUserFileName(ctx_, file), 1);
      // Each preset has its settings file, as a store leaves it: the
      // preset list loads every row it draws.
      ASSERT_EQ(StoreSaveSettingsFile(ctx_->printer, file, 0, ctx_), 1);
      const std::u16string name = u"Preset " + std::u16string(1, static_cast<char16_t>(u'A' + i));
      ASSERT_EQ(PresetAppendEntry(ctx_, file, name.c_str(), u""), 1);
    }
    ASSERT_EQ(PresetGetCount(ctx_), n);
  }
  std::u16string ListEntry(int n) {
    WCHAR key[kListKeyChars] = {};
    PresetFormatKey(key, n, 0);
    WCHAR value[kPathChars] = {};
    IniGetString(PrnGetName(ctx_), key, u"", value, kPathChars, PathGetPrinterIni(ctx_));
    return value;
  }
};

// The store buttons: 11111 asks for the new preset's name on page 1032 and
// appends it, 22222 overwrites the selected preset. A list of sixteen takes
// no seventeenth (the last one is not overwritten), preset 0 is never
// written, and a cancelled name page stores nothing.
TEST_F(PageApplyTest, TheStoreButtonsStoreAPresetWithinTheLimits) {
  struct Case {
    const char* what;
    int presets;
    DWORD selected;
    WORD button;
    WORD nameAnswer;  // 0: page 1032 not expected
    int countAfter;
    DWORD selectedAfter;
    int boxes;
  };
  const Case cases[] = {
      {"new preset", 3, kNoPreset, kPageStoreButton, IDOK, 4, kPresetFirst + 3, 0},
      {"name page cancelled", 3, kNoPreset, kPageStoreButton, IDCANCEL, 3, kNoPreset, 0},
      {"a full list", 16, kNoPreset, kPageStoreButton, IDOK, 16, kNoPreset, 1},
      {"a full list, no preset selected", 16, kNoPreset, kPageStoreCloseButton, 0, 16, kNoPreset, 1},
      {"preset 0 selected", 3, kPresetFirst, kPageStoreCloseButton, 0, 3, kPresetFirst, 0},
      {"preset 0's name", 3, kPresetFirst + 2, kPageStoreCloseButton, 0, 3, kPresetFirst + 2, 1},
      {"overwrite the selected", 3, kPresetFirst + 2, kPageStoreCloseButton, 0, 3, kPresetFirst + 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PresetClearList(ctx_);
    AddPresets(c.presets);
    const std::u16string lastBefore = ListEntry(15);
    HWND page = Open(kPresetPage);
    ASSERT_NE(page, nullptr);
    ItemSetShownById(ctx_, ItemId::zdmPresetNo, c.selected);
    ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmPresetName), u"Stored");
    // 22222 reads the name from the page's own name field.
    // The model's store pages carry no name field of their own: the page
    // gets one here, as the overwrite button reads it.
    const std::u16string name = c.what == std::string("preset 0's name") ? u"Preset A" : u"Stored";
    HWND edit = CreateWindowExW(0, u"EDIT", name.c_str(), WS_CHILD, 0, 0, 50, 12, page,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(2145)), nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    int namePages = 0;
    if (c.nameAnswer != 0) {
      ui_.OnModal([&](HWND dialog) {
        ++namePages;
        SendMessageW(dialog, WM_COMMAND, c.nameAnswer, 0);
        // The name page itself refuses a new name for a full list (its
        // message) and stays: the user cancels it.
        if (c.nameAnswer == IDOK && c.presets >= 16) SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      });
    }
    const UINT boxes = PlatUserMessageBoxCount();
    PageRecord* record = CtxFindPageById(ctx_, kPresetPage);
    EXPECT_EQ(PageStorePreset(ctx_, page, record, c.button, nullptr), FALSE);
    EXPECT_EQ(namePages, c.nameAnswer != 0 ? 1 : 0);
    EXPECT_EQ(PresetGetCount(ctx_), c.countAfter);
    EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdmPresetNo), static_cast<LONG>(c.selectedAfter));
    EXPECT_EQ(PlatUserMessageBoxCount() - boxes, static_cast<UINT>(c.boxes));
    EXPECT_EQ(ListEntry(15), lastBefore) << "the sixteenth preset is untouched";
    EXPECT_EQ(ListEntry(16), u"") << "no seventeenth entry";
    DestroyWindow(page);
    ui_.Pump();
  }
}

// The nested store sheet (pages 1021, 1038, 1029) asked for its store
// buttons: with both, 11111 (string 372) stands one pitch left of 22222
// (string 373, the former OK); with one, OK itself carries it. 11111 asks
// for the name, stores a new preset and presses the sheet's OK; Enter on a
// sheet with 22222 alone triggers 22222, which refuses an empty name and
// leaves the sheet open.
TEST_F(PageApplyTest, TheStoreSheetShowsItsButtonsAndStores) {
  constexpr WORD kStoreQualityPage = 1021;
  constexpr DWORD kWantStore = 0x80000000, kWantStoreClose = 0x40000000;
  auto text = [&](UINT id) {
    WCHAR buf[kScratchChars] = {};
    ResLoadString(ctx_, id, buf, kScratchChars, 0);
    return std::u16string(buf);
  };
  auto windowText = [](HWND w) {
    WCHAR buf[128] = {};
    GetWindowTextW(w, buf, 128);
    return std::u16string(buf);
  };
  HWND parent = Open(kPresetPage);
  ASSERT_NE(parent, nullptr);
  struct Case {
    DWORD flags;
    bool newButton;  // 11111 exists beside 22222
    INT_PTR result;
    int added;
  };
  for (const Case c : {Case{kWantStore | kWantStoreClose, true, 1, 1}, Case{kWantStoreClose, false, 0, 0}}) {
    SCOPED_TRACE(c.flags);
    PresetClearList(ctx_);
    AddPresets(2);
    ItemSetShownById(ctx_, ItemId::zdmPresetNo, kNoPreset);
    CtxSetRefreshFlags(ctx_, c.flags);
    const UINT boxes = PlatUserMessageBoxCount();
    ui_.OnModal([&](HWND sheet) {
      HWND store = GetDlgItem(sheet, kPageStoreButton);
      HWND close = GetDlgItem(sheet, kPageStoreCloseButton);
      EXPECT_EQ(GetDlgItem(sheet, IDOK), nullptr) << "OK became a store button";
      ASSERT_NE(close, nullptr);
      EXPECT_EQ(windowText(close), text(373));
      if (c.newButton) {
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(windowText(store), text(372));
        RECT a{}, b{};
        GetWindowRect(store, &a);
        GetWindowRect(close, &b);
        EXPECT_LT(a.right, b.left + 1) << "11111 stands left of 22222";
        EXPECT_EQ(a.top, b.top);
        EXPECT_EQ(a.right - a.left, b.right - b.left);
        ui_.OnModal([&](HWND name) { SendMessageW(name, WM_COMMAND, IDOK, 0); });
        ASSERT_TRUE(ui_.Click(sheet, kPageStoreButton));
        ui_.Pump();
      } else {
        EXPECT_EQ(store, nullptr);
        SendMessageW(sheet, WM_COMMAND, IDOK, 0);  // Enter
        ui_.Pump();
        EXPECT_TRUE(IsWindow(sheet)) << "an empty name is refused";
        ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
      }
    });
    EXPECT_EQ(PageOpenSubPage(ctx_, 0, kStoreQualityPage, parent), c.result);
    EXPECT_EQ(PresetGetCount(ctx_), 2 + c.added);
    EXPECT_EQ(PlatUserMessageBoxCount() - boxes, c.newButton ? 0u : 1u);
    EXPECT_EQ(ui_.PendingModalScripts(), 0u);
    CtxClearRefreshFlags(ctx_, kWantStore | kWantStoreClose | 0x00800000);
  }
  DestroyWindow(parent);
}

// OK on a modal page whose numeric edit has just raised a conflict (its box
// is still waiting in the queue) leaves the dialog open; the next OK closes
// it.
TEST_F(PageApplyTest, OkWithAPendingConflictBoxKeepsTheDialogOpen) {
  HWND parent = Open(kPresetPage);
  ASSERT_NE(parent, nullptr);
  bool openAfterFirstOk = false;
  ui_.OnModal([&](HWND dialog) {
    PostMessageW(dialog, kPageMsgConflictBox, 0, 0);
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    openAfterFirstOk = IsWindow(dialog) && CtxFindPageById(ctx_, kCustomSizePage)->window == dialog;
    ui_.Pump();
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(PageOpenSubPage(ctx_, kPageSubPage, kCustomSizePage, parent), IDOK);
  EXPECT_TRUE(openAfterFirstOk);
  DestroyWindow(parent);
}

}  // namespace

namespace {

constexpr WORD kFreeSizeCloseId = 1017;
constexpr WORD kOptionsPageId = 1011;
constexpr WORD kPicturePageId = 1023;
constexpr WORD kPresetMaintenancePage = 1007;
constexpr DWORD kFreeSizesLoaded = 0x04000000;

// A file of the stand-in's disk with these bytes.
void WriteFile(const char16_t* path, const std::string& bytes) {
  HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  ASSERT_TRUE(::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr));
  CloseHandle(f);
}

// The head of a bitmap file: the 14-byte file header, then an information
// header of the given size, padded.
std::string BitmapHead(unsigned infoSize) {
  std::string b(14 + 40, '\0');
  b[0] = 'B';
  b[1] = 'M';
  b[14] = static_cast<char>(infoSize);
  return b;
}

// How the modal pages of the model end, page by page: each is opened as the
// sheet opens it and closed with a command; the table says whether the
// dialog ended, how many warning boxes came and the accept flag after it.
TEST_F(PageApplyTest, EachModalPageClosesByItsOwnSteps) {
  WriteFile(u"C:\\files\\picture.bmp", BitmapHead(40));
  WriteFile(u"C:\\files\\notes.bmp", "not a picture at all");
  struct Case {
    const char* what;
    WORD page;
    WORD command;
    const char16_t* picture;  // the picture page's file name, null: none
    bool duplicate;           // two presets share a name
    bool queried;             // the device query answered
    bool ends;
    int boxes;
    LONG accept;
  };
  const Case cases[] = {
      {"picture: a bitmap opens", kPicturePageId, IDOK, u"C:\\files\\picture.bmp", false, false, true, 0, 1},
      {"picture: no such file", kPicturePageId, IDOK, u"C:\\files\\missing.bmp", false, false, false, 1, 0},
      {"picture: not a bitmap", kPicturePageId, IDOK, u"C:\\files\\notes.bmp", false, false, false, 1, 0},
      {"picture: no name", kPicturePageId, IDOK, u"", false, false, false, 1, 0},
      {"picture: cancel checks nothing", kPicturePageId, IDCANCEL, u"", false, false, true, 0, 0},
      {"presets: names differ", kPresetMaintenancePage, IDOK, nullptr, false, false, true, 0, 1},
      // The page is told of the duplicate: message 10052.
      {"presets: a duplicate name keeps it open", kPresetMaintenancePage, IDOK, nullptr, true, false, false, 1, 0},
      {"presets: even on cancel", kPresetMaintenancePage, IDCANCEL, nullptr, true, false, false, 1, 0},
      {"options: cancel", kOptionsPageId, IDCANCEL, nullptr, false, false, true, 0, 0},
      {"options: cancel after a device query accepts", kOptionsPageId, IDCANCEL, nullptr, false, true, true, 0, 1},
  };
  HWND parent = Open(kPresetPage);
  ASSERT_NE(parent, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PresetClearList(ctx_);
    AddPresets(3);
    if (c.duplicate) {
      WCHAR file[kPathChars] = {};
      ASSERT_EQ(PresetMakeUserFileName(ctx_, file), 1);
      ASSERT_EQ(PresetAppendEntry(ctx_, file, u"Preset B", u""), 1);
      // The preset's own file, saved as a user would (it carries the name).
      ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmPresetName), u"Preset B");
      ASSERT_EQ(PresetSave(ctx_, 3), 1);
    }
    CtxSetEnvBidiValid(ctx_, c.queried ? 1 : 0);
    const UINT boxes = PlatUserMessageBoxCount();
    bool open = false;
    LONG accept = -1;
    ui_.OnModal([&](HWND dialog) {
      if (c.picture != nullptr) {
        // The picture page's file field, as the file dialog fills it.
        HWND file = GetDlgItem(dialog, 2341);
        ASSERT_NE(file, nullptr);
        ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmWmImage), c.picture);
        SetWindowTextW(file, c.picture);
      }
      EXPECT_EQ(PresetPageFindDuplicate(ctx_), c.duplicate ? 3 : -1) << PresetGetCount(ctx_);
      SendMessageW(dialog, WM_COMMAND, c.command, 0);
      ui_.Pump();
      open = CtxFindPageById(ctx_, c.page)->window == dialog;
      accept = CtxWork(ctx_)->pageFrame.accept;
      if (open) {
        // Let it go: no duplicate left, a cancel.
        PresetClearList(ctx_);
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      }
    });
    PageOpenSubPage(ctx_, kPageSubPage, c.page, parent);
    EXPECT_EQ(!open, c.ends);
    EXPECT_EQ(accept, c.accept);
    EXPECT_EQ(PlatUserMessageBoxCount() - boxes, static_cast<UINT>(c.boxes));
    EXPECT_EQ(ui_.PendingModalScripts(), 0u);
  }
  CtxSetEnvBidiValid(ctx_, 0);
  DestroyWindow(parent);
}

// The custom-size page: OK stores the edited sizes, Cancel drops the edits
// and the stored sizes come back.
TEST_F(PageApplyTest, TheCustomSizePageStoresOrDropsItsEdits) {
  HWND parent = Open(kPresetPage);
  ASSERT_NE(parent, nullptr);
  ListLoadFreeSizes(ctx_);
  const LONG stored = CtxWork(ctx_)->freeSizes[0].width;
  struct Case {
    WORD command;
    LONG widthAfterClose;
    LONG widthStored;
  };
  const LONG edited = stored + 1000;
  for (const Case c : {Case{IDCANCEL, stored, stored}, Case{IDOK, edited, edited}}) {
    SCOPED_TRACE(c.command);
    ui_.OnModal([&](HWND dialog) {
      CtxWork(ctx_)->freeSizes[0].width = edited;
      SendMessageW(dialog, WM_COMMAND, c.command, 0);
    });
    EXPECT_EQ(PageOpenSubPage(ctx_, kPageSubPage, kFreeSizeCloseId, parent), c.command);
    EXPECT_EQ(CtxWork(ctx_)->freeSizes[0].width, c.widthAfterClose);
    EXPECT_TRUE(CtxGetRefreshFlags(ctx_) & kFreeSizesLoaded);
    // What the printer's store holds now.
    CtxClearRefreshFlags(ctx_, kFreeSizesLoaded);
    ListLoadFreeSizes(ctx_);
    EXPECT_EQ(CtxWork(ctx_)->freeSizes[0].width, c.widthStored);
  }
  DestroyWindow(parent);
}

// The device sheet's apply after the administrator changed the locks
// (the flag the lock page sets, set here as that page would): a tray lock
// that is off clears the small-paper lock, the locked defaults take the
// current settings when the default is locked, and the flag is consumed.
// A driver lock or no change leaves the locks alone.
TEST_F(PageApplyTest, TheDeviceSheetApplyStoresTheChangedLocks) {
  constexpr WORD kDeviceTab = 1008;
  struct Case {
    const char* what;
    LONG changed;
    DWORD driverLocked;
    DWORD defaultLocked;
    DWORD smallPaperAfter;
    bool defaultsTaken;
  };
  const Case cases[] = {
      {"changed, tray lock off", 1, 0, 0, 0, false},
      {"changed, default locked", 1, 0, 1, 0, true},
      {"not changed", 0, 0, 0, 1, false},
      {"driver locked", 1, 1, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND page = Open(kDeviceTab);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(ui_.Pump());
    ASSERT_EQ(CtxWork(ctx_)->pageFrame.applyPageId, kDeviceTab);
    ItemSetById(ctx_, ItemId::zdmLockInfoLockSmallPaperTray, 1);
    ItemSetById(ctx_, ItemId::zdmLock000InfoBitTray, 0);
    ItemSetById(ctx_, ItemId::zdmLockInfoLockInfo, c.driverLocked);
    ItemSetById(ctx_, ItemId::zdmLock000InfoBitDefault, c.defaultLocked);
    std::memset(CtxWork(ctx_)->lockDefault, 0, kDmSettingsBufferSize);
    CtxWork(ctx_)->pageFrame.lockChanged = c.changed;
    PSHNOTIFY apply{{nullptr, 0, PSN_APPLY}, TRUE};
    SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
    EXPECT_EQ(GetWindowLongPtrW(page, DWLP_MSGRESULT), PSNRET_NOERROR);
    EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmLockInfoLockSmallPaperTray), c.smallPaperAfter);
    const std::vector<BYTE> zero(kDmSettingsBufferSize, 0);
    const bool taken = std::memcmp(CtxWork(ctx_)->lockDefault, ctx_->settings, kDmSettingsBufferSize) == 0;
    EXPECT_EQ(taken, c.defaultsTaken);
    if (!c.defaultsTaken) {
      EXPECT_EQ(std::memcmp(CtxWork(ctx_)->lockDefault, zero.data(), kDmSettingsBufferSize), 0);
    }
    EXPECT_EQ(CtxWork(ctx_)->pageFrame.lockChanged, 0);
    DestroyWindow(page);
    CtxWork(ctx_)->pageFrame.applyPageId = 0;
  }
}

}  // namespace
