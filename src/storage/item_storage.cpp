// The item walks between a context and the printer's stores, and the value
// encodings of one item in printer data and in the per-printer INI. Both
// walks hold the DriverMutex from start to end, so loads and saves of every
// process and library on one printer are serialised; each single value is
// replaced whole by the platform, so an interrupted save leaves every value
// old or new. Reads never trust a stored length: values are read into a
// zeroed buffer of the item's size, and a longer stored value is refused.
#include "storage/item_storage.h"

#include <cstring>
#include <vector>

#include "connect/connect.h"
#include "rules/image_query_ctx.h"
#include "settings/item_ids.h"
#include "settings/build_constants.h"
#include "settings/chapter_list.h"
#include "settings/context_services.h"
#include "settings/env_flags.h"
#include "settings/geo.h"
#include "settings/item_predicates.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/lookup_tables.h"
#include "settings/modules.h"
#include "settings/sys_mutex.h"
#include "settings/sys_printer.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "storage/stored_tables.h"
#include "win/nls.h"
#include "win/wcrt.h"
#include "win/winspool.h"

namespace {

// Item ids and ranges the walks treat specially.
constexpr WORD kFirstWalkedId = ItemId::zdmMachineID;        // table position 34
// Private header items and EnvironmentFlags.
constexpr WORD kHeaderFirst = ItemId::zdmIniFileName;
constexpr WORD kHeaderLast = ItemId::zdmBidiFunc;
constexpr WORD kActionFirst = ItemId::zdmActionSecurity;     // bits of the zdmAction word
constexpr WORD kActionLast = ItemId::zdmAction15;
// wdmSpecial1..16: per-user function flags.
constexpr WORD kUserFuncFirst = ItemId::wdmSpecial1;
constexpr WORD kUserFuncLast = ItemId::wdmSpecial16;
// Mirrors of FeatureBitmap bits 0-15.
constexpr WORD kFeatureMirrorFirst = ItemId::wdmSpecial1Func0;
constexpr WORD kFeatureMirrorLast = ItemId::wdmSpecial2Func7;
constexpr WORD kLockModuleFirst = ItemId::wdmLock000Info;    // the settings-lock module's own items
constexpr WORD kLockModuleLast = ItemId::wdmLock015Info;
constexpr WORD kCustomFuncFirst = ItemId::wdmCustomFunc0;    // wdmCustomFunc0..31
constexpr WORD kCustomFuncLast = ItemId::wdmCustomFunc31;
constexpr WORD kCustomMediaFirst = ItemId::wdmCustomMediaDataNum;
constexpr WORD kCustomMediaLast = ItemId::wdmMedia16NameCharSet;
constexpr WORD kLockInfoFirst = ItemId::zdmLockInfoLockInfo;  // "zdmLockInfo", 32 bits
constexpr WORD kLockInfoLast = ItemId::zdmLockInfoLockSmallPaperTray;
constexpr WORD kLock000First = ItemId::zdmLock000InfoBitDefault;  // "zdmLock000InfoBit", 8 bits
constexpr WORD kLock000Last = ItemId::zdmLock000InfoBitResolution;
constexpr WORD kLock001First = ItemId::zdmLock001InfoBitColor;  // "zdmLock001InfoBit", 8 bits
constexpr WORD kLock001Last = ItemId::zdmLock001InfoBit7;
constexpr WORD kDeviceConfigFirst = ItemId::zdmServerLogCode;  // the device configuration items
constexpr WORD kDeviceConfigLast = ItemId::zdmLockDstResolutionBoth;
constexpr WORD kFontItemsFirst = ItemId::zdmFontTableNum;      // font tables and counts
constexpr WORD kFontItemsLast = ItemId::zdmOptionFont;
constexpr WORD kAdminLocksFirst = ItemId::zdmLockInfoLockInfo;
// Module command that tells the settings-lock module its items are due.
constexpr WORD kLockModuleCommand = 312;
// ContextKind bits of contexts that never read the INI (capability queries,
// document properties without UI, graphics callers).
constexpr DWORD kNoIniKinds = kCtxKindCaps | kCtxKindDocProps | kCtxKindGraphicsCaller;
// Values up to this size are read through a stack buffer; larger ones
// (none in the built-in catalogue) through an allocation.
constexpr DWORD kSmallValueBytes = 1044;
// Characters read for an INI number: "-2147483648" and blanks fit.
constexpr DWORD kIniNumberChars = 16;

// A stored number's text: decimal, with '-' when below zero (at most 11
// characters and the end, in kIniNumberChars).
void DecimalText(WCHAR (&out)[kIniNumberChars], long long value) {
  unsigned long long rest = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                      : static_cast<unsigned long long>(value);
  WCHAR digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<WCHAR>(u'0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  WCHAR* at = out;
  if (value < 0) *at++ = u'-';
  while (n > 0) *at++ = digits[--n];
  *at = 0;
}
// The filler of the keep-empty items is their size plus this many '*'.
constexpr DWORD kFillerExtra = 9;

constexpr WCHAR kZdmAction[] = u"zdmAction";
constexpr WCHAR kZdmLockInfo[] = u"zdmLockInfo";
constexpr WCHAR kZdmLock000[] = u"zdmLock000InfoBit";
constexpr WCHAR kZdmLock001[] = u"zdmLock001InfoBit";

constexpr unsigned kTypeTextBufferFirst = ItemValueType::kTextBuffer;
constexpr unsigned kTypeAnsiBuffer = ItemValueType::kAnsiTextBuffer;
constexpr unsigned kTypeTextLast = ItemValueType::kTextBufferLast;

bool IsTextType(unsigned t) { return t >= ItemValueType::kAnsi && t <= kTypeTextLast; }

unsigned TypeOf(const ItemRecord* rec) { return ItemDescType(rec->desc); }
unsigned SizeOf(const ItemRecord* rec) { return ItemDescSize(rec->desc); }
unsigned RegionOf(const ItemRecord* rec) { return ItemDescRegion(rec->desc); }

// Bytes a number of this type takes in printer data.
DWORD NumberBytes(unsigned type) {
  switch (type) {
    case ItemValueType::kSigned8: case ItemValueType::kUnsigned8: return 1;
    case ItemValueType::kSigned16: case ItemValueType::kUnsigned16: return 2;
    default: return 4;
  }
}

// Bytes of a packed value type (kUnsigned8, kUnsigned16, kUnsigned32).
DWORD PackedBytes(int valueType) {
  if (valueType == ItemValueType::kUnsigned8) return 1;
  return valueType == ItemValueType::kUnsigned16 ? 2 : 4;
}

// A zeroed byte buffer: the stack for ordinary values, the heap beyond.
class ValueBuffer {
 public:
  explicit ValueBuffer(DWORD size) : size_(size) {
    if (size > kSmallValueBytes) heap_.assign(size, 0);
    else std::memset(small_, 0, sizeof small_);
  }
  BYTE* data() { return size_ > kSmallValueBytes ? heap_.data() : small_; }
  DWORD size() const { return size_; }

 private:
  DWORD size_;
  BYTE small_[kSmallValueBytes];
  std::vector<BYTE> heap_;
};

// GetPrinterDataW into a zeroed buffer of exactly size bytes. A value
// longer than size fails (the spooler says ERROR_MORE_DATA), so nothing is
// ever read past the buffer or cut silently.
bool ReadExact(HANDLE printer, const WCHAR* name, BYTE* buffer, DWORD size, DWORD* got) {
  std::memset(buffer, 0, size);
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, buffer, size, &needed);
  if (rc != ERROR_SUCCESS || needed > size) {
    std::memset(buffer, 0, size);
    return false;
  }
  if (got) *got = needed;
  return true;
}

// One item's value: in terminal-server mode from the client's printer
// through the connection (which keeps a copy in the local printer data),
// else from the local printer data. The buffer is zeroed first either way.
bool ReadItemValue(HANDLE printer, const ItemRecord* rec, BYTE* buffer, DWORD size, int mode,
                   HANDLE connection) {
  if ((mode & kStoreModeTerminal) == 0) return ReadExact(printer, rec->storageKey, buffer, size, nullptr);
  std::memset(buffer, 0, size);
  DWORD type = 0, got = 0;
  const DWORD regType = rec->id == ItemId::zdmLogging ? REG_DWORD : REG_BINARY;
  if (!TsFetchPrinterDataValue(printer, rec->storageKey, &type, buffer, size, &got, regType,
                               connection) ||
      got > size) {
    std::memset(buffer, 0, size);
    return false;
  }
  return true;
}

bool IsDriveLetterPath(const WCHAR* path) {
  return path != nullptr && path[0] != 0 && path[1] == u':';
}

// The section of an INI item: its own, or the printer's name. The name
// slot of the WorkArea is the key of cache reuse that creation alone fills,
// so an empty slot is not filled here: the name is fetched into the
// caller's buffer (kNameChars) instead.
const WCHAR* SectionOf(DriverContext* ctx, const ItemRecord* rec, WCHAR* buffer) {
  return rec->section ? rec->section : StorePrinterSection(ctx, buffer);
}

bool ContextReadsIni(DriverContext* ctx) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr) return false;
  if ((wa->contextType & 0xFF) == 1) return false;
  return (wa->kind & kNoIniKinds) == 0;
}

