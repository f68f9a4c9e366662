// Printer installation and the administrator's install settings on a
// printer of the built-in model: what each install type leaves behind, the
// regional defaults (locale, seed, help-file language), the per-printer
// INI key table, the list repair, model registration, the install
// programs and listed files, the administrator keys (each checked and
// deleted), the folder settings, a second install, and the old
// system-drive folder that must never be the live one when it is removed.
#include "storage/install_printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "plat/plat.h"
#include "settings/build_constants.h"
#include "settings/devmode_layout.h"
#include "settings/env_flags.h"
#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "settings/item_values.h"
#include "settings/sys_memory.h"
#include "settings/sys_printer.h"
#include "settings/sys_version.h"
#include "storage/data_dirs.h"
#include "storage/install_admin.h"
#include "storage/item_storage.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "storage/user_lists.h"
#include "support/context_fixture.h"
#include "support/test_printer.h"
#include "support/test_root.h"
#include "support/win_files.h"
#include "win/files.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/sysinfo.h"
#include "win/wcrt.h"
#include "win/winspool.h"

namespace {

// Widens byte by byte with no decoding, so it suits the plain ASCII paths, keys and values used
// here.
std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// Keeps the low 8 bits of each unit, the reverse of W for ASCII; other characters would come out
// changed.
std::string N(const std::u16string& w) {
  std::string s;
  for (char16_t c : w) s.push_back(static_cast<char>(c));
  return s;
}
// A null pointer becomes an empty string, so a name lookup that finds nothing can still be
// compared or printed.
std::string N(const WCHAR* w) { return w ? N(std::u16string(w)) : std::string(); }

std::string Get(const std::u16string& file, const std::u16string& section, const std::string& key) {
  WCHAR buf[2048] = {};
  IniGetString(section.c_str(), W(key).c_str(), u"<none>", buf, 2048, file.c_str());
  return N(buf);
}
// A null value is passed on as null and deletes the key, while "" stores an empty value. The
// widened text sits in a local so that its pointer stays valid for the length of the call.
void Put(const std::u16string& file, const std::u16string& section, const std::string& key, const char* value) {
  const std::u16string v = value ? W(value) : u"";
  IniWriteString(section.c_str(), W(key).c_str(), value ? v.c_str() : nullptr, file.c_str());
}
// The keys of a section, in order.
std::string Keys(const std::u16string& file, const std::u16string& section) {
  WCHAR buf[8192] = {};
  GetPrivateProfileSectionW(section.c_str(), buf, 8192, file.c_str());
  std::string out;
  // The section comes back as "key=value" strings, each ended by a NUL, with one more NUL after
  // the last. The step of length plus one lands on the next string, and an empty string ends the
  // walk.
  for (const WCHAR* p = buf; *p; p += WStrLen(p) + 1) {
    std::string line = N(p);
    // A line without '=' is kept whole, because find then gives npos and substr takes everything.
    out += (out.empty() ? "" : " ") + line.substr(0, line.find('='));
  }
  return out;
}
// Asks for presence, not content. The buffer holds 8 bytes, so a longer value such as a driver
// name reports ERROR_MORE_DATA, and that counts as present too.
bool HasData(HANDLE printer, const WCHAR* name) {
  DWORD type = 0, needed = 0;
  BYTE buf[8];
  const DWORD r = GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, buf, sizeof buf, &needed);
  return r == ERROR_SUCCESS || r == ERROR_MORE_DATA;
}
std::string RegDriver(const WCHAR* name) {
  WCHAR buf[kPathChars] = {};
  if (!RegReadDriverValue(name, buf, sizeof buf - sizeof(WCHAR))) return "<none>";
  return N(buf);
}
// Gives the host path behind a Windows path, for files the test must handle outside the Windows
// calls. An unmapped path gives "", which the caller has to check before building names on it.
std::string Host(const std::u16string& win) {
  char out[1024] = {};
  return PlatMapPath(win.c_str(), out, sizeof out) ? out : "";
}

// Gathers what the install tests need: the INI paths and section names, worked out once in SetUp
// from the printer and its context, and small helpers to run an install and to read or set text
// items. The tests plant values in the driver's or administrator's INI, install, then look at the
// printer's files, printer data and registry.
class InstallTest : public ModelPrinterTest {
 protected:
  InstallTest() : ModelPrinterTest(u"InstA") {}
  void SetUp() override {
    ModelPrinterTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so without this test the
    // lines below would run on a printer or context that was not made.
    if (HasFatalFailure()) return;
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
    driverIni_ = PathGetDriverIni(ctx_);
    printerIni_ = PathGetPrinterIni(ctx_);
    lang_ = IniGetLanguageSection(ctx_);
    section_ = PrnGetName(ctx_);
    ASSERT_FALSE(driverIni_.empty());
    ASSERT_FALSE(lang_.empty());
    // The +1 keeps the trailing backslash, so tests append a bare file name to driverDir_.
    driverDir_ = driverIni_.substr(0, driverIni_.rfind(u'\\') + 1);
    WCHAR admin[kPathChars] = {};
    ASSERT_TRUE(PathGetAdminIniInto(admin, kPathChars));
    adminIni_ = admin;
    WCHAR win[kPathChars] = {};
    GetWindowsDirectoryW(win, kPathChars);
    // Despite its name, registry_ is the path of an INI file in the Windows folder, the one model
    // registration writes. Values in the real registry are read with RegDriver.
    registry_ = std::u16string(win) + u"\\norvadb.ini";
  }
  // Installs the fixture's own printer unless another is given. The printer info is fetched anew
  // for that printer and freed here after the install has returned, so callers own nothing.
  BOOL Install(DWORD type, HANDLE printer = nullptr, BYTE* devmode = nullptr) {
    printer = printer ? printer : printer_;
    auto* info = reinterpret_cast<PRINTER_INFO_2W*>(SysGetPrinter(printer, 2));
    const BOOL ok = InstInitializePrinter(printer, devmode, type, info, nullptr);
    SysFree(info);
    return ok;
  }
  // The INI that holds the regional defaults, the seed and the user code, with one section per
  // printer name. It is a different file from printerIni_, which takes the key table and the
  // lists.
  std::u16string InitIni() {
    WCHAR path[kPathChars] = {};
    PathInMachineDataDir(path, kPathChars, u"norvauser.ini", ctx_);
    return path;
  }
  void SetTextItem(WORD id, const std::string& text) {
    ItemSetString(ctx_, ItemFindById(ctx_, id), W(text).c_str());
  }
  std::string TextItem(WORD id) {
    WCHAR buf[600] = {};
    ItemGetString(ctx_, ItemFindById(ctx_, id), buf, 600);
    return N(buf);
  }
  void SetCountry(const char* country) {
    PlatSetConfigValue("locale", "country", country);
    PlatReloadConfig();
  }
  // driverIni_ and adminIni_ are the inputs of an install and printerIni_ and registry_ its
  // results. lang_ is the section of the driver's per-language values, section_ the one named
  // after the printer.
  std::u16string driverIni_, printerIni_, lang_, section_, driverDir_, adminIni_, registry_;
};

