// The settings summary on a printer of the built-in model with its language
// libraries: which candidate lines the settings show (stamps, the three
// stamp kinds, the print methods, an empty user code, the occurrence
// tables), the marker that ends a text near the end of its buffer, and the
// lock status list that page 4032 shows on its paint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/summary_module.h"
#include "pages/page_fixture.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/res_strings.h"

namespace {

class SummaryTextTest : public PageTest {
 protected:
  SummaryTextTest() : PageTest(u"Summary Printer") {}
  void Set(WORD id, LONG v) { ItemSetById(ctx_, id, static_cast<ItemValue>(v)); }
  std::u16string Build(const std::vector<SummaryLineEntry>& lines, int chars = kSummaryTextChars) {
    std::vector<WCHAR> out(static_cast<size_t>(chars), 0);
    const int n = SummaryBuildLines(ctx_, lines.data(), static_cast<int>(lines.size()), out.data(), chars);
    return std::u16string(out.data(), static_cast<size_t>(n));
  }
  std::u16string BuildList(WORD page, WORD control, int chars = kSummaryTextChars) {
    int count = 0;
    const SummaryLineEntry* lines = SummaryFindLines(page, control, &count);
    std::vector<WCHAR> out(static_cast<size_t>(chars), 0);
    const int n = SummaryBuildLines(ctx_, lines, count, out.data(), chars);
    return std::u16string(out.data(), static_cast<size_t>(n));
  }
  std::u16string Label(UINT id) {
    WCHAR text[256] = {};
    ResLoadString(ctx_, id, text, 256, 1);
    return text;
  }
  // The lines of a text.
  static std::vector<std::u16string> Lines(const std::u16string& text) {
    std::vector<std::u16string> lines;
    size_t at = 0;
    for (;;) {
      const size_t crlf = text.find(u"\r\n", at);
      lines.push_back(text.substr(at, crlf == std::u16string::npos ? std::u16string::npos : crlf - at));
      if (crlf == std::u16string::npos) return lines;
      at = crlf + 2;
    }
  }
  // Lines that start with the label of id.
  int Count(const std::u16string& text, UINT id) {
    const std::u16string label = Label(id);
    int n = 0;
    for (const std::u16string& line : Lines(text)) n += line.rfind(label, 0) == 0 ? 1 : 0;
    return n;
  }
};

}  // namespace

// The version list, whole: the title, the driver version, the fixed lines
// and blank separators; an empty user code is an empty line, a set one its
// label and text.
TEST_F(SummaryTextTest, TheVersionListIsItsGoldenText) {
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::zdmSystemVersion), u"");
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::zdmEmulationVersion), u"E1.2");
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::zdmUserCode), u"");
  WCHAR driver[64] = {};
  ItemFormatValue(ctx_, ItemFindById(ctx_, ItemId::wdmDriverVersion)->key, driver, 64);
  const std::u16string expected = u"Version information\r\nDriver version: " + std::u16string(driver) +
                                  u"\r\n \r\nPrinter driver\r\nPrinter interface and graphics driver\r\n \r\n \r\n"
                                  u"\r\nEmulation version: E1.2\r\n\r\n";
  EXPECT_EQ(uiharness::Utf8(BuildList(4027, 3086)), uiharness::Utf8(expected));
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::zdmUserCode), u"4711");
  const std::vector<std::u16string> lines = Lines(BuildList(4027, 3086));
  EXPECT_EQ(lines.back().rfind(Label(13335), 0), 0u) << "a set user code is its line";
  EXPECT_GT(lines.back().size(), Label(13335).size());
}

// The preset status: stamps off hide every stamp line; each of the three
// appearances of 1033 tests its own stamp kind (1, 2, 3 in list order).
TEST_F(SummaryTextTest, StampLinesFollowTheStampSwitchAndKind) {
  Set(ItemId::zdmFuncSelectWaterMark, 0);
  const std::u16string off = BuildList(1007, 2148);
  for (UINT id = 1021; id <= 1036; ++id) EXPECT_EQ(Count(off, id), 0) << id;
  Set(ItemId::zdmFuncSelectWaterMark, 1);
  // The line before 1033 tells which appearance it is.
  const struct {
    LONG kind;
    UINT before;
  } cases[] = {{1, 1032}, {2, 1032}, {3, 1036}};
  for (const auto& c : cases) {
    Set(ItemId::zdmWmKind, c.kind);
    const std::vector<std::u16string> lines = Lines(BuildList(1007, 2148));
    int found = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
      if (lines[i].rfind(Label(1033), 0) != 0) continue;
      ++found;
      EXPECT_EQ(lines[i - 1].rfind(Label(c.before), 0), 0u) << "kind " << c.kind;
    }
    EXPECT_EQ(found, 1) << "kind " << c.kind;
    EXPECT_EQ(Count(BuildList(1007, 2148), 1022), c.kind == 1 ? 1 : 0) << "kind " << c.kind;
    EXPECT_EQ(Count(BuildList(1007, 2148), 1034), c.kind == 2 ? 1 : 0) << "kind " << c.kind;
  }
}

