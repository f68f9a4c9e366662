// Golden job streams: small page scripts played through the GDI player on
// the graphics library (compiled in) with the built-in model's data file
// and the output library stand-in. Each stream must equal its reviewed
// golden byte for byte, and is also checked record by record against what
// the job calls promise: the order of the spool records, the PJL text of
// the job name, page header and page end lines, the devmode record, and
// every page's display list against records built from their layouts
// (expected_list.h), so a regenerated golden cannot drift from the format.
//
// Goldens live in tests/fixtures/render_job/: NAME.txt (the page script,
// which the zema program's tests print too), NAME.prn (the stream) and
// NAME.dump (its `zema dump` listing, the form people review). After a
// deliberate change, regenerate them with
//   ZEMA_UPDATE_GOLDENS=1 build/asan/bin/render_job_tests --gtest_filter='JobGolden*'
// and review the .dump diff before committing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "datafile/bcs_file.h"
#include "datafile/image_cache.h"
#include "datafile/image_compile.h"
#include "datafile/image_query.h"
#include "expected_list.h"
#include "job_printer.h"
#include "plat/plat.h"
#include "settings/item_ids.h"
#include "settings/sys_version.h"
#include "win/files.h"
#include "win/profile.h"
#include "win/winspool.h"
#include "settings/context_steps.h"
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

// Where two byte strings first differ (their common length when one is a
// prefix of the other).
size_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const size_t n = std::min(a.size(), b.size());
  return static_cast<size_t>(std::mismatch(a.begin(), a.begin() + n, b.begin()).first - a.begin());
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

// The page geometry the devmode gives: A4 at 600 dpi with 100-dot margins.
constexpr uint32_t kWidth = 4763;   // A4's printable area in the model's data file
constexpr uint32_t kLength = 6818;
constexpr uint16_t kDpi = 600;
constexpr uint32_t kBandWidth = 4760;  // whole bytes per band row

// The rows of a 1-bit band (white, index 1) with the pixels of black (index
// 0) cleared; pixels run from the most significant bit, the row's filler
// bytes are zero.
Bytes BandBits(uint32_t width, int32_t top, uint32_t rows, int32_t l, int32_t t, int32_t r, int32_t b) {
  const uint32_t rowBytes = (width + 31) / 32 * 4;
  Bytes bits(size_t{rowBytes} * rows, 0);
  for (uint32_t row = 0; row < rows; ++row) {
    uint8_t* line = &bits[size_t{row} * rowBytes];
    for (uint32_t x = 0; x < width; ++x) {
      const int32_t y = top + int32_t(row);
      const bool black = int32_t(x) >= l && int32_t(x) < r && y >= t && y < b;
      if (!black) line[x / 8] |= uint8_t(0x80 >> (x % 8));
    }
  }
  return bits;
}

// The span records of spans.txt: rectangle i covers rows 3i..3i+2 from
// x = i mod 7 to 49, one entry a row, 2,000 entries a record.
Bytes SpanRecords(int32_t l, int32_t t, int32_t r, int32_t b) {
  std::vector<std::array<uint16_t, 3>> all;
  for (uint16_t i = 0; i < 1700; ++i)
    for (uint16_t k = 0; k < 3; ++k) all.push_back({uint16_t(3 * i + k), uint16_t(i % 7), 49});
  Bytes out;
  for (size_t at = 0; at < all.size(); at += 2000) {
    const size_t n = std::min<size_t>(2000, all.size() - at);
    const bool first = at == 0, last = at + n == all.size();
    const uint8_t mark = first && last ? 10 : first ? 2 : last ? 12 : 4;
    out = Cat({out, expect::Spans(mark, l, t, r, b, {all.begin() + long(at), all.begin() + long(at + n)})});
  }
  return out;
}

