// The custom-paper module: size limits from the model's or the default
// table rounded inward to the display unit, the portrait and tray commands
// of the user paper sizes, and the inch copy of the custom document size
// (items 594 and 595, hundredths of an inch) kept in step with the edits,
// spins and devmode conversions while the size is typed in inches.
#include "modules/paper_module.h"

#include <iterator>

#include "devmode/geometry.h"
#include "rules/control_rules.h"
#include "rules/image_query_ctx.h"
#include "rules/rule_eval.h"
#include "settings/context_steps.h"
#include "settings/context_services.h"
#include "settings/devmode_layout.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/page_records.h"
#include "storage/user_lists.h"

namespace {

// The running platform of the limit rows: this system is the NT platform.
constexpr int16_t kPlatformNt = 2;
constexpr int16_t kPlatformBoth = 3;

// Controls of the user paper list (page 1017) and the custom size input (1041).
constexpr WORD kListLengthControls[] = {2220, 2221, 2392, 2393, 2400, 2401};
constexpr WORD kListWidthControls[] = {2224, 2225, 2394, 2395, 2398, 2399};
constexpr WORD kInputLengthFirst = 2682, kInputLengthLast = 2687;
constexpr WORD kInputWidthFirst = 2689, kInputWidthLast = 2694;
// Of those, the edits (the rest are spins).
constexpr WORD kInputLengthEditLast = 2684;
constexpr WORD kInputWidthEditLast = 2691;
constexpr WORD kInchUnitEdits[] = {2220, 2224, 2392, 2394, 2398, 2400};
// The custom size dialog's own length and width of the document size (the
// edit labelled in millimetres, then the one labelled in inches): they keep
// the inch copy as the custom size input's edits do.
constexpr WORD kListDocumentLength[] = {3102, 3124};
constexpr WORD kListDocumentWidth[] = {3101, 3119};
// The paper page's size combos: the document size, the output size (two).
constexpr WORD kPaperSizeCombo = 2017;
constexpr WORD kOutputSizeCombo = 2023, kOutputSizeCombo2 = 2053;
constexpr LONG kPaperCustom = 256;

LONG Get(DriverContext* ctx, WORD id) { return static_cast<LONG>(ItemGetById(ctx, id)); }

bool In(WORD id, const WORD* list, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (list[i] == id) return true;
  return false;
}

// 1 length, 0 width, -1 neither; *list 1 for page 1017's controls.
int SideOf(WORD id, int* list) {
  *list = 0;
  if (In(id, kListLengthControls, std::size(kListLengthControls))) return *list = 1, 1;
  if (In(id, kListWidthControls, std::size(kListWidthControls))) return *list = 1, 0;
  if (id >= kInputLengthFirst && id <= kInputLengthLast) return 1;
  if (id >= kInputWidthFirst && id <= kInputWidthLast) return 0;
  return -1;
}

// The inch item of an edit or spin of page 1041 (or of the document size
// edits of page 1017), or 0.
WORD InchItemOf(WORD id, bool edits) {
  if (edits && In(id, kListDocumentLength, std::size(kListDocumentLength))) return ItemId::zdmPaperINCHLength;
  if (edits && In(id, kListDocumentWidth, std::size(kListDocumentWidth))) return ItemId::zdmPaperINCHWidth;
  const WORD lengthLast = edits ? kInputLengthEditLast : kInputLengthLast;
  const WORD widthLast = edits ? kInputWidthEditLast : kInputWidthLast;
  const WORD lengthFirst = edits ? kInputLengthFirst : kInputLengthEditLast + 1;
  const WORD widthFirst = edits ? kInputWidthFirst : kInputWidthEditLast + 1;
  if (id >= lengthFirst && id <= lengthLast) return ItemId::zdmPaperINCHLength;
  if (id >= widthFirst && id <= widthLast) return ItemId::zdmPaperINCHWidth;
  return 0;
}

void SwapWhenShorter(DriverContext* ctx, WORD lengthId, WORD widthId, bool* swapped) {
  const DWORD length = static_cast<DWORD>(Get(ctx, lengthId));
  const DWORD width = static_cast<DWORD>(Get(ctx, widthId));
  *swapped = length < width;
  if (!*swapped) return;
  ItemSetById(ctx, lengthId, static_cast<LONG>(width));
  ItemSetById(ctx, widthId, static_cast<LONG>(length));
}

SHORT DevmodeShort(const BYTE* devmode, uint32_t offset) {
  return static_cast<SHORT>(devmode[offset] | (devmode[offset + 1] << 8));
}

void PutDevmodeShort(BYTE* devmode, uint32_t offset, LONG value) {
  devmode[offset] = static_cast<BYTE>(value & 0xFF);
  devmode[offset + 1] = static_cast<BYTE>((value >> 8) & 0xFF);
}

// One side of the custom document size: its first edit of page 1041 (the
// millimetre, inch and other-unit edits follow it), its item in dots and
// its inch copy.
struct DocumentSide {
  WORD firstEdit;
  WORD dotsItem;
  WORD inchItem;
};
constexpr DocumentSide kDocumentSides[] = {
    {kInputLengthFirst, ItemId::zdmPaperFreeSizeLength, ItemId::zdmPaperINCHLength},
    {kInputWidthFirst, ItemId::zdmPaperFreeSizeWidth, ItemId::zdmPaperINCHWidth},
};
constexpr WORD kInputPage = 1041;
constexpr WORD kListPage = 1017;
// One hundredth of an inch in dots: an inch copy this close to the dots
// still describes the same size.
constexpr LONG kInchStepDots = static_cast<LONG>(kGeoDotsPerInch / 100);

// The first of a side's three edits on page 1041 that the page has and the
// rules do not hide, or null.
ControlRecord* VisibleEdit(DriverContext* ctx, WORD first) {
  PageRecord* page = CtxFindPageById(ctx, kInputPage);
  if (page == nullptr) return nullptr;
  for (WORD id = first; id <= first + 2; ++id) {
    ControlRecord* c = CtxFindControlById(ctx, page, id);
    if (c != nullptr && (c->state & kControlHiddenMask) == 0) return c;
  }
  return nullptr;
}

// The data file's default of a length item, in the item's own unit.
LONG DataDefault(DriverContext* ctx, WORD id) { return ItemDataValueToItem(id, ImgGetDefaultValue(id, ctx)); }

// The data file's range of a length item in the item's own unit; 0 when the
// feature has none.
int DataRange(DriverContext* ctx, WORD id, LONG* minimum, LONG* maximum) {
  ItemRecord* rec = ItemFindById(ctx, id);
  ItemUiFacts facts{};
  if (rec == nullptr || !CtxStepTable().getUiFacts(ctx, rec->key, &facts)) return 0;
  *minimum = ItemDataValueToItem(id, facts.minimum);
  *maximum = ItemDataValueToItem(id, facts.maximum);
  return 1;
}

// A shown value clamped into a control's range (display units); unchanged
// when the control has none.
LONG ClampShown(DriverContext* ctx, const ControlRecord* edit, LONG shown) {
  LONG lo = 0, hi = 0;
  if (edit == nullptr || !ItemGetControlRange(ctx, edit, &lo, &hi)) return shown;
  return shown < lo ? lo : shown > hi ? hi : shown;
}

// 1 when the inch copy still describes the size in dots: a copy never
// written (0) or left behind by a size set elsewhere is not to be used, or
// the size it stands for would be lost.
bool InchCopyCurrent(DriverContext* ctx, const DocumentSide& side) {
  const LONG inch = Get(ctx, side.inchItem);
  if (inch <= 0) return false;
  const LONG dots = static_cast<LONG>(GeoInch100ToDots(static_cast<DWORD>(inch), kGeoDotsPerInch));
  const LONG diff = dots - Get(ctx, side.dotsItem);
  return diff <= kInchStepDots && diff >= -kInchStepDots;
}

// The inch copy of one side taken afresh from its dots.
void RenewInchCopy(DriverContext* ctx, const DocumentSide& side) {
  const DWORD dots = static_cast<DWORD>(Get(ctx, side.dotsItem));
  ItemSetById(ctx, side.inchItem, static_cast<LONG>(GeoDotsToUnits(kGeoUnitInch100, dots, kGeoDotsPerInch)));
}

}  // namespace

