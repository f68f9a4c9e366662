// A printer whose data file is the built-in model's with some lines
// replaced, for the storage cases that the model's own rules cannot show
// (a test that uses one says which).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/test_printer.h"
#include "support/test_root.h"
#include "win/files.h"
#include "win/winspool.h"

namespace storagetest {

using ModelEdits = std::vector<std::pair<std::string, std::string>>;

// Adds printer name on its own driver whose data file is the model's text
// with each edit's first text replaced by its second; null when a text is
// not found or the spooler refuses. Closed by the caller (CloseTestPrinter).
inline HANDLE AddAlteredModelPrinter(const WCHAR* name, const WCHAR* driver, const WCHAR* dataFile,
                                     const ModelEdits& edits) {
  std::string text = zematest::ReadText(zematest::SourceDir() + "/data/model/ZEMAMODELA.ZPD");
  for (const auto& edit : edits) {
    const size_t at = text.find(edit.first);
    if (at == std::string::npos) return nullptr;
    text.replace(at, edit.first.size(), edit.second);
  }
  HANDLE h = AddPrinterWithDataFile(name, driver, dataFile);
  if (h == nullptr) return nullptr;
  DWORD needed = 0;
  GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed);
  std::string info(needed, '\0');
  bool ok = needed != 0 &&
            GetPrinterDriverW(h, nullptr, 2, reinterpret_cast<LPBYTE>(info.data()), needed, &needed);
  if (ok) {
    const WCHAR* path = reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pDataFile;
    HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    DWORD done = 0;
    ok = f != INVALID_HANDLE_VALUE &&
         WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) &&
         done == text.size();
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  }
  if (!ok) {
    ClosePrinter(h);
    return nullptr;
  }
  return h;
}

}  // namespace storagetest
