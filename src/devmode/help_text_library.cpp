// The printer's help-text library (help_text_library.h).
#include "devmode/help_text_library.h"

#include <cstring>

#include "settings/context.h"
#include "storage/data_dirs.h"
#include "storage/store_access.h"
#include "win/loader.h"

// Works out where a printer's help-text library lies and maps it for reading strings.
// HelpTextLibraryLoad gathers the help file name and driver folder, has HelpTextLibraryPath join
// them, then loads the result. A name C:\x\abc.hlp keeps "abc." and yields the folder plus
// abc.dll.
bool HelpTextLibraryPath(const WCHAR* helpFileName, const WCHAR* driverDir, WCHAR* path, size_t size) {
  if (!helpFileName || !helpFileName[0] || !driverDir || !path || size == 0) return false;
  // The file-name part: after the last folder separator.
  const WCHAR* name = helpFileName;
  for (const WCHAR* p = helpFileName; *p; ++p)
    if (*p == u'\\' || *p == u'/' || *p == u':') name = p + 1;
  size_t keep = 0;
  while (name[keep]) ++keep;
  for (size_t i = keep; i > 0; --i) {
    if (name[i - 1] == u'.') {
      keep = i;  // up to and with the dot
      break;
    }
    if (i == 1) keep = 0;  // no dot: the whole name becomes "dll"
  }
  static constexpr WCHAR kDll[] = u"dll";
  size_t dirLen = 0;
  while (driverDir[dirLen]) ++dirLen;
  // The 3 is "dll" without its terminator, which the size test adds.
  const size_t total = dirLen + keep + 3;
  if (total + 1 > size) return false;
  memcpy(path, driverDir, dirLen * sizeof(WCHAR));
  memcpy(path + dirLen, name, keep * sizeof(WCHAR));
  // sizeof counts the terminator too, so this copy also ends the path.
  memcpy(path + dirLen + keep, kDll, sizeof(kDll));
  return true;
}

HMODULE HelpTextLibraryLoad(HANDLE printer) {
  WCHAR help[kPathChars] = {};
  WCHAR dir[kPathChars] = {};
  WCHAR path[kNameChars] = {};
  // The order matters: the path is built only after both inputs are filled.
  if (!printer || !PrnGetHelpFileNameFor(printer, help, kPathChars) || !PathGetDriverDirFor(printer, dir) ||
      !HelpTextLibraryPath(help, dir, path, kNameChars))
    return nullptr;
  return LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
}
