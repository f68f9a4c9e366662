// Kept builds of new contexts: a capability context made again after the
// context cache's window, with nothing stored changed, is given the kept
// build, and it is the context a full build makes; a change of stored
// settings or of the process's identity between the two creations is seen
// by the second.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "rules/datafile_steps.h"
#include "datafile/image_cache.h"
#include "settings/context.h"
#include "settings/context_builds.h"
#include "settings/context_cache.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/env_flags.h"
#include "settings/item_store.h"
#include "settings/font_tables.h"
#include "settings/handle_table.h"
#include "storage/item_storage.h"
#include "support/context_fixture.h"
#include "support/test_printer.h"
#include "plat/identity.h"
#include "plat/plat.h"

namespace {

constexpr WORD kRamItem = 10012;  // a device item stored in printer data ("RAM")

class ContextBuilds : public ::testing::Test {
 protected:
  void SetUp() override {
    zematest::ResetEngine();
    CtxStepTable().loadImage = ImgStepLoadImage;
    CtxStepTable().freeImageUse = ImgStepFreeImageUse;
    CtxBuildForgetAll();
    printer_ = AddTestPrinter(u"Kept builds");
    ASSERT_NE(printer_, nullptr);
    PlatSetTickCount(now_);
    // The first context of a new printer stores its first-use state; the
    // builds under test come after it.
    DriverContext* first = Caps();
    ASSERT_NE(first, nullptr);
    CtxReleaseEx(first, kReleaseDestroy);
  }
  void TearDown() override {
    CtxCacheExpire(1);
    CtxBuildForgetAll();
    PlatClearTickCount();
    PlatSetIdentity(nullptr, FALSE, TRUE);
    ImgFreeProcessCache();
    if (printer_) CloseTestPrinter(printer_);
    zematest::ResetEngine();
  }
  // A capability context as the entry points make it, parked at release;
  // each creation comes after the window of the one before.
  DriverContext* Caps() {
    now_ += 501;
    PlatSetTickCount(now_);
    return CtxCreateWithFlags(printer_, printer_, 0, 0, kCtxKindCaps, nullptr, nullptr);
  }

  HANDLE printer_ = nullptr;
  DWORD now_ = 1000;
};

// A settings buffer as bytes, each font table's handle replaced by the
// table's entries: two contexts hold tables of their own.
std::vector<BYTE> Settings(DriverContext* ctx, BYTE* buffer) {
  std::vector<BYTE> out(buffer, buffer + kDmSettingsBufferSize);
  for (const FontTableKind& k : kFontTableKinds) {
    const ItemRecord* list = ItemFindById(ctx, k.listItem);
    const DWORD handle = static_cast<DWORD>(ItemReadIn(buffer, list));
    const LONG count = FontTableEntries(handle, static_cast<LONG>(ItemReadIn(buffer, ItemFindById(ctx, k.countItem))),
                                        k.entrySize);
    ItemWriteIn(out.data(), list, 0);
    const auto* entries = static_cast<const BYTE*>(HandleTableGet(handle));
    if (entries != nullptr) out.insert(out.end(), entries, entries + count * k.entrySize);
  }
  return out;
}

TEST_F(ContextBuilds, AKeptBuildIsTheContextAFullBuildMakes) {
  DriverContext* first = Caps();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->image, nullptr);
  CtxReleaseEx(first, kReleaseParkCaps);
  const LONG hits = CtxBuildHits();
  DriverContext* kept = Caps();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(CtxBuildHits(), hits + 1) << "the second creation takes the kept build";
  CtxBuildForgetAll();
  DriverContext* full = Caps();
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(CtxBuildHits(), hits + 1);
  EXPECT_EQ(Settings(kept, kept->settings), Settings(full, full->settings));
  EXPECT_EQ(Settings(kept, kept->work->baseline), Settings(full, full->work->baseline));
  ASSERT_EQ(kept->items->count, full->items->count);
  for (int i = 0; i < kept->items->count; ++i) {
    const ItemRecord& a = kept->items->records[i];
    const ItemRecord& b = full->items->records[i];
    EXPECT_EQ(a.state, b.state) << "item " << a.id;
    EXPECT_EQ(a.runtimeFlags, b.runtimeFlags) << "item " << a.id;
  }
  EXPECT_EQ(kept->work->refreshFlags, full->work->refreshFlags);
  EXPECT_EQ(kept->work->changed, full->work->changed);
  CtxReleaseEx(kept, kReleaseDestroy);
  CtxReleaseEx(full, kReleaseDestroy);
}

// What changes between two creations, and how the second shows it.
struct Change {
  const char* what;
  void (*make)(DriverContext* ctx, HANDLE printer);
  bool (*seen)(DriverContext* ctx);
};

void StoreRam(DriverContext* ctx, HANDLE printer) {
  ItemSetById(ctx, kRamItem, 0x2468);
  ASSERT_EQ(StoreSaveItems(printer, ctx, ItemRegion::kDevice, kStoreSaveForce), 1);
}
bool RamStored(DriverContext* ctx) { return ItemGetById(ctx, kRamItem) == 0x2468; }

void BecomeAdmin(DriverContext*, HANDLE) { PlatSetIdentity(u"keeper", TRUE, TRUE); }
bool AdminSeen(DriverContext* ctx) { return DmGetEnvFlag(ctx->settings, EnvFlag::kAdmin) == 1; }

void BecomeUser(DriverContext*, HANDLE) { PlatSetIdentity(u"keeper", FALSE, TRUE); }
bool UserSeen(DriverContext* ctx) { return DmGetEnvFlag(ctx->settings, EnvFlag::kAdmin) == 0; }

TEST_F(ContextBuilds, AChangeBetweenTwoCreationsIsSeen) {
  const Change changes[] = {
      {"a stored device item", StoreRam, RamStored},
      {"the process becomes a plain user", BecomeUser, UserSeen},
      {"the process becomes an administrator", BecomeAdmin, AdminSeen},
  };
  PlatSetIdentity(u"keeper", TRUE, TRUE);
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    DriverContext* before = Caps();
    ASSERT_NE(before, nullptr);
    ASSERT_FALSE(c.seen(before)) << "the change must show in the settings";
    CtxReleaseEx(before, kReleaseParkCaps);
    // The build is kept: a creation with nothing changed takes it.
    DriverContext* again = Caps();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(c.seen(again));
    DriverContext* other = zematest::NewContext(0, printer_, printer_);
    ASSERT_NE(other, nullptr);
    c.make(other, printer_);
    zematest::DestroyContext(other);
    CtxReleaseEx(again, kReleaseParkCaps);
    const LONG hits = CtxBuildHits();
    DriverContext* after = Caps();
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(c.seen(after));
    EXPECT_EQ(CtxBuildHits(), hits) << "a change makes a full build";
    CtxReleaseEx(after, kReleaseDestroy);
  }
}

}  // namespace
