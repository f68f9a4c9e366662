// zema: plays the print system for people and tests. Subcommands act on a
// machine kept under a root folder (--root DIR; by default a per-user
// folder, created and set up with the built-in printer on first use).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fixture/model_fixture.h"
#include "plat/loader.h"
#include "plat/plat.h"
#include "print_command.h"
#include "win/kernel.h"
#include "win/nls.h"
#include "win/winspool.h"
#include "zemadump/stream_dump.h"

namespace {
int Usage() {
  fprintf(stderr,
          "usage: zema [--root DIR] COMMAND ...\n"
          "commands:\n"
          "  setup                     install the built-in model's driver and printer\n"
          "  printer add NAME [--driver D]\n"
          "                            add a printer (default driver: the built-in model's)\n"
          "  printer list              list the printers of the machine\n"
          "  printer show NAME         show a printer's settings and printer data\n"
          "  print [--printer NAME] [--devmode FILE] [-o FILE] [PAGE-SCRIPT]\n"
          "                            print a page script (default: a test page) and\n"
          "                            keep the job's stream in FILE (zema-print.prn)\n"
          "  dump FILE                 list and check a job stream\n");
  return 2;
}

std::string DefaultRoot() {
  const char* home = getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.zema/root";
}

// The build's library folder: ../lib beside the program.
std::string LibDir() {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  exe[n] = 0;
  std::string dir(exe);
  dir.resize(dir.rfind('/'));
  return dir + "/../lib";
}

std::string Utf8(const WCHAR* s) {
  if (!s) return "";
  int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return "";
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n) - 1);
  return out;
}

std::u16string Wide(const std::string& s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
  if (n <= 0) return u"";
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, out.data(), n);
  out.resize(static_cast<size_t>(n) - 1);
  return out;
}

const char* TypeName(DWORD type) {
  switch (type) {
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    default: return "REG_?";
  }
}

// One printer-data value on a line: name, type, size, then the value.
void PrintValue(const PRINTER_ENUM_VALUESW& v) {
  printf("  %-28s %-13s %5u  ", Utf8(v.pValueName).c_str(), TypeName(v.dwType), v.cbData);
  if (v.dwType == REG_DWORD && v.cbData == 4) {
    DWORD d;
    memcpy(&d, v.pData, 4);
    printf("%u (0x%08x)\n", d, d);
  } else if ((v.dwType == REG_SZ || v.dwType == REG_EXPAND_SZ) && v.cbData >= 2) {
    std::u16string text(v.cbData / 2, u'\0');
    memcpy(text.data(), v.pData, text.size() * 2);
    printf("\"%s\"\n", Utf8(text.c_str()).c_str());
  } else {
    constexpr DWORD kShown = 16;  // enough to recognise a value; the rest is summarised
    for (DWORD i = 0; i < v.cbData && i < kShown; ++i) printf("%02x ", v.pData[i]);
    printf(v.cbData > kShown ? "...\n" : "\n");
  }
}

int PrinterList() {
  DWORD needed = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buf(needed ? needed : 1);
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), needed, &needed, &count)) {
    fprintf(stderr, "zema: cannot list printers (error %u)\n", GetLastError());
    return 1;
  }
  if (count == 0) printf("(no printers)\n");
  for (DWORD i = 0; i < count; ++i) {
    PRINTER_INFO_2W pi;
    memcpy(&pi, buf.data() + i * sizeof pi, sizeof pi);
    printf("%s\t%s\t%s\n", Utf8(pi.pPrinterName).c_str(), Utf8(pi.pDriverName).c_str(), Utf8(pi.pPortName).c_str());
  }
  return 0;
}