// ---------------------------------------------------------------------------
// Install types.

TEST_F(InstallTest, WhatEachInstallTypeLeaves) {
  // The driver's INI names one model, so registration has something to do.
  Put(driverIni_, u"Models", N(kTestDriver), "ModelT");
  // Planted in the driver's language section so that the loop can see it arrive in the section of
  // each new printer.
  Put(driverIni_, lang_, "MergeKey", "DriverMerge");
  struct Case {
    DWORD type;
    bool ownPrinter;   // help file, driver name, default font table, log file
    bool version;      // "DrvInstVersion" in the printer's INI
    bool registered;   // the model in norvadb.ini
    bool devmodeOut;   // the devmode copied into the caller's buffer
  };
  // Types 0, 1, 3, 4 and 5 set up the printer itself and register the model; of these, type 1
  // alone hands no devmode back. Types 2 and 7 write the version and none of the rest, and type 6
  // leaves none of the four.
  const Case cases[] = {
      {0, true, false, true, true},  {1, true, false, true, false},  {2, false, true, false, false},
      {3, true, false, true, true},  {4, true, false, true, true},   {5, true, false, true, true},
      {6, false, false, false, false}, {7, false, true, false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("install type " + std::to_string(c.type));
    // A new printer for each row, named InstType0 to InstType7, so that printer data and INI keys
    // left by one type cannot satisfy the checks of the next.
    const std::u16string name = u"InstType" + W(std::to_string(n++));
    HANDLE printer = AddTestPrinter(name.c_str());
    ASSERT_NE(printer, nullptr);
    // The model file is shared by the printers, unlike their own sections, so it has to go before
    // each install for "registered" to speak of this row.
    DeleteFileW(registry_.c_str());
    // Zero-filled, so one non-zero byte afterwards shows that the install wrote to the buffer.
    std::vector<BYTE> devmode(kDmTotalSize, 0);
    EXPECT_TRUE(Install(c.type, printer, devmode.data()));
    EXPECT_EQ(HasData(printer, u"DriverName"), c.ownPrinter);
    EXPECT_EQ(HasData(printer, u"DefFontTableNum"), c.ownPrinter);
    EXPECT_EQ(HasData(printer, u"LogFileName"), c.ownPrinter);
    EXPECT_EQ(Get(printerIni_, name, "DrvInstVersion") != "<none>", c.version);
    EXPECT_EQ(Get(registry_, u"ModelT", "ResDll") == "zemamodelres.dll", c.registered);
    bool copied = false;
    for (BYTE b : devmode) copied = copied || b != 0;
    EXPECT_EQ(copied, c.devmodeOut);
    // Every type seeds the key table and drops the batch file.
    EXPECT_EQ(Get(printerIni_, name, "MergeKey"), "DriverMerge");
    EXPECT_EQ(Get(printerIni_, name, "PresetRefresh"), "0");
    EXPECT_EQ(Get(printerIni_, name, "BatchInstZst"), "<none>");
    EXPECT_NE(Get(InitIni(), name, "DefPaper"), "<none>") << "regional defaults written";
    CloseTestPrinter(printer);
  }
}

// The table above covers types 0 to 7, which makes 8 the first one outside. Both this and a null
// printer must be answered with FALSE, without a context to work on.
TEST_F(InstallTest, UnknownTypeAndMissingContextFail) {
  EXPECT_FALSE(Install(8));
  EXPECT_FALSE(InstInitializePrinter(nullptr, nullptr, 1, nullptr, nullptr));
}

// ---------------------------------------------------------------------------
// Regional defaults.

TEST_F(InstallTest, LocaleCountryGivesPaperUnitAndCountry) {
  struct Case {
    const char* country;
    // countryCode follows the driver's own numbering, not the locale's: "52" becomes 5, while "81"
    // and "33" both become 0.
    WORD paper, unit, countryCode;
  };
  // Countries 1, 52 and 2 give paper 1 (Letter) and unit 1; 81 and 33 give paper 9 (A4) and unit
  // 0.
  const Case cases[] = {{"1", 1, 1, 1}, {"52", 1, 1, 5}, {"81", 9, 0, 0}, {"2", 1, 1, 2}, {"33", 9, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.country);
    SetCountry(c.country);
    InstRegionalDefaults r{};
    EXPECT_EQ(InstDeriveRegionalDefaults(0, ctx_, &r), 1);
    EXPECT_EQ(r.defPaper, c.paper);
    EXPECT_EQ(r.defUnit, c.unit);
    EXPECT_EQ(r.country, c.countryCode);
    EXPECT_EQ(InstGetUserCountry(ctx_), c.countryCode);
    // The same answer has to come out of three routes: derived into a structure, asked for as the
    // country alone, and applied to the context. The last one also stores the country code in the
    // zdmLocaleID item.
    InstRegionalDefaults applied{};
    InstApplyUserCountry(ctx_, &applied);
    EXPECT_EQ(applied.defPaper, c.paper);
    EXPECT_EQ(applied.defUnit, c.unit);
    EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmLocaleID), c.countryCode);
    // The model has no region: the paper stored ends as A4 every time.
    InstLoadRegionalDefaults(section_.c_str(), ctx_);
    EXPECT_EQ(Get(InitIni(), section_, "DefPaper"), "9");
    EXPECT_EQ(ItemGetById(ctx_, ItemId::dmPaperSize), 9u);
    // Loaded again, the INI is not rewritten: the paper goes in once, as it
    // ends, not by way of the country's own.
    const ULONGLONG kTime = 0x01D0000000000000ull;
    // The file is given a fixed old time. A write would replace it with the current one, so
    // finding it unchanged after the second load proves that nothing was written.
    ASSERT_TRUE(imgtest::SetWriteTime(InitIni().c_str(), kTime));
    InstLoadRegionalDefaults(section_.c_str(), ctx_);
    EXPECT_EQ(imgtest::WriteTime(InitIni().c_str()), kTime);
    // The file stays untouched, yet the second load still has to set the items of the context.
    EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmLocaleID), c.countryCode);
    EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmDspUnit), c.unit);
  }
}

TEST_F(InstallTest, HelpFileOfLanguageZeroBringsMetricDefaults) {
  // Country 1 by itself gives unit 1, as the locale table shows, so the unit 0 found below can
  // only come from the help file's language.
  SetCountry("1");
  // A driver whose help file is Japanese (index 0).
  auto* raw = reinterpret_cast<DRIVER_INFO_3W*>(SysGetPrinterDriver(printer_, 3));
  ASSERT_NE(raw, nullptr);
  // A shallow copy: its other strings still lie in the block of raw. That block, and the local
  // help name, must therefore outlive the context made from the copy, and raw is freed last.
  DRIVER_INFO_3W info = *raw;
  WCHAR help[] = u"C:\\drv\\ZEMAjp.hlp";
  info.pHelpFile = help;
  // The driver info is handed over when a context is created, so the changed help file needs a
  // context of its own; the fixture's ctx_ keeps the real one.
  DriverContext* ctx = CtxCreate(printer_, printer_, 0, 0x301, kCtxKindUi, 0, nullptr, &info);
  ASSERT_NE(ctx, nullptr);
  InstLoadRegionalDefaults(section_.c_str(), ctx);
  EXPECT_EQ(Get(InitIni(), section_, "DispLang"), "0");
  EXPECT_EQ(Get(InitIni(), section_, "DefUnit"), "0");
  EXPECT_EQ(Get(InitIni(), section_, "DefPaper"), "9");
  EXPECT_EQ(ItemGetById(ctx, ItemId::zdmLanguageID), 0u);
  EXPECT_EQ(ItemGetById(ctx, ItemId::zdmDspUnit), 0u);
  zematest::DestroyContext(ctx);
  SysFree(raw);
}

