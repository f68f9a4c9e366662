// Spooler client of the stand-in OS: printer data with exact types and sizes
// and the two-call protocol, access rights, the packed PRINTER_INFO_2 and
// DRIVER_INFO_3 records, forms, jobs, writers in two processes, and reads of
// the stores inside one load.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "plat/identity.h"
#include "plat/load.h"
#include "plat/spooler.h"
#include "platform/kernel/plat_test_util.h"
#include "support/test_root.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/synch.h"
#include "win/winspool.h"

namespace {
const WCHAR kDriver[] = u"TEST DRIVER";
const WCHAR kPrinter[] = u"Test Printer";

void InstallDriver(const WCHAR* data_file = u"TEST.ZPD") {
  WCHAR deps[] = u"test.zpd\0test.ini\0";
  DRIVER_INFO_3W di{};
  di.cVersion = 3;
  di.pName = const_cast<LPWSTR>(kDriver);
  di.pDriverPath = const_cast<LPWSTR>(u"libzemagr.dll");
  di.pDataFile = const_cast<LPWSTR>(data_file);
  di.pConfigFile = const_cast<LPWSTR>(u"libzemaui.dll");
  di.pHelpFile = const_cast<LPWSTR>(u"C:\\help\\test.hlp");
  di.pDependentFiles = deps;
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&di))) << GetLastError();
}

DEVMODEW MakeDevmode(WORD extra) {
  DEVMODEW dm{};
  memcpy(dm.dmDeviceName, kPrinter, sizeof kPrinter);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof(DEVMODEW);
  dm.dmDriverExtra = extra;
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COLOR;
  dm.dmOrientation = DMORIENT_LANDSCAPE;
  dm.dmPaperSize = DMPAPER_A4;
  dm.dmColor = DMCOLOR_COLOR;
  return dm;
}

void AddTestPrinter(const WCHAR* name = kPrinter) {
  InstallDriver();
  DEVMODEW dm = MakeDevmode(0);
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = const_cast<LPWSTR>(name);
  pi.pDriverName = const_cast<LPWSTR>(kDriver);
  pi.pPortName = const_cast<LPWSTR>(u"LPT1:");
  pi.pComment = const_cast<LPWSTR>(u"second floor");
  pi.pDevMode = &dm;
  pi.Attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  ASSERT_NE(h, nullptr) << GetLastError();
  ClosePrinter(h);
}

HANDLE Open(const WCHAR* name, DWORD access) {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  HANDLE h = nullptr;
  EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &h, &defaults)) << GetLastError();
  return h;
}

// Runs change in a child process; true when it ran and reported success.
bool InAnotherProcess(const std::function<bool()>& change) {
  const pid_t child = fork();
  if (child == 0) _exit(change() ? 0 : 1);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Stores the test printer's level-2 information as edit changes it, through
// a handle with every right.
bool EditPrinter(const std::function<void(PRINTER_INFO_2W&)>& edit) {
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &admin, &all)) return false;
  DWORD needed = 0;
  GetPrinterW(admin, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  bool ok = needed && GetPrinterW(admin, 2, info.data(), needed, &needed);
  if (ok) {
    PRINTER_INFO_2W pi;
    memcpy(&pi, info.data(), sizeof pi);
    edit(pi);
    ok = SetPrinterW(admin, 2, reinterpret_cast<LPBYTE>(&pi), 0);
  }
  return ClosePrinter(admin) && ok;
}

std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

// The DWORD value "V" of a printer-data key: -1 when it is missing, -2 on
// another error.
long KeyValue(HANDLE h, const WCHAR* key) {
  DWORD v = 0, type = 0, needed = 0;
  const DWORD rc = GetPrinterDataExW(h, key, u"V", &type, reinterpret_cast<LPBYTE>(&v), 4, &needed);
  return rc == ERROR_SUCCESS ? static_cast<long>(v) : rc == ERROR_FILE_NOT_FOUND ? -1 : -2;
}
bool SetKeyValue(HANDLE h, const WCHAR* key, DWORD v) {
  return SetPrinterDataExW(h, key, u"V", REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4) == ERROR_SUCCESS;
}
}  // namespace

TEST(PrinterData, EveryTypeRoundTripsWithExactSizeAndTwoCalls) {
  AddTestPrinter();
  HANDLE h = Open(kPrinter, PRINTER_ALL_ACCESS);
  const DWORD dword = 0x12345678;
  const BYTE one = 0xAB;
  const WCHAR sz[] = u"Hello";                 // with terminator: 12 bytes
  const WCHAR multi[] = u"a\0bc\0";            // "a", "bc", end: 12 bytes
  struct Case {
    const WCHAR* name;
    DWORD type;
    std::string bytes;
  } cases[] = {
      {u"DwordValue", REG_DWORD, Bytes(&dword, 4)},
      {u"OneByte", REG_BINARY, Bytes(&one, 1)},
      {u"Settings", REG_BINARY, std::string(10080, '\x5A')},
      {u"TextWithNul", REG_SZ, Bytes(sz, sizeof sz)},
      {u"TextNoNul", REG_SZ, Bytes(sz, sizeof sz - 2)},
      {u"Expand", REG_EXPAND_SZ, Bytes(u"%SYSTEMROOT%", 26)},
      {u"List", REG_MULTI_SZ, Bytes(multi, sizeof multi)},
      {u"Empty", REG_BINARY, std::string()},
      {u"Quad", REG_QWORD, Bytes("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
      {u"BigEndian", REG_DWORD_BIG_ENDIAN, Bytes("\x12\x34\x56\x78", 4)},
      {u"Untyped", REG_NONE, Bytes("\x00\xFF\x00", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(c.name), c.type,
                              reinterpret_cast<LPBYTE>(const_cast<char*>(c.bytes.data())),
                              static_cast<DWORD>(c.bytes.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  for (const auto& c : cases) {
    DWORD type = 0, needed = 0xFFFF;
    // Size probe: no buffer, the exact size comes back.
    DWORD rc = GetPrinterDataW(h, const_cast<LPWSTR>(c.name), &type, nullptr, 0, &needed);
    EXPECT_EQ(rc, c.bytes.empty() ? DWORD{ERROR_SUCCESS} : DWORD{ERROR_MORE_DATA});
    EXPECT_EQ(needed, c.bytes.size());
    EXPECT_EQ(type, c.type);
    // One byte short: still ERROR_MORE_DATA and nothing written past it.
    std::vector<BYTE> buf(c.bytes.size() + 8, 0xEE);
    if (!c.bytes.empty()) {
      rc = GetPrinterDataW(h, const_cast<LPWSTR>(c.name), &type, buf.data(),
                           static_cast<DWORD>(c.bytes.size() - 1), &needed);
      EXPECT_EQ(rc, static_cast<DWORD>(ERROR_MORE_DATA));
    }
    rc = GetPrinterDataW(h, const_cast<LPWSTR>(c.name), &type, buf.data(), static_cast<DWORD>(buf.size()),
                         &needed);
    ASSERT_EQ(rc, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(needed, c.bytes.size());
    EXPECT_EQ(Bytes(buf.data(), needed), c.bytes);
    EXPECT_EQ(buf[needed], 0xEE) << "wrote past the value";
  }
  ClosePrinter(h);
}

TEST(PrinterData, KeysAreSeparateAndMissingValuesAreReported) {
  AddTestPrinter();
  HANDLE h = Open(kPrinter, PRINTER_ALL_ACCESS);
  DWORD v = 7, got = 0, type = 0, needed = 0;
  ASSERT_EQ(SetPrinterDataExW(h, u"DsSpooler", u"printerName", REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4), 0u);
  EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"printerName"), &type, reinterpret_cast<LPBYTE>(&got), 4, &needed),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetPrinterDataExW(h, u"dsspooler", u"PRINTERNAME", &type, reinterpret_cast<LPBYTE>(&got), 4, &needed),
            0u);
  EXPECT_EQ(got, 7u);
  // The default key is "PrinterDriverData".
  ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"Mode"), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4), 0u);
  EXPECT_EQ(GetPrinterDataExW(h, u"PrinterDriverData", u"mode", &type, reinterpret_cast<LPBYTE>(&got), 4, &needed),
            0u);
  EXPECT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(u"Mode")), 0u);
  EXPECT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(u"Mode")), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"Mode"), &type, reinterpret_cast<LPBYTE>(&got), 4, &needed),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Bad arguments are errors, never crashes.
  EXPECT_EQ(GetPrinterDataW(h, nullptr, &type, nullptr, 0, &needed), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"x"), &type, nullptr, 4, &needed),
            static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetPrinterDataW(reinterpret_cast<HANDLE>(0x1234), const_cast<LPWSTR>(u"x"), &type, nullptr, 0, &needed),
            static_cast<DWORD>(ERROR_INVALID_HANDLE));
  ClosePrinter(h);
}

