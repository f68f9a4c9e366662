// The document strings on the whole road of a print job: GDI's layer of
// the print system in front of the real graphics library, the document
// events of this library's code, and escape 122 as the graphics library
// receives it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gdiplay/gdiplay.h"
#include "print_gdi.h"
#include "support/test_printer.h"
#include "support/test_root.h"
#include "ui/events.h"
#include "ui/events_fixture.h"
#include "win/loader.h"

namespace {

// The whole road: GDI's layer in front of the real graphics library, the
// document events of this library, and the escape as the graphics library
// receives it.
TEST(DocumentEventsInAJob, DocumentStringsReachTheGraphicsLibrary) {
  HANDLE printer = AddTestPrinter(u"Job Printer");
  ASSERT_NE(printer, nullptr);
  ASSERT_TRUE(InstallOutputLibrary());
  const std::string spool = zematest::Root() + "/job.prn";
  setenv("ZEMA_SPOOL_FILE", spool.c_str(), 1);
  setenv("ZEMA_LIB_PATH", zematest::LibDir().c_str(), 1);
  // The graphics library keeps process state for its life; a reference
  // held here keeps it loaded across the layer's load and free.
  static HMODULE held = LoadLibraryW(u"zemagr");
  ASSERT_NE(held, nullptr);
  ASSERT_TRUE(InstallHelpTextLibrary(printer, "15000\tHeader text\n15001\tSecond\n15002\t" + std::string(300, 'z') + "\n"));

  gdiplay::PlayScript script;
  std::string error;
  ASSERT_TRUE(gdiplay::PlayParseScript("page\nendpage\n", &script, &error)) << error;
  zemagdi::GdiJob job;
  job.docEvent = &DrvDocumentEvent;
  gdiplay::PlayOptions options;
  options.driver = zemagdi::GdiBegin(&job);
  options.printer = printer;
  gdiplay::PlayReport report;
  gdiplay::PlayRun(script, options, &report);
  zemagdi::GdiEnd();
  unsetenv("ZEMA_SPOOL_FILE");
  CloseTestPrinter(printer);
  ASSERT_TRUE(report.ok) << report.error;

  const std::vector<std::pair<int, INT>> events = {{1, 1}, {2, 1}, {5, 1}, {13, 1}, {6, 1}, {7, 0}, {8, 0}, {10, 0}};
  EXPECT_EQ(job.events, events);
  ASSERT_EQ(job.escapes.size(), 1u);
  const zemagdi::EscapeSeen& seen = job.escapes[0];
  EXPECT_EQ(seen.escape, 122u);
  EXPECT_EQ(seen.bytes, 2104u);
  EXPECT_EQ(seen.answer, 1u);
  ASSERT_EQ(seen.input.size(), 2104u);
  EXPECT_EQ(RecordText(seen.input, 0), u"Header text");
  EXPECT_EQ(RecordText(seen.input, 1), u"Second");
  EXPECT_EQ(RecordText(seen.input, 2), std::u16string(260, u'z'));
  EXPECT_FALSE(zematest::ReadText(spool).empty()) << "the job was written";
}

}  // namespace
