// The job against a failing output library, and the job name: every fault
// of the output library (at the start of the document, in mid-write, a
// short write, missing exports, no library at all) ends the job cleanly
// with the result the job calls promise, and nothing crashes; the job-name
// line keeps its 255-byte bound, double-byte characters and quotes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "job_printer.h"
#include "plat/plat.h"
#include "render/job/job_name.h"
#include "support/test_root.h"

namespace {

using jobtest::SpoolRec;

class JobErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    jobtest::UseInProcessDriver();
    ASSERT_TRUE(jobtest::SetUpPrinter(u"Office"));
    devmode_ = jobtest::MakeDevmode();
    ASSERT_FALSE(devmode_.empty());
  }
  void TearDown() override {
    jobtest::UseOutputLibrary("");
    jobtest::ReleaseInProcessDriver();
  }
  jobtest::JobRun Play(const std::string& script) {
    jobtest::JobOptions o;
    o.driver = jobtest::kInProcessDriver;
    o.devmode = devmode_.data();
    return jobtest::PlayJob(script, o);
  }
  std::vector<uint8_t> devmode_;
};

bool Traced(const jobtest::JobRun& r, const std::string& line) {
  for (const std::string& t : r.trace)
    if (t == line) return true;
  return false;
}

// Bytes of the empty-page job of the golden empty_page.prn, the reference
// for where each fault falls.
constexpr char kEmptyPage[] = "doc name=\"Empty\" job=3\npage\nendpage\n";

TEST_F(JobErrors, FailingOutputLibraryEndsTheJobCleanly) {
  // The fault-free job first: its record offsets place the faults below.
  jobtest::JobRun clean = Play(kEmptyPage);
  ASSERT_TRUE(clean.ok) << clean.error;
  bool wellFormed = false;
  std::vector<SpoolRec> recs = jobtest::SplitStream(clean.stream, &wellFormed);
  ASSERT_TRUE(wellFormed);
  ASSERT_EQ(recs.size(), 6u);
  const size_t jobStart = 8 + recs[0].payload.size();        // JobStart record
  const size_t jobNamePayload = jobStart + 8;                 // after the JOBNAME header
  const size_t total = clean.stream.size();

  struct Case {
    const char* name;
    const char* variable;   // fault switch of the stand-in
    std::string value;
    const char* library;    // variant in the driver folder ("" the default)
    bool ok;                // the job's verdict
    const char* failure;    // the player's reason
    long streamBytes;       // bytes that reached the spool file (-1: any)
    const char* logHas;     // a line the output library logged
    const char* logLacks;
  };
  const Case cases[] = {
      {"start of document refused", "ZEMA_PORT_FAIL_START", "1", "", false,
       "DrvStartPage failed on page 1", 0, "DrvSplStartDocEx job=0 offset=0 result=0", nullptr},
      {"fails inside the job-name payload (header already taken)", "ZEMA_PORT_FAIL_AFTER",
       std::to_string(jobNamePayload + 4), "", false, "DrvStartPage failed on page 1",
       static_cast<long>(jobNamePayload + 4), "DrvSplClose", nullptr},
      {"fails inside the page end", "ZEMA_PORT_FAIL_AFTER", std::to_string(total - 10), "", false,
       "DrvSendPage failed on page 1", static_cast<long>(total - 10), "DrvSplClose", nullptr},
      // Third write: the job header goes as one block, the job name as its
      // header then its payload, which comes one byte short.
      {"a short write of the job-name payload", "ZEMA_PORT_SHORT_WRITE", "3", "", false,
       "DrvStartPage failed on page 1", static_cast<long>(jobNamePayload + recs[1].payload.size() - 1),
       "DrvSplClose", nullptr},
      {"no write export: bytes dropped, job succeeds", nullptr, "", "zemaport_nowrite", true, "", 0,
       "DrvSplClose", "DrvSplWritePrinter"},
      {"no start-of-document export: never told, writes refused", nullptr, "", "zemaport_nodoc",
       false, "DrvStartPage failed on page 1", 0, nullptr, "DrvSplStartDoc"},
      {"only the older start-of-document export", nullptr, "", "zemaport_noex", true, "",
       static_cast<long>(total), "DrvSplStartDoc job=3", "DrvSplStartDocEx"},
      {"no page exports: page calls skipped", nullptr, "", "zemaport_nopage", true, "",
       static_cast<long>(total), "DrvSplEndDoc", "DrvSplStartPage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(jobtest::UseOutputLibrary(c.library));
    if (c.variable) setenv(c.variable, c.value.c_str(), 1);
    jobtest::JobRun r = Play(kEmptyPage);
    if (c.variable) unsetenv(c.variable);
    EXPECT_EQ(r.ok, c.ok) << r.error;
    EXPECT_EQ(r.error, c.failure);
    if (c.streamBytes >= 0) {
      EXPECT_EQ(static_cast<long>(r.stream.size()), c.streamBytes);
    }
    // What did reach the file is the job's own bytes, in order.
    EXPECT_EQ(std::vector<uint8_t>(clean.stream.begin(),
                                   clean.stream.begin() + std::min(r.stream.size(), clean.stream.size())),
              r.stream);
    EXPECT_TRUE(Traced(r, c.ok ? "DrvEndDoc=1" : "DrvEndDoc(abort)=1")) << "the document is ended";
    EXPECT_TRUE(Traced(r, "DrvDisablePDEV=1"));
    if (c.logHas) {
      EXPECT_NE(r.portLog.find(c.logHas), std::string::npos) << r.portLog;
    }
    if (c.logLacks) {
      EXPECT_EQ(r.portLog.find(c.logLacks), std::string::npos) << r.portLog;
    }
  }
}

TEST_F(JobErrors, NoOutputLibraryFailsTheDocument) {
  // Not in the driver folder: the library is loaded by its full path, so
  // the copy on the search path (ZEMA_LIB_PATH holds the built stand-in)
  // is never taken for it.
  ASSERT_TRUE(jobtest::RemoveOutputLibrary());
  ASSERT_NE(getenv("ZEMA_LIB_PATH"), nullptr);
  jobtest::JobRun r = Play(kEmptyPage);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "DrvStartDoc failed");
  EXPECT_TRUE(r.stream.empty());
  EXPECT_TRUE(Traced(r, "DrvDisablePDEV=1"));
}