// A value is found under any ASCII case of its name, short or long, plain
// or escaped; a letter outside ASCII in another case names another value.
TEST(PrinterData, ValueNamesOfEveryKindAreFoundInAnyAsciiCase) {
  AddTestPrinter();
  HANDLE h = Open(kPrinter, PRINTER_ALL_ACCESS);
  const struct Case {
    std::u16string name, same, other;  // other: not the value's name (empty: none to try)
  } cases[] = {
      {u"Plain", u"pLAIN", u"Plain2"},
      {u"", u"", u"."},
      {u"..", u"..", u"."},
      {u"with space/slash", u"WITH SPACE/SLASH", u"with space\\slash"},
      {u"Gr\u00fc\u00dfe", u"GR\u00fc\u00dfE", u"Gr\u00dc\u00dfe"},
      {std::u16string(64, u'a'), std::u16string(64, u'A'), std::u16string(63, u'a')},
      {std::u16string(65, u'b'), std::u16string(65, u'B'), std::u16string(66, u'b')},
      {std::u16string(200, u'c') + u"%", std::u16string(200, u'C') + u"%", std::u16string(200, u'c') + u"&"},
  };
  DWORD n = 0;
  for (const Case& c : cases) {
    ++n;
    ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(c.name.c_str()), REG_DWORD, reinterpret_cast<LPBYTE>(&n), 4),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  n = 0;
  for (const Case& c : cases) {
    ++n;
    SCOPED_TRACE(n);
    DWORD got = 0, type = 0, needed = 0;
    EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(c.same.c_str()), &type, reinterpret_cast<LPBYTE>(&got), 4,
                              &needed),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(got, n);
    EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(c.other.c_str()), &type, reinterpret_cast<LPBYTE>(&got), 4,
                              &needed),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  }
  ClosePrinter(h);
}

TEST(PrinterData, WritesNeedAdministerRightsOrAnAdministrator) {
  AddTestPrinter();
  DWORD v = 1, got = 0, type = 0, needed = 0;
  {
    HANDLE h = Open(kPrinter, PRINTER_ALL_ACCESS);
    ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"Flag"), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4), 0u);
    ClosePrinter(h);
  }
  PlatSetIdentity(u"alice", FALSE, TRUE);
  // A non-administrator cannot ask for administer rights at all...
  PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE denied = nullptr;
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &denied, &admin));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // ...and with a use handle reads work but writes are refused.
  HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
  v = 2;
  EXPECT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"Flag"), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4),
            static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(u"Flag")), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"Flag"), &type, reinterpret_cast<LPBYTE>(&got), 4, &needed), 0u);
  EXPECT_EQ(got, 1u);
  // The identity is judged at the time of the write: the print system's own
  // identity may write through the same handle.
  HANDLE client = RevertToPrinterSelf();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"Flag"), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4), 0u);
  EXPECT_TRUE(ImpersonatePrinterClient(client));
  EXPECT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"Flag"), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4),
            static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ClosePrinter(h);
  PlatSetIdentity(nullptr, FALSE, FALSE);
}

TEST(Printer, GetPrinterLevel2PacksRecordDevmodeAndStrings) {
  AddTestPrinter();
  HANDLE h = Open(u"TEST PRINTER", PRINTER_ACCESS_USE);  // any case opens it
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_GT(needed, sizeof(PRINTER_INFO_2W) + sizeof(DEVMODEW));
  std::vector<BYTE> buf(needed - 1);
  EXPECT_FALSE(GetPrinterW(h, 2, buf.data(), needed - 1, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  buf.assign(needed, 0);
  ASSERT_TRUE(GetPrinterW(h, 2, buf.data(), needed, &needed));
  PRINTER_INFO_2W pi;
  memcpy(&pi, buf.data(), sizeof pi);
  auto inside = [&](const void* p) {
    return p >= static_cast<void*>(buf.data()) && p < static_cast<void*>(buf.data() + buf.size());
  };
  EXPECT_EQ(pi.pServerName, nullptr);
  ASSERT_TRUE(inside(pi.pPrinterName) && inside(pi.pDriverName) && inside(pi.pDevMode));
  EXPECT_EQ(std::u16string(pi.pPrinterName), kPrinter);
  EXPECT_EQ(std::u16string(pi.pDriverName), kDriver);
  EXPECT_EQ(std::u16string(pi.pComment), u"second floor");
  EXPECT_EQ(pi.Attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI));
  EXPECT_EQ(pi.pDevMode->dmSize, sizeof(DEVMODEW));
  EXPECT_EQ(pi.pDevMode->dmPaperSize, DMPAPER_A4);
  EXPECT_EQ(pi.cJobs, 0u);
  EXPECT_FALSE(GetPrinterW(h, 2, buf.data(), needed, nullptr));
  EXPECT_FALSE(GetPrinterW(h, 5, buf.data(), needed, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
  ClosePrinter(h);
}

TEST(Printer, UnknownNamesAndHandlesGetWindowsErrors) {
  HANDLE h = reinterpret_cast<HANDLE>(1);
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"No Such Printer"), &h, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  EXPECT_EQ(h, nullptr);
  EXPECT_FALSE(OpenPrinterW(nullptr, &h, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(reinterpret_cast<HANDLE>(0x77), 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ClosePrinter(reinterpret_cast<HANDLE>(0x77)));
}

TEST(Printer, SetPrinterStoresDevmodeAndRenames) {
  AddTestPrinter();
  HANDLE h = Open(kPrinter, PRINTER_ALL_ACCESS);
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterW(h, 2, buf.data(), needed, &needed));
  PRINTER_INFO_2W pi;
  memcpy(&pi, buf.data(), sizeof pi);
  // A device mode with a private part travels whole.
  std::vector<BYTE> dm(sizeof(DEVMODEW) + 16, 0);
  DEVMODEW pub = MakeDevmode(16);
  pub.dmPaperSize = DMPAPER_LETTER;
  memcpy(dm.data(), &pub, sizeof pub);
  for (int i = 0; i < 16; ++i) dm[sizeof(DEVMODEW) + i] = static_cast<BYTE>(i + 1);
  pi.pDevMode = reinterpret_cast<LPDEVMODEW>(dm.data());
  pi.pPrinterName = const_cast<LPWSTR>(u"Renamed Printer");
  ASSERT_TRUE(SetPrinterW(h, 2, reinterpret_cast<LPBYTE>(&pi), 0)) << GetLastError();
  ClosePrinter(h);

  HANDLE old = nullptr;
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &old, nullptr));
  h = Open(u"renamed printer", PRINTER_ACCESS_USE);
  GetPrinterW(h, 2, nullptr, 0, &needed);
  buf.assign(needed, 0);
  ASSERT_TRUE(GetPrinterW(h, 2, buf.data(), needed, &needed));
  memcpy(&pi, buf.data(), sizeof pi);
  EXPECT_EQ(std::u16string(pi.pPrinterName), u"Renamed Printer");
  ASSERT_NE(pi.pDevMode, nullptr);
  EXPECT_EQ(pi.pDevMode->dmDriverExtra, 16);
  EXPECT_EQ(pi.pDevMode->dmPaperSize, DMPAPER_LETTER);
  EXPECT_EQ(memcmp(reinterpret_cast<BYTE*>(pi.pDevMode) + sizeof(DEVMODEW), dm.data() + sizeof(DEVMODEW), 16), 0);
  // Level 7 is recorded; a non-administrator cannot change settings.
  PRINTER_INFO_7W p7{nullptr, 1};
  EXPECT_TRUE(SetPrinterW(h, 7, reinterpret_cast<LPBYTE>(&p7), 0));
  PlatSetIdentity(u"carol", FALSE, TRUE);
  EXPECT_FALSE(SetPrinterW(h, 7, reinterpret_cast<LPBYTE>(&p7), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  PlatSetIdentity(nullptr, FALSE, FALSE);
  ClosePrinter(h);
}

TEST(Driver, GetPrinterDriverLevels2And3) {
  AddTestPrinter();
  HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
  for (DWORD level : {2u, 3u}) {
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterDriverW(h, nullptr, level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetPrinterDriverW(h, nullptr, level, buf.data(), needed, &needed));
    DRIVER_INFO_3W di{};
    memcpy(&di, buf.data(), level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3W));
    EXPECT_EQ(di.cVersion, 3u);
    EXPECT_EQ(std::u16string(di.pName), kDriver);
    EXPECT_EQ(std::u16string(di.pEnvironment), u"Windows NT x86");
    EXPECT_EQ(std::u16string(di.pDriverPath), u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\libzemagr.dll");
    EXPECT_EQ(std::u16string(di.pDataFile), u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\TEST.ZPD");
    if (level == 3) {
      EXPECT_EQ(std::u16string(di.pHelpFile), u"C:\\help\\test.hlp");
      const WCHAR* d = di.pDependentFiles;
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(std::u16string(d), u"test.zpd");
      d += 9;
      EXPECT_EQ(std::u16string(d), u"test.ini");
      EXPECT_EQ(d[9], 0);
    }
  }
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverW(h, const_cast<LPWSTR>(u"Windows x64"), 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 4, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
  ClosePrinter(h);
}

TEST(Printer, AddPrinterChecksDriverDuplicateAndIdentity) {
  AddTestPrinter();
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = const_cast<LPWSTR>(u"TEST printer");
  pi.pDriverName = const_cast<LPWSTR>(kDriver);
  EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_ALREADY_EXISTS));
  pi.pPrinterName = const_cast<LPWSTR>(u"Other");
  pi.pDriverName = const_cast<LPWSTR>(u"Missing Driver");
  EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));
  PlatSetIdentity(u"bob", FALSE, TRUE);
  pi.pDriverName = const_cast<LPWSTR>(kDriver);
  EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  PlatSetIdentity(nullptr, FALSE, FALSE);
  DWORD needed = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), needed, &needed, &count));
  EXPECT_EQ(count, 1u);
}

