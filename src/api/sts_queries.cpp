// The get handlers of the status ids whose records carry more than a few
// values: a settings file's name and comment, the print method with its
// texts, the handle's own watermark, header and footer, the misc keys,
// authentication, copy protection and what a tray holds. Each answers the
// record's size with a null record and writes nothing then; the snapshots
// some of them take to look at stored settings are always put back.
#include <cstring>
#include <vector>

#include "api/api_helpers.h"
#include "api/exc_handle.h"
#include "api/sts_entry.h"
#include "api/sts_job.h"
#include "api/sts_status.h"
#include "devmode/caps_values.h"
#include "devmode/geometry.h"
#include "modules/chapter_module.h"
#include "settings/chapter_list.h"
#include "settings/context.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/lookup_tables.h"
#include "settings/modules.h"
#include "settings/snapshots.h"
#include "storage/data_dirs.h"
#include "storage/item_storage.h"
#include "storage/prn_names.h"
#include "storage/settings_files.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "win/nls.h"
#include "win/profile.h"

namespace {

LONG Get(DriverContext* ctx, WORD id) { return static_cast<LONG>(ItemGetById(ctx, id)); }
LONG Field(const void* record, size_t offset) {
  LONG v = 0;
  memcpy(&v, static_cast<const BYTE*>(record) + offset, 4);
  return v;
}
void Put(void* record, size_t offset, LONG v) { memcpy(static_cast<BYTE*>(record) + offset, &v, 4); }
char* At(void* record, size_t offset) { return static_cast<char*>(record) + offset; }

bool CapsOn(DriverContext* ctx, uint32_t caps) {
  const int32_t r = ApiAskCaps(ctx, caps, nullptr);
  return r != -1 && r != 0;
}

// An item's text into an ANSI field of bytes bytes: cleared first, filled
// only when the text has 1 to bytes - 1 characters.
void PutItemText(DriverContext* ctx, WORD item, void* record, size_t offset, size_t bytes) {
  std::vector<WCHAR> text(bytes + 2, 0);
  if (ItemRecord* rec = ItemFindById(ctx, item)) ItemGetString(ctx, rec, text.data(), static_cast<int>(text.size()));
  ApiPutText(text.data(), At(record, offset), bytes);
}

// The record size of a version of a table-sized id, 0 when the process's
// API version is too old for it (last error 6). Rows: {size, lowest API}.
struct SizeRow {
  uint32_t size, api;
};
int32_t SizeOf(DriverContext* ctx, uint32_t id, uint32_t version) {
  static constexpr SizeRow kPrintMethod[] = {{392, 1}, {408, 10}, {484, 14}};
  static constexpr SizeRow kWatermark[] = {{372, 1}, {412, 3}, {420, 10}};
  static constexpr SizeRow kHeaderFooter[] = {{104, 8}, {108, 10}};
  const SizeRow* rows = id == 10 ? kPrintMethod : id == 16 ? kWatermark : kHeaderFooter;
  const uint32_t count = id == 47 ? 2 : 3;
  if (version == 0 || version > count) version = count;
  const SizeRow& r = rows[version - 1];
  if (static_cast<uint32_t>(ApiGetVersion()) < r.api) {
    ApiSetLastError(ctx, kStsErrVersion);
    return 0;
  }
  return static_cast<int32_t>(r.size);
}

constexpr int32_t kSettingsFileRecordBytes = 824;
constexpr DWORD kSettingsFileReadFlags = SettingsFileFlag::kRead | SettingsFileFlag::kNoWarning;
constexpr int32_t kErrFileUnreadable = 1001;
constexpr int32_t kErrNoStamp = 9;
constexpr int32_t kErrRemoved = 13;
constexpr int32_t kErrValue = 7;

// Authentication: 0 off, 1 on, 2 with the secure mode as well.
LONG AuthMode(DriverContext* ctx) {
  if (Get(ctx, ItemId::zdmPrnFuncAuthenticationMode) == 0) return 0;
  return Get(ctx, ItemId::zdmPrnFuncAuthenticationSecureMode) != 0 ? 2 : 1;
}

}  // namespace

