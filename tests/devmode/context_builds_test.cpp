// Kept builds of new contexts: a capability context made again after the
// context cache's window, with nothing stored changed, is given the kept
// build, and it is the context a full build makes; a change of stored
// settings or of the process's identity between the two creations is seen
// by the second. Each caller opens its own printer handle: a build is
// shared by the handles of one printer with one right, by no other handle,
// and a write through any handle or by another process is seen.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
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
#include "win/winspool.h"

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
  DriverContext* Caps() { return CapsOn(printer_); }
  DriverContext* CapsOn(HANDLE h) {
    now_ += 501;
    PlatSetTickCount(now_);
    return CtxCreateWithFlags(h, h, 0, 0, kCtxKindCaps, nullptr, nullptr);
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

// A handle of a printer by name, as a program opens it: the right to use
// the printer only.
HANDLE OpenUse(const WCHAR* name) {
  HANDLE h = nullptr;
  return OpenPrinterW(const_cast<WCHAR*>(name), &h, nullptr) ? h : nullptr;
}

// How the second handle is had, and whether it is given the build kept
// from the first.
struct OtherHandle {
  const char* what;
  HANDLE (*open)(HANDLE admin, HANDLE another);
  bool shared;
};

TEST_F(ContextBuilds, ABuildIsSharedByTheHandlesOfOnePrinterWithOneRight) {
  // A plain user: a handle opened for use may not write the printer's
  // data, one opened to administer it (while an administrator) may.
  HANDLE another = AddTestPrinter(u"Kept builds too");
  ASSERT_NE(another, nullptr);
  PlatSetIdentity(u"keeper", TRUE, TRUE);
  PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE admin = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(u"Kept builds"), &admin, &administer));
  PlatSetIdentity(u"keeper", FALSE, TRUE);
  const OtherHandle rows[] = {
      {"another handle for use", [](HANDLE, HANDLE) { return OpenUse(u"Kept builds"); }, true},
      {"the name in other case", [](HANDLE, HANDLE) { return OpenUse(u"KEPT BUILDS"); }, true},
      {"a handle that may write the printer's data", [](HANDLE admin, HANDLE) { return admin; }, false},
      {"a handle of another printer", [](HANDLE, HANDLE other) { return other; }, false},
  };
  for (const OtherHandle& row : rows) {
    SCOPED_TRACE(row.what);
    HANDLE first = OpenUse(u"Kept builds");
    ASSERT_NE(first, nullptr);
    DriverContext* built = CapsOn(first);
    ASSERT_NE(built, nullptr);
    CtxReleaseEx(built, kReleaseParkCaps);
    HANDLE second = row.open(admin, another);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    const LONG hits = CtxBuildHits();
    DriverContext* ctx = CapsOn(second);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(CtxBuildHits(), hits + (row.shared ? 1 : 0));
    if (row.shared) {
      // What the other handle was given is what a build through it makes.
      CtxBuildForgetAll();
      DriverContext* full = CapsOn(second);
      ASSERT_NE(full, nullptr);
      EXPECT_EQ(Settings(ctx, ctx->settings), Settings(full, full->settings));
      CtxReleaseEx(full, kReleaseDestroy);
    }
    CtxReleaseEx(ctx, kReleaseDestroy);
    if (second != admin && second != another) ClosePrinter(second);
    ClosePrinter(first);
  }
  ClosePrinter(admin);
  CloseTestPrinter(another);
}

// A stored device item written by a process started on the same machine.
void StoreRamElsewhere(DriverContext*, HANDLE) {
  const std::string root = PlatRoot();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child maps the machine's state afresh, as another program would.
    bool ok = PlatInit(root.c_str()) != FALSE;
    HANDLE h = ok ? OpenUse(u"Kept builds") : nullptr;
    DriverContext* ctx = h ? zematest::NewContext(0, h, h) : nullptr;
    if (ctx != nullptr) {
      ItemSetById(ctx, kRamItem, 0x2468);
      ok = StoreSaveItems(h, ctx, ItemRegion::kDevice, kStoreSaveForce) == 1;
      zematest::DestroyContext(ctx);
    }
    _exit(ok && ctx != nullptr ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(ContextBuilds, AWriteBetweenTwoHandlesCreationsIsSeen) {
  const Change changes[] = {
      {"a stored device item, through the printer's other handle", StoreRam, RamStored},
      {"a stored device item, by another process", StoreRamElsewhere, RamStored},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    HANDLE first = OpenUse(u"Kept builds");
    HANDLE second = OpenUse(u"Kept builds");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    DriverContext* before = CapsOn(first);
    ASSERT_NE(before, nullptr);
    ASSERT_FALSE(c.seen(before)) << "the change must show in the settings";
    CtxReleaseEx(before, kReleaseParkCaps);
    const LONG kept = CtxBuildHits();
    DriverContext* again = CapsOn(second);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(CtxBuildHits(), kept + 1) << "the other handle takes the kept build";
    DriverContext* writer = zematest::NewContext(0, printer_, printer_);
    ASSERT_NE(writer, nullptr);
    c.make(writer, printer_);
    // The next row starts from the item as it was.
    CtxReleaseEx(again, kReleaseParkCaps);
    const LONG hits = CtxBuildHits();
    DriverContext* after = CapsOn(first);
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(c.seen(after));
    EXPECT_EQ(CtxBuildHits(), hits) << "a write makes a full build";
    CtxReleaseEx(after, kReleaseDestroy);
    ItemSetById(writer, kRamItem, 0);
    ASSERT_EQ(StoreSaveItems(printer_, writer, ItemRegion::kDevice, kStoreSaveForce), 1);
    zematest::DestroyContext(writer);
    ClosePrinter(second);
    ClosePrinter(first);
  }
}

}  // namespace
