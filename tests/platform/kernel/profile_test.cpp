// INI files of the stand-in OS: bytes kept around a write, the Windows
// semantics of reads and writes (missing vs empty, cuts, lists, deletes,
// case), encodings, file placement, errors, two processes writing one file
// at once, and loads that read one version of each file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "plat_test_util.h"
#include "plat/load.h"
#include "support/test_root.h"
#include "win/files.h"
#include "win/profile.h"
#include "win/synch.h"

namespace {

using plattest::Host;
using plattest::U8;

constexpr const char16_t* kIni = u"C:\\Data\\test.ini";

// The bytes of UTF-16 text, little-endian, as a file holds them.
std::string Utf16Le(std::u16string_view t) {
  std::string b;
  for (char16_t c : t) {
    b += static_cast<char>(c & 0xFF);
    b += static_cast<char>(c >> 8);
  }
  return b;
}

std::u16string Str(const char16_t* sec, const char16_t* key, const char16_t* def = u"(def)",
                   const char16_t* file = kIni, DWORD size = 256, DWORD* ret = nullptr) {
  std::vector<WCHAR> buf(size + 1, u'#');
  DWORD n = GetPrivateProfileStringW(sec, key, def, buf.data(), size, file);
  if (ret) *ret = n;
  return std::u16string(buf.data(), n);
}

// A double-NUL list as "a|b|c" (the list's count returned through ret).
std::string List(const WCHAR* buf, DWORD n) {
  std::string out;
  for (DWORD i = 0; i < n; ++i) out += buf[i] ? static_cast<char>(buf[i]) : '|';
  return out;
}

class Profile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr)); }
  void PutRaw(const std::string& bytes) { ASSERT_TRUE(zematest::WriteText(Host(kIni), bytes)); }
  std::string Raw() { return zematest::ReadText(Host(kIni)); }
};

TEST_F(Profile, WriteKeepsEveryUnrelatedByte) {
  // Found in the source tree: the test may run from any folder.
  std::string dir = zematest::SourceDir() + "/tests/fixtures/platform/";
  std::string before = zematest::ReadText(dir + "ini_keeps_unrelated_bytes.ini");
  std::string after = zematest::ReadText(dir + "ini_keeps_unrelated_bytes.after.ini");
  ASSERT_FALSE(before.empty());
  PutRaw(before);
  EXPECT_EQ(Str(u"general", u"NAME"), u"Caf\u00e9 Printer");
  EXPECT_TRUE(WritePrivateProfileStringW(u"general", u"name", u"New \u00e9", kIni));
  EXPECT_TRUE(WritePrivateProfileStringW(u"General", u"Old", nullptr, kIni));
  EXPECT_TRUE(WritePrivateProfileStringW(u"GENERAL", u"Added", u"yes", kIni));
  EXPECT_TRUE(WritePrivateProfileStringW(u"Remove Me", nullptr, nullptr, kIni));
  EXPECT_TRUE(WritePrivateProfileStringW(u"Last", u"k2", u"v2", kIni));
  EXPECT_TRUE(WritePrivateProfileStringW(u"Fresh", u"x", u"1", kIni));
  EXPECT_EQ(Raw(), after);
  // Deleting what is not there and the all-null flush change nothing.
  EXPECT_TRUE(WritePrivateProfileStringW(u"Nope", nullptr, nullptr, kIni));
  EXPECT_TRUE(WritePrivateProfileStringW(u"General", u"nope", nullptr, kIni));
  EXPECT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, kIni));
  EXPECT_EQ(Raw(), after);
}

// Writes made inside a batch: held, read back at once by this process,
// and made with one rewrite of each file at the outermost end, on the
// file as it then stands, giving the bytes the same writes made one by
// one give.
TEST_F(Profile, BatchedWritesAreReadAtOnceAndWrittenAtTheEnd) {
  std::string dir = zematest::SourceDir() + "/tests/fixtures/platform/";
  std::string before = zematest::ReadText(dir + "ini_keeps_unrelated_bytes.ini");
  std::string after = zematest::ReadText(dir + "ini_keeps_unrelated_bytes.after.ini");
  ASSERT_FALSE(before.empty());
  PutRaw(before);
  PlatIniBatchBegin();
  PlatIniBatchBegin();
  EXPECT_TRUE(WritePrivateProfileStringW(u"general", u"name", u"New \u00e9", kIni));
  EXPECT_TRUE(WritePrivateProfileStringW(u"General", u"Old", nullptr, kIni));
  EXPECT_TRUE(WritePrivateProfileStringW(u"GENERAL", u"Added", u"yes", kIni));
  EXPECT_TRUE(WritePrivateProfileStringW(u"Remove Me", nullptr, nullptr, kIni));
  EXPECT_TRUE(WritePrivateProfileStringW(u"Last", u"k2", u"v2", kIni));
  EXPECT_TRUE(WritePrivateProfileStringW(u"Fresh", u"x", u"1", kIni));
  EXPECT_EQ(Raw(), before);  // nothing written yet
  EXPECT_EQ(Str(u"General", u"NAME"), u"New \u00e9");
  EXPECT_EQ(Str(u"General", u"Old"), u"(def)");
  EXPECT_EQ(Str(u"Fresh", u"x"), u"1");
  EXPECT_EQ(GetPrivateProfileIntW(u"Fresh", u"x", 7, kIni), 1u);
  std::thread other([] { EXPECT_EQ(Str(u"Last", u"k2"), u"v2"); });  // every thread of the process
  other.join();
  // A write to a missing folder is refused at once, not at the end.
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"C:\\Nowhere\\x.ini"));
  EXPECT_TRUE(PlatIniBatchEnd());  // inner end: still held
  EXPECT_EQ(Raw(), before);
  // Another process's write made meanwhile (a file replaced) is kept.
  PutRaw("[Other]\r\nkept=1\r\n" + before);
  EXPECT_EQ(Str(u"Other", u"kept"), u"1");
  EXPECT_EQ(Str(u"Fresh", u"x"), u"1");
  EXPECT_TRUE(PlatIniBatchEnd());
  EXPECT_EQ(Raw(), "[Other]\r\nkept=1\r\n" + after);
}

