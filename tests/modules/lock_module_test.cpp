// The settings-lock module on a printer of the built-in model: the lock
// command codes and their table's runs, the remembered values, the print
// method the document sheet locks, the locks pushed into and given back
// from stored presets and quality sets, the stamps' locked copies and the
// Lock keys dropped from exported sets.
#include "modules/lock_module.h"

#include <gtest/gtest.h>

#include <string>

#include "devmode/dm_merge.h"
#include "pages/stored_presets.h"
#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/lookup_tables.h"
#include "settings/modules.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/scenario_export.h"
#include "storage/store_access.h"
#include "storage/stored_tables.h"
#include "storage/user_lists.h"
#include "support/context_fixture.h"
#include "win/files.h"
#include "win/profile.h"
#include "win/winspool.h"

namespace {

std::string N(const std::u16string& s) { return std::string(s.begin(), s.end()); }
std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class LockModuleTest : public ModelPrinterTest {
 protected:
  LockModuleTest() : ModelPrinterTest(u"Lock Printer") {}
  void SetUp() override {
    ModelPrinterTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
    CreateDirectoryW(u"C:\\files", nullptr);
  }
  LONG Get(WORD id) { return static_cast<LONG>(ItemGetById(ctx_, id)); }
  void Set(WORD id, LONG v) { ItemSetById(ctx_, id, static_cast<ItemValue>(v)); }
  const WCHAR* Section() { return PrnGetName(ctx_); }
  // A key of a file's section; "<missing>" when it is not there.
  static std::string Read(const std::u16string& file, const WCHAR* section, const std::string& key) {
    WCHAR value[256] = {};
    GetPrivateProfileStringW(section, W(key).c_str(), u"<missing>", value, 256, file.c_str());
    return N(value);
  }
  std::u16string PresetFile(int n) {
    WCHAR key[kListKeyChars], file[kPathChars] = {};
    PresetFormatKey(key, n, 0);
    IniGetString(Section(), key, u"", file, kPathChars, PathGetPrinterIni(ctx_));
    return file;
  }
  // Quality sets written as plain files: each a map of key to value in the
  // printer's section.
  void StoreQualitySets(const std::vector<std::vector<std::pair<std::string, std::string>>>& sets) {
    const WCHAR* ini = PathGetPrinterIni(ctx_);
    ASSERT_TRUE(WritePrivateProfileStringW(Section(), u"QualityCount", W(std::to_string(sets.size())).c_str(), ini));
    for (size_t n = 0; n < sets.size(); ++n) {
      const std::u16string file = u"C:\\files\\quality" + W(std::to_string(n)) + u".zst";
      DeleteFileW(file.c_str());
      WCHAR key[kListKeyChars];
      QualityFormatKey(key, static_cast<int>(n), 0);
      ASSERT_TRUE(WritePrivateProfileStringW(Section(), key, file.c_str(), ini));
      for (const auto& [k, v] : sets[n]) {
        ASSERT_TRUE(WritePrivateProfileStringW(Section(), W(k).c_str(), W(v).c_str(), file.c_str()));
      }
    }
    ASSERT_EQ(QualityGetCount(ctx_), static_cast<int>(sets.size()));
  }
  std::u16string QualityFile(int n) { return u"C:\\files\\quality" + W(std::to_string(n)) + u".zst"; }
};

}  // namespace

// The code table's runs map codes to items at their boundaries, 11922 has
// no row, and a code puts its item back to the locked default only while
// the printer's defaults are the locked ones.
TEST_F(LockModuleTest, LockCodesFollowTheTableRunsAndTheDefaultLock) {
  const struct {
    uint16_t code, item;
  } runs[] = {{10000, 35},  {10651, 686},  {10652, 697},  {10894, 939},  {10895, 941}, {11169, 1216},
              {11170, 1250}, {11413, 1493}, {11414, 10001}, {11847, 10434}, {11848, 1218}, {11880, 1},
              {11911, 32},  {11912, 31},   {11915, 34},    {11916, 687},   {11921, 692}, {11922, 0},
              {11923, 693}, {11926, 696},  {11927, 1494},  {11976, 1543},  {11977, 0},   {9999, 0}};
  for (const auto& r : runs) EXPECT_EQ(TabFindLockCodeItem(r.code), r.item) << r.code;

  // Command 10005 is item 40: its locked default is 1234 dots.
  ItemRecord* rec = ItemFindById(ctx_, ItemId::zdmSrcPaperLengthDot);
  ASSERT_NE(rec, nullptr);
  ASSERT_NE(CtxWork(ctx_)->lockDefault, nullptr);
  ItemWriteIn(CtxWork(ctx_)->lockDefault, rec, 1234);
  Set(ItemId::zdmSrcPaperLengthDot, 99);
  Set(ItemId::zdmLock000InfoBitDefault, 0);
  EXPECT_EQ(LockPageCommand(ctx_, 10005, nullptr), 0) << "not handled without the default lock";
  EXPECT_EQ(Get(ItemId::zdmSrcPaperLengthDot), 99);
  Set(ItemId::zdmLock000InfoBitDefault, 1);
  ModSendCommand(ctx_, 10005);
  EXPECT_EQ(Get(ItemId::zdmSrcPaperLengthDot), 1234);
  EXPECT_EQ(LockPageCommand(ctx_, 11922, nullptr), 0) << "a code without a row";
}