// Rewrites a record for INI mode: key := its item name, storage := INI. An
// unnamed item keeps no key and is never stored afterwards.
void RekeyForIniMode(ItemRecord* rec) {
  rec->storageKey = rec->extra ? rec->extra->name : nullptr;
  rec->storage = ItemStorage::kIni;
}

// The run of ids an INI-mode walk asks the modules' vetoes about (every
// item outside it is vetoed).
ModEvIniModeItemsArgs IniModeItems(DriverContext* ctx) {
  ModEvIniModeItemsArgs run{0, 0xFFFF};
  ModBroadcast(ctx, kModEvIniModeItems, &run);
  return run;
}

// True when an INI-mode walk leaves the item alone: outside the run, or
// vetoed by a module (event 4 for a save, 5 for a load).
bool VetoedInIniMode(DriverContext* ctx, LONG event, const ModEvIniModeItemsArgs& run, ItemRecord* rec) {
  if (rec->id < run.first || rec->id > run.last) return true;
  ModEvVetoItemArgs args{kStoreModeIni, rec, 0};
  ModBroadcast(ctx, event, &args);
  return args.skip == 1;
}

// Reads a string value from the INI or the image; returns the characters.
DWORD IniRead(const WCHAR* section, const WCHAR* key, const WCHAR* def, WCHAR* out, DWORD chars,
              const WCHAR* iniPath, IniImage* image, DWORD* cursor) {
  if (image != nullptr) {
    DWORD local = 0;
    return IniImageGetString(key, def, out, chars, image, cursor ? cursor : &local) & 0xFFFF;
  }
  return IniGetString(section, key, def, out, chars, iniPath);
}

