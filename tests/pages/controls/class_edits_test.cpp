// The edit classes on pages of the built-in model: numbers parsed and
// formatted with the option's scale and the display unit, typing that the
// item cannot hold taken back, lengths kept in dots, texts kept within the
// item's field.
#include <climits>
#include <string>

#include "pages/controls/page_fixture.h"
#include "plat/plat.h"
#include "settings/item_ids.h"
#include "settings/item_table.h"
#include "settings/item_values.h"
#include "win/controls.h"
#include "win/nls.h"

namespace {

using ClassEditsTest = ControlPageTest;

// The decimal parser: scale decimals, sign, the language's separator,
// texts without digits, and runs of digits too long for 32 bits.
TEST_F(ClassEditsTest, ParsesNumbersByScale) {
  struct Case {
    const char16_t* text;
    LONG scale;
    LONG expected;
  };
  const Case cases[] = {
      {u"12.345", 100, 1234},     {u"12", 100, 1200},          {u"-3.5", 10, -35},
      {u"abc", 100, 0},           {u"1,5", 100, 100},          {u"", 10, 0},
      {u"7", 1, 7},               {u"0.05", 100, 5},           {u"x-12.3mm", 10, -123},
      {u"99999999999", 1, INT32_MAX}, {u"-99999999999", 1, INT32_MIN},
      {u"123456789012345678901234567890", 100, INT32_MAX}, {u"2.5", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(CtlParseNumber(ctx_, reinterpret_cast<const WCHAR*>(c.text), c.scale), c.expected);
  }
  WCHAR out[32];
  CtlFormatNumber(ctx_, -5, 10, out, 32);
  EXPECT_EQ(std::u16string(out), u"-0.5");
  CtlFormatNumber(ctx_, 1234, 100, out, 32);
  EXPECT_EQ(std::u16string(out), u"12.34");
}

// Typing into a length edit (a margin of page 1005, kept in dots, shown in
// tenths of a millimetre): a number the item cannot hold is taken back by
// the posted backspace and nothing is stored; an allowed one is stored in
// dots while typing.
TEST_F(ClassEditsTest, TypedLengthsTheItemCannotHoldAreTakenBack) {
  PageRecord* page = Open(1005);
  ASSERT_NE(page, nullptr);
  ControlRecord* c = CtxFindControlById(ctx_, page, 2404);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->flags & kCtlFlagDots, 0u);
  ASSERT_NE(c->item, nullptr);
  ItemSetById(ctx_, ItemId::zdmDspUnit, 0);  // millimetres
  const unsigned type = ItemDescType(c->item->desc);
  const int64_t bound = type == ItemValueType::kSigned16 ? 0x7FFF : type == ItemValueType::kUnsigned16 ? 0xFFFF
                                                                                                       : INT32_MAX;
  // Each case types its last character at the end of an accepted text,
  // as a user does; a refused one is taken back by the posted backspace.
  const bool wide = type != ItemValueType::kSigned16 && type != ItemValueType::kUnsigned16;
  struct Case {
    bool forWide;           // a case of a 32-bit item, else of a 16-bit one
    const char16_t* prefix;
    char16_t last;
    bool refused;
  };
  const Case cases[] = {
      {true, u"4545507", u'0', false},    // 45455070 mm: just below 2^31 dots
      {true, u"4545507", u'1', true},     // above 2^31 dots
      {true, u"45455070.", u'9', true},   // the integer part alone would pass
      {true, u"9999999999999", u'9', true},  // saturated, still refused
      {false, u"69", u'3', false},        // 693 mm: 32740 dots
      {false, u"69", u'4', true},         // 694 mm: past a signed 16-bit item
  };
  SendMessageW(c->window, EM_LIMITTEXT, 0, 0);
  SetFocus(c->window);
  for (const Case& k : cases) {
    if (k.forWide != wide && !(type == ItemValueType::kUnsigned16 && !k.forWide && !k.refused)) continue;
    SCOPED_TRACE(std::string(k.prefix, k.prefix + std::char_traits<char16_t>::length(k.prefix)) + char(k.last));
    SetWindowTextW(c->window, reinterpret_cast<LPCWSTR>(k.prefix));
    ui_.Pump();
    const std::u16string before = Text(c->window);
    const LONG storedBefore = ItemGetShown(ctx_, c->item);
    SendMessageW(c->window, EM_SETSEL, before.size(), before.size());
    SendMessageW(c->window, WM_CHAR, k.last, 0);
    const LONG stored = ItemGetShown(ctx_, c->item);
    ui_.Pump();  // the posted backspace
    if (k.refused) {
      EXPECT_EQ(stored, storedBefore) << "nothing is stored";
      EXPECT_EQ(Text(c->window), before) << "the character is taken back";
    } else {
      // Stored (the engine keeps the item within the option's range).
      EXPECT_LE(stored, bound);
      EXPECT_GT(stored, 0);
    }
  }
  SetFocus(nullptr);
}

// Leaving a length field unchanged in inch mode keeps its dot value even
// though the inch text is rounded; a changed text is stored in dots and
// the item is marked written so that the next show formats it.
TEST_F(ClassEditsTest, LeavingALengthKeepsItsDotsUnlessTheTextChanged) {
  PageRecord* page = Open(1005);
  ASSERT_NE(page, nullptr);
  ControlRecord* c = CtxFindControlById(ctx_, page, 2405);
  ASSERT_NE(c, nullptr);
  ItemSetById(ctx_, ItemId::zdmDspUnit, 1);  // inches
  ItemSetShown(ctx_, c->item, 301);          // 0.2508 in: shown as 0.26 (rounded up)
  c->item->state = static_cast<WORD>((c->item->state & ~kItemChangeMarkMask) | 1);
  CtlShowValue(ctx_, page, c);
  const std::u16string shown = Text(c->window);
  ASSERT_EQ(shown.substr(0, 4), u"0.26");
  CtlMessage(ctx_, page, c, WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(ItemGetShown(ctx_, c->item), 301) << "an unchanged text keeps the dots";
  EXPECT_EQ(c->item->state & kItemChangeMarkMask, 1);

  SetWindowTextW(c->window, u"0.30");
  CtlMessage(ctx_, page, c, WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(ItemGetShown(ctx_, c->item), CtlDisplayToDots(ctx_, 30));
  // Back in millimetres the text is written again in the new unit.
  ItemSetById(ctx_, ItemId::zdmDspUnit, 0);
  CtlShowValue(ctx_, page, c);
  WCHAR expect[32];
  CtlFormatNumber(ctx_, CtlDotsToDisplay(ctx_, ItemGetShown(ctx_, c->item)), 10, expect, 32);
  EXPECT_EQ(Text(c->window).substr(0, std::char_traits<char16_t>::length(expect)), std::u16string(expect));
}

// A numeric edit's limit lets every value of its range be typed, with the
// unit text after it.
TEST_F(ClassEditsTest, TheTextLimitHoldsTheWidestValue) {
  PageRecord* page = Open(1003);
  ASSERT_NE(page, nullptr);
  ControlRecord* c = CtxFindControlById(ctx_, page, 2205);
  ASSERT_NE(c, nullptr);
  CtlNumberOption opt{};
  ASSERT_TRUE(CtlGetNumberOption(ctx_, c, &opt));
  WCHAR widest[32];
  const int n = CtlFormatNumber(ctx_, opt.maximum, opt.scale, widest, 32);
  EXPECT_GE(SendMessageW(c->window, EM_GETLIMITTEXT, 0, 0), n);
  // A typed value inside the range is stored at once; the rules follow
  // when the focus leaves.
  SetWindowTextW(c->window, u"250");
  EXPECT_EQ(ItemGetShown(ctx_, c->item), 250);
  CtlMessage(ctx_, page, c, WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(ItemGetShown(ctx_, c->item), 250);
}

// Text edits: stored line breaks show as CR LF and come back the same way;
// spaces around a name go when the focus leaves unless the control keeps
// them; a text far longer than the scratch text or the item is cut to the
// item's field and never overruns a buffer.
TEST_F(ClassEditsTest, TextEditsKeepWithinTheItem) {
  PageRecord* page = Open(1005);
  ASSERT_NE(page, nullptr);
  ControlRecord* c = CtxFindControlById(ctx_, page, 5030);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->item, nullptr);
  WCHAR stored[2048];
  auto item = [&] {
    stored[0] = 0;
    ItemGetString(ctx_, c->item, stored, 2048);
    return std::u16string(stored);
  };

  // Multi-line round trip.
  SetWindowLongW(c->window, GWL_STYLE, GetWindowLongW(c->window, GWL_STYLE) | ES_MULTILINE);
  ItemSetString(ctx_, c->item, u"ab\\ncd");
  CtlShowValue(ctx_, page, c);
  EXPECT_EQ(Text(c->window), u"ab\r\ncd");
  SetWindowTextW(c->window, u"x\r\ny");
  EXPECT_EQ(item(), u"x\\ny");
  SetWindowLongW(c->window, GWL_STYLE, GetWindowLongW(c->window, GWL_STYLE) & ~ES_MULTILINE);

  // Trimming at focus loss, table of the keep-spaces flag.
  for (DWORD keep : {0u, 0x00800000u}) {
    SCOPED_TRACE(keep);
    const DWORD flags = c->flags;
    c->flags |= keep;
    SetWindowTextW(c->window, u"  Name  ");
    EXPECT_EQ(item(), u"  Name  ");
    CtlNotify(ctx_, page, c, MAKEWPARAM(c->controlId, EN_KILLFOCUS), reinterpret_cast<LPARAM>(c->window));
    EXPECT_EQ(item(), keep ? u"  Name  " : u"Name");
    EXPECT_EQ(Text(c->window), keep ? u"  Name  " : u"Name");
    c->flags = flags;
  }

  // A text of 3,000 characters: cut to the item, at focus loss too.
  const int capacity = ItemStringCapacity(c->item);
  ASSERT_GT(capacity, 0);
  std::u16string huge(3000, u'a');
  SetWindowTextW(c->window, huge.c_str());
  EXPECT_LT(item().size(), static_cast<size_t>(capacity) + 1);
  EXPECT_EQ(item(), huge.substr(0, item().size()));
  CtlNotify(ctx_, page, c, MAKEWPARAM(c->controlId, EN_KILLFOCUS), reinterpret_cast<LPARAM>(c->window));
  EXPECT_EQ(item(), huge.substr(0, item().size()));
}

// In a double-byte code page the ANSI budget of the item is met without
// splitting a double-byte character.
TEST_F(ClassEditsTest, TheByteBudgetNeverSplitsADoubleByteCharacter) {
  PageRecord* page = Open(1005);
  ASSERT_NE(page, nullptr);
  ControlRecord* c = CtxFindControlById(ctx_, page, 5030);
  ASSERT_NE(c, nullptr);
  const unsigned type = ItemDescType(c->item->desc);
  if (type == ItemValueType::kWide || type == ItemValueType::kWideText) GTEST_SKIP() << "a wide item has no byte budget";
  ASSERT_TRUE(PlatSetConfigValue("locale", "acp", "932"));
  const int bytes = static_cast<int>(ItemDescSize(c->item->desc));
  for (const char16_t* lead : {u"", u"a"}) {  // even and odd byte offsets
    std::u16string typed = lead;
    while (typed.size() < static_cast<size_t>(bytes)) typed += u"\u3042";
    SetWindowTextW(c->window, typed.c_str());
    WCHAR stored[2048];
    ItemGetString(ctx_, c->item, stored, 2048);
    const std::u16string s(stored);
    EXPECT_EQ(typed.substr(0, s.size()), s);
    const int used = WideCharToMultiByte(CP_ACP, 0, stored, static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    EXPECT_LE(used, bytes - 1);
    EXPECT_GT(used + 2, bytes - 1) << "as much as fits is kept";
  }
  ASSERT_TRUE(PlatSetConfigValue("locale", "acp", "1252"));
}

}  // namespace