TEST_F(InstallTest, SeedIsTakenOnceAndCheckedValueByValue) {
  const std::u16string init = InitIni();
  // "0" in "ZemaInstDone" marks a seed that is waiting to be taken. Loading it turns the mark to
  // "1", and from then on the same keys are passed over.
  Put(init, section_, "ZemaInstDone", "0");
  Put(init, section_, "DispLang", "1");
  Put(init, section_, "UserCode", "1");
  Put(init, section_, "UserCodeFIX", "1");
  Put(init, section_, "UserCodeString", "1234");
  InstLoadRegionalDefaults(section_.c_str(), ctx_);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmLogCodeUse), 1u);
  WCHAR code[16] = {};
  ItemGetString(ctx_, ItemFindById(ctx_, ItemId::zdmLogCode), code, 16);
  EXPECT_EQ(N(code), "1234");
  EXPECT_EQ(DmGetEnvFlag(ctx_->settings, EnvFlag::kUserCodeFix), 1u);
  EXPECT_EQ(Get(init, section_, "ZemaInstDone"), "1");

  // The second install derives: the seed's user code is not taken again.
  ItemSetById(ctx_, ItemId::zdmLogCodeUse, 0);
  InstLoadRegionalDefaults(section_.c_str(), ctx_);
  EXPECT_EQ(ItemGetById(ctx_, ItemId::zdmLogCodeUse), 0u);

  // A seed whose values fail their tests: those are not taken, the rest is.
  Put(init, section_, "ZemaInstDone", "0");
  // Three values that fail: a flag of 7, a code with a letter in it, and a language that is no
  // number.
  Put(init, section_, "UserCode", "7");
  Put(init, section_, "UserCodeString", "12a4");
  Put(init, section_, "DispLang", "not a number");
  InstRegionalDefaults r{};
  // Stands for the language already derived before the seed is read; a bad seed value must leave
  // it as it is.
  r.dispLang = 1;
  // TRUE says that a waiting seed was found, not that its values were good. The call also marks it
  // as taken, which is why the same call just below returns FALSE.
  ASSERT_TRUE(InstReadSeededRegionalDefaults(section_.c_str(), ctx_, &r));
  EXPECT_EQ(r.userCode, 0);
  EXPECT_EQ(N(r.userCodeString), "");
  EXPECT_EQ(r.dispLang, 1) << "the derived language stays";
  EXPECT_FALSE(InstReadSeededRegionalDefaults(section_.c_str(), ctx_, &r)) << "taken once";
}

// ---------------------------------------------------------------------------
// The key table.

TEST_F(InstallTest, PrinterIniKeyRefreshModes) {
  // The driver defines "MergeKey" but not "MergeSubKey", and the printer has both. That is the
  // pair mode 2 has to treat differently.
  Put(driverIni_, lang_, "MergeKey", "DriverMerge");
  // The driver keeps the preview path under one of two names, by Windows generation. The refresh
  // stores it under the single name "DrvDefPreviewPath", so readers of the printer's INI need not
  // know the system.
  Put(driverIni_, lang_, SysIsWin2000OrLater() ? "DrvDefPreviewPath2k" : "DrvDefPreviewPathnt", "C:\\preview");
  Put(printerIni_, section_, "MergeKey", "Mine");
  Put(printerIni_, section_, "MergeSubKey", "1");
  // Mode 2: keys the driver defines keep the printer's value; the others are emptied.
  EXPECT_TRUE(InstRefreshPrinterIniKeys(ctx_, 2, nullptr));
  EXPECT_EQ(Get(printerIni_, section_, "MergeKey"), "Mine");
  EXPECT_EQ(Get(printerIni_, section_, "MergeSubKey"), "");
  EXPECT_EQ(Get(printerIni_, section_, "PresetRefresh"), "1");
  // Mode 0: every value from the driver; "PresetRefresh" from printer data.
  DWORD on = 1;
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"PresetRefresh"), REG_DWORD, reinterpret_cast<BYTE*>(&on), 4),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(InstRefreshPrinterIniKeys(ctx_, 0, nullptr));
  EXPECT_EQ(Get(printerIni_, section_, "MergeKey"), "DriverMerge");
  EXPECT_EQ(Get(printerIni_, section_, "DrvDefPreviewPath"), "C:\\preview");
  EXPECT_EQ(Get(printerIni_, section_, "PresetRefresh"), "1");
  // An over-long driver value is not copied: the printer keeps its own.
  Put(printerIni_, section_, "MergeKey", "Mine");
  // The printer's value was just put back to "Mine", so a full copy, a shortened copy and an
  // emptied key would all show up as a difference.
  Put(driverIni_, lang_, "MergeKey", std::string(3000, 'x').c_str());
  EXPECT_TRUE(InstRefreshPrinterIniKeys(ctx_, 0, nullptr));
  EXPECT_EQ(Get(printerIni_, section_, "MergeKey"), "Mine");
  // Modes 1, 3, 4: the batch keys.
  EXPECT_FALSE(InstRefreshPrinterIniKeys(ctx_, 1, nullptr));
  // Mode 3 needs the file name and stores it under both keys: "DefaultZst" is the lasting one,
  // "BatchInstZst" the one mode 4 takes away again.
  EXPECT_TRUE(InstRefreshPrinterIniKeys(ctx_, 3, u"C:\\a.zsb"));
  EXPECT_EQ(Get(printerIni_, section_, "DefaultZst"), "C:\\a.zsb");
  EXPECT_EQ(Get(printerIni_, section_, "BatchInstZst"), "C:\\a.zsb");
  EXPECT_TRUE(InstRefreshPrinterIniKeys(ctx_, 4, nullptr));
  EXPECT_EQ(Get(printerIni_, section_, "BatchInstZst"), "<none>");
  EXPECT_EQ(Get(printerIni_, section_, "DefaultZst"), "C:\\a.zsb");
  EXPECT_TRUE(InstHasBatchInstZst(ctx_) == 0);
  // Modes end at 4; an unknown one is refused.
  EXPECT_FALSE(InstRefreshPrinterIniKeys(ctx_, 5, nullptr));
}

// ---------------------------------------------------------------------------
// List repair.