const SizeLimitRow* PaperPageModelLimitTable(DriverContext*) {
  // The build's per-model list is empty: every model takes the default table.
  const ModelSizeLimitRow* rows = TabGetModelSizeLimits();
  if (rows == nullptr || rows->limits == nullptr) return nullptr;
  return nullptr;
}

int PaperPageGetSizeLimits(DriverContext* ctx, LONG source, LONG orient, LONG* maximum, LONG* minimum,
                           int length) {
  const SizeLimitRow* row = PaperPageModelLimitTable(ctx);
  if (row == nullptr) row = TabGetSizeLimits();
  for (; row != nullptr && row->source != 0; ++row) {
    if (row->source != source || row->kind != orient) continue;
    if (row->platform != kPlatformBoth && row->platform != kPlatformNt) continue;
    const int32_t* group = ItemIsUnitMm(ctx) ? row->mm : row->inch;
    const LONG hi = group[length ? 0 : 2];
    const LONG lo = group[length ? 1 : 3];
    // Inward to whole display steps: the largest shown value whose dots do
    // not exceed the maximum, the smallest whose dots are not below the minimum.
    LONG top = ItemDotsToDisplay(ctx, 0, hi);
    while (top > 0 && ItemDisplayToDots(ctx, 0, top) > hi) --top;
    LONG bottom = ItemDotsToDisplay(ctx, 0, lo);
    while (ItemDisplayToDots(ctx, 0, bottom) < lo) ++bottom;
    if (maximum) *maximum = ItemDisplayToDots(ctx, 0, top);
    if (minimum) *minimum = ItemDisplayToDots(ctx, 0, bottom);
    return 1;
  }
  return 0;
}

