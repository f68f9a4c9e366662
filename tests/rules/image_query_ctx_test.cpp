// Image queries on a context: printable areas by resolution, orientation and
// condition, paper sizes, the free-size record choice, font lists, and a
// context without an image.
#include <gtest/gtest.h>

#include <string>

#include "datafile/image_compile.h"
#include "datafile/image_query.h"
#include "rules/image_query_ctx.h"
#include "rules/paper_query.h"
#include "support/parse_builder.h"
#include "support/context_fixture.h"
#include "win/kernel.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"

using imgtest::ParseBuilder;

namespace {

constexpr WORD kOrient = 7, kOrientKey = 16;
constexpr WORD kPaper = 8, kPaperKey = 17;
constexpr WORD kOutPaper = 46;
constexpr WORD kRes = 38;
constexpr WORD kPortrait = 2026, kLandscape = 2027;
constexpr WORD kLetter = 1, kA3 = 8, kA4 = 9;

// Paper feature: A4 with rows at 600 dpi in both orientations, Letter with a
// portrait row only, A3 with a row that holds only in landscape.
DataImage* Papers() {
  ParseBuilder b;
  auto* paper = b.Feature(kPaperKey, kPaper, kUiPickPage);
  auto* a4 = b.Option(paper, kA4, "A4");
  a4->paperWidth = 2100;
  a4->paperLength = 2970;
  b.Row(a4, 600, kPortrait, 100, 110, 4760, 6815)->paperWidth = 4960;
  a4->lastRow->paperLength = 7015;
  b.Row(a4, 600, kLandscape, 120, 130, 6815, 4760);
  auto* letter = b.Option(paper, kLetter, "LETTER");
  letter->paperWidth = 2159;
  letter->paperLength = 2794;
  b.Row(letter, 600, kPortrait, 50, 60, 4900, 6400);
  letter->lastRow->paperWidth = 5100;
  letter->lastRow->paperLength = 6600;
  auto* a3 = b.Option(paper, kA3, "A3");
  b.Row(a3, 600, kPortrait, 1, 2, 3, 4, kOrientKey, kLandscape);
  return ImgSerialize(b.st);
}

class QueryTest : public ContextTest {};

}  // namespace

TEST_F(QueryTest, PrintableAreaByResolutionOrientationAndCondition) {
  Use(Papers());
  ItemSetById(ctx_, kRes, 600);
  ItemSetById(ctx_, kOrient, 1);
  RECT r{};
  SIZE s{};
  ASSERT_TRUE(ImgGetPaperArea(ctx_, &r, &s, kA4));
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 110);
  EXPECT_EQ(r.right, 4860);
  EXPECT_EQ(r.bottom, 6925);
  EXPECT_EQ(s.cx, 4960);
  EXPECT_EQ(s.cy, 7015);

  // Letter has only a portrait row: in landscape it is read with the axes
  // exchanged.
  ItemSetById(ctx_, kOrient, 2);
  ASSERT_TRUE(ImgGetPaperArea(ctx_, &r, &s, kLetter));
  EXPECT_EQ(r.left, 60);
  EXPECT_EQ(r.top, 50);
  EXPECT_EQ(r.right, 60 + 6400);
  EXPECT_EQ(r.bottom, 50 + 4900);
  EXPECT_EQ(s.cx, 6600);
  EXPECT_EQ(s.cy, 5100);

  // The A3 row holds only while the orientation shows landscape.
  EXPECT_TRUE(ImgGetPaperArea(ctx_, &r, &s, kA3));
  ItemSetById(ctx_, kOrient, 1);
  EXPECT_FALSE(ImgGetPaperArea(ctx_, &r, &s, kA3));

  // No row at another resolution, no such option, no image.
  ItemSetById(ctx_, kRes, 1200);
  EXPECT_FALSE(ImgGetPaperArea(ctx_, &r, &s, kA4));
  EXPECT_FALSE(ImgGetPaperArea(ctx_, &r, &s, 77));
  Use(nullptr);
  EXPECT_FALSE(ImgGetPaperArea(ctx_, &r, &s, kA4));
}

TEST_F(QueryTest, PaperSizesFollowOrientationAndOutputPaper) {
  Use(Papers());
  ItemSetById(ctx_, kPaper, kA4);
  ItemSetById(ctx_, kOrient, 1);
  SIZE s{};
  ASSERT_TRUE(ImgGetPaperDims(ctx_, &s, 0));
  EXPECT_EQ(s.cx, 2100);
  EXPECT_EQ(s.cy, 2970);
  ItemSetById(ctx_, kOrient, 2);
  ASSERT_TRUE(ImgGetPaperSize(ctx_, &s));
  EXPECT_EQ(s.cx, 2970);
  EXPECT_EQ(s.cy, 2100);
  // An output paper is measured through item 8, which is then put back.
  ItemSetById(ctx_, kOutPaper, kLetter);
  ASSERT_TRUE(ImgGetOutputPaperSize(ctx_, &s));
  EXPECT_EQ(s.cx, 2794);
  EXPECT_EQ(s.cy, 2159);
  EXPECT_EQ(ItemGetById(ctx_, kPaper), kA4);
  ItemSetById(ctx_, kOutPaper, 1024);  // same as the source
  ASSERT_TRUE(ImgGetOutputPaperSize(ctx_, &s));
  EXPECT_EQ(s.cx, 2970);
  ItemSetById(ctx_, kPaper, 77);  // not a listed paper
  EXPECT_FALSE(ImgGetPaperSize(ctx_, &s));
}

