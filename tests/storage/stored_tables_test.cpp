// Stored tables outside the item walks: font lists and the substitution
// table (a partial table is never taken), the custom-media table with a
// stored count that exceeds the rows, the locked default settings and the
// administrator lock values.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/context_fixture.h"
#include "support/test_printer.h"
#include "datafile/data_file_path.h"
#include "datafile/image_cache.h"
#include "rules/rule_eval.h"
#include "plat/plat.h"
#include "settings/item_ids.h"
#include "settings/build_constants.h"
#include "settings/handle_table.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/lookup_tables.h"
#include "storage/data_dirs.h"
#include "storage/item_storage.h"
#include "storage/stored_tables.h"
#include "support/test_root.h"
#include "win/files.h"
#include "win/profile.h"
#include "win/winspool.h"
#include "settings/context_cache.h"

namespace {

constexpr WCHAR kPrinter[] = u"Tables Printer";

std::u16string Str(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

class TablesTest : public PrinterContextTest {
 protected:
  TablesTest() : PrinterContextTest(kPrinter) {}
  void Put(const WCHAR* name, const void* data, DWORD size) {
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_BINARY,
                              static_cast<LPBYTE>(const_cast<void*>(data)), size),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  // Installs a live table of n entries filled by fill(i, entry).
  template <typename Entry, typename Fill>
  void SetTable(WORD countItem, WORD listItem, int n, Fill fill) {
    FontTableFree(static_cast<DWORD>(ItemGetById(ctx_, listItem)));
    DWORD h = FontTableAlloc(n, sizeof(Entry));
    auto* e = static_cast<Entry*>(HandleTableGet(h));
    for (int i = 0; i < n; ++i) fill(i, e[i]);
    ItemSetById(ctx_, countItem, n);
    ItemSetById(ctx_, listItem, h);
  }
  template <typename Entry>
  std::vector<Entry> Table(DriverContext* c, WORD countItem, WORD listItem) {
    LONG n = static_cast<LONG>(ItemGetById(c, countItem));
    DWORD h = static_cast<DWORD>(ItemGetById(c, listItem));
    n = FontTableEntries(h, n, sizeof(Entry));
    auto* e = static_cast<Entry*>(HandleTableGet(h));
    return e ? std::vector<Entry>(e, e + n) : std::vector<Entry>();
  }
  // A user-information file beside the driver INI that sets function flag 8
  // for this printer; what the driver INI says of it is up to the test.
  struct UserInfo {
    std::u16string driverIni, userFile, section;
    WORD flag8;  // a flag this build reads
  };
  UserInfo WriteUserInfoFile() {
    UserInfo u;
    u.driverIni = Str(PathGetDriverIni(ctx_));
    EXPECT_FALSE(u.driverIni.empty());
    u.userFile = u.driverIni.substr(0, u.driverIni.find_last_of(u'\\') + 1) + u"userinfo.ini";
    WCHAR nameBuf[kNameChars];
    u.section = Str(StorePrinterSection(ctx_, nameBuf));
    EXPECT_TRUE(WritePrivateProfileStringW(u"Common", u"SectionName", u"Printer", u.userFile.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringW(u.section.c_str(), u"Function8", u"1", u.userFile.c_str()));
    u.flag8 = static_cast<WORD>(ItemId::wdmSpecial1 + 7);
    return u;
  }
};

// Loads the printer's data image, as the interface library's creation does.
BOOL LoadImageStep(DriverContext* ctx) {
  WCHAR* path = DfGetDataFilePath(ctx->printer);
  ctx->image = path ? ImgLoadPath(path, ctx->model ? ctx->model->driverVersionText : nullptr)
                    : nullptr;
  GlobalFree(reinterpret_cast<HGLOBAL>(path));
  return ctx->image && RuleStackAlloc(ctx) == 0;
}

void Name(WCHAR* field, const std::u16string& s) {
  std::memset(field, 0, 64);
  std::memcpy(field, s.data(), s.size() * sizeof(WCHAR));
}

}  // namespace

TEST_F(TablesTest, FontListsAndTheSubstitutionTableRoundTrip) {
  SetTable<FontListEntry>(ItemId::zdmDeviceFontNum, ItemId::zdmDeviceFont, 3, [](int i, FontListEntry& e) {
    e.fontId = 100 + i;
    Name(e.name, u"Device " + std::u16string(1, u'A' + i));
  });
  SetTable<FontSubstEntry>(ItemId::zdmFontTableNum, ItemId::zdmFontTable, 4, [](int i, FontSubstEntry& e) {
    Name(e.face, u"Face" + std::u16string(1, u'0' + i));
    Name(e.device, u"Dev" + std::u16string(1, u'0' + i));
  });
  ASSERT_EQ(StoreSaveDeviceFonts(printer_, ctx_, 0), 1);
  ASSERT_EQ(StoreSaveFontSubstTable(printer_, ctx_, 0), 1);

  DriverContext* c = Fresh();
  auto fonts = Table<FontListEntry>(c, ItemId::zdmDeviceFontNum, ItemId::zdmDeviceFont);
  ASSERT_EQ(fonts.size(), 3u);
  EXPECT_EQ(fonts[2].fontId, 102);
  EXPECT_EQ(Str(fonts[1].name), u"Device B");
  auto subst = Table<FontSubstEntry>(c, ItemId::zdmFontTableNum, ItemId::zdmFontTable);
  ASSERT_EQ(subst.size(), 4u);
  EXPECT_EQ(Str(subst[3].face), u"Face3");
  EXPECT_EQ(Str(subst[3].device), u"Dev3");
  CtxReleaseEx(c, kReleaseDestroy);

  // A shorter table replaces the longer one and leaves no stale entries.
  SetTable<FontSubstEntry>(ItemId::zdmFontTableNum, ItemId::zdmFontTable, 2, [](int i, FontSubstEntry& e) {
    Name(e.face, u"New" + std::u16string(1, u'0' + i));
    Name(e.device, u"X");
  });
  ASSERT_EQ(StoreSaveFontSubstTable(printer_, ctx_, 0), 1);
  DWORD type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"TTFontTable3"), &type, nullptr, 0, &needed),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  c = Fresh();
  subst = Table<FontSubstEntry>(c, ItemId::zdmFontTableNum, ItemId::zdmFontTable);
  ASSERT_EQ(subst.size(), 2u);
  EXPECT_EQ(Str(subst[1].face), u"New1");
  CtxReleaseEx(c, kReleaseDestroy);

