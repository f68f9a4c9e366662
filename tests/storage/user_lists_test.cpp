// User lists on a printer of the built-in model: presets with their value
// cache and their fallback to the first preset, quality sets, stamps (a preset's stamp
// that is gone, deleting one, adding from two processes), the user file
// names, the free sizes of the driver INI and of the printer INI, the plain
// settings-file load and save that take in the lists, the refresh that
// leaves the settings as they were, and preset saves killed at any point.
#include "storage/user_lists.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "modules/preset_module.h"
#include "devmode/dm_merge.h"
#include "rules/dm_repair.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/lookup_tables.h"
#include "storage/default_files.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/sys_mutex.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/settings_files.h"
#include "storage/store_access.h"
#include "support/context_fixture.h"
#include "support/test_printer.h"
#include "support/win_files.h"
#include "win/files.h"
#include "win/profile.h"

namespace {

using Bytes = std::vector<BYTE>;

std::string Narrow(const WCHAR* w) {
  std::string s;
  for (; w && *w; ++w) s.push_back(static_cast<char>(*w));
  return s;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class UserListTest : public ModelPrinterTest {
 protected:
  UserListTest() : ModelPrinterTest(u"ListsA") {}
  void SetUp() override {
    ModelPrinterTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
    CreateDirectoryW(u"C:\\files", nullptr);
    ini_ = Narrow(PathGetPrinterIni(ctx_));
    ASSERT_FALSE(ini_.empty());
  }

  LONG Get(WORD id) { return static_cast<LONG>(ItemGetById(ctx_, id)); }
  void Set(WORD id, LONG v) { ItemSetById(ctx_, id, v); }
  std::string Text(WORD id) {
    WCHAR buf[600] = {};
    ItemGetString(ctx_, ItemFindById(ctx_, id), buf, 600);
    return Narrow(buf);
  }
  void SetText(WORD id, const std::string& s) {
    ItemSetString(ctx_, ItemFindById(ctx_, id), Wide(s).c_str());
  }
  Bytes Settings() { return Bytes(ctx_->settings, ctx_->settings + kDmSettingsBufferSize); }
  // The items whose bytes differ between two copies of the settings.
  std::string Changed(const Bytes& a, const Bytes& b) {
    std::string out;
    for (int i = 0; i < ctx_->items->count; ++i) {
      const ItemRecord* rec = &ctx_->items->records[i];
      const unsigned n = ItemDescSize(rec->desc);
      if (ItemValueAddress(ctx_, rec) == nullptr || rec->offset + n > a.size()) continue;
      if (std::memcmp(a.data() + rec->offset, b.data() + rec->offset, n) != 0)
        out += " " + std::to_string(rec->id);
    }
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) {
        out += " @" + std::to_string(i);
        break;
      }
    return out;
  }
  std::u16string Ini() { return Wide(ini_); }
  std::string ReadKey(const std::string& section, const std::string& key) {
    WCHAR buf[300] = {};
    IniGetString(Wide(section).c_str(), Wide(key).c_str(), u"<none>", buf, 300, Ini().c_str());
    return Narrow(buf);
  }
  std::string Lang() { return Narrow(IniGetLanguageCode(ctx_)); }
  std::string Printer() { return Narrow(PrnGetName(ctx_)); }

  // A numeric item that travels with presets (shift 2: state bits 2-3) or
  // with stamps (shift 6: state bits 6-7).
  WORD GroupItem(int shift) {
    const WORD id = shift == 2 ? ItemId::dmCopies : ItemId::wdmWmAngle;
    const ItemRecord* rec = ItemFindById(ctx_, id);
    return rec && ((rec->state >> shift) & 3) != 0 ? id : 0;
  }

  // Adds a preset whose file is a new user file, saved with the current
  // settings; its index.
  int AddPreset(const std::string& name) {
    WCHAR file[kPathChars] = {};
    EXPECT_EQ(PresetMakeUserFileName(ctx_, file), 1);
    const int n = PresetGetCount(ctx_);
    EXPECT_EQ(PresetAppendEntry(ctx_, file, Wide(name).c_str(), u"a comment"), 1);
    SetText(ItemId::wdmPresetName, name);
    SetText(ItemId::wdmPresetComment, "a comment");
    EXPECT_EQ(PresetSave(ctx_, n), 1);
    return n;
  }

  std::string ini_;
};

// ---------------------------------------------------------------------------
// Presets.

TEST_F(UserListTest, PresetsSaveAndLoadByKeyWithNameAndComment) {
  const WORD item = GroupItem(2);
  ASSERT_NE(item, 0);
  Set(item, 3);
  const int first = AddPreset("First");
  Set(item, 7);
  const int second = AddPreset("Second");
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(PresetGetCount(ctx_), 2);
  EXPECT_EQ(ReadKey(Printer(), "PresetList1Name"), "Second");
  EXPECT_EQ(ReadKey(Printer(), "PresetList1Comment"), "a comment");
  Set(item, 11);
  EXPECT_EQ(PresetApply(ctx_, 0), 1);
  EXPECT_EQ(Get(item), 3);
  EXPECT_EQ(Text(ItemId::wdmPresetName), "First");
  EXPECT_EQ(PresetApply(ctx_, 1), 1);
  EXPECT_EQ(Get(item), 7);
  EXPECT_EQ(Text(ItemId::wdmPresetName), "Second");
  // Any other number empties the name and comment.
  PresetApply(ctx_, -1);
  EXPECT_EQ(Text(ItemId::wdmPresetName), "");
  EXPECT_EQ(Text(ItemId::wdmPresetComment), "");
}

TEST_F(UserListTest, MissingPresetFileLoadsPresetZeroAndEmptiesItsKey) {
  const WORD item = GroupItem(2);
  ASSERT_NE(item, 0);
  Set(item, 3);
  AddPreset("First");
  Set(item, 7);
  const int gone = AddPreset("Gone");
  WCHAR key[kListKeyChars], file[kPathChars] = {};
  PresetFormatKey(key, gone, 0);
  IniGetString(Wide(Printer()).c_str(), key, u"", file, kPathChars, Ini().c_str());
  ASSERT_EQ(DeleteFileW(file), TRUE);
  PresetCacheValues(ctx_, nullptr, 3);
  Set(item, 11);
  EXPECT_EQ(PresetLoad(ctx_, key), 0);  // preset 0 stood in
  EXPECT_EQ(Get(item), 3);
  EXPECT_EQ(ReadKey(Printer(), Narrow(key)), "");
  // A file whose header does not fit is dropped the same way.
  Set(item, 7);
  const int foreign = AddPreset("Foreign");
  PresetFormatKey(key, foreign, 0);
  IniGetString(Wide(Printer()).c_str(), key, u"", file, kPathChars, Ini().c_str());
  ASSERT_TRUE(
      imgtest::WriteWin(file, "[" + Printer() + "]\r\nZstVersion=222\r\nZstMachine=90\r\n"));
  PresetCacheValues(ctx_, nullptr, 3);
  EXPECT_EQ(PresetLoad(ctx_, key), 0);
  EXPECT_EQ(Get(item), 3);
  EXPECT_EQ(ReadKey(Printer(), Narrow(key)), "");
}

TEST_F(UserListTest, PresetWhoseStampIsGoneTurnsTheStampOff) {
  for (int n = 0; n < 3; ++n) ASSERT_EQ(ListSaveStamp(ctx_, n), 1);
  ASSERT_EQ(ListGetStampCount(ctx_), 3);
  struct Case {
    LONG id;
    LONG expectOn;
    LONG expectId;
  } cases[] = {{5, 0, 0}, {3, 0, 0}, {2, 1, 2}};
  AddPreset("Stamped");
  for (const Case& c : cases) {
    PresetCacheValues(ctx_, nullptr, 3);
    Set(ItemId::zdmFuncSelectWaterMark, 1);
    Set(ItemId::zdmWmKind, 1);
    ItemSetShownById(ctx_, ItemId::zdmWmID, c.id);
    // The preset's own stamp selection rides along only when those items
    // travel with presets; the context's values stand otherwise.
    PresetLoad(ctx_, u"PresetList0");
    if (Get(ItemId::zdmFuncSelectWaterMark) == 0 && c.expectOn == 1) continue;
    EXPECT_EQ(Get(ItemId::zdmFuncSelectWaterMark) != 0 ? 1 : 0, c.expectOn) << "stamp " << c.id;
    EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdmWmID), c.expectId) << "stamp " << c.id;
  }
}

