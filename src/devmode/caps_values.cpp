// Available values of a capability (caps_values.h): which values of an
// item's PJL variable survive the variable's condition lists, the settings
// locks and the N-up lock rule. Collation and the common settings block ask here.
#include <cstring>
#include <iterator>

#include "settings/build_constants.h"
#include "devmode/caps_values.h"
#include "settings/context_services.h"
#include "settings/geo.h"
#include "settings/item_predicates.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"

namespace {

// Settings-lock rows: capability item, its lock bit, the item holding the
// one value the lock leaves.
constexpr LockBitRow kLockBitItems[] = {
    {ItemId::dmDefaultSource, ItemId::zdmLock000InfoBitTray, ItemId::wdmLock001Info, 0},
    {ItemId::zdmMediaType, ItemId::zdmLock000InfoBitMedia, ItemId::wdmLock002Info, 0},
    {ItemId::zdmNUPPOSTKind, ItemId::zdmLock000InfoBitNupKind, ItemId::wdmLock003Info, 0},
    {0, ItemId::zdmLock000InfoBitNupKindAll, ItemId::wdmLock004Info, 0},
    {ItemId::zdmFuncSelectDuplex, ItemId::zdmLock000InfoBitDuplex, ItemId::wdmLock005Info, 0},
    {ItemId::zdmLockPrnMethod, ItemId::zdmLock000InfoBitPrintType, ItemId::wdmLock006Info, 0},
    {ItemId::zdmLockDstResolutionBoth, ItemId::zdmLock000InfoBitResolution, ItemId::wdmLock007Info, 0},
    {ItemId::dmColor, ItemId::zdmLock001InfoBitColor, ItemId::wdmLock008Info, 0},
};

// Condition-row flags.
constexpr uint32_t kCondContinues = 0x2;  // the row continues an alternative
// Query flag of a variable whose own conditions are checked when it is found.
constexpr uint32_t kQueryConditional = 0x2;

// Installed-option ids of the device region and their mirror bits in the
// devmode: {base id; target id}, 32 ids each.
struct OptionRangeRow {
  WORD base;
  WORD target;
};
constexpr OptionRangeRow kOptionRanges[] = {
    {ItemId::zdmSourceOptionTypeDuplex, ItemId::zdmInOptionSupportDuplex},
    {ItemId::zdmOutputOptionTypeSimple, ItemId::zdmOutOptionSupportSimple},
    {ItemId::zdmOutputOption2TypeFinKFNA2, ItemId::zdmOutOption2SupportFinKFNA2},
    {ItemId::zdmOutputOption3TypeFoldingUnit, ItemId::zdmOutOption3SupportFoldingUnit},
    {ItemId::zdmOutputOption4Type0, ItemId::zdmOutOption4Support0}};
constexpr int32_t kOptionRangeIds = 32;

// The mirror id of an installed-option id, or 0 when it lies in no range.
int32_t MapOptionItem(int32_t id) {
  for (const OptionRangeRow& r : kOptionRanges) {
    if (id >= r.base && id < r.base + kOptionRangeIds) return r.target + (id - r.base);
  }
  return 0;
}

LONG Get(DriverContext* ctx, int32_t id) {
  if (id <= 0 || id > 0xFFFF) return 0;
  return static_cast<LONG>(ItemGetById(ctx, static_cast<WORD>(id)));
}

// The walk shared by both evaluators. A matching row that does not continue
// an alternative ends its group of alternatives: the walk jumps past every
// following alternative row to the next row that must hold on its own. A
// failing row falls through to the next alternative, unless it is a row
// that must hold, which fails the list.
int EvalConditions(DriverContext* ctx, const PjlCondition* row, bool mapped) {
  int result = 1;
  while (row != nullptr) {
    int32_t id = row->itemId;
    if (mapped) {
      id = MapOptionItem(id);
      if (id == 0) {
        row = row->next;  // not a mapped option: not evaluated
        continue;
      }
    }
    if (Get(ctx, id) == row->value) {
      result = 1;
      if ((row->flags & kCondContinues) == 0) {
        const PjlCondition* p = row;
        while (p != nullptr && (p->flags == 0 || (p->flags & kCondContinues) != 0)) p = p->next;
        if (p == nullptr) return 1;
        if (p != row) {
          row = p;
          continue;
        }
      }
    } else {
      result = 0;
      const PjlCondition* p = row;
      while (p != nullptr && (p->flags & kCondContinues) != 0) p = p->next;
      if (p == nullptr || p->flags != 0) return 0;
      row = p;
    }
    row = row->next;
  }
  return result;
}

}  // namespace

const LockBitRow* CapsGetLockBitItems(int* count) {
  if (count != nullptr) *count = static_cast<int>(std::size(kLockBitItems));
  return kLockBitItems;
}

