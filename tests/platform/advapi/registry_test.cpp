// Registry of the stand-in OS: values of every type with exact sizes and the
// two-call protocol, names that ignore case but keep it, creation-order
// enumeration, HKEY_CURRENT_USER per identity and the machine keys' rights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "plat/identity.h"
#include "support/test_root.h"
#include "win/kernel.h"
#include "win/registry.h"

namespace {
// The length is explicit, so embedded and trailing NUL bytes stay in the string and take part in
// every comparison made with it.
std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

// Opens the key if it already exists. The caller owns the returned handle and must close it. A
// failure is recorded without ending the test, since a fatal assertion cannot be used in a
// function that returns a value.
HKEY Create(HKEY root, const WCHAR* path) {
  HKEY k = nullptr;
  EXPECT_EQ(RegCreateKeyW(root, path, &k), ERROR_SUCCESS);
  return k;
}
}  // namespace

TEST(Registry, ValuesRoundTripWithExactSizes) {
  HKEY k = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\NORVA\\ZemaDrv", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &k, &disposition),
            ERROR_SUCCESS);
  // Holds only while nothing has created this key earlier in the same store; an existing key would
  // be reported as opened instead.
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  const DWORD dword = 64;
  const WCHAR dir[] = u"C:\\WINDOWS\\temp\\PrintLog";
  // The literal adds its own terminator after the written one, so the list ends in two NULs: 9
  // characters, 18 bytes.
  const WCHAR multi[] = u"one\0two\0";
  struct Case {
    const WCHAR* name;
    DWORD type;
    // Written as is and expected back as is. Sizes are in bytes: the 14 characters of the
    // REG_EXPAND_SZ text plus a terminator make 30, while NoTerminator stores just the first 3
    // characters (6 bytes) and must not gain a NUL.
    std::string bytes;
  } cases[] = {
      {u"MaxLogFileSize", REG_DWORD, Bytes(&dword, 4)},
      {u"LogFileDirectory", REG_SZ, Bytes(dir, sizeof dir)},
      {u"NoTerminator", REG_SZ, Bytes(dir, 6)},
      {u"Path", REG_EXPAND_SZ, Bytes(u"%SYSTEMROOT%\\x", 30)},
      {u"Blob", REG_BINARY, std::string("\0\1\2\3\0", 5)},
      {u"List", REG_MULTI_SZ, Bytes(multi, sizeof multi)},
      {u"", REG_SZ, Bytes(u"default", 16)},
      {u"Nothing", REG_BINARY, std::string()},
  };
  for (const auto& c : cases)
    ASSERT_EQ(RegSetValueExW(k, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.bytes.data()),
                             static_cast<DWORD>(c.bytes.size())),
              ERROR_SUCCESS);
  RegCloseKey(k);
  // Reading goes through a fresh handle opened with other letter case, so the values must come
  // from the store and key names must match regardless of case.
  ASSERT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, u"software\\norva\\ZEMADRV", &k), ERROR_SUCCESS);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    DWORD type = 0, size = 0;
    // With no data buffer the call succeeds and reports just the type and the size needed.
    ASSERT_EQ(RegQueryValueExW(k, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, c.bytes.size());
    EXPECT_EQ(type, c.type);
    // The four extra 0xEE bytes are a guard: after a full read the byte behind the data must be
    // unchanged, even for the empty value, where that is the first byte.
    std::vector<BYTE> buf(c.bytes.size() + 4, 0xEE);
    if (!c.bytes.empty()) {
      // One byte too few must fail and still report the full size. The empty value is skipped
      // because 0 - 1 would wrap to a huge DWORD.
      size = static_cast<DWORD>(c.bytes.size() - 1);
      EXPECT_EQ(RegQueryValueExW(k, c.name, nullptr, &type, buf.data(), &size), ERROR_MORE_DATA);
      EXPECT_EQ(size, c.bytes.size());
    }
    // The size is both input and output, so it must be set to the buffer's capacity again before
    // the next call.
    size = static_cast<DWORD>(buf.size());
    ASSERT_EQ(RegQueryValueExW(k, c.name, nullptr, &type, buf.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(Bytes(buf.data(), size), c.bytes);
    EXPECT_EQ(buf[size], 0xEE);
  }
  DWORD size = 4;
  BYTE b[4];
  EXPECT_EQ(RegQueryValueExW(k, u"Missing", nullptr, nullptr, b, &size), ERROR_FILE_NOT_FOUND);
  // A data buffer without a size pointer is refused, since the call could not know the buffer's
  // capacity.
  EXPECT_EQ(RegQueryValueExW(k, u"Blob", nullptr, nullptr, b, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExW(reinterpret_cast<HKEY>(0x1234), u"Blob", nullptr, nullptr, b, &size),
            ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Nobody", &k), ERROR_FILE_NOT_FOUND);
  RegCloseKey(k);
}

// Value names of every kind are stored under names of their own: ASCII
// case does not count, other characters do, and the stored file names are
// the ones stores written before use (lower-case ASCII, %XX of the UTF-8 of
// everything else, "." and ".." and the empty name escaped).
TEST(Registry, ValueNamesKeepTheirStoredSpelling) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, u"Software\\NORVA\\Names");
  // Names of 64 and 65 characters, each with a character escaped.
  const std::u16string n64 = std::u16string(63, u'n') + u"/", s64 = std::u16string(63, u'N') + u"/";
  const std::u16string n65 = std::u16string(64, u'n') + u"/", s65 = std::u16string(64, u'N') + u"/";
  // The slash grows to three characters in the file name, so the 64-character name is stored in 2
  // + 63 + 3 = 68 characters and the 65-character one in 69.
  const std::string f64 = "v." + std::string(63, 'n') + "%2F", f65 = "v." + std::string(64, 'n') + "%2F";
  struct Case {
    const WCHAR* name;
    // Null where no second spelling is tried.
    const WCHAR* same;    // another spelling of the same value
    const char* stored;   // the value's file name, after the values' "v."
  } cases[] = {
      {u"Plain", u"PLAIN", "v.plain"},
      {u".", nullptr, "v.%."},
      {u"..", nullptr, "v.%.."},
      {u"", nullptr, "v.%"},
      {u"a.b-c_d", u"A.B-C_D", "v.a.b-c_d"},
      {u"with space/slash", u"WITH SPACE/SLASH", "v.with%20space%2Fslash"},
      {u"Gr\u00fc\u00dfe", u"GR\u00fc\u00dfE", "v.gr%C3%BC%C3%9Fe"},
      {u"Gr\u00dc\u00dfe", nullptr, "v.gr%C3%9C%C3%9Fe"},  // another letter outside ASCII
      {n64.c_str(), s64.c_str(), f64.c_str()},
      {n65.c_str(), s65.c_str(), f65.c_str()},
  };
  // Each value holds its 1-based position in the table, and the reading loop counts the same way.
  // If two names shared a value, the later write would show: folding the two umlaut names together
  // would make the seventh read 8.
  DWORD n = 0;
  for (const Case& c : cases) {
    ++n;
    ASSERT_EQ(RegSetValueExW(k, c.name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&n), 4), ERROR_SUCCESS);
  }
  n = 0;
  std::vector<std::string> files;
  // Collects the value files of the whole registry, other keys' included, so the check below
  // proves that a name is present, not that it is the only one.
  for (const auto& e : std::filesystem::recursive_directory_iterator(zematest::Root() + "/registry"))
    if (e.is_regular_file()) files.push_back(e.path().filename().string());
  for (const Case& c : cases) {
    ++n;
    for (const WCHAR* spelling : {c.name, c.same}) {
      if (!spelling) continue;
      DWORD got = 0, size = 4;
      ASSERT_EQ(RegQueryValueExW(k, spelling, nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS)
          << c.stored;
      EXPECT_EQ(got, n) << c.stored;
    }
    EXPECT_NE(std::find(files.begin(), files.end(), c.stored), files.end()) << c.stored;
  }
  RegCloseKey(k);
}

TEST(Registry, EnumerationKeepsCreationOrderAndCase) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, u"Software\\NORVA\\PrintLog");
  DWORD one = 1;
  for (const WCHAR* name : {u"Zeta", u"alpha", u"Mid"})
    ASSERT_EQ(RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
  // Rewriting a value keeps its place; a name differing in case is the same value.
  DWORD two = 2;
  ASSERT_EQ(RegSetValueExW(k, u"ZETA", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4), ERROR_SUCCESS);
  std::vector<std::u16string> names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[32];
    // Declared inside the loop because each call overwrites the sizes: the name size goes in as a
    // capacity with room for the terminator and comes out as the length without it.
    DWORD name_size = 32, type = 0, data = 0, data_size = 4;
    LONG rc = RegEnumValueW(k, i, name, &name_size, nullptr, &type, reinterpret_cast<BYTE*>(&data), &data_size);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    EXPECT_EQ(name_size, std::u16string(name).size());
    names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Zeta", u"alpha", u"Mid"}));
  WCHAR small[3];
  DWORD small_size = 3;
  // "Zeta" needs five characters with its terminator, and the buffer has three.
  EXPECT_EQ(RegEnumValueW(k, 0, small, &small_size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  // Creating a path also creates its missing parent. The second path spells the parent in lower
  // case and must land in the same key.
  for (const WCHAR* sub : {u"Jobs\\B", u"jobs\\a"}) RegCloseKey(Create(k, sub));
  HKEY jobs = nullptr;
  ASSERT_EQ(RegOpenKeyExW(k, u"JOBS", 0, KEY_READ, &jobs), ERROR_SUCCESS);
  WCHAR name[16];
  DWORD name_size = 16;
  ASSERT_EQ(RegEnumKeyExW(jobs, 0, name, &name_size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  // B was created first, so it comes first although "a" would sort before it.
  EXPECT_EQ(std::u16string(name), u"B");
  DWORD subkeys = 0, values = 0, max_name = 0, max_data = 0;
  ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, &max_name, &max_data,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // Only direct children count, so B and a are left out.
  EXPECT_EQ(subkeys, 1u);
  EXPECT_EQ(values, 3u);
  // The length of "alpha", without a terminator.
  EXPECT_EQ(max_name, 5u);
  EXPECT_EQ(max_data, 4u);
  // A key with subkeys cannot be deleted; values and empty keys can.
  EXPECT_EQ(RegDeleteKeyW(k, u"Jobs"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(k, u"Jobs\\a"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(k, u"Jobs\\B"), ERROR_SUCCESS);
  // The handle opened before the deletions sees the key's present state, not a copy from when it
  // was opened.
  EXPECT_EQ(RegEnumKeyExW(jobs, 0, name, &name_size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegDeleteKeyW(k, u"Jobs"), ERROR_SUCCESS);
  // An open handle outlives its key: it still counts as a handle, but its use reports the
  // deletion. It must still be closed below.
  EXPECT_EQ(RegQueryInfoKeyW(jobs, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteValueW(k, u"mid"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(k, u"Mid"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(jobs);
  RegCloseKey(k);
}

TEST(Registry, CurrentUserFollowsTheThreadIdentity) {
  DWORD mine = 1, theirs = 2, got = 0, size = 4;
  HKEY k = Create(HKEY_CURRENT_USER, u"Software\\NORVA");
  ASSERT_EQ(RegSetValueExW(k, u"Flag", 0, REG_DWORD, reinterpret_cast<BYTE*>(&mine), 4), ERROR_SUCCESS);
  RegCloseKey(k);
  HANDLE dave = PlatCreateUserToken(u"dave", FALSE, TRUE);
  // A null thread means the calling thread, which acts as dave from here until RevertToSelf.
  ASSERT_TRUE(SetThreadToken(nullptr, dave));
  // The key just created under the test's own identity must be invisible here, which shows that
  // the two users have separate trees.
  ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"Software\\NORVA", &k), ERROR_FILE_NOT_FOUND);
  k = Create(HKEY_CURRENT_USER, u"Software\\NORVA");
  ASSERT_EQ(RegSetValueExW(k, u"Flag", 0, REG_DWORD, reinterpret_cast<BYTE*>(&theirs), 4), ERROR_SUCCESS);
  RegCloseKey(k);
  // A non-administrator reads the machine keys but cannot write them.
  HKEY machine = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\NORVA", 0, nullptr, 0, KEY_WRITE, nullptr, &machine,
                            nullptr),
            ERROR_ACCESS_DENIED);
  ASSERT_TRUE(RevertToSelf());
  // Made under the test's own identity because dave may not create it; dave then needs it to exist
  // for the open below.
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\NORVA"));
  ASSERT_TRUE(SetThreadToken(nullptr, dave));
  // The open itself must succeed for dave; the refusal comes at the write.
  ASSERT_EQ(RegOpenKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\NORVA", &machine), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(machine, u"X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&mine), 4), ERROR_ACCESS_DENIED);
  RegCloseKey(machine);
  ASSERT_TRUE(RevertToSelf());
  ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"Software\\NORVA", &k), ERROR_SUCCESS);
  ASSERT_EQ(RegQueryValueExW(k, u"Flag", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
  // Dave's later write of 2 to the same path has not touched this user's value.
  EXPECT_EQ(got, 1u);
  RegCloseKey(k);
  // Dave's tree is also reachable by user name under HKEY_USERS, without taking on his identity,
  // and holds the 2 he wrote through HKEY_CURRENT_USER.
  ASSERT_EQ(RegOpenKeyW(HKEY_USERS, u"dave\\Software\\NORVA", &k), ERROR_SUCCESS);
  ASSERT_EQ(RegQueryValueExW(k, u"Flag", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
  EXPECT_EQ(got, 2u);
  RegCloseKey(k);
  CloseHandle(dave);
}
