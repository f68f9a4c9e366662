// Reuse of parked contexts for a real printer: the match rules of the
// cache (handle, flags, kind, name, document mode) and the 500 ms lifetime.
#include <atomic>
#include <thread>
#include <vector>

#include "support/context_fixture.h"
#include "plat/plat.h"
#include "support/test_printer.h"
#include "win/winspool.h"
#include "settings/context_cache.h"
#include "settings/context_services.h"
#include "settings/sys_locks.h"
#include "settings/sys_printer.h"
#include "settings/item_ids.h"

namespace {

// Creates contexts for an open printer, releases them in a chosen mode and creates again, to see
// when the parked context comes back and when a new one is built. Requests go through one helper,
// so a test states the flags, kind, document mode and handle it varies. The fixture opens two
// handles to one printer, which lets a handle mismatch be tried while the name stays equal. Time
// is a set tick count rather than a running clock, except in the thread test, and teardown empties
// the cache before the handles and locks go.
class CacheLookupTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SysInitLocks();
    PlatSetTickCount(10000);
    printer_ = AddAndOpenPrinter(u"Office Printer");
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    OpenPrinterW(const_cast<LPWSTR>(u"Office Printer"), &other_, &defaults);
  }
  void TearDown() override {
    // The argument 1 drops parked contexts whatever their age; it runs first, while the printer
    // handles and the cache's locks still exist.
    CtxCacheExpire(1);
    ClosePrinter(printer_);
    ClosePrinter(other_);
    PlatClearTickCount();
    SysFreeLocks();
    EngineTest::TearDown();
  }
  DriverContext* Create(WORD flags, DWORD kind, DWORD mode = 0, HANDLE h = nullptr) {
    // A null handle falls back to printer_, so a test passes one explicitly just when it wants the
    // second handle.
    return CtxCreateNoDriverInfo(h ? h : printer_, nullptr, 0, flags, kind, mode, nullptr);
  }
  HANDLE printer_ = nullptr;
  HANDLE other_ = nullptr;
};

}  // namespace

TEST_F(CacheLookupTest, ContextKnowsItsPrinter) {
  DriverContext* c = Create(0, kCtxKindUi);
  ASSERT_NE(c, nullptr);
  // The helper passes no printer record, so these names have to come from the printer behind the
  // handle.
  EXPECT_EQ(std::u16string(c->work->printerName), u"Office Printer");
  EXPECT_EQ(std::u16string(c->work->driverName), kTestDriver);
  EXPECT_EQ(c->work->connection, 2);
  EXPECT_EQ(SysIsConnection(c), 0);
  EXPECT_EQ(CtxHasModelFlag(c, 1), 1);  // the model of the driver name supports custom media
  CtxReleaseEx(c, kReleaseDestroy);
}

TEST_F(CacheLookupTest, ReuseWithin500Ms) {
  DriverContext* a = Create(0, kCtxKindUi);
  // The odd value marks this context, so a later read shows whether its settings survived parking.
  ItemSetById(a, ItemId::wdmFreeSizeWidth, 4321);
  CtxRelease(a);
  // Parked at 10000 and asked for at 10500 gives an age of exactly 500 ms, the last age that still
  // matches.
  PlatSetTickCount(10500);
  DriverContext* b = Create(0, kCtxKindUi);
  EXPECT_EQ(b, a);
  EXPECT_EQ(ItemGetById(b, ItemId::wdmFreeSizeWidth), 4321);  // settings as parked
  // Parking again restarts the age: at 11001 it is 501 ms counted from here, not 1001 ms from the
  // first park.
  CtxRelease(b);
  PlatSetTickCount(11001);  // 501 ms after the second park
  DriverContext* c = Create(0, kCtxKindUi);
  // The new context may get the address of the freed one, so the test compares the marker item
  // instead of the pointers.
  EXPECT_NE(c, nullptr);
  EXPECT_EQ(ItemGetById(c, ItemId::wdmFreeSizeWidth), 0);  // a new context: the old one expired
  EXPECT_EQ(CtxCacheCount(), 0);
  CtxReleaseEx(c, kReleaseDestroy);
}