// Reads between a batch's writes make the file as this process sees it;
// at the end the writes give the bytes they give one by one, whether the
// file was there or missing, and a batch that changes nothing leaves a
// missing file missing.
TEST_F(Profile, BatchedWritesReadBetweenGiveTheBytesOfWritesMadeOneByOne) {
  const std::string dir = zematest::SourceDir() + "/tests/fixtures/platform/";
  const std::string fixture = zematest::ReadText(dir + "ini_keeps_unrelated_bytes.ini");
  ASSERT_FALSE(fixture.empty());
  auto writes = [&](bool readBetween) {
    const std::pair<const char16_t*, const char16_t*> keys[] = {
        {u"name", u"New \u00e9"}, {u"Old", nullptr}, {u"Added", u"yes"}, {u"Added", u"again"}, {u"x", u"1"}};
    for (auto [key, value] : keys) {
      EXPECT_TRUE(WritePrivateProfileStringW(u"General", key, value, kIni));
      if (readBetween) EXPECT_EQ(Str(u"General", key), value ? value : u"(def)");
    }
    EXPECT_TRUE(WritePrivateProfileStringW(u"Tail", u"k", u"v", kIni));  // not read before the end
  };
  for (const bool present : {true, false}) {
    SCOPED_TRACE(present ? "file there" : "file missing");
    unlink(Host(kIni).c_str());
    if (present) PutRaw(fixture);
    writes(false);
    const std::string oneByOne = Raw();
    unlink(Host(kIni).c_str());
    if (present) PutRaw(fixture);
    {
      const PlatIniBatchScope batch;
      writes(true);
    }
    EXPECT_EQ(Raw(), oneByOne);
  }
  unlink(Host(kIni).c_str());
  {
    const PlatIniBatchScope batch;
    EXPECT_TRUE(WritePrivateProfileStringW(u"General", u"Old", nullptr, kIni));
    EXPECT_EQ(Str(u"General", u"Old"), u"(def)");
  }
  struct stat st;
  EXPECT_NE(stat(Host(kIni).c_str(), &st), 0) << "nothing to write, no file made";
}

// A write reparses only the lines it wrote, in the file as this process
// reads it after the write and in the file it leaves. After every write of
// a run, in files of each line end, encoding and shape, every section
// reads as it does from the same bytes parsed whole (the write made alone
// and the parsed files dropped), outside a batch and inside one, whether
// the batch is read after each write or once after them all.
TEST_F(Profile, ReadsAfterEachWriteSeeWhatTheWholeFileParsedSees) {
  const struct {
    const char* what;
    std::string bytes;  // empty: no file
  } files[] = {
      {"CR LF, a section twice, a comment and a line without '='",
       "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n[A]\r\nlate=3\r\n;c=0\r\nstray\r\n"},
      {"LF, no line end at the end", "[A]\na=1\n[B]\nb=2"},
      {"keys before any section", "x=0\r\n[A]\r\na=1\r\n"},
      {"UTF-16 ending in half a unit", Utf16Le(u"\ufeff[A]\r\na=1\r\n[B]\r\nb=\u5d0a") + "Z"},
      {"UTF-8", "\xEF\xBB\xBF[A]\na=\xC3\xA9\n[B]\nb=2\n"},
      {"no file", ""},
  };
  struct Write {
    const char16_t* section;
    const char16_t* key;    // null: the section's body, or deleting it
    const char16_t* value;  // with a null key: the body's lines joined by '|'
  };
  const Write writes[] = {
      {u"A", u"a", u"9"},           {u"a", u"new", u"n"},        {u"B", u"b", nullptr},
      {u"C", u"c", u"3"},           {u"B", u"b", u"back"},       {u"A", nullptr, nullptr},
      {u"B", nullptr, u"x=1|y=2"},  {u"D", u"k", u"one\ntwo"},   {u"B", u"x", u"1"},
      {u"A", u"a", u"\u0100"},      {u"C", nullptr, u""},        {u"E", u"e", u"5"},
  };
  auto write = [](const Write& w) {
    if (w.key || !w.value) return WritePrivateProfileStringW(w.section, w.key, w.value, kIni);
    std::u16string body(w.value);
    for (char16_t& c : body)
      if (c == u'|') c = 0;
    body += std::u16string(2, u'\0');
    return WritePrivateProfileSectionW(w.section, body.c_str(), kIni);
  };
  // Every section by name and its keys and values, as the reads give them.
  auto sections = [] {
    std::vector<WCHAR> names(4096);
    DWORD n = GetPrivateProfileSectionNamesW(names.data(), 4096, kIni);
    std::string out = List(names.data(), n);
    for (const WCHAR* p = names.data(); *p; p += std::char_traits<char16_t>::length(p) + 1) {
      std::vector<WCHAR> body(4096);
      DWORD m = GetPrivateProfileSectionW(p, body.data(), 4096, kIni);
      out += "\n[" + U8(p) + "] " + U8(std::u16string(body.data(), m));
    }
    return out;
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    auto start = [&] {
      unlink(Host(kIni).c_str());
      if (!f.bytes.empty()) PutRaw(f.bytes);
    };
    start();
    std::vector<std::string> parsed_whole;
    for (const Write& w : writes) {
      EXPECT_TRUE(write(w));
      PlatDropCaches();
      parsed_whole.push_back(sections());
    }
    const std::string bytes = Raw();
    enum Run { kOneByOne, kBatchReadEach, kBatchReadAtEnd };
    for (const Run run : {kOneByOne, kBatchReadEach, kBatchReadAtEnd}) {
      SCOPED_TRACE(run == kOneByOne ? "one by one" : run == kBatchReadEach ? "in a batch" : "in a batch read at its end");
      start();
      if (run != kOneByOne) PlatIniBatchBegin();
      for (size_t i = 0; i < std::size(writes); ++i) {
        EXPECT_TRUE(write(writes[i]));
        if (run != kBatchReadAtEnd) EXPECT_EQ(sections(), parsed_whole[i]) << "after write " << i;
      }
      EXPECT_EQ(sections(), parsed_whole.back());
      if (run != kOneByOne) EXPECT_TRUE(PlatIniBatchEnd());
      EXPECT_EQ(Raw(), bytes);
    }
  }
}

