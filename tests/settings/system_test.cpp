// System helpers: printer facts and tests on the stand-in spooler, the
// version tests against the machine configuration, the administrator test.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "support/context_fixture.h"
#include "plat/plat.h"
#include "support/test_printer.h"
#include "win/winspool.h"
#include "settings/devmode_layout.h"
#include "settings/sys_printer.h"
#include "settings/sys_version.h"
#include "support/test_root.h"
#include "win/registry.h"

namespace {

void Configure(const std::string& ini) {
  ASSERT_TRUE(zematest::WriteText(zematest::Root() + "/config/platform.ini", ini));
  PlatReloadConfig();
  SysResetCachedAnswers();
}

void SetDword(HANDLE h, const WCHAR* name, DWORD v) {
  SetPrinterDataW(h, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<BYTE*>(&v), sizeof v);
}
void SetText(HANDLE h, const WCHAR* name, const std::u16string& v) {
  SetPrinterDataW(h, const_cast<LPWSTR>(name), REG_SZ,
                  reinterpret_cast<BYTE*>(const_cast<char16_t*>(v.c_str())),
                  static_cast<DWORD>((v.size() + 1) * 2));
}

}  // namespace

TEST(SysPrinter, InfoTestsOfNullRecords) {
  EXPECT_EQ(SysIsLocalInfo(nullptr), 1);
  EXPECT_EQ(SysIsConnectionInfo(nullptr), 0);
  PRINTER_INFO_2W pi{};
  pi.pServerName = const_cast<LPWSTR>(u"\\\\server");
  EXPECT_EQ(SysIsConnectionInfo(&pi), 1);
  EXPECT_EQ(SysIsPrinterRenamed(nullptr, nullptr), 0);
  EXPECT_EQ(SysIsPrinterRenamed(nullptr, &pi), 0);  // a connection is never "renamed"
}

// A context keeps a copy of the caller's printer record. Its devmode is read
// for as many bytes as it says it has (an old 188-byte form has no more)
// into room for a whole DriverDevmode, zero past the caller's bytes.
TEST(SysPrinter, PrinterInfoCopyReadsOnlyTheDevmodesOwnBytes) {
  struct Case {
    WORD size;
    WORD extra;
  } cases[] = {{188, 0}, {212, 0}, {220, 0}, {220, 1016}, {188, 1016}};
  for (const Case& c : cases) {
    const size_t have = size_t{c.size} + c.extra;
    std::vector<BYTE> dm(have, 0x5A);  // exactly the caller's bytes: ASan sees any read past them
    DmStoreU16(dm.data(), 68, c.size);
    DmStoreU16(dm.data(), 70, c.extra);
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = const_cast<LPWSTR>(u"Copied");
    pi.pDevMode = reinterpret_cast<LPDEVMODEW>(dm.data());
    PRINTER_INFO_2W* copy = SysCopyPrinterInfo(&pi);
    ASSERT_NE(copy, nullptr) << c.size << "+" << c.extra;
    const BYTE* out = reinterpret_cast<const BYTE*>(copy->pDevMode);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::memcmp(out, dm.data(), have), 0) << c.size << "+" << c.extra;
    for (size_t i = have; i < kDmTotalSize; ++i) ASSERT_EQ(out[i], 0) << c.size << "+" << c.extra << " at " << i;
    SysFreePrinterInfoCopy(copy);
  }
}

TEST(SysPrinter, TwoCallFetchesAndAttributes) {
  HANDLE h = AddAndOpenPrinter(u"Bidi Printer", PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
  BYTE* raw = SysGetPrinter(h, 2);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_2W*>(raw)->pPrinterName), u"Bidi Printer");
  SysFree(raw);
  BYTE* drv = SysGetPrinterDriver(h, 3);
  ASSERT_NE(drv, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<DRIVER_INFO_3W*>(drv)->pName), kTestDriver);
  SysFree(drv);
  EXPECT_EQ(SysGetPrinter(reinterpret_cast<HANDLE>(0x77), 2), nullptr);
  EXPECT_EQ(SysIsLocalHandle(h), 1);
  EXPECT_EQ(SysIsConnectionHandle(h), 0);

  DriverContext* ctx = CtxCreateBasic(h, nullptr, 0, kCtxKindUi);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(SysIsBidiEnabled(ctx), 1);
  EXPECT_EQ(SysHasPrinterAttribute(0x1000000, ctx), 0);
  CtxReleaseEx(ctx, kReleaseDestroy);
  ClosePrinter(h);
}

// The record can grow between the two calls of a fetch (another program
// changes the printer meanwhile): the fetch asks again with the new size
// rather than fail, a bounded number of times. A writer keeps lengthening
// the printer's comment while the record is fetched over and over; every
// fetch must succeed.
TEST(SysPrinter, FetchesSucceedWhileTheRecordGrows) {
  HANDLE h = AddAndOpenPrinter(u"Busy Printer", PRINTER_ATTRIBUTE_LOCAL);
  BYTE* first = SysGetPrinter(h, 2);
  ASSERT_NE(first, nullptr);
  PRINTER_INFO_2W base;
  memcpy(&base, first, sizeof base);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    HANDLE w = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<LPWSTR>(u"Busy Printer"), &w, &all)) return;
    std::u16string comment;
    for (int i = 0; i < 400 && !done; ++i) {
      comment.append(37, u'c');
      PRINTER_INFO_2W pi = base;
      pi.pComment = const_cast<LPWSTR>(comment.c_str());
      SetPrinterW(w, 2, reinterpret_cast<LPBYTE>(&pi), 0);
      // A busy machine, not a flood: a change now and then, often enough to
      // fall between the two calls of many fetches.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ClosePrinter(w);
  });
  for (int i = 0; i < 800; ++i) {
    BYTE* raw = SysGetPrinter(h, 2);
    if (!raw) ADD_FAILURE() << "printer fetch " << i << ": error " << GetLastError();
    SysFree(raw);
  }
  done = true;
  writer.join();
  SysFree(first);
  ClosePrinter(h);
}

