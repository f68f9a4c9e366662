// Stored tables outside the item walks: font lists and the font
// substitution table, the custom-media table, administrator lock values and
// the locked default settings, per-user function flags, the printer's
// default devmode. Every count read from printer data is checked against
// the block actually read, so a stored count that is too large, or a block
// that is short, never makes a reader run past its data.
//
// A table spans several printer-data values (a count and a block, or a
// count and two values per entry). Each value is replaced whole, but a save
// cut short between two of them would leave a table of old and new values.
// So a table is written as one value set: the whole set first goes into
// the value "PendingTableValues" (one value, so it is there whole or not at
// all), then the table's values are written, then the pending set is
// deleted. A later load or save that finds a pending set finishes it
// first, so the table is always the old one or the new one.
#include "storage/stored_tables.h"

#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "connect/connect.h"
#include "datafile/image_query.h"
#include "plat/load.h"
#include "rules/image_query_ctx.h"
#include "rules/paper_query.h"
#include "settings/item_ids.h"
#include "settings/build_constants.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/dm_resolution.h"
#include "settings/env_flags.h"
#include "settings/geo.h"
#include "settings/handle_table.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/lookup_tables.h"
#include "settings/modules.h"
#include "settings/sys_printer.h"
#include "storage/data_dirs.h"
#include "storage/item_storage.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/nls.h"
#include "win/registry.h"
#include "win/security.h"
#include "win/wcrt.h"
#include "win/winspool.h"

namespace {

// Value names of one font list.
struct FontListNames {
  const WCHAR* countName;
  const WCHAR* listName;
  WORD countItem;
  WORD listItem;
};
constexpr FontListNames kDeviceFonts = {u"DeviceFontNum", u"DeviceFont", ItemId::zdmDeviceFontNum,
                                        ItemId::zdmDeviceFont};
constexpr FontListNames kOptionFonts = {u"OptionFontNum", u"OptionFont", ItemId::zdmOptionFontNum,
                                        ItemId::zdmOptionFont};

// One substitution half: 32 wide characters.
constexpr DWORD kFontHalfBytes = 64;
// Name characters of a value name such as "TTFontDefTable65535".
constexpr int kValueNameChars = 32;
// Largest block a stored table may claim; far beyond any real table, it
// only keeps a garbled count from asking for gigabytes.
constexpr DWORD kMaxStoredBlock = 1u << 20;

constexpr WORD kModuleLockCommand = 312;


// 2-byte count value; false when missing or not readable as 1-2 bytes.
bool ReadCount(HANDLE printer, const WCHAR* name, LONG* count) {
  BYTE raw[2] = {0, 0};
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, raw, 2, &needed) != ERROR_SUCCESS)
    return false;
  *count = static_cast<LONG>(raw[0] | (raw[1] << 8));
  return true;
}

// ---------------------------------------------------------------------------
// Value sets.

constexpr WCHAR kPendingValues[] = u"PendingTableValues";
// "ZPVS": first 4 bytes of a pending set, then the number of values.
constexpr DWORD kPendingTag = 0x5356505A;
// Size field of a value that the set deletes.
constexpr DWORD kDeleteValue = 0xFFFFFFFF;

// One value of a set: written with its type and bytes, or deleted.
struct ValueOp {
  std::u16string name;
  DWORD type;
  std::vector<BYTE> data;
  bool erase;
};

void PutU32(std::vector<BYTE>& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// tag, count, then per value: 16-bit name length in characters, the name
// (UTF-16LE), 32-bit type, 32-bit size (kDeleteValue: delete) and the bytes.
std::vector<BYTE> EncodeSet(const std::vector<ValueOp>& ops) {
  std::vector<BYTE> out;
  PutU32(out, kPendingTag);
  PutU32(out, static_cast<DWORD>(ops.size()));
  for (const ValueOp& op : ops) {
    const size_t n = op.name.size();
    out.push_back(static_cast<BYTE>(n & 0xFF));
    out.push_back(static_cast<BYTE>(n >> 8));
    for (WCHAR c : op.name) {
      out.push_back(static_cast<BYTE>(c & 0xFF));
      out.push_back(static_cast<BYTE>(c >> 8));
    }
    PutU32(out, op.type);
    PutU32(out, op.erase ? kDeleteValue : static_cast<DWORD>(op.data.size()));
    if (!op.erase) out.insert(out.end(), op.data.begin(), op.data.end());
  }
  return out;
}

// Parses a pending set; false for anything that is not a whole set (every
// length is checked against the bytes that are there).
bool DecodeSet(const std::vector<BYTE>& in, std::vector<ValueOp>* ops) {
  size_t at = 0;
  auto u32 = [&](DWORD* v) {
    if (in.size() - at < 4) return false;
    *v = in[at] | in[at + 1] << 8 | in[at + 2] << 16 | static_cast<DWORD>(in[at + 3]) << 24;
    at += 4;
    return true;
  };
  DWORD tag = 0, count = 0;
  if (!u32(&tag) || tag != kPendingTag || !u32(&count)) return false;
  for (DWORD i = 0; i < count; ++i) {
    if (in.size() - at < 2) return false;
    const size_t n = in[at] | in[at + 1] << 8;
    at += 2;
    if (n == 0 || (in.size() - at) / 2 < n) return false;
    ValueOp op{std::u16string(n, u'\0'), 0, {}, false};
    for (size_t k = 0; k < n; ++k, at += 2) op.name[k] = static_cast<WCHAR>(in[at] | in[at + 1] << 8);
    DWORD size = 0;
    if (!u32(&op.type) || !u32(&size)) return false;
    if (size == kDeleteValue) {
      op.erase = true;
    } else {
      if (in.size() - at < size) return false;
      op.data.assign(in.begin() + static_cast<ptrdiff_t>(at),
                     in.begin() + static_cast<ptrdiff_t>(at + size));
      at += size;
    }
    ops->push_back(std::move(op));
  }
  return at == in.size();
}

bool ApplySet(HANDLE printer, const std::vector<ValueOp>& ops) {
  bool ok = true;
  for (const ValueOp& op : ops) {
    LPWSTR name = const_cast<LPWSTR>(op.name.c_str());
    if (op.erase) {
      DWORD rc = DeletePrinterDataW(printer, name);
      if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) ok = false;
    } else if (op.data.empty() ||
               SetPrinterDataW(printer, name, op.type, const_cast<BYTE*>(op.data.data()),
                               static_cast<DWORD>(op.data.size())) != ERROR_SUCCESS) {
      ok = false;
    }
  }
  return ok;
}

