// Settings files on printers of the built-in model: plain saves found on
// another printer of the driver, the header acceptance table, files that
// change nothing (rejected, unreadable, refused by a lock), the items that
// never travel, custom media masked in the file, sections beyond the first
// block size, keys in any order, and the version steps of an older file.
#include "storage/settings_files.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "connect/jc_library.h"
#include "datafile/image_cache.h"
#include "modules/chapter_module.h"
#include "rules/datafile_steps.h"
#include "plat/plat.h"
#include "settings/context_steps.h"
#include "settings/devmode_layout.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "storage/item_storage.h"
#include "storage/stored_tables.h"
#include "storage/altered_model.h"
#include "support/context_fixture.h"
#include "support/test_printer.h"
#include "support/win_files.h"
#include "win/files.h"
#include "win/profile.h"
#include "win/winspool.h"

namespace {

using namespace SettingsFileFlag;
using Bytes = std::vector<BYTE>;

std::string Narrow(const WCHAR* w) {
  std::string s;
  for (; w && *w; ++w) s.push_back(static_cast<char>(*w));
  return s;
}

class SettingsFileTest : public ModelPrinterTest {
 protected:
  SettingsFileTest() : ModelPrinterTest(u"FilesA") {}
  void SetUp() override {
    ModelPrinterTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
    CreateDirectoryW(u"C:\\files", nullptr);
  }
  void TearDown() override {
    if (other_) zematest::DestroyContext(other_);
    if (otherPrinter_) CloseTestPrinter(otherPrinter_);
    ModelPrinterTest::TearDown();
  }

  // A context on a second printer of the same driver.
  DriverContext* Other() {
    otherPrinter_ = AddTestPrinter(u"FilesB");
    EXPECT_NE(otherPrinter_, nullptr);
    other_ = zematest::NewContext(0, otherPrinter_, otherPrinter_);
    EXPECT_NE(other_, nullptr);
    return other_;
  }

  LONG Get(WORD id, DriverContext* c = nullptr) {
    return static_cast<LONG>(ItemGetById(c ? c : ctx_, id));
  }
  void Set(WORD id, LONG v) { ItemSetById(ctx_, id, v); }
  Bytes Settings(DriverContext* c = nullptr) {
    DriverContext* x = c ? c : ctx_;
    return Bytes(x->settings, x->settings + kDmSettingsBufferSize);
  }
  std::string Section() { return Narrow(PrnGetName(ctx_)); }

  // The header of this model and context, then the given lines.
  std::string Header(int version = 322, int machine = 90, LONG language = -1) {
    if (language < 0) language = Get(ItemId::zdmLanguageID);
    return "ZstVersion=" + std::to_string(version) + "\r\nZstMachine=" + std::to_string(machine) +
           "\r\nZstLanguage=" + std::to_string(language) + "\r\nZstOSKind=2\r\n";
  }
  void Write(const WCHAR* path, const std::string& text) {
    ASSERT_TRUE(imgtest::WriteWin(path, text));
  }
  std::string Read(const WCHAR* path) { return imgtest::ReadWin(path); }

