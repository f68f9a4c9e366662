// The settings-lock module: its commands, its events (the lock walks over
// the stored presets and quality sets, the stamps' locked copies and the
// exported sets) and the texts of the limitation dialog.
#include "modules/lock_module.h"

#include "datafile/image_format.h"
#include "datafile/image_query.h"
#include "devmode/dm_merge.h"
#include "rules/rule_eval.h"
#include "settings/build_constants.h"
#include "settings/dm_resolution.h"
#include "settings/env_flags.h"
#include "settings/item_ids.h"
#include "settings/item_names.h"
#include "settings/item_predicates.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/lookup_tables.h"
#include "settings/page_records.h"
#include "settings/res_strings.h"
#include "settings/res_text.h"
#include "storage/data_dirs.h"
#include "storage/item_storage.h"
#include "storage/prn_names.h"
#include "storage/scenario_export.h"
#include "storage/store_access.h"
#include "storage/stored_tables.h"
#include "storage/user_lists.h"
#include "win/wcrt.h"

namespace {

// Items whose value the administrator locks, with their lock bit.
struct LockedItem {
  WORD bit;
  WORD item;
};
constexpr LockedItem kPresetLocks[] = {
    {ItemId::zdmLock000InfoBitTray, ItemId::dmDefaultSource},
    {ItemId::zdmLock000InfoBitMedia, ItemId::zdmMediaType},
    {ItemId::zdmLock000InfoBitNupKind, ItemId::zdmFuncSelectNup},
    {ItemId::zdmLock000InfoBitNupKind, ItemId::zdmNUPPOSTKind},
    {ItemId::zdmLock000InfoBitNupKind, ItemId::zdmNUPType},
    {ItemId::zdmLock000InfoBitDuplex, ItemId::zdmFuncSelectDuplex},
    {ItemId::zdmLock000InfoBitDuplex, ItemId::zdmDuplexType},
    {ItemId::zdmLock000InfoBitPrintType, ItemId::zdmPrnMethod},
    {ItemId::zdmLock001InfoBitColor, ItemId::dmColor},
};
constexpr WORD kQualityLockItems[] = {ItemId::zdmDstResolutionBoth, ItemId::zdmDstResolutionW,
                                      ItemId::zdmDstResolutionH};
// Print methods whose document value never becomes the locked one.
constexpr LONG kUnlockableMethods[] = {2, 5, 7};
// The merge of the printer's defaults reloaded for a locked item.
constexpr DWORD kReloadMergeFlags = 0x408000C;
constexpr int kKeyChars = 80;
constexpr int kValueChars = 32;
// A marker no stored value holds: tells a missing key from an empty one.
constexpr WCHAR kMissing[] = u"\x01";
// The locks whose items the devmode's public fields also carry: the lock
// bit, the printer data value holding the locked value, the item it sets and
// the function switch the lock turns on (0: none).
struct PublicFieldLock {
  WORD lockBit;
  const WCHAR* value;
  WORD item;
  WORD select;
};
constexpr PublicFieldLock kPublicFieldLocks[] = {
    {ItemId::zdmLock000InfoBitTray, u"LockTrayData", ItemId::dmDefaultSource, 0},
    {ItemId::zdmLock000InfoBitMedia, u"LockMediaData", ItemId::zdmMediaType, 0},
    {ItemId::zdmLock001InfoBitColor, u"LockColorData", ItemId::dmColor, 0},
    {ItemId::zdmLock000InfoBitDuplex, u"LockDuplexTypeData", ItemId::zdmDuplexType, ItemId::zdmFuncSelectDuplex},
};

bool Bit(DriverContext* ctx, WORD id) { return ItemGetById(ctx, id) != 0; }

// One INI file's section with the keys of one item: K its name, L the name
// followed by "Lock".
class ItemKeys {
 public:
  ItemKeys(DriverContext* ctx, const WCHAR* file, const WCHAR* section, WORD item)
      : file_(file), section_(section) {
    const WCHAR* name = ItemGetName(ctx, item);
    ok_ = name != nullptr && name[0] != 0 && WStrLen(name) + 5 < static_cast<size_t>(kKeyChars);
    if (!ok_) return;
    WStrCopy(k_, kKeyChars, name);
    WStrCopy(l_, kKeyChars, name);
    ResWideAppend(l_, kKeyChars, u"Lock");
  }
  bool ok() const { return ok_; }
  // The value of K or L into out; false when the key is missing.
  bool ReadK(WCHAR* out) const { return Read(k_, out); }
  bool ReadL(WCHAR* out) const { return Read(l_, out); }
  void WriteK(const WCHAR* v) const { IniWriteString(section_, k_, v, file_); }
  void WriteL(const WCHAR* v) const { IniWriteString(section_, l_, v, file_); }
  void DeleteL() const { IniWriteString(section_, l_, nullptr, file_); }

