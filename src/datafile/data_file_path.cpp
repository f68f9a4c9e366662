// The data-file path of a printer (see data_file_path.h): level-2 driver
// information, asked for once into a buffer of the usual size, and again
// at the size the spooler reports while it does not fit.
#include "datafile/data_file_path.h"

#include "win/kernel.h"
#include "win/wcrt.h"
#include "win/winspool.h"

WCHAR* DfGetDataFilePath(HANDLE printer) {
  // A first fill into a buffer of the usual size answers in one call; only
  // a driver whose information does not fit is asked for its size.
  constexpr DWORD kUsual = 2048;
  DWORD needed = kUsual;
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
