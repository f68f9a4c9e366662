// Code-page conversions of the stand-in OS: 1252, 932 (Shift-JIS as Windows
// extends it) and UTF-8 to and from UTF-16, with the Windows rules for sizes
// and short buffers, plus lead bytes and character-set translation.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "internal/plat_internal.h"
#include "win/kernel.h"
#include "win/nls.h"

namespace plat {
namespace {

// 0x80-0x9F of code page 1252; the rest of the page is Latin-1. The five
// holes (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the same C1 control code, as
// Windows does, so every byte survives a round trip.
constexpr char16_t k1252High[32] = {
    /* 0x80 */ 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    /* 0x88 */ 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    /* 0x90 */ 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    /* 0x98 */ 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The default characters of code page 932: U+30FB (katakana middle dot) for
// undecodable bytes, '?' for characters the page lacks.
constexpr char16_t k932WideDefault = 0x30FB;

// Code page 932 as two 64K tables, filled once from glibc's "CP932"
// converter: decoding is then a lookup (no iconv state, no partial
// sequences to handle) and short buffers are cut on whole characters.
struct Cp932 {
  bool ok = false;
  bool lead[256] = {};
  std::vector<char16_t> to_wide;    // index b (single) or lead << 8 | trail; 0 = none
  std::vector<uint16_t> from_wide;  // index UTF-16 unit; 0 = none (except U+0000)
};

bool IconvOne(iconv_t cd, const char* in, size_t n, char16_t& out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buf[8];
  char* ip = const_cast<char*>(in);
  char* op = buf;
  size_t il = n, ol = sizeof buf;
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0 || sizeof buf - ol != 2)
    return false;
  memcpy(&out, buf, 2);  // UTF-16LE on a little-endian machine
  return true;
}

const Cp932& Table932() {
  static Cp932 t;
  static std::once_flag once;
  std::call_once(once, [] {
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    t.to_wide.assign(65536, 0);
    t.from_wide.assign(65536, 0);
    for (int b = 0; b < 256; ++b) {
      char in = static_cast<char>(b);
      char16_t w;
      if (IconvOne(cd, &in, 1, w)) t.to_wide[b] = w;
      else t.lead[b] = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    }
    // Single bytes Windows defines that the glibc table leaves out.
    t.to_wide[0x80] = 0x0080;
    t.to_wide[0xA0] = 0xF8F0;
    t.to_wide[0xFD] = 0xF8F1;
    t.to_wide[0xFE] = 0xF8F2;
    t.to_wide[0xFF] = 0xF8F3;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!t.lead[lead]) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        char16_t w;
        if (IconvOne(cd, in, 2, w)) t.to_wide[lead << 8 | trail] = w;
      }
    }
    iconv_close(cd);
    // Reverse table. Some characters have two codes (NEC and IBM rows);
    // the lower code wins, except that the NEC-selected IBM rows 0xED/0xEE
    // give way to the IBM rows 0xFA-0xFC, which is the code Windows writes.
    for (int code = 0xFFFF; code >= 1; --code) {
      char16_t w = t.to_wide[code];
      if (!w) continue;
      if (code > 0xFF && !t.lead[code >> 8]) continue;
      uint16_t& slot = t.from_wide[w];
      int cur_lead = slot >> 8;
      int lead = code >> 8;
      if (slot && (lead == 0xED || lead == 0xEE) && cur_lead >= 0xFA) continue;
      slot = static_cast<uint16_t>(code);
    }
    t.ok = true;
  });
  return t;
}

UINT ResolveCp(UINT cp) {
  if (cp == CP_ACP || cp == CP_OEMCP || cp == CP_THREAD_ACP) return ConfigAcp();
  return cp;
}

bool KnownCp(UINT cp) { return cp == 1252 || cp == CP_UTF8 || (cp == 932 && Table932().ok); }