TEST(Forms, EnumFormsListsTheStandardForms) {
  AddTestPrinter();
  HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
  DWORD needed = 0, count = 99;
  EXPECT_FALSE(EnumFormsW(h, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(count, 0u);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EnumFormsW(h, 1, buf.data(), needed, &needed, &count));
  ASSERT_GE(count, 10u);
  std::vector<FORM_INFO_1W> forms(count);
  memcpy(forms.data(), buf.data(), count * sizeof(FORM_INFO_1W));
  bool a4 = false;
  for (const auto& f : forms)
    if (std::u16string(f.pName) == u"A4") {
      a4 = true;
      EXPECT_EQ(f.Size.cx, 210000);
      EXPECT_EQ(f.Size.cy, 297000);
      EXPECT_EQ(f.Flags, static_cast<DWORD>(FORM_BUILTIN));
    }
  EXPECT_TRUE(a4);
  ClosePrinter(h);
}

TEST(Jobs, GetJobLevels1And2) {
  AddTestPrinter();
  HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
  DEVMODEW dm = MakeDevmode(0);
  DWORD id = PlatAddJob(h, u"report.txt", &dm, 3);
  ASSERT_NE(id, 0u);
  DWORD id2 = PlatAddJob(h, u"second", nullptr, 1);
  EXPECT_GT(id2, id);
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(h, id, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetJobW(h, id, 2, buf.data(), needed, &needed));
  JOB_INFO_2W j2;
  memcpy(&j2, buf.data(), sizeof j2);
  EXPECT_EQ(j2.JobId, id);
  EXPECT_EQ(std::u16string(j2.pDocument), u"report.txt");
  EXPECT_EQ(std::u16string(j2.pUserName), u"zema");
  EXPECT_EQ(std::u16string(j2.pDriverName), kDriver);
  EXPECT_EQ(j2.TotalPages, 3u);
  ASSERT_NE(j2.pDevMode, nullptr);
  EXPECT_EQ(j2.pDevMode->dmOrientation, DMORIENT_LANDSCAPE);
  GetJobW(h, id2, 1, nullptr, 0, &needed);
  buf.assign(needed, 0);
  ASSERT_TRUE(GetJobW(h, id2, 1, buf.data(), needed, &needed));
  JOB_INFO_1W j1;
  memcpy(&j1, buf.data(), sizeof j1);
  EXPECT_EQ(std::u16string(j1.pDocument), u"second");
  EXPECT_EQ(std::u16string(j1.pPrinterName), kPrinter);
  EXPECT_FALSE(GetJobW(h, 9999, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ClosePrinter(h);
}

TEST(PrinterData, TwoProcessesWritingDifferentValuesLoseNothing) {
  AddTestPrinter();
  constexpr int kPerProcess = 60;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  int who = child == 0 ? 1 : 0;
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  bool ok = OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, &defaults);
  for (int i = 0; ok && i < kPerProcess; ++i) {
    std::u16string name = u"P" + std::u16string(1, u'0' + who) + u"V";
    for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
    DWORD v = static_cast<DWORD>(who * 1000 + i);
    ok = SetPrinterDataW(h, name.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4) == ERROR_SUCCESS;
  }
  if (child == 0) _exit(ok ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(ok);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int w = 0; w < 2; ++w)
    for (int i = 0; i < kPerProcess; ++i) {
      std::u16string name = u"P" + std::u16string(1, u'0' + w) + u"V";
      for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
      DWORD v = 0, type = 0, needed = 0;
      ASSERT_EQ(GetPrinterDataW(h, name.data(), &type, reinterpret_cast<LPBYTE>(&v), 4, &needed), 0u);
      EXPECT_EQ(v, static_cast<DWORD>(w * 1000 + i));
    }
  ClosePrinter(h);
}

// A write finds the key's values as another process left them, though this
// process wrote the key just before: the values of both stay.
TEST(PrinterData, AWriteAfterAnotherProcessesWriteKeepsIt) {
  AddTestPrinter();
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, &defaults));
  auto set = [&](const char16_t* name, DWORD v) {
    return SetPrinterDataW(h, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4);
  };
  ASSERT_EQ(set(u"Mine1", 1), 0u);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(set(u"Theirs", 2) == ERROR_SUCCESS ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(set(u"Mine2", 3), 0u);
  for (auto [name, want] : {std::pair{u"Mine1", 1u}, std::pair{u"Theirs", 2u}, std::pair{u"Mine2", 3u}}) {
    DWORD v = 0, type = 0, needed = 0;
    EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&v), 4, &needed), 0u);
    EXPECT_EQ(v, want);
  }
  ClosePrinter(h);
}