  HANDLE otherPrinter_ = nullptr;
  DriverContext* other_ = nullptr;
};

const WCHAR kFile[] = u"C:\\files\\user.zst";

// ---------------------------------------------------------------------------

// The chapter list goes with the items of a plain file, under the driver's
// section, and a second printer of the driver loads it from there.
TEST_F(SettingsFileTest, TheChapterListTravelsWithAPlainFile) {
  ASSERT_EQ(ModLoadData(ctx_), 1);
  Set(ItemId::wdmChapterKind, 0);
  ASSERT_EQ(ChapterPageAddText(ctx_, u"7,2"), 0);
  ASSERT_EQ(StoreSaveSettingsFile(printer_, kFile, 0, ctx_), 1);
  const std::string text = Read(kFile);
  EXPECT_EQ(text.find("[" + Section() + "]"), std::string::npos) << "nothing under the printer's own name";
  const size_t driver = text.find("[" + Narrow(PrnGetDriverName(ctx_)) + "]");
  ASSERT_NE(driver, std::string::npos);
  EXPECT_GT(text.find("wdmChapterPage2=7"), driver);

  DriverContext* b = Other();
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(ModLoadData(b), 1);
  EXPECT_EQ(ChapterPageGetCount(b), 0);
  ASSERT_EQ(StoreLoadSettingsFile(otherPrinter_, kFile, 0, b), 1);
  ASSERT_EQ(ChapterPageGetCount(b), 2);
  EXPECT_EQ(ChapterPageGetEntry(b, 0)->page, 2);
  EXPECT_EQ(ChapterPageGetEntry(b, 1)->page, 7);
}

TEST_F(SettingsFileTest, PlainSaveLoadsOnASecondPrinterOfTheDriver) {
  Set(ItemId::dmCopies, 7);
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmUserSetName), u"Monthly report");
  ASSERT_EQ(StoreSaveSettingsFile(printer_, kFile, 0, ctx_), 1);
  EXPECT_EQ(CtxGetFileStatus(ctx_), kFileStatusDone);
  // The items stand in the section named after the driver.
  const std::string text = Read(kFile);
  EXPECT_NE(text.find("[" + Narrow(PrnGetDriverName(ctx_)) + "]"), std::string::npos) << text.substr(0, 200);
  EXPECT_EQ(text.find("[" + Section() + "]"), std::string::npos);

  DriverContext* b = Other();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(StoreLoadSettingsFile(otherPrinter_, kFile, 0, b), 1);
  EXPECT_EQ(CtxGetFileStatus(b), kFileStatusDone);
  EXPECT_EQ(Get(ItemId::dmCopies, b), 7);
  WCHAR name[64] = {};
  ItemGetString(b, ItemFindById(b, ItemId::wdmUserSetName), name, 64);
  EXPECT_EQ(Narrow(name), "Monthly report");
  EXPECT_EQ(Get(ItemId::zdmPresetNo, b) & 0xFF, 255);  // a signed byte
  // Every item a plain load takes arrives as the first printer had it; the
  // ones the load's own adjustments set are left out.
  const WORD adjusted[] = {ItemId::dmFields, ItemId::dmICMMethod, ItemId::dmICMIntent,
                           ItemId::zdmPresetNo, ItemId::zdmColorMatching, ItemId::zdmICMType,
                           ItemId::zdmICMIntent, ItemId::zdmLocaleID};
  int compared = 0;
  for (int pos = 0; pos <= 1248 && pos < ctx_->items->count; ++pos) {
    ItemRecord* rec = &ctx_->items->records[pos];
    const WORD id = rec->id;
    if (id <= 5 || (id >= 697 && id <= 914) || (id >= 1113 && id <= 1116) ||
        (id >= 1201 && id <= 1216) || id == 207 || id == 208 || (id >= 608 && id <= 610) ||
        (id >= 681 && id <= 683) || id == 562 || id == 563 || (id >= 1022 && id <= 1032))
      continue;
    if (std::find(std::begin(adjusted), std::end(adjusted), id) != std::end(adjusted)) continue;
    const unsigned type = ItemDescType(rec->desc);
    if (ItemGetName(ctx_, id) == nullptr || (!ItemIsBitType(type) && type >= ItemValueType::kAnsi))
      continue;
    ++compared;
    EXPECT_EQ(Get(id), Get(id, b)) << Narrow(ItemGetName(ctx_, id));
  }
  EXPECT_GT(compared, 300);
}

TEST_F(SettingsFileTest, HeaderAcceptanceTable) {
  const LONG lang = Get(ItemId::zdmLanguageID);
  const struct {
    const char* what;
    std::string header;
    DWORD flags;
    int result;
    LONG status;
  } cases[] = {
      {"this version", Header(), kRead, 1, kFileStatusDone},
      {"older minor", Header(315), kRead, 1, kFileStatusDone},
      {"newer minor", Header(399), kRead, 1, kFileStatusDone},
      {"other major", Header(222), kRead, 1, kFileStatusRejected},
      {"next major", Header(422), kRead, 1, kFileStatusRejected},
      {"other model", Header(322, 91), kRead, 1, kFileStatusRejected},
      {"other language", Header(322, 90, lang + 1), kRead, 1, kFileStatusRejected},
      {"no machine", "ZstVersion=322\r\nZstLanguage=" + std::to_string(lang) + "\r\n", kRead, 1,
       kFileStatusRejected},
      {"no header", "", kRead, 1, kFileStatusRejected},
      {"quiet rejection", Header(222), kRead | kNoWarning, 1, kFileStatusRejected},
      {"stamp without version", "", kRead | kStamp, 1, kFileStatusDone},
      {"stamp of another major", "ZstVersion=222\r\n", kRead | kStamp, 1, kFileStatusDone},
      {"free size without version", "", kRead | kFreeSize, 1, kFileStatusDone},
      {"source free size", "", kRead | kSourceFreeSize, 1, kFileStatusDone},
      {"language copy", "", kRead | kLanguageCopy, 1, kFileStatusDone},
      {"language file", "", kRead | kLanguage, 1, kFileStatusDone},
      {"language file of another major", "ZstVersion=222\r\n", kRead | kLanguage, 1, kFileStatusDone},
  };
  for (const auto& c : cases) {
    // The item keys of each selection stand in the file, so a missing key
    // does not make the result 0.
    std::string body = c.header;
    std::string sectionName = Section();
    if (c.flags & (kLanguageCopy | kLanguage)) sectionName = Narrow(IniGetLanguageCode(ctx_));
    Write(kFile, "[" + sectionName + "]\r\n" + body);
    const Bytes before = Settings();
    const int r = SettingsFileTransfer(printer_, kFile, c.flags, ctx_);
    if (c.status == kFileStatusDone) {
      EXPECT_LE(r, 1) << c.what;
    } else {
      EXPECT_EQ(r, c.result) << c.what;
    }
    EXPECT_EQ(CtxGetFileStatus(ctx_), c.status) << c.what;
    if (c.status != kFileStatusDone) {
      EXPECT_EQ(Settings(), before) << c.what;
    }
  }
  // No drive-letter path, or a file that cannot be read.
  EXPECT_EQ(SettingsFileTransfer(printer_, u"files\\user.zst", kRead, ctx_), 0);
  EXPECT_EQ(CtxGetFileStatus(ctx_), kFileStatusDone);
  EXPECT_EQ(SettingsFileTransfer(printer_, u"C:\\no\\such\\folder\\user.zst", kRead, ctx_), 0);
  EXPECT_EQ(CtxGetFileStatus(ctx_), kFileStatusUnreadable);
}

