// System information of the stand-in OS: version answers and version tests
// from the configuration, the Windows and system directories, the locale
// and the per-process environment.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "internal/plat_internal.h"
#include "win/kernel.h"
#include "win/nls.h"
#include "win/sysinfo.h"
#include "win/wcrt.h"

namespace plat {

// Version and locale answers are worked out anew on each call from a copy of plat::Config(), while
// the directory names are fixed strings. The environment is different: its table is filled on
// first use, taking the user name from the configuration, and from then on lives in g_env, which
// is read and changed under g_env_mu. A version test starts with VerSetConditionMask, which packs
// the operators three bits per type, and VerifyVersionInfoW unpacks them with ConditionOf and
// applies them. Failures are reported through SetLastError next to a zero or FALSE result.
int CountryOfLcid(LCID lcid) {
  static const struct { WORD lang; int country; } kCountries[] = {
      {0x0409, 1},  {0x0809, 44}, {0x0c09, 61}, {0x1009, 2},  {0x0411, 81},
      {0x0407, 49}, {0x040c, 33}, {0x0410, 39}, {0x0c0a, 34}, {0x040a, 34},
      {0x0413, 31}, {0x0416, 55}, {0x0816, 351}, {0x0419, 7}, {0x0412, 82},
      {0x0804, 86}, {0x0404, 886}, {0x041d, 46}, {0x0406, 45}, {0x0414, 47},
      {0x040b, 358}, {0x0415, 48}, {0x0405, 420}, {0x040e, 36}, {0x041f, 90},
      {0x0408, 30}, {0x0c04, 852},
  };
  // Only the low 16 bits, the language id, are matched, so sort bits above them do not matter:
  // 0x00010407 finds 0x0407 and gives 49.
  for (const auto& c : kCountries)
    if (c.lang == (lcid & 0xffff)) return c.country;
  // A language missing from the table gets the same answer as 0x0409, so the result is never zero.
  return 1;
}

namespace {

constexpr char16_t kWindowsDir[] = u"C:\\WINDOWS";
constexpr char16_t kSystemDir[] = u"C:\\WINDOWS\\system32";

// Copies a directory name with the Windows size rule.
UINT CopyDir(std::u16string_view dir, LPWSTR out, UINT size) {
  // Without a buffer or enough room nothing is written and the result is the size needed with the
  // terminator. For the 10 characters of kWindowsDir, a size of 10 returns 11, and a size of 11
  // copies the name and returns 10.
  if (!out || size <= dir.size()) return static_cast<UINT>(dir.size() + 1);
  memcpy(out, dir.data(), dir.size() * sizeof(WCHAR));
  out[dir.size()] = 0;
  return static_cast<UINT>(dir.size());
}

// Reads the number behind the exact, case-sensitive prefix. "Service Pack 3" gives 3; an empty
// string, or the prefix with nothing behind it, gives 0. Digits are read up to the first other
// character, so a suffix after the number is ignored.
WORD ServicePackOf(const std::u16string& csd) {
  constexpr std::u16string_view kPrefix = u"Service Pack ";
  if (csd.size() <= kPrefix.size() || csd.compare(0, kPrefix.size(), kPrefix) != 0) return 0;
  WORD n = 0;
  for (size_t i = kPrefix.size(); i < csd.size() && csd[i] >= u'0' && csd[i] <= u'9'; ++i)
    n = static_cast<WORD>(n * 10 + (csd[i] - u'0'));
  return n;
}

// The same setting drives SuiteOf and ProductOf, so suite and product type stay consistent.
// Exactly one suite flag is returned.
WORD SuiteOf(const PlatConfig& c) { return c.terminal_server ? VER_SUITE_TERMINAL : VER_SUITE_SINGLEUSERTS; }
BYTE ProductOf(const PlatConfig& c) { return c.terminal_server ? VER_NT_SERVER : VER_NT_WORKSTATION; }

// A condition of 0, meaning none was stored for the type, and the suite conditions VER_AND and
// VER_OR all reach the default and fail the test.
bool Compare(uint64_t have, uint64_t want, BYTE cond) {
  switch (cond) {
    case VER_EQUAL: return have == want;
    case VER_GREATER: return have > want;
    case VER_GREATER_EQUAL: return have >= want;
    case VER_LESS: return have < want;
    case VER_LESS_EQUAL: return have <= want;
    default: return false;
  }
}

// The slot is the position of the lowest set bit of the type, times three. VER_BUILDNUMBER is 4,
// which is bit 2, so its condition sits in bits 6 to 8 of the mask. This must match the layout
// written by VerSetConditionMask.
BYTE ConditionOf(ULONGLONG mask, DWORD type) {
  int bit = 0;
  while (bit < 8 && !(type & (1u << bit))) ++bit;
  return static_cast<BYTE>((mask >> (bit * 3)) & 7);
}

// The process environment: names compared without case, order kept.
std::mutex g_env_mu;
// A separate flag is needed because an empty table is a valid state: a program may delete each
// variable, and the defaults must not come back then.
bool g_env_ready = false;
std::vector<std::pair<std::u16string, std::u16string>> g_env;

// The caller must hold g_env_mu; the function does not lock it itself, since the mutex is not
// recursive. The user name is read once, so a later change of the configuration does not reach
// USERNAME or USERPROFILE.
void EnvInitLocked() {
  if (g_env_ready) return;
  g_env_ready = true;
  std::u16string user = Config().user_name;
  g_env = {
      {u"ALLUSERSPROFILE", u"C:\\ProgramData"},
      {u"COMPUTERNAME", u"ZEMAHOST"},
      {u"PATH", u"C:\\WINDOWS\\system32;C:\\WINDOWS"},
      {u"ProgramFiles", u"C:\\Program Files"},
      {u"SystemDrive", u"C:"},
      {u"SystemRoot", kWindowsDir},
      {u"TEMP", u"C:\\WINDOWS\\temp"},
      {u"TMP", u"C:\\WINDOWS\\temp"},
      {u"USERNAME", user},
      {u"USERPROFILE", u"C:\\Users\\" + user},
      {u"windir", kWindowsDir},
  };
}

}  // namespace
}  // namespace plat

