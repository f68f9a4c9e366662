// The stamp and colour-profile dialogs of the built-in model used as a user
// uses them: a new text stamp typed into the stamp dialog with a font, an
// angle and a density becomes a stored stamp of its own (none past the
// list's 32), the font combo shows the machine's families and falls back
// for a face the machine lacks; a colour profile added through the add
// dialog and its file browse, where only a printer profile is taken, and
// picked in the colour-matching dialog's profile combo; the
// layout page's stamp combo lists the stored stamps without touching the
// settings, loads the one picked, edits it in place and deletes a stamp of
// the user's but never a built-in one; a picture stamp and an overlay made
// through their dialogs (a file that is no picture refused, one chosen in
// the picture dialog taken) are kept like text stamps; the list's rows are
// drawn by the owner-drawn combo; the header and footer and copy-guard
// dialogs' font combos go back to the default face by their default
// buttons, and the stamp dialogs' default buttons put the look of a stamp back
// to the defaults, where a new stamp starts too.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "modules/color_module.h"
#include "modules/stamp_module.h"
#include "pages/page_fixture.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/snapshots.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "support/test_root.h"
#include "support/win_files.h"
#include "win/commdlg.h"
#include "win/controls.h"
#include "win/files.h"
#include "win/gdi.h"
#include "win/user.h"

namespace {

constexpr WORD kLayoutPage = 1003;
constexpr WORD kStampPage = 1022;
constexpr WORD kNewTextStamp = 2091;
constexpr WORD kStampCombo = 2089;
constexpr WORD kEditStamp = 2090;
constexpr WORD kDeleteStamp = 2406;
constexpr WORD kFontCombo = 2314;
constexpr WORD kNewPictureStamp = 2092;
constexpr WORD kNewOverlay = 2407;
constexpr WORD kReloadStamp = 2093;
constexpr WORD kMatchingPage = 4010;
constexpr WORD kAddProfile = 2638;
constexpr WORD kDeleteProfile = 2640;
constexpr WORD kProfileCombo = 2256;
constexpr WORD kFileName = 1152;

class StampColorPagesTest : public PageTest {
 protected:
  StampColorPagesTest() : PageTest(u"Stamp Colour Printer") {}
  void SetUp() override {
    PageTest::SetUp();
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
  }
  // The control of a page bound to an item (the page source places some by
  // their section, with ids of the generator's choosing).
  int ControlOf(WORD pageId, WORD item) {
    PageRecord* page = CtxFindPageById(ctx_, pageId);
    for (SHORT i = 0; page != nullptr && i < page->controlCount; ++i)
      if (page->controls[i].item != nullptr && page->controls[i].item->id == item) return page->controls[i].controlId;
    return 0;
  }
  std::u16string Text(WORD item) {
    WCHAR text[300] = {};
    ItemGetString(ctx_, ItemFindById(ctx_, item), text, 300);
    return text;
  }
  // count stored text stamps "S<n>" with texts "T<n>"; stamp `odd` (when
  // given) of a kind the list does not know.
  void MakeStamps(int count, int odd = -1) {
    for (int n = 0; n < count; ++n) {
      ItemSetById(ctx_, ItemId::zdmWmKind, n == odd ? 4 : 1);
      const std::string name = "S" + std::to_string(n), text = "T" + std::to_string(n);
      ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmWmCharName), std::u16string(name.begin(), name.end()).c_str());
      ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmWmChar), std::u16string(text.begin(), text.end()).c_str());
      ASSERT_EQ(ListSaveStamp(ctx_, n), 1);
    }
    ASSERT_EQ(ListSetStampCount(ctx_, count), 1);
  }
  std::vector<std::u16string> Rows(HWND page) {
    HWND combo = GetDlgItem(page, kStampCombo);
    std::vector<std::u16string> rows;
    for (LRESULT r = 0; r < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++r) rows.push_back(ComboText(combo, r));
    return rows;
  }
  std::u16string Selected(HWND page) {
    HWND combo = GetDlgItem(page, kStampCombo);
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    return at < 0 ? u"" : ComboText(combo, at);
  }
  std::u16string String(UINT id) {
    WCHAR text[256] = {};
    ResLoadString(ctx_, id, text, 256, 1);
    return text;
  }
  std::vector<BYTE> Settings() { return std::vector<BYTE>(ctx_->settings, ctx_->settings + kDmSettingsBufferSize); }
  // A fixture file copied to C:\fixtures.
  std::u16string Fixture(const std::string& relative) {
    const std::string bytes = zematest::ReadText(zematest::SourceDir() + "/tests/fixtures/" + relative);
    CreateDirectoryW(u"C:\\fixtures", nullptr);
    const std::u16string path = u"C:\\fixtures\\" + std::u16string(relative.begin() + relative.rfind('/') + 1,
                                                                    relative.end());
    EXPECT_TRUE(imgtest::WriteWin(path.c_str(), bytes));
    return path;
  }
};

}  // namespace

