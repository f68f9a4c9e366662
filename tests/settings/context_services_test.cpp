// Item predicates, control state, user paper and the small context
// services. (Display texts and the judges on the model: tests/rules.)
#include <cstring>

#include "support/context_fixture.h"
#include "settings/item_ids.h"
#include "settings/context_services.h"
#include "settings/geo.h"
#include "settings/item_predicates.h"
#include "settings/snapshots.h"
#include "settings/ui_services.h"
#include "settings/item_values.h"

namespace {

// Sets item values on a context, calls a small service and compares its answer with the value
// those items should produce. Most tests share the fixture's context, so later checks in a test
// build on items set earlier in it. This variable steers the stub module below: zero or more makes
// it answer a control-enable event with that state, a negative value makes it decline. The control
// test installs the stub in the module table before creating its own context.
LONG g_handledState = -1;
LONG GreyingModule(DriverContext*, LONG event, void* args, void*) {
  if (event != kModEvControlEnable || g_handledState < 0) return 0;
  auto* a = static_cast<ModEvControlEnableArgs*>(args);
  // The answer goes back through the event arguments: handled tells the caller to take state as
  // final, so a setting of 2 comes out as state 2.
  a->handled = 1;
  a->state = g_handledState;
  return 1;
}
const FeatureModule kGreying[1] = {{0, nullptr, nullptr, nullptr, GreyingModule}};

}  // namespace

using ServicesTest = EngineTest;

TEST(ItemPredicates, AuthenticationCharacters) {
  // The rows pin the differences between kinds: quote and colon are refused for kind 1 and
  // accepted for kind 2, backspace (8) passes although it is a control character, and an unknown
  // kind 3 refuses even a letter.
  struct Case {
    WCHAR c;
    int kind;
    int ok;
  } cases[] = {{8, 1, 1},     {u'a', 1, 1},  {u'"', 1, 0},  {u':', 1, 0},  {u':', 2, 1},
               {u'"', 2, 1},  {0x1F, 1, 0},  {0x7F, 2, 0},  {0xE9, 1, 0},  {u'a', 3, 0}};
  for (const Case& c : cases) EXPECT_EQ(ItemIsValidAuthChar(c.c, c.kind), c.ok) << int(c.c) << " " << c.kind;
}

TEST_F(ServicesTest, AuthFieldsAndLocks) {
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmAuthenticationUserName), u"alice");
  // The argument is a mask of the fields asked about, and the answer holds the bits of those that
  // are filled: 1 user name, 2 password, 4 network key.
  EXPECT_EQ(ItemAuthFieldsFilled(ctx_, 7), 0);  // authentication off
  ItemSetById(ctx_, ItemId::zdmPrnFuncAuthenticationMode, 1);
  EXPECT_EQ(ItemAuthFieldsFilled(ctx_, 7), 1);
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmAuthenticationPassword), u"secret");
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmAuthenticationNetworkKey), u"key");
  // The key is already set, but its bit stays out until secure mode is on, so the answer is 3 and
  // not 7.
  EXPECT_EQ(ItemAuthFieldsFilled(ctx_, 7), 3);
  ItemSetById(ctx_, ItemId::zdmPrnFuncAuthenticationSecureMode, 1);
  EXPECT_EQ(ItemAuthFieldsFilled(ctx_, 7), 7);
  EXPECT_EQ(ItemAuthFieldsFilled(ctx_, 2), 2);

  EXPECT_EQ(ItemAnyLockBitSet(ctx_), 0);
  ItemSetById(ctx_, ItemId::zdmLock001InfoBitColor, 1);
  EXPECT_EQ(ItemIsColorLocked(ctx_), 1);
  EXPECT_EQ(ItemAnyLockBitSet(ctx_), 1);
  EXPECT_EQ(ItemIsTrayLocked(ctx_), 0);
  ItemSetById(ctx_, ItemId::zdmLock000InfoBitTray, 1);
  EXPECT_EQ(ItemIsTrayLocked(ctx_), 1);

  ControlRecord control{};
  control.lockItemId = 10419;
  EXPECT_EQ(ItemIsControlLocked(ctx_, &control), 0);  // no locked-information string
  control.lockInfoStringId = 500;
  EXPECT_EQ(ItemIsControlLocked(ctx_, &control), 1);
}

TEST_F(ServicesTest, DecimalCommaLanguagesAndCharset) {
  // Running from 0 to 17 covers both ends of the range 2 to 15 and two values outside each end.
  for (LONG lang = 0; lang <= 17; ++lang) {
    ItemSetById(ctx_, ItemId::zdmLanguageID, lang);
    EXPECT_EQ(ItemUseDecimalComma(ctx_), lang >= 2 && lang <= 15 ? 1 : 0) << lang;
  }
  EXPECT_EQ(ItemGetAcpCharset(), 2);  // code page 1252: ANSI
  ItemSetAuthCharsets(ctx_, 3);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmAuthUserNameCharSet), 2);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmAuthPasswordCharSet), 2);
}

