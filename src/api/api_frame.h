// The frame of the numbered status and capability interface: the process's
// version numbers and supported-id bitmaps, the per-version id limits, the
// static status and capability records, the per-handle ApiState and the
// last error, and the small static tables the handlers read.
#pragma once

#include <cstdint>

#include "win/types.h"

struct DriverContext;

// ---------------------------------------------------------------------------
// Process state.

inline constexpr int32_t kApiInitialVersion = 3;
inline constexpr int32_t kApiNewestVersion = 16;
inline constexpr uint32_t kApiBitmapBytes = 64;

struct ApiSupportBlock {
  BYTE capsBits[kApiBitmapBytes];
  BYTE statusBits[kApiBitmapBytes];
  int32_t version;     // current
  int32_t maxVersion;  // maximum
};

ApiSupportBlock* ApiGetSupportBlock();
int32_t ApiGetVersion();
int32_t ApiGetMaxVersion();
void ApiSetVersion(int32_t version);
void ApiSetMaxVersion(int32_t version);
// Back to the values of a freshly loaded library (versions 3 and 16, empty
// bitmaps); for library load and for tests.
void ApiResetProcessState();

// Bit of id n (1..512) in a 64-byte bitmap.
inline bool ApiBitTest(const BYTE* bits, uint32_t id) {
  return id >= 1 && id <= kApiBitmapBytes * 8 && (bits[(id - 1) / 8] & (0x80u >> ((id - 1) % 8))) != 0;
}
inline void ApiBitSet(BYTE* bits, uint32_t id) {
  if (id >= 1 && id <= kApiBitmapBytes * 8) bits[(id - 1) / 8] |= static_cast<BYTE>(0x80u >> ((id - 1) % 8));
}

// ---------------------------------------------------------------------------
// Id limits and records.

inline constexpr uint32_t kApiFirstHighId = 257;
inline constexpr uint32_t kStatusLowCount = 79;
inline constexpr uint32_t kStatusHighLast = 269;
inline constexpr uint32_t kCapsLowCount = 127;
inline constexpr uint32_t kCapsHighLast = 282;
inline constexpr uint32_t kCapsExtraId = 0x30000;

// Selector 0: the highest low id, 1: the highest high id of the current
// version's row. Status low ids are capped at 79 (no record beyond);
// ApiGetCapsIdLimit answers 1 (the extra table's size) for other selectors.
uint32_t ApiGetStatusIdLimit(int selector);
uint32_t ApiGetCapsIdLimit(int selector);
// The same for a given version (a version above 16 uses row 16; below 0
// there is no row: 0).
uint32_t ApiStatusLimitAt(int32_t version, int selector);
uint32_t ApiCapsLimitAt(int32_t version, int selector);

using ApiStatusHandler = LONG (*)(DriverContext* ctx, uint32_t id, void* record, uint32_t arg);
using ApiCapsHandler = LONG (*)(DriverContext* ctx, uint32_t id, void* buffer);

struct StatusCommandRecord {
  uint32_t id;
  uint32_t enabled;
  uint32_t newestVersion;
  uint32_t mainItem;
  uint32_t reserved;
  ApiStatusHandler set;
  ApiStatusHandler verify;
  ApiStatusHandler get;
  uint16_t tracked[8];
};

struct CapsRecord {
  uint32_t id;
  uint32_t enabled;
  uint32_t one;
  uint32_t gateItem;
  ApiCapsHandler handler;
  uint32_t reserved[7];
};

// The record of an id at the current version, or null.
const StatusCommandRecord* ApiFindStatusRecord(uint32_t id);
const CapsRecord* ApiFindCapsRecord(uint32_t id);
// Whether ApiFindStatusRecord / ApiFindCapsRecord would give an enabled
// record of that id, without building the tables.
bool ApiIsStatusRecordEnabled(uint32_t id);
bool ApiIsCapsRecordEnabled(uint32_t id);
const CapsRecord* ApiGetExtraCapsTable();
const CapsRecord* ApiFindExtraCapsRecord(uint32_t id);
// The whole static tables, for the handlers and for tests.
const StatusCommandRecord* ApiStatusLowTable();   // ids 1..79
const StatusCommandRecord* ApiStatusHighTable();  // ids 257..269
const CapsRecord* ApiCapsLowTable();              // ids 1..127
const CapsRecord* ApiCapsHighTable();             // ids 257..282