int IniWrite(const WCHAR* section, const WCHAR* key, const WCHAR* text, const WCHAR* iniPath,
             IniImage* image, DWORD* cursor) {
  if (image != nullptr) {
    DWORD local = 0;
    return IniImageAppend(cursor ? cursor : &local, key, text, image);
  }
  return IniWriteString(section, key, text, iniPath) ? 1 : 0;
}

// Bits first..last of the context as one number (bit i = item first + i).
DWORD PackBits(DriverContext* ctx, WORD first, WORD last) {
  DWORD v = 0;
  for (WORD id = first; id <= last && id - first < 32; ++id) {
    ItemRecord* r = ItemFindById(ctx, id);
    if (r && ItemRead(ctx, r) != 0) v |= 1u << (id - first);
  }
  return v;
}

// The run of a packed group's head item.
bool PackedRun(WORD head, WORD* first, WORD* last) {
  if (head == kLockInfoFirst) { *first = kLockInfoFirst; *last = kLockInfoLast; return true; }
  if (head == kLock000First) { *first = kLock000First; *last = kLock000Last; return true; }
  if (head == kLock001First) { *first = kLock001First; *last = kLock001Last; return true; }
  if (head == kActionFirst) { *first = kActionFirst; *last = kActionLast; return true; }
  return false;
}

// Writes a packed value where StoreSaveItem would put rec: printer data for
// a device-region printer-data item, the INI ("%u") for an INI item.
int WritePacked(HANDLE printer, DriverContext* ctx, const ItemRecord* rec, int valueType,
                const WCHAR* valueName, DWORD value, const WCHAR* iniPath) {
  if (valueName == nullptr) return 1;
  if (RegionOf(rec) == ItemRegion::kDevice && rec->storage == ItemStorage::kPrinterData) {
    BYTE bytes[4];
    std::memcpy(bytes, &value, 4);  // little-endian, low bytes first
    return PrnSetBinary(printer, bytes, PackedBytes(valueType), valueName);
  }
  if (rec->storage != ItemStorage::kIni) return 1;
  const WCHAR* path = iniPath ? iniPath : PathGetPrinterIni(ctx);
  if (!IsDriveLetterPath(path)) return 1;
  WCHAR text[kIniNumberChars];
  WFormat(text, kIniNumberChars, u"%u", value);
  WCHAR nameBuf[kNameChars];
  return IniWriteString(SectionOf(ctx, rec, nameBuf), valueName, text, path) ? 1 : 0;
}

// Distributes a packed value into its bits; printer-data values are copied
// in without write side effects, INI values through ItemWrite.
void UnpackBits(DriverContext* ctx, WORD first, WORD last, DWORD value, bool sideEffects) {
  for (WORD id = first; id <= last && id - first < 32; ++id) {
    ItemRecord* r = ItemFindById(ctx, id);
    if (r == nullptr || !ItemIsBitType(TypeOf(r))) continue;
    ItemValue bit = (value >> (id - first)) & 1u;
    if (sideEffects) ItemWrite(ctx, r, bit);
    else if (ctx->settings) ItemWriteIn(ctx->settings, r, bit);
  }
}

// Copies raw bytes into an item's value (no write side effects).
bool CopyIntoItem(DriverContext* ctx, ItemRecord* rec, const BYTE* data, DWORD size) {
  BYTE* dst = ItemValueAddress(ctx, rec);
  if (dst == nullptr) return false;
  std::memcpy(dst, data, size);
  return true;
}

// An unsigned 32-bit decimal as "%u"/"%lu" wrote it. _wtol saturates at
// 2147483647, so values from 2^31 up (bit 31 of a packed word, large
// unsigned items) would come back as another number; they are read whole
// here. A leading '-' keeps the _wtol reading; beyond 32 bits saturates.
DWORD ParseUnsigned(const WCHAR* text) {
  const WCHAR* p = text;
  while (*p == u' ' || *p == u'\t') ++p;
  if (*p == u'-') return static_cast<DWORD>(WToL(text));
  if (*p == u'+') ++p;
  uint64_t v = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    v = v * 10 + static_cast<uint64_t>(*p - u'0');
    if (v > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  }
  return static_cast<DWORD>(v);
}