TEST_F(SettingsFileTest, WrittenHeaderFollowsTheFlags) {
  const struct {
    DWORD flags;
    bool version, machine;
  } cases[] = {
      {kWrite, true, true},
      {kWrite | kStamp, true, false},
      {kWrite | kFreeSize, true, false},
      {kWrite | kSourceFreeSize, false, false},
      {kWrite | kLanguage, false, false},
  };
  for (const auto& c : cases) {
    DeleteFileW(kFile);
    ASSERT_EQ(SettingsFileTransfer(printer_, kFile, c.flags, ctx_), 1) << c.flags;
    const std::string text = Read(kFile);
    EXPECT_EQ(text.find("ZstVersion=322") != std::string::npos, c.version) << c.flags;
    EXPECT_EQ(text.find("ZstMachine=90") != std::string::npos, c.machine) << c.flags;
    EXPECT_EQ(text.find("ZstOSKind=") != std::string::npos, c.machine) << c.flags;
  }
}

// A file whose header does not fit is not applied in any part: not its
// items, not its authentication and lock items (which a plain load would
// write to printer data), and the load's own adjustments do not run.
TEST_F(SettingsFileTest, RejectedOrUnreadableFileChangesNothing) {
  const std::string items =
      "dmCopies=9\r\nzdmPrnFuncAuthenticationMode=1\r\nzdmPrnFuncAuthenticationSecureMode=1\r\n"
      "zdmLockInfoLockInfo=1\r\n";
  const std::string driver = Narrow(PrnGetDriverName(ctx_));
  Set(ItemId::zdmUIModeChange, 1);
  for (const std::string& header : {Header(222), Header(322, 91), std::string()}) {
    Write(kFile, "[" + driver + "]\r\n" + header + items);
    const Bytes before = Settings();
    DWORD mode = 0xABCD, size = 0, type = 0;
    GetPrinterDataW(printer_, const_cast<LPWSTR>(u"zdmPrnFuncAuthenticationMode"), &type,
                    reinterpret_cast<LPBYTE>(&mode), sizeof mode, &size);
    StoreLoadSettingsFile(printer_, kFile, 0, ctx_);
    EXPECT_EQ(CtxGetFileStatus(ctx_), kFileStatusRejected);
    EXPECT_EQ(Settings(), before);
    DWORD after = 0xABCD;
    GetPrinterDataW(printer_, const_cast<LPWSTR>(u"zdmPrnFuncAuthenticationMode"), &type,
                    reinterpret_cast<LPBYTE>(&after), sizeof after, &size);
    EXPECT_EQ(after, mode);
  }
  const Bytes before = Settings();
  EXPECT_EQ(StoreLoadSettingsFile(printer_, u"C:\\no\\such\\folder\\x.zst", 0, ctx_), 0);
  EXPECT_EQ(CtxGetFileStatus(ctx_), kFileStatusUnreadable);
  EXPECT_EQ(Settings(), before);
}

// A plain load fits the settings to the user who loads them: the user's
// country replaces the file's, the job-control service's user code
// replaces the file's, and the loaded identities are handed to the service
// in one session that is closed again.
TEST_F(SettingsFileTest, PlainLoadTakesTheUsersCountryAndJobControl) {
  jctest::JobControlLibrary lib;
  lib.Script("value.1 = 4711\n");
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::zdmUserCode), u"1234");
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::zdmOwnerName), u"Owner A");
  Set(ItemId::zdmLocaleID, 7);
  ASSERT_EQ(StoreSaveSettingsFile(printer_, kFile, 0, ctx_), 1);
  struct Case {
    const char* country;  // LOCALE_ICOUNTRY of the user
    LONG locale;          // item 172 after the load
  };
  for (const Case& c : {Case{"1", 1}, Case{"49", 0}, Case{"21", 2}}) {
    SCOPED_TRACE(c.country);
    ASSERT_TRUE(PlatSetConfigValue("locale", "country", c.country));
    Set(ItemId::zdmLocaleID, 7);
    ItemSetString(ctx_, ItemFindById(ctx_, ItemId::zdmUserCode), u"");
    lib.ClearLog();
    ASSERT_EQ(StoreLoadSettingsFile(printer_, kFile, 0, ctx_), 1);
    EXPECT_EQ(Get(ItemId::zdmLocaleID), c.locale);
    WCHAR code[16] = {};
    ItemGetString(ctx_, ItemFindById(ctx_, ItemId::zdmUserCode), code, 16);
    EXPECT_EQ(Narrow(code), "4711") << "the service's user code";
    EXPECT_EQ(lib.Count("OpenSession"), 1);
    EXPECT_EQ(lib.Count("CloseSession"), 1);
    EXPECT_EQ(lib.Count("SetValue kind=2 format=1") , 1) << "the owner pushed";
  }
  PlatSetConfigValue("locale", "country", nullptr);
  // A preset load is no plain load: neither step runs.
  Set(ItemId::zdmLocaleID, 7);
  lib.ClearLog();
  StoreLoadSettingsFile(printer_, kFile, kPreset, ctx_);
  EXPECT_EQ(Get(ItemId::zdmLocaleID), 7);
  EXPECT_EQ(lib.Count("OpenSession"), 0);
}