// 1: the name and comment a settings file carries, once the file has been
// proved to load (into a snapshot that is put back).
LONG StsGetSettingsFile(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  if (!record) return kSettingsFileRecordBytes;
  // At most 259 characters and the NUL, whatever the record holds.
  constexpr int kPathField = 260;
  char ansi[kPathField + 1] = {};
  memcpy(ansi, At(record, 4), kPathField);
  WCHAR path[kPathField + 1] = {};
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, path, kPathField + 1);
  if (n <= 0 || !ApiPathIsAbsolute(path) || !FileExists(path)) {
    ApiSetLastError(ctx, kStsErrFile);
    return -1;
  }
  // The file is read into a snapshot that is put back: the read proves it
  // readable. It is the transfer alone, without the whole load's store
  // writes (its device locks go to printer data), so that a query leaves
  // the stored settings as they were.
  CtxPushSnapshot(ctx);
  const int loaded = SettingsFileTransfer(ctx->printer, path, kSettingsFileReadFlags, ctx);
  const bool failed = !loaded || CtxGetFileStatus(ctx) != kFileStatusDone;
  CtxPopSnapshot(ctx, 1);
  if (failed) {
    ApiSetLastError(ctx, kErrFileUnreadable);
    return -1;
  }
  // The printer's section, escaped as the settings files write it; a file
  // saved under the driver's name (as a load finds it first) is read there.
  WCHAR section[kNameChars + 8] = {};
  WCHAR name[40] = {}, comment[520] = {};
  for (const WCHAR* owner : {PrnGetName(ctx), PrnGetDriverName(ctx)}) {
    if (!owner) continue;
    memset(section, 0, sizeof section);
    for (size_t i = 0; i < kNameChars && owner[i]; ++i) section[i] = owner[i];
    IniEscapeSection(section);
    GetPrivateProfileStringW(section, u"wdmPresetName", u"\x1", name, 37, path);
    if (name[0] != u'\x1') break;
  }
  if (name[0] == u'\x1') name[0] = 0;
  GetPrivateProfileStringW(section, u"wdmPresetComment", u"", comment, 513, path);
  ApiPutText(name, At(record, 264), 37);
  ApiPutText(comment, At(record, 301), 513);
  ApiExpandNewlines(At(record, 301));
  return kSettingsFileRecordBytes;
}

