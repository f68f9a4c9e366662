// The custom-paper module on a context of the built-in model: the size
// limits of every paper source, orientation and display unit rounded inward
// to whole display steps, the control limits of the custom-size edits, the
// portrait command and the inch copy of the custom document size.
#include <gtest/gtest.h>

#include <vector>

#include "modules/paper_module.h"
#include "rules/control_rules.h"
#include "settings/context_services.h"
#include "settings/devmode_layout.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/modules.h"
#include "support/context_fixture.h"

namespace {

class PaperModuleTest : public ModelPrinterTest {
 protected:
  PaperModuleTest() : ModelPrinterTest(u"Custom Paper") {}
  LONG Get(WORD id) { return static_cast<LONG>(ItemGetById(ctx_, id)); }
  void Set(WORD id, LONG v) { ItemSetById(ctx_, id, v); }
};

}  // namespace

// Every row of the default table, in both display units: the limits come
// back as the dots of whole display steps inside the row's values.
TEST_F(PaperModuleTest, SizeLimitsForEverySourceOrientationAndUnit) {
  const struct {
    LONG source, orient;
    int length;
    LONG mmMax, mmMin;      // tenths of a millimetre shown
    LONG inchMax, inchMin;  // hundredths of an inch shown
  } cases[] = {
      {1, 1, 1, 4320, 1480, 1700, 583},   {1, 1, 0, 2970, 900, 1169, 355},
      {1, 2, 1, 2970, 1480, 1169, 583},   {1, 2, 0, 2970, 1480, 1169, 583},
      {3, 1, 1, 4320, 1480, 1700, 583},   {3, 2, 0, 2970, 1480, 1169, 583},
      {2, 1, 1, 4320, 1820, 1700, 717},   {2, 1, 0, 2970, 1820, 1169, 717},
      {2, 2, 1, 2970, 1820, 1169, 717},   {256, 1, 1, 4320, 1820, 1700, 717},
      {256, 2, 0, 2970, 1820, 1169, 717}, {4, 1, 1, 12600, 1480, 4960, 583},
      {4, 1, 0, 3050, 640, 1200, 252},    {4, 2, 1, 3050, 1480, 1200, 583},
  };
  for (int unit = 0; unit <= 1; ++unit) {
    Set(ItemId::zdmDspUnit, unit);
    for (const auto& c : cases) {
      LONG hi = 0, lo = 0;
      ASSERT_EQ(PaperPageGetSizeLimits(ctx_, c.source, c.orient, &hi, &lo, c.length), 1) << c.source;
      EXPECT_EQ(ItemDotsToDisplay(ctx_, 0, hi), unit ? c.inchMax : c.mmMax)
          << "source " << c.source << " orient " << c.orient << " length " << c.length << " unit " << unit;
      EXPECT_EQ(ItemDotsToDisplay(ctx_, 0, lo), unit ? c.inchMin : c.mmMin)
          << "source " << c.source << " orient " << c.orient << " length " << c.length << " unit " << unit;
      // Inward: the shown steps lie inside the row.
      EXPECT_EQ(ItemDisplayToDots(ctx_, 0, ItemDotsToDisplay(ctx_, 0, hi)), hi);
      EXPECT_EQ(ItemDisplayToDots(ctx_, 0, ItemDotsToDisplay(ctx_, 0, lo)), lo);
    }
  }
  LONG hi = 0, lo = 0;
  EXPECT_EQ(PaperPageGetSizeLimits(ctx_, 7, 1, &hi, &lo, 1), 0) << "no row for source 7";
  EXPECT_EQ(PaperPageGetSizeLimits(ctx_, 1, 3, &hi, &lo, 1), 0) << "no row for orientation 3";
  EXPECT_EQ(PaperPageModelLimitTable(ctx_), nullptr) << "the build has no per-model table";
}

