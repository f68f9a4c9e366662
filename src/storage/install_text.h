// Small text helpers of the install steps: reading one INI value whole
// (telling an absent key from an empty one and an over-long value from a
// fitting one), and the character tests the install files' keys are held
// to. The install files are edited by people: every value is checked
// before it is used.
#pragma once

#include <string>

#include "win/types.h"

namespace inst {

// One value read from an INI file.
struct IniValue {
  bool present = false;  // the key is in the section (possibly empty)
  bool tooLong = false;  // longer than the read allows: never usable
  std::u16string text;

  bool Empty() const { return present && text.empty(); }
  bool Usable(size_t maxChars) const { return present && !tooLong && text.size() <= maxChars; }
};

// Reads section/key of file. Values of 1,000 characters or more count as
// too long (no key of the install files may be that long).
IniValue ReadValue(const WCHAR* file, const WCHAR* section, const WCHAR* key);

// Deletes the key (nothing when the file is missing).
void DeleteKey(const WCHAR* file, const WCHAR* section, const WCHAR* key);

// Character tests.
bool IsDigits(const std::u16string& s);         // non-empty, 0-9 only
bool IsLettersDigits(const std::u16string& s);  // non-empty, ASCII letters and digits only
// Bytes of s in the ANSI code page; SIZE_MAX when it cannot be converted.
size_t AnsiLength(const std::u16string& s);

// A folder or file path an install file may name: shorter than 260
// characters, no control characters or characters Windows refuses in
// names, and no ".." component (a path may not climb out of the folder
// it names).
bool IsSafePath(const std::u16string& s);
// "X:\..." or "\\server\...".
bool IsAbsolutePath(const std::u16string& s);
// A bare file name: no folder separators, no drive, not "." or "..".
bool IsBareFileName(const std::u16string& s);

// Case-insensitive (ASCII) comparison and prefix test.
bool EqualI(const std::u16string& a, const std::u16string& b);
bool StartsWithI(const std::u16string& s, const std::u16string& prefix);

// Folder exists.
bool FolderExists(const std::u16string& path);

// Two folder paths name the same folder: equal ignoring case and trailing
// backslashes.
bool SameFolder(std::u16string a, std::u16string b);

}  // namespace inst