// A new text stamp: the dialog starts empty, takes a name, a text, a font,
// an angle and a density, and OK keeps it as the list's next stamp, a text
// stamp, selected; Cancel keeps nothing.
TEST_F(StampColorPagesTest, NewTextStampIsKept) {
  HWND layout = Open(kLayoutPage);
  ASSERT_NE(layout, nullptr);
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmWmChar), u"left over");
  const int angle = ControlOf(kStampPage, ItemId::wdmWmAngle);
  const int density = ControlOf(kStampPage, ItemId::wdmWmDensity);
  ASSERT_NE(angle, 0);
  ASSERT_NE(density, 0);
  std::u16string face;
  ui_.OnModal([&](HWND dialog) {
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, 2312), WM_GETTEXTLENGTH, 0, 0), 0) << "a new stamp starts empty";
    HWND combo = GetDlgItem(dialog, kFontCombo);
    ASSERT_NE(combo, nullptr);
    const LRESULT rows = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    ASSERT_GT(rows, 0) << "the machine's TrueType families";
    for (LRESULT r = 0; r < rows; ++r) EXPECT_NE(ComboText(combo, r)[0], u'@') << "no vertical faces";
    face = ComboText(combo, rows - 1);
    EXPECT_TRUE(ui_.Type(dialog, 2310, u"Draft"));
    EXPECT_TRUE(ui_.Type(dialog, 2312, u"DRAFT"));
    EXPECT_TRUE(ui_.Select(dialog, kFontCombo, face));
    EXPECT_TRUE(ui_.Type(dialog, angle, u"45"));
    EXPECT_TRUE(ui_.Type(dialog, density, u"30"));
    EXPECT_TRUE(ui_.Click(dialog, IDOK));
  });
  ASSERT_TRUE(ui_.Click(layout, kNewTextStamp));
  EXPECT_EQ(ui_.PendingModalScripts(), 0u);
  ASSERT_EQ(ListGetStampCount(ctx_), 1);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmWmID), 0u);
  // What the list keeps, read back into the settings.
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmWmChar), u"");
  ASSERT_EQ(ListLoadStamp(ctx_, 0), 1);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmWmKind), 1u);
  EXPECT_EQ(Text(ItemId::wdmWmCharName), u"Draft");
  EXPECT_EQ(Text(ItemId::wdmWmChar), u"DRAFT");
  EXPECT_EQ(Text(ItemId::wdmWmFontName), face);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::wdmWmAngle), 45u);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::wdmWmDensity), 30u);

  ui_.OnModal([&](HWND dialog) {
    EXPECT_TRUE(ui_.Type(dialog, 2312, u"NOT KEPT"));
    EXPECT_TRUE(ui_.Click(dialog, IDCANCEL));
  });
  ASSERT_TRUE(ui_.Click(layout, kNewTextStamp));
  EXPECT_EQ(ListGetStampCount(ctx_), 1) << "a cancelled stamp is not kept";
  DestroyWindow(layout);
}

// A face the machine lacks shows as the default face (or the first family)
// and the face setting is rewritten to it; with 32 stamps the button opens
// no dialog and adds none.
TEST_F(StampColorPagesTest, FontFallbackAndTheListLimit) {
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmWmFontName), u"No Such Face");
  HWND dialog = Open(kStampPage);
  ASSERT_NE(dialog, nullptr);
  HWND combo = GetDlgItem(dialog, kFontCombo);
  ASSERT_NE(combo, nullptr);
  const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  ASSERT_GE(at, 0);
  EXPECT_EQ(Text(ItemId::wdmWmFontName), ComboText(combo, at));
  WCHAR fallback[64] = {};
  CtxGetDefaultFontName(ctx_, fallback, 64);
  if (SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(fallback)) >= 0)
    EXPECT_EQ(Text(ItemId::wdmWmFontName), std::u16string(fallback));
  else
    EXPECT_EQ(at, 0);
  DestroyWindow(dialog);

  for (int n = 0; n < kStampListMax; ++n) ASSERT_EQ(ListSaveStamp(ctx_, n), 1) << n;
  HWND layout = Open(kLayoutPage);
  ASSERT_NE(layout, nullptr);
  ui_.OnModal([&](HWND d) { ui_.Click(d, IDOK); });
  ui_.Click(layout, kNewTextStamp);
  EXPECT_EQ(ui_.PendingModalScripts(), 1u) << "no dialog opened";
  EXPECT_EQ(ListGetStampCount(ctx_), kStampListMax);
  DestroyWindow(layout);
}

