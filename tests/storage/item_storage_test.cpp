// Item storage walks: every storage kind round-trips through a new context,
// stored values that are missing, short, long or garbled are repaired, the
// packed lock values and their migration from the per-bit keys, the
// baseline skip of device saves, the keep-empty items of the INI, the
// INI-mode pass under the chapter module's veto, two processes saving
// different items of one printer at once, and saves killed at any point.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/context_fixture.h"
#include "support/test_printer.h"
#include "settings/item_ids.h"
#include "settings/handle_table.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/lookup_tables.h"
#include "settings/sys_mutex.h"
#include "storage/data_dirs.h"
#include "storage/item_storage.h"
#include "storage/store_access.h"
#include "storage/stored_tables.h"
#include "win/profile.h"
#include "win/winspool.h"

namespace {

constexpr WCHAR kPrinter[] = u"Store Printer";

std::u16string Str(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

class StoreTest : public PrinterContextTest {
 protected:
  StoreTest() : PrinterContextTest(kPrinter) {}
  // Raw printer data: the type and bytes, or false when missing.
  bool Raw(const WCHAR* name, DWORD* type, std::vector<BYTE>* bytes) {
    DWORD needed = 0;
    GetPrinterDataW(printer_, const_cast<LPWSTR>(name), type, nullptr, 0, &needed);
    if (needed == 0) return false;
    bytes->assign(needed, 0);
    return GetPrinterDataW(printer_, const_cast<LPWSTR>(name), type, bytes->data(), needed,
                           &needed) == ERROR_SUCCESS;
  }
  void Put(const WCHAR* name, const void* data, DWORD size, DWORD type = REG_BINARY) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), type,
                              static_cast<LPBYTE>(const_cast<void*>(data)), size),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  std::u16string Ini(const WCHAR* key) {
    WCHAR out[600] = {};
    IniGetString(kPrinter, key, u"<missing>", out, 600, PathGetPrinterIni(ctx_));
    return out;
  }
};

// ---------------------------------------------------------------------------
// Printer data.

TEST_F(StoreTest, EveryPrinterDataKindRoundTripsThroughANewContext) {
  struct Case {
    WORD id;
    const WCHAR* key;
    DWORD regType;
    DWORD bytes;
    LONG value;
  };
  const Case cases[] = {
      {10013, u"RAMType", REG_BINARY, 1, 0xA5},          // unsigned 8-bit
      {10175, u"Tray1Paper", REG_BINARY, 2, 0xBEEF},     // unsigned 16-bit
      {10276, u"CoverTray", REG_BINARY, 2, -3},          // signed 16-bit
      {10012, u"RAM", REG_BINARY, 4, 0x12345678},        // 32-bit
      {10014, u"Duplex", REG_BINARY, 4, 1},              // one bit: 0 or 1 in 4 bytes
      {10275, u"Logging", REG_DWORD, 4, 7},              // the one REG_DWORD
  };
  for (const Case& c : cases) ItemSetById(ctx_, c.id, c.value);
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::zdmOther), u"model-code-Ä");
  ASSERT_EQ(StoreSaveItems(printer_, ctx_, 2, kStoreSaveForce), 1);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    DWORD type = 0;
    std::vector<BYTE> raw;
    ASSERT_TRUE(Raw(c.key, &type, &raw));
    EXPECT_EQ(type, c.regType);
    EXPECT_EQ(raw.size(), c.bytes);
  }
  DWORD type = 0;
  std::vector<BYTE> raw;
  ASSERT_TRUE(Raw(u"Other", &type, &raw));
  EXPECT_EQ(raw.size(), 33u);  // the whole field

  DriverContext* c2 = Fresh();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(ItemGetById(c2, c.id), ItemGetById(ctx_, c.id));
  }
  WCHAR text[40] = {};
  ItemGetString(c2, ItemFindById(c2, 10274), text, 40);
  EXPECT_EQ(Str(text), u"model-code-Ä");
  CtxReleaseEx(c2, kReleaseDestroy);
}

// Custom media is built in (feature switch 5, feature bit 12): whether a
// model has it is the model's flag alone.
TEST_F(StoreTest, CustomMediaFollowsTheModelFlag) {
  ItemRecord* count = ItemFindById(ctx_, ItemId::wdmCustomMediaDataNum);
  ctx_->work->modelFlags = 0;
  EXPECT_EQ(StoreModelHasCustomMedia(ctx_), 0);
  EXPECT_EQ(StoreIsCustomMediaItem(ctx_, count), 0);
  ctx_->work->modelFlags = 1;
  EXPECT_EQ(StoreModelHasCustomMedia(ctx_), 1);
  EXPECT_EQ(StoreIsCustomMediaItem(ctx_, count), 1);
  EXPECT_EQ(StoreIsCustomMediaItem(ctx_, ItemFindById(ctx_, ItemId::wdmCustomMediaMaxNum)), 0);
}

