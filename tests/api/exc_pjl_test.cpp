// The PJL-line interface on a printer of the built-in model: parsing,
// the base, updates and their change, the lists and the calls without a
// handle, with the caller's bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "api/exc_handle.h"
#include "api/zemaexc_pjl.h"
#include "datafile/image_cache.h"
#include "rules/datafile_steps.h"
#include "settings/context_steps.h"
#include "support/context_fixture.h"
#include "support/test_printer.h"
#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "storage/data_dirs.h"
#include "storage/user_lists.h"

namespace {

// A positive result is the bytes consumed, counted from the start of the text through the CR LF,
// so a caller can step to the next line. For "@PJL SET COPIES = 2\r\n" that is 19 characters plus
// 2, or 21. Blank or empty text gives 0, and a malformed line gives -1. Tabs count as blanks, and
// "@PJLSET" passes without a blank between the words, but the equals sign needs one on both sides.
TEST(PjlParseLine, Table) {
  struct Case {
    std::string text;
    int result;  // -1, 0 or the bytes consumed
    // Null in the rows that expect 0 or -1, because the loop compares the name and value only
    // after a positive result.
    const char* name;
    const char* value;
  };
  // These two strings mark the token limit: 263 characters fit and 264 are refused, in the name as
  // in the value. The longest accepted line here is 9 + 263 + 3 + 263 + 2 = 540 bytes.
  const std::string longToken(264, 'X');
  // The table keeps c_str() pointers into this string, so it has to outlive the cases.
  const std::string fitToken(263, 'X');
  const std::vector<Case> cases = {
      {"@PJL SET COPIES = 2\r\n", 21, "COPIES", "2"},
      {"@PJL SET COPIES=2\r\n", -1, nullptr, nullptr},
      {"\t @PJL\tSET\tCOPIES\t=\t2\t\r\n", 24, "COPIES", "2"},
      {"@PJL SET COPIES = 2", -1, nullptr, nullptr},
      {"@PJL SET COPIES = 2\n", -1, nullptr, nullptr},
      {"   ", 0, nullptr, nullptr},
      {"", 0, nullptr, nullptr},
      {"@PJL SET = 2\r\n", -1, nullptr, nullptr},
      {"@PJLSET A = 2\r\n", 15, "A", "2"},
      {"@PJL SET " + longToken + " = 1\r\n", -1, nullptr, nullptr},
      {"@PJL SET A = " + longToken + "\r\n", -1, nullptr, nullptr},
      {"@PJL SET " + fitToken + " = " + fitToken + "\r\n", static_cast<int>(9 + 263 + 3 + 263 + 2),
       fitToken.c_str(), fitToken.c_str()},
      // A control byte in a token: a universal exit, a lone CR, DEL.
      {"@PJL SET A = x\x1b%-12345X@PJL\r\n", -1, nullptr, nullptr},
      {"@PJL SET A\x1b = 1\r\n", -1, nullptr, nullptr},
      {"@PJL SET A = 1\r2\r\n", -1, nullptr, nullptr},
      {"@PJL SET A = 1\x7f\r\n", -1, nullptr, nullptr},
      {"@PJL SET A = \xe9t\xe9\r\n", 18, "A", "\xe9t\xe9"},
  };
  for (const Case& c : cases) {
    PjlSetLine line{};
    EXPECT_EQ(PjlParseLine(c.text.c_str(), &line), c.result) << c.text;
    if (c.result > 0) {
      EXPECT_STREQ(line.name, c.name);
      EXPECT_STREQ(line.value, c.value);
    }
  }
}

// Booklet 0 leaves the binding alone, booklet 1 turns 3 into 19 (plus 16), and booklet 2 turns 1,
// 2, 3 into 20, 21, 22 (plus 19). A binding that already carries a booklet is reduced first: 19
// under booklet 2 goes back to 3 and becomes 22, not 38. An unknown booklet such as 7 changes
// nothing.
TEST(ExcBookletMapping, Table) {
  // booklet, binding -> binding
  const LONG map[][3] = {{0, 3, 3}, {0, 2, 2}, {0, 1, 1}, {1, 3, 19}, {2, 3, 22}, {2, 2, 21},
                         {2, 1, 20}, {2, 19, 22}, {7, 3, 3}};
  for (const auto& m : map) EXPECT_EQ(ExcMapBindingValue(m[0], m[1]), m[2]) << m[0] << "," << m[1];
  // The reverse direction: the booklet is read back from the binding alone, so 19 gives 1 and 22
  // gives 2. A plain binding gives 0, and a value outside the known ones, such as 5, gives -1.
  const LONG derive[][2] = {{1, 0}, {3, 0}, {17, 1}, {19, 1}, {22, 2}, {20, 2}, {5, -1}};
  for (const auto& d : derive) EXPECT_EQ(ExcDeriveBooklet(d[0]), d[1]) << d[0];
}

// Must spell the same name as the wide literal that SetUp registers, or ExcGetExclusive finds no
// printer.
constexpr const char* kPrinter = "PJL printer";
// NUP is absent, and the update test depends on that: an update is applied only to a variable the
// base already has. Adding a NUP line here would change the result expected there.
constexpr const char* kBase =
    "@PJL SET APLPAGESIZE = A4 \r\n"
    "@PJL SET APLPAGELAYOUT = PORTRAIT \r\n"
    "@PJL SET PAPER = A4 \r\n"
    "@PJL SET TRAY = TRAY1 \r\n"
    "@PJL SET DUPLEX = ON \r\n"
    "@PJL SET BINDING = LEFT \r\n"
    "@PJL SET UNKNOWNVAR = 7 \r\n";

// Each test gets a fresh engine, its own printer and one open handle. The getters return the raw
// answer with its NUL bytes included, so sizes and expected strings in the tests count the
// terminators too.
class ExcOnPrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    zematest::ResetEngine();
    // Both image steps are put in place after the reset and before the handle is opened, so that
    // opening it already runs with them.
    CtxStepTable().loadImage = ImgStepLoadImage;
    CtxStepTable().freeImageUse = ImgStepFreeImageUse;
    printer_ = AddTestPrinter(u"PJL printer");
    ASSERT_NE(printer_, nullptr);
    h_ = ExcGetExclusive(kPrinter);
    ASSERT_NE(h_, nullptr);
  }
  // The handle goes first, while the image cache and the printer it was opened on still exist.
  // GoogleTest also runs this after a failed assertion in SetUp, so h_ can still be null here.
  void TearDown() override {
    ExcFreeExclusive(h_);
    ImgFreeProcessCache();
    CloseTestPrinter(printer_);
    zematest::ResetEngine();
  }
  // The answer of a two-call getter, checking the protocol on the way.
  template <typename F>
  std::string TwoCall(F call) {
    uint32_t len = 0;
    // The first call passes no buffer and asks for the size. Length 0 must come with result 0,
    // meaning there is nothing to fetch; otherwise the result is 1, meaning the buffer is too
    // small.
    const int32_t first = call(0, nullptr, &len);
    if (len == 0) {
      EXPECT_EQ(first, 0);
      return {};
    }
    EXPECT_EQ(first, 1);
    // The filler is not zero, so a terminator the call failed to write shows up in the tests that
    // look for one.
    std::string buf(len, '\xEE');
    // The short call gets &len as well and has to leave the full size there, since the next call
    // uses it as the capacity. For an answer of 10 bytes the sequence is 0, 9, 10 with results 1,
    // 1, 0.
    EXPECT_EQ(call(len - 1, buf.data(), &len), 1);  // one byte short
    EXPECT_EQ(call(len, buf.data(), &len), 0);
    return buf;
  }
  std::string Base() {
    return TwoCall([&](uint32_t s, char* b, uint32_t* l) { return ExcGetCommandBase(h_, s, b, l); });
  }
  // Fetching the change uses it up, so tests also call this just to discard a pending one. The
  // size query and the short call inside TwoCall must not use it up, or the final call would find
  // nothing.
  std::string Change() {
    return TwoCall([&](uint32_t s, char* b, uint32_t* l) { return ExcGetCommandChange(h_, s, b, l); });
  }
  // With avail 0 the list holds the variable's values; with 1 it is narrowed to those available
  // under the current base. The name is passed on as it is, null included.
  std::string Values(const char* name, int avail) {
    return TwoCall([&](uint32_t s, char* b, uint32_t* l) { return ExcGetCommandValue(h_, name, avail, s, b, l); });
  }
  HANDLE printer_ = nullptr;
  ExcHandle* h_ = nullptr;
};

