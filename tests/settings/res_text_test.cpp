// Text conversions of the resource layer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "settings/res_text.h"

TEST(ResText, AnsiToWideCutsAndTerminates) {
  struct Case {
    const char* text;
    int n;
    std::u16string expect;
  } cases[] = {
      {"abc", 0, u"abc"},  // n < 1: the text's length + 1
      {"abc", 4, u"abc"},  // exact fit
      {"abcdef", 4, u"abc"},  // cut, index n - 1 is 0
      {"", 3, u""},
  };
  for (const Case& c : cases) {
    WCHAR buf[16];
    std::memset(buf, 0x55, sizeof buf);
    ResAnsiToWide(buf, c.text, c.n);
    EXPECT_EQ(std::u16string(buf), c.expect) << c.text << " " << c.n;
  }
}

TEST(ResText, WideToAnsiFillsTheFieldWithoutOverrun) {
  char buf[8];
  std::memset(buf, 'Z', sizeof buf);
  ResWideToAnsi(buf, u"abc", 6);
  EXPECT_EQ(std::memcmp(buf, "abc\0\0\0ZZ", 8), 0);
  // A text longer than the buffer is cut to n - 1 bytes and terminated at
  // n - 1; nothing past n changes.
  std::memset(buf, 'Z', sizeof buf);
  ResWideToAnsi(buf, u"abcdefgh", 5);
  EXPECT_EQ(std::memcmp(buf, "abcd\0ZZZ", 8), 0);
  // So is a text of exactly n characters, which filled the buffer whole.
  std::memset(buf, 'Z', sizeof buf);
  ResWideToAnsi(buf, u"abcde", 5);
  EXPECT_EQ(std::memcmp(buf, "abcd\0ZZZ", 8), 0);
  EXPECT_EQ(std::strlen(buf), 4u);
  // The fixed-field form fills all n bytes (readers bound themselves by the
  // field) and nothing past them.
  std::memset(buf, 'Z', sizeof buf);
  ResWideToAnsiField(buf, u"abcdefgh", 5);
  EXPECT_EQ(std::memcmp(buf, "abcdeZZZ", 8), 0);
  // Such a field is read no further than its size.
  WCHAR out[16];
  ResAnsiFieldToWide(out, 16, buf, 5);
  EXPECT_EQ(std::u16string(out), u"abcde");
  ResAnsiFieldToWide(out, 3, buf, 5);
  EXPECT_EQ(std::u16string(out), u"ab");
}

TEST(ResText, DecimalComma) {
  struct Case {
    std::u16string in;
    std::u16string out;
  } cases[] = {{u"210.0 mm", u"210,0 mm"}, {u"1.5 (2.5)", u"1.5 (2,5)"}, {u"", u""}, {u"1.2.3", u"1,2,3"}};
  for (const Case& c : cases) {
    std::u16string s = c.in;
    s.push_back(0);
    ResUseDecimalComma(s.data());
    EXPECT_EQ(std::u16string(s.c_str()), c.out);
  }
}
