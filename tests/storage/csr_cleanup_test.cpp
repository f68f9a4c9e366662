// Clean-up of client-side-rendering data: the section scan over its byte
// cases (double-byte characters, a lead byte as the file's last byte, a
// zero byte, UTF-16), the cleanup types 0-5 on a printer of the built-in
// model with its INI files, companions and job-code registry values, the
// marker, the entry-point tests, and a cleanup killed while it rewrites a
// file.
#include "storage/csr_cleanup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "plat/plat.h"
#include "settings/sys_memory.h"
#include "settings/sys_printer.h"
#include "settings/sys_version.h"
#include "storage/data_dirs.h"
#include "storage/store_access.h"
#include "support/context_fixture.h"
#include "support/test_printer.h"
#include "support/win_files.h"
#include "win/files.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/winspool.h"

namespace {

using imgtest::ReadWin;
using imgtest::WriteWin;

std::string Strip(const std::string& text, bool* changed) {
  // Exactly sized copies, so that a read past the end is caught.
  std::vector<BYTE> in(text.begin(), text.end());
  std::vector<BYTE> out(in.size());
  const size_t n = in.empty() ? 0 : CleanCsrStripSections(in.data(), in.size(), out.data(), changed);
  return std::string(out.begin(), out.begin() + static_cast<long>(n));
}

struct StripCase {
  const char* name;
  std::string in;
  std::string out;
  bool changed;
};

TEST(CsrStripTest, DropsPrefixedSectionsByteForByte) {
  const std::string utf16("\xFF\xFE[\0\\\0\\\0C\0S\0R\0|\0a\0]\0", 20);
  const std::vector<StripCase> cases = {
      {"prefixed section dropped", "[\\\\CSR|srv\\p1]\r\nk=v\r\n[p1]\r\nk=1\r\n", "[p1]\r\nk=1\r\n", true},
      {"lower-case prefix stays", "[\\\\csr|srv\\p1]\r\nk=v\r\n", "[\\\\csr|srv\\p1]\r\nk=v\r\n", false},
      {"'[' in a value ends the drop", "[\\\\CSR|s\\p]\r\na=x[y\r\n[p]\r\n", "[y\r\n[p]\r\n", true},
      {"last section dropped to the end", "[p]\r\n[\\\\CSR|s\\p]\r\na=1\r\n", "[p]\r\n", true},
      {"'[' as a trail byte is no header", "k=\x82[\\\\CSR|x]\r\n", "k=\x82[\\\\CSR|x]\r\n", false},
      {"trail '[' skipped inside a drop", "[\\\\CSR|a]\r\nv=\xE0[\r\n[p]\r\n", "[p]\r\n", true},
      {"prefix cut by the end", "[\\\\CSR", "[\\\\CSR", false},
      {"lead byte as last byte kept", "[p]\r\nk=\x82", "[p]\r\nk=\x82", false},
      {"lead byte as last byte of a drop", "[p]\r\n[\\\\CSR|a]\r\nk=\xFC", "[p]\r\n", true},
      {"lead byte before a zero byte", std::string("k=\x9F\0[\\\\CSR|a]", 13), std::string("k=\x9F\0[\\\\CSR|a]", 13),
       false},
      {"bytes after a zero byte kept", std::string("[\\\\CSR|a]\r\n\0tail", 16), std::string("\0tail", 5), true},
      {"UTF-16 never matches", utf16, utf16, false},
  };
  for (const StripCase& c : cases) {
    bool changed = !c.changed;
    EXPECT_EQ(Strip(c.in, &changed), c.out) << c.name;
    EXPECT_EQ(changed, c.changed) << c.name;
  }
}

constexpr char kCsrIni[] =
    "[COMMON]\r\nKeep=1\r\n[\\\\CSR|srv\\CsrA]\r\nPaper=9\r\n[CsrA]\r\nPaper=1\r\n";
constexpr char kCleanIni[] = "[COMMON]\r\nKeep=1\r\n[CsrA]\r\nPaper=1\r\n";

bool HasValue(HKEY root, const WCHAR* key, const WCHAR* name) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  const bool found = RegQueryValueExW(k, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
  RegCloseKey(k);
  return found;
}

void SetValue(HKEY root, const WCHAR* key, const WCHAR* name) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
  const DWORD one = 1;
  ASSERT_EQ(RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one), ERROR_SUCCESS);
  RegCloseKey(k);
}

