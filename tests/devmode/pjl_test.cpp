// The PJL generator on images built record by record: literals, conditions,
// nested lists, the value writers by feature type, the special writers by
// item attribute, the device-font line; and the invariant the two-pass
// record relies on: the measured length is the written length, and a block
// one byte short is refused rather than overrun.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "support/parse_builder.h"
#include "support/context_fixture.h"
#include "support/model_image.h"
#include "plat/plat.h"
#include "devmode/pjl_header.h"
#include "settings/item_ids.h"
#include "settings/font_tables.h"
#include "settings/handle_table.h"
#include "settings/item_values.h"
#include "settings/context.h"

namespace {

using imgtest::ParseBuilder;

// A feature key that names no item of the catalogue.
constexpr uint16_t kNoSuchKey = 0xFFF0;

class PjlTest : public ContextTest {
 protected:
  uint16_t Key(WORD id) {
    ItemRecord* rec = ItemFindById(ctx_, id);
    return rec ? rec->key : 0;
  }
  // Builds the JobStart group with build, then measures and writes it.
  // Returns the text, or "<fail>" when the walk fails.
  std::string Generate(const std::function<void(ParseBuilder&)>& build) {
    ParseBuilder b;
    build(b);
    DataImage* image = ImgSerialize(b.st);
    EXPECT_NE(image, nullptr);
    Use(image);
    DWORD measured = 0;
    if (PjlGenJobStart(ctx_, 0, nullptr, &measured) < 0) return "<fail>";
    std::string text(measured, '\0');
    DWORD written = 0;
    const INT r = PjlGenJobStart(ctx_, measured, reinterpret_cast<BYTE*>(text.data()), &written);
    EXPECT_GE(r, 0);
    EXPECT_EQ(written, measured) << "measured and written lengths agree";
    if (measured > 0) {
      std::string shorter(measured - 1, '\0');
      DWORD n = 0;
      EXPECT_LT(PjlGenJobStart(ctx_, measured - 1, reinterpret_cast<BYTE*>(shorter.data()), &n), 0)
          << "a block one byte short is refused";
    }
    return text;
  }
  static void JobStart(ParseBuilder& b, DfCommandList* list) { b.st->header->groups[DF_GROUP_JOBSTART] = list; }
};

TEST_F(PjlTest, WalkerAndValueWriters) {
  const uint16_t scaleKey = Key(89);    // zdmScaleH, a number
  const uint16_t duplexKey = Key(58);   // zdmFuncSelectDuplex, a switch
  const uint16_t orientKey = Key(7);    // dmOrientation, a list
  ASSERT_TRUE(scaleKey && duplexKey && orientKey);
  using N = ParseBuilder;
  struct Case {
    const char* name;
    std::map<WORD, LONG> items;
    std::function<void(ParseBuilder&)> build;
    std::string expected;
  };
  const Case cases[] = {
      {"a literal of stored length 11 gives its ten characters", {},
       [&](ParseBuilder& b) {
         b.CommandString(1, "0123456789");
         JobStart(b, N::List(0, {N::Node(kCmdString, 0, 1)}));
       },
       "0123456789"},
      {"a condition of 0 without an else gives nothing", {},
       [&](ParseBuilder& b) {
         b.Judge(1, {{2, 0}});
         b.CommandString(1, "then");
         JobStart(b, N::List(1, {N::Node(kCmdString, 0, 1)}));
       },
       ""},
      {"a condition of 0 takes the else branch", {},
       [&](ParseBuilder& b) {
         b.Judge(1, {{2, 0}});
         b.CommandString(1, "then");
         b.CommandString(2, "else");
         JobStart(b, N::List(1, {N::Node(kCmdString, 0, 1)}, {N::Node(kCmdString, 0, 2)}));
       },
       "else"},
      {"nested lists are walked in place", {},
       [&](ParseBuilder& b) {
         b.CommandString(1, "A");
         b.CommandString(2, "B");
         JobStart(b, N::List(0, {N::Node(kCmdString, 0, 1),
                                 N::Node(kCmdNested, 0, 0, N::List(0, {N::Node(kCmdString, 0, 2)})),
                                 N::Node(kCmdString, 0, 1)}));
       },
       "ABA"},
      {"Numeric 125 x 1/10 gives 12 between prefix and suffix", {{89, 125}},
       [&](ParseBuilder& b) {
         DfUiRecord* r = b.Feature(scaleKey, 89, kUiNumeric);
         b.Numeric(r, 100, 25, 400);
         b.Data(r)->numeric->scaleNumerator = 1;
         b.Data(r)->numeric->scaleDenominator = 10;
         b.Commands(r, "@PJL SET SCALEH=", "\r\n");
         JobStart(b, N::List(0, {N::Node(kCmdFeature, scaleKey)}));
       },
       "@PJL SET SCALEH=12\r\n"},
      {"Numeric with a zero divisor writes nothing and the walk goes on", {{89, 125}},
       [&](ParseBuilder& b) {
         DfUiRecord* r = b.Feature(scaleKey, 89, kUiNumeric);
         b.Numeric(r, 100, 25, 400);
         b.Commands(r, "@PJL SET SCALEH=", "\r\n");
         b.CommandString(1, "next");
         JobStart(b, N::List(0, {N::Node(kCmdFeature, scaleKey), N::Node(kCmdString, 0, 1)}));
       },
       "next"},
      {"Boolean 0 with a command pair: prefix, False text, suffix", {{58, 0}},
       [&](ParseBuilder& b) {
         DfUiRecord* r = b.Feature(duplexKey, 58, kUiBoolean);
         b.Boolean(r, 0, "ON", "OFF");
         b.Commands(r, "@PJL SET DUPLEX=", "\r\n");
         JobStart(b, N::List(0, {N::Node(kCmdFeature, duplexKey)}));
       },
       "@PJL SET DUPLEX=OFF\r\n"},
      {"Boolean 1 without a command pair: the True text only", {{58, 1}},
       [&](ParseBuilder& b) {
         b.Boolean(b.Feature(duplexKey, 58, kUiBoolean), 0, "ON", "OFF");
         JobStart(b, N::List(0, {N::Node(kCmdFeature, duplexKey)}));
       },
       "ON"},
      {"PickOne writes the option of the shown value", {{7, 2}},
       [&](ParseBuilder& b) {
         // Options carry shown value ids (the item's value map).
         const auto shown = static_cast<uint16_t>(ItemGetShownById(ctx_, ItemId::dmOrientation));
         DfUiRecord* r = b.Feature(orientKey, 7, kUiPickOne);
         b.Option(r, static_cast<uint16_t>(shown + 1), "PORTRAIT");
         b.Option(r, shown, "LANDSCAPE");
         b.Commands(r, "O=", ";");
         JobStart(b, N::List(0, {N::Node(kCmdFeature, orientKey)}));
       },
       "O=LANDSCAPE;"},
      {"an unknown key fails the group", {},
       [&](ParseBuilder& b) {
         b.CommandString(1, "before");
         JobStart(b, N::List(0, {N::Node(kCmdString, 0, 1), N::Node(kCmdFeature, kNoSuchKey)}));
       },
       "<fail>"},
      {"an item without a feature record fails the group", {},
       [&](ParseBuilder& b) { JobStart(b, N::List(0, {N::Node(kCmdFeature, orientKey)})); },
       "<fail>"},
      {"no group gives an empty text", {}, [&](ParseBuilder&) {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [id, v] : c.items) ItemSetById(ctx_, id, v);
    EXPECT_EQ(Generate(c.build), c.expected);
  }
}

TEST_F(PjlTest, ShiftMarginsFollowTheShiftDirection) {
  const uint16_t xKey = Key(96), yKey = Key(97);
  ASSERT_TRUE(xKey && yKey);
  ASSERT_EQ(ItemFindById(ctx_, ItemId::zdmShiftMarginX)->attribute, 9);
  ASSERT_EQ(ItemFindById(ctx_, ItemId::zdmShiftMarginY)->attribute, 10);
  uint16_t xDivisor = 1;
  auto build = [&](ParseBuilder& b) {
    for (auto [key, id, name] : {std::tuple{xKey, WORD{96}, "X="}, std::tuple{yKey, WORD{97}, " Y="}}) {
      DfUiRecord* r = b.Feature(key, id, kUiNumeric);
      b.Numeric(r, 0, -500, 500);
      b.Data(r)->numeric->scaleNumerator = 1;
      b.Data(r)->numeric->scaleDenominator = id == 96 ? xDivisor : 1;
      b.Commands(r, name, "");
    }
    JobStart(b, ParseBuilder::List(0, {ParseBuilder::Node(kCmdFeature, xKey),
                                       ParseBuilder::Node(kCmdFeature, yKey)}));
  };
  // 100 units at 600 dpi from 1/1200 inch: 50 dots.
  ItemSetById(ctx_, ItemId::zdmDstResolutionW, 600);
  ItemSetById(ctx_, ItemId::zdmShiftMarginX, 100);
  ItemSetById(ctx_, ItemId::zdmShiftMarginY, 100);
  const std::pair<LONG, const char*> cases[] = {
      {1, "X=50 Y=50"}, {2, "X=-50 Y=50"}, {3, "X=50 Y=-50"}, {4, "X=-50 Y=-50"}};
  for (const auto& [dir, expected] : cases) {
    ItemSetById(ctx_, ItemId::zdmShiftDir, dir);
    EXPECT_EQ(Generate(build), expected) << "direction " << dir;
  }
  // A negative margin keeps its sign before the direction applies.
  ItemSetById(ctx_, ItemId::zdmShiftMarginX, -100);
  ItemSetById(ctx_, ItemId::zdmShiftDir, 1);
  EXPECT_EQ(Generate(build), "X=-50 Y=50");
  ItemSetById(ctx_, ItemId::zdmShiftDir, 2);
  EXPECT_EQ(Generate(build), "X=50 Y=50");
  ItemSetById(ctx_, ItemId::zdmShiftMarginX, 100);
  // A zero divisor from the data file gives no offset: that feature writes
  // nothing and the walk goes on.
  xDivisor = 0;
  ItemSetById(ctx_, ItemId::zdmShiftDir, 1);
  EXPECT_EQ(Generate(build), " Y=50");
}

// A setting times the data file's scale that passes the printer's 32-bit
// number is not sent at all (it used to wrap into a wrong value); the walk
// goes on.
TEST_F(PjlTest, ScaledValuesThatPass32BitsAreNotSent) {
  const uint16_t key = Key(96);
  ASSERT_TRUE(key);
  ItemSetById(ctx_, ItemId::zdmDstResolutionW, 30000);
  ItemSetById(ctx_, ItemId::zdmShiftDir, 1);
  ItemSetById(ctx_, ItemId::zdmShiftMarginX, 32767);
  auto build = [&](uint16_t num) {
    return [&, num](ParseBuilder& b) {
      DfUiRecord* r = b.Feature(key, 96, kUiNumeric);
      b.Numeric(r, 0, -32768, 32767);
      b.Data(r)->numeric->scaleNumerator = num;
      b.Data(r)->numeric->scaleDenominator = 1;
      b.Commands(r, "X=", "");
      b.CommandString(1, " next");
      JobStart(b, ParseBuilder::List(0, {ParseBuilder::Node(kCmdFeature, key),
                                         ParseBuilder::Node(kCmdString, 0, 1)}));
    };
  };
  // 32767 x 1 x 30000 / 1200 fits; with a scale of 65535 it does not.
  EXPECT_EQ(Generate(build(1)), "X=819175 next");
  EXPECT_EQ(Generate(build(65535)), " next");
}

TEST_F(PjlTest, DateLineWithAFixedClock) {
  const uint16_t key = Key(210);
  ASSERT_TRUE(key);
  const SYSTEMTIME clock{2026, 3, 2, 10, 9, 30, 15, 0};
  PlatSetLocalTime(&clock);
  const std::string text = Generate([&](ParseBuilder& b) {
    b.Commands(b.Feature(key, 210, kUiString), "@PJL SET TIME=", "\r\n");
    JobStart(b, ParseBuilder::List(0, {ParseBuilder::Node(kCmdFeature, key)}));
  });
  PlatSetLocalTime(nullptr);
  EXPECT_EQ(text, "@PJL SET DATE = \"2026/03/10\" \r\n@PJL SET TIME=\"09:30:15\"\r\n");
}

TEST_F(PjlTest, DeviceFontLine) {
  struct Case {
    std::vector<std::pair<LONG, std::u16string>> fonts;
    std::string expected;
  };
  const Case cases[] = {
      {{{5, u"Mincho"}, {0xFFFF, u"Unused"}, {7, u"Gothic"}},
       "@PJL SET DEVFONTID = \"5+Mincho/7+Gothic\" \r\n"},
      // Every entry unused: the opening quote is what the last '/' rule replaces.
      {{{0xFFFF, u"A"}, {0xFFFF, u"B"}}, "@PJL SET DEVFONTID = \" \r\n"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    const DWORD handle = FontTableAlloc(static_cast<LONG>(c.fonts.size()), sizeof(FontListEntry));
    auto* entries = static_cast<FontListEntry*>(HandleTableGet(handle));
    for (size_t i = 0; i < c.fonts.size(); ++i) {
      entries[i].fontId = c.fonts[i].first;
      std::copy(c.fonts[i].second.begin(), c.fonts[i].second.end(), entries[i].name);
    }
    ItemSetById(ctx_, ItemId::zdmDeviceFontNum, static_cast<LONG>(c.fonts.size()));
    FontTableFree(static_cast<DWORD>(ItemGetById(ctx_, ItemId::zdmDeviceFont)));
    ItemSetById(ctx_, ItemId::zdmDeviceFont, static_cast<LONG>(handle));
    EXPECT_EQ(Generate([](ParseBuilder& b) {
                JobStart(b, ParseBuilder::List(0, {ParseBuilder::Node(kCmdFonts)}));
              }),
              c.expected);
  }
}

}  // namespace

namespace {

// The String writer on the string value types: UTF-16 text (the catalogue's
// wide items, and the text buffer of type 13) is converted; ANSI text goes
// as it is. No item of the built-in catalogue is a type-13 text buffer, so
// the wide form name's record is retyped in the test's context for that
// case, the one the real model cannot produce.
TEST_F(PjlTest, StringWriterConvertsTheWideTypes) {
  const uint16_t key = Key(ItemId::dmFormName);
  ASSERT_TRUE(key);
  ItemRecord* rec = ItemFindById(ctx_, ItemId::dmFormName);
  ASSERT_NE(rec, nullptr);
  const uint32_t desc = rec->desc;
  BYTE* field = ItemValueAddress(ctx_, rec);
  ASSERT_NE(field, nullptr);
  const std::u16string form = u"Invoice";
  memset(field, 0, ItemDescSize(desc));
  memcpy(field, form.c_str(), (form.size() + 1) * sizeof(char16_t));
  auto build = [&](ParseBuilder& b) {
    b.Commands(b.Feature(key, ItemId::dmFormName, kUiString), "@PJL SET FORM=", "\r\n");
    JobStart(b, ParseBuilder::List(0, {ParseBuilder::Node(kCmdFeature, key)}));
  };
  for (unsigned type : {unsigned{ItemValueType::kWideText}, unsigned{ItemValueType::kTextBuffer}}) {
    SCOPED_TRACE(type);
    rec->desc = ItemMakeDesc(ItemDescSize(desc), type, ItemDescRegion(desc));
    EXPECT_EQ(Generate(build), "@PJL SET FORM=Invoice\r\n");
  }
  // A number is no string: the group fails as for a null string.
  rec->desc = ItemMakeDesc(2, ItemValueType::kSigned16, ItemDescRegion(desc));
  EXPECT_EQ(Generate(build), "<fail>");
  rec->desc = desc;
  memset(field, 0, ItemDescSize(desc));
  EXPECT_EQ(Generate(build), "") << "an empty string writes nothing";
}

}  // namespace

namespace {

// Every writer of an outside text into the header (a setting's ANSI or
// UTF-16 string, the printer's and the driver's names, a device font's
// name) sends it so that it cannot end its line or the job: control bytes
// become spaces, '"' becomes '\''.
TEST_F(PjlTest, OutsideTextsCannotEndTheLineOrTheJob) {
  const std::u16string hostile = u"a\r\n\x1b%-1X\"b";
  const std::string cleaned = "a   %-1X'b";
  struct Case {
    const char* name;
    std::function<void()> set;
    std::function<void(ParseBuilder&)> build;
    std::string expected;
  };
  auto feature = [this](WORD id, const char* prefix) {
    return [this, id, prefix](ParseBuilder& b) {
      const uint16_t key = Key(id);
      b.Commands(b.Feature(key, id, kUiString), prefix, "\r\n");
      JobStart(b, ParseBuilder::List(0, {ParseBuilder::Node(kCmdFeature, key)}));
    };
  };
  auto setText = [this](WORD id, const std::string& bytes) {
    ItemRecord* rec = ItemFindById(ctx_, id);
    ASSERT_NE(rec, nullptr);
    BYTE* field = ItemValueAddress(ctx_, rec);
    ASSERT_NE(field, nullptr);
    memset(field, 0, ItemDescSize(rec->desc));
    memcpy(field, bytes.data(), std::min(bytes.size(), size_t{ItemDescSize(rec->desc)} - 2));
  };
  const std::string wideBytes(reinterpret_cast<const char*>(hostile.data()), hostile.size() * 2);
  const Case cases[] = {
      {"a UTF-16 setting", [&] { setText(ItemId::dmFormName, wideBytes); },
       feature(ItemId::dmFormName, "@PJL SET FORM="), "@PJL SET FORM=" + cleaned + "\r\n"},
      {"an ANSI setting", [&] { setText(ItemId::zdmOwnerName, "a\r\n\x1b%-1X\"b"); },
       feature(ItemId::zdmOwnerName, "@PJL SET OWNER="), "@PJL SET OWNER=" + cleaned + "\r\n"},
      {"the printer's and the driver's names",
       [&] {
         WorkArea* work = CtxWork(ctx_);
         std::copy(hostile.begin(), hostile.end(), work->printerName);
         work->printerName[hostile.size()] = 0;
         std::copy(hostile.begin(), hostile.end(), work->driverName);
         work->driverName[hostile.size()] = 0;
       },
       feature(ItemId::dmDeviceName, "@PJL SET PRINTERNAME="),
       "@PJL SET ZEMADRIVERNAME = \"" + cleaned + "\" \r\n@PJL SET PRINTERNAME=\"" + cleaned + "\"\r\n"},
      {"a device font's name",
       [&] {
         const DWORD handle = FontTableAlloc(1, sizeof(FontListEntry));
         auto* entry = static_cast<FontListEntry*>(HandleTableGet(handle));
         entry->fontId = 5;
         std::copy(hostile.begin(), hostile.end(), entry->name);
         ItemSetById(ctx_, ItemId::zdmDeviceFontNum, 1);
         FontTableFree(static_cast<DWORD>(ItemGetById(ctx_, ItemId::zdmDeviceFont)));
         ItemSetById(ctx_, ItemId::zdmDeviceFont, static_cast<LONG>(handle));
       },
       [](ParseBuilder& b) { JobStart(b, ParseBuilder::List(0, {ParseBuilder::Node(kCmdFonts)})); },
       "@PJL SET DEVFONTID = \"5+" + cleaned + "\" \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    EXPECT_EQ(Generate(c.build), c.expected);
  }
}

// The built-in model's job header carries a custom size after the custom
// paper: its width and length (1/1200 inch) in decipoints, 3/5 of the dots.
// A standard paper carries no size lines.
class PjlModelTest : public dmtest::ModelImageTest {
 protected:
  std::string JobStart(DriverContext* ctx) {
    DWORD measured = 0;
    if (PjlGenJobStart(ctx, 0, nullptr, &measured) < 0) return "<fail>";
    std::string text(measured, '\0');
    DWORD written = 0;
    if (PjlGenJobStart(ctx, measured, reinterpret_cast<BYTE*>(text.data()), &written) < 0) return "<fail>";
    text.resize(written);
    return text;
  }
};

TEST_F(PjlModelTest, TheCustomSizeGoesInDecipointsAfterTheCustomPaper) {
  DriverContext* ctx = Create();
  ASSERT_NE(ctx, nullptr);
  struct Case {
    const char* what;
    LONG paper;
    LONG width, length;  // dots
    const char* expected;  // the lines after the paper line, or null for none
  } cases[] = {
      {"8.50 x 14.00 in", 256, 10200, 16800, "@PJL SET PAPER=CUSTOM\r\n@PJL SET PAPERWIDTH=6120\r\n"
                                             "@PJL SET PAPERLENGTH=10080\r\n"},
      {"the largest, 304.8 x 450.0 mm", 256, 14400, 21258, "@PJL SET PAPER=CUSTOM\r\n@PJL SET PAPERWIDTH=8640\r\n"
                                                          "@PJL SET PAPERLENGTH=12754\r\n"},
      {"A4 carries no size", 9, 10200, 16800, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemSetById(ctx, ItemId::dmPaperSize, c.paper);
    ItemSetById(ctx, ItemId::zdmPaperFreeSizeWidth, c.width);
    ItemSetById(ctx, ItemId::zdmPaperFreeSizeLength, c.length);
    const std::string text = JobStart(ctx);
    if (c.expected) {
      EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    } else {
      EXPECT_EQ(text.find("PAPERWIDTH"), std::string::npos) << text;
      EXPECT_EQ(text.find("PAPERLENGTH"), std::string::npos) << text;
      EXPECT_NE(text.find("@PJL SET PAPER=A4\r\n"), std::string::npos) << text;
    }
  }
  CtxReleaseEx(ctx, kReleaseDestroy);
}

// The built-in model's job header carries the stamp while the stamp
// function is on: a text stamp's text, font, angle and density, an image
// stamp's picture; the page range only for a stamp on chosen pages; no
// stamp lines with the function off or for an overlay.
TEST_F(PjlModelTest, TheStampGoesInTheJobHeaderWhileItIsOn) {
  DriverContext* ctx = Create();
  ASSERT_NE(ctx, nullptr);
  ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmWmChar), u"CONFIDENTIAL");
  ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmWmImage), u"C:\\pictures\\logo.bmp");
  ItemSetString(ctx, ItemFindById(ctx, ItemId::wdmWmFontName), u"DejaVu Sans");
  ItemSetById(ctx, ItemId::wdmWmAngle, 45);
  ItemSetById(ctx, ItemId::wdmWmDensity, 30);
  ItemSetById(ctx, ItemId::wdmWmFontPoint, 96);
  struct Case {
    const char* what;
    LONG on, kind, page;
    const char* expected;  // the stamp's lines, or null for none
  } cases[] = {
      {"text stamp", 1, 1, 0,
       "@PJL SET WMKCHAR=\"CONFIDENTIAL\"\r\n@PJL SET WMKPAGE=0\r\n@PJL SET WMKSTARTPAGE=0\r\n"
       "@PJL SET WMKENDPAGE=0\r\n@PJL SET WMKPOSITION=0\r\n@PJL SET WMKOPAQUE=0\r\n@PJL SET WMKDENSITY=30\r\n"
       "@PJL SET WMKEFFECT=0\r\n@PJL SET WMKANGLE=45\r\n@PJL SET WMKFONT=\"DejaVu Sans\"\r\n@PJL SET WMKPOINT=96\r\n"},
      {"image stamp", 1, 2, 0, "@PJL SET WMKIMAGE=\"C:\\pictures\\logo.bmp\"\r\n@PJL SET WMKPAGE=0\r\n"},
      {"function off", 0, 1, 0, nullptr},
      {"overlay", 1, 3, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ItemSetById(ctx, ItemId::zdmFuncSelectWaterMark, c.on);
    ItemSetById(ctx, ItemId::zdmWmKind, c.kind);
    const std::string text = JobStart(ctx);
    if (c.expected) {
      EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    } else {
      EXPECT_EQ(text.find("WMK"), std::string::npos) << text;
    }
  }
  CtxReleaseEx(ctx, kReleaseDestroy);
}

}  // namespace