// The edits of the user paper list take the list's tray and orientation,
// those of the custom size input the document's or the output's.
TEST_F(PaperModuleTest, ControlLimitsFollowTheirPage) {
  Set(ItemId::zdmDspUnit, 0);
  Set(ItemId::wdmFreeSizeTray, 4);
  Set(ItemId::wdmFreeSizeOrient, 1);
  Set(ItemId::zdmPaperFreeSizeTray, 2);
  Set(ItemId::zdmPaperFreeSizeOrient, 1);
  Set(ItemId::zdmPrintFreeSizeTray, 1);
  Set(ItemId::zdmPrintFreeSizeOrient, 2);
  const struct {
    WORD control;
    LONG inputType;
    int answers;
    LONG mmMax;
  } cases[] = {
      {2220, 0, 1, 12600}, {2401, 0, 1, 12600}, {2224, 0, 1, 3050}, {2682, 1, 1, 4320},
      {2694, 1, 1, 2970},  {2687, 0, 1, 2970},  {2690, 0, 1, 2970}, {2017, 1, 0, 0},
  };
  for (const auto& c : cases) {
    Set(ItemId::wdmInputFreeSizeType, c.inputType);
    ControlRecord control{};
    control.controlId = c.control;
    LONG hi = 0, lo = 0;
    ASSERT_EQ(PaperPageGetControlLimits(ctx_, &control, &hi, &lo), c.answers) << c.control;
    if (c.answers) {
      EXPECT_EQ(ItemDotsToDisplay(ctx_, 0, hi), c.mmMax) << c.control;
    }
    ModEvControlRangeArgs range{&control, 0, 0, 0};
    ModBroadcast(ctx_, kModEvControlRange, &range);
    EXPECT_EQ(range.handled, c.answers) << c.control;
    if (c.answers) {
      EXPECT_EQ(range.maximum, c.mmMax) << c.control;
    }
  }
}

// 297.0 mm shows as 11.69 in (truncated) and comes back up to 297.0 mm.
TEST_F(PaperModuleTest, InchCopyRoundTrip) {
  EXPECT_EQ(GeoMmToInch(2970), 1169u);
  EXPECT_EQ(GeoInchToMmUp(1169), 2970u);
  Set(ItemId::dmPaperSize, 256);
  Set(ItemId::zdmDspUnit, 1);
  Set(ItemId::wdmInputFreeSizeType, 1);
  ASSERT_EQ(PaperPageInInchMode(ctx_), 1);
  BYTE devmode[kDmOffPaperWidth + 2] = {};
  devmode[kDmOffPaperLength] = static_cast<BYTE>(2970 & 0xFF);
  devmode[kDmOffPaperLength + 1] = static_cast<BYTE>(2970 >> 8);
  devmode[kDmOffPaperWidth] = static_cast<BYTE>(2100 & 0xFF);
  devmode[kDmOffPaperWidth + 1] = static_cast<BYTE>(2100 >> 8);
  ModBroadcast(ctx_, kModEvPaperToItems, devmode);
  EXPECT_EQ(Get(ItemId::zdmPaperINCHLength), 1169);
  EXPECT_EQ(Get(ItemId::zdmPaperINCHWidth), 826);
  // The size in dots comes from the same devmode.
  Set(ItemId::zdmDspUnit, 0);
  Set(ItemId::zdmPaperFreeSizeLength, ItemDisplayToDots(ctx_, 0, 2970));
  Set(ItemId::zdmPaperFreeSizeWidth, ItemDisplayToDots(ctx_, 0, 2100));
  Set(ItemId::zdmDspUnit, 1);
  ModEvItemsToPaperArgs back{nullptr, 0};
  ModBroadcast(ctx_, kModEvItemsToPaper, &back);
  EXPECT_EQ(back.handled, 1);
  EXPECT_EQ(Get(ItemId::dmPaperLength), 2970);

  // Outside inch custom mode the events leave the copy alone.
  Set(ItemId::zdmDspUnit, 0);
  Set(ItemId::zdmPaperINCHLength, 5);
  ModBroadcast(ctx_, kModEvPaperToItems, devmode);
  EXPECT_EQ(Get(ItemId::zdmPaperINCHLength), 5);
  ModEvItemsToPaperArgs none{nullptr, 0};
  ModBroadcast(ctx_, kModEvItemsToPaper, &none);
  EXPECT_EQ(none.handled, 0);
}

// Command 202 makes every size portrait: 297 x 210 becomes 210 wide, 297 long.
TEST_F(PaperModuleTest, PortraitCommandSwaps) {
  const LONG mm297 = 14031, mm210 = 9921;  // dots
  Set(ItemId::zdmPaperFreeSizeWidth, mm297);
  Set(ItemId::zdmPaperFreeSizeLength, mm210);
  Set(ItemId::zdmPrintFreeSizeWidth, mm210);
  Set(ItemId::zdmPrintFreeSizeLength, mm297);
  ModSendCommand(ctx_, 202);
  EXPECT_EQ(Get(ItemId::zdmPaperFreeSizeWidth), mm210);
  EXPECT_EQ(Get(ItemId::zdmPaperFreeSizeLength), mm297);
  EXPECT_EQ(Get(ItemId::zdmPrintFreeSizeWidth), mm210) << "already portrait";
  EXPECT_EQ(Get(ItemId::zdmPrintFreeSizeLength), mm297);
}