TEST_F(ExcOnPrinter, BaseIsAppliedAndKept) {
  // Starts nonzero so that a call that returns 0 without writing the length fails the comparison
  // below.
  uint32_t change = 99;
  const int32_t r = ExcSetCommandBase(h_, kBase, &change);
  ASSERT_GE(r, 0);
  // Result 1 means a change is waiting and 0 means none; the length must agree with it.
  EXPECT_EQ(r == 1, change > 0);
  const std::string base = Base();
  ASSERT_FALSE(base.empty());
  EXPECT_EQ(base.back(), '\0');
  EXPECT_NE(base.find("@PJL SET TRAY = TRAY1 \r\n"), std::string::npos) << base;
  EXPECT_NE(base.find("@PJL SET APLPAGESIZE = A4 \r\n"), std::string::npos) << base;
  // A variable the model does not know is the caller's and stays.
  EXPECT_NE(base.find("UNKNOWNVAR = 7"), std::string::npos) << base;
}

TEST_F(ExcOnPrinter, BaseRefusals) {
  uint32_t change = 5;
  EXPECT_EQ(ExcSetCommandBase(nullptr, kBase, &change), -1);
  // Missing or blank text and a missing required line give -2, while a malformed line gives -1.
  // The length is cleared on this refusal too, so the earlier 5 must not survive.
  EXPECT_EQ(ExcSetCommandBase(h_, nullptr, &change), -2);
  EXPECT_EQ(change, 0u);
  EXPECT_EQ(ExcSetCommandBase(h_, "", nullptr), -2);
  EXPECT_EQ(ExcSetCommandBase(h_, "  \t", nullptr), -2);
  // No TRAY line: refused, and no base is left.
  EXPECT_EQ(ExcSetCommandBase(h_,
                              "@PJL SET APLPAGESIZE = A4 \r\n@PJL SET APLPAGELAYOUT = PORTRAIT \r\n"
                              "@PJL SET PAPER = A4 \r\n",
                              nullptr),
            -2);
  EXPECT_EQ(Base(), "");
  // No blanks around the equals sign.
  EXPECT_EQ(ExcSetCommandBase(h_, "@PJL SET COPIES=2\r\n", nullptr), -1);
  // A token over its field, in the name and in the value.
  const std::string longName = "@PJL SET " + std::string(5000, 'N') + " = 1 \r\n";
  EXPECT_EQ(ExcSetCommandBase(h_, longName.c_str(), nullptr), -1);
  // All required lines are present and well formed here, so the refusal comes from the 300-byte
  // value alone, which is over the 263 limit. One bad line refuses the whole text, and the good
  // lines before it are not kept as a base.
  const std::string longValue = std::string(kBase) + "@PJL SET TRAY = " + std::string(300, '\xFF') + " \r\n";
  EXPECT_EQ(ExcSetCommandBase(h_, longValue.c_str(), nullptr), -1);
  EXPECT_EQ(Base(), "");
}

