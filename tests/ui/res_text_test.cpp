// Language resources as the interface shows them: which language library a
// context loads, the lookups of the language table, decimal numbers (with
// the sign of values between -1 and 0 and the decimal comma of "gm"), the
// dynamic parts completed into loaded strings within the caller's buffer,
// and the bounded filling of formats that come from a resource library.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "plat/plat.h"
#include "settings/geo.h"
#include "settings/item_ids.h"
#include "settings/res_lang.h"
#include "settings/res_strings.h"
#include "settings/res_text.h"
#include "storage/data_dirs.h"
#include "ui/res_fixture.h"
#include "ui/res_text.h"

namespace {

class ResTextTest : public ResourcePrinterTest {
 protected:
  ResTextTest() : ResourcePrinterTest(u"Resource Printer") {}
  void SetText(WORD id, const std::u16string& text) {
    ItemSetString(ctx_, ItemFindById(ctx_, id), text.c_str());
  }
  std::u16string Loaded(UINT id) {
    WCHAR buf[256];
    ResLoadString(ctx_, id, buf, 256, 0);
    return buf;
  }
};

TEST_F(ResTextTest, LanguageLibraryFollowsTheDisplayLanguage) {
  struct Case {
    LONG index;
    const char16_t* text153;  // the unit string of the library loaded
  } cases[] = {{1, u"mm"}, {4, u"mm"}, {0, u"ミリ"}, {19, u"mm"}};
  for (const Case& c : cases) {
    UseLanguage(c.index);
    EXPECT_EQ(Loaded(153), c.text153) << c.index;
  }
  UseLanguage(4);
  EXPECT_EQ(Loaded(154), u"Zoll");
  // 16 names the "cs" library, which is not installed: every text is empty.
  UseLanguage(16);
  std::u16string path = PathGetResourceDll(ctx_);
  EXPECT_EQ(path.substr(path.size() - 6), u"cs.DLL");
  EXPECT_EQ(Loaded(153), u"");
  EXPECT_EQ(ResGetLangDll(ctx_), nullptr);
  // The bitmap library's name: 'C', 'X', 'X' at length - 8, - 6 and - 5.
  WCHAR common[64];
  ASSERT_TRUE(ResCommonDllPath(u"C:\\d\\ZEMAUIUS.DLL", common, 64));
  EXPECT_EQ(std::u16string(common), u"C:\\d\\ZEMACIXX.DLL");
  EXPECT_FALSE(ResCommonDllPath(u"A.DLL", common, 64));
  UseLanguage(1);
  EXPECT_NE(ResGetCommonDll(ctx_), nullptr);
  EXPECT_EQ(ResGetCommonDll(ctx_), ctx_->commonDll);
}

TEST(ResLanguageTable, Lookups) {
  EXPECT_EQ(ResLangIndexOfCode(u"GM"), 4);
  EXPECT_EQ(ResLangIndexOfCode(u"xx"), 1);
  EXPECT_EQ(ResLangIndexOfCode(nullptr), 1);
  EXPECT_EQ(std::u16string(ResLangCodeOfIndex(16)), u"cs");
  EXPECT_EQ(std::u16string(ResLangCodeOfIndex(15)), u"ru");
  EXPECT_EQ(std::u16string(ResLangCodeOfIndex(19)), u"us");
  EXPECT_EQ(std::u16string(ResLangCodeCanonical(u"Ct")), u"ct");
  EXPECT_EQ(std::u16string(ResLangCodeCanonical(u"zz")), u"us");
  EXPECT_EQ(ResLangIndexOfFileName(u"C:\\help\\printer_GM.chm"), 4);
  EXPECT_EQ(std::u16string(ResLangCodeOfFileName(u"C:\\help\\printer_GM.chm")), u"gm");
  EXPECT_EQ(ResLangIndexOfFileName(u"C:\\help.d\\x"), 1);
  EXPECT_EQ(ResLangIndexOfFileName(nullptr), 1);
  EXPECT_EQ(std::u16string(ResLangCodeOfFileName(u"printer_QQ.chm")), u"us");
  struct Lcid {
    LCID lcid;
    WORD index;
  } lcids[] = {{0x0804, 16}, {0x0404, 17}, {0x0004, 16}, {0x0007, 4}, {0x0407, 0xFFFF},
               {0x0411, 0xFFFF}, {0x0011, 0}, {0x0019, 15}, {0x0412, 0xFFFF}, {0x007F, 0xFFFF}};
  for (const Lcid& c : lcids) EXPECT_EQ(ResLangIndexOfLcid(c.lcid), c.index) << std::hex << c.lcid;
  WORD sub = 99;
  EXPECT_EQ(ResLangIdsOfIndex(16, &sub), 0x04);
  EXPECT_EQ(sub, 2);
  EXPECT_EQ(ResLangIdsOfIndex(4, &sub), 0x07);
  EXPECT_EQ(sub, 0);
  EXPECT_EQ(ResLangIdsOfIndex(19, &sub), 0);
  EXPECT_EQ(ResLangPrimaryId(0), 0x11);
  EXPECT_EQ(ResIsLangIndex(18), 1);
  EXPECT_EQ(ResIsLangIndex(19), 0);
}

TEST_F(ResTextTest, DecimalNumbers) {
  struct Case {
    LONG scale;
    LONG value;
    LONG language;
    const char16_t* text;
  } cases[] = {
      {10, 2100, 1, u"210.0"},        {100, 1234, 1, u"12.34"},     {1000, 5, 1, u"0.005"},
      {10000, -12345, 1, u"-1.2345"}, {10, -5, 1, u"-0.5"},         {100, -1, 1, u"-0.01"},
      {10, -15, 1, u"-1.5"},          {10, -15, 4, u"-1,5"},        {100, 850, 4, u"8,50"},
      {1, 42, 4, u"42"},              {0, -7, 1, u"-7"},            {100000, 5, 1, u"5"},
      {10, INT32_MIN, 1, u"-214748364.8"}, {10, INT32_MAX, 1, u"214748364.7"},
  };
  for (const Case& c : cases) {
    ItemSetById(ctx_, ItemId::zdmLanguageID, c.language);
    WCHAR buf[32];
    ResFormatDecimal(buf, 32, c.scale, c.value, ctx_);
    EXPECT_EQ(std::u16string(buf), c.text) << c.scale << " " << c.value << " " << c.language;
  }
  // A small buffer takes what fits, terminated.
  WCHAR small[6] = {u'#', u'#', u'#', u'#', u'#', u'#'};
  ResFormatDecimal(small, 4, 10, 2100, ctx_);
  EXPECT_EQ(std::u16string(small), u"210");
  EXPECT_EQ(small[4], u'#');
}

TEST_F(ResTextTest, TrayNamesAreAppendedWithinTheBuffer) {
  SetText(ItemId::wdmPrintPostTray1Name, u"Finisher");
  SetText(static_cast<WORD>(ItemId::wdmPrintPostTray1Name + 2), u"Top");
  EXPECT_EQ(Expanded(29), u"Tray 1:Finisher");
  EXPECT_EQ(Expanded(815), u"Output tray 3:Top");
  EXPECT_EQ(Expanded(50017), u"Bin 1:Finisher");
  // An empty name still gets its ':'.
  EXPECT_EQ(Expanded(30), u"Tray 2:");
  // A long name in the 24- and 64-character capability slots: cut to the
  // slot, terminated, nothing past it written (Expanded checks the canary).
  const std::u16string longName(40, u'N');
  SetText(ItemId::wdmPrintPostTray1Name, longName);
  EXPECT_EQ(Expanded(29, 24), (u"Tray 1:" + longName).substr(0, 23));
  // (the item itself keeps as many characters as its field holds)
  const size_t held = static_cast<size_t>(ItemStringCapacity(ItemFindById(ctx_, ItemId::wdmPrintPostTray1Name)));
  EXPECT_EQ(Expanded(29, 64), u"Tray 1:" + longName.substr(0, held));
  // A string without a dynamic part stays as loaded.
  EXPECT_EQ(Expanded(10024), u"The settings conflict. Change them?");
}

TEST_F(ResTextTest, DoubleByteLanguage) {
  // "jp": its own texts, completed like any other; ANSI text in code page
  // 932 is cut before a double-byte character that would not fit with the
  // terminator, and always terminated.
  UseLanguage(0);
  SetText(ItemId::wdmPrintPostTray1Name, u"Finisher");
  EXPECT_EQ(Expanded(29), u"トレイ１:Finisher");
  EXPECT_EQ(Expanded(815), u"排紙トレイ3:");
  ASSERT_TRUE(PlatSetConfigValue("locale", "acp", "932"));
  struct Case {
    const char16_t* text;
    int n;
    const char* bytes;     // n bytes
    const char16_t* back;  // the bytes read back
  } cases[] = {
      {u"トレイ", 7, "\x83\x67\x83\x8C\x83\x43\0", u"トレイ"},
      {u"トレイ", 6, "\x83\x67\x83\x8C\0\0", u"トレ"},
      {u"aトレイ", 4, "a\x83\x67\0", u"aト"},
      {u"aトレイ", 3, "a\0\0", u"a"},
  };
  for (const Case& c : cases) {
    char buf[12];
    std::memset(buf, 'Z', sizeof buf);
    ResWideToAnsi(buf, c.text, c.n);
    EXPECT_EQ(std::memcmp(buf, c.bytes, static_cast<size_t>(c.n)), 0) << c.n;
    EXPECT_EQ(buf[c.n], 'Z') << c.n;
    WCHAR back[12];
    ResAnsiToWide(back, buf, 12);
    EXPECT_EQ(std::u16string(back), c.back) << c.n;
  }
  ASSERT_TRUE(PlatSetConfigValue("locale", "acp", "1252"));
}

TEST_F(ResTextTest, FreeSizeTexts) {
  FreeSizeRecord& slot = ctx_->work->freeSizes[0];
  std::memset(&slot, 0, sizeof slot);
  std::strcpy(slot.name, "My size");
  slot.width = ItemDisplayToDots(ctx_, 0, 2100);
  slot.length = ItemDisplayToDots(ctx_, 0, 2970);
  slot.tray = 1;
  slot.orient = 1;
  EXPECT_EQ(Expanded(109), u"My size(210.0 x 297.0 mm)");
  // "gm": the decimal comma after the '('.
  UseLanguage(4);
  std::strcpy(slot.name, "Mein.Format");
  EXPECT_EQ(Expanded(109), u"Mein.Format(210,0 x 297,0 mm)");
  UseLanguage(1);
  // Beyond the limits of tray 1 portrait: clamped to the table's extremes.
  slot.width = ItemDisplayToDots(ctx_, 0, 9000);
  slot.length = 100;
  EXPECT_EQ(Expanded(109), u"Mein.Format(297.0 x 148.0 mm)");
  // Inch display: two places and the inch unit text.
  ItemSetById(ctx_, ItemId::zdmDspUnit, 1);
  slot.width = ItemDisplayToDots(ctx_, 0, 850);
  slot.length = ItemDisplayToDots(ctx_, 0, 1100);
  EXPECT_EQ(Expanded(109), u"Mein.Format(8.50 x 11.00 in)");
  // Kind 3: the unit string follows the display unit.
  EXPECT_EQ(Expanded(153), u"in");
  ItemSetById(ctx_, ItemId::zdmDspUnit, 0);
  EXPECT_EQ(Expanded(154), u"mm");
  // Parameter 11: the document custom size, appended without clamping.
  ItemSetById(ctx_, ItemId::zdmPaperFreeSizeWidth, ItemDisplayToDots(ctx_, 0, 1000));
  ItemSetById(ctx_, ItemId::zdmPaperFreeSizeLength, ItemDisplayToDots(ctx_, 0, 20000));
  EXPECT_EQ(Expanded(752), u"Custom paper(100.0 x 2000.0 mm)");
  // A 64-byte name that fills its field, in a 24-character slot.
  std::memset(slot.name, 'L', sizeof slot.name);
  EXPECT_EQ(Expanded(109, 24), std::u16string(23, u'L'));
  EXPECT_EQ(Expanded(109, 200).substr(0, 64), std::u16string(63, u'L') + u"(");
}

TEST_F(ResTextTest, SizeLimitTextsFollowThePage) {
  // Page 1017: tray and direction of the user-size items.
  ctx_->pageId = 1017;
  ItemSetById(ctx_, ItemId::wdmFreeSizeTray, 1);
  ItemSetById(ctx_, ItemId::wdmFreeSizeOrient, 1);
  EXPECT_EQ(Expanded(13273), u"Length: 148 to 432");
  EXPECT_EQ(Expanded(13275), u"Width: 90 to 297");
  // Page 1041 by the input type: the document or the output items.
  ctx_->pageId = 1041;
  ItemSetById(ctx_, ItemId::wdmInputFreeSizeType, 1);
  ItemSetById(ctx_, ItemId::zdmPaperFreeSizeTray, 4);
  ItemSetById(ctx_, ItemId::zdmPaperFreeSizeOrient, 1);
  EXPECT_EQ(Expanded(13274), u"Length: 148 to 1260");
  ItemSetById(ctx_, ItemId::wdmInputFreeSizeType, 2);
  ItemSetById(ctx_, ItemId::zdmPrintFreeSizeTray, 2);
  ItemSetById(ctx_, ItemId::zdmPrintFreeSizeOrient, 2);
  EXPECT_EQ(Expanded(13276), u"Width: 182 to 297");
  // Inches with "gm": two places and the comma.
  UseLanguage(4);
  ItemSetById(ctx_, ItemId::zdmDspUnit, 1);
  EXPECT_EQ(Expanded(13275), u"Breite: 7,17 bis 11,69");
  // Any other page: zeros, written as they stand.
  ctx_->pageId = 1001;
  EXPECT_EQ(Expanded(13273), u"Länge: 0.00 bis 0.00");
  ItemSetById(ctx_, ItemId::zdmDspUnit, 0);
  EXPECT_EQ(Expanded(13273), u"Länge: 0 bis 0");
}

TEST_F(ResTextTest, CustomMediaNames) {
  SetText(static_cast<WORD>(ItemId::wdmCustomMedia1Name + 1), u"Glossy");
  // The name replaces the text only for a model with custom media (model
  // flag 1); the flag is set and cleared here to show both, since the
  // built-in model has one fixed answer.
  ctx_->work->modelFlags |= 1;
  EXPECT_EQ(Expanded(13709), u"Glossy");
  EXPECT_EQ(Expanded(13708), u"Custom media 1");
  ctx_->work->modelFlags &= ~1u;
  EXPECT_EQ(Expanded(13709), u"Custom media 2");
}

TEST(ResFormatBounded, ResourceFormatsTakeOnlyTheirArguments) {
  const ResFormatArg text[2] = {{u"file.zst", 0}, {u"x", 0}};
  const ResFormatArg numbers[3] = {{nullptr, 7}, {nullptr, -42}, {nullptr, 0x2A}};
  struct Case {
    const char16_t* format;
    const ResFormatArg* args;
    int count;
    std::u16string out;
  } cases[] = {
      {u"The file %s.", text, 1, u"The file file.zst."},
      {u"%s and %s and %s", text, 2, u"file.zst and x and "},
      {u"%d/%i/%x/%X/%u", numbers, 3, u"7/-42/2a//"},
      {u"[%5d|%-4d|%05d]", numbers, 3, u"[    7|-42 |00042]"},
      {u"%ld %hd %lu", numbers, 3, u"7 -42 42"},
      {u"100%% %s", text, 1, u"100% file.zst"},
      // Wrong kinds and unknown specifiers give nothing and read nothing.
      {u"%d%s", text, 2, u"x"},
      {u"%n%p%f|%s", text, 1, u"|file.zst"},
      {u"%s", nullptr, 0, u""},
      {u"end %", text, 1, u"end "},
      {u"%999999s|", text, 1, std::u16string(56, u' ') + u"file.zst|"},
  };
  for (const Case& c : cases) {
    WCHAR out[128];
    ResFormatBounded(out, 128, c.format, c.args, c.count);
    EXPECT_EQ(std::u16string(out), c.out) << std::string(c.format, c.format + std::char_traits<char16_t>::length(c.format)).c_str();
  }
  // Cut to the buffer, terminated, nothing past it written.
  WCHAR small[8];
  std::memset(small, 0x55, sizeof small);
  EXPECT_EQ(ResFormatBounded(small, 5, u"The file %s.", text, 1), 4);
  EXPECT_EQ(std::u16string(small), u"The ");
  EXPECT_EQ(small[5], 0x5555);
}

TEST(ResDynamicTextTable, RowsByKind) {
  int rows = 0;
  int kinds[7] = {};
  for (const DynamicTextRow* r = ResDynamicTextRows(); r->stringId != 0; ++r) {
    ++rows;
    ASSERT_GE(r->kind, 1);
    ASSERT_LE(r->kind, 6);
    ++kinds[r->kind];
  }
  EXPECT_EQ(rows, 79);
  EXPECT_EQ(kinds[1], 27);
  EXPECT_EQ(kinds[2], 14);
  EXPECT_EQ(kinds[3], 2);
  EXPECT_EQ(kinds[4], 16);
  EXPECT_EQ(kinds[5], 4);
  EXPECT_EQ(kinds[6], 16);
}

}  // namespace