// 10: the print method, which texts the record carries, and the texts.
LONG StsGetPrintMethod(DriverContext* ctx, uint32_t id, void* record, uint32_t version) {
  const int32_t size = SizeOf(ctx, id, version);
  if (!size) return -1;
  if (!record) return size;
  if (version == 0 || version > 3) version = 3;
  int32_t passwordChars = ApiAskCaps(ctx, 83, nullptr);
  if (passwordChars == -1 || passwordChars == 0) passwordChars = 4;
  if (passwordChars == 8 && version == 1) {
    ApiSetLastError(ctx, kStsErrVersion);
    return -1;
  }
  if (const WCHAR* ini = PathGetPrinterIni(ctx); ini && ini[0])
    for (WORD item : {ItemId::zdmPrnMethod, ItemId::zdmSharedPrnData})
      if (ItemRecord* rec = ItemFindById(ctx, item)) StoreReadItemIni(ctx, rec, ini, nullptr, 0);
  LONG flags = version == 1 ? 127 : 505;
  if (version == 3) flags |= 0x7E00;
  Put(record, 4, Get(ctx, ItemId::zdmPrnMethod));
  Put(record, 8, flags);
  struct Text {
    size_t offset, bytes;
  };
  static constexpr Text kV1[] = {{12, 9}, {21, 5}, {26, 5}, {31, 17}, {48, 17}, {65, 65}, {130, 260}};
  static constexpr Text kV2[] = {{390, 9}, {399, 9}};
  static constexpr Text kV3[] = {{408, 17}, {425, 17}, {442, 9}, {451, 17}, {468, 9}};
  for (const Text& t : kV1) memset(At(record, t.offset), 0, t.bytes);
  if (version >= 2)
    for (const Text& t : kV2) memset(At(record, t.offset), 0, t.bytes);
  if (version >= 3)
    for (const Text& t : kV3) memset(At(record, t.offset), 0, t.bytes);
  ApiPullJobValues(ctx, 8);
  PutItemText(ctx, ItemId::zdmUserID, record, 12, 9);
  ApiPullJobValues(ctx, 4);
  if (flags & 2) PutItemText(ctx, ItemId::zdmJOBPassword, record, 21, 5);
  else if (flags & 0x80) PutItemText(ctx, ItemId::zdmJOBPassword, record, 390, 9);
  ApiPullJobValues(ctx, 0x80);
  if (flags & 4) PutItemText(ctx, ItemId::zdmStoredPassword, record, 26, 5);
  else if (flags & 0x100) PutItemText(ctx, ItemId::zdmStoredPassword, record, 399, 9);
  ApiPullJobValues(ctx, 2);
  PutItemText(ctx, ItemId::zdmOwnerName, record, 31, 17);
  ApiPullJobValues(ctx, 0x10);
  PutItemText(ctx, ItemId::zdmDocumentName, record, 48, 17);
  PutItemText(ctx, ItemId::zdmMergeFileName, record, 65, 65);
  PutItemText(ctx, ItemId::wdmOvlPath, record, 130, 260);
  if (version == 3) {
    for (size_t offset : {408u, 425u, 451u}) PutItemText(ctx, ItemId::zdmDocumentName, record, offset, 17);
    for (size_t offset : {442u, 468u}) PutItemText(ctx, ItemId::zdmStoredPassword, record, offset, 9);
    if (flags & 0x4000) Put(record, 480, Get(ctx, ItemId::zdmSharedPrnData));
  }
  return size;
}