  // One missing half: no table at all, never a partial one.
  DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"DevFontTable2"));
  c = Fresh();
  EXPECT_EQ(ItemGetById(c, ItemId::zdmFontTableNum), 0);
  EXPECT_EQ(ItemGetById(c, ItemId::zdmFontTable), 0);
  CtxReleaseEx(c, kReleaseDestroy);
}

TEST_F(TablesTest, FontListWithAShortBlockIsRefused) {
  WORD count = 3;
  Put(u"DeviceFontNum", &count, 2);
  std::vector<BYTE> block(2 * sizeof(FontListEntry), 1);  // two entries, not three
  Put(u"DeviceFont", block.data(), static_cast<DWORD>(block.size()));
  EXPECT_EQ(StoreLoadDeviceFonts(printer_, ctx_), 0);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmDeviceFontNum), 0);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmDeviceFont), 0);
}

TEST_F(TablesTest, CustomMediaRoundTripsAndAnOverlongCountIsClamped) {
  const CustomMediaRow* rows = TabGetCustomMediaItems();
  ItemSetById(ctx_, ItemId::wdmCustomMediaMaxNum, 16);
  StoreResetCustomMedia(ctx_);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::wdmCustomMediaDataNum), 16);
  ItemSetById(ctx_, ItemId::wdmCustomMediaDataNum, 2);
  ItemSetById(ctx_, rows[0].quotItem, 5);
  ItemSetString(ctx_, ItemFindById(ctx_, rows[0].nameItem), u"Heavy card");
  ItemSetById(ctx_, rows[1].charsetItem, 128);
  ItemSetString(ctx_, ItemFindById(ctx_, rows[1].nameItem), u"Labels");
  ASSERT_EQ(StoreSaveCustomMedia(printer_, ctx_), 1);
  DWORD type = 0, needed = 0;
  GetPrinterDataW(printer_, const_cast<LPWSTR>(u"CustomMediaData"), &type, nullptr, 0, &needed);
  EXPECT_EQ(needed, 16 * kCustomMediaRecordSize);

  StoreResetCustomMedia(ctx_);
  ASSERT_EQ(StoreLoadCustomMedia(printer_, ctx_), 1);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::wdmCustomMediaDataNum), 2);
  EXPECT_EQ(ItemGetById(ctx_, rows[0].quotItem), 5);
  EXPECT_EQ(ItemGetById(ctx_, rows[1].charsetItem), 128);
  WCHAR text[300] = {};
  ItemGetString(ctx_, ItemFindById(ctx_, rows[1].nameItem), text, 300);
  EXPECT_EQ(Str(text), u"Labels");

  struct Case {
    WORD storedCount;
    DWORD records;  // in the stored block
    LONG expect;
  };
  const Case cases[] = {
      {500, 16, 16},  // more than the item table's rows
      {9, 3, 3},      // more than the block holds
      {0xFFFF, 40, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storedCount);
    Put(u"CustomMediaDataNum", &c.storedCount, 2);
    std::vector<BYTE> block(c.records * kCustomMediaRecordSize, 0);
    for (DWORD r = 0; r < c.records; ++r) block[r * kCustomMediaRecordSize] = 7;
    Put(u"CustomMediaData", block.data(), static_cast<DWORD>(block.size()));
    ASSERT_EQ(StoreLoadCustomMedia(printer_, ctx_), 1);
    EXPECT_EQ(ItemGetById(ctx_, ItemId::wdmCustomMediaDataNum), c.expect);
    EXPECT_EQ(ItemGetById(ctx_, rows[c.expect - 1].quotItem), 7);
  }
}

