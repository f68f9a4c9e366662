// The data-file path of a printer from the spooler's driver information.
#include <gtest/gtest.h>

#include <string>

#include "datafile/data_file_path.h"
#include "support/test_printer.h"
#include "win/kernel.h"
#include "win/winspool.h"

namespace {

const WCHAR kDriver[] = u"NORVA MODELA ZEMA";
const WCHAR kPrinter[] = u"Office Zema";

}  // namespace

TEST(DataFilePath, ComesFromTheDriverInformation) {
  HANDLE h = AddPrinterWithDataFile(kPrinter, kDriver, u"ZEMA.ZPD");
  ASSERT_NE(h, nullptr) << GetLastError();
  WCHAR* path = DfGetDataFilePath(h);
  ASSERT_NE(path, nullptr);
  const std::u16string p(path);
  EXPECT_GE(p.size(), 8u);
  // Compares just the last 8 characters, the length of "ZEMA.ZPD", so the test holds whatever
  // folder comes before the file name.
  EXPECT_EQ(p.substr(p.size() - 8), u"ZEMA.ZPD");
  // The returned path is a global memory block that the caller must free; p has its own copy.
  GlobalFree(reinterpret_cast<HGLOBAL>(path));
  ClosePrinter(h);
}

TEST(DataFilePath, NoPrinterGivesNoPath) { EXPECT_EQ(DfGetDataFilePath(nullptr), nullptr); }
