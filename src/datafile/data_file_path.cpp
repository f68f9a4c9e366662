// The data-file path of a printer (see data_file_path.h): level-2 driver
// information, asked for twice — first with no buffer to learn its size.
#include "datafile/data_file_path.h"

#include "win/kernel.h"
#include "win/wcrt.h"
#include "win/winspool.h"

WCHAR* DfGetDataFilePath(HANDLE printer) {
  DWORD needed = 0;
  if (GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed < sizeof(DRIVER_INFO_2W))
    return nullptr;
  auto* info = static_cast<BYTE*>(GlobalLock(GlobalAlloc(GPTR, needed)));
  if (!info) return nullptr;
  WCHAR* path = nullptr;
  if (GetPrinterDriverW(printer, nullptr, 2, info, needed, &needed)) {
    const WCHAR* data = reinterpret_cast<const DRIVER_INFO_2W*>(info)->pDataFile;
    const size_t len = WStrLen(data);
    if (len) {
      path = static_cast<WCHAR*>(GlobalLock(GlobalAlloc(GPTR, (len + 1) * sizeof(WCHAR))));
      if (path) WStrCopy(path, len + 1, data);
    }
  }
  GlobalFree(reinterpret_cast<HGLOBAL>(info));
  return path;
}