TEST_F(TablesTest, LockedDefaultsLoadOnlyWhenWholeAndWhileLocked) {
  WorkArea* wa = ctx_->work;
  for (DWORD i = 0; i < kLockDefaultDataSize; ++i) wa->lockDefault[i] = static_cast<BYTE>(i * 7);
  ASSERT_EQ(PrnSaveLockDefaultData(printer_, ctx_), 1);
  BYTE lock000 = 1;  // LockDefault
  Put(u"zdmLock000InfoBit", &lock000, 1);
  DriverContext* c = Fresh();
  EXPECT_EQ(std::memcmp(c->work->lockDefault, wa->lockDefault, kLockDefaultDataSize), 0);
  CtxReleaseEx(c, kReleaseDestroy);
  lock000 = 0;
  Put(u"zdmLock000InfoBit", &lock000, 1);
  c = Fresh();
  EXPECT_EQ(c->work->lockDefault[1], 0);  // not locked: not loaded
  CtxReleaseEx(c, kReleaseDestroy);
  // A short image is refused rather than half applied.
  Put(u"LockDefaultData", wa->lockDefault, 100);
  std::memset(wa->lockDefault, 0, kLockDefaultDataSize);
  EXPECT_EQ(PrnLoadLockDefaultData(printer_, ctx_), 0);
  EXPECT_EQ(wa->lockDefault[1], 0);
}

