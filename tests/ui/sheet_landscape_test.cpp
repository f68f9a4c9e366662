// A landscape document on the document sheet: the binding list offers the
// landscape bindings only, and a binding and N-up layout chosen there
// survive OK and reopening, as the portrait ones do. The copies edit of the
// paper tab keeps its count the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/sheet_user.h"

namespace {

constexpr WORD kPaperPage = 1002;
constexpr WORD kLayoutPage = 1003;
constexpr WORD kFinishingPage = 1004;
constexpr WORD kLandscapeRadio = 2027;  // the landscape value's shown id
constexpr WORD kCopiesEdit = 2018;
constexpr WORD kNupCheck = 2201;
constexpr WORD kNupCombo = 2202;
constexpr WORD kDuplexCheck = 2301;
constexpr WORD kBindingCombo = 2302;
// Shown ids of the binding and N-up values: short edge in portrait and as
// its landscape twin, long edge in landscape, and four pages in landscape.
constexpr LPARAM kShortEdge = 3221, kShortEdgeLandscape = 3231;
constexpr LPARAM kLongEdgeLandscape = 3229;
constexpr LPARAM kFourPagesLandscape = 3181;
constexpr LPARAM kTwoPagesLandscape = 3178;
// The layout page's picture list of the N-up types: its rows are the
// pictures of the layouts, two pages a side by a picture of each
// orientation.
constexpr WORD kNupPictures = 2085;
constexpr LPARAM kOnePagePicture = 6532, kTwoPagesPicture = 6533, kTwoPagesLandscapePicture = 6534,
                 kFourPagesPicture = 6535;

class SheetLandscapeTest : public SheetUserTest {
 protected:
  SheetLandscapeTest() : SheetUserTest(u"Landscape Printer") {}

  // Selects the tab that shows the page; its window, or null.
  HWND Tab(HWND sheet, WORD pageId) { return SelectPageTab(ui_, sheet, pageId); }
  static std::vector<LPARAM> Entries(HWND combo) {
    std::vector<LPARAM> data;
    const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) data.push_back(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    return data;
  }
  static LPARAM Selected(HWND combo) {
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    return at < 0 ? -1 : SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
  }
  static std::vector<LPARAM> Rows(HWND list) {
    std::vector<LPARAM> data;
    const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) data.push_back(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    return data;
  }
  static LPARAM Chosen(HWND list) {
    const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
    return at < 0 ? -1 : SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0);
  }
  static bool Has(const std::vector<LPARAM>& rows, LPARAM v) {
    return std::find(rows.begin(), rows.end(), v) != rows.end();
  }
  static bool Checked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }
};

