// The font-substitution module on a printer of the built-in model (device
// fonts Courier, Helvetica, ... and the option fonts; its default table maps
// Arial to Helvetica): the row text of the TrueType list, the table saved
// from the rows, vertical faces kept out of both lists, the default table
// from printer data, and the printer font list's enable rule.
#include "modules/font_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/page_records.h"
#include "settings/snapshots.h"
#include "support/context_fixture.h"

namespace {

std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string N(const std::u16string& s) { return std::string(s.begin(), s.end()); }

class FontModuleTest : public ModelPrinterTest {
 protected:
  FontModuleTest() : ModelPrinterTest(u"Font Printer") {}
  std::string Subst(const std::string& face) {
    WCHAR out[32] = {};
    CtxFindFontSubst(ctx_, W(face).c_str(), out, 32);
    return N(out);
  }
  std::string Row(const std::string& face, const std::string& font) {
    WCHAR out[kFontRowChars] = {};
    FontPageFormatRow(W(face).c_str(), W(font).c_str(), out, kFontRowChars);
    return N(out);
  }
  LONG SaveRows(const std::vector<std::string>& rows) {
    std::vector<std::u16string> wide;
    for (const std::string& r : rows) wide.push_back(W(r));
    std::vector<const WCHAR*> ptrs;
    for (const std::u16string& r : wide) ptrs.push_back(r.c_str());
    return FontPageSaveRows(ctx_, ptrs.data(), static_cast<int>(ptrs.size()));
  }
};

}  // namespace

// The face padded with blanks to 31 characters, " > ", the printer font
// from character 34; the face comes back without its padding and the
// printer font from its column, for a short face and a full-width one.
TEST(FontPageRows, LayoutAndItsHalves) {
  struct Case {
    std::string face, font;
  };
  const Case cases[] = {{"Arial", "Helvetica"}, {std::string(31, 'F'), "Times-Roman"}, {"A B", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    WCHAR row[kFontRowChars] = {};
    FontPageFormatRow(W(c.face).c_str(), W(c.font).c_str(), row, kFontRowChars);
    const std::string text = N(row);
    ASSERT_EQ(text.size(), 34 + c.font.size());
    EXPECT_EQ(text.substr(0, c.face.size()), c.face);
    EXPECT_EQ(text.substr(c.face.size(), 31 - c.face.size()), std::string(31 - c.face.size(), ' '));
    EXPECT_EQ(text.substr(31, 3), " > ");
    EXPECT_EQ(N(FontPageRowPrinterFont(row)), c.font);
    WCHAR face[32] = {};
    FontPageRowFace(row, face, 32);
    EXPECT_EQ(N(face), c.face);
  }
  // A row cut by a short buffer stays terminated inside it.
  WCHAR small[8];
  FontPageFormatRow(u"Arial", u"Helvetica", small, 8);
  EXPECT_EQ(N(small), "Arial  ");
}

// Only TrueType faces are listed, and no vertical face ("@" first) in
// either list.
TEST(FontPageRows, VerticalAndNonTrueTypeFacesAreNotListed) {
  EXPECT_EQ(FontPageListsFace(u"Arial", kFontTypeTrueType), 1);
  EXPECT_EQ(FontPageListsFace(u"@Arial Unicode", kFontTypeTrueType), 0);
  EXPECT_EQ(FontPageListsFace(u"Fixedsys", 0x0001), 0);
  EXPECT_EQ(FontPageListsFace(u"", kFontTypeTrueType), 0);
  EXPECT_EQ(FontPageListsPrinterFont(u"Courier"), 1);
  EXPECT_EQ(FontPageListsPrinterFont(u"@Mincho"), 0);
}

// A context of the model starts with the default table from printer data:
// Arial prints as Helvetica, an unknown face as the first printer font.
// The printer font list is the device fonts, then the option fonts.
TEST_F(FontModuleTest, RowsComeFromTheDefaultTable) {
  EXPECT_EQ(Subst("Arial"), "Helvetica");
  EXPECT_EQ(Subst("Wingdings"), "Courier");
  WCHAR row[kFontRowChars] = {};
  FontPageRowFor(ctx_, u"Arial", row, kFontRowChars);
  EXPECT_EQ(N(row), Row("Arial", "Helvetica"));
  WCHAR names[16][32] = {};
  const int n = FontPageListPrinterFonts(ctx_, names, 16);
  ASSERT_EQ(n, 8);
  EXPECT_EQ(N(names[0]), "Courier");
  EXPECT_EQ(N(names[7]), "OCR-B");
}

// The save keeps only the faces whose printer font is not the first one; a
// face set back to it leaves the table, and a table emptied that way stays
// empty (it does not bring the defaults back). The default button's empty
// table does. A face of the table that no row shows (a font this machine
// lacks: the default table's Arial Bold and Courier New here) keeps its
// printer font, unless that is the first printer font.
TEST_F(FontModuleTest, SaveDropsFacesOfTheFirstPrinterFont) {
  ASSERT_EQ(SaveRows({Row("Arial", "Helvetica"), Row("Times New Roman", "Courier"), Row("Symbol", "Symbol")}), 3);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmFontTableNum), 3);
  EXPECT_EQ(Subst("Arial"), "Helvetica");
  EXPECT_EQ(Subst("Symbol"), "Symbol");
  EXPECT_EQ(Subst("Times New Roman"), "Courier");
  EXPECT_EQ(Subst("Arial Bold"), "Helvetica-Bold") << "a face without a row keeps its printer font";

  ASSERT_EQ(SaveRows({Row("Arial", "Courier"), Row("Symbol", "Courier")}), 1);
  EXPECT_EQ(Subst("Arial Bold"), "Helvetica-Bold");
  ASSERT_EQ(SaveRows({Row("Arial", "Courier"), Row("Symbol", "Courier"), Row("Arial Bold", "Courier")}), 0);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmFontTableNum), 0);
  EXPECT_EQ(Subst("Arial"), "Courier");

  CtxSetFontSubstTable(ctx_, 0, nullptr);
  EXPECT_EQ(Subst("Arial"), "Helvetica");
}

// The printer font list is disabled on the store page and, on the fonts
// page, unless the sheet edits the printer's defaults (item zdmCallSrc);
// the module answers for that list only.
TEST_F(FontModuleTest, PrinterFontListEnableRule) {
  struct Case {
    WORD page;
    WORD control;
    LONG callSrc;
    LONG answer, handled, state;
  };
  const Case cases[] = {
      {kFontDevicePage, kFontPrinterList, 0, 1, 1, 1},
      {kFontDevicePage, kFontPrinterList, 1, 1, 0, 0},
      {kFontStorePage, kFontPrinterList, 1, 1, 1, 1},
      {kFontDevicePage, kFontTrueTypeList, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page << ":" << c.control << " callSrc " << c.callSrc);
    ItemSetById(ctx_, ItemId::zdmCallSrc, c.callSrc);
    PageRecord page{};
    page.pageId = c.page;
    ControlRecord control{};
    control.controlId = c.control;
    ModEvControlEnableArgs args{&control, &page, 0, 0, 0};
    EXPECT_EQ(FontPageEvent(ctx_, kModEvControlEnable, &args, nullptr), c.answer);
    EXPECT_EQ(args.handled, c.handled);
    EXPECT_EQ(args.state, c.state);
  }
  EXPECT_EQ(FontPageEvent(ctx_, kModEvControlEnable + 1, nullptr, nullptr), 0);
}
