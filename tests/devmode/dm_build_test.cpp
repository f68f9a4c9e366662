// Default settings of a new context: the built-in model's default devmode
// byte for byte (golden), the public-field fallbacks of a data file with
// and without each feature, and the environment bytes after full defaults.
//
// The golden lives in tests/fixtures/devmode/model_default_devmode.hex (one
// line of 16 bytes per row, the offset first). After a deliberate change,
// regenerate it with
//   ZEMA_UPDATE_GOLDENS=1 build/asan/bin/devmode_test --gtest_filter='DmModelDefaults*'
// and review the diff before committing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/image_cache.h"
#include "datafile/image_compile.h"
#include "rules/datafile_steps.h"
#include "rules/rule_eval.h"
#include "support/parse_builder.h"
#include "support/context_fixture.h"
#include "support/model_image.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "devmode/dm_build.h"
#include "devmode/dm_defaults.h"
#include "settings/env_flags.h"
#include "settings/item_store.h"
#include "support/test_printer.h"
#include "settings/item_values.h"
#include "support/test_root.h"
#include "win/winspool.h"
#include "settings/context_cache.h"
#include "settings/item_ids.h"
#include "settings/item_table.h"
#include "rules/image_query_ctx.h"

using imgtest::ParseBuilder;

namespace {

std::string HexRows(const BYTE* p, size_t n) {
  std::string out;
  char line[80];
  for (size_t row = 0; row < n; row += 16) {
    int len = std::snprintf(line, sizeof line, "%04zu ", row);
    for (size_t i = row; i < row + 16 && i < n; ++i) len += std::snprintf(line + len, sizeof line - len, " %02x", p[i]);
    out.append(line, len);
    out += '\n';
  }
  return out;
}

std::string GoldenPath() {
  return zematest::SourceDir() + "/tests/fixtures/devmode/model_default_devmode.hex";
}

// Contexts built on the compiled built-in model.
class DmModelDefaults : public dmtest::ModelImageTest {};

TEST_F(DmModelDefaults, DevmodeMatchesTheGolden) {
  DriverContext* ctx = Create();
  ASSERT_NE(ctx, nullptr);
  const std::string got = HexRows(ctx->settings, kDmTotalSize);
  CtxReleaseEx(ctx, kReleaseDestroy);
  if (getenv("ZEMA_UPDATE_GOLDENS")) {
    std::ofstream(GoldenPath(), std::ios::binary) << got;
    GTEST_SKIP() << "golden rewritten";
  }
  EXPECT_EQ(got, zematest::ReadText(GoldenPath()));
}

// The items the model's data file does not describe take the values of
// their fixed rules in a new context the libraries make on a printer of the
// model: the value each rule writes when defaults are built. A bit item
// reads 1 for any non-zero value written.
struct FixedDefault {
  WORD item;
  LONG want;
};
constexpr LONG kSameAs169 = -100000;  // zdmDspLanguageID follows zdmLanguageID
constexpr FixedDefault kFixedDefaults[] = {
    {ItemId::zdmMachineID, 90},
    {ItemId::zdmFuncSelectPoster, 0},
    {ItemId::zdmFuncSelectBooklet, 0},
    {ItemId::zdmHFFuncSelect4, 0},
    {ItemId::zdmHFFuncSelect5, 0},
    {ItemId::zdmHFFuncSelect6, 0},
    {ItemId::zdmHFFuncSelect7, 0},
    {ItemId::zdmColorMatching, 0},
    {ItemId::zdmICMType, 0},
    {ItemId::zdmICMIntent, 1},
    {ItemId::zdmColorMatchingMode, 1},
    {ItemId::zdmColorMode, 0},
    {ItemId::zdmAutoCorrectPhoto, 0},
    {ItemId::zdmSaturation, 0},
    {ItemId::zdmColorBalanceR, 0},
    {ItemId::zdmColorBalanceG, 0},
    {ItemId::zdmColorBalanceB, 0},
    {ItemId::zdmPlaneUseCMYKCyan, 1},     // 1 written
    {ItemId::zdmPlaneUseCMYKMagenta, 1},  // 2 written
    {ItemId::zdmPlaneUseCMYKYellow, 1},   // 4 written
    {ItemId::zdmPlaneUseCMYKBlack, 1},    // 8 written
    {ItemId::zdmDspLanguageID, kSameAs169},
    {ItemId::zdmLocaleID, 0},  // no rule acts: the walk's 0 stays
    {ItemId::zdmCosmeticLine, 0},
    {ItemId::zdmActionStoredPrn, 1},  // 8 written
    {ItemId::zdmRemotePrint, 0},
    {ItemId::zdmTelLine, 1},
    {ItemId::zdmZEMAVer, 16},
    {ItemId::zdmPassMode, 0},
    {ItemId::zdmGammaC, 5},
    {ItemId::zdmGammaM, 5},
    {ItemId::zdmGammaY, 5},
    {ItemId::zdmGammaK, 5},
    {ItemId::zdmSeparationSheetCycle, 1},
    {ItemId::zdmSkipCount, 2},
    {ItemId::zdmPrintSpeed, 3},
    {ItemId::zdmDitherEDType, 0},
    {ItemId::zdmTonerSaveDensityType, 1},
    {ItemId::zdmPaperFitType, 1027},
    {ItemId::zdmSpoolType, 1},
};

TEST(DmFixedRuleDefaults, ALibraryContextHoldsTheFixedValues) {
  zematest::ResetEngine();
  // The libraries load the printer's data file through the image cache.
  CtxStepTable().loadImage = ImgStepLoadImage;
  CtxStepTable().freeImageUse = ImgStepFreeImageUse;
  HANDLE printer = AddTestPrinter(u"Fixed rules");
  ASSERT_NE(printer, nullptr);
  DriverContext* ctx = zematest::NewContext(0, printer, printer);
  ASSERT_NE(ctx, nullptr);
  ASSERT_NE(ctx->image, nullptr) << "the context loads the model's data file";
  for (const FixedDefault& c : kFixedDefaults) {
    const LONG want = c.want == kSameAs169 ? static_cast<LONG>(ItemGetById(ctx, ItemId::zdmLanguageID)) : c.want;
    EXPECT_EQ(static_cast<LONG>(ItemGetById(ctx, c.item)), want) << "item " << c.item;
  }
  // The four plane bits share one byte: all four planes.
  const BYTE* planes = ItemValueAddress(ctx, ItemFindById(ctx, ItemId::zdmPlaneUseCMYKCyan));
  ASSERT_NE(planes, nullptr);
  EXPECT_EQ(planes[0] & 0x0F, 0x0F);
  // Telephone number: no rule writes it; it stays empty.
  WCHAR tel[8] = {u'x'};
  ItemGetString(ctx, ItemFindById(ctx, ItemId::zdmTelNo), tel, 8);
  EXPECT_EQ(tel[0], 0);
  EXPECT_EQ(ctx->settings[kDmOffModelCode], kDmModelCode);
  EXPECT_TRUE(DmPrivateIsCurrent(ctx->settings));
  zematest::DestroyContext(ctx);
  ImgFreeProcessCache();
  CloseTestPrinter(printer);
  zematest::ResetEngine();
}

TEST_F(DmModelDefaults, PublicFieldsAndGeometryOfTheModel) {
  DriverContext* ctx = Create();
  ASSERT_NE(ctx, nullptr);
  const BYTE* dm = ctx->settings;
  EXPECT_EQ(DmLoadU16(dm, kDmOffSize), kDmPublicSize);
  EXPECT_EQ(DmLoadU16(dm, kDmOffDriverExtra), kDmPrivateSize);
  EXPECT_TRUE(DmPrivateIsCurrent(dm));
  EXPECT_TRUE(DmRegionOffsetsValid(dm));
  EXPECT_EQ(DmLoadI16(dm, kDmOffOrientation), 1);
  EXPECT_EQ(DmLoadI16(dm, kDmOffPaperSize), 9);  // A4
  EXPECT_EQ(DmLoadI16(dm, kDmOffCopies), 1);
  EXPECT_EQ(DmLoadI16(dm, kDmOffPrintQuality), 600);
  EXPECT_EQ(DmLoadI16(dm, kDmOffYResolution), 600);
  const DWORD fields = DmLoadU32(dm, kDmOffFields);
  EXPECT_EQ(fields & (DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY),
            DWORD{DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY});
  // A4 at 600 dpi: 4961 x 7016 dots (210 mm rounded up), printable inside the data file's margins.
  EXPECT_EQ(ItemGetById(ctx, ItemId::zdmDstResolutionW), 600);
  EXPECT_EQ(ItemGetById(ctx, ItemId::zdmSrcPaperLengthDot), 7016);
  EXPECT_EQ(ItemGetById(ctx, ItemId::zdmSrcPaperWidthDot), 4961);
  EXPECT_GT(ItemGetById(ctx, ItemId::zdmSrcPaperPrnLengthDot), 0);
  EXPECT_LT(ItemGetById(ctx, ItemId::zdmSrcPaperPrnLengthDot), 7016);
  EXPECT_EQ(ItemGetById(ctx, ItemId::zdmMachineID), 90);
  CtxReleaseEx(ctx, kReleaseDestroy);
}

// Each item's data-file default is kept per image: an image compiled
// from a changed file (which may well take the freed one's place) gives
// its own defaults, and the first file's image its own again.
TEST_F(DmModelDefaults, AnImageOfAChangedFileGivesItsOwnDefaults) {
  const std::string text = zematest::ReadText(zematest::SourceDir() + "/data/model/ZEMAMODELA.ZPD");
  const std::string from = "*DefaultZPD_zdmLoadShare: ZDMLOADSHARE_OFF";
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos);
  std::string changed = text;
  changed.replace(at, from.size(), "*DefaultZPD_zdmLoadShare: ZDMLOADSHARE_ALWAYS");
  struct Step {
    const char* what;
    const std::string* file;
  };
  const Step steps[] = {{"the model", &text}, {"the changed model", &changed}, {"the model again", &text}};
  std::vector<ItemValue> seen;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ImgFree(const_cast<DataImage*>(dmtest::ModelImage()));
    ASSERT_TRUE(imgtest::WriteWin(u"C:\\drv\\ZEMA.ZPD", *step.file));
    dmtest::ModelImage() = ImgCompileWithVersion(u"C:\\drv\\ZEMA.ZPD", FALSE, u"9.00");
    ASSERT_NE(dmtest::ModelImage(), nullptr);
    DriverContext* ctx = Create();
    ASSERT_NE(ctx, nullptr);
    seen.push_back(ItemGetById(ctx, ItemId::zdmLoadShare));
    CtxReleaseEx(ctx, kReleaseDestroy);
  }
  EXPECT_EQ(seen[0], 0u) << "off, the first choice";
  EXPECT_EQ(seen[1], 2u) << "always, the third";
  EXPECT_EQ(seen[2], 0u);
}