// Commands 200 and 201 bind the length and width edits of the custom size
// input page to the document size or to the output size, with the items'
// rule nodes.
TEST_F(PaperModuleTest, SizeInputCommandsRebindThePage) {
  PageRecord* page = CtxFindPageById(ctx_, 1041);
  ASSERT_NE(page, nullptr);
  const struct {
    WORD command, control, item;
  } cases[] = {
      {201, 2682, ItemId::zdmPrintFreeSizeLength}, {201, 2689, ItemId::zdmPrintFreeSizeWidth},
      {200, 2682, ItemId::zdmPaperFreeSizeLength}, {200, 2689, ItemId::zdmPaperFreeSizeWidth},
  };
  for (const auto& c : cases) {
    ModSendCommand(ctx_, c.command);
    ControlRecord* control = CtxFindControlById(ctx_, page, c.control);
    ASSERT_NE(control, nullptr) << c.control;
    ItemRecord* item = ItemFindById(ctx_, c.item);
    EXPECT_EQ(control->item, item) << c.command << " " << c.control;
    EXPECT_EQ(control->featureKey, item->key) << c.command << " " << c.control;
    EXPECT_NE(control->uiRecord, 0u) << c.command << " " << c.control;
  }
}

namespace {

// Dots of a length shown in a display unit (0 millimetres, 1 inches).
LONG DotsOf(DriverContext* ctx, int unit, LONG shown) {
  const LONG before = static_cast<LONG>(ItemGetById(ctx, ItemId::zdmDspUnit));
  ItemSetById(ctx, ItemId::zdmDspUnit, unit);
  const LONG dots = ItemDisplayToDots(ctx, 0, shown);
  ItemSetById(ctx, ItemId::zdmDspUnit, before);
  return dots;
}

class PaperInchTest : public PaperModuleTest {
 protected:
  void InchMode() {
    Set(ItemId::dmPaperSize, 256);
    Set(ItemId::zdmDspUnit, 1);
    Set(ItemId::wdmInputFreeSizeType, 1);
    ASSERT_EQ(PaperPageInInchMode(ctx_), 1);
  }
};

}  // namespace

// The unit dialog's OK carries the custom size over: 297.0 mm becomes 11.69
// in (truncated) in the inch copy, and back in millimetres the copy gives
// 297.0 mm again. A size at the data file's default converts directly. An
// OK without a change of unit touches nothing.
TEST_F(PaperInchTest, UnitDialogCarriesTheSizeOver) {
  Set(ItemId::dmPaperSize, 256);
  Set(ItemId::wdmInputFreeSizeType, 1);
  Set(ItemId::zdmDspUnit, 0);
  Set(ItemId::wdmDspUnit, 0);
  PaperPageInputDefaults(ctx_);
  const LONG defaultWidth = Get(ItemId::zdmPaperFreeSizeWidth);
  const LONG mm297 = DotsOf(ctx_, 0, 2970);
  Set(ItemId::zdmPaperFreeSizeLength, mm297);
  EXPECT_EQ(PaperPageUnitDialogOk(ctx_), 0) << "same unit";
  EXPECT_EQ(Get(ItemId::zdmPaperINCHLength), 0);

  Set(ItemId::zdmDspUnit, 1);
  EXPECT_EQ(PaperPageUnitDialogOk(ctx_), 1);
  EXPECT_EQ(Get(ItemId::wdmDspUnit), 1);
  EXPECT_EQ(Get(ItemId::zdmPaperINCHLength), 1169);
  EXPECT_EQ(Get(ItemId::zdmPaperINCHWidth), ItemDotsToDisplay(ctx_, 0, defaultWidth)) << "the default, directly";

  // Typed in inches meanwhile: the dots move by less than a hundredth.
  Set(ItemId::zdmPaperFreeSizeLength, ItemDisplayToDots(ctx_, 0, 1169));
  Set(ItemId::zdmDspUnit, 0);
  EXPECT_EQ(PaperPageUnitDialogOk(ctx_), 1);
  EXPECT_EQ(Get(ItemId::zdmPaperFreeSizeLength), mm297);
  EXPECT_EQ(ItemDotsToDisplay(ctx_, 0, Get(ItemId::zdmPaperFreeSizeLength)), 2970);
  EXPECT_EQ(Get(ItemId::zdmPaperFreeSizeWidth), defaultWidth) << "the default stays";
}