// Reads a number from an INI text by the item's value type: signed and
// unsigned 8/16-bit cuts, 32-bit _wtol; bit and other number types by the
// item's size.
ItemValue ParseIniNumber(const ItemRecord* rec, const WCHAR* text) {
  switch (TypeOf(rec)) {
    case ItemValueType::kSigned8: return static_cast<int8_t>(WToI(text));
    case ItemValueType::kSigned16: return static_cast<int16_t>(WToI(text));
    case ItemValueType::kWord32: return WToL(text);
    case ItemValueType::kUnsigned8: return static_cast<uint8_t>(WToI(text));
    case ItemValueType::kUnsigned16: return static_cast<uint16_t>(WToI(text));
    case ItemValueType::kUnsigned32: return ParseUnsigned(text);
    default:
      switch (SizeOf(rec)) {
        case 1: return WToI(text) & 0xFF;
        case 2: return static_cast<uint16_t>(WToI(text));
        case 4: return WToL(text);
        default: return 0;
      }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Item classes.

const WCHAR* StorePrinterSection(DriverContext* ctx, WCHAR* buffer) {
  WorkArea* wa = CtxWork(ctx);
  if (wa && wa->printerName[0] != 0) return wa->printerName;
  buffer[0] = 0;
  return PrnGetNameFor(ctx ? ctx->printer : nullptr, buffer, kNameChars);
}

int StoreModelHasCustomMedia(DriverContext* ctx) {
  // Custom media: feature switch 5, feature bit 12, and the model's flag.
  const bool built = SysIsFeatureOn(ctx, 5) != FALSE && SysIsFeatureBuilt(12) != FALSE;
  return built && CtxHasModelFlag(ctx, 1) ? 1 : 0;
}

int StoreIsCustomMediaItem(DriverContext* ctx, const ItemRecord* rec) {
  if (rec == nullptr) return 0;
  return rec->id >= kCustomMediaFirst && rec->id <= kCustomMediaLast &&
                 StoreModelHasCustomMedia(ctx)
             ? 1
             : 0;
}

int StoreIsDeviceConfigItem(const ItemRecord* rec) {
  if (rec == nullptr) return 0;
  WORD id = rec->id;
  if (id < kDeviceConfigFirst || id > kDeviceConfigLast) return 0;
  if (id >= kFontItemsFirst && id <= kFontItemsLast) return 0;
  if (id >= kAdminLocksFirst) return 0;
  return 1;
}

// ---------------------------------------------------------------------------
// Printer data.

int StoreReadItemPrinterData(HANDLE printer, DriverContext* ctx, ItemRecord* rec, int mode,
                             HANDLE connection) {
  if (rec == nullptr || ctx == nullptr) return 0;
  if (rec->storageKey == nullptr) return 1;
  unsigned type = TypeOf(rec);
  if (ItemIsBitType(type)) {
    BYTE raw[4];
    if (!ReadItemValue(printer, rec, raw, 4, mode, connection)) return 0;
    DWORD v;
    std::memcpy(&v, raw, 4);
    if (ctx->settings) ItemWriteIn(ctx->settings, rec, v != 0 ? 1 : 0);
    return 1;
  }
  DWORD size = SizeOf(rec);
  if (size == 0) return 0;
  ValueBuffer buf(size);
  if (!ReadItemValue(printer, rec, buf.data(), size, mode, connection)) return 0;
  if (type == kTypeAnsiBuffer) {
    // Stored as wide text, kept as ANSI: convert back within the field.
    std::vector<WCHAR> wide(size / sizeof(WCHAR) + 1, 0);
    std::memcpy(wide.data(), buf.data(), (size / sizeof(WCHAR)) * sizeof(WCHAR));
    ValueBuffer ansi(size);
    WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, reinterpret_cast<LPSTR>(ansi.data()),
                        static_cast<int>(size), nullptr, nullptr);
    ansi.data()[size - 1] = 0;
    return CopyIntoItem(ctx, rec, ansi.data(), size) ? 1 : 0;
  }
  return CopyIntoItem(ctx, rec, buf.data(), size) ? 1 : 0;
}

int StoreWriteItemPrinterData(HANDLE printer, DriverContext* ctx, ItemRecord* rec) {
  if (rec == nullptr || ctx == nullptr) return 0;
  if (rec->storageKey == nullptr) return 1;
  unsigned type = TypeOf(rec);
  if (ItemIsBitType(type)) {
    DWORD v = ItemRead(ctx, rec) != 0 ? 1 : 0;
    return PrnSetBinary(printer, &v, 4, rec->storageKey);
  }
  DWORD size = SizeOf(rec);
  BYTE* src = ItemValueAddress(ctx, rec);
  if (src == nullptr || size == 0) return 0;
  if (IsTextType(type)) {
    if (type >= kTypeTextBufferFirst) {
      // Text buffers go as REG_SZ of item size bytes of wide text.
      ValueBuffer wide(size);
      if (type == kTypeAnsiBuffer) {
        std::vector<char> ansi(size + 1, 0);
        std::memcpy(ansi.data(), src, size);
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), -1, reinterpret_cast<LPWSTR>(wide.data()),
                            static_cast<int>(size / sizeof(WCHAR)));
      } else {
        std::memcpy(wide.data(), src, size);
      }
      return PrnSetString(printer, reinterpret_cast<const WCHAR*>(wide.data()), size,
                          rec->storageKey);
    }
    return PrnSetBinary(printer, src, size, rec->storageKey);
  }
  DWORD v = static_cast<DWORD>(ItemRead(ctx, rec));
  BYTE bytes[4];
  std::memcpy(bytes, &v, 4);
  if (rec->id == ItemId::zdmLogging) return PrnSetTyped(printer, bytes, 4, REG_DWORD, rec->storageKey);
  return PrnSetBinary(printer, bytes, NumberBytes(type), rec->storageKey);
}

int StoreReadItemAltKey(HANDLE printer, DriverContext* ctx, ItemRecord* rec) {
  if (rec == nullptr || rec->extra == nullptr || rec->extra->name == nullptr) return 0;
  const WCHAR* saved = rec->storageKey;
  rec->storageKey = rec->extra->name;
  int ok = StoreReadItemPrinterData(printer, ctx, rec, kStoreModeNormal, nullptr);
  rec->storageKey = saved;
  return ok;
}

int StoreWriteItemAltKey(HANDLE printer, DriverContext* ctx, ItemRecord* rec) {
  if (rec == nullptr || rec->extra == nullptr || rec->extra->name == nullptr) return 0;
  const WCHAR* saved = rec->storageKey;
  rec->storageKey = rec->extra->name;
  int ok = StoreWriteItemPrinterData(printer, ctx, rec);
  rec->storageKey = saved;
  return ok;
}

// ---------------------------------------------------------------------------
// INI.