 private:
  bool Read(const WCHAR* key, WCHAR* out) const {
    out[0] = 0;
    IniGetString(section_, key, kMissing, out, kValueChars, file_);
    return WStrCmp(out, kMissing) != 0;
  }
  const WCHAR* file_;
  const WCHAR* section_;
  bool ok_ = false;
  WCHAR k_[kKeyChars] = {};
  WCHAR l_[kKeyChars] = {};
};

void Decimal(LONG v, WCHAR* out) { WFormat(out, kValueChars, u"%ld", v); }

bool SameValue(const WCHAR* text, LONG v) {
  WCHAR mine[kValueChars];
  Decimal(v, mine);
  return WStrCmp(text, mine) == 0;
}

LONG Current(DriverContext* ctx, WORD item) { return static_cast<LONG>(ItemGetById(ctx, item)); }

// The plain pattern on one file. What it did, for the resolution walk:
// rewrote K (set), or gave K back (clear).
struct Walked {
  bool rewroteK = false;
  bool gaveBack = false;
  bool hadK = false;
};

Walked ApplyPlain(DriverContext* ctx, const ItemKeys& keys, WORD item, bool lock) {
  Walked w;
  WCHAR k[kValueChars], l[kValueChars], now[kValueChars];
  const bool hasK = keys.ReadK(k);
  const bool hasL = keys.ReadL(l);
  w.hadK = hasK;
  const LONG current = Current(ctx, item);
  Decimal(current, now);
  if (lock) {
    if (hasL && !hasK) return w;  // a kept value without its item: left alone
    if (!hasL) {
      if (!hasK) return w;
      keys.WriteL(k);  // the file's own value is kept once
    }
    if (!SameValue(k, current)) {
      keys.WriteK(now);
      w.rewroteK = true;
    }
    return w;
  }
  if (hasL) {
    if (!SameValue(l, current)) {
      keys.WriteK(l);
      w.gaveBack = true;
    }
    keys.DeleteL();
  }
  return w;
}

// Reads the file path of list entry n ("PresetList<n>" or "QualityList<n>").
bool ListFile(DriverContext* ctx, bool quality, int n, WCHAR* out) {
  WCHAR key[kListKeyChars];
  if (quality)
    QualityFormatKey(key, n, 0);
  else
    PresetFormatKey(key, n, 0);
  out[0] = 0;
  const WCHAR* section = PrnGetName(ctx);
  IniGetString(section ? section : u"", key, u"", out, kPathChars, PathGetPrinterIni(ctx));
  return out[0] != 0;
}

int ListCount(DriverContext* ctx, bool quality) {
  const int count = quality ? QualityGetCount(ctx) : PresetGetCount(ctx);
  return count < 0 ? 0 : count;
}

const WCHAR* PrinterSection(DriverContext* ctx) {
  const WCHAR* name = PrnGetName(ctx);
  return name ? name : u"";
}

// The resolution lock's companions 38 and 39 of item 152 in one file.
void WriteDpi(DriverContext* ctx, const WCHAR* file, LONG resolution, bool keepOwn) {
  const ResolutionEntry* e = DmFindResolution(static_cast<WORD>(resolution));
  if (e == nullptr) return;
  const LONG dpi[2] = {e->xDpi, e->yDpi};
  for (int i = 0; i < 2; ++i) {
    ItemKeys keys(ctx, file, PrinterSection(ctx), kQualityLockItems[1 + i]);
    if (!keys.ok()) continue;
    WCHAR own[kValueChars], text[kValueChars];
    const bool has = keys.ReadK(own);
    if (keepOwn) {
      if (!has) continue;
      keys.WriteL(own);
    }
    Decimal(dpi[i], text);
    keys.WriteK(text);
  }
}

void GiveDpiBack(DriverContext* ctx, const WCHAR* file) {
  for (int i = 1; i < 3; ++i) {
    ItemKeys keys(ctx, file, PrinterSection(ctx), kQualityLockItems[i]);
    WCHAR kept[kValueChars];
    if (!keys.ok() || !keys.ReadL(kept)) continue;
    keys.WriteK(kept);
    keys.DeleteL();
  }
}

// Item 152 over every quality file; false when a file without it stopped
// the walk.
bool ApplyResolutionBoth(DriverContext* ctx, bool lock) {
  const WORD item = kQualityLockItems[0];
  const int count = ListCount(ctx, true);
  for (int n = 0; n < count; ++n) {
    WCHAR file[kPathChars];
    if (!ListFile(ctx, true, n, file)) continue;
    ItemKeys keys(ctx, file, PrinterSection(ctx), item);
    if (!keys.ok()) return false;
    WCHAR k[kValueChars], l[kValueChars];
    if (!keys.ReadK(k)) return false;
    const bool hadL = keys.ReadL(l);
    const Walked w = ApplyPlain(ctx, keys, item, lock);
    if (lock && w.rewroteK) WriteDpi(ctx, file, Current(ctx, item), !hadL);
    if (!lock && w.gaveBack) GiveDpiBack(ctx, file);
  }
  return true;
}

void ApplyToFiles(DriverContext* ctx, bool quality, WORD item, bool lock) {
  const int count = ListCount(ctx, quality);
  for (int n = 0; n < count; ++n) {
    WCHAR file[kPathChars];
    if (!ListFile(ctx, quality, n, file)) continue;
    ItemKeys keys(ctx, file, PrinterSection(ctx), item);
    if (keys.ok()) ApplyPlain(ctx, keys, item, lock);
  }
}

// Built-in stamp n back to its locked copy.
void RestoreStamp(DriverContext* ctx, int n) { ListLoadStampLock(ctx, n); }

// The printer's defaults reloaded into the context, keeping the device
// query's environment flags.
void ReloadPrinterDefaults(DriverContext* ctx) {
  const ItemValue biDirect = ItemGetById(ctx, ItemId::zdmBiDirect);
  const uint8_t bidiFunc = CtxGetEnvBidiFunc(ctx);
  StoreLoadPrinterDevmode(ctx);
  ItemSetById(ctx, ItemId::zdmBiDirect, biDirect);
  CtxSetEnvBidiFunc(ctx, bidiFunc);
  StoreLoadSettings(ctx->printer, 1, ctx);
  ItemSetById(ctx, ItemId::zdmPropertyType, 1);
  DmMergeInput(ctx, nullptr, kReloadMergeFlags);
}

void DeleteStampLocks(DriverContext* ctx) {
  const int count = ListGetStampCount(ctx);
  for (int n = 0; n < count; ++n) ListDeleteStampLock(ctx, n);
}

// The Lock keys of the locked items leave every exported set's file.
void DropExportedLocks(DriverContext* ctx, const WCHAR* exportName, bool quality) {
  if (exportName == nullptr) return;
  const WCHAR* language = IniGetLanguageCode(ctx);
  if (language == nullptr) language = u"";
  const int count = ListCount(ctx, quality);
  for (int n = 0; n < count; ++n) {
    WCHAR file[kPathChars];
    if (!InstCompanionFileName(exportName, n, quality ? u"zsq" : u"zsd", quality ? 1 : 0, file, kPathChars)) continue;
    if (quality) {
      if (!ItemIsResolutionLocked(ctx)) continue;
      for (WORD item : kQualityLockItems) {
        ItemKeys keys(ctx, file, language, item);
        if (keys.ok()) keys.DeleteL();
      }
      continue;
    }
    for (const LockedItem& locked : kPresetLocks) {
      if (!Bit(ctx, locked.bit)) continue;
      ItemKeys keys(ctx, file, language, locked.item);
      if (keys.ok()) keys.DeleteL();
    }
  }
}

void Remember(DriverContext* ctx) {
  ItemSetById(ctx, ItemId::wdmLock001Info, ItemGetById(ctx, ItemId::dmDefaultSource));
  ItemSetById(ctx, ItemId::wdmLock002Info, ItemGetById(ctx, ItemId::zdmMediaType));
  ItemSetById(ctx, ItemId::wdmLock003Info, ItemGetById(ctx, ItemId::zdmNUPPOSTKind));
  ItemSetById(ctx, ItemId::wdmLock006Info, ItemGetById(ctx, ItemId::zdmPrnMethod));
  ItemSetById(ctx, ItemId::wdmLock007Info, ItemGetById(ctx, ItemId::zdmLockDstResolutionBoth));
  ItemSetById(ctx, ItemId::wdmLock008Info, ItemGetById(ctx, ItemId::dmColor));
}

// Appends text within chars.
void Append(WCHAR* out, int chars, const WCHAR* text) { ResWideAppend(out, chars, text); }

}  // namespace