TEST_F(ExcOnPrinter, UpdateReportsOnceAndMergesTheBase) {
  ASSERT_GE(ExcSetCommandBase(h_, kBase, nullptr), 0);
  // Drained first, so that what is read later belongs to the TRAY update.
  std::string dummy = Change();  // the base's own change, if any
  uint32_t change = 0;
  const int32_t r = ExcUpdateCommand(h_, "@PJL SET TRAY = MULTI \r\n", &change);
  ASSERT_GE(r, 0);
  EXPECT_EQ(r == 1, change > 0);
  if (r == 1) {
    const std::string text = Change();
    // The announced length includes the terminator, as does the string TwoCall returns.
    EXPECT_EQ(text.size(), change);
  }
  // Handed out once.
  uint32_t len = 7;
  // This holds whichever way the update went: a change was fetched just above, or there was none.
  // The 7 in len has to be overwritten with 0.
  EXPECT_EQ(ExcGetCommandChange(h_, 0, nullptr, &len), 0);
  EXPECT_EQ(len, 0u);
  EXPECT_NE(Base().find("@PJL SET TRAY = MULTI \r\n"), std::string::npos) << Base();
  // Lines that are not for a variable in use do nothing; bad lines fail.
  EXPECT_EQ(ExcUpdateCommand(h_, "@PJL SET NOSUCH = 1 \r\n", &change), 0);
  // NUP has a valid value here but no line in the base, so the update is ignored with 0, not
  // refused.
  EXPECT_EQ(ExcUpdateCommand(h_, "@PJL SET NUP = 2IN1P1 \r\n", &change), 0);
  EXPECT_EQ(ExcUpdateCommand(h_, "@PJL SET TRAY=MULTI\r\n", &change), -1);
  // A null line counts as nothing to do, unlike null text for ExcSetCommandBase, which gives -2. A
  // null handle is still an error.
  EXPECT_EQ(ExcUpdateCommand(h_, nullptr, &change), 0);
  EXPECT_EQ(ExcUpdateCommand(nullptr, "@PJL SET TRAY = ALL \r\n", &change), -1);
  const std::string longLine = "@PJL SET TRAY = " + std::string(100000, 'A') + " \r\n";
  EXPECT_EQ(ExcUpdateCommand(h_, longLine.c_str(), &change), -1);
}