TEST_F(SettingsFileTest, LockRefusalLeavesTheSettingsUnchanged) {
  Set(ItemId::zdmLock000InfoBitTray, 1);
  const LONG tray = Get(ItemId::dmDefaultSource);
  const std::string driver = Narrow(PrnGetDriverName(ctx_));
  const struct {
    const char* what;
    std::string tray;
    LONG status;
  } cases[] = {
      {"another tray", "dmDefaultSource=" + std::to_string(tray + 1) + "\r\n", kFileStatusLocked},
      {"no tray key", "", kFileStatusLocked},
      {"the locked tray", "dmDefaultSource=" + std::to_string(tray) + "\r\n", kFileStatusDone},
  };
  for (const auto& c : cases) {
    Write(kFile, "[" + driver + "]\r\n" + Header() + c.tray + "dmCopies=5\r\n");
    Set(ItemId::dmCopies, 1);
    const Bytes before = Settings();
    const int r = StoreLoadSettingsFile(printer_, kFile, 0, ctx_);
    EXPECT_EQ(CtxGetFileStatus(ctx_), c.status) << c.what;
    if (c.status == kFileStatusLocked) {
      EXPECT_EQ(r, 0) << c.what;
      EXPECT_EQ(Settings(), before) << c.what;
    } else {
      EXPECT_EQ(Get(ItemId::dmCopies), 5) << c.what;
    }
  }
}

TEST_F(SettingsFileTest, PasswordsNeverTravel) {
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::wdmAuthenticationPassword), u"secret1");
  ItemSetString(ctx_, ItemFindById(ctx_, ItemId::zdmJOBPassword), u"4321");
  for (DWORD flags : {DWORD{0}, kPreset, kUserRegion, kDeviceConfig}) {
    DeleteFileW(kFile);
    StoreSaveSettingsFile(printer_, kFile, flags, ctx_);
    const std::string text = Read(kFile);
    EXPECT_EQ(text.find("wdmAuthenticationPassword"), std::string::npos) << flags;
    EXPECT_EQ(text.find("wdmChkAuthenticationNetworkKey"), std::string::npos) << flags;
    EXPECT_EQ(text.find("secret1"), std::string::npos) << flags;
    if (flags == 0) {
      EXPECT_EQ(text.find("zdmJOBPassword"), std::string::npos);
      EXPECT_EQ(text.find("zdmSavePrintPassword"), std::string::npos);
    }
  }
  // Nor are they taken from a file.
  Write(kFile, "[" + Section() + "]\r\n" + Header() + "wdmAuthenticationPassword=stolen\r\n");
  SettingsFileTransfer(printer_, kFile, kRead | kUserRegion, ctx_);
  WCHAR text[64] = {};
  ItemGetString(ctx_, ItemFindById(ctx_, ItemId::wdmAuthenticationPassword), text, 64);
  EXPECT_EQ(Narrow(text), "secret1");
}

// A preset save writes every item that passes the filters; a preset load
// takes only the preset-relevant ones (item state bits 2-3).
TEST_F(SettingsFileTest, PresetSaveAgainstPresetLoad) {
  ItemRecord* preset = nullptr;
  ItemRecord* other = nullptr;
  for (int pos = 35; pos < 600 && (!preset || !other); ++pos) {
    ItemRecord* rec = &ctx_->items->records[pos];
    const unsigned type = ItemDescType(rec->desc);
    if (ItemGetName(ctx_, rec->id) == nullptr || ItemIsBitType(type) || type != ItemValueType::kUnsigned8)
      continue;
    if ((rec->state >> 2) & 3) {
      if (!preset) preset = rec;
    } else if (!other) {
      other = rec;
    }
  }
  ASSERT_NE(preset, nullptr);
  ASSERT_NE(other, nullptr);
  const std::string presetName = Narrow(ItemGetName(ctx_, preset->id));
  const std::string otherName = Narrow(ItemGetName(ctx_, other->id));
  ASSERT_EQ(SettingsFileTransfer(printer_, kFile, kWrite | kPreset, ctx_), 1);
  const std::string text = Read(kFile);
  EXPECT_NE(text.find("\n" + presetName + "="), std::string::npos);
  EXPECT_NE(text.find("\n" + otherName + "="), std::string::npos);  // written all the same

  const LONG presetValue = Get(preset->id), otherValue = Get(other->id);
  Write(kFile, "[" + Section() + "]\r\n" + Header() + presetName + "=" + std::to_string(presetValue ^ 1) +
                   "\r\n" + otherName + "=" + std::to_string(otherValue ^ 1) + "\r\n");
  SettingsFileTransfer(printer_, kFile, kRead | kPreset, ctx_);
  EXPECT_EQ(CtxGetFileStatus(ctx_), kFileStatusDone);
  EXPECT_EQ(Get(preset->id), presetValue ^ 1) << presetName;
  EXPECT_EQ(Get(other->id), otherValue) << otherName;  // not preset-relevant: not taken
}

