// Text conversions of the resource layer (res_text.h): ANSI <-> UTF-16 in
// the system's ANSI code page, bounded so that a field filled to capacity
// (no terminator) is never read past, the decimal comma, and small wide
// string helpers.
#include "settings/res_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "settings/devmode_layout.h"
#include "win/nls.h"

WCHAR* ResAnsiToWide(WCHAR* dst, const char* src, int n) {
  if (dst == nullptr) return dst;
  if (src == nullptr) src = "";
  if (n < 1) n = static_cast<int>(std::strlen(src)) + 1;
  // A text that does not fit is cut: the stand-in fills as much as fits and
  // reports the shortage, which is no failure here.
  MultiByteToWideChar(CP_ACP, 0, src, -1, dst, n);
  dst[n - 1] = 0;
  return dst;
}

char* ResWideToAnsi(char* dst, const WCHAR* src, int n) {
  if (dst == nullptr) return dst;
  if (src == nullptr) src = u"";
  if (n < 1) n = static_cast<int>(ResWideLength(src)) + 1;
  std::memset(dst, 0, static_cast<size_t>(n));
  // Converting without the terminator and into at most n - 1 bytes leaves
  // the zero fill as the terminator, at n - 1 at the latest, so a reader
  // that stops at the terminator never runs past the buffer; a double-byte
  // character that would straddle the end is dropped whole.
  int len = static_cast<int>(ResWideLength(src));
  if (len > 0 && n > 1) WideCharToMultiByte(CP_ACP, 0, src, len, dst, n - 1, nullptr, nullptr);
  dst[n - 1] = 0;
  return dst;
}

char* ResWideToAnsiField(char* dst, const WCHAR* src, int n) {
  if (dst == nullptr || n < 1) return dst;
  if (src == nullptr) src = u"";
  std::memset(dst, 0, static_cast<size_t>(n));
  int len = static_cast<int>(ResWideLength(src));
  if (len > 0) WideCharToMultiByte(CP_ACP, 0, src, len, dst, n, nullptr, nullptr);
  return dst;
}

int ResAnsiFieldToWide(WCHAR* dst, int dstChars, const char* field, size_t fieldBytes) {
  if (dst == nullptr || dstChars < 1) return 0;
  dst[0] = 0;
  if (field == nullptr) return 0;
  size_t len = DmFieldTextLength(field, fieldBytes);
  if (len == 0) return 0;
  int got = MultiByteToWideChar(CP_ACP, 0, field, static_cast<int>(len), dst, dstChars - 1);
  if (got <= 0) {
    // Too long for dst: take what fits (the stand-in fills the buffer).
    got = dstChars - 1;
    while (got > 0 && dst[got - 1] == 0) --got;
  }
  dst[got] = 0;
  return got;
}

void ResUseDecimalComma(WCHAR* text) {
  if (text == nullptr || text[0] == 0) return;
  for (size_t i = ResWideLength(text); i-- > 0;) {
    if (text[i] == u'(') return;
    if (text[i] == u'.') text[i] = u',';
  }
}

size_t ResWideLength(const WCHAR* text) {
  if (text == nullptr) return 0;
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

int ResWideCopy(WCHAR* dst, int dstChars, const WCHAR* src) {
  if (dst == nullptr || dstChars < 1) return 0;
  int n = 0;
  if (src != nullptr) {
    while (n < dstChars - 1 && src[n] != 0) {
      dst[n] = src[n];
      ++n;
    }
  }
  dst[n] = 0;
  return n;
}

void ResWideAppend(WCHAR* dst, int dstChars, const WCHAR* src) {
  if (dst == nullptr || dstChars < 1) return;
  size_t have = ResWideLength(dst);
  if (have >= static_cast<size_t>(dstChars)) return;
  ResWideCopy(dst + have, dstChars - static_cast<int>(have), src);
}

int ResFormat(WCHAR* dst, int dstChars, const char* format, ...) {
  if (dst == nullptr || dstChars < 1) return 0;
  char narrow[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(narrow, sizeof narrow, format, args);
  va_end(args);
  // Formats and their arguments are ASCII (numbers and fixed words).
  int n = 0;
  while (n < dstChars - 1 && narrow[n] != 0) {
    dst[n] = static_cast<WCHAR>(static_cast<unsigned char>(narrow[n]));
    ++n;
  }
  dst[n] = 0;
  return n;
}