// Finishes a set that a save left pending; a set that is not whole is
// dropped (it never was a set this code wrote).
void FinishPendingSet(HANDLE printer) {
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(kPendingValues), &type, nullptr, 0, &needed) ==
          ERROR_FILE_NOT_FOUND ||
      needed == 0)
    return;
  std::vector<BYTE> blob(needed, 0);
  std::vector<ValueOp> ops;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(kPendingValues), &type, blob.data(), needed,
                      &needed) == ERROR_SUCCESS &&
      needed == blob.size() && DecodeSet(blob, &ops)) {
    ApplySet(printer, ops);
  }
  DeletePrinterDataW(printer, const_cast<LPWSTR>(kPendingValues));
}

// Writes a table's values as one set (see the top of this file).
bool WriteValueSet(HANDLE printer, const std::vector<ValueOp>& ops) {
  FinishPendingSet(printer);
  const std::vector<BYTE> blob = EncodeSet(ops);
  if (SetPrinterDataW(printer, const_cast<LPWSTR>(kPendingValues), REG_BINARY,
                      const_cast<BYTE*>(blob.data()), static_cast<DWORD>(blob.size())) !=
      ERROR_SUCCESS)
    return false;  // nothing of the table was touched
  const bool ok = ApplySet(printer, ops);
  DeletePrinterDataW(printer, const_cast<LPWSTR>(kPendingValues));
  return ok;
}

ValueOp BinaryOp(const WCHAR* name, const void* data, size_t size) {
  const BYTE* p = static_cast<const BYTE*>(data);
  return ValueOp{name, REG_BINARY, std::vector<BYTE>(p, p + size), false};
}

ValueOp CountOp(const WCHAR* name, LONG count) {
  const BYTE raw[2] = {static_cast<BYTE>(count & 0xFF), static_cast<BYTE>((count >> 8) & 0xFF)};
  return BinaryOp(name, raw, 2);
}

ValueOp DeleteOp(const WCHAR* name) { return ValueOp{name, 0, {}, true}; }

// Reads exactly size bytes (zeroed first); a longer stored value fails.
bool ReadBlock(HANDLE printer, const WCHAR* name, void* buffer, DWORD size, DWORD* got) {
  std::memset(buffer, 0, size);
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, static_cast<LPBYTE>(buffer), size,
                      &needed) != ERROR_SUCCESS) {
    std::memset(buffer, 0, size);
    return false;
  }
  if (got) *got = needed;
  return true;
}

void SetLive(DriverContext* ctx, WORD id, ItemValue v) {
  if (ctx->settings) ItemWriteIn(ctx->settings, ItemFindById(ctx, id), v);
}

// Frees one live font table and zeroes its items.
void FreeLiveTable(DriverContext* ctx, WORD countItem, WORD listItem) {
  if (ctx == nullptr || ctx->settings == nullptr) return;
  FontTableFree(static_cast<DWORD>(ItemGetById(ctx, listItem)));
  SetLive(ctx, listItem, 0);
  SetLive(ctx, countItem, 0);
}

// True when the baseline holds the same count and byte-equal entries.
bool SameAsBaseline(DriverContext* ctx, WORD countItem, WORD listItem, DWORD entrySize) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr || wa->baseline == nullptr || (wa->contextType & 0xFF) != 0) return false;
  LONG count = static_cast<LONG>(ItemGetById(ctx, countItem));
  if (count != static_cast<LONG>(ItemGetBaselineById(ctx, countItem))) return false;
  DWORD live = static_cast<DWORD>(ItemGetById(ctx, listItem));
  DWORD base = static_cast<DWORD>(ItemGetBaselineById(ctx, listItem));
  LONG n = FontTableEntries(live, count, entrySize);
  if (n != FontTableEntries(base, count, entrySize)) return false;
  if (n == 0) return true;
  return std::memcmp(HandleTableGet(live), HandleTableGet(base),
                     static_cast<size_t>(n) * entrySize) == 0;
}

