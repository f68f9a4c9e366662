// `zema device` (device_command.h).
#include "device_command.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "cli_text.h"
#include "connect/connect.h"
#include "datafile/image_cache.h"
#include "fixture/model_fixture.h"
#include "plat/plat.h"
#include "rules/datafile_steps.h"
#include "settings/context.h"
#include "settings/context_cache.h"
#include "settings/context_steps.h"
#include "settings/handle_table.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "storage/data_dirs.h"
#include "win/kernel.h"
#include "win/profile.h"
#include "win/sysinfo.h"
#include "win/winspool.h"

namespace {

// The keys of a description and what each holds.
const std::map<std::string, const char*> kKeys = {
    {"model", "the model name the printer reports"},
    {"trays", "printer tray codes, comma-separated (3 tray 1, 4 tray 2, 5 tray 3, 6 tray 4, 1 bypass, 101 large tray)"},
    {"paper", "printer paper code per tray (23 A4, 58 letter; rotated codes: 22 A4, 57 letter)"},
    {"traymedia", "printer media code per tray (1 plain, 4 thick)"},
    {"attributes", "attribute word per tray (1 locked, 4 cover, 8 mark sheet, 0x200 reverse cover)"},
    {"options", "installed option codes (1 duplex unit, 16 manual feed, 3 hard disk, 105/106 one-step feed)"},
    {"memory", "memory in bytes"},
    {"version", "system version text"},
    {"emulation", "emulation version text"},
    {"other", "further device text"},
    {"memorytype", "memory type (1 or 2)"},
    {"media", "custom media, NAME:CODE:CHARSET separated by ';'"},
    {"open", "ok, fail or notready"},
    {"request", "ok, fail102 or fail"},
    {"channel", "ok, fail102 or fail"},
};

std::string ScriptPath() { return DeviceLibraryFolder() + "/norvabidi.so.script"; }

// The parsed description file: one section per printer, each a map of key to value. The maps are
// ordered, so a rewritten file lists printers and keys sorted, whatever order they were read in.
struct Script {
  std::vector<std::string> header;  // lines before any section
  std::map<std::string, std::map<std::string, std::string>> sections;
};

// Carriage returns count as blanks, so a file with CRLF line ends reads the same. Once a first
// non-blank is found, the search for the last one cannot fail.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// A file that is absent or cannot be opened gives an empty Script, because the first getline
// already fails; callers see it as no printer described.
Script ReadScript() {
  Script s;
  std::ifstream in(ScriptPath());
  std::string line, section;
  bool inSection = false;
  while (std::getline(in, line)) {
    const std::string t = Trim(line);
    if (!t.empty() && t.front() == '[' && t.back() == ']') {
      section = t.substr(1, t.size() - 2);
      // Indexing creates the entry, so a section without keys survives a rewrite. A section name
      // that appears twice is merged into one.
      s.sections[section];
      inSection = true;
    } else if (!inSection) {
      // Header lines are kept untrimmed, so text above the first section comes back unchanged when
      // the file is written again.
      s.header.push_back(line);
    } else if (const size_t eq = t.find('='); eq != std::string::npos && t[0] != '#') {
      // Splits at the first '=', so a value may itself contain one; a repeated key keeps its last
      // value. Inside a section, lines starting with '#' or without '=' are not stored and so
      // vanish at the next write.
      s.sections[section][Trim(t.substr(0, eq))] = Trim(t.substr(eq + 1));
    }
  }
  return s;
}

// Replaces the script whole: written aside, then renamed over it, so a
// crash leaves the old description.
bool WriteScript(const Script& s) {
  const std::string path = ScriptPath();
  // Written in the same folder as the target, so the rename stays within one file system and can
  // replace the file in a single step.
  const std::string aside = path + ".new";
  {
    std::ofstream out(aside, std::ios::trunc);
    for (const auto& l : s.header) out << l << "\n";
    for (const auto& [name, keys] : s.sections) {
      out << "[" << name << "]\n";
      for (const auto& [k, v] : keys) out << k << " = " << v << "\n";
    }
    // Buffered output may fail only when it reaches the disk. Flushing here brings such an error
    // into the stream state, so a partial file is not renamed over the good one.
    out.flush();
    if (!out) return false;
  }
  std::error_code ec;
  // Runs after the block above has closed the stream. The error_code form reports failure through
  // the return value instead of throwing.
  std::filesystem::rename(aside, path, ec);
  return !ec;
}

// A value the stand-in can read back: one line, no section bracket; lists
// of numbers for the code keys.
bool ValidValue(const std::string& key, const std::string& value, std::string* problem) {
  // Each entry takes one line in the script, so a line break in a value would cut it in two and
  // the rest would be read as an entry of its own.
  if (value.find_first_of("\r\n") != std::string::npos || (!value.empty() && value[0] == '[')) {
    *problem = "a value is one line and does not start with '['";
    return false;
  }
  if (key == "trays" || key == "paper" || key == "traymedia" || key == "attributes" || key == "options" ||
      key == "memory" || key == "memorytype") {
    std::stringstream ss(value);
    // An empty value yields no pieces and passes; "3,,4" yields an empty middle piece and is
    // refused.
    for (std::string piece; std::getline(ss, piece, ',');) {
      piece = Trim(piece);
      char* end = nullptr;
      // Base 0 accepts decimal, hex and octal: 0x200 and 512 are the same number, while 010 means
      // 8. The comma operator runs strtoul before end is tested, and any character left over
      // refuses the piece. The text is stored as typed; the number itself is not used.
      if (piece.empty() || (std::strtoul(piece.c_str(), &end, 0), *end != 0)) {
        *problem = key + " takes numbers separated by commas";
        return false;
      }
    }
  }
  // These keys take a fixed set of words: notready belongs to open alone, fail102 to request and
  // channel. An empty value is refused here, unlike for the number lists. Keys tested in neither
  // group accept any single-line text.
  if ((key == "open" && value != "ok" && value != "fail" && value != "notready") ||
      ((key == "request" || key == "channel") && value != "ok" && value != "fail102" && value != "fail")) {
    *problem = std::string("bad value for ") + key;
    return false;
  }
  return true;
}

int Usage(const std::string& problem) {
  fprintf(stderr, "zema: device: %s\nusage: zema device [--printer NAME] show|set KEY=VALUE...|query\n",
          problem.c_str());
  // Exit code 2 marks a wrong command line, apart from the 1 returned when the work itself fails.
  return 2;
}

// The printer as the simulated device's counterpart: bidirectional support
// switched on, and the driver INI naming the model the driver serves.
bool ConnectPrinter(const std::u16string& name, std::string* error) {
  HANDLE h = nullptr;
  // Changing the printer's attributes through SetPrinterW needs administrative access, so full
  // access is asked for at opening rather than failing halfway.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, &all)) {
    *error = zemacli::PrinterErrorText(GetLastError(), name);
    return false;
  }
  // The record's strings, pDriverName among them, point into this buffer, so it must stay alive
  // and unchanged until the INI entry has been written.
  std::vector<BYTE> buf;
  bool ok = zemacli::FetchTwoCall(buf, [&](BYTE* b, DWORD size, DWORD* needed) { return GetPrinterW(h, 2, b, size, needed); });
  if (ok) {
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    // The record is written back only if the flag was missing, so running set again on a connected
    // printer does not touch the spooler's settings.
    if (!(info->Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI)) {
      info->Attributes |= PRINTER_ATTRIBUTE_ENABLE_BIDI;
      ok = SetPrinterW(h, 2, buf.data(), 0) != FALSE;
    }
    WCHAR ini[kPathChars] = {};
    // When no INI path comes back this step is skipped and ok keeps its value, so the printer
    // still counts as connected.
    if (ok && PathGetDriverIniFor(h, ini) && ini[0]) {
      ok = WritePrivateProfileStringW(u"Models", info->pDriverName, kFixModelPrinter, ini) != FALSE;
    }
  }
  // The error is read before ClosePrinter, which could replace the last error.
  if (!ok) *error = zemacli::ErrorText(GetLastError());
  ClosePrinter(h);
  return ok;
}