class StampRepairTest : public InstallTest {
 protected:
  // Gives the driver one sound default stamp to repair from. The stamp is first saved into the
  // printer's INI by the list code itself and its section then copied whole, so the keys match the
  // item names without being listed here.
  void SetUp() override {
    InstallTest::SetUp();
    if (HasFatalFailure()) return;
    // The driver's one default stamp: the current stamp (with a font, as a
    // real stamp has), saved and moved over.
    SetTextItem(ItemId::wdmWmFontName, "Arial");
    ASSERT_EQ(ListSaveStamp(ctx_, 0), 1);
    WCHAR section[kListKeyChars] = {};
    ListFormatStampSection(section, 0, IniGetLanguageCode(ctx_));
    stamp_ = section;
    WCHAR text[16384] = {};
    GetPrivateProfileSectionW(stamp_.c_str(), text, 16384, printerIni_.c_str());
    // The text read from one file is already in the NUL-separated form this call takes, so it goes
    // over unchanged.
    ASSERT_TRUE(WritePrivateProfileSectionW(stamp_.c_str(), text, driverIni_.c_str()));
    // The number of stamps is kept in the language section, apart from the stamp's own section,
    // and must agree with it.
    Put(driverIni_, lang_, "StampCount", "1");
  }
  // Section name of stamp 0 in the context's language; the printer's and the driver's INI use the
  // same one.
  std::u16string stamp_;
};

TEST_F(StampRepairTest, BrokenStampsAreRebuilt) {
  // Keys in a stamp section are the names of the items, so they are asked of the context instead
  // of being spelled out.
  const std::string kind = N(ItemGetName(ctx_, ItemId::zdmWmKind));
  const std::string imageName = N(ItemGetName(ctx_, ItemId::wdmWmImageName));
  const std::string charName = N(ItemGetName(ctx_, ItemId::wdmWmCharName));
  const std::string opaque = N(ItemGetName(ctx_, ItemId::wdmWmOpaque));
  struct Case {
    const char* what;
    std::string key;     // key changed in the printer's stamp 0
    const char* value;   // null deletes it
    std::string kindValue;
    bool rebuilt;
  };
  // Whether an empty value breaks a stamp depends on its kind: an empty image name matters with
  // kind 2 but not with kind 0, and an empty text matters with kind 1. An item whose key is absent
  // gets the stamp rebuilt even with kind 0.
  const Case cases[] = {
      {"sound", "", nullptr, "0", false},
      {"image kind without image name", imageName, "", "2", true},
      {"text kind without text", charName, "", "1", true},
      {"image name empty on a text stamp", imageName, "", "0", false},
      {"a stamp item missing", opaque, nullptr, "0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Saves a sound stamp before each row, so the damage done by the row before does not carry
    // over.
    ASSERT_EQ(ListSaveStamp(ctx_, 0), 1);
    ListSetStampCount(ctx_, 1);
    // Kind, text and image name are all filled in first, which leaves the row's own key as the one
    // thing that can be wrong.
    Put(printerIni_, stamp_, kind, c.kindValue.c_str());
    Put(printerIni_, stamp_, charName, "A");
    Put(printerIni_, stamp_, imageName, "C:\\a.bmp");
    // Has to follow the three writes above, which would otherwise put back the text or image name
    // this row empties. The sound row has no key and changes nothing.
    if (!c.key.empty()) Put(printerIni_, stamp_, c.key, c.value);
    // A key no stamp has: a rebuilt section no longer holds it.
    Put(printerIni_, stamp_, "Junk", "1");
    // The result is TRUE for a sound list as well as for a rebuilt one, so the "Junk" key is what
    // tells them apart.
    EXPECT_TRUE(InstRepairUserLists(ctx_));
    EXPECT_EQ(Get(printerIni_, stamp_, "Junk") == "<none>", c.rebuilt);
    if (c.rebuilt && c.value == nullptr) {
      EXPECT_NE(Get(printerIni_, stamp_, c.key), "<none>") << "the missing item came from the driver";
    }
  }
}

TEST_F(StampRepairTest, NoStampsGetTheDriversAndSettingsStay) {
  ListSetStampCount(ctx_, 0);
  // A null key removes the whole section, so neither the count nor the stamp itself is left for
  // the repair to start from.
  WritePrivateProfileStringW(stamp_.c_str(), nullptr, nullptr, printerIni_.c_str());
  // The repair works under a snapshot: the current stamp stays as it was.
  SetTextItem(ItemId::wdmWmFontName, "Current");
  ItemSetById(ctx_, ItemId::wdmWmAngle, 33);
  EXPECT_TRUE(InstRepairUserLists(ctx_));
  EXPECT_EQ(ListGetStampCount(ctx_), 1);
  // The stored stamp has the driver's font while the live item still says "Current": the list was
  // filled from the driver and the context's own settings were put back. The angle checks the same
  // for a number.
  EXPECT_EQ(Get(printerIni_, stamp_, N(ItemGetName(ctx_, ItemId::wdmWmFontName))), "Arial");
  EXPECT_EQ(TextItem(ItemId::wdmWmFontName), "Current");
  EXPECT_EQ(ItemGetById(ctx_, ItemId::wdmWmAngle), 33u);
}

// ---------------------------------------------------------------------------
// Model registration.

TEST_F(InstallTest, ModelRegistration) {
  // In the "Models" sections the key is the driver's name and the value the model. The install INI
  // then supplies the load library and version: both for ModelA, the library alone for ModelS,
  // nothing for ModelB.
  const std::string driver = N(kTestDriver);
  const std::u16string installIni = PathGetInstallIni(ctx_);
  Put(installIni, u"ModelA", "LoadDll32", "loada.dll");
  Put(installIni, u"ModelA", "Version32", "2.1");
  Put(installIni, u"ModelS", "LoadDll32", "loads.dll");
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> driverIni;  // section, value of the driver's key
    std::string listing;  // "model:LoadDll/ResDll/Version ..."
  };
  // In the first row ModelS is left out, because the single "Models" entry counts only when there
  // is no "Models1". In the third row the list starts at 2, so it is not read and the single entry
  // is used. Leading blanks are trimmed; a name of 34 characters, or one with ']' that would end
  // an INI section name early, is refused rather than cut.
  const Case cases[] = {
      {"two listed models", {{"Models1", "ModelA"}, {"Models2", "ModelB"}, {"Models", "ModelS"}},
       "ModelA:loada.dll/resa.dll/2.1 ModelB:-/resb.dll/-"},
      {"the single model", {{"Models", "  ModelS"}}, "ModelS:loads.dll/zemamodelres.dll/-"},
      {"a list that starts at 2", {{"Models2", "ModelB"}, {"Models", "ModelS"}}, "ModelS:loads.dll/zemamodelres.dll/-"},
      {"a name too long", {{"Models", "M234567890123456789012345678901234"}}, ""},
      {"a name that is no section", {{"Models", "Model]S"}}, ""},
      {"no model", {}, ""},
  };
  // ModelS gets no "ResDll" here, and its rows show the value it falls back to,
  // "zemamodelres.dll".
  Put(driverIni_, u"ModelA", "ResDll", "resa.dll");
  Put(driverIni_, u"ModelB", "ResDll", "resb.dll");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileW(registry_.c_str());
    // Removes the entries of the row before, since a leftover "Models1" would take precedence over
    // the single model.
    for (const char* s : {"Models", "Models1", "Models2"}) Put(driverIni_, W(s), driver, nullptr);
    for (const auto& [section, value] : c.driverIni) Put(driverIni_, W(section), driver, value);
    // The result tells whether a model was registered, so it must be FALSE exactly for the rows
    // that expect an empty listing.
    EXPECT_EQ(InstRegisterModel(ctx_), !c.listing.empty());
    std::string listing;
    WCHAR sections[4096] = {};
    GetPrivateProfileSectionNamesW(sections, 4096, registry_.c_str());
    for (const WCHAR* p = sections; *p; p += WStrLen(p) + 1) {
      // Values are stored without the "32" of the install INI: "LoadDll32" is read back as
      // "LoadDll" and "Version32" as "Version". A key that was not written shows as "-".
      auto v = [&](const char* key) {
        const std::string s = Get(registry_, p, key);
        return s == "<none>" ? std::string("-") : s;
      };
      listing += (listing.empty() ? "" : " ") + N(p) + ":" + v("LoadDll") + "/" + v("ResDll") + "/" + v("Version");
    }
    EXPECT_EQ(listing, c.listing);
  }
}