TEST_F(CacheLookupTest, MatchRules) {
  struct Case {
    // The first three values after the label say how the context is parked, the next four describe
    // the second request, and the last is the expected outcome. The parked context is created with
    // flags 0 on printer_.
    const char* what;
    WORD parkMode;
    DWORD parkKind;
    DWORD parkDocMode;
    WORD flags;
    DWORD kind;
    DWORD docMode;
    bool otherHandle;
    // Neighbouring rows differ in little, which isolates a rule. Against a context parked with
    // flags 0, a request with 0x0001 misses but 0x0801 hits, so 0x0800 relaxes the flag
    // comparison. 0x1000 on its own does not let another handle match; together with 0x0800 it
    // does.
    bool reused;
  } cases[] = {
      {"same", kReleasePark, kCtxKindUi, 0, 0, kCtxKindUi, 0, false, true},
      {"general never to caps", kReleasePark, kCtxKindCaps, 0, 0, kCtxKindCaps, 0, false, false},
      {"caps table", kReleaseParkCaps, kCtxKindCaps, 0, 0, kCtxKindCaps, 0, false, true},
      {"caps never to another kind", kReleaseParkCaps, kCtxKindCaps, 0, 0, kCtxKindUi, 0, false, false},
      {"other kind", kReleasePark, kCtxKindUi, 0, 0, kCtxKindDocProps, 0, false, false},
      {"flags 0x0001", kReleasePark, kCtxKindUi, 0, 0x0001, kCtxKindUi, 0, false, false},
      {"flags 0x0801", kReleasePark, kCtxKindUi, 0, 0x0801, kCtxKindUi, 0, false, true},
      {"other handle", kReleasePark, kCtxKindUi, 0, 0, kCtxKindUi, 0, true, false},
      {"0x1000 alone", kReleasePark, kCtxKindUi, 0, 0x1000, kCtxKindUi, 0, true, false},
      {"0x1800", kReleasePark, kCtxKindUi, 0, 0x1800, kCtxKindUi, 0, true, true},
      {"doc mode 2 wanted", kReleasePark, kCtxKindDocProps, 1, 0, kCtxKindDocProps, 2, false, false},
      {"doc mode 2 both", kReleasePark, kCtxKindDocProps, 2, 0, kCtxKindDocProps, 2, false, true},
  };
  for (const Case& c : cases) {
    DriverContext* a = Create(0, c.parkKind, c.parkDocMode);
    ASSERT_NE(a, nullptr) << c.what;
    CtxReleaseEx(a, c.parkMode);
    HANDLE h = c.otherHandle ? other_ : printer_;
    DriverContext* b = Create(c.flags, c.kind, c.docMode, h);
    ASSERT_NE(b, nullptr) << c.what;
    // While a stays parked, b cannot be given its address, so equal pointers mean reuse.
    EXPECT_EQ(b == a, c.reused) << c.what;
    if (b == a) {
      EXPECT_EQ(b->printer, h) << c.what;  // 0x1800 adopts the caller's handle
    }
    CtxReleaseEx(b, kReleaseDestroy);
    // A row that misses leaves its context parked; dropping it keeps it from matching in the next
    // row.
    CtxCacheExpire(1);
  }
}

TEST_F(CacheLookupTest, ParkedContextWithoutSettingsIsNotHandedToATypeThatNeedsThem) {
  DriverContext* four = Create(0x0004, kCtxKindUi);
  ASSERT_EQ(four->settings, nullptr);
  CtxRelease(four);
  // The relaxed comparison of 0x0800 would accept the parked context, but type 0 needs settings
  // and that one holds a null pointer, so a new context must be built.
  DriverContext* zero = Create(0x0800, kCtxKindUi);
  EXPECT_NE(zero, four);
  EXPECT_NE(zero->settings, nullptr);
  CtxReleaseEx(zero, kReleaseDestroy);
  // The miss left the first context parked, and type 4 works without settings, so this request
  // gets it.
  DriverContext* again = Create(0x0804, kCtxKindUi);
  EXPECT_EQ(again, four);
  CtxReleaseEx(again, kReleaseDestroy);
}

