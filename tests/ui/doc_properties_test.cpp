// Document properties as applications call them without a sheet: the size
// answer, the merge of the caller's devmode into the printer's settings and
// the copy out, the three kinds of devmode a caller hands in, the
// environment flags per operating system, the prompt without the sheet
// service or its pages, and the caller's bad devmodes and handles.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "devmode/dm_defaults.h"
#include "plat/loader.h"
#include "settings/env_flags.h"
#include "support/test_root.h"
#include "entry_fixture.h"
#include "win/files.h"
#include "settings/dm_convert.h"
#include "storage/csr_cleanup.h"
#include "win/registry.h"

namespace {

constexpr BYTE kUntouched = 0xAB;
constexpr SHORT kLandscape = 2;

class DocPropertiesTest : public EntryTest {};

// (fMode, input, output) -> answer, and what reaches the output buffer.
TEST_F(DocPropertiesTest, ModeInputOutputTable) {
  std::vector<BYTE> landscape = Defaults();
  Dm(landscape)->dmOrientation = kLandscape;
  Dm(landscape)->dmFields |= DM_ORIENTATION;
  struct Case {
    const char* what;
    DWORD fMode;
    bool input;
    bool output;
    LONG answer;
    bool written;   // the output buffer was written
    SHORT orient;   // the orientation it carries when written
  };
  const Case cases[] = {
      {"fMode 0 asks for the size", 0, true, true, kDmTotalSize, false, 0},
      {"no output asks for the size", DM_IN_BUFFER | DM_OUT_BUFFER, true, false, kDmTotalSize, false, 0},
      {"output only: the printer's settings", DM_OUT_BUFFER, false, true, 1, true, 1},
      {"merge and copy out", DM_IN_BUFFER | DM_OUT_BUFFER, true, true, 1, true, kLandscape},
      {"merge, update the default copy", DM_IN_BUFFER | DM_OUT_DEFAULT, true, true, 1, true, kLandscape},
      {"merge without an output bit", DM_IN_BUFFER, true, true, 1, false, 0},
      {"input bit without input", DM_IN_BUFFER | DM_OUT_BUFFER, false, true, 1, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a context built for it.
    CtxCacheExpire(1);
    std::vector<BYTE> out(kDmTotalSize + 16, kUntouched);
    const LONG answer = DrvDocumentProperties(nullptr, printer_, Name(), c.output ? Dm(out) : nullptr,
                                              c.input ? Dm(landscape) : nullptr, c.fMode);
    EXPECT_EQ(answer, c.answer);
    if (c.written) {
      EXPECT_EQ(Dm(out)->dmSize, kDmPublicSize);
      EXPECT_EQ(Dm(out)->dmDriverExtra, kDmPrivateSize);
      EXPECT_EQ(Dm(out)->dmOrientation, c.orient);
      EXPECT_TRUE(DmPrivateIsCurrent(out.data()));
    } else {
      EXPECT_EQ(out[0], kUntouched);
      EXPECT_EQ(out[kDmTotalSize - 1], kUntouched);
    }
    // Never a byte past the whole devmode.
    EXPECT_EQ(out[kDmTotalSize], kUntouched);
  }
  // The advanced entry needs only an output to answer its size.
  EXPECT_EQ(DrvAdvancedDocumentProperties(nullptr, printer_, Name(), nullptr, nullptr), kDmTotalSize);
}

// A caller's devmode of this printer's driver is taken whole; an older
// private version of the same model is stepped up; another model's private
// part is not read (its public fields still count).
// One application's devmode never reaches another: a call that merged a
// landscape devmode, followed at once (inside the context cache's window)
// by a call that asks for the printer's settings, gets the printer's
// portrait settings; a context that took in nothing is still reused.
TEST_F(DocPropertiesTest, MergedSettingsAreNotHandedToTheNextCaller) {
  CtxCacheExpire(1);
  PlatSetTickCount(1000);  // the clock stands still: every lookup is inside the window
  std::vector<BYTE> landscape = Defaults();
  Dm(landscape)->dmOrientation = kLandscape;
  Dm(landscape)->dmFields |= DM_ORIENTATION;
  std::vector<BYTE> out(kDmTotalSize);
  ASSERT_EQ(DrvDocumentProperties(nullptr, printer_, Name(), Dm(out), Dm(landscape), DM_IN_BUFFER | DM_OUT_BUFFER), 1);
  EXPECT_EQ(Dm(out)->dmOrientation, kLandscape);
  // The same mode, so that the cache would match, with nothing to merge.
  for (int call = 0; call < 2; ++call) {
    ASSERT_EQ(DrvDocumentProperties(nullptr, printer_, Name(), Dm(out), nullptr, DM_IN_BUFFER | DM_OUT_BUFFER), 1);
    EXPECT_EQ(Dm(out)->dmOrientation, 1) << call;
  }
  PlatClearTickCount();
  CtxCacheExpire(1);
}

TEST_F(DocPropertiesTest, DevmodeKinds) {
  const std::vector<BYTE> base = Defaults();
  const DWORD version = DmGetPrivVersion(base.data());
  struct Kind {
    const char* what;
    int change;  // 0 current, 1 older minor version, 2 other model
  };
  for (const Kind k : {Kind{"current", 0}, Kind{"older, same model", 1}, Kind{"other model", 2}}) {
    SCOPED_TRACE(k.what);
    std::vector<BYTE> in = base;
    Dm(in)->dmOrientation = kLandscape;
    Dm(in)->dmFields |= DM_ORIENTATION;
    if (k.change == 1) DmStoreU32(in.data(), kDmOffPrivVersion, version - 1);
    if (k.change == 2) DmStoreU8(in.data(), kDmOffModelCode, static_cast<BYTE>(DmGetMachineId(in.data()) + 1));
    std::vector<BYTE> out(kDmTotalSize, 0);
    ASSERT_EQ(DrvDocumentProperties(nullptr, printer_, Name(), Dm(out), Dm(in), DM_IN_BUFFER | DM_OUT_BUFFER), 1);
    EXPECT_EQ(Dm(out)->dmOrientation, kLandscape);
    EXPECT_TRUE(DmPrivateIsCurrent(out.data())) << "the output is always the current version of this model";
    EXPECT_EQ(DmGetPrivVersion(out.data()), version);
    EXPECT_EQ(DmGetMachineId(out.data()), DmGetMachineId(base.data()));
  }
}

// The printer's own default devmode: an older version of this model is
// converted when a call opens it, another model's is replaced by defaults.
TEST_F(DocPropertiesTest, PrinterDevmodeOfOtherKinds) {
  const std::vector<BYTE> base = Defaults();
  for (int change : {1, 2}) {
    SCOPED_TRACE(change);
    std::vector<BYTE> stored = base;
    if (change == 1) DmStoreU32(stored.data(), kDmOffPrivVersion, DmGetPrivVersion(base.data()) - 1);
    if (change == 2) DmStoreU8(stored.data(), kDmOffModelCode, static_cast<BYTE>(DmGetMachineId(base.data()) + 1));
    SetPrinterDevmode(stored);
    CtxCacheExpire(1);
    std::vector<BYTE> out = Defaults();
    EXPECT_TRUE(DmPrivateIsCurrent(out.data()));
  }
}

// EnvironmentFlags per operating system: Windows 2000 before SP4 always
// edits the user's default, SP4 only in the shell, later systems as fMode
// says; the OS level is 2 from Windows 2000 on, 1 before.
TEST_F(DocPropertiesTest, EnvironmentFlagsPerOs) {
  struct Case {
    const char* what;
    const char* major;
    const char* minor;
    const char* csd;
    const WCHAR* program;  // the host program (null: this test program)
    DWORD fMode;
    BYTE userDefault;
    BYTE osLevel;
    BYTE readOnly;
  };
  const WCHAR* const shell = u"C:\\WINDOWS\\Explorer.EXE";
  const Case cases[] = {
      {"2000 SP3 without the bit", "5", "0", "Service Pack 3", nullptr, DM_OUT_BUFFER, 1, 2, 0},
      {"2000 SP4 outside the shell", "5", "0", "Service Pack 4", nullptr, DM_OUT_BUFFER | kUiDmUserDefault, 0, 2, 0},
      {"2000 SP4 in the shell", "5", "0", "Service Pack 4", shell, DM_OUT_BUFFER | kUiDmUserDefault, 1, 2, 0},
      {"2000 SP4 in the shell, no bit", "5", "0", "Service Pack 4", shell, DM_OUT_BUFFER, 0, 2, 0},
      {"2000 SP4, a program named like the shell", "5", "0", "Service Pack 4", u"C:\\tools\\myexplorer.exe",
       DM_OUT_BUFFER | kUiDmUserDefault, 0, 2, 0},
      {"2000 SP3 in the shell without the bit", "5", "0", "Service Pack 3", shell, DM_OUT_BUFFER, 1, 2, 0},
      {"XP with the bit", "5", "1", "Service Pack 2", nullptr, DM_OUT_BUFFER | kUiDmUserDefault, 1, 2, 0},
      {"XP without the bit", "5", "1", "Service Pack 2", nullptr, DM_OUT_BUFFER, 0, 2, 0},
      {"XP read-only", "5", "1", "", nullptr, DM_OUT_BUFFER | kUiDmNoPermission, 0, 2, 1},
      {"Vista with the bit", "6", "0", "", nullptr, DM_OUT_BUFFER | kUiDmUserDefault, 1, 2, 0},
      {"NT 4", "4", "0", "Service Pack 6", nullptr, DM_OUT_BUFFER | kUiDmUserDefault, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseOs(c.major, c.minor, c.csd);
    PlatSetProgramPath(c.program);
    std::vector<BYTE> out(kDmTotalSize, 0);
    ASSERT_EQ(DrvDocumentProperties(nullptr, printer_, Name(), Dm(out), nullptr, c.fMode), 1);
    EXPECT_EQ(DmGetEnvUserDefault(out.data()), c.userDefault);
    EXPECT_EQ(DmGetEnvOsLevel(out.data()), c.osLevel);
    EXPECT_EQ(DmGetEnvReadOnly(out.data()), c.readOnly);
    EXPECT_EQ(DmGetEnvConnection(out.data()), 0) << "a local printer";
  }
  PlatSetProgramPath(nullptr);
}

// With a prompt the sheet goes through the common property-sheet service.
// Without the service, or without the pages' templates (this printer's
// driver folder has no language library), the answer is a failure, never
// whatever the result variable held.
TEST_F(DocPropertiesTest, PromptWithoutServiceOrPagesFails) {
  for (bool service : {false, true}) {
    SCOPED_TRACE(service ? "service present, no templates" : "service missing");
    PlatSetLibraryPath(service ? zematest::LibDir().c_str() : (zematest::LibDir() + "/no-such-folder").c_str());
    std::vector<BYTE> out(kDmTotalSize, kUntouched);
    EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, Name(), Dm(out), nullptr, DM_IN_PROMPT | DM_OUT_BUFFER), -1);
    EXPECT_EQ(out[0], kUntouched);
    EXPECT_EQ(DrvAdvancedDocumentProperties(nullptr, printer_, Name(), Dm(out), nullptr), 0);
  }
  PlatSetLibraryPath(nullptr);
}

// The sheet-less path of the document-sheet entry answers as document
// properties do.
TEST_F(DocPropertiesTest, SheetEntryWithoutSheetInfo) {
  std::vector<BYTE> out(kDmTotalSize, 0);
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer_;
  header.pszPrinterName = Name();
  header.pdmOut = Dm(out);
  header.fMode = 0;
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)), kDmTotalSize);
  EXPECT_EQ(header.cbOut, static_cast<DWORD>(kDmTotalSize));
  header.fMode = DM_OUT_BUFFER;
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)), 1);
  EXPECT_TRUE(DmPrivateIsCurrent(out.data()));
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, 0), -1);
}

