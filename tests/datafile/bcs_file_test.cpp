// The BcsFile on disk: its name, writing it whole and atomically, and which
// files reading accepts (fresh and sound) and refuses (missing, older than
// the data file, truncated, corrupt).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "datafile/bcs_file.h"
#include "datafile/image_compile.h"
#include "image_samples.h"
#include "plat/load.h"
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

// The same image with its exclusive head misaligned: the check refuses it.
std::string Damaged(std::string image) {
  image[kHdrExclusiveHead] ^= 0x02;
  return image;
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

// An image read from the BcsFile is the file's view: the version it was
// read as stays what it reads after the file is replaced (as every writer
// replaces it, by a rename), and a later read takes the new version, each
// read checked, also one that finds the view it gave back before.
TEST_F(BcsFileTest, AnImageKeepsItsVersionWhenTheFileIsReplaced) {
  const std::string first = Sample();
  PutBcs(first, kT0 + 10);
  DataImage* old = ImgReadBcs(kData, nullptr);
  ASSERT_TRUE(old);
  std::string second = first;
  second[kHdrFileVersion] = 'X';  // another version of the same size
  ImgSeal(reinterpret_cast<BYTE*>(second.data()), second.size());
  DataImage* sealed = static_cast<DataImage*>(static_cast<void*>(second.data()));
  ASSERT_TRUE(ImgWriteBcs(sealed, kData));
  DataImage* fresh = ImgReadBcs(kData, nullptr);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(old), ImgTotalSize(old)), first);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(fresh), ImgTotalSize(fresh)), second);
  ImgFree(old);
  const void* given = fresh;
  ImgFree(fresh);
  // The view given back last is taken again for the same version, and
  // checked again: changed in place (same time and size), it is refused.
  ULONGLONG stamp = 0;
  ASSERT_TRUE(ImgFileWriteTime(kBcs, &stamp));
  DataImage* again = ImgReadBcs(kData, nullptr);
  EXPECT_EQ(again, given);
  ImgFree(again);
  PutBcs(Damaged(second), stamp);
  EXPECT_EQ(Read(), BCS_READ_INVALID);
  ImgDropParkedView();
}

TEST_F(BcsFileTest, WhichFilesReadingAccepts) {
  const std::string good = Sample();
  const std::string corrupt = Damaged(good);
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

namespace {

// Puts bytes as the BcsFile with a last-write time from another process,
// whose change this process cannot know of but by looking at the file.
void PutBcsInAnotherProcess(const std::string& bytes, ULONGLONG time) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(WriteWin(kBcs, bytes) && SetWriteTime(kBcs, time) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace

// Within one load of the stored settings the libraries of a process read
// the same BcsFile: it is read and checked once, and later reads of the same
// version (write time and size) get a copy of the checked bytes. A version
// another process puts meanwhile is read and checked anew; one with the
// same write time and size is not looked at until the load ends, as the
// load's other files are not.
TEST_F(BcsFileTest, ALoadChecksEachVersionOnce) {
  const std::string good = Sample();
  const std::string corrupt = Damaged(good);
  PutBcs(good, kT0 + 10);
  PlatLoadBegin();
  auto readBytes = [] {
    DataImage* image = ImgReadBcs(kData, nullptr);
    std::string bytes = image ? std::string(reinterpret_cast<const char*>(image), ImgTotalSize(image)) : "";
    ImgFree(image);
    return bytes;
  };
  EXPECT_EQ(readBytes(), good);
  EXPECT_EQ(readBytes(), good);  // the kept copy, byte for byte
  PutBcsInAnotherProcess(corrupt, kT0 + 10);
  EXPECT_EQ(Read(), BCS_READ_OK);  // same time and size: the version this load checked
  PutBcsInAnotherProcess(corrupt, kT0 + 20);
  EXPECT_EQ(Read(), BCS_READ_INVALID);  // a newer version is checked
  PutBcsInAnotherProcess(good, kT0 + 30);
  EXPECT_EQ(readBytes(), good);
  PutBcsInAnotherProcess(corrupt, kT0 + 30);
  PlatLoadEnd();
  EXPECT_EQ(Read(), BCS_READ_INVALID);  // outside a load every read checks
}

// The checked bytes are kept for a load's later readers once an image is
// given back, and only while the view still holds what was checked: a
// reader that holds its image leaves nothing kept, so the next read of the
// load checks the file itself; bytes changed in place under a held image
// are never kept as checked ones.
TEST_F(BcsFileTest, ALoadKeepsWhatAGivenBackImageWasCheckedAs) {
  const std::string good = Sample();
  const std::string corrupt = Damaged(good);
  PutBcs(good, kT0 + 10);
  PlatLoadBegin();
  DataImage* held = ImgReadBcs(kData, nullptr);
  ASSERT_TRUE(held);
  PutBcsInAnotherProcess(corrupt, kT0 + 10);  // in place: same time and size
  EXPECT_EQ(Read(), BCS_READ_INVALID) << "nothing kept while the image is held";
  ImgFree(held);
  EXPECT_EQ(Read(), BCS_READ_INVALID) << "a view changed under its image is not kept";
  PutBcsInAnotherProcess(good, kT0 + 20);
  DataImage* image = ImgReadBcs(kData, nullptr);
  ASSERT_TRUE(image);
  ImgFree(image);  // given back unchanged: kept
  PutBcsInAnotherProcess(corrupt, kT0 + 20);
  EXPECT_EQ(Read(), BCS_READ_OK) << "the version this load checked";
  PlatLoadEnd();
  EXPECT_EQ(Read(), BCS_READ_INVALID);
  ImgDropParkedView();
}
