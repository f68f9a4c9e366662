// Driver defaults copied into the per-printer INI on a printer of the
// built-in model: the lists copied by the stored version's major number,
// the version-only refresh that the driver INI's marker ends, the marker
// written with the driver INI's time kept, a stamp count of 0, and a
// read-only driver INI that still gets its default free sizes copied.
#include "storage/driver_defaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "settings/item_ids.h"
#include "settings/item_store.h"
#include "storage/data_dirs.h"
#include "storage/prn_names.h"
#include "storage/store_access.h"
#include "support/context_fixture.h"
#include "support/test_printer.h"
#include "support/win_files.h"
#include "win/files.h"
#include "win/profile.h"

namespace {

std::string Narrow(const WCHAR* w) {
  std::string s;
  for (; w && *w; ++w) s.push_back(static_cast<char>(*w));
  return s;
}
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class DriverDefaultsTest : public ModelPrinterTest {
 protected:
  DriverDefaultsTest() : ModelPrinterTest(u"DrvDefaults") {}
  void SetUp() override {
    ModelPrinterTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(DirCreateMachineDataFor(printer_), 1);
    CreateDirectoryW(u"C:\\files", nullptr);
    WCHAR buf[kPathChars] = {};
    ASSERT_TRUE(PathGetPrinterIniFor(buf, 0, 0, printer_));
    target_ = buf;
    source_ = PathGetDriverIni(ctx_);
    ASSERT_FALSE(source_.empty());
    lang_ = Narrow(IniGetLanguageCode(ctx_));
    width_ = Narrow(ItemGetName(ctx_, ItemId::wdmFreeSizeWidth));
    angle_ = Narrow(ItemGetName(ctx_, ItemId::wdmWmAngle));
    ASSERT_FALSE(width_.empty());
    ASSERT_FALSE(angle_.empty());
  }
  void TearDown() override {
    if (!source_.empty()) SetFileAttributesW(source_.c_str(), FILE_ATTRIBUTE_NORMAL);
    ModelPrinterTest::TearDown();
  }
  void Write(const std::u16string& path, const std::string& text) {
    ASSERT_TRUE(imgtest::WriteWin(path.c_str(), text));
  }
  std::string Get(const std::u16string& file, const std::string& section, const std::string& key) {
    WCHAR buf[300] = {};
    IniGetString(Wide(section).c_str(), Wide(key).c_str(), u"<none>", buf, 300, file.c_str());
    return Narrow(buf);
  }
  // A driver INI with two free sizes and the given stamps, a default
  // settings file of its own and the device information key.
  void WriteDriverIni(int stamps) {
    std::string text = "[" + lang_ + "]\r\nZstVersion=322\r\nFreeSizeCount=2\r\nStampCount=" +
                       std::to_string(stamps) +
                       "\r\nDefaultZst=C:\\files\\default.zst\r\nbIsBIDISupportForZEMA=1\r\n"
                       "[PrinterInformation]\r\nNORVAINFO=abc\r\n";
    for (int i = 0; i < 2; ++i)
      text += "[FreeSize" + std::to_string(i) + lang_ + "]\r\nZstVersion=322\r\n" + width_ + "=" +
              std::to_string(4000 + i) + "\r\n";
    for (int i = 0; i < stamps; ++i)
      text += "[Stamp" + std::to_string(i) + lang_ + "]\r\n" + angle_ + "=" + std::to_string(10 + i) +
              "\r\n";
    Write(source_, text);
    Write(u"C:\\files\\default.zst",
          "[FreeSize1" + lang_ + "]\r\n" + width_ + "=7777\r\n");
  }
  // The printer INI at a stored version (empty: no version key) with
  // lists of its own.
  void WritePrinterIni(const std::string& version) {
    Write(target_, "[" + lang_ + "]\r\n" + (version.empty() ? "" : "ZstVersion=" + version + "\r\n") +
                       "StampCount=5\r\nFreeSizeCount=10\r\n");
  }
  ULONGLONG WriteTime(const std::u16string& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    FILETIME t{};
    GetFileTime(h, nullptr, nullptr, &t);
    CloseHandle(h);
    return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  }

  std::u16string target_, source_;
  std::string lang_, width_, angle_;
};

TEST_F(DriverDefaultsTest, ListsAreCopiedWhenTheMajorDiffers) {
  WriteDriverIni(2);
  const struct {
    const char* version;
    bool copied;
  } cases[] = {{"321", false}, {"322", false}, {"399", false}, {"222", true}, {"", true}, {"x", true}};
  for (const auto& c : cases) {
    WritePrinterIni(c.version);
    EXPECT_EQ(InstCopyDriverDefaults(printer_, nullptr, kDriverDefaultsLists, ctx_, nullptr, nullptr),
              TRUE)
        << c.version;
    EXPECT_EQ(Get(target_, lang_, "StampCount"), c.copied ? "2" : "5") << c.version;
    EXPECT_EQ(Get(target_, lang_, "FreeSizeCount"), c.copied ? "2" : "10") << c.version;
    EXPECT_EQ(Get(target_, "Stamp1" + lang_, angle_), c.copied ? "11" : "<none>") << c.version;
    EXPECT_EQ(Get(target_, lang_, "ZstVersion"), c.copied ? "322" : c.version) << c.version;
    EXPECT_EQ(Get(target_, lang_, "bIsBIDISupportForZEMA"), c.copied ? "1" : "<none>") << c.version;
    // The device information and the default settings file's free sizes
    // come across in every case.
    EXPECT_EQ(Get(target_, "PrinterInformation", "NORVAINFO"), "abc") << c.version;
    EXPECT_EQ(Get(target_, "FreeSize1" + lang_, width_), "7777") << c.version;
  }
  // An item key of a list section is copied even when the driver has none,
  // the version key only when it has one.
  WritePrinterIni("");
  InstCopyDriverDefaults(printer_, nullptr, kDriverDefaultsLists, ctx_, nullptr, nullptr);
  EXPECT_EQ(Get(target_, "Stamp0" + lang_, "ZstVersion"), "<none>");
  EXPECT_EQ(Get(target_, "FreeSize0" + lang_, "ZstVersion"), "322");
  const std::string other = Narrow(ItemGetName(ctx_, ItemId::wdmFreeSizeLength));
  EXPECT_EQ(Get(target_, "FreeSize0" + lang_, other), "");
}

// The lists land in the printer INI as key-by-key writes put them: a list
// the INI lacks comes out as when its section stood empty at the INI's end
// (the last line ended first, in the INI's own line ends), and one the INI
// has gets the keys written into it where it stands.
TEST_F(DriverDefaultsTest, NewListsLandAsKeyWritesPutThem) {
  WriteDriverIni(2);
  auto header = [&](const char* list) { return std::string("[") + list + lang_ + "]\r\n"; };
  auto lf = [](std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
  };
  const std::string head = "[" + lang_ + "]\r\nStampCount=5\r\nFreeSizeCount=10";
  const std::string empty = header("FreeSize0") + header("FreeSize1") + header("Stamp0") + header("Stamp1");
  const std::string stamp0 = header("Stamp0") + "kept=1\r\n\r\n[Other]\r\na=1\r\n";
  const struct {
    const char* what;
    std::string start, withEmptyLists;
  } cases[] = {
      {"no line end at the end", head, head + "\r\n" + empty},
      {"LF line ends", lf(head + "\r\n"), lf(head + "\r\n" + empty)},
      {"one list there", head + "\r\n" + stamp0,
       head + "\r\n" + stamp0 + header("FreeSize0") + header("FreeSize1") + header("Stamp1")},
  };
  for (const auto& c : cases) {
    Write(target_, c.start);
    ASSERT_EQ(InstCopyDriverLists(target_.c_str(), source_.c_str(), ctx_), 1) << c.what;
    const std::string appended = imgtest::ReadWin(target_.c_str());
    Write(target_, c.withEmptyLists);
    ASSERT_EQ(InstCopyDriverLists(target_.c_str(), source_.c_str(), ctx_), 1) << c.what;
    EXPECT_EQ(appended, imgtest::ReadWin(target_.c_str())) << c.what;
    EXPECT_NE(appended.find(angle_ + "=11"), std::string::npos) << c.what;
  }
}

TEST_F(DriverDefaultsTest, StampCountZeroCopiesNoStamp) {
  WriteDriverIni(0);
  WritePrinterIni("");
  Write(target_, "[Stamp0" + lang_ + "]\r\n" + angle_ + "=45\r\n");
  InstCopyDriverDefaults(printer_, nullptr, kDriverDefaultsLists, ctx_, nullptr, nullptr);
  EXPECT_EQ(Get(target_, lang_, "StampCount"), "0");
  EXPECT_EQ(Get(target_, "Stamp0" + lang_, angle_), "45");
}

TEST_F(DriverDefaultsTest, VersionModeCopiesOnlyTheVersionUntilMarked) {
  WriteDriverIni(2);
  WritePrinterIni("222");
  EXPECT_EQ(InstCopyDriverDefaults(printer_, nullptr, kDriverDefaultsVersion, ctx_, nullptr, nullptr),
            TRUE);
  EXPECT_EQ(Get(target_, lang_, "ZstVersion"), "322");
  EXPECT_EQ(Get(target_, lang_, "StampCount"), "5");
  EXPECT_EQ(Get(source_, "BatchInstallDone", "BatchInstallDone"), "1");
  // Without a context and with the marker: nothing at all.
  WritePrinterIni("222");
  EXPECT_EQ(InstCopyDriverDefaults(printer_, nullptr, kDriverDefaultsVersion, nullptr, nullptr, nullptr),
            TRUE);
  EXPECT_EQ(Get(target_, lang_, "ZstVersion"), "222");
  // Without the marker a context is made for the copy.
  WritePrivateProfileStringW(u"BatchInstallDone", nullptr, nullptr, source_.c_str());
  EXPECT_EQ(InstCopyDriverDefaults(printer_, nullptr, kDriverDefaultsVersion, nullptr, nullptr, nullptr),
            TRUE);
  EXPECT_EQ(Get(target_, lang_, "ZstVersion"), "322");
}

TEST_F(DriverDefaultsTest, MarkerKeepsTheDriverIniTime) {
  WriteDriverIni(1);
  WritePrinterIni("");
  ASSERT_TRUE(imgtest::SetWriteTime(source_.c_str(), 130000000000000000ull));
  const ULONGLONG before = WriteTime(source_);
  InstCopyDriverDefaults(printer_, nullptr, kDriverDefaultsLists, ctx_, nullptr, nullptr);
  EXPECT_EQ(Get(source_, "BatchInstallDone", "BatchInstallDone"), "1");
  EXPECT_EQ(WriteTime(source_), before);
}

// Without write access to the driver INI the free sizes are still copied,
// and no marker is written.
TEST_F(DriverDefaultsTest, ReadOnlyDriverIniGetsNoMarker) {
  WriteDriverIni(1);
  WritePrinterIni("");
  ASSERT_TRUE(SetFileAttributesW(source_.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(InstCopyDefaultFreeSizes(target_.c_str(), source_.c_str(), ctx_, nullptr, 1), 0);
  EXPECT_EQ(Get(target_, "FreeSize1" + lang_, width_), "7777");
  SetFileAttributesW(source_.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(Get(source_, "BatchInstallDone", "BatchInstallDone"), "<none>");
}

TEST_F(DriverDefaultsTest, VersionTestByMajor) {
  const struct {
    const char* text;
    int differs, missing;
  } cases[] = {{"ZstVersion=321", 0, 0}, {"ZstVersion=300", 0, 0}, {"ZstVersion=222", 1, 0},
               {"ZstVersion=", 1, 0},    {"", 1, 1}};
  for (const auto& c : cases) {
    Write(target_, "[" + lang_ + "]\r\n" + c.text + "\r\n");
    int missing = 0;
    EXPECT_EQ(InstIniVersionDiffers(target_.c_str(), nullptr, &missing, ctx_), c.differs) << c.text;
    EXPECT_EQ(missing, c.missing) << c.text;
  }
}

}  // namespace