// Adding a profile: the add dialog starts empty; its browse takes only a
// printer profile (another maker's file and a cut file are refused with
// their warning and keep the dialog open), and OK adds the entry with the
// name typed and the file browsed.
TEST_F(StampColorPagesTest, ProfileAddedThroughTheBrowse) {
  const std::u16string good = Fixture("colour/printer_profile.ncm");
  const std::u16string other = Fixture("colour/other_maker.ncm");
  const std::u16string cut = Fixture("colour/cut_short.ncm");
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmColorProfileName), u"old name");
  HWND matching = Open(kMatchingPage);
  ASSERT_NE(matching, nullptr);
  UINT boxes = 0;
  ui_.OnModal([&](HWND add) {
    EXPECT_EQ(SendMessageW(GetDlgItem(add, 2823), WM_GETTEXTLENGTH, 0, 0), 0) << "a new entry starts empty";
    EXPECT_TRUE(ui_.Type(add, 2823, u"Office"));
    ui_.OnModal([&](HWND browse) {
      // The second type lists every file, the first the profiles again: a
      // type chosen puts its pattern into the name and the dialog stays.
      HWND types = GetDlgItem(browse, IDC_FILE_TYPES);
      ASSERT_EQ(SendMessageW(types, CB_GETCOUNT, 0, 0), 2);
      for (int type : {1, 0}) {
        EXPECT_TRUE(ui_.Select(browse, IDC_FILE_TYPES, ComboText(types, type)));
        WCHAR name[32] = {};
        GetDlgItemTextW(browse, kFileName, name, 32);
        EXPECT_EQ(std::u16string(name), type == 1 ? u"*.*" : u"*.ncm");
        EXPECT_TRUE(IsWindow(browse));
      }
      boxes = PlatUserMessageBoxCount();
      for (const std::u16string& refused : {other, cut}) {
        EXPECT_TRUE(ui_.Type(browse, kFileName, refused));
        EXPECT_TRUE(ui_.Click(browse, IDOK));
      }
      EXPECT_EQ(PlatUserMessageBoxCount(), boxes + 2) << "two refusals";
      EXPECT_TRUE(ui_.Type(browse, kFileName, good));
      EXPECT_TRUE(ui_.Click(browse, IDOK));
    });
    EXPECT_TRUE(ui_.Click(add, 2826));
    EXPECT_EQ(Text(ItemId::wdmColorProfilePath), good);
    EXPECT_EQ(ColorPageJudgeHook(ctx_, ItemId::wdmJudgeHookUcf22), 1) << "the edit names a printer profile";
    EXPECT_TRUE(ui_.Click(add, IDOK));
  });
  ASSERT_TRUE(ui_.Click(matching, kAddProfile));
  EXPECT_EQ(ui_.PendingModalScripts(), 0u);
  PlatMessageBoxRecord box{};
  ASSERT_TRUE(PlatUserMessageBoxAt(boxes, &box));
  WCHAR warning[256] = {};
  ResLoadString(ctx_, 10077, warning, 256, 1);
  EXPECT_EQ(std::u16string(box.text), std::u16string(warning));
  ASSERT_EQ(ColorPageGetProfileCount(ctx_), 1);
  WCHAR name[kColorProfileNameChars], path[kColorProfilePathChars];
  ColorPageReadProfileEntry(ctx_, 0, name, path);
  EXPECT_EQ(std::u16string(name), u"Office");
  EXPECT_EQ(std::u16string(path), good);
  DestroyWindow(matching);
}

