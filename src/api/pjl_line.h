// PJL SET lines as the PJL-line interface reads and writes them: the
// parser of one line, the lookup of a name in a text, and the growable text
// buffer the interface builds its answers in.
#pragma once

#include <cstddef>
#include <cstdint>

// Name and value tokens fit 263 characters and their NUL; a longer token
// is refused, never cut.
inline constexpr size_t kPjlTokenField = 264;

struct PjlSetLine {
  char name[kPjlTokenField];
  char value[kPjlTokenField];
};

// Parses the line at text: blanks (space, TAB), "@PJL", blanks, "SET",
// blanks, name, blanks, "=", blanks, value, blanks, CR LF. 0 when only
// blanks remain before the NUL, -1 for a syntax error, an over-long token
// or a control byte (ESC, DEL, ...) in a token, else the bytes consumed
// including the CR LF. Null text: 0.
int PjlParseLine(const char* text, PjlSetLine* line);

// The value of the first line named name (exact comparison) into value;
// false when no line has it. Stops at the first line that does not parse.
bool PjlFindLine(const char* text, const char* name, char value[kPjlTokenField]);

// A NUL-ended text that grows in 4,096-byte steps. An allocation failure
// sets failed and keeps what was written; the text is then useless.
class PjlText {
 public:
  PjlText() = default;
  PjlText(const PjlText&) = delete;
  PjlText& operator=(const PjlText&) = delete;
  ~PjlText();

  void Append(const char* bytes, size_t n);
  void Append(const char* text);
  // "@PJL SET " name " = " value " \r\n".
  void AppendSetLine(const char* name, const char* value);
  // Appends a NUL that is part of the text (for lists of NUL-ended texts).
  void AppendNul();
  // Drops the text's end back to n bytes.
  void Truncate(size_t n);

  const char* data() const { return data_ ? data_ : ""; }
  size_t size() const { return size_; }
  bool failed() const { return failed_; }
  // Hands the block (size() bytes and a NUL behind them) to the caller,
  // who frees it with free(); null when empty or failed.
  char* Release();

 private:
  bool Reserve(size_t n);
  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  bool failed_ = false;
};