// Back to millimetres, a copy that no longer describes the size (never
// kept, or the size set where no edit keeps it) leaves the size alone
// instead of replacing it by the copy's.
TEST_F(PaperInchTest, UnitDialogKeepsASizeItsCopyDoesNotDescribe) {
  InchMode();
  Set(ItemId::wdmDspUnit, 1);
  const LONG length = DotsOf(ctx_, 0, 2500);
  for (LONG copy : {0L, 1169L}) {
    Set(ItemId::zdmPaperFreeSizeLength, length);
    Set(ItemId::zdmPaperINCHLength, copy);
    Set(ItemId::zdmDspUnit, 0);
    Set(ItemId::wdmDspUnit, 1);
    EXPECT_EQ(PaperPageUnitDialogOk(ctx_), 1);
    EXPECT_EQ(Get(ItemId::zdmPaperFreeSizeLength), length) << "copy " << copy;
  }
}

// The devmode takes the inch copy where it describes the size, and takes
// the size from its dots where the copy was never kept: a size typed in
// inches on a page whose edits keep no copy reaches the devmode whole
// (8.50 x 14.00 in is 215.9 x 355.6 mm), not as 0 x 0.
TEST_F(PaperInchTest, DevmodeGetsTheSizeWhenTheCopyWasNotKept) {
  InchMode();
  const struct {
    LONG widthShown, lengthShown, widthCopy, lengthCopy;
    LONG dmWidth, dmLength;
  } cases[] = {
      {850, 1400, 0, 0, 2159, 3556},        // no copy kept
      {850, 1400, 826, 1169, 2159, 3556},   // a copy of another size
      {826, 1169, 826, 1169, 2099, 2970},   // the copy kept: no drift
  };
  for (const auto& c : cases) {
    Set(ItemId::zdmPaperFreeSizeWidth, ItemDisplayToDots(ctx_, 0, c.widthShown));
    Set(ItemId::zdmPaperFreeSizeLength, ItemDisplayToDots(ctx_, 0, c.lengthShown));
    Set(ItemId::zdmPaperINCHWidth, c.widthCopy);
    Set(ItemId::zdmPaperINCHLength, c.lengthCopy);
    ModEvItemsToPaperArgs args{nullptr, 0};
    ModBroadcast(ctx_, kModEvItemsToPaper, &args);
    EXPECT_EQ(args.handled, 1);
    EXPECT_EQ(Get(ItemId::dmPaperWidth), c.dmWidth) << c.widthShown << " copy " << c.widthCopy;
    EXPECT_EQ(Get(ItemId::dmPaperLength), c.dmLength) << c.lengthShown << " copy " << c.lengthCopy;
    EXPECT_EQ(Get(ItemId::zdmPaperINCHWidth), c.widthShown);
    EXPECT_EQ(Get(ItemId::zdmPaperINCHLength), c.lengthShown);
  }
}

// Event 42 writes the inch copy from the size as page 1041 shows it; a page
// whose length edits are all hidden, or a size outside the feature's range,
// leaves the copy as it is.
TEST_F(PaperInchTest, RecalculateKeepsTheCopyOfThePage) {
  InchMode();
  Set(ItemId::zdmPaperFreeSizeWidth, ItemDisplayToDots(ctx_, 0, 850));
  Set(ItemId::zdmPaperFreeSizeLength, ItemDisplayToDots(ctx_, 0, 1100));
  ModBroadcast(ctx_, kModEvRecalculate, nullptr);
  EXPECT_EQ(Get(ItemId::zdmPaperINCHWidth), 850);
  EXPECT_EQ(Get(ItemId::zdmPaperINCHLength), 1100);

  // The millimetre and the inch length edit both hidden.
  std::vector<ControlRecord*> lengths;
  for (WORD id : {2682, 2683}) {
    ControlRecord* length = CtxFindControlById(ctx_, CtxFindPageById(ctx_, 1041), id);
    ASSERT_NE(length, nullptr) << id;
    length->state |= kControlHiddenMask;
    lengths.push_back(length);
  }
  Set(ItemId::zdmPaperFreeSizeLength, ItemDisplayToDots(ctx_, 0, 1200));
  ModBroadcast(ctx_, kModEvRecalculate, nullptr);
  EXPECT_EQ(Get(ItemId::zdmPaperINCHLength), 1100) << "no visible length edit";
  for (ControlRecord* length : lengths) length->state = static_cast<WORD>(length->state & ~kControlHiddenMask);

  Set(ItemId::zdmPaperFreeSizeLength, ItemDisplayToDots(ctx_, 0, 9000));
  ModBroadcast(ctx_, kModEvRecalculate, nullptr);
  EXPECT_EQ(Get(ItemId::zdmPaperINCHLength), 1100) << "outside the feature's range";
  ModBroadcast(ctx_, kModEvRecalculate, nullptr);

  Set(ItemId::zdmDspUnit, 0);
  Set(ItemId::zdmPaperFreeSizeLength, ItemDisplayToDots(ctx_, 0, 2000));
  ModBroadcast(ctx_, kModEvRecalculate, nullptr);
  EXPECT_EQ(Get(ItemId::zdmPaperINCHLength), 1100) << "not in inches";
}

