// The built graphics library, loaded by name by the GDI player on a printer
// of the built-in model, prints through the output library stand-in: the
// records of a job arrive in their order and the stream is well formed.
#include <gtest/gtest.h>

#include <string>

#include "job_printer.h"
#include "zemadump/stream_dump.h"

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

}  // namespace
