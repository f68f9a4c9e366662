// The GDI player against a recording fake driver: page-script errors, the
// order of GDI's calls, the objects the driver receives (paths, clips,
// brushes, escapes), the banding loop, and how a failing call ends the job.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "gdiplay/gdiplay.h"
#include "plat/ddi_objects.h"
#include "plat/loader.h"
#include "support/test_root.h"

using namespace gdiplay;

namespace {
typedef void (*SetupFn)(BOOL, LONG, LONG, LONG, const char*);
typedef const char* (*LogFn)();

// Keeps the fake driver loaded so its log outlives the player's unload.
class FakeDriver {
 public:
  FakeDriver() {
    path_ = zematest::LibDir() + "/libgdifake.so";
    h_ = dlopen(path_.c_str(), RTLD_NOW);
    if (!h_) ADD_FAILURE() << dlerror();
  }
  ~FakeDriver() {
    if (h_) dlclose(h_);
  }
  bool ok() const { return h_ != nullptr; }
  void Setup(bool banding, LONG w, LONG h, LONG band, const char* fail = nullptr) {
    reinterpret_cast<SetupFn>(dlsym(h_, "FakeDriverSetup"))(banding, w, h, band, fail);
  }
  std::vector<std::string> Log() const {
    std::vector<std::string> out;
    std::stringstream ss(reinterpret_cast<LogFn>(dlsym(h_, "FakeDriverLog"))());
    std::string line;
    while (std::getline(ss, line)) out.push_back(line);
    return out;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  void* h_ = nullptr;
};

PlayReport Play(FakeDriver& fd, const std::string& text) {
  PlayScript s;
  std::string err;
  EXPECT_TRUE(PlayParseScript(text, &s, &err)) << err;
  PlayOptions o;
  o.driver = fd.path();
  PlayReport r;
  PlayRun(s, o, &r);
  return r;
}

bool Has(const std::vector<std::string>& log, const std::string& line) {
  for (auto& l : log)
    if (l == line) return true;
  return false;
}
}  // namespace

TEST(PageScript, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"page\nline 0 0 10\nendpage", "line 2: coordinates come in x y pairs"},
      {"line 0 0 1 1", "line 1: drawing outside a page"},
      {"page\n  brush hatch=zigzag\nendpage", "line 2: hatch is one of horizontal, vertical, fdiagonal, bdiagonal, cross, diagcross or 0-5"},
      {"page\npen color=red\nendpage", "line 2: colour must be #RRGGBB, not 'red'"},
      {"page\nfill L 1 1\nendpage", "line 2: path must start with M"},
      {"page\nbezier 0 0 1 1 2 2\nendpage", "line 2: bezier needs a start point and whole triples"},
      {"page\nbrush pattern=8x8 bits=AA\nendpage", "line 2: pattern bits: 8 bytes expected, 1 given"},
      {"page\nclip rects 0 0 1\nendpage", "line 2: clip rects need groups of L T R B"},
      {"doc name=\"x", "line 1: unterminated quote"},
      {"page\nline 0 0 1e12 0\nendpage", "line 2: bad number '1e12'"},
      {"page\n", "line 2: page not ended (endpage missing)"},
      {"page\nendpage\npage\nendpage\ndoc job=3", "line 5: doc must come before the first page"},
      {"page\nwobble\nendpage", "line 2: unknown command 'wobble'"},
      {"page\nimage 0 0 png=a.png bits=00\nendpage", "line 2: a png image takes no bpp, bits, palette, mask or bottomup"},
      {"page\nimage 0 0 4 4 png=a.png\nendpage", "line 2: image takes X Y png=FILE"},
  };
  for (const Case& c : cases) {
    PlayScript s;
    std::string err;
    EXPECT_FALSE(PlayParseScript(c.text, &s, &err)) << c.text;
    EXPECT_EQ(err, c.error) << c.text;
  }
}

TEST(PageScript, NumbersReadAsStrtodReadsThem) {
  // Whole numbers of up to eight digits are read by the parser itself, the
  // rest by strtod: both spellings give the same coordinate in 28.4.
  struct Case {
    const char* number;
    FIX fixed;
  } cases[] = {
      {"0", 0},          {"-0", 0},          {"7", 112},          {"007", 112},       {"-7", -112},
      {"1.5", 24},       {"-2.25", -36},     {"+3", 48},          {"0x10", 256},      {"1e2", 1600},
      {"12345678", 197530848},  {"-12345678", -197530848},  {"99999999", 1599999984},  {"100000000", 1600000000},
  };
  for (const Case& c : cases) {
    PlayScript s;
    std::string err;
    const std::string text = std::string("page\nline ") + c.number + " 0 1 1\nendpage\n";
    ASSERT_TRUE(PlayParseScript(text, &s, &err)) << c.number << ": " << err;
    EXPECT_EQ(s.pages[0].commands[0].figures[0].start.x, c.fixed) << c.number;
  }
  // Past the coordinate limit, whole or not, a number is refused.
  for (const char* number : {"100000001", "-123456789", "1e9"}) {
    PlayScript s;
    std::string err;
    EXPECT_FALSE(PlayParseScript(std::string("page\nline ") + number + " 0 1 1\nendpage\n", &s, &err)) << number;
    EXPECT_EQ(err, std::string("line 2: bad number '") + number + "'");
  }
}

