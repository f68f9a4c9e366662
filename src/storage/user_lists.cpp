// User lists: presets, quality sets, stamps and free sizes (user_lists.h).
#include "storage/user_lists.h"

#include <cstring>
#include <vector>

#include "rules/dm_repair.h"
#include "settings/devmode_layout.h"
#include "settings/env_flags.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/lookup_tables.h"
#include "settings/modules.h"
#include "settings/res_strings.h"
#include "settings/res_text.h"
#include "settings/snapshots.h"
#include "settings/sys_memory.h"
#include "settings/sys_mutex.h"
#include "settings/sys_printer.h"
#include "settings/ui_services.h"
#include "storage/data_dirs.h"
#include "storage/default_files.h"
#include "storage/settings_kept.h"
#include "storage/item_storage.h"
#include "storage/prn_names.h"
#include "storage/settings_files.h"
#include "storage/store_access.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/wcrt.h"

namespace {

using namespace SettingsFileFlag;

// Reads and writes user-defined lists in INI files: a numbered entry of the printer section names
// a settings file, while stamps and free sizes keep their values in numbered sections of the INI
// itself. A load or save passes through the context's current settings, so the walks over a whole
// list hold a SettingsKept guard while they overwrite them. The count key decides which entries
// exist, and appending writes the entry before raising the count. Preset values are also cached in
// the WorkArea, and code that changes a preset, the preset list or a stamp drops that cache.
// Section loads borrow the printer-name slot to pass the section name down.
constexpr UINT kMsgPresetReplaced = 10023;
constexpr UINT kIconWarning = 0x30;  // a warning box with an OK button
constexpr UINT kButtonsOk = 0;
constexpr UINT kFreeSizeNameFirst = 109;
constexpr DWORD kInstallKind = 0x40000;
// Bounds the index into WorkArea::presetValues. Presets from this number on still work, but are
// read from their file at each load.
constexpr int kPresetCacheSlots = kPresetBuffers;
// Characters of a list entry's name or comment as read from the INI.
constexpr DWORD kEntryTextChars = 1025;

// Appends src to dst of cch characters (cut to fit).
void WStrCat(WCHAR* dst, size_t cch, const WCHAR* src) {
  const size_t n = WStrLen(dst);
  // A dst that is already full is left as it is; otherwise WStrCopy gets the room left after the
  // existing text, which includes the terminator.
  if (n < cch) WStrCopy(dst + n, cch - n, src);
}

// Tests just for a colon in second place, so a UNC path, a relative name, an empty string and null
// are all refused. The empty test comes before path[1] is read.
bool IsDriveLetter(const WCHAR* path) { return path != nullptr && path[0] != 0 && path[1] == u':'; }

// Null when the path has no drive letter, which callers take as "no list". The pointer leads to a
// slot of the context that the next look-up rebuilds, so code that needs the path for longer
// copies it.
const WCHAR* PrinterIni(DriverContext* ctx) {
  const WCHAR* ini = PathGetPrinterIni(ctx);
  return IsDriveLetter(ini) ? ini : nullptr;
}

const WCHAR* DriverIni(DriverContext* ctx) {
  const WCHAR* ini = PathGetDriverIni(ctx);
  return IsDriveLetter(ini) ? ini : nullptr;
}

// The printer section of the INI (the printer-name slot, filled on first use).
const WCHAR* PrinterSection(DriverContext* ctx) {
  const WCHAR* name = PrnGetName(ctx);
  return name ? name : u"";
}

// Gives an empty string instead of null, so the result can be appended to a section name or used
// as one without a test.
const WCHAR* Language(DriverContext* ctx) {
  const WCHAR* code = IniGetLanguageCode(ctx);
  return code ? code : u"";
}

// A count read from disk: outside 0..limit it makes an empty list.
int BoundedCount(UINT raw, int limit) {
  // The cast turns a huge unsigned value negative: 0xFFFFFFFF becomes -1 and gives 0. A count
  // above the limit also gives 0 and is not cut down to the limit.
  const INT n = static_cast<INT>(raw);
  return n >= 0 && n <= limit ? n : 0;
}

// Puts a section name into the WorkArea's printer-name slot for the life of
// the guard and the printer name back afterwards, on every path.
class BorrowedSlot {
 public:
  BorrowedSlot(DriverContext* ctx, const WCHAR* section) {
    WCHAR* slot = PrnGetName(ctx);  // filled before it is borrowed
    // A name that would not fit with its terminator is refused, since a cut name would address
    // another section. slot_ then stays null and ok() reports it.
    if (slot == nullptr || section == nullptr ||
        WStrLen(section) >= static_cast<size_t>(kNameChars))
      return;
    // The old name is kept before the slot is overwritten, and slot_ is set last, so the
    // destructor restores only what was really saved.
    WStrCopy(kept_, kNameChars, slot);
    WStrCopy(slot, kNameChars, section);
    slot_ = slot;
  }
  ~BorrowedSlot() {
    if (slot_) WStrCopy(slot_, kNameChars, kept_);
  }
  bool ok() const { return slot_ != nullptr; }
  // A copy would put the printer name back at its own end of life, while the original still counts
  // on the borrowed section name.
  BorrowedSlot(const BorrowedSlot&) = delete;
  BorrowedSlot& operator=(const BorrowedSlot&) = delete;