int PaperPageGetControlLimits(DriverContext* ctx, const ControlRecord* control, LONG* first, LONG* second) {
  if (control == nullptr) return 0;
  int list = 0;
  const int length = SideOf(control->controlId, &list);
  if (length < 0) return 0;
  LONG source, orient;
  if (list) {
    source = Get(ctx, ItemId::wdmFreeSizeTray);
    orient = Get(ctx, ItemId::wdmFreeSizeOrient);
  } else if (Get(ctx, ItemId::wdmInputFreeSizeType) == 1) {
    source = Get(ctx, ItemId::zdmPaperFreeSizeTray);
    orient = Get(ctx, ItemId::zdmPaperFreeSizeOrient);
  } else {
    source = Get(ctx, ItemId::zdmPrintFreeSizeTray);
    orient = Get(ctx, ItemId::zdmPrintFreeSizeOrient);
  }
  return PaperPageGetSizeLimits(ctx, source, orient, first, second, length);
}

namespace {

// The controls of the custom size input page and the items they edit for
// the document size (command 200) and for the output size (201).
constexpr WORD kSizeInputPage = 1041;
struct SizeInputBinding {
  WORD controls[6];
  WORD documentItem;
  WORD outputItem;
};
constexpr SizeInputBinding kSizeInputBindings[] = {
    {{2682, 2683, 2684, 2685, 2686, 2687}, ItemId::zdmPaperFreeSizeLength, ItemId::zdmPrintFreeSizeLength},
    {{2689, 2690, 2691, 2692, 2693, 2694}, ItemId::zdmPaperFreeSizeWidth, ItemId::zdmPrintFreeSizeWidth},
    {{2697}, ItemId::zdmPaperFreeSizeTray, ItemId::zdmPrintFreeSizeTray},
    {{2701, 2702}, ItemId::zdmPaperFreeSizeOrient, ItemId::zdmPrintFreeSizeOrient},
    {{3073, 3074}, ItemId::wdmPaperFreeSizeOrient2, ItemId::wdmPrintFreeSizeOrient2},
};

// Binds the page's controls that the model offers to the document or the
// output size: the feature key, the item and the rule node of each. The
// items are marked changed, so that the page's next refresh shows their
// values in the controls.
void BindSizeInput(DriverContext* ctx, bool document) {
  PageRecord* page = CtxFindPageById(ctx, kSizeInputPage);
  if (page == nullptr) return;
  for (const SizeInputBinding& b : kSizeInputBindings) {
    ItemRecord* item = ItemFindById(ctx, document ? b.documentItem : b.outputItem);
    const WORD key = item != nullptr ? item->key : 0;
    if (key == 0) continue;
    for (WORD id : b.controls) {
      ControlRecord* c = id != 0 ? CtxFindControlById(ctx, page, id) : nullptr;
      if (c == nullptr) continue;
      c->featureKey = key;
      c->item = item;
      c->uiRecord = ctx->image != nullptr ? CtxGetUiRecord(ctx, key) : 0;
    }
    item->state |= 1;
  }
}

// Binds the custom size input to the size its input type names, when its
// controls are bound to the other one.
void BindSizeInputByType(DriverContext* ctx) {
  const bool document = Get(ctx, ItemId::wdmInputFreeSizeType) == 1;
  PageRecord* page = CtxFindPageById(ctx, kSizeInputPage);
  if (page == nullptr) return;
  const SizeInputBinding& length = kSizeInputBindings[0];
  for (WORD id : length.controls) {
    const ControlRecord* c = id != 0 ? CtxFindControlById(ctx, page, id) : nullptr;
    if (c == nullptr || c->item == nullptr) continue;
    if (c->item->id != (document ? length.documentItem : length.outputItem)) BindSizeInput(ctx, document);
    return;
  }
}

}  // namespace