// A caller whose devmode has no private part gets the whole devmode back
// when the printer's settings ask for the driver's identity (item 615, a
// bit of the private part) and the caller's output buffer holds it: the
// buffer of DrvDocumentProperties is the size it answers without fMode,
// the sheet entry's is the header's cbOut. Never a byte past the buffer.
TEST_F(DocPropertiesTest, PublicOnlyCallerGetsThePrivatePartWhenAskedAndItFits) {
  constexpr size_t kItem615Byte = 1128;  // bit 0 of the word at this devmode offset
  std::vector<BYTE> publicOnly = Defaults();
  publicOnly.resize(kDmPublicSize);
  Dm(publicOnly)->dmDriverExtra = 0;
  Dm(publicOnly)->dmOrientation = kLandscape;
  Dm(publicOnly)->dmFields |= DM_ORIENTATION;
  struct Case {
    const char* what;
    bool item615;
    bool sheetEntry;  // DrvDocumentPropertySheets with a header, else DrvDocumentProperties
    DWORD cbOut;      // the header's output size (sheet entry only)
    WORD extra;       // dmDriverExtra handed back
  };
  const Case cases[] = {
      {"document properties, item 615 set", true, false, 0, kDmPrivateSize},
      {"document properties, item 615 clear", false, false, 0, 0},
      {"sheet entry, buffer holds the whole devmode", true, true, kDmTotalSize, kDmPrivateSize},
      {"sheet entry, buffer holds the public part only", true, true, kDmPublicSize, 0},
      {"sheet entry, item 615 clear", false, true, kDmTotalSize, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> stored = Defaults();
    if (c.item615) stored[kItem615Byte] |= 1;
    else stored[kItem615Byte] &= static_cast<BYTE>(~1);
    SetPrinterDevmode(stored);
    CtxCacheExpire(1);
    std::vector<BYTE> out(kDmTotalSize + 1, kUntouched);
    const DWORD fMode = DM_IN_BUFFER | DM_OUT_BUFFER;
    if (c.sheetEntry) {
      DOCUMENTPROPERTYHEADER header{};
      header.cbSize = sizeof header;
      header.hPrinter = printer_;
      header.pszPrinterName = Name();
      header.pdmIn = Dm(publicOnly);
      header.pdmOut = Dm(out);
      header.cbOut = c.cbOut;
      header.fMode = fMode;
      ASSERT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)), 1);
      EXPECT_EQ(header.cbOut, static_cast<DWORD>(kDmTotalSize));
    } else {
      ASSERT_EQ(DrvDocumentProperties(nullptr, printer_, Name(), Dm(out), Dm(publicOnly), fMode), 1);
    }
    EXPECT_EQ(Dm(out)->dmSize, kDmPublicSize);
    EXPECT_EQ(Dm(out)->dmOrientation, kLandscape);
    EXPECT_EQ(Dm(out)->dmDriverExtra, c.extra);
    if (c.extra != 0) {
      EXPECT_TRUE(DmPrivateIsCurrent(out.data()));
      EXPECT_EQ(out[kItem615Byte] & 1, 1) << "the printer's settings went out whole";
    } else {
      EXPECT_EQ(out[kDmPublicSize], kUntouched) << "nothing past the public part";
    }
    EXPECT_EQ(out[kDmTotalSize], kUntouched);
  }
  std::vector<BYTE> plain = Defaults();
  plain[kItem615Byte] &= static_cast<BYTE>(~1);
  SetPrinterDevmode(plain);
  CtxCacheExpire(1);
}