 private:
   WCHAR* slot_ = nullptr;
  WCHAR kept_[kNameChars] = {};
};

// Loads or saves section of file through the borrowed slot.
int LoadSection(DriverContext* ctx, const WCHAR* file, const WCHAR* section, DWORD flags) {
  // Set before the early returns, so a load that never starts cannot leave the status of an
  // earlier one for LoadApplied to find.
  CtxSetFileStatus(ctx, kFileStatusUnreadable);
  if (file == nullptr) return 0;
  BorrowedSlot slot(ctx, section);
  if (!slot.ok()) return 0;
  return StoreLoadSettingsFile(ctx->printer, file, flags, ctx);
}

// Unlike LoadSection, this sets no file status itself; the return value is the caller's sign of
// failure.
int SaveSection(DriverContext* ctx, const WCHAR* file, const WCHAR* section, DWORD flags) {
  if (file == nullptr) return 0;
  BorrowedSlot slot(ctx, section);
  if (!slot.ok()) return 0;
  return StoreSaveSettingsFile(ctx->printer, file, flags, ctx);
}

// Part 0 is the bare key, 1 adds "Name" and 2 adds "Comment": n = 3 with part 1 and the preset
// format gives "PresetList3Name".
void FormatKey(WCHAR* buffer, const char16_t* format, int n, int part) {
  WFormat(buffer, kListKeyChars, format, n);
  if (part == 1)
    WStrCat(buffer, kListKeyChars, u"Name");
  else if (part == 2)
    WStrCat(buffer, kListKeyChars, u"Comment");
}

// The key's value of the printer section (a file or a name), empty when missing.
void ReadKey(DriverContext* ctx, const WCHAR* key, WCHAR* out, DWORD chars) {
  // Emptied first, so a missing INI or a null key leaves a valid empty string in out and not the
  // caller's old buffer.
  out[0] = 0;
  const WCHAR* ini = PrinterIni(ctx);
  if (ini && key) IniGetString(PrinterSection(ctx), key, u"", out, chars, ini);
}

// The key's value into the printer section of ini.
int WriteKeyIn(DriverContext* ctx, const WCHAR* ini, const WCHAR* key, const WCHAR* text) {
  return ini && key && IniWriteString(PrinterSection(ctx), key, text, ini) ? 1 : 0;
}

int WriteKey(DriverContext* ctx, const WCHAR* key, const WCHAR* text) {
  return WriteKeyIn(ctx, PrinterIni(ctx), key, text);
}

// A list's count, under key in the printer section of ini.
int CountIn(DriverContext* ctx, const WCHAR* ini, const WCHAR* key) {
  return BoundedCount(IniGetInt(PrinterSection(ctx), key, 0, ini), kListMaxEntries);
}

// Builds the same key as FormatKey does, but from a key string, for callers that hold no number:
// "QualityList2" and "Name" give "QualityList2Name".
void WithSuffix(const WCHAR* key, const WCHAR* suffix, WCHAR* out) {
  WStrCopy(out, kListKeyChars, key);
  WStrCat(out, kListKeyChars, suffix);
}

void SetText(DriverContext* ctx, WORD id, const WCHAR* text) {
  // An item that the table lacks is skipped without a sign to the caller.
  if (ItemRecord* rec = ItemFindById(ctx, id)) ItemSetString(ctx, rec, text);
}

// Works on the stored value. ItemGetShownById gives the shown form, which can differ for the same
// item, so the two must not be mixed for one value.
LONG Get(DriverContext* ctx, WORD id) { return static_cast<LONG>(ItemGetById(ctx, id)); }
void Set(DriverContext* ctx, WORD id, LONG v) { ItemSetById(ctx, id, v); }

// ---------------------------------------------------------------------------
// The preset value cache.

bool PresetRelevant(const ItemRecord* rec) {
  // An item counts when either of two two-bit fields of its state, at bits 2-3 and 6-7, is not
  // zero: 0x04 and 0x40 pass, 0x03 does not.
  return ((rec->state >> 2) & 3) != 0 || ((rec->state >> 6) & 3) != 0;
}

// The bytes an item's value takes in the settings (0 when it has none there).
unsigned ValueBytes(DriverContext* ctx, const ItemRecord* rec) {
  // An item whose value would run past the end of the settings buffer also gives 0, so the capture
  // and the apply walk both skip it.
  if (ItemValueAddress(ctx, rec) == nullptr) return 0;
  const unsigned size = ItemDescSize(rec->desc);
  return rec->offset + size <= static_cast<unsigned>(kDmSettingsBufferSize) ? size : 0;
}


// n of "PresetList<n>" with n in 0-15, else -1.
int CacheSlotOfKey(const WCHAR* key) {
  // Compares with each formatted key instead of parsing the number, so "PresetList03" or a key
  // with a suffix matches nothing. The result -1 means that the preset is not cached.
  if (key == nullptr) return -1;
  for (int n = 0; n < kPresetCacheSlots; ++n) {
    WCHAR k[kListKeyChars];
    PresetFormatKey(k, n, 0);
    if (WStrCmp(k, key) == 0) return n;
  }
  return -1;
}

// The values a preset keeps, one after another in item order: one walk of
// the items gives both the block and its size.
std::vector<BYTE> CaptureValues(DriverContext* ctx) {
  // The block holds no ids or offsets. ApplyFrom can read it back only by walking the same items
  // with the same two skip tests, so a change to the tests here must be made there too.
  std::vector<BYTE> values;
  values.reserve(kDmSettingsBufferSize);
  for (int i = 0; i < ctx->items->count; ++i) {
    const ItemRecord* rec = &ctx->items->records[i];
    if (!PresetRelevant(rec)) continue;
    const unsigned n = ValueBytes(ctx, rec);
    if (n == 0) continue;
    const BYTE* value = ItemValueAddress(ctx, rec);
    // A bit item adds its whole word here, even if a neighbour sharing that word adds it again;
    // ApplyFrom picks the single bit out.
    values.insert(values.end(), value, value + n);
  }
  return values;
}

// Whole values back for ordinary items; for a bit item only its own bit of
// the stored word, so the other bits of the shared word stay as they are.
void ApplyFrom(DriverContext* ctx, const BYTE* buffer) {
  // Position in the block, which moves on by the size of each item that was not skipped, just as
  // the capture laid them out.
  size_t at = 0;
  for (int i = 0; i < ctx->items->count; ++i) {
    const ItemRecord* rec = &ctx->items->records[i];
    if (!PresetRelevant(rec)) continue;
    const unsigned n = ValueBytes(ctx, rec);
    if (n == 0) continue;
    BYTE* value = ItemValueAddress(ctx, rec);
    const unsigned type = ItemDescType(rec->desc);
    if (ItemIsBitType(type)) {
      // For bit 10 of a two-byte value, bit / 8 selects byte 1 and the mask is 1 << 2 = 0x04. That
      // byte keeps its other seven bits and takes this one from the buffer.
      const unsigned bit = type - ItemValueType::kBitFirst;
      if (bit / 8 < n) {
        const BYTE mask = static_cast<BYTE>(1u << (bit % 8));
        value[bit / 8] =
            static_cast<BYTE>((value[bit / 8] & ~mask) | (buffer[at + bit / 8] & mask));
      }
    } else {
      std::memcpy(value, buffer + at, n);
    }
    // Bit items move on by their full size as well, because the capture stored the full word for
    // them.
    at += n;
  }
  if (ctx->work) ctx->work->changed = 1;
}

// ---------------------------------------------------------------------------
// Presets.

// Name and comment of the key into items 925 and 926, the stamp fix-up,
// the capture and the modules' revalidation: the end of a preset load.
void FinishPresetLoad(DriverContext* ctx, const WCHAR* key) {
  // One buffer serves both texts. ReadKey empties it first, so a preset without a comment clears
  // the item and does not repeat the name.
  std::vector<WCHAR> text(kEntryTextChars, 0);
  WCHAR k[kListKeyChars];
  WithSuffix(key, u"Name", k);
  ReadKey(ctx, k, text.data(), kEntryTextChars);
  SetText(ctx, ItemId::wdmPresetName, text.data());
  WithSuffix(key, u"Comment", k);
  ReadKey(ctx, k, text.data(), kEntryTextChars);
  SetText(ctx, ItemId::wdmPresetComment, text.data());
  // A preset whose stamp is gone turns the stamp off.
  const LONG stamp = ItemGetShownById(ctx, ItemId::zdmWmID);
  // The stamp number must lie in the current list: with three stamps, 0 to 2 pass. This branch
  // also needs the stamp function to be on, so a preset with it off gets its number reset to 0
  // below.
  if (Get(ctx, ItemId::zdmFuncSelectWaterMark) != 0 && stamp >= 0 &&
      stamp < ListGetStampCount(ctx)) {
    const LONG kind = Get(ctx, ItemId::zdmWmKind);
    // Stamps of other kinds keep the values that came with the preset; just kinds 1 to 3 are read
    // again from the stamp list.
    if (kind >= 1 && kind <= 3) {
      ListLoadStamp(ctx, stamp);
      ItemSetShownById(ctx, ItemId::zdmWmID, stamp);
    }
  } else {
    Set(ctx, ItemId::zdmFuncSelectWaterMark, 0);
    Set(ctx, ItemId::zdmWmID, 0);
  }
  // Captured after the stamp fix-up, so a later load from the cache brings back the corrected
  // stamp values without repeating it.
  PresetCacheValues(ctx, key, 2);
}

// The last load read its file and took its header (keys may have been
// missing).
bool LoadApplied(DriverContext* ctx) { return CtxGetFileStatus(ctx) == kFileStatusDone; }

void Revalidate(DriverContext* ctx) { ModBroadcast(ctx, kModEvCheckChapterTrays, nullptr); }

// The data folder of new user files: the machine folder, or the per-user
// folder under terminal services outside installation.
bool UserFileFolder(DriverContext* ctx, WCHAR* out) {
  const bool terminal = ctx->settings && DmGetEnvFlag(ctx->settings, EnvFlag::kTerminalServer) != 0;
  const bool install = ctx->work && (ctx->work->kind & kInstallKind) != 0;
  const DWORD n = (!terminal || install) ? DirGetMachineDataOrSystem(ctx, out, kPathChars)
                                         : DirGetUserData(ctx, out, kPathChars);
  // Both the returned length and the text are checked, so a folder call that reports success with
  // an empty path still counts as a failure.
  return n > 0 && out[0] != 0;
}

}  // namespace