WINBASEAPI BOOL GetVersionExW(LPOSVERSIONINFOW info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The caller sets this field before the call, and it is the only sign of which of the two
  // structures was passed. Any other size is refused before a field is written.
  DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  plat::PlatConfig c = plat::Config();
  info->dwMajorVersion = c.os_major;
  info->dwMinorVersion = c.os_minor;
  info->dwBuildNumber = c.os_build;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  // The field holds 128 characters. Copying at most 127 over the zeroed array leaves a terminator
  // even when the configured text is longer.
  size_t n = c.os_csd.size() < 127 ? c.os_csd.size() : 127;
  memcpy(info->szCSDVersion, c.os_csd.data(), n * sizeof(WCHAR));
  // The longer structure starts with the same fields, so only its tail is left to fill. Doing this
  // for the short size would write past the caller's memory.
  if (size == sizeof(OSVERSIONINFOEXW)) {
    auto* ex = reinterpret_cast<OSVERSIONINFOEXW*>(info);
    ex->wServicePackMajor = plat::ServicePackOf(c.os_csd);
    ex->wServicePackMinor = 0;
    ex->wSuiteMask = plat::SuiteOf(c);
    ex->wProductType = plat::ProductOf(c);
    ex->wReserved = 0;
  }
  return TRUE;
}

WINBASEAPI ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition) {
  // A wider value would spill into the slot of the next type.
  condition &= 7;
  for (int bit = 0; bit < 8; ++bit) {
    if (!(typeMask & (1u << bit))) continue;
    // The old condition is cleared first, so naming a type again replaces its condition instead of
    // mixing the bits. Setting VER_GREATER_EQUAL (3) for minor (bit 0) and major (bit 1) on an
    // empty mask gives 3 + 24 = 0x1B.
    conditionMask &= ~(ULONGLONG{7} << (bit * 3));
    conditionMask |= static_cast<ULONGLONG>(condition) << (bit * 3);
  }
  return conditionMask;
}

