// Context creation and destruction, and the ContextCache with a settable
// clock: parking, expiry at 500 ms (also across the tick wrap), eviction of
// the oldest slot, purge.
#include "support/context_fixture.h"
#include "plat/plat.h"
#include "settings/context_cache.h"
#include "settings/item_ids.h"
#include "settings/sys_locks.h"
#include "win/winspool.h"

namespace {

DriverContext* NewContext(WORD flags = 0, DWORD kind = kCtxKindUi) {
  return CtxCreateWithFlags(nullptr, nullptr, 0, flags, kind, nullptr, nullptr);
}

class CacheTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SysInitLocks();
  }
  void TearDown() override {
    CtxCacheExpire(1);
    EXPECT_EQ(CtxCacheCount(), 0);
    PlatClearTickCount();
    SysFreeLocks();
    EngineTest::TearDown();
  }
};

BOOL FailImage(DriverContext*) { return FALSE; }
BYTE* NoDefaults(DriverContext*, int) { return nullptr; }

}  // namespace

TEST_F(EngineTest, CreatedContextOwnsItsTablesAndSettings) {
  EXPECT_NE(ctx_->items, CtxGetTemplate()->items);
  EXPECT_EQ(ctx_->items->count, 1989);
  ASSERT_NE(ctx_->settings, nullptr);
  ASSERT_NE(ctx_->work, nullptr);
  EXPECT_NE(ctx_->work->baseline, nullptr);
  EXPECT_NE(ctx_->work->modules, nullptr);
  EXPECT_EQ(ctx_->work->useMutex, 1);
  EXPECT_EQ(ctx_->work->testAdmin, 1);
  EXPECT_EQ(ctx_->work->kind, kCtxKindUi);
  for (BYTE* b : ctx_->work->undo) EXPECT_NE(b, nullptr);
}

TEST_F(EngineTest, TypeFourHasNoSettingsButTablesAndWorkArea) {
  DriverContext* c = NewContext(0x0304);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->settings, nullptr);
  EXPECT_EQ(c->image, nullptr);
  EXPECT_NE(c->items, nullptr);
  EXPECT_NE(c->work, nullptr);
  EXPECT_EQ(c->work->useMutex, 0);   // flag 0x100
  EXPECT_EQ(c->work->testAdmin, 0);  // flag 0x200
  EXPECT_EQ(c->work->contextType, 4);
  CtxReleaseEx(c, kReleaseDestroy);
}

TEST_F(EngineTest, GraphicsCallersKindIsMapped) {
  DriverContext* c = NewContext(4, kCtxKindGraphicsCaller);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->work->kind, kCtxKindGraphics);
  CtxReleaseEx(c, kReleaseDestroy);
}

TEST_F(EngineTest, FailedStepsLeaveNothingBehind) {
  CtxStepTable().loadImage = FailImage;
  EXPECT_EQ(NewContext(0), nullptr);
  DriverContext* four = NewContext(4);  // types 4 and up load no image
  EXPECT_NE(four, nullptr);
  CtxReleaseEx(four, kReleaseDestroy);
  CtxStepTable() = CtxStepDefaults();
  CtxStepTable().buildDefault = NoDefaults;
  EXPECT_EQ(NewContext(1), nullptr);
  CtxStepTable() = CtxStepDefaults();
}