// A file a batch makes is one file under every spelling of its name, read
// back as written before it is on disk. A later write to a file the batch
// holds joins the held ones without asking after the file again: when its
// folder goes meanwhile (removed behind the stand-in's back), the batch's
// end reports the writes it could not make, and makes no folder for them.
TEST_F(Profile, ABatchKnowsAFileItMakesUnderAnySpellingAndReportsOneItCannotWrite) {
  {
    const PlatIniBatchScope batch;
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"a", u"1", u"C:\\Data\\Made.ini"));
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"b", u"2", u"c:\\DATA\\made.INI"));
    EXPECT_EQ(Str(u"s", u"A", u"(def)", u"C:\\data\\MADE.ini"), u"1");
    EXPECT_EQ(Str(u"S", u"b", u"(def)", u"C:\\Data\\Made.ini"), u"2");
    struct stat st;
    EXPECT_NE(stat(Host(u"C:\\Data\\Made.ini").c_str(), &st), 0) << "nothing written yet";
  }
  EXPECT_EQ(zematest::ReadText(zematest::Root() + "/drives/c/Data/Made.ini"), "[S]\r\na=1\r\nb=2\r\n");
  EXPECT_EQ(Host(u"C:\\DATA\\MADE.INI"), zematest::Root() + "/drives/c/Data/Made.ini");

  ASSERT_TRUE(CreateDirectoryW(u"C:\\Data\\Sub", nullptr));
  const std::string sub = zematest::Root() + "/drives/c/Data/Sub";
  PlatIniBatchBegin();
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"a", u"1", u"C:\\Data\\Sub\\x.ini"));
  ASSERT_EQ(rmdir(sub.c_str()), 0);
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"b", u"2", u"C:\\Data\\Sub\\x.ini"));
  EXPECT_FALSE(PlatIniBatchEnd());
  struct stat st;
  EXPECT_NE(stat(sub.c_str(), &st), 0);
  // Outside a batch, the write is refused at once.
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"c", u"3", u"C:\\Data\\Sub\\x.ini"));
}

// Deleting or renaming a file with writes held makes them first, so the
// file the call finds is the one this process wrote; a file created in the
// batch is there to be deleted.
TEST_F(Profile, BatchedWritesLandBeforeTheirFileIsDeletedOrMoved) {
  const char16_t* moved = u"C:\\Data\\moved.ini";
  const char16_t* fresh = u"C:\\Data\\fresh.ini";
  PutRaw("[S]\r\na=1\r\n");
  {
    const PlatIniBatchScope batch;
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"b", u"2", kIni));
    EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"c", u"3", fresh));
    EXPECT_TRUE(MoveFileW(kIni, moved));
    EXPECT_TRUE(DeleteFileW(fresh));
    EXPECT_EQ(Str(u"S", u"b", u"(def)", moved), u"2");
    EXPECT_EQ(Str(u"S", u"c", u"(def)", fresh), u"(def)");
  }
  EXPECT_EQ(zematest::ReadText(Host(moved)), "[S]\r\na=1\r\nb=2\r\n");
  struct stat st;
  EXPECT_NE(stat(Host(kIni).c_str(), &st), 0);
  EXPECT_NE(stat(Host(fresh).c_str(), &st), 0);
}

// A batch holds writes only to save rewriting a file: a copy of the file
// and a read of its bytes meet the file as written, and a copy over a file
// with held writes is the last word on it.
TEST_F(Profile, BatchedWritesLandBeforeTheirFileIsCopiedOrOpened) {
  const char16_t* copy = u"C:\\Data\\copy.ini";
  const char16_t* target = u"C:\\Data\\target.ini";
  const std::string written = "[S]\r\na=1\r\nb=2\r\n";
  const auto bytesOf = [](const char16_t* name) {
    HANDLE h = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::string("(cannot open)");
    std::string bytes(4096, '\0');
    DWORD got = 0;
    const BOOL ok = ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(h);
    bytes.resize(ok ? got : 0);
    return bytes;
  };
  struct Case {
    const char* what;
    std::function<void()> act;
    std::function<void()> check;
  } cases[] = {
      {"copied",
       [&] { EXPECT_TRUE(CopyFileW(kIni, copy, FALSE)); },
       [&] { EXPECT_EQ(zematest::ReadText(Host(copy)), written); }},
      {"read through a handle", [&] { EXPECT_EQ(bytesOf(kIni), written); }, [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutRaw("[S]\r\na=1\r\n");
    {
      const PlatIniBatchScope batch;
      EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"b", u"2", kIni));
      c.act();
      c.check();
    }
    EXPECT_EQ(Raw(), written);
  }
  // A copy over a file whose writes are held replaces them: the batch's end
  // does not write them back over the copy.
  PutRaw("[S]\r\na=1\r\n");
  {
    const PlatIniBatchScope batch;
    EXPECT_TRUE(WritePrivateProfileStringW(u"T", u"x", u"9", target));
    EXPECT_TRUE(CopyFileW(kIni, target, FALSE));
  }
  EXPECT_EQ(zematest::ReadText(Host(target)), "[S]\r\na=1\r\n");
}
// A call that names the file of held writes in another spelling of it
// still makes them first: the copy holds what this process wrote.
TEST_F(Profile, BatchedWritesLandBeforeTheirFileIsCopiedByAnotherSpelling) {
  const char16_t* copy = u"C:\\Data\\spelled.ini";
  for (const char16_t* spelled : {u"C:\\DATA\\TEST.INI", u"c:/data/Test.ini", u"C:\\Data\\test.ini. ",
                                  u"C:\\Other\\..\\Data\\test.ini", u"\\\\?\\C:\\Data\\test.ini"}) {
    SCOPED_TRACE(U8(spelled));
    PutRaw("[S]\r\na=1\r\n");
    {
      const PlatIniBatchScope batch;
      EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"b", u"2", kIni));
      EXPECT_TRUE(CopyFileW(spelled, copy, FALSE));
      EXPECT_EQ(zematest::ReadText(Host(copy)), "[S]\r\na=1\r\nb=2\r\n");
    }
  }
}

