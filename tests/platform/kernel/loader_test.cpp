// Loader of the stand-in OS: a library found by its Windows name (any case)
// beside the mapped path or in the search path, exports and their absence,
// DllMain on first load and last free, built-in and registered doubles, and
// resource strings.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plat/identity.h"
#include "plat/loader.h"
#include "plat/plat.h"
#include "support/test_root.h"
#include "win/kernel.h"
#include "win/loader.h"
#include "win/security.h"
#include "win/shell.h"

namespace {
const WCHAR kDriverDir[] = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3";
const WCHAR kTsePath[] = u"C:\\Windows\\System32\\SPOOL\\drivers\\W32X86\\3\\NorvaTSE.DLL";

std::string HostDriverDir() {
  char out[4096];
  EXPECT_TRUE(PlatMapPath(kDriverDir, out, sizeof out));
  return out;
}

// Puts the test double into the driver folder as "libnorvatse.so".
void InstallTseDouble() {
  std::error_code ec;
  std::filesystem::copy_file(zematest::LibDir() + "/libnorvatse.so", HostDriverDir() + "/libnorvatse.so",
                             std::filesystem::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << ec.message();
}

using TseCheck = int (*)();
}  // namespace

TEST(Loader, LoadsByWindowsPathAndFindsExports) {
  InstallTseDouble();
  std::string log = zematest::Root() + "/dllmain.log";
  setenv("ZEMA_TSE_DOUBLE_LOG", log.c_str(), 1);
  HMODULE m = LoadLibraryW(kTsePath);
  ASSERT_NE(m, nullptr) << GetLastError();
  auto check = reinterpret_cast<TseCheck>(GetProcAddress(m, "_IsTSE_WMICOM_ZEMA_Printer_Driver"));
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check(), 1);
  EXPECT_EQ(GetProcAddress(m, "_IsTSE_Missing"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  WCHAR name[MAX_PATH];
  ASSERT_EQ(GetModuleFileNameW(m, name, MAX_PATH), std::u16string(kTsePath).size());
  EXPECT_EQ(std::u16string(name), kTsePath);
  // A second load is a second reference: DllMain runs once each way.
  HMODULE again = LoadLibraryW(u"norvatse");
  EXPECT_EQ(again, m);
  EXPECT_TRUE(FreeLibrary(again));
  EXPECT_EQ(GetModuleHandleW(u"NORVATSE.DLL"), m);
  EXPECT_EQ(zematest::ReadText(log), "attach\n");
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_EQ(zematest::ReadText(log), "attach\ndetach\n");
  EXPECT_EQ(GetModuleHandleW(u"norvatse.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  unsetenv("ZEMA_TSE_DOUBLE_LOG");
}

// One file is one module whatever name loads it: the names a program may
// use for one library (its Windows name, its base name, its shared object's
// file name) give one handle, attach it once and detach it at the last
// free, never under another name's reference.
TEST(Loader, OneFileIsOneModuleUnderEveryName) {
  const std::string log = zematest::Root() + "/names.log";
  setenv("ZEMA_TSE_DOUBLE_LOG", log.c_str(), 1);
  PlatSetLibraryPath(zematest::LibDir().c_str());
  const char* const names[] = {"norvatse", "libnorvatse.so", "NorvaTSE.dll", "LIBNORVATSE"};
  std::vector<HMODULE> handles;
  for (const char* name : names) {
    HMODULE m = LoadLibraryA(name);
    ASSERT_NE(m, nullptr) << name;
    handles.push_back(m);
    EXPECT_EQ(m, handles[0]) << name;
  }
  EXPECT_EQ(zematest::ReadText(log), "attach\n");
  for (size_t i = 0; i + 1 < handles.size(); ++i) {
    ASSERT_TRUE(FreeLibrary(handles[i]));
    EXPECT_NE(GetProcAddress(handles.back(), "_IsTSE_WMICOM_ZEMA_Printer_Driver"), nullptr)
        << "still loaded after " << i + 1 << " free(s)";
  }
  EXPECT_EQ(zematest::ReadText(log), "attach\n");
  ASSERT_TRUE(FreeLibrary(handles.back()));
  EXPECT_EQ(zematest::ReadText(log), "attach\ndetach\n");
  PlatSetLibraryPath(nullptr);
  unsetenv("ZEMA_TSE_DOUBLE_LOG");
}

// A library that declares its image reusable is detached by its last free
// and its handle dies, but its image stays mapped: the next load of the
// same file attaches that image again (its statics go on). A new file put
// under the name is mapped afresh.
TEST(Loader, AReusableLibrarysImageIsKeptUntilItsFileChanges) {
  const std::string host = HostDriverDir() + "/libzemareuse.so";
  // A new file under the name, never new bytes in a file that may be mapped.
  const auto install = [&host] {
    std::error_code ec;
    std::filesystem::copy_file(zematest::LibDir() + "/libzemareuse.so", host + ".part",
                               std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
    std::filesystem::rename(host + ".part", host, ec);
    ASSERT_FALSE(ec) << ec.message();
  };
  install();
  const std::string log = zematest::Root() + "/reuse.log";
  setenv("ZEMA_REUSE_DOUBLE_LOG", log.c_str(), 1);
  const std::u16string path = std::u16string(kDriverDir) + u"\\ZemaReuse.dll";
  using CallFn = int (*)();
  // Loads the library, calls its counter once and frees it: the count.
  const auto loadCallFree = [&path](HMODULE* handle) {
    HMODULE m = LoadLibraryW(path.c_str());
    EXPECT_NE(m, nullptr) << GetLastError();
    if (!m) return -1;
    auto call = reinterpret_cast<CallFn>(GetProcAddress(m, "ReuseDoubleCall"));
    const int count = call ? call() : -1;
    EXPECT_TRUE(FreeLibrary(m));
    *handle = m;
    return count;
  };
  HMODULE first = nullptr;
  HMODULE second = nullptr;
  HMODULE third = nullptr;
  EXPECT_EQ(loadCallFree(&first), 1);
  EXPECT_EQ(GetModuleHandleW(u"zemareuse"), nullptr) << "freed, whatever stays mapped";
  EXPECT_EQ(loadCallFree(&second), 2) << "the kept image was attached again";
  EXPECT_NE(second, first);
  EXPECT_FALSE(FreeLibrary(first)) << "a freed module's handle stays dead";
  EXPECT_EQ(zematest::ReadText(log), "attach\ndetach\nattach\ndetach\n");
  install();
  EXPECT_EQ(loadCallFree(&third), 1) << "a new file is a new image";
  EXPECT_EQ(zematest::ReadText(log), "attach\ndetach\nattach\ndetach\nattach\ndetach\n");
  unsetenv("ZEMA_REUSE_DOUBLE_LOG");
}

// A handle of a freed module stays dead: the libraries loaded after it,
// however many, never answer to it, and every call refuses it.
TEST(Loader, AFreedModulesHandleNeverComesBack) {
  PlatSetLibraryPath(zematest::LibDir().c_str());
  HMODULE first = LoadLibraryW(u"norvatse");
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(FreeLibrary(first));
  for (int round = 0; round < 8; ++round) {
    HMODULE next = LoadLibraryW(u"norvatse");
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, first) << round;
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(first, "_IsTSE_WMICOM_ZEMA_Printer_Driver"), nullptr) << round;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    WCHAR buf[8];
    EXPECT_EQ(GetModuleFileNameW(first, buf, 8), 0u);
    EXPECT_EQ(LoadStringW(reinterpret_cast<HINSTANCE>(first), 1, buf, 8), 0);
    EXPECT_FALSE(FreeLibrary(first)) << "a stale handle must not free the live library";
    EXPECT_NE(GetProcAddress(next, "_IsTSE_WMICOM_ZEMA_Printer_Driver"), nullptr);
    ASSERT_TRUE(FreeLibrary(next));
  }
  PlatSetLibraryPath(nullptr);
}

TEST(Loader, MissingLibrariesAndBadHandles) {
  EXPECT_EQ(LoadLibraryW(kTsePath), nullptr);  // not installed in this root
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(LoadLibraryW(u"nosuch.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(LoadLibraryW(u""), nullptr);
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  int junk = 0;
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&junk), "x"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(&junk)));
}

TEST(Loader, SearchPathFindsBareNames) {
  PlatSetLibraryPath((zematest::Root() + "/none:" + zematest::LibDir()).c_str());
  HMODULE m = LoadLibraryA("NorvaTse.dll");
  ASSERT_NE(m, nullptr);
  EXPECT_NE(GetProcAddress(m, "_IsTSE_WMICOM_ZEMA_Printer_Driver"), nullptr);
  WCHAR name[MAX_PATH];
  GetModuleFileNameW(m, name, MAX_PATH);
  EXPECT_EQ(std::u16string(name), u"C:\\WINDOWS\\system32\\NorvaTse.dll");
  // A short buffer gets a cut, terminated name.
  WCHAR small[5];
  EXPECT_EQ(GetModuleFileNameW(m, small, 5), 5u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::u16string(small), u"C:\\W");
  FreeLibrary(m);
  PlatSetLibraryPath(nullptr);
}

// A library's Windows name is looked for in its folder as "<base>.so",
// then "lib<base>.so", then the Windows name itself, each in any case: the
// first of them there is the one loaded, whatever else the folder holds.
TEST(Loader, AFolderHoldingSeveralNamesOfALibraryLoadsTheFirst) {
  const std::string reuse = zematest::LibDir() + "/libzemareuse.so";
  const std::string tse = zematest::LibDir() + "/libnorvatse.so";
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;  // name in the folder, library copied there
    bool tse_loaded;  // else the reusable double
  } cases[] = {
      {{{"libpick.so", tse}, {"Pick.so", reuse}}, false},
      {{{"pick.dll", reuse}, {"LIBPICK.SO", tse}}, true},
      {{{"Pick.DLL", reuse}}, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = "Order" + std::to_string(n++);
    SCOPED_TRACE(folder);
    const std::string host = zematest::Root() + "/drives/c/" + folder;
    ASSERT_TRUE(std::filesystem::create_directory(host));
    for (const auto& [name, from] : c.files) std::filesystem::copy_file(from, host + "/" + name);
    const std::u16string win = u"C:\\" + std::u16string(folder.begin(), folder.end()) + u"\\pick.dll";
    HMODULE m = LoadLibraryW(win.c_str());
    ASSERT_NE(m, nullptr) << GetLastError();
    EXPECT_EQ(GetProcAddress(m, "_IsTSE_WMICOM_ZEMA_Printer_Driver") != nullptr, c.tse_loaded);
    EXPECT_EQ(GetProcAddress(m, "ReuseDoubleCall") != nullptr, !c.tse_loaded);
    FreeLibrary(m);
  }
}

// The folder's listing is kept between loads; another process renaming,
// replacing or removing the library's file in the meantime is seen by the
// next load at once.
TEST(Loader, ALoadSeesTheFolderAsAnotherProcessLeftIt) {
  const std::string reuse = zematest::LibDir() + "/libzemareuse.so";
  const std::string tse = zematest::LibDir() + "/libnorvatse.so";
  const std::string host = zematest::Root() + "/drives/c/Changing";
  ASSERT_TRUE(std::filesystem::create_directory(host));
  enum Loaded { kNone, kReuse, kTse };
  struct Step {
    const char* what;
    void (*change)(const std::string& host, const std::string& reuse, const std::string& tse);
    Loaded loaded;
  } steps[] = {
      {"installed", [](const std::string& h, const std::string& r, const std::string&) {
         std::filesystem::copy_file(r, h + "/Pick.so");
       }, kReuse},
      {"renamed to another case", [](const std::string& h, const std::string&, const std::string&) {
         std::filesystem::rename(h + "/Pick.so", h + "/PICK.SO");
       }, kReuse},
      {"replaced by another library", [](const std::string& h, const std::string&, const std::string& t) {
         std::filesystem::copy_file(t, h + "/new.tmp");
         std::filesystem::rename(h + "/new.tmp", h + "/PICK.SO");
       }, kTse},
      {"removed, a later name left", [](const std::string& h, const std::string& r, const std::string&) {
         std::filesystem::copy_file(r, h + "/LibPick.so");
         std::filesystem::remove(h + "/PICK.SO");
       }, kReuse},
      {"all removed", [](const std::string& h, const std::string&, const std::string&) {
         std::filesystem::remove(h + "/LibPick.so");
       }, kNone},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(host, reuse, tse);
    SetLastError(0);
    HMODULE m = LoadLibraryW(u"C:\\Changing\\pick.dll");
    if (step.loaded == kNone) {
      EXPECT_EQ(m, nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
      continue;
    }
    ASSERT_NE(m, nullptr) << GetLastError();
    EXPECT_EQ(GetProcAddress(m, "_IsTSE_WMICOM_ZEMA_Printer_Driver") != nullptr, step.loaded == kTse);
    EXPECT_EQ(GetProcAddress(m, "ReuseDoubleCall") != nullptr, step.loaded == kReuse);
    FreeLibrary(m);
  }
}

TEST(Loader, AMissingFileAtAFullPathIsAMissingLibrary) {
  // The search path holds the double, the driver folder does not: a name
  // with a folder is looked for in that folder alone, so the double on the
  // search path never answers for it; its bare name still finds it there.
  std::filesystem::remove(HostDriverDir() + "/libnorvatse.so");
  PlatSetLibraryPath(zematest::LibDir().c_str());
  for (const WCHAR* path : {kTsePath, u"C:\\Nowhere\\norvatse.dll", u"sub\\norvatse.dll"}) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(path), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  }
  HMODULE bare = LoadLibraryW(u"norvatse.dll");
  EXPECT_NE(bare, nullptr);
  if (bare) FreeLibrary(bare);
  PlatSetLibraryPath(nullptr);
}

// A library looked for and not found, then installed at once, is found by
// the next load, however soon; one removed is no longer found.
TEST(Loader, ALibraryInstalledAfterAMissIsFound) {
  for (int round = 0; round < 3; ++round) {
    std::filesystem::remove(HostDriverDir() + "/libnorvatse.so");
    EXPECT_EQ(LoadLibraryW(kTsePath), nullptr) << round;
    InstallTseDouble();
    HMODULE m = LoadLibraryW(kTsePath);
    EXPECT_NE(m, nullptr) << round;
    if (m) FreeLibrary(m);
  }
  std::filesystem::remove(HostDriverDir() + "/libnorvatse.so");
  EXPECT_EQ(LoadLibraryW(kTsePath), nullptr);
}

TEST(Loader, BuiltInDoublesAnswerProfileAndKnownFolder) {
  HMODULE userenv = LoadLibraryW(u"UserEnv.dll");
  HMODULE shell32 = LoadLibraryW(u"shell32.dll");
  HMODULE ole32 = LoadLibraryW(u"OLE32.DLL");
  ASSERT_TRUE(userenv && shell32 && ole32);
  using GetProfileFn = BOOL (*)(HANDLE, LPWSTR, LPDWORD);
  using KnownFolderFn = HRESULT (*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
  using FreeFn = void (*)(LPVOID);
  auto get_profile = reinterpret_cast<GetProfileFn>(GetProcAddress(userenv, "GetUserProfileDirectoryW"));
  auto known = reinterpret_cast<KnownFolderFn>(GetProcAddress(shell32, "SHGetKnownFolderPath"));
  auto task_free = reinterpret_cast<FreeFn>(GetProcAddress(ole32, "CoTaskMemFree"));
  ASSERT_TRUE(get_profile && known && task_free);
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  WCHAR dir[MAX_PATH];
  DWORD size = 3;
  EXPECT_FALSE(get_profile(token, dir, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, 14u);  // "C:\Users\zema" and its terminator
  ASSERT_TRUE(get_profile(token, dir, &size));
  EXPECT_EQ(std::u16string(dir), u"C:\\Users\\zema");
  PWSTR path = nullptr;
  ASSERT_EQ(known(FOLDERID_LocalAppDataLow, 0, nullptr, &path), S_OK);
  EXPECT_EQ(std::u16string(path), u"C:\\Users\\zema\\AppData\\LocalLow");
  char host[4096];
  ASSERT_TRUE(PlatMapPath(path, host, sizeof host));
  EXPECT_TRUE(std::filesystem::is_directory(host));
  task_free(path);
  CloseHandle(token);
  // A user without a profile: the driver falls back to its machine folder.
  HANDLE nobody = PlatCreateUserToken(u"kiosk", FALSE, FALSE);
  size = MAX_PATH;
  EXPECT_FALSE(get_profile(nobody, dir, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  CloseHandle(nobody);
  for (HMODULE m : {userenv, shell32, ole32}) FreeLibrary(m);
}

namespace {
int FakeAnswer() { return 42; }
}  // namespace

TEST(Loader, RegisteredDoublesAnswerByName) {
  static const PlatExport kFake[] = {{"Answer", reinterpret_cast<FARPROC>(&FakeAnswer)}, {nullptr, nullptr}};
  ASSERT_TRUE(PlatRegisterModule(u"FakeNotify.dll", kFake));
  HMODULE m = LoadLibraryW(u"C:\\WINDOWS\\system32\\fakenotify.dll");
  ASSERT_NE(m, nullptr);
  auto answer = reinterpret_cast<int (*)()>(GetProcAddress(m, "Answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(GetProcAddress(m, "Other"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  FreeLibrary(m);
  PlatRegisterModule(u"FakeNotify.dll", nullptr);
  EXPECT_EQ(LoadLibraryW(u"fakenotify.dll"), nullptr);
}

TEST(Loader, LoadStringReadsTheStringsFileBesideTheLibrary) {
  InstallTseDouble();
  std::error_code ec;
  std::filesystem::copy_file(zematest::SourceDir() + "/tests/fixtures/platform/resource_strings.strings",
                             HostDriverDir() + "/libnorvatse.strings", ec);
  ASSERT_FALSE(ec) << ec.message();
  HMODULE m = LoadLibraryW(kTsePath);
  ASSERT_NE(m, nullptr);
  WCHAR buf[64];
  EXPECT_EQ(LoadStringW(m, 100, buf, 64), 10);
  EXPECT_EQ(std::u16string(buf), u"Paper Size");
  EXPECT_EQ(LoadStringW(m, 101, buf, 64), 9);
  EXPECT_EQ(std::u16string(buf), u"Two\nLines");
  EXPECT_EQ(LoadStringW(m, 102, buf, 64), 5);
  EXPECT_EQ(std::u16string(buf), u"Gr\u00f6\u00dfe");
  EXPECT_EQ(LoadStringW(m, 100, buf, 6), 5);  // cut to size - 1, terminated
  EXPECT_EQ(std::u16string(buf), u"Paper");
  const WCHAR* direct = nullptr;
  EXPECT_EQ(LoadStringW(m, 100, reinterpret_cast<LPWSTR>(&direct), 0), 10);
  EXPECT_EQ(std::u16string(direct, 10), u"Paper Size");
  buf[0] = u'x';
  EXPECT_EQ(LoadStringW(m, 999, buf, 64), 0);
  EXPECT_EQ(buf[0], 0);
  int junk = 0;
  buf[0] = u'x';
  EXPECT_EQ(LoadStringW(reinterpret_cast<HINSTANCE>(&junk), 100, buf, 64), 0);
  EXPECT_EQ(buf[0], 0);
  FreeLibrary(m);
}

TEST(Loader, DataOnlyLoadOfAStringsOnlyLibrary) {
  std::error_code ec;
  std::filesystem::copy_file(zematest::SourceDir() + "/tests/fixtures/platform/resource_strings.strings",
                             HostDriverDir() + "/ZEMARESJP.strings", ec);
  ASSERT_FALSE(ec) << ec.message();
  std::u16string name = std::u16string(kDriverDir) + u"\\zemaresjp.dll";
  EXPECT_EQ(LoadLibraryW(name.c_str()), nullptr);  // no code to run
  HMODULE m = LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(m, nullptr);
  WCHAR buf[32];
  EXPECT_EQ(LoadStringW(m, 100, buf, 32), 10);
  FreeLibrary(m);
}

// The strings file read line by line: an id is what strtoul reads up to the
// tab (a leading blank or plus sign kept, anything past 16 bits or a tab
// beyond five characters skipped), an id given twice keeps its later line,
// escapes are undone but a backslash that ends a line stays, CR LF lines and
// a last line without its break are read, and an empty string is no string.
TEST(Loader, StringsFileLinesAsTheyAreRead) {
  const std::string text =
      "# 9\tcomment\n"
      " 7\tblank first\n"
      "+8\tplus first\n"
      "-1\tminus\n"
      "0\tzero\n"
      "65535\tlargest\n"
      "65536\ttoo large\n"
      "123456\ttab too far\n"
      "\tno id\n"
      "10\tfirst\n"
      "11\tends\\\n"
      "12\ta\\tb\\\\c\\qd\n"
      "13\t\n"
      "14\tGr\xc3\xbc\xc3\x9f"
      "e\n"
      "16\tcrlf\r\n"
      "10\tsecond\n"
      "15\tlast";
  {
    std::ofstream out(HostDriverDir() + "/ZEMARESEDGE.strings", std::ios::binary);
    out << text;
  }
  std::u16string name = std::u16string(kDriverDir) + u"\\zemaresedge.dll";
  HMODULE m = LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(m, nullptr);
  struct Case {
    UINT id;
    const char16_t* want;  // null: no string
  };
  const Case cases[] = {
      {9, nullptr},        {7, u"blank first"}, {8, u"plus first"},  {0, u"zero"},
      {65535, u"largest"}, {65536, nullptr},    {123456, nullptr},   {10, u"second"},
      {11, u"ends\\"},     {12, u"a\tb\\cqd"},  {13, nullptr},       {14, u"Gr\u00fc\u00dfe"},
      {16, u"crlf"},       {15, u"last"},       {1, nullptr},
  };
  for (const Case& c : cases) {
    WCHAR buf[64];
    const int n = LoadStringW(m, c.id, buf, 64);
    if (c.want == nullptr) {
      EXPECT_EQ(n, 0) << "id " << c.id;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND)) << "id " << c.id;
    } else {
      EXPECT_EQ(std::u16string(buf, n > 0 ? n : 0), c.want) << "id " << c.id;
      const WCHAR* direct = nullptr;
      EXPECT_EQ(LoadStringW(m, c.id, reinterpret_cast<LPWSTR>(&direct), 0), n) << "id " << c.id;
      ASSERT_NE(direct, nullptr);
      EXPECT_EQ(std::u16string(direct), c.want) << "id " << c.id;  // terminated in the table
    }
  }
  FreeLibrary(m);
}

// A string handed out in place (a size of 0) stays where it is, whole and
// terminated, while the rest of the table is read after it, for every id a
// shipped language library holds; a freed library's file rewritten is read
// afresh by the next load.
TEST(Loader, StringsHandedOutStayPutAndARewrittenTableIsReadAfresh) {
  PlatSetLibraryPath(zematest::LibDir().c_str());
  for (const char16_t* lib : {u"ZEMAUIJP.DLL", u"ZEMAUIUS.DLL"}) {
    HMODULE m = LoadLibraryW(lib);
    ASSERT_NE(m, nullptr);
    struct Held {
      UINT id;
      const WCHAR* at;
      std::u16string text;
    };
    std::vector<Held> held;
    // From the top down, so that the table's first strings are read last.
    for (UINT id = 0x10000; id-- > 0;) {
      const WCHAR* direct = nullptr;
      const int n = LoadStringW(m, id, reinterpret_cast<LPWSTR>(&direct), 0);
      if (n > 0) held.push_back({id, direct, std::u16string(direct, static_cast<size_t>(n))});
    }
    EXPECT_GT(held.size(), 900u);
    for (const Held& h : held) {
      EXPECT_EQ(std::u16string(h.at), h.text) << "id " << h.id;
      WCHAR buf[512];
      const int n = LoadStringW(m, h.id, buf, 512);
      EXPECT_EQ(std::u16string(buf, static_cast<size_t>(n)), h.text.substr(0, 511)) << "id " << h.id;
    }
    FreeLibrary(m);
  }
  PlatSetLibraryPath(nullptr);

  const std::string file = HostDriverDir() + "/ZEMARESNEW.strings";
  const std::u16string name = std::u16string(kDriverDir) + u"\\zemaresnew.dll";
  struct Table {
    const char* text;
    const char16_t* five;
    int six, seven;  // lengths, 0 for no string
  };
  const Table tables[] = {{"5\tbefore\n6\tgone\n", u"before", 4, 0}, {"5\tafter\n7\tnew", u"after", 0, 3}};
  for (const Table& t : tables) {
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << t.text;
    }
    HMODULE m = LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(m, nullptr);
    WCHAR buf[32];
    EXPECT_EQ(std::u16string(buf, static_cast<size_t>(LoadStringW(m, 5, buf, 32))), t.five);
    EXPECT_EQ(LoadStringW(m, 6, buf, 32), t.six);
    EXPECT_EQ(LoadStringW(m, 7, buf, 32), t.seven);
    FreeLibrary(m);
  }
}
