// The context-creation steps that the storage area brings (see
// settings/context_steps.h): printer and driver names, the language slot,
// and the driver-folder paths.
#pragma once

#include "settings/context.h"

void StoreStepFillDriverName(DriverContext* ctx);
void StoreStepInitLanguage(DriverContext* ctx);
void StoreStepNormalizeName(HANDLE printer, WCHAR* name);
void StoreStepResourceDllPath(DriverContext* ctx, WCHAR* path);
void StoreStepDriverDirFor(HANDLE printer, WCHAR* path);
void StoreStepDriverIniPath(DriverContext* ctx, WCHAR* path);
// The integer "DriverID" of the driver INI at path, in the section named by
// the context's driver name; 0 when the file, section or key is missing.
LONG StoreStepDriverIdFromIni(DriverContext* ctx, const WCHAR* path);
// Every stored item and font table of the printer (StoreLoadAll).
void StoreStepLoadStoredItems(DriverContext* ctx);
