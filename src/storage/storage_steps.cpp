// Context-creation steps of the storage area.
#include "storage/storage_steps.h"

#include "settings/res_text.h"
#include "storage/data_dirs.h"
#include "storage/item_storage.h"
#include "storage/prn_names.h"

void StoreStepFillDriverName(DriverContext* ctx) { PrnGetDriverName(ctx); }

void StoreStepInitLanguage(DriverContext* ctx) { IniInitLanguageSection(ctx); }

// name must have room for kNameChars characters, the capacity passed on with it.
void StoreStepNormalizeName(HANDLE printer, WCHAR* name) {
  PrnNormalizeConnectionName(printer, name, kNameChars);
}

// Clearing path first means a failed lookup leaves an empty string, not old text; path must hold
// kPathChars characters.
void StoreStepResourceDllPath(DriverContext* ctx, WCHAR* path) {
  if (!path) return;
  path[0] = 0;
  if (const WCHAR* p = PathGetResourceDll(ctx)) ResWideCopy(path, kPathChars, p);
}

void StoreStepDriverDirFor(HANDLE printer, WCHAR* path) {
  if (path) PathGetDriverDirFor(printer, path);
}

// An empty result marks failure here too, and StoreStepDriverIdFromIni answers 0 for it.
void StoreStepDriverIniPath(DriverContext* ctx, WCHAR* path) {
  if (!path) return;
  path[0] = 0;
  if (const WCHAR* p = PathGetDriverIni(ctx)) ResWideCopy(path, kPathChars, p);
}

// The work area's driver name must be filled in beforehand, as it picks the section. IniGetInt
// turns brackets into commas, so "A [B]" is looked up as "A ,B,".
LONG StoreStepDriverIdFromIni(DriverContext* ctx, const WCHAR* path) {
  WorkArea* wa = CtxWork(ctx);
  if (wa == nullptr || path == nullptr || path[0] == 0) return 0;
  return static_cast<LONG>(IniGetInt(wa->driverName, u"DriverID", 0, path));
}

void StoreStepLoadStoredItems(DriverContext* ctx) { StoreLoadAll(ctx); }