// 16: the handle's own watermark (stamp 256), loaded into a snapshot that
// is put back.
LONG StsGetWatermarkEdit(DriverContext* ctx, uint32_t id, void* record, uint32_t version) {
  const int32_t size = SizeOf(ctx, id, version);
  if (!size) return -1;
  if (!record) return size;
  if (version == 0 || version > 3) version = 3;
  if (!ApiHasCustomStamp(ctx)) {
    ApiSetLastError(ctx, kErrNoStamp);
    return -1;
  }
  CtxPushSnapshot(ctx);
  for (WORD item : {ItemId::wdmWmChar, ItemId::wdmWmImage})
    if (ItemRecord* rec = ItemFindById(ctx, item)) ItemSetString(ctx, rec, u"");
  ListLoadStamp(ctx, kScratchStamp);
  const LONG kind = Get(ctx, ItemId::zdmWmKind);
  Put(record, 4, kind);
  if (kind == 128 && version == 1) {
    CtxPopSnapshot(ctx, 1);
    ApiSetLastError(ctx, kStsErrVersion);
    return -1;
  }
  WCHAR probe[4] = {};
  if (ItemRecord* rec = ItemFindById(ctx, ItemId::wdmWmChar)) ItemGetString(ctx, rec, probe, 4);
  const bool textLike = kind == 128 && probe[0] != 0;
  const bool text = kind == 1 || textLike;
  Put(record, 8, kind == 1 || kind == 2 || textLike ? Get(ctx, ItemId::wdmWmPosi) : 0);
  Put(record, 12, (kind >= 1 && kind <= 3) || textLike ? Get(ctx, ItemId::wdmWmOpaque) : 0);
  Put(record, 16, Get(ctx, ItemId::wdmWmPage));
  Put(record, 20, text ? Get(ctx, ItemId::wdmWmFontStyle) : 0);
  Put(record, 24, text ? Get(ctx, ItemId::wdmWmEffect) : 0);
  Put(record, 28, text ? Get(ctx, ItemId::wdmWmColor) : 0);
  Put(record, 32, text ? Get(ctx, ItemId::wdmWmDensity) : 0);
  Put(record, 40, text ? Get(ctx, ItemId::wdmWmAngle) : 0);
  memset(At(record, 44), 0, 33);
  memset(At(record, 77), 0, 32);
  if (text) {
    PutItemText(ctx, ItemId::wdmWmChar, record, 44, 33);
    PutItemText(ctx, ItemId::wdmWmFontName, record, 77, 32);
  }
  Put(record, 36, text ? Get(ctx, ItemId::wdmWmFontPoint) : kind == 2 ? Get(ctx, ItemId::wdmWmFontScale) : 0);
  memset(At(record, 109), 0, 263);
  if (kind == 2 || kind == 3) PutItemText(ctx, ItemId::wdmWmImage, record, 109, 263);
  if (version >= 2) {
    static constexpr WORD kTile[] = {ItemId::wdmWmLinePitch, ItemId::wdmWmTextPattern, ItemId::wdmWmTilePattern,
                                     ItemId::wdmWmTileColor, ItemId::wdmWmTileDensity, ItemId::wdmWmTileMask};
    for (size_t i = 0; i < 6; ++i) Put(record, 372 + 4 * i, textLike ? Get(ctx, kTile[i]) : 0);
    Put(record, 396, textLike && Get(ctx, ItemId::wdmWmTileRotate) == 2 ? 1 : 0);
    for (size_t offset : {400u, 404u, 408u}) Put(record, offset, 0);
    if (kind == 128) {
      PutItemText(ctx, ItemId::wdmWmImage, record, 109, 263);
      Put(record, 400, Get(ctx, ItemId::wdmWmSecretPattern));
    }
  }
  if (version >= 3) {
    Put(record, 412, 0);
    Put(record, 416, 0);
    if (kind == 1 || kind == 2) {
      const int32_t n = ApiAskCaps(ctx, 77, nullptr);
      if (n > 0) {
        std::vector<int32_t> planes(static_cast<size_t>(n));
        ApiAskCaps(ctx, 77, planes.data());
        for (int32_t v : planes)
          if (v == kind) Put(record, 412, Get(ctx, ItemId::wdmWMPrinterStamp2PlanePrint));
      }
      if (CapsOn(ctx, 78)) Put(record, 416, Get(ctx, ItemId::wdmWMFuncSelectOrder));
    }
  }
  CtxPopSnapshot(ctx, 1);
  return size;
}

// 47: which header and footer parts print, with their positions, forms,
// font and text.
LONG StsGetHeaderFooter(DriverContext* ctx, uint32_t id, void* record, uint32_t version) {
  const int32_t size = SizeOf(ctx, id, version);
  if (!size) return -1;
  if (!record) return size;
  if (version == 0 || version > 2) version = 2;
  LONG flags = 0;
  if (Get(ctx, ItemId::zdmHFFuncSelectDate)) flags |= 1;
  if (Get(ctx, ItemId::zdmHFFuncSelectPage)) flags |= 2;
  if (Get(ctx, ItemId::zdmHFFuncSelectString)) flags |= 4;
  Put(record, 4, flags);
  PutItemText(ctx, ItemId::zdmHFFontName, record, 8, 32);
  Put(record, 40, Get(ctx, ItemId::zdmHFFontPoint));
  static constexpr WORD kParts[] = {ItemId::zdmHFDatePosi, ItemId::zdmHFDateForm, ItemId::zdmHFPagePosi,
                                    ItemId::zdmHFPageForm, ItemId::zdmHFStrPosi,  ItemId::zdmHFStrForm};
  for (size_t i = 0; i < 6; ++i) Put(record, 44 + 4 * i, Get(ctx, kParts[i]));
  PutItemText(ctx, ItemId::zdmHFString, record, 68, 36);
  if (version >= 2) Put(record, 104, CapsOn(ctx, 79) ? Get(ctx, ItemId::zdmHFFuncSelectOrder) : 0);
  return size;
}