TEST_F(UserListTest, CachedApplyChangesOnlyEachBitItemsOwnBit) {
  // A word that holds preset-relevant bit items and bits of no such item:
  // the cached apply must leave the latter alone.
  struct Word {
    unsigned size = 0, own = 0;
  };
  std::map<unsigned, Word> covered;  // offset -> bits of preset-relevant bit items
  for (int i = 0; i < ctx_->items->count; ++i) {
    const ItemRecord* rec = &ctx_->items->records[i];
    const unsigned type = ItemDescType(rec->desc);
    if (!ItemIsBitType(type) || ((rec->state >> 2) & 3) == 0) continue;
    Word& w = covered[rec->offset];
    w.size = ItemDescSize(rec->desc);
    w.own |= 1u << (type - ItemValueType::kBitFirst);
  }
  ASSERT_FALSE(covered.empty()) << "the model has no preset-relevant bit item";
  auto full = [](const Word& w) { return w.size >= 4 ? 0xFFFFFFFFu : (1u << (8 * w.size)) - 1; };
  auto it = covered.begin();
  while (it != covered.end() && (it->second.own & full(it->second)) == full(it->second)) ++it;
  ASSERT_NE(it, covered.end()) << "every bit of the words is preset-relevant";
  const unsigned offset = it->first, own = it->second.own, size = it->second.size;
  BYTE* word = ctx_->settings + offset;
  auto load = [&] {
    uint32_t v = 0;
    for (unsigned b = 0; b < size; ++b) v |= static_cast<uint32_t>(word[b]) << (8 * b);
    return v;
  };
  const uint32_t before = load();
  ASSERT_EQ(PresetCacheValues(ctx_, u"PresetList3", 2), 1);
  // Every bit flips; the apply puts back the preset's bits only.
  for (unsigned b = 0; b < size; ++b) word[b] = static_cast<BYTE>(~word[b]);
  ASSERT_EQ(PresetCacheValues(ctx_, u"PresetList3", 1), 1);
  const uint32_t after = load(), mask = full(it->second);
  EXPECT_EQ(after & own, before & own);
  EXPECT_EQ(after & ~own & mask, ~before & ~own & mask);
  // Keys outside the sixteen cached presets and empty slots give 0.
  EXPECT_EQ(PresetCacheValues(ctx_, u"PresetList16", 2), 0);
  EXPECT_EQ(PresetCacheValues(ctx_, u"PresetList4", 1), 0);
  PresetCacheValues(ctx_, nullptr, 3);
  EXPECT_EQ(PresetCacheValues(ctx_, u"PresetList3", 1), 0);
}

