// The zema program's text conversions and error words (see cli_text.h).
#include "cli_text.h"

#include "plat/plat.h"
#include "plat/spooler.h"
#include "win/nls.h"

namespace zemacli {

// Converts in two passes: the first call measures the result in UTF-16 units, the second fills a
// string of that size. Since out is cleared first, a refused byte sequence leaves it empty.
bool Wide(const std::string& s, std::u16string* out) {
  out->clear();
  // MultiByteToWideChar fails on a length of zero, so without this return an empty word would be
  // refused as bad UTF-8.
  if (s.empty()) return true;
  // Strict: a byte that is no part of UTF-8 is refused, never widened alone.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return false;
  out->assign(static_cast<size_t>(n), u'\0');
  // The length is passed explicitly, so no terminator is counted or written and n is the exact
  // size of the text.
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), out->data(), n);
  // A NUL cannot come from an argument; any other embedded one is refused.
  return out->find(u'\0') == std::u16string::npos;
}

// Null and empty input both give "", as does text that cannot be converted, so callers can pass
// optional API strings straight in.
std::string Utf8(const WCHAR* s) {
  if (!s || !*s) return "";
  int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return "";
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
  // With a source length of -1 the count includes the terminator: "abc" measures 4 and is trimmed
  // here to 3.
  out.resize(static_cast<size_t>(n) - 1);
  return out;
}

// Goes through c_str(), so the result ends at the first NUL even if the string holds more after
// it.
std::string Utf8(const std::u16string& s) { return Utf8(s.c_str()); }

std::string Shown(const std::string& name) {
  constexpr size_t kShownBytes = 60;
  if (name.size() <= kShownBytes) return name;
  // name[cut] is the first byte left out. If a two-byte character fills bytes 59 and 60, byte 60
  // is a continuation byte, so cut steps back to 59 and the character is dropped whole.
  size_t cut = kShownBytes;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // whole characters
  return name.substr(0, cut) + "... (" + std::to_string(name.size()) + " bytes)";
}

std::string ShellQuote(const std::string& s) {
  // An empty word must be quoted as '' or the shell would drop it, so it starts out as not plain.
  bool plain = !s.empty();
  // The unsigned type matters: isalnum is undefined for negative values, and the 0x80 test would
  // never hold for a signed char.
  for (unsigned char c : s)
    if (!(isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '+' || c == ':' || c >= 0x80))
      plain = false;
  if (plain) return s;
  std::string out = "'";
  // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added and
  // a new one opened: it's becomes 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

namespace {
// Shared by the whole program; ErrorText reads it, so SetActingUser has to run before the first
// refusal is worded.
std::string g_actingUser;
}  // namespace

void SetActingUser(const std::string& user) { g_actingUser = user; }

std::string ErrorText(DWORD error) {
  // Building a std::string from a null pointer is undefined, hence the test for a root that is not
  // set.
  const std::string root = PlatRoot() ? PlatRoot() : "";
  switch (error) {
    case ERROR_ACCESS_DENIED:
      // One code covers two situations: with an acting user the refusal is put down to that user's
      // rights, without one to the files under the root.
      if (!g_actingUser.empty())
        return "permission denied: the user " + g_actingUser +
               " is no administrator of this machine (leave out --user to act as its administrator)";
      return "permission denied: the machine's files under " + root +
             " cannot be written (a read-only folder?); use a root you can write (--root DIR)";
    case ERROR_DISK_FULL:
      return "the disk holding " + root + " is full; free some space and try again";
    case ERROR_WRITE_FAULT:
      return "the machine's files under " + root + " could not be written; check the folder and the disk";
    case ERROR_PRINTER_ALREADY_EXISTS:
      return "a printer of that name already exists (`zema printer list` lists them)";
    case ERROR_UNKNOWN_PRINTER_DRIVER:
      return "its driver is not installed (`zema setup` installs the built-in one)";
    case ERROR_INVALID_DATA:
      return "the spooler's record of the printer is damaged (it names no printer or no driver); remove the "
             "printer's folder under " + root + "/spooler/printers and add the printer again";
    case ERROR_FILE_CORRUPT:
      return "the printer's stored settings are damaged (their file under " + root +
             "/spooler/printers fails its checksum) and are not used; `zema printer delete` and `zema printer add` "
             "make them afresh";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return "out of memory";
    // FetchTwoCall retries on this code itself, so from there it arrives only after
    // kTwoCallAttempts tries have all been too small.
    case ERROR_INSUFFICIENT_BUFFER:
      return "the printers kept changing while they were read; try again";
    default:
      return "error " + std::to_string(error);
  }
}

std::string ErrorCode(DWORD error) {
  struct Meaning {
    DWORD code;
    const char* text;
  };
  static const Meaning kMeanings[] = {
      {ERROR_SUCCESS, "no error"},
      {ERROR_FILE_NOT_FOUND, "a file or value is not there"},
      {ERROR_PATH_NOT_FOUND, "a folder is not there"},
      {ERROR_ACCESS_DENIED, "access denied"},
      {ERROR_INVALID_HANDLE, "a handle is not valid"},
      {ERROR_NOT_ENOUGH_MEMORY, "out of memory"},
      {ERROR_INVALID_DATA, "stored data is damaged"},
      {ERROR_OUTOFMEMORY, "out of memory"},
      {ERROR_WRITE_FAULT, "a file could not be written"},
      {ERROR_DISK_FULL, "the disk is full"},
      {ERROR_INVALID_PARAMETER, "a parameter is not valid"},
      {ERROR_INSUFFICIENT_BUFFER, "a buffer is too small"},
      {ERROR_UNKNOWN_PRINTER_DRIVER, "the printer's driver is not installed"},
      {ERROR_INVALID_PRINTER_NAME, "no such printer"},
      {ERROR_PRINTER_ALREADY_EXISTS, "the printer already exists"},
  };
  // A linear search; 5 gives "error 5 (access denied)", and a code missing from the table falls
  // through to the bare number.
  for (const Meaning& m : kMeanings)
    if (m.code == error) return "error " + std::to_string(error) + " (" + m.text + ")";
  return "error " + std::to_string(error);
}

std::string PrinterErrorText(DWORD error, const std::u16string& name) {
  if (error != ERROR_INVALID_PRINTER_NAME) return ErrorText(error);
  // The name is examined in a fixed order, characters, then emptiness, then length, so a name that
  // is both too long and holds a slash is reported for the slash. One that passes all three is
  // taken as unknown.
  for (char16_t c : name) {
    if (c < 0x20 || c == 0x7F) return "a printer name cannot hold a line break or another control character";
    if (c == u'/' || c == u'\\') return "a printer name cannot hold '/' or '\\'";
  }
  if (name.empty()) return "a printer needs a name";
  // size() counts UTF-16 units, so a character outside the basic plane counts as two towards the
  // limit.
  if (name.size() > kPlatMaxPrinterNameChars)
    return "the name is too long: a printer name has at most " + std::to_string(kPlatMaxPrinterNameChars) +
           " characters";
  return "no such printer (`zema printer list` lists the printers, `zema printer add NAME` adds one)";
}

}  // namespace zemacli
