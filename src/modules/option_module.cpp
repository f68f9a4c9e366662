// The installed-options module (option_module.h): the option table, the
// toggle with its required options, and the tray list's walk and per-tray
// items.
#include "modules/option_module.h"

#include "datafile/image_format.h"
#include "datafile/image_query.h"
#include "modules/chapter_module.h"
#include "rules/image_query_ctx.h"
#include "rules/rule_eval.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"

namespace {

// Feature key of the tray list (control 2166 of the option page).
constexpr WORD kTrayListKey = 1547;
// Radios of the tray orientation.
constexpr WORD kRadioPortrait = 2173;
constexpr WORD kRadioLandscape = 2175;
// Option keys without a row whose entries follow the remote output option.
constexpr DWORD kRemoteKeyFirst = 285;
constexpr DWORD kRemoteKeyLast = 288;

// The memory sizes are set as one value of the memory item; switching one
// off falls back to what its off list names.
constexpr LONG kMemoryTypeSized = 254;

// Shared by rows 143 and 144, which differ only in the count they put in item2. The toggle has
// already set the unit item to 1 - 1 = 0 when this list runs, so the list only has to clear the
// count.
constexpr OptionSetting kOffFeedUnits[] = {{ItemId::zdm1StepOptionNum, 0}, {0, 0}};
constexpr OptionSetting kOffFeedUnitsTwo[] = {{ItemId::zdm1StepOptionNum, 2}, {0, 0}};
// The type entry must be there although the size is what changes: the toggle first writes 1 - 254
// = -253 to the memory type, and this entry puts 254 back before the size is set.
constexpr OptionSetting kOffRam192[] = {{ItemId::zdmMemoryType, kMemoryTypeSized}, {ItemId::zdmPrinterMemory, 607}, {0, 0}};
constexpr OptionSetting kOffRam256[] = {{ItemId::zdmMemoryType, kMemoryTypeSized}, {ItemId::zdmPrinterMemory, 609}, {0, 0}};
constexpr OptionSetting kOffRam384[] = {{ItemId::zdmMemoryType, kMemoryTypeSized}, {ItemId::zdmPrinterMemory, 613}, {0, 0}};
// Shared by rows 606 and 608. No row stands for 604, so after this fallback none of the memory
// rows reads as on.
constexpr OptionSetting kOffRam96[] = {{ItemId::zdmMemoryType, kMemoryTypeSized}, {ItemId::zdmPrinterMemory, 604}, {0, 0}};
constexpr OptionSetting kOffRam352[] = {{ItemId::zdmMemoryType, kMemoryTypeSized}, {ItemId::zdmPrinterMemory, 612}, {0, 0}};

// The installed-options table of this build. No row has a dependency, a
// requires-one-of list or an on list.
const OptionRow kOptionRows[] = {
    {143, ItemId::zdmSourceOptionType1Step, 1, ItemId::zdm1StepOptionNum, 1, 0, nullptr, nullptr, nullptr, kOffFeedUnits, 1, 1},
    {144, ItemId::zdmSourceOptionType1Step, 1, ItemId::zdm1StepOptionNum, 2, 0, nullptr, nullptr, nullptr, kOffFeedUnits, 1, 1},
    {146, ItemId::zdmSourceOptionTypeDuplex, 1, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 1},
    {145, ItemId::zdmOutputOptionTypeHDD, 1, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 1},
    {607, ItemId::zdmMemoryType, kMemoryTypeSized, ItemId::zdmPrinterMemory, 607, 0, nullptr, nullptr, nullptr, kOffRam192, 0, 0},
    {609, ItemId::zdmMemoryType, kMemoryTypeSized, ItemId::zdmPrinterMemory, 609, 0, nullptr, nullptr, nullptr, kOffRam256, 0, 0},
    {613, ItemId::zdmMemoryType, kMemoryTypeSized, ItemId::zdmPrinterMemory, 613, 0, nullptr, nullptr, nullptr, kOffRam384, 0, 0},
    {606, ItemId::zdmMemoryType, kMemoryTypeSized, ItemId::zdmPrinterMemory, 606, 0, nullptr, nullptr, nullptr, kOffRam96, 0, 0},
    {608, ItemId::zdmMemoryType, kMemoryTypeSized, ItemId::zdmPrinterMemory, 608, 0, nullptr, nullptr, nullptr, kOffRam96, 0, 0},
    {612, ItemId::zdmMemoryType, kMemoryTypeSized, ItemId::zdmPrinterMemory, 612, 0, nullptr, nullptr, nullptr, kOffRam352, 0, 0},
    {365, ItemId::zdmSourceOptionType1Step, 1, ItemId::zdm1StepOptionNum, 3, 0, nullptr, nullptr, nullptr, kOffFeedUnitsTwo, 1, 1},
    {273, ItemId::zdmSourceOptionType1Step, 1, ItemId::zdm1StepOptionNum, 4, 0, nullptr, nullptr, nullptr, kOffFeedUnitsTwo, 1, 1},
    {0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 0},
};

LONG Shown(DriverContext* ctx, DWORD item) { return ItemGetShownById(ctx, static_cast<WORD>(item)); }
// Table fields are DWORD but item ids are WORD, so an id in a row or list must fit 16 bits or the
// cast cuts it.
void SetShown(DriverContext* ctx, DWORD item, LONG value) { ItemSetShownById(ctx, static_cast<WORD>(item), value); }

// Entries are written in list order, so a later entry for the same item wins. A null list writes
// nothing.
void ApplyList(DriverContext* ctx, const OptionSetting* list) {
  for (; list != nullptr && list->item != 0; ++list) SetShown(ctx, list->item, list->value);
}

// Writes just the pair that OptionRowIsOn tests; the row's on list is left to the caller.
void SwitchOn(DriverContext* ctx, const OptionRow* row) {
  SetShown(ctx, row->item, row->value);
  if (row->item2 != 0) SetShown(ctx, row->item2, row->value2);
}

// The tray number table's row of a shown tray value: only a tray the table
// names has a number (an unknown tray must not write tray 1's items).
bool TrayNumber(WORD shown, DWORD* n) {
  // The result is read without a null test: an unmatched tray is recognised by valueId 0, and n
  // then keeps the caller's value.
  const TrayNumberRow* row = TrayFindRow(shown);
  if (row->valueId == 0) return false;
  *n = row->trayNumber;
  return true;
}

}  // namespace

