// What the settings core asks of the data image about features and
// controls, on a context made as the libraries make it: a printer whose
// data file is the built-in model, and the libraries' own image step. The
// display texts, numeric ranges, lock, caution and disable answers and the
// refresh tests come from the model's records and rules through the
// engine's step table, not from a replaced entry.
//
// The page framework is not built, so no page table holds controls: each
// test makes the ControlRecord a page would carry (its feature key and its
// dialog control id, which for a list entry is the value id it stands for).
#include <gtest/gtest.h>

#include <string>

#include "datafile/image_cache.h"
#include "datafile/image_query.h"
#include "rules/control_rules.h"
#include "rules/datafile_steps.h"
#include "settings/context_services.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_names.h"
#include "settings/item_predicates.h"
#include "settings/snapshots.h"
#include "support/context_fixture.h"
#include "support/test_printer.h"

namespace {

class LibraryContextTest : public ModelPrinterTest {
 protected:
  LibraryContextTest() : ModelPrinterTest(u"Rules Office") {}

  // The data-file key and item of a feature of the model.
  static WORD Key(const char* feature) {
    const FeatureNameEntry* f = ItemFindFeatureName(feature);
    EXPECT_NE(f, nullptr) << feature;
    return f ? f->key : 0;
  }
  static WORD ItemOf(const char* feature) {
    const FeatureNameEntry* f = ItemFindFeatureName(feature);
    return f ? f->itemId : 0;
  }
  // The shown value id of a value name of the model.
  static WORD Value(const char* name) {
    const ValueNameEntry* v = ItemFindValueByName(name);
    EXPECT_NE(v, nullptr) << name;
    return v ? static_cast<WORD>(v->shownId) : 0;
  }
  ControlRecord Control(const char* feature, WORD controlId = 0) {
    ControlRecord c{};
    c.featureKey = Key(feature);
    c.controlId = controlId;
    return c;
  }
  void SetShown(WORD id, LONG shown) { ItemSetShownById(ctx_, id, shown); }
  // Clears every change mark (a snapshot restored), so that only what the
  // test writes afterwards counts as changed.
  void ClearChangeMarks() {
    CtxPushSnapshot(ctx_);
    CtxPopSnapshot(ctx_, 1);
  }
  std::u16string Format(WORD key, int chars = 64) {
    WCHAR out[64] = {};
    ItemFormatValue(ctx_, key, out, chars);
    return std::u16string(out);
  }
};

}  // namespace

// Each kind of record has its own text: the test build has no language
// resource library, so every string id loads empty.
TEST_F(LibraryContextTest, FormatValueByTheKindOfTheFeatureRecord) {
  // Pick list: the shown id goes through the remap table and, without a
  // text, names the id it looked for.
  SetShown(ItemId::dmOrientation, Value("ZDMORIENT_LANDSCAPE"));
  EXPECT_EQ(Format(Key("ZPD_dmOrientation")), u"13480 is not string-ID");
  SetShown(ItemId::dmOrientation, Value("ZDMORIENT_PORTRAIT"));
  EXPECT_EQ(Format(Key("ZPD_dmOrientation")), u"13479 is not string-ID");
  EXPECT_EQ(Format(Key("ZPD_dmOrientation"), 6), u"13479");  // cut to the buffer

  // Boolean: the true and false strings (empty here), never the number.
  ItemSetById(ctx_, ItemId::zdmFuncSelectDuplex, 1);
  EXPECT_EQ(Format(Key("ZPD_zdmFuncSelectDuplex")), u"");

  // String: the item's text.
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::dmDeviceName), u"Office");
  EXPECT_EQ(Format(Key("ZPD_dmDeviceName")), u"Office");

  // Numeric: a length in dots (the page framework marks such items) in the
  // display unit, with a decimal comma for the comma languages; a plain
  // number otherwise.
  const WORD shift = ItemOf("ZPD_zdmShiftMarginX");
  ItemRecord* rec = ItemFindById(ctx_, shift);
  ASSERT_NE(rec, nullptr);
  rec->runtimeFlags = kItemRtLengthInDots;
  ItemSetById(ctx_, shift, 9920);
  struct Case {
    LONG language;
    LONG unit;
    std::u16string text;
  } cases[] = {{4, 0, u"210,0"}, {1, 0, u"210.0"}, {1, 1, u"8.27"}};
  for (const Case& c : cases) {
    ItemSetById(ctx_, ItemId::zdmLanguageID, c.language);
    ItemSetById(ctx_, ItemId::zdmDspUnit, c.unit);
    EXPECT_EQ(Format(Key("ZPD_zdmShiftMarginX")), c.text) << c.language << " " << c.unit;
  }
  rec->runtimeFlags = 0;
  EXPECT_EQ(Format(Key("ZPD_zdmShiftMarginX")), u"9920");
}