int PaperPageInInchMode(DriverContext* ctx) {
  return ItemIsCustomPaperInch(ctx) && Get(ctx, ItemId::wdmInputFreeSizeType) == 1 ? 1 : 0;
}

void PaperPageUpdateInchSize(DriverContext* ctx) {
  if (!PaperPageInInchMode(ctx)) return;
  ControlRecord* edits[2] = {VisibleEdit(ctx, kDocumentSides[0].firstEdit),
                             VisibleEdit(ctx, kDocumentSides[1].firstEdit)};
  if (edits[0] == nullptr || edits[1] == nullptr) return;
  for (int i = 0; i < 2; ++i) {
    const DocumentSide& side = kDocumentSides[i];
    const LONG dots = Get(ctx, side.dotsItem);
    LONG lo = 0, hi = 0;
    if (!DataRange(ctx, side.dotsItem, &lo, &hi) || dots < lo || dots > hi) continue;
    const LONG shown = ClampShown(ctx, edits[i], ItemDotsToDisplay(ctx, 0, dots));
    if (shown != Get(ctx, side.inchItem)) ItemSetById(ctx, side.inchItem, shown);
  }
}

void PaperPageInputDefaults(DriverContext* ctx) {
  PageRecord* page = CtxFindPageById(ctx, kInputPage);
  if (page == nullptr) return;
  for (const DocumentSide& side : kDocumentSides) {
    ControlRecord* edit = CtxFindControlById(ctx, page, side.firstEdit);
    if (edit == nullptr || edit->item == nullptr) continue;
    ItemSetById(ctx, edit->item->id, DataDefault(ctx, edit->item->id));
  }
}