// The printer's own default devmode as the basis of a new context.
class DmPrinterDevmode : public dmtest::ModelImageTest {
 protected:
  // A printer whose default devmode is the model's defaults with five
  // copies and the given private version and signature.
  HANDLE AddPrinter(const char16_t* name, uint32_t version, uint32_t signature) {
    DriverContext* model = Create();
    std::vector<BYTE> dm(model->settings, model->settings + kDmTotalSize);
    CtxReleaseEx(model, kReleaseDestroy);
    DmStoreU16(dm.data(), kDmOffCopies, 5);
    DmStoreU32(dm.data(), kDmOffPrivVersion, version);
    DmStoreU32(dm.data(), kDmOffPrivSignature, signature);
    return AddAndOpenPrinter(name, PRINTER_ATTRIBUTE_LOCAL, dm.data());
  }
  // Copies of a new context of that type on the printer.
  LONG CopiesOfNewContext(HANDLE printer, WORD type) {
    DriverContext* ctx = zematest::NewContext(type, printer, printer);
    EXPECT_NE(ctx, nullptr);
    if (!ctx) return -1;
    const LONG copies = DmLoadI16(ctx->settings, kDmOffCopies);
    EXPECT_TRUE(DmPrivateIsSameLayout(ctx->settings));
    CtxReleaseEx(ctx, kReleaseDestroy);
    CtxCacheExpire(1);
    return copies;
  }
};

