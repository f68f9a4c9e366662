// The set and verify handlers of the status ids with text records
// (sts_job.cpp): the settings file (1), the print method (10), the handle's
// own watermark (16), header and footer (47), the misc keys (50), copy
// protection (55), the authentication user (59) and the network key (60).
#pragma once

#include <cstdint>

#include "win/types.h"

struct DriverContext;

LONG StsSetSettingsFile(DriverContext* ctx, uint32_t id, void* record, uint32_t arg);
LONG StsSetPrintMethod(DriverContext* ctx, uint32_t id, void* record, uint32_t arg);
LONG StsVerifyPrintMethod(DriverContext* ctx, uint32_t id, void* record, uint32_t arg);
LONG StsSetWatermarkEdit(DriverContext* ctx, uint32_t id, void* record, uint32_t arg);
LONG StsSetHeaderFooter(DriverContext* ctx, uint32_t id, void* record, uint32_t arg);
LONG StsVerifyHeaderFooter(DriverContext* ctx, uint32_t id, void* record, uint32_t arg);
LONG StsSetMisc(DriverContext* ctx, uint32_t id, void* record, uint32_t arg);
LONG StsVerifyMisc(DriverContext* ctx, uint32_t id, void* record, uint32_t arg);
LONG StsSetCopyProtect(DriverContext* ctx, uint32_t id, void* record, uint32_t arg);
LONG StsVerifyCopyProtect(DriverContext* ctx, uint32_t id, void* record, uint32_t arg);
LONG StsSetAuthUser(DriverContext* ctx, uint32_t id, void* record, uint32_t arg);
LONG StsSetNetworkKey(DriverContext* ctx, uint32_t id, void* record, uint32_t arg);
LONG StsVerifyNetworkKey(DriverContext* ctx, uint32_t id, void* record, uint32_t arg);

// 1 when the user-code edit of the pages (page 1008) exists and the rules
// do not hide it: the user code may then be set and is reported usable.
int ApiIsUserCodeShown(DriverContext* ctx);
// The item's value to printer data through the store, under its storage
// key or, for an item without one, its name; 1 when written.
int ApiWriteItemPrinterData(DriverContext* ctx, HANDLE printer, WORD item);
// A TrueType face of that name is installed (the font enumeration).
int ApiIsFontInstalled(const WCHAR* face);
// A file can be made at the absolute path: it exists, or it is created and
// deleted again (one missing folder level made and removed for the probe).
int ApiProbeFilePath(const WCHAR* path);