TEST_F(SettingsFileTest, CustomMediaIsMaskedInTheFileAndKeptInTheContext) {
  ASSERT_TRUE(StoreModelHasCustomMedia(ctx_));
  // Shown ids of custom media 2 (stored 1026) and plain paper (stored 1).
  constexpr LONG kCustom2 = 17259, kPlain = 17201;
  ItemRecord* media = ItemFindById(ctx_, ItemId::zdmMediaType);
  ItemSetShown(ctx_, media, kCustom2);
  ASSERT_EQ(ItemGetShown(ctx_, media), kCustom2);
  const LONG stored = Get(ItemId::zdmMediaType);
  ItemRecord* plain = nullptr;
  ItemSetShown(ctx_, media, kPlain);
  const LONG plainStored = Get(ItemId::zdmMediaType);
  ItemSetShown(ctx_, media, kCustom2);
  (void)plain;
  ASSERT_EQ(StoreSaveSettingsFile(printer_, kFile, 0, ctx_), 1);
  const std::string text = Read(kFile);
  EXPECT_NE(text.find("\nzdmMediaType=" + std::to_string(plainStored) + "\r"), std::string::npos);
  EXPECT_EQ(Get(ItemId::zdmMediaType), stored);
  EXPECT_EQ(ItemGetShown(ctx_, media), kCustom2);
}

// A section larger than the section block's first size is written whole
// and reads back, double-byte texts included. This model's fullest plain
// section (every text item filled to its size) stays below 32,768 bytes,
// so the first size is set small for the test to show the block growing.
TEST_F(SettingsFileTest, LargeSectionIsWrittenWhole) {
  struct Restore {
    ~Restore() {
      PlatSetConfigValue("locale", "acp", nullptr);
      SettingsFileSetFirstBlockSize(32768);
    }
  } restore;
  ASSERT_TRUE(PlatSetConfigValue("locale", "acp", "932"));
  SettingsFileSetFirstBlockSize(4096);
  std::vector<WORD> texts;
  for (int pos = 0; pos <= 1248 && pos < ctx_->items->count; ++pos) {
    ItemRecord* rec = &ctx_->items->records[pos];
    const WORD id = rec->id;
    const unsigned type = ItemDescType(rec->desc);
    if (ItemIsBitType(type) || type < ItemValueType::kAnsi) continue;
    if (ItemGetName(ctx_, id) == nullptr) continue;
    const int chars = ItemStringCapacity(rec);
    if (chars < 8) continue;
    std::u16string fill(static_cast<size_t>(chars - 1), u'\u3042');
    fill[0] = u'A';
    ItemSetString(ctx_, rec, fill.c_str());
    // What a plain write and a plain read both carry.
    if (id <= 5 || (id >= 697 && id <= 914) || (id >= 1113 && id <= 1116) || id == 207 ||
        id == 208 || (id >= 608 && id <= 610) || (id >= 681 && id <= 683) || (id >= 1022 && id <= 1032))
      continue;
    texts.push_back(id);
  }
  ASSERT_GT(texts.size(), 20u);
  ASSERT_EQ(SettingsFileTransfer(printer_, kFile, kWrite, ctx_), 1);
  EXPECT_GT(Read(kFile).size(), 20000u);
  DriverContext* b = zematest::NewContext(0, printer_, printer_);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SettingsFileTransfer(printer_, kFile, kRead, b), 1);
  for (WORD id : texts) {
    WCHAR x[600] = {}, y[600] = {};
    ItemGetString(ctx_, ItemFindById(ctx_, id), x, 600);
    ItemGetString(b, ItemFindById(b, id), y, 600);
    EXPECT_TRUE(std::u16string(x) == std::u16string(y)) << Narrow(ItemGetName(ctx_, id));
  }
  zematest::DestroyContext(b);
}