// A Numeric feature's range (zdmScaleH: 25 to 400) converted to the display
// unit and rounded inward; a control without a feature has none.
TEST_F(LibraryContextTest, ControlRangeFromTheNumericBlock) {
  ControlRecord scale = Control("ZPD_zdmScaleH");
  struct Case {
    LONG unit;
    LONG minimum;
    LONG maximum;
  } cases[] = {{0, 6, 85}, {1, 3, 33}};
  for (const Case& c : cases) {
    ItemSetById(ctx_, ItemId::zdmDspUnit, c.unit);
    LONG lo = -1, hi = -1;
    ASSERT_EQ(ItemGetControlRange(ctx_, &scale, &lo, &hi), 1);
    EXPECT_EQ(lo, c.minimum) << c.unit;
    EXPECT_EQ(hi, c.maximum) << c.unit;
  }
  ControlRecord none{};
  LONG lo = -1, hi = -1;
  EXPECT_EQ(ItemGetControlRange(ctx_, &none, &lo, &hi), 0);
  EXPECT_EQ(lo, -1);
}

// The model's shift and margin lengths are magnitudes in 1/1200-inch dots
// (the shift direction gives the sign): each control offers 0 to 50 mm, the
// maximum rounded inward in inches. A negative minimum would read as 0 (the
// length converters take magnitudes) and a range meant in another unit would
// offer about a fifth of this.
TEST_F(LibraryContextTest, LengthControlsOfTheModelRangeFromZeroTo50Mm) {
  struct Case {
    LONG unit;
    LONG minimum;
    LONG maximum;
  } cases[] = {{0, 0, 500}, {1, 0, 196}};
  for (const char* feature : {"ZPD_zdmShiftMarginX", "ZPD_zdmShiftMarginY", "ZPD_zdmMarginOdd",
                              "ZPD_zdmMarginEven", "ZPD_zdmCreepMarginInside", "ZPD_zdmCreepMarginOutside"}) {
    ControlRecord length = Control(feature);
    for (const Case& c : cases) {
      ItemSetById(ctx_, ItemId::zdmDspUnit, c.unit);
      LONG lo = -1, hi = -1;
      ASSERT_EQ(ItemGetControlRange(ctx_, &length, &lo, &hi), 1) << feature;
      EXPECT_EQ(lo, c.minimum) << feature << " unit " << c.unit;
      EXPECT_EQ(hi, c.maximum) << feature << " unit " << c.unit;
    }
  }
}

// A lock judge of the control's value, else of its feature, answers before
// the lock bit; without either the lock bit decides. The model's lock
// judges read the colour module's list-full and profile-edit items, which
// answer 0 here, so a judged control is not locked even with its lock bit
// set.
TEST_F(LibraryContextTest, ControlLockAsksTheFeaturesLockJudgeFirst) {
  ItemSetById(ctx_, ItemId::zdmLock000InfoBitTray, 1);
  struct Case {
    const char* feature;
    WORD controlId;
    int locked;
  } cases[] = {
      {"ZPD_dmPaperSize", Value("IDS_PAPERSIZE_A3"), 0},       // the value's own judge
      {"ZPD_dmPaperSize", Value("IDS_PAPERSIZE_A4"), 1},       // entry without lock judges
      {"ZPD_zdmFuncSelectDuplex", 0, 0},                       // the feature's judge
      {"ZPD_zdmDstResolutionW", Value("ZDMRES_1200DPI"), 0},   // the value's own judge
      {"ZPD_zdmScaleH", 0, 1},                                 // no exclusive entry
  };
  for (const Case& c : cases) {
    ControlRecord control = Control(c.feature, c.controlId);
    control.lockInfoStringId = 500;
    control.lockItemId = ItemId::zdmLock000InfoBitTray;
    EXPECT_EQ(ItemIsControlLocked(ctx_, &control), c.locked) << c.feature << " " << c.controlId;
  }
  // Without its lock bit the unjudged control is free again.
  ItemSetById(ctx_, ItemId::zdmLock000InfoBitTray, 0);
  ControlRecord a4 = Control("ZPD_dmPaperSize", Value("IDS_PAPERSIZE_A4"));
  a4.lockInfoStringId = 500;
  a4.lockItemId = ItemId::zdmLock000InfoBitTray;
  EXPECT_EQ(ItemIsControlLocked(ctx_, &a4), 0);
}