TEST_F(TablesTest, AdminLocksStoreAndStopAtTheFirstMissingValue) {
  ItemSetById(ctx_, ItemId::zdmLock000InfoBitTray, 1);  // tray
  ItemSetById(ctx_, ItemId::zdmLock001InfoBitColor, 1);  // colour
  ItemSetById(ctx_, ItemId::zdmLock000InfoBitDuplex, 1);  // duplex
  ItemSetById(ctx_, ItemId::dmDefaultSource, 261);
  ItemSetById(ctx_, ItemId::dmColor, 2);
  ItemSetById(ctx_, ItemId::zdmDuplexType, 1);
  ASSERT_EQ(StoreSaveAdminLocks(printer_, ctx_), 1);
  ItemSetById(ctx_, ItemId::dmDefaultSource, 1);
  ItemSetById(ctx_, ItemId::dmColor, 1);
  ItemSetById(ctx_, ItemId::zdmFuncSelectDuplex, 0);
  ItemSetById(ctx_, ItemId::zdmDuplexType, 0);
  EXPECT_EQ(StoreLoadAdminLocks(printer_, ctx_), 1);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::dmDefaultSource), 261);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::dmColor), 2);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmFuncSelectDuplex), 1);  // duplex selected before its value
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmDuplexType), 1);

  // A locked tray without its value stops the load: later locks stay.
  DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"LockTrayData"));
  ItemSetById(ctx_, ItemId::dmColor, 1);
  EXPECT_EQ(StoreLoadAdminLocks(printer_, ctx_), 0);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::dmColor), 1);
}

TEST_F(TablesTest, ResolutionLockTakesTheLockedResolution) {
  // A data file in the driver folder gives contexts an image: the built-in
  // model's, whose resolution is a pick list (kind 0), and two whose
  // resolution is numeric and chosen by resolution id (kind 1): a numeric
  // feature offers no options, with or without a value block.
  // The bare feature gives no default either: its resolution is set.
  struct Case {
    const char* file;
    int kind;
    LONG resolution;  // 0: the data file's default stands
  } cases[] = {{"/data/model/ZEMAMODELA.ZPD", 0, 0},
               {"/tests/fixtures/caps/resolution_numeric_both.zpd", 1, 0},
               {"/tests/fixtures/caps/resolution_numeric_bare.zpd", 1, 600}};
  CtxStepTable().loadImage = LoadImageStep;
  CtxStepTable().freeImageUse = [](DriverContext* ctx) { RuleStackFree(ctx); };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    char host[4096];
    ASSERT_TRUE(PlatMapPath(u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\ZEMA.ZPD", host,
                            sizeof host));
    ASSERT_TRUE(zematest::WriteText(host, zematest::ReadText(zematest::SourceDir() + k.file)));
    DriverContext* c = Fresh();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->image, nullptr);
    if (k.resolution) ItemSetById(c, ItemId::zdmDstResolutionW, k.resolution);
    EXPECT_EQ(StoreGetResolutionLockKind(c), k.kind);
    const LONG both = ItemGetById(c, ItemId::zdmDstResolutionBoth);
    ItemSetById(c, ItemId::zdmLock000InfoBitResolution, 1);  // LockResolution
    ItemSetById(c, ItemId::zdmLockDstResolutionBoth, 2);  // locked resolution id 2: 400 x 400 dpi
    EXPECT_EQ(StoreLoadAdminLocks(printer_, c), 1);
    EXPECT_EQ(ItemGetById(c, ItemId::zdmDstResolutionW), 400);
    EXPECT_EQ(ItemGetById(c, ItemId::zdmDstResolutionH), 400);
    EXPECT_EQ(ItemGetById(c, ItemId::zdmDstResolutionBoth), k.kind == 1 ? 2 : both);
    // A locked id that is no resolution ends the load with every
    // resolution item as it was, the resolution id among them.
    ItemSetById(c, ItemId::zdmLockDstResolutionBoth, 99);
    EXPECT_EQ(StoreLoadAdminLocks(printer_, c), 0);
    EXPECT_EQ(ItemGetById(c, ItemId::zdmDstResolutionW), 400);
    EXPECT_EQ(ItemGetById(c, ItemId::zdmDstResolutionBoth), k.kind == 1 ? 2 : both);
    if (k.kind == 1) {
      // A numeric resolution that holds 0 cannot take the lock.
      ItemSetById(c, ItemId::zdmDstResolutionW, 0);
      EXPECT_EQ(StoreGetResolutionLockKind(c), -1);
      ItemSetById(c, ItemId::zdmLockDstResolutionBoth, 2);
      EXPECT_EQ(StoreLoadAdminLocks(printer_, c), 0);
    }
    CtxReleaseEx(c, kReleaseDestroy);
    CtxCacheExpire(1);
    ImgFreeProcessCache();
  }
  // Without a data image there is no resolution feature to lock.
  EXPECT_EQ(StoreGetResolutionLockKind(ctx_), -1);
  ItemSetById(ctx_, ItemId::zdmLock000InfoBitResolution, 1);
  EXPECT_EQ(StoreLoadAdminLocks(printer_, ctx_), 0);
}