TEST_F(DmPrinterDevmode, BasisByTypeAndVersion) {
  struct Case {
    const char16_t* printer;
    uint32_t version;
    uint32_t signature;
    LONG type0, type3;  // copies of new contexts of types 0 and 3
  };
  const Case cases[] = {
      // Current: the basis of every type (type 3 takes it over full defaults).
      {u"Current", 322, kDmPrivSignature, 5, 5},
      // Older version: still the basis (the layout is the same), but type 3
      // builds full defaults and does not take a devmode that is not current.
      {u"Older", 320, kDmPrivSignature, 5, 1},
      // Another driver's: full defaults for all.
      {u"Foreign", 322, 0x12345678, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.printer, c.printer + std::char_traits<char16_t>::length(c.printer)));
    HANDLE h = AddPrinter(c.printer, c.version, c.signature);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(CopiesOfNewContext(h, 0), c.type0);
    EXPECT_EQ(CopiesOfNewContext(h, 3), c.type3);
    ClosePrinter(h);
  }
}

// The printer's devmode carries the devmode bytes only: a context built on
// it has the installed options and configuration of the device region
// (after the devmode in the settings) at their defaults, as one built on a
// printer without a devmode has them, not zeros, which would say that no
// tray or option is installed.
TEST_F(DmPrinterDevmode, DeviceRegionStartsFromItsDefaults) {
  HANDLE bare = AddAndOpenPrinter(u"No devmode", PRINTER_ATTRIBUTE_LOCAL);
  HANDLE taken = AddPrinter(u"Own devmode", 322, kDmPrivSignature);
  ASSERT_NE(bare, nullptr);
  ASSERT_NE(taken, nullptr);
  for (WORD type : {0, 3}) {
    SCOPED_TRACE(type);
    DriverContext* a = zematest::NewContext(type, bare, bare);
    DriverContext* b = zematest::NewContext(type, taken, taken);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(DmLoadI16(b->settings, kDmOffCopies), 5) << "the printer's devmode was taken";
    // Every device item the bare context holds at a non-zero default of
    // the data file holds it on the printer with a devmode too.
    int compared = 0;
    for (int i = 0; i < a->items->count; ++i) {
      const ItemRecord& rec = a->items->records[i];
      if (ItemDescRegion(rec.desc) != ItemRegion::kDevice) continue;
      const LONG def = ImgGetDefaultValue(rec.id, a);
      if (def == 0 || static_cast<LONG>(ItemGetById(a, rec.id)) != def) continue;
      ++compared;
      EXPECT_EQ(static_cast<LONG>(ItemGetById(b, rec.id)), def) << "item " << rec.id;
    }
    EXPECT_GT(compared, 0) << "the case needs device items with defaults";
    CtxReleaseEx(a, kReleaseDestroy);
    CtxReleaseEx(b, kReleaseDestroy);
    CtxCacheExpire(1);
  }
  ClosePrinter(bare);
  ClosePrinter(taken);
}

