// The PJL-line handle: its context, the model's variables, the slots and
// the conversion of value texts to settings and back.
#include "api/exc_handle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "connect/bidi_query.h"
#include "connect/connect.h"
#include "datafile/image_format.h"
#include "rules/rule_eval.h"
#include "settings/context.h"
#include "settings/context_cache.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_text.h"
#include "devmode/caps_values.h"

namespace {

// The sort function (slot 61) is written through COLLATE's item.
constexpr int32_t kAliasSlot = 61;
constexpr int32_t kAliasItem = 119;
// Item 38 (the destination resolution) scales the items of attribute 2.
constexpr WORD kResolutionItem = 38;
constexpr int64_t kScaleDpi = 1200;
constexpr uint16_t kAttrResolutionScaled = 2;

bool InSlots(int32_t slot) { return slot >= 1 && slot <= static_cast<int32_t>(kExcSlotCount); }

// Runs the rules that follow from a changed item; an item without a data-file record has none to
// run.
void ApplyTransact(ExcHandle* h, int32_t item) {
  const DWORD ui = ExcFindUiRecord(h->ctx, item);
  if (ui) RuleApplyTransact(ui, h->ctx);
}

void ApplyActions(ExcHandle* h, const PjlAction* a, bool applyNow) {
  // The count ends the walk after 64 actions, so a chain that loops back on itself cannot hang the
  // call.
  for (int guard = 0; a && guard < 64; a = a->next, ++guard) ExcSetSlot(h, a->itemId, a->value, applyNow);
}

// The data-file record of a variable, read into ui; false when none.
bool UiOf(ExcHandle* h, const PjlVariable* var, UiRecord* ui) {
  const DWORD off = ExcFindUiRecord(h->ctx, var->itemId);
  if (!off) return false;
  *ui = ImgRec<UiRecord>(h->ctx->image, off);
  return true;
}

bool NumericOf(ExcHandle* h, const UiRecord& ui, NumericBlock* n) {
  if (!ui.options || (ui.type & ~kUiIdentity) != kUiNumeric) return false;
  *n = ImgRec<NumericBlock>(h->ctx->image, ui.options);
  // Both factors must be non-zero because each serves as a divisor: one when a line is read, the
  // other when it is written.
  return n->scaleNum != 0 && n->scaleDen != 0;
}

// The scale of an item as {multiplier, divisor} from PJL units to item
// units; false without a usable block.
bool ScaleOf(ExcHandle* h, const PjlVariable* var, const UiRecord& ui, int64_t* mul, int64_t* div) {
  NumericBlock n{};
  if (!NumericOf(h, ui, &n)) return false;
  *mul = n.scaleDen;
  *div = n.scaleNum;
  const ItemRecord* rec = ItemFindById(h->ctx, static_cast<WORD>(var->itemId));
  if (rec && rec->attribute == kAttrResolutionScaled) {
    // At 600 dpi the factor is 1200 / 600, so a PJL value becomes twice as many item units as the
    // block alone gives. The resolution is read at each call, so the result follows the current
    // setting.
    const int64_t dpi = static_cast<LONG>(ItemGetById(h->ctx, kResolutionItem));
    if (dpi <= 0) return false;
    *mul *= kScaleDpi;
    *div *= dpi;
  }
  return true;
}

// value x mul / div; a non-zero value never scales to 0.
LONG Scale(int64_t value, int64_t mul, int64_t div) {
  // The division drops the fraction: 7 x 3 / 2 gives 10. With 3 x 1 / 10 the quotient is 0 and the
  // result is raised to 1. Results beyond 32 bits are clamped to the nearest limit.
  const int64_t r = value * mul / div;
  if (r == 0 && value != 0) return 1;
  if (r > INT32_MAX) return INT32_MAX;
  if (r < INT32_MIN) return INT32_MIN;
  return static_cast<LONG>(r);
}

// A decimal number of the whole token; false for anything else.
bool ParseNumber(const char* text, int64_t* out) {
  char* end = nullptr;
  const long long v = strtoll(text, &end, 10);
  // Text without digits or with anything after them is refused, so "12.5" and "12 " both fail.
  if (end == text || *end != 0) return false;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  *out = v;
  return true;
}

void PutText(char out[kPjlTokenField], const char* text) {
  // A null text becomes an empty one, which the formatting functions report as having no value;
  // longer text is cut to fit the field.
  snprintf(out, kPjlTokenField, "%s", text ? text : "");
}

// The row of a value text: the first whose conditions hold, else the first.
const PjlValue* FindValueRow(ExcHandle* h, const PjlVariable* var, const char* text) {
  if (!var->values) return nullptr;
  const PjlValue* first = nullptr;
  for (int32_t i = 0; i < var->values->count; ++i) {
    const PjlValue& row = var->values->rows[i];
    if (!row.name || strcmp(row.name, text) != 0) continue;
    // Several rows may carry the same name with different conditions, so the search goes on past a
    // row whose conditions fail and keeps it only as the fallback.
    if (CapsEvalConditions(h->ctx, row.conditions)) return &row;
    if (!first) first = &row;
  }
  return first;
}

// True when every action whose slot is set holds its value there.
bool ActionsHold(const ExcHandle* h, const PjlAction* a) {
  for (int guard = 0; a && guard < 64; a = a->next, ++guard) {
    // A slot that was not set does not count against the row; only a set slot with a different
    // value does.
    if (ExcSlotSet(h, a->itemId) && h->slotValues[a->itemId] != a->value) return false;
  }
  return true;
}

}  // namespace