// 50: sub-queries by the key at offset 4.
LONG StsGetMisc(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  constexpr int32_t kMiscRecordBytes = 300;
  if (!record) return kMiscRecordBytes;
  const uint32_t key = static_cast<uint32_t>(Field(record, 4));
  const int32_t api = ApiGetVersion();
  switch (key) {
    case 0: {
      // The model's driver version and the engine's core version.
      static const char kCoreMarker[] = "********CoreVersion=6.654********";
      WCHAR version[40] = {};
      ApiGetModelVersion(ctx, version, 40);
      ApiPutText(version, At(record, 8), 32);
      const char* from = strchr(kCoreMarker, '=') + 1;
      const char* to = strchr(from, '*');
      memset(At(record, 40), 0, 32);
      memcpy(At(record, 40), from, static_cast<size_t>(to - from));
      break;
    }
    case 246: {
      if (api < 13) break;
      // The user code: whether the sheets let it be typed (the same test
      // as its set), and the code itself, refreshed from the job-control
      // service first.
      Put(record, 24, ApiIsUserCodeShown(ctx));
      ApiPullJobValues(ctx, 1);
      PutItemText(ctx, ItemId::zdmUserCode, record, 40, 9);
      break;
    }
    case 247:
      if (api >= 12) {
        ApiSetLastError(ctx, kErrRemoved);
        return -1;
      }
      break;
    case 248: {
      if (api < 12) break;
      // The names of the punch variable's values: mode 0 stores the list's
      // size at 28, mode 1 copies the list to the caller's buffer whose
      // (below 4 GB) address is at 28. The copy is bounded by the size found
      // now, not by any size the caller knows of: a caller asks the size
      // right before the copy.
      const LONG mode = Field(record, 24);
      const auto address = static_cast<uint32_t>(Field(record, 28));
      if ((mode != 0 && mode != 1) || (mode == 1 && address == 0)) {
        ApiSetLastError(ctx, kErrValue);
        return -1;
      }
      const int32_t item = CapsFindPjlVariable(ctx, ItemId::zdmFuncSelectPunch, 3) ? ItemId::zdmFuncSelectPunch
                                                                                      : static_cast<int32_t>(kExcSlotPunchGroup);
      DWORD length = 0;
      if (ApiListPjlValueNames(ctx, item, 0, nullptr, &length) == 0) break;
      if (mode == 0) {
        Put(record, 28, static_cast<LONG>(length));
        break;
      }
      std::vector<char> names(length, 0);
      if (ApiListPjlValueNames(ctx, item, length, names.data(), nullptr) != 2) return -1;
      memcpy(reinterpret_cast<char*>(static_cast<uintptr_t>(address)), names.data(), length);
      break;
    }
    case 249:
    case 250:
    case 251:
    case 252:
    case 253: {
      if (api < 12) break;
      static constexpr WORD kItems[] = {ItemId::zdmExtOutputIndexRotation, ItemId::zdmFuncSelectReverseCover,
                                        ItemId::zdmScaleCentering, ItemId::zdmFuncSelectChapter,
                                        ItemId::zdmFuncSelectBack};
      const WORD item = kItems[key - 249];
      Put(record, 24, ApiIsItemOfferedNotCautioned(ctx, item) ? Get(ctx, item) : 0);
      break;
    }
    case 254:
      if (api >= 12) Put(record, 24, Get(ctx, ItemId::zdmKavelo));
      break;
    case 256: {
      if (api < 10) break;
      // Up to 20 characters, NUL-padded; a text of 20 fills the field
      // without a terminator.
      WCHAR text[64] = {};
      if (ItemRecord* rec = ItemFindById(ctx, ItemId::zdmTrackID)) ItemGetString(ctx, rec, text, 64);
      char ansi[128] = {};
      WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, sizeof ansi, nullptr, nullptr);
      memset(At(record, 40), 0, 20);
      memcpy(At(record, 40), ansi, strnlen(ansi, 20));
      break;
    }
    default:
      break;
  }
  return kMiscRecordBytes;
}

