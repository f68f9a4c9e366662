// `zema pjl`: loads libzemaexc through the stand-in loader, opens one
// handle on the printer and runs the command line's calls on it in order.
// Every answer is printed as stable lines: a PJL text one line a line
// (without its CR LF, indented), a list on one line, blank-separated.
#include "pjl_command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "api/zemaexc_pjl.h"
#include "cli_text.h"
#include "gdiplay/file_read.h"
#include "print_command.h"
#include "win/loader.h"

namespace {

// Turns the command's words into a list of steps, then runs them through function pointers looked
// up by name in the library. ParsePjlWords only fills the PjlRequest; ZemaPjlMain checks the
// printer, binds the whole table and gets the handle before the first step runs. Most answers come
// through Fetch, which sizes and fills a buffer, and are then split by PrintText or ListItems. A
// negative result marks the run as failed but lets later steps go on, while a base file that
// cannot be read ends the loop.
struct Api {
  decltype(&ExcGetExclusive) getExclusive;
  decltype(&ExcFreeExclusive) freeExclusive;
  decltype(&ExcSetCommandBase) setBase;
  decltype(&ExcGetCommandBase) getBase;
  decltype(&ExcUpdateCommand) update;
  decltype(&ExcGetCommandChange) getChange;
  decltype(&ExcGetCommandValue) getValue;
  decltype(&ExcGetPrinterOption) getOption;
  decltype(&ExcGetPrinterValue) getPrinterValue;
  decltype(&ExcGetWaterMarkList) getWatermarks;
  decltype(&ExcGetIniFileName) getIni;
  decltype(&ExcGetDriverDevmode) getDevmode;
};

// F is deduced from the field behind out, so the cast takes the signature declared in the API
// header. The compiler cannot tell whether name and field belong together: a mixed-up pair would
// bind and then be called with the wrong signature.
template <typename F>
bool Bind(HMODULE lib, const char* name, F* out) {
  *out = reinterpret_cast<F>(GetProcAddress(lib, name));
  if (!*out) fprintf(stderr, "zema pjl: libzemaexc lacks %s\n", name);
  return *out != nullptr;
}

// The chain stops at the first name that is not found, so one run reports one missing name and the
// later fields stay as the caller set them. The table may be used only after true, and a new field
// needs its own Bind here.
bool LoadApi(HMODULE lib, Api* a) {
  return Bind(lib, "ExcGetExclusive", &a->getExclusive) && Bind(lib, "ExcFreeExclusive", &a->freeExclusive) &&
         Bind(lib, "ExcSetCommandBase", &a->setBase) && Bind(lib, "ExcGetCommandBase", &a->getBase) &&
         Bind(lib, "ExcUpdateCommand", &a->update) && Bind(lib, "ExcGetCommandChange", &a->getChange) &&
         Bind(lib, "ExcGetCommandValue", &a->getValue) && Bind(lib, "ExcGetPrinterOption", &a->getOption) &&
         Bind(lib, "ExcGetPrinterValue", &a->getPrinterValue) &&
         Bind(lib, "ExcGetWaterMarkList", &a->getWatermarks) && Bind(lib, "ExcGetIniFileName", &a->getIni) &&
         Bind(lib, "ExcGetDriverDevmode", &a->getDevmode);
}

// An answer fetched by the two-call contract: the result of the final call
// and the bytes (empty when there is no answer).
struct Answer {
  int32_t result = 0;
  std::string bytes;
};

// Call takes a buffer size, a buffer and a length. For a 12-byte answer the first call returns 1
// and sets len to 12, then the second fills 12 bytes and returns 0.
template <typename Call>
Answer Fetch(Call call) {
  Answer a;
  uint32_t len = 0;
  a.result = call(0, nullptr, &len);
  // A negative result leaves here unchanged, which is how callers see the error. A result of 1
  // with length 0 also leaves with empty bytes, and callers do not count it as a failure.
  if (a.result != 1 || len == 0) return a;
  // The bytes keep this full size, including any NUL the library writes at the end, so readers of
  // an Answer have to look for the NUL themselves.
  a.bytes.assign(len, '\0');
  a.result = call(len, a.bytes.data(), &len);
  // A buffer filled by a failed call must not be printed as an answer.
  if (a.result != 0) a.bytes.clear();
  return a;
}

// The lines of a PJL text, each without its CR LF and indented.
void PrintText(const std::string& text) {
  size_t at = 0;
  // The text ends at its first NUL, or at the last byte if there is none. For "A", CR, LF, "B",
  // NUL the end is 4: the first pass prints "A" and moves to 3, the second prints "B" and moves
  // past the end.
  const size_t end = text.find('\0') == std::string::npos ? text.size() : text.find('\0');
  while (at < end) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos || nl > end) nl = end;
    size_t stop = nl;
    // The test against at matters for an empty line, where the byte before stop belongs to the
    // line above or lies before the text.
    if (stop > at && text[stop - 1] == '\r') --stop;
    printf("  %s\n", text.substr(at, stop - at).c_str());
    at = nl + 1;
  }
}

