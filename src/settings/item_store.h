// The item store: the only road by which the system reads and writes setting
// values. Finds a context's ItemRecord by id, key or name, computes where
// the value lives in one of the three settings copies (live, baseline,
// locked default), reads and writes it by its ItemValueType with the write
// side effects, and keeps the RefreshFlags word. Record layouts are in
// item_table.h; shown values and string items are in item_values.h.
#pragma once

#include "settings/context.h"
#include "settings/devmode_layout.h"
#include "settings/item_table.h"
#include "settings/page_records.h"

// A value as it travels through the item store: numbers are the 32-bit
// value widened to pointer size (sign- or zero-extended by type), strings
// and blocks the address of the value inside the buffer. Pointer-sized so
// that an address survives on a 64-bit machine; pointer-valued items store a
// 32-bit handle (handle_table.h) and read back that handle.
typedef LONG_PTR ItemValue;

// ItemState change mark and the run-time flag bits.
constexpr WORD kItemChangeMarkMask = 0x0003;
constexpr DWORD kItemRtLengthInDots = 0x80000000;
constexpr DWORD kItemRtRefreshMask = 0x011F0000;
// Another item reads and writes the same value (an alias): a write marks
// both changed, so that the controls of each show it.
constexpr DWORD kItemRtSharesValue = 0x00200000;
// Points each alias item at the value of the item it stands for and marks
// both kItemRtSharesValue (once the context's records are built).
void ItemShareAliasedValues(DriverContext* ctx);

// ---------------------------------------------------------------------------
// Lookup.

// The context's record of an id, or null (0, 1556-10000 and ids past the
// second run are no items). A null context means the template. The rules
// ask this for every operand of every judge, so the answer for a context's
// own table is worked out here from the table's two dense runs; the search
// (the template, a table that is not two dense runs) is out of line.
ItemRecord* ItemFindByIdSearch(DriverContext* ctx, WORD id);
inline ItemRecord* ItemFindById(DriverContext* ctx, WORD id) {
  if (ctx != nullptr && ctx->items != nullptr && ctx->items->records != nullptr) {
    const ItemTable* t = ctx->items;
    const long index = id < kItemSecondRunFirst ? static_cast<long>(id) - 1
                                                : static_cast<long>(id) - kItemSecondRunFirst + t->secondRunAt;
    if (index >= 0 && index < t->count && t->records[index].id == id) return &t->records[index];
  }
  return ItemFindByIdSearch(ctx, id);
}
// The record with that data-file key: the context's records first, then
// the item of the key's FeatureNameEntry; null otherwise.
ItemRecord* ItemFindByKey(DriverContext* ctx, WORD key);
// The record of a key that no record of the table carries: the item the
// feature-name table gives the key, or null (ItemFindByKey's second step).
ItemRecord* ItemFindByNamedKey(DriverContext* ctx, WORD key);
// The item's wide name, null for an unknown id or an unnamed item.
const WCHAR* ItemGetName(DriverContext* ctx, WORD id);

// Message table of the template (a null ctx means the template too).
int CtxGetMessageCount(DriverContext* ctx);
const MessageNameEntry* CtxGetMessageEntry(DriverContext* ctx, int n);
const MessageNameEntry* CtxFindMessageById(DriverContext* ctx, WORD key);
const MessageNameEntry* CtxFindMessageByName(DriverContext* ctx, const char* name);

// Pages and controls of the context's page table (first match, or null).
PageRecord* CtxFindPageById(DriverContext* ctx, WORD pageId);
PageRecord* CtxFindPageByHwnd(DriverContext* ctx, HWND window);
PageRecord* CtxFindPageByName(DriverContext* ctx, const char* name);
// Control n of a page, null when n is not below its control count.
ControlRecord* CtxGetPageControl(PageRecord* page, int n);
// Controls of one page, or of every page in table order when page is null.
ControlRecord* CtxFindControlById(DriverContext* ctx, PageRecord* page, WORD controlId);
ControlRecord* CtxFindControlByHwnd(DriverContext* ctx, PageRecord* page, HWND window);
ControlRecord* CtxFindControlByKey(DriverContext* ctx, PageRecord* page, WORD key);
ControlRecord* CtxFindControlByName(DriverContext* ctx, PageRecord* page, const char* name);

// ---------------------------------------------------------------------------
// Value address over the three copies. Null for a null record, region 0, a
// missing buffer, or a value that would not lie inside its region.

BYTE* ItemValueAddress(DriverContext* ctx, const ItemRecord* rec);
BYTE* ItemValueAddressBaseline(DriverContext* ctx, const ItemRecord* rec);
BYTE* ItemValueAddressLockDefault(DriverContext* ctx, const ItemRecord* rec);
// The same on any SettingsBuffer-shaped block (snapshot levels).
BYTE* ItemValueAddressIn(BYTE* buffer, const ItemRecord* rec);