void LockPageApplyToPresets(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr) return;
  for (const LockedItem& locked : kPresetLocks) ApplyToFiles(ctx, false, locked.item, Bit(ctx, locked.bit));
}

void LockPageApplyToQualitySets(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr) return;
  const bool lock = ItemIsResolutionLocked(ctx) != 0;
  // Item 152 carries 38 and 39 along; a set without it leaves the two to
  // be walked one by one.
  if (ApplyResolutionBoth(ctx, lock)) return;
  ApplyToFiles(ctx, true, kQualityLockItems[1], lock);
  ApplyToFiles(ctx, true, kQualityLockItems[2], lock);
}

LONG LockPageCommand(DriverContext* ctx, WORD command, void*) {
  if (ctx == nullptr || ctx->settings == nullptr) return 0;
  switch (command) {
    case kLockCmdRemember:
      // Only the limitation dialog shows the remembered values: the
      // libraries without it leave them (and a refused status request
      // leaves the user region as it was).
      if (LockPageRemembersValues()) Remember(ctx);
      return 1;
    case kLockCmdReloadDefaults:
      ReloadPrinterDefaults(ctx);
      return 1;
    case kLockCmdPrintMethod: {
      const LONG method = Current(ctx, ItemId::zdmPrnMethod);
      for (LONG m : kUnlockableMethods) {
        if (m == method) return 1;
      }
      ItemSetById(ctx, ItemId::zdmLockPrnMethod, static_cast<ItemValue>(method));
      return 1;
    }
    default:
      break;
  }
  if (command >= kLockCmdStampFirst && command <= kLockCmdStampLast) {
    if (!ItemIsDefaultLocked(ctx)) return 0;
    RestoreStamp(ctx, command - kLockCmdStampFirst);
    return 1;
  }
  if (command >= kLockCmdItemFirst && command <= kLockCmdItemLast) {
    if (!ItemIsDefaultLocked(ctx)) return 0;
    const uint16_t item = TabFindLockCodeItem(command);
    if (item == 0 || ItemFindById(ctx, item) == nullptr) return 0;
    ItemSetById(ctx, item, ItemGetLockDefaultById(ctx, item));
    return 1;
  }
  return 0;
}

