// The built graphics library, loaded by name by the GDI player on a printer
// of the built-in model, prints through the output library stand-in: the
// records of a job arrive in their order and the stream is well formed.
#include <gtest/gtest.h>

#include <string>

#include "job_printer.h"
#include "win/ddi.h"
#include "win/loader.h"
#include "zemadump/stream_dump.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JOB_HAVE_LSAN 1
#endif
#endif
#if !defined(JOB_HAVE_LSAN) && defined(__SANITIZE_ADDRESS__)
#define JOB_HAVE_LSAN 1
#endif
#ifdef JOB_HAVE_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

TEST(JobLibrary, PrintsAPageThroughTheOutputLibrary) {
  ASSERT_TRUE(jobtest::SetUpPrinter(u"Office"));
  std::vector<uint8_t> dm = jobtest::MakeDevmode();
  ASSERT_FALSE(dm.empty());
  jobtest::JobOptions o;
  o.devmode = dm.data();
  jobtest::JobRun r = jobtest::PlayJob("doc name=\"Report\" job=7\npage\n line 0 0 10 10\nendpage\n", o);
  ASSERT_TRUE(r.ok) << r.error;
  bool wellFormed = false;
  std::vector<jobtest::SpoolRec> recs = jobtest::SplitStream(r.stream, &wellFormed);
  ASSERT_TRUE(wellFormed);
  std::vector<int> tags;
  for (const auto& rec : recs) tags.push_back(rec.tag);
  EXPECT_EQ(tags, (std::vector<int>{243, 243, 244, 240, 245, 241}));
  // The library's own contexts loaded the printer's data file: its command
  // groups gave the job header and the page header their PJL text.
  ASSERT_GE(recs.size(), 3u);
  const std::string header(recs[0].payload.begin(), recs[0].payload.end());
  for (const char* line : {"@PJL SET PAPER=A4\r\n", "@PJL ENTER LANGUAGE=ZEMA\r\n"})
    EXPECT_NE(header.find(line), std::string::npos) << line << "\n" << header;
  const std::string page(recs[2].payload.begin(), recs[2].payload.end());
  EXPECT_NE(page.find("@PJL COMMENT PAGE START"), std::string::npos) << page;
  std::string dump;
  EXPECT_EQ(DumpStream(r.stream.data(), r.stream.size(), &dump), 0) << dump;
  // The output library was told of the document, the page and the end.
  for (const char* call : {"DrvSplStartDocEx job=7", "DrvSplStartPage", "DrvSplEndPage",
                           "DrvSplEndDoc", "DrvSplClose"})
    EXPECT_NE(r.portLog.find(call), std::string::npos) << call << "\n" << r.portLog;
}

// GDI enables the driver again while the library holds contexts parked
// from a finished job: the engine's second start destroys them instead of
// forgetting them, and the library still prints afterwards.
TEST(JobLibrary, EnablingTheDriverAgainFreesWhatIsParked) {
  ASSERT_TRUE(jobtest::SetUpPrinter(u"Office"));
  std::vector<uint8_t> dm = jobtest::MakeDevmode();
  ASSERT_FALSE(dm.empty());
  jobtest::JobOptions o;
  o.devmode = dm.data();
  const std::string script = "doc name=\"Again\" job=8\npage\n line 0 0 10 10\nendpage\n";
  jobtest::JobRun first = jobtest::PlayJob(script, o);
  ASSERT_TRUE(first.ok) << first.error;
  HMODULE lib = LoadLibraryW(u"zemagr");
  ASSERT_NE(lib, nullptr);
  using EnableFn = BOOL (*)(ULONG, ULONG, DRVENABLEDATA*);
  auto enable = reinterpret_cast<EnableFn>(GetProcAddress(lib, "DrvEnableDriver"));
  ASSERT_NE(enable, nullptr);
  for (int call = 0; call < 3; ++call) {
    DRVENABLEDATA ded{};
    ASSERT_TRUE(enable(0x20000, sizeof ded, &ded)) << call;
  }
#ifdef JOB_HAVE_LSAN
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the parked contexts were lost, not destroyed";
#endif
  jobtest::JobRun again = jobtest::PlayJob(script, o);
  ASSERT_TRUE(again.ok) << again.error;
  bool wellFormed = false;
  std::vector<int> tags;
  for (const auto& rec : jobtest::SplitStream(again.stream, &wellFormed)) tags.push_back(rec.tag);
  EXPECT_TRUE(wellFormed);
  EXPECT_EQ(tags, (std::vector<int>{243, 243, 244, 240, 245, 241}));
  EXPECT_TRUE(FreeLibrary(lib));
}

}  // namespace