// Read alike from a file of plain ASCII and from one with a byte outside
// it, which is decoded line by line, and alike when a file is read again
// and again.
TEST_F(Profile, ReadSemantics) {
  const std::string ascii =
      "[S]\r\nempty=\r\nblank =   \r\nspaced =  a b  \r\nquoted=\"  q  \"\r\nhalf=\"q\r\n"
      "single='x'\r\nnoequals\r\n;comment=1\r\ndup=first\r\ndup=second\r\n[ Spaced Section ]\r\nk=1\r\n[S]\r\nlater=1\r\n"
      "[\tTabbed]\t\r\n\v tab\t=\tv\f\r\n";
  struct Case {
    const char16_t* sec;
    const char16_t* key;
    const char16_t* def;
    std::u16string want;
  } cases[] = {
      {u"S", u"empty", u"d", u""},           // an empty value is not missing
      {u"S", u"blank", u"d", u""},
      {u"s", u"SPACED", u"d", u"a b"},       // names ignore case, values are trimmed
      {u"S", u" spaced ", u"d", u"a b"},     // so are the names asked for
      {u"S", u"quoted", u"d", u"  q  "},     // matching quotes are removed
      {u"S", u"half", u"d", u"\"q"},
      {u"S", u"single", u"d", u"x"},
      {u"S", u"noequals", u"d", u"d"},       // a line without '=' has no value
      {u"S", u";comment", u"d", u"d"},       // comments are not keys
      {u"S", u"dup", u"d", u"first"},        // the first of two wins
      {u"S", u"later", u"d", u"d"},          // only the first section of a name is read
      {u"Spaced Section", u"k", u"d", u"1"},
      {u"Tabbed", u"tab", u"d", u"v"},       // every blank is trimmed
      {u"S", u"missing", u"def  ", u"def"},  // the default loses trailing blanks
      {u"S", u"missing", nullptr, u""},
      {u"Nope", u"k", u"d", u"d"},
  };
  for (const std::string& raw : {ascii, ascii + "[\xC9" "cran]\r\nk=2\r\n"}) {
    SCOPED_TRACE(raw.size() == ascii.size() ? "plain ASCII" : "a byte outside ASCII");
    PutRaw(raw);
    for (int pass = 1; pass <= 3; ++pass)
      for (const Case& c : cases)
        EXPECT_EQ(Str(c.sec, c.key, c.def), c.want) << U8(c.sec) << "/" << U8(c.key) << " pass " << pass;
  }
  EXPECT_EQ(Str(u"\u00e9CRAN", u"K", u"d"), u"2");  // a section name ignores case outside ASCII too
  EXPECT_EQ(Str(u"S", u"x", u"d", u"C:\\Data\\missing.ini"), u"d");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Profile, ValuesAreCutAtSizeMinusOne) {
  PutRaw("[S]\nk=abcdef\n");
  struct Case {
    DWORD size;
    std::u16string want;
    DWORD ret;
  } cases[] = {{7, u"abcdef", 6}, {6, u"abcde", 5}, {2, u"a", 1}, {1, u"", 0}};
  for (const Case& c : cases) {
    DWORD ret = 99;
    EXPECT_EQ(Str(u"S", u"k", u"", kIni, c.size, &ret), c.want) << c.size;
    EXPECT_EQ(ret, c.ret) << c.size;
  }
  // The default is cut the same way; a zero size writes nothing.
  DWORD ret = 99;
  EXPECT_EQ(Str(u"S", u"none", u"default", kIni, 4, &ret), u"def");
  WCHAR one = u'#';
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"k", u"", &one, 0, kIni), 0u);
  EXPECT_EQ(one, u'#');
}

TEST_F(Profile, ListsEndWithTwoNulsAndAreCutTheWindowsWay) {
  PutRaw("[one]\nk1=1\nk2=2\nk3\n;c=1\n[two]\n[three]\n");
  struct Case {
    const char16_t* sec;  // null: section names
    DWORD size;
    std::string want;     // the returned count's characters, NUL as '|'
    DWORD ret;
  } cases[] = {
      {nullptr, 64, "one|two|three|", 14},
      {nullptr, 15, "one|two|three|", 14},  // exactly fits with the final NUL
      {nullptr, 14, "one|two|thre", 12},    // cut: size - 2, then two NULs
      {nullptr, 6, "one|", 4},
      {nullptr, 3, "o", 1},
      {nullptr, 5, "one", 3},               // the first name's NUL is the cut's first NUL
      {u"ONE", 64, "k1|k2|k3|", 9},
      {u"one", 8, "k1|k2|", 6},
      {u"two", 64, "", 0},
      {u"missing", 64, "", 0},
  };
  for (const Case& c : cases) {
    std::vector<WCHAR> buf(c.size + 4, u'#');
    DWORD n = GetPrivateProfileStringW(c.sec, nullptr, u"x", buf.data(), c.size, kIni);
    EXPECT_EQ(n, c.ret) << (c.sec ? U8(c.sec) : "sections") << " " << c.size;
    EXPECT_EQ(List(buf.data(), n), c.want) << c.size;
    // Two NULs end the list: after the last whole name, or after a cut one.
    EXPECT_EQ(buf[n], 0) << c.size;
    EXPECT_TRUE(n == 0 || buf[n - 1] == 0 || buf[n + 1] == 0) << c.size;
    EXPECT_EQ(buf[c.size], u'#') << "wrote past the buffer, size " << c.size;
  }
  std::vector<WCHAR> buf(64);
  DWORD n = GetPrivateProfileSectionW(u"one", buf.data(), 64, kIni);
  EXPECT_EQ(List(buf.data(), n), "k1=1|k2=2|k3|");
  n = GetPrivateProfileSectionW(u"one", buf.data(), 8, kIni);
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(List(buf.data(), n), "k1=1|k");
  n = GetPrivateProfileSectionNamesW(buf.data(), 64, kIni);
  EXPECT_EQ(List(buf.data(), n), "one|two|three|");
}

TEST_F(Profile, IntegersFollowTheStringRules) {
  PutRaw("[N]\na=42\nb= -7 \nc=12abc\nd=abc\ne=\nf=0x1F\ng=+3\n");
  struct Case {
    const char16_t* key;
    UINT want;
  } cases[] = {{u"a", 42}, {u"b", static_cast<UINT>(-7)}, {u"c", 12}, {u"d", 0},
               {u"e", 99}, {u"f", 31}, {u"g", 3}, {u"missing", 99}};
  for (const Case& c : cases) EXPECT_EQ(GetPrivateProfileIntW(u"n", c.key, 99, kIni), c.want) << U8(c.key);
}

