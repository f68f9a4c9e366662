// A printer of the stand-in spooler on the built-in model for the job tests:
// the driver installed with the model's data file in the driver folder, the
// graphics library played on it by the GDI player, and the spool file the
// output library stand-in wrote read back.
#pragma once

#include <string>
#include <vector>

#include <cstdint>
#include <map>

namespace jobtest {

struct JobRun {
  bool ok = false;                // the player's verdict
  std::string error;              // why the job stopped
  std::vector<std::string> trace; // driver calls
  std::vector<uint8_t> stream;    // the spool file
  std::string portLog;            // the output library's call log
};

// Installs the driver (the model data file as its data file) and adds and
// opens the printer; false on failure. Call once per test.
bool SetUpPrinter(const char16_t* name);
// The printer handle of SetUpPrinter.
void* Printer();
// Puts a built stand-in library into the driver folder under the output
// library's name ("zemaport"), so the driver loads it instead of the
// default one; empty restores the default (SetUpPrinter installs it).
bool UseOutputLibrary(const std::string& variant);
// Takes the output library out of the driver folder.
bool RemoveOutputLibrary();
// Puts the terminal-services check double (which always answers "terminal
// server") into the driver folder, where the engine asks it; false takes it
// out. The engine keeps its first answer for the process: call
// SysResetCachedAnswers around a change.
bool UseTerminalServerDouble(bool on);
// How a job is played: the devmode GDI passes (null: the printer's), and
// the metafile form of banding (no DrvStartPage before the bands).
struct JobOptions {
  std::string driver = "zemagr";  // libzemagr, or kInProcessDriver
  void* devmode = nullptr;
  bool emfBanding = false;
  // Where the script's PNG files and colour profile are (relative names).
  std::string folder;
};
// Plays a page script (text) on the printer and reads back what reached
// the spool file and the output library's log. The stand-ins' environment
// switches apply. (job_play.cpp)
JobRun PlayJob(const std::string& script, const JobOptions& options = {});
// The built-in model's devmode for the printer with A4 at 600 dpi and the
// given item values (job_devmode.cpp); empty when no context can be made.
std::vector<uint8_t> MakeDevmode(const std::map<unsigned, long>& overrides = {});
// Where the job's spool file and the output library's log go.
std::string SpoolPath();
std::string PortLogPath();
std::vector<uint8_t> ReadBytes(const std::string& path);
// A whole spool file's records: {tag, payload}.
struct SpoolRec {
  int tag;
  std::vector<uint8_t> payload;
};
std::vector<SpoolRec> SplitStream(const std::vector<uint8_t>& stream, bool* wellFormed);

// The graphics library compiled into the test (job_inproc.cpp): registered
// as an in-process module of this name, its engine loading the printer's
// data image into every context.
extern const char kInProcessDriver[];
void UseInProcessDriver();
void ReleaseInProcessDriver();
// Destroys the contexts the in-process engine's cache holds.
void ExpireParkedContexts();

}  // namespace jobtest
