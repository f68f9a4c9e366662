// Windows paths of the stand-in OS: drive and UNC mapping, case-insensitive
// lookup, case kept on creation, "..", forward slashes and bad names.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "plat_test_util.h"
#include "support/test_root.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/profile.h"

namespace {

using plattest::Host;
using plattest::U8;

TEST(Paths, MapDrivesUncAndRelativeNames) {
  const std::string r = zematest::Root();
  struct Case {
    const char16_t* win;
    std::string host;  // after the root
  } cases[] = {
      {u"C:\\WINDOWS", "/drives/c/WINDOWS"},
      {u"c:\\windows\\SYSTEM32", "/drives/c/WINDOWS/system32"},  // existing case wins
      {u"C:/Windows/System32/spool", "/drives/c/WINDOWS/system32/spool"},
      {u"D:\\Data\\New.ini", "/drives/d/Data/New.ini"},
      {u"\\\\Server\\Share\\x.txt", "/unc/Server/Share/x.txt"},
      {u"\\\\?\\C:\\windows", "/drives/c/WINDOWS"},
      {u"\\\\?\\UNC\\srv\\s", "/unc/srv/s"},
      {u"C:\\WINDOWS\\..\\..\\..\\Users", "/drives/c/Users"},  // ".." stops at the drive root
      {u"C:\\WINDOWS\\.\\temp\\", "/drives/c/WINDOWS/temp"},
      {u"C:\\WINDOWS\\temp. ", "/drives/c/WINDOWS/temp"},    // trailing dots and blanks dropped
      {u"\\WINDOWS", "/drives/c/WINDOWS"},
      {u"relative\\x", "/drives/c/relative/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(Host(c.win), r + c.host) << U8(c.win);
}

TEST(Paths, RefusesBadNames) {
  char out[4096];
  for (const char16_t* bad : {u"", u"C:\\a*b", u"C:\\a?b", u"C:\\a|b", u"C:\\a\"b", u"1:\\x", u"C:\\a\x01"}) {
    SetLastError(0);
    EXPECT_FALSE(PlatMapPath(bad, out, sizeof out)) << U8(bad);
    EXPECT_NE(GetLastError(), 0u);
  }
  EXPECT_FALSE(PlatMapPath(nullptr, out, sizeof out));
  EXPECT_FALSE(PlatMapPath(u"C:\\WINDOWS", out, 4));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(Paths, CreationKeepsCaseAndLookupIgnoresIt) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Data\\", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(CreateDirectoryW(u"c:\\DATA\\MixedCase", nullptr));
  struct stat st;
  EXPECT_EQ(stat((zematest::Root() + "/drives/c/Data/MixedCase").c_str(), &st), 0);
  // Any spelling finds it; a second create sees it exists.
  EXPECT_NE(GetFileAttributesW(u"C:\\data\\MIXEDCASE"), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(CreateDirectoryW(u"C:\\DATA\\mixedcase", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Non-ASCII letters fold too.
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Data\\\u00C9t\u00E9", nullptr));
  EXPECT_EQ(Host(u"C:\\DATA\\\u00E9T\u00C9"), zematest::Root() + "/drives/c/Data/\xC3\x89t\xC3\xA9");
}

// Names in a folder mapped before are looked up in that folder alone; what
// another program does to the folder behind the stand-in's back (a file
// made by a plain write, the folder renamed) is seen at the next lookup.
TEST(Paths, NamesBesideAMappedFolderSeeChangesMadeOutside) {
  const std::string host = zematest::Root() + "/drives/c/Beside";
  ASSERT_EQ(mkdir(host.c_str(), 0777), 0);
  std::ofstream(host + "/Old.txt") << "x";
  EXPECT_EQ(Host(u"C:\\beside\\OLD.TXT"), host + "/Old.txt");
  // Missing: the caller's spelling, in the folder as it is spelled.
  EXPECT_EQ(Host(u"C:\\BESIDE\\new.TXT"), host + "/new.TXT");
  std::ofstream(host + "/New.txt") << "x";
  EXPECT_EQ(Host(u"C:\\BESIDE\\new.TXT"), host + "/New.txt");
  // The name as spelled wins over another spelling of it.
  std::ofstream(host + "/new.TXT") << "x";
  EXPECT_EQ(Host(u"C:\\Beside\\new.TXT"), host + "/new.TXT");
  EXPECT_EQ(Host(u"C:\\Beside\\NEW.txt"), host + "/New.txt");
  // The folder goes and comes back spelled otherwise.
  const std::string moved = zematest::Root() + "/drives/c/BESIDE";
  ASSERT_EQ(std::rename(host.c_str(), moved.c_str()), 0);
  EXPECT_EQ(Host(u"C:\\Beside\\Old.txt"), moved + "/Old.txt");
  EXPECT_EQ(Host(u"C:\\Beside\\other.txt"), moved + "/other.txt");
}

// A disk that tells case apart may hold several spellings of one name, made
// behind the stand-in's back; a look-up spelled like none of them takes the
// first by bytes, whatever order the file system lists the folder in (hash
// order on one, order of making on another). Each folder gets its spellings
// in both orders of making, and is looked up while the listing is fresh and
// again once it is kept.
TEST(Paths, SeveralSpellingsOfANameGiveTheFirstByBytes) {
  struct Case {
    const char* folder;
    std::vector<std::string> made;  // in this order
    const char16_t* asked;
    const char* taken;
  } cases[] = {
      {"Dup1", {"new.TXT", "New.txt"}, u"C:\\Dup1\\NEW.txt", "New.txt"},
      {"Dup2", {"New.txt", "new.TXT"}, u"C:\\Dup2\\NEW.txt", "New.txt"},
      {"Dup3", {"report.ini", "Report.INI", "REPORT.ini"}, u"C:\\Dup3\\rEpOrT.iNi", "REPORT.ini"},
      {"Dup4", {"REPORT.ini", "Report.INI", "report.ini"}, u"C:\\Dup4\\rEpOrT.iNi", "REPORT.ini"},
      // A name with a trailing dot is looked up component by component.
      {"Dup5", {"ab", "Ab", "AB"}, u"C:\\dup5\\aB.", "AB"},
      {"Dup6", {"AB", "Ab", "ab"}, u"C:\\dup6\\aB.", "AB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string host = zematest::Root() + "/drives/c/" + c.folder;
    ASSERT_EQ(mkdir(host.c_str(), 0777), 0);
    for (const std::string& name : c.made) std::ofstream(host + "/" + name) << "x";
    EXPECT_EQ(Host(c.asked), host + "/" + c.taken) << "read for this look-up";
    usleep(20000);  // the folder's times settle: the listing is kept
    EXPECT_EQ(Host(c.asked), host + "/" + c.taken) << "from the kept listing";
  }
}

// A folder's listing is kept while its times are unchanged, and those
// times move in ticks of the system's clock: an entry another process makes
// in the tick the listing was read in leaves the times as they were. Each
// round misses a name, makes it at once in another spelling behind the
// stand-in's back, and looks it up again, a few hundred times over, so
// that many rounds fall within one tick and some straddle a tick's end.
TEST(Paths, AnEntryMadeRightAfterAMissIsFoundInTheSameClockTick) {
  const std::string host = zematest::Root() + "/drives/c/Ticks";
  ASSERT_EQ(mkdir(host.c_str(), 0777), 0);
  for (int i = 0; i < 200; ++i) {
    const std::string n = std::to_string(i);
    const std::u16string asked = u"C:\\TICKS\\file" + std::u16string(n.begin(), n.end()) + u".INI";
    ASSERT_EQ(Host(asked.c_str()), host + "/file" + n + ".INI") << "missing, spelled as asked";
    std::ofstream(host + "/File" + n + ".ini") << "x";
    ASSERT_EQ(Host(asked.c_str()), host + "/File" + n + ".ini") << "round " << i;
  }
}

// A listing read after the folder's last change has settled answers later
// look-ups by a stat of the folder alone; what another process then makes
// there, in the spelling asked or another, is found by the next look-up,
// and a profile read of the file sees what that process wrote.
TEST(Paths, AKeptListingSeesWhatAnotherProcessMakes) {
  const std::string host = zematest::Root() + "/drives/c/Kept";
  ASSERT_EQ(mkdir(host.c_str(), 0777), 0);
  std::ofstream(host + "/Old.txt") << "x";
  // The folder's times settle once the system clock has moved on.
  usleep(20000);
  struct Case {
    const char16_t* asked;
    std::string made;  // the name the other process gives it
  } cases[] = {{u"C:\\KEPT\\missing.ini", "MISSING.INI"}, {u"C:\\Kept\\new.ini", "new.ini"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.made);
    const std::u16string ini(c.asked);
    for (int look = 0; look < 2; ++look) {
      EXPECT_EQ(Host(c.asked), host + "/" + U8(ini.substr(ini.rfind(u'\\') + 1).c_str()));
      EXPECT_EQ(GetPrivateProfileIntW(u"S", u"k", 7, c.asked), 7u);
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::ofstream(host + "/" + c.made) << "[S]\nk=1\n";
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(Host(c.asked), host + "/" + c.made);
    EXPECT_EQ(GetPrivateProfileIntW(u"S", u"k", 7, c.asked), 1u);
    usleep(20000);
  }
}

// The file calls take a name's absence, or its state, from the look-up of
// the name when it answered from a kept listing or looked at the entry:
// what another process then makes or rewrites there is what each call
// meets, in the spelling asked or another.
TEST(Paths, FileCallsSeeWhatAnotherProcessMadeAfterTheyMissedIt) {
  const std::string host = zematest::Root() + "/drives/c/Seen";
  ASSERT_EQ(mkdir(host.c_str(), 0777), 0);
  std::ofstream(host + "/Old.txt") << "x";
  usleep(20000);  // the folder's times settle once the system clock has moved on
  auto make_elsewhere = [](const std::string& path, const std::string& data) {
    const pid_t child = fork();
    if (child == 0) {
      std::ofstream(path) << data;
      _exit(0);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status);
  };
  struct Case {
    const char* what;
    std::string made;  // the name the other process gives it
    bool (*call)(const char16_t* name);  // true when the call found the file
  } cases[] = {
      {"attributes", "attr.txt", [](const char16_t* n) { return GetFileAttributesW(n) != INVALID_FILE_ATTRIBUTES; }},
      {"open to read", "OPEN.TXT",
       [](const char16_t* n) {
         HANDLE h = CreateFileW(n, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         char buf[16] = {};
         DWORD got = 0;
         const bool read = h != INVALID_HANDLE_VALUE && ReadFile(h, buf, sizeof buf, &got, nullptr);
         if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
         return read && std::string(buf, got) == "made";
       }},
      {"open to empty", "empty.txt",
       [](const char16_t* n) {
         HANDLE h = CreateFileW(n, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
         return h != INVALID_HANDLE_VALUE && CloseHandle(h);
       }},
      {"copy", "Copy.txt",
       [](const char16_t* n) {
         if (!CopyFileW(n, u"C:\\Seen\\copied.bin", FALSE)) return false;
         char buf[16] = {};
         std::ifstream(zematest::Root() + "/drives/c/Seen/copied.bin").read(buf, sizeof buf);
         return std::string(buf) == "made";
       }},
      {"delete", "delete.txt", [](const char16_t* n) { return DeleteFileW(n) != FALSE; }},
      {"search", "Found.txt",
       [](const char16_t* n) {
         WIN32_FIND_DATAW fd;
         HANDLE h = FindFirstFileW(n, &fd);
         return h != INVALID_HANDLE_VALUE && FindClose(h);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string asked = u"C:\\Seen\\";
    for (char ch : c.made) asked += static_cast<char16_t>(ch == '.' ? ch : (ch ^ 0x20));  // another spelling
    for (int look = 0; look < 2; ++look) {
      EXPECT_FALSE(c.call(asked.c_str()));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    }
    ASSERT_TRUE(make_elsewhere(host + "/" + c.made, "made"));
    EXPECT_TRUE(c.call(asked.c_str()));
    usleep(20000);
  }
  // A file rewritten by another process is copied as it is now.
  ASSERT_TRUE(make_elsewhere(host + "/grown.txt", "made"));
  ASSERT_TRUE(CopyFileW(u"C:\\Seen\\grown.txt", u"C:\\Seen\\grown.bin", FALSE));
  ASSERT_TRUE(make_elsewhere(host + "/grown.txt", std::string(100000, 'g')));
  ASSERT_TRUE(CopyFileW(u"C:\\Seen\\grown.txt", u"C:\\Seen\\grown.bin", FALSE));
  struct stat st;
  ASSERT_EQ(stat((host + "/grown.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 100000);
}

TEST(Paths, PresetFoldersExist) {
  for (const char16_t* dir : {u"C:\\WINDOWS", u"C:\\WINDOWS\\system32",
                              u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3"}) {
    DWORD a = GetFileAttributesW(dir);
    ASSERT_NE(a, INVALID_FILE_ATTRIBUTES) << U8(dir);
    EXPECT_TRUE(a & FILE_ATTRIBUTE_DIRECTORY);
  }
}

}  // namespace

namespace {

TEST(Paths, FullPathNames) {
  struct Case {
    const char16_t* in;
    std::u16string full;
    const char16_t* file;  // the part filePart points at, or null
  } cases[] = {
      {u"C:\\a\\.\\b\\..\\c.txt", u"C:\\a\\c.txt", u"c.txt"},
      {u"c:/x//y/", u"c:\\x\\y\\", nullptr},
      {u"name.ini", u"C:\\name.ini", u"name.ini"},
      {u"\\WINDOWS\\win.ini", u"C:\\WINDOWS\\win.ini", u"win.ini"},
      {u"C:\\..\\..\\x", u"C:\\x", u"x"},
      {u"\\\\srv\\share\\..\\..\\f", u"\\\\srv\\share\\f", u"f"},
      {u"C:", u"C:\\", nullptr},
  };
  for (const Case& c : cases) {
    WCHAR buf[64];
    LPWSTR part = nullptr;
    DWORD n = GetFullPathNameW(c.in, 64, buf, &part);
    EXPECT_EQ(std::u16string(buf, n), c.full) << U8(c.in);
    if (c.file) {
      ASSERT_NE(part, nullptr) << U8(c.in);
      EXPECT_EQ(std::u16string(part), c.file);
    } else {
      EXPECT_EQ(part, nullptr) << U8(c.in);
    }
  }
  WCHAR small[4];
  EXPECT_EQ(GetFullPathNameW(u"C:\\abc\\def", 4, small, nullptr), 11u);  // size needed with the NUL
  EXPECT_EQ(GetFullPathNameW(u"", 4, small, nullptr), 0u);
}

TEST(Paths, ShortPathNamesAreTheLongOnes) {
  WCHAR buf[64];
  EXPECT_EQ(GetShortPathNameW(u"C:\\Windows\\System32", buf, 64), 19u);
  EXPECT_EQ(std::u16string(buf), u"C:\\Windows\\System32");
  EXPECT_EQ(GetShortPathNameW(u"C:\\Windows\\System32", buf, 5), 20u);
  EXPECT_EQ(GetShortPathNameW(u"C:\\Windows\\none.txt", buf, 64), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