const OptionRow* TabGetOptionRows() { return kOptionRows; }

// Key 0 ends the table, so it can never name an option. The pointer leads into the static table,
// which lets OptionPageApplyRequired compare rows by address.
const OptionRow* OptionRowFind(DWORD key) {
  if (key == 0) return nullptr;
  for (const OptionRow* row = kOptionRows; row->key != 0; ++row) {
    if (row->key == key) return row;
  }
  return nullptr;
}

// A null row counts as off, so the result of OptionRowFind can be passed in directly. Rows sharing
// an item are told apart by item2: with the unit item at 1 and the count at 2, row 144 is on and
// row 143 is off.
int OptionRowIsOn(DriverContext* ctx, const OptionRow* row) {
  if (row == nullptr) return 0;
  if (Shown(ctx, row->item) != row->value) return 0;
  return row->item2 == 0 || Shown(ctx, row->item2) == row->value2 ? 1 : 0;
}

int OptionRowIsFixed(DriverContext* ctx, const OptionRow* row) {
  return row != nullptr && row->dependency != nullptr && Shown(ctx, row->dependency->item) == row->dependency->value
             ? 1
             : 0;
}

// One pass in table order over the rows that are on and carry a requirement list. A list needs at
// least one entry, because its first key is read without testing `present`. While no row has such
// a list, nothing is written and the answer is 0.
LONG OptionPageApplyRequired(DriverContext* ctx, const OptionRow* changed) {
  LONG flags = 0;
  for (const OptionRow* row = kOptionRows; row->key != 0; ++row) {
    if (row->requiresOneOf == nullptr || !OptionRowIsOn(ctx, row)) continue;
    bool any = false;
    for (const OptionKeyRef* r = row->requiresOneOf; r->present != 0; ++r) {
      if (OptionRowIsOn(ctx, OptionRowFind(r->key))) any = true;
    }
    if (any) continue;
    const OptionKeyRef* pick = row->requiresOneOf;
    const OptionRow* target = OptionRowFind(pick->key);
    // With a list of A then B and A just switched off by the user, taking A would undo the click
    // at once, so B is taken. If A was the only entry, nothing is switched on.
    if (changed != nullptr && target == changed) {
      ++pick;
      target = pick->present != 0 ? OptionRowFind(pick->key) : nullptr;
    }
    if (target == nullptr) continue;
    SwitchOn(ctx, target);
    if (target->rebuildTrays) flags |= kOptionRebuildTrays;
    if (target->repaint) flags |= kOptionRepaintList;
  }
  return flags;
}