// Values set in a batch are read back as set by this process at once, and
// reach the key's file only when the batch ends, all in one rewrite; a
// value another process writes meanwhile is kept, and a removal inside the
// batch comes after the values set before it.
TEST(PrinterData, ABatchIsReadAsSetWrittenAtItsEndAndKeepsAnotherProcessesWrites) {
  AddTestPrinter();
  HANDLE h = Open(kPrinter, PRINTER_ALL_ACCESS);
  auto set = [&](const char16_t* name, DWORD v) {
    return SetPrinterDataW(h, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4);
  };
  auto get = [&](const char16_t* name, DWORD* v) {
    DWORD type = 0, needed = 0;
    return GetPrinterDataW(h, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(v), 4, &needed);
  };
  ASSERT_EQ(set(u"Before", 1), 0u);
  // The other process starts before the batch, so it holds nothing of it.
  int go[2], done[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char c;
    if (read(go[0], &c, 1) != 1) _exit(2);
    DWORD v = 0;
    // Not written yet: the batch is still open.
    const bool unseen = get(u"A", &v) == ERROR_FILE_NOT_FOUND;
    const bool wrote = set(u"Theirs", 2) == ERROR_SUCCESS;
    if (write(done[1], "x", 1) != 1) _exit(2);
    _exit(unseen && wrote ? 0 : 1);
  }
  PlatDataBatchBegin();
  EXPECT_EQ(set(u"A", 10), 0u);
  EXPECT_EQ(set(u"B", 20), 0u);
  EXPECT_EQ(set(u"a", 11), 0u);
  DWORD v = 0;
  EXPECT_EQ(get(u"A", &v), 0u);
  EXPECT_EQ(v, 11u);
  char c;
  ASSERT_EQ(write(go[1], "x", 1), 1);
  ASSERT_EQ(read(done[0], &c, 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(u"B")), 0u);
  EXPECT_EQ(set(u"C", 30), 0u);
  EXPECT_TRUE(PlatDataBatchEnd());
  for (auto [name, want] : {std::pair{u"Before", 1u}, std::pair{u"Theirs", 2u}, std::pair{u"A", 11u}, std::pair{u"C", 30u}}) {
    v = 0;
    EXPECT_EQ(get(name, &v), 0u);
    EXPECT_EQ(v, want);
  }
  EXPECT_EQ(get(u"B", &v), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The key lists its values in the order they were first set, the name
  // spelled as first set.
  DWORD needed = 0, returned = 0;
  EnumPrinterDataExW(h, u"PrinterDriverData", nullptr, 0, &needed, &returned);
  std::vector<BYTE> buf(needed);
  ASSERT_EQ(EnumPrinterDataExW(h, u"PrinterDriverData", buf.data(), needed, &needed, &returned), 0u);
  std::vector<std::u16string> names;
  for (DWORD i = 0; i < returned; ++i)
    names.emplace_back(reinterpret_cast<PRINTER_ENUM_VALUESW*>(buf.data())[i].pValueName);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Before", u"Theirs", u"A", u"C"}));
  for (int fd : {go[0], go[1], done[0], done[1]}) close(fd);
  ClosePrinter(h);
}

// A key's later values in a batch are held without asking after its
// printer again: when another process removes the printer meanwhile, the
// batch's end reports that it could not write them, and the printer's
// folders are not made again for them (the printer stays removed).
TEST(PrinterData, ABatchWhosePrinterIsRemovedMeanwhileFailsAtItsEndAndMakesNothing) {
  AddTestPrinter();
  HANDLE h = Open(kPrinter, PRINTER_ALL_ACCESS);
  auto set = [&](const char16_t* name, DWORD v) {
    return SetPrinterDataW(h, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4);
  };
  PlatDataBatchBegin();
  EXPECT_EQ(set(u"First", 1), 0u);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HANDLE other = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    _exit(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &other, &all) && DeletePrinter(other) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(set(u"Second", 2), 0u) << "held with the key's first value";
  EXPECT_FALSE(PlatDataBatchEnd());
  HANDLE again = nullptr;
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &again, nullptr));
  // Outside a batch, a write through the old handle is refused at once.
  EXPECT_EQ(set(u"Third", 3), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  ClosePrinter(h);
}

// Level 4: the names and attributes alone, in the two-call protocol.
// Reads through an open handle are answered from what the process read
// before while the stored files are unchanged; what another process changes
// (the name's case, the attributes, the driver, the printer itself) is seen
// by the next call.
TEST(Printer, Level4AndDriverInfoSeeAnotherProcessesChanges) {
  AddTestPrinter();
  DRIVER_INFO_3W other{};
  other.cVersion = 3;
  other.pName = const_cast<LPWSTR>(u"OTHER DRIVER");
  other.pDriverPath = const_cast<LPWSTR>(u"libzemagr.dll");
  other.pDataFile = const_cast<LPWSTR>(u"OTHER.ZPD");
  other.pConfigFile = const_cast<LPWSTR>(u"libzemaui.dll");
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&other))) << GetLastError();
  HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
  auto level4 = [&](PRINTER_INFO_4W& out, std::vector<BYTE>& buf) {
    DWORD needed = 0;
    if (GetPrinterW(h, 4, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    buf.assign(needed, 0);
    if (!GetPrinterW(h, 4, buf.data(), needed, &needed)) return false;
    memcpy(&out, buf.data(), sizeof out);
    return true;
  };
  auto dataFile = [&] {
    DWORD needed = 0;
    GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    if (!needed || !GetPrinterDriverW(h, nullptr, 2, buf.data(), needed, &needed)) return std::u16string();
    return std::u16string(reinterpret_cast<DRIVER_INFO_2W*>(buf.data())->pDataFile);
  };
  std::vector<BYTE> buf;
  PRINTER_INFO_4W pi4{};
  for (int round = 0; round < 2; ++round) {  // the second round is answered from what the first read
    ASSERT_TRUE(level4(pi4, buf)) << GetLastError();
    EXPECT_EQ(std::u16string(pi4.pPrinterName), kPrinter);
    EXPECT_EQ(pi4.pServerName, nullptr);
    EXPECT_EQ(pi4.Attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI));
    EXPECT_EQ(dataFile(), u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\TEST.ZPD");
  }

  ASSERT_TRUE(InAnotherProcess([] {
    return EditPrinter([](PRINTER_INFO_2W& pi) {
      pi.pPrinterName = const_cast<LPWSTR>(u"TEST PRINTER");
      pi.pDriverName = const_cast<LPWSTR>(u"OTHER DRIVER");
      pi.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    });
  }));
  ASSERT_TRUE(level4(pi4, buf)) << GetLastError();
  EXPECT_EQ(std::u16string(pi4.pPrinterName), u"TEST PRINTER");
  EXPECT_EQ(pi4.Attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL));
  EXPECT_EQ(dataFile(), u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\OTHER.ZPD");

  ASSERT_TRUE(InAnotherProcess([] {
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    return OpenPrinterW(const_cast<LPWSTR>(kPrinter), &admin, &all) && DeletePrinter(admin) && ClosePrinter(admin);
  }));
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(h, 4, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(dataFile(), u"");
  ClosePrinter(h);
}

// The listing reads each printer's record as the kept reads do: a printer
// another process changes or removes after a listing is listed as it is
// now, and a printer opened after a listing is answered as it is now.
TEST(Printer, AListingSeesAnotherProcessesChanges) {
  AddTestPrinter();
  auto list = [] {
    DWORD needed = 0, count = 0;
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buf(needed);
    std::vector<std::u16string> seen;  // name=comment of each printer
    if (!needed || !EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), needed, &needed, &count)) return seen;
    for (DWORD i = 0; i < count; ++i) {
      PRINTER_INFO_2W pi;
      memcpy(&pi, buf.data() + i * sizeof pi, sizeof pi);
      seen.push_back(std::u16string(pi.pPrinterName) + u"=" + (pi.pComment ? pi.pComment : u""));
    }
    return seen;
  };
  using V = std::vector<std::u16string>;
  ASSERT_EQ(list().size(), 1u);  // read once, and kept
  ASSERT_TRUE(InAnotherProcess([] {
    return EditPrinter([](PRINTER_INFO_2W& pi) { pi.pComment = const_cast<LPWSTR>(u"changed"); });
  }));
  EXPECT_EQ(list(), V{std::u16string(kPrinter) + u"=changed"});
  ASSERT_TRUE(InAnotherProcess([] {
    return EditPrinter([](PRINTER_INFO_2W& pi) { pi.pComment = const_cast<LPWSTR>(u"again"); });
  }));
  HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
  DWORD needed = 0;
  GetPrinterW(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(needed && GetPrinterW(h, 2, info.data(), needed, &needed));
  PRINTER_INFO_2W pi;
  memcpy(&pi, info.data(), sizeof pi);
  EXPECT_EQ(std::u16string(pi.pComment), u"again");
  ClosePrinter(h);
  ASSERT_TRUE(InAnotherProcess([] {
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    return OpenPrinterW(const_cast<LPWSTR>(kPrinter), &admin, &all) && DeletePrinter(admin) && ClosePrinter(admin);
  }));
  EXPECT_EQ(list(), V{});
}

// Repeated answers of one printer are kept, and every change that can
// alter them is seen by the next call: a change through this process, one
// by another process, a driver installed anew, the printer deleted and
// added again under its name, a job added, and a change read under
// another user's identity.
TEST(Printer, RepeatedAnswersFollowEveryChange) {
  struct Seen {
    std::u16string comment, data_file;
    DWORD jobs = 0;
  };
  auto look = [](HANDLE h, Seen& out) {
    DWORD needed = 0;
    if (GetPrinterW(h, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    std::vector<BYTE> info(needed);
    if (!GetPrinterW(h, 2, info.data(), needed, &needed)) return false;
    PRINTER_INFO_2W pi;
    memcpy(&pi, info.data(), sizeof pi);
    out.comment = pi.pComment ? pi.pComment : u"";
    out.jobs = pi.cJobs;
    if (GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
      return false;
    std::vector<BYTE> driver(needed);
    if (!GetPrinterDriverW(h, nullptr, 3, driver.data(), needed, &needed)) return false;
    out.data_file = reinterpret_cast<DRIVER_INFO_3W*>(driver.data())->pDataFile;
    return true;
  };
  auto setComment = [](const WCHAR* comment) {
    return EditPrinter([&](PRINTER_INFO_2W& pi) { pi.pComment = const_cast<LPWSTR>(comment); });
  };
  auto inAnotherProcess = [&](const WCHAR* comment) {
    return InAnotherProcess([&] {
      PlatSetIdentity(nullptr, FALSE, FALSE);  // the change is made by the machine's administrator
      return setComment(comment);
    });
  };
  const std::u16string kData = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";
  struct Case {
    const char* change;
    std::function<bool()> make;
    Seen expected;
  };
  const Case cases[] = {
      {"set by this process", [&] { return setComment(u"third floor"); }, {u"third floor", kData + u"TEST.ZPD", 0}},
      {"set by another process", [&] { return inAnotherProcess(u"basement"); }, {u"basement", kData + u"TEST.ZPD", 0}},
      {"driver installed anew",
       [] {
         InstallDriver(u"NEWER.ZPD");
         return !::testing::Test::HasFatalFailure();
       },
       {u"basement", kData + u"NEWER.ZPD", 0}},
      {"deleted and added again",
       [] {
         HANDLE admin = nullptr;
         PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
         if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &admin, &all) || !DeletePrinter(admin)) return false;
         ClosePrinter(admin);
         AddTestPrinter();
         return true;
       },
       {u"second floor", kData + u"TEST.ZPD", 0}},
      {"a job added",
       [] {
         HANDLE use = nullptr;
         if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &use, nullptr)) return false;
         const bool ok = PlatAddJob(use, u"report", nullptr, 1) != 0;
         return ClosePrinter(use) && ok;
       },
       {u"second floor", kData + u"TEST.ZPD", 1}},
      {"read by another user",
       [&] {
         PlatSetIdentity(u"dave", FALSE, TRUE);
         return inAnotherProcess(u"annex");
       },
       {u"annex", kData + u"TEST.ZPD", 1}},
  };
  AddTestPrinter();
  Seen before;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
    ASSERT_TRUE(look(h, before) && look(h, before)) << GetLastError();
    ASSERT_TRUE(c.make()) << GetLastError();
    Seen after;
    ASSERT_TRUE(look(h, after)) << GetLastError();
    EXPECT_EQ(after.comment, c.expected.comment);
    EXPECT_EQ(after.data_file, c.expected.data_file);
    EXPECT_EQ(after.jobs, c.expected.jobs);
    ClosePrinter(h);
  }
  PlatSetIdentity(nullptr, FALSE, FALSE);
}