TEST_F(JobGolden, ScriptsGiveTheirReviewedStreams) {
  using namespace expect;
  const Bytes kStrokeState = Cat({CosmeticPen(), SolidBrush(), BackMode(2), Rop3(0xCC)});
  const Bytes kFillState = Cat({SolidBrush(), Colors(0x000000, 0xFFFFFF), BackMode(2), Rop3(0xCC)});
  const Bytes kBlackStroke = Colors(0x000000, 0xFFFFFF);
  auto triangle = [](int32_t x) { return Figure{{x, 50}, {Line(450, 50), Line(450, 450)}, true}; };
  const std::vector<Figure> kTwoFigures = {{{100, 300}, {Bezier({150, 250}, {250, 350}, {300, 300})}, true},
                                            {{400, 300}, {Line(500, 300), Line(500, 400)}, false}};
  const std::vector<Figure> kTwoRects = {RectFigure(0, 0, 300, 300), RectFigure(310, 0, 600, 300)};

  struct Case {
    const char* name;                // the page script is NAME.txt beside the goldens
    std::map<unsigned, long> items;  // devmode items besides A4 at 600 dpi
    std::vector<int> tags;           // the spool records in order
    const char* jobName;             // as the JOBNAME line carries it
    std::vector<Bytes> pages;        // each page's display list
    // The page items of the devmode stand as they are: the resolution
    // fallback's recompute (run by the merge) would derive them from the
    // paper again, and no paper of the model gives a page this small.
    bool keepPageItems = false;
  };
  const std::vector<int> kOnePage = {243, 243, 244, 240, 245, 241};
  const Case cases[] = {
      {"empty_page", {}, kOnePage, "Empty",
       {Cat({BeginPage(kWidth, kLength, kDpi), EndPage()})}},
      {"lines",
       {}, kOnePage, "Lines",
       {Cat({BeginPage(kWidth, kLength, kDpi), kStrokeState, kBlackStroke,
             Path(0, {{{10, 10}, {Line(500, 10)}, false}}),
             // A cosmetic pen is one pixel wide whatever its width; {3, 1}
             // at 600 dpi is 24 dots on and 8 off.
             LineWidth(1, 1, 0xFFFFFF00), Colors(0xFF0000, 0xFFFFFF),
             Path(0, {{{10, 20}, {Line(200, 300), Line(400, 20)}, false}}),
             Path(0, {{{100, 100}, {Bezier({150, 50}, {250, 150}, {300, 100})}, false}}),
             EndPage()})}},
      {"beziers",
       {}, kOnePage, "Curves",
       {Cat({BeginPage(kWidth, kLength, kDpi), kStrokeState, kBlackStroke,
             Path(0, {{{100, 100},
                       {Bezier({150, 50}, {250, 150}, {300, 100}), Bezier({350, 50}, {450, 150}, {500, 100})},
                       false}}),
             // A stroke with a closed figure among several goes out one
             // figure a record, each with the whole path's bounds; the
             // Bezier mark carries on to the line figure.
             PathPart(0, kTwoFigures, {kTwoFigures[0]}, false),
             PathPart(0, kTwoFigures, {kTwoFigures[1]}, true),
             Colors(0x000000, 0xFFFFFF),
             Path(2, {{{100, 500}, {Bezier({200, 400}, {300, 600}, {400, 500}), Line(400, 700), Line(100, 700)}, true}}),
             Path(1, {{{600, 500}, {Bezier({650, 450}, {750, 550}, {800, 500})}, true},
                      {{600, 600}, {Line(800, 600), Line(700, 700)}, true}}),
             Colors(0x0000FF, 0xFFFFFF, 0xFF0000),
             Path(3, {{{100, 800}, {Bezier({200, 750}, {300, 850}, {400, 800}), Line(400, 900)}, true}}),
             EndPage()})}},
      {"fills",
       {}, kOnePage, "Fills",
       {Cat({BeginPage(kWidth, kLength, kDpi), SolidBrush(), Colors(0x00FF00, 0xFFFFFF), BackMode(2), Rop3(0xCC),
             Path(1, {{{10, 10}, {Line(60, 10), Line(60, 60), Line(10, 60)}, true}}),
             // The same state again: the path alone.
             Path(1, {{{100, 10}, {Line(150, 10), Line(150, 60)}, true}}),
             Colors(0x0000FF, 0xFFFFFF), Path(2, {{{200, 10}, {Line(250, 10), Line(250, 60)}, true}}),
             // A transparent background carries no background colour.
             Colors(0x0000FF, {}), BackMode(1), Path(1, {{{300, 10}, {Line(350, 10), Line(350, 60)}, true}}),
             // R2_XORPEN is ROP3 0x66.
             Colors(0x0000FF, 0xFFFFFF), BackMode(2), Rop3(0x66),
             Path(1, {{{400, 10}, {Line(450, 10), Line(450, 60)}, true}}),
             CosmeticPen(), Rop3(0xCC), Colors(0xFFFF00, 0xFFFFFF, 0xFF0000),
             Path(3, {{{500, 10}, {Line(550, 10), Line(550, 60)}, true}}), EndPage()})}},
      {"clipped",
       {}, {243, 243, 244, 240, 245, 241, 244, 240, 245, 241}, "Clipped",
       {Cat({BeginPage(kWidth, kLength, kDpi), kFillState, ClipRect(100, 100, 400, 400), Path(1, {triangle(50)}),
             // The same rectangle under another id is the clip in force.
             Path(1, {triangle(60)}),
             Path(5, kTwoRects), Path(1, {triangle(70)}),
             Path(1, {triangle(80)}),
             // A region with id 0 cannot be recognised: sent every time.
             Path(5, kTwoRects), Path(1, {triangle(90)}),
             Path(5, kTwoRects), Path(1, {triangle(100)}),
             CosmeticPen(), ClipRect(200, 200, 300, 300), kBlackStroke,
             Path(0, {{{0, 0}, {Line(500, 500)}, false}}), EndPage()}),
        // The printer still holds the last clip of page 1: the first
        // unclipped drawing resets it.
        Cat({BeginPage(kWidth, kLength, kDpi), kStrokeState, ClipReset(), kBlackStroke,
             Path(0, {{{0, 0}, {Line(500, 500)}, false}}), ClipRect(200, 200, 300, 300),
             Path(0, {{{10, 0}, {Line(500, 500)}, false}}), EndPage()})}},
      {"three_pages",
       {}, {243, 243, 244, 240, 245, 241, 244, 240, 245, 241, 244, 240, 245, 241}, "Three 'quoted' pages",
       {Cat({BeginPage(kWidth, kLength, kDpi), kStrokeState, kBlackStroke,
             Path(0, {{{0, 0}, {Line(100, 100)}, false}}), EndPage()}),
        Cat({BeginPage(kWidth, kLength, kDpi), EndPage()}),
        Cat({BeginPage(kWidth, kLength, kDpi), SolidBrush(), Colors(0x00FF00, 0xFFFFFF), BackMode(2), Rop3(0xCC),
             Path(1, {{{10, 10}, {Line(60, 10), Line(60, 60), Line(10, 60)}, true}}), EndPage()})}},
      // Raster mode, monochrome, a page 560 dots long: bands of 544 rows
      // (300 KB of 596-byte rows in whole blocks of 32), so two bands, the
      // second cut to the page's last 16 rows. The black rectangle spans both.
      // The rows of each band need a chunk of their own: three 245 records.
      {"banded",
       // A devmode that asks for no paper (dmFields: colour only) keeps the
       // page items it carries: a page of 4760 x 560 printable dots.
       {{174, 1}, {175, 1}, {15, 1}, {6, 0x800 /* DM_COLOR */}, {42, 560}, {43, kBandWidth}},
       {243, 243, 244, 240, 245, 245, 245, 241}, "Banded",
       {Cat({BeginPage(kBandWidth, 560, kDpi), Rop3(0xCC),
             BandImage(0, 0, kBandWidth, 544, BandBits(kBandWidth, 0, 544, 100, 500, 300, 550)),
             BandImage(0, 544, kBandWidth, 16, BandBits(kBandWidth, 544, 16, 100, 500, 300, 550)), EndPage()})},
       true},
      // Images: DrvBitBlt keeps 24 bits on this grey-printing device (mark
      // 0x80); DrvCopyBits of a 1-bit image with a colour palette; an 8-bit
      // image without a colour table; a mirrored stretch, grey; a masked copy.
      {"images",
       {}, kOnePage, "Images",
       {Cat({BeginPage(kWidth, kLength, kDpi), SolidBrush(), BackMode(2), Rop3(0xCC), Colors(0x000000, 0xFFFFFF),
             Image(0, 0x84, 0, 10, 20, 3, 2, 3, 2, {},
                   {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0x80, 0x80, 0, 0, 0}),
             Image(0, 0x00, 0, 100, 20, 17, 1, 17, 1, {0, 0, 0xFF, 0, 0xFF, 0}, {0xA5, 0xA5, 0x80, 0}),
             Image(0, 0x22, 0, 200, 20, 4, 1, 4, 1, {}, {0x00, 0x40, 0x60, 0x80}),
             // Blue then red after mirroring: grey 29 and 76.
             Image(0, 0x32, 0, 296, 20, 4, 2, 2, 1, {}, {29, 76, 0, 0}),
             // The mask (F0 inverted by 0x6666) under SRCPAINT, then the
             // image copied where the mask is 0, white elsewhere, under SRCAND.
             Rop3(0xAA), Rop3(0xEE), Image(0, 0x00, 0, 400, 20, 8, 1, 8, 1, {}, {0x0F, 0, 0, 0}), Rop3(0x88),
             Image(0, 0x82, 0, 400, 20, 8, 1, 8, 1, Cat({{0, 0, 0, 0xFF, 0xFF, 0xFF}, Bytes(762, 0)}),
                   {0xFF, 0xFF, 0xFF, 0xFF, 5, 6, 7, 8}),
             EndPage()})}},
      // Brushes: a hatch sent with every fill; an 8 x 8 two-colour pattern
      // as one bit (2 x 2 per pixel); a 2 x 2 pattern of four colours scaled
      // to a 4-pixel cell, 24 bits; a one-bit pattern inverted; BLACKNESS.
      {"brushes",
       {}, kOnePage, "Brushes",
       {Cat({BeginPage(kWidth, kLength, kDpi),
             PatternBrush(false, Pattern1([](int x, int y) { return x / 4 == 4 || y / 4 == 4; })),
             Colors(0xFF0000, 0xFFFFFF), BackMode(2), Rop3(0xCC), FillRect(100, 100, 200, 200),
             PatternBrush(false, Pattern1([](int x, int y) { return x / 4 == 4 || y / 4 == 4; })),
             FillRect(300, 100, 400, 200),
             PatternBrush(false, Pattern1([](int x, int y) { return (x / 2 + y / 2) % 2 == 0; })),
             Colors(0xFFFFFF, 0xFF0000), FillRect(100, 300, 200, 400),
             PatternBrush(true, Pattern24([](int x, int y) {
               const uint32_t cell[2][2] = {{0xFF0000, 0xFFFFFF}, {0x0000FF, 0x00FF00}};
               return cell[(y % 4) / 2][(x % 4) / 2];
             })),
             Colors(0x000000, 0xFFFFFF), FillRect(100, 500, 200, 600),
             PatternBrush(false, Pattern1([](int x, int y) { return ((x / 2) % 2) == ((y / 2) % 2 == 0 ? 1 : 0); })),
             Colors(0xFFFFFF, 0x000000), FillRect(300, 300, 400, 400),
             SolidBrush(), Colors(0x000000, 0xFFFFFF), Rop3(0xFF), FillRect(500, 100, 600, 200), EndPage()})}},
      // A fill through a clip too large for a path record, with the
      // large-path switch (item 458): span lists in records of 2,000 rows.
      {"spans",
       // Each span record needs a chunk of its own: three 245 records.
       {{458, 1}}, {243, 243, 244, 240, 245, 245, 245, 241}, "Spans",
       {Cat({BeginPage(kWidth, kLength, kDpi),
             PatternBrush(false, Pattern1([](int, int y) { return y / 4 == 4; })), Colors(0x0000FF, 0xFFFFFF),
             BackMode(2), Rop3(0xCC), SpanRecords(0, 0, 60, 5100), EndPage()})}},
      // A preview-ready job carries its devmode after the job name.
      {"preview",
       {{348, 0x100}, {601, 1}, {705, 1}}, {243, 243, 247, 244, 240, 245, 241}, "Preview",
       {Cat({BeginPage(kWidth, kLength, kDpi), EndPage()})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = ReadFile(Fixture(std::string(c.name) + ".txt"));
    ASSERT_FALSE(script.empty()) << "no page script " << c.name << ".txt";
    if (c.keepPageItems) CtxStepTable().resolutionGeometry = [](DriverContext*, int, DWORD) {};
    jobtest::JobRun r = Play(script, c.items);
    CtxStepTable().resolutionGeometry = CtxStepDefaults().resolutionGeometry;
    ASSERT_TRUE(r.ok) << r.error;
    bool wellFormed = false;
    std::vector<SpoolRec> recs = jobtest::SplitStream(r.stream, &wellFormed);
    ASSERT_TRUE(wellFormed);
    ASSERT_EQ(Tags(recs), c.tags);
    // The job header: the data file's JobStart group, from the UEL to the
    // language switch.
    EXPECT_EQ(Text(recs[0]).rfind("\x1B%-12345X@PJL\r\n@PJL JOB NAME=\"ZEMA\"\r\n", 0), 0u);
    const std::string tail = "@PJL ENTER LANGUAGE=ZEMA\r\n";
    EXPECT_EQ(Text(recs[0]).substr(Text(recs[0]).size() - tail.size()), tail);
    EXPECT_EQ(Text(recs[1]), std::string("@PJL SET JOBNAME = \"") + c.jobName + "\"\r\n");
    int page = 0;
    for (const SpoolRec& rec : recs) {
      if (rec.tag == 240) {
        EXPECT_TRUE(rec.payload.empty());
      } else if (rec.tag == 241) {
        EXPECT_EQ(Text(rec), "@PJL COMMENT PAGE END\r\n");
      } else if (rec.tag == 247) {
        // The job's settings whole: the public part and the private part
        // the devmode brought (its header; the merge recomputed its items).
        ASSERT_EQ(rec.payload.size(), 1236u);
        EXPECT_EQ(rec.payload[68] | rec.payload[69] << 8, 220);
        EXPECT_EQ(rec.payload[70] | rec.payload[71] << 8, 1016);
        EXPECT_TRUE(std::equal(rec.payload.begin() + 220, rec.payload.begin() + 369, devmode_.begin() + 220));
      } else if (rec.tag == 244) {
        EXPECT_EQ(Text(rec), "@PJL COMMENT PAGE START\r\n");
        ASSERT_LT(size_t(page), c.pages.size());
        const std::vector<uint8_t> list = PageList(recs, page);
        EXPECT_EQ(list.size(), c.pages[page].size()) << "page " << page + 1;
        EXPECT_TRUE(list == c.pages[page]) << "page " << page + 1 << ": first difference at +"
                                           << FirstDifference(list, c.pages[page]);
        ++page;
      }
    }
    EXPECT_EQ(size_t(page), c.pages.size());
    CheckGolden(c.name, r.stream);
  }
}

}  // namespace

namespace {

// The lines of a job header record.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The lines of the header that start with prefix, in order.
std::vector<std::string> LinesStarting(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

constexpr char kDriverFolder[] = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";

// The job header of the built-in printer's defaults, line by line: the
// ordinary machine keeps the printer's INI in the machine data folder; the
// folders end in their backslash; the page form is the data file's default
// (body); the help file lines follow the printer data; chapter lines come
// with chapters.
TEST_F(JobGolden, JobHeaderOfTheDefaultsHoldsEveryLine) {
  const std::string script = ReadFile(Fixture("empty_page.txt"));
  jobtest::JobRun r = Play(script);
  ASSERT_TRUE(r.ok) << r.error;
  std::vector<SpoolRec> recs = jobtest::SplitStream(r.stream, nullptr);
  ASSERT_FALSE(recs.empty());
  std::vector<std::string> lines = Lines(Text(recs[0]));
  EXPECT_TRUE(HasLine(lines, "@PJL SET INIFILE=C:\\_zema\\zemaprinter.ini")) << Text(recs[0]);
  EXPECT_TRUE(HasLine(lines, std::string("@PJL SET DRIVERDIR=") + kDriverFolder));
  EXPECT_TRUE(HasLine(lines, std::string("@PJL SET DEPENDSDIR=") + kDriverFolder));
  EXPECT_EQ(LinesStarting(lines, "@PJL SET PAGEFORM="), std::vector<std::string>{"@PJL SET PAGEFORM="})
      << "the body form's text comes from the help-text library, and the printer names no help file";
  EXPECT_TRUE(HasLine(lines, "@PJL SET CHAPTER=OFF"));
  EXPECT_TRUE(LinesStarting(lines, "@PJL SET CHAPTERP").empty());
  EXPECT_TRUE(LinesStarting(lines, "@PJL SET HELP").empty()) << "no help file in the printer data";

  // The help file of the printer data, and the same name as a library.
  const std::u16string help = u"zemahelp.chm";
  ASSERT_EQ(SetPrinterDataW(jobtest::Printer(), const_cast<LPWSTR>(u"HelpFileName"), REG_SZ,
                            reinterpret_cast<LPBYTE>(const_cast<char16_t*>(help.c_str())),
                            static_cast<DWORD>((help.size() + 1) * sizeof(char16_t))),
            static_cast<DWORD>(ERROR_SUCCESS));
  // Chapters, stored the way the chapter list keeps them in the printer's
  // INI: a copy page on tray 1, an insert range 5-7 on the same tray and a
  // break. The application asks for duplex (dmDuplex 2), so the tray that
  // prints its copy pages prints them on both sides.
  const std::u16string ini = u"C:\\_zema\\zemaprinter.ini";
  const std::pair<const char16_t*, const char16_t*> keys[] = {
      {u"ChapterMax", u"10"},          {u"ChapterTrayMax", u"2"},       {u"wdmChapterNum", u"3"},
      {u"wdmChapterPage1", u"2"},      {u"wdmChapterTray1", u"1"},
      {u"wdmChapterKind1", u"0"},      {u"wdmChapterPrint1", u"1"},
      {u"wdmChapterPage2", u"5"},      {u"wdmChapterTray2", u"1"},
      {u"wdmChapterKind2", u"3"},      {u"wdmChapterPageRange2", u"5-7"},
      {u"wdmChapterPage3", u"9"},      {u"wdmChapterKind3", u"1"},
  };
  // The help-text library of the help file, beside the driver: it holds
  // the page forms' texts.
  char host[4096];
  ASSERT_TRUE(PlatMapPath(u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\zemahelp.strings", host,
                          sizeof host));
  {
    std::ofstream strings(host, std::ios::binary | std::ios::trunc);
    strings << "15000\tHeader form\n15001\tBody form\n15002\tFooter form\n";
  }
  CreateDirectoryW(u"C:\\_zema", nullptr);  // the machine folder, made at first use
  for (const auto& [key, value] : keys) ASSERT_TRUE(WritePrivateProfileStringW(u"Office", key, value, ini.c_str()));
  r = Play(script, {{ItemId::zdmFuncSelectChapter, 1}, {ItemId::dmDuplex, 2}, {ItemId::zdmHFPageForm, 2}});
  ASSERT_TRUE(r.ok) << r.error;
  recs = jobtest::SplitStream(r.stream, nullptr);
  ASSERT_FALSE(recs.empty());
  lines = Lines(Text(recs[0]));
  EXPECT_TRUE(HasLine(lines, "@PJL SET HELPFILE=zemahelp.chm")) << Text(recs[0]);
  EXPECT_TRUE(HasLine(lines, "@PJL SET HELPLIBRARY=zemahelp.DLL"));
  EXPECT_TRUE(HasLine(lines, "@PJL SET CHAPTER=ON"));
  EXPECT_EQ(LinesStarting(lines, "@PJL SET PAGEFORM="), std::vector<std::string>{"@PJL SET PAGEFORM=Footer form"})
      << "the footer form's resource text";
  const std::vector<std::string> chapters = {
      "@PJL SET CHAPTERPRINTTRAY1 = TRAY1 ",      "@PJL SET CHAPTERPRINTDUPLEX1 = ON ",
      "@PJL SET CHAPTERPAGENUMBER1 = 2 ",         "@PJL SET CHAPTERPAGE1 = COPY ",
      "@PJL SET CHAPTERPAGETRAY1 = CHAPTERPRINTTRAY1 ", "@PJL SET CHAPTERPAGESTART2 = 5 ",
      "@PJL SET CHAPTERPAGEEND2 = 7 ",            "@PJL SET CHAPTERPAGETRAY2 = CHAPTERPRINTTRAY1 ",
      "@PJL SET CHAPTERPAGENUMBER3 = 9 ",         "@PJL SET CHAPTERPAGE3 = BREAK ",
  };
  EXPECT_EQ(LinesStarting(lines, "@PJL SET CHAPTERP"), chapters);
  unlink(host);
  DeletePrinterDataW(jobtest::Printer(), const_cast<LPWSTR>(u"HelpFileName"));
  WritePrivateProfileStringW(u"Office", nullptr, nullptr, ini.c_str());
}

// A job header of many chapters, several kilobytes of text: it is sent as
// one whole record, its length field the length of its text, with the last
// chapter's lines at its end, like the short header of the defaults.
TEST_F(JobGolden, LongJobHeaderIsSentWhole) {
  const std::string script = ReadFile(Fixture("empty_page.txt"));
  const std::u16string ini = u"C:\\_zema\\zemaprinter.ini";
  CreateDirectoryW(u"C:\\_zema", nullptr);  // the machine folder, made at first use
  constexpr int kChapters = 60;
  const auto wide = [](int v) {
    const std::string t = std::to_string(v);
    return std::u16string(t.begin(), t.end());
  };
  ASSERT_TRUE(WritePrivateProfileStringW(u"Office", u"ChapterMax", u"100", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Office", u"wdmChapterNum", u"60", ini.c_str()));
  for (int i = 1; i <= kChapters; ++i) {
    const std::u16string n = wide(i);
    const std::u16string page = wide(2 * i);
    ASSERT_TRUE(WritePrivateProfileStringW(u"Office", (u"wdmChapterPage" + n).c_str(), page.c_str(), ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Office", (u"wdmChapterKind" + n).c_str(), u"1", ini.c_str()));
  }
  const jobtest::JobRun r = Play(script, {{ItemId::zdmFuncSelectChapter, 1}});
  WritePrivateProfileStringW(u"Office", nullptr, nullptr, ini.c_str());
  ASSERT_TRUE(r.ok) << r.error;
  bool wellFormed = false;
  const std::vector<SpoolRec> recs = jobtest::SplitStream(r.stream, &wellFormed);
  EXPECT_TRUE(wellFormed);
  ASSERT_FALSE(recs.empty());
  EXPECT_EQ(recs[0].tag, 243);
  EXPECT_GT(recs[0].payload.size(), 4096u) << "a header longer than the usual ones";
  const std::vector<std::string> lines = Lines(Text(recs[0]));
  EXPECT_TRUE(HasLine(lines, "@PJL SET CHAPTER=ON"));
  EXPECT_EQ(LinesStarting(lines, "@PJL SET CHAPTERPAGE" + std::to_string(kChapters) + " = BREAK").size(), 1u)
      << Text(recs[0]);
  EXPECT_EQ(lines.back().rfind("@PJL", 0), 0u) << "the text ends with a whole line";
}

// On a terminal server (the check library in the driver folder says so)
// the printer's INI lies in the user's own data folder: the one golden of
// such a machine.
TEST_F(JobGolden, TerminalServerKeepsTheIniInTheUserFolder) {
  ASSERT_TRUE(jobtest::UseTerminalServerDouble(true));
  SysResetCachedAnswers();
  jobtest::JobRun r = Play(ReadFile(Fixture("empty_page.txt")));
  ASSERT_TRUE(jobtest::UseTerminalServerDouble(false));
  SysResetCachedAnswers();
  ASSERT_TRUE(r.ok) << r.error;
  std::vector<SpoolRec> recs = jobtest::SplitStream(r.stream, nullptr);
  ASSERT_FALSE(recs.empty());
  EXPECT_TRUE(HasLine(Lines(Text(recs[0])), "@PJL SET INIFILE=C:\\Users\\zema\\_zema\\zemaprinter.ini"))
      << Text(recs[0]);
  CheckGolden("terminal_server", r.stream);
}

// Jobs that another program takes over ("APIUseFlag" in the printer's INI)
// or previews go out in the simple profile: the 24-bit image that this
// grey-printing device otherwise sends as 8-bit grey keeps its colours.
TEST_F(JobGolden, ApiUseAndPreviewKeepImagesInColour) {
  const std::u16string ini = u"C:\\_zema\\zemaprinter.ini";
  CreateDirectoryW(u"C:\\_zema", nullptr);  // the machine folder, made at first use
  struct Case {
    const char* what;
    const char16_t* apiUse;             // "APIUseFlag" of the INI, null: none
    std::map<unsigned, long> items;     // devmode items
    size_t greyImages;
  };
  const Case cases[] = {
      {"an ordinary job", nullptr, {}, 1},
      {"API use", u"1", {}, 0},
      {"API use off", u"0", {}, 1},
      {"preview ready", nullptr, {{348, 0x100}, {601, 1}, {705, 1}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WritePrivateProfileStringW(u"Office", u"APIUseFlag", c.apiUse, ini.c_str()));
    jobtest::ExpireParkedContexts();
    jobtest::JobRun r = Play(ReadFile(Fixture("images.txt")), c.items);
    ASSERT_TRUE(r.ok) << r.error;
    std::string dump;
    ASSERT_EQ(DumpStream(r.stream.data(), r.stream.size(), &dump), 0) << dump;
    size_t grey = 0, images = 0;
    for (size_t at = dump.find(" 32 image,"); at != std::string::npos; at = dump.find(" 32 image,", at + 1)) ++images;
    for (size_t at = dump.find("(grey"); at != std::string::npos; at = dump.find("(grey", at + 1)) ++grey;
    EXPECT_EQ(images, 6u) << dump;
    EXPECT_EQ(grey, c.greyImages) << dump;
  }
  WritePrivateProfileStringW(u"Office", u"APIUseFlag", nullptr, ini.c_str());
  jobtest::ExpireParkedContexts();
}

// The host path of the printer's data file's BcsFile.
std::string BcsHostPath(std::u16string* dataPath) {
  DWORD needed = 0;
  GetPrinterDriverW(jobtest::Printer(), nullptr, 2, nullptr, 0, &needed);
  std::string info(needed, '\0');
  if (!needed || !GetPrinterDriverW(jobtest::Printer(), nullptr, 2, reinterpret_cast<LPBYTE>(info.data()), needed,
                                    &needed))
    return "";
  *dataPath = reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pDataFile;
  WCHAR bcs[kBcsPathChars];
  char host[4096];
  if (!ImgBcsPath(dataPath->c_str(), bcs) || !PlatMapPath(bcs, host, sizeof(host))) return "";
  return host;
}

}  // namespace

// A damaged compiled cache once passed its check when only a text or a
// value was hit, and the damaged bytes went into every later job. Each
// damage here is refused: the image is rebuilt from the data file, the cache
// rewritten, and the job is byte for byte the one of a sound cache.
TEST_F(JobGolden, DamagedCompiledCacheIsRebuiltAndTheJobIsUnchanged) {
  const std::string script = ReadFile(Fixture("fills.txt"));
  ASSERT_FALSE(script.empty());
  const jobtest::JobRun clean = Play(script);
  ASSERT_TRUE(clean.ok) << clean.error;
  std::u16string dataPath;
  const std::string bcsPath = BcsHostPath(&dataPath);
  ASSERT_FALSE(bcsPath.empty());
  const std::string sound = ReadFile(bcsPath);
  ASSERT_GT(sound.size(), size_t{kImgHeaderSize}) << "the job wrote no compiled cache";

  // Each kind of position: the header, a PJL text of the job header, and
  // the printable widths of the page (they go into the begin page record).
  DataImage* image = ImgReadBcs(dataPath.c_str(), nullptr);
  ASSERT_TRUE(image);
  const DWORD a4 = ImgFindOption(image, ImgLookupUiRecord(image, 8), 9);
  ASSERT_NE(a4, 0u);
  std::vector<size_t> widths;  // of every A4 row, so that the row the job uses is hit
  for (DWORD row = ImgRec<PageOptionNode>(image, a4).rows; row && widths.size() < 64;
       row = ImgRec<PrintAreaRow>(image, row).next)
    widths.push_back(row + offsetof(PrintAreaRow, printWidth));
  ASSERT_FALSE(widths.empty());
  ImgFree(image);
  const size_t pjl = sound.find("@PJL SET PAPER=");
  ASSERT_NE(pjl, std::string::npos);
  struct Case {
    const char* name;
    std::vector<size_t> at;
    uint8_t bit;
  } cases[] = {
      {"header", {kHdrFileVersion + 28}, 0x02},
      {"text", {pjl + 10}, 0x01},
      {"value", widths, 0x04},
  };
  for (const Case& c : cases) {
    std::string damaged = sound;
    for (size_t at : c.at) damaged[at] = static_cast<char>(damaged[at] ^ c.bit);
    WriteFile(bcsPath, damaged);
    // Drop what the process holds, so that the next job reads the cache.
    jobtest::ExpireParkedContexts();
    ImgFreeProcessCache();
    const jobtest::JobRun again = Play(script);
    ASSERT_TRUE(again.ok) << c.name << ": " << again.error;
    EXPECT_TRUE(again.stream == clean.stream)
        << c.name << ": the job differs from byte " << FirstDifference(again.stream, clean.stream);
    EXPECT_TRUE(ReadFile(bcsPath) == sound) << c.name << ": the cache was not rebuilt";
  }
}