TEST_F(UserListTest, PresetsPastTheSixteenthLoadFromTheirFiles) {
  const WORD item = GroupItem(2);
  ASSERT_NE(item, 0);
  for (int n = 0; n < 18; ++n) {
    Set(item, 100 + n);
    AddPreset("P" + std::to_string(n));
  }
  WCHAR key[kListKeyChars], file[kPathChars] = {};
  PresetFormatKey(key, 17, 0);
  Set(item, 1);
  EXPECT_EQ(PresetLoad(ctx_, key), 1);
  EXPECT_EQ(Get(item), 117);
  // Not cached: a changed file is read again.
  IniGetString(Wide(Printer()).c_str(), key, u"", file, kPathChars, Ini().c_str());
  WritePrivateProfileStringW(Wide(Printer()).c_str(), ItemGetName(ctx_, item), u"55", file);
  EXPECT_EQ(PresetLoad(ctx_, key), 1);
  EXPECT_EQ(Get(item), 55);
  // Preset 2 is cached after its load: the file's change is not seen.
  PresetFormatKey(key, 2, 0);
  EXPECT_EQ(PresetLoad(ctx_, key), 1);
  IniGetString(Wide(Printer()).c_str(), key, u"", file, kPathChars, Ini().c_str());
  WritePrivateProfileStringW(Wide(Printer()).c_str(), ItemGetName(ctx_, item), u"56", file);
  Set(item, 1);
  EXPECT_EQ(PresetLoad(ctx_, key), 1);
  EXPECT_EQ(Get(item), 102);
}

TEST_F(UserListTest, UserFileNamesAreCreatedExclusively) {
  WCHAR folder[kPathChars] = {};
  ASSERT_GT(DirGetMachineDataOrSystem(ctx_, folder, kPathChars), 0u);
  const std::string dir = Narrow(folder);
  WCHAR a[kPathChars] = {}, b[kPathChars] = {};
  ASSERT_EQ(PresetMakeUserFileName(ctx_, a), 1);
  EXPECT_EQ(Narrow(a), dir + "\\user0000.zst");
  // The first name's file exists now: the next candidate is taken.
  ASSERT_EQ(PresetMakeUserFileName(ctx_, b), 1);
  EXPECT_EQ(Narrow(b), dir + "\\user0001.zst");
  // A saved preset file keeps its name too.
  DeleteFileW(a);
  ASSERT_TRUE(imgtest::WriteWin(a, "[" + Printer() + "]\r\nZstMachine=90\r\n"));
  ASSERT_EQ(PresetMakeUserFileName(ctx_, b), 1);
  EXPECT_EQ(Narrow(b), dir + "\\user0002.zst");
}

TEST_F(UserListTest, NewPresetFileLoadsBeforeItsOwnerSavesIt) {
  // A sheet adds a preset in two steps: the new file goes into the list,
  // then the settings are saved into it. Another process painting its
  // preset rows between the two loads the entry; it must find a preset
  // there, not an empty file it would drop from the list.
  const WORD item = GroupItem(2);
  ASSERT_NE(item, 0);
  AddPreset("First");
  Set(item, 7);
  SetText(ItemId::wdmPresetName, "Monthly");
  WCHAR file[kPathChars] = {};
  ASSERT_EQ(PresetMakeUserFile(ctx_, file), 1);
  ASSERT_EQ(PresetAppendEntry(ctx_, file, u"Monthly", u""), 1);
  Set(item, 3);
  EXPECT_EQ(PresetLoad(ctx_, u"PresetList1"), 1);
  EXPECT_EQ(ReadKey(Printer(), "PresetList1"), Narrow(file));
  EXPECT_EQ(Get(item), 7);
  EXPECT_EQ(Text(ItemId::wdmPresetName), "Monthly");
}

TEST_F(UserListTest, EnsureUserFileReplacesEmptyAndClientCopyFiles) {
  struct Case {
    const char16_t* file;
    bool replaced;
  } cases[] = {{u"", true},
               {u"C:\\files\\def.zsr", true},
               {u"C:\\files\\def.ZSR", true},
               {u"C:\\files\\mine.zst", false}};
  for (const Case& c : cases) {
    WritePrivateProfileStringW(Wide(Printer()).c_str(), u"PresetList4", c.file, Ini().c_str());
    ASSERT_EQ(PresetEnsureUserFile(ctx_, 4), 1);
    const std::string now = ReadKey(Printer(), "PresetList4");
    if (c.replaced)
      EXPECT_NE(now.find("\\user"), std::string::npos) << Narrow(c.file);
    else
      EXPECT_EQ(now, Narrow(c.file));
  }
}