TEST_F(CacheLookupTest, CallerRecordsAreCopied) {
  WCHAR name[] = u"Office Printer";
  WCHAR driver[] = u"TERVOX MODELC ZEMA";
  // 220 public plus 80 private bytes fill the 300 exactly, so a copy that trusts the two size
  // fields stays inside the buffer.
  BYTE devmode[300] = {};
  reinterpret_cast<DEVMODEW*>(devmode)->dmSize = 220;
  reinterpret_cast<DEVMODEW*>(devmode)->dmDriverExtra = 80;  // a short private part
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = name;
  pi.pDriverName = driver;
  pi.pDevMode = reinterpret_cast<DEVMODEW*>(devmode);
  DRIVER_INFO_3W di{};
  di.pDriverPath = const_cast<LPWSTR>(u"C:\\drv\\libzemagr.dll");
  di.pHelpFile = const_cast<LPWSTR>(u"C:\\drv\\zemaus.hlp");
  di.pDependentFiles = const_cast<LPWSTR>(u"x\0");
  DriverContext* c = CtxCreate(printer_, nullptr, 0, 0, kCtxKindUi, 0, &pi, &di);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->work->printerInfo, nullptr);
  // A different address with equal text shows that the context does not depend on the caller's
  // record staying alive.
  EXPECT_NE(c->work->printerInfo->pPrinterName, name);
  EXPECT_EQ(std::u16string(c->work->printerInfo->pPrinterName), name);
  EXPECT_EQ(c->work->printerInfo->pDevMode->dmDriverExtra, 80);
  ASSERT_NE(c->work->driverInfo, nullptr);
  EXPECT_EQ(std::u16string(c->work->driverInfo->pHelpFile), u"C:\\drv\\zemaus.hlp");
  // The caller named a dependent file, yet the copy holds null here, so code reading driverInfo
  // must not expect the list.
  EXPECT_EQ(c->work->driverInfo->pDependentFiles, nullptr);
  CtxReleaseEx(c, kReleaseDestroy);
}

TEST_F(CacheLookupTest, OverlongNamesLeaveTheirSlotsEmpty) {
  std::u16string longName(300, u'P');
  std::u16string longDriver(70, u'D');
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = longName.data();
  pi.pDriverName = longDriver.data();
  DriverContext* c = CtxCreateWithPrinterInfo(printer_, nullptr, 0, kCtxKindUi, &pi);
  ASSERT_NE(c, nullptr);
  // A name of 300 characters does not fit, and the slot is left empty rather than filled with a
  // shortened name that could match a different printer.
  EXPECT_EQ(c->work->printerName[0], 0);
  EXPECT_EQ(c->work->rawPrinterName[0], 0);
  // An overlong driver name is never cut into the slot; the build's
  // fallback name stands in for it.
  EXPECT_EQ(std::u16string(c->work->driverName), u"JP");
  CtxReleaseEx(c, kReleaseDestroy);
  // A 260-character name fits its 261-character slot.
  std::u16string fits(260, u'F');
  pi.pPrinterName = fits.data();
  pi.pDriverName = nullptr;
  c = CtxCreateWithPrinterInfo(printer_, nullptr, 0, kCtxKindUi, &pi);
  EXPECT_EQ(std::u16string(c->work->printerName), fits);
  CtxReleaseEx(c, kReleaseDestroy);
}

TEST_F(CacheLookupTest, ThreadsCreatingAndReleasingShareTheCache) {
  PlatClearTickCount();  // real time: parked contexts expire while the threads run
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop changes t while earlier threads are
    // running.
    threads.emplace_back([&, t] {
      PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
      // Each thread opens its own handle; with flags 0 a context parked under another open handle
      // does not match, so threads compete for slots rather than for each other's contexts.
      HANDLE h = nullptr;
      OpenPrinterW(const_cast<LPWSTR>(u"Office Printer"), &h, &defaults);
      for (int i = 0; i < 40; ++i) {
        // Adding t makes threads 0 and 2 begin with the user interface kind and 1 and 3 with caps,
        // so both parking modes are in use at once.
        DWORD kind = (i + t) % 2 ? kCtxKindCaps : kCtxKindUi;
        DriverContext* c = CtxCreateNoDriverInfo(h, nullptr, 0, 0, kind, 0, nullptr);
        if (c == nullptr) {
          ++failures;
          continue;
        }
        ItemSetById(c, ItemId::wdmFreeSizeWidth, i);  // the context belongs to this thread now
        CtxReleaseEx(c, kind == kCtxKindCaps ? kReleaseParkCaps : kReleasePark);
      }
      ClosePrinter(h);
    });
  }
  for (std::thread& th : threads) th.join();
  // Workers only count failures; the check waits until the joins have made the total final.
  EXPECT_EQ(failures.load(), 0);
  EXPECT_LE(CtxCacheCount(), 4);
}