// Decodes n bytes. bad is set when a byte sequence had no character.
std::u16string Decode(UINT cp, const unsigned char* s, size_t n, bool& bad) {
  std::u16string out;
  out.reserve(n);
  bad = false;
  if (cp == 1252) {
    for (size_t i = 0; i < n; ++i)
      out += (s[i] >= 0x80 && s[i] < 0xA0) ? k1252High[s[i] - 0x80] : static_cast<char16_t>(s[i]);
  } else if (cp == 932) {
    const Cp932& t = Table932();
    for (size_t i = 0; i < n; ++i) {
      unsigned char b = s[i];
      if (t.lead[b]) {
        // A lead byte with no trail (cut at the end) or a bad trail gives the
        // default character; the trail byte is then read on its own.
        char16_t w = i + 1 < n ? t.to_wide[b << 8 | s[i + 1]] : 0;
        if (w) {
          out += w;
          ++i;
        } else {
          out += k932WideDefault;
          bad = true;
        }
      } else if (t.to_wide[b] || b == 0) {
        out += t.to_wide[b];
      } else {
        out += k932WideDefault;
        bad = true;
      }
    }
  } else {  // UTF-8: invalid, overlong or surrogate sequences give U+FFFD
    size_t i = 0;
    while (i < n) {
      unsigned char b = s[i];
      uint32_t c = 0, min = 0;
      size_t len = 0;
      if (b < 0x80) { c = b; len = 1; }
      else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; len = 2; min = 0x80; }
      else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; len = 3; min = 0x800; }
      else if ((b & 0xF8) == 0xF0) { c = b & 0x07; len = 4; min = 0x10000; }
      bool ok = len > 0 && i + len <= n;
      for (size_t k = 1; ok && k < len; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) ok = false;
        else c = (c << 6) | (s[i + k] & 0x3F);
      }
      if (ok && (c < min || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))) ok = false;
      if (!ok) {
        out += u'\uFFFD';
        bad = true;
        ++i;
        while (i < n && (s[i] & 0xC0) == 0x80) ++i;  // skip the rest of the bad sequence
        continue;
      }
      i += len;
      if (c >= 0x10000) {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
      } else {
        out += static_cast<char16_t>(c);
      }
    }
  }
  return out;
}

// Encodes n UTF-16 units; every character's bytes are one entry of `ends`
// (end offset), so a short buffer is cut on a character boundary.
std::string Encode(UINT cp, const char16_t* s, size_t n, char def, bool& used_default,
                   bool& bad, std::vector<size_t>* ends) {
  std::string out;
  out.reserve(n);
  used_default = bad = false;
  for (size_t i = 0; i < n; ++i) {
    char16_t w = s[i];
    if (w < 0x80 && cp != 932) {  // ASCII is itself in 1252 and UTF-8
      out += static_cast<char>(w);
    } else if (cp == 1252) {
      if (w < 0x80 || (w >= 0xA0 && w <= 0xFF)) {
        out += static_cast<char>(w);
      } else {
        int found = -1;
        for (int k = 0; k < 32; ++k)
          if (k1252High[k] == w) found = 0x80 + k;
        if (found < 0) {
          out += def;
          used_default = true;
          if (w >= 0xD800 && w < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) ++i;
        } else {
          out += static_cast<char>(found);
        }
      }
    } else if (cp == 932) {
      uint16_t code = Table932().from_wide[w];
      if (code == 0 && w != 0) {
        out += def;
        used_default = true;
        if (w >= 0xD800 && w < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) ++i;
      } else if (code > 0xFF) {
        out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
      } else {
        out += static_cast<char>(code);
      }
    } else {  // UTF-8; a lone surrogate is written as U+FFFD
      uint32_t c = w;
      if (w >= 0xD800 && w < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
        c = 0x10000 + ((w - 0xD800) << 10) + (s[i + 1] - 0xDC00);
        ++i;
      } else if (w >= 0xD800 && w < 0xE000) {
        c = 0xFFFD;
        bad = true;
      }
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    if (ends) ends->push_back(out.size());
  }
  return out;
}

}  // namespace

std::u16string AnsiToWide(std::string_view s, UINT cp) {
  cp = ResolveCp(cp);
  if (!KnownCp(cp)) cp = 1252;
  bool bad;
  return Decode(cp, reinterpret_cast<const unsigned char*>(s.data()), s.size(), bad);
}

std::string WideToAnsi(std::u16string_view s, UINT cp) {
  cp = ResolveCp(cp);
  if (!KnownCp(cp)) cp = 1252;
  bool used, bad;
  return Encode(cp, s.data(), s.size(), '?', used, bad, nullptr);
}

}  // namespace plat