// The user paper list: a slot chosen loads into items 915-919 after the
// one left was captured; the default sizes pass every slot through the
// caller's step and end on slot 0.
TEST_F(PaperModuleTest, UserPaperListKeepsEverySlot) {
  PaperPageListStart(ctx_);
  EXPECT_EQ(PaperPageListSelected(ctx_), 0);
  Set(ItemId::wdmFreeSizeWidth, 5000);
  Set(ItemId::wdmFreeSizeLength, 9000);
  PaperPageListChoose(ctx_, 3);
  EXPECT_EQ(PaperPageListSelected(ctx_), 3);
  Set(ItemId::wdmFreeSizeWidth, 6000);
  PaperPageListCapture(ctx_);
  PaperPageListChoose(ctx_, 0);
  EXPECT_EQ(Get(ItemId::wdmFreeSizeWidth), 5000);
  EXPECT_EQ(Get(ItemId::wdmFreeSizeLength), 9000);
  PaperPageListChoose(ctx_, 3);
  EXPECT_EQ(Get(ItemId::wdmFreeSizeWidth), 6000);
  PaperPageListChoose(ctx_, 10);
  EXPECT_EQ(PaperPageListSelected(ctx_), 3) << "no slot 10";

  struct Seen {
    int calls = 0;
    LONG width[kFreeSizeSlots] = {};
  } seen;
  PaperPageListDefaults(
      ctx_,
      [](DriverContext* ctx, int slot, void* arg) {
        auto* s = static_cast<Seen*>(arg);
        s->width[slot] = static_cast<LONG>(ItemGetById(ctx, ItemId::wdmFreeSizeWidth));
        ++s->calls;
        ItemSetById(ctx, ItemId::wdmFreeSizeLength, 12000 + slot);
      },
      &seen);
  EXPECT_EQ(seen.calls, kFreeSizeSlots);
  EXPECT_EQ(PaperPageListSelected(ctx_), 0);
  EXPECT_EQ(seen.width[3], seen.width[0]) << "slot 3 back at the default";
  EXPECT_NE(seen.width[3], 6000);
  EXPECT_EQ(Get(ItemId::wdmFreeSizeLength), 12000) << "slot 0 with its step's change";
  PaperPageListChoose(ctx_, 7);
  EXPECT_EQ(Get(ItemId::wdmFreeSizeLength), 12007);
}