// The job-name record as it reaches the stream, for a document name.
std::string JobNameLine(const jobtest::JobRun& r) {
  bool wellFormed = false;
  std::vector<SpoolRec> recs = jobtest::SplitStream(r.stream, &wellFormed);
  EXPECT_TRUE(wellFormed);
  if (recs.size() < 2 || recs[1].tag != 243) return "";
  return std::string(recs[1].payload.begin(), recs[1].payload.end());
}

TEST_F(JobErrors, JobNameIsCutAndClampedInTheStream) {
  struct Case {
    size_t chars;
    size_t payload;
  };
  // 300 characters: 20 + 232 + 3; 40,000 characters (a length that wrapped
  // a 16-bit count): the same bound, and the job prints.
  for (const Case& c : {Case{300, 255}, Case{40000, 255}, Case{10, 33}}) {
    SCOPED_TRACE(c.chars);
    jobtest::JobRun r = Play("doc name=\"" + std::string(c.chars, 'n') + "\"\npage\nendpage\n");
    ASSERT_TRUE(r.ok) << r.error;
    const std::string line = JobNameLine(r);
    EXPECT_EQ(line.size(), c.payload);
    EXPECT_EQ(line, "@PJL SET JOBNAME = \"" + std::string(c.payload - 23, 'n') + "\"\r\n");
  }
}

TEST(JobName, FormatTable) {
  struct Case {
    const char* name;
    std::string in;
    UINT codePage;
    std::string expected;  // the bytes between the quotes
  };
  const std::string a231(231, 'a');
  const Case cases[] = {
      {"300 single-byte characters: cut at 232", std::string(300, 'x'), 1252, std::string(232, 'x')},
      {"a lead byte as the 232nd byte is dropped", a231 + "\x93\xFA" "b", 932, a231},
      {"a double-byte character inside the cut is kept whole", "ab\x93\xFA" "c", 932, "ab\x93\xFA" "c"},
      {"the same bytes in a single-byte code page", a231 + "\x93\xFA", 1252, a231 + "\x93"},
      {"a double quote becomes an apostrophe", "say \"hi\"", 1252, "say 'hi'"},
      {"an empty name", "", 1252, ""},
      {"line ends and a universal exit cannot end the line or the job",
       "x\x1b%-12345X@PJL ENTER LANGUAGE=EVIL\r\n\x1b%-12345X", 1252,
       "x %-12345X@PJL ENTER LANGUAGE=EVIL   %-12345X"},
      {"every control byte and DEL become spaces", std::string("a\x01\tb\x7f\0c", 7), 1252, "a  b  c"},
      {"a lead byte before a control byte is dropped; the byte is cleaned", "ab\x93\nc", 932, "ab c"},
      {"a lead byte before a quote", "ab\x93\"c", 932, "ab'c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(PlatSetConfigValue("locale", "acp", std::to_string(c.codePage).c_str()));
    char out[kJobNamePayloadMax];
    const size_t n = JobFormatNameRecord(c.in.data(), c.in.size(), out);
    ASSERT_LE(n, kJobNamePayloadMax);
    EXPECT_EQ(std::string(out, n), "@PJL SET JOBNAME = \"" + c.expected + "\"\r\n");
  }
  PlatSetConfigValue("locale", "acp", "1252");
}

// A devmode whose dmSize stops before its own size fields is refused by the
// device's enable: nothing could measure its copy at the start of the job.
TEST_F(JobErrors, DevmodeShorterThanItsSizeFieldsIsRefused) {
  for (const uint16_t dmSize : {uint16_t{0}, uint16_t{70}}) {
    SCOPED_TRACE(dmSize);
    devmode_[68] = static_cast<uint8_t>(dmSize);
    devmode_[69] = static_cast<uint8_t>(dmSize >> 8);
    devmode_[70] = devmode_[71] = 0;
    jobtest::JobRun r = Play(kEmptyPage);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "DrvEnablePDEV failed");
    EXPECT_TRUE(r.stream.empty());
  }
}

TEST(JobName, NotificationLine) {
  char out[64];
  // 562 = 1, 563 = 0 against 530 = 1, 531 = 1: (1 + 0) AND (1 + 2) = 1.
  const size_t n = JobFormatNotification((1 + 2 * 0) & (1 + 2 * 1), out, sizeof(out));
  EXPECT_EQ(n, kNotificationPayloadSize);
  EXPECT_EQ(std::string(out, n), "@PJL COMMENT NOTIFICATION = \"0x01\" \r\n");
}

}  // namespace