TEST_F(ServicesTest, ControlStateFromModulesAndJudges) {
  ModSetTable(kGreying, 1);
  DriverContext* c = zematest::NewContext(4);
  ControlRecord control{};
  control.controlId = 2937;
  // The stored state starts at 1 while the module will answer 2, so the result shows which of the
  // two was used.
  control.state = 1 << kControlGreyedShift;
  g_handledState = 2;
  // Handled: the module's state is the answer at once, and is kept.
  EXPECT_EQ(CtxEvalControlEnable(c, nullptr, &control), 2);
  EXPECT_EQ((control.state & kControlGreyedMask) >> kControlGreyedShift, 2);
  // The module now declines, and the 2 returned next is the state the previous call wrote into the
  // control.
  g_handledState = -1;
  EXPECT_EQ(CtxEvalControlEnable(c, nullptr, &control), 2);  // no UI record: stored state
  CtxReleaseEx(c, kReleaseDestroy);

  // List texts of control 2937 follow the greyed state.
  EXPECT_EQ(CtxGetListItemTextId(&control, 13137), 7451);
  control.state = 0;
  EXPECT_EQ(CtxGetListItemTextId(&control, 13137), 7447);
  EXPECT_EQ(CtxGetListItemTextId(&control, 9), 0);
  control.controlId = 2140;
  CtxSetControlCaptionId(ctx_, &control);
  EXPECT_EQ(ctx_->work->pendingCaptionId, 13191);
  CtxClearControlCaptionId(ctx_);
  EXPECT_EQ(ctx_->work->pendingCaptionId, 0);
}

TEST_F(ServicesTest, JudgeCodesNamingChangedItems) {
  // Earlier sets leave change marks; clearing them means just the sets below can count as changes.
  for (int i = 0; i < ctx_->items->count; ++i) ctx_->items->records[i].state &= ~kItemChangeMarkMask;
  const WORD code[] = {1, 171, 2, 5, 3, 1, 3, 10, 1, 916};
  EXPECT_EQ(RuleCodeUsesChangedItem(ctx_, code), 0);
  ItemSetById(ctx_, ItemId::wdmFreeSizeWidth, 1);  // after the end operator: not looked at
  EXPECT_EQ(RuleCodeUsesChangedItem(ctx_, code), 0);
  ItemSetById(ctx_, ItemId::zdmDspUnit, 1);
  EXPECT_EQ(RuleCodeUsesChangedItem(ctx_, code), 1);
  EXPECT_EQ(RuleCodeUsesChangedItem(ctx_, nullptr), 0);
}

TEST_F(ServicesTest, UserPaperAndUnits) {
  EXPECT_EQ(GeoGetUserPaperIndex(448, ctx_), 11);
  EXPECT_EQ(GeoGetUserPaperIndex(300, ctx_), 0);
  EXPECT_EQ(GeoGetUserPaperIndex(386, ctx_), 2);
  EXPECT_EQ(GeoUserPaperIdAt(13, 12), 0);
  // The second argument bounds the index: 10 of 12 has a paper, while 10 of 10 and 13 of 12 lie
  // outside and give 0.
  EXPECT_EQ(GeoUserPaperIdAt(10, 12), 256);
  EXPECT_EQ(GeoUserPaperIdAt(10, 10), 0);
  // The factor is 2.54: 100 becomes 254, and 2540 becomes 1000 on the way back. Both divide
  // evenly, so these lines do not show the rounding.
  EXPECT_EQ(GeoInchToMmUp(100), 254u);
  EXPECT_EQ(GeoMmToInch(2540), 1000u);
  EXPECT_EQ(GeoIsFreeSizePaper(393), 1);
  EXPECT_EQ(GeoIsFreeSizePaper(394), 0);
  ItemSetById(ctx_, ItemId::dmPaperSize, 256);
  EXPECT_EQ(ItemIsCustomPaperMm(ctx_), 1);
  EXPECT_EQ(ItemIsCustomPaperInch(ctx_), 0);
  EXPECT_EQ(ItemGetCustomFunc(ctx_, ItemId::wdmPrintPostTray9Name), 0);
  // An item outside the custom functions gave 0 above; one inside them gives its stored value.
  ItemSetById(ctx_, ItemId::wdmCustomFunc0, 1);
  EXPECT_EQ(ItemGetCustomFunc(ctx_, ItemId::wdmCustomFunc0), 1);
}

TEST_F(ServicesTest, ChangeActionCodes) {
  PageRunChangeAction(ctx_, 2);
  EXPECT_EQ(CtxGetRefreshFlags(ctx_), 0x10000000u);
  PageRunChangeAction(nullptr, 2);  // nothing without a context
  WCHAR font[40];
  CtxGetDefaultFontName(ctx_, font, 40);
  EXPECT_EQ(std::u16string(font), u"Arial");
}
