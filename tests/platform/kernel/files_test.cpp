// Files of the stand-in OS: CreateFileW dispositions and errors, handle
// I/O, mappings, searches, copy/move/delete, folders, attributes, times and
// the recorded security.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <set>
#include <string>
#include <vector>

#include "plat_test_util.h"
#include "support/test_root.h"
#include "win/files.h"
#include "win/security.h"

namespace {

using plattest::Host;
using plattest::U8;

// Writes a file through the stand-in.
void Put(const char16_t* path, const std::string& data) {
  // CREATE_ALWAYS empties a file already there, so a second Put replaces the content instead of
  // adding to it. A failed ASSERT in here returns from Put alone and the calling test goes on. The
  // call is refused for a file with the read-only attribute.
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << U8(path) << " " << GetLastError();
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &done, nullptr));
  EXPECT_EQ(done, data.size());
  EXPECT_TRUE(CloseHandle(h));
}

std::string Get(const char16_t* path) { return zematest::ReadText(Host(path)); }

// CreateDirectoryW fails for a folder that exists, so the ASSERT also demands that each test
// starts on a root without C:\Work. The tests below build their files inside this folder and rely
// on it being empty at the start.
class Files : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateDirectoryW(u"C:\\Work", nullptr)); }
};

// Runs each disposition against a missing and an existing file and checks three results together:
// whether a handle came back, the last error, and the content left on disk. CREATE_ALWAYS and
// OPEN_ALWAYS succeed on an existing file and still report ERROR_ALREADY_EXISTS, so a non-zero
// last error does not by itself mean failure.
TEST_F(Files, CreateDispositionsFollowWindows) {
  struct Case {
    const char* what;
    bool exists_before;
    DWORD disposition;
    bool opens;
    DWORD error;          // last error after the call
    const char* content;  // afterwards ("-" = no file)
  } cases[] = {
      {"new on missing", false, CREATE_NEW, true, 0, ""},
      {"new on existing", true, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
      {"always on missing", false, CREATE_ALWAYS, true, 0, ""},
      {"always on existing", true, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
      {"existing on missing", false, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, "-"},
      {"existing on existing", true, OPEN_EXISTING, true, 0, "old"},
      {"open always on missing", false, OPEN_ALWAYS, true, 0, ""},
      {"open always on existing", true, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
      {"truncate on missing", false, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, "-"},
      {"truncate on existing", true, TRUNCATE_EXISTING, true, 0, ""},
  };
  for (const Case& c : cases) {
    // The result is not checked because the first row has no file to delete. From then on it
    // removes what the row before left, so exists_before alone decides the starting state.
    DeleteFileW(u"C:\\Work\\f.txt");
    if (c.exists_before) Put(u"C:\\Work\\f.txt", "old");
    // A marker that no row expects. Rows that want error 0 pass if the successful open itself
    // cleared the last error, not if it merely left it alone.
    SetLastError(12345);
    // The path differs in case from the one Put used. "existing on existing" can therefore open
    // f.txt only if the look-up ignores case, and a file newly made here as F.TXT must afterwards
    // be found by Host under the lower-case spelling.
    HANDLE h = CreateFileW(u"c:\\work\\F.TXT", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           c.disposition, 0, nullptr);
    // Taken at once, before the checks and CloseHandle below can run calls that set the last error
    // themselves.
    DWORD err = GetLastError();
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.what;
    EXPECT_EQ(err, c.error) << c.what;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    struct stat st;
    bool there = stat(Host(u"C:\\Work\\f.txt").c_str(), &st) == 0;
    // Get gives "" both for an empty file and for none, so "-" rows test the stat result instead.
    // "truncate on missing" must leave no file, while "truncate on existing" must leave an empty
    // one.
    if (std::string(c.content) == "-") EXPECT_FALSE(there) << c.what;
    else EXPECT_EQ(Get(u"C:\\Work\\f.txt"), c.content) << c.what;
  }
}

// Every row must be refused, and with its own error. A missing last part of the path gives
// ERROR_FILE_NOT_FOUND, a missing folder before it ERROR_PATH_NOT_FOUND. Disposition 9 is no known
// value, and TRUNCATE_EXISTING with GENERIC_READ alone is invalid because truncating needs write
// access.
TEST_F(Files, CreateErrors) {
  struct Case {
    const char16_t* path;
    DWORD access, disposition, flags;
    DWORD error;
  } cases[] = {
      {u"C:\\Work\\missing", GENERIC_READ, OPEN_EXISTING, 0, ERROR_FILE_NOT_FOUND},
      {u"C:\\NoDir\\x", GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
      {u"C:\\NoDir\\x", GENERIC_WRITE, CREATE_ALWAYS, 0, ERROR_PATH_NOT_FOUND},
      {u"C:\\Work", GENERIC_READ, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},  // a folder
      {u"C:\\Work\\x", GENERIC_READ, 9, 0, ERROR_INVALID_PARAMETER},
      {u"C:\\Work\\x", GENERIC_READ, TRUNCATE_EXISTING, 0, ERROR_INVALID_PARAMETER},
      {u"C:\\Work\\x", GENERIC_READ, CREATE_ALWAYS, FILE_FLAG_OVERLAPPED, ERROR_INVALID_PARAMETER},
      {u"C:\\Work\\a<b", GENERIC_READ, CREATE_ALWAYS, 0, ERROR_INVALID_NAME},
      {nullptr, GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    HANDLE h = CreateFileW(c.path, c.access, 0, nullptr, c.disposition, c.flags, nullptr);
    // The null row has no path to convert for the message, so it is named by hand.
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << (c.path ? U8(c.path) : "null");
    EXPECT_EQ(GetLastError(), c.error) << (c.path ? U8(c.path) : "null");
  }
}

// Something other than a file where a file is expected (a FIFO another
// program made) is refused at once by every kind of open: opened as a FIFO
// it would wait for a writer for ever, or read without end.
TEST_F(Files, OpenRefusesWhatIsNoFile) {
  ASSERT_EQ(mkfifo((Host(u"C:\\Work") + "/pipe").c_str(), 0666), 0);
  struct Case {
    DWORD access, disposition;
  } cases[] = {
      {GENERIC_READ, OPEN_EXISTING},
      {GENERIC_READ, OPEN_ALWAYS},
      {GENERIC_WRITE, OPEN_EXISTING},
      {GENERIC_READ | GENERIC_WRITE, TRUNCATE_EXISTING},
  };
  // OPEN_ALWAYS would create a missing file, but here it meets an existing entry and must be
  // refused like the others. A regression may show as a test that hangs in CreateFileW and not as
  // a failed check, because a blocking open of a FIFO waits for its other end.
  for (const Case& c : cases) {
    HANDLE h = CreateFileW(u"C:\\Work\\PIPE", c.access, 0, nullptr, c.disposition, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << c.access << " " << c.disposition;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.access << " " << c.disposition;
  }
}

// An open to read of a path not looked up before, each spelled as on disk
// so that its look-up is the open itself, answers as any open: what is no
// file is refused at once, a link gives its target, a broken one is not
// found.
TEST_F(Files, FirstOpenToReadOfAnEntry) {
  // All the entries are made by host calls, not by Put, so that none of their names has passed
  // through CreateFileW before the loop opens it. Both link targets are relative and so resolve
  // inside this same folder.
  const std::string dir = Host(u"C:\\Work");
  std::ofstream(dir + "/plain.txt") << "plain";
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0666), 0);
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0777), 0);
  ASSERT_EQ(symlink("plain.txt", (dir + "/link.txt").c_str()), 0);
  ASSERT_EQ(symlink("gone.txt", (dir + "/broken.txt").c_str()), 0);
  const struct Case {
    const char16_t* path;
    const char* content;  // nullptr: refused with error
    DWORD error;
  } cases[] = {
      {u"C:\\Work\\plain.txt", "plain", 0},
      {u"C:\\Work\\link.txt", "plain", 0},
      {u"C:\\Work\\fifo", nullptr, ERROR_ACCESS_DENIED},
      {u"C:\\Work\\sub", nullptr, ERROR_ACCESS_DENIED},
      {u"C:\\Work\\broken.txt", nullptr, ERROR_FILE_NOT_FOUND},
      {u"C:\\Work\\none.txt", nullptr, ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.path));
    HANDLE h = CreateFileW(c.path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A row without content expects a refusal. GetLastError is read while the failed open is still
    // the last call made, and there is no handle to close.
    if (!c.content) {
      EXPECT_EQ(h, INVALID_HANDLE_VALUE);
      EXPECT_EQ(GetLastError(), c.error);
      continue;
    }
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[16] = {};
    DWORD done = 0;
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &done, nullptr));
    // The string is built from the count that ReadFile returned, so a read that is too long or too
    // short fails the comparison.
    EXPECT_EQ(std::string(buf, done), c.content);
    EXPECT_TRUE(CloseHandle(h));
  }
}