// Each allocation of a creation is refused in turn. A creation that gives
// up returns null and leaves no block behind; one that carries on past the
// refusal still frees everything when destroyed; once nothing is refused
// the context is made.
TEST_F(EngineTest, EachRefusedAllocationLeavesNothingBehind) {
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = const_cast<LPWSTR>(u"Refusing Printer");
  pi.pDriverName = const_cast<LPWSTR>(u"TERVOX MODELC ZEMA");
  pi.pPortName = const_cast<LPWSTR>(u"LPT1:");
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = pi.pDriverName;
  di.pDriverPath = const_cast<LPWSTR>(u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\libzemagr.dll");
  di.pHelpFile = const_cast<LPWSTR>(u"zema.hlp");
  for (WORD flags : {WORD{0}, WORD{0x0304}}) {
    LONG n = 0;
    for (int made = 0; made == 0; ++n) {
      ASSERT_LT(n, 500) << "creation never finished";
      const LONG live = PlatGlobalBlocks();
      const LONG refused = PlatGlobalAllocRefused();
      PlatFailGlobalAllocAfter(n);
      DriverContext* c = CtxCreateWithFlags(nullptr, nullptr, 0, flags, kCtxKindUi, &pi, &di);
      PlatFailGlobalAllocAfter(-1);
      const bool hit = PlatGlobalAllocRefused() != refused;
      if (c != nullptr) CtxReleaseEx(c, kReleaseDestroy);
      EXPECT_EQ(PlatGlobalBlocks(), live) << "flags " << flags << ", allocation " << n << " refused";
      if (!hit) {
        EXPECT_NE(c, nullptr);
        made = 1;
      }
    }
    // The context, its item table, model, work area, undo levels and the
    // copies of the two records at least.
    EXPECT_GT(n, 10) << "flags " << flags;
  }
}

TEST_F(EngineTest, SnapshotGivesTheBaselineItsOwnFontTables) {
  DWORD h = FontTableAlloc(1, sizeof(FontSubstEntry));
  ItemSetById(ctx_, ItemId::zdmFontTable, h);
  ItemSetById(ctx_, ItemId::zdmFontTableNum, 1);
  EXPECT_EQ(CtxSnapshotSettings(ctx_), 1);
  DWORD copy = static_cast<DWORD>(ItemGetBaselineById(ctx_, ItemId::zdmFontTable));
  EXPECT_NE(copy, 0u);
  EXPECT_NE(copy, h);
  EXPECT_EQ(ItemGetBaselineById(ctx_, ItemId::zdmFontTableNum), 1);
}

TEST_F(CacheTest, ParkExpireAfterMoreThan500Ms) {
  struct Case {
    DWORD start;
    DWORD elapsed;
    bool expired;
  } cases[] = {
      {1000, 500, false}, {1000, 501, true},               // strictly older than 500 ms
      {0xFFFFFF00u, 0x1F0, false}, {0xFFFFFF00u, 0x1F5, true},  // across the wrap
      {0xFFFFFFFFu, 2, false},
  };
  for (const Case& c : cases) {
    PlatSetTickCount(c.start);
    DriverContext* p = NewContext();
    ASSERT_NE(p, nullptr);
    CtxRelease(p);
    EXPECT_EQ(CtxCacheCount(), 1);
    PlatSetTickCount(c.start + c.elapsed);
    CtxCacheExpire(0);
    EXPECT_EQ(CtxCacheCount(), c.expired ? 0 : 1) << c.start << " +" << c.elapsed;
    CtxCacheExpire(1);
  }
}

TEST_F(CacheTest, ThirdParkEvictsTheOldest) {
  PlatSetTickCount(0xFFFFFFF0u);
  DriverContext* a = NewContext();
  CtxRelease(a);
  PlatSetTickCount(0x10);  // after the wrap: a is still the oldest
  DriverContext* b = NewContext();
  CtxRelease(b);
  PlatSetTickCount(0x20);
  DriverContext* c = NewContext();
  DriverContext* evicted = CtxCachePark(c, kReleasePark);
  EXPECT_EQ(evicted, a);
  CtxReleaseEx(evicted, kReleaseDestroy);
  EXPECT_EQ(CtxCacheCount(), 2);
}

TEST_F(CacheTest, ModesAndJobBinderDecideParking) {
  DriverContext* a = NewContext();
  EXPECT_EQ(CtxCachePark(a, 1), a);  // any mode but 0 and 4 is not parked
  EXPECT_EQ(CtxCachePark(a, kReleaseParkCaps), nullptr);
  EXPECT_EQ(CtxCacheCount(), 1);
  DriverContext* b = NewContext();
  ItemSetById(b, ItemId::zdmKavelo, 3);
  EXPECT_EQ(CtxCachePark(b, kReleasePark), b);
  CtxReleaseEx(b, kReleaseDestroy);
  CtxCacheExpire(1);
  EXPECT_EQ(CtxCacheCount(), 0);
}

TEST_F(CacheTest, DestroyModesAndTheLiveFontBuffers) {
  for (WORD mode : {WORD{1}, WORD{5}}) {
    DriverContext* c = NewContext();
    DWORD h = FontTableAlloc(1, sizeof(FontListEntry));
    ItemSetById(c, ItemId::zdmDeviceFont, h);
    ItemSetById(c, ItemId::zdmDeviceFontNum, 1);
    CtxReleaseEx(c, mode);
    // Mode 1 leaves the live font buffer to the caller that took it over.
    EXPECT_EQ(HandleTableGet(h) != nullptr, mode == 1) << mode;
    if (mode == 1) FontTableFree(h);
  }
}

// The library's detach tears the engine down (parked contexts, the
// template's own tables, the handle table, the locks) and a library attached
// again in the same process builds it anew.
TEST(ContextDetach, TeardownThenAFreshAttach) {
  CtxStepTable() = CtxStepDefaults();
  SysInitLocks();
  DriverContext* parked = NewContext();
  ASSERT_NE(parked, nullptr);
  CtxReleaseEx(parked, kReleasePark);
  EXPECT_EQ(CtxCacheCount(), 1);

  CtxCacheExpire(1);
  CtxFreeTemplate();
  HandleTableFree();
  SysFreeLocks();
  EXPECT_EQ(CtxCacheCount(), 0);
  EXPECT_EQ(HandleTableCount(), 0u);

  SysInitLocks();
  ASSERT_NE(CtxGetTemplate()->items, nullptr);
  EXPECT_EQ(CtxGetTemplate()->items->count, 1989);
  DriverContext* fresh = NewContext();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->items->count, 1989);
  int probe = 0;
  const DWORD h = HandleTableAdd(&probe);
  EXPECT_EQ(HandleTableGet(h), &probe);
  HandleTableRemove(h);
  CtxReleaseEx(fresh, kReleaseDestroy);
  CtxCacheExpire(1);
  SysFreeLocks();
}
