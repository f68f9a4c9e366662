// Helpers the document-event suites share.
#pragma once

#include <string>
#include <vector>

#include "win/types.h"

// Gives the printer a help-text library: printer data "HelpFileName" and a
// strings-only library of that name in the driver folder with these lines
// ("ID<tab>text").
bool InstallHelpTextLibrary(HANDLE printer, const std::string& strings);
// The output library the graphics library writes the job through, beside
// the driver as installed.
bool InstallOutputLibrary();
// The text of record i of an escape 122 input.
std::u16string RecordText(const std::vector<BYTE>& in, size_t i);
