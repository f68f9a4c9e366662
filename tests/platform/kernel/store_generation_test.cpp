// The store generation: one number that every change of stored state moves,
// made by this process or another one of the same root, and that stays
// while the state is only read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include <functional>
#include <string>

#include "plat/load.h"
#include "plat/plat.h"
#include "support/test_root.h"
#include "win/files.h"
#include "win/profile.h"
#include "win/registry.h"

namespace {

// Checks how two change counters, PlatStoreGeneration and PlatRegistryGeneration, react to Win32
// file, directory, profile and registry calls. The tests read a number, make a change or a read,
// and read the number again; what counts is whether the two readings differ, not by how much.
// Changes come from this process or through InAnotherProcess, and PlatInit sets or swaps the root.
// Put is the shared way to write a file: it replaces the content, closes the handle even after a
// failed write, and succeeds if the full length was written.
bool Put(const char16_t* path, const std::string& data) {
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  const bool ok = WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &done, nullptr);
  return CloseHandle(h) && ok && done == data.size();
}

using zematest::InAnotherProcess;

}  // namespace

TEST(StoreGeneration, ReadsLeaveItAndEveryKindOfChangeMovesIt) {
  ASSERT_TRUE(Put(u"C:\\gen.txt", "one"));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\gendir", nullptr));
  struct Case {
    const char* what;
    std::function<bool()> change;
  };
  // The rows run in order and later ones need what earlier ones leave: the copy makes gen2.txt,
  // the move puts it into gendir, and deleting it there empties the folder so that it can be
  // removed and then made again.
  const Case cases[] = {
      {"a file rewritten", [] { return Put(u"C:\\gen.txt", "two"); }},
      {"its write time set",
       [] {
         // FILE_WRITE_ATTRIBUTES only: the open itself may not write.
         HANDLE h = CreateFileW(u"C:\\gen.txt", 0x0100u, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         const FILETIME t{0x12345678u, 0x01D00000u};
         const bool ok = h != INVALID_HANDLE_VALUE && SetFileTime(h, nullptr, nullptr, &t);
         // CloseHandle stands first so that a failed SetFileTime cannot skip it through the short
         // circuit; the next row needs the file without this handle, opened with share mode 0.
         return CloseHandle(h) && ok;
       }},
      {"its attributes set", [] { return SetFileAttributesW(u"C:\\gen.txt", FILE_ATTRIBUTE_HIDDEN) != FALSE; }},
      {"copied", [] { return CopyFileW(u"C:\\gen.txt", u"C:\\gen2.txt", FALSE) != FALSE; }},
      {"moved", [] { return MoveFileW(u"C:\\gen2.txt", u"C:\\gendir\\gen2.txt") != FALSE; }},
      {"deleted", [] { return DeleteFileW(u"C:\\gendir\\gen2.txt") != FALSE; }},
      {"a folder removed", [] { return RemoveDirectoryW(u"C:\\gendir") != FALSE; }},
      {"a folder made", [] { return CreateDirectoryW(u"C:\\gendir", nullptr) != FALSE; }},
      {"a profile key written",
       [] { return WritePrivateProfileStringW(u"s", u"k", u"v", u"C:\\gen.ini") != FALSE; }},
      {"a registry value set",
       [] {
         HKEY key = nullptr;
         // Making the key and setting the value both fall between the two readings, so this row
         // shows that the pair moves the number, not which of the two did.
         if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Gen", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr) != ERROR_SUCCESS)
           return false;
         const DWORD v = 7;
         const LONG rc = RegSetValueExW(key, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
         RegCloseKey(key);
         return rc == ERROR_SUCCESS;
       }},
  };
  for (const Case& c : cases) {
    // Read afresh in each round, so a change has to move the number by itself and cannot pass on
    // the move of the row before.
    const ULONGLONG before = PlatStoreGeneration();
    ASSERT_NE(before, 0u) << "a root that may be written has a generation";
    // Reads, the file's state asked in every way, move nothing.
    WIN32_FILE_ATTRIBUTE_DATA info;
    EXPECT_TRUE(GetFileAttributesExW(u"C:\\gen.txt", GetFileExInfoStandard, &info));
    WCHAR value[8];
    // The result is not checked, since the lookup may fail: this test first writes gen.ini in the
    // profile row. A lookup that finds nothing must leave the number alone too.
    GetPrivateProfileStringW(u"s", u"k", u"", value, 8, u"C:\\gen.ini");
    EXPECT_EQ(PlatStoreGeneration(), before) << c.what << ": read only";
    ASSERT_TRUE(c.change()) << c.what;
    EXPECT_NE(PlatStoreGeneration(), before) << c.what;
  }
}

// What another process changes moves this process's number (the page is
// shared through the root, not inherited); what it only reads does not.
TEST(StoreGeneration, AnotherProcessOfTheRootMovesItByChangesOnly) {
  ASSERT_TRUE(Put(u"C:\\shared.txt", "one"));
  const ULONGLONG before = PlatStoreGeneration();
  ASSERT_NE(before, 0u);
  ASSERT_TRUE(InAnotherProcess([] {
    WIN32_FILE_ATTRIBUTE_DATA info;
    return GetFileAttributesExW(u"C:\\shared.txt", GetFileExInfoStandard, &info) != FALSE;
  }));
  EXPECT_EQ(PlatStoreGeneration(), before);
  ASSERT_TRUE(InAnotherProcess([] { return Put(u"C:\\shared.txt", "two"); }));
  // The new baseline: the delete below must move the number on from here, not merely away from the
  // first reading.
  const ULONGLONG after = PlatStoreGeneration();
  EXPECT_NE(after, before);
  ASSERT_TRUE(InAnotherProcess([] { return DeleteFileW(u"C:\\shared.txt") != FALSE; }));
  EXPECT_NE(PlatStoreGeneration(), after);
}

// The registry's number: this process's registry changes move it, its
// reads and its other changes leave it, and a change of anything by
// another process moves it, as does the root set again.
TEST(StoreGeneration, TheRegistryNumberMovesByRegistryChangesAndOtherProcesses) {
  // Opens the key or makes it if absent, then stores 7. As the data is the same each time, the
  // later rows that call this also show that rewriting an equal value counts as a change.
  const auto setValue = [](const WCHAR* subkey) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, subkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      return false;
    const DWORD v = 7;
    const LONG rc = RegSetValueExW(key, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
  };
  ASSERT_TRUE(setValue(u"SOFTWARE\\RegGen"));
  ASSERT_TRUE(Put(u"C:\\reggen.txt", "one"));
  struct Case {
    const char* what;
    bool moves;
    std::function<bool()> change;
  };
  // Order matters here: the first row reads the 7 stored above, Sub is made before it is deleted,
  // and V is deleted before another process sets it again.
  const Case cases[] = {
      {"a value read", false,
       [] {
         HKEY key = nullptr;
         DWORD v = 0, size = sizeof v;
         const bool ok = RegOpenKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\RegGen", &key) == ERROR_SUCCESS &&
                         RegQueryValueExW(key, u"V", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size) ==
                             ERROR_SUCCESS;
         RegCloseKey(key);
         return ok && v == 7;
       }},
      {"a file rewritten here", false, [] { return Put(u"C:\\reggen.txt", "two"); }},
      {"a profile key written here", false,
       [] { return WritePrivateProfileStringW(u"s", u"k", u"v", u"C:\\reggen.ini") != FALSE; }},
      {"a value set here", true, [&] { return setValue(u"SOFTWARE\\RegGen"); }},
      {"a key made here", true,
       [] {
         HKEY key = nullptr;
         const bool ok = RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\RegGen\\Sub", &key) == ERROR_SUCCESS;
         RegCloseKey(key);
         return ok;
       }},
      {"a key deleted here", true,
       [] { return RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\RegGen\\Sub") == ERROR_SUCCESS; }},
      {"a value deleted here", true,
       [] {
         HKEY key = nullptr;
         const bool ok = RegOpenKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\RegGen", &key) == ERROR_SUCCESS &&
                         RegDeleteValueW(key, u"V") == ERROR_SUCCESS;
         RegCloseKey(key);
         return ok;
       }},
      {"a file rewritten by another process", true,
       [] { return InAnotherProcess([] { return Put(u"C:\\reggen.txt", "three"); }); }},
      {"a value set by another process", true,
       [&] { return InAnotherProcess([&] { return setValue(u"SOFTWARE\\RegGen"); }); }},
      {"the root set again", true, [] { return PlatInit(zematest::Root().c_str()) != FALSE; }},
  };
  for (const Case& c : cases) {
    const ULONGLONG before = PlatRegistryGeneration();
    ASSERT_NE(before, 0u) << "a root that may be written has a number";
    ASSERT_TRUE(c.change()) << c.what;
    // One comparison serves both kinds of row: with moves false the numbers must be equal, with
    // moves true they must differ.
    EXPECT_EQ(PlatRegistryGeneration() != before, c.moves) << c.what;
  }
}

// Another root is another machine: its numbers never equal the old root's,
// even where both counters stand at the same count.
TEST(StoreGeneration, AnotherRootHasOtherNumbers) {
  const std::string first = zematest::Root();
  const ULONGLONG before = PlatStoreGeneration();
  // mkdtemp replaces the six X in place, so the string must be writable and afterwards holds the
  // real name of the new directory.
  std::string second = first + "-other-XXXXXX";
  ASSERT_NE(mkdtemp(second.data()), nullptr);
  ASSERT_TRUE(PlatInit(second.c_str()));
  const ULONGLONG other = PlatStoreGeneration();
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, before);
  // Going back comes before RemoveTree, so the directory removed is no longer the root in use.
  ASSERT_TRUE(PlatInit(first.c_str()));
  EXPECT_NE(PlatStoreGeneration(), before) << "a root set again is mapped again, under a new epoch";
  zematest::RemoveTree(second);
}