TEST_F(InstallTest, ModelRegistrySyncRewritesOnlyADifference) {
  Put(driverIni_, u"Models", N(kTestDriver), "ModelS");
  ASSERT_TRUE(InstRegisterModel(ctx_));
  Put(registry_, u"ModelS", "ResDll", "ZEMAMODELRES.DLL");  // case does not count
  // Started after the test's own writes to the file, which would otherwise appear in the trace and
  // fail the check.
  PlatTraceStart();
  EXPECT_TRUE(InstSyncModelRegistry(ctx_));
  char trace[4096] = {};
  PlatTraceRead(trace, sizeof trace);
  EXPECT_EQ(std::string(trace).find("norvadb"), std::string::npos) << trace;
  // Now a real difference in the name, which the sync has to replace.
  Put(registry_, u"ModelS", "ResDll", "old.dll");
  EXPECT_TRUE(InstSyncModelRegistry(ctx_));
  PlatTraceStop();
  EXPECT_EQ(Get(registry_, u"ModelS", "ResDll"), "zemamodelres.dll");
}

// ---------------------------------------------------------------------------
// Install programs and listed files.

TEST_F(InstallTest, ExpandFileProgramsRunInOrderInTheirFolders) {
  // Collects one line from each program that runs, in the order they finish writing; the whole
  // test is judged by this file.
  const std::string out = zematest::Root() + "/ran.txt";
  const std::string dir = Host(driverDir_);
  ASSERT_FALSE(dir.empty());
  // Writes a shell script under an .exe name. When run, it appends its tag and the last part of
  // its working folder, so one line shows both that it ran and where.
  auto program = [&](const std::string& name, const std::string& tag, bool slow) {
    const std::string path = dir + "/" + name;
    ASSERT_TRUE(zematest::WriteText(path, "#!/bin/sh\n" + std::string(slow ? "sleep 0.3\n" : "") + "echo " + tag +
                                              " \"$(basename \"$(pwd)\")\" >> '" + out + "'\n"));
    // Without the execute permission the script could not be started.
    chmod(path.c_str(), 0755);
  };
  // The first program sleeps for 0.3 seconds before it writes. If the install did not wait for it,
  // "second" would get its line in first.
  program("first.exe", "first", true);
  program("second.exe", "second", false);
  program("sys.exe", "sys", false);
  // The count covers four entries, two of which cannot be run. They are passed over without ending
  // the run, so the fourth still gets its turn.
  Put(driverIni_, u"Expand File", "DriverDirfiles", "4");
  Put(driverIni_, u"Expand File", "DriverDir1", "first.exe");
  Put(driverIni_, u"Expand File", "DriverDir2", "..\\..\\sys.exe");  // not a program of the driver folder
  Put(driverIni_, u"Expand File", "DriverDir3", "missing.exe");      // cannot start: skipped
  Put(driverIni_, u"Expand File", "DriverDir4", "second.exe");
  Put(driverIni_, u"Expand File", "SystemDirfiles", "1");
  Put(driverIni_, u"Expand File", "SystemDir1", "sys.exe");
  InstRunExpandFiles(ctx_);
  // The mapped folder may end in a slash, so the search starts one character before the end:
  // "a/b/" gives "b/", and the slash is dropped below.
  const std::string driverLeaf = dir.substr(dir.find_last_of('/', dir.size() - 2) + 1);
  std::string leaf = driverLeaf;
  if (!leaf.empty() && leaf.back() == '/') leaf.pop_back();
  // The system folder's program comes first although its keys were written last, and it runs in
  // system32 although the test put it in the driver's folder.
  EXPECT_EQ(zematest::ReadText(out), "sys system32\nfirst " + leaf + "\nsecond " + leaf + "\n");

  // A count out of range runs nothing.
  std::remove(out.c_str());
  // 4294967295 has the same 32 bits as -1, so a count read into either kind of integer has to be
  // refused.
  Put(driverIni_, u"Expand File", "SystemDirfiles", "4294967295");
  Put(driverIni_, u"Expand File", "DriverDirfiles", "-1");
  InstRunExpandFiles(ctx_);
  EXPECT_EQ(zematest::ReadText(out), "");
}

TEST_F(InstallTest, ListedFilesGoOnlyIntoTheFoldersInstallOwns) {
  for (const char* name : {"a.dat", "b.dat", "c.dat"})
    ASSERT_TRUE(imgtest::WriteWin((driverDir_ + W(name)).c_str(), std::string("data")));
  CreateDirectoryW(u"D:\\", nullptr);
  // The folder really exists, so the file staying out of it shows a refusal and not a copy that
  // failed for want of a folder.
  CreateDirectoryW(u"D:\\elsewhere", nullptr);
  Put(driverIni_, lang_, "NumInstallfiles", "4");
  Put(driverIni_, lang_, "Installfiles1", "%sysdir%\\a.dat");
  // This entry and the next both name b.dat, once by climbing out with ".." and once by a full
  // path to a folder that is not the install's. The entries around them, with the two
  // placeholders, must still be copied.
  Put(driverIni_, lang_, "Installfiles2", "..\\..\\b.dat");
  Put(driverIni_, lang_, "Installfiles3", "D:\\elsewhere\\b.dat");
  Put(driverIni_, lang_, "Installfiles4", "%windir%\\c.dat");
  // TRUE although two entries were skipped: a refused entry does not make the whole step fail.
  EXPECT_TRUE(InstCopyListedFiles(driverIni_.c_str(), lang_.c_str(), ctx_));
  EXPECT_TRUE(imgtest::Exists(u"C:\\WINDOWS\\system32\\a.dat"));
  EXPECT_TRUE(imgtest::Exists(u"C:\\WINDOWS\\c.dat"));
  EXPECT_FALSE(imgtest::Exists(u"D:\\elsewhere\\b.dat"));
  EXPECT_FALSE(imgtest::Exists(u"C:\\b.dat"));
  EXPECT_FALSE(imgtest::Exists(u"C:\\WINDOWS\\b.dat"));
}