TEST(SysPrinter, ConnectionAnswerOfAFailedFetchIsKept) {
  DriverContext* ctx = CtxCreateWithFlags(reinterpret_cast<HANDLE>(0x77), nullptr, 0, 4, kCtxKindUi,
                                          nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->work->connection, 0);
  EXPECT_EQ(SysIsConnection(ctx), 0);
  EXPECT_EQ(ctx->work->connection, 2);
  EXPECT_EQ(SysIsConnection(ctx), 0);
  EXPECT_EQ(SysHasPrinterAttribute(0x800, ctx), 0);
  EXPECT_EQ(ctx->work->attributesKnown, 0);  // nothing remembered from a failed fetch
  CtxReleaseEx(ctx, kReleaseDestroy);
}

TEST(SysPrinter, AdminChangeAndRename) {
  HANDLE h = AddAndOpenPrinter(u"Lab Printer");
  DWORD v = 99;
  EXPECT_EQ(SysGetAdminChange(h, &v), 0);  // absent
  SetDword(h, u"AdminChange", 0);
  EXPECT_EQ(SysGetAdminChange(h, &v), 0);
  EXPECT_EQ(v, 0u);
  SetDword(h, u"AdminChange", 5);
  EXPECT_EQ(SysGetAdminChange(h, &v), 1);
  EXPECT_EQ(v, 5u);

  PRINTER_INFO_2W pi{};
  pi.pPrinterName = const_cast<LPWSTR>(u"Lab Printer");
  EXPECT_EQ(SysIsPrinterRenamed(h, &pi), 1);  // no saved name
  SetText(h, u"ZEMAPrinterName", u"LAB PRINTER");
  EXPECT_EQ(SysIsPrinterRenamed(h, &pi), 0);  // same name, case aside
  SetText(h, u"ZEMAPrinterName", u"Old Name");
  EXPECT_EQ(SysIsPrinterRenamed(h, &pi), 1);
  SetText(h, u"ClientName", u"client-pc");
  EXPECT_EQ(SysIsPrinterRenamed(h, &pi), 0);  // a client printer keeps another name
  ClosePrinter(h);
}

TEST(SysVersion, AnswersByVersion) {
  struct Case {
    const char* version;
    int win2000, afterXp, vista;
  } cases[] = {
      {"major=5\nminor=0\n", 1, 0, 0},
      {"major=5\nminor=1\n", 1, 0, 0},
      {"major=5\nminor=2\n", 1, 1, 0},
      {"major=6\nminor=0\n", 1, 1, 1},
      {"major=4\nminor=0\n", 0, 0, 0},
  };
  for (const Case& c : cases) {
    Configure(std::string("[os]\n") + c.version);
    EXPECT_EQ(SysIsWin2000OrLater(), c.win2000) << c.version;
    EXPECT_EQ(SysIsAfterXp(), c.afterXp) << c.version;
    EXPECT_EQ(SysIsVistaOrLater(), c.vista) << c.version;
    EXPECT_EQ(SysIsWin9x(), 0);
  }
  Configure("[os]\nmajor=5\nminor=0\ncsd=Service Pack 4\n");
  EXPECT_EQ(SysIsWin2000Sp4(), 1);
  EXPECT_EQ(SysIsWin2000BeforeSp4(), 0);
}

TEST(SysVersion, TerminalServicesBySuiteUpToXpOnly) {
  // Up to XP the suite test answers; later systems ask the library in the
  // driver folder, which is missing here: 0 even on a terminal server.
  Configure("[os]\nmajor=5\nminor=1\nterminal_server=yes\n");
  EXPECT_EQ(SysTestTerminalServer(reinterpret_cast<HANDLE>(1)), 1);
  Configure("[os]\nmajor=6\nminor=1\nterminal_server=yes\n");
  EXPECT_EQ(SysTestTerminalServer(reinterpret_cast<HANDLE>(1)), 0);
  EXPECT_EQ(SysTestTerminalServer(nullptr), 1);  // no handle: the suite test
  // The cached form computes once.
  Configure("[os]\nmajor=5\nminor=1\nterminal_server=yes\n");
  EXPECT_EQ(SysIsTerminalServer(nullptr), 1);
  PlatReloadConfig();
  ASSERT_TRUE(zematest::WriteText(zematest::Root() + "/config/platform.ini", "[os]\nmajor=5\nminor=1\n"));
  PlatReloadConfig();
  EXPECT_EQ(SysIsTerminalServer(nullptr), 1);
  SysResetCachedAnswers();
}

TEST(SysAdmin, AccessCheckAndSkippedTest) {
  Configure("[user]\nadmin=yes\n");
  EXPECT_EQ(SysCheckAdminToken(), 1);
  Configure("[user]\nadmin=no\n");
  EXPECT_EQ(SysCheckAdminToken(), 0);
  EXPECT_EQ(SysIsAdmin(nullptr), 0);
  DriverContext* ctx = zematest::NewContext(0x0204);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(SysIsAdmin(ctx), 1);  // created with 0x200: the test is skipped
  CtxReleaseEx(ctx, kReleaseDestroy);
}