// The texts of a list (each NUL-ended, the list ended by one more NUL).
std::vector<std::string> ListItems(const std::string& list) {
  std::vector<std::string> items;
  size_t at = 0;
  // With "A4", NUL, "A3", NUL, NUL, at goes from 0 to 3 to 6, where the extra NUL ends the list
  // with two items. An empty answer gives no items.
  while (at < list.size() && list[at]) {
    const size_t nul = list.find('\0', at);
    items.push_back(list.substr(at, nul - at));
    at = nul + 1;
  }
  return items;
}

const char* Meaning(int32_t r) {
  switch (r) {
    case 0: return "ok";
    case 1: return "a change is ready";
    case -1: return "error";
    case -2: return "refused: no text, or not every required line";
    default: return "unexpected result";
  }
}

// The base file: its bytes, each bare LF taken as CR LF so that a file
// written with an editor's line ends reads as PJL lines.
bool ReadBase(const std::string& path, std::string* text, std::string* why) {
  std::string raw;
  // On failure the reason is left in *why and *text is not touched.
  if (!gdiplay::PlayReadFile(path, zemacli::kPjlBaseMaxBytes, &raw, why)) return false;
  text->clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    // Looks at the raw bytes, so an LF that already follows a CR gets no second one: "a", LF, "b",
    // CR, LF becomes "a", CR, LF, "b", CR, LF.
    if (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r')) text->push_back('\r');
    text->push_back(raw[i]);
  }
  return true;
}

// The lines a base must hold (the library refuses a base without them with
// -2), named as the user writes them.
const char* const kBaseRequired[] = {"APLPAGESIZE", "APLPAGELAYOUT", "PAPER", "TRAY"};

// The required lines a base text lacks, as "@PJL SET PAPER and @PJL SET TRAY";
// empty when it has them all.
std::string MissingBaseLines(const std::string& text) {
  // Collects the name of each SET line in upper case and then looks up the required ones. Only
  // presence counts; the values are not examined.
  std::vector<std::string> names;
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::stringstream words(line);
    std::string pjl, set, name;
    words >> pjl >> set;
    // toupper is defined for unsigned char values and EOF, so a byte above 127 has to be cast
    // before the call.
    for (char& c : pjl) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    for (char& c : set) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (pjl != "@PJL" || set != "SET") continue;
    // Reads up to the equals sign, so "@PJL SET paper = A4" gives "paper " here, "paper" after the
    // cut at the blank, and "PAPER" at the end.
    std::getline(words >> std::ws, name, '=');
    // The CR is in the set because a line without an equals sign is read to its end, and getline
    // took away only the LF.
    name = name.substr(0, name.find_first_of(" \t\r"));
    for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    names.push_back(name);
  }
  std::vector<std::string> missing;
  for (const char* want : kBaseRequired)
    if (std::find(names.begin(), names.end(), want) == names.end()) missing.push_back(std::string("@PJL SET ") + want);
  // The last item is joined with " and ", those between with a comma: three missing names read "x,
  // y and z".
  std::string out;
  for (size_t i = 0; i < missing.size(); ++i)
    out += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + missing[i];
  return out;
}

