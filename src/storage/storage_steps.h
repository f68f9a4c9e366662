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
// Every stored item and font table of the printer (StoreLoadAll).
void StoreStepLoadStoredItems(DriverContext* ctx);