TEST_F(InstallTest, SystemFilesCopiedWhenMissingOrOlder) {
  const std::u16string from = driverDir_ + u"norvamon.dll";
  const std::u16string to = u"C:\\WINDOWS\\system32\\norvamon.dll";
  ASSERT_TRUE(imgtest::WriteWin(from.c_str(), std::string("new")));
  EXPECT_TRUE(InstCopySystemFiles(printer_));
  EXPECT_EQ(imgtest::ReadWin(to.c_str()), "new");
  ASSERT_TRUE(imgtest::WriteWin(to.c_str(), std::string("newer")));
  // Both files were written just now, so their times are set by hand: the source older than the
  // copy. The differing contents then show which one survived.
  ASSERT_TRUE(imgtest::SetWriteTime(from.c_str(), 130000000000000000ull));
  ASSERT_TRUE(imgtest::SetWriteTime(to.c_str(), 131000000000000000ull));
  EXPECT_TRUE(InstCopySystemFiles(printer_));
  EXPECT_EQ(imgtest::ReadWin(to.c_str()), "newer") << "a newer copy stays";
}

// ---------------------------------------------------------------------------
// Administrator settings.

TEST(AdminSettingsRule, WhatCountsAsInstallSettings) {
  const std::u16string ini = u"C:\\WINDOWS\\system32\\ZEMA.ini";
  struct Case {
    const char* key;
    const char* value;
    BOOL has;
  };
  // The two spool keys do not count, even with a value. "DefaultZst" needs a value and an empty
  // "SetUserID" is not enough, while the user code, authentication and folder keys count by being
  // present, because an empty value there is an instruction too.
  const Case cases[] = {
      {"SpoolDirectoryAll", "ON", FALSE}, {"SpoolDirectory", "C:\\spool", FALSE},
      {"DefaultZst", "", FALSE},          {"DefaultZst", "C:\\a.zsb", TRUE},
      {"SetUserCode", "", TRUE},          {"SetUserID", "", FALSE},
      {"SetOwnerID", "x", TRUE},          {"SetAuthenticationMode", "", TRUE},
      {"SetAuthenticationNetworkKey", "", TRUE}, {"ZEMADirectory", "", TRUE},
      {"ZEMADirectoryClient", "", TRUE},
  };
  EXPECT_FALSE(InstHasAdminSettingsIn(ini.c_str(), u"P")) << "no file";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    // Clears the section so that each row is judged by its one key.
    WritePrivateProfileStringW(u"P", nullptr, nullptr, ini.c_str());
    Put(ini, u"P", c.key, c.value);
    // The first call is given the file, the second finds the administrator's INI by itself; both
    // must agree.
    EXPECT_EQ(InstHasAdminSettingsIn(ini.c_str(), u"P"), c.has);
    EXPECT_EQ(InstHasAdminSettings(u"P"), c.has);
  }
}

TEST_F(InstallTest, AdminIdentityKeysAreCheckedAndAlwaysDeleted) {
  struct Case {
    const char* key;
    std::string value;
    WORD item;          // string item that takes it
    bool taken;
  };
  // Strings of exactly the longest accepted length for the user ID (8), owner ID (16), network key
  // (32) and user name (128). The rows below add one character to each to cross the limit.
  const std::string s8 = "Ab345678", s16(16, 'o'), s32(32, 'k'), s128(128, 'u');
  const Case cases[] = {
      {"SetUserID", s8, ItemId::zdmUserID, true},
      {"SetUserID", s8 + "9", ItemId::zdmUserID, false},
      {"SetUserID", "ab-c", ItemId::zdmUserID, false},
      {"SetOwnerID", s16, ItemId::zdmOwnerName, true},
      {"SetOwnerID", s16 + "x", ItemId::zdmOwnerName, false},
      {"SetAuthenticationNetworkKey", s32, ItemId::wdmAuthenticationNetworkKey, true},
      {"SetAuthenticationNetworkKey", s32 + "k", ItemId::wdmAuthenticationNetworkKey, false},
      {"SetAuthenticationNetworkKey", "a b", ItemId::wdmAuthenticationNetworkKey, false},
      {"SetAuthenticationUserName", s128, ItemId::wdmAuthenticationUserName, true},
      {"SetAuthenticationUserName", s128 + "u", ItemId::wdmAuthenticationUserName, false},
      {"SetUserID", std::string(5000, 'a'), ItemId::zdmUserID, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " of " + std::to_string(c.value.size()));
    // A known text beforehand separates an item left alone from one that was emptied by a refused
    // value.
    SetTextItem(c.item, "before");
    Put(adminIni_, section_, c.key, c.value.c_str());
    // Returns 1 because a key was present, whether or not its value was taken. After the loop the
    // same call returns 0, as the keys have been deleted.
    EXPECT_EQ(InstApplyAdminIds(adminIni_.c_str(), section_.c_str(), ctx_), 1);
    EXPECT_EQ(TextItem(c.item), c.taken ? c.value : std::string("before"));
    EXPECT_EQ(Get(adminIni_, section_, c.key), "<none>") << "deleted, valid or not";
  }
  EXPECT_EQ(InstApplyAdminIds(adminIni_.c_str(), section_.c_str(), ctx_), 0) << "no key present";
}

TEST_F(InstallTest, AdminAuthenticationModes) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> keys;
    LONG mode, secure;  // shown values afterwards
    BYTE record;
    bool drvInstSet;
  };
  // A mode of 2 is refused, so nothing is recorded and no marker is set, yet the key still goes.
  // In the third and fourth rows the mode is given as 0 but ends as 1, since secure mode, or the
  // network key even when empty, turns it on. The user name alone turns on the mode but not secure
  // mode.
  const Case cases[] = {
      {{{"SetAuthenticationMode", "0"}}, 0, -1, 0x1, true},
      {{{"SetAuthenticationMode", "2"}}, -1, -1, 0x0, false},
      {{{"SetAuthenticationSecureMode", "1"}, {"SetAuthenticationMode", "0"}}, 1, 1, 0x3, true},
      {{{"SetAuthenticationNetworkKey", ""}, {"SetAuthenticationMode", "0"}}, 1, 1, 0xF, true},
      // The empty user name clears the service's value instead of pushing one.
      {{{"SetAuthenticationUserName", ""}}, 1, -1, 0x31, true},
  };
  for (const Case& c : cases) {
    // Both items start at 0 and the old marker is removed, so -1 in the table can be checked as
    // "still 0".
    ItemSetShownById(ctx_, ItemId::zdmPrnFuncAuthenticationMode, 0);
    ItemSetShownById(ctx_, ItemId::zdmPrnFuncAuthenticationSecureMode, 0);
    Put(adminIni_, section_, "DrvInstSet", nullptr);
    for (const auto& [k, v] : c.keys) Put(adminIni_, section_, k, v);
    InstApplyAdminIds(adminIni_.c_str(), section_.c_str(), ctx_);
    const LONG mode = c.mode < 0 ? 0 : c.mode, secure = c.secure < 0 ? 0 : c.secure;
    EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdmPrnFuncAuthenticationMode), mode) << c.keys[0].first;
    EXPECT_EQ(ItemGetShownById(ctx_, ItemId::zdmPrnFuncAuthenticationSecureMode), secure) << c.keys[0].first;
    // The record belongs to the latest call: the second row expects 0x0 right after the first left
    // 0x1.
    EXPECT_EQ(InstGetAdminRecord().auth, c.record) << c.keys[0].first;
    EXPECT_EQ(Get(adminIni_, section_, "DrvInstSet") == "1", c.drvInstSet) << c.keys[0].first;
    EXPECT_EQ(Keys(adminIni_, section_), c.drvInstSet ? "DrvInstSet" : "") << "every key went";
  }
}