// The custom size dialog's own width and length of the document size keep
// the inch copy as the custom size input's edits do: a size typed there in
// inches is the copy, and the copy is shown while it still describes the
// size. Outside inch custom mode the events leave the copy alone. Each side
// has an edit labelled in millimetres and one labelled in inches (the one
// shown while inches are chosen): both keep the copy.
TEST_F(PaperInchTest, TheCustomSizeDialogsDocumentSizeKeepsTheInchCopy) {
  PageRecord* list = CtxFindPageById(ctx_, 1017);
  ASSERT_NE(list, nullptr);
  const struct {
    WORD control, dotsItem, inchItem;
  } sides[] = {{3102, ItemId::zdmPaperFreeSizeLength, ItemId::zdmPaperINCHLength},
               {3124, ItemId::zdmPaperFreeSizeLength, ItemId::zdmPaperINCHLength},
               {3101, ItemId::zdmPaperFreeSizeWidth, ItemId::zdmPaperINCHWidth},
               {3119, ItemId::zdmPaperFreeSizeWidth, ItemId::zdmPaperINCHWidth}};
  for (const auto& s : sides) {
    SCOPED_TRACE(s.control);
    ControlRecord* edit = CtxFindControlById(ctx_, list, s.control);
    ASSERT_NE(edit, nullptr);
    InchMode();
    ModEvControlValueArgs typed{edit, 850};
    ModBroadcast(ctx_, kModEvEditSetValue, &typed);
    EXPECT_EQ(Get(s.inchItem), 850);
    ModEvEditInchUnitArgs unit{edit, 0};
    ModBroadcast(ctx_, kModEvEditInchUnit, &unit);
    EXPECT_EQ(unit.flag, 1);

    Set(s.dotsItem, ItemDisplayToDots(ctx_, 0, 850));
    ModEvControlValueArgs shown{edit, 0};
    ModBroadcast(ctx_, kModEvEditGetValue, &shown);
    EXPECT_EQ(shown.value, 850) << "the copy describes the size";
    Set(s.dotsItem, ItemDisplayToDots(ctx_, 0, 1400));
    ModEvControlValueArgs stale{edit, 0};
    ModBroadcast(ctx_, kModEvEditGetValue, &stale);
    EXPECT_EQ(stale.value, 0) << "a copy of another size is not shown";

    Set(ItemId::zdmDspUnit, 0);
    ModEvControlValueArgs mm{edit, 700};
    ModBroadcast(ctx_, kModEvEditSetValue, &mm);
    EXPECT_EQ(Get(s.inchItem), 850) << "not in inches";
  }
}

// The orientation radios of pages 1017 and 1041 stand for their values by
// the stored number, so that page 1041's rebinding to the output size keeps
// them meaning portrait and landscape; the landscape radio is greyed while
// the model offers no landscape (no multi-purpose feed), the portrait radio
// never by the module.
TEST_F(PaperModuleTest, TheLandscapeRadioIsGreyedWhileTheModelOffersNoLandscape) {
  ModSendCommand(ctx_, 200);
  PageRecord* input = CtxFindPageById(ctx_, 1041);
  PageRecord* list = CtxFindPageById(ctx_, 1017);
  ASSERT_NE(input, nullptr);
  ASSERT_NE(list, nullptr);
  const struct {
    PageRecord* page;
    WORD control;
    bool landscape;
  } radios[] = {{input, 2701, false}, {input, 2702, true}, {list, 2679, false}, {list, 2680, true}};
  for (int multi : {0, 1}) {
    Set(ItemId::zdmInOptionSupportMulti, multi);
    for (const auto& r : radios) {
      SCOPED_TRACE(testing::Message() << "control " << r.control << " multi " << multi);
      ControlRecord* c = CtxFindControlById(ctx_, r.page, r.control);
      ASSERT_NE(c, nullptr);
      ASSERT_EQ(c->classId, kCtlClassRadio);
      // The list page is bound as the sheet binds it (the custom size
      // input by command 200).
      if (c->item == nullptr) c->item = ItemFindByKey(ctx_, c->featureKey);
      if (c->uiRecord == 0) c->uiRecord = CtxGetUiRecord(ctx_, c->featureKey);
      ASSERT_NE(c->uiRecord, 0u);
      EXPECT_EQ(ItemShownToStored(ctx_, c->item, ItemRadioValueId(ctx_, c)), r.landscape ? 2 : 1);
      ModEvControlEnableArgs a{c, r.page, 0, 0, c->uiRecord};
      ModBroadcast(ctx_, kModEvControlEnable, &a);
      const bool greyed = r.landscape && multi == 0;
      EXPECT_EQ(a.handled, greyed ? 1 : 0);
      EXPECT_EQ(a.state, greyed ? 1 : 0);
    }
  }
  // Bound to the output size, the radios stand for its values.
  ModSendCommand(ctx_, 201);
  ControlRecord* landscape = CtxFindControlById(ctx_, input, 2702);
  EXPECT_EQ(landscape->item, ItemFindById(ctx_, ItemId::zdmPrintFreeSizeOrient));
  EXPECT_EQ(ItemShownToStored(ctx_, landscape->item, ItemRadioValueId(ctx_, landscape)), 2);
  EXPECT_NE(ItemRadioValueId(ctx_, landscape), 2702);
  ModSendCommand(ctx_, 200);
}