// Every byte of a caller's devmode is untrusted: a public size no form has
// is refused before anything reads past the header.
TEST_F(DocPropertiesTest, BadInputDevmodes) {
  for (WORD size : {WORD{0}, WORD{72}, WORD{150}, WORD{200}}) {
    SCOPED_TRACE(size);
    // Exactly the bytes the devmode claims, so a read past them is caught.
    std::vector<BYTE> in(size < kDmHeaderBytes ? kDmHeaderBytes : size, 0);
    DmStoreU16(in.data(), kDmOffSize, size);
    DmStoreU16(in.data(), kDmOffDriverExtra, 0);
    std::vector<BYTE> out(kDmTotalSize, kUntouched);
    SetLastError(0);
    EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, Name(), Dm(out), reinterpret_cast<DEVMODEW*>(in.data()),
                                    DM_IN_BUFFER | DM_OUT_BUFFER),
              -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(out[0], kUntouched);
  }
  // A devmode of another driver: public part only, its private bytes unread.
  std::vector<BYTE> foreign = Defaults();
  Dm(foreign)->dmDriverExtra = 8;
  foreign.resize(kDmPublicSize + 8);
  Dm(foreign)->dmOrientation = kLandscape;
  std::vector<BYTE> out(kDmTotalSize, 0);
  EXPECT_EQ(DrvDocumentProperties(nullptr, printer_, Name(), Dm(out), Dm(foreign), DM_IN_BUFFER | DM_OUT_BUFFER), 1);
  EXPECT_EQ(Dm(out)->dmOrientation, kLandscape);
}