TEST_F(ExcOnPrinter, DuplexOffReportsTheLinesItForces) {
  ASSERT_GE(ExcSetCommandBase(h_, kBase, nullptr), 0);
  Change();
  uint32_t change = 0;
  // The base has DUPLEX = ON, so this is a real switch and not a repeat of the current value.
  const int32_t r = ExcUpdateCommand(h_, "@PJL SET DUPLEX = OFF \r\n", &change);
  ASSERT_GE(r, 0);
  // The applied line itself is never reported when it sticks.
  if (r == 1) {
    EXPECT_EQ(Change().find("DUPLEX = OFF"), std::string::npos);
  }
}

TEST_F(ExcOnPrinter, ValueLists) {
  ASSERT_GE(ExcSetCommandBase(h_, kBase, nullptr), 0);
  const std::string tray = Values("TRAY", 0);
  // A list is a run of NUL-terminated items closed by one more NUL. The explicit lengths keep the
  // NUL inside the searched string; without them it would be cut off at "ALL". The full DUPLEX
  // list is 3 + 4 + 1 = 8 bytes.
  EXPECT_NE(tray.find(std::string("ALL\0", 4)), std::string::npos);
  EXPECT_NE(tray.find(std::string("TRAY1\0", 6)), std::string::npos);
  EXPECT_EQ(tray.substr(tray.size() - 2), std::string("\0\0", 2));
  const std::string duplex = Values("DUPLEX", 0);
  EXPECT_EQ(duplex, std::string("ON\0OFF\0\0", 8));
  // Not a command variable, unknown, or too long: nothing.
  EXPECT_EQ(Values("TRAYPAPER1", 0), "");
  EXPECT_EQ(Values("NOSUCH", 1), "");
  EXPECT_EQ(Values(std::string(10000, 'Z').c_str(), 1), "");
  EXPECT_EQ(Values(nullptr, 1), "");
  uint32_t len = 0;
  EXPECT_EQ(ExcGetCommandValue(nullptr, "TRAY", 0, 0, nullptr, &len), -1);
  // Available only: each listed value forces no other base line.
  const std::string avail = Values("DUPLEX", 1);
  EXPECT_TRUE(avail.empty() || avail.back() == '\0');
}

TEST_F(ExcOnPrinter, OptionsValuesAndWatermarks) {
  const std::string paper = TwoCall(
      [&](uint32_t s, char* b, uint32_t* l) { return ExcGetPrinterOption(h_, "TRAYPAPER1", s, b, l); });
  EXPECT_EQ(paper, "");  // TRAYPAPER1 is a device value, not an option
  const std::string value = TwoCall(
      [&](uint32_t s, char* b, uint32_t* l) { return ExcGetPrinterValue(h_, "TRAYPAPERORIENT1", s, b, l); });
  // A single value ends in one NUL, without the second one that closes a list: 8 + 1 = 9 bytes for
  // PORTRAIT.
  EXPECT_TRUE(value == std::string("PORTRAIT\0", 9) || value == std::string("LANDSCAPE\0", 10)) << value;
  // USERCODE answers only while the user-code switch (item 10002) is on.
  const std::string user = TwoCall(
      [&](uint32_t s, char* b, uint32_t* l) { return ExcGetPrinterValue(h_, "USERCODE", s, b, l); });
  EXPECT_EQ(user, "");
  uint32_t len = 9;
  // No stamp has been stored yet, so the list is empty: result 0 with the length set to 0, not an
  // error.
  EXPECT_EQ(ExcGetWaterMarkList(h_, 0, 0, nullptr, &len), 0);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(ExcGetWaterMarkList(nullptr, 0, 0, nullptr, &len), -1);
  EXPECT_EQ(ExcGetPrinterOption(nullptr, "TRAY", 0, nullptr, &len), -1);
  EXPECT_EQ(ExcGetPrinterValue(nullptr, "TRAY", 0, nullptr, &len), -1);
}