// 326 locks the document's print method except methods 2, 5 and 7; 312
// remembers nothing where the limitation dialog is not (this library).
TEST_F(LockModuleTest, PrintMethodCommandAndNoRememberedValues) {
  Set(ItemId::dmDefaultSource, 7);
  ModSendCommand(ctx_, kLockCmdRemember);
  EXPECT_EQ(Get(ItemId::wdmLock001Info), 0);
  const struct {
    LONG method, locked;
  } cases[] = {{3, 3}, {5, 3}, {2, 3}, {7, 3}, {1, 1}};
  Set(ItemId::zdmLockPrnMethod, 0);
  for (const auto& c : cases) {
    Set(ItemId::zdmPrnMethod, c.method);
    ModSendCommand(ctx_, kLockCmdPrintMethod);
    EXPECT_EQ(Get(ItemId::zdmLockPrnMethod), c.locked) << "method " << c.method;
  }
}

// The merge of a devmode asking for simplex (as every default devmode
// does) keeps duplex on while the duplex lock holds, on the binding the
// lock stored; without the lock, or on a merge that loads no locks, the
// devmode's simplex switches duplex off.
TEST_F(LockModuleTest, TheDuplexLockHoldsOverASimplexDevmode) {
  Set(ItemId::zdmLock000InfoBitDuplex, 1);
  Set(ItemId::zdmDuplexType, 3);
  ASSERT_EQ(StoreSaveAdminLocks(printer_, ctx_), 1);
  const struct {
    const char* name;
    LONG lock;
    DWORD flags;
    LONG duplex, type;
  } cases[] = {
      {"sheet, locked", 1, kMergeInBuffer | kMergePrompt, 1, 3},
      {"device sheet, locked", 1, kMergeInBuffer | kMergeDeviceSheet, 1, 3},
      {"sheet, unlocked", 0, kMergeInBuffer | kMergePrompt, 0, 1},
      {"no locks loaded", 1, kMergeInBuffer, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Set(ItemId::zdmLock000InfoBitDuplex, c.lock);
    Set(ItemId::zdmFuncSelectDuplex, 0);
    Set(ItemId::zdmDuplexType, 1);
    std::vector<BYTE> in(ctx_->settings, ctx_->settings + kDmTotalSize);
    DmStoreU16(in.data(), kDmOffDuplex, DMDUP_SIMPLEX);
    DmStoreU32(in.data(), kDmOffFields, DmLoadU32(in.data(), kDmOffFields) | DM_DUPLEX);
    ASSERT_TRUE(DmMergeInput(ctx_, in.data(), c.flags));
    EXPECT_EQ(Get(ItemId::zdmFuncSelectDuplex), c.duplex);
    EXPECT_EQ(Get(ItemId::zdmDuplexType), c.type);
  }
}

// The tray, media and colour locks hold over a merged devmode's own fields
// the same way: the locked value wins on a merge that loads the locks, the
// devmode's value without the lock.
TEST_F(LockModuleTest, PublicFieldLocksHoldOverTheMergedDevmode) {
  const struct {
    const char* name;
    WORD lockBit, item;
    DWORD field;
    uint32_t offset;
    LONG locked, asked;
  } cases[] = {
      {"tray", ItemId::zdmLock000InfoBitTray, ItemId::dmDefaultSource, DM_DEFAULTSOURCE, kDmOffDefaultSource, 1, 7},
      {"media", ItemId::zdmLock000InfoBitMedia, ItemId::zdmMediaType, DM_MEDIATYPE, kDmOffMediaType, 257, 1},
      {"colour", ItemId::zdmLock001InfoBitColor, ItemId::dmColor, DM_COLOR, kDmOffColor, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Set(c.lockBit, 1);
    Set(c.item, c.locked);
    ASSERT_EQ(StoreSaveAdminLocks(printer_, ctx_), 1);
    for (const LONG lock : {1, 0}) {
      Set(c.lockBit, lock);
      Set(c.item, c.asked);
      std::vector<BYTE> in(ctx_->settings, ctx_->settings + kDmTotalSize);
      DmStoreU16(in.data(), c.offset, static_cast<uint16_t>(c.asked));
      DmStoreU32(in.data(), kDmOffFields, DmLoadU32(in.data(), kDmOffFields) | c.field);
      ASSERT_TRUE(DmMergeInput(ctx_, in.data(), kMergeInBuffer | kMergePrompt));
      if (lock) EXPECT_EQ(Get(c.item), c.locked) << "locked";
      // Unlocked, the devmode's value is the one asked, unless the model
      // refuses it (the monochrome model keeps its colour).
      if (!lock && c.item != ItemId::dmColor) EXPECT_EQ(Get(c.item), c.asked) << "unlocked";
    }
    Set(c.lockBit, 0);
  }
}

// A preset saved with source 1 gets the locked source 7 and keeps its own 1
// under "dmDefaultSourceLock"; locking twice keeps the first value; an
// unlock gives 1 back and drops the Lock key. A preset whose file has a
// Lock key without its item is left alone.
TEST_F(LockModuleTest, TheTrayLockGoesIntoPresetsAndComesBack) {
  StorePresets(ctx_, printer_,
               {{u"One", u"", [](DriverContext* c) { ItemSetById(c, ItemId::dmDefaultSource, 1); }},
                {u"Seven", u"", [](DriverContext* c) { ItemSetById(c, ItemId::dmDefaultSource, 7); }}});
  const std::u16string one = PresetFile(0), seven = PresetFile(1);
  ASSERT_EQ(Read(one, Section(), "dmDefaultSource"), "1");

  Set(ItemId::dmDefaultSource, 7);
  Set(ItemId::zdmLock000InfoBitTray, 1);
  ModBroadcast(ctx_, kModEvLockPresets, nullptr);
  EXPECT_EQ(Read(one, Section(), "dmDefaultSource"), "7");
  EXPECT_EQ(Read(one, Section(), "dmDefaultSourceLock"), "1");
  EXPECT_EQ(Read(seven, Section(), "dmDefaultSource"), "7");
  EXPECT_EQ(Read(seven, Section(), "dmDefaultSourceLock"), "7");
  EXPECT_EQ(Read(one, Section(), "zdmMediaTypeLock"), "<missing>") << "only locked items get Lock keys";

  // Locking again at another source keeps the first kept value.
  Set(ItemId::dmDefaultSource, 4);
  ModBroadcast(ctx_, kModEvLockPresets, nullptr);
  EXPECT_EQ(Read(one, Section(), "dmDefaultSource"), "4");
  EXPECT_EQ(Read(one, Section(), "dmDefaultSourceLock"), "1");

  Set(ItemId::dmDefaultSource, 7);
  Set(ItemId::zdmLock000InfoBitTray, 0);
  ModBroadcast(ctx_, kModEvLockPresets, nullptr);
  EXPECT_EQ(Read(one, Section(), "dmDefaultSource"), "1");
  EXPECT_EQ(Read(one, Section(), "dmDefaultSourceLock"), "<missing>");
  EXPECT_EQ(Read(seven, Section(), "dmDefaultSource"), "4") << "its kept 7 equals the current source: K stays";
  EXPECT_EQ(Read(seven, Section(), "dmDefaultSourceLock"), "<missing>");

  // A Lock key without its item: the file is skipped.
  WritePrivateProfileStringW(Section(), u"dmDefaultSource", nullptr, one.c_str());
  WritePrivateProfileStringW(Section(), u"dmDefaultSourceLock", u"3", one.c_str());
  Set(ItemId::zdmLock000InfoBitTray, 1);
  ModBroadcast(ctx_, kModEvLockPresets, nullptr);
  EXPECT_EQ(Read(one, Section(), "dmDefaultSource"), "<missing>");
  EXPECT_EQ(Read(one, Section(), "dmDefaultSourceLock"), "3");
}

// The resolution lock: with item 152 in every quality set, 38 and 39 follow
// the locked resolution's dpi and come back on unlock; a set without 152
// stops that walk and 38 and 39 are locked one by one in every set.
TEST_F(LockModuleTest, TheResolutionLockGoesIntoQualitySets) {
  const ResolutionEntry* first = TabGetResolutions();
  ASSERT_NE(first, nullptr);
  const ResolutionEntry* second = first + 1;
  ASSERT_NE(second->id, 0);
  const std::string a = std::to_string(first->id), b = std::to_string(second->id);
  StoreQualitySets({{{"zdmDstResolutionBoth", a}, {"zdmDstResolutionW", "11"}, {"zdmDstResolutionH", "12"}},
                    {{"zdmDstResolutionBoth", b}, {"zdmDstResolutionW", "21"}}});
  Set(ItemId::zdmDstResolutionBoth, second->id);
  Set(ItemId::zdmLock000InfoBitResolution, 1);
  ModBroadcast(ctx_, kModEvLockQualitySets, nullptr);
  EXPECT_EQ(Read(QualityFile(0), Section(), "zdmDstResolutionBoth"), b);
  EXPECT_EQ(Read(QualityFile(0), Section(), "zdmDstResolutionBothLock"), a);
  EXPECT_EQ(Read(QualityFile(0), Section(), "zdmDstResolutionW"), std::to_string(second->xDpi));
  EXPECT_EQ(Read(QualityFile(0), Section(), "zdmDstResolutionWLock"), "11");
  EXPECT_EQ(Read(QualityFile(0), Section(), "zdmDstResolutionH"), std::to_string(second->yDpi));
  EXPECT_EQ(Read(QualityFile(0), Section(), "zdmDstResolutionHLock"), "12");
  EXPECT_EQ(Read(QualityFile(1), Section(), "zdmDstResolutionW"), "21") << "152 unchanged: 38 untouched";
  EXPECT_EQ(Read(QualityFile(1), Section(), "zdmDstResolutionH"), "<missing>");

  Set(ItemId::zdmLock000InfoBitResolution, 0);
  ModBroadcast(ctx_, kModEvLockQualitySets, nullptr);
  EXPECT_EQ(Read(QualityFile(0), Section(), "zdmDstResolutionBoth"), a);
  EXPECT_EQ(Read(QualityFile(0), Section(), "zdmDstResolutionW"), "11");
  EXPECT_EQ(Read(QualityFile(0), Section(), "zdmDstResolutionH"), "12");
  for (const char* key : {"zdmDstResolutionBothLock", "zdmDstResolutionWLock", "zdmDstResolutionHLock"}) {
    EXPECT_EQ(Read(QualityFile(0), Section(), key), "<missing>") << key;
    EXPECT_EQ(Read(QualityFile(1), Section(), key), "<missing>") << key;
  }

  // The first set lacks 152: 38 and 39 are walked on their own.
  StoreQualitySets({{{"zdmDstResolutionW", "11"}, {"zdmDstResolutionH", "12"}},
                    {{"zdmDstResolutionBoth", a}, {"zdmDstResolutionW", "21"}, {"zdmDstResolutionH", "22"}}});
  Set(ItemId::zdmDstResolutionW, 300);
  Set(ItemId::zdmDstResolutionH, 301);
  Set(ItemId::zdmLock000InfoBitResolution, 1);
  ModBroadcast(ctx_, kModEvLockQualitySets, nullptr);
  for (int n = 0; n < 2; ++n) {
    EXPECT_EQ(Read(QualityFile(n), Section(), "zdmDstResolutionW"), std::to_string(Get(ItemId::zdmDstResolutionW)));
    EXPECT_EQ(Read(QualityFile(n), Section(), "zdmDstResolutionH"), std::to_string(Get(ItemId::zdmDstResolutionH)));
  }
  EXPECT_EQ(Read(QualityFile(0), Section(), "zdmDstResolutionWLock"), "11");
  EXPECT_EQ(Read(QualityFile(1), Section(), "zdmDstResolutionHLock"), "22");
  EXPECT_EQ(Read(QualityFile(1), Section(), "zdmDstResolutionBoth"), a) << "152 is not walked past the stop";
}

// The stamps' locked copies: saved for every stamp when the defaults are
// locked (the settings stay as they were), put back by 318-322 only while
// they are, and dropped when the default lock goes.
TEST_F(LockModuleTest, StampLocksAreSavedRestoredAndDropped) {
  for (LONG kind : {1, 2}) {
    Set(ItemId::zdmWmKind, kind);
    ASSERT_GE(ListAppendStamp(ctx_), 0);
  }
  const int count = ListGetStampCount(ctx_);
  ASSERT_EQ(count, 2);
  const std::vector<BYTE> before = SettingsContent(ctx_);
  ModBroadcast(ctx_, kModEvLockDefaultOn, nullptr);
  EXPECT_EQ(SettingsContent(ctx_), before) << "the walk restores the settings";
  const WCHAR* lang = IniGetLanguageCode(ctx_);
  for (int n = 0; n < count; ++n) {
    WCHAR section[kListKeyChars];
    ListFormatStampLockSection(section, n, lang);
    WCHAR names[512] = {};
    EXPECT_GT(GetPrivateProfileStringW(section, nullptr, u"", names, 512, PathGetPrinterIni(ctx_)), 0u) << n;
  }
  Set(ItemId::zdmLock000InfoBitDefault, 0);
  EXPECT_EQ(LockPageCommand(ctx_, kLockCmdStampFirst, nullptr), 0);
  Set(ItemId::zdmLock000InfoBitDefault, 1);
  Set(ItemId::zdmWmKind, 3);
  EXPECT_EQ(LockPageCommand(ctx_, kLockCmdStampFirst + 1, nullptr), 1);
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdmWmID), 1);
  EXPECT_EQ(Get(ItemId::zdmWmKind), 2) << "stamp 1's locked copy";

  ModBroadcast(ctx_, kModEvLockDefaultOff, nullptr);
  for (int n = 0; n < count; ++n) {
    WCHAR section[kListKeyChars];
    ListFormatStampLockSection(section, n, lang);
    WCHAR names[512] = {};
    EXPECT_EQ(GetPrivateProfileStringW(section, nullptr, u"", names, 512, PathGetPrinterIni(ctx_)), 0u) << n;
  }
}

