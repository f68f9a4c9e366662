// The BcsFile on disk: its name, writing it whole and atomically, and which
// files reading accepts (fresh and sound) and refuses (missing, older than
// the data file, truncated, corrupt).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile/bcs_file.h"
#include "datafile/image_compile.h"
#include "image_samples.h"
#include "support/win_files.h"

using imgtest::Exists;
using imgtest::ReadWin;
using imgtest::SetWriteTime;
using imgtest::WriteWin;

namespace {

constexpr const char16_t* kData = u"C:\\drv\\ZEMA.ZPD";
constexpr const char16_t* kBcs = u"C:\\drv\\ZEMA.BCS";
constexpr ULONGLONG kT0 = 130000000000000000ull;  // some time in 2012

std::string Sample() {
  std::vector<BYTE> b = imgtest::SampleImageBytes();
  return std::string(b.begin(), b.end());
}

class BcsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDirectoryW(u"C:\\drv", nullptr);
    ASSERT_TRUE(WriteWin(kData, std::string("*FileVersion: 9.00\n")));
    ASSERT_TRUE(SetWriteTime(kData, kT0));
  }
  // Puts bytes as the BcsFile with a last-write time.
  void PutBcs(const std::string& bytes, ULONGLONG time) {
    ASSERT_TRUE(WriteWin(kBcs, bytes));
    ASSERT_TRUE(SetWriteTime(kBcs, time));
  }
  int Read() {
    int why = -1;
    DataImage* image = ImgReadBcs(kData, &why);
    EXPECT_EQ(image != nullptr, why == BCS_READ_OK);
    ImgFree(image);
    return why;
  }
};

}  // namespace

TEST(BcsPath, NameReplacesEverythingAfterTheLastDot) {
  struct Case {
    std::u16string data;
    std::u16string bcs;
  } cases[] = {
      {u"C:\\drv\\ZEMA.ZPD", u"C:\\drv\\ZEMA.BCS"},
      {u"C:\\drv\\ZEMA", u"C:\\drv\\ZEMA.BCS"},
      {u"C:\\drv\\a.b.zpd", u"C:\\drv\\a.b.BCS"},
      {u"C:\\drv.old\\ZEMA", u"C:\\drv.BCS"},  // the only dot is a folder's
      {u"C:\\drv\\ZEMA.", u"C:\\drv\\ZEMA.BCS"},
  };
  for (const Case& c : cases) {
    WCHAR out[kBcsPathChars];
    ASSERT_TRUE(ImgBcsPath(c.data.c_str(), out));
    EXPECT_EQ(std::u16string(out), c.bcs);
  }
  // 258 characters and ".BCS" need 263 with the zero: no disk cache.
  std::u16string longest(254, u'x');
  WCHAR out[kBcsPathChars];
  EXPECT_TRUE(ImgBcsPath((longest + u".ZPD").c_str(), out));  // 254 + ".BCS" + zero = 259
  const std::u16string tooLong(259, u'x');
  EXPECT_FALSE(ImgBcsPath(tooLong.c_str(), out));
  EXPECT_EQ(out[0], 0);
}

TEST_F(BcsFileTest, WrittenFileReadsBackByteForByteAndLeavesNoTemporary) {
  const std::string bytes = Sample();
  DataImage* image = ImgSerialize(imgtest::SampleParse().st);
  ASSERT_TRUE(image);
  ASSERT_TRUE(ImgWriteBcs(image, kData));
  ImgFree(image);
  EXPECT_EQ(ReadWin(kBcs), bytes);
  std::vector<std::u16string> names = imgtest::List(u"C:\\drv\\*");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"ZEMA.BCS", u"ZEMA.ZPD"}));

  int why = -1;
  DataImage* copy = ImgReadBcs(kData, &why);
  ASSERT_TRUE(copy);
  EXPECT_EQ(why, BCS_READ_OK);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy), ImgTotalSize(copy)), bytes);
  ImgFree(copy);
}

TEST_F(BcsFileTest, WhichFilesReadingAccepts) {
  const std::string good = Sample();
  std::string corrupt = good;
  corrupt[kHdrExclusiveHead] ^= 0x02;  // exclusive head misaligned
  std::string otherFormat = good;
  otherFormat[good.size() - 4] ^= 0x7F;
  struct Case {
    const char* name;
    std::string bytes;
    ULONGLONG time;
    int expected;
  } cases[] = {
      {"fresh", good, kT0 + 10, BCS_READ_OK},
      {"same time as the data file", good, kT0, BCS_READ_OK},
      {"older than the data file", good, kT0 - 1, BCS_READ_STALE},
      {"truncated", good.substr(0, good.size() - 100), kT0 + 10, BCS_READ_INVALID},
      {"header only", good.substr(0, kImgHeaderSize), kT0 + 10, BCS_READ_INVALID},
      {"empty", std::string(), kT0 + 10, BCS_READ_INVALID},
      {"trailing garbage", good + "xx", kT0 + 10, BCS_READ_INVALID},
      {"corrupt link", corrupt, kT0 + 10, BCS_READ_INVALID},
      {"other format version", otherFormat, kT0 + 10, BCS_READ_INVALID},
  };
  for (const Case& c : cases) {
    PutBcs(c.bytes, c.time);
    EXPECT_EQ(Read(), c.expected) << c.name;
  }
}

TEST_F(BcsFileTest, MissingFilesGiveNoCopy) {
  EXPECT_EQ(Read(), BCS_READ_MISSING);  // no BcsFile yet
  PutBcs(Sample(), kT0 + 10);
  ASSERT_TRUE(DeleteFileW(kData));
  EXPECT_EQ(Read(), BCS_READ_MISSING);  // no data file
}

TEST_F(BcsFileTest, DeleteRemovesTheFileAndSucceedsWhenAlreadyGone) {
  PutBcs(Sample(), kT0 + 10);
  EXPECT_TRUE(ImgDeleteBcs(kData));
  EXPECT_FALSE(Exists(kBcs));
  EXPECT_TRUE(ImgDeleteBcs(kData));
}