// A printer of another driver: its data file is no model of this driver
// (another maker's description, or none at all). No entry answers for it.
TEST_F(DocPropertiesTest, PrinterOfAnotherDriver) {
  std::vector<BYTE> dm = Defaults();
  CtxCacheExpire(1);
  HANDLE other = AddPrinterWithDataFile(u"Other Maker", u"Other Maker Driver", u"OTHER.PPD");
  ASSERT_NE(other, nullptr);
  std::vector<BYTE> out(kDmTotalSize, kUntouched);
  LPWSTR name = const_cast<LPWSTR>(u"Other Maker");
  // No data file: the loader's error.
  SetLastError(0);
  EXPECT_EQ(DrvDocumentProperties(nullptr, other, name, Dm(out), nullptr, DM_OUT_BUFFER), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Another maker's description: not a handle this driver serves.
  HANDLE f = CreateFileW(u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\OTHER.PPD", GENERIC_WRITE, 0,
                         nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  static const char kText[] = "*PPD-Adobe: \"4.3\"\n*ModelName: \"Other\"\n";
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(f, kText, sizeof kText - 1, &written, nullptr));
  CloseHandle(f);
  SetLastError(0);
  EXPECT_EQ(DrvDocumentProperties(nullptr, other, name, Dm(out), nullptr, DM_OUT_BUFFER), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(out[0], kUntouched);
  SetLastError(0);
  EXPECT_EQ(DrvDeviceCapabilities(other, name, DC_PAPERS, nullptr, nullptr), static_cast<DWORD>(-1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  DEVQUERYPRINT_INFO info{};
  info.hPrinter = other;
  info.pDevMode = Dm(dm);
  EXPECT_FALSE(DevQueryPrintEx(&info));
  EXPECT_EQ(CtxCacheCount(), 0) << "nothing of the other driver is parked";
  ClosePrinter(other);
}

// A closed handle and a deleted printer get the spooler's error.
TEST_F(DocPropertiesTest, ClosedHandleAndDeletedPrinter) {
  HANDLE other = AddTestPrinter(u"Gone Printer");
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(DeletePrinter(other));
  std::vector<BYTE> out(kDmTotalSize, kUntouched);
  SetLastError(0);
  EXPECT_EQ(DrvDocumentProperties(nullptr, other, const_cast<LPWSTR>(u"Gone Printer"), Dm(out), nullptr,
                                  DM_OUT_BUFFER),
            -1);
  EXPECT_NE(GetLastError(), 0u);
  ClosePrinter(other);
  SetLastError(0);
  EXPECT_EQ(DrvDocumentProperties(nullptr, other, const_cast<LPWSTR>(u"Gone Printer"), Dm(out), nullptr,
                                  DM_OUT_BUFFER),
            -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(out[0], kUntouched);
}

// A client-side-rendering job code stored for the printer is cleaned after
// every call that finds one: the first time, after one stored again by
// this process and after one stored by another process, though a call on a
// store nobody changed since the last clean-up does not run it again.
TEST_F(DocPropertiesTest, ClientSideRenderingDataIsCleanedAfterEveryChange) {
  const WCHAR* key = CleanDriverJobCodeKey(0);
  ASSERT_NE(key, nullptr);
  constexpr WCHAR kCsrValue[] = u"\\\\CSR|srv\\p";
  const auto store = [key, &kCsrValue] {
    HKEY k = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) !=
        ERROR_SUCCESS)
      return false;
    const DWORD one = 1;
    const bool stored =
        RegSetValueExW(k, kCsrValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one) == ERROR_SUCCESS;
    RegCloseKey(k);
    return stored;
  };
  const auto stored = [key, &kCsrValue] {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = 0;
    const bool found = RegQueryValueExW(k, kCsrValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    RegCloseKey(k);
    return found;
  };
  const auto storeFromAnotherProcess = [&store] {
    const pid_t child = fork();
    if (child == 0) _exit(store() ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  const struct {
    const char* what;
    std::function<bool()> store;
  } cases[] = {
      {"first call", store},
      {"stored again by this process", store},
      {"stored by another process", storeFromAnotherProcess},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.store());
    ASSERT_TRUE(stored());
    Defaults();
    EXPECT_FALSE(stored());
  }
}

}  // namespace