// Full defaults built over a printer devmode that is not taken leave none of
// its bytes behind, not even those no item covers (zero in a default devmode).
TEST_F(DmPrinterDevmode, FullDefaultsKeepNothingOfARefusedDevmode) {
  struct Case {
    const char16_t* printer;
    uint32_t version, signature;
    WORD type;
  } cases[] = {{u"Older3", 320, kDmPrivSignature, 3}, {u"Foreign0", 322, 0x12345678, 0}};
  constexpr uint32_t kUncovered = 1188, kUncoveredBytes = 30;
  for (const Case& c : cases) {
    DriverContext* model = Create();
    ASSERT_NE(model, nullptr);
    std::vector<BYTE> dm(model->settings, model->settings + kDmTotalSize);
    CtxReleaseEx(model, kReleaseDestroy);
    DmStoreU32(dm.data(), kDmOffPrivVersion, c.version);
    DmStoreU32(dm.data(), kDmOffPrivSignature, c.signature);
    std::memset(dm.data() + kUncovered, 0xAB, kUncoveredBytes);
    HANDLE h = AddAndOpenPrinter(c.printer, PRINTER_ATTRIBUTE_LOCAL, dm.data());
    ASSERT_NE(h, nullptr);
    DriverContext* ctx = zematest::NewContext(c.type, h, h);
    ASSERT_NE(ctx, nullptr);
    EXPECT_TRUE(DmPrivateIsCurrent(ctx->settings));
    for (uint32_t i = kUncovered; i < kUncovered + kUncoveredBytes; ++i) EXPECT_EQ(ctx->settings[i], 0) << i;
    CtxReleaseEx(ctx, kReleaseDestroy);
    CtxCacheExpire(1);
    ClosePrinter(h);
  }
}

