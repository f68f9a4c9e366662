// Item storage: the load and save walks that move setting items between a
// DriverContext and the printer's two stores (printer data through the
// spooler, the per-printer INI through the profile calls), the encoding of
// one item in each store, and the packed values that hold a run of bit items
// as one number. Font tables, custom media, locks and the sheet commit are
// in stored_tables.h; the walks call into them.
#pragma once

#include "settings/context.h"
#include "settings/item_table.h"
#include "storage/store_access.h"

// StoreLoadMode values.
constexpr int kStoreModeNormal = 0;
constexpr int kStoreModeIni = 2;           // every unvetoed item under its item name
constexpr int kStoreModeTerminal = 0x10;   // printer data of the client's printer

// StoreSaveFlags values.
constexpr DWORD kStoreSaveDeviceConfig = 0x1;   // device configuration items only
constexpr DWORD kStoreSaveIniMode = 0x2;        // exactly 2 (force aside): INI mode
constexpr DWORD kStoreSaveCustomFunc = 0x4;     // custom-function bits 1462-1493 only
constexpr DWORD kStoreSaveChanged = 0x40000000; // any region: only values that differ from the baseline
constexpr DWORD kStoreSaveForce = 0x80000000;   // write unchanged values too

// Region argument meaning every region.
constexpr int kStoreAllRegions = -1;

// Item 10275 zdmLogging is the one number kept as REG_DWORD.

// ---------------------------------------------------------------------------
// Whole loads and saves. Each returns 1.

// At context creation: every region and the font tables, then the
// device-query results (taken in and saved when the printer data can be
// written). Uses ctx->printer.
int StoreLoadAll(DriverContext* ctx);
// Items wdmChapterMax and wdmChapterTrayMax from the per-printer INI
// (section = the printer's name, key = the item's INI key; a missing key
// gives the model's default of the item), each clamped to what the list
// and its tray-use items are made for.
void ItemLoadChapterLimits(DriverContext* ctx);
// Group -1: all regions (mode 0) then the font tables; 1: user then devmode
// region; 2: device region then the font tables; any other group nothing.
int StoreLoadSettings(HANDLE printer, int group, DriverContext* ctx);
// The load walk without a terminal-server connection; region -1 = all.
int StoreLoadItems(HANDLE printer, DriverContext* ctx, int region, int mode);
// The load walk (under the DriverMutex).
int StoreLoadItemsEx(HANDLE printer, DriverContext* ctx, int region, int mode, HANDLE connection);
// The save walk (under the DriverMutex): region 1, 2 or 3 with StoreSaveFlags.
int StoreSaveItems(HANDLE printer, DriverContext* ctx, int region, DWORD flags);
// User region then devmode region; with kStoreSaveChanged only the values
// that differ from the baseline (the INI-mode walk of the user region is
// made in full either way).
int StoreSaveDocumentItems(HANDLE printer, DriverContext* ctx, DWORD flags = 0);
// Device region, then the font tables that differ from the baseline.
int StoreSaveDeviceItems(HANDLE printer, DriverContext* ctx);
// Device region, then the data image's font tables.
int StoreSaveDeviceDefaults(HANDLE printer, DriverContext* ctx);

// ---------------------------------------------------------------------------
// Single items. 1 success, 0 failure; an item without a key counts as done.

// Device-region storage-1 items to printer data, storage-2 items to the INI
// (iniPath, or the printer's INI when null); anything else does nothing.
int StoreSaveItem(HANDLE printer, DriverContext* ctx, ItemRecord* rec, const WCHAR* iniPath);
// Reads the value named by the item's key into the item (in terminal-server
// mode from the client's printer through the connection); the item changes
// only when the read succeeds, and a stored value longer than the item
// fails. A shorter one fills the item from the start with zeros after it.
int StoreReadItemPrinterData(HANDLE printer, DriverContext* ctx, ItemRecord* rec, int mode,
                             HANDLE connection);
int StoreWriteItemPrinterData(HANDLE printer, DriverContext* ctx, ItemRecord* rec);
// INI forms: through the profile calls on iniPath (drive-letter paths only,
// others are skipped as done), or on image at *cursor when image is given
// (the caller has positioned the cursor in the section).
int StoreReadItemIni(DriverContext* ctx, ItemRecord* rec, const WCHAR* iniPath, IniImage* image,
                     DWORD* cursor);
int StoreWriteItemIni(HANDLE printer, DriverContext* ctx, ItemRecord* rec, const WCHAR* iniPath,
                      IniImage* image, DWORD* cursor);
// Printer data under the item's name instead of its key; 0 for an unnamed item.
int StoreReadItemAltKey(HANDLE printer, DriverContext* ctx, ItemRecord* rec);
int StoreWriteItemAltKey(HANDLE printer, DriverContext* ctx, ItemRecord* rec);

// ---------------------------------------------------------------------------
// Packed values. Bit i of the value is item first + i; valueType
// ItemValueType::kUnsigned8, kUnsigned16 or kUnsigned32 gives 1, 2 or 4
// bytes. Region 2 is printer data, 1 and 3 the INI.

// Reads the packed value into the bits; when it is missing or unreadable,
// reads each bit under its own key and writes the packed value. 1 when the
// packed value was read.
int StoreLoadPackedItems(HANDLE printer, DriverContext* ctx, ItemRecord* rec, int region,
                         int valueType, const WCHAR* valueName, WORD firstId, WORD lastId);
// Writes the packed value of rec's run to the store StoreSaveItem would use.
int StoreSavePackedItems(HANDLE printer, DriverContext* ctx, ItemRecord* rec, int region,
                         int valueType, const WCHAR* valueName);

// ---------------------------------------------------------------------------
// Item classes of the walks.

// Device configuration: ids 10001-10434, except the font tables
// (10004-10009, stored by their own routines) and the administrator locks
// (10386-10434), which a device-configuration save must never overwrite.
int StoreIsDeviceConfigItem(const ItemRecord* rec);
// The custom-media items 1495-1543 when the model supports custom media.
int StoreIsCustomMediaItem(DriverContext* ctx, const ItemRecord* rec);
// Custom media built (switch 5), FeatureBitmap bit 12 and model flag 1.
int StoreModelHasCustomMedia(DriverContext* ctx);

// The printer's name as an INI section: the WorkArea's name slot when
// creation filled it, else fetched into buffer (kNameChars). The slot is the
// key of cache reuse, so the stores never fill it themselves.
const WCHAR* StorePrinterSection(DriverContext* ctx, WCHAR* buffer);