TEST_F(StoreTest, WideTextRoundTripsInPrinterData) {
  // No wide item is stored by the catalogue; give one a key for the test.
  ItemRecord* rec = ItemFindById(ctx_, ItemId::dmFormName);  // dmFormName, 64 bytes
  rec->storageKey = u"TestForm";
  ItemSetString(ctx_, rec, u"Letter Ω");
  ASSERT_EQ(StoreWriteItemPrinterData(printer_, ctx_, rec), 1);
  DriverContext* c2 = Fresh();
  ItemRecord* rec2 = ItemFindById(c2, 20);
  rec2->storageKey = u"TestForm";
  ItemSetString(c2, rec2, u"stale stale stale");
  ASSERT_EQ(StoreReadItemPrinterData(printer_, c2, rec2, 0, nullptr), 1);
  WCHAR text[40] = {};
  ItemGetString(c2, rec2, text, 40);
  EXPECT_EQ(Str(text), u"Letter Ω");
  rec->storageKey = nullptr;
  rec2->storageKey = nullptr;
  CtxReleaseEx(c2, kReleaseDestroy);
}

TEST_F(StoreTest, MissingShortLongAndGarbledValuesAreRepaired) {
  DriverContext* base = Fresh();
  const LONG defRam = static_cast<LONG>(ItemGetById(base, ItemId::zdmPrinterMemory));
  CtxReleaseEx(base, kReleaseDestroy);

  struct Case {
    const char* what;
    const WCHAR* name;
    std::vector<BYTE> stored;  // empty: value deleted
    WORD id;
    LONG expect;               // -999: the default
  };
  const Case cases[] = {
      {"missing", u"RAM", {}, 10012, -999},
      {"short number", u"RAM", {0x34, 0x12}, 10012, 0x1234},  // the rest is zero, not stale
      {"long number", u"RAM", {1, 2, 3, 4, 5, 6}, 10012, -999},
      {"garbled bit", u"Duplex", {0, 0, 0x80, 0}, 10014, 1},  // any non-zero is set
      {"short bit", u"Duplex", {0}, 10014, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A context whose item holds a stale value that must not survive.
    ItemSetById(ctx_, c.id, 0x7FFFFFFF);
    DeletePrinterDataW(printer_, const_cast<LPWSTR>(c.name));
    if (!c.stored.empty()) Put(c.name, c.stored.data(), static_cast<DWORD>(c.stored.size()));
    ItemRecord* rec = ItemFindById(ctx_, c.id);
    int ok = StoreReadItemPrinterData(printer_, ctx_, rec, 0, nullptr);
    if (c.expect == -999) {
      EXPECT_EQ(ok, 0);
      EXPECT_EQ(ItemGetById(ctx_, c.id), 0x7FFFFFFF);  // unchanged
      DriverContext* c2 = Fresh();
      EXPECT_EQ(ItemGetById(c2, c.id), defRam);  // a new context keeps the default
      CtxReleaseEx(c2, kReleaseDestroy);
    } else {
      EXPECT_EQ(ok, 1);
      EXPECT_EQ(ItemGetById(ctx_, c.id), c.expect);
    }
  }
  // In terminal-server mode the value comes from the client's printer:
  // without the connection service nothing is fetched and nothing changes,
  // whatever the local printer data holds.
  const DWORD local = 0x1234;
  Put(u"RAM", &local, 4);
  ItemSetById(ctx_, ItemId::zdmPrinterMemory, 77);
  EXPECT_EQ(StoreReadItemPrinterData(printer_, ctx_, ItemFindById(ctx_, ItemId::zdmPrinterMemory), kStoreModeTerminal,
                                     nullptr),
            0);
  StoreLoadItemsEx(printer_, ctx_, 2, kStoreModeTerminal, nullptr);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmPrinterMemory), 77);
  // A short text leaves no scratch bytes behind it.
  ItemRecord* other = ItemFindById(ctx_, ItemId::zdmOther);
  ItemSetString(ctx_, other, u"XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX");
  Put(u"Other", "ab", 2);
  ASSERT_EQ(StoreReadItemPrinterData(printer_, ctx_, other, 0, nullptr), 1);
  WCHAR text[40] = {};
  ItemGetString(ctx_, other, text, 40);
  EXPECT_EQ(Str(text), u"ab");
}

// ---------------------------------------------------------------------------
// Packed lock values.

