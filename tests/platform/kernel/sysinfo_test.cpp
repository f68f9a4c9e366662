// System information of the stand-in OS: version answers and tests from the
// configuration, directories, environment and locale.
#include <gtest/gtest.h>

#include <string>

#include "plat/plat.h"
#include "support/test_root.h"
#include "win/kernel.h"
#include "win/nls.h"
#include "win/sysinfo.h"

namespace {

// Asks the platform for its version, directories, environment and locale and compares the answers,
// returned lengths and last errors with fixed values. Settings are changed in two ways: by writing
// platform.ini and calling PlatReloadConfig, or by PlatSetConfigValue, whose effect the next query
// must show. Tests that expect version 6.1 or LCID 0x0409 need the default configuration when they
// start.
TEST(SysInfo, VersionDefaultsToWindows7) {
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExW(&v));
  EXPECT_EQ(v.dwMajorVersion, 6u);
  EXPECT_EQ(v.dwMinorVersion, 1u);
  EXPECT_EQ(v.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  OSVERSIONINFOEXW ex{};
  // The size field tells the call which structure it was given; the longer one begins with the
  // same fields, hence the cast.
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
  EXPECT_FALSE(ex.wSuiteMask & VER_SUITE_TERMINAL);
  EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
  // 100 is the size of neither structure, so the call has to refuse it instead of filling in a
  // part.
  v.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExW(&v));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_FALSE(GetVersionExW(nullptr));
}

TEST(SysInfo, ConfigurationFileSetsVersionAndTerminalServer) {
  // The text mixes a comment line, keys with and without blanks around the equals sign, and a
  // hexadecimal number, so the parser must take all of these forms.
  ASSERT_TRUE(zematest::WriteText(zematest::Root() + "/config/platform.ini",
                                  "; machine of the test\n[os]\nmajor = 5\nminor=1\nbuild=2600\n"
                                  "csd=Service Pack 3\nterminal_server=yes\n[locale]\nlcid=0x0411\n"));
  PlatReloadConfig();
  OSVERSIONINFOEXW ex{};
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
  EXPECT_EQ(ex.dwMajorVersion, 5u);
  EXPECT_EQ(ex.dwBuildNumber, 2600u);
  EXPECT_EQ(std::u16string(ex.szCSDVersion), u"Service Pack 3");
  // The file gives no service pack number; the 3 has to come from the csd text.
  EXPECT_EQ(ex.wServicePackMajor, 3);
  EXPECT_TRUE(ex.wSuiteMask & VER_SUITE_TERMINAL);
  EXPECT_EQ(GetUserDefaultLCID(), 0x0411u);
  WCHAR buf[8];
  // Two digits and the closing zero make 3.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buf, 8), 3);
  EXPECT_EQ(std::u16string(buf), u"81");  // derived from the LCID
}

// The terminal-server question asked the way the engine asks it.
BOOL IsTerminalServer() {
  OSVERSIONINFOEXW want{};
  want.dwOSVersionInfoSize = sizeof want;
  want.wSuiteMask = VER_SUITE_TERMINAL;
  // For the suite mask, VER_AND asks that the suite bits named in the structure are all present;
  // here that is the one terminal bit.
  ULONGLONG mask = VerSetConditionMask(0, VER_SUITENAME, VER_AND);
  return VerifyVersionInfoW(&want, VER_SUITENAME, mask);
}

TEST(SysInfo, VerifyVersionInfo) {
  EXPECT_FALSE(IsTerminalServer());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OLD_WIN_VERSION));
  ASSERT_TRUE(PlatSetConfigValue("os", "terminal_server", "yes"));
  EXPECT_TRUE(IsTerminalServer());

  // The machine's version stands on the left of the condition: 6 is less than 7, so the VER_LESS
  // row holds. Fields not named in types are ignored, so 6.0 equals 6.1 when just the major part
  // is asked. The last row fails because 6.1 without a service pack is below 6.1 with the first.
  struct Case {
    DWORD major, minor;
    WORD sp;
    DWORD types;
    BYTE cond;
    bool want;
  } cases[] = {
      {5, 0, 0, VER_MAJORVERSION | VER_MINORVERSION, VER_GREATER_EQUAL, true},   // 6.1 >= 5.0
      {6, 1, 0, VER_MAJORVERSION | VER_MINORVERSION, VER_GREATER_EQUAL, true},
      {6, 2, 0, VER_MAJORVERSION | VER_MINORVERSION, VER_GREATER_EQUAL, false},
      {5, 9, 0, VER_MAJORVERSION | VER_MINORVERSION, VER_GREATER_EQUAL, true},   // one number, not per part
      {6, 1, 0, VER_MAJORVERSION | VER_MINORVERSION, VER_EQUAL, true},
      {6, 0, 0, VER_MAJORVERSION, VER_EQUAL, true},
      {7, 0, 0, VER_MAJORVERSION, VER_LESS, true},
      {6, 1, 1, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL, false},
  };
  for (const Case& c : cases) {
    OSVERSIONINFOEXW want{};
    want.dwOSVersionInfoSize = sizeof want;
    want.dwMajorVersion = c.major;
    want.dwMinorVersion = c.minor;
    want.wServicePackMajor = c.sp;
    ULONGLONG mask = VerSetConditionMask(0, c.types, c.cond);
    EXPECT_EQ(VerifyVersionInfoW(&want, c.types, mask) != FALSE, c.want) << c.major << "." << c.minor << " sp" << c.sp;
  }
  OSVERSIONINFOEXW want{};
  EXPECT_FALSE(VerifyVersionInfoW(&want, 0, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_ARGUMENTS));
  // The mask holds three bits for each type, placed by the number of the type's bit:
  // VER_MAJORVERSION is bit 1, so shift 3, and VER_SUITENAME is bit 6, so shift 18. VER_AND is 6.
  EXPECT_EQ(VerSetConditionMask(0, VER_MAJORVERSION | VER_SUITENAME, VER_AND), (6ull << 3) | (6ull << 18));
}

