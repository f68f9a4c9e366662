// `zema print [--printer NAME] [--devmode FILE] [-o FILE] [PAGE-SCRIPT]`:
// plays a page script on the printer as GDI would (the GDI player driving
// libzemagr) and leaves the spool stream the output library wrote in FILE.
#include "print_command.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "gdiplay/gdiplay.h"
#include "win/ddi.h"

namespace {

constexpr char kDefaultOutput[] = "zema-print.prn";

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

int Usage() {
  fprintf(stderr, "usage: zema print [--printer NAME] [--devmode FILE] [-o FILE] [PAGE-SCRIPT]\n");
  return 2;
}

std::u16string Widen(const std::string& s) {
  std::u16string w;
  for (unsigned char c : s) w += static_cast<char16_t>(c);
  return w;
}

bool ReadFile(const std::string& path, std::vector<unsigned char>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

}  // namespace

int ZemaPrintMain(const std::vector<std::string>& args, const std::string& libDir) {
  std::u16string printerName = PrintDefaultPrinter();
  std::string printerArg(printerName.begin(), printerName.end());  // the built-in name is ASCII
  std::string devmodeFile;
  std::string output = kDefaultOutput;
  std::string scriptFile;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if ((a == "--printer" || a == "--devmode" || a == "-o") && i + 1 < args.size()) {
      const std::string& v = args[++i];
      if (a == "--printer") printerName = Widen(printerArg = v);
      else if (a == "--devmode") devmodeFile = v;
      else output = v;
    } else if (!a.empty() && a[0] != '-' && scriptFile.empty()) {
      scriptFile = a;
    } else {
      return Usage();
    }
  }

  gdiplay::PlayScript script;
  std::string error;
  const bool parsed = scriptFile.empty() ? gdiplay::PlayParseScript(kTestPage, &script, &error)
                                         : gdiplay::PlayLoadScript(scriptFile, &script, &error);
  if (!parsed) {
    fprintf(stderr, "zema print: %s\n", error.c_str());
    return 1;
  }

  // The GDI player finds the graphics library on ZEMA_LIB_PATH.
  if (!getenv("ZEMA_LIB_PATH") && !libDir.empty()) setenv("ZEMA_LIB_PATH", libDir.c_str(), 1);
  void* printer = PrintOpenPrinter(printerName, libDir, &error);
  if (!printer) {
    fprintf(stderr, "zema print: printer \"%s\": %s\n", printerArg.c_str(), error.c_str());
    return 1;
  }

  std::vector<unsigned char> devmode;
  if (!devmodeFile.empty()) {
    if (!ReadFile(devmodeFile, &devmode)) {
      fprintf(stderr, "zema print: cannot read %s\n", devmodeFile.c_str());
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

  // The output library writes the job where ZEMA_SPOOL_FILE says.
  unlink(output.c_str());
  setenv("ZEMA_SPOOL_FILE", output.c_str(), 1);
  gdiplay::PlayOptions options;
  options.driver = "zemagr";
  options.printer = printer;
  options.devmode = devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data());
  gdiplay::PlayReport report;
  gdiplay::PlayRun(script, options, &report);
  PrintClosePrinter(printer);
  if (!report.ok) {
    fprintf(stderr, "zema print: %s\n", report.error.c_str());
    for (const std::string& t : report.trace) fprintf(stderr, "  %s\n", t.c_str());
    return 1;
  }
  std::ifstream written(output, std::ios::binary | std::ios::ate);
  const long long bytes = written ? static_cast<long long>(written.tellg()) : 0;
  printf("printed %u page(s): %lld bytes in %s\n", report.pages, bytes, output.c_str());
  return 0;
}