int SaveFontList(HANDLE printer, DriverContext* ctx, const FontListNames& names, DWORD flags,
                 FontListRecord* (*fromImage)(DriverContext*, int*)) {
  if (ctx == nullptr) return 0;
  const void* entries = nullptr;
  LONG count = 0;
  FontListRecord* copy = nullptr;
  if (flags & kFontSaveFromImage) {
    int n = 0;
    copy = ctx->image ? fromImage(ctx, &n) : nullptr;
    entries = copy;
    count = copy ? n : 0;
  } else {
    DWORD h = static_cast<DWORD>(ItemGetById(ctx, names.listItem));
    count = FontTableEntries(h, static_cast<LONG>(ItemGetById(ctx, names.countItem)),
                             sizeof(FontListEntry));
    entries = HandleTableGet(h);
  }
  int ok = 0;
  if (entries != nullptr && count > 0) {
    if ((flags & kFontSaveIfChanged) &&
        SameAsBaseline(ctx, names.countItem, names.listItem, sizeof(FontListEntry))) {
      ok = 1;
    } else {
      ok = WriteValueSet(printer,
                         {BinaryOp(names.listName, entries,
                                   static_cast<size_t>(count) * sizeof(FontListEntry)),
                          CountOp(names.countName, count)})
               ? 1
               : 0;
    }
  }
  if (copy) GlobalFree(reinterpret_cast<HGLOBAL>(copy));
  return ok;
}

int LoadFontList(HANDLE printer, DriverContext* ctx, const FontListNames& names,
                 int (*saver)(HANDLE, DriverContext*, DWORD)) {
  if (ctx == nullptr || ctx->settings == nullptr) return 0;
  FinishPendingSet(printer);
  FreeLiveTable(ctx, names.countItem, names.listItem);
  LONG count = 0;
  if (!ReadCount(printer, names.countName, &count)) {
    if (!saver(printer, ctx, kFontSaveFromImage)) return 1;
    if (!ReadCount(printer, names.countName, &count)) return 1;
  }
  if (count <= 0) return 0;
  DWORD handle = FontTableAlloc(count, sizeof(FontListEntry));
  if (handle == 0) return 0;
  DWORD got = 0;
  const DWORD bytes = static_cast<DWORD>(count) * sizeof(FontListEntry);
  // A block shorter than the count says is refused with it: the count
  // would otherwise name entries that were never stored.
  if (!ReadBlock(printer, names.listName, HandleTableGet(handle), bytes, &got) || got != bytes) {
    FontTableFree(handle);
    return 0;
  }
  SetLive(ctx, names.countItem, count);
  SetLive(ctx, names.listItem, handle);
  return 1;
}

// Reads entries 1..n of a substitution table; false when any half fails.
// The first missing half ends the reading: the table is refused whole then,
// and a damaged count (up to 32,767) would otherwise cost two store lookups
// for every entry it names.
bool ReadSubstValues(HANDLE printer, FontSubstEntry* table, LONG n, bool defaults) {
  for (LONG k = 1; k <= n; ++k) {
    WCHAR tt[kValueNameChars], dev[kValueNameChars];
    WFormat(tt, kValueNameChars, defaults ? u"TTFontDefTable%d" : u"TTFontTable%d", k);
    WFormat(dev, kValueNameChars, defaults ? u"DevFontDefTable%d" : u"DevFontTable%d", k);
    FontSubstEntry& e = table[k - 1];
    if (!ReadBlock(printer, tt, e.face, kFontHalfBytes, nullptr) ||
        !ReadBlock(printer, dev, e.device, kFontHalfBytes, nullptr)) {
      std::memset(&e, 0, sizeof e);
      return false;
    }
    e.face[31] = 0;
    e.device[31] = 0;
  }
  return true;
}

// Loads a substitution table from countName and its entries into the items.
int LoadSubstInto(HANDLE printer, DriverContext* ctx, const WCHAR* countName, bool defaults,
                  bool* missing) {
  LONG count = 0;
  *missing = false;
  if (!ReadCount(printer, countName, &count)) {
    *missing = true;
    return 1;
  }
  if (count <= 0) return 1;
  DWORD handle = FontTableAlloc(count, sizeof(FontSubstEntry));
  if (handle == 0) return 0;
  auto* table = static_cast<FontSubstEntry*>(HandleTableGet(handle));
  if (!ReadSubstValues(printer, table, count, defaults)) {
    // A partial table is never taken.
    FontTableFree(handle);
    return 0;
  }
  SetLive(ctx, ItemId::zdmFontTableNum, count);
  SetLive(ctx, ItemId::zdmFontTable, handle);
  return 1;
}