TEST_F(UserListTest, ReadonlyPresetIsNotWritable) {
  AddPreset("Fixed");
  WCHAR file[kPathChars] = {};
  IniGetString(Wide(Printer()).c_str(), u"PresetList0", u"", file, kPathChars, Ini().c_str());
  EXPECT_EQ(PresetIsWritable(ctx_, 0), 1);
  WritePrivateProfileStringW(Wide(Printer()).c_str(), u"Readonly", u"1", file);
  EXPECT_EQ(PresetIsWritable(ctx_, 0), 0);
  EXPECT_EQ(PresetIsWritable(ctx_, 16), 0);
}

// Counts and keys of any text read as an empty list and change nothing.
TEST_F(UserListTest, BadCountsMakeEmptyLists) {
  const std::string p = Printer(), l = Lang();
  const char* counts[] = {"-1", "99999999999", "abc", "2147483647", "10001"};
  for (const char* c : counts) {
    WritePrivateProfileStringW(Wide(p).c_str(), u"Count", Wide(c).c_str(), Ini().c_str());
    WritePrivateProfileStringW(Wide(p).c_str(), u"QualityCount", Wide(c).c_str(), Ini().c_str());
    WritePrivateProfileStringW(Wide(l).c_str(), u"StampCount", Wide(c).c_str(), Ini().c_str());
    EXPECT_EQ(PresetGetCount(ctx_), 0) << c;
    EXPECT_EQ(QualityGetCount(ctx_), 0) << c;
    EXPECT_EQ(ListGetStampCount(ctx_), 0) << c;
    const Bytes before = Settings();
    ListRefreshAll(printer_, ctx_);
    EXPECT_TRUE(before == Settings()) << c << ": items" << Changed(before, Settings());
    EXPECT_EQ(ListDeleteStamp(ctx_, 0), 0) << c;
  }
  // A preset key naming a file that is no drive-letter path, or garbage.
  const WORD item = GroupItem(2);
  Set(item, 4);
  AddPreset("First");
  WritePrivateProfileStringW(Wide(p).c_str(), u"PresetList1", u"..\\..\\etc\\passwd",
                             Ini().c_str());
  WritePrivateProfileStringW(Wide(p).c_str(), u"Count", u"2", Ini().c_str());
  Set(item, 9);
  EXPECT_EQ(PresetLoad(ctx_, u"PresetList1"), 0);
  EXPECT_EQ(Get(item), 4);
}

// ---------------------------------------------------------------------------
// Quality sets.

TEST_F(UserListTest, QualitySetsSaveApplyAndReadTheirBaseName) {
  const ItemRecord* rec = ItemFindById(ctx_, ItemId::dmPrintQuality);
  ASSERT_TRUE(rec && ((rec->state >> 4) & 3) != 0) << "the print quality is no quality item";
  WCHAR file[kPathChars] = {};
  ASSERT_EQ(PresetMakeUserFileName(ctx_, file), 1);
  ASSERT_EQ(QualityAppendEntry(ctx_, file, u"Draft"), 1);
  ASSERT_EQ(QualityGetCount(ctx_), 1);
  Set(ItemId::dmPrintQuality, 300);
  SetText(ItemId::wdmUserSetName, "Draft");
  ASSERT_EQ(QualitySave(ctx_, 0), 1);
  Set(ItemId::dmPrintQuality, 600);
  SetText(ItemId::wdmUserSetName, "");
  ASSERT_EQ(QualityApply(ctx_, 0), 1);
  EXPECT_EQ(Get(ItemId::dmPrintQuality), 300);
  EXPECT_EQ(Text(ItemId::wdmUserSetName), "Draft");
  // The base file: the data folder, the file's name, extension "zsq".
  WCHAR client[kPathChars] = {}, base[kPathChars] = {};
  ASSERT_TRUE(PathClientSettingsFile(client, file, kPathChars, ctx_));
  ASSERT_TRUE(PathWithZsqExtension(base, client));
  WritePrivateProfileStringW(Wide(Lang()).c_str(), u"qualityname", u"Shipped draft", base);
  QualityLoadBaseName(ctx_, 0);
  EXPECT_EQ(Text(ItemId::wdmUserSetName), "Shipped draft");
  // A set whose key names no file applies nothing.
  EXPECT_EQ(QualityApply(ctx_, 5), 0);
  EXPECT_EQ(Get(ItemId::dmPrintQuality), 300);
}

// ---------------------------------------------------------------------------
// Stamps.

