// Cuts a driver data file into statements: an asterisk, a keyword, up to two
// options, a colon and a value, where quoted strings, brackets and braced
// blocks may run over several lines. Also decodes quoted strings in place
// and peeks at the file's version. The statement loop that feeds the
// handlers is in parser.cpp.
#include "datafile/tokenizer.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "datafile/df_alloc.h"
#include "datafile/map_file.h"

// The class bits of every byte. A table rather than a chain of comparisons:
// the reader looks up every byte of the file once or twice, and the grammar
// is easier to check (and to change) in one place. Bytes 0x80-0xFF have no
// class: they are single characters inside values and end every word.
//   0x80 digit  0x40 hex letter  0x20 CR/LF  0x10 blank
//   0x04 option 0x02 keyword     0x01 delimiter
constexpr uint8_t DfCharClass[256] = {
    /* 0x00 */ 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
               0x00, 0x11, 0x21, 0x00, 0x00, 0x21, 0x00, 0x00,
    /* 0x10 */ 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    /* 0x20 */ 0x11, 0x04, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05,  //   ! " # $ % & '
               0x05, 0x05, 0x05, 0x04, 0x05, 0x04, 0x05, 0x03,  // ( ) * + , - . /
    /* 0x30 */ 0x86, 0x86, 0x86, 0x86, 0x86, 0x86, 0x86, 0x86,  // 0-7
               0x86, 0x86, 0x01, 0x05, 0x05, 0x05, 0x05, 0x05,  // 8 9 : ; < = > ?
    /* 0x40 */ 0x06, 0x46, 0x46, 0x46, 0x46, 0x46, 0x46, 0x06,  // @ A-G
               0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06,  // H-O
    /* 0x50 */ 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06,  // P-W
               0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06,  // X Y Z [ \ ] ^ _
    /* 0x60 */ 0x06, 0x46, 0x46, 0x46, 0x46, 0x46, 0x46, 0x06,  // ` a-g
               0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06,  // h-o
    /* 0x70 */ 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06,  // p-w
               0x06, 0x06, 0x06, 0x05, 0x05, 0x05, 0x04, 0x00,  // x y z { | } ~ DEL
    /* 0x80 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0x90 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0xA0 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0xB0 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0xC0 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0xD0 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0xE0 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 0xF0 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

namespace {

// The classes that words are read by, as ranges of byte values, so that a
// run of them is found sixteen bytes at a time. Every range lies below 0x80,
// where the bytes compare the same signed or unsigned.
struct ByteRange {
  unsigned char first;
  unsigned char last;
};
constexpr ByteRange kKeywordBytes[] = {{0x2F, 0x39}, {0x40, 0x7A}};
constexpr ByteRange kOptionBytes[] = {{0x21, 0x2E}, {0x30, 0x39}, {0x3B, 0x7E}};

// Whether the ranges hold exactly the bytes of class `cls`: checked when the
// code is compiled, so that the table and the ranges cannot part.
template <size_t N>
constexpr bool RangesAreClass(const ByteRange (&ranges)[N], uint8_t cls) {
  for (int c = 0; c < 256; ++c) {
    bool in = false;
    for (const ByteRange& r : ranges) in = in || (c >= r.first && c <= r.last);
    if (in != ((DfCharClass[c] & cls) != 0)) return false;
  }
  return true;
}
static_assert(RangesAreClass(kKeywordBytes, CC_KEYWORD), "keyword bytes");
static_assert(RangesAreClass(kOptionBytes, CC_OPTION), "option bytes");

// The end of the run of bytes within the ranges from text[at] on, sixteen
// bytes at a time: the first byte outside them, or where fewer than
// sixteen bytes are left before `end`.
template <size_t N>
size_t WideRangeRunEnd(const unsigned char* text, size_t at, size_t end, const ByteRange (&ranges)[N]) {
#if defined(__SSE2__)
  for (; at + 16 <= end; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    __m128i in = _mm_setzero_si128();
    for (const ByteRange& r : ranges) {
      const __m128i above = _mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(r.first - 1)));
      const __m128i below = _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(r.last + 1)));
      in = _mm_or_si128(in, _mm_and_si128(above, below));
    }
    if (const int out = ~_mm_movemask_epi8(in) & 0xFFFF) return at + static_cast<size_t>(__builtin_ctz(out));
  }
#endif
  return at;
}

// The end of the run of bytes within the ranges from text[at] on, at `end`
// at the latest.
template <size_t N>
size_t RangeRunEnd(const unsigned char* text, size_t at, size_t end, const ByteRange (&ranges)[N], uint8_t cls) {
  at = WideRangeRunEnd(text, at, end, ranges);
  while (at < end && DfIsClass(text[at], cls)) ++at;
  return at;
}

// Whether a byte may stand in a word of a value: anything but a blank, a
// line break, a delimiter or the zero.
constexpr bool InWord(unsigned char c) { return c && !(DfCharClass[c] & (CC_BLANK | CC_EOL | CC_DELIM)); }

// The bytes most words are made of (digits, letters and @ [ \ ] ^ _ `),
// every one of them a word byte, so that a run of them is skipped sixteen
// bytes at a time.
constexpr ByteRange kCommonWordBytes[] = {{0x30, 0x39}, {0x40, 0x7A}};
constexpr bool AllInWord(const ByteRange* ranges, size_t n) {
  for (size_t i = 0; i < n; ++i)
    for (int c = ranges[i].first; c <= ranges[i].last; ++c)
      if (!InWord(static_cast<unsigned char>(c))) return false;
  return true;
}
static_assert(AllInWord(kCommonWordBytes, sizeof kCommonWordBytes / sizeof kCommonWordBytes[0]), "word bytes");

}  // namespace

size_t DfWordRunEnd(const unsigned char* text, size_t at, size_t end) {
  for (;;) {
    at = WideRangeRunEnd(text, at, end, kCommonWordBytes);
    if (at >= end || !InWord(text[at])) return at;
    ++at;
  }
}

size_t DfClassRunEnd(const unsigned char* text, size_t at, size_t end, uint8_t cls) {
  if (cls == CC_KEYWORD) return RangeRunEnd(text, at, end, kKeywordBytes, cls);
  if (cls == CC_OPTION) return RangeRunEnd(text, at, end, kOptionBytes, cls);
  while (at < end && DfIsClass(text[at], cls)) ++at;
  return at;
}

namespace {

// Reads the next byte into *c; false at the end of the stream.
inline bool NextByte(DfStream* s, int* c) {
  if (s->position >= s->size) return false;
  *c = s->view[s->position++];
  return true;
}

inline bool IsEol(int c) { return c == '\r' || c == '\n'; }

// Skips the rest of the current line (its line break included, or up to the
// end of the stream). False at the end.
bool SkipLine(DfStream* s) {
  int c;
  while (NextByte(s, &c))
    if (IsEol(c)) return true;
  return false;
}

void ResetBuffer(DfTokenBuffer* b) {
  b->length = 0;
  b->text[0] = 0;
}

int InitBuffer(DfTokenBuffer* b) {
  // The buffers come from the heap, not the parse's arena: one that grows
  // gives its outgrown block back at once instead of leaving it in the
  // arena to the parse's end.
  b->text = static_cast<char*>(DfAllocOwn(DF_TOKEN_CHUNK + 1));
  if (!b->text) return 0;
  b->capacity = DF_TOKEN_CHUNK;
  b->length = 0;
  return 1;
}

// Makes room for n more bytes and their zero, doubling the capacity, so
// that a statement of n bytes costs O(n) copies in all (a fixed step made
// one long statement quadratic). 0 when memory runs out (the buffer is
// unchanged then). Apart from the appends, which nearly always fit: they
// then take no call.
[[gnu::noinline]] int GrowFor(DfTokenBuffer* b, size_t n) {
  uint32_t capacity = b->capacity;
  do {
    if (capacity >= UINT32_MAX / 2) return 0;
    capacity = capacity < DF_TOKEN_CHUNK ? DF_TOKEN_CHUNK : 2 * capacity;
  } while (n > capacity - b->length);
  char* text = static_cast<char*>(DfAllocOwn(size_t{capacity} + 1));
  if (!text) return 0;
  memcpy(text, b->text, b->length);
  DfFree(b->text);
  b->text = text;
  b->capacity = capacity;
  return 1;
}

inline int AppendSpan(DfTokenBuffer* b, const char* bytes, size_t n) {
  if (n > b->capacity - b->length && !GrowFor(b, n)) return 0;
  memcpy(b->text + b->length, bytes, n);
  b->length += static_cast<uint32_t>(n);
  b->text[b->length] = 0;
  return 1;
}

// Reads a word whose first character *c (already read) is of the class the
// ranges hold: the whole run is copied in one append. On DF_OK *c is the
// character that ended the word.
template <size_t N>
DfResult ReadWord(DfTokenBuffer* b, DfStream* s, int* c, const ByteRange (&ranges)[N], uint8_t cls) {
  const size_t start = s->position - 1;
  const size_t end = RangeRunEnd(s->view, s->position, s->size, ranges, cls);
  if (!AppendSpan(b, reinterpret_cast<const char*>(s->view + start), end - start)) return DF_NO_MEMORY;
  s->position = end;
  return NextByte(s, c) ? DF_OK : DF_EOF;
}

// The bytes that mean something inside a value: quotes, the escape, the
// brackets and braces, and the line breaks. Every other byte is copied as
// it stands, so a run of them goes into the buffer in one append.
struct ValueSpecials {
  bool is[256] = {};
  constexpr ValueSpecials() {
    const char specials[] = "\"%(){}\r\n";
    for (const char* p = specials; *p; ++p) is[static_cast<unsigned char>(*p)] = true;
  }
};
constexpr ValueSpecials kValueSpecial;

// The end of the run of plain value bytes from view[at] on: the position of
// the next special byte, or `size`. Sixteen bytes are tested at a time where
// the machine has the vector instructions for it; values are mostly long
// runs of names and numbers.
size_t PlainRunEnd(const unsigned char* view, size_t at, size_t size) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"'), percent = _mm_set1_epi8('%');
  const __m128i bracket = _mm_set1_epi8('('), parenMask = _mm_set1_epi8(static_cast<char>(0xFE));  // ( and )
  const __m128i open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}');
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  for (; at + 16 <= size; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(view + at));
    __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, percent));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_and_si128(v, parenMask), bracket));
    hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close)));
    hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    if (const int mask = _mm_movemask_epi8(hit)) return at + static_cast<size_t>(__builtin_ctz(mask));
  }
#endif
  while (at < size && !kValueSpecial.is[view[at]]) ++at;
  return at;
}

// Finds the next statement and reads its keyword (into tokens->keyword).
// On DF_OK *c is the character that ended the keyword.
DfResult ReadKeyword(DfLineTokens* tokens, DfStream* s, int* c) {
  for (;;) {
    if (!NextByte(s, c)) return DF_EOF;
    if (IsEol(*c)) continue;
    if (*c != '*') {
      // A line that does not begin with an asterisk is ignored whole.
      if (!SkipLine(s)) return DF_EOF;
      continue;
    }
    s->statementStart = s->position - 1;
    if (!NextByte(s, c)) return DF_EOF;
    if (*c == '%') {
      if (!SkipLine(s)) return DF_EOF;
      continue;
    }
    break;
  }
  // The offending character of an empty keyword is consumed: the next search
  // starts after it.
  if (!DfIsClass(static_cast<unsigned char>(*c), CC_KEYWORD)) return DF_SYNTAX;
  return ReadWord(&tokens->keyword, s, c, kKeywordBytes, CC_KEYWORD);
}

// Skips blanks from *c on; false at the end of the stream.
bool SkipBlanks(DfStream* s, int* c) {
  while (*c == ' ' || *c == '\t')
    if (!NextByte(s, c)) return false;
  return true;
}

// Reads an option word starting at *c (a non-blank, non-colon character).
DfResult ReadOption(DfTokenBuffer* b, DfStream* s, int* c) {
  if (!DfIsClass(static_cast<unsigned char>(*c), CC_OPTION)) return DF_SYNTAX;
  return ReadWord(b, s, c, kOptionBytes, CC_OPTION);
}

// Reads the value after the colon (*c is the colon).
DfResult ReadValue(DfTokenBuffer* b, DfStream* s, int* c) {
  if (!NextByte(s, c)) return DF_EOF;
  if (!SkipBlanks(s, c)) return DF_EOF;
  bool inQuotes = false;
  uint32_t brackets = 0;
  uint32_t braces = 0;
  // The end of the file inside a string or a bracket cuts the value: what
  // was meant to follow (often the rest of the file, read as the string)
  // is lost, so the file is refused rather than compiled without it.
  auto valueEnd = [&] { return inQuotes || brackets || braces ? DF_CUT : DF_EOF; };
  for (;;) {
    if (!kValueSpecial.is[static_cast<unsigned char>(*c)]) {
      // A run of plain bytes: copied whole, up to the next byte that means
      // something (or the end of the stream).
      const size_t start = s->position - 1;
      const size_t end = PlainRunEnd(s->view, s->position, s->size);
      if (!AppendSpan(b, reinterpret_cast<const char*>(s->view + start), end - start)) return DF_NO_MEMORY;
      s->position = end;
      if (!NextByte(s, c)) return valueEnd();
      continue;
    }
    if (IsEol(*c) && !inQuotes && brackets == 0 && braces == 0) return DF_OK;
    if (!DfTokenAppend(b, static_cast<char>(*c))) return DF_NO_MEMORY;
    // Bytes above 0x7F are single characters here: there is no double-byte
    // ANSI code page on this system, so no byte is a lead byte.
    switch (*c) {
      case '"':
        inQuotes = !inQuotes;
        break;
      case '%':
        if (inQuotes) {
          if (!NextByte(s, c)) return valueEnd();
          if (IsEol(*c)) return DF_SYNTAX;
          if (!DfTokenAppend(b, static_cast<char>(*c))) return DF_NO_MEMORY;
        }
        break;
      case '(':
        if (inQuotes) return DF_SYNTAX;
        ++brackets;
        break;
      case ')':
        if (inQuotes || brackets == 0) return DF_SYNTAX;
        --brackets;
        break;
      case '{':
        if (inQuotes || brackets > 0) return DF_SYNTAX;
        ++braces;
        break;
      case '}':
        if (inQuotes || braces == 0 || brackets > 0) return DF_SYNTAX;
        --braces;
        break;
      default:
        break;
    }
    if (!NextByte(s, c)) return valueEnd();
  }
}

}  // namespace

int DfTokenAppend(DfTokenBuffer* b, char c) {
  // Most bytes fit: stored in place, without the copy of a span.
  if (b->length < b->capacity) {
    b->text[b->length++] = c;
    b->text[b->length] = 0;
    return 1;
  }
  return DfTokenAppendSpan(b, &c, 1);
}

int DfTokenAppendSpan(DfTokenBuffer* b, const char* bytes, size_t n) { return AppendSpan(b, bytes, n); }

DfLineTokens* DfTokensCreate() {
  DfLineTokens* t = static_cast<DfLineTokens*>(DfAlloc(sizeof(DfLineTokens)));
  if (!t) return nullptr;
  if (!InitBuffer(&t->keyword) || !InitBuffer(&t->option1) || !InitBuffer(&t->option2) ||
      !InitBuffer(&t->value)) {
    DfTokensFree(t);
    return nullptr;
  }
  return t;
}

void DfTokensFree(DfLineTokens* t) {
  if (!t) return;
  DfFree(t->keyword.text);
  DfFree(t->option1.text);
  DfFree(t->option2.text);
  DfFree(t->value.text);
  DfFree(t);
}

DfStream* DfOpenStreamOnBuffer(const void* data, size_t size) {
  DfStream* s = static_cast<DfStream*>(DfAlloc(sizeof(DfStream)));
  if (!s) return nullptr;
  s->view = static_cast<const unsigned char*>(data);
  s->size = data ? size : 0;
  return s;
}

DfStream* DfOpenStream(LPCWSTR path) {
  const void* view = nullptr;
  DWORD size = 0;
  if (!DfMapFile(path, &view, &size)) return nullptr;
  DfStream* s = DfOpenStreamOnBuffer(view, size);
  if (!s) {
    DfUnmapFile(view, size);
    return nullptr;
  }
  s->mapped = true;
  return s;
}

void DfCloseStream(DfStream* s) {
  if (!s) return;
  if (s->mapped) DfUnmapFile(s->view, static_cast<DWORD>(s->size));
  DfFree(s);
}

DfResult DfReadStatement(DfLineTokens* tokens, DfStream* s) {
  ResetBuffer(&tokens->keyword);
  ResetBuffer(&tokens->option1);
  ResetBuffer(&tokens->option2);
  ResetBuffer(&tokens->value);
  int c = 0;
  DfResult r = ReadKeyword(tokens, s, &c);
  if (r != DF_OK) return r;
  if (IsEol(c)) return DF_OK;  // keyword alone on its line
  if (!SkipBlanks(s, &c)) return DF_EOF;
  if (c != ':') {
    if ((r = ReadOption(&tokens->option1, s, &c)) != DF_OK) return r;
    if (!SkipBlanks(s, &c)) return DF_EOF;
    if (c != ':') {
      if ((r = ReadOption(&tokens->option2, s, &c)) != DF_OK) return r;
      if (!SkipBlanks(s, &c)) return DF_EOF;
      if (c != ':') return DF_SYNTAX;
    }
  }
  return ReadValue(&tokens->value, s, &c);
}

int DfHexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

int DfDecodeString(char* text, uint32_t* length, uint32_t* consumed, char* next) {
  // Every scan below stops at the zero byte: a value with no opening or no
  // closing quote, or a quote met inside <...>, never leads past the end of
  // the text.
  char* read = text;
  while (*read && *read != '"') ++read;
  char* write = text;
  bool closed = false;
  if (*read == '"') {
    ++read;
    bool hex = false;
    while (*read) {
      char ch = *read;
      if (hex) {
        if (ch == '>') {
          hex = false;
          ++read;
        } else if (ch == '"') {
          // An unclosed <...> ends with the string.
          break;
        } else if (DfIsClass(static_cast<unsigned char>(ch), CC_DIGIT | CC_HEXLETTER) &&
                   DfIsClass(static_cast<unsigned char>(read[1]), CC_DIGIT | CC_HEXLETTER)) {
          *write++ = static_cast<char>(DfHexDigitValue(ch) << 4 | DfHexDigitValue(read[1]));
          read += 2;
        } else {
          ++read;
        }
        continue;
      }
      if (ch == '"') break;
      if (ch == '\r' || ch == '\n') {
        ++read;
      } else if (ch == '%') {
        if (!read[1]) {
          ++read;
          break;
        }
        *write++ = read[1];
        read += 2;
      } else if (ch == '<') {
        hex = true;
        ++read;
      } else {
        *write++ = ch;
        ++read;
      }
    }
    if (*read == '"') {
      ++read;
      closed = true;
    }
  }
  uint32_t written = static_cast<uint32_t>(write - text);
  char after = closed ? *read : 0;
  *write = 0;
  if (length) *length = written ? written + 1 : 0;
  if (consumed) *consumed = static_cast<uint32_t>(read - text);
  if (next) *next = after;
  return 1;
}

int DfIsAllDigits(const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (!DfIsClass(*p, CC_DIGIT)) return 0;
  return 1;
}

int DfIsAlphanumeric(const char* text) {
  for (const char* p = text; *p; ++p) {
    char ch = *p;
    if (!((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))) return 0;
  }
  return 1;
}

namespace {

// The first FileVersion statement of the stream into `version`; true when
// there was one.
bool PeekVersion(DfStream* s, WCHAR version[kHdrVersionChars]) {
  DfLineTokens* tokens = DfTokensCreate();
  if (!tokens) return false;
  bool found = false;
  for (;;) {
    DfResult r = DfReadStatement(tokens, s);
    if (r == DF_OK && strcmp(tokens->keyword.text, "FileVersion") == 0) {
      // Raw text, bytes taken as Latin-1: at most kHdrVersionLength
      // characters and a zero.
      uint32_t n = tokens->value.length < kHdrVersionLength ? tokens->value.length : kHdrVersionLength;
      for (uint32_t i = 0; i < n; ++i)
        version[i] = static_cast<WCHAR>(static_cast<unsigned char>(tokens->value.text[i]));
      version[n] = 0;
      found = true;
      break;
    }
    if (r != DF_OK && r != DF_SYNTAX) break;
  }
  DfTokensFree(tokens);
  return found;
}

bool PeekVersionInBuffer(const void* data, size_t size, WCHAR version[kHdrVersionChars]) {
  DfStream* s = DfOpenStreamOnBuffer(data, size);
  if (!s) return false;
  const bool found = PeekVersion(s, version);
  DfCloseStream(s);
  return found;
}

// The bytes of a file's head that the version peek reads before it maps
// the whole file: data files put the version statement first.
constexpr DWORD kPeekHeadBytes = 1024;

}  // namespace

int DfPeekFileVersionBuffer(const void* data, size_t size, WCHAR version[kHdrVersionChars]) {
  PeekVersionInBuffer(data, size, version);
  return 1;
}

int DfPeekFileVersion(LPCWSTR path, WCHAR version[kHdrVersionChars]) {
  // The file's head is read first, so that a version near the top is found
  // without mapping the whole file. A statement counts only once the byte
  // that ends it is read, so one cut by the head's end is never taken: the
  // whole file is read then, as when the head holds no version.
  char head[kPeekHeadBytes];
  DWORD got = 0;
  bool whole = false;
  if (!DfReadFileHead(path, head, sizeof head, &got, &whole)) return 1;
  if (PeekVersionInBuffer(head, got, version) || whole) return 1;
  DfStream* s = DfOpenStream(path);
  if (!s) return 1;
  PeekVersion(s, version);
  DfCloseStream(s);
  return 1;
}