int PaperPageUnitDialogOk(DriverContext* ctx) {
  const LONG unit = Get(ctx, ItemId::zdmDspUnit);
  if (unit == Get(ctx, ItemId::wdmDspUnit)) return 0;
  ItemSetById(ctx, ItemId::wdmDspUnit, unit);
  if (unit == 1 && PaperPageInInchMode(ctx)) {
    for (const DocumentSide& side : kDocumentSides) {
      ControlRecord* edit = VisibleEdit(ctx, side.firstEdit);
      const LONG dots = Get(ctx, side.dotsItem);
      LONG inch;
      if (dots == DataDefault(ctx, side.dotsItem)) {
        inch = ItemDotsToDisplay(ctx, 0, dots);
      } else {
        // Through tenths of a millimetre, truncated to hundredths of an
        // inch, as the size was shown before the switch.
        const DWORD mm = GeoDotsToUnits(kGeoUnitMm10, static_cast<DWORD>(dots), kGeoDotsPerInch);
        inch = ClampShown(ctx, edit, static_cast<LONG>(GeoMmToInch(mm)));
      }
      ItemSetById(ctx, side.inchItem, inch);
    }
  } else if (unit == 0 && Get(ctx, ItemId::dmPaperSize) == kPaperCustom &&
             Get(ctx, ItemId::wdmInputFreeSizeType) == 1) {
    for (const DocumentSide& side : kDocumentSides) {
      if (Get(ctx, side.dotsItem) == DataDefault(ctx, side.dotsItem)) continue;
      // A copy that no longer describes the size leaves the size as it is.
      if (!InchCopyCurrent(ctx, side)) continue;
      const DWORD mm = GeoInchToMmUp(static_cast<DWORD>(Get(ctx, side.inchItem)));
      const LONG shown = ClampShown(ctx, VisibleEdit(ctx, side.firstEdit), static_cast<LONG>(mm));
      ItemSetById(ctx, side.dotsItem, ItemDisplayToDots(ctx, 0, shown));
    }
  }
  return 1;
}

int PaperPageListSelected(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  return wa != nullptr && wa->freeSizeSelected >= 0 && wa->freeSizeSelected < kFreeSizeSlots
             ? static_cast<int>(wa->freeSizeSelected)
             : 0;
}

void PaperPageListStart(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr) return;
  wa->freeSizeSelected = 0;
  ListSelectFreeSize(ctx, 0);
}

void PaperPageListChoose(DriverContext* ctx, int slot) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr) return;
  ListCaptureFreeSize(ctx, PaperPageListSelected(ctx));
  if (slot < 0 || slot >= kFreeSizeSlots) return;
  wa->freeSizeSelected = slot;
  ListSelectFreeSize(ctx, slot);
}

void PaperPageListCapture(DriverContext* ctx) { ListCaptureFreeSize(ctx, PaperPageListSelected(ctx)); }

void PaperPageListDefaults(DriverContext* ctx, void (*perSlot)(DriverContext* ctx, int slot, void* arg), void* arg) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr) return;
  ListLoadDefaultFreeSizes(ctx);
  for (int n = 0; n < kFreeSizeSlots; ++n) {
    ListSelectFreeSize(ctx, n);
    if (perSlot != nullptr) perSlot(ctx, n, arg);
    ListCaptureFreeSize(ctx, n);
  }
  wa->freeSizeSelected = 0;
  ListSelectFreeSize(ctx, 0);
}

