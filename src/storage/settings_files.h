// Settings files: INI files that hold a set of setting items (preset and
// quality-set files, the files a user saves and opens, the snapshot file).
// Moves items between a DriverContext and such a file as a flags word
// selects, writes and checks the header keys, loads and saves whole files
// with their side effects, checks a file against the administrator's locks,
// and steps a file of an older settings version up through the data file's
// conversion rules once its items are read.
//
// A read loads the whole file once and indexes the chosen section, so each
// key is one lookup whatever the order or the number of missing keys. A
// write builds the whole section in memory (growing the block as needed)
// and replaces it with one section write, which the profile layer makes
// atomic: a crash leaves the old file or the new one.
#pragma once

#include "settings/context.h"
#include "win/types.h"

// SettingsFileFlags.
namespace SettingsFileFlag {
inline constexpr DWORD kRead = 0x1;
inline constexpr DWORD kWrite = 0x2;
inline constexpr DWORD kPreset = 0x4;            // preset-relevant items (state bits 2-3)
inline constexpr DWORD kLanguage = 0x8;          // language file (language section on a read)
inline constexpr DWORD kQuality = 0x10;          // quality-relevant items (state bits 4-5)
inline constexpr DWORD kStamp = 0x20;            // stamp items (state bits 6-7)
inline constexpr DWORD kFreeSize = 0x80;         // the current free size, items 915-919
inline constexpr DWORD kDeviceConfig = 0x100;    // the whole table, device configuration only
inline constexpr DWORD kSourceFreeSize = 0x200;  // the source free size, items 920-924
inline constexpr DWORD kZsdSection = 0x800;      // "ZEMAZsdSection", preset-relevant items
inline constexpr DWORD kUserRegion = 0x1000;     // user-region items only
inline constexpr DWORD kLanguageCopy = 0x2000;   // read: language section; write: printer name
inline constexpr DWORD kNoWarning = 0x8000;      // no message on a rejected header
inline constexpr DWORD kSaveToLanguage = 0x10000;  // save into the language section
inline constexpr DWORD kProbeDriverSection = 0x20000;  // load: probe the driver-name section
}  // namespace SettingsFileFlag

// Transfer status kept in the context (CtxGetFileStatus).
inline constexpr LONG kFileStatusDone = 0;
inline constexpr LONG kFileStatusRejected = 1;    // header rejected: nothing transferred
inline constexpr LONG kFileStatusUnreadable = 2;  // the file could not be read or written
inline constexpr LONG kFileStatusLocked = 3;      // refused by an administrator lock

// Fixed section names.
extern const WCHAR kZsdSectionName[];   // "ZEMAZsdSection"
extern const WCHAR kPrnSectionName[];   // "ZEMAPrnSection"
extern const WCHAR kSnapshotFileName[];  // "norvasnap.txt"

// Moves the items the flags select between the context and the file (a
// drive-letter path). The printer's section is the WorkArea's printer-name
// slot. 1 or 0; the status (CtxGetFileStatus) tells why: a rejected header
// gives 1 with status 1 and transfers nothing; an unreadable file 0 with
// status 2; a lock refusal 0 with status 3; a missing key makes a read 0
// while the other items are still read.
int SettingsFileTransfer(HANDLE printer, const WCHAR* file, DWORD flags, DriverContext* ctx);

// The first size of the section block of a write (32,768 bytes; at least
// 64). The block grows past it as a section needs; the largest section this
// model writes stays below the first size, so a test of the growth sets it
// small.
void SettingsFileSetFirstBlockSize(DWORD bytes);

// While one lives, the settings-file reads of this thread take each file's
// text once: the first read of a path keeps it, later reads of the same
// path reuse it. For a run of reads of one version of a file (under the
// DriverMutex) with nothing written to it meanwhile; an inner scope leaves
// the outer one in charge, and a scope opened while another thread's is
// open keeps nothing (its reads load as without one).
class SettingsFileReadScope {
 public:
  SettingsFileReadScope();
  ~SettingsFileReadScope();
  SettingsFileReadScope(const SettingsFileReadScope&) = delete;
  SettingsFileReadScope& operator=(const SettingsFileReadScope&) = delete;

 private:
  bool owner_ = false;
};

// Whole-file load and save under the DriverMutex, with their side effects.
// A load that is rejected, unreadable or refused changes nothing of the
// context and writes nothing to printer data.
int StoreLoadSettingsFile(HANDLE printer, const WCHAR* file, DWORD flags, DriverContext* ctx);
int StoreSaveSettingsFile(HANDLE printer, const WCHAR* file, DWORD flags, DriverContext* ctx);

// The authentication items 10354 and 10355 and (the settings lock being
// built) the lock items 10386 and 10418-10434 of the file's section; only
// for plain reads and plain writes. A plain read writes what it read to
// printer data unless a key was missing. 1 when every item moved.
int StoreTransferDeviceLocks(const WCHAR* file, DWORD flags, DriverContext* ctx, WORD first,
                             WORD last);

// The device configuration (10001-10434, then 1453-1543) in "ZEMAPrnSection"
// (or the language section on a read with flag 8). A write replaces the
// whole section at once.
int StoreTransferDeviceSection(const WCHAR* file, DWORD flags, DriverContext* ctx);
int StoreLoadDeviceSection(const WCHAR* file, DriverContext* ctx);
// Items first-last under their item names in the given section (with flag
// 8 without 10001-10003); a write replaces the whole section.
int StoreTransferDeviceItems(const WCHAR* file, DWORD flags, DriverContext* ctx,
                             const WCHAR* section, WORD first, WORD last);
// Writes the device section into file, or with flag 8 into the snapshot
// file of the machine data folder.
int StoreSaveDeviceSnapshot(const WCHAR* file, DWORD flags, DriverContext* ctx);

// The preset-relevant items in "ZEMAZsdSection" of the snapshot file (or of
// file when the snapshot path cannot be built); for plain flags under the
// driver name. 1 when written.
int StoreSaveZsdSnapshot(const WCHAR* file, DWORD flags, DriverContext* ctx);
// The custom setup's save on OK: the header and the device items (without
// 10001-10003) into the language section of the settings file that the
// driver INI's "DefaultZst" names (relative names in the driver folder),
// keeping the section's other keys. 0 when no file is named.
int StoreSaveDeviceToDefaultZst(DriverContext* ctx);

// 1 when the header of the file's printer section would be accepted by a
// plain read (version of the same major, this model, this language); no
// message is shown.
int StoreCheckSettingsHeader(const WCHAR* file, DriverContext* ctx);

// The file's "ZstOSKind" in the printer's section; item 707 when missing.
LONG StoreReadFileOsKind(const WCHAR* file, DriverContext* ctx);

// Plain-read lock check: every locked item (tray 13, media 54, N-up 56 and
// 91, print type 209, duplex 58, colour 15, resolution 152, 38, 39) must be
// in the file's section with the locked value. 1 accepted; 0 refused, with
// message 12041 naming the file.
int StoreCheckFileLocks(DriverContext* ctx, const WCHAR* file, const WCHAR* section, DWORD flags);

// The locked default settings in the PrinterIni's section "<printer>.DefaultSection":
// the settings as a plain settings file and the device items 10001-10434
// (without 10001-10003) and 1453-1543. The load reads them when the
// section holds the machine id (item 35's name) and gives 1; else 0 and
// nothing changes. The save replaces the section at once.
int StoreLoadDefaultSection(DriverContext* ctx);
int StoreSaveDefaultSection(DriverContext* ctx);