void ExcReleaseContext(ExcHandle* h) {
  if (h->ctx) {
    CtxRelease(h->ctx);
    // Clearing the pointer makes a second release harmless, and leaves the handle without a
    // context if the rebuild that follows fails.
    h->ctx = nullptr;
    CtxCacheExpire(1);
  }
}

int ExcRebuildContext(ExcHandle* h, bool query) {
  ExcReleaseContext(h);
  h->ctx = CtxCreateBasic(h->printer, h->printer, 0, kCtxKindPjlApi);
  if (!h->ctx) return -1;
  // The device-query state: stored results when there are any, otherwise
  // the query the printer's state asks for, without a window to show.
  (void)query;
  BidiRestoreState(h->ctx, nullptr);
  return 0;
}

void ExcDropChange(ExcHandle* h) {
  free(h->change);
  h->change = nullptr;
  h->changeLength = 0;
}

int ExcReset(ExcHandle* h, bool rebuild) {
  // The arrays have one element more than there are slots, since index 0 is unused and slot 724 is
  // the last index.
  memset(h->slotFlags, 0, kExcSlotCount + 1);
  memset(h->slotValues, 0, (kExcSlotCount + 1) * sizeof(LONG));
  ExcDropChange(h);
  free(h->base);
  h->base = nullptr;
  h->baseLength = 0;
  // Applied lines have also changed items inside the context, so clearing the slots alone would
  // leave those settings behind; a fresh context removes them.
  return rebuild ? ExcRebuildContext(h, false) : 0;
}

const PjlTable* ExcTable(ExcHandle* h) { return CapsGetModelPjlTable(h ? h->ctx : nullptr); }

const PjlVariable* ExcFindVariable(ExcHandle* h, const char* name, uint32_t mask) {
  const PjlTable* t = ExcTable(h);
  if (!name || !t) return nullptr;
  for (int32_t i = 0; i < t->count; ++i) {
    const PjlVariable& v = t->rows[i];
    if (!v.name || strcmp(v.name, name) != 0) continue;
    // The first row with the name decides: a mask or condition that fails ends the search instead
    // of trying a later row of the same name.
    if (!(v.queryFlags & mask)) return nullptr;
    if ((v.queryFlags & kPjlQueryOption) && v.conditions &&
        !CapsEvalMappedConditions(h->ctx, v.conditions))
      return nullptr;
    return &v;
  }
  return nullptr;
}