// 54, 59, 60: the authentication mode (54 only where the model offers it).
LONG StsGetAuthMode(DriverContext* ctx, uint32_t id, void* record, uint32_t) {
  if (id == 54 && !CapsOn(ctx, 82)) return -1;
  const int32_t size = id == 59 ? 524 : id == 60 ? 44 : 32;
  if (!record) return size;
  Put(record, 4, AuthMode(ctx));
  return size;
}

// 55: copy protection.
LONG StsGetCopyProtect(DriverContext* ctx, uint32_t, void* record, uint32_t) {
  constexpr int32_t kCopyProtectBytes = 172;
  if (!CapsOn(ctx, 84)) return -1;
  if (!record) return kCopyProtectBytes;
  WCHAR probe[4] = {};
  if (ItemRecord* rec = ItemFindById(ctx, ItemId::zdmCopyProtectChar)) ItemGetString(ctx, rec, probe, 4);
  const bool guard = Get(ctx, ItemId::zdmCopyProtectFuncSelectCopyGuard) != 0, text = probe[0] != 0;
  LONG mode = 0;
  if (Get(ctx, ItemId::zdmFuncSelectCopyProtect) != 0) mode = guard && text ? 3 : text ? 2 : guard ? 1 : 0;
  Put(record, 4, mode);
  Put(record, 8, Get(ctx, ItemId::zdmCopyProtectColor));
  Put(record, 12, Get(ctx, ItemId::zdmCopyProtectDensity));
  Put(record, 16,
      Get(ctx, ItemId::zdmCopyProtectFuncSelectMaskPattern) != 0 ? Get(ctx, ItemId::zdmCopyProtectTileMask) : 0);
  Put(record, 20, Get(ctx, ItemId::zdmCopyProtectFuncSelectSwitchPattern));
  PutItemText(ctx, ItemId::zdmCopyProtectChar, record, 24, 65);
  PutItemText(ctx, ItemId::zdmCopyProtectFontName, record, 89, 32);
  Put(record, 124, Get(ctx, ItemId::zdmCopyProtectFontPoint));
  Put(record, 128, Get(ctx, ItemId::zdmCopyProtectFontStyle));
  Put(record, 132, Get(ctx, ItemId::zdmCopyProtectAngle));
  Put(record, 136,
      Get(ctx, ItemId::zdmCopyProtectFuncSelectRepeat) != 0 ? 64 : Get(ctx, ItemId::zdmCopyProtectPosi));
  Put(record, 140, Get(ctx, ItemId::zdmCopyProtectLinePitch));
  Put(record, 144, Get(ctx, ItemId::zdmCopyProtectFuncSelectReverse));
  Put(record, 148, Get(ctx, ItemId::zdmCopyProtectFuncSelectOutline) != 0                ? 3
                   : Get(ctx, ItemId::zdmCopyProtectFuncSelectWhiteBackground) != 0 ? 255
                                                                                      : 0);
  return kCopyProtectBytes;
}