// Why the driver's query of the printer's simulated device failed, told
// from its description: what the device lacks or refuses. Empty when the
// description shows no reason.
std::string QueryFailure(const std::string& printer) {
  // Reads the file afresh and returns the first reason that fits, in the order a query would meet
  // them: no description, refusal to open, refusal of the request, then a missing or different
  // model.
  const Script s = ReadScript();
  const auto it = s.sections.find(printer);
  const std::string model = zemacli::Utf8(kFixModelPrinter);
  const std::string describe = "`zema device set \"model=" + model + "\"` describes it";
  if (it == s.sections.end() || it->second.empty())
    return "the printer has no simulated device yet; " + describe;
  const std::map<std::string, std::string>& keys = it->second;
  // A missing key and an empty value look alike through this helper, which is why the model's
  // absence is tested with count() below.
  auto value = [&](const char* key) {
    const auto k = keys.find(key);
    return k == keys.end() ? std::string() : k->second;
  };
  if (value("open") == "fail") return "the simulated device refuses to be opened (open = fail)";
  if (value("request") == "fail") return "the simulated device refuses the query (request = fail)";
  if (!keys.count("model"))
    return "the simulated device reports no model name, and the driver answers only a device that reports "
           "its model; " + describe;
  // The comparison is exact, so a difference in case or an inner space is enough to count as
  // another model.
  if (value("model") != model)
    return "the simulated device reports the model \"" + value("model") + "\", and the driver serves \"" + model +
           "\"";
  return "";
}