// Apart from the force-feed type, a variable counts as active once its own slot and the slot of
// each of its actions are set. ExcUpdateCommand relies on this to ignore lines for settings the
// base did not establish.
bool ExcIsVariableActive(ExcHandle* h, const PjlVariable* var) {
  if (var->type == kPjlTypeForceFeed) return true;
  if (!ExcSlotSet(h, var->itemId)) return false;
  for (const PjlAction* a = var->actions; a; a = a->next)
    if (!ExcSlotSet(h, a->itemId)) return false;
  return true;
}

// The range check comes first, so callers may pass an unchecked item id; an id outside the slots
// reads as not set.
bool ExcSlotSet(const ExcHandle* h, int32_t slot) { return InSlots(slot) && h->slotFlags[slot]; }

// Without applyNow the value is just recorded and stored in its item. With applyNow a real change
// also runs the item's rules and refreshes the other set slots.
void ExcSetSlot(ExcHandle* h, int32_t slot, LONG value, bool applyNow) {
  if (!InSlots(slot)) return;
  const bool items = slot <= static_cast<int32_t>(kExcItemSlots);
  if (!applyNow) {
    h->slotFlags[slot] = 1;
    h->slotValues[slot] = value;
    if (items) ItemSetById(h->ctx, static_cast<WORD>(slot), value);
    return;
  }
  // An unchanged value stops here, so repeating a line does not run the rules again.
  if (h->slotFlags[slot] && h->slotValues[slot] == value) return;
  h->slotFlags[slot] = 1;
  h->slotValues[slot] = value;
  // Slots 723 and 724 have no item behind them, so there is nothing to store and no rule to run.
  if (!items) return;
  ItemSetById(h->ctx, static_cast<WORD>(slot), value);
  ApplyTransact(h, slot);
  // The rules may have changed other items, or this one, so the set slots are read back to match
  // the settings.
  ExcCaptureSlots(h);
}

void ExcCaptureSlots(ExcHandle* h) {
  // The loop ends at 722: the punch group and booklet slots have no item to read from and keep
  // what was recorded.
  for (uint32_t s = 1; s <= kExcItemSlots; ++s)
    if (h->slotFlags[s]) h->slotValues[s] = static_cast<LONG>(ItemGetById(h->ctx, static_cast<WORD>(s)));
}

// The binding may come from any of the three families, as only its side offset is kept. Booklet 1
// with binding 3 gives 17 + 2 = 19, and booklet 0 with binding 21 gives 1 + 1 = 2. Any other
// binding gets the base itself.
LONG ExcMapBindingValue(LONG booklet, LONG binding) {
  LONG base = 0;
  switch (booklet) {
    case 0: base = 1; break;
    case 1: base = 17; break;
    case 2: base = 20; break;
    default: return binding;
  }
  switch (binding) {
    case 2: case 18: case 21: return base + 1;
    case 3: case 19: case 22: return base + 2;
    default: return base;
  }
}

// Takes the side offset off and looks up the base: 22 becomes 20 and gives state 2, while 2
// becomes 1 and gives state 0. A value outside the three families, such as 5, gives -1.
LONG ExcDeriveBooklet(LONG binding) {
  LONG base = binding;
  switch (binding) {
    case 2: case 18: case 21: base = binding - 1; break;
    case 3: case 19: case 22: base = binding - 2; break;
    default: break;
  }
  switch (base) {
    case 1: return 0;
    case 17: return 1;
    case 20: return 2;
    default: return -1;
  }
}

