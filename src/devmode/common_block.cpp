// The common settings block (common_block.h): its header, the translation
// of an incoming settings block into items (a table per byte), and the
// capability block built from the capability answers of caps_lists.h.
#include "devmode/common_block.h"

#include <cstring>
#include <iterator>

#include "connect/connect.h"
#include "datafile/image_format.h"
#include "settings/build_constants.h"
#include "devmode/caps_lists.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "devmode/dm_build.h"
#include "devmode/dm_defaults.h"
#include "devmode/geometry.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/lookup_tables.h"
#include "settings/res_text.h"
#include "storage/item_storage.h"

namespace {

// The value a byte outside a setting's list writes; the repair pass and the
// data-file validation treat it like any other invalid value.
constexpr LONG kInvalid = -1;

// ---------------------------------------------------------------------------
// Settings block: byte -> items.

// A switch with a type: 0 unchanged, 1 off, 2.. on with types[byte - 2],
// any other value on with type -1.
struct SwitchTypeRow {
  uint32_t byte;
  WORD switchItem;
  WORD typeItem;
  int count;
  LONG types[11];
};
constexpr SwitchTypeRow kDuplexRow = {kCommonDuplex, ItemId::zdmFuncSelectDuplex, ItemId::zdmDuplexType, 3,
                                     {1, 2, 3}};
constexpr SwitchTypeRow kSortRow = {kCommonSort, ItemId::zdmFuncSelectSort, ItemId::zdmSortType, 3, {1, 4, 6}};
constexpr SwitchTypeRow kPunchRow = {kCommonPunch, ItemId::zdmFuncSelectPunch, ItemId::zdmPunchType, 3,
                                    {1, 2, 3}};
constexpr SwitchTypeRow kStapleRow = {
    kCommonStaple, ItemId::zdmFuncSelectStaple, ItemId::zdmStapleType, 11, {34, 33, 50, 49, 50, 49, 65, 67, 66, 50, 49}};

// A plain value: values[byte - 1] for bytes 1..count (kInvalid where the
// list has a hole), any other non-zero byte kInvalid.
struct ValueRow {
  uint32_t byte;
  WORD item;
  int count;
  LONG values[18];
};
constexpr ValueRow kResolutionRow = {kCommonResolution, ItemId::zdmDstResolutionW, 3, {400, 600, 1200}};
constexpr ValueRow kPrintAreaRow = {kCommonPrintArea, ItemId::zdmExtPrintArea, 2, {0, 1}};
constexpr ValueRow kOutputPaperRow = {
    kCommonOutputPaper, ItemId::zdmOutPaperSize, 18,
    {8, 9, 11, 70, 12, 13, 88, 1, 5, 43, 6, 3, 267, 268, 66, kInvalid, kInvalid, 269}};

// Scale bytes 0x4001-0x4007 name the usual reduction and enlargement steps.
constexpr uint16_t kScaleStepFirst = 0x4001;
constexpr LONG kScaleSteps[] = {67, 70, 75, 80, 88, 100, 115};

// N-up bytes 4-7: kind 2 with these types.
constexpr LONG kNupFourTypes[] = {33, 34, 37, 38};

// Output-tray bytes 14 and 15 take the trays of the first installed
// finisher; a finisher without that tray (or none) gives kInvalid.
constexpr uint8_t kTrayFinisherB = 14;
constexpr uint8_t kTrayFinisherA = 15;

LONG FinisherTray(DriverContext* ctx, bool columnB) {
  const FinisherTrayRow* row = TabFindFinisherTrays(ctx);
  if (row == nullptr || row->optionItem == -1) return kInvalid;
  const uint16_t tray = columnB ? row->trayB : row->trayA;
  return tray == kFinisherTrayNone ? kInvalid : static_cast<LONG>(tray);
}

LONG OutputTrayOf(DriverContext* ctx, uint8_t b) {
  switch (b) {
    case 1: return 0;
    case 2: return 2;
    case 3: return 13;
    case 4: return 4;
    case kTrayFinisherB: return FinisherTray(ctx, true);
    case kTrayFinisherA: return FinisherTray(ctx, false);
    case 16: return 14;
    case 17: return 1;
    default: return b >= 5 && b <= 13 ? b + 10 : kInvalid;
  }
}

DWORD ApplySwitchType(DriverContext* ctx, const SwitchTypeRow& row, uint8_t b) {
  if (b == 0) return 0;
  if (b == 1) return CommonSetItem(ctx, row.switchItem, 0);
  DWORD bits = CommonSetItem(ctx, row.switchItem, 1);
  const LONG type = b - 2 < row.count ? row.types[b - 2] : kInvalid;
  return bits | CommonSetItem(ctx, row.typeItem, type);
}

DWORD ApplyValue(DriverContext* ctx, const ValueRow& row, uint8_t b) {
  if (b == 0) return 0;
  return CommonSetItem(ctx, row.item, b <= row.count ? row.values[b - 1] : kInvalid);
}

DWORD ApplyScale(DriverContext* ctx, uint16_t scale) {
  if (scale == 0) return 0;
  const unsigned step = static_cast<unsigned>(scale - kScaleStepFirst);
  const LONG percent = step < std::size(kScaleSteps) ? kScaleSteps[step] : static_cast<LONG>(scale);
  // The scale type goes first: item 89 carries its twin 90 along only under type 1.
  DWORD bits = CommonSetItem(ctx, ItemId::zdmFuncSelectScale, 1);
  bits |= CommonSetItem(ctx, ItemId::zdmScaleType, 1);
  return bits | CommonSetItem(ctx, ItemId::zdmScaleH, percent);
}

DWORD ApplyNup(DriverContext* ctx, uint8_t b) {
  if (b == 0) return 0;
  if (b == 1) return CommonSetItem(ctx, ItemId::zdmFuncSelectNup, 0);
  LONG kind = kInvalid, type = kInvalid;
  if (b == 2) {
    kind = 1;
    type = ItemGetById(ctx, ItemId::dmOrientation) == 1 ? 1 : 3;
  } else if (b == 3) {
    kind = 1;
    type = 2;
  } else if (b >= 4 && b <= 7) {
    kind = 2;
    type = kNupFourTypes[b - 4];
  }
  DWORD bits = CommonSetItem(ctx, ItemId::zdmFuncSelectNup, 1);
  bits |= CommonSetItem(ctx, ItemId::zdmNUPPOSTKind, kind);
  return bits | CommonSetItem(ctx, ItemId::zdmNUPType, type);
}

// Bytes 2-13 into the context's items; the bits of the items written.
DWORD ApplySettingsBytes(DriverContext* ctx, const BYTE* block) {
  DWORD bits = CommonSetItem(ctx, ItemId::zdmKavelo, 0);
  bits |= ApplySwitchType(ctx, kDuplexRow, block[kCommonDuplex]);
  bits |= ApplySwitchType(ctx, kSortRow, block[kCommonSort]);
  // Collation follows the sort switch, whatever the sort byte held.
  ItemSetById(ctx, ItemId::dmCollate, ItemGetById(ctx, ItemId::zdmFuncSelectSort) != 0 ? 1 : 0);
  bits |= ApplySwitchType(ctx, kPunchRow, block[kCommonPunch]);
  bits |= ApplySwitchType(ctx, kStapleRow, block[kCommonStaple]);
  if (const uint8_t tray = block[kCommonOutputTray]; tray != 0) {
    bits |= CommonSetItem(ctx, ItemId::zdmOutputTrayID, OutputTrayOf(ctx, tray));
  }
  bits |= ApplyValue(ctx, kResolutionRow, block[kCommonResolution]);
  bits |= ApplyValue(ctx, kPrintAreaRow, block[kCommonPrintArea]);
  bits |= ApplyScale(ctx, DmLoadU16(block, kCommonScale));
  bits |= ApplyNup(ctx, block[kCommonNup]);
  bits |= ApplyValue(ctx, kOutputPaperRow, block[kCommonOutputPaper]);
  return bits;
}

// ---------------------------------------------------------------------------
// Capability block: values -> bits.

struct CapsBitRow {
  LONG value;
  uint8_t byte;
  uint8_t bit;
};
constexpr CapsBitRow kSortBits[] = {{1, 2, 0x01}, {4, 2, 0x02}, {6, 2, 0x04}};
constexpr CapsBitRow kPunchBits[] = {{1, 4, 0x01}, {2, 4, 0x02}, {3, 4, 0x04}};
constexpr CapsBitRow kStapleBits[] = {
    {34, 5, 0x01}, {33, 5, 0x02}, {18, 5, 0x04}, {17, 5, 0x08}, {2, 5, 0x10}, {1, 5, 0x20},
    {65, 5, 0x40}, {67, 5, 0x80}, {66, 6, 0x01}, {50, 6, 0x02}, {49, 6, 0x04}};
constexpr CapsBitRow kOutputPaperBits[] = {
    {8, 13, 0x01},   {9, 13, 0x02},   {11, 13, 0x04},  {70, 13, 0x08},  {12, 13, 0x10},
    {13, 13, 0x20},  {88, 13, 0x40},  {1, 13, 0x80},   {5, 14, 0x01},   {43, 14, 0x02},
    {6, 14, 0x04},   {3, 14, 0x08},   {267, 14, 0x10}, {268, 14, 0x20}, {66, 14, 0x40},
    {269, 15, 0x02}};
constexpr CapsBitRow kTrayBits[] = {
    {0, 7, 0x01},  {2, 7, 0x02},  {13, 7, 0x04}, {4, 7, 0x08},  {15, 7, 0x10},
    {16, 7, 0x20}, {17, 7, 0x40}, {18, 7, 0x80}, {19, 8, 0x01}, {20, 8, 0x02},
    {21, 8, 0x04}, {22, 8, 0x08}, {23, 8, 0x10}, {14, 8, 0x80}};
constexpr CapsBitRow kResolutionBits[] = {{400, 10, 0x01}, {600, 10, 0x02}, {1200, 10, 0x04}};

// Fixed bytes of every capability block.
constexpr uint32_t kCapsDuplexByte = 1;
constexpr uint8_t kCapsDuplexUnit = 7;
constexpr uint32_t kCapsTrayByte = 7;
constexpr uint8_t kCapsTrayAlways = 0x02;
constexpr uint32_t kCapsTrayOtherByte = 8;
constexpr uint8_t kCapsTrayFinisherB = 0x20;
constexpr uint8_t kCapsTrayFinisherA = 0x40;
constexpr struct {
  uint32_t byte;
  uint8_t value;
} kCapsFixed[] = {{3, 3}, {11, 1}, {12, 0x3F}, {17, 1}};

template <size_t N>
bool SetBit(BYTE* caps, const CapsBitRow (&rows)[N], LONG value) {
  for (const CapsBitRow& r : rows) {
    if (r.value == value) {
      caps[r.byte] |= r.bit;
      return true;
    }
  }
  return false;
}

// Bits of the available values of a capability item, asked through the
// context's step (the capability back end); false when memory runs out.
template <size_t N>
bool AvailableBits(DriverContext* ctx, WORD item, const CapsBitRow (&rows)[N], BYTE* caps) {
  const CtxSteps& steps = CtxStepTable();
  const int n = steps.availableValues(ctx, item, nullptr, 0);
  if (n < 0) return false;
  if (n == 0) return true;
  auto* values = static_cast<LONG*>(SysAllocZeroed(sizeof(LONG) * static_cast<SIZE_T>(n)));
  if (values == nullptr) return false;
  const int got = steps.availableValues(ctx, item, values, n);
  for (int i = 0; i < got && i < n; ++i) SetBit(caps, rows, values[i]);
  SysFree(values);
  return got >= 0;
}

bool TrayBits(DriverContext* ctx, BYTE* caps) {
  caps[kCapsTrayByte] |= kCapsTrayAlways;
  const LONG n = CommonListOutputTrays(ctx, nullptr);
  if (n <= 0) return true;
  auto* trays = static_cast<BYTE*>(SysAllocZeroed(sizeof(WORD) * static_cast<SIZE_T>(n)));
  if (trays == nullptr) return false;
  const LONG got = CommonListOutputTrays(ctx, trays);
  for (LONG i = 0; i < got && i < n; ++i) {
    const LONG tray = DmLoadU16(trays, static_cast<uint32_t>(i * sizeof(WORD)));
    if (SetBit(caps, kTrayBits, tray)) continue;
    if (TabIsFinisherTray(tray, ' ')) {
      caps[kCapsTrayOtherByte] |= kCapsTrayFinisherB;
    } else if (TabIsFinisherTray(tray, 'A')) {
      caps[kCapsTrayOtherByte] |= kCapsTrayFinisherA;
    }
  }
  SysFree(trays);
  return true;
}

bool ResolutionBits(DriverContext* ctx, BYTE* caps) {
  const LONG n = CapsEnumResolutions(ctx, nullptr);
  if (n <= 0) return true;
  auto* pairs = static_cast<LONG*>(SysAllocZeroed(2 * sizeof(LONG) * static_cast<SIZE_T>(n)));
  if (pairs == nullptr) return false;
  const LONG got = CapsEnumResolutions(ctx, pairs);
  for (LONG i = 0; i < got && i < n; ++i) {
    if (pairs[2 * i] == pairs[2 * i + 1]) SetBit(caps, kResolutionBits, pairs[2 * i]);
  }
  SysFree(pairs);
  return true;
}

// Writes a 32-byte block item's bytes raw: the blocks hold zeros inside,
// which a text write would stop at.
void WriteBlockItem(DriverContext* ctx, WORD id, const BYTE* bytes) {
  ItemRecord* rec = ItemFindById(ctx, id);
  BYTE* at = ItemValueAddress(ctx, rec);
  if (at == nullptr || ItemDescSize(rec->desc) < kCommonBlockBytes) return;
  std::memcpy(at, bytes, kCommonBlockBytes);
}

void CopyString(BYTE* devmode, uint32_t offset, const WCHAR* text) {
  char field[16];
  ResWideToAnsiField(field, text != nullptr ? text : u"", static_cast<int>(sizeof field));
  std::memcpy(devmode + offset, field, sizeof field);
}

}  // namespace