// A print method's line shows only for its method.
TEST_F(SummaryTextTest, PrintMethodLinesOnlyForTheirMethod) {
  for (LONG method : {1, 8, 9, 10}) {
    Set(ItemId::zdmPrnMethod, method);
    for (WORD line : {13388, 13389, 13390}) {
      const LONG own = line == 13388 ? 8 : line == 13389 ? 9 : 10;
      EXPECT_EQ(Build({{line, 0, 0}}).empty(), method != own) << "line " << line << " method " << method;
    }
  }
}

// An occurrence table's k-th test of a label uses its row k; a test with no
// row of its occurrence passes; a counter is per table and per build.
TEST_F(SummaryTextTest, OccurrenceRowsCountPerBuild) {
  Set(ItemId::zdmFuncSelectMargin, 1);
  Set(ItemId::zdmHFFuncSelectDate, 0);
  Set(ItemId::zdmHFFuncSelectPage, 0);
  Set(ItemId::zdmHFFuncSelectString, 1);
  const std::vector<SummaryLineEntry> dates = {{1043, 0, 0}, {1043, 0, 0}, {1043, 0, 0}};
  EXPECT_EQ(uiharness::Utf8(Build(dates)), uiharness::Utf8(Label(1043))) << "only the third";
  EXPECT_EQ(uiharness::Utf8(Build(dates)), uiharness::Utf8(Label(1043))) << "a new build counts anew";
  Set(ItemId::zdmFuncSelectNup, 0);
  const std::vector<SummaryLineEntry> nup = {{1201, 0, 0}, {1201, 0, 0}, {1201, 0, 0}};
  EXPECT_EQ(uiharness::Utf8(Build(nup)), uiharness::Utf8(Label(1201))) << "occurrence 2 has no row";
}

// A text that comes within 256 characters of its buffer's end after a line
// ends with the marker, and nothing is written past the buffer; with room
// the whole list is written.
TEST_F(SummaryTextTest, ANearlyFullTextEndsWithTheMarker) {
  const std::u16string whole = BuildList(4032, 3164);
  ASSERT_GT(whole.size(), 600u);
  EXPECT_EQ(whole.find(kSummaryEtc), std::u16string::npos);
  for (int chars : {300, 600, 1000}) {
    const std::u16string cut = BuildList(4032, 3164, chars);
    ASSERT_GE(cut.size(), std::char_traits<char16_t>::length(kSummaryEtc)) << chars;
    EXPECT_EQ(cut.substr(cut.size() - std::char_traits<char16_t>::length(kSummaryEtc)), kSummaryEtc) << chars;
    EXPECT_LT(static_cast<int>(cut.size()), chars) << chars;
    // What precedes the marker is the whole text's beginning, cut after a line.
    const std::u16string head = cut.substr(0, cut.size() - std::char_traits<char16_t>::length(kSummaryEtc));
    EXPECT_EQ(whole.compare(0, head.size(), head), 0) << chars;
    EXPECT_EQ(head.substr(head.size() - 2), u"\r\n") << chars;
  }
  // A buffer too small for even the first line stays inside itself.
  const std::u16string tiny = BuildList(4032, 3164, 5);
  EXPECT_LE(tiny.size(), 4u);
}

// Page 4032 paints its status list from the settings.
TEST_F(SummaryTextTest, TheLockStatusPageShowsTheList) {
  HWND page = Open(4032);
  ASSERT_NE(page, nullptr);
  HWND edit = GetDlgItem(page, 3164);
  ASSERT_NE(edit, nullptr);
  SendMessageW(edit, WM_PAINT, 0, 0);
  ui_.Pump();
  std::vector<WCHAR> shown(kSummaryTextChars, 0);
  GetWindowTextW(edit, shown.data(), kSummaryTextChars);
  EXPECT_EQ(uiharness::Utf8(shown.data()), uiharness::Utf8(BuildList(4032, 3164)));
  EXPECT_GT(Count(shown.data(), 1001), 0) << "the paper source line";
  DestroyWindow(page);
}