// The colour-matching dialog's profile combo lists the model's modes and
// then the printer's profiles by name, the built-in entries first; picking
// a profile selects its entry in item 133 and loads it into the name and
// path items; deleting it shrinks the combo and falls back to its first
// row; the choice is read back when the dialog opens again.
TEST_F(StampColorPagesTest, ProfileComboListsAndPicks) {
  const WCHAR* lang = IniGetLanguageCode(ctx_);
  const WCHAR* ini = PathGetPrinterIni(ctx_);
  IniWriteString(lang, u"CmmDefault", u"4", ini);
  IniWriteString(lang, u"CmmCount", u"6", ini);
  const char16_t* names[] = {u"Standard", u"Photo", u"Vivid", u"Text", u"Office", u"Posters"};
  for (int n = 0; n < 6; ++n) ASSERT_EQ(ColorPageWriteProfileEntry(ctx_, n, names[n], u"C:\\p.ncm"), 1);
  ItemSetById(ctx_, ItemId::zdmAdjustMode, 0);
  HWND matching = Open(kMatchingPage);
  ASSERT_NE(matching, nullptr);
  HWND combo = GetDlgItem(matching, kProfileCombo);
  ASSERT_NE(combo, nullptr);
  std::vector<std::u16string> rows;
  for (LRESULT r = 0; r < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++r) rows.push_back(ComboText(combo, r));
  ASSERT_EQ(rows.size(), 10u) << "four modes, four built-in entries and two of the user's";
  for (int n = 0; n < 6; ++n) EXPECT_EQ(rows[4 + n], names[n]);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 9, 0), 570);

  ASSERT_TRUE(ui_.SelectData(matching, kProfileCombo, 569));
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmColorMatchingMode), 204u);
  EXPECT_EQ(ColorPageSelectedProfile(ctx_), 4);
  EXPECT_EQ(Text(ItemId::wdmColorProfileName), u"Office");
  EXPECT_EQ(ColorPageJudgeHook(ctx_, ItemId::wdmJudgeHookUcf20), 0) << "a user's entry may be deleted";
  DestroyWindow(matching);

  // Opened again: the choice is shown; the last entry picked and deleted.
  matching = Open(kMatchingPage);
  ASSERT_NE(matching, nullptr);
  combo = GetDlgItem(matching, kProfileCombo);
  EXPECT_EQ(ComboText(combo, SendMessageW(combo, CB_GETCURSEL, 0, 0)), u"Office");
  ASSERT_TRUE(ui_.SelectData(matching, kProfileCombo, 570));
  ASSERT_TRUE(ui_.Click(matching, kDeleteProfile));
  EXPECT_EQ(ColorPageGetProfileCount(ctx_), 5);
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 9);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0) << "the first row stands in";
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdmColorMatchingMode), 3352);
  DestroyWindow(matching);
}

// The stamp combo lists every stored stamp ("read error" for a kind the
// list does not know) with the current one selected, and opening the page
// leaves the settings byte for byte as they were; picking a stamp loads it.
TEST_F(StampColorPagesTest, StampComboListsAndPicks) {
  MakeStamps(7, 3);
  ASSERT_EQ(ListLoadStamp(ctx_, 2), 1);
  ItemSetById(ctx_, ItemId::zdmFuncSelectWaterMark, 1);
  ItemSetById(ctx_, ItemId::dmCopies, 7);
  // Opening a page marks the interface as started; that aside, opening the
  // page (which loads every stamp to list it) changes nothing.
  ItemSetById(ctx_, ItemId::wdmUIStart, 1);
  const std::vector<BYTE> before = Settings();
  HWND layout = Open(kLayoutPage);
  ASSERT_NE(layout, nullptr);
  const std::vector<BYTE> after = Settings();
  for (size_t i = 0; i < before.size(); ++i) ASSERT_EQ(after[i], before[i]) << "byte " << i;
  const std::vector<std::u16string> rows = Rows(layout);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0], u"S0");
  EXPECT_EQ(rows[3], u"read error");
  EXPECT_EQ(rows[6], u"S6");
  EXPECT_EQ(Selected(layout), u"S2");

  ASSERT_TRUE(ui_.Select(layout, kStampCombo, u"S5"));
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmWmID), 5u);
  EXPECT_EQ(Text(ItemId::wdmWmCharName), u"S5");
  EXPECT_EQ(Text(ItemId::wdmWmChar), u"T5");
  EXPECT_EQ(ItemGetById(ctx_, ItemId::dmCopies), 7u) << "the rest of the settings stay";
  DestroyWindow(layout);
}