// Writes a substitution table as one value set: its entries, for the
// current table the previous table's values beyond the new count deleted
// and "LastFontTableNum", then the count ("FontTableNum" or, for the
// default names, "DefFontTableNum").
int WriteSubstValues(HANDLE printer, const FontSubstEntry* table, LONG n, bool defaults) {
  std::vector<ValueOp> ops;
  for (LONG k = 1; k <= n; ++k) {
    WCHAR tt[kValueNameChars], dev[kValueNameChars];
    WFormat(tt, kValueNameChars, defaults ? u"TTFontDefTable%d" : u"TTFontTable%d", k);
    WFormat(dev, kValueNameChars, defaults ? u"DevFontDefTable%d" : u"DevFontTable%d", k);
    ops.push_back(BinaryOp(tt, table[k - 1].face, kFontHalfBytes));
    ops.push_back(BinaryOp(dev, table[k - 1].device, kFontHalfBytes));
  }
  if (defaults) {
    ops.push_back(CountOp(u"DefFontTableNum", n));
    return WriteValueSet(printer, ops) ? 1 : 0;
  }
  LONG last = 0;
  if (ReadCount(printer, u"LastFontTableNum", &last)) {
    for (LONG k = n + 1; k <= last; ++k) {
      WCHAR name[kValueNameChars];
      WFormat(name, kValueNameChars, u"TTFontTable%d", k);
      ops.push_back(DeleteOp(name));
      WFormat(name, kValueNameChars, u"DevFontTable%d", k);
      ops.push_back(DeleteOp(name));
    }
  }
  ops.push_back(CountOp(u"LastFontTableNum", n));
  ops.push_back(CountOp(u"FontTableNum", n));
  return WriteValueSet(printer, ops) ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Font tables.

int StoreSaveDeviceFonts(HANDLE printer, DriverContext* ctx, DWORD flags) {
  return SaveFontList(printer, ctx, kDeviceFonts, flags, ImgGetDeviceFonts);
}

int StoreSaveOptionFonts(HANDLE printer, DriverContext* ctx, DWORD flags) {
  return SaveFontList(printer, ctx, kOptionFonts, flags, ImgGetCartridgeFonts);
}

int StoreLoadDeviceFonts(HANDLE printer, DriverContext* ctx) {
  return LoadFontList(printer, ctx, kDeviceFonts, StoreSaveDeviceFonts);
}

int StoreLoadOptionFonts(HANDLE printer, DriverContext* ctx) {
  return LoadFontList(printer, ctx, kOptionFonts, StoreSaveOptionFonts);
}

int StoreSaveFontSubstTable(HANDLE printer, DriverContext* ctx, DWORD flags) {
  if (ctx == nullptr) return 0;
  const FontSubstEntry* table = nullptr;
  LONG count = 0;
  FontSubstRecord* copy = nullptr;
  if (flags & kFontSaveFromImage) {
    int n = 0;
    copy = ctx->image ? ImgGetFontSubstTable(ctx, &n) : nullptr;
    table = copy;
    count = copy ? n : 0;
  } else {
    DWORD h = static_cast<DWORD>(ItemGetById(ctx, ItemId::zdmFontTable));
    count = FontTableEntries(h, static_cast<LONG>(ItemGetById(ctx, ItemId::zdmFontTableNum)),
                             sizeof(FontSubstEntry));
    table = static_cast<const FontSubstEntry*>(HandleTableGet(h));
  }
  int ok = 1;
  if (flags & kFontSaveDefaultNames) {
    ok = WriteSubstValues(printer, table, table ? count : 0, true);
  } else if (!((flags & kFontSaveIfChanged) &&
               SameAsBaseline(ctx, ItemId::zdmFontTableNum, ItemId::zdmFontTable, sizeof(FontSubstEntry)))) {
    if (table == nullptr) count = 0;
    ok = WriteSubstValues(printer, table, count, false);
  }
  if (copy) GlobalFree(reinterpret_cast<HGLOBAL>(copy));
  return ok;
}

int StoreLoadFontSubstTable(HANDLE printer, DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr) return 0;
  FinishPendingSet(printer);
  FreeLiveTable(ctx, ItemId::zdmFontTableNum, ItemId::zdmFontTable);
  LONG count = 0;
  if (!ReadCount(printer, u"FontTableNum", &count)) {
    // No stored table: store the data image's default table, if it has one.
    int n = 0;
    FontSubstRecord* img = ctx->image ? ImgGetFontSubstTable(ctx, &n) : nullptr;
    if (img == nullptr) return 1;
    GlobalFree(reinterpret_cast<HGLOBAL>(img));
    StoreSaveFontSubstTable(printer, ctx, kFontSaveFromImage);
  }
  bool missing = false;
  return LoadSubstInto(printer, ctx, u"FontTableNum", false, &missing);
}

int StoreLoadFontTables(HANDLE printer, DriverContext* ctx) {
  int a = StoreLoadDeviceFonts(printer, ctx);
  int b = StoreLoadOptionFonts(printer, ctx);
  int c = StoreLoadFontSubstTable(printer, ctx);
  return a && b && c ? 1 : 0;
}

int StoreSaveFontTables(DriverContext* ctx) {
  if (ctx == nullptr) return 0;
  // The tables' values are written together, one rewrite of their key.
  const PlatDataBatchScope batch;
  int a = StoreSaveDeviceFonts(ctx->printer, ctx, kFontSaveIfChanged);
  int b = StoreSaveOptionFonts(ctx->printer, ctx, kFontSaveIfChanged);
  int c = StoreSaveFontSubstTable(ctx->printer, ctx, kFontSaveIfChanged);
  return a && b && c ? 1 : 0;
}

int StoreSaveDefaultFontTables(DriverContext* ctx) {
  if (ctx == nullptr) return 0;
  const PlatDataBatchScope batch;
  int a = StoreSaveDeviceFonts(ctx->printer, ctx, kFontSaveFromImage);
  int b = StoreSaveOptionFonts(ctx->printer, ctx, kFontSaveFromImage);
  int c = StoreSaveFontSubstTable(ctx->printer, ctx, kFontSaveFromImage);
  return a && b && c ? 1 : 0;
}

int StoreEnsureDefaultFontTable(HANDLE printer, DriverContext* ctx) {
  LONG count = 0;
  if (ReadCount(printer, u"DefFontTableNum", &count)) return 1;
  const PlatDataBatchScope batch;
  return StoreSaveFontSubstTable(printer, ctx, kFontSaveFromImage | kFontSaveDefaultNames);
}

