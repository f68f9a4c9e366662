// The library's exported entry: DrvEnableDriver's checks and the DDI table
// it hands out, DrvQueryDriverInfo's buffer contract.
#include <gtest/gtest.h>

#include <set>

#include "render/device/ddi_functions.h"
#include "render/device/driver_entry.h"
#include "win/ddi.h"
#include "win/kernel.h"

namespace {

// Calls the exported entry points directly, with no device behind them, and checks each result
// together with what the call left in the caller's memory. The case tables clear the last error
// before every call, so a code left by an earlier case can't pass for the current one. Between
// them, one test walks the function table that a successful enable hands out.
TEST(DrvEnableDriver, ChecksEngineVersionThenSize) {
  struct Case {
    ULONG version;
    ULONG cj;
    BOOL ok;
    DWORD error;
  };
  const ULONG full = sizeof(DRVENABLEDATA);  // 16 here; the 32-bit record is 12
  const Case cases[] = {
      {0x1FFFF, full, FALSE, ERROR_BAD_DRIVER_LEVEL},
      {0x1FFFF, 0, FALSE, ERROR_BAD_DRIVER_LEVEL},  // the version is tested first
      {0x20000, full - 1, FALSE, ERROR_INVALID_PARAMETER},
      {0x20000, 12, FALSE, ERROR_INVALID_PARAMETER},  // no room for the table pointer
      {0x20000, full, TRUE, 0},
      {0x30000, full + 8, TRUE, 0},
  };
  for (const Case& c : cases) {
    // Zeroed for each case, so a count of 0 after a refusal shows that the call did not fill the
    // record.
    DRVENABLEDATA ded{};
    SetLastError(0);
    EXPECT_EQ(DrvEnableDriver(c.version, c.cj, &ded), c.ok) << c.version << " cj " << c.cj;
    EXPECT_EQ(GetLastError(), c.error) << c.version << " cj " << c.cj;
    if (c.ok) {
      // The driver reports its own version, 0x30000, even to a caller that asked with 0x20000.
      EXPECT_EQ(ded.iDriverVersion, 0x30000u);
      EXPECT_EQ(ded.c, 30u);
      EXPECT_EQ(ded.pdrvfn, kDdiTable);
    } else {
      EXPECT_EQ(ded.c, 0u);
    }
  }
}

TEST(DrvEnableDriver, TableCarriesGdiIndicesInSlotOrder) {
  DRVENABLEDATA ded{};
  ASSERT_TRUE(DrvEnableDriver(0x20000, sizeof(ded), &ded));
  // Position is the slot and value is the index GDI calls it by: ded.pdrvfn[18], reported as slot
  // 19, must carry 24 and point to DrvEscape.
  const ULONG expected[30] = {0,  2,  1,  7,  3,  4,  33, 32, 35, 34, 57, 58, 18, 20, 14,
                              15, 16, 12, 24, 37, 13, 19, 26, 28, 27, 64, 65, 69, 53, 23};
  std::set<PFN> distinct;
  for (ULONG i = 0; i < ded.c; ++i) {
    EXPECT_EQ(ded.pdrvfn[i].iFunc, expected[i]) << "slot " << i + 1;
    EXPECT_NE(ded.pdrvfn[i].pfn, nullptr) << "slot " << i + 1;
    distinct.insert(ded.pdrvfn[i].pfn);
  }
  EXPECT_EQ(distinct.size(), 30u) << "every slot has its own function";
  EXPECT_EQ(ded.pdrvfn[0].pfn, reinterpret_cast<PFN>(&DrvEnablePDEV));
  EXPECT_EQ(ded.pdrvfn[18].pfn, reinterpret_cast<PFN>(&DrvEscape));
}

TEST(DrvQueryDriverInfo, UserModeOnlyWithRoomForOneWord) {
  struct Case {
    DWORD mode;
    DWORD size;
    bool buffer;
    BOOL ok;
    DWORD error;
    DWORD needed;  // 0xFFFFFFFF: left alone
  };
  const Case cases[] = {
      {DRVQUERY_USERMODE, 4, true, TRUE, 0, 4},
      {DRVQUERY_USERMODE, 8, true, TRUE, 0, 4},
      {DRVQUERY_USERMODE, 3, true, FALSE, ERROR_INSUFFICIENT_BUFFER, 4},
      {DRVQUERY_USERMODE, 4, false, FALSE, ERROR_INSUFFICIENT_BUFFER, 4},
      {2, 4, true, FALSE, ERROR_INVALID_PARAMETER, 0xFFFFFFFF},
      {0, 4, true, FALSE, ERROR_INVALID_PARAMETER, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    // The pattern shows which words were written. The second word catches a write that fills all 8
    // bytes when the size allows it.
    DWORD out[2] = {0xAAAAAAAA, 0xAAAAAAAA};
    DWORD needed = 0xFFFFFFFF;
    SetLastError(0);
    EXPECT_EQ(DrvQueryDriverInfo(c.mode, c.buffer ? out : nullptr, c.size, &needed), c.ok)
        << c.mode << "/" << c.size;
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(needed, c.needed);
    EXPECT_EQ(out[0], c.ok ? 1u : 0xAAAAAAAAu);
    EXPECT_EQ(out[1], 0xAAAAAAAAu) << "nothing past the first word";
  }
}

}  // namespace