int PrinterShow(const std::string& name) {
  std::u16string wname = Wide(name);
  HANDLE h = nullptr;
  if (!OpenPrinterW(wname.data(), &h, nullptr)) {
    fprintf(stderr, "zema: no printer \"%s\" (error %u)\n", name.c_str(), GetLastError());
    return 1;
  }
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed ? needed : 1);
  if (!GetPrinterW(h, 2, buf.data(), needed, &needed)) {
    fprintf(stderr, "zema: cannot read the printer (error %u)\n", GetLastError());
    ClosePrinter(h);
    return 1;
  }
  PRINTER_INFO_2W pi;
  memcpy(&pi, buf.data(), sizeof pi);
  printf("Printer:         %s\n", Utf8(pi.pPrinterName).c_str());
  printf("Server:          %s\n", pi.pServerName ? Utf8(pi.pServerName).c_str() : "(local)");
  printf("Driver:          %s\n", Utf8(pi.pDriverName).c_str());
  printf("Port:            %s\n", Utf8(pi.pPortName).c_str());
  if (pi.pShareName) printf("Share:           %s\n", Utf8(pi.pShareName).c_str());
  if (pi.pComment) printf("Comment:         %s\n", Utf8(pi.pComment).c_str());
  if (pi.pLocation) printf("Location:        %s\n", Utf8(pi.pLocation).c_str());
  printf("Print processor: %s\n", Utf8(pi.pPrintProcessor).c_str());
  printf("Data type:       %s\n", Utf8(pi.pDatatype).c_str());
  printf("Attributes:      0x%08x\n", pi.Attributes);
  printf("Priority:        %u (default %u)\n", pi.Priority, pi.DefaultPriority);
  printf("Status:          0x%08x\n", pi.Status);
  printf("Jobs:            %u\n", pi.cJobs);
  if (pi.pDevMode)
    printf("Device mode:     %u + %u bytes, fields 0x%08x\n", pi.pDevMode->dmSize, pi.pDevMode->dmDriverExtra,
           pi.pDevMode->dmFields);
  else
    printf("Device mode:     (none)\n");
  GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> drv(needed ? needed : 1);
  if (GetPrinterDriverW(h, nullptr, 3, drv.data(), needed, &needed)) {
    DRIVER_INFO_3W di;
    memcpy(&di, drv.data(), sizeof di);
    printf("Driver file:     %s\n", Utf8(di.pDriverPath).c_str());
    printf("Interface file:  %s\n", Utf8(di.pConfigFile).c_str());
    printf("Data file:       %s\n", Utf8(di.pDataFile).c_str());
  }
  for (const WCHAR* key : {u"PrinterDriverData", u"DsSpooler"}) {
    DWORD count = 0;
    needed = 0;
    DWORD rc = EnumPrinterDataExW(h, key, nullptr, 0, &needed, &count);
    std::vector<BYTE> values(needed ? needed : 1);
    if (rc == ERROR_MORE_DATA) rc = EnumPrinterDataExW(h, key, values.data(), needed, &needed, &count);
    if (rc != ERROR_SUCCESS) count = 0;
    printf("Printer data (%s): %u value%s\n", Utf8(key).c_str(), count, count == 1 ? "" : "s");
    for (DWORD i = 0; i < count; ++i) {
      PRINTER_ENUM_VALUESW v;
      memcpy(&v, values.data() + i * sizeof v, sizeof v);
      PrintValue(v);
    }
  }
  ClosePrinter(h);
  return 0;
}

int Setup(const std::string& root) {
  std::string error;
  if (!FixSetupRoot(LibDir(), "", &error)) {
    fprintf(stderr, "zema: setup failed: %s\n", error.c_str());
    return 1;
  }
  printf("root: %s\nprinter: %s\n", root.c_str(), Utf8(kFixModelPrinter).c_str());
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string root;
  size_t i = 0;
  while (i < args.size() && args[i].rfind("--", 0) == 0) {
    if (args[i] == "--root" && i + 1 < args.size()) {
      root = args[i + 1];
      i += 2;
    } else {
      return Usage();
    }
  }
  // dump reads a file and touches no machine state: it needs no root.
  if (i < args.size() && args[i] == "dump")
    return ZemaDumpMain(std::vector<std::string>(args.begin() + i + 1, args.end()));
  if (i >= args.size()) return Usage();
  bool per_user = root.empty();
  if (per_user) root = DefaultRoot();
  struct stat st;
  bool first_use = stat(root.c_str(), &st) != 0;
  if (!PlatInit(root.c_str())) {
    fprintf(stderr, "zema: cannot use root folder %s\n", root.c_str());
    return 1;
  }
  // The built libraries answer the driver's library names wherever the
  // machine's driver folder lacks them.
  std::string libs = LibDir();
  if (!libs.empty()) PlatSetLibraryPath(libs.c_str());
  const std::string& cmd = args[i];
  if (cmd == "setup") return Setup(root);
  if (per_user && first_use && Setup(root) != 0) return 1;
  if (cmd == "print")
    return ZemaPrintMain(std::vector<std::string>(args.begin() + i + 1, args.end()), libs);
  if (cmd == "printer" && i + 1 < args.size()) {
    const std::string& sub = args[i + 1];
    if (sub == "list" && i + 2 == args.size()) return PrinterList();
    if (sub == "show" && i + 3 == args.size()) return PrinterShow(args[i + 2]);
    if (sub == "add" && i + 3 <= args.size()) {
      std::u16string name = Wide(args[i + 2]);
      std::u16string driver;
      if (i + 5 == args.size() && args[i + 3] == "--driver") driver = Wide(args[i + 4]);
      else if (i + 3 != args.size()) return Usage();
      std::string error;
      if (!FixAddPrinter(name.c_str(), driver.empty() ? nullptr : driver.c_str(), &error)) {
        fprintf(stderr, "zema: %s\n", error.c_str());
        return 1;
      }
      printf("added: %s\n", args[i + 2].c_str());
      return 0;
    }
  }
  return Usage();
}