TEST(PageScript, StateTravelsWithEachCommand) {
  PlayScript s;
  std::string err;
  ASSERT_TRUE(PlayParseScript(R"(doc name="Report ü" job=7 # comment
docstrings "a" "b" "c"
page
  pen width=2 color=#112233 style=3,1 geometric join=miter cap=butt ; line 10 10 500 10.5
  brush hatch=cross fg=#000000 bg=#FFFFFF ; clip rects 0 0 300 300, 310 0 600 300 uniq=9
  mix fg=13 bg=11 ; fillmode winding
  fill M 0 0 L 10 0 10 10 Z M 20 20 C 30 20 30 30 20 30
  rect 1 2 3 4 rop=0x5A5A
endpage
enddoc
)", &s, &err)) << err;
  EXPECT_EQ(s.doc_name, u"Report \u00fc");
  EXPECT_EQ(s.job_id, 7u);
  EXPECT_TRUE(s.has_doc_strings);
  ASSERT_EQ(s.pages.size(), 1u);
  ASSERT_EQ(s.pages[0].commands.size(), 3u);
  const PlayCommand& line = s.pages[0].commands[0];
  EXPECT_EQ(line.op, PlayOp::kStroke);
  EXPECT_EQ(line.pen.style, (std::vector<double>{3, 1}));
  EXPECT_EQ(line.figures[0].segs[0].p[0].y, 168);  // 10.5 px in 28.4
  const PlayCommand& fill = s.pages[0].commands[1];
  EXPECT_EQ(fill.mix, 0x0B0Du);
  EXPECT_EQ(fill.fill_mode, static_cast<FLONG>(FP_WINDINGMODE));
  EXPECT_EQ(fill.brush.hatch, static_cast<ULONG>(HS_CROSS));
  ASSERT_EQ(fill.clip.size(), 2u);
  EXPECT_EQ(fill.clip_uniq, 9u);
  ASSERT_EQ(fill.figures.size(), 2u);
  EXPECT_TRUE(fill.figures[0].closed);
  EXPECT_TRUE(fill.figures[1].segs[0].bezier);
  EXPECT_EQ(s.pages[0].commands[2].rop4, 0x5A5Au);
  // The built-in test page parses too.
  EXPECT_TRUE(PlayParseScript(PlayTestPageScript(), &s, &err)) << err;
}

TEST(DocStringsEscape, ThreeRecordsAndAnEndRecord) {
  std::u16string t[3] = {u"Help", u"", std::u16string(300, u'x')};
  std::vector<BYTE> b = PlayDocStringsEscape(t);
  ASSERT_EQ(b.size(), 2104u);
  EXPECT_EQ(b[0] | b[1] << 8, 731);
  EXPECT_EQ(b[2] | b[3] << 8, 15000);
  EXPECT_EQ(b[4], 'H');
  EXPECT_EQ(b[526] | b[527] << 8, 733);
  EXPECT_EQ(b[2 * 526 + 4 + 2 * 259], 'x');  // cut to 260 characters
  EXPECT_EQ(b[2 * 526 + 4 + 2 * 260], 0);    // and terminated
  for (size_t i = 3 * 526; i < b.size(); ++i) ASSERT_EQ(b[i], 0);
}

TEST(Player, VectorJobCallsInGdiOrderWithEnumeratedObjects) {
  FakeDriver fd;
  ASSERT_TRUE(fd.ok());
  fd.Setup(false, 1000, 800, 0);
  PlayReport r = Play(fd, R"(doc name="Job" job=42
docstrings "a" "b" "c"
page
  line 10 10 20 10
  brush hatch=cross fg=#000000 bg=#FFFFFF
  clip rects 0 0 50 50, 60 0 70 10
  fill M 0 0 L 100 0 100 100 Z
endpage
page
  clip none
  brush solid color=#00FF00
  rect 5 6 7 8
endpage
)");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.pages, 2u);
  EXPECT_EQ(r.hooks, 0x24EBu);
  EXPECT_EQ(r.gdiinfo.ulHorzRes, 1000u);
  const std::vector<std::string> want = {
      "EnableDriver",
      "EnablePDEV cjCaps=" + std::to_string(sizeof(GDIINFO)) + " cjDevInfo=" + std::to_string(sizeof(DEVINFO)),
      "CompletePDEV",
      "EnableSurface device",
      "Escape 122 cjIn=2104 first=731/15000",
      "StartDoc \"Job\" job=42 dhpdev=set",
      "StartPage",
      "StrokePath curves=1 [BE(10,10)(20,10)] clip=trivial brush=000000 mix=0D0D la=0/1/0 xform=0",
      "RealizeBrush 4",
      "FillPath curves=2 [BZE(0,0)(100,0)(100,100)] clip=complex uniq=set rects=(0,0,50,50)(60,0,70,10) "
      "brush=pattern#4:000000/FFFFFF:08 mix=0D0D fl=1",
      "SendPage",
      "StartPage",
      "BitBlt rop=F0F0 rect=(5,6,7,8) clip=trivial brush=00FF00",
      "SendPage",
      "EndDoc fl=0",
      "DisableSurface",
      "DisablePDEV",
      "DisableDriver",
  };
  EXPECT_EQ(fd.Log(), want);
  EXPECT_EQ(EngPlatLiveSurfaces(), 0u);
}

// However the page is played the driver sees the same job: from the page's
// plan (paths of lines from its pools, states shared by equal commands) or
// from its commands (no plan, or one that no longer matches them), traced
// or not (a benchmark turns the trace off).
TEST(Player, PlanAndTraceLeaveTheDriversCallsAsTheCommandsMakeThem) {
  FakeDriver fd;
  ASSERT_TRUE(fd.ok());
  PlayScript s;
  std::string err;
  ASSERT_TRUE(PlayParseScript(R"(doc name="Job" job=3
page
  brush solid color=#00A000 ; pen width=1 color=#FF0000 ; polyline 10 10 20 10 30 30
  fill M 0 0 L 100 0 100 100 Z M 5 5 L 6 6
  pen width=3 color=#000000 ; line 1 1 9 9
  pen width=1 color=#FF0000 ; polyline 40 40 50 50
  clip rects 0 0 50 50 uniq=0 ; fill M 5 5 L 9 5 9 9 C 1 1 2 2 3 3
  batch path=2 ; fill M 1 1 L 2 2 3 3 4 4 Z
  brush hatch=cross fg=#000000 bg=#FFFFFF ; clip none ; stroke M 0 0 L 7 7 ; strokefill M 0 0 L 9 0 9 9 Z
  rect 1 2 3 4
  brush null ; fill M 0 0 L 1 1 2 0 Z
endpage
)", &s, &err)) << err;
  ASSERT_TRUE(s.pages[0].plan);
  const PlayPagePlan& plan = *s.pages[0].plan;
  ASSERT_EQ(plan.steps.size(), s.pages[0].commands.size());
  EXPECT_EQ(plan.steps[1].state, 0u);  // nothing changed since the polyline
  EXPECT_EQ(plan.steps[2].state, 2u);
  EXPECT_EQ(plan.steps[3].state, 0u);  // the red pen again
  EXPECT_EQ(plan.steps[4].figures, kPlayPlanWhole);  // a curve: played as it stands
  EXPECT_EQ(plan.steps[1].figures, 2u);

  auto play = [&](const PlayScript& script, bool trace, PlayReport* r) {
    fd.Setup(false, 1000, 800, 0);
    PlayOptions o;
    o.driver = fd.path();
    o.trace = trace;
    EXPECT_TRUE(PlayRun(script, o, r)) << r->error;
    return fd.Log();
  };
  PlayReport traced, untraced, unplanned_report, stale_report;
  const std::vector<std::string> planned = play(s, true, &traced);
  EXPECT_EQ(play(s, false, &untraced), planned);
  EXPECT_TRUE(untraced.trace.empty());
  EXPECT_TRUE(Has(traced.trace, "DrvFillPath=1"));
  EXPECT_EQ(untraced.pages, 1u);

  PlayScript unplanned = s;
  unplanned.pages[0].plan.reset();
  EXPECT_EQ(play(unplanned, true, &unplanned_report), planned);
  EXPECT_EQ(unplanned_report.trace, traced.trace);

  // A command added after the plan was made is played, not left out.
  PlayScript stale = s;
  stale.pages[0].commands.push_back(stale.pages[0].commands[0]);
  const std::vector<std::string> more = play(stale, true, &stale_report);
  ASSERT_EQ(more.size(), planned.size() + 1);
  const auto first = std::find_if(planned.begin(), planned.end(),
                                  [](const std::string& l) { return l.rfind("StrokePath", 0) == 0; });
  ASSERT_NE(first, planned.end());
  EXPECT_EQ(std::count(more.begin(), more.end(), *first), 2) << *first;
}

TEST(Player, BandingReplaysThePageIntoEveryBand) {
  FakeDriver fd;
  ASSERT_TRUE(fd.ok());
  fd.Setup(true, 20, 100, 40);
  // A 10 x 20 rectangle across the first band boundary and a filled square
  // (drawn by the engine: paths are not hooked on a band) in the last band.
  PlayReport r = Play(fd, R"(page
  brush solid color=#000000
  rect 0 30 10 50
  fill M 0 90 L 5 90 5 95 0 95 Z
endpage
)");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.banding);
  EXPECT_EQ(r.bands, 3u);
  std::vector<std::string> log = fd.Log();
  const std::vector<std::string> want = {
      "StartPage",
      "StartBanding",
      "BitBlt rop=F0F0 rect=(0,30,10,50) clip=trivial brush=000000",
      "NextBand y=0 ink=100",
      "BitBlt rop=F0F0 rect=(0,-10,10,10) clip=trivial brush=000000",
      "NextBand y=40 ink=100",
      "NextBand y=80 ink=25",
      "SendPage",
      "EndDoc fl=0",
  };
  std::vector<std::string> got;
  for (auto& l : log)
    if (l.rfind("Enable", 0) && l.rfind("Complete", 0) && l.rfind("Disable", 0) && l.rfind("StartDoc", 0))
      got.push_back(l);
  EXPECT_EQ(got, want);
  // The player never sends the page itself on a banding surface.
  for (auto& t : r.trace) EXPECT_NE(t.rfind("DrvSendPage", 0), 0u) << t;
}

TEST(Player, ClipOutsideABandSkipsTheCallInThatBand) {
  FakeDriver fd;
  ASSERT_TRUE(fd.ok());
  fd.Setup(true, 20, 80, 40);
  PlayReport r = Play(fd, "page\nclip rects 0 50 20 60\nbrush solid color=#000000\nrect 0 0 20 80\nendpage\n");
  ASSERT_TRUE(r.ok) << r.error;
  std::vector<std::string> log = fd.Log();
  EXPECT_TRUE(Has(log, "NextBand y=0 ink=0"));
  EXPECT_TRUE(Has(log, "BitBlt rop=F0F0 rect=(0,-40,20,40) clip=rect uniq=set rects=(0,10,20,20) brush=000000"));
  EXPECT_TRUE(Has(log, "NextBand y=40 ink=200"));
}

TEST(Player, FailingCallsEndTheJobCleanly) {
  struct Case {
    const char* fail;
    const char* error;
    bool end_doc;  // the document was started, so it is ended (aborted)
  } cases[] = {
      {"EnableDriver", "DrvEnableDriver failed", false},
      {"EnablePDEV", "DrvEnablePDEV failed", false},
      {"StartDoc", "DrvStartDoc failed", false},
      {"StartPage", "DrvStartPage failed on page 1", true},
      {"FillPath", "drawing failed at line 3", true},
      {"SendPage", "DrvSendPage failed on page 1", true},
  };
  for (const Case& c : cases) {
    FakeDriver fd;
    ASSERT_TRUE(fd.ok());
    fd.Setup(false, 100, 100, 0, c.fail);
    PlayReport r = Play(fd, "page\nbrush solid\nfill M 0 0 L 1 0 1 1 Z\nendpage\npage\nendpage\n");
    EXPECT_FALSE(r.ok) << c.fail;
    EXPECT_EQ(r.error, c.error);
    std::vector<std::string> log = fd.Log();
    EXPECT_EQ(Has(log, "EndDoc fl=1"), c.end_doc) << c.fail;
    EXPECT_FALSE(Has(log, "EndDoc fl=0")) << c.fail;
    // Whatever was enabled is disabled again.
    EXPECT_EQ(Has(log, "DisablePDEV"), std::string(c.fail) != "EnableDriver" && std::string(c.fail) != "EnablePDEV");
    EXPECT_EQ(EngPlatLiveSurfaces(), 0u);
    EXPECT_EQ(EngPlatLivePalettes(), 0u) << c.fail;
  }
}

TEST(Player, MissingDriverIsReported) {
  PlayScript s;
  PlayOptions o;
  o.driver = "/nonexistent/libnothing.so";
  PlayReport r;
  EXPECT_FALSE(PlayRun(s, o, &r));
  EXPECT_NE(r.error.find("cannot load driver"), std::string::npos);
}

TEST(Player, ImagesGoToBitBltCopyBitsAndStretchBlt) {
  FakeDriver fd;
  ASSERT_TRUE(fd.ok());
  fd.Setup(false, 100, 100, 0);
  PlayReport r = Play(fd, R"(page
  image 10 20 2 1 bpp=24 bits=0000FFFFFFFF
  image 0 0 3 2 bpp=1 bits=A040 palette=#000000,#FFFFFF copy bottomup
  image 5 5 2 2 bpp=8 bits=00010203 size=-20,10
  image 1 1 8 1 bpp=4 bits=01234567 mask=F0
endpage
)");
  ASSERT_TRUE(r.ok) << r.error;
  std::vector<std::string> log = fd.Log();
  EXPECT_TRUE(Has(log, "BitBlt rop=CCCC rect=(10,20,12,21) clip=trivial brush=000000 src=24:2x1"));
  EXPECT_TRUE(Has(log, "CopyBits rect=(0,0,3,2) clip=trivial src=1:3x2up xlate=000000,FFFFFF"));
  EXPECT_TRUE(Has(log, "StretchBlt dst=(5,5,-15,15) srcrect=(0,0,2,2) mode=3 clip=trivial src=8:2x2"));
  EXPECT_TRUE(Has(log, "BitBlt rop=AACC rect=(1,1,9,2) clip=trivial brush=000000 src=4:8x1 mask"));
}

TEST(Player, StretchedImageIsReplayedIntoBothBands) {
  FakeDriver fd;
  ASSERT_TRUE(fd.ok());
  fd.Setup(true, 20, 20, 10);
  // A black-and-white 2 x 1 image stretched mirrored to 10 x 20: the black
  // half lands on the right, 5 x 10 pixels in each band.
  PlayReport r = Play(fd, "page\nimage 10 0 2 1 bpp=24 bits=000000FFFFFF size=-10,20\nendpage\n");
  ASSERT_TRUE(r.ok) << r.error;
  std::vector<std::string> log = fd.Log();
  EXPECT_TRUE(Has(log, "NextBand y=0 ink=50"));
  EXPECT_TRUE(Has(log, "NextBand y=10 ink=50"));
}

TEST(Player, SameBrushIsRealizedOnceAcrossCalls) {
  FakeDriver fd;
  ASSERT_TRUE(fd.ok());
  fd.Setup(false, 100, 100, 0);
  PlayReport r = Play(fd, R"(page
  brush hatch=cross ; rect 0 0 5 5 ; rect 5 5 9 9
  brush hatch=vertical ; rect 0 0 1 1
  brush hatch=cross ; rect 0 0 1 1
endpage
)");
  ASSERT_TRUE(r.ok) << r.error;
  int realized = 0;
  for (auto& l : fd.Log()) realized += l.rfind("RealizeBrush", 0) == 0;
  EXPECT_EQ(realized, 3);
}

TEST(Player, TextGoesToTextOutWithLaidOutGlyphs) {
  FakeDriver fd;
  ASSERT_TRUE(fd.ok());
  fd.Setup(false, 1000, 1000, 0);
  PlayReport r = Play(fd, R"(page
  font face="Mono" em=10 fixed ; text 100 200 "ABC" color=#000000
  font face="Dev" em=20 device=2 ; text 5 50 "ab" enum opaque=#FFFFFF
endpage
)");
  ASSERT_TRUE(r.ok) << r.error;
  std::vector<std::string> log = fd.Log();
  EXPECT_TRUE(Has(log, "TextOut glyphs=3 pgp=set charinc=6 at=[100,200 106,200 112,200] face=Mono iFace=0 brush=000000"));
  // 'a' is 97 (97 mod 7 = 6: 1,000 units), 'b' 98 (400 units): 20 and 8 pixels at em 20.
  EXPECT_TRUE(Has(log, "TextOut glyphs=2 pgp=null charinc=0 at=[5,50 25,50] face=Dev iFace=2 brush=000000 opaque"));
}

TEST(Player, TextInBandsIsPaintedByTheEngine) {
  FakeDriver fd;
  ASSERT_TRUE(fd.ok());
  fd.Setup(true, 40, 40, 20);
  // Glyph 'A' (65 mod 7 = 2: 600 units) at em 10: a 6 x 10 frame from
  // y 12 to 22 with 65's low bits in its middle row, across both bands.
  PlayReport r = Play(fd, "page\nfont em=10\ntext 0 20 \"A\"\nendpage\n");
  ASSERT_TRUE(r.ok) << r.error;
  std::vector<std::string> log = fd.Log();
  // Frame rows 12 and 21 (6 pixels each), columns 0 and 5 of rows 13-20,
  // and bit 0 of 65 at x 1 of the middle row 17. Band 0 holds rows 12-19:
  // 6 + 7 x 2 + 1 = 21; band 1 rows 20-21: 2 + 6 = 8.
  EXPECT_TRUE(Has(log, "NextBand y=0 ink=21"));
  EXPECT_TRUE(Has(log, "NextBand y=20 ink=8"));
}

TEST(Player, LoadsTheDriverByNameThroughThePlatformLoader) {
  FakeDriver fd;
  ASSERT_TRUE(fd.ok());
  fd.Setup(false, 100, 100, 0);
  PlatSetLibraryPath(zematest::LibDir().c_str());
  PlayScript s;
  ASSERT_TRUE(PlayParseScript("page\nendpage\n", &s, nullptr));
  PlayOptions o;
  o.driver = "GdiFake";  // any case, as Windows names go
  PlayReport r;
  EXPECT_TRUE(PlayRun(s, o, &r)) << r.error;
  PlatSetLibraryPath(nullptr);
  EXPECT_TRUE(Has(fd.Log(), "DisableDriver"));
}

TEST(Player, ResetMovesTheJobToANewDevice) {
  FakeDriver fd;
  ASSERT_TRUE(fd.ok());
  fd.Setup(false, 100, 100, 0);
  PlayReport r = Play(fd, "page\nendpage\nreset\npage\nendpage\n");
  ASSERT_TRUE(r.ok) << r.error;
  std::vector<std::string> got;
  bool started = false;
  for (auto& l : fd.Log()) {
    started = started || l.rfind("StartDoc", 0) == 0;
    if (started) got.push_back(l);
  }
  const std::vector<std::string> want = {
      "StartDoc \"Document\" job=1 dhpdev=set",
      "StartPage",
      "SendPage",
      "EnablePDEV cjCaps=" + std::to_string(sizeof(GDIINFO)) + " cjDevInfo=" + std::to_string(sizeof(DEVINFO)),
      "CompletePDEV",
      "ResetPDEV",
      "EnableSurface device",
      "DisableSurface",
      "DisablePDEV",
      "StartPage",
      "SendPage",
      "EndDoc fl=0",
      "DisableSurface",
      "DisablePDEV",
      "DisableDriver",
  };
  EXPECT_EQ(got, want);
  EXPECT_EQ(EngPlatLiveSurfaces(), 0u);
  EXPECT_EQ(EngPlatLivePalettes(), 0u);

  fd.Setup(false, 100, 100, 0, "ResetPDEV");
  r = Play(fd, "page\nendpage\nreset\npage\nendpage\n");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "DrvResetPDEV failed");
  EXPECT_TRUE(Has(fd.Log(), "EndDoc fl=1"));
  EXPECT_EQ(EngPlatLivePalettes(), 0u);

  PlayScript s;
  std::string err;
  EXPECT_FALSE(PlayParseScript("reset\npage\nendpage\n", &s, &err));
  EXPECT_EQ(err, "line 1: reset comes between pages");
  EXPECT_FALSE(PlayParseScript("page\nendpage\nreset\n", &s, &err));
  EXPECT_EQ(err, "line 4: reset must be followed by a page");
}

TEST(Player, BatchSizesAndZeroUniqReachTheDriver) {
  FakeDriver fd;
  ASSERT_TRUE(fd.ok());
  fd.Setup(false, 100, 100, 0);
  PlayReport r = Play(fd, R"(page
  batch path=3 clip=1
  clip rects 0 0 5 5, 10 10 20 20 uniq=0
  brush solid
  fill M 0 0 L 1 0 2 0 3 0 4 4 Z
endpage
)");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(Has(fd.Log(), "FillPath curves=4 [B(0,0)(1,0)(2,0) ZE(3,0)(4,4)] clip=complex uniq=0 "
                            "rects=(0,0,5,5)(10,10,20,20) brush=000000 mix=0D0D fl=1"));
}