TEST_F(Profile, WriteSemantics) {
  EXPECT_TRUE(WritePrivateProfileStringW(u"Sec", u"Key", u"v1", kIni));  // creates the file
  EXPECT_EQ(Raw(), "[Sec]\r\nKey=v1\r\n");
  EXPECT_TRUE(WritePrivateProfileStringW(u" sec ", u"KEY ", u"v2", kIni));
  EXPECT_EQ(Raw(), "[Sec]\r\nKey=v2\r\n");                               // spelling in the file kept
  EXPECT_TRUE(WritePrivateProfileStringW(u"Sec", u"empty", u"", kIni));
  EXPECT_EQ(Str(u"Sec", u"empty"), u"");
  EXPECT_TRUE(WritePrivateProfileStringW(u"Sec", u"Key", nullptr, kIni));
  EXPECT_EQ(Str(u"Sec", u"Key"), u"(def)");
  EXPECT_TRUE(WritePrivateProfileStringW(u"Sec", nullptr, nullptr, kIni));
  EXPECT_EQ(Raw(), "");
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"k", u"v", kIni));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Deleting from a file that does not exist does not create it.
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", nullptr, u"C:\\Data\\none.ini"));
  EXPECT_EQ(GetFileAttributesW(u"C:\\Data\\none.ini"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Profile, SectionWritesReplaceTheBody) {
  PutRaw("[A]\nx=1\n; old comment\ny=2\n\n[B]\nz=3\n");
  EXPECT_TRUE(WritePrivateProfileSectionW(u"a", u"p=1\0q=2\0", kIni));
  EXPECT_EQ(Raw(), "[A]\np=1\nq=2\n\n[B]\nz=3\n");
  EXPECT_TRUE(WritePrivateProfileSectionW(u"C", u"n=1\0", kIni));
  EXPECT_EQ(Raw(), "[A]\np=1\nq=2\n\n[B]\nz=3\n[C]\nn=1\n");
  EXPECT_TRUE(WritePrivateProfileSectionW(u"B", u"\0", kIni));
  EXPECT_EQ(Raw(), "[A]\np=1\nq=2\n\n[B]\n[C]\nn=1\n");
  EXPECT_TRUE(WritePrivateProfileSectionW(u"A", nullptr, kIni));
  EXPECT_EQ(Raw(), "[B]\n[C]\nn=1\n");
}

// A write that would leave every byte as it is, a key's value or a
// section's lines, or a batch whose writes end where the file stood,
// leaves the file alone (inode and write time) rather than replacing it
// with the same bytes; one that changes a byte replaces it.
TEST_F(Profile, WritesThatChangeNothingLeaveTheFileAlone) {
  PutRaw("[A]\r\np=1\r\nq=2\r\n\r\n[B]\r\nz=3\r\n");
  // A replaced file has another inode; a file left alone keeps its inode
  // and its write time.
  auto identity = [] { return plattest::FileIdentity(Host(kIni)); };
  struct Case {
    const char* what;
    std::function<BOOL()> write;
    bool changes;
  };
  const Case cases[] = {
      {"a key with its value", [] { return WritePrivateProfileStringW(u"B", u"z", u"3", kIni); }, false},
      {"a section with its lines", [] { return WritePrivateProfileSectionW(u"a", u"p=1\0q=2\0", kIni); }, false},
      {"the last section with its lines", [] { return WritePrivateProfileSectionW(u"B", u"z=3\0", kIni); }, false},
      {"a section with a line more", [] { return WritePrivateProfileSectionW(u"A", u"p=1\0q=2\0r=3\0", kIni); },
       true},
      {"a batch changing a value and changing it back",
       [] {
         const PlatIniBatchScope batch;
         return WritePrivateProfileStringW(u"A", u"p", u"7", kIni) && WritePrivateProfileStringW(u"A", u"p", u"1", kIni);
       },
       false},
      {"a batch adding a section and removing it",
       [] {
         const PlatIniBatchScope batch;
         return WritePrivateProfileStringW(u"C", u"k", u"v", kIni) && WritePrivateProfileStringW(u"C", nullptr, nullptr, kIni);
       },
       false},
      {"a section with a value changed", [] { return WritePrivateProfileSectionW(u"A", u"p=1\0q=9\0", kIni); },
       true},
      {"a batch changing a value back and another for good",
       [] {
         const PlatIniBatchScope batch;
         return WritePrivateProfileStringW(u"B", u"z", u"0", kIni) && WritePrivateProfileStringW(u"B", u"z", u"3", kIni) &&
                WritePrivateProfileStringW(u"A", u"p", u"2", kIni);
       },
       true},
  };
  for (const Case& c : cases) {
    const std::string before = Raw();
    const auto old = identity();
    EXPECT_TRUE(c.write()) << c.what;
    EXPECT_EQ(std::get<0>(identity()) != std::get<0>(old), c.changes) << c.what;
    if (!c.changes) EXPECT_EQ(identity(), old) << c.what;
    if (!c.changes) EXPECT_EQ(Raw(), before) << c.what;
  }
  EXPECT_EQ(Raw(), "[A]\r\np=2\r\nq=9\r\n\r\n[B]\r\nz=3\r\n");
}

// A batch whose writes come back to what it read, while another process
// changed the file meanwhile, leaves that process's file as it made it.
TEST_F(Profile, ABatchThatChangesNothingKeepsAnotherProcesssWrite) {
  PutRaw("[A]\r\np=1\r\n");
  struct stat theirs {};
  {
    const PlatIniBatchScope batch;
    EXPECT_TRUE(WritePrivateProfileStringW(u"A", u"p", u"7", kIni));
    EXPECT_TRUE(WritePrivateProfileStringW(u"A", u"p", u"1", kIni));
    PutRaw("[A]\r\np=1\r\n[B]\r\nk=v\r\n");  // another process's write (a fork would inherit the batch)
    EXPECT_EQ(stat(Host(kIni).c_str(), &theirs), 0);
  }
  EXPECT_EQ(Raw(), "[A]\r\np=1\r\n[B]\r\nk=v\r\n");
  struct stat now {};
  EXPECT_EQ(stat(Host(kIni).c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, theirs.st_ino);
  EXPECT_EQ(now.st_mtim.tv_nsec, theirs.st_mtim.tv_nsec);
}

TEST_F(Profile, ReadsSeeEveryChangeOfTheFile) {
  PutRaw("[S]\nk=aaa\n");
  EXPECT_EQ(Str(u"S", u"k"), u"aaa");
  // Rewritten in place with the same size: a parsed copy must not be reused.
  HANDLE h = CreateFileW(kIni, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD done;
  ASSERT_TRUE(WriteFile(h, "[S]\nk=bbb\n", 10, &done, nullptr));
  CloseHandle(h);
  EXPECT_EQ(Str(u"S", u"k"), u"bbb");
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"ccc", kIni));
  EXPECT_EQ(Str(u"S", u"k"), u"ccc");
  // The same bytes read under another code page decode anew.
  PutRaw("[S]\nk=\x82\xa0\n");
  EXPECT_EQ(Str(u"S", u"k"), u"\u201a\u00a0");
  ASSERT_TRUE(PlatSetConfigValue("locale", "acp", "932"));
  EXPECT_EQ(Str(u"S", u"k"), u"\u3042");
  ASSERT_TRUE(PlatSetConfigValue("locale", "acp", nullptr));
  ASSERT_TRUE(DeleteFileW(kIni));
  EXPECT_EQ(Str(u"S", u"k"), u"(def)");
}

TEST_F(Profile, RelativeNamesLiveInTheWindowsDirectory) {
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", u"Rel.ini"));
  EXPECT_EQ(zematest::ReadText(Host(u"C:\\WINDOWS\\Rel.ini")), "[S]\r\nk=v\r\n");
  EXPECT_EQ(Str(u"S", u"k", u"", u"rel.INI"), u"v");
}

TEST_F(Profile, WriteErrors) {
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"C:\\NoDir\\x.ini"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  PutRaw("[S]\nk=old\n");
  ASSERT_TRUE(SetFileAttributesW(kIni, FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"new", kIni));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Str(u"S", u"k"), u"old");
  // Attributes set on the file survive the atomic replacement of a write.
  ASSERT_TRUE(SetFileAttributesW(kIni, FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"new", kIni));
  EXPECT_EQ(GetFileAttributesW(kIni), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
}

TEST_F(Profile, Utf16FilesStayUtf16) {
  // BOM, "[S]" CRLF, "k=é" CRLF in UTF-16LE.
  std::u16string text = u"\ufeff[S]\r\nk=\u00e9\u4e2d\r\n";
  std::string bytes;
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  PutRaw(bytes);
  EXPECT_EQ(Str(u"s", u"K"), u"\u00e9\u4e2d");
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"n", u"\u3042", kIni));
  std::u16string more = u"n=\u3042\r\n";
  for (char16_t c : more) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  EXPECT_EQ(Raw(), bytes);
}

