// Value checks and repairs of a DriverDevmode's private items: one value
// tested against the data file's feature record (options, rules, ranges),
// repaired by the data-file default or a clamp bound, and the repair pass
// that walks items zdmMachineID-zdmHidden3Func19 after defaults are built and after every merge,
// with a fixed rule (ItemFixupTable) for each item the data file does not
// describe. Repairs never fail; invalid values are replaced, not reported.
#pragma once

#include <cstdint>

#include "settings/item_ids.h"
#include "settings/item_table.h"
#include "win/types.h"

struct DriverContext;

// Answers of a value checked against its feature record.
inline constexpr int kDmValueInvalid = 0;
inline constexpr int kDmValueValid = 1;
inline constexpr int kDmValueDisabled = 4;   // valid, but the rules disable it
inline constexpr int kDmValueCautioned = 5;  // valid, but the rules caution against it
// Answers for an item as a whole.
inline constexpr int kDmItemHandled = 1;
inline constexpr int kDmItemNoKey = 2;      // its ItemRecord has data-file key 0
inline constexpr int kDmItemNoFeature = 3;  // no feature, or the feature's kind is TypeUnknown

// Pass modes of the repair pass.
inline constexpr int kDmPassDefaults = 1;  // building the default devmode
inline constexpr int kDmPassMerge = 2;     // after a merge

// MergeFlags bits the checks read from the WorkArea.
inline constexpr DWORD kMergeKeepDisabled = 0x80000;   // a rule-disabled value stays
inline constexpr DWORD kMergeClampScale = 0x40000000;  // repair by clamping, not resetting

// Checks one value and repairs the item when it is rejected: 1 handled, 2 no
// data-file key, 3 no feature (nothing written for 2 and 3).
int DmValidateItem(WORD itemId, LONG value, DriverContext* ctx);
// The same check without repairing: 1 for a valid or cautioned value, 0 for
// a rejected one, 2 or 3 as DmValidateItem.
int DmCheckItem(WORD itemId, LONG value, DriverContext* ctx);
// DmCheckItem on the simpler selectability test: 1 selectable, else 0; 2/3.
int DmCheckItemValue(WORD itemId, LONG value, DriverContext* ctx);
// A value that is not selectable: for a pick item with a value map, whether
// the map lists it; otherwise the item is reset (zdmPresetNo keeps 0..127
// and -1) and the answer is 1. 2/3 as DmValidateItem.
int DmValidateItemListed(WORD itemId, LONG value, DriverContext* ctx);

// Repairs one value: zdmScaleH and zdmScaleV with a Numeric feature are clamped to its
// range; everything else goes back to the data-file default.
void DmClampOrReset(DriverContext* ctx, ItemRecord* rec, WORD itemId, LONG value);

// A stored value against the feature record uiRecord: 0 invalid, 1 valid,
// 4 disabled, 5 cautioned. May rewrite zdmNUPPOSTKind and
// zdmNUPType for an N-up value.
int DmCheckValueByUiRecord(ItemRecord* rec, WORD itemId, LONG value, DriverContext* ctx,
                           DWORD uiRecord);
// The same without special items or cautions: 1 selectable, 0 not.
int DmIsValueSelectable(ItemRecord* rec, WORD itemId, LONG value, DriverContext* ctx);

// A row of ItemFixupTable: the rule for an item without a data-file key.
// The handler gets (item id, current value, record, parameter, pass mode,
// context) and returns 1 when it kept the value, 0 when it wrote one.
typedef int (*DmFixupHandler)(WORD itemId, LONG value, ItemRecord* rec, LONG param, int mode,
                              DriverContext* ctx);
// The row names its handler by number (DmFixupRowHandler), so the table
// holds no pointers and stays read-only data that needs no relocation.
struct DmFixupRow {
  uint32_t itemId;
  uint32_t rule;  // 1 + the index of the item's rule among the pass's rules; 0: no fixed rule
  int32_t param;
};
static_assert(sizeof(DmFixupRow) == 12, "fixup rows are 12 bytes");
// First and last item the pass visits, and the table's row count (plus a
// terminating row of zeros).
inline constexpr WORD kDmRepairFirstItem = ItemId::zdmMachineID;
inline constexpr WORD kDmRepairLastItem = ItemId::zdmHidden3Func19;
inline constexpr int kDmFixupRows = kDmRepairLastItem - kDmRepairFirstItem + 1;  // 600
// The table, kDmFixupRows + 1 rows, row n for item kDmRepairFirstItem + n.
const DmFixupRow* DmGetFixupTable();
// The handler of a row, or null when the item has no fixed rule.
DmFixupHandler DmFixupRowHandler(const DmFixupRow& row);

// The repair pass over the items kDmRepairFirstItem-kDmRepairLastItem of
// the context's devmode (devmode is the context's own; null does nothing).
// mode: kDmPassDefaults or kDmPassMerge.
void DmRunRepairPass(BYTE* devmode, DriverContext* ctx, int mode);

// N-up post kind of an N-up type value (zdmNUPType): 1-4, 9, 10, 11, else 0.
int DmNupPostKindOfType(LONG nupType);
// zdmWmID when zdmFuncSelectWaterMark is on, else -1.
LONG DmGetWatermarkId(DriverContext* ctx);
// Shown value of zdmUserPrintMacro minus 135 when zdmUseUserMacro is 1, else -1.
LONG DmGetUserMacroIndex(DriverContext* ctx);
