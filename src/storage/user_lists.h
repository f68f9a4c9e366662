// User lists of a printer: presets (named settings files), quality sets
// (settings files of the quality-relevant items), stamps (text watermarks)
// and the ten free paper sizes. Their index entries live in the printer's
// INI (the printer section for presets and quality sets, the language
// section for the stamp and free-size counts), their contents in settings
// files or in sections "Stamp<n><lang>" and "FreeSize<n><lang>" of the INI.
//
// An operation on a list section borrows the WorkArea's printer-name slot
// for the section name and always puts the printer name back. Whatever a
// list file or section holds, a load either applies it or changes nothing;
// counts read from disk outside their range make an empty list. New list
// entries and new user file names are picked under the DriverMutex, and a
// new user file is created exclusively, so two processes that add at once
// each get their own entry.
#pragma once

#include "plat/load.h"
#include "settings/context.h"
#include "win/types.h"

// Characters of a list key ("PresetList<n>Comment" and the like).
inline constexpr int kListKeyChars = 48;
// Entries a list may hold; a count read beyond it makes the list empty.
inline constexpr int kListMaxEntries = 10000;
// Stamp slot 256 is a scratch stamp that never counts.
inline constexpr int kScratchStamp = 256;

// ---------------------------------------------------------------------------
// Presets.

// "Count" of the printer section; 0 when missing or out of range.
int PresetGetCount(DriverContext* ctx);
// "PresetList<n>", with "Name" appended for part 1 and "Comment" for part 2
// (buffer of kListKeyChars).
void PresetFormatKey(WCHAR* buffer, int n, int part);
// The value addresses of items 925 (name) and 926 (comment).
BYTE* PresetGetNameBuffer(DriverContext* ctx);
BYTE* PresetGetCommentBuffer(DriverContext* ctx);
// 1 unless the file's "Readonly" in the printer section is 1.
int PresetIsFileWritable(DriverContext* ctx, const WCHAR* file);
// n in 0-15 and its file writable.
int PresetIsWritable(DriverContext* ctx, int n);
// A new file "user<nnnn>.zst" of the data folder into out (kPathChars),
// created empty and exclusively under the DriverMutex so that no other
// process can pick the same name. 1, or 0 (out empty) when no name is free
// or the folder cannot be had.
int PresetMakeUserFileName(DriverContext* ctx, WCHAR* out);
// PresetMakeUserFileName, and the current settings saved into the new file
// before anything lists it. 1, or 0 (out empty, no file left) on failure.
int PresetMakeUserFile(DriverContext* ctx, WCHAR* out);
// Loads the preset of key ("PresetList<n>"): from the value cache when it
// holds the preset, else from its file. A missing or rejected file empties
// the key and preset 0 is loaded in its place (with warning 10023). 1 when
// the key's own preset was applied, 0 when preset 0 stood in.
int PresetLoad(DriverContext* ctx, const WCHAR* key);
// The companion ".zsd" of preset n's file in the machine data folder (its
// language section); 1 when loaded.
int PresetLoadCompanion(DriverContext* ctx, int n);
// PresetLoad of preset n (0-15); any other n empties items 925 and 926.
int PresetApply(DriverContext* ctx, int n);
// The settings into preset n's file and the name and comment into its keys.
int PresetSave(DriverContext* ctx, int n);
int PresetStoreSlot(DriverContext* ctx, const WCHAR* key);
// The settings into the file alone.
int PresetSaveValues(DriverContext* ctx, int n);
// Gives preset n a user file of its own when it has none or its file is a
// ".zsr" file. 1 when the key names a file afterwards.
int PresetEnsureUserFile(DriverContext* ctx, int n);
// The 16 preset value buffers: 0 forget, 1 apply key's buffer (1 when it
// held values), 2 capture the current values for key, 3 free all.
int PresetCacheValues(DriverContext* ctx, const WCHAR* key, int operation);
// Rewrites every preset file in the current format (settings unchanged).
void PresetRefreshAll(DriverContext* ctx);

// The list calls of the presets module: append an entry at index "Count"
// (picked and written under the DriverMutex), and empty the list.
int PresetAppendToList(DriverContext* ctx, const WCHAR* file, const WCHAR* name,
                       const WCHAR* comment);
int PresetClearCount(DriverContext* ctx);

// The preset or quality-set list of the printer's INI rebuilt from its
// first entry, as an install rebuilds it. The entries go in at 0, 1, ...
// and the count once, when the rebuild ends, instead of the list being
// cleared first and its count read and raised for every entry: a rebuild
// that leaves the list as it was changes nothing in the INI, which is then
// not rewritten. A count the INI lacks is written as 0 at once, so that it
// stands before the entries as a cleared list's count does. The rebuild's
// writes are one profile batch, so one cut short leaves the list as it
// was. Made and ended under the DriverMutex, which keeps another process
// from adding to the list meanwhile.
class ListRebuild {
 public:
  enum class Kind { kPresets, kQualitySets };
  ListRebuild(DriverContext* ctx, Kind kind);
  ~ListRebuild();
  ListRebuild(const ListRebuild&) = delete;
  ListRebuild& operator=(const ListRebuild&) = delete;