TEST_F(StoreTest, PackedLockValuesMigrateFromThePerBitKeys) {
  DWORD one = 1;
  Put(u"LockDriver", &one, 4);
  Put(u"LockColor", &one, 4);
  Put(u"LockDuplex", &one, 4);
  DriverContext* c = Fresh();
  EXPECT_EQ(ItemGetById(c, ItemId::zdmLockInfoLockInfo), 1);
  EXPECT_EQ(ItemGetById(c, ItemId::zdmLock001InfoBitColor), 1);
  EXPECT_EQ(ItemGetById(c, ItemId::zdmLock000InfoBitDuplex), 1);
  EXPECT_EQ(ItemGetById(c, ItemId::zdmLock000InfoBitTray), 0);
  CtxReleaseEx(c, kReleaseDestroy);
  DWORD type = 0;
  std::vector<BYTE> raw;
  ASSERT_TRUE(Raw(u"zdmLockInfo", &type, &raw));
  EXPECT_EQ(raw, (std::vector<BYTE>{1, 0, 0, 0}));
  ASSERT_TRUE(Raw(u"zdmLock000InfoBit", &type, &raw));
  EXPECT_EQ(raw, (std::vector<BYTE>{1u << 5}));  // LockDuplex is bit 5 of its byte
  ASSERT_TRUE(Raw(u"zdmLock001InfoBit", &type, &raw));
  EXPECT_EQ(raw, (std::vector<BYTE>{1}));        // LockColor is bit 0 of the second byte
  // Once packed, the per-bit keys no longer count.
  DWORD zero = 0;
  Put(u"LockDriver", &zero, 4);
  c = Fresh();
  EXPECT_EQ(ItemGetById(c, ItemId::zdmLockInfoLockInfo), 1);
  CtxReleaseEx(c, kReleaseDestroy);
}

TEST_F(StoreTest, PackedValuesRoundTrip) {
  BYTE lock000 = 0x82;  // LockSourceTray (bit 1) and LockResolution (bit 7)
  Put(u"zdmLock000InfoBit", &lock000, 1);
  DWORD info = 0x80000001u;
  Put(u"zdmLockInfo", &info, 4);
  DriverContext* c = Fresh();
  EXPECT_EQ(ItemGetById(c, ItemId::zdmLock000InfoBitTray), 1);
  EXPECT_EQ(ItemGetById(c, ItemId::zdmLock000InfoBitResolution), 1);
  EXPECT_EQ(ItemGetById(c, ItemId::zdmLock000InfoBitMedia), 0);
  EXPECT_EQ(ItemGetById(c, ItemId::zdmLockInfoLockInfo), 1);
  EXPECT_EQ(ItemGetById(c, ItemId::zdmLockInfoLockSmallPaperTray), 1);
  EXPECT_EQ(ItemGetById(c, ItemId::zdmLock001InfoBitColor), 0);  // the other byte of the same word
  ItemSetById(c, ItemId::zdmLock000InfoBitTray, 0);
  ItemSetById(c, ItemId::zdmLock000InfoBitMedia, 1);
  StoreSaveItems(printer_, c, 2, 0);
  CtxReleaseEx(c, kReleaseDestroy);
  DWORD type = 0;
  std::vector<BYTE> raw;
  ASSERT_TRUE(Raw(u"zdmLock000InfoBit", &type, &raw));
  EXPECT_EQ(raw, (std::vector<BYTE>{0x84}));
}

TEST_F(StoreTest, UnchangedDeviceSaveWritesOnlyThePackedValues) {
  DriverContext* c = Fresh();
  const WCHAR* names[] = {u"RAM", u"Tray1Paper", u"zdmLockInfo", u"zdmLock000InfoBit",
                          u"zdmLock001InfoBit"};
  for (const WCHAR* n : names) DeletePrinterDataW(printer_, const_cast<LPWSTR>(n));
  StoreSaveItems(printer_, c, 2, 0);
  DWORD type = 0;
  std::vector<BYTE> raw;
  EXPECT_FALSE(Raw(u"RAM", &type, &raw));
  EXPECT_FALSE(Raw(u"Tray1Paper", &type, &raw));
  EXPECT_TRUE(Raw(u"zdmLockInfo", &type, &raw));
  EXPECT_TRUE(Raw(u"zdmLock000InfoBit", &type, &raw));
  EXPECT_TRUE(Raw(u"zdmLock001InfoBit", &type, &raw));
  // A changed item is written; with force every keyed item is.
  ItemSetById(c, ItemId::zdmTray1Paper, 9);
  StoreSaveItems(printer_, c, 2, 0);
  EXPECT_TRUE(Raw(u"Tray1Paper", &type, &raw));
  EXPECT_FALSE(Raw(u"RAM", &type, &raw));
  StoreSaveItems(printer_, c, 2, kStoreSaveForce);
  EXPECT_TRUE(Raw(u"RAM", &type, &raw));
  CtxReleaseEx(c, kReleaseDestroy);
}

// ---------------------------------------------------------------------------
// INI.

