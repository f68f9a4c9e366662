// The user quality sets of the built-in model's quality tab, used as a user
// uses them: the list of stored sets, the store button with its dialog (a
// name and the set to store into, a new one by default), picking a set (and
// switching the sets on) to load one back, and the list's rows, drawn with
// each set's badge, whose painting reads each set's name on trial and
// leaves the settings as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pages/page_fixture.h"
#include "pages/pages.h"
#include "plat/ui_harness.h"
#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "storage/data_dirs.h"
#include "storage/default_files.h"
#include "storage/prn_names.h"
#include "storage/user_lists.h"
#include "ui/pictures.h"
#include "win/controls.h"
#include "win/gdi.h"
#include "win/profile.h"

namespace {

constexpr WORD kQualityPage = 1006;
constexpr WORD kUseCheck = 2133;
constexpr WORD kSetList = 2134;
constexpr WORD kStoreButton = 2136;
constexpr WORD kNameEdit = 2455;
constexpr WORD kSetChoice = 2457;

class QualitySetPagesTest : public PageTest {
 protected:
  QualitySetPagesTest() : PageTest(u"Quality Set Printer") {}
  void SetUp() override {
    PageTest::SetUp();
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
  }
  // Quality sets of these names, each stored from the current settings.
  void Seed(const std::vector<std::u16string>& names) {
    for (const std::u16string& name : names) {
      WCHAR file[kPathChars] = {};
      ASSERT_EQ(PresetMakeUserFileName(ctx_, file), 1);
      ASSERT_EQ(QualityAppendEntry(ctx_, file, name.c_str()), 1);
      ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmUserSetName), name.c_str());
      ASSERT_EQ(QualitySave(ctx_, QualityGetCount(ctx_) - 1), 1);
    }
  }
  std::u16string StoredName(int n) {
    WCHAR key[kListKeyChars], text[80] = {};
    QualityFormatKey(key, n, 1);
    GetPrivateProfileStringW(PrnGetName(ctx_), key, u"", text, 80, PathGetPrinterIni(ctx_));
    return text;
  }
  std::u16string Name() {
    WCHAR text[80] = {};
    ItemGetString(ctx_, ItemFindById(ctx_, ItemId::wdmUserSetName), text, 80);
    return text;
  }
  LONG Get(WORD id) { return static_cast<LONG>(ItemGetById(ctx_, id)); }
  std::vector<BYTE> Settings() { return std::vector<BYTE>(ctx_->settings, ctx_->settings + kDmSettingsBufferSize); }
  // The offset of the first byte that differs, -1 when none.
  static long FirstDiff(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
      if (a[i] != b[i]) return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
  }
};

}  // namespace

// The list shows the stored sets; the store button keeps the settings as
// they stand under the name typed into its dialog, as the selected set;
// picking the set again, or switching the sets on with it selected, loads
// those settings back.
TEST_F(QualitySetPagesTest, StoreAChangedSetAndLoadItBack) {
  Seed({u"Draft", u"Fine"});
  // The brightness, a quality item that no rule of the page ties to another.
  const LONG draftQuality = Get(ItemId::zdmBrightness);
  HWND page = Open(kQualityPage);
  ASSERT_NE(page, nullptr);
  HWND list = GetDlgItem(page, kSetList);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0) << "the macro item's first value is the first set";

  ASSERT_TRUE(ui_.SelectData(page, kSetList, 1));
  EXPECT_EQ(Get(ItemId::zdmUserPrintMacro), 33);
  EXPECT_EQ(Name(), u"Fine");
  const LONG stored = draftQuality == 40 ? -40 : 40;
  ItemSetById(ctx_, ItemId::zdmBrightness, stored);
  bool named = false;
  ui_.OnModal([&](HWND dialog) {
    named = ui_.Type(dialog, kNameEdit, u"Mine") && ui_.SelectData(dialog, kSetChoice, 6137 + 1);
    ui_.Click(dialog, IDOK);
  });
  ASSERT_TRUE(ui_.Click(page, kStoreButton));
  ASSERT_TRUE(named);
  EXPECT_EQ(ui_.PendingModalScripts(), 0u);
  EXPECT_EQ(QualityGetCount(ctx_), 2) << "stored into the set chosen, none added";
  EXPECT_EQ(StoredName(1), u"Mine");
  EXPECT_EQ(StoredName(0), u"Draft");

  // Another set picked changes the settings; the stored one picked again
  // brings them back.
  ASSERT_TRUE(ui_.SelectData(page, kSetList, 0));
  EXPECT_EQ(Get(ItemId::zdmBrightness), draftQuality);
  EXPECT_EQ(Name(), u"Draft");
  ASSERT_TRUE(ui_.SelectData(page, kSetList, 1));
  EXPECT_EQ(Get(ItemId::zdmBrightness), stored);
  EXPECT_EQ(Name(), u"Mine");

  // Switching the sets on applies the selected one over a change.
  ItemSetById(ctx_, ItemId::zdmUseUserMacro, 0);
  ItemSetById(ctx_, ItemId::zdmBrightness, draftQuality);
  ui_.Pump();
  SendMessageW(GetDlgItem(page, kUseCheck), BM_SETCHECK, BST_UNCHECKED, 0);
  ASSERT_TRUE(ui_.Click(page, kUseCheck));
  EXPECT_EQ(Get(ItemId::zdmUseUserMacro), 1);
  EXPECT_EQ(Get(ItemId::zdmBrightness), stored);
  DestroyWindow(page);
}

