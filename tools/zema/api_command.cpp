// `zema api`: loads libzemaexc through the stand-in loader, checks the
// printer's API version, opens one handle, asks Init for --version, and
// runs the command line's calls on it in order. Each answer is one or more
// stable lines: "NAME rc=N" and the fields that go with it.
#include "api_command.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/zemaexc_api.h"
#include "cli_text.h"
#include "print_command.h"
#include "win/loader.h"

namespace {

struct Api {
  decltype(&ZEMADrvCheckAPIVer) checkVersion;
  decltype(&ZEMADrvEnable) enable;
  decltype(&ZEMADrvInit) init;
  decltype(&ZEMADrvGetCaps) getCaps;
  decltype(&ZEMADrvGetDevmode) getDevmode;
  decltype(&ZEMADrvGetDevmodeEx) getDevmodeEx;
  decltype(&ZEMADrvSaveQualityData) saveQuality;
  decltype(&ZEMADrvRestoreQualityData) restoreQuality;
  decltype(&ZEMADrvGetLastError) lastError;
  decltype(&ZEMADrvDisable) disable;
};

template <typename F>
bool Bind(HMODULE lib, const char* name, F* out) {
  *out = reinterpret_cast<F>(GetProcAddress(lib, name));
  if (!*out) fprintf(stderr, "zema api: libzemaexc lacks %s\n", name);
  return *out != nullptr;
}

bool LoadApi(HMODULE lib, Api* a) {
  return Bind(lib, "ZEMADrvCheckAPIVer", &a->checkVersion) && Bind(lib, "ZEMADrvEnable", &a->enable) &&
         Bind(lib, "ZEMADrvInit", &a->init) && Bind(lib, "ZEMADrvGetCaps", &a->getCaps) &&
         Bind(lib, "ZEMADrvGetDevmode", &a->getDevmode) && Bind(lib, "ZEMADrvGetDevmodeEx", &a->getDevmodeEx) &&
         Bind(lib, "ZEMADrvSaveQualityData", &a->saveQuality) &&
         Bind(lib, "ZEMADrvRestoreQualityData", &a->restoreQuality) &&
         Bind(lib, "ZEMADrvGetLastError", &a->lastError) && Bind(lib, "ZEMADrvDisable", &a->disable);
}

// A whole unsigned number (decimal, or hex after 0x); false otherwise.
bool ParseNumber(const std::string& text, uint32_t* out) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = strtoull(text.c_str(), &end, 0);
  if (errno != 0 || *end != 0 || v > 0xFFFFFFFFull) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

std::string Narrow(const uint16_t* wide, size_t max) {
  std::u16string w;
  for (size_t i = 0; i < max && wide[i]; ++i) w.push_back(static_cast<char16_t>(wide[i]));
  return zemacli::Shown(zemacli::Utf8(w));
}

// The status ids of id 0's bitmap, as ranges "1-36 38-43 ...".
std::string IdRanges(const uint8_t* bits, uint32_t length) {
  std::string out;
  uint32_t start = 0;
  for (uint32_t id = 1; id <= length * 8 + 1; ++id) {
    const bool set = id <= length * 8 && (bits[(id - 1) / 8] & (0x80u >> ((id - 1) % 8)));
    if (set && !start) start = id;
    if (!set && start) {
      if (!out.empty()) out += ' ';
      out += std::to_string(start);
      if (id - 1 > start) out += "-" + std::to_string(id - 1);
      start = 0;
    }
  }
  return out.empty() ? "(none)" : out;
}

void PrintDevmode(const std::vector<uint8_t>& bytes) {
  ZemaDevmodeW dm;
  memcpy(&dm, bytes.data(), sizeof dm);
  printf("  device=\"%s\" version=0x%04X driver=0x%04X size=%u extra=%u fields=0x%08" PRIX32 "\n",
         Narrow(dm.dmDeviceName, 32).c_str(), dm.dmSpecVersion, dm.dmDriverVersion, dm.dmSize, dm.dmDriverExtra,
         dm.dmFields);
  printf("  orientation=%d paper=%d copies=%d source=%d quality=%d color=%d duplex=%d collate=%d form=\"%s\"\n",
         dm.dmOrientation, dm.dmPaperSize, dm.dmCopies, dm.dmDefaultSource, dm.dmPrintQuality, dm.dmColor,
         dm.dmDuplex, dm.dmCollate, Narrow(dm.dmFormName, 32).c_str());
  // The common settings block's header in the private part: its tag (8
  // ANSI bytes, empty when the devmode carries no block) and version byte.
  constexpr size_t kBlockTag = 276;
  constexpr size_t kBlockVersion = 284;
  if (bytes.size() > kBlockVersion) {
    std::string tag;
    for (size_t i = kBlockTag; i < kBlockTag + 8 && bytes[i]; ++i) tag += static_cast<char>(bytes[i]);
    printf("  block=\"%s\" version=%u\n", zemacli::Shown(tag).c_str(), bytes[kBlockVersion]);
  }
}

}  // namespace