// The watermark list reads the stored stamps: a block of lines per stamp of
// the asked kind (text 0, image 1), each line as the data file's command
// gives it, the page range only for a stamp on chosen pages; an overlay
// stamp is in neither list, and the handle's settings are left as they were.
TEST_F(ExcOnPrinter, WatermarkListReadsTheStoredStamps) {
  DriverContext* ctx = h_->ctx;
  ASSERT_NE(DirCreateMachineDataFor(printer_), 0);
  struct Stamp {
    // The stored kind is not numbered like the list's argument: 1 is text (asked for as 0), 2 is a
    // picture (asked for as 1), and 3 is an overlay.
    LONG kind;
    const char16_t* text;  // the text, or the picture's file
    // The start and end pages are reported only when page is 1: COPY with 1, 3, 4 yields the lines
    // for pages 3 and 4, while DRAFT with 0 yields none.
    LONG page, start, end;
  } const stamps[] = {
      {1, u"DRAFT", 0, 0, 0},
      {2, u"C:\\pictures\\logo.bmp", 1, 2, 5},
      {3, u"C:\\forms\\letter.zpo", 0, 0, 0},
      {1, u"COPY", 1, 3, 4},
  };
  // The handle's own settings serve as the work area: each pass overwrites the same items and then
  // saves them as stamp n. Items not set in a pass keep their earlier value, so "DRAFT" is still
  // in the text item when the picture is saved.
  for (size_t n = 0; n < std::size(stamps); ++n) {
    const Stamp& st = stamps[n];
    ItemSetById(ctx, ItemId::zdmWmKind, st.kind);
    ItemSetString(ctx, ItemFindById(ctx, st.kind == 1 ? ItemId::wdmWmChar : ItemId::wdmWmImage), st.text);
    ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmWmFontName), u"Arial");
    ItemSetById(ctx, ItemId::wdmWmPage, st.page);
    ItemSetById(ctx, ItemId::wdmWmStartPage, st.start);
    ItemSetById(ctx, ItemId::wdmWmEndPage, st.end);
    ItemSetById(ctx, ItemId::wdmWmPosi, 16);
    ItemSetById(ctx, ItemId::wdmWmOpaque, 1);
    ItemSetById(ctx, ItemId::wdmWmDensity, 50);
    ItemSetById(ctx, ItemId::wdmWmAngle, 45);
    ItemSetById(ctx, ItemId::wdmWmFontPoint, 72);
    ItemSetById(ctx, ItemId::wdmWmFontScale, 100);
    ItemSetById(ctx, ItemId::wdmWmColorR, 255);
    ASSERT_EQ(ListSaveStamp(ctx, static_cast<int>(n)), 1) << n;
  }
  ASSERT_EQ(ListGetStampCount(ctx), 4);
  ItemSetById(ctx, ItemId::zdmWmKind, 0);
  // Taken after the last item is set and before the first list call, so any difference found at
  // the end comes from the list calls.
  const std::vector<BYTE> before(ctx->settings, ctx->settings + kDmSettingsBufferSize);

  // The range argument finishes the WMKPAGE line, so it brings its own CR LF and, for chosen
  // pages, the start and end lines too.
  auto textStamp = [](const std::string& text, const std::string& range) {
    return "@PJL SET WMKCHAR=\"" + text + "\"\r\n@PJL SET WMKPAGE=" + range +
           "@PJL SET WMKORDER = PAPER \r\n@PJL SET WMKPOSITION=16\r\n@PJL SET WMKOPAQUE=1\r\n"
           "@PJL SET WMKDENSITY=50\r\n@PJL SET WMKEFFECT=0\r\n@PJL SET WMKANGLE=45\r\n"
           "@PJL SET WMKFONT=\"Arial\"\r\n@PJL SET WMKPOINT=72\r\n@PJL SET WMKSTYLE=0\r\n"
           "@PJL SET WMKCOLORR=255\r\n@PJL SET WMKCOLORG=0\r\n@PJL SET WMKCOLORB=0\r\n";
  };
  const std::string texts = TwoCall([&](uint32_t s, char* b, uint32_t* l) { return ExcGetWaterMarkList(h_, 0, s, b, l); });
  // Blocks come in the order the stamps were saved, each closed by a NUL, with one more NUL ending
  // the list.
  EXPECT_EQ(texts, textStamp("DRAFT", "0\r\n") + '\0' +
                       textStamp("COPY", "1\r\n@PJL SET WMKSTARTPAGE=3\r\n@PJL SET WMKENDPAGE=4\r\n") + '\0' + '\0');
  const std::string images = TwoCall([&](uint32_t s, char* b, uint32_t* l) { return ExcGetWaterMarkList(h_, 1, s, b, l); });
  // A picture block carries WMKSCALE and leaves out the density, angle, font and colour lines,
  // although the loop set those items for this stamp too.
  EXPECT_EQ(images, std::string("@PJL SET WMKIMAGE=\"C:\\pictures\\logo.bmp\"\r\n@PJL SET WMKPAGE=1\r\n"
                                "@PJL SET WMKSTARTPAGE=2\r\n@PJL SET WMKENDPAGE=5\r\n@PJL SET WMKORDER = PAPER \r\n"
                                "@PJL SET WMKPOSITION=16\r\n@PJL SET WMKOPAQUE=1\r\n@PJL SET WMKSCALE=100\r\n") +
                        '\0' + '\0');
  EXPECT_TRUE(std::equal(before.begin(), before.end(), ctx->settings)) << "the settings are put back";
}