TEST_F(Files, ReadWriteSeekAndSize) {
  HANDLE h = CreateFileW(u"C:\\Work\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &done, nullptr));
  EXPECT_EQ(GetFileSize(h, nullptr), 10u);
  // Reads and writes share one file pointer. Seeking to 4 and reading 3 bytes gives "456" and
  // leaves it at 7; seeking to -2 from the end of 10 bytes gives 8, and asking for 16 bytes there
  // returns the 2 that remain, "89".
  EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, 3, &done, nullptr));
  EXPECT_EQ(std::string(buf, done), "456");
  EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 8u);
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &done, nullptr));
  EXPECT_EQ(std::string(buf, done), "89");
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &done, nullptr));  // at the end: success, nothing read
  EXPECT_EQ(done, 0u);
  // The pointer stands at 10 after the reads, so moving by -100 would put it at -90. The call must
  // refuse that with its own error.
  EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  // SetEndOfFile cuts the file at the file pointer, so the seek has to come first: with the
  // pointer at 5, the 10-byte file becomes 5 bytes long.
  EXPECT_EQ(SetFilePointer(h, 5, nullptr, FILE_BEGIN), 5u);
  ASSERT_TRUE(SetEndOfFile(h));
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 5);
  EXPECT_FALSE(ReadFile(h, buf, 1, nullptr, nullptr));  // the count pointer is required
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(CloseHandle(h));
  // A closed handle, a made-up one and null are refused, never used.
  EXPECT_FALSE(ReadFile(h, buf, 1, &done, nullptr));
  // The handle was valid a moment ago, so this shows that closing it took it out of use. The next
  // lines expect the same refusal for a second close and for a value that was never handed out.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(0x12345)));
  EXPECT_FALSE(CloseHandle(nullptr));
  EXPECT_EQ(GetFileSize(INVALID_HANDLE_VALUE, nullptr), INVALID_FILE_SIZE);
}

