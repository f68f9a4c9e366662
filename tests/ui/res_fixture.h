// The language resource libraries of the build, installed in the driver
// folder of a printer of the built-in model as installation leaves them.
#pragma once

#include <string>

#include "support/context_fixture.h"
#include "win/types.h"

// Copies a library of the build's lib folder ("ZEMAUIUS") and its strings
// file into the driver folder.
bool InstallResourceLibrary(const std::string& name);
// Writes a strings-only library ("ID<tab>text" lines) into the driver
// folder under the name (for texts no library of the build holds).
bool InstallStringsLibrary(const std::string& name, const std::string& strings);

// A printer of the built-in model with the three language libraries and
// the bitmap library in its driver folder.
class ResourcePrinterTest : public ModelPrinterTest {
 protected:
  explicit ResourcePrinterTest(const WCHAR* name) : ModelPrinterTest(name) {}
  void SetUp() override;
  // Sets item 169 and drops the libraries loaded for the old language.
  void UseLanguage(LONG index);
  // ResLoadString with dynamic parts into a buffer of chars characters.
  std::u16string Expanded(UINT id, int chars = 1025);
};