DWORD ExcFindUiRecord(DriverContext* ctx, int32_t itemId) {
  const DataImage* image = ctx ? ctx->image : nullptr;
  if (!image || itemId <= 0 || itemId > 0xFFFF) return 0;
  DWORD count = 0;
  // Walks the linked feature records from the header's head offset. Offset 0 ends the list, which
  // is why 0 can mean "none"; the count and the self-link test below stop a damaged list from
  // looping forever.
  for (DWORD off = ImgU32(image, kHdrFeatureHead); off && count < 0x100000; ++count) {
    const UiRecord ui = ImgRec<UiRecord>(image, off);
    // An item can have records of other variants; those are passed over.
    if (ui.itemId == itemId && ui.variant == 0) return off;
    if (ui.next == off) break;
    off = ui.next;
  }
  return 0;
}

int ExcApplyLine(ExcHandle* h, const PjlVariable* var, const char* value, bool applyNow) {
  // The variable's own actions go first, so the value handling below sees the slots and settings
  // they leave.
  ApplyActions(h, var->actions, applyNow);
  const int32_t item = var->itemId;
  if (var->type & kPjlTypeDataFile) {
    UiRecord ui{};
    // The punch group and booklet slots lie above the item range and cannot be set through a
    // data-file record.
    if (!UiOf(h, var, &ui) || item <= 0 || item > static_cast<int32_t>(kExcItemSlots)) return 0;
    const DataImage* image = h->ctx->image;
    LONG shown = 0;
    switch (var->format) {
      case kPjlFormatNames:
        for (DWORD off = ui.options, n = 0; off && n < 4096; ++n) {
          const OptionNode node = ImgRec<OptionNode>(image, off);
          const char* t = ImgStr(image, node.text);
          if (t && strcmp(t, value) == 0) {
            shown = node.valueId;
            break;
          }
          if (node.next == off) break;
          off = node.next;
        }
        break;
      case kPjlFormatBoolean:
        if (ui.options) {
          const BooleanBlock b = ImgRec<BooleanBlock>(image, ui.options);
          const char* t = ImgStr(image, b.textTrue);
          // Only the exact true text switches the item on; any other text counts as false.
          shown = (t && strcmp(t, value) == 0) ? 1 : 0;
        }
        break;
      case kPjlFormatNumber: {
        int64_t n = 0;
        if (!ParseNumber(value, &n)) return 0;
        int64_t mul = 1, div = 1;
        // Without a usable scale the number is taken as it stands.
        shown = ScaleOf(h, var, ui, &mul, &div) ? Scale(n, mul, div) : static_cast<LONG>(n);
        break;
      }
      default:
        return 0;  // strings are read, never set, through lines
    }
    const bool had = ExcSlotSet(h, item);
    // Kept before the store so that the comparison further down can tell whether the line changed
    // anything.
    const LONG old = h->slotValues[item];
    ItemSetShownById(h->ctx, static_cast<WORD>(item), shown);
    // The line gives the shown value while the slot holds the stored one, so it is read back from
    // the item instead of being copied from the line.
    const LONG stored = static_cast<LONG>(ItemGetById(h->ctx, static_cast<WORD>(item)));
    h->slotFlags[item] = 1;
    h->slotValues[item] = stored;
    // The rules run when the slot is set for the first time or its stored value differs, matching
    // what ExcSetSlot does for other items.
    if (applyNow && (!had || old != stored)) {
      ApplyTransact(h, item);
      ExcCaptureSlots(h);
    }
    return 0;
  }
  if (item <= 0) return 0;
  if (var->format == kPjlFormatNames || var->format == kPjlFormatBoolean) {
    const PjlValue* row = FindValueRow(h, var, value);
    if (!row) return 0;
    ApplyActions(h, row->actions, applyNow);
    // Such a row does its work through its actions; its own value is not written. The slot is
    // marked set with whatever the item holds afterwards.
    if (row->flags & kPjlValueOff) {
      if (item <= static_cast<int32_t>(kExcItemSlots)) {
        h->slotFlags[item] = 1;
        h->slotValues[item] = static_cast<LONG>(ItemGetById(h->ctx, static_cast<WORD>(item)));
      }
      return 0;
    }
    LONG v = row->value;
    if (var->type == kPjlTypeBinding && ExcSlotSet(h, kExcSlotBooklet)) {
      // The row's value is moved to the family of the current booklet state: in state 2, a row
      // value of 3 is stored as 22.
      v = ExcMapBindingValue(h->slotValues[kExcSlotBooklet], v);
    } else if (var->type == kPjlTypeBooklet && ExcSlotSet(h, 94)) {
      // The state is recorded first, then the binding already in slot 94 is moved to the new
      // family while keeping its side: binding 2 becomes 18 when the booklet changes to 1. If slot
      // 94 was not set there is nothing to move.
      h->slotFlags[kExcSlotBooklet] = 1;
      h->slotValues[kExcSlotBooklet] = v;
      ExcSetSlot(h, 94, ExcMapBindingValue(v, h->slotValues[94]), applyNow);
    }
    ExcSetSlot(h, item, v, applyNow);
    return 0;
  }
  if (var->format == kPjlFormatNumber && var->range) {
    int64_t n = 0;
    if (!ParseNumber(value, &n)) return 0;
    const PjlRange& r = *var->range;
    // With an itemFactor of 10 and a pjlFactor of 4, a line value of 6 is stored as 15. A zero in
    // either factor means no scaling.
    const LONG v = (r.pjlFactor && r.itemFactor) ? Scale(n, r.itemFactor, r.pjlFactor) : static_cast<LONG>(n);
    ExcSetSlot(h, item, v, applyNow);
  }
  return 0;
}