// A save over a file leaves it as a rewrite of its section does, whether
// or not the file holds the saved lines already: the first section of the
// name gets exactly the saved lines (a value, a key too many or a comment
// in it goes), the blank lines after it, the header as written, the line
// ends and the other sections stay. A read-only file refuses the save even
// when it holds the same lines.
TEST_F(SettingsFileTest, SaveOverAFileReplacesTheSectionAsARewrite) {
  Set(ItemId::dmCopies, 2);
  ASSERT_EQ(SettingsFileTransfer(printer_, kFile, kWrite, ctx_), 1);
  const std::string saved = Read(kFile);
  const std::string header = "[" + Section() + "]\r\n";
  ASSERT_EQ(saved.rfind(header, 0), 0u);
  const std::string body = saved.substr(header.size());
  ASSERT_NE(body.find("dmCopies=2\r\n"), std::string::npos);
  std::string lower = header, changed = saved, lf;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  changed.replace(changed.find("dmCopies=2"), 10, "dmCopies=5");
  for (char c : saved)
    if (c != '\r') lf.push_back(c);
  const std::string other = "[Other]\r\na=1\r\n";
  struct Case {
    const char* what;
    std::string before, after;
  };
  const Case cases[] = {
      {"the same lines", saved, saved},
      {"blank lines after", saved + "\r\n \r\n" + other, saved + "\r\n \r\n" + other},
      {"other sections around", other + saved + other, other + saved + other},
      {"a value differs", changed, saved},
      {"a key too many", saved + "zzExtra=1\r\n", saved},
      {"a comment", header + "; note\r\n" + body, saved},
      {"the header in lower case", lower + body, lower + body},
      {"the header with blanks", "[ " + Section() + " ]\r\n" + body, "[ " + Section() + " ]\r\n" + body},
      {"a second section of the name", changed + other + header + "x=1\r\n",
       saved + other + header + "x=1\r\n"},
      {"LF line ends", lf, lf},
  };
  for (const Case& c : cases) {
    Write(kFile, c.before);
    EXPECT_EQ(SettingsFileTransfer(printer_, kFile, kWrite, ctx_), 1) << c.what;
    EXPECT_EQ(Read(kFile), c.after) << c.what;
  }
  Write(kFile, saved);
  ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(SettingsFileTransfer(printer_, kFile, kWrite, ctx_), 0);
  EXPECT_EQ(CtxGetFileStatus(ctx_), kFileStatusUnreadable);
  SetFileAttributesW(kFile, FILE_ATTRIBUTE_NORMAL);
}