TEST(PrinterData, EnumeratesAKeyInCreationOrder) {
  AddTestPrinter();
  HANDLE h = Open(kPrinter, PRINTER_ALL_ACCESS);
  DWORD a = 1;
  BYTE b[3] = {1, 2, 3};
  ASSERT_EQ(SetPrinterDataExW(h, u"DsSpooler", u"uNCName", REG_DWORD, reinterpret_cast<LPBYTE>(&a), 4), 0u);
  ASSERT_EQ(SetPrinterDataExW(h, u"DsSpooler", u"Blob", REG_BINARY, b, 3), 0u);
  DWORD needed = 0, count = 0;
  EXPECT_EQ(EnumPrinterDataExW(h, u"DsSpooler", nullptr, 0, &needed, &count), static_cast<DWORD>(ERROR_MORE_DATA));
  std::vector<BYTE> buf(needed);
  ASSERT_EQ(EnumPrinterDataExW(h, u"DsSpooler", buf.data(), needed, &needed, &count), 0u);
  ASSERT_EQ(count, 2u);
  PRINTER_ENUM_VALUESW v[2];
  memcpy(v, buf.data(), sizeof v);
  EXPECT_EQ(std::u16string(v[0].pValueName), u"uNCName");
  EXPECT_EQ(v[0].cbValueName, 16u);
  EXPECT_EQ(v[1].dwType, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(Bytes(v[1].pData, v[1].cbData), Bytes(b, 3));
  EXPECT_EQ(EnumPrinterDataExW(h, u"NoSuchKey", nullptr, 0, &needed, &count),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  ClosePrinter(h);
}

namespace {
// The folder of the test printer's PrinterDriverData key, and the files the
// store keeps there.
std::string DriverDataDir() { return zematest::Root() + "/spooler/printers/test%20printer/data/printerdriverdata"; }

// A stored value's bytes as one file per value held them: "ZVL1", u64
// creation stamp, u32 type, u32 name length, the name, u32 data length, the
// data (little-endian).
std::string PerValueFile(uint64_t seq, DWORD type, const std::string& name, const std::string& data) {
  std::string raw = "ZVL1";
  auto put = [&](uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) raw += static_cast<char>(v >> (8 * i));
  };
  put(seq, 8);
  put(type, 4);
  put(name.size(), 4);
  raw += name;
  put(data.size(), 4);
  raw += data;
  return raw;
}

// The names of a key's values, in the order EnumPrinterDataExW gives them,
// or the error it gave.
std::vector<std::u16string> EnumNames(HANDLE h, const WCHAR* key, DWORD* error = nullptr) {
  std::vector<std::u16string> names;
  DWORD needed = 0, count = 0;
  DWORD e = EnumPrinterDataExW(h, key, nullptr, 0, &needed, &count);
  std::vector<BYTE> buf(needed + 1);  // a buffer even for a key without values
  if (e == ERROR_MORE_DATA) e = EnumPrinterDataExW(h, key, buf.data(), needed, &needed, &count);
  if (error) *error = e;
  for (DWORD i = 0; e == ERROR_SUCCESS && i < count; ++i) {
    PRINTER_ENUM_VALUESW v;
    memcpy(&v, buf.data() + i * sizeof v, sizeof v);
    names.emplace_back(v.pValueName);
  }
  return names;
}

DWORD GetDword(HANDLE h, const WCHAR* name, DWORD* value) {
  DWORD type = 0, needed = 0;
  return GetPrinterDataW(h, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(value), 4, &needed);
}
DWORD SetDword(HANDLE h, const WCHAR* name, DWORD value) {
  return SetPrinterDataW(h, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&value), 4);
}

// The test printer, its PrinterDriverData key holding Alpha = 1 and
// Beta = 2, opened with every right.
HANDLE OpenWithAlphaAndBeta() {
  AddTestPrinter();
  HANDLE h = Open(kPrinter, PRINTER_ALL_ACCESS);
  EXPECT_EQ(SetDword(h, u"Alpha", 1), 0u);
  EXPECT_EQ(SetDword(h, u"Beta", 2), 0u);
  return h;
}
}  // namespace

