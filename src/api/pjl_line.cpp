// The PJL SET line format of the PJL-line interface.
#include "api/pjl_line.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kTextStep = 4096;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// A token holds no blank and no control byte: a line handed back to the
// caller (and on to the printer) can then never carry an escape that ends
// the job ("\x1b%-12345X") or a line end of its own.
bool IsTokenChar(char c) { return static_cast<unsigned char>(c) > 0x20 && c != 0x7F; }

const char* SkipBlanks(const char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}

// Copies the token at *p into field; false when there is none or it does
// not fit the field with its NUL.
bool ReadToken(const char** p, char field[kPjlTokenField]) {
  const char* s = *p;
  size_t n = 0;
  while (IsTokenChar(s[n])) {
    if (++n >= kPjlTokenField) return false;
  }
  if (n == 0) return false;
  memcpy(field, s, n);
  field[n] = 0;
  *p = s + n;
  return true;
}

bool Expect(const char** p, const char* word) {
  const size_t n = strlen(word);
  if (strncmp(*p, word, n) != 0) return false;
  *p += n;
  return true;
}

}  // namespace

int PjlParseLine(const char* text, PjlSetLine* line) {
  if (!text || !line) return 0;
  const char* p = SkipBlanks(text);
  if (*p == 0) return 0;
  if (!Expect(&p, "@PJL")) return -1;
  p = SkipBlanks(p);
  if (!Expect(&p, "SET")) return -1;
  // The name must be separated from SET.
  if (!IsBlank(*p)) return -1;
  p = SkipBlanks(p);
  if (!ReadToken(&p, line->name)) return -1;
  if (!IsBlank(*p)) return -1;
  p = SkipBlanks(p);
  if (!Expect(&p, "=")) return -1;
  if (!IsBlank(*p)) return -1;
  p = SkipBlanks(p);
  if (!ReadToken(&p, line->value)) return -1;
  p = SkipBlanks(p);
  if (!Expect(&p, "\r\n")) return -1;
  return static_cast<int>(p - text);
}

bool PjlFindLine(const char* text, const char* name, char value[kPjlTokenField]) {
  value[0] = 0;
  if (!text || !name) return false;
  PjlSetLine line;
  for (int n; (n = PjlParseLine(text, &line)) > 0; text += n) {
    if (strcmp(line.name, name) == 0) {
      memcpy(value, line.value, kPjlTokenField);
      return true;
    }
  }
  return false;
}

PjlText::~PjlText() { free(data_); }

bool PjlText::Reserve(size_t n) {
  if (failed_) return false;
  // Room for the text and a NUL behind it.
  if (n + 1 <= capacity_) return true;
  size_t cap = capacity_ ? capacity_ : kTextStep;
  while (cap < n + 1) cap += kTextStep;
  char* grown = static_cast<char*>(realloc(data_, cap));
  if (!grown) {
    failed_ = true;
    return false;
  }
  memset(grown + capacity_, 0, cap - capacity_);
  data_ = grown;
  capacity_ = cap;
  return true;
}

void PjlText::Append(const char* bytes, size_t n) {
  if (!Reserve(size_ + n)) return;
  if (n) memcpy(data_ + size_, bytes, n);
  size_ += n;
  data_[size_] = 0;
}

void PjlText::Append(const char* text) { Append(text, text ? strlen(text) : 0); }

void PjlText::AppendSetLine(const char* name, const char* value) {
  Append("@PJL SET ");
  Append(name);
  Append(" = ");
  Append(value);
  Append(" \r\n");
}

void PjlText::AppendNul() { Append("", 1); }

void PjlText::Truncate(size_t n) {
  if (n < size_) {
    size_ = n;
    data_[size_] = 0;
  }
}

char* PjlText::Release() {
  if (failed_ || !data_) return nullptr;
  char* p = data_;
  data_ = nullptr;
  size_ = capacity_ = 0;
  return p;
}