LONG PaperPageCommand(DriverContext* ctx, WORD command, void*) {
  const int slot = PaperPageListSelected(ctx);
  switch (command) {
    case 200:
    case 201:
      BindSizeInput(ctx, command == 200);
      return 1;
    case 202: {
      bool swapped = false;
      SwapWhenShorter(ctx, ItemId::wdmFreeSizeLength, ItemId::wdmFreeSizeWidth, &swapped);
      if (swapped) ListCaptureFreeSize(ctx, slot);
      SwapWhenShorter(ctx, ItemId::zdmPaperFreeSizeLength, ItemId::zdmPaperFreeSizeWidth, &swapped);
      SwapWhenShorter(ctx, ItemId::zdmPrintFreeSizeLength, ItemId::zdmPrintFreeSizeWidth, &swapped);
      if (PaperPageInInchMode(ctx))
        SwapWhenShorter(ctx, ItemId::zdmPaperINCHLength, ItemId::zdmPaperINCHWidth, &swapped);
      return 1;
    }
    case 203:
      GeoTrayOfUserPaper(ctx, Get(ctx, ItemId::dmPaperSize), 1);
      return 1;
    case 204:
      GeoTrayOfUserPaper(ctx, Get(ctx, ItemId::zdmOutPaperSize), 1);
      return 1;
    case 205:
      ListCaptureFreeSize(ctx, slot);
      return 1;
    default:
      return 0;
  }
}