// The store dialog offers the sets of the list and a new one, the new one
// chosen; OK adds the settings as a third set under the name typed, the
// list shows it selected and in use, and it loads back. With eight sets the
// dialog offers no new one and stores into the set in use.
TEST_F(QualitySetPagesTest, StoreANewSet) {
  Seed({u"Draft", u"Fine"});
  HWND page = Open(kQualityPage);
  ASSERT_NE(page, nullptr);
  const LONG draftQuality = Get(ItemId::zdmBrightness);
  const LONG stored = draftQuality == 40 ? -40 : 40;
  ItemSetById(ctx_, ItemId::zdmBrightness, stored);
  std::vector<LRESULT> offered;
  LRESULT chosen = -1;
  // The store button's dialog: what its set choice offers and has chosen
  // noted, the name typed, OK pressed.
  auto storeAs = [&](HWND on, const char16_t* name) {
    offered.clear();
    ui_.OnModal([&](HWND dialog) {
      HWND choice = GetDlgItem(dialog, kSetChoice);
      for (LRESULT r = 0; r < SendMessageW(choice, LB_GETCOUNT, 0, 0); ++r)
        offered.push_back(SendMessageW(choice, LB_GETITEMDATA, static_cast<WPARAM>(r), 0));
      chosen = SendMessageW(choice, LB_GETCURSEL, 0, 0);
      ui_.Type(dialog, kNameEdit, name);
      ui_.Click(dialog, IDOK);
    });
    return ui_.Click(on, kStoreButton);
  };
  ASSERT_TRUE(storeAs(page, u"Photos"));
  EXPECT_EQ(offered, (std::vector<LRESULT>{6137, 6138, 6139})) << "the two sets' badges and a new one";
  EXPECT_EQ(chosen, 2) << "the new set is offered first";
  ASSERT_EQ(QualityGetCount(ctx_), 3);
  EXPECT_EQ(StoredName(2), u"Photos");
  EXPECT_EQ(StoredName(1), u"Fine");
  EXPECT_EQ(Get(ItemId::zdmUserPrintMacro), 34) << "the new set is the one in use";
  HWND list = GetDlgItem(page, kSetList);
  ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
  ASSERT_TRUE(ui_.SelectData(page, kSetList, 0));
  EXPECT_EQ(Get(ItemId::zdmBrightness), draftQuality);
  ASSERT_TRUE(ui_.SelectData(page, kSetList, 2));
  EXPECT_EQ(Get(ItemId::zdmBrightness), stored);

  // Eight sets: the dialog offers the eight, the set in use chosen.
  DestroyWindow(page);
  Seed({u"4", u"5", u"6", u"7", u"8"});
  ASSERT_EQ(QualityGetCount(ctx_), 8);
  ItemSetShownById(ctx_, ItemId::zdmUserPrintMacro, 137);
  page = Open(kQualityPage);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(storeAs(page, u"Over"));
  EXPECT_EQ(offered.size(), 8u);
  EXPECT_EQ(chosen, 2);
  EXPECT_EQ(QualityGetCount(ctx_), 8);
  EXPECT_EQ(StoredName(2), u"Over");
  DestroyWindow(page);
}