TEST_F(StoreTest, IniItemsRoundTripThroughANewContext) {
  ItemSetById(ctx_, ItemId::zdmPrnMethod, 3);           // PrnMethod, devmode region, u8
  ItemSetById(ctx_, ItemId::zdmFrontFunc, 0x89ABCDEF);  // FrontFunc, u32
  ItemSetById(ctx_, ItemId::wdmChapterUseTray1, -2);          // wdmChapterUseTray1, s16, user region
  ItemSetById(ctx_, ItemId::wdmImageFormNumber, 65000);      // ImageFormNumber, u16
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmOvlPath), u"C:\\overlays\\ä");
  ItemSetById(ctx_, ItemId::zdmActionProof, 1);           // bits of "zdmAction"
  ItemSetById(ctx_, ItemId::zdmActionSave, 1);
  StoreSaveDocumentItems(printer_, ctx_);

  EXPECT_EQ(Ini(u"PrnMethod"), u"3");
  EXPECT_EQ(Ini(u"FrontFunc"), u"2309737967");
  EXPECT_EQ(Ini(u"wdmChapterUseTray1"), u"-2");
  // Bits 1 and 8 as one number, with bit 3 (zdmActionStoredPrn) that the
  // defaults' fixed rule sets.
  EXPECT_EQ(Ini(u"zdmAction"), u"266");
  EXPECT_EQ(Ini(u"ACT_PROOFPRINT"), u"<missing>");

  DriverContext* c = Fresh();
  EXPECT_EQ(ItemGetById(c, ItemId::zdmPrnMethod), 3);
  EXPECT_EQ(static_cast<DWORD>(ItemGetById(c, ItemId::zdmFrontFunc)), 0x89ABCDEFu);
  EXPECT_EQ(ItemGetById(c, ItemId::wdmChapterUseTray1), -2);
  EXPECT_EQ(ItemGetById(c, ItemId::wdmImageFormNumber), 65000);
  EXPECT_EQ(ItemGetById(c, ItemId::zdmActionProof), 1);
  EXPECT_EQ(ItemGetById(c, ItemId::zdmActionSave), 1);
  EXPECT_EQ(ItemGetById(c, ItemId::zdmActionSecurity), 0);
  WCHAR text[80] = {};
  ItemGetString(c, ItemFindById(c, ItemId::wdmOvlPath), text, 80);
  EXPECT_EQ(Str(text), u"C:\\overlays\\ä");
  CtxReleaseEx(c, kReleaseDestroy);
}

// A save of the changes writes, in both document regions, the values that
// differ from the baseline and leaves the others as the INI holds them, so
// a value another process wrote since the baseline stands.
TEST_F(StoreTest, DocumentSaveOfTheChangesWritesWhatDiffersFromTheBaseline) {
  DriverContext* c = Fresh();
  ItemSetById(c, ItemId::zdmPrnMethod, 3);  // devmode region
  StoreSaveDocumentItems(printer_, c);
  ASSERT_EQ(CtxSnapshotSettings(c), 1);
  ASSERT_TRUE(IniWriteString(kPrinter, u"PrnMethod", u"5", PathGetPrinterIni(c)));
  ItemSetById(c, ItemId::wdmImageFormNumber, 12);  // user region
  ItemSetById(c, ItemId::zdmFrontFunc, 7);         // devmode region
  StoreSaveDocumentItems(printer_, c, kStoreSaveChanged);
  EXPECT_EQ(Ini(u"ImageFormNumber"), u"12");
  EXPECT_EQ(Ini(u"FrontFunc"), u"7");
  EXPECT_EQ(Ini(u"PrnMethod"), u"5");
  // A whole save writes every value again.
  StoreSaveDocumentItems(printer_, c);
  EXPECT_EQ(Ini(u"PrnMethod"), u"3");
  CtxReleaseEx(c, kReleaseDestroy);
}

TEST_F(StoreTest, TheIniModePassFollowsTheChapterModulesVeto) {
  ItemSetById(ctx_, ItemId::wdmChapterNum, 4);
  ItemSetById(ctx_, ItemId::wdmImageFormNumber, 12);
  StoreSaveItems(printer_, ctx_, 3, 0);
  EXPECT_EQ(Ini(u"wdmChapterNum"), u"4");
  EXPECT_EQ(Ini(u"ImageFormNumber"), u"12");             // under its key
  EXPECT_EQ(Ini(u"wdmImageFormNumber"), u"<missing>");   // vetoed: not under its name
  // Vetoed items keep their stores: device items still go to printer data.
  EXPECT_EQ(ItemFindById(ctx_, ItemId::zdmPrinterMemory)->storage, ItemStorage::kPrinterData);
  EXPECT_EQ(Str(ItemFindById(ctx_, ItemId::wdmImageFormNumber)->storageKey), u"ImageFormNumber");
  // The INI-mode load follows the same veto: the chapter items are read
  // under their names, every other item keeps its own store and key.
  DriverContext* c = Fresh();
  ItemSetById(c, ItemId::wdmChapterNum, 0);
  StoreLoadItems(printer_, c, 3, kStoreModeIni);
  EXPECT_EQ(ItemGetById(c, ItemId::wdmChapterNum), 4);
  EXPECT_EQ(Str(ItemFindById(c, ItemId::wdmChapterNum)->storageKey), u"wdmChapterNum");
  EXPECT_EQ(Str(ItemFindById(c, ItemId::wdmImageFormNumber)->storageKey), u"ImageFormNumber");
  EXPECT_EQ(ItemFindById(c, ItemId::zdmPrinterMemory)->storage, ItemStorage::kPrinterData);
  CtxReleaseEx(c, kReleaseDestroy);
}

