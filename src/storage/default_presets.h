// Default presets and quality sets: the lists of default settings files
// that the driver or an administrator ships ("Deficonfiles<n>" and
// "Defqualityfiles<n>" in a language section of a list file) installed into
// a printer's preset and quality lists, with a client copy of each listed
// file in the data folder; the one refresh of the preset list against the
// defaults after an upgrade; and a settings file's device items, free sizes
// and stamps applied to a printer.
#pragma once

#include "settings/context.h"
#include "win/types.h"

// Install flags of PresetInstallDefaults and QualityInstallDefaults.
namespace DefaultInstallFlag {
inline constexpr DWORD kAddToList = 0x1;          // add entries (the list cleared first, see .cpp)
inline constexpr DWORD kCopyFiles = 0x2;          // refresh the listed file and its client copy
inline constexpr DWORD kRebuildAfterAdd = 0x10;   // rebuild the client copy after adding
inline constexpr DWORD kDeleteClientCopy = 0x20;  // delete the client copy
inline constexpr DWORD kChecked = 0x40;           // only files the default-file checks pass
inline constexpr DWORD kKeepList = 0x80;          // keep the list, add only new files
inline constexpr DWORD kAdminInstall = 0x100;     // administrator or batch install
inline constexpr DWORD kKeepClientCopies = 0x1000;  // existing client copies stay as they are
}  // namespace DefaultInstallFlag

// The preset list holds at most this many entries.
inline constexpr int kDefaultPresetLimit = 16;
// Characters of a list entry's name or comment.
inline constexpr int kPresetTextChars = 513;

// One entry of a printer's preset list as it stood before a refresh.
struct PresetListEntry {
  WCHAR file[kPathChars];
  WCHAR companion[kPathChars];  // the ".zsd" of the file in the machine data folder
  WCHAR name[kPresetTextChars];
  WCHAR comment[kPresetTextChars];
};

// Installs the default presets of listFile's section into the printer's
// preset list as flags say. 1 when there is no list (count absent or 0) or
// the install went through; 0 when the printer's INI path is not absolute.
int PresetInstallDefaults(const WCHAR* listFile, const WCHAR* section, DWORD flags,
                          DriverContext* ctx, int oldCount, const PresetListEntry* old);
// The same for quality sets: the list is always cleared with kAddToList, no
// count limit and no checks.
int QualityInstallDefaults(const WCHAR* listFile, const WCHAR* section, DWORD flags,
                           DriverContext* ctx);

// Rebuilds the preset list against the defaults the printer's INI names
// ("DefaultZst"): defaults whose condition no longer holds and user presets
// that are no longer acceptable are dropped (with ask, after an OK/Cancel
// question; Cancel changes nothing), then the defaults not yet listed are
// added. 0 and the list unchanged when the list file or one of its entries
// is missing.
int PresetRefreshFromDefaults(DriverContext* ctx, int ask);
// The refresh once per printer ("PresetRefresh"); mode 0 from the property
// sheets, 1 forced, 2 silent. 1 unless a refresh was due and failed to run.
int PresetRefreshIfNeeded(DriverContext* ctx, int mode);
// 1 when a preset file may stay in the list: it loads without an alert on
// the preset control. A file whose load does not apply (status rejected,
// unreadable or locked) gives no verdict of its own and stays. The
// context's settings are the same afterwards.
int PresetIsFileAcceptable(const WCHAR* file, DriverContext* ctx);
// 1 when an entry of the old list has a file name with the same first 8
// characters as file's (index receives it).
int PresetFindByPrefix(const WCHAR* file, int count, const PresetListEntry* entries, int* index);

// A settings file's items and device items applied to the context; always 1.
int InstApplyFileSettings(const WCHAR* file, const WCHAR* section, DriverContext* ctx);
// A settings file's free sizes and stamps saved as the printer's; always 1.
int InstApplyFileFreeSizes(const WCHAR* file, const WCHAR* section, DriverContext* ctx);
int InstApplyFileStamps(const WCHAR* file, const WCHAR* section, DriverContext* ctx);

// Copies the "condition", "disable" and language sections that the
// section file of a default list holds for each listed file into that file.
int InstCopyDefaultListSections(DriverContext* ctx);