// Each test named in typeMask must pass. A failed comparison is told apart from a bad call by the
// last error, ERROR_OLD_WIN_VERSION.
WINBASEAPI BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, ULONGLONG conditionMask) {
  if (!info || !typeMask || !conditionMask) {
    SetLastError(info ? ERROR_BAD_ARGUMENTS : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  plat::PlatConfig c = plat::Config();
  bool ok = true;
  // Major, minor, service-pack major and minor form one version number,
  // compared with the condition of the highest type named.
  static const DWORD kParts[] = {VER_MAJORVERSION, VER_MINORVERSION, VER_SERVICEPACKMAJOR, VER_SERVICEPACKMINOR};
  const uint64_t have_parts[] = {c.os_major, c.os_minor, plat::ServicePackOf(c.os_csd), 0};
  const uint64_t want_parts[] = {info->dwMajorVersion, info->dwMinorVersion, info->wServicePackMajor,
                                 info->wServicePackMinor};
  uint64_t have = 0, want = 0;
  BYTE cond = 0;
  // The parts run from most to least significant and are joined before comparing. Version 6.1
  // against a wanted 5.2 with VER_GREATER_EQUAL compares 0x60001 with 0x50002 and passes, where a
  // separate test of the minor numbers would fail. Parts not named are left out of both sides.
  for (int i = 0; i < 4; ++i) {
    if (!(typeMask & kParts[i])) continue;
    if (!cond) cond = plat::ConditionOf(conditionMask, kParts[i]);
    have = (have << 16) | (have_parts[i] & 0xFFFF);
    want = (want << 16) | (want_parts[i] & 0xFFFF);
    // A later part never overflows: at most four 16-bit parts.
  }
  if (cond) ok = ok && plat::Compare(have, want, cond);
  // The build number is tested on its own with its own condition, outside the joined version
  // number.
  if (typeMask & VER_BUILDNUMBER)
    ok = ok && plat::Compare(c.os_build, info->dwBuildNumber, plat::ConditionOf(conditionMask, VER_BUILDNUMBER));
  if (typeMask & VER_PLATFORMID)
    ok = ok && plat::Compare(VER_PLATFORM_WIN32_NT, info->dwPlatformId, plat::ConditionOf(conditionMask, VER_PLATFORMID));
  if (typeMask & VER_PRODUCT_TYPE)
    ok = ok && plat::Compare(plat::ProductOf(c), info->wProductType, plat::ConditionOf(conditionMask, VER_PRODUCT_TYPE));
  if (typeMask & VER_SUITENAME) {
    WORD suite = plat::SuiteOf(c);
    BYTE how = plat::ConditionOf(conditionMask, VER_SUITENAME);
    // Suites are bit sets, so Compare is not used. VER_AND needs all the wanted bits and VER_OR at
    // least one: when both suite flags are wanted, VER_AND fails and VER_OR passes, because
    // SuiteOf returns just one.
    if (how == VER_AND) ok = ok && (suite & info->wSuiteMask) == info->wSuiteMask;
    else if (how == VER_OR) ok = ok && (suite & info->wSuiteMask) != 0;
    else ok = false;
  }
  if (!ok) SetLastError(ERROR_OLD_WIN_VERSION);
  return ok ? TRUE : FALSE;
}

WINBASEAPI UINT GetSystemDirectoryW(LPWSTR out, UINT size) { return plat::CopyDir(plat::kSystemDir, out, size); }
WINBASEAPI UINT GetWindowsDirectoryW(LPWSTR out, UINT size) { return plat::CopyDir(plat::kWindowsDir, out, size); }
WINBASEAPI UINT GetSystemWindowsDirectoryW(LPWSTR out, UINT size) { return plat::CopyDir(plat::kWindowsDir, out, size); }

WINBASEAPI DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR out, DWORD size) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The value is copied out under the lock, so the caller's buffer is filled after the lock is
  // released and another thread may change the table meanwhile.
  std::u16string value;
  {
    std::lock_guard<std::mutex> lock(plat::g_env_mu);
    plat::EnvInitLocked();
    bool found = false;
    for (const auto& [n, v] : plat::g_env) {
      if (plat::WEqualNoCase(n, name)) {
        value = v;
        found = true;
        break;
      }
    }
    if (!found) {
      SetLastError(ERROR_ENVVAR_NOT_FOUND);
      return 0;
    }
  }
  // A short buffer is left untouched and the result counts the terminator; on success it does not.
  // A result not below the given size therefore means the buffer was too small.
  if (!out || size <= value.size()) return static_cast<DWORD>(value.size() + 1);
  memcpy(out, value.data(), value.size() * sizeof(WCHAR));
  out[value.size()] = 0;
  SetLastError(ERROR_SUCCESS);  // an empty value returns 0 too
  return static_cast<DWORD>(value.size());
}

