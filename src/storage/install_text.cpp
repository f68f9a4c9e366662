// Text helpers of the install steps (see install_text.h).
#include "storage/install_text.h"

#include <cstdint>
#include <vector>

#include "storage/store_access.h"
#include "win/files.h"
#include "win/nls.h"

namespace inst {
namespace {

// A value no install file can hold (a control character): the default that
// marks an absent key.
constexpr WCHAR kAbsentMark[] = u"\x01";
// Longest text ReadValue returns. The buffer has one place more for the terminator.
constexpr DWORD kReadChars = 1000;

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

// Tells a missing key from an empty one: only the mark coming back as the whole value counts as
// missing, while "key=" gives present with empty text.
IniValue ReadValue(const WCHAR* file, const WCHAR* section, const WCHAR* key) {
  IniValue v;
  if (!file || !file[0] || !section || !key) return v;
  std::vector<WCHAR> buffer(kReadChars + 1, 0);
  const DWORD n = IniGetString(section, key, kAbsentMark, buffer.data(), kReadChars + 1, file);
  if (n == 1 && buffer[0] == kAbsentMark[0]) return v;
  v.present = true;
  // A full buffer can't be told from a cut value, so 999 characters pass and exactly 1000 already
  // count as too long.
  v.tooLong = n >= kReadChars;
  v.text.assign(buffer.data(), n < kReadChars ? n : kReadChars);
  return v;
}

void DeleteKey(const WCHAR* file, const WCHAR* section, const WCHAR* key) {
  if (!file || !file[0] || !FileExists(file)) return;
  IniWriteString(section, key, nullptr, file);
}

// ASCII digits only, with no limit on length, so a caller that converts the text must still guard
// against overflow.
bool IsDigits(const std::u16string& s) {
  if (s.empty()) return false;
  for (char16_t c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

bool IsLettersDigits(const std::u16string& s) {
  if (s.empty()) return false;
  for (char16_t c : s)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return false;
  return true;
}

size_t AnsiLength(const std::u16string& s) {
  if (s.empty()) return 0;
  const int n = WideCharToMultiByte(CP_ACP, 0, s.c_str(), static_cast<int>(s.size()), nullptr, 0, nullptr,
                                    nullptr);
  // Bytes in the system code page, without a terminator. A failed conversion gives SIZE_MAX, so
  // that a caller's upper limit refuses it.
  return n > 0 ? static_cast<size_t>(n) : SIZE_MAX;
}

bool IsSafePath(const std::u16string& s) {
  if (s.empty() || s.size() >= 260) return false;
  for (char16_t c : s)
    if (c < 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*' || c == u'/')
      return false;
  // No ".." component anywhere.
  size_t start = 0;
  // Compares whole components: "a\..\b" is refused at its second part, "a..b" passes. Empty parts
  // pass too, which the leading "\\" of a network path needs.
  for (;;) {
    const size_t end = s.find(u'\\', start);
    const std::u16string part = s.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    if (part == u"..") return false;
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return true;
}

// "C:\x" and "\\server" count as absolute; "C:x" and "\x" don't, as they still depend on the
// current folder or drive.
bool IsAbsolutePath(const std::u16string& s) {
  if (s.size() >= 3 && s[1] == u':' && s[2] == u'\\') {
    const char16_t d = Lower(s[0]);
    return d >= u'a' && d <= u'z';
  }
  return s.size() > 2 && s[0] == u'\\' && s[1] == u'\\';
}

bool IsBareFileName(const std::u16string& s) {
  if (s.empty() || s.size() >= 260 || s == u"." || s == u"..") return false;
  for (char16_t c : s)
    if (c < 0x20 || c == u'\\' || c == u'/' || c == u':' || c == u'<' || c == u'>' || c == u'"' || c == u'|' ||
        c == u'?' || c == u'*')
      return false;
  return true;
}

bool EqualI(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Compares text, not path components: "C:\inst2" starts with "C:\inst", so a folder prefix needs
// its closing backslash.
bool StartsWithI(const std::u16string& s, const std::u16string& prefix) {
  return s.size() >= prefix.size() && EqualI(s.substr(0, prefix.size()), prefix);
}

bool FolderExists(const std::u16string& path) {
  if (path.empty()) return false;
  const DWORD a = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it must be ruled out
  // first.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Takes copies because it trims them. Only the spelling is compared, so a short name and its long
// form differ.
bool SameFolder(std::u16string a, std::u16string b) {
  while (!a.empty() && a.back() == u'\\') a.pop_back();
  while (!b.empty() && b.back() == u'\\') b.pop_back();
  return EqualI(a, b);
}

}  // namespace inst