TEST_F(SheetLandscapeTest, ALandscapeBindingAndLayoutSurviveOkAndReopening) {
  std::vector<BYTE> devmode;
  Open(1, [&](HWND sheet) {
    HWND paper = Tab(sheet, kPaperPage);
    ASSERT_NE(paper, nullptr);
    ASSERT_TRUE(ui_.Click(paper, kLandscapeRadio));
    ASSERT_TRUE(ui_.Type(paper, kCopiesEdit, u"3"));
    ui_.Key(VK_TAB);
    HWND finishing = Tab(sheet, kFinishingPage);
    ASSERT_NE(finishing, nullptr);
    if (!Checked(ui_.Find(finishing, kDuplexCheck))) ASSERT_TRUE(ui_.Click(finishing, kDuplexCheck));
    // Only the landscape bindings are offered.
    const std::vector<LPARAM> bindings = Entries(ui_.Find(finishing, kBindingCombo));
    EXPECT_EQ(bindings.size(), 4u);
    for (LPARAM b : bindings) EXPECT_GE(b, kLongEdgeLandscape) << b;
    EXPECT_EQ(Selected(ui_.Find(finishing, kBindingCombo)), kLongEdgeLandscape);
    ASSERT_TRUE(ui_.SelectData(finishing, kBindingCombo, kShortEdgeLandscape));
    HWND layout = Tab(sheet, kLayoutPage);
    ASSERT_NE(layout, nullptr);
    if (!Checked(ui_.Find(layout, kNupCheck))) ASSERT_TRUE(ui_.Click(layout, kNupCheck));
    ASSERT_TRUE(ui_.SelectData(layout, kNupCombo, kFourPagesLandscape));
    ASSERT_TRUE(ui_.Click(sheet, IDOK));
  }, &devmode);
  ASSERT_FALSE(devmode.empty());
  EXPECT_EQ(Dm(devmode)->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(Dm(devmode)->dmCopies, 3);
  // Each reopening starts from the devmode that OK gave back (a cancelled
  // sheet gives none back).
  std::vector<BYTE> again = devmode;
  Open(1, [&](HWND sheet) {
    HWND paper = Tab(sheet, kPaperPage);
    ASSERT_NE(paper, nullptr);
    WCHAR copies[16] = {};
    GetWindowTextW(ui_.Find(paper, kCopiesEdit), copies, 16);
    EXPECT_EQ(std::u16string(copies), u"3");
    HWND finishing = Tab(sheet, kFinishingPage);
    ASSERT_NE(finishing, nullptr);
    EXPECT_TRUE(Checked(ui_.Find(finishing, kDuplexCheck)));
    EXPECT_EQ(Selected(ui_.Find(finishing, kBindingCombo)), kShortEdgeLandscape);
    HWND layout = Tab(sheet, kLayoutPage);
    ASSERT_NE(layout, nullptr);
    EXPECT_TRUE(Checked(ui_.Find(layout, kNupCheck)));
    EXPECT_EQ(Selected(ui_.Find(layout, kNupCombo)), kFourPagesLandscape);
    ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
  }, &again);
  again = devmode;
  // Back in portrait (N-up off first: the model cautions a change of
  // orientation while N-up turns the sheet) the same binding shows by its
  // portrait name.
  Open(1, [&](HWND sheet) {
    HWND layout = Tab(sheet, kLayoutPage);
    ASSERT_NE(layout, nullptr);
    ASSERT_TRUE(ui_.Click(layout, kNupCheck));
    HWND paper = Tab(sheet, kPaperPage);
    ASSERT_NE(paper, nullptr);
    ASSERT_TRUE(ui_.Click(paper, kLandscapeRadio - 1));
    HWND finishing = Tab(sheet, kFinishingPage);
    ASSERT_NE(finishing, nullptr);
    EXPECT_EQ(Selected(ui_.Find(finishing, kBindingCombo)), kShortEdge);
    for (LPARAM b : Entries(ui_.Find(finishing, kBindingCombo))) EXPECT_LT(b, kLongEdgeLandscape) << b;
    ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
  }, &again);
}

// The picture list and the N-up combo show one setting: a picture chosen
// is the combo's value and the other way round, each orientation offers
// its own two-pages picture, and the choice survives OK and reopening.
TEST_F(SheetLandscapeTest, TheLayoutPicturesFollowTheOrientationAndTheNupCombo) {
  std::vector<BYTE> devmode;
  Open(1, [&](HWND sheet) {
    HWND layout = Tab(sheet, kLayoutPage);
    ASSERT_NE(layout, nullptr);
    HWND pictures = ui_.Find(layout, kNupPictures);
    ASSERT_NE(pictures, nullptr);
    std::vector<LPARAM> rows = Rows(pictures);
    EXPECT_TRUE(Has(rows, kTwoPagesPicture));
    EXPECT_FALSE(Has(rows, kTwoPagesLandscapePicture)) << "a landscape picture offered in portrait";
    EXPECT_EQ(Chosen(pictures), kOnePagePicture);
    HWND paper = Tab(sheet, kPaperPage);
    ASSERT_NE(paper, nullptr);
    ASSERT_TRUE(ui_.Click(paper, kLandscapeRadio));
    layout = Tab(sheet, kLayoutPage);
    pictures = ui_.Find(layout, kNupPictures);
    rows = Rows(pictures);
    EXPECT_TRUE(Has(rows, kTwoPagesLandscapePicture));
    EXPECT_FALSE(Has(rows, kTwoPagesPicture)) << "a portrait picture offered in landscape";
    if (!Checked(ui_.Find(layout, kNupCheck))) ASSERT_TRUE(ui_.Click(layout, kNupCheck));
    ASSERT_TRUE(ui_.SelectData(layout, kNupPictures, kTwoPagesLandscapePicture));
    EXPECT_EQ(Selected(ui_.Find(layout, kNupCombo)), kTwoPagesLandscape);
    ASSERT_TRUE(ui_.SelectData(layout, kNupCombo, kFourPagesLandscape));
    EXPECT_EQ(Chosen(pictures), kFourPagesPicture);
    ASSERT_TRUE(ui_.Click(sheet, IDOK));
  }, &devmode);
  ASSERT_FALSE(devmode.empty());
  std::vector<BYTE> again = devmode;
  Open(1, [&](HWND sheet) {
    HWND layout = Tab(sheet, kLayoutPage);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(Chosen(ui_.Find(layout, kNupPictures)), kFourPagesPicture);
    EXPECT_EQ(Selected(ui_.Find(layout, kNupCombo)), kFourPagesLandscape);
    ASSERT_TRUE(ui_.Click(sheet, IDCANCEL));
  }, &again);
}

}  // namespace
