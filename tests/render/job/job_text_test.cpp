// Golden job streams of text: page scripts with text played through the GDI
// player on the graphics library (compiled in), as the other golden
// streams (job_stream_test.cpp), with real font files rasterised by
// FreeType. text_bitmap's script is not a .txt: it needs settings (text as
// bitmaps) that the zema program's command line, which prints every .txt
// script of the folder, cannot give. Regenerate with the other goldens:
//   ZEMA_UPDATE_GOLDENS=1 build/asan/bin/render_job_tests --gtest_filter='JobGolden*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "job_printer.h"
#include "plat/ddi_objects.h"
#include "render/stream/le_bytes.h"
#include "settings/item_ids.h"
#include "zemadump/stream_dump.h"
#include "plat/plat.h"
#include <lcms2.h>

namespace {

using jobtest::SpoolRec;
using Bytes = std::vector<uint8_t>;

class JobGoldenText : public ::testing::Test {
 protected:
  void SetUp() override {
    jobtest::UseInProcessDriver();
    ASSERT_TRUE(jobtest::SetUpPrinter(u"Office"));
    EngPlatSetCodePage(932, 932);
  }
  void TearDown() override {
    EngPlatSetCodePage(0, 0);
    jobtest::ReleaseInProcessDriver();
  }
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

// The records of a display list, each its bytes, split by their layouts.
std::vector<Bytes> ListRecords(const std::vector<uint8_t>& list) {
  std::vector<Bytes> out;
  size_t at = 0;
  while (at + 4 <= list.size()) {
    const uint8_t* p = &list[at];
    size_t n;
    switch (p[0]) {
      case 48: n = p[1]; break;
      case 49: case 50: case 52: case 53: case 55: case 97: n = 4; break;
      case 51: case 54: n = 8; break;
      case 64: n = (6 + LeGet16(p + 4) + 3) & ~size_t{3}; break;
      case 96: n = 16; break;
      case 80: case 86: n = LeGet16(p + 14); break;
      default: n = LeGet32(p + 4);
    }
    if (n < 4 || at + n > list.size()) {
      ADD_FAILURE() << "malformed display list at " << at;
      break;
    }
    out.emplace_back(list.begin() + long(at), list.begin() + long(at + n));
    at += n;
  }
  return out;
}

std::vector<Bytes> TextRecords(const std::vector<uint8_t>& list) {
  std::vector<Bytes> out;
  for (Bytes& r : ListRecords(list))
    if (r[0] >= 80 && r[0] <= 87) out.push_back(std::move(r));
  return out;
}

std::vector<int> Ops(const std::vector<Bytes>& recs) {
  std::vector<int> ops;
  for (const Bytes& r : recs) ops.push_back(r[0]);
  return ops;
}

std::string Face(const Bytes& r) { return std::string(reinterpret_cast<const char*>(&r[r[0] == 86 ? 32 : 24])); }

// Text pages: device text in fixed and proportional pitch, Japanese text
// through code page 932, a turned string and outline text; then text as
// glyph bitmaps (A, A, B downloaded once a page, a turned string glyph by
// glyph). Each text record is checked against its layout and the font's
// own advances, the stream against its reviewed golden.
TEST_F(JobGoldenText, ScriptsGiveTheirReviewedStreams) {
  ddi::Font sans, mono;
  ASSERT_TRUE(sans.SetFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 60));
  ASSERT_TRUE(mono.SetFile("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 50));
  {
    SCOPED_TRACE("text_device");
    jobtest::JobRun r = Play(ReadFile(Fixture("text_device.txt")));
    ASSERT_TRUE(r.ok) << r.error;
    bool wellFormed = false;
    std::vector<SpoolRec> recs = jobtest::SplitStream(r.stream, &wellFormed);
    ASSERT_TRUE(wellFormed);
    const std::vector<Bytes> text = TextRecords(PageList(recs, 0));
    ASSERT_EQ(Ops(text), (std::vector<int>{80, 82, 80, 82, 82, 80, 82, 80, 81, 81, 80, 81, 81}));
    // Fixed pitch: one advance for the string, the box's corner as start.
    EXPECT_EQ(Face(text[0]), "DejaVu Sans Mono");
    EXPECT_EQ(text[1][2], 0);
    EXPECT_EQ(LeGet16(&text[1][32]), 11u);
    EXPECT_EQ(LeGetS16(&text[1][36]), mono.Advance('F'));
    // Proportional: an advance per character, the last 0; the font is
    // selected once for both strings.
    EXPECT_EQ(Face(text[2]), "DejaVu Sans");
    EXPECT_EQ(text[3][2], 0x80);
    const std::u16string prop = u"Proportional AAB";
    ASSERT_EQ(LeGet16(&text[3][32]), prop.size());
    for (size_t i = 0; i + 1 < prop.size(); ++i)
      EXPECT_EQ(LeGetS16(&text[3][36 + 2 * i]), sans.Advance(prop[i])) << i;
    EXPECT_EQ(LeGetS16(&text[3][36 + 2 * (prop.size() - 1)]), 0);
    EXPECT_EQ(LeGet16(&text[3][36 + 2 * prop.size()]), u'P');
    // Japanese: the characters in UTF-16 (the face name's conversion to
    // code page 932 is a case of the drawing tests: the zema program
    // prints this script too, on a machine of code page 1252).
    EXPECT_EQ(Face(text[5]), "IPAGothic");
    EXPECT_EQ(LeGet16(&text[6][32]), 8u);
    EXPECT_EQ(LeGet16(&text[6][36 + 2 * 8]), 0x65E5u);
    // Turned 90 degrees: escapement 90 and a character record each.
    EXPECT_EQ(LeGet16(&text[7][8]), 90u);
    EXPECT_EQ(text[8][2], 0);
    EXPECT_EQ(LeGet16(&text[9][32]), u'p');
    // Read-only embedding: outlines (kind 4), each character with its path.
    EXPECT_EQ(LeGet16(&text[10][4]), 0x2200u);
    EXPECT_EQ(text[11][2], 1);
    EXPECT_EQ(LeGet16(&text[11][32]), u'I');
    EXPECT_GT(text[12].size(), text[11].size());  // an o has curves
    CheckGolden("text_device", r.stream);
  }
  {
    SCOPED_TRACE("text_bitmap");
    jobtest::JobRun r = Play(ReadFile(Fixture("text_bitmap.script")),
                             {{ItemId::zdmQualityFuncTextBitmapSupport, 1}, {ItemId::zdmQualityFuncTextBitmap, 1}});
    ASSERT_TRUE(r.ok) << r.error;
    bool wellFormed = false;
    std::vector<SpoolRec> recs = jobtest::SplitStream(r.stream, &wellFormed);
    ASSERT_TRUE(wellFormed);
    const std::vector<Bytes> page1 = TextRecords(PageList(recs, 0));
    ASSERT_EQ(Ops(page1), (std::vector<int>{86, 84, 84, 85, 85, 86, 83, 83, 83}));
    EXPECT_EQ(Face(page1[0]), "DejaVu Sans");
    EXPECT_EQ(LeGet16(&page1[1][24]), u'A');
    EXPECT_EQ(LeGet16(&page1[2][24]), u'B');
    for (size_t i : {3, 4}) {
      EXPECT_EQ(LeGet16(&page1[i][32]), 3u);
      EXPECT_EQ(LeGetS16(&page1[i][42]), sans.Advance('A'));
    }
    EXPECT_EQ(LeGet16(&page1[5][8]), 90u);
    EXPECT_EQ(page1[6][2], 0x08);  // A with its bitmap
    EXPECT_EQ(page1[7][2], 0x08);  // B
    EXPECT_EQ(page1[8][2], 0x48);  // A again: held by the printer
    // The next page downloads its glyphs again.
    EXPECT_EQ(Ops(TextRecords(PageList(recs, 1))), (std::vector<int>{86, 84, 84, 85}));
    CheckGolden("text_bitmap", r.stream);
  }
}



// Text in the printer's resident fonts, realized by the player from the
// driver's answers (DrvQueryFont, the glyph set, DrvQueryFontData), as GDI
// realizes a device font: fixed pitch gives one string run with one
// advance, half- and full-width characters an advance each, an advance past
// 16 bits and a turned string a character record each. The script is not a
// .txt: the faces are resident only under code page 932, which the zema
// program's machine does not have.
TEST_F(JobGoldenText, ResidentFontsOfTheLibrary) {
  jobtest::JobRun r = Play(ReadFile(Fixture("text_resident.script")));
  ASSERT_TRUE(r.ok) << r.error;
  bool wellFormed = false;
  std::vector<SpoolRec> recs = jobtest::SplitStream(r.stream, &wellFormed);
  ASSERT_TRUE(wellFormed);
  const std::vector<Bytes> text = TextRecords(PageList(recs, 0));
  ASSERT_EQ(Ops(text), (std::vector<int>{80, 82, 80, 82, 80, 81, 81, 80, 81, 81}));
  const std::string mincho = "\x96\xbe\x92\xa9", gothic = "\xba\xde\xbc\xaf\xb8";
  // Fixed pitch: half-width characters of 25 pixels at 50 per em.
  EXPECT_EQ(Face(text[0]), mincho);
  EXPECT_EQ(text[1][2], 0);
  EXPECT_EQ(LeGet16(&text[1][32]), 9u);
  EXPECT_EQ(LeGetS16(&text[1][36]), 25);
  // Half and full width at 60 per em: 30 and 60 pixels, the last 0.
  EXPECT_EQ(Face(text[2]), gothic);
  EXPECT_EQ(text[3][2], 0x80);
  ASSERT_EQ(LeGet16(&text[3][32]), 3u);
  EXPECT_EQ(LeGetS16(&text[3][36]), 30);
  EXPECT_EQ(LeGetS16(&text[3][38]), 60);
  EXPECT_EQ(LeGetS16(&text[3][40]), 0);
  std::string dump;
  ASSERT_EQ(DumpStream(r.stream.data(), r.stream.size(), &dump), 0) << dump;
  EXPECT_NE(dump.find("charset 128 pitch/family 0x11"), std::string::npos) << "Shift-JIS, fixed, roman";
  // 40,000 pixels per em: the full-width advance is past 16 bits, even
  // though every character has it.
  EXPECT_EQ(LeGet16(&text[5][32]), 0x3042u);
  EXPECT_EQ(LeGetS32(&text[6][24]) - LeGetS32(&text[5][24]), 40000);
  // Turned 90 degrees.
  EXPECT_EQ(Face(text[7]), gothic);
  EXPECT_EQ(LeGet16(&text[7][8]), 90u);
  CheckGolden("text_resident", r.stream);
}

// The demonstration page (demo.txt, which `zema print` prints too): text in
// two fonts, a colour photograph from a PNG file and a hatched fill; the
// listing names every record of it.
TEST_F(JobGoldenText, DemoPageOfTwoFontsAPhotoAndAHatch) {
  devmode_ = jobtest::MakeDevmode({});
  jobtest::JobOptions o;
  o.driver = jobtest::kInProcessDriver;
  o.devmode = devmode_.data();
  o.folder = RENDER_JOB_FIXTURES;
  jobtest::JobRun r = jobtest::PlayJob(ReadFile(Fixture("demo.txt")), o);
  ASSERT_TRUE(r.ok) << r.error;
  bool wellFormed = false;
  std::vector<SpoolRec> recs = jobtest::SplitStream(r.stream, &wellFormed);
  ASSERT_TRUE(wellFormed);
  const std::vector<Bytes> text = TextRecords(PageList(recs, 0));
  ASSERT_EQ(Ops(text), (std::vector<int>{80, 82, 80, 82}));
  EXPECT_EQ(Face(text[0]), "DejaVu Sans");
  EXPECT_EQ(Face(text[2]), "DejaVu Sans Mono");
  std::string dump;
  ASSERT_EQ(DumpStream(r.stream.data(), r.stream.size(), &dump), 0) << dump;
  std::vector<int> ops;
  for (const Bytes& rec : ListRecords(PageList(recs, 0))) ops.push_back(rec[0]);
  for (int op : {32, 64, 16, 18})
    EXPECT_NE(std::find(ops.begin(), ops.end(), op), ops.end()) << "record " << op;
  EXPECT_NE(dump.find("32 image"), std::string::npos);
  CheckGolden("demo", r.stream);
}

// Host colour management: GDI asks the driver for a transform into the
// printer's profile (generated with LittleCMS beside the library), runs the
// image's pixels through it and marks the copy host-ICM. The pixels that
// reach the printer are the profile's, and the job leaves no profile or
// transform open.
TEST_F(JobGoldenText, HostColourManagementRunsImagesThroughThePrintersProfile) {
  PlatIcmCounts before{};
  PlatGetIcmCounts(&before);
  devmode_ = jobtest::MakeDevmode({});
  jobtest::JobOptions o;
  o.driver = jobtest::kInProcessDriver;
  o.devmode = devmode_.data();
  const std::string script = std::string("icm profile=") + ZEMA_PRINTER_PROFILE +
                             "\npage\n  image 10 20 4 1 bpp=24 bits=0000FF00FF00FF0000808080\nendpage\n";
  jobtest::JobRun r = jobtest::PlayJob(script, o);
  ASSERT_TRUE(r.ok) << r.error;
  PlatIcmCounts after{};
  PlatGetIcmCounts(&after);
  EXPECT_EQ(after.profilesOpened - before.profilesOpened, 1);
  EXPECT_EQ(after.profilesClosed - before.profilesClosed, 1);
  EXPECT_EQ(after.transformsCreated - before.transformsCreated, 1);
  EXPECT_EQ(after.transformsDeleted - before.transformsDeleted, 1);

  // What the profile makes of red, green, blue and grey.
  const Bytes source = {0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0x80, 0x80, 0x80};
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE printer = cmsOpenProfileFromFile(ZEMA_PRINTER_PROFILE, "r");
  ASSERT_NE(printer, nullptr);
  cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_BGR_8, printer, TYPE_BGR_8, INTENT_PERCEPTUAL,
                                       cmsFLAGS_HIGHRESPRECALC);
  ASSERT_NE(t, nullptr);
  Bytes want(12);
  cmsDoTransform(t, source.data(), want.data(), 4);
  cmsDeleteTransform(t);
  cmsCloseProfile(printer);
  cmsCloseProfile(srgb);
  EXPECT_NE(want, source);

  bool wellFormed = false;
  std::vector<SpoolRec> recs = jobtest::SplitStream(r.stream, &wellFormed);
  ASSERT_TRUE(wellFormed);
  const Bytes list = PageList(recs, 0);
  bool found = false;
  for (const Bytes& rec : ListRecords(PageList(recs, 0))) {
    if (rec[0] != 32) continue;
    EXPECT_TRUE(rec[3] & (0x800 >> 8)) << "marked host ICM";
    EXPECT_EQ(Bytes(rec.end() - 12, rec.end()), want);
    found = true;
  }
  EXPECT_TRUE(found);
}

}  // namespace