TEST_F(QueryTest, FreeSizeRecordIsTheOneEnabledForInputType1) {
  // Two records carry item 340; record A (first, in the slot) is disabled
  // while item 1019 is 1, record B while it is not. A judge compares the
  // value id that the item shows for 1.
  const auto type1 = static_cast<uint16_t>(
      ItemStoredToShown(ctx_, ItemFindById(ctx_, ItemId::wdmInputFreeSizeType), 1));
  ParseBuilder b;
  b.Judge(1, {{1, 1019}, {2, type1}, {3, 1}});
  b.Judge(2, {{1, 1019}, {2, type1}, {3, 2}});
  b.Exclusive(349, RULE_TAG_JUDGE | 1, 0, 0, 0, 0);
  b.Exclusive(2001, RULE_TAG_JUDGE | 2, 0, 0, 0, 0);
  b.Feature(349, 340, kUiNumeric);
  b.Feature(2001, 340, kUiNumeric);
  Use(ImgSerialize(b.st));
  ItemSetById(ctx_, ItemId::wdmInputFreeSizeType, 3);
  const DWORD chosen = ImgGetUiRecord(340, ctx_);
  ASSERT_NE(chosen, 0u);
  EXPECT_EQ(ImgRec<UiRecord>(ctx_->image, chosen).key, 2001);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::wdmInputFreeSizeType), 3);  // put back
  EXPECT_EQ(ImgRec<UiRecord>(ctx_->image, ImgLookupUiRecord(340, ctx_)).key, 349);
}