// Bytes of a host file go to a handle at its file pointer, from the
// descriptor's offset to the host file's end, and the pointer moves on
// past them; a handle that may not write, or a descriptor of no regular
// file, writes nothing.
TEST_F(Files, HostBytesAreWrittenAtTheFilePointer) {
  // More than one pass of any buffer, and no two neighbouring bytes alike.
  std::string data(200000, '\0');
  // Within a run of 26 the letter moves on by 7, and from one run to the next by 8, so neighbours
  // differ. For example i = 25 gives 175 % 26 = 19, 't', and i = 26 gives (182 + 1) % 26 = 1, 'b'.
  // Bytes that are lost, doubled or shifted by one therefore change the content.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  const std::string host = zematest::Root() + "/host-source.bin";
  ASSERT_TRUE(zematest::WriteText(host, data));
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  // Each row opens copy.bin with the given access, writes "before" through the handle, moves the
  // descriptor to "skip" and then copies. "content" is the whole file afterwards; successful rows
  // end in "!", which the test writes after the copy.
  struct Case {
    const char* what;
    DWORD access;
    const char* before;  // written through the handle first
    off_t skip;          // the descriptor's offset
    bool pipe;           // a pipe's descriptor instead of the host file's
    DWORD error;         // 0: written
    std::string content;
  } cases[] = {
      {"whole", GENERIC_WRITE, "", 0, false, 0, data + "!"},
      {"after the handle's bytes, from the offset", GENERIC_READ | GENERIC_WRITE, "head", 100, false, 0,
       "head" + data.substr(100) + "!"},
      {"handle to read", GENERIC_READ, "", 0, false, ERROR_ACCESS_DENIED, "old"},
      {"a pipe", GENERIC_WRITE, "", 0, true, ERROR_INVALID_PARAMETER, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A handle opened to read cannot write, so that row starts from "old" and must still hold it
    // at the end. The other rows start from an empty file.
    Put(u"C:\\Work\\copy.bin", c.access == GENERIC_READ ? "old" : "");
    HANDLE h = CreateFileW(u"C:\\Work\\copy.bin", c.access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    // Leaves the handle's pointer just past these bytes. In the "head" row the copy must start at
    // 4 and not at 0, or it would overwrite them.
    if (c.before[0]) ASSERT_TRUE(WriteFile(h, c.before, static_cast<DWORD>(strlen(c.before)), &done, nullptr));
    // The host file is opened anew for each row, so its offset starts at 0. The pipe's descriptor
    // is made once before the loop and closed after it, which is why the close below leaves it
    // out.
    const int fd = c.pipe ? pipeFds[0] : open(host.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // With an offset of 100 the copy takes 199,900 of the 200,000 bytes. With "head" before and
    // "!" after, the file ends up 199,905 bytes long.
    if (c.skip) ASSERT_EQ(lseek(fd, c.skip, SEEK_SET), c.skip);
    SetLastError(12345);
    const BOOL ok = PlatWriteFileFromHost(h, fd);
    EXPECT_EQ(ok != FALSE, c.error == 0);
    // No seek comes before the "!": it lands at the end of the content if the copy advanced the
    // pointer by exactly what it wrote. Refused rows write no "!", so their file must be
    // unchanged.
    if (c.error) EXPECT_EQ(GetLastError(), c.error);
    else EXPECT_TRUE(WriteFile(h, "!", 1, &done, nullptr));  // where the copy left the pointer
    if (!c.pipe) close(fd);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(Get(u"C:\\Work\\copy.bin"), c.content);
  }
  close(pipeFds[0]);
  close(pipeFds[1]);
}

// A file opened to read is opened where its name was found before, with
// no look first: what another process did to it since (renamed it to
// another spelling, put a new file in its place, removed it) is what the
// next open by the same name meets.
TEST_F(Files, AnOpenToReadFindsTheFileAsAnotherProcessLeftIt) {
  // Spelled out from the root instead of asked of Host, and ending in a slash so that names can be
  // appended directly. The changes below work on exact host names, where read.txt and READ.TXT are
  // two different entries.
  const std::string dir = zematest::Root() + "/drives/c/Work/";
  // Opens, reads up to 64 bytes and closes. If the open fails it returns at once, leaving "out" as
  // it was and the open's last error in place for the caller to check.
  auto readAll = [](const char16_t* name, std::string& out) {
    HANDLE h = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    char buf[64];
    DWORD got = 0;
    const bool ok = ReadFile(h, buf, sizeof buf, &got, nullptr);
    CloseHandle(h);
    out.assign(buf, got);
    return ok;
  };
  // "change" is a plain function pointer, so its lambdas can capture nothing and are handed the
  // folder as an argument.
  struct Case {
    const char* what;
    void (*change)(const std::string& dir);  // run by another process
    const char* content;                      // null: the open fails, file not found
  } cases[] = {
      {"renamed to another spelling", [](const std::string& d) { std::rename((d + "read.txt").c_str(), (d + "READ.TXT").c_str()); },
       "first"},
      {"replaced", [](const std::string& d) {
         // The temporary stream closes at the end of this statement, so the rename moves a
         // complete file over the old one. The name read.txt then belongs to a different file from
         // the one read first.
         std::ofstream(d + "new.part") << "second";
         std::rename((d + "new.part").c_str(), (d + "read.txt").c_str());
       }, "second"},
      {"removed", [](const std::string& d) { std::remove((d + "read.txt").c_str()); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(u"C:\\Work\\read.txt", "first");
    std::string got;
    ASSERT_TRUE(readAll(u"C:\\Work\\read.txt", got));
    ASSERT_EQ(got, "first");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      c.change(dir);
      _exit(0);
    }
    int status = 0;
    // Waiting for the child puts the change on disk before the second read. Without it the two
    // would race.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.content) {
      EXPECT_TRUE(readAll(u"C:\\Work\\read.txt", got)) << GetLastError();
      EXPECT_EQ(got, c.content);
    } else {
      EXPECT_FALSE(readAll(u"C:\\Work\\read.txt", got));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    }
    // Removes both spellings by their host names, since the first row leaves READ.TXT behind. If
    // it stayed, the next Put would find it for read.txt, and the host calls on the lower-case
    // name would then miss the file.
    for (const char* left : {"read.txt", "READ.TXT"}) std::remove((dir + left).c_str());
  }
}

// The same file is writable throughout; what decides is the access each handle asked for.
// GENERIC_WRITE does not include reading, so the second handle is refused a read but may flush.
// Once closed, it fails with ERROR_INVALID_HANDLE instead of ERROR_ACCESS_DENIED.
TEST_F(Files, AccessIsCheckedPerHandle) {
  Put(u"C:\\Work\\a.txt", "abc");
  HANDLE r = CreateFileW(u"C:\\Work\\a.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  DWORD done;
  EXPECT_FALSE(WriteFile(r, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Flushing writes, so a handle to read is refused too.
  EXPECT_FALSE(FlushFileBuffers(r));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(r);
  HANDLE w = CreateFileW(u"C:\\Work\\a.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  char c;
  EXPECT_FALSE(ReadFile(w, &c, 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(FlushFileBuffers(w));
  CloseHandle(w);
  EXPECT_FALSE(FlushFileBuffers(w));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Files, ReadOnlyAttributeRefusesWritesAndDeletes) {
  Put(u"C:\\Work\\ro.txt", "keep");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Work\\ro.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\ro.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(CreateFileW(u"C:\\Work\\ro.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The access asked for is just reading, but CREATE_ALWAYS would empty the file, so the attribute
  // must block this too.
  EXPECT_EQ(CreateFileW(u"C:\\Work\\ro.txt", GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DeleteFileW(u"C:\\Work\\ro.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  HANDLE r = CreateFileW(u"C:\\Work\\ro.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(r, INVALID_HANDLE_VALUE);
  CloseHandle(r);
  // The attribute has to be cleared before the delete below can succeed. Setting attributes is
  // itself allowed on a read-only file, otherwise the attribute could not be taken off again.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Work\\ro.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\ro.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileW(u"C:\\Work\\ro.txt"));
  EXPECT_EQ(Get(u"C:\\Work\\ro.txt"), "");
}

// All rows act on one file in order, so each set must replace the previous attributes and not add
// to them: after HIDDEN and SYSTEM, the next row expects READONLY and ARCHIVE alone. The row after
// that also shows that a read-only file still accepts new attributes. An empty set is reported as
// FILE_ATTRIBUTE_NORMAL.
TEST_F(Files, AttributesRoundTrip) {
  Put(u"C:\\Work\\at.txt", "x");
  struct Case {
    DWORD set, want;
  } cases[] = {
      {FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL},
      {FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_ARCHIVE},
      {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
      {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
      {0, FILE_ATTRIBUTE_NORMAL},
      {FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_NORMAL},  // the type cannot be set
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetFileAttributesW(u"C:\\WORK\\AT.TXT", c.set)) << c.set;
    EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\at.txt"), c.want) << c.set;
  }
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  // The caller passes READONLY without the directory bit. The bit must still be reported, because
  // it comes from what the entry is and not from what was set.
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Work", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
  Put(u"C:\\Work\\still-writable.txt", "a read-only folder takes new files");
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\none"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesW(u"C:\\None\\none"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(SetFileAttributesW(u"C:\\Work\\none", FILE_ATTRIBUTE_NORMAL));
}

TEST_F(Files, TimesRoundTripThroughFiletime) {
  Put(u"C:\\Work\\t.ini", "x");
  HANDLE h = CreateFileW(u"C:\\Work\\t.ini", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // 2001-02-03 04:05:06.7 UTC = 12,625,646,706.7 s since 1601.
  const uint64_t ticks = 126256467067000000ull;
  // A FILETIME is one 64-bit count of 100 ns units split in two: the cast keeps the low 32 bits
  // and the shift brings down the high ones.
  FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
  CloseHandle(h);
  struct stat st;
  ASSERT_EQ(stat(Host(u"C:\\Work\\t.ini").c_str(), &st), 0);
  // The seconds from 1601 to 1970 are 11,644,473,600, and 12,625,646,706 less that is 981,173,106.
  // The remaining 0.7 s must survive as 700,000,000 ns, so a conversion that drops fractions fails
  // here.
  EXPECT_EQ(st.st_mtim.tv_sec, 981173106);
  EXPECT_EQ(st.st_mtim.tv_nsec, 700000000);
  // Opened again so that the time is read back from the file and not from anything held by the
  // handle that set it.
  h = CreateFileW(u"C:\\Work\\t.ini", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME got{}, created{};
  ASSERT_TRUE(GetFileTime(h, &created, nullptr, &got));
  EXPECT_EQ(got.dwLowDateTime, ft.dwLowDateTime);
  EXPECT_EQ(got.dwHighDateTime, ft.dwHighDateTime);
  // A handle opened for reading only may not change times.
  EXPECT_FALSE(SetFileTime(h, nullptr, nullptr, &ft));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(h);
}

// The entry of a file by its name, as a handle's GetFileTime and
// GetFileAttributesW give it; a folder has no size; a missing file and an
// unknown level are refused.
TEST_F(Files, AttributesExGivesTheEntryWithoutOpening) {
  Put(u"C:\\Work\\e.bin", std::string(70000, 'e'));
  WIN32_FILE_ATTRIBUTE_DATA info{};
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\Work\\e.bin", GetFileExInfoStandard, &info));
  EXPECT_EQ(info.dwFileAttributes, GetFileAttributesW(u"C:\\Work\\e.bin"));
  EXPECT_EQ(info.nFileSizeHigh, 0u);
  EXPECT_EQ(info.nFileSizeLow, 70000u);
  HANDLE h = CreateFileW(u"C:\\Work\\e.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME write{};
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &write));
  CloseHandle(h);
  EXPECT_EQ(info.ftLastWriteTime.dwLowDateTime, write.dwLowDateTime);
  EXPECT_EQ(info.ftLastWriteTime.dwHighDateTime, write.dwHighDateTime);

  // The structure is reused and still holds the file's size of 70000, so the zero expected below
  // must be written by this call and not simply left over.
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\Work", GetFileExInfoStandard, &info));
  EXPECT_TRUE(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(info.nFileSizeLow, 0u);

  EXPECT_FALSE(GetFileAttributesExW(u"C:\\Work\\none.bin", GetFileExInfoStandard, &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The file exists, so the refusal can come from nothing but the level.
  EXPECT_FALSE(GetFileAttributesExW(u"C:\\Work\\e.bin", GetFileExMaxInfoLevel, &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A path the stand-in has not looked up before is answered from what its
// look-up saw: attributes kept beside the file, and a link's target, are
// still reported as for a path looked up before. The doubled separator
// spells each path anew.
TEST_F(Files, AttributesExOfAPathNotLookedUpBefore) {
  Put(u"C:\\Work\\h.bin", "hidden");
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Work\\h.bin", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  const std::string dir = Host(u"C:\\Work");
  std::ofstream(dir + "/plain.bin") << "plain";
  ASSERT_EQ(symlink("plain.bin", (dir + "/link.bin").c_str()), 0);
  const struct Case {
    const char16_t* path;
    DWORD attributes;
    DWORD size;
  } cases[] = {
      {u"C:\\Work\\\\h.bin", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY, 6},
      {u"C:\\Work\\\\plain.bin", FILE_ATTRIBUTE_NORMAL, 5},
      {u"C:\\Work\\\\link.bin", FILE_ATTRIBUTE_NORMAL, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.path));
    WIN32_FILE_ATTRIBUTE_DATA info{};
    ASSERT_TRUE(GetFileAttributesExW(c.path, GetFileExInfoStandard, &info));
    EXPECT_EQ(info.dwFileAttributes, c.attributes);
    EXPECT_EQ(info.nFileSizeLow, c.size);
    // Asks again by the same spelling, after the call above has looked it up. Both answers must
    // agree.
    EXPECT_EQ(GetFileAttributesW(c.path), c.attributes);
  }
}

// A mapping keeps its file open: a view is mapped after the file's handle
// is closed.
TEST_F(Files, MappingOutlivesItsFileHandle) {
  Put(u"C:\\Work\\k.bin", "kept");
  HANDLE f = CreateFileW(u"C:\\Work\\k.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  HANDLE m = CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(CloseHandle(f));
  const char* view = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  // The length is given because the view is just the file's 4 bytes; no terminating null is part
  // of the content to rely on.
  EXPECT_EQ(std::string(view, 4), "kept");
  EXPECT_TRUE(CloseHandle(m));
  EXPECT_TRUE(UnmapViewOfFile(view));
}

TEST_F(Files, MappingReadsTheFileAndRefusesEmptyOnes) {
  // The marker sits at 65536, the 64 KiB step that view offsets must be a multiple of. A second
  // view starting there must show it as its first byte, and the file's 70000 bytes leave room for
  // the 10 asked for.
  std::string data(70000, 'a');
  data[65536] = 'Z';
  Put(u"C:\\Work\\m.bin", data);
  HANDLE f = CreateFileW(u"C:\\Work\\m.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE m = CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(m, nullptr);
  const char* view = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  const char* second = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 65536, 10));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second[0], 'Z');
  // Offset 100 is inside the file but not on a 64 KiB boundary, so it is the alignment that is
  // refused. Length 0 here, as for the first view, means up to the end of the file.
  EXPECT_EQ(MapViewOfFile(m, FILE_MAP_READ, 0, 100, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MAPPED_ALIGNMENT));
  EXPECT_EQ(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 80000), nullptr);  // past the end
  // The mapping was made with PAGE_READONLY, so a view to write is more than it allows.
  EXPECT_EQ(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  // The view outlives both handles.
  CloseHandle(m);
  CloseHandle(f);
  EXPECT_EQ(view[69999], 'a');
  EXPECT_EQ(view[65536], 'Z');
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_TRUE(UnmapViewOfFile(second));
  // The address was unmapped two lines above. A second unmap must fail instead of touching
  // whatever may be mapped there now.
  EXPECT_FALSE(UnmapViewOfFile(view));

  Put(u"C:\\Work\\empty.bin", "");
  f = CreateFileW(u"C:\\Work\\empty.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // Size 0 asks for a mapping as long as the file, and for an empty file that would be no bytes at
  // all, hence ERROR_FILE_INVALID and a null result. Note that a failed mapping returns null, not
  // INVALID_HANDLE_VALUE.
  EXPECT_EQ(CreateFileMappingW(f, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID));
  EXPECT_EQ(CreateFileMappingW(f, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  CloseHandle(f);
  EXPECT_EQ(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Returns the names in the order the search gives them. If the search cannot start it returns none
// and stores the last error in first_error, when one is given; if it does start, first_error is
// left untouched.
std::vector<std::string> FindAll(const char16_t* pattern, DWORD* first_error = nullptr) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(pattern, &fd);
  if (h == INVALID_HANDLE_VALUE) {
    if (first_error) *first_error = GetLastError();
    return names;
  }
  // FindFirstFileW has already filled in the first match, so the name is taken before asking for
  // the next. A while loop would lose it.
  do names.push_back(U8(fd.cFileName));
  while (FindNextFileW(h, &fd));
  // Checked straight after the loop, since the CloseHandle below is meant to fail and would
  // replace the last error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_FALSE(CloseHandle(h));  // a search belongs to FindClose
  EXPECT_TRUE(FindClose(h));
  return names;
}

TEST_F(Files, FindMatchesWildcardsWithoutCase) {
  for (const char16_t* n : {u"C:\\Work\\Alpha.INI", u"C:\\Work\\beta.ini", u"C:\\Work\\gamma.txt", u"C:\\Work\\noext"})
    Put(n, "x");
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Work\\Sub", nullptr));
  // A temporary of an atomic replace in progress is never listed.
  zematest::WriteText(Host(u"C:\\Work") + "/.beta.ini.99.1.zematmp", "partial");
  using V = std::vector<std::string>;
  // Whole vectors are compared, so the order counts as well: "." and ".." first, then names sorted
  // without regard to case, which puts Sub after noext. "*.*" and "noext.*" also match names that
  // have no dot, as on Windows.
  struct Case {
    const char16_t* pattern;
    V want;
  } cases[] = {
      {u"C:\\Work\\*.ini", V{"Alpha.INI", "beta.ini"}},
      {u"c:\\work\\*.INI", V{"Alpha.INI", "beta.ini"}},
      {u"C:\\Work\\?eta.*", V{"beta.ini"}},
      {u"C:\\Work\\*", V{".", "..", "Alpha.INI", "beta.ini", "gamma.txt", "noext", "Sub"}},
      {u"C:\\Work\\*.*", V{".", "..", "Alpha.INI", "beta.ini", "gamma.txt", "noext", "Sub"}},
      {u"C:\\Work\\noext.*", V{"noext"}},
      {u"C:\\WORK\\ALPHA.ini", V{"Alpha.INI"}},
      {u"C:\\work", V{"Work"}},  // a folder finds itself
  };
  for (const Case& c : cases) EXPECT_EQ(FindAll(c.pattern), c.want) << U8(c.pattern);
  // One variable serves the three failing searches. A pattern that matches nothing gives
  // ERROR_FILE_NOT_FOUND, a missing folder ERROR_PATH_NOT_FOUND, and a path ending in a separator,
  // which leaves no pattern, counts as not found.
  DWORD err = 0;
  EXPECT_TRUE(FindAll(u"C:\\Work\\*.doc", &err).empty());
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(FindAll(u"C:\\Nowhere\\*", &err).empty());
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(FindAll(u"C:\\Work\\", &err).empty());
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A drive root lists no "." or "..".
  for (const std::string& n : FindAll(u"C:\\*")) EXPECT_NE(n[0], '.');

  WIN32_FIND_DATAW fd;
  // A name without wildcards gives the entry itself and not the folder's contents, and the data
  // describes it as stored: a directory here, a 1-byte file below.
  HANDLE h = FindFirstFileW(u"C:\\Work\\sub", &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(fd.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  FindClose(h);
  h = FindFirstFileW(u"C:\\Work\\gamma.txt", &fd);
  EXPECT_EQ(fd.nFileSizeLow, 1u);
  EXPECT_EQ(fd.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  FindClose(h);
}

// A folder of more names than one read of it returns: a search lists every
// one, and a name looked up in another spelling is found, the last made as
// well as the first.
TEST_F(Files, ALargeFolderIsListedWhole) {
  const std::string dir = zematest::Root() + "/drives/c/Work/Large";
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Work\\Large", nullptr));
  // The stem is 40 characters, so with number and extension the names run from 45 to 47 bytes and
  // come to 32,790 bytes in all, before any per-entry overhead. Lowering the count or shortening
  // the stem could let one read return the whole folder.
  constexpr int kFiles = 700;
  const std::string stem = "a-rather-long-file-name-for-the-listing-";
  for (int i = 0; i < kFiles; ++i) std::ofstream(dir + "/" + stem + std::to_string(i) + ".txt") << "x";
  EXPECT_EQ(FindAll(u"C:\\Work\\Large\\*.txt").size(), static_cast<size_t>(kFiles));
  // The first, middle and last files made: 0, 350 and 699. Host must turn the upper-case spelling
  // back into the exact lower-case name on disk. Widening byte by byte to UTF-16 is enough because
  // the names are plain ASCII.
  for (int i : {0, kFiles / 2, kFiles - 1}) {
    std::string upper = stem + std::to_string(i) + ".TXT";
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    const std::u16string win = u"C:\\Work\\Large\\" + std::u16string(upper.begin(), upper.end());
    EXPECT_EQ(Host(win.c_str()), dir + "/" + stem + std::to_string(i) + ".txt");
  }
}

TEST_F(Files, CopyKeepsTimeAndAttributesAndHonoursFailIfExists) {
  Put(u"C:\\Work\\src.dat", "source bytes");
  // Opened to write because SetFileTime needs it. The odd time given here cannot be mistaken for
  // the time of the copy, so finding it on Copy.dat proves that it was carried over.
  HANDLE h = CreateFileW(u"C:\\Work\\src.dat", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME ft{0x12345670, 0x01c00000};
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
  CloseHandle(h);
  ASSERT_TRUE(SetFileAttributesW(u"C:\\Work\\src.dat", FILE_ATTRIBUTE_HIDDEN));

  ASSERT_TRUE(CopyFileW(u"C:\\WORK\\SRC.DAT", u"C:\\Work\\Copy.dat", TRUE));
  EXPECT_EQ(Get(u"C:\\Work\\copy.dat"), "source bytes");
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\Copy.dat"), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  h = CreateFileW(u"C:\\Work\\Copy.dat", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME got{};
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &got));
  CloseHandle(h);
  EXPECT_EQ(got.dwHighDateTime, ft.dwHighDateTime);
  EXPECT_EQ(got.dwLowDateTime, ft.dwLowDateTime);

  Put(u"C:\\Work\\other.dat", "other");
  // TRUE means fail if the target exists. It does, in another spelling, so the old bytes must
  // remain; the same copy with FALSE then replaces them.
  EXPECT_FALSE(CopyFileW(u"C:\\Work\\other.dat", u"C:\\Work\\copy.dat", TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(Get(u"C:\\Work\\Copy.dat"), "source bytes");
  EXPECT_TRUE(CopyFileW(u"C:\\Work\\other.dat", u"C:\\Work\\copy.dat", FALSE));
  EXPECT_EQ(Get(u"C:\\Work\\Copy.dat"), "other");

  EXPECT_FALSE(CopyFileW(u"C:\\Work\\none.dat", u"C:\\Work\\x.dat", FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(CopyFileW(u"C:\\Work\\other.dat", u"C:\\NoDir\\x.dat", FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(FindAll(u"C:\\Work\\*.zematmp"), std::vector<std::string>{});
}

// Attributes the file system will not keep as xattrs (a FIFO takes none)
// are kept by path under <root>/meta/. This process looks for that store
// only while another process may have made it: a store another process
// makes is seen by this process's next delete, which takes the entries of
// the file deleted with it.
TEST_F(Files, AttributesKeptByPathByAnotherProcessGoWithTheirFile) {
  // This delete comes first on purpose: it lets the process look for the store while there is
  // none. The test then shows that this answer is not kept once another process has made one.
  Put(u"C:\\Work\\other.txt", "x");
  ASSERT_TRUE(DeleteFileW(u"C:\\Work\\other.txt"));  // finds no store kept by path
  const std::string store = zematest::Root() + "/meta";
  const std::string root = zematest::Root();
  const std::string fifo = Host(u"C:\\Work\\pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(PlatInit(root.c_str()) && SetFileAttributesW(u"C:\\Work\\pipe", FILE_ATTRIBUTE_HIDDEN) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Counts what the folder holds now. The iterator throws if the folder is missing, so it can run
  // only once the child has made the store, and the folder must still be there after the delete.
  auto entries = [&store] {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(store)) ++n;
    return n;
  };
  ASSERT_EQ(entries(), 1u) << "the other process kept the attributes by path";
  ASSERT_TRUE(DeleteFileW(u"C:\\Work\\pipe"));
  EXPECT_EQ(entries(), 0u) << "the entry outlived its file";
}

TEST_F(Files, MoveAndDelete) {
  Put(u"C:\\Work\\a.txt", "A");
  Put(u"C:\\Work\\b.txt", "B");
  EXPECT_FALSE(MoveFileW(u"C:\\Work\\a.txt", u"C:\\Work\\B.TXT"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // The target is spelled B.TXT but the file on disk is b.txt. Replacing has to act on that entry,
  // so that reading b.txt gives "A" and no second file appears beside it.
  EXPECT_TRUE(MoveFileExW(u"C:\\Work\\a.txt", u"C:\\Work\\B.TXT", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Get(u"C:\\Work\\b.txt"), "A");
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\a.txt"), INVALID_FILE_ATTRIBUTES);
  // A change of case only is a rename, not a clash with itself.
  EXPECT_TRUE(MoveFileW(u"C:\\Work\\b.txt", u"C:\\Work\\Bee.Txt"));
  EXPECT_TRUE(MoveFileW(u"C:\\Work\\bee.txt", u"C:\\Work\\BEE.TXT"));
  // Exactly one name, in the new spelling: the rename neither left the old entry behind nor kept
  // its case.
  EXPECT_EQ(FindAll(u"C:\\Work\\b*"), std::vector<std::string>{"BEE.TXT"});
  // Moving the folder takes its contents along, and names looked up earlier under C:\Work must now
  // be found under C:\Moved.
  EXPECT_TRUE(MoveFileW(u"C:\\Work", u"C:\\Moved"));
  EXPECT_EQ(Get(u"C:\\moved\\bee.txt"), "A");
  EXPECT_FALSE(MoveFileW(u"C:\\Moved\\none", u"C:\\Moved\\x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(MoveFileW(u"C:\\Moved\\bee.txt", u"C:\\NoDir\\x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  EXPECT_FALSE(DeleteFileW(u"C:\\Moved"));  // a folder
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(DeleteFileW(u"C:\\MOVED\\bee.txt"));
  EXPECT_FALSE(DeleteFileW(u"C:\\Moved\\bee.txt"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Work", nullptr));  // for TearDown symmetry
}

TEST_F(Files, Folders) {
  EXPECT_TRUE(CreateDirectoryW(u"C:\\Work\\D", nullptr));
  EXPECT_FALSE(CreateDirectoryW(u"C:\\Work\\d", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(CreateDirectoryW(u"C:\\Work\\x\\y", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  Put(u"C:\\Work\\D\\f", "x");
  // The folder still holds "f", so it is refused until the file is deleted below. A file given to
  // RemoveDirectoryW gets a different error, ERROR_DIRECTORY.
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Work\\d"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Work\\D\\f"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
  EXPECT_TRUE(DeleteFileW(u"C:\\Work\\D\\F"));
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\WORK\\d"));
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Work\\D"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, SecurityIsRecordedAndMerged) {
  Put(u"C:\\Work\\sec.ini", "x");
  char text[512];
  // Nothing has been recorded for the file yet. That is ERROR_NOT_FOUND, distinct from the
  // ERROR_FILE_NOT_FOUND of a missing file further down.
  EXPECT_FALSE(PlatGetFileSecurity(u"C:\\Work\\sec.ini", text, sizeof text));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
  // A real descriptor: owner BUILTIN\Administrators and a NULL DACL.
  SECURITY_DESCRIPTOR sd;
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                       0, &admins));
  // The descriptor stores the pointer and not a copy of the SID, so admins must stay allocated
  // through every SetFileSecurityW call and is freed at the very end.
  ASSERT_TRUE(SetSecurityDescriptorOwner(&sd, admins, FALSE));
  // TRUE with a null pointer means that a DACL is present and null, which differs from having no
  // DACL. The record must show it as "dacl=null".
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE));
  EXPECT_FALSE(SetFileSecurityW(u"C:\\Work\\sec.ini", DACL_SECURITY_INFORMATION, nullptr));
  EXPECT_FALSE(SetFileSecurityW(u"C:\\Work\\none.ini", DACL_SECURITY_INFORMATION, &sd));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  ASSERT_TRUE(SetFileSecurityW(u"C:\\Work\\sec.ini", OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                               &sd));
  ASSERT_TRUE(PlatGetFileSecurity(u"c:\\work\\SEC.INI", text, sizeof text));
  std::string first = text;
  EXPECT_NE(first.find("owner="), std::string::npos);
  EXPECT_NE(first.find("dacl="), std::string::npos);
  // Setting the DACL again keeps exactly one owner and one DACL line.
  ASSERT_TRUE(SetFileSecurityW(u"C:\\Work\\sec.ini", DACL_SECURITY_INFORMATION, &sd));
  // The second call set the DACL alone, so the owner line must have survived from the first one.
  // This is the merge that the test is named for.
  ASSERT_TRUE(PlatGetFileSecurity(u"C:\\Work\\sec.ini", text, sizeof text));
  std::string second = text;
  // The first and last occurrence being the same means there is no duplicate. It would also hold
  // if the text were missing altogether, so the checks for the presence of each part below are
  // needed too.
  EXPECT_EQ(second.find("owner="), second.rfind("owner="));
  EXPECT_EQ(second.find("dacl="), second.rfind("dacl="));
  EXPECT_NE(second.find("owner="), std::string::npos);
  // Three bytes cannot hold the record, and the call must fail instead of returning a cut text.
  // The checks that follow use "second", a copy taken before this call.
  EXPECT_FALSE(PlatGetFileSecurity(u"C:\\Work\\sec.ini", text, 3));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_NE(second.find("owner=S-1-5-32-544"), std::string::npos);
  EXPECT_NE(second.find("dacl=null"), std::string::npos);
  FreeSid(admins);
}

}  // namespace