  // Adds the next entry (a quality set has no comment); false, and the
  // entry not counted, when it could not be written.
  bool Add(const WCHAR* file, const WCHAR* name, const WCHAR* comment);

 private:
  const PlatIniBatchScope batch_;
  DriverContext* ctx_;
  Kind kind_;
  const WCHAR* countKey_;
  WCHAR ini_[kPathChars] = {};
  int count_ = 0;
};

// ---------------------------------------------------------------------------
// Quality sets.

int QualityGetCount(DriverContext* ctx);
// "QualityList<n>", with "Name" appended for part 1.
void QualityFormatKey(WCHAR* buffer, int n, int part);
int QualityLoad(DriverContext* ctx, const WCHAR* key);
void QualityLoadName(DriverContext* ctx, const WCHAR* key);
int QualityApply(DriverContext* ctx, int n);
int QualityStoreSlot(DriverContext* ctx, const WCHAR* key);
int QualitySave(DriverContext* ctx, int n);
int QualitySaveValues(DriverContext* ctx, int n);
// The base file ".zsq" of set n (data folder + the file's name).
int QualityLoadBase(DriverContext* ctx, int n);
void QualityLoadBaseName(DriverContext* ctx, int n);
void QualityRefreshAll(DriverContext* ctx);

// ---------------------------------------------------------------------------
// Stamps.

// "StampCount" of the language section; 0 when missing or out of range.
int ListGetStampCount(DriverContext* ctx);
int ListSetStampCount(DriverContext* ctx, int n);
// "Stamp<n><lang>" (buffer of kListKeyChars).
void ListFormatStampSection(WCHAR* buffer, int n, const WCHAR* language);
int ListLoadStamp(DriverContext* ctx, int n);
int ListSaveStamp(DriverContext* ctx, int n);
// Saves the current stamp as a new last stamp, its index picked under the
// DriverMutex; the index, or -1.
int ListAppendStamp(DriverContext* ctx);
// Removes stamp n (below the count) and moves the later ones down.
int ListDeleteStamp(DriverContext* ctx, int n);
void ListReloadCurrentStamp(DriverContext* ctx);
void ListRefreshStamps(DriverContext* ctx);
// The settings lock's copy of stamp n: section "Stamp<n><lang>Lock" of the
// printer's INI. Load: its stamp items, then zdmWmID := n; save: the
// current stamp items into it; delete: the whole section. 1 or 0.
void ListFormatStampLockSection(WCHAR* buffer, int n, const WCHAR* language);
int ListLoadStampLock(DriverContext* ctx, int n);
int ListSaveStampLock(DriverContext* ctx, int n);
int ListDeleteStampLock(DriverContext* ctx, int n);
// Every stamp of the list loaded, selected and saved as its locked copy;
// the settings are left byte for byte as they were.
void ListSaveStampLocks(DriverContext* ctx);
int ListGetDriverStampCount(DriverContext* ctx);
int ListLoadDriverStamp(DriverContext* ctx, int n);
int ListGetStampCountOf(const WCHAR* file, const WCHAR* section);
int ListLoadStampFrom(const WCHAR* file, int n, DriverContext* ctx);

// ---------------------------------------------------------------------------
// Free sizes (n = 0-9).

int ListGetFreeSizeSlots();
// "FreeSize<n><lang>" (buffer of kListKeyChars).
void ListFormatFreeSizeSection(WCHAR* buffer, int n, const WCHAR* language);
int ListLoadFreeSize(DriverContext* ctx, int n);
int ListLoadSourceFreeSize(DriverContext* ctx, int n);
// Free size n of another INI file (its section "FreeSize<n><lang>") into
// the current free-size items, emptied first; 1 when loaded.
int ListLoadFreeSizeFrom(const WCHAR* file, int n, DriverContext* ctx);
int ListSaveFreeSize(DriverContext* ctx, int n);
void ListLoadFreeSizes(DriverContext* ctx);
void ListSaveFreeSizes(DriverContext* ctx);
void ListLoadDefaultFreeSizes(DriverContext* ctx);
void ListRefreshFreeSizes(DriverContext* ctx);
void ListSelectFreeSize(DriverContext* ctx, int n);
void ListSelectSourceFreeSize(DriverContext* ctx, int n);
void ListCaptureFreeSize(DriverContext* ctx, int n);
void ListCaptureSourceFreeSize(DriverContext* ctx, int n);
void ListSyncFreeSizeItems(DriverContext* ctx, int n);
// "FreeSizeCount" of the driver INI's language section when it is 10, else 0.
int ListGetDriverFreeSizeCount(DriverContext* ctx);
int ListSetFreeSizeCount(DriverContext* ctx, int n);
int ListLoadDriverFreeSize(DriverContext* ctx, int n);
// RefreshFlags bit: the free sizes of the context are loaded.
inline constexpr DWORD kRefreshFreeSizesLoaded = 0x4000000;

// ---------------------------------------------------------------------------
// Every list rewritten in the current format (after an upgrade and at
// first use); the context's settings are the same afterwards.
void ListRefreshAll(HANDLE printer, DriverContext* ctx);