// An update line as given, with its CR LF added when it lacks one.
std::string UpdateLine(const std::string& arg) {
  // The size test comes first because size() - 2 would wrap round for an argument shorter than two
  // characters.
  if (arg.size() >= 2 && arg.compare(arg.size() - 2, 2, "\r\n") == 0) return arg;
  return arg + "\r\n";
}

// The caller must pass at least sizeof(ZemaDevmodeA) bytes, since the whole structure is copied
// out. Bytes after it show up only in the printed total.
void PrintDevmode(const std::string& bytes) {
  ZemaDevmodeA dm;
  memcpy(&dm, bytes.data(), sizeof dm);
  // One byte more than the 32 copied, so a name that fills its field is still NUL-ended for
  // printf.
  char name[33] = {};
  memcpy(name, dm.dmDeviceName, 32);
  char form[33] = {};
  memcpy(form, dm.dmFormName, 32);
  printf("devmode: %zu bytes\n", bytes.size());
  printf("  device name: %s\n", name);
  printf("  dmSize %u, dmDriverExtra %u, dmSpecVersion 0x%04x, dmDriverVersion 0x%04x\n", dm.dmSize,
         dm.dmDriverExtra, dm.dmSpecVersion, dm.dmDriverVersion);
  printf("  dmFields 0x%08x\n", dm.dmFields);
  printf("  orientation %d, paper size %d, copies %d, default source %d, print quality %d\n", dm.dmOrientation,
         dm.dmPaperSize, dm.dmCopies, dm.dmDefaultSource, dm.dmPrintQuality);
  printf("  color %d, duplex %d, y resolution %d, collate %d, form \"%s\"\n", dm.dmColor, dm.dmDuplex,
         dm.dmYResolution, dm.dmCollate, form);
}

}  // namespace

// Goes through the words once, adding a step for each command and its operand. On false, *request
// may already hold the printer and some steps, so it should be used only after true.
bool ParsePjlWords(const std::vector<std::string>& words, PjlRequest* request, std::string* problem) {
  bool operandsOnly = false;
  // A word an operand may be: anything after `--`, else not an option.
  auto operand = [&](size_t i, const char* what, const std::string& command) {
    if (i >= words.size()) {
      *problem = command + " needs " + what;
      return false;
    }
    const std::string& w = words[i];
    // A lone "-" passes as an operand, because only words longer than one character count as
    // options.
    if (!operandsOnly && w.size() > 1 && w[0] == '-') {
      *problem = command + " needs " + what + ", not the option " + w + " (put `--` before it)";
      return false;
    }
    return true;
  };
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (!operandsOnly && w == "--") {
      // Holds for all the words that follow, so `-- base -x` takes -x as the file, while in `base
      // -- -x` the operand check meets "--" first and refuses it.
      operandsOnly = true;
      continue;
    }
    if (!operandsOnly && (w == "--printer" || w.rfind("--printer=", 0) == 0)) {
      if (w == "--printer") {
        if (i + 1 >= words.size()) {
          *problem = "--printer needs a value";
          return false;
        }
        request->printer = words[++i];
      } else {
        // Skips the 10 characters of "--printer=", so "--printer=Lab" gives "Lab". If the option
        // is repeated, the last one wins.
        request->printer = w.substr(10);
      }
      // An empty name is refused here because ZemaPjlMain reads an empty printer as the default
      // one.
      if (request->printer.empty()) {
        *problem = "--printer needs a printer name";
        return false;
      }
      continue;
    }
    if (!operandsOnly && w.size() > 1 && w[0] == '-') {
      *problem = "unknown option " + w;
      return false;
    }
    PjlStep step;
    step.command = w;
    if (w == "base" || w == "update" || w == "values" || w == "option" || w == "value") {
      const char* what = w == "base" ? "a file" : w == "update" ? "a PJL line" : "a variable name";
      if (!operand(i + 1, what, w)) return false;
      step.arg = words[++i];
      // The flag is known only right after the name of `values`; anywhere else before `--` it ends
      // up as an unknown option.
      if (w == "values" && i + 1 < words.size() && !operandsOnly && words[i + 1] == "--available") {
        step.available = true;
        ++i;
      }
    } else if (w != "change" && w != "watermarks" && w != "ini-name" && w != "devmode") {
      *problem = "unknown pjl command \"" + zemacli::Shown(w) + "\"";
      return false;
    }
    request->steps.push_back(step);
  }
  if (request->steps.empty()) {
    *problem = "pjl needs at least one command";
    return false;
  }
  return true;
}

