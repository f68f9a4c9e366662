// The graphics library as GDI meets it: libzemagr loaded by name through the
// platform loader (so DllMain runs) and driven by the GDI player on a
// printer of the stand-in spooler, with the real settings engine behind it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gdiplay/gdiplay.h"
#include "support/test_root.h"
#include "support/test_printer.h"
#include "win/loader.h"

namespace {

gdiplay::PlayReport Play(HANDLE printer, const char* text) {
  gdiplay::PlayScript script;
  std::string error;
  EXPECT_TRUE(gdiplay::PlayParseScript(text, &script, &error)) << error;
  gdiplay::PlayOptions options;
  options.driver = "zemagr";
  options.printer = printer;
  gdiplay::PlayReport report;
  gdiplay::PlayRun(script, options, &report);
  return report;
}

bool Traced(const gdiplay::PlayReport& r, const std::string& line) {
  for (const std::string& l : r.trace)
    if (l == line) return true;
  return false;
}

TEST(DriverPlay, EnablesADeviceOnAPrinter) {
  setenv("ZEMA_LIB_PATH", zematest::LibDir().c_str(), 1);
  // The engine keeps its template context for the life of the process; one
  // reference held here keeps the library (and so that block) loaded.
  static HMODULE held = LoadLibraryW(u"zemagr");
  ASSERT_NE(held, nullptr);
  HANDLE printer = AddTestPrinter(u"Office");
  ASSERT_NE(printer, nullptr);
  gdiplay::PlayReport r = Play(printer, "page\nendpage\n");
  EXPECT_TRUE(Traced(r, "DrvEnableDriver=1"));
  EXPECT_TRUE(Traced(r, "DrvEnablePDEV=1")) << r.error;
  EXPECT_TRUE(Traced(r, "DrvCompletePDEV=1"));
  EXPECT_TRUE(Traced(r, "DrvDisablePDEV=1"));
  EXPECT_EQ(r.gdiinfo.ulVersion, 0x500u);
  EXPECT_EQ(r.gdiinfo.ulTechnology, 2u);
  EXPECT_GT(r.gdiinfo.ulLogPixelsX, 0u);
  EXPECT_EQ(r.gdiinfo.ulAspectXY, r.gdiinfo.ulLogPixelsX * 1414 / 1000);
  EXPECT_EQ(r.gdiinfo.flTextCaps, 0x581Fu);
  EXPECT_NE(r.devinfo.hpalDefault, nullptr);
  // The resident fonts come from the library's own resource file beside it.
  EXPECT_EQ(r.devinfo.cFonts, 4u);
  CloseTestPrinter(printer);
}

}  // namespace