// Editing the picked text stamp opens the text stamp dialog on it, titled
// for editing; OK keeps the edit in the stamp's place and renames its row,
// Cancel keeps the stamp as it was.
TEST_F(StampColorPagesTest, EditedStampKeepsItsPlace) {
  MakeStamps(6);
  ASSERT_EQ(ListLoadStamp(ctx_, 0), 1);
  HWND layout = Open(kLayoutPage);
  ASSERT_NE(layout, nullptr);
  ASSERT_TRUE(ui_.Select(layout, kStampCombo, u"S4"));
  ui_.OnModal([&](HWND dialog) {
    WCHAR title[128] = {};
    GetWindowTextW(dialog, title, 128);
    EXPECT_EQ(std::u16string(title), String(4237));
    WCHAR text[64] = {};
    GetDlgItemTextW(dialog, 2312, text, 64);
    EXPECT_EQ(std::u16string(text), u"T4") << "the picked stamp";
    EXPECT_TRUE(ui_.Type(dialog, 2310, u"Renamed"));
    EXPECT_TRUE(ui_.Type(dialog, 2312, u"NEW"));
    EXPECT_TRUE(ui_.Click(dialog, IDOK));
  });
  ASSERT_TRUE(ui_.Click(layout, kEditStamp));
  EXPECT_EQ(ui_.PendingModalScripts(), 0u);
  EXPECT_EQ(ListGetStampCount(ctx_), 6);
  EXPECT_EQ(Rows(layout), (std::vector<std::u16string>{u"S0", u"S1", u"S2", u"S3", u"Renamed", u"S5"}));
  EXPECT_EQ(Selected(layout), u"Renamed");

  ui_.OnModal([&](HWND dialog) {
    EXPECT_TRUE(ui_.Type(dialog, 2312, u"NOT KEPT"));
    EXPECT_TRUE(ui_.Click(dialog, IDCANCEL));
  });
  ASSERT_TRUE(ui_.Click(layout, kEditStamp));
  DestroyWindow(layout);
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmWmChar), u"");
  ASSERT_EQ(ListLoadStamp(ctx_, 4), 1);
  EXPECT_EQ(Text(ItemId::wdmWmCharName), u"Renamed");
  EXPECT_EQ(Text(ItemId::wdmWmChar), u"NEW");
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmWmKind), 1u);
}

// A built-in stamp (0-4) is never deleted: its delete button is grey, and
// a click that reaches it anyway is refused with its warning. A stamp of
// the user's is deleted once confirmed (not on Cancel); deleting the last
// one selects stamp 0 and switches the stamp function off.
TEST_F(StampColorPagesTest, DeleteRefusedForBuiltInStamps) {
  MakeStamps(7);
  ASSERT_EQ(ListLoadStamp(ctx_, 2), 1);
  HWND layout = Open(kLayoutPage);
  ASSERT_NE(layout, nullptr);
  HWND button = GetDlgItem(layout, kDeleteStamp);
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(IsWindowEnabled(button)) << "a built-in stamp is selected";
  const UINT boxes = PlatUserMessageBoxCount();
  SendMessageW(layout, WM_COMMAND, MAKEWPARAM(kDeleteStamp, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  ASSERT_EQ(PlatUserMessageBoxCount(), boxes + 1);
  PlatMessageBoxRecord box{};
  ASSERT_TRUE(PlatUserMessageBoxAt(boxes, &box));
  EXPECT_EQ(std::u16string(box.text), String(10041));
  EXPECT_EQ(ListGetStampCount(ctx_), 7);

  ASSERT_TRUE(ui_.Select(layout, kStampCombo, u"S6"));
  ASSERT_TRUE(ui_.Click(layout, 2088));
  ASSERT_EQ(ItemGetById(ctx_, ItemId::zdmFuncSelectWaterMark), 1u);
  EXPECT_TRUE(IsWindowEnabled(button));
  // The layout page shows the overlay button: the question names overlays.
  ASSERT_TRUE(IsWindowVisible(GetDlgItem(layout, kNewOverlay)));
  ui_.ExpectMessageBox(String(10029), IDCANCEL);
  ASSERT_TRUE(ui_.Click(layout, kDeleteStamp));
  EXPECT_EQ(ListGetStampCount(ctx_), 7) << "not confirmed";
  ui_.ExpectMessageBox(String(10029), IDOK);
  ASSERT_TRUE(ui_.Click(layout, kDeleteStamp));
  EXPECT_EQ(ui_.PendingBoxes(), 0u);
  EXPECT_EQ(ListGetStampCount(ctx_), 6);
  EXPECT_EQ(Rows(layout).size(), 6u);
  EXPECT_EQ(Selected(layout), u"S0");
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmWmID), 0u);
  EXPECT_EQ(Text(ItemId::wdmWmCharName), u"S0");
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmFuncSelectWaterMark), 0u);
  EXPECT_EQ(SendMessageW(GetDlgItem(layout, 2088), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  DestroyWindow(layout);
}

// A new picture stamp: the dialog starts empty; OK with a file that is not
// a picture is refused with its warning and the dialog stays; the file
// chosen through the browse (the picture dialog) is taken, and OK keeps a
// picture stamp with its name, file and scale as the list's next stamp,
// listed and selected. Editing it opens the same dialog, titled so.
TEST_F(StampColorPagesTest, NewPictureStampThroughTheBrowse) {
  MakeStamps(5);
  const std::u16string good = Fixture("stamps/logo_8x4.bmp");
  const std::u16string core = Fixture("stamps/logo_core_header.bmp");
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmWmImageName), u"left over");
  HWND layout = Open(kLayoutPage);
  ASSERT_NE(layout, nullptr);
  ui_.OnModal([&](HWND dialog) {
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, 2339), WM_GETTEXTLENGTH, 0, 0), 0) << "a new stamp starts empty";
    WCHAR scale[8] = {};
    GetWindowTextW(GetDlgItem(dialog, 2344), scale, 8);
    EXPECT_EQ(std::u16string(scale), u"100") << "a new picture stamp starts at its own size";
    EXPECT_TRUE(ui_.Type(dialog, 2339, u"Logo"));
    EXPECT_TRUE(ui_.Type(dialog, 2341, core));
    EXPECT_TRUE(ui_.Type(dialog, 2344, u"500"));
    ui_.ExpectMessageBox(String(10043), IDOK);
    EXPECT_TRUE(ui_.Click(dialog, IDOK));
    EXPECT_EQ(ui_.PendingBoxes(), 0u);
    ASSERT_TRUE(IsWindow(dialog)) << "a file that is no picture keeps the dialog open";
    ui_.OnModal([&](HWND browse) {
      EXPECT_TRUE(ui_.Type(browse, kFileName, good));
      EXPECT_TRUE(ui_.Click(browse, IDOK));
    });
    EXPECT_TRUE(ui_.Click(dialog, 2342));
    EXPECT_EQ(Text(ItemId::wdmWmImage), good);
    EXPECT_TRUE(ui_.Click(dialog, IDOK));
  });
  ASSERT_TRUE(ui_.Click(layout, kNewPictureStamp));
  EXPECT_EQ(ui_.PendingModalScripts(), 0u);
  ASSERT_EQ(ListGetStampCount(ctx_), 6);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmWmID), 5u);
  EXPECT_EQ(Rows(layout).back(), u"Logo");
  EXPECT_EQ(Selected(layout), u"Logo");
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmWmImage), u"");
  ASSERT_EQ(ListLoadStamp(ctx_, 5), 1);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmWmKind), 2u);
  EXPECT_EQ(Text(ItemId::wdmWmImageName), u"Logo");
  EXPECT_EQ(Text(ItemId::wdmWmImage), good);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::wdmWmFontScale), 500u);

  std::u16string title;
  ui_.OnModal([&](HWND dialog) {
    WCHAR text[128] = {};
    GetWindowTextW(dialog, text, 128);
    title = text;
    EXPECT_TRUE(ui_.Click(dialog, IDCANCEL));
  });
  ASSERT_TRUE(ui_.Click(layout, kEditStamp));
  EXPECT_EQ(title, String(4238));
  DestroyWindow(layout);
}

