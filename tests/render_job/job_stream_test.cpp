// Golden job streams: small page scripts played through the GDI player on
// the graphics library (compiled in) with the built-in model's data file
// and the output library stand-in. Each stream must equal its reviewed
// golden byte for byte, and is also checked record by record against what
// the job calls promise (order, tags, lengths, PJL text, display list).
//
// Goldens live in tests/fixtures/render_job/: NAME.prn (the stream) and
// NAME.dump (its `zema dump` listing, the form people review). After a
// deliberate change, regenerate them with
//   ZEMA_UPDATE_GOLDENS=1 build/asan/bin/render_job_tests --gtest_filter='JobGolden*'
// and review the .dump diff before committing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "job_printer.h"
#include "zemadump/stream_dump.h"

namespace {

using jobtest::SpoolRec;

class JobGolden : public ::testing::Test {
 protected:
  void SetUp() override {
    jobtest::UseInProcessDriver();
    ASSERT_TRUE(jobtest::SetUpPrinter(u"Office"));
  }
  void TearDown() override { jobtest::ReleaseInProcessDriver(); }

  jobtest::JobRun Play(const std::string& script, const std::map<unsigned, long>& items = {}) {
    devmode_ = jobtest::MakeDevmode(items);
    EXPECT_FALSE(devmode_.empty());
    jobtest::JobOptions o;
    o.driver = jobtest::kInProcessDriver;
    o.devmode = devmode_.data();
    return jobtest::PlayJob(script, o);
  }
  std::vector<uint8_t> devmode_;
};

std::string Fixture(const std::string& name) { return std::string(RENDER_JOB_FIXTURES) + "/" + name; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Compares the stream and its listing with the goldens (or rewrites them).
void CheckGolden(const std::string& name, const std::vector<uint8_t>& stream) {
  std::string dump;
  EXPECT_EQ(DumpStream(stream.data(), stream.size(), &dump), 0) << dump;
  const std::string bytes(stream.begin(), stream.end());
  const char* update = getenv("ZEMA_UPDATE_GOLDENS");
  if (update && *update == '1') {
    WriteFile(Fixture(name + ".prn"), bytes);
    WriteFile(Fixture(name + ".dump"), dump);
    return;
  }
  EXPECT_EQ(dump, ReadFile(Fixture(name + ".dump"))) << name << ": listing differs from the golden";
  EXPECT_TRUE(bytes == ReadFile(Fixture(name + ".prn"))) << name << ": stream differs from the golden";
}

std::vector<int> Tags(const std::vector<SpoolRec>& recs) {
  std::vector<int> t;
  for (const SpoolRec& r : recs) t.push_back(r.tag);
  return t;
}

std::string Text(const SpoolRec& r) { return std::string(r.payload.begin(), r.payload.end()); }

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}

// The display list of page p (0-based): its 245 payloads joined.
std::vector<uint8_t> PageList(const std::vector<SpoolRec>& recs, int page) {
  std::vector<uint8_t> list;
  int seen = -1;
  for (const SpoolRec& r : recs) {
    if (r.tag == 244) ++seen;
    if (seen == page && r.tag == 245) list.insert(list.end(), r.payload.begin(), r.payload.end());
  }
  return list;
}

TEST_F(JobGolden, ScriptsGiveTheirReviewedStreams) {
  struct Case {
    const char* name;
    const char* script;
    std::vector<int> tags;  // the spool records in order
    int pages;
  };
  const Case cases[] = {
      {"empty_page", "doc name=\"Empty\" job=3\npage\nendpage\n",
       {243, 243, 244, 240, 245, 241}, 1},
      {"lines",
       "doc name=\"Lines\" job=4\npage\n"
       "  pen width=1 color=#000000 ; line 10 10 500 10\n"
       "  pen width=3 color=#FF0000 style=3,1 ; polyline 10 20 200 300 400 20\n"
       "  bezier 100 100 150 50 250 150 300 100\n"
       "endpage\n",
       {243, 243, 244, 240, 245, 241}, 1},
      {"three_pages",
       "doc name=\"Three \\\"quoted\\\" pages\" job=5\n"
       "page\n  line 0 0 100 100\nendpage\n"
       "page\nendpage\n"
       "page\n  brush solid color=#00FF00 ; polygon 10 10 60 10 60 60 10 60\nendpage\n",
       {243, 243, 244, 240, 245, 241, 244, 240, 245, 241, 244, 240, 245, 241}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jobtest::JobRun r = Play(c.script);
    ASSERT_TRUE(r.ok) << r.error;
    bool wellFormed = false;
    std::vector<SpoolRec> recs = jobtest::SplitStream(r.stream, &wellFormed);
    ASSERT_TRUE(wellFormed);
    EXPECT_EQ(Tags(recs), c.tags);
    // The job header starts the job; the job name is the second record.
    EXPECT_EQ(Text(recs[1]).rfind("@PJL SET JOBNAME = \"", 0), 0u);
    EXPECT_EQ(Text(recs[1]).substr(Text(recs[1]).size() - 3), "\"\r\n");
    for (int p = 0; p < c.pages; ++p) {
      std::vector<uint8_t> list = PageList(recs, p);
      ASSERT_GE(list.size(), 20u);
      // 96 first: printable 4760 x 6816 dots at 600 dpi; 97 last.
      EXPECT_EQ(list[0], 96);
      EXPECT_EQ(Le32(list, 4), 4760u);
      EXPECT_EQ(Le32(list, 8), 6816u);
      EXPECT_EQ(list[list.size() - 4], 97);
    }
    CheckGolden(c.name, r.stream);
  }
}

}  // namespace