// An answer of 0 still means a change was made, unlike -1. Example: with 143 on, toggling 144
// keeps the unit item at 1 and moves the count from 1 to 2, which also turns 143 off; both flags
// are set, so the answer is 1 | 2 = 3.
LONG OptionPageToggle(DriverContext* ctx, DWORD key) {
  const OptionRow* row = OptionRowFind(key);
  if (row == nullptr || OptionRowIsFixed(ctx, row)) return -1;
  if (!OptionRowIsOn(ctx, row)) {
    SwitchOn(ctx, row);
    ApplyList(ctx, row->onList);
  } else {
    // The inversion suits items that hold 0 or 1. It touches only the first item, so item2 changes
    // only through the off list, which must run afterwards to replace an unsuitable value.
    SetShown(ctx, row->item, 1 - row->value);
    ApplyList(ctx, row->offList);
  }
  // Runs after the writes above, because it judges requirements by the new state of the options.
  LONG flags = OptionPageApplyRequired(ctx, row);
  if (row->rebuildTrays) flags |= kOptionRebuildTrays;
  if (row->repaint) flags |= kOptionRepaintList;
  return flags;
}

// A row takes precedence over the key range. Key 286, without a row, answers 1 while the remote
// item is 0; a key with neither row nor range answers 0.
int OptionKeyIsDisabled(DriverContext* ctx, DWORD key) {
  if (OptionRowFind(key) != nullptr) return OptionRowIsFixed(ctx, OptionRowFind(key));
  return key >= kRemoteKeyFirst && key <= kRemoteKeyLast && ItemGetById(ctx, ItemId::zdmOutputOptionTypeRemote) == 0
             ? 1
             : 0;
}

// ---------------------------------------------------------------------------
// Trays.

WORD OptionTrayItem(WORD firstItem, DWORD trayNumber) {
  // Number 31 gives firstItem + 31; 32 and above would run into items of another meaning, so they
  // give 0, which callers treat as no item.
  return trayNumber < static_cast<DWORD>(kOptionTrayNumbers) ? static_cast<WORD>(firstItem + trayNumber) : 0;
}

WORD OptionTrayItemOf(WORD firstItem, WORD trayShown) {
  DWORD n = 0;
  return TrayNumber(trayShown, &n) ? OptionTrayItem(firstItem, n) : 0;
}

int OptionPageBuildTrays(DriverContext* ctx, WORD bound, OptionTrayList* out) {
  *out = OptionTrayList{};
  out->bound = bound;
  const DataImage* image = ctx != nullptr ? ctx->image : nullptr;
  const DWORD record = ImgFindUiRecordByKey(image, kTrayListKey);
  if (record == 0) return 0;
  DWORD off = ImgRec<UiRecord>(image, record).options;
  bool first = true;
  // The walk is bounded by what the image can hold, so a damaged list
  // cannot loop.
  for (DWORD steps = 0; off != 0 && steps < ImgMaxListSteps(image); ++steps) {
    const OptionNode node = ImgRec<OptionNode>(image, off);
    // Advance before the `continue` below, or a tray without a field item would be read again
    // until the step limit.
    off = node.next;
    const bool listed = RuleIsValueDisabled(record, node.valueId, ctx) == 0;
    // A full list stops only the adding: later trays still get their field bit updated.
    if (listed && out->count < kOptionTrayNumbers) {
      out->tray[out->count++] = node.valueId;
      if (first) out->bound = node.valueId;
      first = false;
    }
    const WORD field = OptionTrayItemOf(ItemId::zdmTrayField0, node.valueId);
    if (field == 0) continue;
    const ItemValue want = listed ? 1 : 0;
    if (ItemGetById(ctx, field) != want) ItemSetById(ctx, field, want);
  }
  return out->count;
}

// The defaults set first stand for a tray without a number or with one beyond 31. Paper and media
// are read as shown values, orientation and lock as stored ones reduced to a two-way choice.
void OptionPageGetTrayValues(DriverContext* ctx, WORD trayShown, OptionTrayValues* out) {
  *out = OptionTrayValues{0, 0, kRadioPortrait, 0};
  DWORD n = 0;
  if (!TrayNumber(trayShown, &n) || n >= static_cast<DWORD>(kOptionTrayNumbers)) return;
  out->paper = Shown(ctx, OptionTrayItem(ItemId::zdmTray1Paper, n));
  out->media = Shown(ctx, OptionTrayItem(ItemId::zdmTray1Media, n));
  out->orientRadio = ItemGetById(ctx, OptionTrayItem(ItemId::zdmTrayOrient0, n)) != 0 ? kRadioLandscape : kRadioPortrait;
  out->lock = ItemGetById(ctx, OptionTrayItem(ItemId::zdmTrayLock0, n)) != 0 ? 1 : 0;
}

// firstItem selects the run and must be the run's first item, since the tray number is added to
// it. The item is checked before the write, so an unknown tray changes nothing.
int OptionPageSetTrayValue(DriverContext* ctx, WORD trayShown, WORD firstItem, LONG shown) {
  const WORD item = OptionTrayItemOf(firstItem, trayShown);
  if (item == 0) return 0;
  SetShown(ctx, item, shown);
  return 1;
}
