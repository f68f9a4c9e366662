// UTF-16 string helpers of the stand-in OS: lstr*, Char* and the C-library
// counterparts of win/wcrt.h, above all the formatter.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "plat_test_util.h"
#include "win/nls.h"
#include "win/wcrt.h"

namespace {

using plattest::U8;

// Runs the UTF-16 helpers on short literals and checks text, return values and buffer ends.
// Comparison comes in two sorts that must not be confused: lstrcmpW orders by letter first and by
// case last, while WStrCmp goes by code unit. The formatter tests check both the text and the
// count returned, then what happens when the buffer is too small.
TEST(WString, LstrFunctions) {
  EXPECT_EQ(lstrlenW(u"abc"), 3);
  EXPECT_EQ(lstrlenW(nullptr), 0);
  WCHAR buf[8];
  // The 4 counts the closing zero, so three characters are copied.
  EXPECT_EQ(lstrcpynW(buf, u"abcdefghij", 4), buf);
  EXPECT_EQ(std::u16string(buf), u"abc");
  lstrcpynW(buf, u"xy", 8);
  EXPECT_EQ(std::u16string(buf), u"xy");
  lstrcatW(buf, u"z");
  EXPECT_EQ(std::u16string(buf), u"xyz");
  EXPECT_EQ(lstrcpyW(buf, nullptr), nullptr);

  struct Case {
    const char16_t *a, *b;
    int cmp, cmpi;  // signs
  } cases[] = {
      {u"abc", u"abc", 0, 0},   {u"abc", u"ABC", -1, 0}, {u"ABC", u"abd", -1, -1},
      {u"b", u"A", 1, 1},       {u"ab", u"abc", -1, -1}, {u"\u00e9", u"\u00c9", -1, 0},
      {u"\u0434", u"\u0414", -1, 0},
  };
  // The size of a comparison result carries no meaning, so it is reduced to its sign before it is
  // compared.
  auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(lstrcmpW(c.a, c.b)), c.cmp) << U8(c.a) << " " << U8(c.b);
    EXPECT_EQ(sign(lstrcmpiW(c.a, c.b)), c.cmpi) << U8(c.a) << " " << U8(c.b);
    EXPECT_EQ(sign(WStrICmp(c.a, c.b)), c.cmpi);
  }
  EXPECT_LT(WStrCmp(u"B", u"a"), 0);  // ordinal: 'B' < 'a'
  EXPECT_EQ(WStrNCmp(u"abcX", u"abcY", 3), 0);
  EXPECT_EQ(WStrNICmp(u"ABCX", u"abcY", 3), 0);
}

TEST(WString, CaseMapping) {
  WCHAR s[] = u"Stra\u00dfe caf\u00e9 \u0101\u017e \u03b1\u0436 \uff41";
  CharUpperW(s);
  EXPECT_EQ(std::u16string(s), u"STRA\u00dfE CAF\u00c9 \u0100\u017d \u0391\u0416 \uff21");
  CharLowerW(s);
  EXPECT_EQ(std::u16string(s), u"stra\u00dfe caf\u00e9 \u0101\u017e \u03b1\u0436 \uff41");
  // A character in the low word is mapped and returned, not dereferenced.
  EXPECT_EQ(reinterpret_cast<UINT_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(u'q')))),
            static_cast<UINT_PTR>(u'Q'));
}

TEST(WString, Atoi) {
  // Reading stops at the first character that is no digit, text without digits gives 0, and values
  // beyond 32 bits stop at the nearest limit instead of wrapping.
  struct Case {
    const char16_t* s;
    LONG want;
  } cases[] = {{u"42", 42},      {u"  -17x", -17},         {u"+5", 5},  {u"abc", 0}, {u"", 0},
               {u"99999999999", INT32_MAX}, {u"-99999999999", INT32_MIN}, {u"2147483647", 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(WToL(c.s), c.want) << U8(c.s);
  EXPECT_EQ(WToI(u"12"), 12);
  EXPECT_EQ(WToL(nullptr), 0);
}

TEST(WString, FormatConversions) {
  WCHAR buf[64];
  struct Row {
    int ret;
    std::u16string want;
  };
  // The text is copied out of buf because the next call overwrites it.
  auto f = [&](auto... args) {
    int r = WFormat(buf, 64, args...);
    return Row{r, std::u16string(buf)};
  };
  auto check = [](Row r, const std::u16string& want) {
    EXPECT_EQ(r.want, want);
    EXPECT_EQ(r.ret, static_cast<int>(want.size()));
  };
  check(f(u"%d|%ld|%u|%lu", -5, LONG{123456789}, 4000000000u, DWORD{7}), u"-5|123456789|4000000000|7");
  check(f(u"%04d%02d%02d", 2024, 3, 9), u"20240309");
  check(f(u"%ld.%01d", LONG{210}, 5), u"210.5");
  check(f(u"%ld.%02d", LONG{-8}, 5), u"-8.05");
  check(f(u"%lld|%I64u", LONGLONG{-5000000000}, ULONGLONG{5000000000}), u"-5000000000|5000000000");
  // 70000 - 65536 = 4464.
  check(f(u"%hd", 70000), u"4464");  // 'h' keeps 16 bits
  // The width of 5 includes the sign, and the zeros go between the sign and the digits.
  check(f(u"%05d", -42), u"-0042");
  check(f(u"[%4d][%-4d]", 7, 7), u"[   7][7   ]");
  check(f(u"%x %X %08x", 255u, 255u, 0xBEEFu), u"ff FF 0000beef");
  check(f(u"%s=%S", u"w\u00e9", "a\xe9"), u"w\u00e9=a\u00e9");
  check(f(u"%c%c 100%%", u'o', u'k'), u"ok 100%");
  check(f(u"%.2s|%5s", u"abcdef", u"ab"), u"ab|   ab");
  check(f(u"%s", static_cast<const WCHAR*>(nullptr)), u"(null)");
  check(f(u"%d is not string-ID", 12041), u"12041 is not string-ID");
}

TEST(WString, FormatCutsAndTerminates) {
  WCHAR buf[6];
  // The calls below are told of 5 cells, so this sixth one shows any write past the end.
  buf[5] = u'#';
  // Six digits and the zero need 7 cells: four digits are kept, the text is still terminated, and
  // -1 reports the cut.
  EXPECT_EQ(WFormat(buf, 5, u"%d", 123456), -1);
  EXPECT_EQ(std::u16string(buf), u"1234");
  EXPECT_EQ(buf[5], u'#');
  EXPECT_EQ(WFormat(buf, 5, u"%s", u"abcd"), 4);
  EXPECT_EQ(WFormat(buf, 0, u"x"), -1);
  EXPECT_EQ(WFormat(nullptr, 5, u"x"), -1);
  EXPECT_TRUE(WStrCopy(buf, 6, u"abc"));
  // A cut copy still ends in a zero: 3 cells hold two characters, and the result is false.
  EXPECT_FALSE(WStrCopy(buf, 3, u"abc"));
  EXPECT_EQ(std::u16string(buf), u"ab");
  EXPECT_EQ(WStrChr(u"abc", u'c') - u"abc", 2);
  EXPECT_EQ(WStrChr(u"abc", u'z'), nullptr);
  const char16_t* hay = u"hello world";
  EXPECT_EQ(WStrStr(hay, u"world"), hay + 6);
  EXPECT_EQ(WStrStr(hay, u"xyz"), nullptr);
}

}  // namespace
