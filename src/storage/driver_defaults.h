// Driver defaults in the per-printer INI: the driver INI's default free
// sizes, stamps and language keys copied into a printer's INI (all lists at
// install or when the stored settings version has another major number,
// only the version key on later refreshes), its device information key,
// and the default free sizes of the default settings file it names, with a
// marker in the driver INI that keeps the file's last-write time.
#pragma once

#include "settings/context.h"
#include "win/types.h"

struct PRINTER_INFO_2W;
struct DRIVER_INFO_3W;

// Modes of the copy.
inline constexpr int kDriverDefaultsLists = 0;    // copy the lists
inline constexpr int kDriverDefaultsVersion = 1;  // only the version key

// The copy into the machine PrinterIni.
BOOL InstCopyDriverDefaults(HANDLE printer, void* reserved, int mode, DriverContext* ctx,
                            const PRINTER_INFO_2W* printerInfo, const DRIVER_INFO_3W* driverInfo);
// The copy into the context's PrinterIni (target 1) or the machine one (0),
// under the DriverMutex. Without a context, mode 1 does nothing (1) once
// the driver INI has its marker; otherwise a context is made for the copy.
// 0 when no context can be had.
BOOL InstCopyDriverDefaultsEx(HANDLE printer, void* reserved, int mode, DriverContext* ctx,
                              int target, const PRINTER_INFO_2W* printerInfo,
                              const DRIVER_INFO_3W* driverInfo);
BOOL InstCopyDriverDefaultsTo(HANDLE printer, void* reserved, int mode, DriverContext* ctx,
                              int target, const PRINTER_INFO_2W* printerInfo,
                              const DRIVER_INFO_3W* driverInfo);

// 1 when the INI's [language] "ZstVersion" is missing (missing receives 1)
// or its major number differs from the build's settings-file version; 0
// when the majors are equal.
int InstIniVersionDiffers(const WCHAR* ini, void* reserved, int* missing, DriverContext* ctx);

// The steps (target T, source S, both drive-letter INI paths).
int InstCopyDriverLists(const WCHAR* target, const WCHAR* source, DriverContext* ctx);
int InstCopyIniVersion(const WCHAR* target, const WCHAR* source, DriverContext* ctx);
int InstCopyPrinterInfoKey(const WCHAR* target, const WCHAR* source, DriverContext* ctx);
// With mark 1 the marker is written only when the driver INI's time could
// be read, and a driver INI that cannot be opened gives 0 (its free sizes
// are copied all the same).
int InstCopyDefaultFreeSizes(const WCHAR* target, const WCHAR* source, DriverContext* ctx,
                             const DRIVER_INFO_3W* driverInfo, int mark);
