// The status requests of the status interface: the set core (version check,
// snapshots, refusals, the id's set handler, rule propagation, the change
// bitmap, the verify and the exact rollback), the get core, the lock table
// of rule states the bitmap compares against, the colour-adjustment item
// map, and the store writes a request keeps back until it has succeeded.
#pragma once

#include <cstdint>

#include "api/api_frame.h"
#include "win/types.h"

struct DriverContext;

// Bytes of the change bitmap: 32 below API version 6 (ids 1-256), else 64.
inline constexpr uint32_t kStsSmallBitmapBytes = 32;
inline constexpr int32_t kStsFirstLargeBitmapVersion = 6;
uint32_t StsBitmapBytes();

// Last-error codes of the status requests.
inline constexpr int32_t kStsErrUnsupported = 2;
inline constexpr int32_t kStsErrNoRecord = 5;
inline constexpr int32_t kStsErrVersion = 6;
inline constexpr int32_t kStsErrValue = 7;
inline constexpr int32_t kStsErrFile = 10;
inline constexpr int32_t kStsErrCondition = 15;
inline constexpr int32_t kStsErrGeneral = 100;
inline constexpr int32_t kStsErrUserMacro = 1000;
inline constexpr int32_t kStsErrTerminal = 1002;

// A set request: -1 with the handle's last error, 0, or the id's newest
// struct version when the record is newer. A refused request leaves the
// settings, the chapter list and every stored setting exactly as they were
// and the bitmap (when given) all zero.
int32_t StsSetDispatch(DriverContext* ctx, uint32_t id, void* record, BYTE* bitmap, uint32_t mode);
// A get request: the get handler's answer (the record size) or -1.
int32_t StsGetDispatch(DriverContext* ctx, uint32_t id, void* record, uint32_t version);

// 0 when the record's version is not above newest (unsigned); above it 2 in
// mode 2, else 1. 2 for a null record.
int StsCheckVersion(const void* record, uint32_t newest, uint32_t mode);
// 0 for no version (0) or the newest; 1 older; 2 newer.
int StsCheckGetVersion(uint32_t newest, uint32_t requested);
// The settings as they stand become the baseline the bitmap compares with,
// and the lock table takes the rules' states of the tracked items.
void StsTakeBaseline(DriverContext* ctx);
void StsRebuildLockTable(DriverContext* ctx);

// The item that holds a colour-adjustment value now: the base item, or
// with zdmAdjustMode 1 its Text, Line or Image variant by zdmAdjustObject.
WORD ApiMapAdjustItem(DriverContext* ctx, WORD item);
// The variant (0 Text, 1 Line, 2 Image) of item; the item itself without a
// row.
WORD ApiMapAdjustItemFor(WORD item, int variant);

// Applies the first Transact list of every feature record of the item.
void StsApplyItemTransacts(DriverContext* ctx, WORD item);

// ---------------------------------------------------------------------------
// Store writes of a set request: a handler names an item whose stored value
// is to follow the settings. An item or the job-action word is written at
// once (the re-merge reads the stored devmode items back) with its old
// stored text kept, and a refusal writes that text back; the user region's
// save and a quality set's save wait until the request has been verified
// (the quality set then takes the settings the request leaves). Either way a refusal
// leaves the stored settings as they were.

inline constexpr int kStsStoreItem = 0;     // the item's own store
inline constexpr int kStsStoreAction = 1;   // the job-action word ("zdmAction")
inline constexpr int kStsStoreUser = 2;     // the whole user region (INI mode)
inline constexpr int kStsStoreQuality = 3;  // the settings as quality set `item`
// An item the handler wrote to printer data itself: a refusal writes the
// item's value from the restored settings back.
inline constexpr int kStsStorePrinterData = 4;
void StsDeferStore(DriverContext* ctx, WORD item, int kind);

// ---------------------------------------------------------------------------
// The handlers (sts_handlers.cpp): the set, verify and get handlers of an id,
// null where the id has none.
struct StsHandlerRow {
  uint32_t id;
  ApiStatusHandler set;
  ApiStatusHandler verify;
  ApiStatusHandler get;
};
const StsHandlerRow* StsFindHandlers(uint32_t id);
// The ids whose handlers are built, for tools and tests.
const StsHandlerRow* StsHandlerTable(int* count);

// The get handlers of the larger records (sts_queries.cpp).
LONG StsGetSettingsFile(DriverContext* ctx, uint32_t id, void* record, uint32_t version);
LONG StsGetPrintMethod(DriverContext* ctx, uint32_t id, void* record, uint32_t version);
LONG StsGetWatermarkEdit(DriverContext* ctx, uint32_t id, void* record, uint32_t version);
LONG StsGetHeaderFooter(DriverContext* ctx, uint32_t id, void* record, uint32_t version);
LONG StsGetMisc(DriverContext* ctx, uint32_t id, void* record, uint32_t version);
LONG StsGetAuthMode(DriverContext* ctx, uint32_t id, void* record, uint32_t version);
LONG StsGetCopyProtect(DriverContext* ctx, uint32_t id, void* record, uint32_t version);
LONG StsGetTrayInfo(DriverContext* ctx, uint32_t id, void* record, uint32_t version);
LONG StsGetChapter(DriverContext* ctx, uint32_t id, void* record, uint32_t version);
// The set and verify handlers of the chapter record (sts_entry.cpp).
LONG StsSetChapter(DriverContext* ctx, uint32_t id, void* record, uint32_t mode);
LONG StsVerifyChapter(DriverContext* ctx, uint32_t id, void* record, uint32_t mode);

// The capability handler of a caps id (caps_handlers.cpp), or null.
ApiCapsHandler ApiFindCapsHandler(uint32_t id);
// The answer of a capability for a handler that needs it (no gate, no
// printer open): the handler's own answer, 0 without one.
int32_t ApiAskCaps(DriverContext* ctx, uint32_t id, void* buffer);
