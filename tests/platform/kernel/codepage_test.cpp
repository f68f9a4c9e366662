// Code-page conversions of the stand-in OS: 1252, 932 and UTF-8 both ways,
// the Windows size rules, short buffers (never half a double-byte
// character), lead bytes and character-set translation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plat/plat.h"
#include "plat_test_util.h"
#include "win/kernel.h"
#include "win/nls.h"

namespace {

using plattest::U8;

std::u16string ToWide(UINT cp, const std::string& s) {
  int n = MultiByteToWideChar(cp, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  EXPECT_EQ(MultiByteToWideChar(cp, 0, s.data(), static_cast<int>(s.size()), out.data(), n), n);
  return out;
}

std::string ToNarrow(UINT cp, const std::u16string& w, BOOL* used = nullptr) {
  int n = WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, used);
  std::string out(static_cast<size_t>(n), '\0');
  EXPECT_EQ(WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, used), n);
  return out;
}

TEST(CodePage, RoundTripsTable) {
  struct Case {
    UINT cp;
    std::string bytes;
    std::u16string wide;
  } cases[] = {
      {1252, "abc", u"abc"},
      {1252, "\x80\x9f\xe9\xff", u"\u20ac\u0178\u00e9\u00ff"},
      {1252, "\x81\x8d", u"\u0081\u008d"},  // the holes survive a round trip
      {932, "abc", u"abc"},
      {932, "\x82\xa0\x83\x5d", u"\u3042\u30be"},  // a trail byte that is ']' in ASCII
      {932, "\xb1", u"\uff71"},                    // half-width katakana, one byte
      {932, "\x5c", u"\\"},
      {932, "\x87\x40", u"\u2460"},                // NEC row 13: circled one
      {CP_UTF8, "\xc3\xa9\xe4\xb8\xad", u"\u00e9\u4e2d"},
      {CP_UTF8, "\xf0\x9f\x98\x80", u"\U0001F600"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToWide(c.cp, c.bytes), c.wide) << c.cp << " " << U8(c.wide);
    EXPECT_EQ(ToNarrow(c.cp, c.wide), c.bytes) << c.cp << " " << U8(c.wide);
  }
}

TEST(CodePage, TheAnsiCodePageComesFromTheConfiguration) {
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_EQ(ToWide(CP_ACP, "\xe9"), u"\u00e9");
  ASSERT_TRUE(PlatSetConfigValue("locale", "acp", "932"));
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_EQ(ToWide(CP_ACP, "\x82\xa0"), u"\u3042");
  EXPECT_TRUE(IsDBCSLeadByte(0x82));
  EXPECT_FALSE(IsDBCSLeadByte(0x41));
  EXPECT_FALSE(IsDBCSLeadByte(0xa1));  // half-width katakana stands alone
  ASSERT_TRUE(PlatSetConfigValue("locale", "acp", "850"));  // not offered: stays 1252
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0x82));
  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0xe0));
}

TEST(CodePage, SizesAndShortBuffersFollowWindows) {
  // -1 counts the terminating NUL.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4);
  WCHAR w[8];
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, w, 8), 4);
  EXPECT_EQ(w[3], 0);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abcdef", -1, w, 3), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 0, w, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(MultiByteToWideChar(1252, 0, nullptr, 3, w, 8), 0);
  EXPECT_EQ(MultiByteToWideChar(437, 0, "abc", 3, w, 8), 0);  // a code page we do not have
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // A double-byte character that does not fit is left out whole.
  char a[8] = "#######";
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"a\u3042", 2, a, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(a[0], 'a');
  EXPECT_EQ(a[1], '#');
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"a\u3042", -1, nullptr, 0, nullptr, nullptr), 4);
  // Single-byte text that does not fit fills the buffer, and no more.
  for (const UINT cp : {1252u, static_cast<UINT>(CP_UTF8)}) {
    char b[8] = "#######";
    EXPECT_EQ(WideCharToMultiByte(cp, 0, u"abcdef", -1, b, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(b), "abc####");
    EXPECT_EQ(WideCharToMultiByte(cp, 0, u"abcdef", -1, b, 7, nullptr, nullptr), 7);
    EXPECT_EQ(std::string(b), "abcdef");
  }
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, a, 8, "?", nullptr), 0);  // no default for UTF-8
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(CodePage, BadInputGetsDefaultCharacters) {
  // A lead byte cut off at the end of the input decodes to the default.
  EXPECT_EQ(ToWide(932, "a\x82"), u"a\u30fb");
  EXPECT_EQ(ToWide(932, "\x82\x20"), u"\u30fb ");  // bad trail: it is read on its own
  WCHAR w[4];
  EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "a\x82", 2, w, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  EXPECT_EQ(ToWide(CP_UTF8, "a\xff" "b\xc3"), u"a\ufffdb\ufffd");
  EXPECT_EQ(ToWide(CP_UTF8, "\xc0\xaf"), u"\ufffd");  // overlong '/'
  BOOL used = FALSE;
  EXPECT_EQ(ToNarrow(1252, u"a\u3042b", &used), "a?b");
  EXPECT_TRUE(used);
  used = FALSE;
  EXPECT_EQ(ToNarrow(932, u"\u00e9", &used), "?");
  EXPECT_TRUE(used);
  EXPECT_EQ(ToNarrow(CP_UTF8, std::u16string(1, u'\xd800')), "\xef\xbf\xbd");  // lone surrogate
}

TEST(CodePage, TranslateCharsetInfoByCodePage) {
  struct Case {
    UINT cp;
    UINT charset;
  } cases[] = {{1252, ANSI_CHARSET}, {932, SHIFTJIS_CHARSET}, {1250, EASTEUROPE_CHARSET},
               {1251, RUSSIAN_CHARSET}, {1253, GREEK_CHARSET}, {936, GB2312_CHARSET}};
  for (const Case& c : cases) {
    CHARSETINFO cs{};
    ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(c.cp)), &cs, TCI_SRCCODEPAGE)) << c.cp;
    EXPECT_EQ(cs.ciCharset, c.charset);
    EXPECT_EQ(cs.ciACP, c.cp);
    CHARSETINFO back{};
    ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(c.charset)), &back, TCI_SRCCHARSET));
    EXPECT_EQ(back.ciACP, c.cp);
    ASSERT_TRUE(TranslateCharsetInfo(cs.fs.fsCsb, &back, TCI_SRCFONTSIG));
    EXPECT_EQ(back.ciACP, c.cp);
  }
  CHARSETINFO cs{};
  EXPECT_FALSE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(12345)), &cs, TCI_SRCCODEPAGE));
  EXPECT_FALSE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(1252)), nullptr, TCI_SRCCODEPAGE));
}

}  // namespace