int StoreReadItemIni(DriverContext* ctx, ItemRecord* rec, const WCHAR* iniPath, IniImage* image,
                     DWORD* cursor) {
  if (rec == nullptr || ctx == nullptr) return 0;
  if (rec->storageKey == nullptr) return 1;
  if (image == nullptr && !IsDriveLetterPath(iniPath)) return 1;
  WCHAR nameBuf[kNameChars];
  const WCHAR* section = SectionOf(ctx, rec, nameBuf);
  unsigned type = TypeOf(rec);

  if (IsTextType(type)) {
    DWORD capacity = static_cast<DWORD>(ItemStringCapacity(rec));
    if (type >= kTypeTextBufferFirst) capacity = SizeOf(rec) / sizeof(WCHAR);
    if (type == kTypeAnsiBuffer) capacity = SizeOf(rec);
    const bool keepsEmpty = ItemKeepsEmptyString(rec->id);
    // Room for the whole filler (size + 9 '*') and its terminator, so the
    // filler that marks a missing key is never compared cut short.
    const DWORD fillerChars = SizeOf(rec) + kFillerExtra;
    const DWORD chars = (keepsEmpty ? fillerChars : capacity) + 1;
    std::vector<WCHAR> out(chars, 0);
    std::vector<WCHAR> filler;
    if (keepsEmpty) {
      filler.assign(fillerChars + 1, u'*');
      filler[fillerChars] = 0;
    }
    DWORD got = IniRead(section, rec->storageKey, keepsEmpty ? filler.data() : u"", out.data(),
                        chars, iniPath, image, cursor);
    if (got >= chars) got = chars - 1;
    out[got] = 0;
    if (keepsEmpty) {
      // The filler as far as the buffer can hold it means the key is missing.
      const DWORD room = chars - 1;
      bool isFiller = got == (fillerChars < room ? fillerChars : room);
      for (DWORD i = 0; isFiller && i < got; ++i) isFiller = out[i] == u'*';
      if (isFiller) return 1;
      ItemSetString(ctx, rec, out.data());
      return 1;
    }
    if (got == 0) return 1;  // empty or missing: the item keeps its value
    if (type >= kTypeTextBufferFirst) {
      // Text buffers: copied in within the field (type 14 as ANSI).
      BYTE* dst = ItemValueAddress(ctx, rec);
      if (dst == nullptr) return 0;
      std::memset(dst, 0, SizeOf(rec));
      if (type == kTypeAnsiBuffer) {
        WideCharToMultiByte(CP_ACP, 0, out.data(), -1, reinterpret_cast<LPSTR>(dst),
                            static_cast<int>(SizeOf(rec)), nullptr, nullptr);
        dst[SizeOf(rec) - 1] = 0;
      } else {
        std::memcpy(dst, out.data(), (got < capacity ? got : capacity) * sizeof(WCHAR));
      }
      return 1;
    }
    ItemSetString(ctx, rec, out.data());
    return 1;
  }

  WCHAR text[kIniNumberChars] = {};
  DWORD got = IniRead(section, rec->storageKey, u"", text, kIniNumberChars, iniPath, image, cursor);
  if (got == 0) return 1;  // missing (or empty): the item keeps its value
  ItemWrite(ctx, rec, ParseIniNumber(rec, text));
  return 1;
}

int StoreWriteItemIni(HANDLE /*printer*/, DriverContext* ctx, ItemRecord* rec, const WCHAR* iniPath,
                      IniImage* image, DWORD* cursor) {
  if (rec == nullptr || ctx == nullptr) return 0;
  if (rec->storageKey == nullptr) return 1;
  if (image == nullptr && !IsDriveLetterPath(iniPath)) return 1;
  WCHAR nameBuf[kNameChars];
  const WCHAR* section = SectionOf(ctx, rec, nameBuf);
  unsigned type = TypeOf(rec);
  if (IsTextType(type)) {
    DWORD chars = SizeOf(rec) + 1;
    std::vector<WCHAR> text(chars, 0);
    if (type >= kTypeTextBufferFirst) {
      BYTE* src = ItemValueAddress(ctx, rec);
      if (src == nullptr) return 0;
      if (type == kTypeAnsiBuffer) {
        std::vector<char> ansi(SizeOf(rec) + 1, 0);
        std::memcpy(ansi.data(), src, SizeOf(rec));
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), -1, text.data(), static_cast<int>(chars));
      } else {
        std::memcpy(text.data(), src, (SizeOf(rec) / sizeof(WCHAR)) * sizeof(WCHAR));
      }
      text[chars - 1] = 0;
    } else if (ItemGetString(ctx, rec, text.data(), static_cast<int>(chars)) == nullptr) {
      return 0;
    }
    return IniWrite(section, rec->storageKey, text.data(), iniPath, image, cursor);
  }
  WCHAR text[kIniNumberChars];
  ItemValue v = ItemRead(ctx, rec);
  switch (type) {
    case ItemValueType::kWord32: DecimalText(text, static_cast<LONG>(v)); break;
    case ItemValueType::kUnsigned8: case ItemValueType::kUnsigned16: case ItemValueType::kUnsigned32:
      DecimalText(text, static_cast<DWORD>(v));
      break;
    default: DecimalText(text, static_cast<int>(v)); break;
  }
  return IniWrite(section, rec->storageKey, text, iniPath, image, cursor);
}

// ---------------------------------------------------------------------------
// One item, packed groups.