int PresetGetCount(DriverContext* ctx) {
  const WCHAR* ini = PrinterIni(ctx);
  return ini ? CountIn(ctx, ini, u"Count") : 0;
}

void PresetFormatKey(WCHAR* buffer, int n, int part) {
  FormatKey(buffer, u"PresetList%d", n, part);
}

// Gives the address of the item's value itself, so writing through it changes the current
// settings. Null when the item is not in the table.
BYTE* PresetGetNameBuffer(DriverContext* ctx) {
  ItemRecord* rec = ItemFindById(ctx, ItemId::wdmPresetName);
  return rec ? ItemValueAddress(ctx, rec) : nullptr;
}

BYTE* PresetGetCommentBuffer(DriverContext* ctx) {
  ItemRecord* rec = ItemFindById(ctx, ItemId::wdmPresetComment);
  return rec ? ItemValueAddress(ctx, rec) : nullptr;
}

// The mark is looked up in the preset's own file, in the section with the printer's name. Just the
// value 1 makes it read-only; a path without a drive letter counts as writable.
int PresetIsFileWritable(DriverContext* ctx, const WCHAR* file) {
  if (!IsDriveLetter(file)) return 1;
  return static_cast<INT>(IniGetInt(PrinterSection(ctx), u"Readonly", 0, file)) == 1 ? 0 : 1;
}

// Numbers outside the cached range are reported as not writable. A number in range whose key is
// empty is writable, since an empty path passes PresetIsFileWritable.
int PresetIsWritable(DriverContext* ctx, int n) {
  if (n < 0 || n >= kPresetCacheSlots) return 0;
  WCHAR key[kListKeyChars], file[kPathChars];
  PresetFormatKey(key, n, 0);
  ReadKey(ctx, key, file, kPathChars);
  return PresetIsFileWritable(ctx, file);
}

// On success the new file exists and is empty, and it belongs to the caller, who must fill or
// delete it. On failure out is empty once both pointers have passed the first test.
int PresetMakeUserFileName(DriverContext* ctx, WCHAR* out) {
  if (ctx == nullptr || out == nullptr) return 0;
  out[0] = 0;
  WCHAR folder[kPathChars] = {};
  if (!UserFileFolder(ctx, folder)) return 0;
  // The name is taken by creating its file exclusively: a name whose file
  // exists (saved, or just picked by another process) is never reused.
  SysMutexHeld held(ctx);
  // Takes the lowest free number from user0000.zst to user9999.zst; if none is free the call
  // fails.
  for (int a = 0; a <= 9999; ++a) {
    WCHAR name[24];
    WFormat(name, 24, u"\\user%04d.zst", a);
    // The sum must leave room for the terminator. A cut path would create a file under another
    // name.
    if (WStrLen(folder) + WStrLen(name) >= static_cast<size_t>(kPathChars)) return 0;
    WCHAR path[kPathChars];
    WStrCopy(path, kPathChars, folder);
    WStrCat(path, kPathChars, name);
    HANDLE h =
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      WStrCopy(out, kPathChars, path);
      return 1;
    }
    // Another error, such as a missing folder or no access, would come back for each further
    // number, so the search ends at once.
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return 0;
  }
  return 0;
}

int PresetMakeUserFile(DriverContext* ctx, WCHAR* out) {
  if (!PresetMakeUserFileName(ctx, out)) return 0;
  // The file holds the current settings before any list names it: another
  // process that loads the listed preset meanwhile (its sheet paints the
  // preset rows) would take an empty file for a broken one and drop it
  // from the list.
  if (!StoreSaveSettingsFile(ctx->printer, out, kPreset, ctx)) {
    // The name was reserved by creating the file, so a failed save removes it again; otherwise an
    // empty file would stay behind and use up its number.
    DeleteFileW(out);
    out[0] = 0;
    return 0;
  }
  return 1;
}

// The operation picks the work: 0 nulls the slots without freeing, 1 applies a cached preset, 2
// captures the current settings and 3 frees all slots. Operation 0 must not meet slots that own
// memory, as their blocks would be lost. Returns 0 when nothing was done.
int PresetCacheValues(DriverContext* ctx, const WCHAR* key, int operation) {
  WorkArea* wa = ctx ? ctx->work : nullptr;
  if (wa == nullptr) return 0;
  // These two work on all slots and need no key, which is why callers pass null for it.
  if (operation == 0 || operation == 3) {
    for (BYTE*& b : wa->presetValues) {
      if (operation == 3) SysFree(b);
      b = nullptr;
    }
    return 1;
  }
  if (ctx->items == nullptr || ctx->settings == nullptr) return 0;
  const int n = CacheSlotOfKey(key);
  if (n < 0) return 0;
  if (operation == 2) {
    const std::vector<BYTE> values = CaptureValues(ctx);
    if (wa->presetValues[n] == nullptr) {
      // An empty capture still gets one byte, because a slot that is not null is what marks the
      // preset as cached.
      const DWORD size = static_cast<DWORD>(values.empty() ? 1 : values.size());
      wa->presetValues[n] = static_cast<BYTE*>(SysAllocZeroed(size));
      if (wa->presetValues[n] == nullptr) return 0;
    }
    std::memcpy(wa->presetValues[n], values.data(), values.size());
    return 1;
  }
  if (operation == 1) {
    // Not an error for PresetLoad: the 0 sends it on to read the preset's file.
    if (wa->presetValues[n] == nullptr) return 0;
    ApplyFrom(ctx, wa->presetValues[n]);
    return 1;
  }
  return 0;
}

// Tries the cache, then the key's file, then the first preset. Returns 0 when the first preset had
// to stand in, although settings were loaded in that case too.
int PresetLoad(DriverContext* ctx, const WCHAR* key) {
  if (ctx == nullptr || ctx->settings == nullptr || key == nullptr) return 0;
  // A hit returns without reading name or comment and without the stamp fix-up, the message or the
  // revalidation. Code that needs the texts must drop the cache first.
  if (PresetCacheValues(ctx, key, 1)) return 1;
  WCHAR file[kPathChars];
  ReadKey(ctx, key, file, kPathChars);
  WCHAR first[kListKeyChars];
  PresetFormatKey(first, 0, 0);
  // A key without a file takes the first preset's file quietly: it is not counted as replaced as
  // long as that file loads.
  if (file[0] == 0) ReadKey(ctx, first, file, kPathChars);
  // Starts from "done", so the test below sees a failure of this load and not one left by an
  // earlier file.
  CtxSetFileStatus(ctx, kFileStatusDone);
  StoreLoadSettingsFile(ctx->printer, file, kPreset | kNoWarning, ctx);
  // A preset whose file is gone or does not fit is dropped from its key,
  // and the first preset stands in for it.
  bool replaced = false;
  if (!IsDriveLetter(file) || CtxGetFileStatus(ctx) != kFileStatusDone) {
    WriteKey(ctx, key, u"");
    ReadKey(ctx, first, file, kPathChars);
    StoreLoadSettingsFile(ctx->printer, file, kPreset, ctx);
    replaced = true;
  }
  FinishPresetLoad(ctx, key);
  if (replaced) MsgShowStyled(ctx, nullptr, kMsgPresetReplaced, kIconWarning, kButtonsOk);
  Revalidate(ctx);
  return replaced ? 0 : 1;
}

