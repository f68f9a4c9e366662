// The storage accessors: INI helpers with escaped and over-long sections,
// the IniImage with its cursor and second pass, stored folders and system
// variables, the driver-folder copy rule, and the fixed printer-data values.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/context_fixture.h"
#include "support/test_printer.h"
#include "win/winspool.h"
#include "plat/plat.h"
#include "storage/store_access.h"
#include "support/test_root.h"
#include "win/files.h"
#include "win/nls.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/wcrt.h"

namespace {

std::string HostPath(const WCHAR* win) {
  char out[1024];
  EXPECT_TRUE(PlatMapPath(win, out, sizeof out));
  return out;
}

std::u16string Str(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }
// ASCII view of a wide text for failure messages.
std::string N(const std::u16string& s) { return std::string(s.begin(), s.end()); }
[[maybe_unused]] std::string N(const WCHAR* s) { return N(Str(s)); }

}  // namespace

TEST(IniHelpers, BracketsBecomeCommasAndANullKeyRemovesTheSection) {
  const WCHAR* file = u"C:\\data\\printer.ini";
  CreateDirectoryW(u"C:\\data", nullptr);
  ASSERT_TRUE(IniWriteString(u"Office [2]", u"PrnMethod", u"3", file));
  ASSERT_TRUE(IniWriteString(u"Other", u"Keep", u"1", file));
  std::string text = zematest::ReadText(HostPath(file));
  EXPECT_NE(text.find("[Office ,2,]"), std::string::npos) << text;
  EXPECT_EQ(IniGetInt(u"Office [2]", u"PrnMethod", 0, file), 3u);
  ASSERT_TRUE(IniWriteString(u"Office [2]", nullptr, nullptr, file));
  text = zematest::ReadText(HostPath(file));
  EXPECT_EQ(text.find("Office"), std::string::npos) << text;  // on disk at once
  EXPECT_NE(text.find("Keep=1"), std::string::npos);
}

TEST(IniHelpers, OverlongSectionIsRefusedNotCut) {
  const WCHAR* file = u"C:\\data\\long.ini";
  CreateDirectoryW(u"C:\\data", nullptr);
  std::u16string section(300, u'S');
  std::u16string cut(260, u'S');
  ASSERT_TRUE(IniWriteString(cut.c_str(), u"Key", u"other", file));
  EXPECT_FALSE(IniWriteString(section.c_str(), u"Key", u"value", file));
  WCHAR buf[16];
  EXPECT_EQ(IniGetString(section.c_str(), u"Key", u"dflt", buf, 16, file), 4u);
  EXPECT_EQ(Str(buf), u"dflt");  // never the 260-character section's value
  EXPECT_EQ(IniGetInt(section.c_str(), u"Key", 7, file), 7u);
}