// The administrator's locks grey the controls of what they lock and mark
// them locked (their information button shows why); the N-up layouts stay
// free while the lock allows every layout.
TEST_F(LibraryContextTest, AdministratorLocksGreyTheControlsTheyLock) {
  struct Case {
    WORD lockBit;
    const char* feature;
  } cases[] = {
      {ItemId::zdmLock000InfoBitMedia, "ZPD_zdmMediaType"},
      {ItemId::zdmLock000InfoBitNupKind, "ZPD_zdmFuncSelectNup"},
      {ItemId::zdmLock000InfoBitNupKind, "ZPD_zdmNUPType"},
      {ItemId::zdmLock000InfoBitNupKind, "ZPD_zdmNUPPOSTKind"},
      {ItemId::zdmLock000InfoBitDuplex, "ZPD_zdmFuncSelectDuplex"},
      {ItemId::zdmLock000InfoBitDuplex, "ZPD_zdmDuplexType"},
      {ItemId::zdmLock000InfoBitPrintType, "ZPD_zdmPrnMethod"},
      {ItemId::zdmLock000InfoBitResolution, "ZPD_zdmDstResolutionW"},
      {ItemId::zdmLock000InfoBitResolution, "ZPD_dmPrintQuality"},
      {ItemId::zdmLock000InfoBitResolution, "ZPD_zdmDstResolutionBoth"},
  };
  for (const Case& c : cases) {
    ControlRecord control = Control(c.feature);
    control.lockInfoStringId = 500;
    EXPECT_EQ(CtxEvalControlEnable(ctx_, nullptr, &control), 0) << c.feature;
    EXPECT_EQ(ItemIsControlLocked(ctx_, &control), 0) << c.feature;
    ItemSetById(ctx_, c.lockBit, 1);
    EXPECT_EQ(CtxEvalControlEnable(ctx_, nullptr, &control), 1) << c.feature << " greyed while locked";
    EXPECT_EQ(ItemIsControlLocked(ctx_, &control), 1) << c.feature;
    ItemSetById(ctx_, c.lockBit, 0);
  }
  // Every layout allowed: the N-up switch stays locked, its layouts do not.
  ItemSetById(ctx_, ItemId::zdmLock000InfoBitNupKind, 1);
  ItemSetById(ctx_, ItemId::zdmLock000InfoBitNupKindAll, 1);
  ControlRecord nupSwitch = Control("ZPD_zdmFuncSelectNup");
  ControlRecord layouts = Control("ZPD_zdmNUPType");
  EXPECT_EQ(CtxEvalControlEnable(ctx_, nullptr, &nupSwitch), 1);
  EXPECT_EQ(CtxEvalControlEnable(ctx_, nullptr, &layouts), 0);
}

// Greying: the feature's caution judge, then for a list the judge of the
// control's value; a control whose feature has no record keeps its state.
TEST_F(LibraryContextTest, GreyedStateFromTheCautionJudges) {
  ControlRecord nup = Control("ZPD_zdmFuncSelectNup");
  ItemSetById(ctx_, ItemId::zdmFuncSelectNup, 1);
  SetShown(ItemId::zdmScaleType, Value("ZDMSCALE_PERCENT"));
  EXPECT_EQ(CtxEvalControlEnable(ctx_, nullptr, &nup), 1);
  ItemSetById(ctx_, ItemId::zdmFuncSelectNup, 0);
  EXPECT_EQ(CtxEvalControlEnable(ctx_, nullptr, &nup), 0);

  // The envelope entry of the paper list is cautioned while duplex is on.
  ControlRecord envelope = Control("ZPD_dmPaperSize", Value("IDS_PAPERSIZE_ENV_10"));
  ControlRecord a4 = Control("ZPD_dmPaperSize", Value("IDS_PAPERSIZE_A4"));
  ItemSetById(ctx_, ItemId::zdmFuncSelectDuplex, 1);
  EXPECT_EQ(CtxEvalControlEnable(ctx_, nullptr, &envelope), 1);
  EXPECT_EQ(CtxEvalControlEnable(ctx_, nullptr, &a4), 0);
  ItemSetById(ctx_, ItemId::zdmFuncSelectDuplex, 0);
  EXPECT_EQ(CtxEvalControlEnable(ctx_, nullptr, &envelope), 0);

  ControlRecord none{};
  none.state = 2 << kControlGreyedShift;
  EXPECT_EQ(CtxEvalControlEnable(ctx_, nullptr, &none), 2);
}