TEST_F(TablesTest, APendingTableSetIsFinishedOrDroppedByTheNextLoad) {
  SetTable<FontListEntry>(ItemId::zdmDeviceFontNum, ItemId::zdmDeviceFont, 3, [](int i, FontListEntry& e) {
    e.fontId = i;
    Name(e.name, u"Old");
  });
  ASSERT_EQ(StoreSaveDeviceFonts(printer_, ctx_, 0), 1);
  DWORD type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"PendingTableValues"), &type, nullptr, 0,
                            &needed),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));  // a finished save leaves none

  // A save that stopped after its pending set: a 2-entry list and its count.
  std::vector<BYTE> set;
  auto u32 = [&](DWORD v) {
    for (int i = 0; i < 4; ++i) set.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  auto value = [&](const std::u16string& name, const std::vector<BYTE>& bytes) {
    set.push_back(static_cast<BYTE>(name.size()));
    set.push_back(0);
    for (char16_t ch : name) {
      set.push_back(static_cast<BYTE>(ch & 0xFF));
      set.push_back(static_cast<BYTE>(ch >> 8));
    }
    u32(REG_BINARY);
    u32(static_cast<DWORD>(bytes.size()));
    set.insert(set.end(), bytes.begin(), bytes.end());
  };
  std::vector<BYTE> list(2 * sizeof(FontListEntry), 0);
  for (int i = 0; i < 2; ++i) {
    FontListEntry e{};
    e.fontId = 50 + i;
    Name(e.name, u"New");
    std::memcpy(list.data() + i * sizeof e, &e, sizeof e);
  }
  u32(0x5356505A);  // "ZPVS"
  u32(2);
  value(u"DeviceFont", list);
  value(u"DeviceFontNum", {2, 0});
  struct Case {
    const char* what;
    size_t keep;       // bytes of the set stored
    LONG expectCount;  // the list the next load sees
    LONG expectFirstId;
  };
  const Case cases[] = {
      {"garbled: cut short", set.size() - 1, 3, 0},  // dropped; the old list stands
      {"whole", set.size(), 2, 50},                  // finished: the new list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(u"PendingTableValues", set.data(), static_cast<DWORD>(c.keep));
    DriverContext* fresh = Fresh();
    auto fonts = Table<FontListEntry>(fresh, ItemId::zdmDeviceFontNum, ItemId::zdmDeviceFont);
    ASSERT_EQ(static_cast<LONG>(fonts.size()), c.expectCount);
    EXPECT_EQ(fonts[0].fontId, c.expectFirstId);
    CtxReleaseEx(fresh, kReleaseDestroy);
    EXPECT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"PendingTableValues"), &type, nullptr,
                              0, &needed),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  }
}

