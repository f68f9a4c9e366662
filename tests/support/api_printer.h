// A printer installed as zemaexc's tests need it: the engine reset with the
// data-file image steps, the printer added with its machine data folder,
// its INI marked installed and the programming interface at version 16.
#pragma once

#include <gtest/gtest.h>

#include "api/api_helpers.h"
#include "rules/datafile_steps.h"
#include "settings/context_steps.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "support/context_fixture.h"
#include "support/test_printer.h"
#include "win/profile.h"

namespace zematest {

// The printer's handle, null (with a test failure) when a step fails;
// printerIni and apiIni (kPathChars each) take the two INI paths.
inline HANDLE InstallApiPrinter(const WCHAR* name, WCHAR* printerIni, WCHAR* apiIni) {
  ResetEngine();
  CtxStepTable().loadImage = ImgStepLoadImage;
  CtxStepTable().freeImageUse = ImgStepFreeImageUse;
  ApiResetProcessState();
  HANDLE printer = AddTestPrinter(name);
  if (printer == nullptr) {
    ADD_FAILURE() << "no test printer";
    return nullptr;
  }
  DirCreateMachineDataFor(printer);
  // An installed printer's INI in its data folder, as the install leaves
  // it: the engine's loads open it (and would make it empty when missing).
  const bool ok = PathGetPrinterIniFor(printerIni, 0, 0, printer) &&
                  WritePrivateProfileStringW(u"ZEMA", u"DrvInstType", u"1", printerIni) &&
                  PathGetApiIni(printer, apiIni, kPathChars) &&
                  WritePrivateProfileStringW(u"ZEMAAPI", u"ZEMAAPIVer", u"16", apiIni);
  if (!ok) ADD_FAILURE() << "the printer's INI files could not be written";
  return printer;
}

}  // namespace zematest