// The store dialog cancelled stores nothing.
TEST_F(QualitySetPagesTest, CancelledStoreKeepsTheSet) {
  Seed({u"Draft"});
  HWND page = Open(kQualityPage);
  ASSERT_NE(page, nullptr);
  ui_.OnModal([&](HWND dialog) {
    ui_.Type(dialog, kNameEdit, u"Never");
    ui_.Click(dialog, IDCANCEL);
  });
  ASSERT_TRUE(ui_.Click(page, kStoreButton));
  EXPECT_EQ(StoredName(0), u"Draft");
  DestroyWindow(page);
}

// Filling the list and painting its rows (each row loads its set to read
// the name) leave the settings byte for byte as they were, even while they
// differ from every stored set.
TEST_F(QualitySetPagesTest, FillingAndPaintingTheListKeepTheSettings) {
  Seed({u"Draft", u"Fine"});
  ItemSetById(ctx_, ItemId::zdmBrightness, Get(ItemId::zdmBrightness) == 40 ? -40 : 40);
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmUserSetName), u"changed");
  // The page's first opening settles the values its controls show.
  DestroyWindow(Open(kQualityPage));
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmUserSetName), u"changed");
  const std::vector<BYTE> before = Settings();
  HWND page = Open(kQualityPage);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(FirstDiff(Settings(), before), -1) << "the list's fill";
  HWND list = GetDlgItem(page, kSetList);
  ASSERT_NE(list, nullptr);
  std::vector<DWORD> drawn;
  ResWatchPictures(
      [](void* user, DriverContext*, DWORD id, DWORD) { static_cast<std::vector<DWORD>*>(user)->push_back(id); },
      &drawn);
  HDC dc = GetDC(list);
  for (UINT row = 0; row < 2; ++row) {
    for (UINT state : {0u, static_cast<UINT>(ODS_SELECTED | ODS_FOCUS)}) {
      DRAWITEMSTRUCT d{};
      d.CtlType = ODT_LISTBOX;
      d.CtlID = kSetList;
      d.itemID = row;
      d.itemAction = ODA_DRAWENTIRE;
      d.itemState = state;
      d.hwndItem = list;
      d.hDC = dc;
      d.rcItem = RECT{0, static_cast<LONG>(row * 20), 120, static_cast<LONG>(row * 20 + 20)};
      d.itemData = row;
      SendMessageW(page, WM_DRAWITEM, kSetList, reinterpret_cast<LPARAM>(&d));
      EXPECT_EQ(FirstDiff(Settings(), before), -1) << "row " << row << " state " << state;
    }
  }
  // Each row's badge: the set's picture, the grey one while the list is
  // disabled.
  EXPECT_EQ(drawn, (std::vector<DWORD>{6137, 6137, 6138, 6138}));
  drawn.clear();
  EnableWindow(list, FALSE);
  DRAWITEMSTRUCT d{};
  d.CtlType = ODT_LISTBOX;
  d.CtlID = kSetList;
  d.itemID = 1;
  d.itemAction = ODA_DRAWENTIRE;
  d.hwndItem = list;
  d.hDC = dc;
  d.rcItem = RECT{0, 20, 120, 40};
  d.itemData = 1;
  SendMessageW(page, WM_DRAWITEM, kSetList, reinterpret_cast<LPARAM>(&d));
  EXPECT_EQ(drawn, (std::vector<DWORD>{6153}));
  EXPECT_EQ(FirstDiff(Settings(), before), -1) << "the disabled row";
  ResWatchPictures(nullptr, nullptr);
  ReleaseDC(list, dc);
  InvalidateRect(list, nullptr, TRUE);
  ui_.Pump();
  EXPECT_EQ(FirstDiff(Settings(), before), -1) << "the list's repaint";
  // Its rows are two lines of the page's text high, as the colour module's
  // page hook asks when the list is made (before the page has a context).
  HDC pageDc = GetDC(page);
  HGDIOBJ old = SelectObject(pageDc, reinterpret_cast<HGDIOBJ>(SendMessageW(page, WM_GETFONT, 0, 0)));
  SIZE line{};
  GetTextExtentPoint32W(pageDc, u"X", 1, &line);
  SelectObject(pageDc, old);
  ReleaseDC(page, pageDc);
  ASSERT_GT(line.cy, 0);
  EXPECT_GE(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 2 * line.cy);
  DestroyWindow(page);
}