// Environment bytes 1226 and 1227 follow the context's printer whenever the
// geometry is recomputed, whatever the devmode brought along.
TEST_F(DmPrinterDevmode, GeometrySyncRefreshesThePrinterBytes) {
  struct Case {
    const char16_t* printer;
    DWORD attributes;
    int bidi;  // expected 1226; the printers are local, so 1227 is 0
  };
  const Case cases[] = {{u"Bidi", PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI, 1},
                        {u"Plain", PRINTER_ATTRIBUTE_LOCAL, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bidi);
    HANDLE h = AddAndOpenPrinter(c.printer, c.attributes);
    ASSERT_NE(h, nullptr);
    DriverContext* ctx = zematest::NewContext(0, h, h);
    ASSERT_NE(ctx, nullptr);
    DmSetEnvFlag(ctx->settings, EnvFlag::kBidiEnabled, static_cast<uint32_t>(1 - c.bidi));
    DmSetEnvFlag(ctx->settings, EnvFlag::kConnection, 1);
    DmSyncGeometryFromItems(ctx->settings, ctx, 2);
    EXPECT_EQ(int{DmGetEnvFlag(ctx->settings, EnvFlag::kBidiEnabled)}, c.bidi);
    EXPECT_EQ(int{DmGetEnvFlag(ctx->settings, EnvFlag::kConnection)}, 0);
    CtxReleaseEx(ctx, kReleaseDestroy);
    CtxCacheExpire(1);
    ClosePrinter(h);
  }
}

// Full defaults on an image built for the case.
class DmFullDefaultsTest : public ContextTest {
 protected:
  // Zeroes the devmode part and builds full defaults on it.
  void Rebuild() {
    std::memset(ctx_->settings, 0, kDmTotalSize);
    DmSetFullDefaults(ctx_);
  }
  LONG Field(uint32_t off) { return DmLoadI16(ctx_->settings, off); }
  DWORD Fields() { return DmLoadU32(ctx_->settings, kDmOffFields); }
};