TEST_F(Profile, Utf8FilesWithTheirMarkStayUtf8) {
  PutRaw("\xEF\xBB\xBF[S]\nk=\xC3\xA9\n");
  EXPECT_EQ(Str(u"S", u"k"), u"\u00e9");
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"n", u"\u4e2d", kIni));
  EXPECT_EQ(Raw(), "\xEF\xBB\xBF[S]\nk=\xC3\xA9\nn=\xE4\xB8\xAD\n");
}

// A write whose section, key or value the 8-bit file's code page (1252
// here) lacks turns the file into UTF-8 with its mark: the text finds
// itself again at every later write and read, and every line written
// before reads as it did. Text the code page has, and a delete, leave the
// file 8-bit.
TEST_F(Profile, TextOutsideTheCodePageWidensTheFileToUtf8) {
  struct Case {
    const char* name;
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
    std::string after;
  };
  const std::string before = "[Plain]\r\nk=Caf\xE9\r\n";
  const std::string widened = "\xEF\xBB\xBF[Plain]\r\nk=Caf\xC3\xA9\r\n";
  const Case cases[] = {
      {"section", u"\U0001F600 emoji", u"n", u"v", widened + "[\xF0\x9F\x98\x80 emoji]\r\nn=v\r\n"},
      {"key", u"Plain", u"\u4e2d", u"v", widened + "\xE4\xB8\xAD=v\r\n"},
      {"value", u"Plain", u"k", u"\u3042", "\xEF\xBB\xBF[Plain]\r\nk=\xE3\x81\x82\r\n"},
      {"in the code page", u"Caf\u00e9", u"n", u"\u00e9", before + "[Caf\xE9]\r\nn=\xE9\r\n"},
      {"delete", u"\U0001F600 emoji", nullptr, nullptr, before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutRaw(before);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(WritePrivateProfileStringW(c.section, c.key, c.value, kIni));
    EXPECT_EQ(Raw(), c.after);
    if (c.key) {
      EXPECT_EQ(Str(c.section, c.key), c.value);
    }
    if (std::u16string(c.section) != u"Plain") {
      EXPECT_EQ(Str(u"Plain", u"k"), u"Caf\u00e9");
    }
  }
  // A section's lines are looked at whole: a character outside the code
  // page on a later line widens the file too.
  PutRaw(before);
  EXPECT_TRUE(WritePrivateProfileSectionW(u"Lines", u"a=1\0b=\u3042\0", kIni));
  EXPECT_EQ(Raw(), widened + "[Lines]\r\na=1\r\nb=\xE3\x81\x82\r\n");
  EXPECT_EQ(Str(u"Lines", u"b"), u"\u3042");
}

TEST_F(Profile, Utf16FileEndingInsideALineOrAUnit) {
  // The last unit, U+5D0A, has the byte of LF in it but is no line end; a
  // half unit follows. A new key goes on a line of its own, aligned.
  PutRaw(Utf16Le(u"\ufeff[S]\r\nk=\u5d0a") + "A");
  EXPECT_EQ(Str(u"S", u"k"), u"\u5d0a");
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"n", u"1", kIni));
  EXPECT_EQ(Raw(), Utf16Le(u"\ufeff[S]\r\nk=\u5d0a\r\nn=1\r\n"));
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"2", kIni));
  EXPECT_EQ(Raw(), Utf16Le(u"\ufeff[S]\r\nk=2\r\nn=1\r\n"));
}

TEST_F(Profile, ShiftJisTextWhenTheCodePageIs932) {
  ASSERT_TRUE(PlatSetConfigValue("locale", "acp", "932"));
  // U+30BE is 0x83 0x5D in code page 932: its trail byte is ']'.
  EXPECT_TRUE(WritePrivateProfileStringW(u"\u30be", u"\u540d", u"\u5024", kIni));
  EXPECT_EQ(Raw(), "[\x83\x5d]\r\n\x96\xbc=\x92\x6c\r\n");
  EXPECT_EQ(Str(u"\u30be", u"\u540d"), u"\u5024");
  ASSERT_TRUE(PlatSetConfigValue("locale", "acp", nullptr));
}

// Two processes each write 200 keys of their own into one file at the same
// time; every write must survive (each one rereads the file under the lock).
TEST_F(Profile, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kWrites = 200;
  pid_t kids[2];
  for (int p = 0; p < 2; ++p) {
    kids[p] = fork();
    ASSERT_GE(kids[p], 0);
    if (kids[p] == 0) {
      bool ok = true;
      for (int i = 0; i < kWrites; ++i) {
        std::u16string key = (p ? u"b" : u"a") + std::u16string(1, static_cast<char16_t>(u'0' + i / 100)) +
                             std::u16string(1, static_cast<char16_t>(u'0' + i / 10 % 10)) +
                             std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
        ok = WritePrivateProfileStringW(u"Shared", key.c_str(), key.c_str(), kIni) && ok;
      }
      _exit(ok ? 0 : 1);
    }
  }
  for (pid_t kid : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(kid, &status, 0), kid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<WCHAR> buf(32768);
  DWORD n = GetPrivateProfileStringW(u"Shared", nullptr, u"", buf.data(), 32768, kIni);
  int keys = 0;
  for (DWORD i = 0; i < n; ++i) keys += buf[i] == 0;
  EXPECT_EQ(keys, 2 * kWrites);
  EXPECT_EQ(Str(u"Shared", u"a199"), u"a199");
  EXPECT_EQ(Str(u"Shared", u"b000"), u"b000");
}

}  // namespace