// Looks in the data folder for a file that matches the preset's own and loads its section for the
// current language. Returns 1 when that section load was carried out, and 0 when there is no such
// file or the cache already served the preset.
int PresetLoadCompanion(DriverContext* ctx, int n) {
  if (ctx == nullptr || n < 0 || n >= kPresetCacheSlots) return 0;
  WCHAR key[kListKeyChars], file[kPathChars], companion[kPathChars] = {};
  PresetFormatKey(key, n, 0);
  ReadKey(ctx, key, file, kPathChars);
  if (file[0] == 0 || !PathInDataDirWithExtension(companion, file, kPathChars, kPreset, ctx) ||
      companion[0] == 0 || !FileExists(companion))
    return 0;
  // A cached preset is applied here and the companion is left unread, hence the 0.
  if (PresetCacheValues(ctx, key, 1)) return 0;
  LoadSection(ctx, companion, Language(ctx), kPreset | kNoWarning);
  FinishPresetLoad(ctx, key);
  Revalidate(ctx);
  return 1;
}

// A number outside the cached range selects no preset: name and comment are cleared, the other
// settings stay, and the call still returns 1.
int PresetApply(DriverContext* ctx, int n) {
  if (ctx == nullptr) return 0;
  if (n >= 0 && n < kPresetCacheSlots) {
    WCHAR key[kListKeyChars];
    PresetFormatKey(key, n, 0);
    return PresetLoad(ctx, key);
  }
  SetText(ctx, ItemId::wdmPresetName, u"");
  SetText(ctx, ItemId::wdmPresetComment, u"");
  return 1;
}

// The file is saved first, and the two texts go into the INI only if that worked, so the list does
// not describe values that were not stored.
int PresetStoreSlot(DriverContext* ctx, const WCHAR* key) {
  if (ctx == nullptr || key == nullptr) return 0;
  WCHAR file[kPathChars];
  ReadKey(ctx, key, file, kPathChars);
  int ok = IsDriveLetter(file) && StoreSaveSettingsFile(ctx->printer, file, kPreset, ctx);
  if (ok) {
    WCHAR text[kEntryTextChars], k[kListKeyChars];
    ItemGetString(ctx, ItemFindById(ctx, ItemId::wdmPresetName), text, kEntryTextChars);
    WithSuffix(key, u"Name", k);
    ok = WriteKey(ctx, k, text);
    ItemGetString(ctx, ItemFindById(ctx, ItemId::wdmPresetComment), text, kEntryTextChars);
    WithSuffix(key, u"Comment", k);
    // WriteKey stands before ok in the condition, so the comment is written even when the name
    // failed, while the failure still reaches the result.
    ok = WriteKey(ctx, k, text) && ok;
  }
  // Dropped even after a failed save, since the file may have been partly changed. All slots go,
  // not just this one, so the next load of each preset reads its file.
  PresetCacheValues(ctx, nullptr, 3);
  return ok ? 1 : 0;
}

int PresetSave(DriverContext* ctx, int n) {
  WCHAR key[kListKeyChars];
  PresetFormatKey(key, n, 0);
  return PresetStoreSlot(ctx, key);
}

// Leaves the Name and Comment keys of the INI alone, unlike PresetStoreSlot; the cache is dropped
// just the same.
int PresetSaveValues(DriverContext* ctx, int n) {
  if (ctx == nullptr) return 0;
  WCHAR key[kListKeyChars], file[kPathChars];
  PresetFormatKey(key, n, 0);
  ReadKey(ctx, key, file, kPathChars);
  const int ok = IsDriveLetter(file) && StoreSaveSettingsFile(ctx->printer, file, kPreset, ctx);
  PresetCacheValues(ctx, nullptr, 3);
  return ok ? 1 : 0;
}

// Makes sure that preset n has a file it may be saved to. An entry with a usable file is left
// unchanged; otherwise a new user file is made from the current settings and its path replaces the
// old one in the key.
int PresetEnsureUserFile(DriverContext* ctx, int n) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  WCHAR key[kListKeyChars];
  PresetFormatKey(key, n, 0);
  WCHAR* scratch = ctx->work->scratch;
  ReadKey(ctx, key, scratch, kPathChars);
  const size_t len = WStrLen(scratch);
  // A preset is never saved into a ".zsr" file (the client copy of a default).
  const bool clientCopy = len >= 3 && (scratch[len - 1] == u'r' || scratch[len - 1] == u'R');
  if (len != 0 && !clientCopy) return 1;
  WCHAR file[kPathChars];
  // The key is written last, so it cannot name a file that has not been filled.
  return PresetMakeUserFile(ctx, file) && WriteKey(ctx, key, file) ? 1 : 0;
}

void PresetRefreshAll(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr) return;
  // Cached values carry no name or comment: each preset is read from its file.
  PresetCacheValues(ctx, nullptr, 3);
  {
    SettingsKept kept(ctx);
    const int count = PresetGetCount(ctx);
    for (int n = 0; n < count; ++n) {
      // The Readonly mark is taken as text before the save and put back afterwards, so it survives
      // whatever the save writes. An empty text means the file had no mark, and none is added
      // then.
      WCHAR key[kListKeyChars], file[kPathChars], readOnly[16] = {};
      PresetFormatKey(key, n, 0);
      ReadKey(ctx, key, file, kPathChars);
      if (IsDriveLetter(file))
        IniGetString(PrinterSection(ctx), u"Readonly", u"", readOnly, 16, file);
      // A companion that loads also fills the preset's cache slot through FinishPresetLoad, so the
      // PresetApply below takes its values from there and not from the preset's file. Without a
      // companion the slot is empty and the file is read.
      PresetLoadCompanion(ctx, n);
      // Presets past the cached sixteen load by their key.
      const int loaded = n < kPresetCacheSlots ? PresetApply(ctx, n) : PresetLoad(ctx, key);
      // A preset whose file was dropped is not written over the first one's.
      if (loaded) PresetSave(ctx, n);
      // Read again because PresetLoad blanks the key of a dropped preset; the path is then empty
      // and no mark is written to the old file.
      ReadKey(ctx, key, file, kPathChars);
      if (readOnly[0] != 0 && IsDriveLetter(file))
        IniWriteString(PrinterSection(ctx), u"Readonly", readOnly, file);
    }
  }
}

namespace {

// Entry n of the preset list (file, name and comment) into the printer
// section of ini, the count left as it is; 1 when every key was written.
int PresetWriteEntryIn(DriverContext* ctx, const WCHAR* ini, int n, const WCHAR* file, const WCHAR* name,
                       const WCHAR* comment) {
  WCHAR key[kListKeyChars], nameKey[kListKeyChars], commentKey[kListKeyChars];
  PresetFormatKey(key, n, 0);
  PresetFormatKey(nameKey, n, 1);
  PresetFormatKey(commentKey, n, 2);
  // Stops at the first key that fails. As the count is not touched here, a half-written entry past
  // it stays out of the list.
  return WriteKeyIn(ctx, ini, key, file ? file : u"") && WriteKeyIn(ctx, ini, nameKey, name ? name : u"") &&
         WriteKeyIn(ctx, ini, commentKey, comment ? comment : u"");
}

}  // namespace

int PresetAppendToList(DriverContext* ctx, const WCHAR* file, const WCHAR* name,
                       const WCHAR* comment) {
  const WCHAR* slot = ctx != nullptr ? PrinterIni(ctx) : nullptr;
  if (slot == nullptr) return 0;
  // The printer's INI is looked up once for the count and the four writes
  // (the look-up rebuilds the context's path slot: a copy is kept).
  WCHAR ini[kPathChars];
  WStrCopy(ini, kPathChars, slot);
  int ok = 0;
  {
    // The index is read and used under the mutex: two processes that append
    // at once each get an entry of their own.
    SysMutexHeld held(ctx);
    const int n = CountIn(ctx, ini, u"Count");
    // A full list is refused and ok stays 0. The last entry that can be added has the number
    // kListMaxEntries - 1.
    if (n < kListMaxEntries) {
      WCHAR count[16];
      WFormat(count, 16, u"%d", n + 1);
      // With a count of 4 the new entry is PresetList4, and "5" is written only after its three
      // keys. A reader or a failed write in between still finds a complete list of four.
      ok = PresetWriteEntryIn(ctx, ini, n, file, name, comment) && WriteKeyIn(ctx, ini, u"Count", count);
    }
  }
  PresetCacheValues(ctx, nullptr, 3);
  return ok;
}

