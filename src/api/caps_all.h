// The all-capabilities record: every capability answer of the handle's
// supported status ids in one 812-byte block (ZemaAllCapsRecord), and its
// free. The record and each list it holds are blocks below 4 GB, so the
// caller reads 32-bit addresses.
#pragma once

#include <cstdint>

#include "api/zemaexc_api.h"

struct DriverContext;

// A new record of the handle's answers, or null (last error 100) when
// memory runs out or a list cannot be made; nothing is left behind then.
ZemaAllCapsRecord* ApiCapsCollectAll(DriverContext* ctx);
// The same with the single answers taken from ask (a caps id and a buffer
// or null); ApiCapsCollectAll asks the frame's dispatch.
using ApiCapsAsk = int32_t (*)(DriverContext* ctx, uint32_t capsId, void* buffer);
ZemaAllCapsRecord* ApiCapsCollectAllWith(DriverContext* ctx, ApiCapsAsk ask);
// Frees a record of ApiCapsCollectAll and every block it handed out: 1,
// also for null. Anything else (a foreign or interior address, a record
// freed already) is refused untouched: -1 with last error 100.
int32_t ApiCapsFreeAll(DriverContext* ctx, void* record);

// The frame's capability dispatch without the driver mutex, which the
// caller holds: caps 0 (the status bitmap) and every supported caps id.
int32_t ApiGetCapsUnlocked(DriverContext* ctx, uint32_t capsId, void* buffer);
