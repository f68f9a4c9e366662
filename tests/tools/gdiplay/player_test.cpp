// The GDI player against a recording fake driver: page-script errors, the
// order of GDI's calls, the objects the driver receives (paths, clips,
// brushes, escapes), the banding loop, and how a failing call ends the job.
#include <dlfcn.h>
#include <gtest/gtest.h>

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
  };
  for (const Case& c : cases) {
    PlayScript s;
    std::string err;
    EXPECT_FALSE(PlayParseScript(c.text, &s, &err)) << c.text;
    EXPECT_EQ(err, c.error) << c.text;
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