class CsrCleanupTest : public ModelPrinterTest {
 protected:
  CsrCleanupTest() : ModelPrinterTest(u"CsrA") {}
  void SetUp() override {
    ModelPrinterTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
    info_ = reinterpret_cast<PRINTER_INFO_2W*>(SysGetPrinter(printer_, 2));
    ASSERT_NE(info_, nullptr);
    WCHAR buf[kPathChars] = {};
    ASSERT_EQ(PathGetPrinterIniForInfo(buf, 0, 0, printer_, info_), 1);
    machineIni_ = buf;
    ASSERT_EQ(PathGetPrinterIniForInfo(buf, 0, 1, printer_, info_), 1);
    userIni_ = buf;
    ASSERT_NE(machineIni_, userIni_);
    ASSERT_GT(DirGetUserDataForInfo(printer_, info_, buf, kPathChars), 0u);
    CreateDirectoryW(buf, nullptr);
    userDir_ = buf;
    ASSERT_GT(DirGetMachineDataForInfo(printer_, info_, buf, kPathChars), 0u);
    machineDir_ = buf;
    ASSERT_GT(DirGetSystem(buf, kPathChars), 0u);
    systemDir_ = buf;
  }
  void TearDown() override {
    // The files stay for no later test: the administrator's INI above all.
    for (const auto& f : Files()) DeleteFileW(f.c_str());
    SysFree(info_);
    PlatSetConfigValue("os", "major", nullptr);
    SysResetCachedAnswers();
    ModelPrinterTest::TearDown();
  }

  // The companion of a per-printer INI: its first four characters + rest.
  std::u16string Companion(const std::u16string& dir, const char16_t* rest) {
    return dir + u"\\" + std::u16string(PathFindFileName(machineIni_.c_str())).substr(0, 4) + rest;
  }

  // Every store the cleanup types touch, each with a prefixed section or
  // value, a value named after the printer and one to keep.
  void Fill() {
    for (const auto& f : Files()) ASSERT_TRUE(WriteWin(f.c_str(), kCsrIni));
    for (int i = 0; CleanDriverJobCodeKey(i); ++i) {
      SetValue(HKEY_LOCAL_MACHINE, CleanDriverJobCodeKey(i), u"\\\\CSR|srv\\CsrA");
      SetValue(HKEY_LOCAL_MACHINE, CleanDriverJobCodeKey(i), u"CsrA");
    }
    for (int i = 0; CleanUserJobCodeKey(i); ++i) {
      SetValue(HKEY_CURRENT_USER, CleanUserJobCodeKey(i), u"\\\\CSR|srv\\CsrA");
      SetValue(HKEY_CURRENT_USER, CleanUserJobCodeKey(i), u"CsrA");
    }
  }
  // Machine INI and companion, per-user INI and companion, InitIni, AdminIni.
  std::vector<std::u16string> Files() {
    return {machineIni_, Companion(machineDir_, u"1.zsr"), userIni_, Companion(userDir_, u"2.zsr"),
            machineDir_ + u"\\norvauser.ini", systemDir_ + u"\\ZEMA.ini"};
  }
  bool Cleaned(const std::u16string& f) {
    const std::string text = ReadWin(f.c_str());
    return text.find("CSR|") == std::string::npos;
  }
  bool AllCleaned(HKEY root, const WCHAR* (*key)(int)) {
    bool all = true;
    for (int i = 0; key(i); ++i) all = all && !HasValue(root, key(i), u"\\\\CSR|srv\\CsrA");
    return all;
  }
  bool NoneCleaned(HKEY root, const WCHAR* (*key)(int)) {
    bool none = true;
    for (int i = 0; key(i); ++i) none = none && HasValue(root, key(i), u"\\\\CSR|srv\\CsrA");
    return none;
  }
  bool PrinterValuesGone(HKEY root, const WCHAR* (*key)(int)) {
    bool gone = true;
    for (int i = 0; key(i); ++i) gone = gone && !HasValue(root, key(i), u"CsrA");
    return gone;
  }