// A new overlay: OK refuses a file without the overlay files' extension
// and takes an existing form file, keeping an overlay (kind 3) with its
// name; the reload button then puts back the stored
// stamp over a change made since.
TEST_F(StampColorPagesTest, NewOverlayIsKeptAndReloaded) {
  MakeStamps(5);
  CreateDirectoryW(u"C:\\forms", nullptr);
  ASSERT_TRUE(imgtest::WriteWin(u"C:\\forms\\letter.zpo", "form"));
  ASSERT_TRUE(imgtest::WriteWin(u"C:\\forms\\letter.txt", "form"));
  HWND layout = Open(kLayoutPage);
  ASSERT_NE(layout, nullptr);
  ui_.OnModal([&](HWND dialog) {
    EXPECT_TRUE(ui_.Type(dialog, 2584, u"Letter"));
    EXPECT_TRUE(ui_.Type(dialog, 2586, u"C:\\forms\\letter.txt"));
    ui_.ExpectMessageBox(String(10043), IDOK);
    EXPECT_TRUE(ui_.Click(dialog, IDOK));
    ASSERT_TRUE(IsWindow(dialog)) << "a file of another kind keeps the dialog open";
    EXPECT_TRUE(ui_.Type(dialog, 2586, u"C:\\forms\\letter.zpo"));
    EXPECT_TRUE(ui_.Click(dialog, IDOK));
  });
  ASSERT_TRUE(ui_.Click(layout, kNewOverlay));
  EXPECT_EQ(ui_.PendingModalScripts(), 0u);
  ASSERT_EQ(ListGetStampCount(ctx_), 6);
  EXPECT_EQ(Selected(layout), u"Letter");
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmWmKind), 3u);

  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmWmImageName), u"changed");
  ASSERT_TRUE(ui_.Click(layout, kReloadStamp));
  EXPECT_EQ(Text(ItemId::wdmWmImageName), u"Letter");
  EXPECT_EQ(Text(ItemId::wdmWmImage), u"C:\\forms\\letter.zpo");
  DestroyWindow(layout);
}