// A key stored as one file per value (as printers set up before the store
// kept a key in one file have it) reads as it is; its first write folds
// every value into the key's one file, keeping their order, names and
// bytes, and removes the per-value files.
TEST(PrinterData, AKeyOfOneFilePerValueIsReadAndFoldedIntoOneFileByItsFirstWrite) {
  AddTestPrinter();
  const std::string dir = DriverDataDir();
  const std::string one("\x01\0\0\0", 4), two("\x02\0\0\0", 4);
  ASSERT_TRUE(zematest::WriteText(dir + "/.name", "1\nPrinterDriverData"));
  ASSERT_TRUE(zematest::WriteText(dir + "/beta", PerValueFile(5, REG_DWORD, "Beta", two)));
  ASSERT_TRUE(zematest::WriteText(dir + "/alpha", PerValueFile(9, REG_DWORD, "Alpha", one)));
  HANDLE h = Open(kPrinter, PRINTER_ALL_ACCESS);
  DWORD v = 0;
  EXPECT_EQ(GetDword(h, u"ALPHA", &v), 0u);
  EXPECT_EQ(v, 1u);
  EXPECT_EQ(EnumNames(h, u"PrinterDriverData"), (std::vector<std::u16string>{u"Beta", u"Alpha"}));

  ASSERT_EQ(SetDword(h, u"Gamma", 3), 0u);
  EXPECT_EQ(zematest::ReadText(dir + "/alpha"), "");
  EXPECT_EQ(zematest::ReadText(dir + "/beta"), "");
  EXPECT_EQ(zematest::ReadText(dir + "/.values").substr(0, 4), "ZVP2");
  EXPECT_EQ(EnumNames(h, u"PrinterDriverData"), (std::vector<std::u16string>{u"Beta", u"Alpha", u"Gamma"}));
  for (auto [name, want] : {std::pair{u"alpha", 1u}, {u"Beta", 2u}, {u"gamma", 3u}}) {
    v = 0;
    EXPECT_EQ(GetDword(h, name, &v), 0u);
    EXPECT_EQ(v, want);
  }
  // Removing a value of a key still kept a file per value folds it too.
  ASSERT_TRUE(zematest::WriteText(zematest::Root() + "/spooler/printers/test%20printer/data/other/x",
                                  PerValueFile(1, REG_DWORD, "X", one)));
  ASSERT_TRUE(zematest::WriteText(zematest::Root() + "/spooler/printers/test%20printer/data/other/y",
                                  PerValueFile(2, REG_DWORD, "Y", two)));
  EXPECT_EQ(DeletePrinterDataExW(h, u"Other", u"x"), 0u);
  EXPECT_EQ(EnumNames(h, u"Other"), (std::vector<std::u16string>{u"Y"}));
  EXPECT_EQ(DeletePrinterDataExW(h, u"Other", u"x"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  ClosePrinter(h);
}

// A key's file that fails its checks (any one bit flipped, torn, grown,
// foreign, counts that its values do not match) is reported as damaged to
// reads and enumeration, never read as fewer values or as other names; the
// next write keeps the damaged file aside and starts the key afresh.
TEST(PrinterData, ADamagedKeyFileIsReportedNeverMisreadAndTheNextWriteKeepsItAside) {
  AddTestPrinter();
  HANDLE h = Open(kPrinter, PRINTER_ALL_ACCESS);
  ASSERT_EQ(SetDword(h, u"Tray4Orient", 7), 0u);
  const std::string file = DriverDataDir() + "/.values";
  const std::string good = zematest::ReadText(file);
  ASSERT_GT(good.size(), 12u);
  std::string counted_twice = good;
  counted_twice[4] = 2;
  struct Case {
    std::string what;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"empty", ""},
      {"torn", good.substr(0, good.size() - 1)},
      {"grown", good + "x"},
      {"foreign", "ZVQ2" + good.substr(4)},
      {"count beyond the values", counted_twice},
  };
  for (size_t bit = 0; bit < good.size() * 8; ++bit) {
    std::string flipped = good;
    flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
    cases.push_back({"bit " + std::to_string(bit) + " flipped", flipped});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(zematest::WriteText(file, c.bytes));
    DWORD v = 0;
    EXPECT_EQ(GetDword(h, u"Tray4Orient", &v), static_cast<DWORD>(ERROR_FILE_CORRUPT));
    EXPECT_EQ(GetDword(h, u"Trai4Orient", &v), static_cast<DWORD>(ERROR_FILE_CORRUPT));
    DWORD error = 0;
    EXPECT_TRUE(EnumNames(h, u"PrinterDriverData", &error).empty());
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_CORRUPT));
  }
  ASSERT_EQ(SetDword(h, u"B", 8), 0u);
  EXPECT_EQ(zematest::ReadText(file + ".damaged"), cases.back().bytes) << "the damaged values are kept aside";
  DWORD v = 0;
  EXPECT_EQ(GetDword(h, u"B", &v), 0u);
  EXPECT_EQ(v, 8u);
  EXPECT_EQ(EnumNames(h, u"PrinterDriverData"), (std::vector<std::u16string>{u"B"}));
  ClosePrinter(h);
}

// A key's file written before key files carried their checksum ("ZVP1":
// the same layout without the trailing CRC-32) reads as it is, and its next
// write gives it the checksum, keeping every value.
TEST(PrinterData, AKeyFileWithoutAChecksumIsReadAndGainsOneOnItsNextWrite) {
  HANDLE h = OpenWithAlphaAndBeta();
  const std::string file = DriverDataDir() + "/.values";
  const std::string checked = zematest::ReadText(file);
  ASSERT_EQ(checked.substr(0, 4), "ZVP2");
  ASSERT_TRUE(zematest::WriteText(file, "ZVP1" + checked.substr(4, checked.size() - 8)));
  EXPECT_EQ(EnumNames(h, u"PrinterDriverData"), (std::vector<std::u16string>{u"Alpha", u"Beta"}));
  DWORD v = 0;
  EXPECT_EQ(GetDword(h, u"Beta", &v), 0u);
  EXPECT_EQ(v, 2u);
  ASSERT_EQ(SetDword(h, u"Gamma", 3), 0u);
  EXPECT_EQ(zematest::ReadText(file).substr(0, 4), "ZVP2");
  EXPECT_EQ(EnumNames(h, u"PrinterDriverData"), (std::vector<std::u16string>{u"Alpha", u"Beta", u"Gamma"}));
  ClosePrinter(h);
}

// The key file's checksum is the standard CRC-32 of its bytes: a file laid
// down by hand, its sum taken by another program, is read, and writing the
// same value again gives back exactly those bytes.
TEST(PrinterData, AKeyFileIsCheckedByTheStandardCrc32) {
  AddTestPrinter();
  HANDLE h = Open(kPrinter, PRINTER_ALL_ACCESS);
  ASSERT_EQ(SetDword(h, u"Other", 1), 0u);  // the key's folder
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  const std::string data = "0123456789abc";
  const std::string pack = "ZVP2" + u32(1) + u32(1) + u32(0) + u32(REG_BINARY) + u32(11) + "Tray4Orient" +
                           u32(static_cast<uint32_t>(data.size())) + data + u32(0x79476593);
  const std::string file = DriverDataDir() + "/.values";
  ASSERT_TRUE(zematest::WriteText(file, pack));
  BYTE got[32] = {};
  DWORD type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"Tray4Orient"), &type, got, sizeof got, &needed), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got), needed), data);
  ASSERT_EQ(SetPrinterDataW(h, const_cast<LPWSTR>(u"Tray4Orient"), REG_BINARY,
                            reinterpret_cast<LPBYTE>(const_cast<char*>(data.data())), static_cast<DWORD>(data.size())),
            0u);
  EXPECT_EQ(zematest::ReadText(file), pack);
  ClosePrinter(h);
}