// Inside a read scope a missing INI file answers every read exactly as the
// profile read of a missing file does, without looking for it again; a
// write through the helpers is seen by the next read of the same scope, and
// a file another process made by then is read once the scope ends.
TEST(IniHelpers, AReadScopeAnswersAMissingFileAsTheProfileReadDoes) {
  const WCHAR* file = u"C:\\data\\scoped.ini";
  CreateDirectoryW(u"C:\\data", nullptr);
  struct Case {
    const WCHAR* def;
    DWORD size;
  };
  const Case cases[] = {{u"dflt", 16}, {u"spaces  ", 16}, {u"  lead", 16}, {u"cut here", 4}, {u"x", 1}, {nullptr, 8},
                        {u"", 8}};
  for (const Case& c : cases) {
    WCHAR plain[16], scoped[16];
    std::fill(plain, plain + 16, u'#');
    std::fill(scoped, scoped + 16, u'#');
    const DWORD want = IniGetString(u"Office", u"Key", c.def, plain, c.size, file);
    const IniReadScope scope;
    EXPECT_EQ(IniGetString(u"Office", u"Key", c.def, scoped, c.size, file), want) << N(c.def);
    EXPECT_EQ(std::u16string(scoped, 16), std::u16string(plain, 16)) << N(c.def);
  }
  {
    const IniReadScope scope;
    EXPECT_EQ(IniGetInt(u"Office", u"Count", 7, file), 7u);
    ASSERT_TRUE(IniWriteString(u"Office", u"Count", u"3", file));
    EXPECT_EQ(IniGetInt(u"Office", u"Count", 7, file), 3u);
    ASSERT_TRUE(DeleteFileW(file));
    EXPECT_EQ(IniGetInt(u"Office", u"Count", 7, file), 7u);
    // Another process makes the file while the scope knows it missing.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(WritePrivateProfileStringW(u"Office", u"Count", u"5", file) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(IniGetInt(u"Office", u"Count", 7, file), 5u);
  WCHAR buf[8];
  EXPECT_EQ(IniGetString(u"Office", u"Count", u"", buf, 8, file), 1u);
  EXPECT_EQ(Str(buf), u"5");
}

// A read scope is one load: a file present when the scope first reads it
// keeps the values it had then, whatever another process writes meanwhile,
// so the load never mixes two versions of a file; the process's own writes
// are read back at once, and the next load reads what the other process
// wrote.
TEST(IniHelpers, AReadScopeReadsOneVersionOfAFile) {
  const WCHAR* file = u"C:\\data\\snapshot.ini";
  CreateDirectoryW(u"C:\\data", nullptr);
  ASSERT_TRUE(IniWriteString(u"Office", u"Tray", u"1", file));
  ASSERT_TRUE(IniWriteString(u"Office", u"Copies", u"2", file));
  {
    const IniReadScope scope;
    EXPECT_EQ(IniGetInt(u"Office", u"Tray", 0, file), 1u);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const bool ok = IniWriteString(u"Office", u"Tray", u"4", file) && IniWriteString(u"Office", u"Copies", u"5", file);
      _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The other key of the same load comes from the same version.
    EXPECT_EQ(IniGetInt(u"Office", u"Copies", 0, file), 2u);
    WCHAR buf[8];
    EXPECT_EQ(IniGetString(u"Office", u"Tray", u"", buf, 8, file), 1u);
    EXPECT_EQ(Str(buf), u"1");
    // This process's own write is read back within the load, together with
    // what the file now holds.
    ASSERT_TRUE(IniWriteString(u"Office", u"Duplex", u"1", file));
    EXPECT_EQ(IniGetInt(u"Office", u"Duplex", 0, file), 1u);
    EXPECT_EQ(IniGetInt(u"Office", u"Tray", 0, file), 4u);
  }
  EXPECT_EQ(IniGetInt(u"Office", u"Copies", 0, file), 5u);
}

class IniImageTest : public ::testing::Test {
 protected:
  void Load(const std::string& text) {
    ASSERT_TRUE(zematest::WriteText(HostPath(u"C:\\data\\image.ini"), text));
    image_ = IniImageLoad(u"C:\\data\\image.ini", 0);
    ASSERT_NE(image_, nullptr);
  }
  void TearDown() override { IniImageFree(image_); }
  std::u16string Get(const WCHAR* key, DWORD* cursor, DWORD size = 64) {
    WCHAR out[64] = {};
    IniImageGetString(key, u"def", out, size, image_, cursor);
    return out;
  }
  IniImage* image_ = nullptr;
};

TEST_F(IniImageTest, LookupsFollowTheCursorAndTheSecondPass) {
  Load("[First]\r\na=1\r\nB=2\nc=3\r\n[Second]\r\nd=4\r\na=second\r\n");
  LONG first = IniImageFindSection(u"FIRST", image_);
  ASSERT_GT(first, 0);
  DWORD cursor = static_cast<DWORD>(first);
  struct Case {
    const WCHAR* key;
    std::u16string want;
    bool cursorZero;
  } cases[] = {
      {u"a", u"1", false},
      {u"b", u"2", false},    // case-insensitive, LF line end
      {u"c", u"3", false},
      {u"a", u"1", false},    // before the cursor: found by the second pass
      {u"d", u"def", true},   // a later section is not: default, cursor 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Get(c.key, &cursor), c.want) << N(c.key);
    if (c.cursorZero) {
      EXPECT_EQ(cursor, 0u);
    }
  }
  EXPECT_EQ(IniImageFindSection(u"Third", image_), -1);
}

// The key at the cursor matches only whole (up to its '='), in any case,
// whatever characters it holds.
TEST_F(IniImageTest, AKeyAtTheCursorMatchesOnlyWhole) {
  Load("[S]\r\nab=1\r\na=2\r\nK_1=3\r\nk.x=4\r\nab=5\r\n");
  DWORD cursor = static_cast<DWORD>(IniImageFindSection(u"S", image_));
  const struct {
    const WCHAR* key;
    std::u16string want;
  } cases[] = {
      {u"a", u"2"},    // not the longer key on the cursor's line
      {u"k_1", u"3"},
      {u"K.X", u"4"},
      {u"AB", u"5"},   // the next "ab" from the cursor, not the first
      {u"a", u"2"},    // behind the cursor: the second pass
  };
  for (const auto& c : cases) EXPECT_EQ(Get(c.key, &cursor), c.want) << N(c.key);
}

TEST_F(IniImageTest, ValuesAreCutAtSizeAndIntsReadTenCharacters) {
  Load("[S]\r\nlong=abcdefghij\r\nnum=123456789012\r\nempty=\r\n");
  DWORD cursor = static_cast<DWORD>(IniImageFindSection(u"S", image_));
  EXPECT_EQ(Get(u"long", &cursor, 5), u"abcd");
  EXPECT_EQ(IniImageGetInt(u"num", -1, image_, &cursor), 1234567890);
  EXPECT_EQ(IniImageGetInt(u"empty", -5, image_, &cursor), -5);
  EXPECT_EQ(IniImageGetInt(u"missing", -6, image_, &cursor), -6);
}

TEST(IniImageAppendTest, AppendsInOrderAndNeverPastTheCapacity) {
  IniImage* image = IniImageCreate(16);
  ASSERT_NE(image, nullptr);
  DWORD cursor = 0;
  EXPECT_EQ(IniImageAppend(&cursor, u"a", u"1", image), 1);
  EXPECT_EQ(IniImageAppend(&cursor, u"b", u"", image), 1);   // "b=" without a value
  EXPECT_EQ(IniImageAppend(&cursor, u"", u"x", image), 0);   // an empty key writes nothing
  EXPECT_EQ(IniImageAppend(&cursor, u"long", u"123456", image), 0);  // would pass 16 bytes
  EXPECT_EQ(std::string(image->text, cursor), "a=1\r\nb=\r\n");
  EXPECT_EQ(image->text[16], 0);
  IniImageFree(image);
  EXPECT_EQ(IniImageLoad(u"relative\\x.ini", 0), nullptr);
  // A value longer than any fixed scratch buffer goes in whole, or not at all.
  const std::u16string big(6000, u'v');
  image = IniImageCreate(8000);
  ASSERT_NE(image, nullptr);
  cursor = 0;
  EXPECT_EQ(IniImageAppend(&cursor, u"k", big.c_str(), image), 1);
  EXPECT_EQ(cursor, 2u + 6000u + 2u);
  EXPECT_EQ(IniImageAppend(&cursor, u"k", big.c_str(), image), 0);
  EXPECT_EQ(cursor, 6004u);
  IniImageFree(image);
}

// A line's text is the image's code page either way: ASCII text is its
// own bytes, other text is turned (one byte in code page 1252, two in
// UTF-8), and each reads back as it was written.
TEST(IniImageAppendTest, TextGoesThroughTheImagesCodePage) {
  const struct {
    UINT codePage;
    const WCHAR* key;
    const WCHAR* value;
    std::string line;
  } cases[] = {
      {CP_ACP, u"Name", u"plain", "Name=plain\r\n"},
      {CP_UTF8, u"Name", u"plain", "Name=plain\r\n"},
      {CP_ACP, u"Name", u"B\u00fcro", "Name=B\xfcro\r\n"},
      {CP_UTF8, u"Name", u"B\u00fcro", "Name=B\xc3\xbcro\r\n"},
      {CP_UTF8, u"N\u00e4me", u"x", "N\xc3\xa4me=x\r\n"},
  };
  for (const auto& c : cases) {
    IniImage* image = IniImageCreate(64);
    ASSERT_NE(image, nullptr);
    image->codePage = c.codePage;
    DWORD cursor = 0;
    ASSERT_EQ(IniImageAppend(&cursor, c.key, c.value, image), 1) << N(c.value);
    EXPECT_EQ(std::string(image->text, cursor), c.line) << N(c.value);
    DWORD at = 0;
    WCHAR out[16] = {};
    IniImageGetString(c.key, u"", out, 16, image, &at);
    EXPECT_EQ(std::u16string(out), std::u16string(c.value)) << N(c.value);
    IniImageFree(image);
  }
}

TEST(StorePaths, ExtensionsAndNames) {
  size_t n = 0;
  EXPECT_EQ(Str(PathFindFileName(u"C:\\a\\b.c.txt")), u"b.c.txt");
  EXPECT_EQ(Str(PathFindExtension(u"C:\\a.d\\b.c.txt", &n)), u"txt");
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(Str(PathFindExtension(u"C:\\a.d\\noext", &n)), u"noext");
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(PathHasShortExtension(u"x.ini"), 1);
  EXPECT_EQ(PathHasShortExtension(u".ini"), 0);
  EXPECT_EQ(PathHasShortExtension(u"x.long"), 0);
  EXPECT_EQ(PathHasShortExtension(u"x"), 0);
  WCHAR out[kPathChars];
  PathWithZsqExtension(out, u"C:\\d\\set.zst");
  EXPECT_EQ(Str(out), u"C:\\d\\set.zsq");
  PathReplaceExtension(out, u"C:\\d\\noext", u"log");
  EXPECT_EQ(Str(out), u"C:\\d\\log");  // no '.': the whole file-name part goes
}

TEST(StorePaths, SystemVariablesExpandOnlyWhenTheyFit) {
  struct Case {
    std::u16string in;
    DWORD size;
    int result;
    std::u16string out;
  } cases[] = {
      {u"D:\\x.ini", 260, 1, u"D:\\x.ini"},
      {u"%SYSTEMDRIVE%\\Folder\\x.ini", 260, 1, u"C:\\\\Folder\\x.ini"},
      {u"%systemroot%\\Dir", 260, 1, u"C:\\WINDOWS\\\\Dir"},
      {u"%SYSTEMDRIVE%\\Folder\\x.ini", 10, 0, u""},
      {u"relative\\x.ini", 260, 0, u"relative\\x.ini"},
  };
  for (const Case& c : cases) {
    WCHAR path[kPathChars] = {};
    WStrCopy(path, kPathChars, c.in.c_str());
    EXPECT_EQ(PathExpandSystemVars(path, c.size, nullptr), c.result) << N(c.in.c_str());
    EXPECT_EQ(Str(path), c.out);
  }
}

class PrinterStoreTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    printer_ = AddAndOpenPrinter(u"Office [2]");
  }
  void TearDown() override {
    ClosePrinter(printer_);
    EngineTest::TearDown();
  }
  void SetString(const WCHAR* name, const WCHAR* value) {
    ASSERT_TRUE(PrnSetString(printer_, value, static_cast<DWORD>((WStrLen(value) + 1) * 2), name));
  }
  HANDLE printer_ = nullptr;
};