LONG LockPageEvent(DriverContext* ctx, LONG event, void* args, void*) {
  if (ctx == nullptr || ctx->settings == nullptr) return 0;
  if (event == kModEvDevmodeApplied) {
    // The merge loads the locked values before it pushes the devmode's
    // public fields into the items, and those fields (the default source,
    // the media type, the colour and the simplex of every default devmode)
    // would undo the locks: each lock whose value the load could read is
    // put back over them. The other modules see the event too (0 lets the
    // broadcast go on).
    const auto* flags = static_cast<const DWORD*>(args);
    const bool loaded = flags != nullptr && (*flags & kMergeInteractiveMask) != 0;
    if (!loaded || !SysIsFeatureOn(ctx, kLockFeatureSwitch)) return 0;
    for (const PublicFieldLock& lock : kPublicFieldLocks) {
      LONG value = 0;
      if (!Bit(ctx, lock.lockBit) || PrnGetData(ctx->printer, &value, sizeof(value), lock.value) == 0) continue;
      if (lock.select) ItemSetById(ctx, lock.select, 1);
      ItemSetById(ctx, lock.item, static_cast<DWORD>(value));
    }
    return 0;
  }
  if (event < kModEvLockPresets || event > kModEvExportQuality) return 0;
  if (!SysIsFeatureOn(ctx, kLockFeatureSwitch)) return 0;
  const auto* exported = static_cast<const ModEvExportArgs*>(args);
  switch (event) {
    case kModEvLockPresets: LockPageApplyToPresets(ctx); break;
    case kModEvLockQualitySets: LockPageApplyToQualitySets(ctx); break;
    case kModEvLockDefaultOn: ListSaveStampLocks(ctx); break;
    case kModEvLockDefaultOff: DeleteStampLocks(ctx); break;
    case kModEvExportPresets: DropExportedLocks(ctx, exported ? exported->path : nullptr, false); break;
    case kModEvExportQuality: DropExportedLocks(ctx, exported ? exported->path : nullptr, true); break;
    default: break;
  }
  return 1;
}