// The stamp list is the owner-drawn combo: each row is drawn by its class,
// the stamp's name in the row.
TEST_F(StampColorPagesTest, StampRowsAreDrawnByTheOwnerDrawnCombo) {
  MakeStamps(6);
  HWND layout = Open(kLayoutPage);
  ASSERT_NE(layout, nullptr);
  PageRecord* page = CtxFindPageById(ctx_, kLayoutPage);
  ControlRecord* combo = CtxFindControlById(ctx_, page, kStampCombo);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->classId, 48);
  EXPECT_NE(GetWindowLongW(combo->window, GWL_STYLE) & CBS_OWNERDRAWFIXED, 0);
  HDC screen = GetDC(combo->window);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 120, 16);
  HGDIOBJ old = SelectObject(dc, bitmap);
  DRAWITEMSTRUCT d{};
  d.CtlType = ODT_COMBOBOX;
  d.CtlID = kStampCombo;
  d.itemID = 5;
  d.itemAction = ODA_DRAWENTIRE;
  d.hwndItem = combo->window;
  d.hDC = dc;
  d.rcItem = RECT{0, 0, 120, 16};
  d.itemData = 5;
  EXPECT_EQ(CtlMessage(ctx_, page, combo, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&d)), 1);
  int inked = 0;
  const COLORREF background = GetSysColor(COLOR_WINDOW);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 120; ++x) inked += GetPixel(dc, x, y) != background ? 1 : 0;
  EXPECT_GT(inked, 0) << "the row's name is drawn";
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(combo->window, screen);
  DestroyWindow(layout);
}

// The header and footer dialog and the copy-guard dialog list the
// machine's families in their font combos, showing their face setting;
// the default button puts the default face back (the first family when
// the machine lacks it), in the combo and the face setting.
TEST_F(StampColorPagesTest, FontCombosOfTheHeaderAndCopyGuardDialogs) {
  struct Case {
    WORD page, combo, button, faceItem;
  } cases[] = {{1024, 2647, 2357, ItemId::zdmHFFontName}, {4017, 2948, 2973, ItemId::zdmCopyProtectFontName}};
  WCHAR fallback[64] = {};
  CtxGetDefaultFontName(ctx_, fallback, 64);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    HWND probe = Open(c.page);
    ASSERT_NE(probe, nullptr);
    HWND combo = GetDlgItem(probe, c.combo);
    ASSERT_NE(combo, nullptr);
    const LRESULT rows = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    ASSERT_GT(rows, 0);
    const std::u16string last = ComboText(combo, rows - 1);
    DestroyWindow(probe);

    ItemSetString(ctx_, ItemFindById(ctx_, c.faceItem), last.c_str());
    HWND dialog = Open(c.page);
    combo = GetDlgItem(dialog, c.combo);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), rows - 1) << "the face setting's family";
    ASSERT_TRUE(ui_.Click(dialog, c.button));
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    const LRESULT want = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(fallback));
    EXPECT_EQ(at, want >= 0 ? want : 0);
    EXPECT_EQ(Text(c.faceItem), ComboText(combo, at));
    DestroyWindow(dialog);
  }
}

// Ticking the stamp function prints the stamp the list shows: it is loaded
// (over what was changed of it since) before the function goes on.
TEST_F(StampColorPagesTest, TickingTheStampFunctionLoadsTheListedStamp) {
  MakeStamps(6);
  HWND layout = Open(kLayoutPage);
  ASSERT_NE(layout, nullptr);
  ASSERT_TRUE(ui_.Select(layout, kStampCombo, u"S5"));
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmWmChar), u"changed");
  ASSERT_TRUE(ui_.Click(layout, 2088));
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmFuncSelectWaterMark), 1u);
  EXPECT_EQ(Text(ItemId::wdmWmChar), u"T5");
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmWmChar), u"changed again");
  ASSERT_TRUE(ui_.Click(layout, 2088));
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmFuncSelectWaterMark), 0u);
  EXPECT_EQ(Text(ItemId::wdmWmChar), u"changed again") << "switching off loads nothing";
  DestroyWindow(layout);
}