// Writes that leave a key's values as they are (a value set to what it
// holds, a batch that changes one and changes it back) leave its file
// alone, inode and write time, whether this process or another wrote it
// last; another process's values stay, and a real change still replaces
// the file.
TEST(PrinterData, WritesThatChangeNoValueLeaveTheKeyFileAlone) {
  HANDLE h = OpenWithAlphaAndBeta();
  const std::string file = DriverDataDir() + "/.values";
  auto identity = [&] { return plattest::FileIdentity(file); };
  struct Case {
    const char* what;
    std::function<bool()> write;
    bool changes;
  };
  const Case cases[] = {
      {"a value set to what it holds", [&] { return SetDword(h, u"Alpha", 1) == ERROR_SUCCESS; }, false},
      {"a batch changing a value and changing it back",
       [&] {
         const PlatDataBatchScope batch;
         return SetDword(h, u"Beta", 7) == ERROR_SUCCESS && SetDword(h, u"Beta", 2) == ERROR_SUCCESS;
       },
       false},
      {"another process's value",
       [&] { return InAnotherProcess([&] { return SetDword(h, u"Theirs", 3) == ERROR_SUCCESS; }); }, true},
      {"a value of the other process's file set to what it holds",
       [&] { return SetDword(h, u"Theirs", 3) == ERROR_SUCCESS; }, false},
      {"the same again, the file as this process last found it",
       [&] { return SetDword(h, u"Beta", 2) == ERROR_SUCCESS; }, false},
      {"a value changed", [&] { return SetDword(h, u"Alpha", 5) == ERROR_SUCCESS; }, true},
  };
  for (const Case& c : cases) {
    const auto old = identity();
    const std::string before = zematest::ReadText(file);
    EXPECT_TRUE(c.write()) << c.what;
    EXPECT_EQ(std::get<0>(identity()) != std::get<0>(old), c.changes) << c.what;
    if (!c.changes) {
      EXPECT_EQ(identity(), old) << c.what;
      EXPECT_EQ(zematest::ReadText(file), before) << c.what;
    }
  }
  EXPECT_EQ(EnumNames(h, u"PrinterDriverData"), (std::vector<std::u16string>{u"Alpha", u"Beta", u"Theirs"}));
  for (auto [name, want] : {std::pair{u"Alpha", 5u}, std::pair{u"Beta", 2u}, std::pair{u"Theirs", 3u}}) {
    DWORD v = 0;
    EXPECT_EQ(GetDword(h, name, &v), 0u);
    EXPECT_EQ(v, want);
  }
  ClosePrinter(h);
}

// Removals inside a batch are held like writes: a value removed is read as
// gone at once; one set and removed in the batch never reaches the file; a
// value removed and set again comes last, as when each call writes; a
// value never stored, or already removed, is not found.
TEST(PrinterData, RemovalsInABatchAreHeldAndLandInTheOrderTheyWereMade) {
  AddTestPrinter();
  HANDLE h = Open(kPrinter, PRINTER_ALL_ACCESS);
  for (auto [name, v] : {std::pair{u"Kept", 1u}, {u"Gone", 2u}, {u"Again", 3u}, {u"Last", 4u}})
    ASSERT_EQ(SetDword(h, name, v), 0u);
  const std::string file = DriverDataDir() + "/.values";
  const std::string before = zematest::ReadText(file);
  auto remove = [&](const char16_t* name) { return DeletePrinterDataW(h, const_cast<LPWSTR>(name)); };
  const DWORD kNotFound = ERROR_FILE_NOT_FOUND;
  DWORD v = 0;
  {
    const PlatDataBatchScope batch;
    EXPECT_EQ(SetDword(h, u"Passing", 5), 0u);
    EXPECT_EQ(remove(u"passing"), 0u);
    EXPECT_EQ(remove(u"Gone"), 0u);
    EXPECT_EQ(remove(u"GONE"), kNotFound);
    EXPECT_EQ(remove(u"Never"), kNotFound);
    EXPECT_EQ(GetDword(h, u"Gone", &v), kNotFound);
    EXPECT_EQ(GetDword(h, u"Passing", &v), kNotFound);
    EXPECT_EQ(zematest::ReadText(file), before) << "nothing written yet";
    EXPECT_EQ(remove(u"Again"), 0u);
    EXPECT_EQ(SetDword(h, u"Again", 30), 0u);
    EXPECT_EQ(GetDword(h, u"Again", &v), 0u);
    EXPECT_EQ(v, 30u);
    EXPECT_EQ(SetDword(h, u"Kept", 10), 0u);
  }
  EXPECT_EQ(EnumNames(h, u"PrinterDriverData"), (std::vector<std::u16string>{u"Kept", u"Last", u"Again"}));
  for (auto [name, want] : {std::pair{u"Kept", 10u}, {u"Again", 30u}, {u"Last", 4u}}) {
    v = 0;
    EXPECT_EQ(GetDword(h, name, &v), 0u);
    EXPECT_EQ(v, want);
  }
  EXPECT_EQ(GetDword(h, u"Passing", &v), kNotFound);
  ClosePrinter(h);
}

// What a name must be for the spooler to keep it: every call that takes a
// name refuses the same ones with ERROR_INVALID_PRINTER_NAME, before any
// file is touched, and a name outside ASCII is as good as any.
TEST(Printer, NamesWithBreaksSeparatorsOrTooLongAreRefusedEverywhere) {
  AddTestPrinter();
  const std::u16string longest(kPlatMaxPrinterNameChars, u'x');
  struct Case {
    std::u16string name;
    bool valid;
  };
  const Case cases[] = {
      {u"Dr\u00fccker", true},
      {longest, true},
      {longest + u"x", false},
      {std::u16string(5000, u'x'), false},
      // Each character outside ASCII is stored as nine bytes, yet the
      // limit counts characters: 40 of them, and 220, are kept (a stored
      // name that would not fit a file name ends in a hash of the whole).
      {std::u16string(40, u'\u4e2d'), true},
      {std::u16string(kPlatMaxPrinterNameChars, u'\u4e2d'), true},
      {std::u16string(kPlatMaxPrinterNameChars + 1, u'\u4e2d'), false},
      {u"two\nlines", false},
      {u"tab\there", false},
      {u"a/b", false},
      {u"a\\b", false},
      {u"\\\\server\\printer", false},
  };
  HANDLE kept = Open(kPrinter, PRINTER_ALL_ACCESS);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.begin(), c.name.begin() + std::min<size_t>(c.name.size(), 20)));
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = const_cast<LPWSTR>(c.name.c_str());
    pi.pDriverName = const_cast<LPWSTR>(kDriver);
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    HANDLE opened = nullptr;
    const BOOL open = OpenPrinterW(const_cast<LPWSTR>(c.name.c_str()), &opened, nullptr);
    if (c.valid) {
      EXPECT_NE(added, nullptr) << GetLastError();
      EXPECT_TRUE(open);
    } else {
      EXPECT_EQ(added, nullptr);
      EXPECT_FALSE(open);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
      // Renaming to it is refused too, and the printer keeps its name.
      PRINTER_INFO_2W rename{};
      rename.pPrinterName = const_cast<LPWSTR>(c.name.c_str());
      EXPECT_FALSE(SetPrinterW(kept, 2, reinterpret_cast<LPBYTE>(&rename), 0));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    }
    if (added) ClosePrinter(added);
    if (opened) ClosePrinter(opened);
  }
  ClosePrinter(kept);
  DWORD needed = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), needed, &needed, &count));
  // The test printer, "Drücker", the longest name and the two names of
  // ideographs, each its own printer.
  EXPECT_EQ(count, 5u);
}

// A printer that cannot be stored is not reported as one that exists: the
// store's failure is named, and nothing half made is left to block a retry.
TEST(Printer, AddPrinterNamesAStoreFailure) {
  AddTestPrinter();
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = const_cast<LPWSTR>(u"Second");
  pi.pDriverName = const_cast<LPWSTR>(kDriver);
  // No file may grow (a full disk, as far as the store can tell); the signal
  // that limit sends is ignored so that the write fails instead.
  struct rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  struct rlimit none = before;
  none.rlim_cur = 0;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  const DWORD error = GetLastError();
  setrlimit(RLIMIT_FSIZE, &before);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_DISK_FULL));
  // With room again the same name is added: nothing was left behind.
  h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  ASSERT_NE(h, nullptr) << GetLastError();
  ClosePrinter(h);
  // The printers' folder taken by a file: a write fault, not a duplicate.
  zematest::RemoveTree(zematest::Root() + "/spooler/printers");
  ASSERT_TRUE(zematest::WriteText(zematest::Root() + "/spooler/printers", "not a folder"));
  EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT));
}