// ---- PNG images ---------------------------------------------------------------

namespace {

// A PNG file written with libpng: rows of raw sample bytes as the format
// packs them, an optional palette and tRNS chunk, optionally interlaced.
struct PngSpec {
  png_uint_32 cx, cy;
  int color, depth;
  std::vector<std::vector<png_byte>> rows;
  std::vector<png_color> palette = {};
  std::vector<png_byte> trns_alpha = {};  // palette images
  bool interlace = false;
};

bool WritePng(const std::string& path, const PngSpec& s) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, s.cx, s.cy, s.depth, s.color, s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty())
    png_set_PLTE(png, info, const_cast<png_colorp>(s.palette.data()), static_cast<int>(s.palette.size()));
  if (!s.trns_alpha.empty())
    png_set_tRNS(png, info, const_cast<png_bytep>(s.trns_alpha.data()), static_cast<int>(s.trns_alpha.size()), nullptr);
  png_write_info(png, info);
  std::vector<png_bytep> rows;
  for (auto& r : s.rows) rows.push_back(const_cast<png_bytep>(r.data()));
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return fclose(f) == 0;
}

// The driver call of a single-image page and the pixels logged after it.
struct Blt {
  std::string call, pixels;
};
Blt PlayPngPage(FakeDriver& fd, const std::string& script_path, std::string* error) {
  PlayScript s;
  Blt out;
  if (!PlayLoadScript(script_path, &s, error)) return out;
  PlayOptions o;
  o.driver = fd.path();
  PlayReport r;
  if (!PlayRun(s, o, &r)) {
    *error = r.error;
    return out;
  }
  std::vector<std::string> log = fd.Log();
  for (size_t i = 0; i + 1 < log.size(); ++i)
    if (log[i + 1].rfind("pixels ", 0) == 0) return Blt{log[i], log[i + 1].substr(7)};
  return out;
}