// Each stamp dialog's default button puts the look of the stamp that its
// dialog shows back to the model's defaults, and a new stamp starts from
// them rather than from the look of the stamp shown before: the look is
// changed on the layout page, the new-stamp button opens the dialog on the
// defaults; changed again in the dialog, the default button resets it.
TEST_F(StampColorPagesTest, DefaultButtonsResetTheStampsLook) {
  struct Case {
    WORD newButton;
    WORD defaultButton;
    std::vector<std::pair<WORD, DWORD>> changed;  // item, a value other than its default
  };
  const Case cases[] = {
      {kNewTextStamp, 2330,
       {{ItemId::wdmWmAngle, 45}, {ItemId::wdmWmDensity, 30}, {ItemId::wdmWmOpaque, 1}, {ItemId::wdmWmStartPage, 3},
        {ItemId::wdmWmEndPage, 4}, {ItemId::wdmWmFontPoint, 72}, {ItemId::wdmWmColorR, 200}}},
      {kNewPictureStamp, 2347,
       {{ItemId::wdmWmFontScale, 250}, {ItemId::wdmWmOpaque, 1}, {ItemId::wdmWmStartPage, 3},
        {ItemId::wdmWmEndPage, 4}}},
      {kNewOverlay, 2581, {{ItemId::wdmWmStartPage, 3}, {ItemId::wdmWmEndPage, 4}}},
  };
  MakeStamps(5);
  HWND layout = Open(kLayoutPage);
  ASSERT_NE(layout, nullptr);
  // The fresh settings hold the defaults.
  std::map<WORD, DWORD> defaults;
  for (const Case& c : cases)
    for (const auto& [item, value] : c.changed) {
      defaults[item] = ItemGetById(ctx_, item);
      ASSERT_NE(defaults[item], value) << item;
    }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defaultButton);
    auto change = [&] {
      for (const auto& [item, value] : c.changed) ItemSetById(ctx_, item, value);
    };
    auto expectDefaults = [&](const char* when) {
      for (const auto& [item, value] : c.changed)
        EXPECT_EQ(ItemGetById(ctx_, item), defaults[item]) << when << ", item " << item;
    };
    change();
    bool opened = false;
    ui_.OnModal([&](HWND dialog) {
      opened = true;
      expectDefaults("a new stamp");
      change();
      EXPECT_TRUE(ui_.Click(dialog, c.defaultButton));
      expectDefaults("the default button");
      EXPECT_TRUE(ui_.Click(dialog, IDCANCEL));
    });
    ASSERT_TRUE(ui_.Click(layout, c.newButton));
    EXPECT_TRUE(opened);
    EXPECT_EQ(ListGetStampCount(ctx_), 5) << "a cancelled dialog keeps no stamp";
  }
  DestroyWindow(layout);
}

// The density dialog's picture shows text, line art and the image side by
// side, each lightened by the toner saving level of its own kind: a level
// that saves more for one kind lightens that kind's third of the picture
// and leaves the other two as they were.
TEST_F(StampColorPagesTest, TheDensityPictureShowsEachObjectAtItsOwnLevel) {
  constexpr WORD kDensityPage = 4024, kPicture = 3039;
  const WORD levels[] = {ItemId::zdmTonerSaveDensityText, ItemId::zdmTonerSaveDensityLine,
                         ItemId::zdmTonerSaveDensityImage};
  HWND dialog = Open(kDensityPage);
  ASSERT_NE(dialog, nullptr);
  HWND picture = GetDlgItem(dialog, kPicture);
  ASSERT_NE(picture, nullptr);
  // The brightness of each third of the picture as the screen shows it.
  auto thirds = [&]() {
    EXPECT_TRUE(PlatUserPaintPicture(GetAncestor(dialog, GA_ROOT), nullptr, nullptr, nullptr));
    RECT rc{};
    GetClientRect(picture, &rc);
    HDC dc = GetDC(picture);
    std::vector<long> sum(3, 0);
    for (int y = 0; y < rc.bottom; ++y) {
      for (int x = 0; x < rc.right; ++x) {
        const COLORREF px = GetPixel(dc, x, y);
        sum[static_cast<size_t>(std::min(2L, x * 3L / rc.right))] += GetRValue(px) + GetGValue(px) + GetBValue(px);
      }
    }
    ReleaseDC(picture, dc);
    return sum;
  };
  for (WORD item : levels) ItemSetShownById(ctx_, item, 2);
  const std::vector<long> plain = thirds();
  for (size_t k = 0; k < std::size(levels); ++k) {
    SCOPED_TRACE(k);
    for (WORD item : levels) ItemSetShownById(ctx_, item, 2);
    ItemSetShownById(ctx_, levels[k], 0);
    const std::vector<long> saved = thirds();
    for (size_t j = 0; j < std::size(levels); ++j) {
      if (j == k) {
        EXPECT_GT(saved[j], plain[j]) << "the object of the level is not lightened";
      } else {
        EXPECT_EQ(saved[j], plain[j]) << "object " << j << " follows another object's level";
      }
    }
  }
  DestroyWindow(dialog);
}
