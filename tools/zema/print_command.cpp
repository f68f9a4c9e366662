// `zema print [--printer NAME] [--devmode FILE] [-o FILE] [PAGE-SCRIPT]`:
// plays a page script on the printer as GDI would (the GDI player driving
// libzemagr) and leaves the spool stream the output library wrote in FILE.
#include "print_command.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "cli_text.h"
#include "job_leftovers.h"
#include "print_gdi.h"
#include "ui_library.h"

#include "gdiplay/gdiplay.h"
#include "plat/load.h"
#include "win/ddi.h"
#include "win/kernel.h"

namespace {

// The test page printed without a script: lines, dashes, curves, filled
// and stroked figures, both fill rules and a clip. Rectangles are drawn as
// filled figures and every brush is solid, because the driver's block
// transfers and its hatch and pattern brushes are not built yet (the
// player's own test page uses them and would end the job).
const char kTestPage[] = R"(# zema print's test page
doc name="Test page" job=1
page
  pen width=1 color=#000000
  line 100 100 2000 100
  pen width=1 color=#000000 style=3,1
  line 100 150 2000 150
  pen width=1 color=#FF0000
  bezier 100 300 600 100 1400 500 2000 300
  brush solid color=#00A000
  fill M 100 400 L 600 400 600 700 100 700 Z
  brush solid color=#0000FF
  fill M 700 400 L 1200 400 1200 700 700 700 Z
  brush solid color=#808080
  pen width=1 color=#000000
  strokefill M 100 800 L 600 800 600 1200 100 1200 Z M 200 900 L 500 900 500 1100 200 1100 Z
  fillmode winding
  brush solid color=#C00000
  fill M 700 800 C 900 700 1100 1300 1300 800 Z
  clip rects 1400 800 1600 1000, 1650 1050 1900 1250
  brush solid color=#000000
  fill M 1400 800 L 1900 800 1900 1250 1400 1250 Z
endpage
)";

std::string SysError(int err) { return strerror(err); }

// A devmode file, of at most the size a devmode can have; false with the
// reason in why.
bool ReadDevmodeFile(const std::string& path, std::vector<unsigned char>* out, std::string* why) {
  std::string bytes;
  if (!gdiplay::PlayReadFile(path, zemacli::kDevmodeFileMaxBytes, &bytes, why)) return false;
  out->assign(bytes.begin(), bytes.end());
  return true;
}

// Where the job's stream goes: the file the user named (a link followed to
// its target), its folder and the mode a new file gets.
struct OutputTarget {
  std::string path;
  std::string dir;
  mode_t mode = 0644;
};