// The build's model support bitmap (kind 1 status, 0 caps), rebuilt on
// every call into a static block.
const BYTE* ApiGetModelSupportBits(DriverContext* ctx, int kind);
// Rebuilds both bitmaps of the support block at the current version.
void ApiBuildSupportBitmaps(DriverContext* ctx);
// Kind 1 status, 0 caps. A caps id of the extra table is always supported.
bool ApiIsIdSupported(int kind, uint32_t id);

// ---------------------------------------------------------------------------
// Per-handle state.

// The locked and disabled states of a status id's tracked items: 8 pairs.
inline constexpr uint32_t kLockRowBytes = 64;

struct ApiState {
  BYTE* lockTable;        // lockRows rows of kLockRowBytes
  uint32_t lockRows;      // rows allocated (always the newest version's high limit)
  // The lock table is allocated uncleared and first written by the first
  // baseline a request takes (StsRebuildLockTable); until then every row
  // reads as no lock, so a handle that only asks never touches its pages.
  int32_t lockFilled;
  BYTE* quality;          // the quality snapshot (a SettingsBuffer copy)
  int32_t lastError;
  int32_t selectedEntry;  // the entry-list editor's selection
  uint32_t chapterBytes;  // size of the WorkArea's chapter list as allocated
  // Set by the enable while the chapter module has not read its stored
  // list and items yet: the first call that uses the handle's settings
  // reads them (ApiReadyHandle), so an enable and disable with nothing in
  // between walks no INI.
  int32_t chapterPending;
};

// The state of a handle, or null for a context that has none (a PJL-line
// context, or one not made by ZEMADrvEnable).
ApiState* ApiGetState(DriverContext* ctx);
// Allocates and attaches a state (lock table for the newest version, not
// yet filled; the snapshot filled from the settings); null when memory is
// short.
ApiState* ApiAttachState(DriverContext* ctx);
// Frees and detaches the state of ctx; nothing without one.
void ApiDetachState(DriverContext* ctx);

// Stores code as the last error above API version 8 when ctx has a state;
// a context without one is left alone.
void ApiSetLastError(DriverContext* ctx, int32_t code);
int32_t ApiGetLastErrorOf(DriverContext* ctx);

// ---------------------------------------------------------------------------
// Static tables of the handlers.

struct ApiOnOffRow {
  uint32_t statusId;
  uint16_t item;
  uint16_t reserved;
  uint16_t flags;
  uint16_t reserved2;
};
static_assert(sizeof(ApiOnOffRow) == 12);

struct ApiColorRow {
  BYTE code, red, green, blue;
};
static_assert(sizeof(ApiColorRow) == 4);

struct ApiLoadShareRow {
  uint32_t code;
  uint32_t kind;
  uint32_t offered;
};
static_assert(sizeof(ApiLoadShareRow) == 12);

const ApiOnOffRow* ApiGetOnOffTable();
int ApiGetOnOffCount();
// The on/off item of a status id (0 when none), with its row.
uint16_t ApiFindOnOffItem(uint32_t statusId, const ApiOnOffRow** row);
const uint32_t* ApiGetWatermarkKinds();
int ApiGetWatermarkKindCount();
const ApiColorRow* ApiGetColorTable();
int ApiGetColorCount();
const ApiColorRow* ApiFindColor(uint32_t code);
ApiLoadShareRow* ApiGetLoadShareTable();
int ApiGetLoadShareCount();
const uint32_t* ApiGetTraySlotTable();
int ApiGetTraySlotCount();

// ---------------------------------------------------------------------------
// The devmode request on any context whose WorkArea names its printer (a
// status handle, or the PJL-line interface's defaults export): the size of
// the devmode, copied to out when given, or -1. The last error goes to the
// context's state when it has one.
int32_t ApiGetDevmodeFor(DriverContext* ctx, uint32_t mode, BYTE* out);