// A save that cannot be made leaves the file as it was: the chapter list
// the modules write after the items reaches neither it nor any other file
// of its folder.
TEST_F(SettingsFileTest, FailedSaveLeavesTheFileWithoutTheList) {
  ASSERT_EQ(ModLoadData(ctx_), 1);
  Set(ItemId::wdmChapterKind, 0);
  ASSERT_EQ(ChapterPageAddText(ctx_, u"7,2"), 0);
  const std::string before = "[" + Narrow(PrnGetDriverName(ctx_)) + "]\r\n" + Header() + "dmCopies=3\r\n";
  Write(kFile, before);
  ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(StoreSaveSettingsFile(printer_, kFile, 0, ctx_), 0);
  EXPECT_EQ(CtxGetFileStatus(ctx_), kFileStatusUnreadable);
  SetFileAttributesW(kFile, FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(Read(kFile), before);
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(u"C:\\files\\*", &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  std::vector<std::string> names;
  do {
    const std::string name = Narrow(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  EXPECT_EQ(names, std::vector<std::string>{"user.zst"});
}

// Keys are found in any order, and missing ones make the result 0 while
// the rest are read.
TEST_F(SettingsFileTest, KeysInAnyOrderAndMissingKeys) {
  Write(kFile, "[Other]\r\ndmCopies=3\r\n[" + Section() + "]\r\nzdmFuncSelectDuplex=1\r\ndmCopies=4\r\n" +
                   Header() + "dmOrientation=2\r\n");
  EXPECT_EQ(SettingsFileTransfer(printer_, kFile, kRead, ctx_), 0);  // most keys are missing
  EXPECT_EQ(CtxGetFileStatus(ctx_), kFileStatusDone);
  EXPECT_EQ(Get(ItemId::dmCopies), 4);
  EXPECT_EQ(Get(ItemId::dmOrientation), 2);
  EXPECT_EQ(Get(ItemId::zdmFuncSelectDuplex), 1);
  EXPECT_EQ(Get(ItemId::zdmPresetNo) & 0xFF, 255);  // set after its read on a plain read
}

// Key names match whatever the case of their letters, at every length.
TEST_F(SettingsFileTest, KeyNamesMatchInEitherCase) {
  const struct {
    WORD id;
    LONG value;
  } rows[] = {{ItemId::dmScale, 55}, {ItemId::dmCopies, 4}, {ItemId::dmOrientation, 2},
              {ItemId::zdmFuncSelectDuplex, 1}};
  std::string text = "[" + Section() + "]\r\n" + Header();
  for (const auto& r : rows) {
    std::string name = Narrow(ItemGetName(ctx_, r.id));
    for (size_t i = 0; i < name.size(); i += 2)
      name[i] = static_cast<char>(std::isupper(static_cast<unsigned char>(name[i])) ? std::tolower(name[i])
                                                                                    : std::toupper(name[i]));
    text += name + "=" + std::to_string(r.value) + "\r\n";
  }
  Write(kFile, text);
  SettingsFileTransfer(printer_, kFile, kRead, ctx_);
  for (const auto& r : rows) EXPECT_EQ(Get(r.id), r.value) << Narrow(ItemGetName(ctx_, r.id));
}

// A key missing from the section is looked for where the profile's second
// pass looks: the file's first line, then on to the next header (the first
// section, or the lines before any header). The first line of a name wins
// in either case of its letters; a key of any other section is not found.
TEST_F(SettingsFileTest, KeysMissingFromTheSectionAreLookedForAtTheTop) {
  const std::string s = "[" + Section() + "]\r\n";
  struct Row {
    const char* what;
    std::string text;
    LONG copies;  // 1: not found
  };
  const Row rows[] = {
      {"in the first section", "[Other]\r\ndmCopies=3\r\n" + s + Header(), 3},
      {"before any header", "dmCopies=5\r\n[Other]\r\ndmCopies=3\r\n" + s + Header(), 5},
      {"first of either case", s + Header() + "DMCOPIES=6\r\ndmCopies=7\r\n", 6},
      {"the section's own first", "[Other]\r\ndmCopies=3\r\n" + s + Header() + "dmCopies=4\r\n", 4},
      {"in a later section", "[Other]\r\nx=1\r\n[Third]\r\ndmCopies=3\r\n" + s + Header(), 1},
      {"after the section, first", s + Header() + "[Other]\r\ndmCopies=8\r\n", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Set(ItemId::dmCopies, 1);
    Write(kFile, row.text);
    SettingsFileTransfer(printer_, kFile, kRead, ctx_);
    EXPECT_EQ(CtxGetFileStatus(ctx_), kFileStatusDone);
    EXPECT_EQ(Get(ItemId::dmCopies), row.copies);
  }
}

// A section of some thousands of keys is indexed as far as the read's keys
// lie, its table growing on the way: a key found before and after the
// growth gives its first line, and the keys past it are all found.
TEST_F(SettingsFileTest, KeysPastThousandsOfLinesAreFound) {
  std::string text = "[" + Section() + "]\r\n" + Header() + "DMCOPIES=6\r\n";
  for (int i = 0; i < 3000; ++i) text += "x" + std::to_string(i) + "=1\r\n";
  text += "dmCopies=7\r\nzdmFuncSelectDuplex=1\r\ndmOrientation=2\r\n";
  Write(kFile, text);
  Set(ItemId::dmCopies, 1);
  SettingsFileTransfer(printer_, kFile, kRead, ctx_);
  EXPECT_EQ(CtxGetFileStatus(ctx_), kFileStatusDone);
  EXPECT_EQ(Get(ItemId::dmCopies), 6);
  EXPECT_EQ(Get(ItemId::dmOrientation), 2);
  EXPECT_EQ(Get(ItemId::zdmFuncSelectDuplex), 1);
}

// The conversion of an older file runs over the file's items: the value
// the file carries for the conversion item is stepped on to the model's
// closing mark, not left as the file had it.
TEST_F(SettingsFileTest, OlderFileIsConvertedAfterItsItemsAreRead) {
  Write(kFile, "[" + Section() + "]\r\n" + Header(315) + "wdmConvertVersion=2\r\ndmCopies=6\r\n");
  SettingsFileTransfer(printer_, kFile, kRead, ctx_);
  EXPECT_EQ(CtxGetFileStatus(ctx_), kFileStatusDone);
  EXPECT_EQ(Get(ItemId::dmCopies), 6);
  EXPECT_EQ(Get(ItemId::wdmConvertVersion), 9);
  // A current file is not converted.
  Write(kFile, "[" + Section() + "]\r\n" + Header(322) + "wdmConvertVersion=2\r\n");
  SettingsFileTransfer(printer_, kFile, kRead, ctx_);
  EXPECT_EQ(Get(ItemId::wdmConvertVersion), 2);
}

// Each step of an older file's conversion sees its own version in item
// 1020, in order, and works on the values read from the file. The model's
// steps all close with the same mark, which cannot show that, so the case
// runs on a copy of the model whose step v counts dmCopies on from v - 315
// to v - 314 (a step that runs out of order, twice or not at all leaves the
// count behind).
TEST_F(SettingsFileTest, EachConversionStepSeesItsVersion) {
  std::string judges = "*Judge 49=ConvertTo2: ZPD_ConvertDevmode == 2";
  std::string actions = "*Action 16=StepDone: { ZPD_ConvertDevmode 9 }";
  std::string steps = "*Transact 10=ConvertSteps: {";
  for (int v = 316; v <= 322; ++v) {
    const std::string n = std::to_string(v);
    judges += "\n*Judge " + std::to_string(1085 + v) + "=Saw" + n + ": (ZPD_ConvertDevmode == " + n +
              ") && (ZPD_dmCopies == " + std::to_string(v - 315) + ")";
    actions += "\n*Action " + std::to_string(v - 116) + "=Count" + n + ": { ZPD_dmCopies " +
               std::to_string(v - 314) + " }";
    steps += " Saw" + n + " Count" + n;
  }
  steps += " }";
  HANDLE printer = storagetest::AddAlteredModelPrinter(
      u"StepsPrinter", u"TERVOX STEPS ZEMA", u"ZEMASTEPS.ZPD",
      {{"*Judge 49=ConvertTo2: ZPD_ConvertDevmode == 2", judges},
       {"*Action 16=StepDone: { ZPD_ConvertDevmode 9 }", actions},
       {"*Transact 10=ConvertSteps: { ConvertTo2 StepTo3 ConvertTo3 StepTo4 ConvertTo4 StepDone }",
        steps}});
  ASSERT_NE(printer, nullptr);
  ASSERT_EQ(DirCreateMachineDataFor(printer), 1);
  DriverContext* ctx = zematest::NewContext(0, printer, printer);
  ASSERT_NE(ctx, nullptr);
  const std::string section = Narrow(PrnGetName(ctx));
  const struct {
    int version;
    int copies;    // in the file
    int expected;  // after the load
  } cases[] = {
      {315, 1, 8},  // steps 316-322
      {320, 6, 8},  // steps 321 and 322
      {321, 1, 1},  // step 322 finds no count of 7: nothing
      {322, 1, 1},  // current: no step
      {222, 1, 3},  // rejected: the context keeps its 3
  };
  for (const auto& c : cases) {
    ItemSetById(ctx, ItemId::dmCopies, 3);
    Write(kFile, "[" + section + "]\r\n" + Header(c.version, 90, Get(ItemId::zdmLanguageID, ctx)) +
                     "dmCopies=" + std::to_string(c.copies) + "\r\n");
    SettingsFileTransfer(printer, kFile, kRead, ctx);
    EXPECT_EQ(Get(ItemId::dmCopies, ctx), c.expected) << c.version;
  }
  zematest::DestroyContext(ctx);
  CloseTestPrinter(printer);
}

// A saver killed at any point leaves the old file or the new one, never a
// mixture: the section is replaced at once, and the profile layer replaces
// the file.
TEST_F(SettingsFileTest, KilledSaverLeavesTheOldOrTheNewFile) {
  Set(ItemId::dmCopies, 2);
  ASSERT_EQ(StoreSaveSettingsFile(printer_, kFile, 0, ctx_), 1);
  const std::string older = Read(kFile);
  Set(ItemId::dmCopies, 3);
  ASSERT_EQ(StoreSaveSettingsFile(printer_, kFile, 0, ctx_), 1);
  const std::string newer = Read(kFile);
  ASSERT_NE(older, newer);
  for (int point = 0; point < 10; ++point) {
    ASSERT_EQ(StoreSaveSettingsFile(printer_, kFile, 0, ctx_), 1);
    pid_t saver = fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
      for (int i = 0;; ++i) {
        ItemSetById(ctx_, ItemId::dmCopies, (i & 1) ? 3 : 2);
        StoreSaveSettingsFile(printer_, kFile, 0, ctx_);
      }
    }
    // Points spread over several saves of the child (a save takes some
    // tens of milliseconds here).
    usleep(static_cast<useconds_t>(5000 + point * 37000));
    kill(saver, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(saver, &status, 0), saver);
    const std::string text = Read(kFile);
    EXPECT_TRUE(text == older || text == newer) << "killed at point " << point << ": "
                                                << text.size() << " bytes";
  }
}

TEST_F(SettingsFileTest, ZsdSnapshotHoldsThePresetItems) {
  WCHAR snap[kPathChars] = {};
  ASSERT_NE(PathInMachineDataDir(snap, kPathChars, kSnapshotFileName, ctx_), nullptr);
  DeleteFileW(snap);
  ASSERT_EQ(StoreSaveZsdSnapshot(kFile, 0, ctx_), 1);
  const std::string text = Read(snap);
  EXPECT_NE(text.find("[ZEMAZsdSection]"), std::string::npos) << text.substr(0, 200);
  EXPECT_NE(text.find("ZstVersion=322"), std::string::npos);
}

// The custom setup's save writes the device items into the default file's
// language section and keeps the section's other keys.
TEST_F(SettingsFileTest, DeviceItemsIntoTheDefaultSettingsFile) {
  const WCHAR* driverIni = PathGetDriverIni(ctx_);
  ASSERT_NE(driverIni, nullptr);
  const std::string language = Narrow(IniGetLanguageCode(ctx_));
  const std::u16string code(IniGetLanguageCode(ctx_));
  EXPECT_EQ(StoreSaveDeviceToDefaultZst(ctx_), 0);  // no file named: nothing
  ASSERT_TRUE(WritePrivateProfileStringW(code.c_str(), u"DefaultZst", u"default.zst", driverIni));
  std::u16string target(PathGetDriverDir(ctx_));
  target += u"default.zst";
  Write(target.c_str(), "[" + language + "]\r\ndmCopies=4\r\nzdmServerLogCode=77\r\n");
  Set(ItemId::zdmOutputOptionTypeHDD, 1);
  ASSERT_EQ(StoreSaveDeviceToDefaultZst(ctx_), 1);
  const std::string text = Read(target.c_str());
  EXPECT_NE(text.find("dmCopies=4"), std::string::npos) << text.substr(0, 300);
  EXPECT_NE(text.find("zdmServerLogCode=77"), std::string::npos);  // user-code items left alone
  EXPECT_NE(text.find("zdmOutputOptionTypeHDD=1"), std::string::npos);
  EXPECT_NE(text.find("ZstMachine=90"), std::string::npos);
}

TEST_F(SettingsFileTest, PlainSaveWritesTheDeviceSnapshot) {
  WCHAR snap[kPathChars] = {};
  ASSERT_NE(PathInMachineDataDir(snap, kPathChars, kSnapshotFileName, ctx_), nullptr);
  DeleteFileW(snap);
  ASSERT_EQ(StoreSaveSettingsFile(printer_, kFile, 0, ctx_), 1);
  const std::string text = Read(snap);
  EXPECT_NE(text.find("[ZEMAPrnSection]"), std::string::npos);
}

}  // namespace
