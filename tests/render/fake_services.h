// A settings engine for the graphics library's tests: contexts that are
// plain maps of item values, so a test states the settings of a device in a
// few lines and reads back what the device wrote. It implements the whole of
// render/gr_services.h; the tests link it instead of the engine's binding.
#pragma once

#include <map>
#include <string>

#include "render/device/gr_services.h"
#include "win/types.h"

struct FakeSettings {
  std::map<WORD, LONG> values;         // numbers of every new context
  std::map<WORD, DWORD> textSizes;     // text items (ANSI) and their field sizes
  std::u16string driverPath = u"C:\\Zema\\Drivers\\zemagr.dll";
  std::u16string exePath;              // empty: unknown
  std::u16string outputLibrary = u"zemaport.dll";
  bool failCreate = false;             // GrContextCreate answers null
  bool failMerge = false;              // GrMergeDevmode refuses
  bool jobControl = true;
  void* filterCatalogue = nullptr;     // what GrFilterCatalogueLoad answers
  DWORD filterForceRaw = 0;
  int liveContexts = 0;                // created and not yet released
  int merges = 0;                      // GrMergeDevmode calls
  DWORD lastMergeFlags = 0;
};

// The one instance; Reset() gives the settings of a plain 600-dpi A4 device.
FakeSettings& Fake();
void FakeReset();

// What a device's context holds now.
LONG FakeItem(DriverContext* ctx, WORD id);
std::string FakeText(DriverContext* ctx, WORD id);
std::u16string FakeIniPath(DriverContext* ctx);
