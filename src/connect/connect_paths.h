// The printer's files and names as the clients of the maker's services
// need them, through the steps the storage layer fills in (the clients sit
// below it): the per-printer and driver INI paths and the printer's section
// name, each cut and terminated within its slot.
#pragma once

#include <string>

#include "settings/context.h"
#include "settings/context_steps.h"

inline std::u16string ConnectStepPath(DriverContext* ctx, void (*step)(DriverContext*, WCHAR*)) {
  WCHAR path[kPathChars] = {};
  if (step) step(ctx, path);
  path[kPathChars - 1] = 0;
  return path;
}
inline std::u16string ConnectPrinterIni(DriverContext* ctx) {
  return ConnectStepPath(ctx, CtxStepTable().printerIniPath);
}
inline std::u16string ConnectDriverIni(DriverContext* ctx) {
  return ConnectStepPath(ctx, CtxStepTable().driverIniPath);
}
// The printer's name, which is also its section in the per-printer INI.
inline std::u16string ConnectPrinterName(DriverContext* ctx) {
  WCHAR name[kNameChars] = {};
  if (CtxStepTable().printerName) CtxStepTable().printerName(ctx, name);
  name[kNameChars - 1] = 0;
  return name;
}
