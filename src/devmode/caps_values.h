// Available values of a capability: the values of the model's PJL variable
// table that survive their conditions, the N-up lock rule and the settings
// locks, which collation and the common settings block ask for.
#pragma once

#include "settings/context.h"
#include "devmode/model_pjl_tables.h"

// Results of CapsListAvailableValues.
constexpr int kCapsValuesDone = 0;      // values copied, or none exist
constexpr int kCapsValuesMore = 1;      // values exist; no output or too small (count set)
constexpr int kCapsValuesNoMemory = 255;

// A settings-lock row: while the lock bit item is set, the capability item
// offers only the value held by the locked-value item.
// 4 x 16-bit = 8 bytes.
struct LockBitRow {
  WORD capabilityItem;
  WORD lockBitItem;     // zdmLock000InfoBit* / zdmLock001InfoBitColor
  WORD lockedValueItem; // wdmLock001Info .. wdmLock008Info
  WORD zero;
};
static_assert(sizeof(LockBitRow) == 8);
// The eight rows of the build.
const LockBitRow* CapsGetLockBitItems(int* count);

// The values of the item's variable (query mask 1) that survive its
// conditions, the N-up lock rule and the settings locks: *count := their
// number (0 first, and on every failure). Copies them when out is given and
// capacity is at least the count (kCapsValuesDone), else kCapsValuesMore;
// kCapsValuesDone with count 0 when there is no variable or no value;
// kCapsValuesNoMemory when allocation fails. With leaveOut, values flagged
// "off" (PjlValue flag 1) are not counted.
int CapsListAvailableValues(DriverContext* ctx, WORD itemId, DWORD capacity, LONG* out,
                            DWORD* count, BOOL leaveOut);
// The same without leaving out.
int CapsGetAvailableValues(DriverContext* ctx, WORD itemId, DWORD capacity, LONG* out,
                           DWORD* count);
// 1 when the item has an available value other than an "off" one.
int CapsHasAvailableValue(DriverContext* ctx, WORD itemId);

// The first variable of the model's table with that item id, when its query
// flags share a bit with mask and, for flags with bit 1 and a condition list,
// the mapped conditions hold; else null.
const PjlVariable* CapsFindPjlVariable(DriverContext* ctx, int32_t itemId, uint32_t mask);
// 1 when the value's conditions hold and the N-up lock rule allows it; 0
// for null arguments.
int CapsIsPjlValueAvailable(DriverContext* ctx, const PjlVariable* variable,
                            const PjlValue* value);
// Walks a condition list against the items (rows with flag 1 must hold with
// the row after them; rows with flag 0 are alternatives). Empty: 1.
int CapsEvalConditions(DriverContext* ctx, const PjlCondition* list);
// The same after mapping installed-option item ids of the device region to
// their mirror bits in the devmode; rows outside the mapped ranges are
// passed over.
int CapsEvalMappedConditions(DriverContext* ctx, const PjlCondition* list);
// The N-up settings lock: 0 when it forbids the value, else 1.
int CapsNupLockRule(DriverContext* ctx, const PjlVariable* variable, const PjlValue* value);
