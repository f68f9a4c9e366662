// The list-installer steps installation calls (see install_file_steps.h):
// the default presets and quality sets, the settings file's items, free
// sizes and stamps, the default list sections and the driver defaults.
#include "storage/install_file_steps.h"

#include "storage/default_presets.h"
#include "storage/driver_defaults.h"
#include "storage/settings_files.h"

using namespace SettingsFileFlag;

// Guards a null context before handing over to the list installers, and gives installation plain
// BOOL or int results. InstApplyFileLists chains two of these steps after transferring the file's
// device section. Sections and printer handles are passed on unchecked.
BOOL InstStepPresetInstallDefaults(const WCHAR* file, const WCHAR* section, DWORD flags, DriverContext* ctx) {
  if (!ctx) return FALSE;
  return PresetInstallDefaults(file, section, flags, ctx, 0, nullptr) ? TRUE : FALSE;
}

BOOL InstStepQualityInstallDefaults(const WCHAR* file, const WCHAR* section, DWORD flags, DriverContext* ctx) {
  if (!ctx) return FALSE;
  return QualityInstallDefaults(file, section, flags, ctx) ? TRUE : FALSE;
}

int InstStepApplyFileSettings(const WCHAR* file, const WCHAR* section, DriverContext* ctx) {
  // A missing context or file gives 1, not an error, so the caller can't tell a skipped step by a
  // 0.
  if (!ctx || !file) return 1;
  return InstApplyFileSettings(file, section, ctx);
}

int InstStepApplyFileFreeSizes(const WCHAR* file, const WCHAR* section, DriverContext* ctx) {
  if (!ctx || !file) return 1;
  return InstApplyFileFreeSizes(file, section, ctx);
}

int InstStepApplyFileStamps(const WCHAR* file, const WCHAR* section, DriverContext* ctx) {
  if (!ctx || !file) return 1;
  return InstApplyFileStamps(file, section, ctx);
}

BOOL InstStepCopyDefaultListSections(DriverContext* ctx) {
  if (!ctx) return FALSE;
  return InstCopyDefaultListSections(ctx) ? TRUE : FALSE;
}

BOOL InstStepCopyDriverDefaults(HANDLE printer, int mode, DriverContext* ctx) {
  if (!ctx) return FALSE;
  return InstCopyDriverDefaults(printer, nullptr, mode, ctx, nullptr, nullptr);
}

int InstApplyFileLists(const WCHAR* file, const WCHAR* section, DWORD flags, DriverContext* ctx) {
  // Unlike the int steps above, missing input counts as failure here.
  if (!ctx || !file) return 0;
  // The result is not looked at: the lists are installed whatever this returns.
  StoreTransferDeviceSection(file, kRead | kLanguage, ctx);
  // Both installers run before their results are joined, so failed presets don't hold back the
  // quality sets. Other flag bits are kept: 2 becomes 3.
  const BOOL presets = InstStepPresetInstallDefaults(file, section, flags | 1, ctx);
  const BOOL qualities = InstStepQualityInstallDefaults(file, section, flags | 1, ctx);
  return presets && qualities ? 1 : 0;
}
