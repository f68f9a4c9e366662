// A printer of the built-in model for the entry points, which make their own
// contexts from the handle (the libraries' image step in force), and small
// helpers: the driver's default devmode as the entries hand it out, the
// printer's default devmode and printer data set as the spooler keeps them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plat/plat.h"
#include "settings/context_cache.h"
#include "settings/devmode_layout.h"
#include "settings/sys_version.h"
#include "support/context_fixture.h"
#include "support/test_printer.h"
#include "ui/ui_entry.h"
#include "win/kernel.h"
#include "win/winspool.h"

class EntryTest : public ModelPrinterTest {
 protected:
  EntryTest() : ModelPrinterTest(u"Entry Printer") {}
  void TearDown() override {
    PlatSetConfigValue("os", "major", nullptr);
    PlatSetConfigValue("os", "minor", nullptr);
    PlatSetConfigValue("os", "csd", nullptr);
    SysResetCachedAnswers();
    ModelPrinterTest::TearDown();
  }

  LPWSTR Name() { return const_cast<LPWSTR>(name_); }

  // The devmode document properties hand out for no input: the printer's
  // settings, whole.
  std::vector<BYTE> Defaults() {
    std::vector<BYTE> dm(kDmTotalSize, 0);
    EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, Name(), Dm(dm), nullptr, DM_OUT_BUFFER), 1);
    return dm;
  }
  static DEVMODEW* Dm(std::vector<BYTE>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }

  // The printer's default devmode as the spooler keeps it.
  void SetPrinterDevmode(std::vector<BYTE>& dm) {
    DWORD needed = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetPrinterW(printer_, 2, buf.data(), needed, &needed));
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
    info->pDevMode = Dm(dm);
    ASSERT_TRUE(SetPrinterW(printer_, 2, buf.data(), 0));
  }
  void SetData(const WCHAR* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), type,
                              static_cast<LPBYTE>(const_cast<void*>(data)), size),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  void SetByte(const WCHAR* name, BYTE b) { SetData(name, REG_BINARY, &b, 1); }
  void SetDword(const WCHAR* name, DWORD v) { SetData(name, REG_DWORD, &v, 4); }

  // The OS the stand-in reports (major, minor, service pack text).
  void UseOs(const char* major, const char* minor, const char* csd) {
    ASSERT_TRUE(PlatSetConfigValue("os", "major", major));
    ASSERT_TRUE(PlatSetConfigValue("os", "minor", minor));
    ASSERT_TRUE(PlatSetConfigValue("os", "csd", csd));
    SysResetCachedAnswers();
  }
};
