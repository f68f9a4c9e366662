// The models' PJL variable tables: which job-header variables the
// programming interfaces read and write for each model, with their value
// rows, actions and offer conditions. Three tables: the default (39 rows),
// model B (39 rows, other memory sizes for sorting) and model C (42 rows, a
// fourth tray). Selected by the printer's driver name.
#pragma once

#include <cstdint>

#include "win/types.h"

struct DriverContext;

// An action (set item to value) or a condition (item shows value). Rows are
// chained by next. In a condition list, a row with flag 1 must hold together
// with the row after it; a row with flag 0 that holds makes the list true.
struct PjlAction {
  const PjlAction* next;
  uint32_t flags;
  int32_t itemId;
  int32_t value;
};
using PjlCondition = PjlAction;

// A further PJL line written after a value's line (unused by these tables).
struct PjlExtraLine {
  const PjlExtraLine* next;
  const char* valueText;
  const char* nameText;
};

// PjlValue flags.
inline constexpr uint32_t kPjlValueOff = 0x1;          // applies actions, keeps the item
inline constexpr uint32_t kPjlValueAlias = 0x10;       // another item value with the same text
inline constexpr uint32_t kPjlValueNeverOffered = 0x100;

struct PjlValue {
  uint32_t flags;
  int32_t value;               // the item value
  const char* name;            // the PJL value text
  const char* variableName;    // used when the variable has no name
  const PjlAction* actions;    // applied with the value
  const PjlCondition* conditions;  // under which the value is offered
  const PjlExtraLine* extra;
};

struct PjlValueList {
  int32_t count;
  const PjlValue* rows;
};

// Range record of a numeric variable.
struct PjlRange {
  int32_t maximum;
  int32_t minimum;
  int32_t reserved1;
  int32_t pjlFactor;
  int32_t itemFactor;
  int32_t reserved2;
  const PjlCondition* conditions;  // under which the range is offered
};

// Variable type bits.
inline constexpr uint32_t kPjlTypeValueRows = 0x1;     // value is one of the value rows
inline constexpr uint32_t kPjlTypeDataFile = 0x2;      // rendered through the data file
inline constexpr uint32_t kPjlTypeTrial = 0x8;         // values tested by trial application
inline constexpr uint32_t kPjlTypeForceFeed = 0x10100;
inline constexpr uint32_t kPjlTypeBinding = 0x10801;
inline constexpr uint32_t kPjlTypeBooklet = 0x11001;
// Query flags.
inline constexpr uint32_t kPjlQueryCommand = 0x1;
inline constexpr uint32_t kPjlQueryOption = 0x2;
inline constexpr uint32_t kPjlQueryValue = 0x4;
// Value formats.
inline constexpr uint32_t kPjlFormatNames = 1;
inline constexpr uint32_t kPjlFormatBoolean = 4;
inline constexpr uint32_t kPjlFormatNumber = 8;
inline constexpr uint32_t kPjlFormatString = 16;

struct PjlVariable {
  int32_t itemId;       // 0 for FORCEFEED
  int32_t variantKey;   // 0 in every row
  uint32_t type;
  uint32_t queryFlags;
  uint32_t format;
  const char* name;
  const PjlAction* actions;      // applied whenever set; for a printer value, when it is reported
  const PjlValueList* values;    // value rows, or null
  const PjlRange* range;         // numeric range, or null
  const PjlCondition* conditions;  // of the variable itself (empty in every row)
};

struct PjlTable {
  int32_t count;
  const PjlVariable* rows;
};

// The table of a driver name: "NORVA MODELB ZEMA" table B, "TERVOX MODELC
// ZEMA" table C (exact comparison), anything else or null the default.
const PjlTable* CapsGetModelPjlTableFor(const WCHAR* driverName);
// The table of the context's printer driver (null context: the default).
const PjlTable* CapsGetModelPjlTable(DriverContext* ctx);
// Expected row count from the low byte of item 1217 wdmModelType. It is not
// tied to the table the driver name picks; callers that use both must check.
int32_t CapsGetModelPjlCount(DriverContext* ctx);
// Expected row count of a model type (low byte of item 1217): 1 or 2 give
// 39, 4 gives 42, anything else 0.
int32_t CapsPjlCountForModelType(uint32_t modelType);
// Row count of a value list of these tables (by identity), 0 for any other.
int32_t CapsGetValueListLength(const PjlValueList* list);