int StoreLoadDefaultFontTable(HANDLE printer, DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr) return 0;
  FinishPendingSet(printer);
  FreeLiveTable(ctx, ItemId::zdmFontTableNum, ItemId::zdmFontTable);
  bool missing = false;
  const int ok = LoadSubstInto(printer, ctx, u"DefFontTableNum", true, &missing);
  if (!missing) return ok;
  // No default stored (a printer installed before the defaults were kept):
  // the data file's table is the default, as installation stores it.
  int n = 0;
  FontSubstRecord* img = ctx->image ? ImgGetFontSubstTable(ctx, &n) : nullptr;
  if (img == nullptr) return ok;
  DWORD handle = n > 0 ? FontTableAlloc(n, sizeof(FontSubstEntry)) : 0;
  if (handle != 0) {
    std::memcpy(HandleTableGet(handle), img, sizeof(FontSubstEntry) * static_cast<size_t>(n));
    SetLive(ctx, ItemId::zdmFontTableNum, n);
    SetLive(ctx, ItemId::zdmFontTable, handle);
  }
  GlobalFree(reinterpret_cast<HGLOBAL>(img));
  return 1;
}

void StoreFreeFontBuffers(DriverContext* ctx) {
  for (const FontTableKind& k : kFontTableKinds) FreeLiveTable(ctx, k.countItem, k.listItem);
}

// ---------------------------------------------------------------------------
// Custom media.

namespace {

// Rows the table and the context can both hold: the model's maximum, never
// more than the 16 rows of items.
LONG CustomMediaRowLimit(DriverContext* ctx) {
  LONG max = static_cast<LONG>(ItemGetById(ctx, ItemId::wdmCustomMediaMaxNum));
  if (max < 0) max = 0;
  return max > kCustomMediaRows ? kCustomMediaRows : max;
}

}  // namespace

void StoreResetCustomMedia(DriverContext* ctx) {
  if (ctx == nullptr) return;
  ItemSetById(ctx, ItemId::wdmCustomMediaDataNum, ItemGetById(ctx, ItemId::wdmCustomMediaMaxNum));
  for (const CustomMediaRow* row = TabGetCustomMediaItems(); row && row->mediaValue != 0; ++row) {
    ItemSetById(ctx, row->quotItem, 1);
    ItemSetString(ctx, ItemFindById(ctx, row->nameItem), u"");
    ItemSetById(ctx, row->charsetItem, 0);
  }
}

int StoreLoadCustomMedia(HANDLE printer, DriverContext* ctx) {
  if (ctx == nullptr) return 0;
  FinishPendingSet(printer);
  StoreResetCustomMedia(ctx);
  LONG count = 0;
  if (!ReadCount(printer, u"CustomMediaDataNum", &count) || count == 0) return 1;
  // The block holds the model's maximum of records; take its real size
  // from the spooler (bounded) so a foreign block still reads whole.
  DWORD type = 0, needed = 0;
  GetPrinterDataW(printer, const_cast<LPWSTR>(u"CustomMediaData"), &type, nullptr, 0, &needed);
  if (needed == 0 || needed > kMaxStoredBlock) return 0;
  std::vector<BYTE> block(needed, 0);
  DWORD got = 0;
  if (!ReadBlock(printer, u"CustomMediaData", block.data(), needed, &got)) return 0;
  // The stored count may be anything: use no more rows than the item
  // table has, the model allows and the block really holds.
  LONG rows = count;
  LONG limit = CustomMediaRowLimit(ctx);
  if (rows > limit) rows = limit;
  LONG held = static_cast<LONG>(got / kCustomMediaRecordSize);
  if (rows > held) rows = held;
  ItemSetById(ctx, ItemId::wdmCustomMediaDataNum, rows);
  const CustomMediaRow* row = TabGetCustomMediaItems();
  for (LONG n = 0; n < rows && row && row[n].mediaValue != 0; ++n) {
    const BYTE* rec = block.data() + static_cast<size_t>(n) * kCustomMediaRecordSize;
    int32_t quot, charset;
    std::memcpy(&quot, rec, 4);
    std::memcpy(&charset, rec + 4, 4);
    char name[kCustomMediaNameBytes + 1];
    std::memcpy(name, rec + 8, kCustomMediaNameBytes);
    name[kCustomMediaNameBytes] = 0;
    WCHAR wide[kCustomMediaNameBytes + 1] = {};
    MultiByteToWideChar(CP_ACP, 0, name, -1, wide, kCustomMediaNameBytes + 1);
    ItemSetById(ctx, row[n].quotItem, quot);
    ItemSetString(ctx, ItemFindById(ctx, row[n].nameItem), wide);
    ItemSetById(ctx, row[n].charsetItem, charset);
  }
  return 1;
}

int StoreSaveCustomMedia(HANDLE printer, DriverContext* ctx) {
  if (ctx == nullptr) return 0;
  LONG rows = CustomMediaRowLimit(ctx);
  if (rows <= 0) return 0;
  std::vector<BYTE> block(static_cast<size_t>(rows) * kCustomMediaRecordSize, 0);
  const CustomMediaRow* row = TabGetCustomMediaItems();
  for (LONG n = 0; n < rows && row && row[n].mediaValue != 0; ++n) {
    BYTE* rec = block.data() + static_cast<size_t>(n) * kCustomMediaRecordSize;
    int32_t quot = static_cast<int32_t>(ItemGetById(ctx, row[n].quotItem));
    int32_t charset = static_cast<int32_t>(ItemGetById(ctx, row[n].charsetItem));
    std::memcpy(rec, &quot, 4);
    std::memcpy(rec + 4, &charset, 4);
    WCHAR wide[kCustomMediaNameBytes + 1] = {};
    ItemGetString(ctx, ItemFindById(ctx, row[n].nameItem), wide, kCustomMediaNameBytes + 1);
    WideCharToMultiByte(CP_ACP, 0, wide, -1, reinterpret_cast<LPSTR>(rec + 8),
                        static_cast<int>(kCustomMediaNameBytes), nullptr, nullptr);
    rec[8 + kCustomMediaNameBytes - 1] = 0;  // at most 259 characters and the terminator
  }
  LONG count = static_cast<LONG>(ItemGetById(ctx, ItemId::wdmCustomMediaDataNum));
  if (count > rows) count = rows;
  if (count < 0) count = 0;
  return WriteValueSet(printer, {BinaryOp(u"CustomMediaData", block.data(), block.size()),
                                 CountOp(u"CustomMediaDataNum", count)})
             ? 1
             : 0;
}