// Only the count goes to 0. The entry keys stay in the INI, out of reach until new entries
// overwrite them.
int PresetClearCount(DriverContext* ctx) {
  const int ok = WriteKey(ctx, u"Count", u"0");
  PresetCacheValues(ctx, nullptr, 3);
  return ok;
}

// Rebuilds a list in place: Add writes entries from number 0 over the old ones, and the destructor
// writes the new count. The INI path is copied because the context's slot changes with later
// look-ups; without an INI, ini_ stays empty and the other members do nothing.
ListRebuild::ListRebuild(DriverContext* ctx, Kind kind)
    : ctx_(ctx), kind_(kind), countKey_(kind == Kind::kPresets ? u"Count" : u"QualityCount") {
  const WCHAR* ini = ctx != nullptr ? PrinterIni(ctx) : nullptr;
  if (ini == nullptr) return;
  WStrCopy(ini_, kPathChars, ini);
  // A count the INI lacks goes in now, before the entries, where clearing
  // the list would put it.
  static const WCHAR kMissing[] = u"\x01";
  WCHAR text[16] = {};
  IniGetString(PrinterSection(ctx), countKey_, kMissing, text, 16, ini_);
  // The text \x01 comes back only if the key is absent, as no written count looks like it. A key
  // that is there but empty reads as an empty string and is left alone.
  if (text[0] == 1 && text[1] == 0) WriteKeyIn(ctx, ini_, countKey_, u"0");
  if (kind_ == Kind::kPresets) PresetCacheValues(ctx, nullptr, 3);
}

ListRebuild::~ListRebuild() {
  if (ini_[0] == 0) return;
  WCHAR count[16];
  // The old count stays in the INI until here. If nothing was added, this writes 0 and the list
  // ends up empty.
  WFormat(count, 16, u"%d", count_);
  WriteKeyIn(ctx_, ini_, countKey_, count);
  if (kind_ == Kind::kPresets) PresetCacheValues(ctx_, nullptr, 3);
}

bool ListRebuild::Add(const WCHAR* file, const WCHAR* name, const WCHAR* comment) {
  if (ini_[0] == 0) return false;
  const bool added = kind_ == Kind::kPresets
                         ? count_ < kListMaxEntries && PresetWriteEntryIn(ctx_, ini_, count_, file, name, comment)
                         : QualityWriteEntry(ctx_, ini_, count_, file, name) != 0;
  // A failed entry does not use up a number: if entry 2 fails, the next Add writes number 2 again,
  // so the list has no gaps.
  if (added) ++count_;
  return added;
}

// ---------------------------------------------------------------------------
// Quality sets.

int QualityGetCount(DriverContext* ctx) {
  const WCHAR* ini = PrinterIni(ctx);
  return ini ? CountIn(ctx, ini, u"QualityCount") : 0;
}

// Quality sets have a name but no comment, so part 2 falls back to the bare key: n = 2 gives
// "QualityList2" for parts 0 and 2.
void QualityFormatKey(WCHAR* buffer, int n, int part) {
  FormatKey(buffer, u"QualityList%d", n, part == 1 ? 1 : 0);
}

void QualityLoadName(DriverContext* ctx, const WCHAR* key) {
  if (ctx == nullptr || key == nullptr) return;
  std::vector<WCHAR> text(kEntryTextChars, 0);
  WCHAR k[kListKeyChars];
  WithSuffix(key, u"Name", k);
  ReadKey(ctx, k, text.data(), kEntryTextChars);
  SetText(ctx, ItemId::wdmUserSetName, text.data());
}

// The name is loaded even when the file fails, so the item shows the entry that was asked for and
// not the one before it.
int QualityLoad(DriverContext* ctx, const WCHAR* key) {
  if (ctx == nullptr || key == nullptr) return 0;
  WCHAR file[kPathChars];
  ReadKey(ctx, key, file, kPathChars);
  // Without a path no load runs to set the status, and QualityRefreshAll would otherwise judge
  // this set by the one before it.
  if (!IsDriveLetter(file)) CtxSetFileStatus(ctx, kFileStatusUnreadable);
  const int ok = IsDriveLetter(file) && StoreLoadSettingsFile(ctx->printer, file, kQuality, ctx);
  QualityLoadName(ctx, key);
  return ok ? 1 : 0;
}

int QualityApply(DriverContext* ctx, int n) {
  WCHAR key[kListKeyChars];
  QualityFormatKey(key, n, 0);
  return QualityLoad(ctx, key);
}

// Follows PresetStoreSlot, the file before the name. The cache is left alone, as it holds values
// of presets and none of quality sets.
int QualityStoreSlot(DriverContext* ctx, const WCHAR* key) {
  if (ctx == nullptr || key == nullptr) return 0;
  WCHAR file[kPathChars];
  ReadKey(ctx, key, file, kPathChars);
  if (!IsDriveLetter(file) || !StoreSaveSettingsFile(ctx->printer, file, kQuality, ctx)) return 0;
  WCHAR text[kEntryTextChars], k[kListKeyChars];
  ItemGetString(ctx, ItemFindById(ctx, ItemId::wdmUserSetName), text, kEntryTextChars);
  WithSuffix(key, u"Name", k);
  return WriteKey(ctx, k, text);
}

int QualitySave(DriverContext* ctx, int n) {
  WCHAR key[kListKeyChars];
  QualityFormatKey(key, n, 0);
  return QualityStoreSlot(ctx, key);
}

int QualitySaveValues(DriverContext* ctx, int n) {
  if (ctx == nullptr) return 0;
  WCHAR key[kListKeyChars], file[kPathChars];
  QualityFormatKey(key, n, 0);
  ReadKey(ctx, key, file, kPathChars);
  return IsDriveLetter(file) && StoreSaveSettingsFile(ctx->printer, file, kQuality, ctx) ? 1 : 0;
}

namespace {

// The base file of quality set n: the data folder with the file's name and
// the extension "zsq".
bool QualityBaseFile(DriverContext* ctx, int n, WCHAR* out) {
  WCHAR key[kListKeyChars], file[kPathChars], client[kPathChars] = {};
  QualityFormatKey(key, n, 0);
  ReadKey(ctx, key, file, kPathChars);
  // The steps depend on each other: the set's file name gives the client path, and that path gives
  // the "zsq" one. The first step that fails ends the chain, and out is then not to be used.
  return file[0] != 0 && PathClientSettingsFile(client, file, kPathChars, ctx) && client[0] != 0 &&
         PathWithZsqExtension(out, client) && IsDriveLetter(out);
}

}  // namespace

// Values come from the base file, but the name comes from the printer's INI. QualityLoadBaseName
// is the one that takes the name from the base file.
int QualityLoadBase(DriverContext* ctx, int n) {
  if (ctx == nullptr) return 0;
  WCHAR base[kPathChars] = {};
  if (!QualityBaseFile(ctx, n, base)) return 0;
  const int ok = StoreLoadSettingsFile(ctx->printer, base, kLanguageCopy | kQuality, ctx);
  WCHAR key[kListKeyChars];
  QualityFormatKey(key, n, 0);
  QualityLoadName(ctx, key);
  return ok;
}

void QualityLoadBaseName(DriverContext* ctx, int n) {
  if (ctx == nullptr) return;
  WCHAR base[kPathChars] = {};
  if (!QualityBaseFile(ctx, n, base)) return;
  std::vector<WCHAR> text(kEntryTextChars, 0);
  // A base file without this key sets the name to an empty string; the previous name does not
  // stay.
  IniGetString(Language(ctx), u"qualityname", u"", text.data(), kEntryTextChars, base);
  SetText(ctx, ItemId::wdmUserSetName, text.data());
}