int StoreSaveItem(HANDLE printer, DriverContext* ctx, ItemRecord* rec, const WCHAR* iniPath) {
  if (rec == nullptr || ctx == nullptr) return 0;
  if (RegionOf(rec) == ItemRegion::kDevice && rec->storage == ItemStorage::kPrinterData) {
    return StoreWriteItemPrinterData(printer, ctx, rec);
  }
  if (rec->storage == ItemStorage::kIni) {
    // BuildFlags bit 1 (no INI writes for non-administrators under terminal
    // services) is clear in this build.
    if ((kBuildFlags & 1u) && CtxGetEnvTerminalServer(ctx) && !CtxGetEnvAdmin(ctx)) return 1;
    const WCHAR* path = iniPath ? iniPath : PathGetPrinterIni(ctx);
    return StoreWriteItemIni(printer, ctx, rec, path, nullptr, nullptr);
  }
  return 1;
}

int StoreLoadPackedItems(HANDLE printer, DriverContext* ctx, ItemRecord* rec, int region,
                         int valueType, const WCHAR* valueName, WORD firstId, WORD lastId) {
  if (rec == nullptr || ctx == nullptr || valueName == nullptr) return 0;
  const DWORD bytes = PackedBytes(valueType);
  bool read = false;
  DWORD value = 0;
  const WCHAR* iniPath = nullptr;
  if (region == ItemRegion::kDevice) {
    BYTE raw[4];
    if (ReadExact(printer, valueName, raw, bytes, nullptr)) {
      std::memcpy(&value, raw, 4);
      read = true;
    }
  } else {
    iniPath = PathGetPrinterIni(ctx);
    if (IsDriveLetterPath(iniPath)) {
      WCHAR text[kIniNumberChars] = {};
      WCHAR nameBuf[kNameChars];
      if (IniGetString(SectionOf(ctx, rec, nameBuf), valueName, u"", text, kIniNumberChars, iniPath) > 0) {
        value = ParseUnsigned(text);
        if (bytes < 4) value &= (1u << (8 * bytes)) - 1;
        read = true;
      }
    }
  }
  if (read) {
    UnpackBits(ctx, firstId, lastId, value, region != ItemRegion::kDevice);
    return 1;
  }
  // No packed value yet: take the bits that still carry keys of their own
  // (an older store), then write the packed value so the next load finds it.
  for (WORD id = firstId; id <= lastId; ++id) {
    ItemRecord* r = ItemFindById(ctx, id);
    if (r == nullptr || r->storageKey == nullptr) continue;
    if (region == ItemRegion::kDevice) StoreReadItemPrinterData(printer, ctx, r, 0, nullptr);
    else StoreReadItemIni(ctx, r, iniPath, nullptr, nullptr);
  }
  WritePacked(printer, ctx, rec, valueType, valueName, PackBits(ctx, firstId, lastId), nullptr);
  return 0;
}

int StoreSavePackedItems(HANDLE printer, DriverContext* ctx, ItemRecord* rec, int /*region*/,
                         int valueType, const WCHAR* valueName) {
  if (rec == nullptr || ctx == nullptr) return 0;
  WORD first = 0, last = 0;
  if (!PackedRun(rec->id, &first, &last)) return 0;
  return WritePacked(printer, ctx, rec, valueType, valueName, PackBits(ctx, first, last), nullptr);
}

// ---------------------------------------------------------------------------
// The walks.

int StoreLoadItemsEx(HANDLE printer, DriverContext* ctx, int region, int mode, HANDLE connection) {
  if (ctx == nullptr || ctx->items == nullptr || ctx->settings == nullptr) return 1;
  SysWaitMutex(ctx);
  // Every INI file the walk reads is read once, as one version.
  const IniReadScope once;
  ItemTable* table = ctx->items;
  const WCHAR* iniPath = PathGetPrinterIni(ctx);
  const bool readsIni = ContextReadsIni(ctx);
  const bool customMedia = StoreModelHasCustomMedia(ctx) != 0;
  ItemRecord* action = nullptr;
  int userFuncBuilt = 0;
  const ModEvIniModeItemsArgs run = mode == kStoreModeIni ? IniModeItems(ctx) : ModEvIniModeItemsArgs{};

  for (int pos = kFirstWalkedId - 1; pos < table->count; ++pos) {
    ItemRecord* rec = &table->records[pos];
    const WORD id = rec->id;
    if (id >= kHeaderFirst && id <= kHeaderLast) continue;
    if (mode == kStoreModeIni) {
      if (VetoedInIniMode(ctx, kModEvVetoItemLoad, run, rec)) continue;
      RekeyForIniMode(rec);
    }
    const unsigned itemRegion = RegionOf(rec);
    if (region != kStoreAllRegions && static_cast<unsigned>(region) != itemRegion) continue;

    if (id >= kUserFuncFirst && id <= kUserFuncLast) {
      if (itemRegion == ItemRegion::kUser && SysIsFeatureBuilt(id - kUserFuncFirst)) ++userFuncBuilt;
      continue;
    }
    if (id >= kLockModuleFirst && id <= kLockModuleLast) {
      if (id == kLockModuleFirst) ModSendCommand(ctx, kLockModuleCommand);
      continue;
    }
    if (id >= kFeatureMirrorFirst && id <= kFeatureMirrorLast) {
      ItemWriteIn(ctx->settings, rec, SysIsFeatureBuilt(id - kFeatureMirrorFirst) ? 1 : 0);
      continue;
    }

    if (itemRegion == ItemRegion::kDevice && rec->storage == ItemStorage::kPrinterData) {
      if (id >= kLockInfoFirst && id <= kLock001Last) {
        if (id == kLockInfoFirst)
          StoreLoadPackedItems(printer, ctx, rec, 2, 6, kZdmLockInfo, kLockInfoFirst, kLockInfoLast);
        else if (id == kLock000First)
          StoreLoadPackedItems(printer, ctx, rec, 2, 4, kZdmLock000, kLock000First, kLock000Last);
        else if (id == kLock001First)
          StoreLoadPackedItems(printer, ctx, rec, 2, 4, kZdmLock001, kLock001First, kLock001Last);
        continue;
      }
      if (customMedia && id >= kCustomMediaFirst && id <= kCustomMediaLast) {
        if (id == kCustomMediaFirst) StoreLoadCustomMedia(printer, ctx);
        continue;
      }
      StoreReadItemPrinterData(printer, ctx, rec, mode, connection);
      continue;
    }
    if (rec->storage == ItemStorage::kIni && itemRegion != ItemRegion::kNone) {
      if (!readsIni) continue;
      if (id >= kActionFirst && id <= kActionLast) {
        if (id == kActionFirst) action = rec;
        continue;
      }
      StoreReadItemIni(ctx, rec, iniPath, nullptr, nullptr);
    }
  }

  if (action != nullptr && IsDriveLetterPath(iniPath)) {
    WCHAR text[kIniNumberChars] = {};
    WCHAR nameBuf[kNameChars];
    if (IniGetString(SectionOf(ctx, action, nameBuf), kZdmAction, u"", text, kIniNumberChars, iniPath) > 0) {
      UnpackBits(ctx, kActionFirst, kActionLast, static_cast<uint16_t>(WToI(text)), true);
    }
  }
  ModEvItemsDoneArgs done{region, mode};
  ModBroadcast(ctx, kModEvItemsLoaded, &done);
  if (ItemIsDefaultLocked(ctx)) PrnLoadLockDefaultData(printer, ctx);
  if (userFuncBuilt > 0) {
    StoreLoadUserFunctionFlags(printer, ctx);
    StoreLoadSettingsEnabledFlag(ctx);
  }
  SysReleaseMutex(ctx);
  return 1;
}

