// PlayJob of job_printer.h: the GDI player on the test printer. Apart from
// job_printer.cpp because the spooler's and the graphics engine's headers
// each declare the point and rectangle records.
#include <unistd.h>

#include <cstdlib>

#include "gdiplay/gdiplay.h"
#include "job_printer.h"
#include "win/loader.h"

namespace jobtest {

JobRun PlayJob(const std::string& script, const JobOptions& options) {
  JobRun run;
  gdiplay::PlayScript parsed;
  if (!gdiplay::PlayParseScript(script, &parsed, &run.error) ||
      !gdiplay::PlayLoadImages(&parsed, options.folder, &run.error))
    return run;
  const std::string spool = SpoolPath();
  const std::string log = PortLogPath();
  unlink(spool.c_str());
  unlink(log.c_str());
  setenv("ZEMA_SPOOL_FILE", spool.c_str(), 1);
  setenv("ZEMA_PORT_LOG", log.c_str(), 1);
  gdiplay::PlayOptions play;
  play.driver = options.driver;
  if (options.driver == "zemagr") {
    // The engine keeps process-wide state (its template context, image
    // cache) inside the library: one reference held for the whole run.
    static HMODULE held = LoadLibraryW(u"zemagr");
    if (!held) {
      run.error = "cannot load zemagr";
      return run;
    }
  }
  play.printer = Printer();
  play.devmode = static_cast<DEVMODEW*>(options.devmode);
  play.emf_banding = options.emfBanding;
  gdiplay::PlayReport report;
  gdiplay::PlayRun(parsed, play, &report);
  run.ok = report.ok;
  run.error = report.error;
  run.trace = report.trace;
  run.stream = ReadBytes(spool);
  const std::vector<uint8_t> l = ReadBytes(log);
  run.portLog.assign(l.begin(), l.end());
  // The device's context was parked by the engine's cache; empty the cache
  // so every job starts from the same state.
  if (options.driver != "zemagr") ExpireParkedContexts();
  unsetenv("ZEMA_SPOOL_FILE");
  unsetenv("ZEMA_PORT_LOG");
  return run;
}

}  // namespace jobtest