TEST_F(PrinterStoreTest, StoredFoldersFollowTheirForms) {
  CreateDirectoryW(u"C:\\WINDOWS\\Dir", nullptr);
  CreateDirectoryW(u"C:\\Shared", nullptr);
  struct Case {
    const WCHAR* value;
    int result;
    std::u16string out;
  } cases[] = {
      {u"%SYSTEMROOT%\\Dir", 1, u"C:\\WINDOWS\\Dir\\_zema"},
      {u"%SYSTEMROOT%\\Missing", 0, u""},
      {u"C:\\Shared\\", 1, u"C:\\Shared\\_zema"},
      {u"%USERPROFILE%\\whatever", 1, u"C:\\Users\\"},  // the per-user folder, prefix checked
      {u"", 0, u""},
  };
  for (const Case& c : cases) {
    SetString(u"_ZEMADirectoryClient", c.value[0] ? c.value : u" ");
    if (!c.value[0]) DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"_ZEMADirectoryClient"));
    WCHAR out[kPathChars] = {};
    EXPECT_EQ(DirFromPrinterData(printer_, u"_ZEMADirectoryClient", out, kPathChars), c.result)
        << N(c.value);
    EXPECT_EQ(Str(out).substr(0, c.out.size()), c.out) << N(c.value);
  }
  WCHAR small[8] = {};
  SetString(u"_ZEMADirectoryClient", u"C:\\Shared");
  EXPECT_EQ(DirFromPrinterData(printer_, u"_ZEMADirectoryClient", small, 8), 0);  // does not fit
}

