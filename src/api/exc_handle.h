// The handle of the PJL-line interface and the services its exports share:
// the model's variables, the slots the lines set, applying a line, writing
// the settings back as lines, and comparing them with the caller's base.
#pragma once

#include <cstdint>

#include "api/pjl_line.h"
#include "devmode/model_pjl_tables.h"
#include "win/types.h"

struct DriverContext;

// Slots 1..722 stand for the items of those ids; 723 is the punch group,
// 724 the BOOKLET state (0 off, 1 BOOKLETC, 2 BOOKLETF).
inline constexpr uint32_t kExcSlotCount = 724;
inline constexpr uint32_t kExcItemSlots = 722;
inline constexpr uint32_t kExcSlotPunchGroup = 723;
inline constexpr uint32_t kExcSlotBooklet = 724;

struct ExcHandle {
  DriverContext* ctx;
  HANDLE printer;  // open for the handle's life
  uint32_t slotCount;
  BYTE* slotFlags;    // [kExcSlotCount + 1], 1-based
  LONG* slotValues;   // [kExcSlotCount + 1], 1-based
  DWORD baseLength;   // with the NUL; 0 without a base
  char* base;
  DWORD changeLength;  // with the NUL; 0 when none is waiting
  char* change;
};

// Release of a context and the purge of the whole cache.
void ExcReleaseContext(ExcHandle* h);
// A fresh context for the handle's printer; -1 when none can be made.
int ExcRebuildContext(ExcHandle* h, bool query);
// Clears the slots, drops the change and the base; with rebuild a fresh
// context (its result), else 0.
int ExcReset(ExcHandle* h, bool rebuild);
void ExcDropChange(ExcHandle* h);

const PjlTable* ExcTable(ExcHandle* h);
// The first variable named name; returned when its query flags share a bit
// with mask (and a printer option's own conditions hold), else null.
const PjlVariable* ExcFindVariable(ExcHandle* h, const char* name, uint32_t mask);
bool ExcIsVariableActive(ExcHandle* h, const PjlVariable* var);

bool ExcSlotSet(const ExcHandle* h, int32_t slot);
void ExcSetSlot(ExcHandle* h, int32_t slot, LONG value, bool applyNow);
// Re-reads every set item slot from the settings.
void ExcCaptureSlots(ExcHandle* h);
// Applies a parsed line to the slots and settings; the rebuild kind (0).
int ExcApplyLine(ExcHandle* h, const PjlVariable* var, const char* value, bool applyNow);

// The BINDING value for a booklet state: the booklet's base (0 -> 1,
// 1 -> 17, 2 -> 20) plus the binding's side offset; a state without a base
// leaves the value.
LONG ExcMapBindingValue(LONG booklet, LONG binding);
// The booklet state a BINDING value stands for, or -1 when none.
LONG ExcDeriveBooklet(LONG binding);

// The value text of a variable for its slot or item into out (264 bytes);
// false when it has none.
bool ExcFormatValue(ExcHandle* h, const PjlVariable* var, char out[kPjlTokenField]);
// The data-file record (offset) of an item; 0 when none.
DWORD ExcFindUiRecord(DriverContext* ctx, int32_t itemId);
// The shown value of a data-file-rendered item as PJL text (no text: false).
bool ExcFormatUiValue(ExcHandle* h, const PjlVariable* var, LONG shown, char out[kPjlTokenField]);

// The lines of every set slot's variable, in slot order.
void ExcWriteAllLines(ExcHandle* h, PjlText* out);
// The lines of full whose values differ from the base (see the .cpp).
void ExcDiffLines(ExcHandle* h, const char* full, const PjlSetLine* applied, PjlText* out);
// Rebuilds the full text after a line (or none), reports the change and
// merges the base: 1 with a change ready, 0 without, -1 when memory fails.
int ExcRebuildCommands(ExcHandle* h, const PjlSetLine* applied, int kind);

// 1 when the row may be offered at all (conditions, alias and never flags).
bool ExcIsValueAvailable(ExcHandle* h, const PjlVariable* var, const PjlValue* row);
// 1 when applying the value forces no other line of the base.
bool ExcTryValue(ExcHandle* h, const PjlVariable* var, const PjlValue* row, const char* text);

// The two-call copy of an answer of length bytes: *len := length; 1 when
// the buffer is smaller (or missing while length > 0), else copies and 0.
int32_t ExcCopyOut(const char* text, uint32_t length, uint32_t size, char* buf, uint32_t* len);