namespace {

// A reader in another process sees the whole old value or the whole new
// one, never a mix: the file is replaced, not rewritten in place.
TEST_F(Profile, ReadersNeverSeeAHalfWrittenFile) {
  const std::u16string a(3000, u'a'), b(3000, u'b');
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"big", a.c_str(), kIni));
  pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    bool ok = true;
    for (int i = 0; i < 150; ++i) ok = WritePrivateProfileStringW(u"S", u"big", (i & 1 ? a : b).c_str(), kIni) && ok;
    _exit(ok ? 0 : 1);
  }
  std::vector<WCHAR> buf(4096);
  int torn = 0;
  for (int i = 0; i < 300; ++i) {
    DWORD n = GetPrivateProfileStringW(u"S", u"big", u"", buf.data(), 4096, kIni);
    std::u16string got(buf.data(), n);
    if (got != a && got != b) ++torn;
  }
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(torn, 0);
}

}  // namespace

namespace {

TEST_F(Profile, TraceRecordsEveryWriteCall) {
  PlatTraceStart();
  EXPECT_TRUE(WritePrivateProfileStringW(u" Sec ", u"Key", u"v", kIni));
  EXPECT_TRUE(WritePrivateProfileStringW(u"Sec", u"Key", u"v", kIni));  // unchanged, still a call
  EXPECT_TRUE(WritePrivateProfileStringW(u"Sec", u"Key", nullptr, kIni));
  EXPECT_TRUE(WritePrivateProfileSectionW(u"Sec", u"a=1\0b=2\0", kIni));
  EXPECT_TRUE(WritePrivateProfileStringW(u"Sec", nullptr, nullptr, kIni));
  PlatTraceStop();
  EXPECT_TRUE(WritePrivateProfileStringW(u"Sec", u"after", u"stop", kIni));
  std::string text(PlatTraceRead(nullptr, 0), '\0');
  PlatTraceRead(text.data(), static_cast<DWORD>(text.size()));
  text.pop_back();
  const std::string f = "C:\\Data\\test.ini";
  EXPECT_EQ(text, "ini.set\t" + f + "\t[Sec]Key\tv\n" + "ini.set\t" + f + "\t[Sec]Key\tv\n" +
                      "ini.delete.key\t" + f + "\t[Sec]Key\t\n" + "ini.set.section\t" + f + "\t[Sec]\ta=1|b=2\n" +
                      "ini.delete.section\t" + f + "\t[Sec]\t\n");
}

}  // namespace