TEST_F(InstallTest, AdminUserCode) {
  struct Case {
    const char* value;  // null: no key
    int given;
    LONG logUse;        // -1: unchanged (7)
    std::string code;   // item 10003 afterwards
    uint32_t adminByte;
  };
  // "12a4" and the nine digits are reported as given but change neither switch nor code. The empty
  // value is an instruction of its own: it turns the code off and clears it. Without a key, given
  // is 0 and the items stay.
  const Case cases[] = {
      {"1234", 1, 1, "1234", 1},     {"12a4", 1, -1, "keep", 0}, {"", 1, 0, "", 0},
      {nullptr, 0, -1, "keep", 0},   {"123456789", 1, -1, "keep", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(none)");
    // 7 lies outside the 0 and 1 the call writes, so an untouched item can be told from one that
    // was set.
    ItemSetById(ctx_, ItemId::zdmLogCodeUse, 7);
    SetTextItem(ItemId::zdmLogCode, "keep");
    // Starts at 9 because the flag is written in each row, including the one without a key, where
    // it must become 0.
    DmSetEnvFlag(ctx_->settings, EnvFlag::kAdminUserCode, 9);
    Put(adminIni_, section_, "SetUserCode", c.value);
    int given = -1;
    InstApplyUserCode(adminIni_.c_str(), section_.c_str(), &given, ctx_);
    EXPECT_EQ(given, c.given);
    EXPECT_EQ(static_cast<LONG>(ItemGetById(ctx_, ItemId::zdmLogCodeUse)), c.logUse < 0 ? 7 : c.logUse);
    EXPECT_EQ(TextItem(ItemId::zdmLogCode), c.code);
    EXPECT_EQ(DmGetEnvFlag(ctx_->settings, EnvFlag::kAdminUserCode), c.adminByte);
    EXPECT_EQ(Get(adminIni_, section_, "SetUserCode"), "<none>");
  }
}

TEST_F(InstallTest, UserCodeInTheInitIni) {
  const std::u16string init = InitIni();
  ItemSetById(ctx_, ItemId::zdmLogCodeUse, 1);
  SetTextItem(ItemId::zdmLogCode, "4711");
  // The second argument is the mode. Mode 1 writes the code with its fixed flag, mode 2 clears
  // flags, mode 0 writes the present state, and 3 is unknown and refused.
  EXPECT_TRUE(UserCodeWriteInitIni(0, 1, ctx_));
  EXPECT_EQ(Get(init, section_, "UserCode"), "1");
  EXPECT_EQ(Get(init, section_, "UserCodeFIX"), "1");
  EXPECT_EQ(Get(init, section_, "UserCodeString"), "4711");
  // The last code is also kept in a section that does not carry the printer's name.
  EXPECT_EQ(Get(init, u"NORVA UserCode", "MRUUserCode"), "4711");
  EXPECT_TRUE(UserCodeWriteInitIni(0, 2, ctx_));
  EXPECT_EQ(Get(init, section_, "UserCode"), "0");
  EXPECT_EQ(Get(init, section_, "UserCodeString"), "4711") << "mode 2 clears the flags only";
  ItemSetById(ctx_, ItemId::zdmLogCodeUse, 0);
  // With the code switched off, mode 0 returns FALSE but still empties the stored string, which
  // mode 2 had left at "4711".
  EXPECT_FALSE(UserCodeWriteInitIni(0, 0, ctx_)) << "no code to write";
  EXPECT_EQ(Get(init, section_, "UserCodeString"), "");
  EXPECT_FALSE(UserCodeWriteInitIni(0, 3, ctx_));

  // After a rename the regional values and the code are written as a seed
  // and taken straight back.
  ItemSetById(ctx_, ItemId::zdmLogCodeUse, 1);
  ItemSetById(ctx_, ItemId::zdmLocaleID, 5);
  EXPECT_TRUE(InstWriteRegionalDefaults(section_.c_str(), ctx_));
  // Locale 5 is the code for country 52, whose paper is 1. The finished mark below shows that the
  // seed written here was already read back.
  EXPECT_EQ(Get(init, section_, "DefPaper"), "1");
  EXPECT_EQ(Get(init, section_, "UserCodeString"), "4711");
  EXPECT_EQ(Get(init, section_, "ZemaInstDone"), "1");
}

TEST_F(InstallTest, DataFolderSettings) {
  CreateDirectoryW(u"C:\\WINDOWS\\sub", nullptr);
  struct Case {
    const char* value;
    std::string stored;  // registry "_ZEMADirectory" afterwards
  };
  // An accepted folder must exist and gets "\_zema" appended, after any trailing backslash is
  // dropped: "%SYSTEMDRIVE%\WINDOWS\sub\" is stored as "C:\WINDOWS\sub\_zema". A path with ".." is
  // refused even though it leads to a real folder, as is a relative one. The empty value is stored
  // as empty, not deleted.
  const Case cases[] = {
      {"%SYSTEMROOT%\\sub", "C:\\WINDOWS\\sub\\_zema"},
      {"%SYSTEMROOT%\\missing", "<none>"},
      {"%SYSTEMDRIVE%\\WINDOWS\\sub\\", "C:\\WINDOWS\\sub\\_zema"},
      {"C:\\WINDOWS\\sub\\..\\..", "<none>"},
      {"relative\\sub", "<none>"},
      {"", ""},
  };
  HKEY key = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    if (RegOpenKeyW(HKEY_LOCAL_MACHINE, kRegDriverKey, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, u"_ZEMADirectory");
      RegCloseKey(key);
    }
    Put(adminIni_, section_, "ZEMADirectory", c.value);
    // The client's folder goes into printer data as it stands. It was not created here, so its
    // existence on this machine is not a condition.
    Put(adminIni_, section_, "ZEMADirectoryClient", "C:\\client");
    EXPECT_EQ(InstApplyDataFolderSettings(printer_, section_.c_str(), adminIni_.c_str(), nullptr, 0), 1);
    EXPECT_EQ(RegDriver(u"_ZEMADirectory"), c.stored);
    EXPECT_EQ(Keys(adminIni_, section_), "");
  }
  WCHAR client[kPathChars] = {};
  EXPECT_TRUE(PrnGetData(printer_, client, sizeof client, u"_ZEMADirectoryClient"));
  EXPECT_EQ(N(client), "C:\\client");
}

