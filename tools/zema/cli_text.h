// The zema program's shared pieces: command-line text to UTF-16 and back,
// the spooler's two-call contract with its retry, and the spooler errors in
// words that say what to do.
#pragma once

#include <string>
#include <vector>

#include "win/kernel.h"

namespace zemacli {

// Command-line text is UTF-8: false when s is not (out is left empty).
bool Wide(const std::string& s, std::u16string* out);
std::string Utf8(const WCHAR* s);
std::string Utf8(const std::u16string& s);

// A name as a message shows it: whole when short, else its start and its
// length, so a very long name does not bury the message.
std::string Shown(const std::string& name);

// A word as the shell reads it back: bare when it is plain, else quoted.
std::string ShellQuote(const std::string& s);

// How often a two-call fetch asks again when what it measured grew before
// the second call (another process adding printers, say). Each attempt
// takes the size just reported, so only a steady stream of changes exhausts
// it.
constexpr int kTwoCallAttempts = 8;

// The room the first call of a two-call fetch offers: a printer's or a
// driver's record, or a short list of printers, fits, and is then filled by
// that one call instead of being measured first.
constexpr DWORD kTwoCallFirstBytes = 4096;

// Runs call(buffer, size, &needed) by the two-call contract: the first call
// offers kTwoCallFirstBytes; when a call reports ERROR_INSUFFICIENT_BUFFER
// (the data is larger, or grew between the calls), it is made again with
// the size just reported, up to kTwoCallAttempts times. True with the
// filled bytes in buf, which holds exactly the bytes the call reported;
// false with the last error left set.
template <typename Call>
bool FetchTwoCall(std::vector<BYTE>& buf, Call call) {
  DWORD needed = kTwoCallFirstBytes;
  for (int attempt = 0; attempt < kTwoCallAttempts; ++attempt) {
    buf.assign(needed ? needed : 1, 0);
    if (call(buf.data(), static_cast<DWORD>(buf.size()), &needed)) {
      // Shrinking keeps the block where it is: the record's pointers into
      // it stay good.
      if (needed > 0 && needed < buf.size()) buf.resize(needed);
      return true;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  }
  return false;
}

// The user --user made zema act as (empty: the machine's own user); a
// refusal then names that user.
void SetActingUser(const std::string& user);
// The most a devmode file holds: dmSize and dmDriverExtra are 16 bits each.
constexpr size_t kDevmodeFileMaxBytes = 2 * size_t{0xFFFF};
// The most a file of "@PJL SET" lines for `zema pjl base` holds.
constexpr size_t kPjlBaseMaxBytes = size_t{4} << 20;

// A spooler or file error in words: what it means and what to do.
std::string ErrorText(DWORD error);
// A system error code with its meaning: "error 87 (a parameter is not
// valid)"; a code without a known meaning is given as a number.
std::string ErrorCode(DWORD error);
// The same for a call on the printer name: an invalid name says what in the
// name is wrong, an unknown one how to list and add printers.
std::string PrinterErrorText(DWORD error, const std::u16string& name);

}  // namespace zemacli
