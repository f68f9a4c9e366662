// UTF-16 string services of the stand-in OS: the simple case mapping shared
// by every case-insensitive lookup (paths, INI names, registry names), the
// lstr*/Char* functions and the C-library-like helpers of win/wcrt.h.
#include <cstring>
#include <string>

#include "internal/plat_internal.h"
#include "win/kernel.h"
#include "win/nls.h"
#include "win/wcrt.h"

namespace plat {

// Case is mapped one UTF-16 unit at a time by fixed ranges, with no locale and no joining of
// surrogate pairs, so a string keeps its length and can be changed in place. The case-insensitive
// comparisons here all fold through WUpper and so agree on what matches, while WLower serves the
// lower-casing calls and the tie-break of lstrcmpW. The pointer comparisons order a null string
// before any other. The formatter builds each converted field as text, pads it and sends it
// through a bounded writer that keeps room for the terminator.
WCHAR WUpper(WCHAR c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - 0x20) : c;
  // 0xF7 is the division sign, which has no case. 0xFF is handled apart because its capital,
  // 0x178, lies outside this block.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<WCHAR>(c - 0x20);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs: even code upper, odd lower, except the runs
    // 0x139-0x148 and 0x179-0x17E that start on an odd code.
    bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // These four have no partner next to them, and the parity rule would turn them into unrelated
    // letters; 0x17F would become 0x17E.
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    // In the odd runs 0x13A maps to 0x139; elsewhere 0x101 maps to 0x100.
    if (odd_upper) return (c % 2 == 0) ? static_cast<WCHAR>(c - 1) : c;
    return (c % 2 == 1) ? static_cast<WCHAR>(c - 1) : c;
  }
  // 0x3C2 is the final sigma. Subtracting 0x20 would give 0x3A2, which is not a letter, so it
  // stays as it is and does not match the ordinary sigma.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<WCHAR>(c - 0x20);
  if (c >= 0x430 && c <= 0x44F) return static_cast<WCHAR>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<WCHAR>(c - 0x50);
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<WCHAR>(c - 0x20);
  return c;
}

WCHAR WLower(WCHAR c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c + 0x20) : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<WCHAR>(c + 0x20);
  // This must come before the range test below, where the even code 0x178 would be mapped to
  // 0x179.
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x17F) {
    bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (odd_upper) return (c % 2 == 1) ? static_cast<WCHAR>(c + 1) : c;
    return (c % 2 == 0) ? static_cast<WCHAR>(c + 1) : c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<WCHAR>(c + 0x20);
  if (c >= 0x410 && c <= 0x42F) return static_cast<WCHAR>(c + 0x20);
  if (c >= 0x400 && c <= 0x40F) return static_cast<WCHAR>(c + 0x50);
  if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<WCHAR>(c + 0x20);
  return c;
}

// Lengths are compared first, which is enough because the mapping never changes a length. Equal
// units skip the mapping.
bool WEqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && WUpper(a[i]) != WUpper(b[i])) return false;
  return true;
}

}  // namespace plat

// ---- lstr* and Char* ------------------------------------------------------

WINBASEAPI int lstrlenW(LPCWSTR s) { return static_cast<int>(plat::WLen(s)); }

WINBASEAPI LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src) {
  if (!dst || !src) return nullptr;
  // The length is taken before anything moves, and memmove allows overlap. The destination needs
  // room for the text and its terminator; its size is not known here.
  memmove(dst, src, (plat::WLen(src) + 1) * sizeof(WCHAR));
  return dst;
}

