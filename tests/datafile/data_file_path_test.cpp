// The data-file path of a printer from the spooler's driver information.
#include <gtest/gtest.h>

#include <string>

#include "datafile/data_file_path.h"
#include "win/kernel.h"
#include "win/winspool.h"

namespace {

const WCHAR kDriver[] = u"NORVA MODELA ZEMA";
const WCHAR kPrinter[] = u"Office Zema";

HANDLE AddPrinterWithDataFile(const WCHAR* dataFile) {
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = const_cast<LPWSTR>(kDriver);
  di.pDriverPath = const_cast<LPWSTR>(u"libzemagr.dll");
  di.pDataFile = const_cast<LPWSTR>(dataFile);
  di.pConfigFile = const_cast<LPWSTR>(u"libzemaui.dll");
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) return nullptr;
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = const_cast<LPWSTR>(kPrinter);
  pi.pDriverName = const_cast<LPWSTR>(kDriver);
  pi.pPortName = const_cast<LPWSTR>(u"LPT1:");
  HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (!added) return nullptr;
  ClosePrinter(added);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE h = nullptr;
  return OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, &defaults) ? h : nullptr;
}

}  // namespace

TEST(DataFilePath, ComesFromTheDriverInformation) {
  HANDLE h = AddPrinterWithDataFile(u"ZEMA.ZPD");
  ASSERT_NE(h, nullptr) << GetLastError();
  WCHAR* path = DfGetDataFilePath(h);
  ASSERT_NE(path, nullptr);
  const std::u16string p(path);
  EXPECT_GE(p.size(), 8u);
  EXPECT_EQ(p.substr(p.size() - 8), u"ZEMA.ZPD");
  GlobalFree(reinterpret_cast<HGLOBAL>(path));
  ClosePrinter(h);
}

TEST(DataFilePath, NoPrinterGivesNoPath) { EXPECT_EQ(DfGetDataFilePath(nullptr), nullptr); }
