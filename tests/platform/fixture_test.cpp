// Fixture builder and the zema program: a set-up machine has the model's
// driver files in the driver folder, its DRIVER_INFO_3 and the printer
// "NORVA MODELA ZEMA"; zema lists and shows it.
#include <gtest/gtest.h>
#include <stdio.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture/model_fixture.h"
#include "plat/plat.h"
#include "support/test_root.h"
#include "win/kernel.h"
#include "win/winspool.h"

namespace {
// The command goes through the shell, so names with spaces need quotes. Only standard output is
// collected and the exit status is dropped; if popen fails the result is empty and the caller's
// comparison reports it.
std::string RunZema(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}
}  // namespace

TEST(Fixture, SetupInstallsTheModelDriverAndPrinter) {
  std::string error;
  ASSERT_TRUE(FixSetupRoot(zematest::LibDir(), zematest::SourceDir() + "/data", &error)) << error;
  ASSERT_TRUE(FixSetupRoot(zematest::LibDir(), zematest::SourceDir() + "/data", &error)) << error;  // idempotent
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kFixModelPrinter), &h, nullptr));
  DWORD needed = 0;
  // The first call has no buffer and serves only to learn the size, so its result is not checked.
  GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 3, buf.data(), needed, &needed));
  DRIVER_INFO_3W di;
  // The string pointers in di lead into buf, so buf has to stay alive and unchanged while they are
  // read.
  memcpy(&di, buf.data(), sizeof di);
  EXPECT_EQ(std::u16string(di.pName), kFixModelDriver);
  EXPECT_EQ(std::u16string(di.pDataFile), std::u16string(kFixDriverDir) + kFixDataFile);
  EXPECT_EQ(std::u16string(di.pConfigFile), std::u16string(kFixDriverDir) + u"libzemaui.dll");
  char host[4096];
  // The driver path is in Windows form and must be mapped to a host path before the installed file
  // can be compared with its source.
  ASSERT_TRUE(PlatMapPath(di.pDataFile, host, sizeof host));
  EXPECT_EQ(zematest::ReadText(host), zematest::ReadText(zematest::SourceDir() + "/data/model/ZEMAMODELA.ZPD"));
  ClosePrinter(h);
  EXPECT_FALSE(FixAddPrinter(kFixModelPrinter, nullptr, &error));
  EXPECT_EQ(error, "the printer already exists");
  EXPECT_FALSE(FixAddPrinter(u"Other", u"No Such Driver", &error));
}

// Each command is a separate process, so the printers must persist under the shared root. Setup
// comes first because the added printer takes its driver from it, as the second line of the list
// shows.
TEST(Fixture, ZemaSetsUpListsAndShowsPrinters) {
  std::string zema = zematest::BinDir() + "/zema --root " + zematest::Root() + "/machine ";
  EXPECT_NE(RunZema(zema + "setup").find("printer: NORVA MODELA ZEMA"), std::string::npos);
  EXPECT_EQ(RunZema(zema + "printer add 'Office 2'"), "added: Office 2\n");
  EXPECT_EQ(RunZema(zema + "printer list"),
            "NORVA MODELA ZEMA\tNORVA MODELA ZEMA\tFILE:\nOffice 2\tNORVA MODELA ZEMA\tFILE:\n");
  // The lower-case name must find the printer, while the output keeps the spelling it was added
  // with.
  std::string show = RunZema(zema + "printer show 'office 2'");
  EXPECT_NE(show.find("Printer:         Office 2\n"), std::string::npos);
  EXPECT_NE(show.find("Driver:          NORVA MODELA ZEMA\n"), std::string::npos);
  EXPECT_NE(show.find("Printer data (PrinterDriverData): 0 values"), std::string::npos);
}