// A context on the printer as the libraries make one, the device query run
// on it, and what the query found; a failed query says why.
int Query(const std::u16string& name, const std::string& printer) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, &use)) {
    fprintf(stderr, "zema: %s\n", zemacli::PrinterErrorText(GetLastError(), name).c_str());
    return 1;
  }
  // The step table is shared, not a copy: the two image steps replaced here stay in force for
  // other users of the table until they are put back at the end of this function.
  CtxSteps& steps = CtxStepTable();
  steps.loadImage = ImgStepLoadImage;
  steps.freeImageUse = ImgStepFreeImageUse;
  // Starts as failure, so a context that cannot be created also ends in exit code 1.
  int rc = 1;
  if (DriverContext* ctx = CtxCreateBasic(h, h, 0, kCtxKindUi)) {
    const BOOL ok = BidiQueryQuiet(ctx);
    printf("query: %s\n", ok ? "answered" : "failed");
    const struct {
      const char* label;
      WORD id;
    } shown[] = {{"duplex unit", ItemId::zdmSourceOptionTypeDuplex},
                 {"manual feed", ItemId::zdmSourceOptionTypeManual},
                 {"hard disk", ItemId::zdmOutputOptionTypeHDD},
                 {"memory (KB)", ItemId::zdmPrinterMemory}};
    // Printed whether or not the query was answered; after a failure these are simply the values
    // the context holds.
    for (const auto& s : shown) printf("  %-12s %ld\n", s.label, static_cast<long>(ItemGetById(ctx, s.id)));
    // The collation values the capability answers now offer: sorting (1)
    // needs the hard disk or enough memory.
    LONG values[16] = {};
    // The step may be unset; then n is 0 and sorting is shown as not offered.
    const int n = steps.availableValues ? steps.availableValues(ctx, ItemId::zdmSortType, values, 16) : 0;
    bool sort = false;
    // Bounded by the array size as well as by n, so a count above 16 cannot read past values.
    for (int i = 0; i < n && i < 16; ++i) sort = sort || values[i] == 1;
    printf("  sorting      %s\n", sort ? "offered" : "not offered");
    rc = ok ? 0 : 1;
    if (!ok) {
      const std::string why = QueryFailure(printer);
      fprintf(stderr, "zema: device query: %s\n",
              why.empty() ? "the driver's query of the simulated device failed" : why.c_str());
    }
    // The context goes first, then the caches and the handle table. The replaced image steps are
    // restored only after that, so the cleanup still runs with the steps the images were loaded
    // by. The printer handle, which the context was created with, is closed last.
    CtxReleaseEx(ctx, kReleaseDestroy);
  }
  CtxCacheExpire(1);
  ImgFreeProcessCache();
  CtxFreeTemplate();
  HandleTableFree();
  steps.loadImage = CtxStepDefaults().loadImage;
  steps.freeImageUse = CtxStepDefaults().freeImageUse;
  ClosePrinter(h);
  return rc;
}

}  // namespace

// Takes the system directory as a Windows path and maps it to the host's file system; if either
// step fails the result is empty.
std::string DeviceLibraryFolder() {
  WCHAR dir[MAX_PATH] = {};
  if (!GetSystemDirectoryW(dir, MAX_PATH)) return "";
  char host[4096];
  return PlatMapPath(dir, host, sizeof host) ? host : "";
}