TEST_F(InstallTest, SpoolFolder) {
  CreateDirectoryW(u"C:\\spool", nullptr);
  Put(adminIni_, section_, "SpoolDirectory", "%SYSTEMDRIVE%\\spool");
  InstApplySpoolDirectory(adminIni_.c_str(), section_.c_str(), ctx_, 0);
  WCHAR value[kPathChars] = {};
  EXPECT_TRUE(PrnGetData(printer_, value, sizeof value, u"SpoolDirectory"));
  EXPECT_EQ(N(value), "C:\\spool");
  // Without "SpoolDirectoryAll" the folder is set for this printer alone and the driver-wide
  // registry value stays away.
  EXPECT_EQ(RegDriver(u"SpoolDirectory"), "<none>");
  Put(adminIni_, section_, "SpoolDirectory", "C:\\spool");
  // The switch is recognised in lower and upper case; with it the folder also goes into the
  // registry. An empty folder together with the switch then empties the registry value.
  Put(adminIni_, section_, "SpoolDirectoryAll", "on");
  InstApplySpoolDirectory(adminIni_.c_str(), section_.c_str(), ctx_, 0);
  EXPECT_EQ(RegDriver(u"SpoolDirectory"), "C:\\spool");
  Put(adminIni_, section_, "SpoolDirectory", "");
  Put(adminIni_, section_, "SpoolDirectoryAll", "ON");
  InstApplySpoolDirectory(adminIni_.c_str(), section_.c_str(), ctx_, 0);
  EXPECT_EQ(RegDriver(u"SpoolDirectory"), "");
  EXPECT_EQ(Keys(adminIni_, section_), "");
}

TEST_F(InstallTest, DriverDefaultFileNeedsTheZsbExtension) {
  Put(printerIni_, section_, "BatchInstZst", "C:\\old.zsb");
  // The file exists, which leaves its extension as the only reason not to apply it.
  ASSERT_TRUE(imgtest::WriteWin((driverDir_ + u"def.zst").c_str(), std::string("[x]\n")));
  Put(driverIni_, lang_, "DefaultZst", "def.zst");
  EXPECT_TRUE(InstApplyDriverDefaultZst(0, 1, ctx_));
  // The old batch file name is dropped even when the default is not applied, and the call still
  // returns TRUE.
  EXPECT_EQ(Get(printerIni_, section_, "BatchInstZst"), "<none>");
  EXPECT_EQ(Get(printerIni_, section_, "BatchInstallDone"), "<none>") << "not applied";

  ASSERT_TRUE(imgtest::WriteWin((driverDir_ + u"def.ZSB").c_str(), std::string("[x]\n")));
  Put(driverIni_, lang_, "DefaultZst", "def.ZSB");
  EXPECT_TRUE(InstApplyDriverDefaultZst(0, 1, ctx_));
  EXPECT_EQ(Get(printerIni_, section_, "BatchInstallDone"), "1");
  // The extension is compared without regard to case, and the bare name from the INI is completed
  // with the driver's folder before it is stored.
  EXPECT_EQ(Get(printerIni_, section_, "DefaultZst"), N(driverDir_) + "def.ZSB");
  EXPECT_EQ(InstIsBatchInstallDone(printer_), 1);
  EXPECT_EQ(DmGetEnvDefaultZstOk(ctx_->settings), 1u);
}

TEST_F(InstallTest, AdminDefaultFileIsAppliedOnceWithItsMarkers) {
  ASSERT_TRUE(imgtest::WriteWin(u"C:\\admin.zsb", std::string("[x]\n")));
  Put(adminIni_, section_, "DefaultZst", "C:\\admin.zsb");
  Put(adminIni_, section_, "SetUserID", "admin1");
  // The administrator's file may be read-only: its keys still go.
  SetFileAttributesW(adminIni_.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(Install(1));
  // The settings are used up and markers stand in their place: "DefaultZst" is gone and its file
  // name lives on under "DefaultZstName".
  EXPECT_EQ(Keys(adminIni_, section_), "DrvInstSet BatchInstallDone DefaultZstName");
  EXPECT_EQ(Get(adminIni_, section_, "DefaultZstName"), "C:\\admin.zsb");
  EXPECT_EQ(Get(printerIni_, section_, "BatchInstallDone"), "1");
  EXPECT_EQ(Get(printerIni_, section_, "PackInstallDone"), "1");
  EXPECT_EQ(Get(printerIni_, section_, "DefaultZst"), "C:\\admin.zsb");
  EXPECT_EQ(InstIsBatchInstallDone(printer_), 1);

  // A second install applies nothing of the administrator's again: no
  // settings are left, the printer keeps the file the first one applied,
  // and the driver's default (none here) takes the markers away.
  SetTextItem(ItemId::zdmUserID, "");
  EXPECT_FALSE(InstHasAdminSettingsIn(adminIni_.c_str(), section_.c_str()));
  EXPECT_TRUE(Install(1));
  // Two of the three markers go, and "DrvInstSet" stays as the record that the administrator's
  // settings were once taken.
  EXPECT_EQ(Keys(adminIni_, section_), "DrvInstSet");
  EXPECT_EQ(Get(printerIni_, section_, "DefaultZst"), "C:\\admin.zsb");
  EXPECT_EQ(Get(printerIni_, section_, "PackInstallDone"), "1");
}

// ---------------------------------------------------------------------------
// The old system-drive folder.

// The old folder is looked at only when the data file switches the custom
// function on; the built-in model's default is off, so the case stands in a
// data file whose default is on.
LONG CustomFunctionOn(DriverContext* ctx, WORD id) {
  // Changes the default of one item and passes the others to the built-in step. It must call
  // CtxStepDefaults and not the current table, whose entry is this function and would call itself
  // without end.
  return id == ItemId::wdmCustomFunc1 ? 1 : CtxStepDefaults().itemDefault(ctx, id);
}

TEST_F(InstallTest, LiveMachineFolderSurvivesAnInstall) {
  CtxStepTable().itemDefault = CustomFunctionOn;
  // The drive's root comes first, because CreateDirectoryW makes a single level and fails without
  // the parent.
  CreateDirectoryW(u"D:\\", nullptr);
  CreateDirectoryW(u"D:\\data", nullptr);
  struct Case {
    const char* what;
    const char* zemaDirectory;  // the driver INI's "ZEMADirectory"
    bool removed;
  };
  // In the first two rows the live data folder works out to C:\_zema itself, so removing it as the
  // old one would destroy the printers' data. With D:\data the live folder is elsewhere and
  // C:\_zema may go.
  const Case cases[] = {
      {"empty: the system-drive folder is the live one", "", false},
      {"the system-drive folder named", "%SYSTEMDRIVE%\\", false},
      {"a folder of its own", "D:\\data", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows that keep the folder leave it behind for the next one, so finding it there already
    // is accepted.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\_zema", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(imgtest::WriteWin(u"C:\\_zema\\keep.txt", std::string("printers' data")));
    Put(driverIni_, section_, "ZEMADirectory", c.zemaDirectory);
    EXPECT_TRUE(Install(0));
    EXPECT_EQ(!imgtest::Exists(u"C:\\_zema\\keep.txt"), c.removed);
  }
}

}  // namespace
