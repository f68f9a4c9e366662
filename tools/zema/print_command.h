// `zema print`: prints a page script (or the built-in test page) on a
// printer of the machine through the graphics library, the GDI player and
// the output library, and leaves the job's spool stream in a file.
#pragma once

#include <string>
#include <vector>

// What `zema print` was asked for, as given on the command line (UTF-8).
struct PrintRequest {
  std::string printer;  // empty: the built-in printer
  std::string devmodeFile;
  std::string output = "zema-print.prn";  // "-": standard output
  std::string scriptFile;  // empty: the built-in test page; "-": standard input
  bool showEvents = false;  // list the document events and the escapes
  bool allowEmpty = false;  // a script without pages may replace an existing output file
};

// Reads the words after "print" into *request; false with the problem in
// *problem for an unknown option, a missing value or a second script.
bool ParsePrintWords(const std::vector<std::string>& words, PrintRequest* request, std::string* problem);

// Prints the request on the machine already opened. Returns 0 when the job
// printed, 1 when it failed. libDir is the build's library folder; rootArg
// is " --root DIR" as the user gave it (or empty), for advice that names a
// command to run.
int ZemaPrintMain(const PrintRequest& request, const std::string& libDir, const std::string& rootArg);

// ---- Parts kept apart from the graphics headers (print_printer.cpp) ----

// Opens the named printer; the built-in printer is set up first (driver
// files from libDir) when the machine lacks it. Null with a message in
// *error on failure.
void* PrintOpenPrinter(const std::u16string& name, const std::string& libDir, std::string* error);
// The built-in printer's name, the default of `zema print`.
const char16_t* PrintDefaultPrinter();
void PrintClosePrinter(void* printer);

// The default devmode the spooler keeps for the printer, as GDI hands it to
// the driver for a job that names none. Empty when the spooler keeps none.
std::vector<unsigned char> PrintDefaultDevmode(void* printer);