TEST_F(QueryTest, FontListsAndSubstitutionTable) {
  ParseBuilder b;
  b.Fonts(false, {{1, "Courier"}, {2, "A device font name longer than thirty-one characters"}, {3, "Gothic"}});
  b.Fonts(true, {{10, "Barcode"}});
  b.Option(b.Feature(900, 1200, kUiFontTbl), 41);  // first FontTbl: no pairs
  b.Pairs(b.Option(b.Feature(901, 1201, kUiFontTbl), 42), {{"Arial", "Helvetica"}});
  Use(ImgSerialize(b.st));
  int count = -1;
  FontListRecord* dev = ImgGetDeviceFonts(ctx_, &count);
  ASSERT_TRUE(dev);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(dev[1].fontId, 2);
  EXPECT_EQ(std::u16string(dev[1].name).size(), 31u);
  EXPECT_EQ(std::u16string(dev[2].name), u"Gothic");
  GlobalFree(reinterpret_cast<HGLOBAL>(dev));
  FontListRecord* cart = ImgGetCartridgeFonts(ctx_, &count);
  ASSERT_TRUE(cart);
  EXPECT_EQ(count, 1);  // its own list's count
  EXPECT_EQ(cart[0].fontId, 10);
  GlobalFree(reinterpret_cast<HGLOBAL>(cart));
  // Only the first FontTbl record is examined, and it has no pairs.
  count = -1;
  EXPECT_EQ(ImgGetFontSubstTable(ctx_, &count), nullptr);
  EXPECT_EQ(count, -1);

  ParseBuilder c;
  auto* tbl = c.Feature(900, 1200, kUiFontTbl);
  c.Option(tbl, 41);
  c.Pairs(c.Option(tbl, 42), {{"Arial", "Helvetica"}, {"Times New Roman", "Times"}});
  Use(ImgSerialize(c.st));
  FontSubstRecord* subst = ImgGetFontSubstTable(ctx_, &count);
  ASSERT_TRUE(subst);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(std::u16string(subst[1].face), u"Times New Roman");
  EXPECT_EQ(std::u16string(subst[1].device), u"Times");
  GlobalFree(reinterpret_cast<HGLOBAL>(subst));
  EXPECT_EQ(ImgGetDeviceFonts(ctx_, &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(QueryTest, ContextWithoutImageAnswersNone) {
  Use(nullptr);
  EXPECT_EQ(ImgLookupUiRecord(kPaper, ctx_), 0u);
  EXPECT_EQ(ImgGetUiRecord(340, ctx_), 0u);
  EXPECT_EQ(ImgGetUiType(kPaper, ctx_), 0);
  EXPECT_EQ(ImgGetDefaultValue(kPaper, ctx_), 0);
  EXPECT_EQ(ImgGetOptionCount(kPaper, ctx_), -1);
  SHORT pos = 5;
  EXPECT_EQ(ImgGetOptionList(kPaper, ctx_, &pos), 0u);
  EXPECT_EQ(pos, 5);
  int count = 7;
  EXPECT_EQ(ImgGetDeviceFonts(ctx_, &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(QueryTest, DefaultPositionPastTheListGivesZero) {
  ParseBuilder b;
  auto* rec = b.Feature(kOrientKey, kOrient, kUiPickOne);
  b.Option(rec, kPortrait);
  b.Option(rec, kLandscape);
  rec->defaultIndex = 3;
  b.Boolean(b.Feature(67, 58, kUiBoolean), 1, nullptr, nullptr);
  Use(ImgSerialize(b.st));
  EXPECT_EQ(ImgGetDefaultValue(kOrient, ctx_), 0);
  SHORT pos = -1;
  EXPECT_NE(ImgGetOptionList(kOrient, ctx_, &pos), 0u);
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(ImgGetOptionCount(58, ctx_), 0);
  EXPECT_EQ(ImgGetDefaultValue(58, ctx_), 1);
  EXPECT_EQ(ImgGetOptionCount(kPaper, ctx_), -1);
}

TEST_F(QueryTest, PaperBySizeAllowsOnlyALargerAskedSize) {
  ParseBuilder b;
  auto* paper = b.Feature(kPaperKey, kPaper, kUiPickPage);
  struct Def {
    WORD id;
    const char* name;
    LONG w, l;
  } defs[] = {{kLetter, "LETTER", 2159, 2794}, {kA4, "A4", 2100, 2970}};
  for (const Def& d : defs) {
    auto* o = b.Option(paper, d.id, d.name);
    o->paperWidth = d.w;
    o->paperLength = d.l;
  }
  // The output paper offers A4 only, so Letter is never a valid answer.
  auto* out = b.Feature(55, kOutPaper, kUiPickPage);
  b.Option(out, kA4, "A4");
  Use(ImgSerialize(b.st));
  struct Case {
    LONG w, l;
    BOOL tolerance;
    LONG want;
  } cases[] = {
      {2100, 2970, FALSE, kA4},
      {2970, 2100, FALSE, kA4},  // either way round
      {2117, 2987, TRUE, kA4},   // 1.7 mm larger in each direction
      {2118, 2970, TRUE, 0},     // 1.8 mm larger
      {2099, 2970, TRUE, 0},     // never smaller
      {2105, 2975, FALSE, 0},    // no tolerance
      {2159, 2794, FALSE, 0},    // Letter is not a valid output paper
  };
  for (const Case& c : cases)
    EXPECT_EQ(ImgFindPaperBySize(ctx_, c.w, c.l, c.tolerance), c.want) << c.w << "x" << c.l;
}

// The compiler refuses a data file whose printable edges or sizes overflow,
// but an image read from disk is only as sound as its checks; the builder
// here skips the compiler to make one. The paper queries pass over such a
// row and never overflow their sums.
TEST_F(QueryTest, PaperQueriesNeverOverflowOnExtremeValues) {
  ParseBuilder b;
  auto* paper = b.Feature(kPaperKey, kPaper, kUiPickPage);
  auto* a4 = b.Option(paper, kA4, "A4");
  a4->paperWidth = 0x7FFFFFF0;
  a4->paperLength = 0x7FFFFFF0;
  b.Row(a4, 600, kPortrait, 0x7FFFFF00, 110, 4760, 6815);   // left + width overflows
  b.Row(a4, 600, kPortrait, 100, -0x7FFFFF00, 4760, -6815);  // top + length overflows
  b.Row(a4, 600, kLandscape, 120, 130, 6815, 4760);
  auto* letter = b.Option(paper, kLetter, "LETTER");
  letter->paperWidth = 2159;
  letter->paperLength = 2794;
  Use(ImgSerialize(b.st));
  ItemSetById(ctx_, kRes, 600);
  ItemSetById(ctx_, kOrient, 1);
  RECT r{};
  SIZE s{};
  // Both portrait rows are passed over; the landscape row answers with its
  // axes exchanged.
  ASSERT_TRUE(ImgGetPaperArea(ctx_, &r, &s, kA4));
  EXPECT_EQ(r.left, 130);
  EXPECT_EQ(r.top, 120);
  EXPECT_EQ(r.right, 130 + 4760);
  EXPECT_EQ(r.bottom, 120 + 6815);
  // A size near the top of the range is compared without overflow.
  EXPECT_EQ(ImgFindPaperBySize(ctx_, 2100, 2970, TRUE), 0);
}