WINBASEAPI LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int maxLength) {
  // maxLength counts the terminator, so 4 stores at most 3 characters. With zero or less there is
  // no room even for the terminator and the buffer is left alone. A null source gives an empty
  // string.
  if (!dst || maxLength <= 0) return dst;
  int i = 0;
  if (src)
    for (; i < maxLength - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

WINBASEAPI LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src) {
  if (!dst || !src) return nullptr;
  lstrcpyW(dst + plat::WLen(dst), src);
  return dst;
}

WINBASEAPI int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  for (;; ++a, ++b) {
    WCHAR x = plat::WUpper(*a), y = plat::WUpper(*b);
    // The terminator takes part in the comparison as the lowest value, so a string that is the
    // beginning of another sorts first.
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

// Case only breaks ties: "a" sorts before "B" here, whereas WStrCmp orders by code and puts "B"
// first. The second loop can watch just one string, because a zero result has shown that both have
// the same length.
WINBASEAPI int lstrcmpW(LPCWSTR a, LPCWSTR b) {
  int r = lstrcmpiW(a, b);
  if (r || !a || !b) return r;
  // Same letters: the first difference in case decides, lower case first.
  for (; *a; ++a, ++b)
    if (*a != *b) return plat::WLower(*a) == *a ? -1 : 1;
  return 0;
}

WINBASEAPI DWORD CharUpperBuffW(LPWSTR s, DWORD length) {
  if (!s) return 0;
  // The length alone ends the loop; a terminator inside the buffer does not stop it.
  for (DWORD i = 0; i < length; ++i) s[i] = plat::WUpper(s[i]);
  return length;
}

WINBASEAPI DWORD CharLowerBuffW(LPWSTR s, DWORD length) {
  if (!s) return 0;
  for (DWORD i = 0; i < length; ++i) s[i] = plat::WLower(s[i]);
  return length;
}

WINBASEAPI LPWSTR CharUpperW(LPWSTR s) {
  auto v = reinterpret_cast<UINT_PTR>(s);
  // A value that fits in 16 bits is a character passed in place of a pointer, and the mapped
  // character comes back the same way. A null pointer also lands here and returns null.
  if ((v >> 16) == 0) return reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(plat::WUpper(static_cast<WCHAR>(v))));
  CharUpperBuffW(s, static_cast<DWORD>(plat::WLen(s)));
  return s;
}

WINBASEAPI LPWSTR CharLowerW(LPWSTR s) {
  auto v = reinterpret_cast<UINT_PTR>(s);
  if ((v >> 16) == 0) return reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(plat::WLower(static_cast<WCHAR>(v))));
  CharLowerBuffW(s, static_cast<DWORD>(plat::WLen(s)));
  return s;
}

WINBASEAPI LPWSTR CharNextW(LPCWSTR s) {
  if (!s) return nullptr;
  // The step stops at the terminator, so repeated calls cannot run past the end. A surrogate pair
  // takes two steps.
  return const_cast<LPWSTR>(*s ? s + 1 : s);
}

// ---- wcrt.h -----------------------------------------------------------------

WINBASEAPI size_t WStrLen(LPCWSTR s) { return plat::WLen(s); }

WINBASEAPI int WStrNCmp(LPCWSTR a, LPCWSTR b, size_t n) {
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  // Reading ends at the first difference, at a shared terminator or after n units, so neither
  // string needs a terminator within a shared start of n units.
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (!a[i]) return 0;
  }
  return 0;
}

WINBASEAPI int WStrCmp(LPCWSTR a, LPCWSTR b) { return WStrNCmp(a, b, SIZE_MAX); }