int CapsEvalConditions(DriverContext* ctx, const PjlCondition* list) {
  return EvalConditions(ctx, list, false);
}

int CapsEvalMappedConditions(DriverContext* ctx, const PjlCondition* list) {
  return EvalConditions(ctx, list, true);
}

const PjlVariable* CapsFindPjlVariable(DriverContext* ctx, int32_t itemId, uint32_t mask) {
  const PjlTable* table = CapsGetModelPjlTable(ctx);
  if (table == nullptr || table->rows == nullptr) return nullptr;
  for (int32_t i = 0; i < table->count; ++i) {
    const PjlVariable& v = table->rows[i];
    if (v.itemId != itemId) continue;
    // Only the first row of the item counts, whatever it answers.
    if ((v.queryFlags & mask) == 0) return nullptr;
    if ((v.queryFlags & kQueryConditional) != 0 && v.conditions != nullptr &&
        !CapsEvalMappedConditions(ctx, v.conditions)) {
      return nullptr;
    }
    return &v;
  }
  return nullptr;
}

int CapsNupLockRule(DriverContext* ctx, const PjlVariable* variable, const PjlValue* value) {
  if (variable == nullptr || value == nullptr) return 1;
  // The cheap test of which variable this is comes first: the lock bits are
  // read only for the N-up type, not for every value of every variable.
  if (variable->itemId != ItemId::zdmNUPType || !CtxSettingsLockBuilt(ctx) || !ItemAnyLockBitSet(ctx) ||
      Get(ctx, ItemId::zdmLock000InfoBitNupKind) == 0) {
    return 1;
  }
  if (value->value == 0) return 0;
  if (Get(ctx, ItemId::zdmLock000InfoBitNupKindAll) != 0) return 1;
  if (value->actions == nullptr) return 1;
  return value->actions->value == Get(ctx, ItemId::wdmLock003Info) ? 1 : 0;
}

int CapsIsPjlValueAvailable(DriverContext* ctx, const PjlVariable* variable,
                            const PjlValue* value) {
  if (ctx == nullptr || variable == nullptr || value == nullptr) return 0;
  if (!CapsEvalConditions(ctx, value->conditions)) return 0;
  return CapsNupLockRule(ctx, variable, value);
}

int CapsListAvailableValues(DriverContext* ctx, WORD itemId, DWORD capacity, LONG* out,
                            DWORD* count, BOOL leaveOut) {
  DWORD dummy = 0;
  if (count == nullptr) count = &dummy;
  *count = 0;
  const PjlVariable* var = CapsFindPjlVariable(ctx, itemId, kPjlQueryCommand);
  if (var == nullptr || var->values == nullptr || var->values->rows == nullptr ||
      var->values->count <= 0) {
    return kCapsValuesDone;
  }
  const PjlValueList& list = *var->values;
  auto* found = static_cast<LONG*>(SysAllocZeroed(sizeof(LONG) * static_cast<SIZE_T>(list.count)));
  if (found == nullptr) return kCapsValuesNoMemory;

  DWORD n = 0;
  bool locked = false;
  if (CtxSettingsLockBuilt(ctx)) {
    for (const LockBitRow& row : kLockBitItems) {
      if (row.capabilityItem != itemId || Get(ctx, row.lockBitItem) == 0) continue;
      const LONG only = Get(ctx, row.lockedValueItem);
      for (int32_t i = 0; i < list.count; ++i) {
        if (list.rows[i].value == only) {
          found[0] = only;
          n = 1;
          locked = true;
          break;
        }
      }
      if (locked) break;
    }
  }
  if (!locked) {
    for (int32_t i = 0; i < list.count; ++i) {
      const PjlValue& v = list.rows[i];
      if (leaveOut && (v.flags & kPjlValueOff) != 0) continue;
      if (CapsIsPjlValueAvailable(ctx, var, &v)) found[n++] = v.value;
    }
  }

  int result = kCapsValuesDone;
  if (n > 0) {
    *count = n;
    if (out != nullptr && capacity >= n) {
      std::memcpy(out, found, sizeof(LONG) * n);
    } else {
      result = kCapsValuesMore;
    }
  }
  SysFree(found);
  return result;
}

int CapsGetAvailableValues(DriverContext* ctx, WORD itemId, DWORD capacity, LONG* out,
                           DWORD* count) {
  return CapsListAvailableValues(ctx, itemId, capacity, out, count, FALSE);
}

int CapsHasAvailableValue(DriverContext* ctx, WORD itemId) {
  DWORD n = 0;
  return CapsListAvailableValues(ctx, itemId, 0, nullptr, &n, TRUE) == kCapsValuesMore ? 1 : 0;
}
