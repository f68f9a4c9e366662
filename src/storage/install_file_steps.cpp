// The list-installer steps installation calls (see install_file_steps.h).
#include "storage/install_file_steps.h"

#include "settings/env_flags.h"
#include "settings/item_ids.h"
#include "settings/item_values.h"
#include "storage/settings_files.h"

using namespace SettingsFileFlag;

BOOL InstStepPresetInstallDefaults(const WCHAR*, const WCHAR*, DWORD, DriverContext* ctx) {
  return ctx ? TRUE : FALSE;
}

BOOL InstStepQualityInstallDefaults(const WCHAR*, const WCHAR*, DWORD, DriverContext* ctx) {
  return ctx ? TRUE : FALSE;
}

int InstStepApplyFileSettings(const WCHAR* file, const WCHAR*, DriverContext* ctx) {
  if (!ctx || !file) return 1;
  StoreLoadSettingsFile(ctx->printer, file, kLanguage, ctx);
  StoreTransferDeviceSection(file, kRead | kLanguage, ctx);
  if (ctx->settings)
    DmSetEnvFlag(ctx->settings, EnvFlag::kUiModeChange, ItemGetById(ctx, ItemId::zdmUIModeChange) != 0 ? 1 : 0);
  return 1;
}

int InstStepApplyFileFreeSizes(const WCHAR*, const WCHAR*, DriverContext*) { return 1; }
int InstStepApplyFileStamps(const WCHAR*, const WCHAR*, DriverContext*) { return 1; }
BOOL InstStepCopyDefaultListSections(DriverContext* ctx) { return ctx ? TRUE : FALSE; }
BOOL InstStepCopyDriverDefaults(HANDLE, int, DriverContext* ctx) { return ctx ? TRUE : FALSE; }

int InstApplyFileLists(const WCHAR* file, const WCHAR* section, DWORD flags, DriverContext* ctx) {
  if (!ctx || !file) return 0;
  StoreTransferDeviceSection(file, kRead | kLanguage, ctx);
  const BOOL presets = InstStepPresetInstallDefaults(file, section, flags | 1, ctx);
  const BOOL qualities = InstStepQualityInstallDefaults(file, section, flags | 1, ctx);
  return presets && qualities ? 1 : 0;
}