LONG PaperPageEvent(DriverContext* ctx, LONG event, void* args, void*) {
  // The inch mode is worked out only by the events that read it: the walks
  // of stored items send every module one event per item.
  const auto inch = [ctx] { return PaperPageInInchMode(ctx) != 0; };
  switch (event) {
    case kModEvEditGetValue:
    case kModEvEditGetValue2: {
      // A copy that no longer describes the size (the size set where no
      // edit keeps it) is not shown: the edit shows the size itself.
      auto* a = static_cast<ModEvControlValueArgs*>(args);
      if (inch() && a != nullptr && a->control != nullptr)
        if (const WORD item = InchItemOf(a->control->controlId, true))
          for (const DocumentSide& side : kDocumentSides)
            if (side.inchItem == item && InchCopyCurrent(ctx, side)) a->value = Get(ctx, item);
      return 1;
    }
    case kModEvEditSetValue: {
      auto* a = static_cast<ModEvControlValueArgs*>(args);
      if (inch() && a != nullptr && a->control != nullptr)
        if (const WORD item = InchItemOf(a->control->controlId, true)) ItemSetById(ctx, item, a->value);
      return 1;
    }
    case kModEvEditSetConverted:
    case kModEvEditSetConverted2: {
      auto* a = static_cast<ModEvControlValueArgs*>(args);
      if (inch() && a != nullptr && a->control != nullptr)
        if (const WORD item = InchItemOf(a->control->controlId, true))
          ItemSetById(ctx, item, ItemDotsToDisplay(ctx, 0, a->value));
      return 1;
    }
    case kModEvScrollSetValue: {
      auto* a = static_cast<ModEvControlValueArgs*>(args);
      if (inch() && a != nullptr && a->control != nullptr)
        if (const WORD item = InchItemOf(a->control->controlId, false)) ItemSetById(ctx, item, a->value);
      return 1;
    }
    case kModEvRecalculate:
      PaperPageUpdateInchSize(ctx);
      return 1;
    case kModEvPaperToItems: {
      // The sender hands the devmode itself.
      const BYTE* devmode = static_cast<const BYTE*>(args);
      if (inch() && devmode != nullptr) {
        ItemSetById(ctx, ItemId::zdmPaperINCHLength,
                    static_cast<LONG>(GeoMmToInch(static_cast<DWORD>(DevmodeShort(devmode, kDmOffPaperLength)))));
        ItemSetById(ctx, ItemId::zdmPaperINCHWidth,
                    static_cast<LONG>(GeoMmToInch(static_cast<DWORD>(DevmodeShort(devmode, kDmOffPaperWidth)))));
      }
      return 1;
    }
    case kModEvItemsToPaper: {
      auto* a = static_cast<ModEvItemsToPaperArgs*>(args);
      if (inch() && a != nullptr) {
        // A side whose copy was never kept (the size typed where no edit
        // keeps it, or set by a program) takes it afresh from its dots;
        // the devmode would otherwise get a size of 0.
        for (const DocumentSide& side : kDocumentSides)
          if (!InchCopyCurrent(ctx, side)) RenewInchCopy(ctx, side);
        const LONG length = static_cast<LONG>(GeoInchToMmUp(static_cast<DWORD>(Get(ctx, ItemId::zdmPaperINCHLength))));
        const LONG width = static_cast<LONG>(GeoInchToMmUp(static_cast<DWORD>(Get(ctx, ItemId::zdmPaperINCHWidth))));
        ItemSetById(ctx, ItemId::dmPaperLength, length);
        ItemSetById(ctx, ItemId::dmPaperWidth, width);
        if (a->devmode != nullptr) {
          PutDevmodeShort(a->devmode, kDmOffPaperLength, length);
          PutDevmodeShort(a->devmode, kDmOffPaperWidth, width);
        }
        a->handled = 1;
      }
      return 1;
    }
    case kModEvControlRange: {
      auto* a = static_cast<ModEvControlRangeArgs*>(args);
      LONG hi = 0, lo = 0;
      if (a != nullptr && PaperPageGetControlLimits(ctx, a->control, &hi, &lo)) {
        a->maximum = ItemDotsToDisplay(ctx, 0, hi);
        a->minimum = ItemDotsToDisplay(ctx, 0, lo);
        a->handled = 1;
      }
      return 1;
    }
    case kModEvValueChanged: {
      auto* a = static_cast<ModEvValueChangedArgs*>(args);
      if (a == nullptr || a->page == nullptr) return 1;
      // The user paper list's values go into the list items of every slot.
      if (a->page->pageId == kListPage)
        for (int n = 0; n < kFreeSizeSlots; ++n) ListSyncFreeSizeItems(ctx, n);
      // A user paper chosen as the document or output size loads its size.
      for (int i = 0; a->uiRecord != 0 && a->page->controls != nullptr && i < a->page->controlCount; ++i) {
        const ControlRecord& c = a->page->controls[i];
        if (c.uiRecord != a->uiRecord) continue;
        if (c.controlId == kPaperSizeCombo) ItemSyncPaperSettings(ctx, 3);
        if (c.controlId == kOutputSizeCombo || c.controlId == kOutputSizeCombo2) ItemSyncPaperSettings(ctx, 4);
        break;
      }
      return 1;
    }
    case kModEvControlEnable: {
      // The orientation radios of ids of their own stand for a value the
      // rules may not offer (landscape without the multi-purpose feed):
      // that button is greyed, where a list would leave the value out. The
      // rest of the greying is the caution judges'.
      auto* a = static_cast<ModEvControlEnableArgs*>(args);
      const ControlRecord* c = a != nullptr ? a->control : nullptr;
      if (c == nullptr || c->classId != kCtlClassRadio || c->linkedControl == 0 || a->uiRecord == 0 ||
          a->page == nullptr || (a->page->pageId != kListPage && a->page->pageId != kInputPage))
        return 0;
      const LONG value = ItemRadioValueId(ctx, c);
      if (!RuleIsValueDisabled(a->uiRecord, static_cast<WORD>(value), ctx)) return 0;
      a->state = 1;
      a->handled = 1;
      return 1;
    }
    case kModEvDialogCancelled:
      // A cancelled dialog put the input type back as it was: the custom
      // size input edits that size again. Not answered, so that the other
      // modules see the event too.
      BindSizeInputByType(ctx);
      return 0;
    case kModEvEditInchUnit: {
      auto* a = static_cast<ModEvEditInchUnitArgs*>(args);
      if (a != nullptr && a->control != nullptr) {
        const WORD id = a->control->controlId;
        if (In(id, kInchUnitEdits, std::size(kInchUnitEdits)) || (id >= kInputLengthFirst && id <= kInputLengthEditLast) ||
            (id >= kInputWidthFirst && id <= kInputWidthEditLast) ||
            In(id, kListDocumentLength, std::size(kListDocumentLength)) ||
            In(id, kListDocumentWidth, std::size(kListDocumentWidth)))
          a->flag = 1;
      }
      return 1;
    }
    default:
      return 0;
  }
}