// Checks the -o path before anything is printed: a regular file or a new
// name in an existing folder. Nothing is made or removed here.
bool ResolveOutput(const std::string& output, OutputTarget* t, std::string* problem) {
  if (output.empty()) {
    *problem = "-o needs a file name";
    return false;
  }
  t->path = output;
  struct stat st;
  if (lstat(output.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (!realpath(output.c_str(), resolved)) {
      // Name the link, where it points and what is wrong there.
      const int err = errno;
      char target[PATH_MAX];
      const ssize_t n = readlink(output.c_str(), target, sizeof target - 1);
      const std::string to = n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string("?");
      const std::string why = err == ENOENT  ? "which does not exist (a dangling link)"
                              : err == ELOOP ? "which leads round a loop of links"
                                             : "which cannot be reached: " + SysError(err);
      *problem = "-o " + output + " is a symbolic link to " + to + ", " + why +
                 "; give -o the file itself, or make the link point at a file";
      return false;
    }
    t->path = resolved;
  }
  if (stat(t->path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      *problem = output + " is a folder; give -o a file name (for example " + output + "/job.prn)";
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      *problem = output + " is not a regular file (a device, pipe or socket); zema print writes only regular files";
      return false;
    }
    t->mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    *problem = "cannot reach " + output + ": " + SysError(errno);
    return false;
  } else if (!output.empty() && output.back() == '/') {
    *problem = output + " names a folder that does not exist; give -o a file name";
    return false;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    t->mode = 0666 & ~mask;
  }
  const size_t slash = t->path.rfind('/');
  t->dir = slash == std::string::npos ? "." : slash == 0 ? "/" : t->path.substr(0, slash);
  if (stat(t->dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *problem = "the folder " + t->dir + " of " + output + " does not exist; make it first";
    return false;
  }
  if (access(t->dir.c_str(), W_OK) != 0) {
    *problem = "cannot write in the folder " + t->dir + ": " + SysError(errno);
    return false;
  }
  return true;
}

// The temporary file the job is written to, beside its target; removed if
// the program is stopped by a signal before it is renamed over the target.
// Its note under the root lets the next print remove it after a kill, which
// no handler sees.
char g_temp[PATH_MAX];
char g_note[PATH_MAX];

void DropNote() {
  zemacli::LeftoverNoteDrop(g_note);
  g_note[0] = 0;
}

void RemoveTempAndDie(int sig) {
  if (g_temp[0]) unlink(g_temp);
  zemacli::LeftoverNoteDrop(g_note);
  signal(sig, SIG_DFL);
  raise(sig);
}

bool MakeTemp(const OutputTarget& t, std::string* temp, std::string* problem) {
  const size_t slash = t.path.rfind('/');
  const std::string base = slash == std::string::npos ? t.path : t.path.substr(slash + 1);
  std::string name = t.dir + "/." + base + ".zema-XXXXXX";
  if (name.size() >= sizeof g_temp) {
    *problem = "the output path " + t.path + " is too long";
    return false;
  }
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    *problem = "cannot make a file in " + t.dir + ": " + SysError(errno);
    return false;
  }
  fchmod(fd, t.mode);
  close(fd);
  memcpy(g_temp, name.c_str(), name.size() + 1);
  std::string note;
  zemacli::LeftoverNoteAdd(name, &note);
  if (note.size() < sizeof g_note) memcpy(g_note, note.c_str(), note.size() + 1);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, RemoveTempAndDie);
  *temp = name;
  return true;
}

// A private temporary file for a job that goes to standard output (-o -):
// in $TMPDIR (or /tmp), readable by this user alone.
bool MakeStdoutTemp(OutputTarget* t, std::string* temp, std::string* problem) {
  const char* tmp = getenv("TMPDIR");
  t->dir = tmp && tmp[0] ? tmp : "/tmp";
  t->path = t->dir + "/zema-job";
  t->mode = 0600;
  return MakeTemp(*t, temp, problem);
}

// Copies the finished job to standard output and removes its file.
bool CopyToStdout(const std::string& temp, std::string* problem) {
  const int fd = open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = fd >= 0;
  char buf[65536];
  while (ok) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0) break;
    ok = n > 0 && fwrite(buf, 1, static_cast<size_t>(n), stdout) == static_cast<size_t>(n);
  }
  ok = fflush(stdout) == 0 && ok;
  if (!ok) *problem = "cannot write the job to standard output: " + SysError(errno);
  if (fd >= 0) close(fd);
  unlink(temp.c_str());
  g_temp[0] = 0;
  return ok;
}

// The page script named "-": read whole from standard input; its pictures
// are found from the working folder.
bool LoadStdinScript(gdiplay::PlayScript* script, std::string* error) {
  std::string text;
  char buf[65536];
  size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, stdin)) > 0) text.append(buf, n);
  if (ferror(stdin)) {
    *error = "cannot read the page script from standard input: " + SysError(errno);
    return false;
  }
  if (!gdiplay::PlayParseScript(text, script, error) || !gdiplay::PlayLoadImages(script, "", error)) {
    *error = "standard input: " + *error;
    return false;
  }
  return true;
}

void DropTemp(const std::string& temp) {
  unlink(temp.c_str());
  g_temp[0] = 0;
  DropNote();
}