TEST(SysInfo, Directories) {
  WCHAR buf[64];
  EXPECT_EQ(GetSystemDirectoryW(buf, 64), 19u);
  EXPECT_EQ(std::u16string(buf), u"C:\\WINDOWS\\system32");
  EXPECT_EQ(GetWindowsDirectoryW(buf, 64), 10u);
  EXPECT_EQ(std::u16string(buf), u"C:\\WINDOWS");
  EXPECT_EQ(GetSystemWindowsDirectoryW(buf, 64), 10u);
  EXPECT_EQ(GetWindowsDirectoryW(buf, 10), 11u);  // too small: the size needed
  // On success the length leaves out the closing zero, 19 here; a size query includes it, hence
  // 20.
  EXPECT_EQ(GetSystemDirectoryW(nullptr, 0), 20u);
}

TEST(SysInfo, EnvironmentIsPerProcessAndIgnoresCase) {
  WCHAR buf[64];
  DWORD n = GetEnvironmentVariableW(u"path", buf, 64);
  EXPECT_EQ(std::u16string(buf, n), u"C:\\WINDOWS\\system32;C:\\WINDOWS");
  // The full value has 30 characters, so a buffer of 5 gets the size needed, 31, as the answer.
  EXPECT_EQ(GetEnvironmentVariableW(u"PATH", buf, 5), n + 1);
  EXPECT_EQ(GetEnvironmentVariableW(u"ZEMA_NONE", buf, 64), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
  ASSERT_TRUE(SetEnvironmentVariableW(u"Zema_Var", u"1"));
  EXPECT_EQ(GetEnvironmentVariableW(u"ZEMA_VAR", buf, 64), 1u);
  // A null value deletes the variable, again found under another spelling of its case.
  ASSERT_TRUE(SetEnvironmentVariableW(u"zema_var", nullptr));
  EXPECT_EQ(GetEnvironmentVariableW(u"ZEMA_VAR", buf, 64), 0u);
  EXPECT_FALSE(SetEnvironmentVariableW(u"a=b", u"1"));
  EXPECT_FALSE(SetEnvironmentVariableW(u"", u"1"));
}

TEST(SysInfo, LocaleInformation) {
  EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
  EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
  WCHAR buf[8];
  struct Case {
    LCID lcid;
    DWORD type;
    std::u16string want;
  } cases[] = {
      {LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, u"1"},
      {0x0407, LOCALE_ICOUNTRY, u"49"},
      {0x0407, LOCALE_SDECIMAL, u","},
      {LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, u"."},
      {0x0411, LOCALE_ILANGUAGE, u"0411"},
      {0x0411, LOCALE_IDEFAULTANSICODEPAGE, u"932"},
  };
  for (const Case& c : cases) {
    int n = GetLocaleInfoW(c.lcid, c.type, buf, 8);
    EXPECT_EQ(n, static_cast<int>(c.want.size() + 1)) << c.lcid << " " << c.type;
    EXPECT_EQ(std::u16string(buf), c.want);
  }
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, nullptr, 0), 2);
  ASSERT_TRUE(PlatSetConfigValue("locale", "country", "44"));
  DWORD number = 0;
  // With LOCALE_RETURN_NUMBER the buffer receives a DWORD instead of text. Its size is still
  // counted in WCHARs, so 4 bytes are passed, and returned, as 2. The 44 set above takes the place
  // of the country derived from the LCID.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER,
                           reinterpret_cast<LPWSTR>(&number), 2), 2);
  EXPECT_EQ(number, 44u);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x9999, buf, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

}  // namespace