// ---------------------------------------------------------------------------

DWORD CommonSetItem(DriverContext* ctx, WORD id, LONG value) {
  for (size_t i = 0; i < std::size(kCommonItems); ++i) {
    if (kCommonItems[i] == id) {
      ItemSetById(ctx, id, value);
      return 1u << i;
    }
  }
  return 0;
}

void CommonApplyTransacts(DriverContext* ctx, DWORD bits) {
  for (size_t i = 0; i < std::size(kCommonItems); ++i) {
    if (bits & (1u << i)) DmApplyItemTransact(ctx, kCommonItems[i]);
  }
}

namespace {

// The header with the given tag (kCommonMark's size, zeros for none) and
// version byte.
void WriteHeader(DriverContext* ctx, const char* mark, BYTE version) {
  BYTE* dm = CtxGetDevmode(ctx);
  if (dm == nullptr) return;
  // The block sits at fixed offsets whatever dmSize says: the context's
  // devmode is always the 220-byte form, and a devmode from outside may
  // carry any dmSize.
  const ModelRecord& m = ctx->model != nullptr ? *ctx->model : *TabGetModelRecord();
  CopyString(dm, kDmOffIniFileName, m.printerIniName);
  CopyString(dm, kDmOffCDCVerStr, m.cdcVersion);
  CopyString(dm, kDmOffNPJLVerStr, m.npjlVersion);
  std::memcpy(dm + kDmOffNcomMark, mark, sizeof kCommonMark);
  DmStoreU8(dm, kDmOffNcomVersion, version);
  std::memset(dm + kDmOffNcomMember, 0, kCommonBlockBytes);
  std::memset(dm + kDmOffNcomCaps, 0, kCommonBlockBytes);
}

}  // namespace