  PRINTER_INFO_2W* info_ = nullptr;
  std::u16string machineIni_, userIni_, machineDir_, userDir_, systemDir_;
};

TEST_F(CsrCleanupTest, EachTypeCleansItsStores) {
  struct Row {
    DWORD type;
    bool machine, user, initAdmin, hklm, hkcu, printerValues;
  };
  const Row rows[] = {
      {0, true, false, true, true, false, false}, {1, true, true, false, true, true, false},
      {2, true, true, true, true, true, false},   {3, true, true, true, true, true, false},
      {4, true, true, true, true, true, false},   {5, false, false, false, false, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("type " + std::to_string(r.type));
    Fill();
    ASSERT_EQ(CleanCsrData(printer_, info_, 0, r.type), 0u);
    const auto files = Files();
    EXPECT_EQ(Cleaned(files[0]), r.machine);
    EXPECT_EQ(Cleaned(files[1]), r.machine);
    EXPECT_EQ(Cleaned(files[2]), r.user);
    EXPECT_EQ(Cleaned(files[3]), r.user);
    EXPECT_EQ(Cleaned(files[4]), r.initAdmin);
    EXPECT_EQ(Cleaned(files[5]), r.initAdmin);
    if (r.machine) {
      EXPECT_EQ(ReadWin(files[0].c_str()), kCleanIni);
    }
    EXPECT_EQ(AllCleaned(HKEY_LOCAL_MACHINE, CleanDriverJobCodeKey), r.hklm);
    EXPECT_EQ(NoneCleaned(HKEY_LOCAL_MACHINE, CleanDriverJobCodeKey), !r.hklm);
    EXPECT_EQ(AllCleaned(HKEY_CURRENT_USER, CleanUserJobCodeKey), r.hkcu);
    EXPECT_EQ(NoneCleaned(HKEY_CURRENT_USER, CleanUserJobCodeKey), !r.hkcu);
    // The printer's own values go with type 5 only, from both roots.
    EXPECT_EQ(PrinterValuesGone(HKEY_LOCAL_MACHINE, CleanDriverJobCodeKey), r.printerValues);
    EXPECT_EQ(PrinterValuesGone(HKEY_CURRENT_USER, CleanUserJobCodeKey), r.printerValues);
  }
  // Without a handle, or a printer the spooler does not know: 1.
  EXPECT_EQ(CleanCsrData(nullptr, info_, 0, 4), 1u);
  EXPECT_EQ(CleanCsrDataLocked(printer_, nullptr), 0u);
}

TEST_F(CsrCleanupTest, CleanedFileIsExactlyTheKeptText) {
  const std::string withDbcs = std::string(kCsrIni) + "[\\\\CSR|x]\r\nName=\x82\xA0\r\n[Tail]\r\nv=\x83";
  ASSERT_TRUE(WriteWin(machineIni_.c_str(), withDbcs));
  EXPECT_EQ(CleanCsrSectionsInFile(machineIni_.c_str()), 1);
  EXPECT_EQ(ReadWin(machineIni_.c_str()), std::string(kCleanIni) + "[Tail]\r\nv=\x83");
  // A UTF-16 file with a prefixed section is left byte for byte.
  const std::string utf16("\xFF\xFE[\0\\\0\\\0C\0S\0R\0|\0a\0]\0\r\0\n\0", 24);
  ASSERT_TRUE(WriteWin(machineIni_.c_str(), utf16));
  EXPECT_EQ(CleanCsrSectionsInFile(machineIni_.c_str()), 1);
  EXPECT_EQ(ReadWin(machineIni_.c_str()), utf16);
  // A missing file was not read.
  EXPECT_EQ(CleanCsrSectionsInFile((machineDir_ + u"\\none.ini").c_str()), 0);
  // A read-only file is not replaced and counts as not cleaned.
  ASSERT_TRUE(WriteWin(machineIni_.c_str(), kCsrIni));
  ASSERT_TRUE(SetFileAttributesW(machineIni_.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(CleanCsrSectionsInFile(machineIni_.c_str()), 0);
  SetFileAttributesW(machineIni_.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadWin(machineIni_.c_str()), kCsrIni);
  // A hidden file stays hidden.
  ASSERT_TRUE(SetFileAttributesW(machineIni_.c_str(), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(CleanCsrSectionsInFile(machineIni_.c_str()), 1);
  EXPECT_EQ(ReadWin(machineIni_.c_str()), kCleanIni);
  EXPECT_EQ(GetFileAttributesW(machineIni_.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  SetFileAttributesW(machineIni_.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(CsrCleanupTest, MarkerFollowsTheCompanions) {
  const std::u16string companion = Companion(machineDir_, u"x.zsr");
  DeleteFileW(companion.c_str());
  DeleteFileW(Companion(machineDir_, u"1.zsr").c_str());
  ASSERT_TRUE(WriteWin(machineIni_.c_str(), kCsrIni));
  EXPECT_EQ(CleanGetCsrIniState(printer_, info_, 0), 2);
  // No companions: cleaned, but the marker is neither written nor deleted,
  // so the check finds the file due again.
  EXPECT_EQ(CleanCsrIniFiles(printer_, info_, 0, 1), 0);
  EXPECT_EQ(ReadWin(machineIni_.c_str()), kCleanIni);
  EXPECT_EQ(CleanGetCsrIniState(printer_, info_, 0), 2);
  // With a companion the marker is written, and deleted by a cleanup
  // without the marker flag.
  ASSERT_TRUE(WriteWin(companion.c_str(), kCsrIni));
  EXPECT_EQ(CleanCsrIniFiles(printer_, info_, 0, 1), 0);
  EXPECT_EQ(ReadWin(companion.c_str()), kCleanIni);
  EXPECT_EQ(CleanGetCsrIniState(printer_, info_, 0), 0);
  EXPECT_EQ(CleanCsrIniFiles(printer_, info_, 0, 0), 0);
  EXPECT_EQ(CleanGetCsrIniState(printer_, info_, 0), 2);
  // No file, no information: nothing due.
  DeleteFileW(machineIni_.c_str());
  EXPECT_EQ(CleanGetCsrIniState(printer_, info_, 0), 0);
  EXPECT_EQ(CleanGetCsrIniState(printer_, nullptr, 0), 0);
  DeleteFileW(companion.c_str());
}

TEST_F(CsrCleanupTest, RegistryScanKeepsOtherValues) {
  const WCHAR* key = CleanDriverJobCodeKey(0);
  SetValue(HKEY_LOCAL_MACHINE, key, u"\\\\CSR|one\\p");
  SetValue(HKEY_LOCAL_MACHINE, key, u"Printer");
  SetValue(HKEY_LOCAL_MACHINE, key, u"\\\\CSR|two\\p");
  SetValue(HKEY_LOCAL_MACHINE, key, u"\\\\csr|lower");
  EXPECT_EQ(CleanCsrRegistryValues(key, HKEY_LOCAL_MACHINE), 1);
  EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, key, u"\\\\CSR|one\\p"));
  EXPECT_FALSE(HasValue(HKEY_LOCAL_MACHINE, key, u"\\\\CSR|two\\p"));
  EXPECT_TRUE(HasValue(HKEY_LOCAL_MACHINE, key, u"Printer"));
  EXPECT_TRUE(HasValue(HKEY_LOCAL_MACHINE, key, u"\\\\csr|lower"));
  EXPECT_EQ(CleanCsrRegistryValues(u"SOFTWARE\\NORVA\\JOBCODE\\Missing", HKEY_LOCAL_MACHINE), 0);
  EXPECT_EQ(RegDeleteOneValue(key, HKEY_LOCAL_MACHINE, u"Printer"), 1);
  EXPECT_EQ(RegDeleteOneValue(key, HKEY_LOCAL_MACHINE, u"Printer"), 0);
}

TEST_F(CsrCleanupTest, ClientSideRenderingNameOnlyFromVista) {
  PRINTER_INFO_2W csr = *info_;
  WCHAR name[] = u"\\\\csr|Server\\CsrA";
  csr.pPrinterName = name;
  EXPECT_EQ(CleanIsCsrPrinter(printer_, &csr), 1);
  EXPECT_EQ(CleanIsCsrPrinter(printer_, info_), 0);
  // The test spooler publishes no printer: the name is missing.
  EXPECT_EQ(CleanIsDsNameMissing(printer_), 1);
  EXPECT_EQ(CleanIsDsNameMissing(nullptr), 0);
  ASSERT_TRUE(PlatSetConfigValue("os", "major", "5"));
  SysResetCachedAnswers();
  EXPECT_EQ(CleanIsCsrPrinter(printer_, &csr), 0);
  EXPECT_EQ(CleanIsDsNameMissing(printer_), 0);
}

// A cleanup killed at any point of its rewrite leaves the file as it was or
// as cleaned, never cut: the kept text is written beside it and renamed.
// The kill points spread over the time one cleanup of the file takes here.
// A clean-up that found nothing to drop is not done again while nothing is
// stored (a job checks at its start and at every page), but any file stored
// since, by another process or by this one, and another INI are checked.
TEST_F(CsrCleanupTest, AFileFoundCleanIsCheckedAgainOnceAnythingIsStored) {
  DeleteFileW(Companion(machineDir_, u"1.zsr").c_str());
  DeleteFileW(Companion(userDir_, u"2.zsr").c_str());
  ASSERT_TRUE(WriteWin(machineIni_.c_str(), kCleanIni));
  ASSERT_TRUE(WriteWin(userIni_.c_str(), kCleanIni));
  for (int which = 0; which < 2; ++which) EXPECT_EQ(CleanCsrIniFiles(printer_, info_, which, 1), 0);

  // Another process writes a prefixed section into the machine INI.
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) _exit(WriteWin(machineIni_.c_str(), kCsrIni) ? 0 : 1);
  int status = -1;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(CleanCsrIniFiles(printer_, info_, 0, 1), 0);
  EXPECT_EQ(ReadWin(machineIni_.c_str()), kCleanIni);

  // This process writes one into the per-user INI; the machine INI is
  // checked (and found clean) after that write, the per-user INI next.
  ASSERT_TRUE(WriteWin(userIni_.c_str(), kCsrIni));
  EXPECT_EQ(CleanCsrIniFiles(printer_, info_, 0, 1), 0);
  EXPECT_EQ(CleanCsrIniFiles(printer_, info_, 1, 1), 0);
  EXPECT_EQ(ReadWin(userIni_.c_str()), kCleanIni);
  // And into the INI it checked last.
  ASSERT_TRUE(WriteWin(userIni_.c_str(), kCsrIni));
  EXPECT_EQ(CleanCsrIniFiles(printer_, info_, 1, 1), 0);
  EXPECT_EQ(ReadWin(userIni_.c_str()), kCleanIni);
}

TEST_F(CsrCleanupTest, KilledRewriteLeavesOldOrNewFile) {
  std::string older;
  std::string newer;
  for (int i = 0; older.size() < (2u << 20); ++i) {
    const std::string n = std::to_string(i);
    older += "[\\\\CSR|srv\\P" + n + "]\r\nPaper=9\r\n[P" + n + "]\r\nPaper=" + n + "\r\n";
    newer += "[P" + n + "]\r\nPaper=" + n + "\r\n";
  }
  bool changed = false;
  ASSERT_EQ(Strip(older, &changed), newer);
  ASSERT_TRUE(WriteWin(machineIni_.c_str(), older));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(CleanCsrSectionsInFile(machineIni_.c_str()), 1);
  const auto once = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  ASSERT_EQ(ReadWin(machineIni_.c_str()), newer);
  constexpr int kPoints = 24;
  for (int point = 0; point < kPoints; ++point) {
    ASSERT_TRUE(WriteWin(machineIni_.c_str(), older));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t cleaner = fork();
    ASSERT_GE(cleaner, 0);
    if (cleaner == 0) {
      close(ready[0]);
      const char go = 1;
      if (write(ready[1], &go, 1) != 1) _exit(2);
      CleanCsrSectionsInFile(machineIni_.c_str());
      for (;;) pause();
    }
    close(ready[1]);
    char go = 0;
    ASSERT_EQ(read(ready[0], &go, 1), 1);
    close(ready[0]);
    usleep(static_cast<useconds_t>(once.count() * point / (kPoints - 4)));
    kill(cleaner, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(cleaner, &status, 0), cleaner);
    const std::string text = ReadWin(machineIni_.c_str());
    EXPECT_TRUE(text == older || text == newer) << "killed at point " << point << ": " << text.size() << " bytes";
  }
}

}  // namespace