std::string Greys(int levels, int total) {
  std::string s;
  char buf[32];
  for (int i = 0; i < total; ++i) {
    const unsigned g = i < levels ? static_cast<unsigned>(i * 255 / (levels - 1)) & 0xFF : 0;
    snprintf(buf, sizeof buf, "%s%02X%02X%02X", i ? "," : "", g, g, g);
    s += buf;
  }
  return s;
}

}  // namespace

// Each colour type and depth reaches the driver as the raw image path would
// give it: indexed depths keep their indices with a colour table (2 bits
// widened to 4), 16-bit samples scaled to 8, colour as 24-bit blue, green,
// red, transparency laid over white.
TEST(PngImage, EveryColourTypeAndDepthReachesTheDriverAsItsPixels) {
  FakeDriver fd;
  ASSERT_TRUE(fd.ok());
  fd.Setup(false, 100, 100, 0);
  const png_color red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
  struct Case {
    const char* name;
    PngSpec png;
    std::string call;    // the BitBlt line after "rect=(...) clip=trivial brush=000000"
    std::string pixels;  // rows in hex, '/' between rows
  } cases[] = {
      {"grey1", {3, 2, PNG_COLOR_TYPE_GRAY, 1, {{0xA0}, {0x40}}}, " src=1:3x2 xlate=" + Greys(2, 2), "A0/40"},
      {"grey2", {3, 1, PNG_COLOR_TYPE_GRAY, 2, {{0x1C}}}, " src=4:3x1 xlate=" + Greys(4, 16), "0130"},
      {"grey4", {3, 1, PNG_COLOR_TYPE_GRAY, 4, {{0x0F, 0x80}}}, " src=4:3x1 xlate=" + Greys(16, 16), "0F80"},
      {"grey8", {2, 1, PNG_COLOR_TYPE_GRAY, 8, {{0x00, 0x7F}}}, " src=8:2x1 xlate=" + Greys(256, 256), "007F"},
      {"grey16", {2, 1, PNG_COLOR_TYPE_GRAY, 16, {{0xFF, 0xFF, 0x80, 0x80}}}, " src=8:2x1 xlate=" + Greys(256, 256), "FF80"},
      {"greyalpha", {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{0x00, 0xFF, 0x00, 0x00}}},
       " src=8:2x1 xlate=" + Greys(256, 256), "00FF"},
      {"pal1", {9, 1, PNG_COLOR_TYPE_PALETTE, 1, {{0x80, 0x80}}, {red, blue}}, " src=1:9x1 xlate=FF0000,0000FF", "8080"},
      {"pal2", {2, 2, PNG_COLOR_TYPE_PALETTE, 2, {{0x60}, {0x80}}, {red, green, blue}},
       " src=4:2x2 xlate=FF0000,00FF00,0000FF,000000,000000,000000,000000,000000,000000,000000,000000,000000,000000,"
       "000000,000000,000000",
       "12/20"},
      // Entry 0 fully transparent: white paper; entry 1 half: pink.
      {"pal4trns", {3, 1, PNG_COLOR_TYPE_PALETTE, 4, {{0x01, 0x20}}, {green, red, blue}, {0, 128}},
       " src=4:3x1 xlate=FFFFFF,FF7F7F,0000FF,000000,000000,000000,000000,000000,000000,000000,000000,000000,000000,"
       "000000,000000,000000",
       "0120"},
      {"rgb8", {2, 1, PNG_COLOR_TYPE_RGB, 8, {{255, 0, 0, 0, 0, 255}}}, " src=24:2x1", "0000FFFF0000"},
      {"rgb16", {1, 1, PNG_COLOR_TYPE_RGB, 16, {{0x12, 0x34, 0x80, 0x80, 0xFF, 0xFF}}}, " src=24:1x1", "FF8012"},
      // Alpha 0x8080 scales to 128: black over white gives 127.
      {"rgba16", {1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {{0, 0, 0, 0, 0, 0, 0x80, 0x80}}}, " src=24:1x1", "7F7F7F"},
      {"rgba8", {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {{10, 20, 30, 255, 10, 20, 30, 0}}}, " src=24:2x1", "1E140AFFFFFF"},
      // Interlaced: the seven passes come back as plain rows.
      {"interlaced",
       {3, 3, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18},
                                      {19, 20, 21, 22, 23, 24, 25, 26, 27}}, {}, {}, true},
       " src=24:3x3", "030201060504090807/0C0B0A0F0E0D121110/1514131817161B1A19"},
  };
  for (const Case& c : cases) {
    const std::string dir = zematest::Root() + "/" + c.name;
    ASSERT_TRUE(zematest::WriteText(dir + "/page.txt", "page\n  image 10 20 png=\"pic.png\"\nendpage\n"));
    ASSERT_TRUE(WritePng(dir + "/pic.png", c.png)) << c.name;
    std::string err;
    fd.Setup(false, 100, 100, 0);  // a fresh log
    Blt b = PlayPngPage(fd, dir + "/page.txt", &err);
    EXPECT_EQ(err, "") << c.name;
    char rect[64];
    snprintf(rect, sizeof rect, "BitBlt rop=CCCC rect=(10,20,%u,%u) clip=trivial brush=000000", 10 + c.png.cx,
             20 + c.png.cy);
    EXPECT_EQ(b.call, rect + c.call) << c.name;
    EXPECT_EQ(b.pixels, c.pixels) << c.name;
  }
}