TEST_F(PrinterStoreTest, CopyRuleByTypeAndTimes) {
  CreateDirectoryW(u"C:\\from", nullptr);
  CreateDirectoryW(u"C:\\to", nullptr);
  auto write = [](const WCHAR* p, const char* text) {
    ASSERT_TRUE(zematest::WriteText(HostPath(p), text));
  };
  auto setTime = [](const WCHAR* p, DWORD low) {
    HANDLE f = CreateFileW(p, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME t{low, 0x01D00000};
    SetFileTime(f, nullptr, nullptr, &t);
    CloseHandle(f);
  };
  write(u"C:\\from\\a.txt", "new");
  // Type 1: copies a missing file, keeps an existing one even when older.
  EXPECT_EQ(FileCopyBetweenDirs(u"a.txt", u"C:\\from\\", u"C:\\to\\", 1), 1);
  EXPECT_EQ(zematest::ReadText(HostPath(u"C:\\to\\a.txt")), "new");
  write(u"C:\\to\\a.txt", "old");
  EXPECT_EQ(FileCopyBetweenDirs(u"a.txt", u"C:\\from\\", u"C:\\to\\", 1), 1);
  EXPECT_EQ(zematest::ReadText(HostPath(u"C:\\to\\a.txt")), "old");
  // Other types with time mode 1: replaced only when the source is newer.
  setTime(u"C:\\from\\a.txt", 300);
  setTime(u"C:\\to\\a.txt", 200);
  EXPECT_EQ(FileCopyBetweenDirs(u"a.txt", u"C:\\from\\", u"C:\\to\\", 0), 1);
  EXPECT_EQ(zematest::ReadText(HostPath(u"C:\\to\\a.txt")), "new");
  setTime(u"C:\\to\\a.txt", 300);
  setTime(u"C:\\from\\a.txt", 300);
  EXPECT_EQ(FileCopyBetweenDirs(u"a.txt", u"C:\\from\\", u"C:\\to\\", 0), 0);  // not newer
  // A missing source never replaces anything.
  EXPECT_EQ(FileCopyBetweenDirs(u"none.txt", u"C:\\from\\", u"C:\\to\\", 0), 0);
  // Same path: nothing to do.
  EXPECT_EQ(FileSyncAbsolute(u"C:\\to\\a.txt", u"c:\\TO\\a.txt", 0), 1);
  EXPECT_EQ(FileSyncAbsolute(u"to\\a.txt", u"C:\\from\\a.txt", 0), 0);
}

TEST_F(PrinterStoreTest, FixedValuesAndSavedName) {
  ctx_->printer = printer_;
  EXPECT_EQ(PrnWriteSavedName(ctx_), 1);
  WCHAR name[kNameChars] = {};
  EXPECT_EQ(PrnReadSavedName(printer_, name, sizeof name), 1);
  EXPECT_EQ(Str(name), u"Office [2]");
  EXPECT_EQ(PrnWriteDriverFileNames(ctx_), 1);
  BYTE raw[64] = {};
  DWORD type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataW(printer_, const_cast<LPWSTR>(u"SPLUserModePrinterDriver"), &type, raw,
                            sizeof raw, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(needed, 12u * 2);  // "zemaport.dll" without its terminator
  EXPECT_EQ(PrnGetData(printer_, raw, 0, u"DriverName"), 0);
  EXPECT_EQ(PrnSetBinary(printer_, nullptr, 4, u"X"), 0);
  ctx_->printer = nullptr;
}

TEST(Registry, PrintLogDefaultsOnlyWhenMissing) {
  RegEnsurePrintLogDefaults();
  WCHAR folder[kPathChars] = {};
  ASSERT_EQ(RegReadMachineValue(kRegPrintLogKey, u"LogFileDirectory", folder, sizeof folder), 1);
  EXPECT_EQ(Str(folder), u"C:\\WINDOWS\\temp\\PrintLog");
  DWORD size = 0;
  ASSERT_EQ(RegReadMachineValue(kRegPrintLogKey, u"MaxLogFileSize", &size, sizeof size), 1);
  EXPECT_EQ(size, 64u);
  DWORD mine = 10;
  RegWriteMachineValue(kRegPrintLogKey, u"MaxLogFileSize", &mine, 4, REG_DWORD);
  RegEnsurePrintLogDefaults();
  RegReadMachineValue(kRegPrintLogKey, u"MaxLogFileSize", &size, sizeof size);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(RegIsCompanionInstalled(3), 0);
}