// ---------------------------------------------------------------------------
// Administrator locks.

int PrnLoadLockDefaultData(HANDLE printer, DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr || wa->lockDefault == nullptr) return 0;
  std::vector<BYTE> block(kLockDefaultDataSize, 0);
  DWORD got = 0;
  // Only a whole settings image is taken: a shorter one would leave the
  // locked defaults half zero.
  if (!ReadBlock(printer, u"LockDefaultData", block.data(), kLockDefaultDataSize, &got) ||
      got != kLockDefaultDataSize)
    return 0;
  std::memcpy(wa->lockDefault, block.data(), kLockDefaultDataSize);
  return 1;
}

int PrnSaveLockDefaultData(HANDLE printer, DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr || wa->lockDefault == nullptr) return 0;
  return PrnSetBinary(printer, wa->lockDefault, kLockDefaultDataSize, u"LockDefaultData");
}

int PrnGetLockInfoBits(HANDLE printer, BYTE* out, WORD id) {
  if (out == nullptr) return 0;
  const WCHAR* name = id == ItemId::zdmLock000InfoBitDefault ? u"zdmLock000InfoBit" : id == ItemId::zdmLock001InfoBitColor ? u"zdmLock001InfoBit" : nullptr;
  if (name == nullptr) return 0;
  return ReadBlock(printer, name, out, 1, nullptr) ? 1 : 0;
}

int PrnGetAuthenticationMode(HANDLE printer, DWORD* out) {
  if (out == nullptr) return 0;
  return ReadBlock(printer, u"AuthenticationMode", out, 4, nullptr) ? 1 : 0;
}

namespace {

// One lock: its bit, its values and the items each value sets / is taken from.
struct LockRow {
  WORD lockBit;
  const WCHAR* names[2];
  WORD loadItems[2][2];  // items set from value 0 / 1 (0 = none)
  WORD saveItems[2];     // item saved into value 0 / 1
  WORD selectItem;       // set to 1 before the values (0 = none)
};
constexpr LockRow kLockRows[] = {
    {ItemId::zdmLock000InfoBitTray, {u"LockTrayData", nullptr},
     {{ItemId::dmDefaultSource, 0}, {0, 0}}, {ItemId::dmDefaultSource, 0}, 0},
    {ItemId::zdmLock000InfoBitMedia, {u"LockMediaData", nullptr},
     {{ItemId::zdmMediaType, 0}, {0, 0}}, {ItemId::zdmMediaType, 0}, 0},
    {ItemId::zdmLock000InfoBitPrintType, {u"LockPrnMethodData", nullptr},
     {{ItemId::zdmPrnMethod, ItemId::zdmLockPrnMethod}, {0, 0}}, {ItemId::zdmLockPrnMethod, 0}, 0},
    {ItemId::zdmLock001InfoBitColor, {u"LockColorData", nullptr},
     {{ItemId::dmColor, 0}, {0, 0}}, {ItemId::dmColor, 0}, 0},
    {ItemId::zdmLock000InfoBitNupKind, {u"LockNUPPOSTKindData", u"LockNUPTypeData"},
     {{ItemId::zdmNUPPOSTKind, 0}, {ItemId::zdmNUPType, 0}},
     {ItemId::zdmNUPPOSTKind, ItemId::zdmNUPType}, ItemId::zdmFuncSelectNup},
    {ItemId::zdmLock000InfoBitDuplex, {u"LockDuplexTypeData", nullptr},
     {{ItemId::zdmDuplexType, 0}, {0, 0}}, {ItemId::zdmDuplexType, 0}, ItemId::zdmFuncSelectDuplex},
};

}  // namespace

int StoreGetResolutionLockKind(DriverContext* ctx) {
  // The resolution feature's record decides: a pick-one list with options
  // takes the locked resolution as it is (0); a numeric one, which offers no
  // options, takes the locked resolution id (1) unless the resolution it
  // holds is 0; anything else, or no record (no data image either), cannot
  // take the lock (-1).
  if (ctx == nullptr || ctx->image == nullptr) return -1;
  if (ImgLookupUiRecord(ItemId::zdmDstResolutionW, ctx) == 0) return -1;
  const WORD kind = ImgGetUiType(ItemId::zdmDstResolutionW, ctx);
  if (kind == kUiPickOne) {
    const DWORD options = ImgGetOptionList(ItemId::zdmDstResolutionW, ctx, nullptr);
    return options != 0 && ImgGetOptionCount(ItemId::zdmDstResolutionW, ctx) > 0 ? 0 : -1;
  }
  if (kind == kUiNumeric) return ItemGetById(ctx, ItemId::zdmDstResolutionW) != 0 ? 1 : -1;
  return -1;
}