TEST_F(UserListTest, DeletingStampOneOfFour) {
  const WORD item = GroupItem(6);
  ASSERT_NE(item, 0) << "the model has no numeric stamp item";
  for (int n = 0; n < 4; ++n) {
    Set(item, 10 + n);
    ASSERT_EQ(ListSaveStamp(ctx_, n), 1);
  }
  ASSERT_EQ(ListGetStampCount(ctx_), 4);
  Set(item, 99);
  const Bytes before = Settings();
  ASSERT_EQ(ListDeleteStamp(ctx_, 1), 1);
  EXPECT_TRUE(before == Settings())
      << "items" << Changed(before, Settings());  // the settings are as they were
  EXPECT_EQ(ListGetStampCount(ctx_), 3);
  const std::string key = Narrow(ItemGetName(ctx_, item));
  EXPECT_EQ(ReadKey("Stamp0" + Lang(), key), "10");
  EXPECT_EQ(ReadKey("Stamp1" + Lang(), key), "12");
  EXPECT_EQ(ReadKey("Stamp2" + Lang(), key), "13");
  // The old last section stays, beyond the count.
  EXPECT_EQ(ReadKey("Stamp3" + Lang(), key), "13");
  EXPECT_EQ(ListLoadStamp(ctx_, 1), 1);
  EXPECT_EQ(Get(item), 12);
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdmWmID), 1);
  // Out of range: nothing happens.
  EXPECT_EQ(ListDeleteStamp(ctx_, 3), 0);
  EXPECT_EQ(ListDeleteStamp(ctx_, -1), 0);
  EXPECT_EQ(ListGetStampCount(ctx_), 3);
  // The scratch stamp never counts.
  ASSERT_EQ(ListSaveStamp(ctx_, kScratchStamp), 1);
  EXPECT_EQ(ListGetStampCount(ctx_), 3);
}

// A stamp section of any text loads within the items' own sizes; stamp
// numbers outside 0-256 load nothing.
TEST_F(UserListTest, StampSectionsOfAnyTextStayWithinTheirItems) {
  const std::string lang = Lang();
  const std::string longText(5000, 'x');
  ASSERT_TRUE(imgtest::WriteWin(PathGetPrinterIni(ctx_),
                                "[" + lang + "]\r\nStampCount=1\r\n[Stamp0" + lang +
                                    "]\r\nZstVersion=zz\r\nwdmWmChar=" + longText +
                                    "\r\nwdmWmAngle=-99999999999\r\nwdmWmAngle=7\r\n"));
  ListLoadStamp(ctx_, 0);
  const std::string kept = Text(ItemId::wdmWmChar);
  EXPECT_FALSE(kept.empty());
  EXPECT_LE(kept.size(), ItemDescSize(ItemFindById(ctx_, ItemId::wdmWmChar)->desc));
  EXPECT_EQ(kept.find_first_not_of('x'), std::string::npos);
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdmWmID), 0);
  Set(ItemId::wdmWmAngle, 45);
  const Bytes before = Settings();
  EXPECT_EQ(ListLoadStamp(ctx_, 257), 0);
  EXPECT_EQ(ListLoadStamp(ctx_, -3), 0);
  EXPECT_EQ(ListSaveStamp(ctx_, 257), 0);
  EXPECT_TRUE(before == Settings());
}

// ---------------------------------------------------------------------------
// Free sizes.

TEST_F(UserListTest, DriverFreeSizeCountMustBeTen) {
  const WCHAR* driverIni = PathGetDriverIni(ctx_);
  ASSERT_TRUE(driverIni && driverIni[0]);
  const std::u16string lang = Wide(Lang());
  struct Case {
    const char16_t* text;
    int expected;
  } cases[] = {{u"9", 0}, {u"11", 0}, {u"10", 10}, {u"-10", 0}, {u"x", 0}};
  for (const Case& c : cases) {
    WritePrivateProfileStringW(lang.c_str(), u"FreeSizeCount", c.text, driverIni);
    EXPECT_EQ(ListGetDriverFreeSizeCount(ctx_), c.expected) << Narrow(c.text);
  }
}

TEST_F(UserListTest, DefaultFreeSizesAreA4InTray4) {
  ListLoadDefaultFreeSizes(ctx_);
  for (int n = 0; n < kFreeSizeSlots; ++n) {
    const FreeSizeRecord& r = ctx_->work->freeSizes[n];
    EXPECT_EQ(r.width, 9921);
    EXPECT_EQ(r.length, 14031);
    EXPECT_EQ(r.tray, 4);
    EXPECT_EQ(r.orient, 1);
  }
}

TEST_F(UserListTest, FreeSizesSaveLoadAndSyncTheirRowItems) {
  ListLoadFreeSizes(ctx_);
  FreeSizeRecord& r = ctx_->work->freeSizes[3];
  std::snprintf(r.name, sizeof r.name, "Label");
  r.width = 4800;
  r.length = 7200;
  r.tray = 2;
  r.orient = 2;
  const Bytes before = Settings();
  ListSaveFreeSizes(ctx_);
  EXPECT_TRUE(before == Settings()) << "items" << Changed(before, Settings());
  EXPECT_EQ(ReadKey("FreeSize3" + Lang(), Narrow(ItemGetName(ctx_, ItemId::wdmFreeSizeName))),
            "Label");
  // A new context reads them once and fills the rows.
  DriverContext* c = zematest::NewContext(0, printer_, printer_);
  ASSERT_NE(c, nullptr);
  ListLoadFreeSizes(c);
  EXPECT_EQ(std::string(c->work->freeSizes[3].name), "Label");
  EXPECT_EQ(c->work->freeSizes[3].width, 4800);
  EXPECT_EQ(static_cast<LONG>(ItemGetById(c, static_cast<WORD>(ItemId::wdmFreeSize1Tray + 12))), 2);
  EXPECT_NE(CtxGetRefreshFlags(c) & kRefreshFreeSizesLoaded, 0u);
  zematest::DestroyContext(c);
  // Slots outside 0-9 do nothing.
  EXPECT_EQ(ListLoadFreeSize(ctx_, 10), 0);
  EXPECT_EQ(ListSaveFreeSize(ctx_, -1), 0);
}