void CommonWriteHeader(DriverContext* ctx) { WriteHeader(ctx, kCommonMark, kCommonVersion); }

void CommonWriteHeaderUnmarked(DriverContext* ctx) {
  static constexpr char kNoMark[sizeof kCommonMark] = {};
  WriteHeader(ctx, kNoMark, 0);
}

int CommonApply(DriverContext* ctx, BYTE* workDevmode) {
  BYTE* dm = CtxGetDevmode(ctx);
  if (dm == nullptr || workDevmode == nullptr || ctx->work == nullptr) return 1;
  BYTE block[kCommonBlockBytes];
  std::memcpy(block, workDevmode + kDmOffNcomMember, sizeof block);
  if (block[kCommonPresent] != 1) return 1;
  ctx->work->mergeFlags |= kMergeFromCommonBlock;

  switch (block[kCommonMode]) {
    case kCommonModeDefaults:
      DmSetFullDefaults(ctx);
      std::memcpy(workDevmode, dm, kDmTotalSize);
      return 1;
    case kCommonModeDevice:
      if (!BidiQueryQuiet(ctx)) return 0;
      std::memcpy(workDevmode, dm, kDmTotalSize);
      return 1;
    case kCommonModeDefaultsAndDevice:
      DmSetFullDefaults(ctx);
      StoreLoadItems(ctx->printer, ctx, ItemRegion::kDevice, 0);
      std::memcpy(workDevmode, dm, kDmTotalSize);
      if (!BidiQueryQuiet(ctx)) return 0;
      std::memcpy(workDevmode, dm, kDmTotalSize);
      return 1;
    default:
      break;
  }

  // Item writes act on the context's devmode: lend it the incoming values
  // for the translation and put the context's own back afterwards.
  auto* saved = static_cast<BYTE*>(SysAllocZeroed(kDmTotalSize));
  if (saved == nullptr) return 0;
  std::memcpy(saved, dm, kDmTotalSize);
  std::memcpy(dm, workDevmode, kDmTotalSize);
  const DWORD bits = ApplySettingsBytes(ctx, block);
  CommonApplyTransacts(ctx, bits);
  GeoSyncQualityFromResolution(dm, ctx);
  GeoDeriveDmDuplex(dm, ctx);
  std::memcpy(workDevmode, dm, kDmTotalSize);
  std::memcpy(dm, saved, kDmTotalSize);
  SysFree(saved);
  return 1;
}