bool ExcFormatUiValue(ExcHandle* h, const PjlVariable* var, LONG shown, char out[kPjlTokenField]) {
  out[0] = 0;
  UiRecord ui{};
  if (!UiOf(h, var, &ui)) return false;
  const DataImage* image = h->ctx->image;
  switch (var->format) {
    case kPjlFormatNames:
      for (DWORD off = ui.options, n = 0; off && n < 4096; ++n) {
        const OptionNode node = ImgRec<OptionNode>(image, off);
        // The option's id is compared with the low 16 bits of the shown value.
        if (node.valueId == static_cast<WORD>(shown)) {
          PutText(out, ImgStr(image, node.text));
          break;
        }
        if (node.next == off) break;
        off = node.next;
      }
      break;
    case kPjlFormatBoolean:
      if (ui.options) {
        const BooleanBlock b = ImgRec<BooleanBlock>(image, ui.options);
        PutText(out, ImgStr(image, shown ? b.textTrue : b.textFalse));
      }
      break;
    case kPjlFormatNumber: {
      int64_t mul = 1, div = 1;
      if (!ScaleOf(h, var, ui, &mul, &div)) {
        PutText(out, "0");
        break;
      }
      // Multiplier and divisor are swapped against ExcApplyLine, which turns item units back into
      // PJL units.
      snprintf(out, kPjlTokenField, "%d", Scale(shown, div, mul));
      break;
    }
    case kPjlFormatString: {
      ItemRecord* rec = ItemFindById(h->ctx, static_cast<WORD>(var->itemId));
      BYTE* addr = rec ? ItemValueAddress(h->ctx, rec) : nullptr;
      if (!addr) break;
      const unsigned type = ItemDescType(rec->desc);
      const size_t size = ItemDescSize(rec->desc);
      // Two bytes shorter than the output field, which leaves room for the quotes added below.
      char text[kPjlTokenField - 2] = {};
      if (type == ItemValueType::kWide || type == ItemValueType::kWideText ||
          type == ItemValueType::kTextBuffer) {
        WCHAR wide[kPjlTokenField] = {};
        // One unit of the zeroed buffer is kept free, so the copy is terminated even when the item
        // fills its whole size.
        const size_t chars = size / sizeof(WCHAR) < kPjlTokenField - 1 ? size / sizeof(WCHAR) : kPjlTokenField - 1;
        memcpy(wide, addr, chars * sizeof(WCHAR));
        ResWideToAnsi(text, wide, sizeof(text) - 1);
        text[sizeof(text) - 1] = 0;
      } else {
        // The item's size bounds the search, because a full text field need not end in a NUL.
        const size_t n = strnlen(reinterpret_cast<const char*>(addr), size);
        memcpy(text, addr, n < sizeof(text) - 1 ? n : sizeof(text) - 1);
      }
      // An empty string leaves the output empty, and the function then reports no value instead of
      // a pair of quotes.
      if (text[0]) snprintf(out, kPjlTokenField, "\"%s\"", text);
      break;
    }
    default:
      break;
  }
  return out[0] != 0;
}

