// The custom-size pages (1017 and its input page 1041) bring a length that
// lies outside its range back into it when the field loses the focus;
// other pages leave such a length to their own checks.
#include <string>

#include "pages/controls/page_fixture.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_values.h"

namespace {

constexpr WORD kCustomSizePage = 1017;
constexpr WORD kWidthEdit = 3101;
constexpr WORD kLengthEdit = 3102;

class ClassEditsClampTest : public ControlPageTest {};

// A length of the custom-size page, set past either end of its range
// (in tenths of a millimetre), is clamped to that end at focus loss. The
// same control on a page of another id keeps the value; that case changes
// the id on a copy of the page's record.
TEST_F(ClassEditsClampTest, TheCustomSizePagesClampALengthAtFocusLoss) {
  PageRecord* page = Open(kCustomSizePage);
  ASSERT_NE(page, nullptr);
  ControlRecord* width = CtxFindControlById(ctx_, page, kWidthEdit);
  ASSERT_NE(width, nullptr);
  ASSERT_NE(width->item, nullptr);
  ASSERT_NE(width->window, nullptr);
  ItemSetById(ctx_, ItemId::zdmDspUnit, 0);  // millimetres
  CtlNumberOption opt{};
  ASSERT_TRUE(CtlGetNumberOption(ctx_, width, &opt));
  LONG lo = 0, hi = 0;
  ASSERT_TRUE(CtlLengthRange(ctx_, width, &opt, &lo, &hi));
  ASSERT_LT(lo, hi);
  PageRecord other = *page;
  other.pageId = 1005;
  struct Case {
    const char* what;
    PageRecord* page;
    LONG display;   // set before the focus leaves
    LONG expected;  // display value after
  } cases[] = {
      {"above the range", page, hi + 100, hi},
      {"below the range", page, lo - 10, lo},
      {"within the range", page, (lo + hi) / 2, (lo + hi) / 2},
      {"above the range on another page", &other, hi + 100, hi + 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Typed as a user would (showing the value would already keep the text
    // within the range).
    WCHAR typed[32] = {};
    CtlFormatNumber(ctx_, c.display, 10, typed, 32);
    SetWindowTextW(width->window, typed);
    CtlMessage(ctx_, c.page, width, WM_KILLFOCUS, 0, 0);
    // Dots and tenths of a millimetre do not map one to one: compare what
    // the expected length becomes once stored.
    EXPECT_EQ(CtlDotsToDisplay(ctx_, ItemGetShown(ctx_, width->item)),
              CtlDotsToDisplay(ctx_, CtlDisplayToDots(ctx_, c.expected)));
  }
}

// The model's custom width and length are lengths in dots whose range the
// data file gives in tenths of a millimetre: the field takes that range as
// millimetres (not as a dot count, which would make every real size "above
// the range"), and a size typed within it is kept as typed, in millimetres
// and in inches. An empty field (one never shown) keeps the size it had.
TEST_F(ClassEditsClampTest, ACustomSizeTypedWithinTheDataFileRangeIsKept) {
  PageRecord* page = Open(kCustomSizePage);
  ASSERT_NE(page, nullptr);
  struct Case {
    const char* what;
    WORD control;
    LONG unit;           // zdmDspUnit: 0 millimetres, 1 inches
    const char16_t* typed;
    LONG display;        // the display value the item must hold after
  } cases[] = {
      {"width 250.0 mm", kWidthEdit, 0, u"250.0", 2500},
      {"length 280.5 mm", kLengthEdit, 0, u"280.5", 2805},
      {"width 8.50 in", kWidthEdit, 1, u"8.50", 850},
      {"length 14.00 in", kLengthEdit, 1, u"14.00", 1400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ControlRecord* field = CtxFindControlById(ctx_, page, c.control);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->item, nullptr);
    ASSERT_NE(field->flags & kCtlFlagDots, 0u) << "the custom size is a length";
    ItemSetById(ctx_, ItemId::zdmDspUnit, c.unit);
    // The unit dialog's close shows the page in the new unit before the
    // user types.
    PageRefresh(ctx_, page, 1);
    CtlNumberOption opt{};
    ASSERT_TRUE(CtlGetNumberOption(ctx_, field, &opt));
    LONG lo = 0, hi = 0;
    ASSERT_TRUE(CtlLengthRange(ctx_, field, &opt, &lo, &hi));
    // At least 90 mm to 304.8 mm (the narrower of the model's two ranges):
    // taken as dot counts they would be about 19 mm to 64.5 mm.
    EXPECT_GE(opt.minimum, static_cast<LONG>(GeoMm10ToDots(900, kGeoDotsPerInch)));
    EXPECT_GE(opt.maximum, static_cast<LONG>(GeoMm10ToDots(3048, kGeoDotsPerInch)));
    EXPECT_LE(lo, c.display);
    EXPECT_GE(hi, c.display);
    // Typed into the field the user clicked into.
    SetFocus(field->window);
    SetWindowTextW(field->window, c.typed);
    CtlMessage(ctx_, page, field, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(ItemGetShown(ctx_, field->item), CtlDisplayToDots(ctx_, c.display));
    // Left empty while never shown (the edit of the other unit), the field
    // keeps that size.
    ShowWindow(field->window, SW_HIDE);
    SetWindowTextW(field->window, u"");
    CtlMessage(ctx_, page, field, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(ItemGetShown(ctx_, field->item), CtlDisplayToDots(ctx_, c.display));
    ShowWindow(field->window, SW_SHOW);
  }
}

}  // namespace
