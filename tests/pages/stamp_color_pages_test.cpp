// The stamp and colour-profile dialogs of the built-in model used as a user
// uses them: a new text stamp typed into the stamp dialog with a font, an
// angle and a density becomes a stored stamp of its own (none past the
// list's 32), the font combo shows the machine's families and falls back
// for a face the machine lacks; a colour profile added through the add
// dialog and its file browse, where only a printer profile is taken.
#include <gtest/gtest.h>

#include <string>

#include "modules/color_module.h"
#include "modules/stamp_module.h"
#include "pages/page_fixture.h"
#include "plat/ui_harness.h"
#include "plat/winsys.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/snapshots.h"
#include "storage/data_dirs.h"
#include "storage/user_lists.h"
#include "support/test_root.h"
#include "support/win_files.h"
#include "win/controls.h"
#include "win/files.h"

namespace {

constexpr WORD kLayoutPage = 1003;
constexpr WORD kStampPage = 1022;
constexpr WORD kNewTextStamp = 2091;
constexpr WORD kFontCombo = 2314;
constexpr WORD kMatchingPage = 4010;
constexpr WORD kAddProfile = 2638;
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