LONG CommonListOutputTrays(DriverContext* ctx, void* out) {
  return CapsGetOptionCodes(ctx, out, ItemId::zdmOutputTrayID, kUiPickOne, FALSE);
}

void CommonBuildCapsBlock(DriverContext* ctx) {
  if (CtxGetDevmode(ctx) == nullptr) return;
  BYTE caps[kCommonBlockBytes] = {};
  if (CapsHasDuplexUnit(ctx)) caps[kCapsDuplexByte] = kCapsDuplexUnit;
  if (!AvailableBits(ctx, ItemId::zdmSortType, kSortBits, caps) ||
      !AvailableBits(ctx, ItemId::zdmPunchType, kPunchBits, caps) ||
      !AvailableBits(ctx, ItemId::zdmStapleType, kStapleBits, caps) ||
      !AvailableBits(ctx, ItemId::zdmOutPaperSize, kOutputPaperBits, caps) || !TrayBits(ctx, caps) ||
      !ResolutionBits(ctx, caps)) {
    return;
  }
  for (const auto& f : kCapsFixed) caps[f.byte] = f.value;
  const BYTE empty[kCommonBlockBytes] = {};
  WriteBlockItem(ctx, ItemId::zdmNcomCaps, caps);
  WriteBlockItem(ctx, ItemId::zdmNcomMember, empty);
}