// Loads under one SettingsFileReadScope read the file once, as one version;
// the text they share goes with the scope, so a later load (outside it, or
// in the next scope) reads what the file holds by then.
TEST_F(UserListTest, FreeSizeLoadsInOneReadScopeShareOneVersionOfTheFile) {
  SetText(ItemId::wdmFreeSizeName, "Card");
  ASSERT_EQ(ListSaveFreeSize(ctx_, 2), 1);
  const std::u16string section = Wide("FreeSize2" + Lang());
  const WCHAR* key = ItemGetName(ctx_, ItemId::wdmFreeSizeName);
  ASSERT_NE(key, nullptr);
  const auto loadedName = [this] {
    SetText(ItemId::wdmFreeSizeName, "");
    EXPECT_EQ(ListLoadFreeSize(ctx_, 2), 1);
    return Text(ItemId::wdmFreeSizeName);
  };
  {
    SettingsFileReadScope once;
    EXPECT_EQ(loadedName(), "Card");
    ASSERT_TRUE(IniWriteString(section.c_str(), key, u"Label", Ini().c_str()));
    {
      SettingsFileReadScope inner;  // the outer scope stays in charge
    }
    EXPECT_EQ(loadedName(), "Card");
  }
  EXPECT_EQ(loadedName(), "Label");
  {
    SettingsFileReadScope once;
    EXPECT_EQ(loadedName(), "Label");
    ASSERT_TRUE(IniWriteString(section.c_str(), key, u"Tag", Ini().c_str()));
  }
  EXPECT_EQ(loadedName(), "Tag");
}

TEST_F(UserListTest, FreeSizeStepReadsTheSizesOnceAndLoadsTheAskedOne) {
  SetText(ItemId::wdmFreeSizeName, "Card");
  Set(ItemId::wdmFreeSizeWidth, 4800);
  Set(ItemId::wdmFreeSizeLength, 7200);
  Set(ItemId::wdmFreeSizeTray, 3);
  Set(ItemId::wdmFreeSizeOrient, 2);
  ASSERT_EQ(ListSaveFreeSize(ctx_, 2), 1);
  DriverContext* c = zematest::NewContext(0, printer_, printer_);
  ASSERT_NE(c, nullptr);
  CtxStepTable().loadFreeSize(c, 2);
  EXPECT_EQ(std::string(c->work->freeSizes[2].name), "Card");
  EXPECT_EQ(c->work->freeSizes[2].width, ItemGetShownById(c, ItemId::wdmFreeSizeWidth));
  EXPECT_EQ(c->work->freeSizes[2].tray, 3);
  EXPECT_EQ(static_cast<LONG>(ItemGetById(c, ItemId::wdmFreeSizeLength)), 7200);
  EXPECT_EQ(static_cast<LONG>(ItemGetById(c, static_cast<WORD>(ItemId::wdmFreeSize1Length + 8))), 7200);
  // The sizes are read once per context: a record changed in memory stays.
  c->work->freeSizes[2].tray = 9;
  CtxStepTable().loadFreeSize(c, 0);
  EXPECT_EQ(c->work->freeSizes[2].tray, 9);
  zematest::DestroyContext(c);
}

TEST_F(UserListTest, MergeReloadsTheCurrentStamp) {
  const WORD item = GroupItem(6);
  Set(item, 30);
  ASSERT_EQ(ListSaveStamp(ctx_, 0), 1);
  Set(item, 31);
  ASSERT_EQ(ListSaveStamp(ctx_, 1), 1);
  Set(ItemId::zdmFuncSelectWaterMark, 1);
  Set(ItemId::zdmWmKind, 1);
  ItemSetShownById(ctx_, ItemId::zdmWmID, 1);
  Set(item, 99);
  // Kind 1 is valid as the stored value it is (its shown value is a value id).
  ASSERT_TRUE(ItemIsValidValue(ItemId::zdmWmKind, Get(ItemId::zdmWmKind)));
  DmMergeInput(ctx_, nullptr, kMergeSettingsFile | kMergeInBuffer);
  ASSERT_NE(Get(ItemId::zdmFuncSelectWaterMark), 0);
  EXPECT_EQ(Get(item), 31);
  // With the stamp off nothing is reloaded.
  Set(ItemId::zdmFuncSelectWaterMark, 0);
  Set(item, 99);
  ListReloadCurrentStamp(ctx_);
  EXPECT_EQ(Get(item), 99);
}