// A PNG image takes the raw image's options: a size stretches it through
// DrvStretchBlt, copy sends it with DrvCopyBits; a path from the script's
// folder whatever the working folder.
TEST(PngImage, StretchAndCopyUseTheDriversOtherCalls) {
  FakeDriver fd;
  ASSERT_TRUE(fd.ok());
  fd.Setup(false, 100, 100, 0);
  const std::string dir = zematest::Root() + "/scripts";
  ASSERT_TRUE(zematest::WriteText(dir + "/img/keep", ""));
  ASSERT_TRUE(WritePng(dir + "/img/p.png", {2, 1, PNG_COLOR_TYPE_RGB, 8, {{255, 255, 255, 0, 0, 0}}}));
  ASSERT_TRUE(zematest::WriteText(dir + "/page.txt",
                                  "page\n  image 5 5 png=img/p.png size=-20,10\n  image 0 0 png=img/p.png copy\nendpage\n"));
  PlayScript s;
  std::string err;
  ASSERT_TRUE(PlayLoadScript(dir + "/page.txt", &s, &err)) << err;
  PlayOptions o;
  o.driver = fd.path();
  PlayReport r;
  ASSERT_TRUE(PlayRun(s, o, &r)) << r.error;
  std::vector<std::string> log = fd.Log();
  EXPECT_TRUE(Has(log, "StretchBlt dst=(5,5,-15,15) srcrect=(0,0,2,1) mode=3 clip=trivial src=24:2x1"));
  EXPECT_TRUE(Has(log, "CopyBits rect=(0,0,2,1) clip=trivial src=24:2x1"));
  EXPECT_TRUE(Has(log, "pixels FFFFFF000000"));
}