// Disabled commands and options: the feature-wide disable judge first,
// then, for a list, the judge of the value.
TEST_F(LibraryContextTest, CommandAndOptionDisabledFromTheDisableJudges) {
  // Text-as-bitmap is disabled in server mode. The preset list has no
  // disable judge: it is there whether or not a companion program is.
  const WORD textBitmap = Key("ZPD_zdmQualityFuncTextBitmapSupport");
  ItemSetById(ctx_, ItemId::zdmServerClientMode, 1);
  EXPECT_EQ(CtxIsCommandDisabled(ctx_, textBitmap), 1);
  ItemSetById(ctx_, ItemId::zdmServerClientMode, 0);
  ItemSetById(ctx_, ItemId::zdmTSE, 0);
  ItemSetById(ctx_, ItemId::zdmBatchInst, 0);
  EXPECT_EQ(CtxIsCommandDisabled(ctx_, textBitmap), 0);
  ItemSetById(ctx_, ItemId::zdmOMInstalled, 0);
  ItemSetById(ctx_, ItemId::zdmKVInstalled, 0);
  ItemSetById(ctx_, ItemId::zdmKavelo, 0);
  EXPECT_EQ(CtxIsCommandDisabled(ctx_, Key("ZPD_zdmPresetNo")), 0);
  EXPECT_EQ(CtxIsCommandDisabled(ctx_, 0), 0);
  EXPECT_EQ(CtxIsCommandDisabled(ctx_, Key("ZPD_zdmScaleH")), 0);  // no exclusive entry

  // Duplex (a Boolean) is disabled as a whole on an envelope, whatever value
  // is asked about.
  const DWORD duplex = CtxGetUiRecord(ctx_, Key("ZPD_zdmFuncSelectDuplex"));
  ASSERT_NE(duplex, 0u);
  SetShown(ItemId::dmPaperSize, Value("IDS_PAPERSIZE_ENV_10"));
  EXPECT_EQ(CtxIsOptionDisabled(ctx_, duplex, 1), 1);
  SetShown(ItemId::dmPaperSize, Value("IDS_PAPERSIZE_A4"));
  EXPECT_EQ(CtxIsOptionDisabled(ctx_, duplex, 1), 0);

  // The finisher output tray needs a finisher; a value without a rule row
  // is never disabled.
  const DWORD tray = CtxGetUiRecord(ctx_, Key("ZPD_zdmOutputTrayID"));
  ASSERT_NE(tray, 0u);
  const WORD finisher = Value("ZDMOUTTRAY_FINISHER");
  ItemSetById(ctx_, ItemId::zdmOutputOptionTypeFinKD, 0);
  EXPECT_EQ(CtxIsOptionDisabled(ctx_, tray, finisher), 1);
  ItemSetById(ctx_, ItemId::zdmOutputOptionTypeFinKD, 1);
  EXPECT_EQ(CtxIsOptionDisabled(ctx_, tray, finisher), 0);
  EXPECT_EQ(CtxIsOptionDisabled(ctx_, tray, 1), 0);
  EXPECT_EQ(CtxIsOptionDisabled(ctx_, 0, finisher), 0);
}