WINBASEAPI BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
  if (!name || !name[0] || WStrChr(name, u'=')) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(plat::g_env_mu);
  plat::EnvInitLocked();
  for (auto it = plat::g_env.begin(); it != plat::g_env.end(); ++it) {
    if (plat::WEqualNoCase(it->first, name)) {
      // Overwriting keeps the variable's position and the spelling of its name; a null value
      // deletes it.
      if (value) it->second = value;
      else plat::g_env.erase(it);
      // Leaving at once matters after the erase, which invalidates the iterator.
      return TRUE;
    }
  }
  // Deleting a name that does not exist changes nothing and still succeeds.
  if (value) plat::g_env.emplace_back(name, value);
  return TRUE;
}

// ---- Locale ---------------------------------------------------------------------

WINBASEAPI LCID GetUserDefaultLCID() { return plat::Config().lcid; }
WINBASEAPI LCID GetSystemDefaultLCID() { return plat::Config().lcid; }
WINBASEAPI LCID GetThreadLocale() { return plat::Config().lcid; }
WINBASEAPI LANGID GetUserDefaultLangID() { return static_cast<LANGID>(plat::Config().lcid & 0xFFFF); }
WINBASEAPI LANGID GetSystemDefaultLangID() { return static_cast<LANGID>(plat::Config().lcid & 0xFFFF); }

WINBASEAPI int GetLocaleInfoW(LCID locale, DWORD type, LPWSTR data, int cchData) {
  if (cchData < 0 || (cchData > 0 && !data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  plat::PlatConfig c = plat::Config();
  // A locale whose language id equals the configured one also counts as the user's, so the
  // configured country and code page answer for it rather than the built-in tables.
  bool user = locale == 0 || locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT ||
              (locale & 0xFFFF) == (c.lcid & 0xFFFF);
  LCID lcid = user ? c.lcid : locale;
  bool as_number = type & LOCALE_RETURN_NUMBER;
  // The modifier bits are removed so that the switch sees the bare type; the number flag has to be
  // saved before this.
  type &= ~static_cast<DWORD>(LOCALE_RETURN_NUMBER | LOCALE_NOUSEROVERRIDE);
  WORD primary = PRIMARYLANGID(lcid);
  DWORD number = 0;
  std::u16string text;
  switch (type) {
    case LOCALE_ICOUNTRY:
      number = static_cast<DWORD>(user ? c.country : plat::CountryOfLcid(lcid));
      break;
    case LOCALE_ILANGUAGE:
      number = lcid & 0xFFFF;
      break;
    case LOCALE_IDEFAULTANSICODEPAGE:
      number = user ? c.acp : (primary == 0x11 ? 932 : 1252);
      break;
    case LOCALE_SDECIMAL: {
      // Languages that write a decimal comma.
      static const WORD kComma[] = {0x07, 0x0c, 0x10, 0x0a, 0x13, 0x16, 0x19, 0x1d,
                                    0x06, 0x14, 0x0b, 0x15, 0x05, 0x0e, 0x1f, 0x08};
      text = u".";
      // Comparing the primary language covers each regional variant: 0x0407 and 0x0807 both reduce
      // to 0x07 and get a comma.
      for (WORD w : kComma)
        if (w == primary) text = u",";
      break;
    }
    default:
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
  }
  // Empty text marks a numeric type. LOCALE_SDECIMAL has set its text by now, so the number flag
  // has no effect on it.
  if (text.empty()) {
    if (as_number) {
      // The number itself in the buffer, which counts WCHARs: two of them.
      if (cchData == 0) return 2;
      if (cchData < 2) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      memcpy(data, &number, sizeof number);
      return 2;
    }
    char16_t buf[16];
    int n = 0;
    if (type == LOCALE_ILANGUAGE) {
      // The language id is written as four hexadecimal digits with leading zeros, so 0x0409
      // becomes "0409".
      for (int shift = 12; shift >= 0; shift -= 4) buf[n++] = u"0123456789abcdef"[(number >> shift) & 0xF];
    } else {
      char16_t rev[16];
      int m = 0;
      // Digits come out lowest first and are turned round afterwards: 932 is stored as "239" and
      // then copied backwards. The loop runs at least once, so 0 gives "0".
      do rev[m++] = static_cast<char16_t>(u'0' + number % 10);
      while ((number /= 10) != 0);
      while (m) buf[n++] = rev[--m];
    }
    text.assign(buf, static_cast<size_t>(n));
  }
  // Unlike the directory functions, the count returned here includes the terminator on success
  // too: "1252" gives 5.
  int need = static_cast<int>(text.size()) + 1;
  if (cchData == 0) return need;
  if (cchData < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(data, text.c_str(), static_cast<size_t>(need) * sizeof(WCHAR));
  return need;
}