WINBASEAPI int WStrNICmp(LPCWSTR a, LPCWSTR b, size_t n) {
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  for (size_t i = 0; i < n; ++i) {
    WCHAR x = plat::WUpper(a[i]), y = plat::WUpper(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
  return 0;
}

WINBASEAPI int WStrICmp(LPCWSTR a, LPCWSTR b) { return WStrNICmp(a, b, SIZE_MAX); }

WINBASEAPI BOOL WStrCopy(LPWSTR dst, size_t cch, LPCWSTR src) {
  if (!dst || cch == 0) return FALSE;
  size_t i = 0;
  if (src)
    for (; i + 1 < cch && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  // The unit at which copying stopped tells whether everything fitted. With cch 4, "abc" succeeds;
  // "abcd" stores "abc" and returns FALSE. A null source counts as an empty string.
  return !src || !src[i] ? TRUE : FALSE;
}

WINBASEAPI LPCWSTR WStrChr(LPCWSTR s, WCHAR c) {
  if (!s) return nullptr;
  for (;; ++s) {
    // The match is tested before the end, so searching for 0 finds the terminator.
    if (*s == c) return s;
    if (!*s) return nullptr;
  }
}

WINBASEAPI LPCWSTR WStrStr(LPCWSTR s, LPCWSTR sub) {
  if (!s || !sub) return nullptr;
  size_t n = plat::WLen(sub);
  for (; *s; ++s)
    if (WStrNCmp(s, sub, n) == 0) return s;
  // An empty pattern matches at the start of a string with text inside the loop; this line gives
  // the same answer for an empty string.
  return n == 0 ? s : nullptr;
}

WINBASEAPI LONG WToL(LPCWSTR s) {
  if (!s) return 0;
  while (*s == u' ' || (*s >= u'\t' && *s <= u'\r')) ++s;
  bool neg = false;
  if (*s == u'+' || *s == u'-') neg = *s++ == u'-';
  int64_t v = 0;
  for (; *s >= u'0' && *s <= u'9'; ++s) {
    v = v * 10 + (*s - u'0');
    // The limit is one above the largest LONG so that "-2147483648" stays exact. A positive
    // "2147483648" is brought down to 2147483647 below.
    if (v > 0x80000000LL) v = 0x80000000LL;  // saturate; keeps the arithmetic in range
  }
  if (neg) v = -v;
  if (v > 0x7fffffffLL) v = 0x7fffffffLL;
  return static_cast<LONG>(v);
}

WINBASEAPI int WToI(LPCWSTR s) { return static_cast<int>(WToL(s)); }

namespace {
// Bounded output for WFormatV. n stays below cch, which leaves a slot for the terminator, and cut
// remembers that at least one character was dropped.
struct Out {
  LPWSTR dst;
  size_t cch;
  size_t n = 0;
  bool cut = false;
  void Put(WCHAR c) {
    if (n + 1 < cch) dst[n++] = c;
    else cut = true;
  }
  void Pad(size_t count, WCHAR c) {
    for (size_t i = 0; i < count; ++i) Put(c);
  }
};
}  // namespace

// Returns the length without the terminator, or -1 when the text was cut or there is no buffer.
// Cut text is still terminated and can be used.
WINBASEAPI int WFormatV(LPWSTR dst, size_t cch, LPCWSTR fmt, va_list args) {
  if (!dst || cch == 0) return -1;
  Out out{dst, cch};
  if (!fmt) fmt = u"";
  for (const WCHAR* p = fmt; *p; ++p) {
    if (*p != u'%') {
      out.Put(*p);
      continue;
    }
    ++p;
    if (*p == u'%') {
      out.Put(u'%');
      continue;
    }
    bool left = false, zero = false;
    // Flags may come in any order. Leading zeros are taken here, so "%08x" sets the zero flag and
    // then reads a width of 8.
    for (;; ++p) {
      if (*p == u'-') left = true;
      else if (*p == u'0') zero = true;
      else if (*p == u'+' || *p == u' ' || *p == u'#') continue;  // accepted, not used here
      else break;
    }
    size_t width = 0;
    if (*p == u'*') {
      int w = va_arg(args, int);
      if (w < 0) { left = true; w = -w; }
      width = static_cast<size_t>(w);
      ++p;
    } else {
      for (; *p >= u'0' && *p <= u'9'; ++p) width = width * 10 + static_cast<size_t>(*p - u'0');
    }
    if (width > 4096) width = 4096;  // a runaway width must not spin
    // -1 means no precision was given, which differs from 0: "%.0s" prints nothing. A negative
    // value passed through '*' also counts as not given.
    long precision = -1;
    if (*p == u'.') {
      ++p;
      precision = 0;
      if (*p == u'*') {
        precision = va_arg(args, int);
        ++p;
      } else {
        for (; *p >= u'0' && *p <= u'9'; ++p) precision = precision * 10 + (*p - u'0');
      }
    }
    // Sizes as on Windows: 'l' is the 32-bit LONG (so "%ld" takes a LONG
    // or an int, the way code written for Windows passes it), "ll" and
    // "I64" are 64 bits, 'h' is 16 bits. 1 = l, 2 = 64-bit, -1 = h.
    int size = 0;
    if (*p == u'l') { size = 1; ++p; if (*p == u'l') { size = 2; ++p; } }
    else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') { size = 2; p += 3; }
    else if (*p == u'h') { size = -1; ++p; }
    WCHAR conv = *p;
    // A format that ends inside a conversion stops here and prints nothing for it.
    if (!conv) break;
    std::u16string text;
    bool numeric = false;
    switch (conv) {
      case u'd':
      case u'i': {
        // The type read must match what the caller passed, or later arguments are read from the
        // wrong place. A short arrives as an int and is narrowed afterwards.
        long long v = size == 2 ? va_arg(args, long long) : va_arg(args, int);
        if (size == -1) v = static_cast<short>(v);
        // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose positive
        // counterpart does not fit a long long.
        unsigned long long mag = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        do { text.insert(text.begin(), static_cast<WCHAR>(u'0' + mag % 10)); mag /= 10; } while (mag);
        if (v < 0) text.insert(text.begin(), u'-');
        numeric = true;
        break;
      }
      case u'u':
      case u'x':
      case u'X': {
        unsigned long long v = size == 2 ? va_arg(args, unsigned long long) : va_arg(args, unsigned int);
        if (size == -1) v = static_cast<unsigned short>(v);
        unsigned base = conv == u'u' ? 10 : 16;
        const char* digits = conv == u'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        do { text.insert(text.begin(), static_cast<WCHAR>(digits[v % base])); v /= base; } while (v);
        numeric = true;
        break;
      }
      case u'c':
        text += static_cast<WCHAR>(va_arg(args, int));
        break;
      case u's':
      case u'S': {
        // A plain 's' is wide and a plain 'S' is narrow; "hs" makes the first narrow and "lS"
        // makes the second wide.
        bool ansi = (conv == u'S' && size != 1) || (conv == u's' && size == -1);
        if (ansi) {
          const char* s = va_arg(args, const char*);
          if (!s) s = "(null)";
          size_t n = strlen(s);
          if (precision >= 0 && static_cast<size_t>(precision) < n) n = static_cast<size_t>(precision);
          text = plat::AnsiToWide(std::string_view(s, n));
        } else {
          const WCHAR* s = va_arg(args, const WCHAR*);
          if (!s) s = u"(null)";
          size_t n = precision >= 0 ? 0 : plat::WLen(s);
          // With a precision, no more than that many units are read, so the string may lack a
          // terminator.
          if (precision >= 0)
            while (n < static_cast<size_t>(precision) && s[n]) ++n;
          text.assign(s, n);
        }
        break;
      }
      default:  // unknown conversion: copied as it stands
        out.Put(u'%');
        out.Put(conv);
        // This continues the outer loop, skipping the padding. No argument is consumed.
        continue;
    }
    size_t pad = width > text.size() ? width - text.size() : 0;
    if (!left && zero && numeric) {
      // Zeros go behind the sign: -5 with "%04d" has a pad of 2 and becomes "-005". Left alignment
      // overrides the zero flag, and strings are padded with spaces.
      size_t at = (!text.empty() && text[0] == u'-') ? 1 : 0;
      text.insert(at, pad, u'0');
      pad = 0;
    }
    if (!left) out.Pad(pad, u' ');
    for (WCHAR c : text) out.Put(c);
    if (left) out.Pad(pad, u' ');
  }
  dst[out.n] = 0;
  return out.cut ? -1 : static_cast<int>(out.n);
}

WINBASEAPI int WFormat(LPWSTR dst, size_t cch, LPCWSTR fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int r = WFormatV(dst, cch, fmt, args);
  va_end(args);
  return r;
}