bool ParseApiWords(const std::vector<std::string>& words, ApiRequest* request, std::string* problem) {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    auto value = [&](const char* option, std::string* out) {
      const std::string prefix = std::string(option) + "=";
      if (w == option) {
        if (i + 1 >= words.size()) {
          *problem = std::string(option) + " needs a value";
          return false;
        }
        *out = words[++i];
      } else {
        *out = w.substr(prefix.size());
      }
      if (out->empty()) {
        *problem = std::string(option) + " needs a value";
        return false;
      }
      return true;
    };
    if (w == "--printer" || w.rfind("--printer=", 0) == 0) {
      if (!value("--printer", &request->printer)) return false;
      continue;
    }
    if (w == "--version" || w.rfind("--version=", 0) == 0) {
      std::string v;
      uint32_t n = 0;
      if (!value("--version", &v)) return false;
      if (!ParseNumber(v, &n) || n > 0x7FFFFFFF) {
        *problem = "--version needs a number, not " + v;
        return false;
      }
      request->version = static_cast<int>(n);
      continue;
    }
    if (w.size() > 1 && w[0] == '-') {
      *problem = "unknown option " + w;
      return false;
    }
    ApiStep step{w, {}};
    if (w == "caps" || w == "devmode") {
      uint32_t n = 0;
      if (i + 1 >= words.size() || !ParseNumber(words[i + 1], &n)) {
        *problem = w + (w == "caps" ? " needs an id" : " needs a mode") + " (a number)";
        return false;
      }
      step.arg = words[++i];
    } else if (w != "apiver" && w != "caps0" && w != "qsave" && w != "qrestore" && w != "lasterr") {
      *problem = "unknown command " + w;
      return false;
    }
    request->steps.push_back(step);
  }
  if (request->steps.empty()) {
    *problem = "no command";
    return false;
  }
  return true;
}

int ZemaApiMain(const ApiRequest& request, const std::string& libDir) {
  const std::string printer = request.printer.empty() ? zemacli::Utf8(PrintDefaultPrinter()) : request.printer;
  std::u16string wname;
  if (!zemacli::Wide(printer, &wname)) {
    fprintf(stderr, "zema api: the printer name is not UTF-8 text\n");
    return 1;
  }
  std::string error;
  void* opened = PrintOpenPrinter(wname, libDir, &error);
  if (!opened) {
    fprintf(stderr, "zema api: printer \"%s\": %s\n", zemacli::Shown(printer).c_str(), error.c_str());
    return 1;
  }
  PrintClosePrinter(opened);

  HMODULE lib = LoadLibraryW(u"zemaexc");
  if (!lib) {
    fprintf(stderr, "zema api: libzemaexc could not be loaded; check that the build's libzemaexc.so is there\n");
    return 1;
  }
  Api api{};
  if (!LoadApi(lib, &api)) {
    FreeLibrary(lib);
    return 1;
  }
  ZemaApiHandle h = api.enable(printer.c_str());
  if (!h) {
    fprintf(stderr, "zema api: no handle on the printer \"%s\"\n", zemacli::Shown(printer).c_str());
    FreeLibrary(lib);
    return 1;
  }
  if (request.version >= 0) {
    const ZemaApiInitRecord init{0, request.version};
    printf("init %d rc=%d\n", request.version, api.init(h, &init));
  }
  bool failed = false;
  for (const ApiStep& s : request.steps) {
    if (s.command == "apiver") {
      printf("apiver=%d\n", api.checkVersion(printer.c_str()));
    } else if (s.command == "caps0") {
      const int32_t length = api.getCaps(h, 0, nullptr);
      std::vector<uint8_t> bits(64, 0);
      const int32_t r = length > 0 && length <= 64 ? api.getCaps(h, 0, bits.data()) : length;
      printf("caps0 rc=%d\n", r);
      if (r > 0 && r <= 64) printf("  status ids: %s\n", IdRanges(bits.data(), static_cast<uint32_t>(r)).c_str());
      failed |= r <= 0;
    } else if (s.command == "caps") {
      uint32_t id = 0;
      ParseNumber(s.arg, &id);
      // Without the id's shape table only the answer without a buffer is
      // asked: the count of a list, or a scalar's value.
      const int32_t r = api.getCaps(h, id, nullptr);
      printf("caps %s rc=%d err=%d\n", s.arg.c_str(), r, api.lastError(h));
      failed |= r < 0;
    } else if (s.command == "devmode") {
      uint32_t mode = 0;
      ParseNumber(s.arg, &mode);
      std::vector<uint8_t> out(ZEMA_DEVMODEW_TOTAL);
      const int32_t size = api.getDevmode(h, mode, nullptr);
      const int32_t r = size == static_cast<int32_t>(ZEMA_DEVMODEW_TOTAL)
                            ? api.getDevmode(h, mode, reinterpret_cast<ZemaDevmodeW*>(out.data()))
                            : size;
      printf("devmode %s rc=%d err=%d\n", s.arg.c_str(), r, api.lastError(h));
      if (r == static_cast<int32_t>(ZEMA_DEVMODEW_TOTAL)) PrintDevmode(out);
      failed |= r < 0;
    } else if (s.command == "qsave") {
      const int32_t r = api.saveQuality(h);
      printf("qsave rc=%d\n", r);
      failed |= r != 1;
    } else if (s.command == "qrestore") {
      const int32_t r = api.restoreQuality(h);
      printf("qrestore rc=%d\n", r);
      failed |= r != 1;
    } else if (s.command == "lasterr") {
      printf("lasterr=%d\n", api.lastError(h));
    }
  }
  api.disable(h);
  FreeLibrary(lib);
  return failed ? 1 : 0;
}
