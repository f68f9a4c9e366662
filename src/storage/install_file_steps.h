// What installation asks of the default-list installers (default presets
// and quality sets from a list file, a settings file applied with its free
// sizes and stamps) and of the driver-default copy into the per-printer
// INI, in the form installation calls them (default_presets.h and
// driver_defaults.h hold the installers themselves).
#pragma once

#include "settings/context.h"
#include "win/types.h"

// The default presets of a list file (its section), then its quality sets;
// TRUE when the install went through (or the file lists none).
BOOL InstStepPresetInstallDefaults(const WCHAR* file, const WCHAR* section, DWORD flags, DriverContext* ctx);
BOOL InstStepQualityInstallDefaults(const WCHAR* file, const WCHAR* section, DWORD flags, DriverContext* ctx);

// A settings file's items into the context: the file (language section)
// and its device section. 1.
int InstStepApplyFileSettings(const WCHAR* file, const WCHAR* section, DriverContext* ctx);
// A settings file's free sizes and stamps into the printer's lists; 1.
int InstStepApplyFileFreeSizes(const WCHAR* file, const WCHAR* section, DriverContext* ctx);
int InstStepApplyFileStamps(const WCHAR* file, const WCHAR* section, DriverContext* ctx);
// The default list sections copied into the listed preset files.
BOOL InstStepCopyDefaultListSections(DriverContext* ctx);
// The driver's default free sizes, stamps and list keys copied into the
// printer's INI (mode 0 the lists, 1 only the version).
BOOL InstStepCopyDriverDefaults(HANDLE printer, int mode, DriverContext* ctx);

// The file's device items (language section), then its default presets
// and quality sets with flags | 1; 1 when both installers succeed.
int InstApplyFileLists(const WCHAR* file, const WCHAR* section, DWORD flags, DriverContext* ctx);