// The per-user function flags come from the user-information file that the
// driver INI names under the printer's section. The driver INI is looked at
// as bytes before it is read as an INI, so the key must be found in any case
// of its name and in each encoding an INI file may have; a driver INI that
// does not give the key (the word spelt right is another key, or the key
// stands under another section) leaves every flag clear. The driver INI is
// read in pieces: a key that begins a few bytes short of its first
// kilobyte is found too (keyAt: the byte the key's name begins at, a
// comment making up the room before it).
TEST_F(TablesTest, UserFunctionFlagsComeFromTheFileTheDriverIniNames) {
  const UserInfo info = WriteUserInfoFile();
  ASSERT_FALSE(::testing::Test::HasFailure());

  enum class Enc { Ansi, Utf8Bom, Utf16 };
  struct Case { const char* name; Enc enc; std::u16string section, key; LONG flag; size_t keyAt = 0; };
  const Case cases[] = {
      {"as spelt", Enc::Utf8Bom, info.section, u"UserInfomationFile", 1},
      {"upper case", Enc::Ansi, info.section, u"USERINFOMATIONFILE", 1},
      {"mixed case, UTF-16", Enc::Utf16, info.section, u"userINFOMATIONfile", 1},
      {"the word spelt right is another key", Enc::Ansi, info.section, u"UserInformationFile", 0},
      {"another section", Enc::Utf16, u"Other", u"UserInfomationFile", 0},
      {"across the first kilobyte", Enc::Ansi, info.section, u"UserInfomationFile", 1, 1015},
      {"across the first kilobyte, UTF-16", Enc::Utf16, info.section, u"UserInfomationFile", 1, 1016},
  };
  for (const Case& c : cases) {
    const size_t unit = c.enc == Enc::Utf16 ? 2 : 1;
    const size_t bom = c.enc == Enc::Utf16 ? 2 : c.enc == Enc::Utf8Bom ? 3 : 0;
    const std::u16string head = u"; driver INI\r\n[" + c.section + u"]\r\n";
    std::u16string text = head;
    if (c.keyAt != 0) {
      const size_t before = bom + unit * (head.size() + 4);  // and the comment's "; " and line end
      ASSERT_GT(c.keyAt, before) << c.name;
      text = head + u"; " + std::u16string((c.keyAt - before) / unit, u'x') + u"\r\n";
      ASSERT_EQ(bom + unit * text.size(), c.keyAt) << c.name;
    }
    text += c.key + u"=" + info.userFile + u"\r\n";
    std::string bytes;
    if (c.enc == Enc::Utf16) {
      bytes = "\xFF\xFE";
      for (char16_t u : text) bytes += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    } else {
      if (c.enc == Enc::Utf8Bom) bytes = "\xEF\xBB\xBF";
      for (char16_t u : text) bytes += static_cast<char>(u);  // the paths are ASCII
    }
    HANDLE f =
        CreateFileW(info.driverIni.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE) << c.name;
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr)) << c.name;
    CloseHandle(f);
    ItemSetById(ctx_, info.flag8, 7);
    EXPECT_EQ(StoreLoadUserFunctionFlags(printer_, ctx_), c.flag) << c.name;
    EXPECT_EQ(ItemGetById(ctx_, info.flag8), c.flag) << c.name;
  }
}

// A driver INI found without the key is not looked at again while nothing
// stored has changed, so the key written there later, by this process or
// by another one, must be seen by the next load.
TEST_F(TablesTest, UserFunctionFlagsFollowAKeyWrittenLater) {
  const UserInfo info = WriteUserInfoFile();
  ASSERT_FALSE(::testing::Test::HasFailure());
  ASSERT_TRUE(WritePrivateProfileStringW(u"Other", u"Unrelated", u"1", info.driverIni.c_str()));
  auto addKey = [&] {
    return WritePrivateProfileStringW(info.section.c_str(), u"UserInfomationFile", info.userFile.c_str(),
                                      info.driverIni.c_str());
  };
  for (const bool otherProcess : {false, true}) {
    SCOPED_TRACE(otherProcess ? "written by another process" : "written by this process");
    ASSERT_TRUE(WritePrivateProfileStringW(info.section.c_str(), u"UserInfomationFile", nullptr, info.driverIni.c_str()));
    for (int load = 0; load < 2; ++load) {
      ItemSetById(ctx_, info.flag8, 7);
      EXPECT_EQ(StoreLoadUserFunctionFlags(printer_, ctx_), 0);
      EXPECT_EQ(ItemGetById(ctx_, info.flag8), 0);
    }
    if (otherProcess) {
      const pid_t kid = fork();
      ASSERT_GE(kid, 0);
      if (kid == 0) _exit(addKey() ? 0 : 1);
      int status = 0;
      ASSERT_EQ(waitpid(kid, &status, 0), kid);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
      ASSERT_TRUE(addKey());
    }
    EXPECT_EQ(StoreLoadUserFunctionFlags(printer_, ctx_), 1);
    EXPECT_EQ(ItemGetById(ctx_, info.flag8), 1);
  }
}