WINBASEAPI int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbMultiByte,
                                   LPWSTR dst, int cchWideChar) {
  UINT cp = plat::ResolveCp(codePage);
  if (!src || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (cchWideChar > 0 && !dst)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!plat::KnownCp(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if ((cp == CP_UTF8 && (flags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS))) ||
      (flags & ~static_cast<DWORD>(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS))) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  size_t n = cbMultiByte < 0 ? strlen(src) + 1 : static_cast<size_t>(cbMultiByte);
  bool bad;
  std::u16string w = plat::Decode(cp, reinterpret_cast<const unsigned char*>(src), n, bad);
  if (bad && (flags & MB_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (w.size() > 0x7fffffff) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (cchWideChar == 0) return static_cast<int>(w.size());
  if (w.size() > static_cast<size_t>(cchWideChar)) {
    memcpy(dst, w.data(), static_cast<size_t>(cchWideChar) * sizeof(WCHAR));
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(dst, w.data(), w.size() * sizeof(WCHAR));
  return static_cast<int>(w.size());
}

WINBASEAPI int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cchWideChar,
                                   LPSTR dst, int cbMultiByte, LPCSTR defaultChar,
                                   LPBOOL usedDefaultChar) {
  UINT cp = plat::ResolveCp(codePage);
  if (!src || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && !dst) || !plat::KnownCp(cp) ||
      (cp == CP_UTF8 && (defaultChar || usedDefaultChar))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (cp == CP_UTF8 && (flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS))) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  size_t n = cchWideChar < 0 ? plat::WLen(src) + 1 : static_cast<size_t>(cchWideChar);
  // Plain ASCII is itself in 1252 and UTF-8, a byte a character: it is
  // narrowed straight into the buffer, and cut, when short, after as many
  // characters as there are bytes.
  if (cp != 932 && n <= 0x7fffffff && std::all_of(src, src + n, [](WCHAR c) { return c < 0x80; })) {
    if (usedDefaultChar) *usedDefaultChar = FALSE;
    if (cbMultiByte == 0) return static_cast<int>(n);
    const size_t fit = std::min(n, static_cast<size_t>(cbMultiByte));
    for (size_t i = 0; i < fit; ++i) dst[i] = static_cast<char>(src[i]);
    if (fit < n) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    return static_cast<int>(n);
  }
  bool used = false, bad = false;
  const char def = defaultChar ? defaultChar[0] : '?';
  std::string a = plat::Encode(cp, src, n, def, used, bad, nullptr);
  if (bad && cp == CP_UTF8 && (flags & WC_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (usedDefaultChar) *usedDefaultChar = used ? TRUE : FALSE;
  if (a.size() > 0x7fffffff) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (cbMultiByte == 0) return static_cast<int>(a.size());
  if (a.size() > static_cast<size_t>(cbMultiByte)) {
    // Whole characters only: half a double-byte character would read as a
    // different character (or swallow the next byte) later.
    std::vector<size_t> ends;
    plat::Encode(cp, src, n, def, used, bad, &ends);
    size_t fit = 0;
    for (size_t e : ends)
      if (e <= static_cast<size_t>(cbMultiByte)) fit = e;
    memcpy(dst, a.data(), fit);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(dst, a.data(), a.size());
  return static_cast<int>(a.size());
}

WINBASEAPI UINT GetACP() { return plat::ConfigAcp(); }
WINBASEAPI UINT GetOEMCP() { return plat::ConfigAcp(); }

WINBASEAPI BOOL IsDBCSLeadByteEx(UINT codePage, BYTE b) {
  UINT cp = plat::ResolveCp(codePage);
  if (cp == 932) {
    const plat::Cp932& t = plat::Table932();
    return t.ok && t.lead[b] ? TRUE : FALSE;
  }
  if (cp != 1252 && cp != CP_UTF8) SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

WINBASEAPI BOOL IsDBCSLeadByte(BYTE b) { return IsDBCSLeadByteEx(CP_ACP, b); }

namespace {
// Code page <-> character set <-> code-page bit of FONTSIGNATURE.fsCsb[0].
struct CharsetRow {
  UINT cp;
  UINT charset;
  int csb_bit;
};
constexpr CharsetRow kCharsets[] = {
    {1252, ANSI_CHARSET, 0},        {1250, EASTEUROPE_CHARSET, 1}, {1251, RUSSIAN_CHARSET, 2},
    {1253, GREEK_CHARSET, 3},       {1254, TURKISH_CHARSET, 4},    {1255, HEBREW_CHARSET, 5},
    {1256, ARABIC_CHARSET, 6},      {1257, BALTIC_CHARSET, 7},     {1258, VIETNAMESE_CHARSET, 8},
    {874, THAI_CHARSET, 16},        {932, SHIFTJIS_CHARSET, 17},   {936, GB2312_CHARSET, 18},
    {949, HANGEUL_CHARSET, 19},     {950, CHINESEBIG5_CHARSET, 20}, {1361, JOHAB_CHARSET, 21},
    {42, SYMBOL_CHARSET, 31},
};
}  // namespace

WINBASEAPI BOOL TranslateCharsetInfo(DWORD* src, LPCHARSETINFO cs, DWORD flags) {
  if (!cs) return FALSE;
  const CharsetRow* row = nullptr;
  auto value = static_cast<UINT>(reinterpret_cast<UINT_PTR>(src));
  for (const CharsetRow& r : kCharsets) {
    if ((flags == TCI_SRCCODEPAGE && r.cp == value) || (flags == TCI_SRCCHARSET && r.charset == value))
      row = &r;
  }
  if (flags == TCI_SRCFONTSIG && src) {
    DWORD bits;
    memcpy(&bits, src, sizeof bits);
    for (const CharsetRow& r : kCharsets) {
      if (bits & (1u << r.csb_bit)) {
        row = &r;
        break;
      }
    }
  }
  if (!row) return FALSE;
  memset(cs, 0, sizeof *cs);
  cs->ciCharset = row->charset;
  cs->ciACP = row->cp;
  cs->fs.fsCsb[0] = 1u << row->csb_bit;
  return TRUE;
}