// A printer record that lost its name or driver is reported as damaged
// data, and left out of the list, rather than handed on with empty names.
TEST(Printer, ADamagedRecordIsInvalidData) {
  AddTestPrinter();
  AddTestPrinter(u"Other");
  HANDLE h = Open(u"Other", PRINTER_ACCESS_USE);
  ASSERT_TRUE(zematest::WriteText(zematest::Root() + "/spooler/printers/other/printer.ini", "garbage\n"));
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  ClosePrinter(h);
  DWORD count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), needed, &needed, &count));
  ASSERT_EQ(count, 1u);
  PRINTER_INFO_2W pi;
  memcpy(&pi, buf.data(), sizeof pi);
  EXPECT_EQ(std::u16string(pi.pPrinterName), kPrinter);
}

// Inside a load a data key that has no folder has no values, however many
// are asked; a value this process sets there is seen at once, one another
// process sets there by the next load.
TEST(Load, AKeyWithoutAFolderIsSeenOnceThisProcessOrTheNextLoadFindsItMade) {
  AddTestPrinter();
  HANDLE h = Open(kPrinter, PRINTER_ALL_ACCESS);
  auto get = [&](const WCHAR* key) { return KeyValue(h, key); };
  auto set = SetKeyValue;
  PlatLoadBegin();
  EXPECT_EQ(get(u"Theirs"), -1);
  EXPECT_EQ(get(u"Ours"), -1);
  const pid_t child = fork();
  if (child == 0) {
    HANDLE other = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    _exit(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &other, &all) && set(other, u"Theirs", 5) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(get(u"Theirs"), -1);
  ASSERT_TRUE(set(h, u"Ours", 6));
  EXPECT_EQ(get(u"Ours"), 6);
  PlatLoadEnd();
  PlatLoadBegin();
  EXPECT_EQ(get(u"Theirs"), 5);
  PlatLoadEnd();
  ClosePrinter(h);
}

// Inside a load (plat/load.h) the printer's data, its record and the
// registry's keys read as the load first found them, present or missing,
// whatever another process changes meanwhile; what this process changes is
// seen at once, and the next load sees everything.
TEST(Load, StoresReadOneVersionOfEachFileAndSeeTheirOwnChanges) {
  AddTestPrinter();
  HANDLE h = Open(kPrinter, PRINTER_ALL_ACCESS);
  auto set = [](HANDLE p, const WCHAR* name, DWORD v) {
    return SetPrinterDataW(p, const_cast<LPWSTR>(name), REG_DWORD, reinterpret_cast<LPBYTE>(&v), 4) == ERROR_SUCCESS;
  };
  // The value, or -1 when it is missing (ERROR_FILE_NOT_FOUND).
  auto get = [&](const WCHAR* name) -> long {
    DWORD v = 0, type = 0, needed = 0;
    const DWORD rc = GetPrinterDataW(h, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&v), 4, &needed);
    return rc == ERROR_SUCCESS ? static_cast<long>(v) : rc == ERROR_FILE_NOT_FOUND ? -1 : -2;
  };
  auto comment = [&] {
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    if (!needed || !GetPrinterW(h, 2, buf.data(), needed, &needed)) return std::u16string(u"(failed)");
    return std::u16string(reinterpret_cast<PRINTER_INFO_2W*>(buf.data())->pComment);
  };
  auto keyThere = [] {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\LoadTest", 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
  };
  auto inAnotherProcess = [](auto change) {
    const pid_t child = fork();
    if (child == 0) _exit(change() ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  ASSERT_TRUE(set(h, u"Kept", 1));

  PlatLoadBegin();
  EXPECT_EQ(get(u"Kept"), 1);
  EXPECT_EQ(get(u"Missing"), -1);
  EXPECT_EQ(comment(), u"second floor");
  EXPECT_FALSE(keyThere());
  ASSERT_TRUE(inAnotherProcess([&] {
    HANDLE other = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &other, &all)) return false;
    PRINTER_INFO_2W pi{};
    DWORD needed = 0;
    GetPrinterW(other, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (!needed || !GetPrinterW(other, 2, info.data(), needed, &needed)) return false;
    memcpy(&pi, info.data(), sizeof pi);
    pi.pComment = const_cast<LPWSTR>(u"third floor");
    HKEY k = nullptr;
    const bool ok = set(other, u"Kept", 2) && set(other, u"Missing", 3) &&
                    SetPrinterW(other, 2, reinterpret_cast<LPBYTE>(&pi), 0) &&
                    RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\LoadTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    &k, nullptr) == ERROR_SUCCESS;
    if (k) RegCloseKey(k);
    return ClosePrinter(other) && ok;
  }));
  PlatLoadBegin();  // a nested load is the same load
  EXPECT_EQ(get(u"Kept"), 1);
  EXPECT_EQ(get(u"Missing"), -1);
  EXPECT_EQ(comment(), u"second floor");
  EXPECT_FALSE(keyThere());
  PlatLoadEnd();
  EXPECT_EQ(get(u"Kept"), 1);  // the outer load goes on
  // What this process writes or deletes is read back at once.
  ASSERT_TRUE(set(h, u"Own", 4));
  EXPECT_EQ(get(u"Own"), 4);
  ASSERT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(u"Own")), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(get(u"Own"), -1);
  PlatLoadEnd();

  EXPECT_EQ(get(u"Kept"), 2);
  EXPECT_EQ(get(u"Missing"), 3);
  EXPECT_EQ(comment(), u"third floor");
  EXPECT_TRUE(keyThere());
  ClosePrinter(h);
}

// One handle read again and again inside loads: each load reads a key as
// it found it, until it takes a shared mutex, which starts its view anew;
// the load of another thread, begun after another process changed the
// key, reads the change.
TEST(Load, AHandleReadAgainGivesEachLoadItsOwnVersion) {
  AddTestPrinter();
  HANDLE h = Open(kPrinter, PRINTER_ALL_ACCESS);
  auto get = [&](const WCHAR* key) { return KeyValue(h, key); };
  auto set = SetKeyValue;
  auto setElsewhere = [](DWORD driver, DWORD other) {
    return InAnotherProcess([&] {
      HANDLE p = nullptr;
      PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
      return OpenPrinterW(const_cast<LPWSTR>(kPrinter), &p, &all) && SetKeyValue(p, u"PrinterDriverData", driver) &&
             SetKeyValue(p, u"Other", other);
    });
  };
  ASSERT_TRUE(set(h, u"PrinterDriverData", 1));
  ASSERT_TRUE(set(h, u"Other", 10));
  HANDLE shared = CreateMutexW(nullptr, FALSE, u"PrinterDataLoadMutex");
  ASSERT_NE(shared, nullptr);
  PlatLoadBegin();
  EXPECT_EQ(get(u"PrinterDriverData"), 1);
  EXPECT_EQ(get(u"Other"), 10);
  EXPECT_EQ(get(u"Other"), 10);
  ASSERT_TRUE(setElsewhere(2, 20));
  EXPECT_EQ(get(u"Other"), 10);
  ASSERT_EQ(WaitForSingleObject(shared, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(get(u"Other"), 20);
  EXPECT_EQ(get(u"PrinterDriverData"), 2);
  ASSERT_TRUE(setElsewhere(3, 30));
  EXPECT_EQ(get(u"PrinterDriverData"), 2);
  long seen = 0;
  std::thread t([&] {
    const PlatLoadScope load;
    seen = get(u"PrinterDriverData");
  });
  t.join();
  EXPECT_EQ(seen, 3);
  PlatLoadEnd();
  ReleaseMutex(shared);
  CloseHandle(shared);
  ClosePrinter(h);
}

// Keys this process makes or deletes inside a load are seen at once.
TEST(Load, RegistryKeysMadeOrDeletedByThisProcessAreSeen) {
  auto keyThere = [] {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\LoadOwn\\Sub", 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
  };
  PlatLoadBegin();
  EXPECT_FALSE(keyThere());
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\LoadOwn\\Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_TRUE(keyThere());
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\LoadOwn\\Sub"), ERROR_SUCCESS);
  EXPECT_FALSE(keyThere());
  PlatLoadEnd();
}
