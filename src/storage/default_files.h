// Default sections and default-file checks: the locked default settings
// kept equal in printer data and in the PrinterIni's default section; the
// checks that decide whether a default preset or quality file the driver
// lists may be installed (its "disable" and "condition" sections, the
// tint-block rule); the quality list entries; a settings file rebuilt from
// its base file; and the expansion of file paths listed in INI files.
#pragma once

#include "settings/context.h"
#include "win/types.h"

// Makes the two copies of the locked defaults equal: the default section
// of the PrinterIni when it exists, else "LockDefaultData" validated item by
// item, is written to both. The live settings are the same afterwards.
void StoreSyncLockedDefaults(DriverContext* ctx);

// 1 when the file's section "disable" does not switch it off for this
// driver (the key named like the driver name reads 0 or is missing).
int PresetIsNotDisabled(const WCHAR* file, DriverContext* ctx);
// 1 when every group of the file's section "condition" holds (see the
// .cpp for the condition text); a file passes when the data file has no
// "ZPD_ConditionOption" or no UI record for it.
int PresetCheckCondition(const WCHAR* file, DriverContext* ctx);
// The evaluation of one condition text against the model's
// "ZPD_ConditionOption" values: 1 true, 0 false.
int PresetEvalCondition(const char* text, DWORD uiRecord, DriverContext* ctx);
// With the tint-block UI on (item 540), the file's zdmFuncSelectWaterMark
// must read 0, in the printer's section for ".zsr" files and the language
// section for ".zsd" files; other extensions fail. Without it every file
// passes.
int PresetAllowedWithTbui(const WCHAR* file, DriverContext* ctx);

// Writes entry n of the quality list of the printer's INI ini: file and
// name ("NoName" when empty), "QualityCount" left as it is. 1 when both
// keys were written.
int QualityWriteEntry(DriverContext* ctx, const WCHAR* ini, int n, const WCHAR* file, const WCHAR* name);
// Appends file and name ("NoName" when empty) to the quality list of the
// PrinterIni and raises "QualityCount", under the DriverMutex. 1 on success.
int QualityAppendEntry(DriverContext* ctx, const WCHAR* file, const WCHAR* name);
// "QualityCount" = "0".
int QualityClearCount(DriverContext* ctx);

// "ZstVersion" is present in the printer's section of the file.
int SettingsFileHasVersion(const WCHAR* file, DriverContext* ctx);
// The key's integer value is neither missing nor 0.
int IniKeyIsPositive(const WCHAR* file, const WCHAR* section, const WCHAR* key);
// Rebuilds file from base when base exists: its "condition" and "disable"
// sections, its settings (read from the base's language section, written
// into the file's printer section) and its "Readonly" key. The context's
// settings are the same afterwards. 1 when base existed and was copied.
int SettingsFileCopyFromBase(const WCHAR* file, const WCHAR* base, DWORD flags,
                             DriverContext* ctx);

// Expands a path listed in an INI file in place (size characters): see the
// .cpp for the forms. 1 when expanded; 0 (path unchanged) for paths of 260
// characters or more and results that do not fit.
int PathExpandListed(WCHAR* path, DWORD size, int mode, DriverContext* ctx);
// Mode 1, then the result must have a 1-3 character extension.
int PathExpandListedFile(WCHAR* path, DWORD size, DriverContext* ctx);
// out (size characters) = machine data folder + '\' + the file-name part of
// path, extension "zsd" (flag 4) or "zsq" (flag 0x10). 1 on success.
int PathInDataDirWithExtension(WCHAR* out, const WCHAR* path, DWORD size, DWORD flags,
                               DriverContext* ctx);
// A relative name becomes the driver folder + the name, in place; 1 when
// the path is absolute afterwards.
int PathMakeDriverRelative(WCHAR* path, DWORD size, DriverContext* ctx);