int StoreLoadItems(HANDLE printer, DriverContext* ctx, int region, int mode) {
  return StoreLoadItemsEx(printer, ctx, region, mode, nullptr);
}

int StoreSaveItems(HANDLE printer, DriverContext* ctx, int region, DWORD flags) {
  if (ctx == nullptr || ctx->items == nullptr || ctx->settings == nullptr) return 1;
  SysWaitMutex(ctx);
  // The walk's printer-data values and INI keys are written together at its
  // end, one rewrite of each key's file and of each INI file, still under
  // the DriverMutex. Each file is then updated under its own lock on the
  // file as it stands, so what another process wrote meanwhile is kept.
  PlatIniBatchBegin();
  PlatDataBatchBegin();
  const bool force = (flags & kStoreSaveForce) != 0;
  const DWORD mode = flags & ~(kStoreSaveForce | kStoreSaveChanged);
  ItemTable* table = ctx->items;
  WorkArea* wa = CtxWork(ctx);
  const WCHAR* iniPath = PathGetPrinterIni(ctx);
  const bool customMedia = StoreModelHasCustomMedia(ctx) != 0;
  const bool skipUnchanged = wa && (wa->contextType & 0xFF) == 0 &&
                             (region == ItemRegion::kDevice || (flags & kStoreSaveChanged) != 0) &&
                             wa->baseline != nullptr && !force;
  ItemRecord* action = nullptr;
  const ModEvIniModeItemsArgs run = mode == kStoreSaveIniMode ? IniModeItems(ctx) : ModEvIniModeItemsArgs{};

  for (int pos = 0; pos < table->count; ++pos) {
    ItemRecord* rec = &table->records[pos];
    const WORD id = rec->id;
    if ((mode & kStoreSaveCustomFunc) && (id < kCustomFuncFirst || id > kCustomFuncLast)) continue;
    if (mode & kStoreSaveDeviceConfig) {
      if (!StoreIsDeviceConfigItem(rec) && !StoreIsCustomMediaItem(ctx, rec)) continue;
      if (customMedia && id >= kCustomMediaFirst && id <= kCustomMediaLast &&
          rec->storage != ItemStorage::kIni)
        continue;
    }
    if (mode == kStoreSaveIniMode) {
      if (VetoedInIniMode(ctx, kModEvVetoItemSave, run, rec)) continue;
      RekeyForIniMode(rec);
    }
    if (static_cast<int>(RegionOf(rec)) != region) continue;
    if (ItemIsInIdGroup(2, id)) continue;
    if (id >= kLockInfoFirst && id <= kLock001Last) {
      if (id == kLockInfoFirst) StoreSavePackedItems(printer, ctx, rec, 2, 6, kZdmLockInfo);
      else if (id == kLock000First) StoreSavePackedItems(printer, ctx, rec, 2, 4, kZdmLock000);
      else if (id == kLock001First) StoreSavePackedItems(printer, ctx, rec, 2, 4, kZdmLock001);
      continue;
    }
    if ((id == ItemId::zdmLogCodeUse || id == ItemId::zdmLogCode) && SysIsConnection(ctx) &&
        ItemGetById(ctx, ItemId::zdmServerLogCode) == 0)
      continue;
    if (skipUnchanged) {
      bool same;
      if (ItemIsBitType(TypeOf(rec))) {
        same = ItemReadBaseline(ctx, rec) == ItemRead(ctx, rec);
      } else {
        BYTE* live = ItemValueAddress(ctx, rec);
        BYTE* base = ItemValueAddressBaseline(ctx, rec);
        same = live && base && std::memcmp(live, base, SizeOf(rec)) == 0;
      }
      if (same) continue;
    }
    if (id >= kActionFirst && id <= kActionLast) {
      if (id == kActionFirst) action = rec;
      continue;
    }
    StoreSaveItem(printer, ctx, rec, iniPath);
  }

  if (action != nullptr) {
    WritePacked(printer, ctx, action, 5, kZdmAction, PackBits(ctx, kActionFirst, kActionLast),
                iniPath);
  }
  if ((mode & kStoreSaveDeviceConfig) && customMedia) {
    ItemRecord* media = ItemFindById(ctx, kCustomMediaFirst);
    if (media && media->storage == ItemStorage::kPrinterData) StoreSaveCustomMedia(printer, ctx);
  }
  ModEvItemsDoneArgs done{region, static_cast<LONG>(mode)};
  ModBroadcast(ctx, kModEvItemsSaved, &done);
  PlatDataBatchEnd();

  // The user items' INI-mode walk joins this batch: the INI files both
  // walks write are replaced once.
  if (region == ItemRegion::kUser && mode == 0) {
    StoreSaveItems(printer, ctx, ItemRegion::kUser, kStoreSaveIniMode);
  }
  PlatIniBatchEnd();
  SysReleaseMutex(ctx);
  return 1;
}