void QualityRefreshAll(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr) return;
  {
    SettingsKept kept(ctx);
    const int count = QualityGetCount(ctx);
    for (int n = 0; n < count; ++n) {
      // The base goes in before the set's own file, so the set's values win wherever both files
      // give one.
      QualityLoadBase(ctx, n);
      // A set whose file cannot be read or does not fit is not written over
      // with other values; one that lacks keys (an older format) is.
      QualityApply(ctx, n);
      if (LoadApplied(ctx)) QualitySave(ctx, n);
    }
  }
}

// ---------------------------------------------------------------------------
// Stamps.

void ListFormatStampSection(WCHAR* buffer, int n, const WCHAR* language) {
  // n = 3 with the language code "EN" gives "Stamp3EN", so each language has its own stamps. A
  // null or empty language gives "Stamp3".
  WFormat(buffer, kListKeyChars, u"Stamp%d", n);
  WStrCat(buffer, kListKeyChars, language ? language : u"");
}

// The highest count is kScratchStamp itself. List stamps then run from 0 to kScratchStamp - 1, and
// the scratch number stays outside the list.
int ListGetStampCountOf(const WCHAR* file, const WCHAR* section) {
  if (!IsDriveLetter(file) || section == nullptr) return 0;
  return BoundedCount(IniGetInt(section, u"StampCount", 0, file), kScratchStamp);
}

int ListGetStampCount(DriverContext* ctx) {
  return ctx ? ListGetStampCountOf(PrinterIni(ctx), Language(ctx)) : 0;
}

int ListSetStampCount(DriverContext* ctx, int n) {
  const WCHAR* ini = PrinterIni(ctx);
  // A count out of range is refused and not cut to fit, because BoundedCount would read it back as
  // an empty list.
  if (ini == nullptr || n < 0 || n > kScratchStamp) return 0;
  WCHAR text[16];
  WFormat(text, 16, u"%d", n);
  return IniWriteString(Language(ctx), u"StampCount", text, ini) ? 1 : 0;
}

int ListLoadStampFrom(const WCHAR* file, int n, DriverContext* ctx) {
  // The limit is inclusive, unlike that of a list index, so the scratch stamp can be loaded as
  // well. The stamp count is not checked, which ListDeleteStamp relies on.
  if (ctx == nullptr || n < 0 || n > kScratchStamp || !IsDriveLetter(file)) return 0;
  WCHAR section[kListKeyChars];
  ListFormatStampSection(section, n, Language(ctx));
  const int ok = LoadSection(ctx, file, section, kStamp);
  return ok;
}

int ListLoadStamp(DriverContext* ctx, int n) {
  if (ctx == nullptr || n < 0 || n > kScratchStamp) return 0;
  const int ok = ListLoadStampFrom(PrinterIni(ctx), n, ctx);
  // Set after the load and even if it failed, so the item names the stamp asked for whatever the
  // section held.
  ItemSetShownById(ctx, ItemId::zdmWmID, n);
  return ok;
}

int ListSaveStamp(DriverContext* ctx, int n) {
  const WCHAR* ini = PrinterIni(ctx);
  if (ini == nullptr || n < 0 || n > kScratchStamp) return 0;
  int ok = 0;
  {
    // The count is raised and the section written under the mutex, so a
    // stamp added by another process at once is not counted away.
    SysMutexHeld held(ctx);
    // The scratch stamp is saved without being counted. For the others the count rises just far
    // enough to include n: saving stamp 2 in a list of two makes it three, and saving stamp 0
    // leaves it alone.
    if (n != kScratchStamp && n >= ListGetStampCount(ctx)) ListSetStampCount(ctx, n + 1);
    ItemSetShownById(ctx, ItemId::zdmWmID, n);
    WCHAR section[kListKeyChars];
    ListFormatStampSection(section, n, Language(ctx));
    ok = SaveSection(ctx, ini, section, kStamp);
  }
  // FinishPresetLoad captures a preset together with the values of its stamp, so a changed stamp
  // can make cached presets out of date.
  PresetCacheValues(ctx, nullptr, 3);
  return ok;
}

// Places the lock copy beside its stamp: "Stamp3EN" becomes "Stamp3ENLock".
void ListFormatStampLockSection(WCHAR* buffer, int n, const WCHAR* language) {
  ListFormatStampSection(buffer, n, language);
  WStrCat(buffer, kListKeyChars, u"Lock");
}

int ListLoadStampLock(DriverContext* ctx, int n) {
  const WCHAR* ini = ctx ? PrinterIni(ctx) : nullptr;
  if (ini == nullptr || n < 0 || n > kScratchStamp) return 0;
  WCHAR section[kListKeyChars];
  ListFormatStampLockSection(section, n, Language(ctx));
  const int ok = LoadSection(ctx, ini, section, kStamp);
  ItemSetShownById(ctx, ItemId::zdmWmID, n);
  return ok;
}

// Writes the current settings as the lock copy. Neither the stamp count nor the preset cache is
// touched, since the copy is no entry of the list.
int ListSaveStampLock(DriverContext* ctx, int n) {
  const WCHAR* ini = ctx ? PrinterIni(ctx) : nullptr;
  if (ini == nullptr || n < 0 || n > kScratchStamp) return 0;
  WCHAR section[kListKeyChars];
  ListFormatStampLockSection(section, n, Language(ctx));
  return SaveSection(ctx, ini, section, kStamp);
}

int ListDeleteStampLock(DriverContext* ctx, int n) {
  const WCHAR* ini = ctx ? PrinterIni(ctx) : nullptr;
  if (ini == nullptr || n < 0 || n > kScratchStamp) return 0;
  WCHAR section[kListKeyChars];
  ListFormatStampLockSection(section, n, Language(ctx));
  // A null key removes the whole section, as with the Windows profile functions.
  return IniWriteString(section, nullptr, nullptr, ini) ? 1 : 0;
}

void ListSaveStampLocks(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr || PrinterIni(ctx) == nullptr) return;
  SettingsKept kept(ctx);
  const int count = ListGetStampCount(ctx);
  for (int n = 0; n < count; ++n) {
    // The copy goes through the current settings: the stamp is loaded into them and then saved
    // under its lock section.
    ListLoadStamp(ctx, n);
    ListSaveStampLock(ctx, n);
  }
}

int ListAppendStamp(DriverContext* ctx) {
  if (ctx == nullptr || PrinterIni(ctx) == nullptr) return -1;
  // Held from reading the count until the stamp is written, so two processes cannot take the same
  // number. ListSaveStamp takes the mutex again inside, so holds by one thread must be able to
  // nest.
  SysMutexHeld held(ctx);
  const int n = ListGetStampCount(ctx);
  if (n >= kScratchStamp) return -1;
  return ListSaveStamp(ctx, n) ? n : -1;
}

// Moves the stamps behind n down by one and shortens the list. With four stamps and n = 1, stamp 2
// is saved as 1 and stamp 3 as 2, then the count becomes 3. The old last section stays in the INI,
// past the count.
int ListDeleteStamp(DriverContext* ctx, int n) {
  const WCHAR* ini = PrinterIni(ctx);
  if (ini == nullptr || ctx->settings == nullptr) return 0;
  SysMutexHeld held(ctx);
  const int count = ListGetStampCount(ctx);
  // Only a stamp of the list is deleted: any other n would drop the last one.
  if (n < 0 || n >= count) return 0;
  {
    SettingsKept kept(ctx);
    // From 0, the saves below raise the count again as they go. Loading still works meanwhile,
    // because ListLoadStamp does not look at the count.
    ListSetStampCount(ctx, 0);
    for (int i = n + 1; i < count; ++i) {
      ListLoadStamp(ctx, i);
      ListSaveStamp(ctx, i - 1);
    }
  }
  // Written even if no stamp had to move: deleting the last one skips the loop and would otherwise
  // leave the count at 0.
  const int ok = ListSetStampCount(ctx, count - 1);
  PresetCacheValues(ctx, nullptr, 3);
  return ok;
}