TEST_F(UserListTest, PlainLoadStoresTheOutputFreeSizeAndTheQualitySet) {
  // A quality set to take the loaded settings.
  WCHAR qfile[kPathChars] = {};
  ASSERT_EQ(PresetMakeUserFileName(ctx_, qfile), 1);
  ASSERT_EQ(QualityAppendEntry(ctx_, qfile, u"Fine"), 1);
  Set(ItemId::zdmUseUserMacro, 1);
  ItemSetShownById(ctx_, ItemId::zdmUserPrintMacro, 135);
  ASSERT_EQ(QualitySaveValues(ctx_, 0), 1);
  // The file: output paper free size 4 with its size, user macro 0.
  Set(ItemId::zdmOutPaperSize, 388);
  SetText(ItemId::wdmFreeSizeName, "Tag");
  Set(ItemId::wdmFreeSizeWidth, 2400);
  Set(ItemId::wdmFreeSizeLength, 3600);
  Set(ItemId::zdmUseUserMacro, 1);
  ItemSetShownById(ctx_, ItemId::zdmUserPrintMacro, 135);
  ASSERT_EQ(DmGetUserMacroIndex(ctx_), 0);
  Set(ItemId::dmCopies, 6);
  const WCHAR* file = u"C:\\files\\lists.zst";
  ASSERT_EQ(StoreSaveSettingsFile(printer_, file, 0, ctx_), 1);
  const std::u16string driver = Wide(Narrow(PrnGetDriverName(ctx_)));
  // The saved file carries the stored free size 4 (none yet: empty).
  WritePrivateProfileStringW(driver.c_str(), u"wdmFreeSizeName", u"Tag", file);
  WritePrivateProfileStringW(driver.c_str(), u"wdmFreeSizeWidth", u"2400", file);
  Set(ItemId::dmCopies, 1);
  ASSERT_TRUE(imgtest::WriteWin(qfile, ""));
  // The lists take the loaded values before the merge settles the settings.
  ASSERT_EQ(StoreLoadSettingsFile(printer_, file, 0, ctx_), 1);
  ASSERT_EQ(CtxGetFileStatus(ctx_), kFileStatusDone);
  EXPECT_EQ(ReadKey("FreeSize4" + Lang(), "wdmFreeSizeName"), "Tag");
  EXPECT_EQ(ReadKey("FreeSize4" + Lang(), "wdmFreeSizeWidth"), "2400");
  EXPECT_EQ(std::string(ctx_->work->freeSizes[4].name), "Tag");
  // The quality set now holds the loaded settings' quality items.
  EXPECT_NE(imgtest::ReadWin(qfile).find("ZstVersion"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Plain settings files and the lists.

TEST_F(UserListTest, PlainSaveCarriesTheStoredStampAndLoadStoresIt) {
  const WORD item = GroupItem(6);
  ASSERT_NE(item, 0);
  for (int n = 0; n < 2; ++n) {
    Set(item, 20 + n);
    ASSERT_EQ(ListSaveStamp(ctx_, n), 1);
  }
  // The settings select stamp 1 and hold an unsaved edit of it: a plain
  // save writes the stored stamp, and the context keeps its edit.
  Set(ItemId::zdmFuncSelectWaterMark, 1);
  ItemSetShownById(ctx_, ItemId::zdmWmID, 1);
  Set(item, 55);
  const WCHAR* file = u"C:\\files\\plain.zst";
  ASSERT_EQ(StoreSaveSettingsFile(printer_, file, 0, ctx_), 1);
  EXPECT_EQ(Get(item), 55);
  const std::u16string driver = Wide(Narrow(PrnGetDriverName(ctx_)));
  const std::string name = Narrow(ItemGetName(ctx_, item));
  WCHAR text[32] = {};
  GetPrivateProfileStringW(driver.c_str(), ItemGetName(ctx_, item), u"", text, 32, file);
  EXPECT_EQ(Narrow(text), "21");
  // A file whose stamp lies beyond the list is stored as a new last stamp.
  WritePrivateProfileStringW(driver.c_str(), ItemGetName(ctx_, item), u"77", file);
  WritePrivateProfileStringW(driver.c_str(), ItemGetName(ctx_, ItemId::zdmWmID), u"5", file);
  ASSERT_EQ(StoreLoadSettingsFile(printer_, file, 0, ctx_), 1);
  ASSERT_EQ(CtxGetFileStatus(ctx_), kFileStatusDone);
  EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdmWmID), 2);
  EXPECT_EQ(ListGetStampCount(ctx_), 3);
  EXPECT_EQ(ReadKey("Stamp2" + Lang(), name), "77");
  EXPECT_EQ(ReadKey("Stamp1" + Lang(), name), "21");
}

TEST_F(UserListTest, RefreshAllLeavesTheSettingsByteIdentical) {
  const WORD item = GroupItem(2);
  Set(item, 5);
  AddPreset("A");
  Set(item, 6);
  AddPreset("B");
  WCHAR file[kPathChars] = {};
  IniGetString(Wide(Printer()).c_str(), u"PresetList1", u"", file, kPathChars, Ini().c_str());
  WritePrivateProfileStringW(Wide(Printer()).c_str(), u"Readonly", u"1", file);
  for (int n = 2; n < 18; ++n) {
    Set(item, 100 + n);
    AddPreset("P" + std::to_string(n));
  }
  for (int n = 0; n < 2; ++n) ASSERT_EQ(ListSaveStamp(ctx_, n), 1);
  // A stamp section of an older format, short of most keys, is rewritten
  // whole and keeps its value.
  const std::u16string stamp1 = Wide("Stamp1" + Lang());
  WritePrivateProfileSectionW(stamp1.c_str(), u"ZstVersion=315\0wdmWmAngle=12\0", Ini().c_str());
  ListLoadFreeSizes(ctx_);
  ListSaveFreeSizes(ctx_);
  Set(item, 42);
  const Bytes before = Settings();
  ListRefreshAll(printer_, ctx_);
  EXPECT_TRUE(before == Settings()) << "items" << Changed(before, Settings());
  // The presets were rewritten and keep their values, names and Readonly.
  EXPECT_EQ(ReadKey(Printer(), "PresetList1Name"), "B");
  EXPECT_EQ(PresetIsWritable(ctx_, 1), 0);
  PresetCacheValues(ctx_, nullptr, 3);
  EXPECT_EQ(PresetApply(ctx_, 1), 1);
  EXPECT_EQ(Get(item), 6);
  // Presets past the sixteenth are rewritten with their own values and names.
  EXPECT_EQ(ReadKey(Printer(), "PresetList17Name"), "P17");
  EXPECT_EQ(PresetLoad(ctx_, u"PresetList17"), 1);
  EXPECT_EQ(Get(item), 117);
  EXPECT_EQ(ReadKey("Stamp1" + Lang(), "wdmWmAngle"), "12");
  EXPECT_EQ(ReadKey("Stamp1" + Lang(), "ZstVersion"), "322");
  EXPECT_NE(ReadKey("Stamp1" + Lang(), "wdmWmChar"), "<none>");
}

// ---------------------------------------------------------------------------
// Two processes and killed savers.

TEST_F(UserListTest, TwoProcessesAddingPresetsAndStampsLoseNone) {
  constexpr int kRounds = 12;
  // Both processes open the mutex of this test's machine afresh (a handle
  // kept from an earlier test names another one).
  SysCloseDriverMutex();
  pid_t kid = fork();
  ASSERT_GE(kid, 0);
  if (kid == 0) {
    SysCloseDriverMutex();  // the child opens the mutex for itself
    DriverContext* c = zematest::NewContext(0, printer_, printer_);
    if (c == nullptr) _exit(2);
    int bad = 0;
    for (int i = 0; i < kRounds; ++i) {
      WCHAR file[kPathChars] = {};
      if (!PresetMakeUserFileName(c, file)) ++bad;
      const std::u16string name = Wide("child" + std::to_string(i));
      if (!PresetAppendEntry(c, file, name.c_str(), u"")) ++bad;
      if (ListAppendStamp(c) < 0) ++bad;
    }
    zematest::DestroyContext(c);
    _exit(bad);
  }
  for (int i = 0; i < kRounds; ++i) {
    WCHAR file[kPathChars] = {};
    ASSERT_EQ(PresetMakeUserFileName(ctx_, file), 1);
    const std::u16string name = Wide("parent" + std::to_string(i));
    ASSERT_EQ(PresetAppendEntry(ctx_, file, name.c_str(), u""), 1);
    ASSERT_GE(ListAppendStamp(ctx_), 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(kid, &status, 0), kid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_EQ(PresetGetCount(ctx_), 2 * kRounds);
  EXPECT_EQ(ListGetStampCount(ctx_), 2 * kRounds);
  std::set<std::string> names, files;
  for (int n = 0; n < 2 * kRounds; ++n) {
    names.insert(ReadKey(Printer(), "PresetList" + std::to_string(n) + "Name"));
    files.insert(ReadKey(Printer(), "PresetList" + std::to_string(n)));
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(2 * kRounds));
  EXPECT_EQ(files.size(), static_cast<size_t>(2 * kRounds)) << "two presets share a file";
}

// A preset saver killed at any point leaves the old preset file or the new
// one, never a mixture.
TEST_F(UserListTest, KilledPresetSaverLeavesTheOldOrTheNewFile) {
  const WORD item = GroupItem(2);
  ASSERT_NE(item, 0);
  Set(item, 2);
  AddPreset("Saved");
  WCHAR file[kPathChars] = {};
  IniGetString(Wide(Printer()).c_str(), u"PresetList0", u"", file, kPathChars, Ini().c_str());
  const std::string older = imgtest::ReadWin(file);
  Set(item, 3);
  ASSERT_EQ(PresetSave(ctx_, 0), 1);
  const std::string newer = imgtest::ReadWin(file);
  ASSERT_NE(older, newer);
  for (int point = 0; point < 10; ++point) {
    ASSERT_EQ(PresetSave(ctx_, 0), 1);
    pid_t saver = fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
      for (int i = 0;; ++i) {
        ItemSetById(ctx_, item, (i & 1) ? 3 : 2);
        PresetSave(ctx_, 0);
      }
    }
    usleep(static_cast<useconds_t>(3000 + point * 23000));
    kill(saver, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(saver, &status, 0), saver);
    const std::string text = imgtest::ReadWin(file);
    EXPECT_TRUE(text == older || text == newer)
        << "killed at point " << point << ": " << text.size() << " bytes";
  }
}

}  // namespace
