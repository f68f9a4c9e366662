// The stream decoder behind `zema dump`: a well-formed job listed in full,
// and malformed streams reported with their offset and reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/stream/spool_format.h"
#include "support/test_root.h"
#include "support/stream_capture.h"
#include "zemadump/stream_dump.h"

namespace {

// Builds spool streams byte by byte, feeds them to DumpStream or, as files, to ZemaDumpMain, and
// checks the listing together with the problem count or exit code. There are two layers: Record
// puts an 8-byte header (tag, three zero bytes, 32-bit payload length) before its payload, and the
// payloads of 245 records join into one display list with records of its own. The offsets in the
// expected texts follow from these sizes, so a change to a builder or shared constant moves them.
// A lone 245 record that is expected to pass needs kDumpRecords, because the default also checks
// the order of a whole job.
Bytes Record(uint8_t tag, const Bytes& payload) {
  return Cat({{tag, 0, 0, 0}, U32(uint32_t(payload.size())), payload});
}

// A 1236-byte devmode with the fields the listing shows.
Bytes Devmode() {
  // The zero fill matters: it supplies the high bytes of the name's characters, the terminator
  // after them and every field not set below.
  Bytes d(kDevmodeFullSize, 0);
  const char16_t name[] = u"Zema Office 90";
  // Copies only the low byte of each UTF-16 unit, which is enough while the name stays ASCII: its
  // 14 characters fill the even offsets 0 to 26.
  for (size_t i = 0; name[i]; ++i) d[2 * i] = static_cast<uint8_t>(name[i]);
  // Stores the low byte first, one byte at a time, so it also works at the odd offsets 353 and
  // 357.
  auto put16 = [&](size_t at, uint32_t v) { d[at] = uint8_t(v); d[at + 1] = uint8_t(v >> 8); };
  put16(64, 0x401);
  put16(66, 0x400);
  put16(68, 220);
  put16(70, 1016);
  put16(76, 2);    // landscape
  put16(78, 9);    // A4
  put16(86, 3);    // copies
  put16(90, 600);
  // The private part begins where the public one ends, at dmSize 220. With dmDriverExtra 1016 the
  // whole is 220 + 1016 = 1236 bytes, the length the decoder expects of a 247 record.
  memcpy(&d[220], "ZEMA", 4);
  memcpy(&d[349], "priv", 4);
  put16(353, 1016);
  put16(357, 322);
  d[368] = 90;
  return d;
}

// 16 bytes, so whatever follows it in a display list is at +0x10. It has to stay defined above
// kMalformed, which copies it during static initialisation; within one file that runs in order of
// definition.
const Bytes kBeginPage = Cat({{96, 0, 0, 0}, U32(4800), U32(6800), U16(600), U16(600)});
const Bytes kEndPage = {97, 0, 0, 0};
// The length field counts the whole record, not just what follows it: 4 bytes of opcode and mode,
// 4 of length and two 16-byte rectangles make 40.
const Bytes kRect = Cat({{16, 0, 1, 0}, U32(40), Rect4(1, 2, 3, 4), Rect4(1, 2, 3, 4)});

TEST(StreamDump, ListsAWellFormedJob) {
  // The rectangle record is split over two 245 records, as a flush in
  // mid-record leaves it.
  const Bytes list = Cat({kBeginPage, kRect, kEndPage});
  // The list is 16 + 40 + 4 = 60 bytes. Cutting it at 30 leaves 14 bytes of the rectangle in the
  // first 245 record and 26 in the last. The empty 245 record between them must not break the
  // join, yet it is counted, hence "3 record(s)" in the listing.
  const Bytes stream = Cat({Record(243, Text("@PJL JOB NAME = \"x\"\r\n@PJL SET COPIES = 3\r\n")),
                            Record(247, Devmode()),
                            Record(244, Text("@PJL SET PAGE = 1\r\n")),
                            Record(240, {}),
                            Record(245, Bytes(list.begin(), list.begin() + 30)),
                            Record(245, {}),
                            Record(245, Bytes(list.begin() + 30, list.end())),
                            Record(241, Text("@PJL SET PAGEEND\r\n"))});
  std::string out;
  EXPECT_EQ(DumpStream(stream.data(), stream.size(), &out), 0) << out;
  // The offsets are those in the joined display list, without the 8-byte headers of the 245
  // records: rectangle at 16 (0x10), end page at 16 + 40 = 56 (0x38).
  for (const char* want : {"243 job header", "| @PJL SET COPIES = 3", "247 devmode, 1236 bytes",
                           "dmDeviceName \"Zema Office 90\"", "dmSize 220 dmDriverExtra 1016",
                           "dmOrientation 2 dmPaperSize 9", "dmCopies 3",
                           "private tag \"ZEMA\" signature \"priv\" size 1016 version 3.22 model 90",
                           "+0x000000  96 begin page", "printable 4800 x 6800 px at 600 x 600 dpi",
                           "+0x000010  16 rectangle, 40 bytes (spans the 245 records",
                           "mode 1 (fill) rect (1, 2, 3, 4) px", "+0x000038  97 end page",
                           "display list of 60 bytes in 3 record(s)", "0 problem(s)"}) {
    EXPECT_NE(out.find(want), std::string::npos) << "missing: " << want << "\n" << out;
  }
}

// One broken stream and the text its listing must contain. The name also becomes the test's name,
// so it must stay distinct from the others after line-up of its letters and digits with
// underscores.
struct Malformed {
  const char* name;
  Bytes stream;
  const char* reason;  // part of the error line
};

// Apart from the fault it is named for, a case keeps its other sizes consistent, so that the
// intended check is the one that answers. The path with segment type 7, for example, really is 4 +
// 4 + 16 + 4 + 4 + 8 + 12 = 52 bytes long, as its length field says. The counts of 0xFFFFFFFF
// guard against wrapped arithmetic: multiplied in 32 bits, the image's two counts would give 1. A
// file offset adds the record header to the list offset: the unknown opcode at +0x10 is at 8 + 16
// = 24.
const Malformed kMalformed[] = {
    {"stray bytes at the end", Cat({Record(240, {}), {245, 0, 0}}), "offset 8: 3 stray byte(s)"},
    {"length past the end", Cat({{243, 0, 0, 0}, U32(100), Text("@PJL")}),
     "offset 0: record length 100 runs past the end"},
    {"huge length", Cat({{245, 0, 0, 0}, U32(0xFFFFFFFF), kEndPage}), "runs past the end"},
    {"unknown tag", Cat({Record(240, {}), Record(242, {})}),
     "offset 8: byte 242 is not a spool record tag"},
    {"reserved bytes set", Cat({{240, 0, 1, 0}, U32(0)}), "offset 0: reserved header bytes"},
    {"240 with a payload", Record(240, {1, 2, 3, 4}), "record 240 carries 4 bytes"},
    {"unknown opcode", Record(245, Cat({kBeginPage, {99, 0, 0, 0}})),
     "+0x10 (file offset 24): unknown opcode 99"},
    {"record length not a multiple of 4", Record(245, Cat({{16, 0, 1, 0}, U32(38), Zeros(32)})),
     "record length 38 is not a positive multiple of 4"},
    {"record length zero", Record(245, Cat({{82, 0, 0, 0}, U32(0), Zeros(32)})),
     "record length 0 is not a positive multiple of 4"},
    {"list ends inside a record",
     Cat({Record(245, Cat({kBeginPage, Bytes(kRect.begin(), kRect.begin() + 20)})),
          Record(241, {})}),
     "ends inside a rectangle record (20 of its bytes present)"},
    {"list ends inside a length field", Record(245, {96, 0, 0, 0, 16, 0}),
     "ends inside a begin page record"},
    {"rectangle length against its mode", Record(245, Cat({{16, 0, 5, 0}, U32(40), Zeros(32)})),
     "length does not match its mode"},
    {"path segment of unknown type",
     Record(245, Cat({{18, 0, 0, 0}, U32(52), Rect4(0, 0, 1, 1), U32(3), U32(1), U32(0), U32(0),
                      U32(7), U32(1), U32(1)})),
     "its sub-paths do not fill the record exactly"},
    {"Bezier in a lines-only path",
     Record(245, Cat({{18, 0, 0, 0}, U32(68), Rect4(0, 0, 1, 1), U32(9), U32(1), U32(0), U32(0),
                      U32(1), Zeros(24)})),
     "its sub-paths do not fill"},
    {"path segment count past the record",
     Record(245, Cat({{18, 0, 0, 0}, U32(40), Rect4(0, 0, 1, 1), U32(3), U32(5000), U32(0),
                      U32(0)})),
     "its sub-paths do not fill"},
    {"image length against its rows",
     Record(245, Cat({{32, 0, 4, 0}, U32(64), Rect4(0, 0, 3, 1), U32(0), U32(0), U32(3), U32(1),
                      Zeros(16), Zeros(8)})),
     "length does not match its width, rows and pixel format"},
    {"image with absurd rows",
     Record(245, Cat({{32, 0, 4, 0}, U32(68), Rect4(0, 0, 3, 1), U32(0), U32(0),
                      U32(0xFFFFFFFF), U32(0xFFFFFFFF), Zeros(16), Zeros(12)})),
     "length does not match its width"},
    {"colours length against flags", Record(245, {48, 8, 0x19, 0, 1, 2, 3, 0}),
     "length does not match its flags"},
    {"string length against count",
     Record(245, Cat({{82, 0, 0x80, 0}, U32(40), Rect4(0, 0, 0, 0), U32(0), U32(0), U16(9),
                      U16(0), Zeros(4)})),
     "length does not match its character count"},
    {"glyph length against bitmap",
     Record(245, Cat({{83, 0, 0, 0}, U32(64), Zeros(44), U32(0xFFFFFFFF), Zeros(8)})),
     "length does not match its bitmap length"},
    {"font select too short", Record(245, Cat({{80, 0, 0, 0}, Zeros(10), U16(8), Zeros(16)})),
     "too short for its header"},
    {"devmode too short", Record(247, Zeros(100)), "shorter than the 220-byte public part"},
    {"devmode length against its sizes",
     Record(247, [] { Bytes d = Devmode(); d.resize(1300); return d; }()),
     "devmode record length 1300, expected 1236"},
};

// Test names carry the case; gtest prints only its name.
void PrintTo(const Malformed& c, std::ostream* os) { *os << c.name; }

class StreamDumpMalformed : public ::testing::TestWithParam<Malformed> {};

TEST_P(StreamDumpMalformed, SaysWhereAndWhy) {
  const Malformed& m = GetParam();
  std::string out;
  EXPECT_GT(DumpStream(m.stream.data(), m.stream.size(), &out), 0) << out;
  const size_t at = out.find(m.reason);
  // Has to stop the test here: with npos as its start, the rfind below would search the whole
  // listing instead of the part up to the reason.
  ASSERT_NE(at, std::string::npos) << "want: " << m.reason << "\n" << out;
  // rfind searches backwards from the reason, so the "error: " it finds stands before it.
  EXPECT_EQ(out.rfind("error: ", at) != std::string::npos, true) << out;
}

// The last argument makes the test names, which GoogleTest requires to be unique and free of
// spaces and punctuation: "huge length" becomes "huge_length".
INSTANTIATE_TEST_SUITE_P(Streams, StreamDumpMalformed, ::testing::ValuesIn(kMalformed),
                         [](const ::testing::TestParamInfo<Malformed>& info) {
                           std::string n;
                           for (const char* p = info.param.name; *p; ++p)
                             n.push_back(isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                           return n;
                         });

TEST(StreamDump, EmptyStreamIsWellFormed) {
  std::string out;
  // A null pointer is allowed with length 0, and a stream without records is not reported for
  // lacking a job header.
  EXPECT_EQ(DumpStream(nullptr, 0, &out), 0);
  EXPECT_NE(out.find("0 record(s)"), std::string::npos) << out;
}

TEST(StreamDump, CommandReadsAFileAndReportsByExitCode) {
  const std::string dir = zematest::Root();
  const std::string good = dir + "/good.prn", bad = dir + "/bad.prn";
  // The smallest complete job: job header, page start, page data start, a list from begin page to
  // end page, and page end. The payloads of 244, 240 and 241 may be empty.
  const Bytes ok = Cat({Record(243, Text("@PJL\r\n")), Record(244, {}), Record(240, {}),
                        Record(245, Cat({kBeginPage, kEndPage})), Record(241, {})});
  const Bytes broken = Record(245, {99, 0, 0, 0});
  // The strings are built from iterator ranges because the streams are full of zero bytes, at
  // which a C string would end.
  ASSERT_TRUE(zematest::WriteText(good, std::string(ok.begin(), ok.end())));
  ASSERT_TRUE(zematest::WriteText(bad, std::string(broken.begin(), broken.end())));
  testing::internal::CaptureStdout();
  EXPECT_EQ(ZemaDumpMain({good}), 0);
  // Exit code 1 means the file was read but has problems; 2, below, means there was nothing to
  // list: a missing file, no argument or too long an input.
  EXPECT_EQ(ZemaDumpMain({bad}), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("unknown opcode 99"), std::string::npos) << out;
  testing::internal::CaptureStderr();
  EXPECT_EQ(ZemaDumpMain({dir + "/missing.prn"}), 2);
  EXPECT_EQ(ZemaDumpMain({}), 2);
  // A source that never ends is read only so far, then refused.
  EXPECT_EQ(ZemaDumpMain({"/dev/zero"}), 2);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("/dev/zero is longer than the 64 MiB"), std::string::npos) << err;
}

// One page of a job, as the graphics library writes it.
Bytes Page(const char* text) {
  // The end page comes in a 245 record of its own, so a cut at a record boundary can also fall
  // inside the display list.
  return Cat({Record(244, Text(text)), Record(240, {}), Record(245, Cat({kBeginPage, kRect})),
              Record(245, kEndPage), Record(241, Text("@PJL SET PAGEEND\r\n"))});
}

// The offsets of the records of a stream, and its end.
std::vector<size_t> Boundaries(const Bytes& stream) {
  std::vector<size_t> at;
  // Steps over the 8-byte header and the payload, whose length is read low byte first. Three of
  // the four length bytes are enough for streams under 16 MiB such as these.
  for (size_t i = 0; i + 8 <= stream.size(); i += 8 + (stream[i + 4] | stream[i + 5] << 8 | stream[i + 6] << 16))
    at.push_back(i);
  return at;
}

TEST(StreamDump, RecordOrderOfWholeJobs) {
  // 8 bytes of header and 10 of text, so the record after it starts at offset 18; the offsets
  // expected in the cases below count from there.
  const Bytes header = Record(243, Text("@PJL JOB\r\n"));
  const Bytes job = Cat({header, Record(243, Text("@PJL SET JOBNAME = \"x\"\r\n")), Page("@PJL P1\r\n"),
                         Page("@PJL P2\r\n"), header, Page("@PJL P3\r\n")});  // a reset before page 3
  std::string out;
  ASSERT_EQ(DumpStream(job.data(), job.size(), &out), 0) << out;

  // Cut at every record boundary but the last page end's: the listing says
  // where the stream stops and what it stops after.
  const std::vector<size_t> cuts = Boundaries(job);
  for (size_t i = 1; i < cuts.size(); ++i) {
    const size_t cut = cuts[i];
    // The tag of the last record kept by the cut. Only after a page end (241) is the shortened job
    // complete; a cut after a job header, even the one before page 3, is a problem.
    const bool afterPageEnd = job[cuts[i - 1]] == 241;
    std::string listing;
    const int problems = DumpStream(job.data(), cut, &listing);
    if (afterPageEnd) {
      EXPECT_EQ(problems, 0) << "cut at " << cut << "\n" << listing;
      continue;
    }
    EXPECT_GT(problems, 0) << "cut at " << cut << "\n" << listing;
    // The first cut, for example, must give "offset 18: the stream stops after record 243 at
    // offset 0".
    const std::string want = "error: offset " + std::to_string(cut) + ": the stream stops after record " +
                             std::to_string(job[cuts[i - 1]]) + " at offset " + std::to_string(cuts[i - 1]);
    EXPECT_NE(listing.find(want), std::string::npos) << want << "\n" << listing;
  }

  // Jobs whose records are sound one by one but wrong in their order. An empty record takes 8
  // bytes, so after the header come 244 at 18, 240 at 26 and 245 at 34; leaving out the 240 moves
  // the 245 to 26.
  struct Case {
    const char* name;
    Bytes stream;
    const char* reason;
  } cases[] = {
      {"no job header", Page("@PJL P\r\n"), "offset 0: record 244 out of order: a job begins with a job header"},
      {"no page data start", Cat({header, Record(244, {}), Record(245, Cat({kBeginPage, kEndPage})), Record(241, {})}),
       "offset 26: record 245 after record 244 at offset 18 is out of order"},
      {"page without a display list", Cat({header, Record(244, {}), Record(240, {}), Record(241, {})}),
       "offset 34: record 241 after record 240 at offset 26 is out of order"},
      {"display list outside a page", Cat({header, Page("@PJL P\r\n"), Record(245, kEndPage)}),
       "record 245 after record 241"},
      {"list without its end page",
       Cat({header, Record(244, {}), Record(240, {}), Record(245, Cat({kBeginPage, kRect})), Record(241, {})}),
       "offset 34: the page's display list does not end with an end page record"},
      {"list without its begin page",
       Cat({header, Record(244, {}), Record(240, {}), Record(245, Cat({kRect, kEndPage})), Record(241, {})}),
       "offset 34: the page's display list does not begin with a begin page record"},
  };
  for (const Case& c : cases) {
    std::string listing;
    EXPECT_GT(DumpStream(c.stream.data(), c.stream.size(), &listing), 0) << c.name << "\n" << listing;
    EXPECT_NE(listing.find(c.reason), std::string::npos) << c.name << ": want " << c.reason << "\n" << listing;
  }

  // A run of display-list records alone is checked record by record only.
  const Bytes flush = Record(245, Cat({kBeginPage, kRect}));
  // Without kDumpRecords this stream would fail, having neither a job header nor an end page.
  EXPECT_EQ(DumpStream(flush.data(), flush.size(), &out, kDumpRecords), 0) << out;
}

TEST(StreamDump, CoordinatesInPixelsAndCodesByName) {
  // A closed, winding-filled path with two sub-paths; its points are 28.4
  // fixed point: 1608 = 100.5 px, 49 = 3.0625 px, -8 = -0.5 px.
  const Bytes path = Cat({{18, 0, 2 | 0x08 | 0x10, 0}, U32(64), Rect4(-1, 3, 101, 4), U32(13), U32(1),
                          U32(1608), U32(49), U32(0), U32(static_cast<uint32_t>(-8)), U32(16), U32(0), U32(0),
                          U32(0)});
  const Bytes list = Cat({kBeginPage, {49, 0xCC, 0, 0}, {50, 1, 0, 0}, {48, 12, 0x09, 0, 1, 2, 3, 4, 5, 6, 0, 0},
                          {53, 2, 0, 0}, {54, 1, 0, 0}, U32(2560), path, kEndPage});
  std::string out;
  // The temporary record lives until the whole expression ends, so its data stays valid during the
  // call. The 8 added to the list's size is the record header.
  EXPECT_EQ(DumpStream(Record(245, list).data(), list.size() + 8, &out, kDumpRecords), 0) << out;
  for (const char* want : {"printable 4800 x 6800 px at 600 x 600 dpi", "rop3 0xCC (SRCCOPY)",
                           "mode 1 (transparent)", "flags 0x09 (always, background) fg #010203 bg #040506",
                           "cap 2 (square)", "join 1 (bevel) miter limit 2560/256",
                           "mode 2 (winding fill) flags 0x18 (closed, sub-paths) bounds (-1, 3, 101, 4) px",
                           "sub-path 0: 1 segment(s) from (100.5, 3.0625) px", "line to (-0.5, 1) px",
                           "sub-path 1: 0 segment(s) from (0, 0) px"}) {
    EXPECT_NE(out.find(want), std::string::npos) << "missing: " << want << "\n" << out;
  }
}


// Every mode the driver writes into a path or span-list record is listed by
// name: the stroke-and-fill paths of a figure drawn with pen and brush, and
// the span lists of a run of records, narrow and wide.
TEST(StreamDump, NamesEveryPathAndSpanMode) {
  struct Case {
    Bytes record;
    const char* want;
  };
  // One sub-path with no segments, the shortest form, since only the mode matters here: 4 + 4 + 16
  // + 4 + 4 + 8 = 40 bytes.
  auto path = [](uint8_t mode) {
    return Cat({{18, 0, mode, 0}, U32(40), Rect4(0, 0, 10, 10), U32(9), U32(0), U32(16), U32(16)});
  };
  // A span list without entries, 4 + 4 + 16 = 24 bytes. Here 0x08 belongs to the mode number (10,
  // 12), whereas in a path it is the closed flag, and 0x10 is listed as part of the number: 12 |
  // 0x10 shows as mode 28.
  auto spans = [](uint8_t mode) { return Cat({{19, 0, mode, 0}, U32(24), Rect4(0, 0, 60, 5100)}); };
  const Case cases[] = {
      {path(0), "mode 0 (stroke) "},
      {path(1), "mode 1 (alternate fill) "},
      {path(2), "mode 2 (winding fill) "},
      {path(3 | 0x08), "mode 3 (stroke and alternate fill) flags 0x08 (closed)"},
      {path(4), "mode 4 (stroke and winding fill) "},
      {path(5), "mode 5 (clip) "},
      {spans(2), "mode 2 (first of several) bounds"},
      {spans(4), "mode 4 (next of several) bounds"},
      {spans(10), "mode 10 (only) bounds"},
      {spans(12), "mode 12 (last of several) bounds"},
      {spans(12 | 0x10), "mode 28 (last of several, 32-bit entries) bounds"},
  };
  for (const Case& c : cases) {
    const Bytes list = Cat({kBeginPage, c.record, kEndPage});
    std::string out;
    EXPECT_EQ(DumpStream(Record(245, list).data(), list.size() + 8, &out, kDumpRecords), 0) << out;
    EXPECT_NE(out.find(c.want), std::string::npos) << "missing: " << c.want << "\n" << out;
    // Catches a code listed without a name anywhere in the output, not only in the record under
    // test.
    EXPECT_EQ(out.find("(unknown)"), std::string::npos) << out;
  }
}

}  // namespace