// Each early return gives back what was acquired so far; once the loop starts, the way out is
// through the release at the end.
int ZemaPjlMain(const PjlRequest& request, const std::string& libDir) {
  const std::string printer = request.printer.empty() ? zemacli::Utf8(PrintDefaultPrinter()) : request.printer;
  std::u16string wname;
  if (!zemacli::Wide(printer, &wname)) {
    fprintf(stderr, "zema pjl: the printer name is not UTF-8 text\n");
    return 1;
  }
  // The printer must be there (the built-in one is set up on first use).
  std::string error;
  void* opened = PrintOpenPrinter(wname, libDir, &error);
  if (!opened) {
    fprintf(stderr, "zema pjl: printer \"%s\": %s\n", zemacli::Shown(printer).c_str(), error.c_str());
    return 1;
  }
  // The open was only a test that the printer can be had. The library is given the printer's name,
  // not this handle.
  PrintClosePrinter(opened);

  HMODULE lib = LoadLibraryW(u"zemaexc");
  if (!lib) {
    fprintf(stderr, "zema pjl: libzemaexc could not be loaded; check that the build's libzemaexc.so is there\n");
    return 1;
  }
  Api api{};
  if (!LoadApi(lib, &api)) {
    FreeLibrary(lib);
    return 1;
  }
  ExcHandle* h = api.getExclusive(printer.c_str());
  if (!h) {
    fprintf(stderr, "zema pjl: no handle on the printer \"%s\"\n", zemacli::Shown(printer).c_str());
    FreeLibrary(lib);
    return 1;
  }
  bool failed = false;
  for (const PjlStep& s : request.steps) {
    if (s.command == "base") {
      std::string text, why;
      if (!ReadBase(s.arg, &text, &why)) {
        fprintf(stderr, "zema pjl: cannot read %s: %s\n", s.arg.c_str(), why.c_str());
        failed = true;
        // Leaves the loop rather than the function, so the handle and the library are still
        // released. Later steps are skipped, as they would run without the base they were meant
        // for.
        break;
      }
      uint32_t change = 0;
      const int32_t r = api.setBase(h, text.c_str(), &change);
      printf("base %s: %d (%s), change %u bytes\n", s.arg.c_str(), r, Meaning(r), change);
      if (r == -2) {
        const std::string missing = MissingBaseLines(text);
        if (!missing.empty()) printf("  the base lacks %s\n", missing.c_str());
      }
      // Only negative results are failures; 1 tells that a change is ready.
      failed |= r < 0;
      // Reads the base back from the library, also after a refusal, and prints that instead of the
      // file's text. The result of this read does not affect the exit code.
      const Answer b = Fetch([&](uint32_t n, char* buf, uint32_t* len) { return api.getBase(h, n, buf, len); });
      PrintText(b.bytes);
    } else if (s.command == "update") {
      uint32_t change = 0;
      const int32_t r = api.update(h, UpdateLine(s.arg).c_str(), &change);
      printf("update %s: %d (%s), change %u bytes\n", s.arg.c_str(), r, Meaning(r), change);
      failed |= r < 0;
    } else if (s.command == "change") {
      const Answer a = Fetch([&](uint32_t n, char* buf, uint32_t* len) { return api.getChange(h, n, buf, len); });
      printf("change:%s\n", a.bytes.empty() ? " (none)" : "");
      PrintText(a.bytes);
      failed |= a.result < 0;
    } else if (s.command == "values" || s.command == "option") {
      // Both commands return a NUL-separated list, so one branch serves them. The available flag
      // reaches getValue alone.
      const Answer a = Fetch([&](uint32_t n, char* buf, uint32_t* len) {
        return s.command == "values" ? api.getValue(h, s.arg.c_str(), s.available ? 1 : 0, n, buf, len)
                                     : api.getOption(h, s.arg.c_str(), n, buf, len);
      });
      printf("%s %s%s:", s.command.c_str(), s.arg.c_str(), s.available ? " --available" : "");
      const std::vector<std::string> items = ListItems(a.bytes);
      if (items.empty()) printf(" (none)");
      for (const std::string& v : items) printf(" %s", v.c_str());
      printf("\n");
      failed |= a.result < 0;
    } else if (s.command == "value") {
      const Answer a =
          Fetch([&](uint32_t n, char* buf, uint32_t* len) { return api.getPrinterValue(h, s.arg.c_str(), n, buf, len); });
      printf("value %s: %s\n", s.arg.c_str(), a.bytes.empty() ? "(none)" : a.bytes.c_str());
      failed |= a.result < 0;
    } else if (s.command == "watermarks") {
      // Kind 0 is the text stamps and 1 the image stamps; an error in the first does not keep the
      // second from being fetched.
      for (int32_t kind = 0; kind <= 1; ++kind) {
        const Answer a = Fetch(
            [&](uint32_t n, char* buf, uint32_t* len) { return api.getWatermarks(h, kind, n, buf, len); });
        // Each item is a whole PJL text of its own, so the list is split at the NULs first and
        // each stamp into lines afterwards.
        const std::vector<std::string> blocks = ListItems(a.bytes);
        printf("watermarks %s: %zu stamp(s)\n", kind ? "image" : "text", blocks.size());
        for (size_t i = 0; i < blocks.size(); ++i) {
          printf(" stamp %zu:\n", i + 1);
          PrintText(blocks[i]);
        }
        failed |= a.result < 0;
      }
    } else if (s.command == "ini-name") {
      // Asks by printer name, not through the handle, so the earlier steps' handle plays no part
      // in this call.
      const Answer a =
          Fetch([&](uint32_t n, char* buf, uint32_t* len) { return api.getIni(printer.c_str(), n, buf, len); });
      printf("ini-name: %s\n", a.bytes.empty() ? "(none)" : a.bytes.c_str());
      failed |= a.result < 0;
    } else if (s.command == "devmode") {
      uint32_t len = 0;
      int32_t r = api.getDevmode(printer.c_str(), 1, 0, nullptr, &len);
      std::string bytes;
      // An answer smaller than the structure is not fetched, because PrintDevmode copies the full
      // structure. r then stays 1 and the branch below counts it as a failure.
      if (r == 1 && len >= sizeof(ZemaDevmodeA)) {
        bytes.assign(len, '\0');
        r = api.getDevmode(printer.c_str(), 1, len, reinterpret_cast<ZemaDevmodeA*>(bytes.data()), &len);
      }
      // Stricter than the other steps: anything but 0 fails, since there is no devmode to print.
      if (r == 0) {
        PrintDevmode(bytes);
      } else {
        printf("devmode: %d (%s)\n", r, Meaning(r));
        failed = true;
      }
    }
  }
  // Must come before FreeLibrary, because the function behind this pointer lives in the library.
  api.freeExclusive(h);
  // Unloading the library gives back what it kept for the process.
  FreeLibrary(lib);
  return failed ? 1 : 0;
}