TEST_F(StoreTest, IniAccessNeedsADriveLetterPath) {
  ItemRecord* rec = ItemFindById(ctx_, ItemId::zdmPrnMethod);  // PrnMethod
  ItemSetById(ctx_, ItemId::zdmPrnMethod, 6);
  for (const WCHAR* path : {u"relative\\zema.ini", u"\\\\server\\share\\zema.ini", u""}) {
    EXPECT_EQ(StoreWriteItemIni(printer_, ctx_, rec, path, nullptr, nullptr), 1);  // skipped as done
    EXPECT_EQ(StoreReadItemIni(ctx_, rec, path, nullptr, nullptr), 1);
  }
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmPrnMethod), 6);
  EXPECT_EQ(Ini(u"PrnMethod"), u"<missing>");
}

TEST_F(StoreTest, EmptyIniValueAgainstMissingKey) {
  struct Case {
    WORD id;
    const WCHAR* stored;  // null: key missing
    const WCHAR* expect;
  };
  const Case cases[] = {
      {524, u"", u""},          // keeps the empty value
      {524, nullptr, u"keep"},  // missing: unchanged
      {524, u"**", u"**"},      // asterisks that are not the filler are a value
      {1112, u"", u""},
      {1112, nullptr, u"keep"},
      {1161, u"", u"keep"},     // an ordinary item ignores an empty value
      {1161, nullptr, u"keep"},
      {1161, u"form", u"form"},
  };
  const WCHAR* ini = PathGetPrinterIni(ctx_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ItemRecord* rec = ItemFindById(ctx_, c.id);
    const WCHAR* savedKey = rec->storageKey;
    rec->storageKey = u"TestKey";
    IniWriteString(kPrinter, u"TestKey", c.stored, ini);
    ItemSetString(ctx_, rec, u"keep");
    EXPECT_EQ(StoreReadItemIni(ctx_, rec, ini, nullptr, nullptr), 1);
    WCHAR text[200] = {};
    ItemGetString(ctx_, rec, text, 200);
    EXPECT_EQ(Str(text), Str(c.expect));
    rec->storageKey = savedKey;
  }
}

TEST_F(StoreTest, IniNumbersAreCutByType) {
  struct Case {
    WORD id;
    const WCHAR* stored;
    ItemValue expect;
  };
  const Case cases[] = {
      {348, u"3000000000", 3000000000LL},  // unsigned 32-bit from 2^31 up, whole
      {37, u"300", 44},      // signed 8-bit: 300 cut to 44
      {37, u"-1", -1},
      {209, u"257", 1},      // unsigned 8-bit
      {997, u"70000", 4464}, // signed 16-bit
      {1160, u"-1", 65535},  // unsigned 16-bit
      {348, u"garbled", 0},  // no digits: 0, as _wtol gives
      {348, u"", 77},        // empty: unchanged
  };
  const WCHAR* ini = PathGetPrinterIni(ctx_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ItemRecord* rec = ItemFindById(ctx_, c.id);
    const WCHAR* savedKey = rec->storageKey;
    rec->storageKey = u"NumKey";
    IniWriteString(kPrinter, u"NumKey", c.stored, ini);
    ItemSetById(ctx_, c.id, 77);
    StoreReadItemIni(ctx_, rec, ini, nullptr, nullptr);
    EXPECT_EQ(ItemGetById(ctx_, c.id), c.expect);
    rec->storageKey = savedKey;
  }
}

// Numbers are written in decimal as their type holds them: signed types
// with their '-', unsigned ones from 2^31 up whole.
TEST_F(StoreTest, IniNumbersAreWrittenByType) {
  const std::tuple<WORD, ItemValue, std::u16string> cases[] = {
      {348, 3000000000LL, u"3000000000"},  // unsigned 32-bit
      {348, 0, u"0"},
      {37, -1, u"-1"},                     // signed 8-bit
      {209, 255, u"255"},                  // unsigned 8-bit
      {997, -32768, u"-32768"},            // signed 16-bit
      {1160, 65535, u"65535"},             // unsigned 16-bit
  };
  for (const auto& [id, value, text] : cases) {
    SCOPED_TRACE(id);
    ItemRecord* rec = ItemFindById(ctx_, id);
    ASSERT_NE(rec, nullptr);
    const WCHAR* ownKey = std::exchange(rec->storageKey, u"NumKey");
    ItemSetById(ctx_, id, value);
    EXPECT_EQ(ItemGetById(ctx_, id), value);
    EXPECT_EQ(StoreWriteItemIni(printer_, ctx_, rec, PathGetPrinterIni(ctx_), nullptr, nullptr), 1);
    rec->storageKey = ownKey;
    EXPECT_EQ(Ini(u"NumKey"), text);
  }
}