// Exported sets: set n's file carries n as one base-36 digit; the quality
// sets' files carry the next export code; the Lock keys of locked items
// leave them, those of unlocked items stay.
TEST_F(LockModuleTest, ExportedSetsLoseTheirLockKeys) {
  WCHAR out[kPathChars];
  const struct {
    const char16_t* scenario;
    int n, next;
    const char16_t* ext;
    const char16_t* expected;
  } names[] = {
      {u"C:\\x\\Z00000Z1.zsb", 0, 0, u"zsd", u"C:\\x\\Z00000Z0.zsd"},
      {u"C:\\x\\Z00000Z1.zsb", 9, 0, u"zsd", u"C:\\x\\Z00000Z9.zsd"},
      {u"C:\\x\\Z00000Z1.zsb", 10, 0, u"zsd", u"C:\\x\\Z00000ZA.zsd"},
      {u"C:\\x\\Z00000Z1.zsb", 35, 1, u"zsq", u"C:\\x\\Z000010Z.zsq"},
      {u"C:\\x\\Z00000Z1.zsb", 36, 0, u"zsd", u""},
      {u"C:\\x\\short.zsb", 0, 0, u"zsd", u""},
  };
  for (const auto& c : names) {
    InstCompanionFileName(c.scenario, c.n, c.ext, c.next, out, kPathChars);
    EXPECT_EQ(N(out), N(c.expected)) << c.n;
  }

  StorePresets(ctx_, printer_, {{u"A", u"", nullptr}, {u"B", u"", nullptr}});
  StoreQualitySets({{{"zdmDstResolutionBoth", "1"}}});
  const WCHAR* lang = IniGetLanguageCode(ctx_);
  const std::u16string scenario = u"C:\\files\\Z00000Z1.zsb";
  for (int n = 0; n < 2; ++n) {
    ASSERT_EQ(InstCompanionFileName(scenario.c_str(), n, u"zsd", 0, out, kPathChars), 1);
    WritePrivateProfileStringW(lang, u"dmDefaultSourceLock", u"1", out);
    WritePrivateProfileStringW(lang, u"zdmMediaTypeLock", u"2", out);
  }
  ASSERT_EQ(InstCompanionFileName(scenario.c_str(), 0, u"zsq", 1, out, kPathChars), 1);
  const std::u16string quality = out;
  WritePrivateProfileStringW(lang, u"zdmDstResolutionBothLock", u"1", quality.c_str());
  Set(ItemId::zdmLock000InfoBitTray, 1);
  Set(ItemId::zdmLock000InfoBitMedia, 0);
  Set(ItemId::zdmLock000InfoBitResolution, 1);
  ModEvExportArgs args{scenario.c_str()};
  ModBroadcast(ctx_, kModEvExportPresets, &args);
  ModBroadcast(ctx_, kModEvExportQuality, &args);
  for (int n = 0; n < 2; ++n) {
    ASSERT_EQ(InstCompanionFileName(scenario.c_str(), n, u"zsd", 0, out, kPathChars), 1);
    EXPECT_EQ(Read(out, lang, "dmDefaultSourceLock"), "<missing>") << n;
    EXPECT_EQ(Read(out, lang, "zdmMediaTypeLock"), "2") << n;
  }
  EXPECT_EQ(Read(quality, lang, "zdmDstResolutionBothLock"), "<missing>");
}