int StoreLoadAdminLocks(HANDLE printer, DriverContext* ctx) {
  if (ctx == nullptr) return 0;
  for (const LockRow& row : kLockRows) {
    if (ItemGetById(ctx, row.lockBit) == 0) continue;
    LONG values[2] = {0, 0};
    for (int v = 0; v < 2 && row.names[v]; ++v) {
      if (!ReadBlock(printer, row.names[v], &values[v], 4, nullptr)) return 0;
    }
    if (row.selectItem) ItemSetById(ctx, row.selectItem, 1);
    for (int v = 0; v < 2 && row.names[v]; ++v) {
      for (WORD item : row.loadItems[v]) {
        if (item) ItemSetById(ctx, item, values[v]);
      }
    }
  }
  if (ItemGetById(ctx, ItemId::zdmLock000InfoBitResolution) != 0) {
    const LONG v = static_cast<LONG>(ItemGetById(ctx, ItemId::zdmLockDstResolutionBoth));
    const int kind = StoreGetResolutionLockKind(ctx);
    if (kind == -1) return 0;
    // The entry is looked up before any item changes: a locked id that is
    // no resolution must not leave the resolution id pointing at nothing.
    const ResolutionEntry* entry = DmFindResolution(static_cast<WORD>(v & 0xFFFF));
    if (entry == nullptr) return 0;
    if (kind == 1) ItemSetById(ctx, ItemId::zdmDstResolutionBoth, v);
    ItemSetById(ctx, ItemId::zdmDstResolutionW, entry->xDpi);
    ItemSetById(ctx, ItemId::zdmDstResolutionH, entry->yDpi);
  }
  ModSendCommand(ctx, kModuleLockCommand);
  return 1;
}