TEST_F(DmFullDefaultsTest, WithoutFeaturesEveryFieldTakesTheBuildValue) {
  Rebuild();
  struct Case {
    uint32_t off;
    LONG value;
  };
  const Case cases[] = {
      {kDmOffSpecVersion, 0x401}, {kDmOffDriverVersion, 0x400}, {kDmOffSize, 220},
      {kDmOffDriverExtra, 1016},  {kDmOffOrientation, 1},       {kDmOffPaperSize, 9},
      {kDmOffPaperLength, 0},     {kDmOffPaperWidth, 0},        {kDmOffScale, 100},
      {kDmOffCopies, 1},          {kDmOffDefaultSource, 7},     {kDmOffColor, 1},
      {kDmOffDuplex, 1},          {kDmOffTTOption, 3},          {kDmOffCollate, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Field(c.off), c.value) << "offset " << c.off;
  // The geometry step then takes the print quality from the resolution
  // item, which has no feature either.
  EXPECT_EQ(Field(kDmOffPrintQuality), ItemGetById(ctx_, ItemId::zdmDstResolutionW));
  EXPECT_EQ(Field(kDmOffYResolution), ItemGetById(ctx_, ItemId::zdmDstResolutionW));
  for (uint32_t off : {kDmOffICMMethod, kDmOffICMIntent, kDmOffMediaType, kDmOffDitherType})
    EXPECT_EQ(DmLoadU32(ctx_->settings, off), 1u) << "offset " << off;
  // 0x7F03 with the bits the fallbacks set and clear: DM_SCALE stays as the
  // table left it, the paper length and width are cleared.
  EXPECT_EQ(Fields(), DWORD{0x7F03});
  const auto* form = reinterpret_cast<const WCHAR*>(ctx_->settings + kDmOffFormName);
  EXPECT_EQ(std::u16string(form, 3), std::u16string(u"A4\0", 3));
}

TEST_F(DmFullDefaultsTest, FeaturesDecideWhichValuesAreKept) {
  ParseBuilder b;
  b.Numeric(b.Feature(30, 12, kUiNumeric), 5, 1, 999);     // dmCopies 5 kept
  b.Numeric(b.Feature(31, 11, kUiNumeric), 2000, 1, 400);  // dmScale out of range -> 100
  DfUiRecord* orient = b.Feature(32, 7, kUiPickOne);        // dmOrientation 2 kept
  b.Option(orient, 1);
  b.Option(orient, 2);
  orient->defaultIndex = 1;
  b.Numeric(b.Feature(33, 6, kUiNumeric), 0x10, 0, 0x7FFFFFFF);  // dmFields from the data file
  Use(ImgSerialize(b.st));
  Rebuild();
  EXPECT_EQ(Field(kDmOffCopies), 5);
  EXPECT_EQ(Field(kDmOffScale), 100);
  EXPECT_EQ(Field(kDmOffOrientation), 2);
  // The data file's dmFields is the start: only the kept and fallback bits
  // that set are added, DM_SCALE is never touched.
  EXPECT_EQ(Fields() & DM_SCALE, DWORD{DM_SCALE});
  EXPECT_EQ(Fields() & (DM_COPIES | DM_ORIENTATION), DWORD{DM_COPIES | DM_ORIENTATION});
  EXPECT_NE(Fields(), DWORD{0x7F03});
}

// Each field's rule on a data file with one feature for it: the value kept
// or the build's fallback, and the field's dmFields bit set, cleared or left
// as the data file's dmFields had it (tried with none and with every bit).
TEST_F(DmFullDefaultsTest, EachFieldRuleKeepsOrFallsBack) {
  enum Bit { kUntouched, kSet, kClear };
  struct Feat {
    WORD item, kind;
    LONG value, minimum, maximum;  // the range only for Numeric kinds
  };
  struct Case {
    const char* what;
    std::vector<Feat> features;
    uint32_t off;
    int width;  // 0: the value is not checked (the geometry step rewrites it)
    LONG value;
    DWORD bit;
    Bit state;
  };
  const Case cases[] = {
      {"dmSpecVersion kept", {{2, kUiNumeric, 0x400, 0, 0xFFFF}}, kDmOffSpecVersion, 2, 0x400, 0, kUntouched},
      {"orientation 2", {{7, kUiPickOne, 2}}, kDmOffOrientation, 2, 2, DM_ORIENTATION, kSet},
      {"orientation 3", {{7, kUiPickOne, 3}}, kDmOffOrientation, 2, 1, DM_ORIENTATION, kSet},
      {"paper PickPage 300", {{8, kUiPickPage, 300}}, kDmOffPaperSize, 2, 300, DM_PAPERSIZE, kSet},
      {"paper PickPage 200", {{8, kUiPickPage, 200}}, kDmOffPaperSize, 2, 9, DM_PAPERSIZE, kSet},
      {"paper PickOne 11", {{8, kUiPickOne, 11}}, kDmOffPaperSize, 2, 9, DM_PAPERSIZE, kSet},
      {"length without width", {{9, kUiNumeric, 2970, 0, 5000}}, kDmOffPaperLength, 2, 2970, DM_PAPERLENGTH, kClear},
      {"length with width",
       {{9, kUiNumeric, 2970, 0, 5000}, {10, kUiNumeric, 2100, 0, 5000}},
       kDmOffPaperLength, 2, 2970, DM_PAPERLENGTH, kSet},
      {"width with length",
       {{9, kUiNumeric, 2970, 0, 5000}, {10, kUiNumeric, 2100, 0, 5000}},
       kDmOffPaperWidth, 2, 2100, DM_PAPERWIDTH, kSet},
      {"length 0", {{9, kUiNumeric, 0, 0, 5000}}, kDmOffPaperLength, 2, 0, DM_PAPERLENGTH, kUntouched},
      {"length PickOne", {{9, kUiPickOne, 5}}, kDmOffPaperLength, 2, 0, DM_PAPERLENGTH, kClear},
      {"scale PickOne 50", {{11, kUiPickOne, 50}}, kDmOffScale, 2, 50, DM_SCALE, kUntouched},
      {"scale in range", {{11, kUiNumeric, 250, 1, 400}}, kDmOffScale, 2, 250, DM_SCALE, kUntouched},
      {"copies in range", {{12, kUiNumeric, 5, 1, 999}}, kDmOffCopies, 2, 5, DM_COPIES, kSet},
      {"copies 0 in range", {{12, kUiNumeric, 0, 0, 999}}, kDmOffCopies, 2, 1, DM_COPIES, kSet},
      {"copies PickOne", {{12, kUiPickOne, 5}}, kDmOffCopies, 2, 1, DM_COPIES, kSet},
      {"source 15", {{13, kUiPickSlot, 15}}, kDmOffDefaultSource, 2, 15, DM_DEFAULTSOURCE, kSet},
      {"source 16", {{13, kUiPickSlot, 16}}, kDmOffDefaultSource, 2, 7, DM_DEFAULTSOURCE, kSet},
      {"source 260", {{13, kUiPickSlot, 260}}, kDmOffDefaultSource, 2, 260, DM_DEFAULTSOURCE, kSet},
      {"colour PickOne 2", {{15, kUiPickOne, 2}}, kDmOffColor, 2, 2, DM_COLOR, kSet},
      {"colour Numeric", {{15, kUiNumeric, 2, 0, 9}}, kDmOffColor, 2, 1, DM_COLOR, kUntouched},
      {"duplex PickOne 2", {{16, kUiPickOne, 2}}, kDmOffDuplex, 2, 2, DM_DUPLEX, kSet},
      {"duplex Numeric", {{16, kUiNumeric, 2, 0, 9}}, kDmOffDuplex, 2, 1, DM_DUPLEX, kSet},
      {"Y resolution in range", {{17, kUiNumeric, 600, 1, 1200}}, kDmOffYResolution, 0, 0, DM_YRESOLUTION, kSet},
      {"Y resolution out of range", {{17, kUiNumeric, 5000, 1, 1200}}, kDmOffYResolution, 0, 0, DM_YRESOLUTION,
       kUntouched},
      {"TrueType PickOne 2", {{18, kUiPickOne, 2}}, kDmOffTTOption, 2, 2, DM_TTOPTION, kSet},
      {"TrueType Numeric", {{18, kUiNumeric, 2, 0, 9}}, kDmOffTTOption, 2, 3, DM_TTOPTION, kSet},
      {"ICM method 3", {{27, kUiPickOne, 3}}, kDmOffICMMethod, 4, 3, DM_ICMMETHOD, kSet},
      {"ICM method Numeric", {{27, kUiNumeric, 3, 0, 9}}, kDmOffICMMethod, 4, 1, DM_ICMMETHOD, kUntouched},
      {"ICM intent 2", {{28, kUiPickOne, 2}}, kDmOffICMIntent, 4, 2, DM_ICMINTENT, kSet},
      {"media type 3", {{29, kUiPickOne, 3}}, kDmOffMediaType, 4, 3, DM_MEDIATYPE, kUntouched},
      {"dither type 4", {{30, kUiPickOne, 4}}, kDmOffDitherType, 4, 4, DM_DITHERTYPE, kSet},
  };
  for (const Case& c : cases) {
    for (DWORD base : {DWORD{0}, DWORD{0x7FFFFFFF}}) {
      SCOPED_TRACE(testing::Message() << c.what << ", dmFields " << std::hex << base);
      ParseBuilder b;
      uint16_t key = 50;
      b.Numeric(b.Feature(key++, 6, kUiNumeric), static_cast<int32_t>(base), 0, 0x7FFFFFFF);
      for (const Feat& f : c.features) {
        DfUiRecord* r = b.Feature(key++, f.item, f.kind);
        if (f.kind == kUiNumeric) {
          b.Numeric(r, f.value, f.minimum, f.maximum);
        } else {
          b.Option(r, static_cast<uint16_t>(f.value));
        }
      }
      Use(ImgSerialize(b.st));
      Rebuild();
      if (c.width == 2) {
        EXPECT_EQ(Field(c.off), c.value);
      } else if (c.width == 4) {
        EXPECT_EQ(static_cast<LONG>(DmLoadU32(ctx_->settings, c.off)), c.value);
      }
      if (c.bit == 0) continue;
      const DWORD want = c.state == kSet ? c.bit : c.state == kClear ? 0 : (base & c.bit);
      EXPECT_EQ(Fields() & c.bit, want);
    }
  }
}

TEST_F(DmFullDefaultsTest, EnvironmentBytesAfterFullDefaults) {
  // Bytes the defaults must overwrite whatever was there.
  std::memset(ctx_->settings + kDmOffEnvFlags, 0x5A, kDmEnvFlagCount);
  ItemSetById(ctx_, ItemId::zdmUIModeChange, 0);
  DmSetFullDefaults(ctx_);
  const BYTE* dm = ctx_->settings;
  EXPECT_EQ(DmGetEnvFlag(dm, EnvFlag::kUserDefault), 1);   // 1219
  EXPECT_EQ(DmGetEnvFlag(dm, EnvFlag::kOsLevel), 2);       // 1220: Windows 2000 or later
  EXPECT_EQ(DmGetEnvFlag(dm, EnvFlag::kDefaultZstOk), 1);  // 1221
  for (EnvFlag f : {EnvFlag::kAdminUserCode, EnvFlag::kBidiValid, EnvFlag::kReadOnly,
                    EnvFlag::kProviderUserCode, EnvFlag::kPrinterDefaults, EnvFlag::kProviderUserCode2})
    EXPECT_EQ(DmGetEnvFlag(dm, f), 0) << static_cast<int>(f);
  // The rest come from the tests; none of them is left at the old byte.
  for (uint32_t i = 0; i < kDmEnvFlagCount; ++i) EXPECT_LE(dm[kDmOffEnvFlags + i], 2) << i;
}

TEST_F(DmFullDefaultsTest, PresetNumberTakesTheShownDefaultLessTheBase) {
  ParseBuilder b;
  b.Numeric(b.Feature(40, 37, kUiNumeric), 119 + 3, 0, 1000);
  Use(ImgSerialize(b.st));
  Rebuild();
  // The value map of item 37 shows stored 3 as 122 again.
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmPresetNo), 3);
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdmPresetNo), 122);
}

}  // namespace