void ListReloadCurrentStamp(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr) return;
  if (Get(ctx, ItemId::zdmFuncSelectWaterMark) == 0) return;
  // The list of valid kinds holds stored values (0-3, 128); a shown value
  // is a value id and would never be found in it.
  if (!ItemIsValidValue(ItemId::zdmWmKind, Get(ctx, ItemId::zdmWmKind))) return;
  ListLoadStamp(ctx, Get(ctx, ItemId::zdmWmID));
}

void ListRefreshStamps(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr) return;
  {
    SettingsKept kept(ctx);
    const int count = ListGetStampCount(ctx);
    for (int n = 0; n < count; ++n) {
      ListLoadStamp(ctx, n);
      // A stamp that could not be read is not saved, as the settings would still hold values from
      // elsewhere, such as the stamp before it.
      if (LoadApplied(ctx)) ListSaveStamp(ctx, n);
    }
  }
}

int ListGetDriverStampCount(DriverContext* ctx) {
  return ctx ? ListGetStampCountOf(DriverIni(ctx), Language(ctx)) : 0;
}

// Reads from the driver's INI and, unlike ListLoadStamp, does not set the stamp number item
// afterwards.
int ListLoadDriverStamp(DriverContext* ctx, int n) {
  return ListLoadStampFrom(DriverIni(ctx), n, ctx);
}

// ---------------------------------------------------------------------------
// Free sizes.

namespace {

// Guards the index into WorkArea::freeSizes and the pointers that the free-size functions go on to
// use.
bool FreeSizeSlotOk(DriverContext* ctx, int n) {
  return ctx != nullptr && ctx->work != nullptr && ctx->settings != nullptr && n >= 0 &&
         n < kFreeSizeSlots;
}

// Empties the five items from first on (the name and four numbers).
void EmptyFreeSizeItems(DriverContext* ctx, WORD first, int count) {
  // The ids must follow one another with the name first. count includes the name, so 5 clears all
  // four numbers and 3 clears just width and length.
  SetText(ctx, first, u"");
  for (int i = 1; i < count; ++i) Set(ctx, static_cast<WORD>(first + i), 0);
}

// The four row items of slot n take width, length, tray and orientation.
void SetRowItems(DriverContext* ctx, int n, LONG width, LONG length, LONG tray, LONG orient) {
  // Each slot has four ids in a row: slot 2 starts 8 after wdmFreeSize1Width. Adding an item to
  // the row would change this step for all slots.
  const WORD first = static_cast<WORD>(ItemId::wdmFreeSize1Width + 4 * n);
  Set(ctx, first, width);
  Set(ctx, static_cast<WORD>(first + 1), length);
  Set(ctx, static_cast<WORD>(first + 2), tray);
  Set(ctx, static_cast<WORD>(first + 3), orient);
}

void UpdateRowFromItems(DriverContext* ctx, int n) {
  SetRowItems(ctx, n, Get(ctx, ItemId::wdmFreeSizeWidth), Get(ctx, ItemId::wdmFreeSizeLength),
              Get(ctx, ItemId::wdmFreeSizeTray), Get(ctx, ItemId::wdmFreeSizeOrient));
}

// first picks the group, the free-size items or the source ones; both must run name, width,
// length, tray, orientation. Width and length are taken as shown values, tray and orientation as
// stored ones.
void CaptureFrom(DriverContext* ctx, int n, WORD first) {
  FreeSizeRecord& r = ctx->work->freeSizes[n];
  WCHAR name[64] = {};
  ItemGetString(ctx, ItemFindById(ctx, first), name, 64);
  ResWideToAnsi(r.name, name, static_cast<int>(sizeof r.name));
  r.width = ItemGetShownById(ctx, static_cast<WORD>(first + 1));
  r.length = ItemGetShownById(ctx, static_cast<WORD>(first + 2));
  r.tray = static_cast<WORD>(Get(ctx, static_cast<WORD>(first + 3)));
  r.orient = static_cast<WORD>(Get(ctx, static_cast<WORD>(first + 4)));
  WCHAR display[64] = {};
  // The default names are string resources in slot order, so slot 0 uses 109 and slot 3 uses 112.
  ResLoadString(ctx, kFreeSizeNameFirst + static_cast<UINT>(n), display, 64, 0);
  ResWideToAnsi(r.defaultName, display, static_cast<int>(sizeof r.defaultName));
  ResWideToAnsi(r.displayName, display, static_cast<int>(sizeof r.displayName));
}

void SelectInto(DriverContext* ctx, int n, WORD first) {
  const FreeSizeRecord& r = ctx->work->freeSizes[n];
  // One byte longer than the record's field and zeroed, so the name ends properly even if it fills
  // the field to its last byte.
  char name[sizeof r.name + 1] = {};
  std::memcpy(name, r.name, sizeof r.name);
  WCHAR wide[sizeof r.name + 1] = {};
  ResAnsiToWide(wide, name, static_cast<int>(sizeof r.name + 1));
  SetText(ctx, first, wide);
  // Uses the same split into shown and stored values as CaptureFrom, so a captured size comes back
  // unchanged.
  ItemSetShownById(ctx, static_cast<WORD>(first + 1), r.width);
  ItemSetShownById(ctx, static_cast<WORD>(first + 2), r.length);
  Set(ctx, static_cast<WORD>(first + 3), r.tray);
  Set(ctx, static_cast<WORD>(first + 4), r.orient);
}

}  // namespace

int ListGetFreeSizeSlots() { return kFreeSizeSlots; }

void ListFormatFreeSizeSection(WCHAR* buffer, int n, const WCHAR* language) {
  WFormat(buffer, kListKeyChars, u"FreeSize%d", n);
  WStrCat(buffer, kListKeyChars, language ? language : u"");
}

int ListLoadFreeSize(DriverContext* ctx, int n) {
  if (!FreeSizeSlotOk(ctx, n)) return 0;
  // Cleared first, so keys that the section lacks, or a load that fails, leave an empty size and
  // not the values of the slot read before.
  EmptyFreeSizeItems(ctx, ItemId::wdmFreeSizeName, 5);
  WCHAR section[kListKeyChars];
  ListFormatFreeSizeSection(section, n, Language(ctx));
  const int ok = LoadSection(ctx, PrinterIni(ctx), section, kFreeSize);
  // Runs after a failed load too, so the row then shows the emptied size.
  UpdateRowFromItems(ctx, n);
  return ok;
}

// Reads slot n from a file of the caller's choice and leaves the row items alone, as the values
// are not yet those of the printer's list.
int ListLoadFreeSizeFrom(const WCHAR* file, int n, DriverContext* ctx) {
  if (!FreeSizeSlotOk(ctx, n) || !IsDriveLetter(file)) return 0;
  EmptyFreeSizeItems(ctx, ItemId::wdmFreeSizeName, 5);
  WCHAR section[kListKeyChars];
  ListFormatFreeSizeSection(section, n, Language(ctx));
  return LoadSection(ctx, file, section, kFreeSize);
}

// Reads the same section as ListLoadFreeSize but fills the source items. The rows are not updated,
// since they mirror the other group.
int ListLoadSourceFreeSize(DriverContext* ctx, int n) {
  if (!FreeSizeSlotOk(ctx, n)) return 0;
  EmptyFreeSizeItems(ctx, ItemId::wdmSrcFreeSizeName, 5);
  WCHAR section[kListKeyChars];
  ListFormatFreeSizeSection(section, n, Language(ctx));
  return LoadSection(ctx, PrinterIni(ctx), section, kSourceFreeSize);
}

