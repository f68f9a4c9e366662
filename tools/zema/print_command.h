// `zema print`: prints a page script (or the built-in test page) on a
// printer of the machine through the graphics library, the GDI player and
// the output library, and leaves the job's spool stream in a file.
#pragma once

#include <string>
#include <vector>

// args are the words after "print". Returns 0 when the job printed, 1 when
// it failed, 2 for a usage error.
// libDir is the build's library folder.
int ZemaPrintMain(const std::vector<std::string>& args, const std::string& libDir);

// ---- Parts kept apart from the graphics headers (print_printer.cpp) ----

// Opens the named printer; the built-in printer is set up first (driver
// files from libDir) when the machine lacks it. Null with a message in
// *error on failure.
void* PrintOpenPrinter(const std::u16string& name, const std::string& libDir, std::string* error);
// The built-in printer's name, the default of `zema print`.
const char16_t* PrintDefaultPrinter();
void PrintClosePrinter(void* printer);

// The printer's default settings as a devmode, built by this program's
// settings engine from the printer's data file. Empty when no settings can
// be made.
std::vector<unsigned char> PrintDefaultDevmode(void* printer);