bool ExcFormatValue(ExcHandle* h, const PjlVariable* var, char out[kPjlTokenField]) {
  out[0] = 0;
  const int32_t item = var->itemId;
  if (item <= 0) return false;
  // The two special slots would pass the 16-bit limit, so they are excluded by number to keep them
  // away from the item functions.
  const bool isItem = item != static_cast<int32_t>(kExcSlotPunchGroup) &&
                      item != static_cast<int32_t>(kExcSlotBooklet) && item <= 0xFFFF;
  if (var->type & kPjlTypeDataFile) {
    if (!isItem) return false;
    return ExcFormatUiValue(h, var, ItemGetShownById(h->ctx, static_cast<WORD>(item)), out);
  }
  // A set slot wins over the item's current value; a special slot that is not set counts as 0.
  LONG value = 0;
  if (ExcSlotSet(h, item)) value = h->slotValues[item];
  else if (isItem) value = static_cast<LONG>(ItemGetById(h->ctx, static_cast<WORD>(item)));
  if (var->format == kPjlFormatNames || var->format == kPjlFormatBoolean) {
    if (!var->values) return false;
    for (int32_t i = 0; i < var->values->count; ++i) {
      const PjlValue& row = var->values->rows[i];
      // The first fitting row gives the name. A row marked kPjlValueOff fits any value as long as
      // its actions hold, so the order of the rows decides between it and an exact match.
      if ((row.value == value || (row.flags & kPjlValueOff)) && ActionsHold(h, row.actions)) {
        PutText(out, row.name);
        break;
      }
    }
  } else if (var->format == kPjlFormatNumber) {
    const PjlRange* r = var->range;
    // The reverse of the scaling in ExcApplyLine: with a pjlFactor of 4 and an itemFactor of 10, a
    // stored 15 is written as 6.
    const LONG v = (r && r->pjlFactor && r->itemFactor) ? Scale(value, r->pjlFactor, r->itemFactor) : value;
    snprintf(out, kPjlTokenField, "%d", v);
  }
  return out[0] != 0;
}

void ExcWriteAllLines(ExcHandle* h, PjlText* out) {
  const PjlTable* t = ExcTable(h);
  if (!t) return;
  // Two slots can lead to one variable, as 61 and 119 both do to item 119; the marks keep its line
  // from being written twice. The search below stops at 128 rows to stay inside this array.
  bool written[128] = {};
  for (uint32_t s = 1; s <= kExcSlotCount; ++s) {
    if (!h->slotFlags[s]) continue;
    const int32_t item = static_cast<int32_t>(s) == kAliasSlot ? kAliasItem : static_cast<int32_t>(s);
    int32_t index = -1;
    for (int32_t i = 0; i < t->count && i < 128; ++i) {
      if (t->rows[i].itemId == item && (t->rows[i].queryFlags & kPjlQueryCommand)) {
        index = i;
        break;
      }
    }
    if (index < 0 || written[index]) continue;
    written[index] = true;
    const PjlVariable& var = t->rows[index];
    // A variable whose set action slots have since taken other values gets no line, because the
    // line would no longer describe the settings.
    if (!ActionsHold(h, var.actions)) continue;
    char value[kPjlTokenField];
    if (ExcFormatValue(h, &var, value)) out->AppendSetLine(var.name, value);
  }
}