// A missing, foreign, cut-short or corrupt PNG file stops the script with
// an error naming the script, its line and the file; no job starts.
TEST(PngImage, BadFilesAreClearErrorsNotCrashes) {
  const std::string dir = zematest::Root();
  ASSERT_TRUE(WritePng(dir + "/good.png", {4, 4, PNG_COLOR_TYPE_RGB, 8, std::vector<std::vector<png_byte>>(4, std::vector<png_byte>(12, 0x55))}));
  const std::string good = zematest::ReadText(dir + "/good.png");
  ASSERT_GT(good.size(), 60u);
  std::string corrupt = good;
  corrupt[20] ^= 0x5A;  // inside IHDR: its CRC no longer matches
  const std::string header_only = good.substr(0, 33);  // signature and IHDR, no image data
  const std::string cut = good.substr(0, good.size() - 20);  // the data chunk cut short
  ASSERT_TRUE(zematest::WriteText(dir + "/text.png", "not a picture at all\n"));
  ASSERT_TRUE(zematest::WriteText(dir + "/corrupt.png", corrupt));
  ASSERT_TRUE(zematest::WriteText(dir + "/header.png", header_only));
  ASSERT_TRUE(zematest::WriteText(dir + "/cut.png", cut));
  ASSERT_TRUE(zematest::WriteText(dir + "/empty.png", ""));
  struct Case {
    const char* file;
    const char* error;  // after "SCRIPT: line 3: DIR/FILE: "
  } cases[] = {
      {"missing.png", "cannot read: No such file or directory"},
      {"text.png", "not a PNG file"},
      {"empty.png", "not a PNG file"},
      {"corrupt.png", "bad PNG file: IHDR: CRC error"},
      {"header.png", "bad PNG file: "},
      {"cut.png", "bad PNG file: "},
  };
  for (const Case& c : cases) {
    const std::string script = dir + "/page.txt";
    ASSERT_TRUE(zematest::WriteText(script, std::string("page\n  rect 0 0 1 1\n  image 0 0 png=") + c.file + "\nendpage\n"));
    PlayScript s;
    std::string err;
    EXPECT_FALSE(PlayLoadScript(script, &s, &err)) << c.file;
    const std::string want = script + ": line 3: " + dir + "/" + c.file + ": " + c.error;
    EXPECT_EQ(err.substr(0, want.size()), want) << c.file;
  }
  // Parsed without loading its files, the script is refused before the
  // driver is touched.
  FakeDriver fd;
  ASSERT_TRUE(fd.ok());
  fd.Setup(false, 100, 100, 0);
  PlayScript s;
  std::string err;
  ASSERT_TRUE(PlayParseScript("page\nimage 0 0 png=good.png\nendpage\n", &s, &err)) << err;
  PlayOptions o;
  o.driver = fd.path();
  PlayReport r;
  EXPECT_FALSE(PlayRun(s, o, &r));
  EXPECT_EQ(r.error, "line 2: good.png: PNG image not loaded");
  EXPECT_TRUE(r.trace.empty());
  // Among paths of a planned page, and in a command added after the page
  // was planned, the image is found just the same.
  PlayScript among;
  ASSERT_TRUE(PlayParseScript("page\nline 0 0 5 5\nline 1 1 2 2\nimage 0 0 png=good.png\nline 3 3 4 4\nendpage\n"
                              "page\nline 0 0 5 5\nendpage\n",
                              &among, &err))
      << err;
  ASSERT_TRUE(among.pages[0].plan);
  r = PlayReport{};
  EXPECT_FALSE(PlayRun(among, o, &r));
  EXPECT_EQ(r.error, "line 4: good.png: PNG image not loaded");
  EXPECT_TRUE(r.trace.empty());
  PlayScript added = among;
  added.pages[0].commands.erase(added.pages[0].commands.begin() + 2);
  added.pages[0].plan.reset();
  PlayPlanPage(&added.pages[0]);
  fd.Setup(false, 100, 100, 0);
  r = PlayReport{};
  EXPECT_TRUE(PlayRun(added, o, &r)) << r.error;
  added.pages[1].commands.push_back(among.pages[0].commands[2]);  // the plan of page 2 is now stale
  r = PlayReport{};
  EXPECT_FALSE(PlayRun(added, o, &r));
  EXPECT_EQ(r.error, "line 4: good.png: PNG image not loaded");
}
