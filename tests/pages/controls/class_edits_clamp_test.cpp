// The custom-size pages (1017 and its input page 1041) bring a length that
// lies outside its range back into it when the field loses the focus;
// other pages leave such a length to their own checks.
#include <string>

#include "pages/controls/page_fixture.h"
#include "settings/item_ids.h"
#include "settings/item_values.h"

namespace {

constexpr WORD kCustomSizePage = 1017;
constexpr WORD kWidthEdit = 3101;

class ClassEditsClampTest : public ControlPageTest {};

// A length of the custom-size page, set past either end of its range
// (in tenths of a millimetre), is clamped to that end at focus loss. The
// same control on a page of another id keeps the value. The model's
// custom-size fields are plain numbers, not lengths in dots, so the width
// field's record is copied as a length; the case of another page changes
// the id on a copy of the page's record.
TEST_F(ClassEditsClampTest, TheCustomSizePagesClampALengthAtFocusLoss) {
  PageRecord* page = Open(kCustomSizePage);
  ASSERT_NE(page, nullptr);
  ControlRecord* field = CtxFindControlById(ctx_, page, kWidthEdit);
  ASSERT_NE(field, nullptr);
  ASSERT_NE(field->item, nullptr);
  ASSERT_NE(field->window, nullptr);
  ControlRecord length = *field;
  length.flags |= kCtlFlagDots;
  ControlRecord* width = &length;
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

}  // namespace