namespace {

// Another process rewrites the file: a change the reading process cannot
// know of but by looking at the file again.
void ChangeInAnotherProcess(const char16_t* file, const char16_t* value) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(WritePrivateProfileStringW(u"S", u"k", value, file) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Inside a load every file reads as the load first found it, present or
// missing, however another process changes it meanwhile; the next load
// sees the change. Nested loads are one load.
TEST_F(Profile, ALoadReadsOneVersionOfEachFile) {
  constexpr const char16_t* kOther = u"C:\\Data\\other.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"old", kIni));
  PlatLoadBegin();
  EXPECT_EQ(Str(u"S", u"k"), u"old");
  EXPECT_EQ(Str(u"S", u"k", u"(def)", kOther), u"(def)");
  ChangeInAnotherProcess(kIni, u"new");
  ChangeInAnotherProcess(kOther, u"made");
  PlatLoadBegin();
  EXPECT_EQ(Str(u"s", u"K"), u"old");
  EXPECT_EQ(Str(u"S", u"k", u"(def)", u"c:\\data\\OTHER.ini"), u"(def)");  // one file, however spelt
  EXPECT_EQ(GetPrivateProfileIntW(u"S", u"k", 7, kOther), 7u);
  PlatLoadEnd();
  EXPECT_EQ(Str(u"S", u"k"), u"old");  // the outer load goes on
  WCHAR list[16];
  EXPECT_EQ(GetPrivateProfileSectionW(u"S", list, 16, kIni), 6u);
  EXPECT_EQ(List(list, 6), "k=old|");
  PlatLoadEnd();
  EXPECT_EQ(Str(u"S", u"k"), u"new");
  EXPECT_EQ(Str(u"S", u"k", u"(def)", kOther), u"made");
  // A later load starts from what the files hold now.
  PlatLoadBegin();
  EXPECT_EQ(Str(u"S", u"k"), u"new");
  PlatLoadEnd();
  PlatLoadEnd();  // one end too many changes nothing
  ChangeInAnotherProcess(kIni, u"newer");
  EXPECT_EQ(Str(u"S", u"k"), u"newer");
}

// Taking a mutex shared with other processes starts the load's view anew:
// what another process stored before it let the mutex go is what the new
// holder reads (a mutex of this process alone, or taken again by its
// holder, leaves the view as it was).
TEST_F(Profile, ALoadReadsAnewOnceItTakesASharedMutex) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"old", kIni));
  HANDLE shared = CreateMutexW(nullptr, FALSE, u"ProfileLoadMutex");
  HANDLE local = CreateMutexW(nullptr, FALSE, nullptr);
  ASSERT_NE(shared, nullptr);
  ASSERT_NE(local, nullptr);
  const PlatLoadScope load;
  EXPECT_EQ(Str(u"S", u"k"), u"old");
  ChangeInAnotherProcess(kIni, u"new");
  ASSERT_EQ(WaitForSingleObject(local, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(Str(u"S", u"k"), u"old");
  ASSERT_EQ(WaitForSingleObject(shared, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(Str(u"S", u"k"), u"new");
  ChangeInAnotherProcess(kIni, u"newer");
  ASSERT_EQ(WaitForSingleObject(shared, INFINITE), WAIT_OBJECT_0);  // held already: no new view
  EXPECT_EQ(Str(u"S", u"k"), u"new");
  ReleaseMutex(shared);
  ReleaseMutex(shared);
  ReleaseMutex(local);
  CloseHandle(shared);
  CloseHandle(local);
}

// What this process does to a file inside a load is read back at once,
// whichever call changed it and whichever thread.
TEST_F(Profile, ALoadSeesEveryChangeOfItsOwnProcess) {
  constexpr const char16_t* kSide = u"C:\\Data\\side.ini";
  constexpr const char16_t* kMoved = u"C:\\Data\\moved.ini";
  auto writeBytes = [](const char16_t* file, const char* bytes, DWORD disposition) {
    HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    const bool ok = WriteFile(h, bytes, static_cast<DWORD>(strlen(bytes)), &done, nullptr);
    return CloseHandle(h) && ok;
  };
  // The same through a host file the kernel copies from, the file read
  // again while its handle is open: the copy itself must tell.
  auto copyHostBytes = [](const char16_t* file, const char* bytes) {
    const std::string host = zematest::Root() + "/host-bytes.ini";
    if (!zematest::WriteText(host, bytes)) return false;
    const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    Str(u"S", u"k");
    const bool ok = fd >= 0 && h != INVALID_HANDLE_VALUE && PlatWriteFileFromHost(h, fd);
    if (fd >= 0) close(fd);
    return CloseHandle(h) && ok;
  };
  struct Case {
    const char* what;
    std::function<bool()> change;
    std::u16string want;
  };
  const Case cases[] = {
      {"profile write", [] { return WritePrivateProfileStringW(u"S", u"k", u"written", kIni) != FALSE; }, u"written"},
      {"profile key delete", [] { return WritePrivateProfileStringW(u"S", u"k", nullptr, kIni) != FALSE; }, u"(def)"},
      {"section write", [] { return WritePrivateProfileSectionW(u"S", u"k=section\0", kIni) != FALSE; },
       u"section"},
      // Rewritten in place, same size: only the write itself tells.
      {"file rewritten in place", [&] { return writeBytes(kIni, "[S]\nk=inplace\n", OPEN_EXISTING); }, u"inplace"},
      {"file rewritten in place from a host file", [&] { return copyHostBytes(kIni, "[S]\nk=hostcpy\n"); },
       u"hostcpy"},
      {"file replaced", [&] { return writeBytes(kIni, "[S]\nk=created\n", CREATE_ALWAYS); }, u"created"},
      {"copied over", [] { return WritePrivateProfileStringW(u"S", u"k", u"copied", kSide) && CopyFileW(kSide, kIni, FALSE); },
       u"copied"},
      {"moved over",
       [] {
         return WritePrivateProfileStringW(u"S", u"k", u"moved", kMoved) &&
                MoveFileExW(kMoved, kIni, MOVEFILE_REPLACE_EXISTING);
       },
       u"moved"},
      {"deleted", [] { return DeleteFileW(kIni) != FALSE; }, u"(def)"},
      {"made again", [] { return WritePrivateProfileStringW(u"S", u"k", u"again", kIni) != FALSE; }, u"again"},
      {"written by another thread",
       [] {
         bool ok = false;
         std::thread t([&] { ok = WritePrivateProfileStringW(u"S", u"k", u"thread", kIni) != FALSE; });
         t.join();
         return ok;
       },
       u"thread"},
  };
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"first", kIni));
  PlatLoadBegin();
  EXPECT_EQ(Str(u"S", u"k"), u"first");
  for (const Case& c : cases) {
    ASSERT_TRUE(c.change()) << c.what;
    EXPECT_EQ(Str(u"S", u"k"), c.want) << c.what;
  }
  PlatLoadEnd();
}

// A block kept in a load is given back only under its name, stamp and
// size, on its thread, until this process changes a file or the load ends;
// outside a load nothing is kept.
TEST_F(Profile, ALoadKeepsBlocksUntilAFileChanges) {
  constexpr const char16_t* kName = u"C:\\Data\\block.bin";
  const char kept[] = "checked bytes";
  const DWORD size = sizeof kept;
  auto copied = [&](const char16_t* name, ULONGLONG stamp, DWORD n) {
    const char before[sizeof kept] = "untouched....";
    char out[sizeof kept];
    memcpy(out, before, sizeof out);
    const bool ok = PlatLoadCopyKept(name, stamp, out, n) != FALSE;
    EXPECT_EQ(std::string(out, n), std::string(ok ? kept : before, n));  // a miss leaves out as it was
    return ok;
  };
  PlatLoadKeep(kName, 7, kept, size);  // outside a load: not kept
  EXPECT_EQ(PlatLoadMatchKept(kName, 7, kept, size), 0);
  PlatLoadBegin();
  EXPECT_FALSE(copied(kName, 7, size));
  PlatLoadKeep(kName, 7, kept, size);
  EXPECT_TRUE(copied(kName, 7, size));
  // Compared where they lie: the same bytes, other bytes, no such block.
  char other[sizeof kept];
  memcpy(other, kept, size);
  other[3] ^= 1;
  EXPECT_EQ(PlatLoadMatchKept(kName, 7, kept, size), 1);
  EXPECT_EQ(PlatLoadMatchKept(kName, 7, other, size), -1);
  EXPECT_EQ(PlatLoadMatchKept(kName, 8, kept, size), 0);
  EXPECT_EQ(PlatLoadMatchKept(kName, 7, kept, size - 1), 0);
  EXPECT_FALSE(copied(kName, 8, size));         // another version of its source
  EXPECT_FALSE(copied(kName, 7, size - 1));     // another size
  EXPECT_FALSE(copied(u"C:\\Data\\other.bin", 7, size));
  bool onOtherThread = true;
  std::thread t([&] { onOtherThread = copied(kName, 7, size); });
  t.join();
  EXPECT_FALSE(onOtherThread);
  // A file this process changes may be the block's source.
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", kIni));
  EXPECT_FALSE(copied(kName, 7, size));
  PlatLoadKeep(kName, 7, kept, size);
  EXPECT_TRUE(copied(kName, 7, size));
  PlatLoadEnd();
  EXPECT_FALSE(copied(kName, 7, size));
  PlatLoadBegin();
  EXPECT_FALSE(copied(kName, 7, size));  // a new load starts with nothing kept
  PlatLoadEnd();
}

// A load on one thread does not hold back the reads of another: outside a
// load every read looks at the file.
TEST_F(Profile, ALoadBelongsToItsThread) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"old", kIni));
  PlatLoadBegin();
  EXPECT_EQ(Str(u"S", u"k"), u"old");
  ChangeInAnotherProcess(kIni, u"new");
  std::u16string seen;
  std::thread t([&] { seen = Str(u"S", u"k"); });
  t.join();
  EXPECT_EQ(seen, u"new");
  EXPECT_EQ(Str(u"S", u"k"), u"old");
  PlatLoadEnd();
}

}  // namespace