// Puts the finished stream in place: synced, renamed over the target in one
// step (a crash leaves the old file or the new one, whole), the folder
// synced so the rename lasts.
bool Commit(const std::string& temp, const OutputTarget& t, std::string* problem) {
  const int fd = open(temp.c_str(), O_WRONLY | O_CLOEXEC);
  const bool synced = fd >= 0 && fsync(fd) == 0;
  const int err = errno;
  if (fd >= 0) close(fd);
  if (!synced) {
    *problem = "cannot write the job to " + t.path + ": " + SysError(err);
    DropTemp(temp);
    return false;
  }
  if (rename(temp.c_str(), t.path.c_str()) != 0) {
    *problem = "cannot put the job in " + t.path + ": " + SysError(errno);
    DropTemp(temp);
    return false;
  }
  g_temp[0] = 0;
  DropNote();
  const int dfd = open(t.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

// Why a job stopped, in words: which step failed, on which printer or
// file, and what to do. The driver's calls report only success or failure;
// the output library's error tells a full disk from another write fault.
std::string FailureText(const gdiplay::PlayReport& report, DWORD lastError, const std::string& printer,
                        const OutputTarget& target, const std::string& rootArg) {
  const std::string& e = report.error;
  const std::string quoted = "\"" + printer + "\"";
  if (e.rfind("DrvEnableDriver", 0) == 0)
    return "the graphics library could not be started (" + e + "); check that the build's libzemagr.so is there";
  if (e.rfind("DrvEnablePDEV", 0) == 0 || e.rfind("DrvCompletePDEV", 0) == 0 || e.rfind("DrvEnableSurface", 0) == 0 ||
      e.rfind("DrvResetPDEV", 0) == 0)
    return "the driver could not set up the printer " + quoted + " (" + e +
           "): its settings or its data file could not be read; `zema" + rootArg + " printer show " +
           zemacli::ShellQuote(printer) + "` shows what the spooler holds, and `zema" + rootArg +
           " setup` reinstalls the built-in driver";
  const bool output = e.rfind("DrvStartDoc", 0) == 0 || e.rfind("DrvSendPage", 0) == 0 ||
                      e.rfind("DrvEndDoc", 0) == 0 || e.rfind("DrvNextBand", 0) == 0;
  if (output && lastError == ERROR_DISK_FULL)
    return "the job could not be written to " + target.path + ": the disk holding " + target.dir +
           " is full; free some space and print again (" + e + ")";
  if (output && lastError == ERROR_WRITE_FAULT)
    return "the job could not be written to " + target.path + " (" + e + "); check the folder " + target.dir +
           " and its disk";
  // Anything else: the failed step and the last driver calls that led to it.
  std::string text = "the job on " + quoted + " stopped: " + e + "\nthe last driver calls:";
  const size_t from = report.trace.size() > 5 ? report.trace.size() - 5 : 0;
  for (size_t i = from; i < report.trace.size(); ++i) text += "\n  " + report.trace[i];
  return text;
}

const char* DocEventName(int code) {
  switch (code) {
    case 1: return "CREATEDCPRE";
    case 2: return "CREATEDCPOST";
    case 5: return "STARTDOC";
    case 6: return "STARTPAGE";
    case 7: return "ENDPAGE";
    case 8: return "ENDDOC";
    case 10: return "DELETEDC";
    case 13: return "STARTDOCPOST";
    default: return "?";
  }
}

// The document events the interface library answered, and the escapes
// that reached the graphics library (escape 122 with its three texts).
void ShowEvents(const zemagdi::GdiJob& job, FILE* to) {
  fprintf(to, "document events:");
  for (const auto& [code, answer] : job.events) fprintf(to, " %s=%d", DocEventName(code), answer);
  fprintf(to, "\n");
  constexpr size_t kRecord = 526, kTextChars = 261;
  for (const zemagdi::EscapeSeen& e : job.escapes) {
    fprintf(to, "escape %u to the graphics library: %u bytes, answer %u\n", e.escape, e.bytes, e.answer);
    if (e.escape != 122) continue;
    for (size_t i = 0; (i + 1) * kRecord <= e.input.size(); ++i) {
      const BYTE* r = e.input.data() + i * kRecord;
      const unsigned key = r[0] | (r[1] << 8), id = r[2] | (r[3] << 8);
      if (key == 0) break;
      std::u16string text;
      for (size_t c = 0; c < kTextChars; ++c) {
        const char16_t ch = static_cast<char16_t>(r[4 + 2 * c] | (r[5 + 2 * c] << 8));
        if (ch == 0) break;
        text += ch;
      }
      fprintf(to, "  key %u string %u: \"%s\"\n", key, id, zemacli::Shown(zemacli::Utf8(text)).c_str());
    }
  }
}

}  // namespace

bool ParsePrintWords(const std::vector<std::string>& words, PrintRequest* request, std::string* problem) {
  bool operandsOnly = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& a = words[i];
    if (!operandsOnly && a == "--") {
      operandsOnly = true;
      continue;
    }
    if (operandsOnly || a.size() < 2 || a[0] != '-') {
      if (!request->scriptFile.empty()) {
        *problem = "one page script at most (" + request->scriptFile + " and " + a + ")";
        return false;
      }
      request->scriptFile = a;
      continue;
    }
    if (a == "--show-events") {
      request->showEvents = true;
      continue;
    }
    if (a == "--allow-empty") {
      request->allowEmpty = true;
      continue;
    }
    std::string* slot = nullptr;
    std::string name = a, value;
    const size_t eq = a.find('=');
    if (a.rfind("--", 0) == 0 && eq != std::string::npos) name = a.substr(0, eq);
    if (name == "--printer") slot = &request->printer;
    else if (name == "--devmode") slot = &request->devmodeFile;
    else if (name == "-o" || name == "--output") slot = &request->output;
    if (!slot) {
      *problem = "unknown option " + a;
      return false;
    }
    if (name != a) {
      value = a.substr(eq + 1);
    } else if (i + 1 < words.size()) {
      value = words[++i];
    } else {
      *problem = name + " needs a value";
      return false;
    }
    if (value.empty()) {
      *problem = name + " needs a value, not an empty one";
      return false;
    }
    *slot = value;
  }
  return true;
}