TEST_F(ExcOnPrinter, CallsWithoutAHandle) {
  const std::string ini = TwoCall(
      [&](uint32_t s, char* b, uint32_t* l) { return ExcGetIniFileName(kPrinter, s, b, l); });
  ASSERT_FALSE(ini.empty());
  EXPECT_EQ(ini.back(), '\0');
  uint32_t len = 0;
  EXPECT_EQ(ExcGetIniFileName("no such printer", 0, nullptr, &len), -1);
  EXPECT_EQ(ExcGetIniFileName(nullptr, 0, nullptr, &len), -1);
  EXPECT_EQ(ExcGetIniFileName(std::string(5000, 'P').c_str(), 0, nullptr, &len), -1);

  std::vector<unsigned char> dm(ZEMA_DEVMODEA_TOTAL, 0xEE);
  auto* out = reinterpret_cast<ZemaDevmodeA*>(dm.data());
  // One byte short must give 1 and report the full size, 156 + 1016 = 1172, the two sizes checked
  // below. A null buffer is answered the same way even when the stated capacity is enough.
  EXPECT_EQ(ExcGetDriverDevmode(kPrinter, 1, ZEMA_DEVMODEA_TOTAL - 1, out, &len), 1);
  EXPECT_EQ(len, 1172u);
  EXPECT_EQ(ExcGetDriverDevmode(kPrinter, 1, ZEMA_DEVMODEA_TOTAL, nullptr, &len), 1);
  EXPECT_EQ(ExcGetDriverDevmode(kPrinter, 2, ZEMA_DEVMODEA_TOTAL, out, &len), -1);
  EXPECT_EQ(ExcGetDriverDevmode("no such printer", 1, ZEMA_DEVMODEA_TOTAL, out, &len), -1);
  // Stops the test on failure, because the fields read next would still hold the 0xEE filler.
  ASSERT_EQ(ExcGetDriverDevmode(kPrinter, 1, ZEMA_DEVMODEA_TOTAL, out, &len), 0);
  EXPECT_EQ(out->dmSize, 156);
  EXPECT_EQ(out->dmDriverExtra, 1016);
  EXPECT_STREQ(reinterpret_cast<const char*>(out->dmDeviceName), kPrinter);
}

// TearDown depends on this when SetUp stops before a handle has been opened.
TEST_F(ExcOnPrinter, FreeNullIsSafe) { ExcFreeExclusive(nullptr); }

// Runs without the fixture, so no printer is set up; null, empty and overlong names must each come
// back as a null handle.
TEST(ExcGetExclusive, BadNames) {
  EXPECT_EQ(ExcGetExclusive(nullptr), nullptr);
  EXPECT_EQ(ExcGetExclusive(""), nullptr);
  EXPECT_EQ(ExcGetExclusive(std::string(100000, 'x').c_str()), nullptr);
}

}  // namespace