int ListSaveFreeSize(DriverContext* ctx, int n) {
  if (!FreeSizeSlotOk(ctx, n)) return 0;
  WCHAR section[kListKeyChars];
  ListFormatFreeSizeSection(section, n, Language(ctx));
  const int ok = SaveSection(ctx, PrinterIni(ctx), section, kFreeSize);
  UpdateRowFromItems(ctx, n);
  return ok;
}

void ListCaptureFreeSize(DriverContext* ctx, int n) {
  if (FreeSizeSlotOk(ctx, n)) CaptureFrom(ctx, n, ItemId::wdmFreeSizeName);
}

void ListCaptureSourceFreeSize(DriverContext* ctx, int n) {
  if (FreeSizeSlotOk(ctx, n)) CaptureFrom(ctx, n, ItemId::wdmSrcFreeSizeName);
}

void ListSelectFreeSize(DriverContext* ctx, int n) {
  if (FreeSizeSlotOk(ctx, n)) SelectInto(ctx, n, ItemId::wdmFreeSizeName);
}

void ListSelectSourceFreeSize(DriverContext* ctx, int n) {
  if (FreeSizeSlotOk(ctx, n)) SelectInto(ctx, n, ItemId::wdmSrcFreeSizeName);
}

// Fills the row from the WorkArea record, not from the current free-size items, so it works
// without selecting the slot first.
void ListSyncFreeSizeItems(DriverContext* ctx, int n) {
  if (!FreeSizeSlotOk(ctx, n)) return;
  const FreeSizeRecord& r = ctx->work->freeSizes[n];
  SetRowItems(ctx, n, r.width, r.length, r.tray, r.orient);
}

void ListLoadFreeSizes(DriverContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->settings == nullptr) return;
  // The list is loaded once for as long as this flag is set; later calls return with the records
  // as they are.
  if (CtxGetRefreshFlags(ctx) & kRefreshFreeSizesLoaded) return;
  {
    // The ten sizes are read under one hold of the driver mutex, as one
    // version of the list, not one wait and release for each, and from
    // one read of the file.
    SysMutexHeld held(ctx);
    SettingsFileReadScope once;
    SettingsKept kept(ctx);
    for (int n = 0; n < kFreeSizeSlots; ++n) {
      // Each size passes through the same five items, so it has to be captured into its record
      // before the next load overwrites them.
      ListLoadFreeSize(ctx, n);
      ListCaptureFreeSize(ctx, n);
    }
  }
  // Done after the block has ended: row items set inside it would be lost when the guard puts the
  // kept settings back.
  for (int n = 0; n < kFreeSizeSlots; ++n) ListSyncFreeSizeItems(ctx, n);
  CtxSetRefreshFlags(ctx, kRefreshFreeSizesLoaded);
}

void ListSaveFreeSizes(DriverContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->settings == nullptr) return;
  {
    SettingsKept kept(ctx);
    for (int n = 0; n < kFreeSizeSlots; ++n) {
      // The reverse of loading: the record goes into the shared items, and the save takes them
      // from there.
      ListSelectFreeSize(ctx, n);
      ListSaveFreeSize(ctx, n);
    }
  }
}

// Fills just the records in the WorkArea. Items and files stay unchanged until a sync, select or
// save passes the values on.
void ListLoadDefaultFreeSizes(DriverContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return;
  const WCHAR* ini = DriverIni(ctx);
  struct Key {
    WORD id;
    const WCHAR* fallback;
    INT def;
  };
  // Order matters: the values are read into values[0] to values[3] by this table and then assigned
  // by position to width, length, tray and orientation.
  static const Key kKeys[] = {{ItemId::wdmFreeSizeWidth, u"wdmFreeSizeWidth", 9921},
                              {ItemId::wdmFreeSizeLength, u"wdmFreeSizeLength", 14031},
                              {ItemId::wdmFreeSizeTray, u"wdmFreeSizeTray", 4},
                              {ItemId::wdmFreeSizeOrient, u"wdmFreeSizeOrient", 1}};
  for (int n = 0; n < kFreeSizeSlots; ++n) {
    FreeSizeRecord& r = ctx->work->freeSizes[n];
    WCHAR text[64] = {};
    ResLoadString(ctx, kFreeSizeNameFirst + static_cast<UINT>(n), text, 64, 0);
    ResWideToAnsi(r.defaultName, text, static_cast<int>(sizeof r.defaultName));
    ResWideToAnsi(r.name, text, static_cast<int>(sizeof r.name));
    WCHAR display[64] = {};
    ResLoadString(ctx, kFreeSizeNameFirst + static_cast<UINT>(n), display, 64, 1);
    // Where the second form of the string is empty, the display name falls back to the default
    // name.
    ResWideToAnsi(r.displayName, display[0] ? display : text,
                  static_cast<int>(sizeof r.displayName));
    WCHAR section[kListKeyChars];
    ListFormatFreeSizeSection(section, n, Language(ctx));
    LONG values[4];
    for (int k = 0; k < 4; ++k) {
      const WCHAR* name = ItemGetName(ctx, kKeys[k].id);
      // The driver's INI can override each number on its own. A missing key, or no driver INI at
      // all, gives the table's default.
      values[k] = ini ? static_cast<INT>(
                            IniGetInt(section, name ? name : kKeys[k].fallback, kKeys[k].def, ini))
                      : kKeys[k].def;
    }
    r.width = values[0];
    r.length = values[1];
    r.tray = static_cast<WORD>(values[2]);
    r.orient = static_cast<WORD>(values[3]);
  }
}

void ListRefreshFreeSizes(DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr) return;
  {
    SettingsKept kept(ctx);
    for (int n = 0; n < kFreeSizeSlots; ++n) {
      ListLoadFreeSize(ctx, n);
      ListSaveFreeSize(ctx, n);
    }
  }
}

// All or nothing: a count other than exactly kFreeSizeSlots gives 0, so a driver INI with a
// shorter or longer list is treated as having none.
int ListGetDriverFreeSizeCount(DriverContext* ctx) {
  const WCHAR* ini = ctx ? DriverIni(ctx) : nullptr;
  if (ini == nullptr) return 0;
  return static_cast<INT>(IniGetInt(Language(ctx), u"FreeSizeCount", 0, ini)) == kFreeSizeSlots
             ? kFreeSizeSlots
             : 0;
}

int ListSetFreeSizeCount(DriverContext* ctx, int n) {
  const WCHAR* ini = ctx ? PrinterIni(ctx) : nullptr;
  if (ini == nullptr) return 0;
  WCHAR text[16];
  WFormat(text, 16, u"%d", n);
  return IniWriteString(Language(ctx), u"FreeSizeCount", text, ini) ? 1 : 0;
}

int ListLoadDriverFreeSize(DriverContext* ctx, int n) {
  if (!FreeSizeSlotOk(ctx, n)) return 0;
  // Clears the name, width and length but not tray and orientation, which keep their current
  // values where the driver's section gives none.
  EmptyFreeSizeItems(ctx, ItemId::wdmFreeSizeName, 3);
  WCHAR section[kListKeyChars];
  ListFormatFreeSizeSection(section, n, Language(ctx));
  return LoadSection(ctx, DriverIni(ctx), section, kFreeSize);
}

// ---------------------------------------------------------------------------

void ListRefreshAll(HANDLE printer, DriverContext* ctx) {
  if (ctx == nullptr || ctx->settings == nullptr) return;
  // Skipped for a printer connection; the four list refreshes after it run in both cases.
  if (!SysIsConnection(ctx)) StoreSaveDeviceItems(printer, ctx);
  PresetRefreshAll(ctx);
  QualityRefreshAll(ctx);
  ListRefreshStamps(ctx);
  ListRefreshFreeSizes(ctx);
}