void LockPageValueText(DriverContext* ctx, WORD rememberedItem, WORD valueItem, WCHAR* out, int chars) {
  if (out == nullptr || chars < 1) return;
  out[0] = 0;
  ItemRecord* rec = ItemFindById(ctx, valueItem);
  if (rec == nullptr) return;
  // A setting the model offers no values for (the colour of a printer that
  // prints in one) keeps its stored number as the shown one: that number is
  // no text id of the setting and would read as some other text.
  const LONG shown = ItemStoredToShown(ctx, rec, Current(ctx, rememberedItem));
  if (shown > 0 && ItemFindValueName(valueItem, shown) != nullptr) {
    ResLoadString(ctx, static_cast<UINT>(shown), out, chars, 0);
  }
}

void LockPageNupText(DriverContext* ctx, WCHAR* out, int chars) {
  if (out == nullptr || chars < 1) return;
  out[0] = 0;
  if (!ItemIsNupAllLocked(ctx)) {
    LockPageValueText(ctx, ItemId::wdmLock003Info, ItemId::zdmNUPPOSTKind, out, chars);
    return;
  }
  const DataImage* image = ctx->image;
  const WORD item = ItemId::zdmNUPPOSTKind;
  const DWORD record = ImgLookupUiRecord(image, item);
  if (record == 0) return;
  const int options = ImgGetOptionCount(image, item);
  DWORD off = ImgGetOptionList(image, item, nullptr);
  for (int i = 0; i < options && off != 0; ++i) {
    const OptionNode o = ImgRec<OptionNode>(image, off);
    off = o.next;
    if (RuleIsValueDisabled(record, o.valueId, ctx) != 0) continue;
    WCHAR text[kScratchChars] = {};
    ResLoadString(ctx, o.valueId, text, kScratchChars, 0);
    if (out[0] != 0) Append(out, chars, u"\r\n");
    Append(out, chars, text);
  }
}

void LockPageLoadPresetName(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr) return;
  const LONG n = ItemGetShownById(ctx, ItemId::zdmPresetNo) - 119;
  WCHAR name[kScratchChars] = {}, comment[kScratchChars] = {};
  if (n >= 0 && n < 16) {
    WCHAR key[kListKeyChars];
    PresetFormatKey(key, static_cast<int>(n), 1);
    IniGetString(PrinterSection(ctx), key, u"", name, kScratchChars, PathGetPrinterIni(ctx));
    PresetFormatKey(key, static_cast<int>(n), 2);
    IniGetString(PrinterSection(ctx), key, u"", comment, kScratchChars, PathGetPrinterIni(ctx));
  }
  ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmPresetName), name);
  ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmPresetComment), comment);
}

void LockPageConfirm(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr) return;
  ItemSetById(ctx, ItemId::wdmLock007Info, ItemGetById(ctx, ItemId::zdmLockDstResolutionBoth));
  if (WorkArea* wa = CtxWork(ctx)) wa->pageFrame.lockChanged = 1;
}