int ZemaPrintMain(const PrintRequest& request, const std::string& libDir, const std::string& rootArg) {
  std::u16string printerName = PrintDefaultPrinter();
  std::string printerArg = zemacli::Utf8(printerName);
  if (!request.printer.empty()) {
    printerArg = request.printer;
    if (!zemacli::Wide(request.printer, &printerName)) {
      fprintf(stderr, "zema print: the printer name is not UTF-8 text\n");
      return 1;
    }
  }

  // The files of prints killed before they finished go first.
  zemacli::LeftoversRemove();

  gdiplay::PlayScript script;
  std::string error;
  const bool parsed = request.scriptFile.empty() ? gdiplay::PlayParseScript(kTestPage, &script, &error)
                      : request.scriptFile == "-" ? LoadStdinScript(&script, &error)
                                                  : gdiplay::PlayLoadScript(request.scriptFile, &script, &error);
  if (!parsed) {
    fprintf(stderr, "zema print: %s\n", error.c_str());
    return 1;
  }
  // "-o -": the stream goes to standard output, and the program's own
  // lines to standard error.
  const bool toStdout = request.output == "-";
  FILE* const said = toStdout ? stderr : stdout;
  OutputTarget target;
  if (!toStdout && !ResolveOutput(request.output, &target, &error)) {
    fprintf(stderr, "zema print: %s\n", error.c_str());
    return 1;
  }
  // A script without pages makes a job without pages: it does not take the
  // place of a file that is there unless asked.
  struct stat existing;
  if (!toStdout && script.pages.empty() && !request.allowEmpty && stat(target.path.c_str(), &existing) == 0) {
    fprintf(stderr,
            "zema print: the page script %s has no page; %s is kept (--allow-empty replaces it with a job "
            "without pages)\n",
            request.scriptFile == "-" ? "on standard input" : request.scriptFile.c_str(), request.output.c_str());
    return 1;
  }

  // The GDI player finds the graphics library on ZEMA_LIB_PATH.
  if (!getenv("ZEMA_LIB_PATH") && !libDir.empty()) setenv("ZEMA_LIB_PATH", libDir.c_str(), 1);
  // The job reads the printer's stored settings as one load: this program
  // and both libraries each load them, and within one load every stored
  // file is checked once and read at most once. What this process writes is
  // still seen at once; a change another process makes meanwhile is seen by
  // the next job, as a job started before it would print without it. The
  // load ends with the job, before the libraries are unloaded: a library
  // that gives back what it read inside a load keeps a copy for the load's
  // later readers, and after the job there are none.
  std::optional<PlatLoadScope> load;
  load.emplace();
  void* printer = PrintOpenPrinter(printerName, libDir, &error);
  if (!printer) {
    fprintf(stderr, "zema print: printer \"%s\": %s\n", zemacli::Shown(printerArg).c_str(), error.c_str());
    return 1;
  }

  std::vector<unsigned char> devmode;
  const std::string& devmodeFile = request.devmodeFile;
  if (!devmodeFile.empty()) {
    std::string why;
    if (!ReadDevmodeFile(devmodeFile, &devmode, &why)) {
      fprintf(stderr, "zema print: cannot read %s: %s\n", devmodeFile.c_str(), why.c_str());
      PrintClosePrinter(printer);
      return 1;
    }
    // The driver takes a devmode as dmSize + dmDriverExtra bytes (the sizes
    // at 68 and 70): a file shorter than its own sizes is no devmode, nor
    // is one whose dmSize ends before those fields.
    constexpr size_t kSizeFieldsEnd = 72;
    const size_t dmSize = devmode.size() < kSizeFieldsEnd ? 0 : size_t{devmode[68]} + (devmode[69] << 8);
    const size_t claimed = devmode.size() < kSizeFieldsEnd ? 0 : dmSize + devmode[70] + (devmode[71] << 8);
    const char* fault = devmode.size() < kSizeFieldsEnd || devmode.size() < claimed
                            ? "is shorter than the devmode sizes it gives"
                        : dmSize < kSizeFieldsEnd ? "is no devmode: its dmSize ends before its own size fields"
                                                  : nullptr;
    if (fault) {
      fprintf(stderr, "zema print: %s %s\n", devmodeFile.c_str(), fault);
      PrintClosePrinter(printer);
      return 1;
    }
  } else {
    devmode = PrintDefaultDevmode(printer);
  }

  // The output library writes the job where ZEMA_SPOOL_FILE says: a new
  // file beside the target, put in its place only when the job printed, so
  // a failed job leaves the target as it was.
  std::string temp;
  if (!(toStdout ? MakeStdoutTemp(&target, &temp, &error) : MakeTemp(target, &temp, &error))) {
    fprintf(stderr, "zema print: %s\n", error.c_str());
    PrintClosePrinter(printer);
    return 1;
  }
  setenv("ZEMA_SPOOL_FILE", temp.c_str(), 1);
  // GDI tells the printer's interface library of every step of the job;
  // its document strings reach the graphics library through escape 122.
  zemaui_host::UiLibrary ui;
  if (!zemaui_host::UiLoad(printerName, &ui, &error)) {
    fprintf(stderr, "zema print: printer \"%s\": %s\n", zemacli::Shown(printerArg).c_str(), error.c_str());
    DropTemp(temp);
    PrintClosePrinter(printer);
    return 1;
  }
  zemagdi::GdiJob job;
  job.docEvent = ui.docEvent;
  gdiplay::PlayOptions options;
  options.driver = zemagdi::GdiBegin(&job);
  options.printer = printer;
  options.devmode = devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data());
  gdiplay::PlayReport report;
  gdiplay::PlayRun(script, options, &report);
  const DWORD playError = GetLastError();
  load.reset();
  zemagdi::GdiEnd();
  zemaui_host::UiUnload(&ui);
  PrintClosePrinter(printer);
  SetLastError(playError);
  if (!report.ok) {
    const DWORD lastError = GetLastError();
    DropTemp(temp);
    fprintf(stderr, "zema print: %s\n", FailureText(report, lastError, printerArg, target, rootArg).c_str());
    return 1;
  }
  struct stat st;
  const long long bytes = stat(temp.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
  if (!(toStdout ? CopyToStdout(temp, &error) : Commit(temp, target, &error))) {
    fprintf(stderr, "zema print: %s\n", error.c_str());
    return 1;
  }
  fprintf(said, "printed %u page(s): %lld bytes %s %s\n", report.pages, bytes, toStdout ? "to" : "in",
          toStdout ? "standard output" : request.output.c_str());
  if (request.showEvents) ShowEvents(job, said);
  return 0;
}