TEST_F(StoreTest, ContextsThatSkipTheIniReadNothingFromIt) {
  ItemSetById(ctx_, ItemId::zdmPrnMethod, 5);
  StoreSaveItems(printer_, ctx_, 1, 0);
  DriverContext* c = CtxCreateBasic(printer_, nullptr, 0, kCtxKindUi | kCtxKindCaps);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(ItemGetById(c, ItemId::zdmPrnMethod), 5);
  CtxReleaseEx(c, kReleaseDestroy);
  c = Fresh();
  EXPECT_EQ(ItemGetById(c, ItemId::zdmPrnMethod), 5);
  CtxReleaseEx(c, kReleaseDestroy);
}

// ---------------------------------------------------------------------------
// Two processes.

TEST_F(StoreTest, TwoProcessesSavingDifferentItemsKeepBoth) {
  constexpr int kRounds = 15;
  pid_t kid = fork();
  ASSERT_GE(kid, 0);
  if (kid == 0) {
    SysCloseDriverMutex();  // the child opens the mutex for itself
    int bad = 0;
    for (int i = 1; i <= kRounds; ++i) {
      DriverContext* c = CtxCreateBasic(printer_, nullptr, 0, kCtxKindUi);
      if (c == nullptr) _exit(2);
      ItemSetById(c, ItemId::zdmTray1Paper, 100 + i);  // Tray1Paper
      StoreSaveDeviceItems(printer_, c);
      CtxReleaseEx(c, kReleaseDestroy);
    }
    _exit(bad);
  }
  for (int i = 1; i <= kRounds; ++i) {
    DriverContext* c = Fresh();
    ItemSetById(c, ItemId::zdmTray2Paper, 200 + i);  // Tray2Paper
    StoreSaveDeviceItems(printer_, c);
    CtxReleaseEx(c, kReleaseDestroy);
  }
  int status = 0;
  waitpid(kid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  DriverContext* c = Fresh();
  EXPECT_EQ(ItemGetById(c, ItemId::zdmTray1Paper), 100 + kRounds);
  EXPECT_EQ(ItemGetById(c, ItemId::zdmTray2Paper), 200 + kRounds);
  CtxReleaseEx(c, kReleaseDestroy);
}

// ---------------------------------------------------------------------------
// Saves killed at any point.

// One of two generations of a printer's settings: every kind of store, with
// tables of different lengths so that a mix of the two would show.
struct Generation {
  LONG tray1, tray2;        // device items in printer data
  const WCHAR* other;       // a text item in printer data
  LONG chapterTray;         // a user-region item in the INI
  int fonts;                // entries of the device font list
  int subst;                // entries of the substitution table
  int media;                // custom-media rows in use
  BYTE lockByte;            // fills the locked default settings
};
constexpr Generation kGenA = {111, 333, u"alpha alpha alpha alpha alpha", 1, 3, 2, 2, 0xA1};
constexpr Generation kGenB = {222, 444, u"beta", 2, 5, 4, 3, 0xB2};

void FontName(WCHAR* field, char tag, int i) {
  std::memset(field, 0, 64);
  field[0] = static_cast<WCHAR>(tag);
  field[1] = static_cast<WCHAR>(u'0' + i);
}

void ApplyGeneration(DriverContext* c, const Generation& g) {
  const char tag = g.tray1 == kGenA.tray1 ? 'A' : 'B';
  ItemSetById(c, ItemId::zdmTray1Paper, g.tray1);
  ItemSetById(c, ItemId::zdmTray2Paper, g.tray2);
  ItemSetString(c, ItemFindById(c, ItemId::zdmOther), g.other);
  ItemSetById(c, ItemId::wdmChapterUseTray1, g.chapterTray);
  FontTableFree(static_cast<DWORD>(ItemGetById(c, ItemId::zdmDeviceFont)));
  DWORD h = FontTableAlloc(g.fonts, sizeof(FontListEntry));
  auto* fonts = static_cast<FontListEntry*>(HandleTableGet(h));
  for (int i = 0; i < g.fonts; ++i) {
    fonts[i].fontId = i;
    FontName(fonts[i].name, tag, i);
  }
  ItemSetById(c, ItemId::zdmDeviceFontNum, g.fonts);
  ItemSetById(c, ItemId::zdmDeviceFont, h);
  FontTableFree(static_cast<DWORD>(ItemGetById(c, ItemId::zdmFontTable)));
  h = FontTableAlloc(g.subst, sizeof(FontSubstEntry));
  auto* subst = static_cast<FontSubstEntry*>(HandleTableGet(h));
  for (int i = 0; i < g.subst; ++i) {
    FontName(subst[i].face, tag, i);
    FontName(subst[i].device, tag, i);
  }
  ItemSetById(c, ItemId::zdmFontTableNum, g.subst);
  ItemSetById(c, ItemId::zdmFontTable, h);
  ItemSetById(c, ItemId::wdmCustomMediaMaxNum, 16);
  ItemSetById(c, ItemId::wdmCustomMediaDataNum, g.media);
  const CustomMediaRow* rows = TabGetCustomMediaItems();
  for (int i = 0; i < 16; ++i) ItemSetById(c, rows[i].quotItem, tag * 100 + i);
  std::memset(c->work->lockDefault, g.lockByte, kLockDefaultDataSize);
}

// Which generation c holds, as a list of mismatches (empty when it is
// wholly A or wholly B, value by value and table by table).
std::string CheckWhole(HANDLE printer, DriverContext* c) {
  std::string bad;
  auto oneOf = [&](const char* what, bool a, bool b) {
    if (!a && !b) bad += std::string(what) + " is neither; ";
  };
  oneOf("tray1", ItemGetById(c, ItemId::zdmTray1Paper) == kGenA.tray1, ItemGetById(c, ItemId::zdmTray1Paper) == kGenB.tray1);
  oneOf("tray2", ItemGetById(c, ItemId::zdmTray2Paper) == kGenA.tray2, ItemGetById(c, ItemId::zdmTray2Paper) == kGenB.tray2);
  WCHAR text[40] = {};
  ItemGetString(c, ItemFindById(c, ItemId::zdmOther), text, 40);
  oneOf("text", Str(text) == kGenA.other, Str(text) == kGenB.other);
  oneOf("ini", ItemGetById(c, ItemId::wdmChapterUseTray1) == kGenA.chapterTray, ItemGetById(c, ItemId::wdmChapterUseTray1) == kGenB.chapterTray);
  // Tables: the count and every entry of one generation.
  auto fontsAre = [&](const Generation& g, char tag) {
    if (ItemGetById(c, ItemId::zdmDeviceFontNum) != g.fonts) return false;
    auto* e = static_cast<FontListEntry*>(HandleTableGet(static_cast<DWORD>(ItemGetById(c, ItemId::zdmDeviceFont))));
    for (int i = 0; e && i < g.fonts; ++i)
      if (e[i].name[0] != tag || e[i].name[1] != u'0' + i) return false;
    return e != nullptr;
  };
  oneOf("font list", fontsAre(kGenA, 'A'), fontsAre(kGenB, 'B'));
  auto substIs = [&](const Generation& g, char tag) {
    if (ItemGetById(c, ItemId::zdmFontTableNum) != g.subst) return false;
    auto* e = static_cast<FontSubstEntry*>(HandleTableGet(static_cast<DWORD>(ItemGetById(c, ItemId::zdmFontTable))));
    for (int i = 0; e && i < g.subst; ++i)
      if (e[i].face[0] != tag || e[i].device[1] != u'0' + i) return false;
    return e != nullptr;
  };
  oneOf("substitution table", substIs(kGenA, 'A'), substIs(kGenB, 'B'));
  ItemSetById(c, ItemId::wdmCustomMediaMaxNum, 16);
  StoreLoadCustomMedia(printer, c);
  auto mediaIs = [&](const Generation& g, char tag) {
    const CustomMediaRow* rows = TabGetCustomMediaItems();
    if (ItemGetById(c, ItemId::wdmCustomMediaDataNum) != g.media) return false;
    for (int i = 0; i < g.media; ++i)
      if (ItemGetById(c, rows[i].quotItem) != tag * 100 + i) return false;
    return true;
  };
  oneOf("custom media", mediaIs(kGenA, 'A'), mediaIs(kGenB, 'B'));
  std::vector<BYTE> lock(kLockDefaultDataSize, 0);
  DWORD type = 0, got = 0;
  GetPrinterDataW(printer, const_cast<LPWSTR>(u"LockDefaultData"), &type, lock.data(),
                  kLockDefaultDataSize, &got);
  oneOf("locked defaults", lock == std::vector<BYTE>(kLockDefaultDataSize, kGenA.lockByte),
        lock == std::vector<BYTE>(kLockDefaultDataSize, kGenB.lockByte));
  return bad;
}

TEST_F(StoreTest, ASaveKilledAtAnyPointLeavesEachStoreOldOrNew) {
  // Both generations once, so that every value and table exists.
  for (const Generation* g : {&kGenB, &kGenA}) {
    DriverContext* c = Fresh();
    ApplyGeneration(c, *g);
    StoreSaveDeviceItems(printer_, c);
    StoreSaveDocumentItems(printer_, c);
    StoreSaveCustomMedia(printer_, c);
    PrnSaveLockDefaultData(printer_, c);
    CtxReleaseEx(c, kReleaseDestroy);
  }
  // The child saves the two generations in turn until it is killed, after
  // a delay that lands at a different point of a save each round.
  const int delaysUs[] = {0, 100, 300, 700, 1200, 2000, 3500, 6000, 9000, 14000};
  for (int delay : delaysUs) {
    SCOPED_TRACE(delay);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t kid = fork();
    ASSERT_GE(kid, 0);
    if (kid == 0) {
      close(ready[0]);
      SysCloseDriverMutex();
      for (int i = 0; i < 10000; ++i) {
        DriverContext* c = CtxCreateBasic(printer_, nullptr, 0, kCtxKindUi);
        if (c == nullptr) _exit(2);
        ApplyGeneration(c, i % 2 ? kGenA : kGenB);
        if (i == 1 && write(ready[1], "r", 1) != 1) _exit(3);
        StoreSaveDeviceItems(printer_, c);
        StoreSaveDocumentItems(printer_, c);
        StoreSaveCustomMedia(printer_, c);
        PrnSaveLockDefaultData(printer_, c);
        CtxReleaseEx(c, kReleaseDestroy);
      }
      _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    usleep(static_cast<useconds_t>(delay));
    kill(kid, SIGKILL);
    int status = 0;
    waitpid(kid, &status, 0);
    DriverContext* c = Fresh();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(CheckWhole(printer_, c), "");
    CtxReleaseEx(c, kReleaseDestroy);
  }
}

// ---------------------------------------------------------------------------
// Text buffers and the alternate key.

TEST_F(StoreTest, TextBuffersRoundTripAsRegSzAndInIni) {
  // No catalogue item is a text buffer; give one such a type for the test.
  ItemRecord* rec = ItemFindById(ctx_, ItemId::wdmOvlPath);  // wdmOvlPath
  const uint32_t savedDesc = rec->desc;
  const WCHAR* savedKey = rec->storageKey;
  rec->storageKey = u"TestBuffer";
  const WCHAR* ini = PathGetPrinterIni(ctx_);
  struct Case {
    unsigned type;
    bool ansi;  // type 14 keeps ANSI text in the item
  };
  for (const Case& c : {Case{13, false}, Case{14, true}, Case{15, false}}) {
    SCOPED_TRACE(c.type);
    rec->desc = ItemMakeDesc(520, c.type, ItemRegion::kUser);
    BYTE* value = ItemValueAddress(ctx_, rec);
    std::vector<BYTE> want(520, 0);
    if (c.ansi) {
      std::memcpy(want.data(), "C:\\ansi\\path", 12);
    } else {
      const std::u16string text = u"C:\\wide\\é";  // within the ANSI code page of the INI
      std::memcpy(want.data(), text.data(), text.size() * 2);
    }
    std::memcpy(value, want.data(), 520);
    ASSERT_EQ(StoreWriteItemPrinterData(printer_, ctx_, rec), 1);
    DWORD type = 0;
    std::vector<BYTE> raw;
    ASSERT_TRUE(Raw(u"TestBuffer", &type, &raw));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(raw.size(), 520u);
    EXPECT_EQ(raw[0], 'C');
    EXPECT_EQ(raw[1], 0);  // wide text whatever the item keeps
    std::memset(value, 0xEE, 520);
    ASSERT_EQ(StoreReadItemPrinterData(printer_, ctx_, rec, 0, nullptr), 1);
    EXPECT_EQ(std::vector<BYTE>(value, value + 520), want);

    ASSERT_EQ(StoreWriteItemIni(printer_, ctx_, rec, ini, nullptr, nullptr), 1);
    std::memset(value, 0xEE, 520);
    ASSERT_EQ(StoreReadItemIni(ctx_, rec, ini, nullptr, nullptr), 1);
    EXPECT_EQ(std::vector<BYTE>(value, value + 520), want);
  }
  rec->desc = savedDesc;
  rec->storageKey = savedKey;
}

TEST_F(StoreTest, AlternateKeyIsTheItemsName) {
  ItemRecord* rec = ItemFindById(ctx_, ItemId::zdmOther);  // key "Other", name "zdmOther"
  ItemSetString(ctx_, rec, u"by name");
  ASSERT_EQ(StoreWriteItemAltKey(printer_, ctx_, rec), 1);
  DWORD type = 0;
  std::vector<BYTE> raw;
  EXPECT_TRUE(Raw(u"zdmOther", &type, &raw));
  EXPECT_FALSE(Raw(u"Other", &type, &raw));
  EXPECT_EQ(Str(rec->storageKey), u"Other");  // the record keeps its own key
  ItemSetString(ctx_, rec, u"changed");
  ASSERT_EQ(StoreReadItemAltKey(printer_, ctx_, rec), 1);
  WCHAR text[40] = {};
  ItemGetString(ctx_, rec, text, 40);
  EXPECT_EQ(Str(text), u"by name");
  // An item without a name has no alternate key.
  ItemRecord unnamed = *rec;
  unnamed.extra = nullptr;
  EXPECT_EQ(StoreWriteItemAltKey(printer_, ctx_, &unnamed), 0);
  EXPECT_EQ(StoreReadItemAltKey(printer_, ctx_, &unnamed), 0);
}

}  // namespace
