// The data-file path of a printer (see data_file_path.h): level-2 driver
// information, asked for twice — first with no buffer to learn its size —
// and again while it grows between the calls.
#include "datafile/data_file_path.h"

#include "win/kernel.h"
#include "win/wcrt.h"
#include "win/winspool.h"

WCHAR* DfGetDataFilePath(HANDLE printer) {
  DWORD needed = 0;
  if (GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed < sizeof(DRIVER_INFO_2W))
    return nullptr;
  // The driver's information can grow between the calls (the driver is
  // updated meanwhile): the fill then reports the new size, asked for again
  // a bounded number of times.
  constexpr int kAttempts = 8;
  WCHAR* path = nullptr;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto* info = static_cast<BYTE*>(GlobalLock(GlobalAlloc(GPTR, needed)));
    if (!info) return nullptr;
    DWORD again = 0;
    const bool filled = GetPrinterDriverW(printer, nullptr, 2, info, needed, &again);
    const bool grew = !filled && GetLastError() == ERROR_INSUFFICIENT_BUFFER && again > needed;
    if (filled) {
      const WCHAR* data = reinterpret_cast<const DRIVER_INFO_2W*>(info)->pDataFile;
      const size_t len = WStrLen(data);
      if (len) {
        path = static_cast<WCHAR*>(GlobalLock(GlobalAlloc(GPTR, (len + 1) * sizeof(WCHAR))));
        if (path) WStrCopy(path, len + 1, data);
      }
    }
    GlobalFree(reinterpret_cast<HGLOBAL>(info));
    if (!grew) break;
    needed = again;
  }
  return path;
}