// 63: what a tray holds and its custom-size limits in the display unit.
LONG StsGetTrayInfo(DriverContext* ctx, uint32_t, void* record, uint32_t version) {
  constexpr int32_t kTrayInfoBytes = 56;
  if (!record) return kTrayInfoBytes;
  Put(record, 0, static_cast<LONG>(version));
  const LONG tray = Field(record, 4);
  const int32_t n = ApiAskCaps(ctx, 2, nullptr);
  bool listed = false;
  if (n > 0) {
    std::vector<int32_t> trays(static_cast<size_t>(n));
    if (ApiAskCaps(ctx, 2, trays.data()) == n)
      for (int32_t t : trays) listed = listed || t == tray;
  }
  if (!listed) {
    ApiSetLastError(ctx, kStsErrValue);
    return -1;
  }
  memset(At(record, 8), 0, kTrayInfoBytes - 8);
  // The manual feed (slot 27) and the multi-purpose tray (slot 28) both
  // carry code 4; the multi-purpose slot counts only where the model's
  // rule for bypass value 8 says so.
  constexpr int kManualSlot = 27;
  const bool multiPurpose = ApiTestValueRule(ctx, ItemId::dmDefaultSource, 8) == 0;
  const uint32_t* slots = ApiGetTraySlotTable();
  for (int i = 0; i < ApiGetTraySlotCount(); ++i) {
    if (static_cast<LONG>(slots[i]) != tray) continue;
    if (tray == 4 && i != kManualSlot && !multiPurpose) continue;
    const WORD k = static_cast<WORD>(i);
    Put(record, 8, Get(ctx, static_cast<WORD>(ItemId::zdmTray1Paper + k)));
    Put(record, 12, Get(ctx, static_cast<WORD>(ItemId::zdmTrayOrient0 + k)));
    Put(record, 16, Get(ctx, static_cast<WORD>(ItemId::zdmTray1Media + k)));
    Put(record, 20, Get(ctx, static_cast<WORD>(ItemId::zdmTrayLock0 + k)));
  }
  // The limits: the model's rows or the default ones, the first rows of
  // this tray whose platform fits, portrait into 24-36, landscape 40-52.
  const SizeLimitRow* rows = ApiGetSizeLimitRows(ctx);
  bool portrait = false, landscape = false;
  for (const SizeLimitRow* r = rows; r && r->source != 0 && !(portrait && landscape); ++r) {
    if (r->source != tray || (r->platform != 3 && r->platform != 2)) continue;
    const bool upright = r->kind == 1;
    const size_t base = upright ? 24 : 40;
    for (size_t j = 0; j < 4; ++j)
      Put(record, base + 4 * j, ItemDotsToDisplay(ctx, ItemId::zdmPaperFreeSizeWidth, r->mm[j]));
    (upright ? portrait : landscape) = true;
  }
  return kTrayInfoBytes;
}

// 67: the chapter function, the number of chapters and, for an entry
// number, that stored entry. The list is read from storage again first and
// the chapter items are stored after the modules checked them.
LONG StsGetChapter(DriverContext* ctx, uint32_t, void* record, uint32_t version) {
  if (version == 0 || version > 2) version = 2;
  const int32_t api = ApiGetVersion();
  if ((version == 1 && api < 13) || (version == 2 && api < 15)) {
    ApiSetLastError(ctx, kStsErrVersion);
    return -1;
  }
  const int32_t size = version == 1 ? 36 : 40;
  if (!record) return size;
  if (WorkArea* work = CtxWork(ctx)) work->chapterListLoaded = 0;
  ModLoadData(ctx);
  const LONG n = Field(record, 16);
  if (n < 0 || n > Get(ctx, ItemId::wdmChapterNum)) {
    ApiSetLastError(ctx, kStsErrValue);
    return -1;
  }
  DmNotifyModulesRevalidate(ctx);
  StoreSaveItems(ctx->printer, ctx, ItemRegion::kUser, kStoreSaveIniMode);
  Put(record, 4, Get(ctx, ItemId::zdmFuncSelectChapter));
  Put(record, 12, Get(ctx, ItemId::wdmChapterNum));
  if (n > 0) {
    // The stored entry n - 1: page, kind, tray, print, and the last page
    // (a range's number after its hyphen, else the page).
    StsEntryStoredRecord stored{static_cast<int32_t>(n - 1), 0, 0, 0, 0, 0};
    StsEntryCommand(ctx, kStsEntryReadStored, &stored, sizeof stored);
    Put(record, 20, stored.page);
    Put(record, 24, stored.kind);
    Put(record, 28, stored.tray);
    Put(record, 32, stored.print);
    if (version >= 2) Put(record, 36, stored.lastPage);
  }
  return size;
}
