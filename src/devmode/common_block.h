// The common settings block: a driver-independent exchange area in the
// private devmode (offsets 228-348) through which another program reads
// what the printer offers (the capability block) and hands the driver a
// few common finishing and layout choices (the settings block) without
// knowing this driver's items. A devmode handed out gets the capability
// block and an empty settings block; a devmode coming in has a settings
// block marked present translated into items before the rest of the merge.
#pragma once

#include <cstdint>

#include "settings/context.h"
#include "settings/item_ids.h"

// Byte offsets inside the 32-byte settings block (item 702 zdmNcomMember).
inline constexpr uint32_t kCommonBlockBytes = 32;
inline constexpr uint32_t kCommonMode = 0;      // 2 defaults, 3 device, 4 both, other: apply
inline constexpr uint32_t kCommonPresent = 1;   // 1 = a block is present
inline constexpr uint32_t kCommonDuplex = 2;
inline constexpr uint32_t kCommonSort = 3;
inline constexpr uint32_t kCommonPunch = 4;
inline constexpr uint32_t kCommonStaple = 5;
inline constexpr uint32_t kCommonOutputTray = 6;
inline constexpr uint32_t kCommonResolution = 7;
inline constexpr uint32_t kCommonPrintArea = 8;
inline constexpr uint32_t kCommonScale = 10;    // 16-bit, little-endian
inline constexpr uint32_t kCommonNup = 12;
inline constexpr uint32_t kCommonOutputPaper = 13;

// Modes of byte 0.
inline constexpr uint8_t kCommonModeDefaults = 2;
inline constexpr uint8_t kCommonModeDevice = 3;
inline constexpr uint8_t kCommonModeDefaultsAndDevice = 4;

// Header values.
inline constexpr char kCommonMark[8] = {'N', 'C', 'O', 'M', 'M', 'O', 'N', 0};
inline constexpr uint8_t kCommonVersion = 5;

// The MergeFlags bit the settings block sets: the merge ends by recomputing
// the public fields from the items, and the repair pass clamps.
inline constexpr DWORD kMergeFromCommonBlock = 0x40000000;

// The 19 items the settings block may write, in bit order 0-18.
inline constexpr WORD kCommonItems[19] = {
    ItemId::zdmKavelo, ItemId::zdmDstResolutionW, ItemId::zdmOutPaperSize,
    ItemId::zdmOutputTrayID, ItemId::zdmFuncSelectScale, ItemId::zdmFuncSelectNup,
    ItemId::zdmFuncSelectDuplex, ItemId::zdmFuncSelectSort, ItemId::zdmFuncSelectPunch,
    ItemId::zdmFuncSelectStaple, ItemId::zdmScaleType, ItemId::zdmScaleH,
    ItemId::zdmNUPPOSTKind, ItemId::zdmNUPType, ItemId::zdmDuplexType,
    ItemId::zdmSortType, ItemId::zdmPunchType, ItemId::zdmStapleType,
    ItemId::zdmExtPrintArea,
};

// Writes the block's header into the context devmode: the per-printer INI
// name and the two version strings (ANSI, 16 bytes each), "NCOMMON", the
// version 5, and zeroed settings and capability blocks.
void CommonWriteHeader(DriverContext* ctx);

// The same header without the block's marker: an empty tag and version 0,
// so that no later merge takes the (empty) block for settings. The form of
// the programming-interface library, whose devmodes carry no block.
void CommonWriteHeaderUnmarked(DriverContext* ctx);

// Translates an incoming settings block of the work devmode (1236 bytes)
// into item values: nothing unless byte 1 is 1. Returns 0 when a device
// refresh or an allocation fails, else 1.
int CommonApply(DriverContext* ctx, BYTE* workDevmode);

// Fills item 703 with the capability block and clears item 702; an
// allocation failure leaves both as they were.
void CommonBuildCapsBlock(DriverContext* ctx);

// Writes value into an item of kCommonItems and returns its bit; an item
// not in the list is not written and gives 0.
DWORD CommonSetItem(DriverContext* ctx, WORD id, LONG value);
// Applies the Transact rules of each item whose bit is set, in list order.
void CommonApplyTransacts(DriverContext* ctx, DWORD bits);

// The stored values (16-bit) of item 53's enabled PickOne options; each
// option needs a counting value-name entry. The count, or -1 when there is
// none or an entry is missing. A null output counts only.
LONG CommonListOutputTrays(DriverContext* ctx, void* out);