// A control is redrawn when its stored state differs from the judges, or
// when a judge of its feature reads an item changed since the last restore.
TEST_F(LibraryContextTest, RefreshWhenStateDiffersOrAJudgeReadsAChangedItem) {
  ItemSetById(ctx_, ItemId::zdmOutputOptionTypeFinKD, 0);
  ControlRecord finisher = Control("ZPD_zdmOutputTrayID", Value("ZDMOUTTRAY_FINISHER"));
  ClearChangeMarks();
  finisher.state = 0;  // stored: enabled, the rules say disabled
  EXPECT_EQ(CtxControlValueNeedsRefresh(ctx_, &finisher), 1);
  finisher.state = 1;
  EXPECT_EQ(CtxControlValueNeedsRefresh(ctx_, &finisher), 0);
  ItemSetById(ctx_, ItemId::zdmScaleH, 100);  // read by none of its judges
  EXPECT_EQ(CtxControlValueNeedsRefresh(ctx_, &finisher), 0);
  ItemSetById(ctx_, ItemId::zdmOutputOptionTypeFinKD, 0);  // same value, still a change
  EXPECT_EQ(CtxControlValueNeedsRefresh(ctx_, &finisher), 1);

  // The greyed state and the caution judges of the N-up feature.
  ItemSetById(ctx_, ItemId::zdmFuncSelectNup, 0);
  ControlRecord nup = Control("ZPD_zdmFuncSelectNup");
  ClearChangeMarks();
  EXPECT_EQ(CtxControlNeedsRefresh(ctx_, nullptr, &nup), 0);
  ItemSetById(ctx_, ItemId::zdmScaleH, 100);
  EXPECT_EQ(CtxControlNeedsRefresh(ctx_, nullptr, &nup), 0);
  SetShown(ItemId::zdmScaleType, Value("ZDMSCALE_NONE"));
  EXPECT_EQ(CtxControlNeedsRefresh(ctx_, nullptr, &nup), 1);

  ControlRecord none{};
  none.state = 1;
  EXPECT_EQ(CtxControlValueNeedsRefresh(ctx_, &none), 0);
}

// The options of a record in list order with their rule rows; kinds
// without a list have no next option.
TEST_F(LibraryContextTest, OptionValuesAndRuleRows) {
  const DWORD paper = CtxGetUiRecord(ctx_, Key("ZPD_dmPaperSize"));
  ASSERT_NE(paper, 0u);
  EXPECT_EQ(CtxGetUiRecord(ctx_, 0), 0u);
  int count = 0;
  bool sawA4 = false, sawA3 = false;
  for (DWORD o = ImgGetOptionList(ctx_->image, ItemId::dmPaperSize, nullptr); o != 0;
       o = CtxNextOption(ctx_, paper, o)) {
    DWORD row = 1;
    const WORD value = CtxGetOptionValue(ctx_, paper, o, &row);
    EXPECT_NE(value, 0);
    if (value == Value("IDS_PAPERSIZE_A4")) {
      sawA4 = true;
      EXPECT_EQ(row, 0u);  // no rule row
    }
    if (value == Value("IDS_PAPERSIZE_A3")) {
      sawA3 = true;
      EXPECT_NE(row, 0u);
    }
    ++count;
  }
  EXPECT_TRUE(sawA4 && sawA3);
  EXPECT_EQ(count, ImgGetOptionCount(ctx_->image, ItemId::dmPaperSize));

  // Numeric: no value, no next option. String: the block's first field.
  const DWORD scale = CtxGetUiRecord(ctx_, Key("ZPD_zdmScaleH"));
  const DWORD scaleBlock = ImgGetOptionList(ctx_->image, ItemId::zdmScaleH, nullptr);
  DWORD row = 1;
  EXPECT_EQ(CtxGetOptionValue(ctx_, scale, scaleBlock, &row), 0);
  EXPECT_EQ(row, 0u);
  EXPECT_EQ(CtxNextOption(ctx_, scale, scaleBlock), 0u);
  const DWORD name = CtxGetUiRecord(ctx_, Key("ZPD_dmDeviceName"));
  const DWORD nameBlock = ImgGetOptionList(ctx_->image, ItemId::dmDeviceName, nullptr);
  EXPECT_EQ(CtxGetOptionValue(ctx_, name, nameBlock, nullptr),
            ImgGetDefaultValue(ctx_->image, ItemId::dmDeviceName));
}

// A context without an image (type 4) answers "none" to every question.
TEST_F(LibraryContextTest, NoImageNoAnswers) {
  DriverContext* bare = zematest::NewContext(4, printer_, printer_);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(CtxGetUiRecord(bare, Key("ZPD_dmPaperSize")), 0u);
  EXPECT_EQ(CtxIsCommandDisabled(bare, Key("ZPD_zdmPresetNo")), 0);
  ItemUiFacts facts{};
  EXPECT_FALSE(RuleStepUiFacts(bare, Key("ZPD_zdmScaleH"), &facts));
  CtxReleaseEx(bare, kReleaseDestroy);
}