int StoreSaveDocumentItems(HANDLE printer, DriverContext* ctx, DWORD flags) {
  if (ctx == nullptr) return 1;
  // Both walks write the same INI files: one rewrite of each for the two.
  SysWaitMutex(ctx);
  PlatIniBatchBegin();
  StoreSaveItems(printer, ctx, ItemRegion::kUser, flags & kStoreSaveChanged);
  StoreSaveItems(printer, ctx, ItemRegion::kDevmode, flags & kStoreSaveChanged);
  PlatIniBatchEnd();
  SysReleaseMutex(ctx);
  return 1;
}

// The font tables are saved and loaded under the DriverMutex with the walk
// they follow (it is re-entrant): without it a table saved by one process
// while another loads or saves it could be read, or written, half old and
// half new.
int StoreSaveDeviceItems(HANDLE printer, DriverContext* ctx) {
  SysWaitMutex(ctx);
  StoreSaveItems(printer, ctx, ItemRegion::kDevice, 0);
  StoreSaveFontTables(ctx);
  SysReleaseMutex(ctx);
  return 1;
}

int StoreSaveDeviceDefaults(HANDLE printer, DriverContext* ctx) {
  SysWaitMutex(ctx);
  StoreSaveItems(printer, ctx, ItemRegion::kDevice, 0);
  StoreSaveDefaultFontTables(ctx);
  SysReleaseMutex(ctx);
  return 1;
}

int StoreLoadSettings(HANDLE printer, int group, DriverContext* ctx) {
  SysWaitMutex(ctx);
  // The items and the font tables are one load: each INI file is read
  // once, as one version.
  const IniReadScope once;
  switch (group) {
    case -1:
      StoreLoadItems(printer, ctx, kStoreAllRegions, kStoreModeNormal);
      StoreLoadFontTables(printer, ctx);
      break;
    case 1:
      StoreLoadItems(printer, ctx, ItemRegion::kUser, kStoreModeNormal);
      StoreLoadItems(printer, ctx, ItemRegion::kDevmode, kStoreModeNormal);
      break;
    case 2:
      StoreLoadItems(printer, ctx, ItemRegion::kDevice, kStoreModeNormal);
      StoreLoadFontTables(printer, ctx);
      break;
    default:
      break;
  }
  SysReleaseMutex(ctx);
  return 1;
}

void ItemLoadChapterLimits(DriverContext* ctx) {
  if (ctx == nullptr) return;
  const WCHAR* path = PathGetPrinterIni(ctx);
  WCHAR nameBuf[kNameChars];
  const WCHAR* section = StorePrinterSection(ctx, nameBuf);
  for (WORD id : {ItemId::wdmChapterMax, ItemId::wdmChapterTrayMax}) {
    ItemRecord* rec = ItemFindById(ctx, id);
    if (rec == nullptr || rec->storageKey == nullptr) continue;
    // A printer whose INI names no limit takes the model's: the model's
    // data file gives the capacity its printers have, and a list of no
    // entries would refuse every chapter the pages offer. Without a
    // per-printer INI nothing is stored either.
    const LONG model = ImgGetDefaultValue(id, ctx);
    const UINT fallback = static_cast<UINT>(model < 0 ? 0 : model);
    const UINT v = IsDriveLetterPath(path) ? IniGetInt(section, rec->storageKey, fallback, path) : fallback;
    // The list and its tray-use items are made for these limits at most;
    // a larger stored number would walk past them.
    const INT limit = id == ItemId::wdmChapterMax ? kChapterMaxLimit : kChapterTrayLimit;
    const INT n = static_cast<INT>(v);
    ItemWrite(ctx, rec, static_cast<ItemValue>(n < 0 ? 0 : n > limit ? limit : n));
  }
}

int StoreLoadAll(DriverContext* ctx) {
  if (ctx == nullptr) return 1;
  HANDLE printer = ctx->printer;
  StoreLoadSettings(printer, -1, ctx);
  // Device-query results kept in the BidiIni (for a user who could not
  // write printer data) move into printer data once it can be written.
  // Only then: a forced save at every load would overwrite what another
  // process saved in between, and so would the writability probe.
  if (ctx->settings && CtxGetEnvConnection(ctx) != 1 && BidiIniFlagIsSet(ctx)) {
    BidiIniLoadResults(ctx);
    if (BidiPrnDataWritable(ctx)) {
      StoreSaveItems(printer, ctx, ItemRegion::kDevice, kStoreSaveForce | kStoreSaveDeviceConfig);
      BidiIniClear(ctx);
    }
  }
  return 1;
}