// For set, all words are checked before anything on the machine changes; then the library is
// installed, the printer connected and the description written. Each step returns early on
// failure, so a later one never runs without those before it.
int ZemaDeviceMain(const std::vector<std::string>& words, const std::string& libDir) {
  std::string printer = zemacli::Utf8(kFixModelPrinter);
  size_t i = 0;
  // Recognised only ahead of the subcommand; after show or query it counts as an unexpected
  // argument, and after set as an unknown setting.
  if (i < words.size() && words[i] == "--printer") {
    if (i + 1 >= words.size() || words[i + 1].empty()) return Usage("--printer needs a name");
    printer = words[i + 1];
    i += 2;
  }
  if (i >= words.size()) return Usage("needs show, set or query");
  const std::string sub = words[i++];
  std::u16string wide;
  // The name becomes a "[name]" line in the script, so a bracket or line break in it would spoil
  // the section heading, and it must be valid UTF-8 to be passed to the spooler.
  if (!zemacli::Wide(printer, &wide) || printer.find_first_of("[]\r\n") != std::string::npos)
    return Usage("the printer name cannot name a description");
  if (sub == "show" || sub == "query") {
    if (i != words.size()) return Usage(sub + " takes no arguments");
    if (sub == "query") return Query(wide, printer);
    const Script s = ReadScript();
    auto it = s.sections.find(printer);
    printf("printer: %s\n", printer.c_str());
    // A section without keys is treated like a missing one, and neither is an error: show still
    // returns 0.
    if (it == s.sections.end() || it->second.empty()) {
      printf("  (no description: the device answers nothing)\n");
      return 0;
    }
    for (const auto& [k, v] : it->second) printf("  %s = %s\n", k.c_str(), v.c_str());
    return 0;
  }
  if (sub != "set") return Usage("unknown subcommand \"" + sub + "\"");
  if (i == words.size()) return Usage("set needs KEY=VALUE");
  // Changes are gathered first, so one bad word among several leaves the description as it was. If
  // a key is given twice, the last value wins.
  std::map<std::string, std::string> changes;
  for (; i < words.size(); ++i) {
    const size_t eq = words[i].find('=');
    const std::string key = eq == std::string::npos ? words[i] : Trim(words[i].substr(0, eq));
    // A word without '=' always ends here, so the value below is cut at a real position. For
    // "model=A=B" the key is model and the value A=B.
    if (eq == std::string::npos || !kKeys.count(key)) {
      std::string known;
      for (const auto& [k, what] : kKeys) known += "\n  " + k + ": " + what;
      return Usage("unknown setting \"" + words[i] + "\"; the keys are:" + known);
    }
    std::string problem;
    const std::string value = Trim(words[i].substr(eq + 1));
    if (!ValidValue(key, value, &problem)) return Usage(problem);
    changes[key] = value;
  }
  // The machine's own copy of the stand-in, so that its description is this
  // machine's alone.
  const std::string folder = DeviceLibraryFolder();
  std::error_code ec;
  // The result is not tested here: if the folder could not be made, the copy below fails and
  // reports it.
  std::filesystem::create_directories(folder, ec);
  // The library is copied only when the folder has none; an existing copy is left as it is.
  if (folder.empty() || !std::filesystem::exists(folder + "/norvabidi.so")) {
    std::filesystem::copy_file(libDir + "/libnorvabidi.so", folder + "/norvabidi.so",
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
      fprintf(stderr, "zema: device: cannot install the device library: %s\n", ec.message().c_str());
      return 1;
    }
  }
  std::string error;
  // Done before the script is touched, so an unknown printer or a refused change leaves no
  // description behind.
  if (!ConnectPrinter(wide, &error)) {
    fprintf(stderr, "zema: device: %s\n", error.c_str());
    return 1;
  }
  // Reads, changes and rewrites the whole file, so other printers' sections and keys not named on
  // the command line keep their values.
  Script s = ReadScript();
  if (s.header.empty()) s.header.push_back("# simulated printers of this machine (zema device set)");
  for (const auto& [k, v] : changes) s.sections[printer][k] = v;
  if (!WriteScript(s)) {
    fprintf(stderr, "zema: device: cannot write %s\n", ScriptPath().c_str());
    return 1;
  }
  // Reached only once the file has been replaced, so each line printed is a stored setting, in key
  // order rather than the order typed.
  for (const auto& [k, v] : changes) printf("%s: %s = %s\n", printer.c_str(), k.c_str(), v.c_str());
  return 0;
}