// ---------------------------------------------------------------------------
// Typed access.

// Value by type; 0 for a null record or no value. A number of fixed width
// or a bit in the live copy is read here; everything else out of line.
ItemValue ItemReadOther(DriverContext* ctx, const ItemRecord* rec);
inline ItemValue ItemRead(DriverContext* ctx, const ItemRecord* rec) {
  if (ctx != nullptr && rec != nullptr && ctx->settings != nullptr) {
    const unsigned type = ItemDescType(rec->desc);
    const unsigned region = ItemDescRegion(rec->desc);
    const unsigned room = DmRegionSize(region);  // 0 for region 0
    const unsigned offset = rec->offset;
    // Formed only once the value is known to lie inside its region.
    const auto at = [&] { return ctx->settings + DmRegionStart(region) + offset; };
    switch (type) {
      case ItemValueType::kSigned8:
        if (offset + 1 <= room) return static_cast<int8_t>(at()[0]);
        break;
      case ItemValueType::kUnsigned8:
        if (offset + 1 <= room) return at()[0];
        break;
      case ItemValueType::kSigned16:
        if (offset + 2 <= room) return DmLoadI16(at(), 0);
        break;
      case ItemValueType::kUnsigned16:
        if (offset + 2 <= room) return DmLoadU16(at(), 0);
        break;
      case ItemValueType::kWord32:
        if (offset + 4 <= room) return static_cast<int32_t>(DmLoadU32(at(), 0));
        break;
      case ItemValueType::kUnsigned32:
        if (offset + 4 <= room) return static_cast<ItemValue>(DmLoadU32(at(), 0));
        break;
      default:
        if (ItemIsBitType(type)) {
          const unsigned bit = type - ItemValueType::kBitFirst;
          if (offset + bit / 8 + 1 <= room) return (at()[bit / 8] >> (bit % 8)) & 1;
        }
        break;
    }
  }
  return ItemReadOther(ctx, rec);
}
ItemValue ItemReadBaseline(DriverContext* ctx, const ItemRecord* rec);
ItemValue ItemReadLockDefault(DriverContext* ctx, const ItemRecord* rec);
// Reads a record's value out of any SettingsBuffer-shaped block.
ItemValue ItemReadIn(BYTE* buffer, const ItemRecord* rec);

// Stores by type and runs the side effects: change mark, changed word, the
// 89->90 coupling, RefreshFlags. 0 when the item has no value address.
ItemValue ItemWrite(DriverContext* ctx, ItemRecord* rec, ItemValue value);
// The typed store alone, into the baseline copy.
ItemValue ItemWriteBaseline(DriverContext* ctx, const ItemRecord* rec, ItemValue value);
// The typed store alone, into any SettingsBuffer-shaped block.
void ItemWriteIn(BYTE* buffer, const ItemRecord* rec, ItemValue value);

// By id; the optional out argument receives the record (or null).
ItemValue ItemGetById(DriverContext* ctx, WORD id, ItemRecord** outRec = nullptr);
ItemValue ItemGetBaselineById(DriverContext* ctx, WORD id, ItemRecord** outRec = nullptr);
ItemValue ItemGetLockDefaultById(DriverContext* ctx, WORD id, ItemRecord** outRec = nullptr);
ItemValue ItemSetById(DriverContext* ctx, WORD id, ItemValue value);
ItemValue ItemSetBaselineById(DriverContext* ctx, WORD id, ItemValue value);

// ---------------------------------------------------------------------------
// Change tracking.

// 0 clears the word; a non-zero low half replaces the low half; the high
// half accumulates.
void CtxSetRefreshFlags(DriverContext* ctx, DWORD bits);
DWORD CtxGetRefreshFlags(DriverContext* ctx);
// Clears bits; from 0x10000000 up also in the three saved undo words.
void CtxClearRefreshFlags(DriverContext* ctx, DWORD bits);
// Result code of the last settings-file transfer (0 success, 1-3 failures).
void CtxSetFileStatus(DriverContext* ctx, LONG code);
LONG CtxGetFileStatus(DriverContext* ctx);

// Builds a context's item table from the static catalogue (ItemExtra per
// record, state from attribute bits 16-25, run-time flags 0); null when
// memory is short. ItemTableFree releases it.
ItemTable* ItemTableClone(const ItemStaticTable& source);
void ItemTableFree(ItemTable* table);
// Frees the image of the catalogue that clones are copied from (made on
// the first clone); at library detach, after every context is gone.
void ItemTableFreeCloneImage();
