// The fonts page and the store page of the built-in model over the
// machine's real font families: the TrueType list has a row per TrueType
// face that is not vertical, laid out face, " > ", printer font; the
// printer font list the printer's fonts; picking a printer font rewrites
// the face's row and the stored table, a face given back to the first
// printer font leaves the table; the printer font list is disabled on the
// store page and while the sheet does not edit the printer's defaults; the
// default button brings the printer data's table back.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "modules/font_module.h"
#include "pages/page_fixture.h"
#include "plat/ui_harness.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/snapshots.h"
#include "win/controls.h"
#include "win/fonts.h"
#include "win/user.h"

namespace {

constexpr int kFaces = 2385, kPrinterFonts = 2384, kDefaultButton = 2386, kFaceText = 2383;

int CollectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  if (FontPageListsFace(font->lfFaceName, type)) reinterpret_cast<std::set<std::u16string>*>(data)->insert(font->lfFaceName);
  return 1;
}

class FontPageTest : public PageTest {
 protected:
  FontPageTest() : PageTest(u"Font Page Printer") {}
  std::vector<std::u16string> Rows(HWND page, int id) {
    HWND list = GetDlgItem(page, id);
    std::vector<std::u16string> rows;
    const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      WCHAR row[256] = {};
      SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(row));
      rows.push_back(row);
    }
    return rows;
  }
  std::u16string Subst(const std::u16string& face) {
    WCHAR out[32] = {};
    CtxFindFontSubst(ctx_, face.c_str(), out, 32);
    return out;
  }
  std::u16string Face(const std::u16string& row) {
    WCHAR out[40] = {};
    FontPageRowFace(row.c_str(), out, 40);
    return out;
  }
  bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
};

}  // namespace

// Every TrueType face of the machine that is not vertical has its row, in
// the row layout, with the printer font the table gives it; the printer
// font list shows the printer's fonts, none vertical.
TEST_F(FontPageTest, ListsShowTheFacesAndThePrinterFonts) {
  std::set<std::u16string> faces;
  EnumFontFamiliesW(nullptr, nullptr, CollectFace, reinterpret_cast<LPARAM>(&faces));
  ASSERT_FALSE(faces.empty()) << "the machine has TrueType fonts";
  ItemSetById(ctx_, ItemId::zdmCallSrc, 1);
  HWND page = Open(kFontDevicePage);
  ASSERT_NE(page, nullptr);
  const std::vector<std::u16string> rows = Rows(page, kFaces);
  ASSERT_EQ(rows.size(), faces.size());
  for (const std::u16string& row : rows) {
    SCOPED_TRACE(uiharness::Utf8(row));
    ASSERT_GT(row.size(), static_cast<size_t>(kFontRowDeviceAt));
    EXPECT_NE(row[0], u'@');
    EXPECT_EQ(row.substr(31, 3), u" > ");
    EXPECT_EQ(faces.count(Face(row)), 1u);
    EXPECT_EQ(row.substr(kFontRowDeviceAt), Subst(Face(row)));
  }
  WCHAR names[64][32] = {};
  const int n = FontPageListPrinterFonts(ctx_, names, 64);
  const std::vector<std::u16string> printers = Rows(page, kPrinterFonts);
  ASSERT_EQ(static_cast<int>(printers.size()), n);
  for (int i = 0; i < n; ++i) EXPECT_EQ(printers[static_cast<size_t>(i)], std::u16string(names[i]));
  // The first face is selected and named.
  WCHAR shown[64] = {};
  GetWindowTextW(GetDlgItem(page, kFaceText), shown, 64);
  EXPECT_EQ(std::u16string(shown), Face(rows[0]));
}

// A printer font picked for the selected face rewrites its row and the
// table; the first printer font picked again takes the face out of the
// table (the default table's faces this machine lacks stay); the default
// button brings the printer data's table back.
TEST_F(FontPageTest, PickingAPrinterFontRewritesTheRowAndTheTable) {
  ItemSetById(ctx_, ItemId::zdmCallSrc, 1);
  HWND page = Open(kFontDevicePage);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(Enabled(page, kPrinterFonts));
  std::vector<std::u16string> rows = Rows(page, kFaces);
  const std::vector<std::u16string> printers = Rows(page, kPrinterFonts);
  ASSERT_GE(printers.size(), 3u);
  ASSERT_FALSE(rows.empty());
  const std::u16string face = Face(rows[0]);
  const LONG before = static_cast<LONG>(ItemGetById(ctx_, ItemId::zdmFontTableNum));
  ASSERT_NE(Subst(face), printers[2]);

  ASSERT_TRUE(ui_.Select(page, kPrinterFonts, printers[2]));
  rows = Rows(page, kFaces);
  EXPECT_EQ(rows[0].substr(kFontRowDeviceAt), printers[2]);
  EXPECT_EQ(Face(rows[0]), face);
  EXPECT_EQ(Subst(face), printers[2]);
  EXPECT_EQ(SendMessageW(GetDlgItem(page, kFaces), LB_GETCURSEL, 0, 0), 0) << "the row stays selected";
  const LONG withFace = static_cast<LONG>(ItemGetById(ctx_, ItemId::zdmFontTableNum));

  // Back to the first printer font: the face leaves the stored table.
  ASSERT_TRUE(ui_.Select(page, kPrinterFonts, printers[0]));
  EXPECT_EQ(Rows(page, kFaces)[0].substr(kFontRowDeviceAt), printers[0]);
  WCHAR first[32] = {};
  CtxGetDeviceFontName(ctx_, 0, first, 32);
  EXPECT_EQ(printers[0], std::u16string(first));
  EXPECT_EQ(static_cast<LONG>(ItemGetById(ctx_, ItemId::zdmFontTableNum)), withFace - 1);

  // The default button: the printer data's table, its rows shown again.
  ASSERT_TRUE(ui_.Click(page, kDefaultButton));
  EXPECT_EQ(static_cast<LONG>(ItemGetById(ctx_, ItemId::zdmFontTableNum)), before);
  for (const std::u16string& row : Rows(page, kFaces)) EXPECT_EQ(row.substr(kFontRowDeviceAt), Subst(Face(row)));
}

// The printer font list is disabled on the store page, and on the fonts
// page unless the sheet edits the printer's defaults.
TEST_F(FontPageTest, PrinterFontListFollowsTheEnableRule) {
  struct Case {
    WORD page;
    DWORD callSrc;
    bool enabled;
  };
  for (const Case& c : {Case{kFontDevicePage, 1, true}, Case{kFontDevicePage, 0, false},
                        Case{kFontStorePage, 1, false}}) {
    SCOPED_TRACE(testing::Message() << c.page << " " << c.callSrc);
    ItemSetById(ctx_, ItemId::zdmCallSrc, c.callSrc);
    HWND page = Open(c.page);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Enabled(page, kPrinterFonts), c.enabled);
    EXPECT_FALSE(Rows(page, kFaces).empty());
    DestroyWindow(page);
  }
}