int StoreSaveAdminLocks(HANDLE printer, DriverContext* ctx) {
  if (ctx == nullptr) return 0;
  for (const LockRow& row : kLockRows) {
    if (ItemGetById(ctx, row.lockBit) == 0) continue;
    for (int v = 0; v < 2 && row.names[v]; ++v) {
      LONG value = static_cast<LONG>(ItemGetById(ctx, row.saveItems[v]));
      if (!PrnSetBinary(printer, &value, 4, row.names[v])) return 0;
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Per-user function flags.

namespace {

// An ASCII letter as lower case; every other byte as it is.
BYTE FoldAscii(BYTE b) { return b >= 'A' && b <= 'Z' ? static_cast<BYTE>(b | 0x20) : b; }

// Whether text holds pattern, its ASCII letters in any case. A
// Boyer-Moore-Horspool scan: each step looks at the byte under the
// pattern's end and moves on by as far as that byte allows.
bool HoldsNoCase(std::string_view text, std::string_view pattern) {
  const size_t n = pattern.size();
  if (n == 0 || text.size() < n) return n == 0;
  size_t shift[256];
  for (size_t& s : shift) s = n;
  for (size_t i = 0; i + 1 < n; ++i) shift[FoldAscii(static_cast<BYTE>(pattern[i]))] = n - 1 - i;
  for (size_t at = 0; at + n <= text.size();) {
    size_t i = n;
    while (i > 0 && FoldAscii(static_cast<BYTE>(text[at + i - 1])) == static_cast<BYTE>(pattern[i - 1])) --i;
    if (i == 0) return true;
    at += shift[FoldAscii(static_cast<BYTE>(text[at + n - 1]))];
  }
  return false;
}

// False when the INI file can be read and holds the key's name nowhere, in
// any case, so no section of it can give the key a value; true otherwise
// (then the key is looked up). A key's name matches only in ASCII letters,
// and those come from single bytes in every encoding the INI reader takes
// (in UTF-16, a file that starts with FF FE, the letter's byte and a zero),
// so the bytes alone can rule a key out: the driver INI is mostly the user
// paper and stamp lists, and a look-up would read and index all of it at
// every load only to find the key absent. The file is read in pieces that
// overlap by the name's length less one, so a name across two pieces is
// seen, and no buffer of the file's size is made.
constexpr size_t kMaxKeyName = 64;

bool ScanMayHoldKey(const WCHAR* iniPath, std::string_view lowerKey) {
  constexpr size_t kMaxName = kMaxKeyName;
  if (lowerKey.empty() || lowerKey.size() > kMaxName) return true;
  HANDLE f = CreateFileW(iniPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return true;
  char wide[2 * kMaxName];
  std::string_view pattern = lowerKey;
  char piece[1024];
  size_t kept = 0;  // bytes carried over from the piece before
  bool first = true, found = false, failed = false;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(f, piece + kept, static_cast<DWORD>(sizeof(piece) - kept), &got, nullptr)) {
      failed = true;
      break;
    }
    if (got == 0) break;
    const size_t have = kept + got;
    if (first && have < 2) {  // too little yet to tell the encoding
      kept = have;
      continue;
    }
    if (first) {
      first = false;
      if (have >= 2 && static_cast<BYTE>(piece[0]) == 0xFF && static_cast<BYTE>(piece[1]) == 0xFE) {
        for (size_t i = 0; i < lowerKey.size(); ++i) {
          wide[2 * i] = lowerKey[i];
          wide[2 * i + 1] = 0;
        }
        pattern = std::string_view(wide, 2 * lowerKey.size());
      }
    }
    if (HoldsNoCase(std::string_view(piece, have), pattern)) {
      found = true;
      break;
    }
    kept = have < pattern.size() ? have : pattern.size() - 1;
    std::memmove(piece, piece + have - kept, kept);
  }
  CloseHandle(f);
  return found || failed;
}

// The last file found without the key, kept with the machine's store
// generation and the process's state stamp taken before the look: every
// load of the stored items looks (a print's device and then its job's
// start), and while both numbers stay the same the file holds the same
// bytes. Only an absent key is kept; a file that may hold it is read as an
// INI next anyway. It holds no heap block: the library may be unloaded
// before the process ends.
struct AbsentKeyMemo {
  std::mutex mu;
  bool kept = false;
  WCHAR path[kPathChars] = {};
  char key[kMaxKeyName + 1] = {};
  ULONGLONG generation = 0;
  ULONGLONG stamp = 0;
};
AbsentKeyMemo g_absentKey;

bool IniMayHoldKey(const WCHAR* iniPath, std::string_view lowerKey) {
  const ULONGLONG generation = PlatStoreGeneration();
  const ULONGLONG stamp = PlatStateStamp();
  AbsentKeyMemo& memo = g_absentKey;
  {
    std::lock_guard<std::mutex> lock(memo.mu);
    if (memo.kept && generation != 0 && stamp != 0 && memo.generation == generation && memo.stamp == stamp &&
        lowerKey == memo.key && WStrCmp(memo.path, iniPath) == 0)
      return false;
  }
  if (ScanMayHoldKey(iniPath, lowerKey)) return true;
  if (generation == 0 || stamp == 0 || lowerKey.size() > kMaxKeyName ||
      WStrLen(iniPath) >= sizeof memo.path / sizeof(WCHAR))
    return false;
  std::lock_guard<std::mutex> lock(memo.mu);
  memo.kept = true;
  WStrCopy(memo.path, sizeof memo.path / sizeof(WCHAR), iniPath);
  lowerKey.copy(memo.key, lowerKey.size());
  memo.key[lowerKey.size()] = 0;
  memo.generation = generation;
  memo.stamp = stamp;
  return false;
}

// Resolves the user-information file and its section; false on any failure.
bool ResolveUserInfo(DriverContext* ctx, WCHAR* file, WCHAR* section, DWORD chars) {
  WCHAR* driverIni = PathGetDriverIni(ctx);
  WCHAR nameBuf[kNameChars];
  const WCHAR* printer = StorePrinterSection(ctx, nameBuf);
  if (driverIni == nullptr || driverIni[0] == 0 || printer == nullptr) return false;
  if (!IniMayHoldKey(driverIni, "userinfomationfile")) return false;
  if (IniGetString(printer, u"UserInfomationFile", u"", file, chars, driverIni) == 0) return false;
  if (!PathExpandSystemVars(file, chars, ctx) || file[0] == u'%') return false;
  WCHAR word[16] = {};
  IniGetString(u"Common", u"SectionName", u"", word, 16, file);
  if (WStrCmp(word, u"User") == 0) {
    DWORD n = chars < 257 ? chars : 257;
    return GetUserNameW(section, &n) != FALSE;
  }
  if (WStrCmp(word, u"Driver") == 0) return WStrCopy(section, chars, PrnGetDriverName(ctx)) != FALSE;
  if (WStrCmp(word, u"Printer") == 0) return WStrCopy(section, chars, printer) != FALSE;
  return false;
}

}  // namespace

int StoreLoadUserFunctionFlags(HANDLE /*printer*/, DriverContext* ctx) {
  if (ctx == nullptr) return 0;
  bool resolved = false, failed = false;
  WCHAR file[kPathChars] = {};
  WCHAR section[kPathChars] = {};
  // wdmSpecial1..16: the per-user function flags.
  for (int i = 0; i < 16; ++i) {
    const WORD id = static_cast<WORD>(ItemId::wdmSpecial1 + i);
    if (!SysIsFeatureBuilt(static_cast<unsigned>(i)) || failed) {
      ItemSetById(ctx, id, 0);
      continue;
    }
    if (!resolved) {
      resolved = true;
      if (!ResolveUserInfo(ctx, file, section, kPathChars)) {
        failed = true;
        ItemSetById(ctx, id, 0);
        continue;
      }
    }
    WCHAR key[16];
    WFormat(key, 16, u"Function%d", i + 1);
    ItemSetById(ctx, id, static_cast<LONG>(IniGetInt(section, key, 0, file)));
  }
  return failed ? 0 : 1;
}

int RegReadSettingsEnabled() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\NORVA\\DRIVER\\SETTINGS", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return 0;
  DWORD value = 0, type = 0, size = sizeof value;
  LONG rc = RegQueryValueExW(key, u"Enabled", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || size != sizeof value) return 0;
  return value == 1 ? 2 : value == 0 ? 1 : 0;
}

int StoreLoadSettingsEnabledFlag(DriverContext* ctx) {
  if (ctx == nullptr || !SysIsFeatureBuilt(1)) return 0;
  ItemSetById(ctx, ItemId::wdmSpecial2, RegReadSettingsEnabled());
  return 1;
}

// ---------------------------------------------------------------------------
// Printer default devmode.

int PrnHasDevmode(HANDLE printer) {
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(SysGetPrinter(printer, 2));
  int has = info && info->pDevMode ? 1 : 0;
  SysFree(info);
  return has;
}

int StoreLoadPrinterDevmode(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr) return 0;
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(SysGetPrinter(ctx->printer, 2));
  int result = 0;
  if (info && info->pDevMode) {
    const BYTE* dm = reinterpret_cast<const BYTE*>(info->pDevMode);
    if (DmLoadU16(dm, kDmOffSize) == kDmPublicSize &&
        DmLoadU16(dm, kDmOffDriverExtra) == kDmPrivateSize) {
      std::memcpy(ctx->settings, dm, kDmTotalSize);
      result = DmLoadU32(dm, kDmOffPrivSignature) == kDmPrivSignature &&
                       DmLoadU32(dm, kDmOffPrivSize) == kDmPrivateSize &&
                       DmLoadU32(dm, kDmOffPrivVersion) == kDmPrivVersion
                   ? 1
                   : 0;
    }
  }
  SysFree(info);
  return result;
}
